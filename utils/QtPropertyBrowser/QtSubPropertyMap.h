#ifndef QTSUBPROPERTYMAP_H
#define QTSUBPROPERTYMAP_H

#include <array>

#include <QMap>

#include "QtProperty.h"

/*! \brief The links between the properties of a compound manager and their sub-properties of
 *  one kind (the "X" of every point, say): a forward and a back map.
 *
 *  A sub-property deleted from outside leaves a null forward entry, so that its compound
 *  property keeps working without it; the sub-managers ignore a null property.
 */
class QtSubPropertyMap
{
public:
    QtProperty* subProperty(const QtProperty* property) const { return m_propertyToSub.value(property, nullptr); }
    //! The compound property of \a sub, or null.
    QtProperty* property(const QtProperty* sub) const { return m_subToProperty.value(sub, nullptr); }

    //! Links \a sub to \a property and appends it to the property's sub-properties.
    void attach(QtProperty* property, QtProperty* sub)
    {
        m_propertyToSub[property] = sub;
        m_subToProperty[sub] = property;
        property->addSubProperty(sub);
    }

    //! Deletes the sub-property of \a property. The back entry goes first, so the sub-manager's
    //! notice of its destruction finds nothing to do.
    void remove(const QtProperty* property)
    {
        QtProperty* sub = m_propertyToSub.take(property);
        if (sub != nullptr)
        {
            m_subToProperty.remove(sub);
            delete sub;
        }
    }

    //! Forgets a sub-property deleted from outside; false when it is none of this kind.
    bool forget(const QtProperty* sub)
    {
        const auto it = m_subToProperty.find(sub);
        if (it == m_subToProperty.end())
        {
            return false;
        }
        m_propertyToSub[it.value()] = nullptr;
        m_subToProperty.erase(it);
        return true;
    }

private:
    QMap<const QtProperty*, QtProperty*> m_propertyToSub;
    QMap<const QtProperty*, QtProperty*> m_subToProperty;
};

/*! \brief The sub-property maps of a compound manager with a fixed set of kinds, indexed by
 *  the manager's own enumeration of its kinds in the order its sub-properties are shown.
 */
template <int KindCount>
class QtSubPropertyMaps
{
public:
    QtSubPropertyMap& operator[](int kind) { return m_maps[kind]; }
    const QtSubPropertyMap& operator[](int kind) const { return m_maps[kind]; }

    //! Deletes every sub-property of \a property, in the order of the kinds.
    void removeAll(const QtProperty* property)
    {
        for (QtSubPropertyMap& map : m_maps)
        {
            map.remove(property);
        }
    }

    void forget(const QtProperty* sub)
    {
        for (QtSubPropertyMap& map : m_maps)
        {
            if (map.forget(sub))
            {
                return;
            }
        }
    }

    //! The kind of \a sub, with its compound property in \a property; -1 when it is none.
    int kindOf(const QtProperty* sub, QtProperty** property) const
    {
        for (int kind = 0; kind < KindCount; ++kind)
        {
            if (QtProperty* owner = m_maps[kind].property(sub))
            {
                *property = owner;
                return kind;
            }
        }
        return -1;
    }

private:
    std::array<QtSubPropertyMap, KindCount> m_maps;
};

#endif // QTSUBPROPERTYMAP_H
