#include "QtDoublePropertyManager.h"

#include "QtPropertyManagerSupport.h"

namespace
{
struct DoubleData : QtBoundedData<double>
{
    double singleStep = 1.0;
    int decimals = 2;
};

constexpr int maximumDecimals = 13;
} // namespace

class QtDoublePropertyManagerPrivate
{
public:
    QtDoublePropertyManager* q_ptr = nullptr;
    QMap<const QtProperty*, DoubleData> m_values;
};

QtDoublePropertyManager::QtDoublePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtDoublePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtDoublePropertyManager::~QtDoublePropertyManager() { clear(); }

double QtDoublePropertyManager::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DoubleData::val, property);
}

double QtDoublePropertyManager::minimum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DoubleData::minVal, property);
}

double QtDoublePropertyManager::maximum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DoubleData::maxVal, property);
}

double QtDoublePropertyManager::singleStep(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DoubleData::singleStep, property);
}

int QtDoublePropertyManager::decimals(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DoubleData::decimals, property);
}

QString QtDoublePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : QString::number(it.value().val, 'f', it.value().decimals);
}

void QtDoublePropertyManager::setValue(QtProperty* property, double value)
{
    qtSetValueInRange(this, d_ptr->m_values, property, value);
}

void QtDoublePropertyManager::setMinimum(QtProperty* property, double minimum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Minimum, minimum);
}

void QtDoublePropertyManager::setMaximum(QtProperty* property, double maximum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Maximum, maximum);
}

void QtDoublePropertyManager::setRange(QtProperty* property, double minimum, double maximum)
{
    qtSetBorderValues(this, d_ptr->m_values, property, minimum, maximum);
}

void QtDoublePropertyManager::setSingleStep(QtProperty* property, double step)
{
    qtSetSingleStep(this, d_ptr->m_values, property, step);
}

void QtDoublePropertyManager::setDecimals(QtProperty* property, int precision)
{
    const auto it = d_ptr->m_values.find(property);
    if (it == d_ptr->m_values.end())
    {
        return;
    }
    precision = qBound(0, precision, maximumDecimals);
    if (it.value().decimals == precision)
    {
        return;
    }
    it.value().decimals = precision;
    emit decimalsChanged(property, precision);
}

void QtDoublePropertyManager::initializeProperty(QtProperty* property)
{
    DoubleData data;
    data.val = 0.0;
    data.minVal = -2147483647.0;
    data.maxVal = 2147483647.0;
    d_ptr->m_values[property] = data;
}

void QtDoublePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
