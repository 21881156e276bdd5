/*
 * Holds a date with a minimum and a maximum per property. The setters pass the record map to
 * shared helpers, which apply the bounds, so the rules for one limit, both limits and the value
 * stay in one place. Text is made with a single format for all properties of the manager.
 */
#include "QtDatePropertyManager.h"

#include <QLocale>

#include "QtPropertyManagerSupport.h"

namespace
{
using DateData = QtBoundedData<QDate>;
} // namespace

class QtDatePropertyManagerPrivate
{
public:
    QtDatePropertyManager* q_ptr = nullptr;
    QMap<const QtProperty*, DateData> m_values;
    QString m_format;
};

QtDatePropertyManager::QtDatePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtDatePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    // Read once from the default locale; a later change of that locale does not alter the text of
    // this manager's dates.
    d_ptr->m_format = QLocale().dateFormat(QLocale::ShortFormat);
}

// The records must outlive the clearing, since removing a property calls back into
// uninitializeProperty, which uses d_ptr.
QtDatePropertyManager::~QtDatePropertyManager() { clear(); }

QDate QtDatePropertyManager::value(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DateData::val, property);
}

QDate QtDatePropertyManager::minimum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DateData::minVal, property);
}

QDate QtDatePropertyManager::maximum(const QtProperty* property) const
{
    return qtPropertyData(d_ptr->m_values, &DateData::maxVal, property);
}

QString QtDatePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : it.value().val.toString(d_ptr->m_format);
}

// the null date orders before every valid date, so it is bounded to the minimum
void QtDatePropertyManager::setValue(QtProperty* property, const QDate& value)
{
    qtSetValueInRange(this, d_ptr->m_values, property, value);
}

void QtDatePropertyManager::setMinimum(QtProperty* property, const QDate& minimum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Minimum, minimum);
}

void QtDatePropertyManager::setMaximum(QtProperty* property, const QDate& maximum)
{
    qtSetBorderValue(this, d_ptr->m_values, property, QtBorder::Maximum, maximum);
}

void QtDatePropertyManager::setRange(QtProperty* property, const QDate& minimum, const QDate& maximum)
{
    // Both limits go in together, so moving a range from January to March onto June to August
    // needs no intermediate range.
    qtSetBorderValues(this, d_ptr->m_values, property, minimum, maximum);
}

void QtDatePropertyManager::initializeProperty(QtProperty* property)
{
    DateData data;
    // Today is read when the property is added and does not advance at midnight. The record is
    // written directly, without the helpers and without signals, so these starting values must
    // themselves satisfy minimum <= value <= maximum.
    data.val = QDate::currentDate();
    data.minVal = QDate(1752, 9, 14);
    data.maxVal = QDate(7999, 12, 31);
    d_ptr->m_values[property] = data;
}

void QtDatePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
