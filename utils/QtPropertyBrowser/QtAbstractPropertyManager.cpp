#include "QtAbstractPropertyManager.h"

#include "QtProperty.h"

class QtAbstractPropertyManagerPrivate
{
public:
    QtAbstractPropertyManager* q_ptr = nullptr;
    QSet<QtProperty*> m_properties;
};

QtAbstractPropertyManager::QtAbstractPropertyManager(QObject* parent)
    : QObject(parent), d_ptr(std::make_unique<QtAbstractPropertyManagerPrivate>())
{
    d_ptr->q_ptr = this;
}

QtAbstractPropertyManager::~QtAbstractPropertyManager() { clear(); }

QSet<QtProperty*> QtAbstractPropertyManager::properties() const { return d_ptr->m_properties; }

QtProperty* QtAbstractPropertyManager::qtProperty(const QString& id) const
{
    for (QtProperty* property : qAsConst(d_ptr->m_properties))
    {
        if (property->propertyId() == id)
        {
            return property;
        }
    }
    return nullptr;
}

void QtAbstractPropertyManager::clear() const
{
    // each deletion takes the property out of the set
    while (!d_ptr->m_properties.isEmpty())
    {
        delete *d_ptr->m_properties.cbegin();
    }
}

QtProperty* QtAbstractPropertyManager::addProperty(const QString& name)
{
    QtProperty* property = createProperty();
    if (property != nullptr)
    {
        property->setPropertyName(name);
        d_ptr->m_properties.insert(property);
        initializeProperty(property);
    }
    return property;
}

bool QtAbstractPropertyManager::hasValue(const QtProperty*) const { return true; }
QIcon QtAbstractPropertyManager::valueIcon(const QtProperty*) const { return QIcon(); }
QString QtAbstractPropertyManager::valueText(const QtProperty*) const { return QString(); }
void QtAbstractPropertyManager::uninitializeProperty(QtProperty*) {}
QtProperty* QtAbstractPropertyManager::createProperty() { return new QtProperty(this); }

void QtAbstractPropertyManager::slotCallAuxEditor(QtProperty* property, const QStringList& value)
{
    emit signalCallAuxEditor(property, value);
}

void QtAbstractPropertyManager::propertyBeingDestroyed(QtProperty* property)
{
    if (d_ptr->m_properties.contains(property))
    {
        emit propertyDestroyed(property);
        uninitializeProperty(property);
        d_ptr->m_properties.remove(property);
    }
}
