#include "QtIntegerPropertyManagerBase.h"

#include "QtPropertyManagerSupport.h"

namespace
{
struct IntegerData : QtBoundedData<int>
{
    int singleStep = 1;
};
} // namespace

class QtIntegerPropertyManagerBasePrivate
{
public:
    QtIntegerPropertyManagerBase* q_ptr = nullptr;
    QMap<const QtProperty*, IntegerData> m_values;
    int m_initialMinimum = 0;
    int m_initialMaximum = 0;
};

QtIntegerPropertyManagerBase::QtIntegerPropertyManagerBase(int initialMinimum, int initialMaximum, QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtIntegerPropertyManagerBasePrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_initialMinimum = initialMinimum;
    d_ptr->m_initialMaximum = initialMaximum;
}

QtIntegerPropertyManagerBase::~QtIntegerPropertyManagerBase() { clear(); }

int QtIntegerPropertyManagerBase::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &IntegerData::val, property);
}

int QtIntegerPropertyManagerBase::minimum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &IntegerData::minVal, property);
}

int QtIntegerPropertyManagerBase::maximum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &IntegerData::maxVal, property);
}

int QtIntegerPropertyManagerBase::singleStep(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &IntegerData::singleStep, property);
}

QString QtIntegerPropertyManagerBase::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : QString::number(it.value().val);
}

void QtIntegerPropertyManagerBase::setValue(QtProperty* property, int value)
{
    qtSetValueInRange(this, d_ptr->m_values, property, value);
}

void QtIntegerPropertyManagerBase::setMinimum(QtProperty* property, int minimum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Minimum, minimum);
}

void QtIntegerPropertyManagerBase::setMaximum(QtProperty* property, int maximum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Maximum, maximum);
}

void QtIntegerPropertyManagerBase::setRange(QtProperty* property, int minimum, int maximum)
{
    qtSetBorderValues(this, d_ptr->m_values, property, minimum, maximum);
}

void QtIntegerPropertyManagerBase::setSingleStep(QtProperty* property, int step)
{
    qtSetSingleStep(this, d_ptr->m_values, property, step);
}

void QtIntegerPropertyManagerBase::initializeProperty(QtProperty* property)
{
    IntegerData data;
    data.val = 0;
    data.minVal = d_ptr->m_initialMinimum;
    data.maxVal = d_ptr->m_initialMaximum;
    d_ptr->m_values[property] = data;
}

void QtIntegerPropertyManagerBase::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
