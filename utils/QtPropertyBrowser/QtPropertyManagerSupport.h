#ifndef QTPROPERTYMANAGERSUPPORT_H
#define QTPROPERTYMANAGERSUPPORT_H

#include <QMap>
#include <QSize>
#include <QSizeF>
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

//! \a value raised to \a bound where it lies below; sizes compare width and height each on its
//! own.
template <class Value>
Value qtRaisedTo(const Value& value, const Value& bound)
{
    return value < bound ? bound : value;
}
inline QSize qtRaisedTo(const QSize& value, const QSize& bound) { return value.expandedTo(bound); }
inline QSizeF qtRaisedTo(const QSizeF& value, const QSizeF& bound) { return value.expandedTo(bound); }

//! \a value lowered to \a bound where it lies above.
template <class Value>
Value qtLoweredTo(const Value& value, const Value& bound)
{
    return bound < value ? bound : value;
}
inline QSize qtLoweredTo(const QSize& value, const QSize& bound) { return value.boundedTo(bound); }
inline QSizeF qtLoweredTo(const QSizeF& value, const QSizeF& bound) { return value.boundedTo(bound); }

//! \a value bounded into \a minimum .. \a maximum.
template <class Value>
Value qtBounded(const Value& value, const Value& minimum, const Value& maximum)
{
    return qMax(minimum, qMin(value, maximum));
}
inline QSize qtBounded(const QSize& value, const QSize& minimum, const QSize& maximum)
{
    return value.expandedTo(minimum).boundedTo(maximum);
}
inline QSizeF qtBounded(const QSizeF& value, const QSizeF& minimum, const QSizeF& maximum)
{
    return value.expandedTo(minimum).boundedTo(maximum);
}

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
        maxVal = qtRaisedTo(maxVal, minVal);
        val = qtRaisedTo(val, minVal);
    }

    //! Sets the upper border; the lower border and the value follow when they would rise above.
    void setMaximumValue(const Value& value)
    {
        maxVal = value;
        minVal = qtLoweredTo(minVal, maxVal);
        val = qtLoweredTo(val, maxVal);
    }
};

//! The default step between storing a changed value or range and announcing the value: none.
struct QtNoAction
{
    template <class... Args>
    void operator()(const Args&...) const
    {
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
//! the value on its border emits nothing. \a stored runs with the property and its record once
//! the new value is stored, before it is announced.
template <class Manager, class Data, class Value, class Stored = QtNoAction>
void qtSetValueInRange(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                       const Value& value, Stored stored = Stored())
{
    const auto it = values.find(property);
    if (it == values.end() || it.value().val == value)
    {
        return;
    }
    Data& data = it.value();
    const Value oldValue = data.val;
    data.val = qtBounded(value, data.minVal, data.maxVal);
    if (data.val == oldValue)
    {
        return;
    }
    const Data changed = data;
    stored(property, changed);
    emit manager->propertyChanged(property);
    emit manager->valueChanged(property, changed.val);
}

//! Announces a changed range and, when the range moved the value, the new value; \a stored runs
//! in between.
template <class Manager, class Data, class Value, class Stored>
void qtEmitRangeChange(Manager* manager, QtProperty* property, const Data& data, const Value& oldValue, Stored stored)
{
    const Data changed = data;
    emit manager->rangeChanged(property, changed.minVal, changed.maxVal);
    stored(property, changed);
    if (changed.val != oldValue)
    {
        emit manager->propertyChanged(property);
        emit manager->valueChanged(property, changed.val);
    }
}

//! Sets both borders, ordered so that the smaller one is the minimum (for sizes the smaller
//! width and the smaller height).
template <class Manager, class Data, class Value, class Stored = QtNoAction>
void qtSetBorderValues(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                       const Value& minimum, const Value& maximum, Stored stored = Stored())
{
    const auto it = values.find(property);
    if (it == values.end())
    {
        return;
    }
    const Value minVal = qtLoweredTo(minimum, maximum);
    const Value maxVal = qtRaisedTo(minimum, maximum);
    Data& data = it.value();
    if (data.minVal == minVal && data.maxVal == maxVal)
    {
        return;
    }
    const Value oldValue = data.val;
    data.setMinimumValue(minVal);
    data.setMaximumValue(maxVal);
    qtEmitRangeChange(manager, property, data, oldValue, stored);
}

enum class QtBorder
{
    Minimum,
    Maximum
};

//! Sets one border; the other border and the value follow it.
template <class Manager, class Data, class Value, class Stored = QtNoAction>
void qtSetBorderValue(Manager* manager, QMap<const QtProperty*, Data>& values, QtProperty* property,
                      QtBorder border, const Value& value, Stored stored = Stored())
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
    qtEmitRangeChange(manager, property, data, oldValue, stored);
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
