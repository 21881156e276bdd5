#include "QtTimePropertyManager.h"

#include <QLocale>

#include "QtPropertyManagerSupport.h"

class QtTimePropertyManagerPrivate : public QtValueMapPrivate<QtTimePropertyManager, QTime>
{
public:
    QString m_format;
};

QtTimePropertyManager::QtTimePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtTimePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
    d_ptr->m_format = QLocale().timeFormat(QLocale::ShortFormat);
}

QtTimePropertyManager::~QtTimePropertyManager() { clear(); }

QTime QtTimePropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtTimePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : it.value().toString(d_ptr->m_format);
}

// times compare by their milliseconds since midnight
void QtTimePropertyManager::setValue(QtProperty* property, const QTime& value)
{
    qtSetSimpleValue(this, d_ptr->m_values, property, value);
}

void QtTimePropertyManager::initializeProperty(QtProperty* property)
{
    d_ptr->m_values[property] = QTime::currentTime();
}

void QtTimePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
