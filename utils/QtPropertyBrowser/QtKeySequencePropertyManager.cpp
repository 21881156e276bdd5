#include "QtKeySequencePropertyManager.h"

#include "QtPropertyManagerSupport.h"

class QtKeySequencePropertyManagerPrivate : public QtValueMapPrivate<QtKeySequencePropertyManager, QKeySequence>
{
};

QtKeySequencePropertyManager::QtKeySequencePropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtKeySequencePropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtKeySequencePropertyManager::~QtKeySequencePropertyManager() { clear(); }

QKeySequence QtKeySequencePropertyManager::value(const QtProperty* property) const
{
    return d_ptr->m_values.value(property);
}

QString QtKeySequencePropertyManager::valueText(const QtProperty* property) const
{
    const auto it = d_ptr->m_values.constFind(property);
    return it == d_ptr->m_values.constEnd() ? QString() : it.value().toString(QKeySequence::NativeText);
}

void QtKeySequencePropertyManager::setValue(QtProperty* property, const QKeySequence& value)
{
    qtSetSimpleValue(this, d_ptr->m_values, property, value);
}

void QtKeySequencePropertyManager::initializeProperty(QtProperty* property)
{
    d_ptr->m_values[property] = QKeySequence();
}

void QtKeySequencePropertyManager::uninitializeProperty(QtProperty* property) { d_ptr->m_values.remove(property); }
