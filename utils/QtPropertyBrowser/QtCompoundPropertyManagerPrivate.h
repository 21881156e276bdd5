#ifndef QTCOMPOUNDPROPERTYMANAGERPRIVATE_H
#define QTCOMPOUNDPROPERTYMANAGERPRIVATE_H

#include "QtAbstractPropertyManager.h"
#include "QtPropertyManagerSupport.h"
#include "QtSlotWiring.h"
#include "QtSubPropertyMap.h"

//! The value of a record that is the bare value.
template <class Value>
const Value& qtValueOf(const Value& value)
{
    return value;
}

/*! \brief The common part of the private parts of the compound managers: the records of the
 *  held properties and the links to their sub-properties, which live in sub-managers that are
 *  children of the manager.
 *
 *  \a Data is the record of one property, \a KindCount the number of sub-properties each
 *  property has.
 */
template <class Manager, class Data, int KindCount>
class QtCompoundManagerPrivate
{
public:
    /*! Connects the value signal \a changed of \a subManager to the manager's private slot
     *  \a slotName, and the sub-manager's propertyDestroyed to its slotPropertyDestroyed. */
    template <class SubManager, class Signal>
    void watch(SubManager* subManager, Signal changed, const char* slotName)
    {
        const QtSlotWiring wiring(q_ptr, QtSlotWiring::Connect);
        wiring(subManager, changed, slotName);
        wiring(subManager, &QtAbstractPropertyManager::propertyDestroyed, "slotPropertyDestroyed");
    }

    //! Forgets a sub-property that its sub-manager deletes while its property lives on.
    void forgetSubProperty(const QtProperty* sub) { m_subProperties.forget(sub); }

    //! A new sub-property named \a name; it joins its property by QtSubPropertyMap::attach once
    //! it is set up, so that its set-up is not taken for an edit.
    template <class SubManager>
    static QtProperty* newSubProperty(SubManager* subManager, const QString& name)
    {
        QtProperty* sub = subManager->addProperty();
        sub->setPropertyName(name);
        return sub;
    }

    QtProperty* subProperty(const QtProperty* property, int kind) const
    {
        return m_subProperties[kind].subProperty(property);
    }

    /*! Passes an edit of the sub-property \a sub on to its property: \a edit changes a copy of
     *  the property's record for the kind of \a sub, and the manager's setValue gets the
     *  copy's value, so that the manager's own rules apply to it. */
    template <class Edit>
    void editValue(const QtProperty* sub, Edit edit)
    {
        QtProperty* property = nullptr;
        const int kind = m_subProperties.kindOf(sub, &property);
        if (kind >= 0)
        {
            Data data = m_values.value(property);
            edit(kind, data);
            q_ptr->setValue(property, qtValueOf(data));
        }
    }

    void uninitialize(QtProperty* property)
    {
        m_subProperties.removeAll(property);
        m_values.remove(property);
    }

    template <class Value>
    void emitValueChanged(QtProperty* property, const Value& value)
    {
        emit q_ptr->propertyChanged(property);
        emit q_ptr->valueChanged(property, value);
    }

    Manager* q_ptr = nullptr;
    QMap<const QtProperty*, Data> m_values;
    QtSubPropertyMaps<KindCount> m_subProperties;
};

#endif // QTCOMPOUNDPROPERTYMANAGERPRIVATE_H
