#include "QtDateTimePropertyManager.h"

#include <QLocale>

#include "QtPropertyManagerSupport.h"

class QtDateTimePropertyManagerPrivate : public QtValueMapPrivate<QtDateTimePropertyManager, QDateTime>
{
public:
    QString m_format;
};

QtDateTimePropertyManager::QtDateTimePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtDateTimePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    const QLocale locale;
    d_ptr->m_format = locale.dateFormat(QLocale::ShortFormat) + QLatin1Char(' ') + locale.timeFormat(QLocale::ShortFormat);
}

QtDateTimePropertyManager::~QtDateTimePropertyManager() { clear(); }

QDateTime QtDateTimePropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtDateTimePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : it.value().toString(d_ptr->m_format);
}

void QtDateTimePropertyManager::setValue(QtProperty* property, const QDateTime& value)
{
    qtSetSimpleValue(this, d_ptr->m_values, property, value);
}

void QtDateTimePropertyManager::initializeProperty(QtProperty* property)
{
    d_ptr->m_values[property] = QDateTime::currentDateTime();
}

void QtDateTimePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
