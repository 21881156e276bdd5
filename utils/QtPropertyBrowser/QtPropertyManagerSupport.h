#ifndef QTPROPERTYMANAGERSUPPORT_H
#define QTPROPERTYMANAGERSUPPORT_H

#include <QMap>
#include <QtGlobal>

class QtProperty;

/* The value rules the typed managers share. Each manager keeps an ordered map from property to
 * record; a property missing from the map is not held, so getters answer a default and setters
 * do nothing. A change of the value emits the base's propertyChanged first and the manager's
 * valueChanged second. */

//! The private part of a manager whose record is the bare value.
template <class Manager, class Value>
struct QtValueMapPrivate
{
    Manager* q_ptr = nullptr;
    QMap<const QtProperty*, Value> m_values;
};

//! The value and the two borders of a bounded record, kept as minVal <= val <= maxVal.
template <class Value>
struct QtBoundedData
{
    Value val;
    Value minVal;
    Value maxVal;

    //! Sets the lower border; the upper border and the value follow when they would fall below.
    void setMinimumValue(const Value& value)
    {
        minVal = value;
        if (maxVal < minVal)
        {
            maxVal = minVal;
        }
        if (val < minVal)
        {
            val = minVal;
        }
    }

    //! Sets the upper border; the lower border and the value follow when they would rise above.
    void setMaximumValue(const Value& value)
    {
        maxVal = value;
        if (minVal > maxVal)
        {
            minVal = maxVal;
        }
        if (val > maxVal)
        {
            val = maxVal;
        }
    }
};

//! The field \a member of the record of \a property, or \a defaultValue when it is not held.
template <class Data, class Owner, class Value>
Value qtPropertyData(const QMap<const QtProperty*, Data>& values, Value Owner::*member, const QtProperty* property,
                     const Value& defaultValue = Value())
{
    const auto it = values.constFind(property);
    return it == values.constEnd() ? defaultValue : it.value().*member;
}

//! Stores a value without range; emits when it differs from the stored one.
template <class Manager, class Value>
void qtSetSimpleValue(Manager* manager, QMap<const QtProperty*, Value>& values, QtProperty* property,
                      const Value& value)
{
    const auto it = values.find(property);
    if (it == values.end() || it.value() == value)
    {
        return;
    }
    it.value() = value;
    emit manager->propertyChanged(property);
    emit manager->valueChanged(property, value);
}

//! Stores a value bounded into the property's range; a request outside the range that leaves
//! the value on its border emits nothing.
template <class Manager, class Data, class Value>
void qtSetValueInRange(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                       const Value& value)
{
    const auto it = values.find(property);
    if (it == values.end() || it.value().val == value)
    {
        return;
    }
    Data& data = it.value();
    const Value oldValue = data.val;
    data.val = qMax(data.minVal, qMin(value, data.maxVal));
    if (data.val == oldValue)
    {
        return;
    }
    emit manager->propertyChanged(property);
    emit manager->valueChanged(property, data.val);
}

//! Announces a changed range and, when the range moved the value, the new value.
template <class Manager, class Data, class Value>
void qtEmitRangeChange(Manager* manager, QtProperty* property, const Data& data, const Value& oldValue)
{
    emit manager->rangeChanged(property, data.minVal, data.maxVal);
    if (data.val != oldValue)
    {
        emit manager->propertyChanged(property);
        emit manager->valueChanged(property, data.val);
    }
}

//! Sets both borders, ordered so that the smaller one is the minimum.
template <class Manager, class Data, class Value>
void qtSetBorderValues(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                       Value minVal, Value maxVal)
{
    const auto it = values.find(property);
    if (it == values.end())
    {
        return;
    }
    if (minVal > maxVal)
    {
        qSwap(minVal, maxVal);
    }
    Data& data = it.value();
    if (data.minVal == minVal && data.maxVal == maxVal)
    {
        return;
    }
    const Value oldValue = data.val;
    data.setMinimumValue(minVal);
    data.setMaximumValue(maxVal);
    qtEmitRangeChange(manager, property, data, oldValue);
}

enum class QtBorder
{
    Minimum,
    Maximum
};

//! Sets one border; the other border and the value follow it.
template <class Manager, class Data, class Value>
void qtSetBorderValue(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                      QtBorder border, const Value& value)
{
    const auto it = values.find(property);
    if (it == values.end())
    {
        return;
    }
    Data& data = it.value();
    if ((border == QtBorder::Minimum ? data.minVal : data.maxVal) == value)
    {
        return;
    }
    const Value oldValue = data.val;
    if (border == QtBorder::Minimum)
    {
        data.setMinimumValue(value);
    }
    else
    {
        data.setMaximumValue(value);
    }
    qtEmitRangeChange(manager, property, data, oldValue);
}

//! Stores the editors' single step; a negative step is stored as 0.
template <class Manager, class Data, class Value>
void qtSetSingleStep(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property, Value step)
{
    const auto it = values.find(property);
    if (it == values.end())
    {
        return;
    }
    step = qMax(step, Value(0));
    if (it.value().singleStep == step)
    {
        return;
    }
    it.value().singleStep = step;
    emit manager->singleStepChanged(property, step);
}

#endif // QTPROPERTYMANAGERSUPPORT_H
