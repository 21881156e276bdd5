#ifndef QTABSTRACTEDITORFACTORY_H
#define QTABSTRACTEDITORFACTORY_H

#include <QSet>

#include "QtAbstractEditorFactoryBase.h"
#include "QtProperty.h"

/*! \brief Keeps the set of managers of one class that a typed editor factory serves, and routes
 *  editor requests to the served manager that owns the property.
 *
 *  A typed factory supplies the three operations that depend on its manager class: connect to
 *  a manager's signals, make one editor, disconnect. The factory never owns a manager.
 */
template <class PropertyManager>
class QtAbstractEditorFactory : public QtAbstractEditorFactoryBase
{
public:
    explicit QtAbstractEditorFactory(QObject* parent) : QtAbstractEditorFactoryBase(parent) {}

    QWidget* createEditor(QtProperty* property, QWidget* parent) override
    {
        PropertyManager* manager = propertyManager(property);
        return manager != nullptr ? createEditor(manager, property, parent) : nullptr;
    }

    void addPropertyManager(PropertyManager* manager)
    {
        if (m_managers.contains(manager))
        {
            return;
        }
        m_managers.insert(manager);
        connectPropertyManager(manager);
        connect(manager, &QObject::destroyed, this, &QtAbstractEditorFactory::managerDestroyed);
    }

    void removePropertyManager(PropertyManager* manager)
    {
        if (!m_managers.contains(manager))
        {
            return;
        }
        disconnect(manager, &QObject::destroyed, this, &QtAbstractEditorFactory::managerDestroyed);
        disconnectPropertyManager(manager);
        m_managers.remove(manager);
    }

    //! The served manager that owns \a property, or null.
    PropertyManager* propertyManager(QtProperty* property) const
    {
        // a copy, so that a typed factory may change the set while it is walked
        const QSet<PropertyManager*> managers = m_managers;
        QtAbstractPropertyManager* owner = property->propertyManager();
        for (PropertyManager* manager : managers)
        {
            if (manager == owner)
            {
                return manager;
            }
        }
        return nullptr;
    }

protected:
    virtual void connectPropertyManager(PropertyManager* manager) = 0;
    virtual QWidget* createEditor(PropertyManager* manager, QtProperty* property, QWidget* parent) = 0;
    virtual void disconnectPropertyManager(PropertyManager* manager) = 0;

    void managerDestroyed(QObject* manager) override
    {
        // the connections of a manager that is being destroyed end with it
        const QSet<PropertyManager*> managers = m_managers;
        for (PropertyManager* served : managers)
        {
            if (static_cast<QObject*>(served) == manager)
            {
                m_managers.remove(served);
                return;
            }
        }
    }

    QSet<PropertyManager*> m_managers;

private:
    void breakConnection(QtAbstractPropertyManager* manager) override
    {
        const QSet<PropertyManager*> managers = m_managers;
        for (PropertyManager* served : managers)
        {
            if (static_cast<QtAbstractPropertyManager*>(served) == manager)
            {
                removePropertyManager(served);
                return;
            }
        }
    }
};

#endif // QTABSTRACTEDITORFACTORY_H
