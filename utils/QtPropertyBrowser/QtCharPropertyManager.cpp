#include "QtCharPropertyManager.h"

#include "QtPropertyManagerSupport.h"

class QtCharPropertyManagerPrivate : public QtValueMapPrivate<QtCharPropertyManager, QChar>
{
};

QtCharPropertyManager::QtCharPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtCharPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtCharPropertyManager::~QtCharPropertyManager() { clear(); }

QChar QtCharPropertyManager::value(const QtProperty* property) const { return d_ptr->m_values.value(property); }

QString QtCharPropertyManager::valueText(const QtProperty* property) const
{
    const QChar c = d_ptr->m_values.value(property);
    return c.isNull() ? QString() : QString(c);
}

void QtCharPropertyManager::setValue(QtProperty* property, const QChar& value)
{
    qtSetSimpleValue(this, d_ptr->m_values, property, value);
}

void QtCharPropertyManager::initializeProperty(QtProperty* property) { d_ptr->m_values[property] = QChar(); }
void QtCharPropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
