/*
 * Puts the typed property managers behind one interface that speaks in variants. Each property
 * made here stands for a wrapped property of a typed manager, which holds the value; a
 * process-wide hash leads from the variant property to the wrapped one, and a map in the manager
 * leads back. A write goes down through the access table to the typed manager, whose change signal
 * comes back to a slot here and is announced again for the variant property. The sub-properties of
 * compound types are shown through mirrors, variant properties linked to sub-properties they do
 * not own. Flags in the private part tell the creation and removal hooks which of these cases is
 * under way.
 */
#include "QtVariantPropertyManager.h"

#include <type_traits>

#include <QHash>
#include <QIcon>
#include <QMap>
#include <QRegExp>

#include "QtBoolPropertyManager.h"
#include "QtCharPropertyManager.h"
#include "QtColorPropertyManager.h"
#include "QtCursorPropertyManager.h"
#include "QtDatePropertyManager.h"
#include "QtDateTimePropertyManager.h"
#include "QtDoublePropertyManager.h"
#include "QtEnumPropertyManager.h"
#include "QtFlagPropertyManager.h"
#include "QtFontPropertyManager.h"
#include "QtGroupPropertyManager.h"
#include "QtIntPropertyManager.h"
#include "QtKeySequencePropertyManager.h"
#include "QtLocalePropertyManager.h"
#include "QtPointFPropertyManager.h"
#include "QtPointPropertyManager.h"
#include "QtRectFPropertyManager.h"
#include "QtSlotWiring.h"
#include "QtRectPropertyManager.h"
#include "QtSizeFPropertyManager.h"
#include "QtSizePolicyPropertyManager.h"
#include "QtSizePropertyManager.h"
#include "QtStringListPropertyManager.h"
#include "QtStringPropertyManager.h"
#include "QtTimePropertyManager.h"
#include "QtUIntPropertyManager.h"

namespace
{
// empty marker types, registered only for their ids
struct QtEnumPropertyType
{
};
struct QtFlagPropertyType
{
};
struct QtGroupPropertyType
{
};
} // namespace

// The declarations must stand at global scope, since the macro specialises a Qt template, so the
// unnamed namespace is closed for them and opened again below.
Q_DECLARE_METATYPE(QtEnumPropertyType)
Q_DECLARE_METATYPE(QtFlagPropertyType)
Q_DECLARE_METATYPE(QtGroupPropertyType)

namespace
{
using QtIconMap = QMap<int, QIcon>;

// The attribute names.
const QString constraintAttribute = QStringLiteral("constraint");
// The type table and the access table both use these names as keys. An attribute works when it
// stands in both: the first makes it known with its type, the second says how to read and write
// it.
const QString singleStepAttribute = QStringLiteral("singleStep");
const QString decimalsAttribute = QStringLiteral("decimals");
const QString enumIconsAttribute = QStringLiteral("enumIcons");
const QString enumNamesAttribute = QStringLiteral("enumNames");
const QString flagNamesAttribute = QStringLiteral("flagNames");
const QString maximumAttribute = QStringLiteral("maximum");
const QString minimumAttribute = QStringLiteral("minimum");
const QString regExpAttribute = QStringLiteral("regExp");

//! Variant property to wrapped property, for every variant manager of the process.
using WrappedMap = QHash<const QtProperty*, QtProperty*>;
// The keys are bare addresses, so an entry has to leave the hash when its property dies; otherwise
// a new property at the same address would be taken for the old one. There is no lock, so the
// variant managers of a process must be used from one thread.
Q_GLOBAL_STATIC(WrappedMap, propertyToWrappedProperty)

/*! The supported types, shared by all variant managers: the value type of each, and the
 *  attributes of those that have some with their types. */
struct QtVariantTypes
{
    QtVariantTypes();
    // A type without attributes gets no row in attributeTypes. The readers look rows up with
    // value(), which gives an empty map for it, so Bool ends up with an empty attribute list.
    void add(int type, int valueType, const QMap<QString, int>& attributes = {})
    {
        valueTypes[type] = valueType;
        if (!attributes.isEmpty())
        {
            attributeTypes[type] = attributes;
        }
    }

    // Property type to the type of the variant that carries its value. The two are equal for the
    // built-in types, but enums and flags have ids of their own and carry an Int.
    QHash<int, int> valueTypes;
    // Property type to its attribute names and the variant type of each. QMap keeps the names
    // sorted, and attributes() hands them out in that order.
    QHash<int, QMap<QString, int>> attributeTypes;
};

QtVariantTypes::QtVariantTypes()
{
    add(QMetaType::UInt, QMetaType::UInt,
        {{minimumAttribute, QMetaType::UInt}, {maximumAttribute, QMetaType::UInt}, {singleStepAttribute, QMetaType::UInt}});
    add(QMetaType::Int, QMetaType::Int,
        {{minimumAttribute, QMetaType::Int}, {maximumAttribute, QMetaType::Int}, {singleStepAttribute, QMetaType::Int}});
    // The number of decimals is an Int although the value and the other attributes of this type
    // are Double.
    add(QMetaType::Double, QMetaType::Double,
        {{minimumAttribute, QMetaType::Double},
         {maximumAttribute, QMetaType::Double},
         {singleStepAttribute, QMetaType::Double},
         {decimalsAttribute, QMetaType::Int}});
    add(QMetaType::Bool, QMetaType::Bool);
    add(QMetaType::QString, QMetaType::QString, {{regExpAttribute, QMetaType::QRegExp}});
    add(QMetaType::QStringList, QMetaType::QStringList);
    add(QMetaType::QDate, QMetaType::QDate, {{minimumAttribute, QMetaType::QDate}, {maximumAttribute, QMetaType::QDate}});
    add(QMetaType::QTime, QMetaType::QTime);
    add(QMetaType::QDateTime, QMetaType::QDateTime);
    add(QMetaType::QKeySequence, QMetaType::QKeySequence);
    add(QMetaType::QChar, QMetaType::QChar);
    add(QMetaType::QLocale, QMetaType::QLocale);
    add(QMetaType::QPoint, QMetaType::QPoint);
    add(QMetaType::QPointF, QMetaType::QPointF, {{decimalsAttribute, QMetaType::Int}});
    add(QMetaType::QSize, QMetaType::QSize, {{minimumAttribute, QMetaType::QSize}, {maximumAttribute, QMetaType::QSize}});
    add(QMetaType::QSizeF, QMetaType::QSizeF,
        {{minimumAttribute, QMetaType::QSizeF}, {maximumAttribute, QMetaType::QSizeF}, {decimalsAttribute, QMetaType::Int}});
    add(QMetaType::QRect, QMetaType::QRect, {{constraintAttribute, QMetaType::QRect}});
    add(QMetaType::QRectF, QMetaType::QRectF,
        {{constraintAttribute, QMetaType::QRectF}, {decimalsAttribute, QMetaType::Int}});
    add(QMetaType::QColor, QMetaType::QColor);
    add(QtVariantPropertyManager::enumTypeId(), QMetaType::Int,
        {{enumNamesAttribute, QMetaType::QStringList}, {enumIconsAttribute, QtVariantPropertyManager::iconMapTypeId()}});
    add(QMetaType::QSizePolicy, QMetaType::QSizePolicy);
    add(QMetaType::QFont, QMetaType::QFont);
    add(QMetaType::QCursor, QMetaType::QCursor);
    add(QtVariantPropertyManager::flagTypeId(), QMetaType::Int, {{flagNamesAttribute, QMetaType::QStringList}});
    // The row is needed although a group has no value, because a type counts as supported when it
    // has a row here. Its value type UnknownType is 0, which is also the answer of valueType() for
    // a type that is not in the table.
    add(QtVariantPropertyManager::groupTypeId(), QMetaType::UnknownType);
}

const QtVariantTypes& variantTypes()
{
    // Built at the first call, not at program start, because the constructor registers the enum,
    // flag, group and icon map types and copies the attribute names above, which have to be
    // initialised by then.
    static const QtVariantTypes types;
    return types;
}

// The general template has no body, so a member function that is neither a getter nor a setter of
// the expected shape fails to compile instead of being called wrongly.
template <class Member>
struct QtMemberTraits;
// Matches a getter. Owner is the class that declares the function, not the one named at the use:
// the value getter of the unsigned manager is inherited, so Owner is its integer base class, to
// which the cast in readWith() is equally valid.
template <class Class, class Result, class Argument>
struct QtMemberTraits<Result (Class::*)(const Argument*) const>
{
    using Owner = Class;
};
// Matches a setter. The value type is decayed because a setter may take a const reference, while
// qvariant_cast needs the plain type: const QSize& becomes QSize.
template <class Class, class Argument, class Value>
struct QtMemberTraits<void (Class::*)(Argument*, Value)>
{
    using Owner = Class;
    using ValueType = std::decay_t<Value>;
};

using Reader = QVariant (*)(const QtAbstractPropertyManager*, const QtProperty*);
using Writer = void (*)(QtAbstractPropertyManager*, QtProperty*, const QVariant&);

//! The getter \a Get of the typed manager, its result as a variant.
template <auto Get>
QVariant readWith(const QtAbstractPropertyManager* manager, const QtProperty* property)
{
    using Owner = typename QtMemberTraits<decltype(Get)>::Owner;
    // The cast is not checked at run time. It holds because accessOf() picks the reader by the
    // class of the very manager that is passed in.
    return QVariant::fromValue((static_cast<const Owner*>(manager)->*Get)(property));
}

/*! The setter \a Set of the typed manager, given the variant converted to \a Converted (a
 *  failed conversion gives that type's default value); an unsigned value hands its bits to the
 *  signed interface of the unsigned manager. */
template <auto Set, class Converted = typename QtMemberTraits<decltype(Set)>::ValueType>
void writeWith(QtAbstractPropertyManager* manager, QtProperty* property, const QVariant& value)
{
    using Traits = QtMemberTraits<decltype(Set)>;
    using Owner = typename Traits::Owner;
    (static_cast<Owner*>(manager)->*Set)(property,
                                         static_cast<typename Traits::ValueType>(qvariant_cast<Converted>(value)));
}

// A pair of null pointers stands for an unknown attribute, which is what a failed lookup returns,
// so attribute access has to test the pointer before the call.
struct QtAccess
{
    Reader read = nullptr;
    Writer write = nullptr;
};

//! How the values and attributes of a typed manager's properties are read and written.
struct QtManagerAccess
{
    // A row of the table must set this pair, as value() and setValue() call it without a test once
    // they have found the row.
    QtAccess value;
    QHash<QString, QtAccess> attributes;
};

// Bundles the two instantiations into plain function pointers. Converted is named when the variant
// has to pass through a type other than the one the setter takes, as for the unsigned manager.
template <auto Get, auto Set, class Converted = typename QtMemberTraits<decltype(Set)>::ValueType>
QtAccess access()
{
    return {&readWith<Get>, &writeWith<Set, Converted>};
}

//! The access of every typed manager class, by class; built once for the process.
const QHash<const QMetaObject*, QtManagerAccess>& managerAccess()
{
    // The table is filled once by the lambda and stays constant afterwards, so accessOf() may
    // return pointers to its rows.
    static const QHash<const QMetaObject*, QtManagerAccess> table = [] {
        QHash<const QMetaObject*, QtManagerAccess> t;
        // Writing through the index operator creates the row, with an empty attribute table.
        auto valueOnly = [&t](const QMetaObject* meta, QtAccess value) { t[meta].value = value; };

        // both integer managers take their attributes as Int variants; the unsigned one
        // converts them to unsigned first, as its values
        auto& uints = t[&QtUIntPropertyManager::staticMetaObject];
        // A UInt variant of 7 arrives at the setter as 7. A variant of 4000000000 lies above the
        // signed maximum, and its bits arrive as -294967296.
        uints.value = access<&QtUIntPropertyManager::value, &QtUIntPropertyManager::setValue, uint>();
        uints.attributes = {
            {minimumAttribute, access<&QtUIntPropertyManager::minimum, &QtUIntPropertyManager::setMinimum, uint>()},
            {maximumAttribute, access<&QtUIntPropertyManager::maximum, &QtUIntPropertyManager::setMaximum, uint>()},
            {singleStepAttribute,
             access<&QtUIntPropertyManager::singleStep, &QtUIntPropertyManager::setSingleStep, uint>()}};
        // A reference into the hash is used up before the next row is inserted. Keep the blocks in
        // this form, so that no reference has to survive an insertion.
        auto& ints = t[&QtIntPropertyManager::staticMetaObject];
        ints.value = access<&QtIntPropertyManager::value, &QtIntPropertyManager::setValue>();
        ints.attributes = {
            {minimumAttribute, access<&QtIntPropertyManager::minimum, &QtIntPropertyManager::setMinimum>()},
            {maximumAttribute, access<&QtIntPropertyManager::maximum, &QtIntPropertyManager::setMaximum>()},
            {singleStepAttribute, access<&QtIntPropertyManager::singleStep, &QtIntPropertyManager::setSingleStep>()}};
        auto& doubles = t[&QtDoublePropertyManager::staticMetaObject];
        doubles.value = access<&QtDoublePropertyManager::value, &QtDoublePropertyManager::setValue>();
        doubles.attributes = {
            {minimumAttribute, access<&QtDoublePropertyManager::minimum, &QtDoublePropertyManager::setMinimum>()},
            {maximumAttribute, access<&QtDoublePropertyManager::maximum, &QtDoublePropertyManager::setMaximum>()},
            {singleStepAttribute,
             access<&QtDoublePropertyManager::singleStep, &QtDoublePropertyManager::setSingleStep>()},
            {decimalsAttribute, access<&QtDoublePropertyManager::decimals, &QtDoublePropertyManager::setDecimals>()}};
        auto& strings = t[&QtStringPropertyManager::staticMetaObject];
        strings.value = access<&QtStringPropertyManager::value, &QtStringPropertyManager::setValue>();
        strings.attributes = {
            {regExpAttribute, access<&QtStringPropertyManager::regExp, &QtStringPropertyManager::setRegExp>()}};
        auto& dates = t[&QtDatePropertyManager::staticMetaObject];
        dates.value = access<&QtDatePropertyManager::value, &QtDatePropertyManager::setValue>();
        dates.attributes = {
            {minimumAttribute, access<&QtDatePropertyManager::minimum, &QtDatePropertyManager::setMinimum>()},
            {maximumAttribute, access<&QtDatePropertyManager::maximum, &QtDatePropertyManager::setMaximum>()}};
        auto& pointFs = t[&QtPointFPropertyManager::staticMetaObject];
        pointFs.value = access<&QtPointFPropertyManager::value, &QtPointFPropertyManager::setValue>();
        pointFs.attributes = {
            {decimalsAttribute, access<&QtPointFPropertyManager::decimals, &QtPointFPropertyManager::setDecimals>()}};
        auto& sizes = t[&QtSizePropertyManager::staticMetaObject];
        sizes.value = access<&QtSizePropertyManager::value, &QtSizePropertyManager::setValue>();
        sizes.attributes = {
            {minimumAttribute, access<&QtSizePropertyManager::minimum, &QtSizePropertyManager::setMinimum>()},
            {maximumAttribute, access<&QtSizePropertyManager::maximum, &QtSizePropertyManager::setMaximum>()}};
        auto& sizeFs = t[&QtSizeFPropertyManager::staticMetaObject];
        sizeFs.value = access<&QtSizeFPropertyManager::value, &QtSizeFPropertyManager::setValue>();
        sizeFs.attributes = {
            {minimumAttribute, access<&QtSizeFPropertyManager::minimum, &QtSizeFPropertyManager::setMinimum>()},
            {maximumAttribute, access<&QtSizeFPropertyManager::maximum, &QtSizeFPropertyManager::setMaximum>()},
            {decimalsAttribute, access<&QtSizeFPropertyManager::decimals, &QtSizeFPropertyManager::setDecimals>()}};
        auto& rects = t[&QtRectPropertyManager::staticMetaObject];
        rects.value = access<&QtRectPropertyManager::value, &QtRectPropertyManager::setValue>();
        rects.attributes = {
            {constraintAttribute, access<&QtRectPropertyManager::constraint, &QtRectPropertyManager::setConstraint>()}};
        auto& rectFs = t[&QtRectFPropertyManager::staticMetaObject];
        rectFs.value = access<&QtRectFPropertyManager::value, &QtRectFPropertyManager::setValue>();
        rectFs.attributes = {
            {constraintAttribute,
             access<&QtRectFPropertyManager::constraint, &QtRectFPropertyManager::setConstraint>()},
            {decimalsAttribute, access<&QtRectFPropertyManager::decimals, &QtRectFPropertyManager::setDecimals>()}};
        // The value is an Int, while the names and the icons travel as attributes. The icon map
        // has a registered type of its own, so it is passed as a whole, not icon by icon.
        auto& enums = t[&QtEnumPropertyManager::staticMetaObject];
        enums.value = access<&QtEnumPropertyManager::value, &QtEnumPropertyManager::setValue>();
        enums.attributes = {
            {enumNamesAttribute, access<&QtEnumPropertyManager::enumNames, &QtEnumPropertyManager::setEnumNames>()},
            {enumIconsAttribute, access<&QtEnumPropertyManager::enumIcons, &QtEnumPropertyManager::setEnumIcons>()}};
        auto& flags = t[&QtFlagPropertyManager::staticMetaObject];
        flags.value = access<&QtFlagPropertyManager::value, &QtFlagPropertyManager::setValue>();
        flags.attributes = {
            {flagNamesAttribute, access<&QtFlagPropertyManager::flagNames, &QtFlagPropertyManager::setFlagNames>()}};

        // The managers from here on have a value and no attributes. The group manager gets no row
        // at all, which is how accessOf() comes to return null for a group.
        valueOnly(&QtStringListPropertyManager::staticMetaObject,
                  access<&QtStringListPropertyManager::value, &QtStringListPropertyManager::setValue>());
        valueOnly(&QtBoolPropertyManager::staticMetaObject,
                  access<&QtBoolPropertyManager::value, &QtBoolPropertyManager::setValue>());
        valueOnly(&QtTimePropertyManager::staticMetaObject,
                  access<&QtTimePropertyManager::value, &QtTimePropertyManager::setValue>());
        valueOnly(&QtDateTimePropertyManager::staticMetaObject,
                  access<&QtDateTimePropertyManager::value, &QtDateTimePropertyManager::setValue>());
        valueOnly(&QtKeySequencePropertyManager::staticMetaObject,
                  access<&QtKeySequencePropertyManager::value, &QtKeySequencePropertyManager::setValue>());
        valueOnly(&QtCharPropertyManager::staticMetaObject,
                  access<&QtCharPropertyManager::value, &QtCharPropertyManager::setValue>());
        valueOnly(&QtLocalePropertyManager::staticMetaObject,
                  access<&QtLocalePropertyManager::value, &QtLocalePropertyManager::setValue>());
        valueOnly(&QtPointPropertyManager::staticMetaObject,
                  access<&QtPointPropertyManager::value, &QtPointPropertyManager::setValue>());
        valueOnly(&QtColorPropertyManager::staticMetaObject,
                  access<&QtColorPropertyManager::value, &QtColorPropertyManager::setValue>());
        valueOnly(&QtSizePolicyPropertyManager::staticMetaObject,
                  access<&QtSizePolicyPropertyManager::value, &QtSizePolicyPropertyManager::setValue>());
        valueOnly(&QtFontPropertyManager::staticMetaObject,
                  access<&QtFontPropertyManager::value, &QtFontPropertyManager::setValue>());
        valueOnly(&QtCursorPropertyManager::staticMetaObject,
                  access<&QtCursorPropertyManager::value, &QtCursorPropertyManager::setValue>());
        return t;
    }();
    return table;
}

//! The access of the manager of \a wrapped; empty for a group, which has no value.
const QtManagerAccess* accessOf(const QtProperty* wrapped)
{
    const auto& table = managerAccess();
    // The lookup takes the exact class of the manager. A class derived from a typed manager, with
    // a meta-object of its own, would not be found under its base and would need its own row.
    const auto it = table.constFind(wrapped->propertyManager()->metaObject());
    return it == table.constEnd() ? nullptr : &it.value();
}
} // namespace

// Null has two meanings here: the property is not known to any variant manager, or it is a mirror
// whose link is not made yet. Callers treat both as a property without value.
QtProperty* wrappedProperty(const QtProperty* property) { return propertyToWrappedProperty()->value(property, nullptr); }

// The state behind the manager: the typed managers, the records of its properties, the way back
// from wrapped to variant property, and flags for the hooks. The flags are saved and restored
// around their use because creation nests: initialising a compound property adds mirrors, and
// adding a mirror runs the same hooks again.
class QtVariantPropertyManagerPrivate
{
public:
    //! A typed manager for \a type, a child of the variant manager.
    template <class Manager>
    Manager* addManager(int type)
    {
        // As a child of the variant manager, the typed manager is still alive while the destructor
        // of the variant manager clears its properties, and is deleted by QObject afterwards.
        auto* manager = new Manager(q_ptr);
        m_typeToPropertyManager[type] = manager;
        return manager;
    }

    // Translates a change in a typed manager into the two signals of the variant manager. A change
    // of one component of a point can pass here twice, once from the integer sub-manager for the
    // mirror and once from the point manager for the whole.
    void valueChanged(QtProperty* wrapped, const QVariant& value)
    {
        // An unknown wrapped property is ignored. This covers signals that a typed manager sends
        // while it sets up a property that initializeProperty() has not entered in the map yet.
        QtVariantProperty* property = m_internalToProperty.value(wrapped, nullptr);
        if (property != nullptr)
        {
            emit q_ptr->valueChanged(property, value);
            emit q_ptr->propertyChanged(property);
        }
    }

    // Unlike a value change, an attribute change does not emit propertyChanged.
    void attributeChanged(QtProperty* wrapped, const QString& attribute, const QVariant& value)
    {
        QtVariantProperty* property = m_internalToProperty.value(wrapped, nullptr);
        if (property != nullptr)
        {
            emit q_ptr->attributeChanged(property, attribute, value);
        }
    }

    //! A range change is announced as "minimum", then "maximum", whichever of them changed.
    void rangeChanged(QtProperty* wrapped, const QVariant& minimum, const QVariant& maximum)
    {
        attributeChanged(wrapped, minimumAttribute, minimum);
        attributeChanged(wrapped, maximumAttribute, maximum);
    }

    //! The type of the mirror of a compound manager's sub-property; 0 for none.
    static int internalPropertyToType(const QtProperty* sub);
    // Returns null when the sub-property's manager has no matching variant type; after is the
    // mirror to insert behind, or null for the first place.
    QtVariantProperty* createSubProperty(QtVariantProperty* parent, QtVariantProperty* after, QtProperty* sub);
    void removeSubProperty(QtVariantProperty* mirror);
    void slotPropertyInserted(QtProperty* sub, QtProperty* parent, QtProperty* after);
    void slotPropertyRemoved(QtProperty* sub, QtProperty* parent);

    QtVariantPropertyManager* q_ptr = nullptr;
    // True while addProperty() runs. createProperty() refuses to work outside it, and
    // slotPropertyInserted() ignores the typed managers during it.
    bool m_creatingProperty = false;
    // True while a mirror is being added. initializeProperty() then makes no wrapped property,
    // because createSubProperty() links the mirror to an existing one.
    bool m_creatingSubProperties = false;
    // True while a mirror is being deleted. uninitializeProperty() then spares the wrapped
    // property, which the mirror does not own.
    bool m_destroyingSubProperties = false;
    // The type passed to addProperty(), for the hooks that have no parameter for it. A nested
    // addProperty() leaves 0 behind, so the hooks must read it before they add mirrors.
    int m_propertyType = 0;
    // One typed manager per supported type; its key set has to agree with the type table. The
    // sub-managers of compound managers are not listed here, although their properties are
    // mirrored too.
    QHash<int, QtAbstractPropertyManager*> m_typeToPropertyManager;
    //! Every property this manager created, with its type.
    QHash<const QtProperty*, QPair<QtVariantProperty*, int>> m_propertyToType;
    //! Wrapped property, or wrapped sub-property, to the variant property that stands for it.
    QMap<QtProperty*, QtVariantProperty*> m_internalToProperty;
};

// Works from the class of the manager, since a sub-property carries no type id. The classes tested
// are the ones the compound managers use for their sub-managers; a sub-property of any other class
// stays without mirror.
int QtVariantPropertyManagerPrivate::internalPropertyToType(const QtProperty* sub)
{
    const QtAbstractPropertyManager* manager = sub->propertyManager();
    if (qobject_cast<const QtIntPropertyManager*>(manager) != nullptr)
    {
        return QMetaType::Int;
    }
    if (qobject_cast<const QtUIntPropertyManager*>(manager) != nullptr)
    {
        return QMetaType::UInt;
    }
    if (qobject_cast<const QtEnumPropertyManager*>(manager) != nullptr)
    {
        return QtVariantPropertyManager::enumTypeId();
    }
    if (qobject_cast<const QtBoolPropertyManager*>(manager) != nullptr)
    {
        return QMetaType::Bool;
    }
    if (qobject_cast<const QtDoublePropertyManager*>(manager) != nullptr)
    {
        return QMetaType::Double;
    }
    return 0;
}

// Makes the variant property that represents a sub-property of a compound value. The steps are:
// create it without a wrapped property, copy the texts, insert it under the parent, and then link
// it in both directions. It is used for the initial sub-properties and for those that are inserted
// later.
QtVariantProperty* QtVariantPropertyManagerPrivate::createSubProperty(QtVariantProperty* parent,
                                                                       QtVariantProperty* after, QtProperty* sub)
{
    const int type = internalPropertyToType(sub);
    if (type == 0)
    {
        return nullptr;
    }
    const bool wasCreatingSubProperties = m_creatingSubProperties;
    // Without this flag the mirror would get a fresh property of the plain typed manager, and an
    // edit of it would not reach the compound value.
    m_creatingSubProperties = true;
    QtVariantProperty* mirror = q_ptr->addProperty(type, sub->propertyName());
    m_creatingSubProperties = wasCreatingSubProperties;
    if (mirror == nullptr)
    {
        return nullptr;
    }
    // The texts are copied at this moment; the signals wired in the constructor do not carry later
    // changes of them to the mirror.
    mirror->setPropertyName(sub->propertyName());
    mirror->setToolTip(sub->toolTip());
    mirror->setStatusTip(sub->statusTip());
    mirror->setWhatsThis(sub->whatsThis());
    // a browser that shows the parent hears of the mirror before it is linked
    parent->insertSubProperty(mirror, after);
    // Both directions are needed: this entry lets changes of the sub-property be announced for the
    // mirror, and the hash entry lets reads and writes of the mirror reach the sub-property. Until
    // they are made, the mirror gives an invalid value and an empty text.
    m_internalToProperty[sub] = mirror;
    (*propertyToWrappedProperty())[mirror] = sub;
    return mirror;
}

void QtVariantPropertyManagerPrivate::removeSubProperty(QtVariantProperty* mirror)
{
    // The wrapped sub-property has to be looked up before the delete, because
    // uninitializeProperty() takes the mirror out of the hash.
    QtProperty* sub = propertyToWrappedProperty()->value(mirror, nullptr);
    // the sub-property belongs to its compound manager and stays
    const bool wasDestroyingSubProperties = m_destroyingSubProperties;
    m_destroyingSubProperties = true;
    delete mirror;
    m_destroyingSubProperties = wasDestroyingSubProperties;
    // Clears both directions for good; a remove does nothing when uninitializeProperty() has
    // already taken the entry out. After the delete the mirror pointer serves merely as a key and
    // must not be followed.
    m_internalToProperty.remove(sub);
    propertyToWrappedProperty()->remove(mirror);
}

// Keeps the mirrors in step when a compound manager links a sub-property after creation, for
// example when a set of flags gets new names.
void QtVariantPropertyManagerPrivate::slotPropertyInserted(QtProperty* sub, QtProperty* parent, QtProperty* after)
{
    // a property that is being created mirrors its sub-properties itself
    if (m_creatingProperty)
    {
        return;
    }
    // The parent may be unknown, as when it belongs to a compound manager but is not wrapped by a
    // variant property; there is nothing to insert the mirror under then.
    QtVariantProperty* variantParent = m_internalToProperty.value(parent, nullptr);
    if (variantParent == nullptr)
    {
        return;
    }
    QtVariantProperty* variantAfter = nullptr;
    if (after != nullptr)
    {
        variantAfter = m_internalToProperty.value(after, nullptr);
        // When the predecessor has no mirror, the place of the new one cannot be told, so none is
        // made. initializeProperty() differs here: it skips a sub-property without mirror and goes
        // on behind the last one that has one.
        if (variantAfter == nullptr)
        {
            return;
        }
    }
    createSubProperty(variantParent, variantAfter, sub);
}

// Finds the mirror by the sub-property alone. The parent would be of no help during the deletion
// of a compound property, as uninitializeProperty() has by then removed its entry from the map.
void QtVariantPropertyManagerPrivate::slotPropertyRemoved(QtProperty* sub, QtProperty* /*parent*/)
{
    if (QtVariantProperty* mirror = m_internalToProperty.value(sub, nullptr))
    {
        removeSubProperty(mirror);
    }
}

// Creates a typed manager for each row of the type table and connects its signals. Compound
// managers need more than plain ones: the signals of their sub-managers are connected too, so that
// mirrors announce changes, and their insertions and removals are followed. A new type needs a row
// in the type table, a manager here and, if it has a value, a row in the access table.
QtVariantPropertyManager::QtVariantPropertyManager(QObject* parent)
    : QtAbstractPropertyManager(parent), d_ptr(std::make_unique<QtVariantPropertyManagerPrivate>())
{
    QtVariantPropertyManagerPrivate* d = d_ptr.get();
    // Must precede the first addManager() call, which passes q_ptr on as the parent.
    d->q_ptr = this;
    // every signal of a typed manager goes to the private slot named after it
    const QtSlotWiring wire(this, QtSlotWiring::Connect);
    // the sub-properties that a compound manager links or unlinks later on are mirrored
    const auto structure = [&wire](QtAbstractPropertyManager* manager) {
        // Both signals are declared in the common base class, so one helper fits all compound
        // managers.
        wire(manager, &QtAbstractPropertyManager::propertyInserted, "slotPropertyInserted");
        wire(manager, &QtAbstractPropertyManager::propertyRemoved, "slotPropertyRemoved");
    };

    auto* uints = d->addManager<QtUIntPropertyManager>(QMetaType::UInt);
    auto* ints = d->addManager<QtIntPropertyManager>(QMetaType::Int);
    // The two managers share their signals through the integer base class; the casts give the
    // initialiser list a single element type.
    for (QtIntegerPropertyManagerBase* integers : {static_cast<QtIntegerPropertyManagerBase*>(uints),
                                                   static_cast<QtIntegerPropertyManagerBase*>(ints)})
    {
        wire(integers, &QtIntegerPropertyManagerBase::valueChanged, "slotValueChanged");
        wire(integers, &QtIntegerPropertyManagerBase::rangeChanged, "slotRangeChanged");
        wire(integers, &QtIntegerPropertyManagerBase::singleStepChanged, "slotSingleStepChanged");
    }

    auto* doubles = d->addManager<QtDoublePropertyManager>(QMetaType::Double);
    wire(doubles, &QtDoublePropertyManager::valueChanged, "slotValueChanged");
    wire(doubles, &QtDoublePropertyManager::rangeChanged, "slotRangeChanged");
    wire(doubles, &QtDoublePropertyManager::singleStepChanged, "slotSingleStepChanged");
    wire(doubles, &QtDoublePropertyManager::decimalsChanged, "slotDecimalsChanged");

    auto* bools = d->addManager<QtBoolPropertyManager>(QMetaType::Bool);
    wire(bools, &QtBoolPropertyManager::valueChanged, "slotValueChanged");

    auto* strings = d->addManager<QtStringPropertyManager>(QMetaType::QString);
    wire(strings, &QtStringPropertyManager::valueChanged, "slotValueChanged");
    wire(strings, &QtStringPropertyManager::regExpChanged, "slotRegExpChanged");
    // The request is passed on signal to signal, without translation, so a receiver gets what the
    // typed manager sent. String and string list are the two types that forward it.
    connect(strings, &QtAbstractPropertyManager::signalCallAuxEditor, this,
            &QtVariantPropertyManager::signalCallAuxEditor);

    auto* stringLists = d->addManager<QtStringListPropertyManager>(QMetaType::QStringList);
    wire(stringLists, &QtStringListPropertyManager::valueChanged, "slotValueChanged");
    connect(stringLists, &QtAbstractPropertyManager::signalCallAuxEditor, this,
            &QtVariantPropertyManager::signalCallAuxEditor);

    auto* dates = d->addManager<QtDatePropertyManager>(QMetaType::QDate);
    wire(dates, &QtDatePropertyManager::valueChanged, "slotValueChanged");
    wire(dates, &QtDatePropertyManager::rangeChanged, "slotRangeChanged");

    // This type and the three after it have a value signal alone to connect, since they have
    // neither attributes nor sub-properties.
    wire(d->addManager<QtTimePropertyManager>(QMetaType::QTime), &QtTimePropertyManager::valueChanged, "slotValueChanged");
    wire(d->addManager<QtDateTimePropertyManager>(QMetaType::QDateTime), &QtDateTimePropertyManager::valueChanged, "slotValueChanged");
    wire(d->addManager<QtKeySequencePropertyManager>(QMetaType::QKeySequence), &QtKeySequencePropertyManager::valueChanged, "slotValueChanged");
    wire(d->addManager<QtCharPropertyManager>(QMetaType::QChar), &QtCharPropertyManager::valueChanged, "slotValueChanged");

    auto* locales = d->addManager<QtLocalePropertyManager>(QMetaType::QLocale);
    wire(locales, &QtLocalePropertyManager::valueChanged, "slotValueChanged");
    // The sub-manager is another object than the manager that serves the enum type. Without this
    // connection a mirror would take the new language or country but announce no change.
    wire(locales->subEnumPropertyManager(), &QtEnumPropertyManager::valueChanged, "slotValueChanged");
    structure(locales);

    auto* points = d->addManager<QtPointPropertyManager>(QMetaType::QPoint);
    wire(points, &QtPointPropertyManager::valueChanged, "slotValueChanged");
    wire(points->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    structure(points);

    auto* pointFs = d->addManager<QtPointFPropertyManager>(QMetaType::QPointF);
    wire(pointFs, &QtPointFPropertyManager::valueChanged, "slotValueChanged");
    wire(pointFs, &QtPointFPropertyManager::decimalsChanged, "slotDecimalsChanged");
    // Of the sub-manager's signals, the value alone is connected. A change of decimals is
    // announced for the compound property, while a mirror still returns the current number when
    // asked.
    wire(pointFs->subDoublePropertyManager(), &QtDoublePropertyManager::valueChanged, "slotValueChanged");
    structure(pointFs);

    auto* sizes = d->addManager<QtSizePropertyManager>(QMetaType::QSize);
    wire(sizes, &QtSizePropertyManager::valueChanged, "slotValueChanged");
    wire(sizes, &QtSizePropertyManager::rangeChanged, "slotRangeChanged");
    wire(sizes->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    // The components have bounds of their own, so a new range of the size also has to be announced
    // as new minimum and maximum of the mirrors.
    wire(sizes->subIntPropertyManager(), &QtIntPropertyManager::rangeChanged, "slotRangeChanged");
    structure(sizes);

    auto* sizeFs = d->addManager<QtSizeFPropertyManager>(QMetaType::QSizeF);
    wire(sizeFs, &QtSizeFPropertyManager::valueChanged, "slotValueChanged");
    wire(sizeFs, &QtSizeFPropertyManager::rangeChanged, "slotRangeChanged");
    wire(sizeFs, &QtSizeFPropertyManager::decimalsChanged, "slotDecimalsChanged");
    wire(sizeFs->subDoublePropertyManager(), &QtDoublePropertyManager::valueChanged, "slotValueChanged");
    wire(sizeFs->subDoublePropertyManager(), &QtDoublePropertyManager::rangeChanged, "slotRangeChanged");
    structure(sizeFs);

    auto* rects = d->addManager<QtRectPropertyManager>(QMetaType::QRect);
    wire(rects, &QtRectPropertyManager::valueChanged, "slotValueChanged");
    // A rectangle is bounded by one constraint, not by a minimum and a maximum. The mirrors of its
    // components do have ranges, which is why the sub-manager's range signal is connected below.
    wire(rects, &QtRectPropertyManager::constraintChanged, "slotConstraintChanged");
    wire(rects->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    wire(rects->subIntPropertyManager(), &QtIntPropertyManager::rangeChanged, "slotRangeChanged");
    structure(rects);

    auto* rectFs = d->addManager<QtRectFPropertyManager>(QMetaType::QRectF);
    wire(rectFs, &QtRectFPropertyManager::valueChanged, "slotValueChanged");
    wire(rectFs, &QtRectFPropertyManager::constraintChanged, "slotConstraintChanged");
    wire(rectFs, &QtRectFPropertyManager::decimalsChanged, "slotDecimalsChanged");
    wire(rectFs->subDoublePropertyManager(), &QtDoublePropertyManager::valueChanged, "slotValueChanged");
    wire(rectFs->subDoublePropertyManager(), &QtDoublePropertyManager::rangeChanged, "slotRangeChanged");
    structure(rectFs);

    auto* colors = d->addManager<QtColorPropertyManager>(QMetaType::QColor);
    wire(colors, &QtColorPropertyManager::valueChanged, "slotValueChanged");
    // The colour components report their values here but no range changes.
    wire(colors->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    structure(colors);

    auto* enums = d->addManager<QtEnumPropertyManager>(enumTypeId());
    wire(enums, &QtEnumPropertyManager::valueChanged, "slotValueChanged");
    wire(enums, &QtEnumPropertyManager::enumNamesChanged, "slotEnumNamesChanged");
    wire(enums, &QtEnumPropertyManager::enumIconsChanged, "slotEnumIconsChanged");

    auto* sizePolicies = d->addManager<QtSizePolicyPropertyManager>(QMetaType::QSizePolicy);
    wire(sizePolicies, &QtSizePolicyPropertyManager::valueChanged, "slotValueChanged");
    wire(sizePolicies->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    wire(sizePolicies->subIntPropertyManager(), &QtIntPropertyManager::rangeChanged, "slotRangeChanged");
    wire(sizePolicies->subEnumPropertyManager(), &QtEnumPropertyManager::valueChanged, "slotValueChanged");
    // The choices of a sub-property can be set after its mirror was made, so the names are passed
    // on as an attribute change of the mirror.
    wire(sizePolicies->subEnumPropertyManager(), &QtEnumPropertyManager::enumNamesChanged, "slotEnumNamesChanged");
    structure(sizePolicies);

    auto* fonts = d->addManager<QtFontPropertyManager>(QMetaType::QFont);
    wire(fonts, &QtFontPropertyManager::valueChanged, "slotValueChanged");
    wire(fonts->subIntPropertyManager(), &QtIntPropertyManager::valueChanged, "slotValueChanged");
    wire(fonts->subIntPropertyManager(), &QtIntPropertyManager::rangeChanged, "slotRangeChanged");
    // A font has sub-properties of three kinds, and each sub-manager needs its own connections;
    // the integer one also reports ranges, and the enum one also reports names.
    wire(fonts->subEnumPropertyManager(), &QtEnumPropertyManager::valueChanged, "slotValueChanged");
    wire(fonts->subEnumPropertyManager(), &QtEnumPropertyManager::enumNamesChanged, "slotEnumNamesChanged");
    wire(fonts->subBoolPropertyManager(), &QtBoolPropertyManager::valueChanged, "slotValueChanged");
    structure(fonts);

    wire(d->addManager<QtCursorPropertyManager>(QMetaType::QCursor), &QtCursorPropertyManager::valueChanged, "slotValueChanged");

    auto* flags = d->addManager<QtFlagPropertyManager>(flagTypeId());
    wire(flags, &QtFlagPropertyManager::valueChanged, "slotValueChanged");
    wire(flags, &QtFlagPropertyManager::flagNamesChanged, "slotFlagNamesChanged");
    // The single flags are bool sub-properties, so ticking one is announced for its Bool mirror by
    // this connection and for the combined Int value by the flag manager's own signal.
    wire(flags->subBoolPropertyManager(), &QtBoolPropertyManager::valueChanged, "slotValueChanged");
    structure(flags);

    // A group has no signals to connect. The manager is still needed, because initializeProperty()
    // stops without a typed manager and would leave the group without a wrapped property.
    d->addManager<QtGroupPropertyManager>(groupTypeId());
}

// The properties must go while this class is still whole. Their removal calls
// uninitializeProperty(), which uses the private part and the typed managers, and in the base
// class destructor the virtual call would no longer arrive here.
QtVariantPropertyManager::~QtVariantPropertyManager() { clear(); }

// ------------------------------------------------------------ the typed managers' signals

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, int value)
{
    // The overloads of this slot differ in the value's type alone, and a typed manager with a new
    // value type needs one more. This one serves Int, UInt, enum and flag properties as well as
    // the integer and enum mirrors, all of which deliver an int.
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, double value)
{
    // Besides the Double properties, this receives the components of the floating-point points,
    // sizes and rectangles.
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, bool value)
{
    // Besides the Bool properties, this receives the single flags and the bool sub-properties of
    // fonts.
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QString& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QStringList& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QDate& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QTime& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QDateTime& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QKeySequence& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QChar& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QLocale& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QPoint& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QPointF& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QSize& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QSizeF& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QRect& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QRectF& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QColor& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QSizePolicy& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QFont& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotValueChanged(QtProperty* property, const QCursor& value)
{
    d_ptr->valueChanged(property, QVariant::fromValue(value));
}

void QtVariantPropertyManager::slotRangeChanged(QtProperty* property, int minimum, int maximum)
{
    // The bounds of UInt properties come through here as well, so they are announced as Int
    // variants.
    d_ptr->rangeChanged(property, QVariant::fromValue(minimum), QVariant::fromValue(maximum));
}

void QtVariantPropertyManager::slotRangeChanged(QtProperty* property, double minimum, double maximum)
{
    d_ptr->rangeChanged(property, QVariant::fromValue(minimum), QVariant::fromValue(maximum));
}

void QtVariantPropertyManager::slotRangeChanged(QtProperty* property, const QDate& minimum, const QDate& maximum)
{
    d_ptr->rangeChanged(property, QVariant::fromValue(minimum), QVariant::fromValue(maximum));
}

void QtVariantPropertyManager::slotRangeChanged(QtProperty* property, const QSize& minimum, const QSize& maximum)
{
    d_ptr->rangeChanged(property, QVariant::fromValue(minimum), QVariant::fromValue(maximum));
}

void QtVariantPropertyManager::slotRangeChanged(QtProperty* property, const QSizeF& minimum, const QSizeF& maximum)
{
    d_ptr->rangeChanged(property, QVariant::fromValue(minimum), QVariant::fromValue(maximum));
}

void QtVariantPropertyManager::slotSingleStepChanged(QtProperty* property, int step)
{
    d_ptr->attributeChanged(property, singleStepAttribute, QVariant::fromValue(step));
}

void QtVariantPropertyManager::slotSingleStepChanged(QtProperty* property, double step)
{
    d_ptr->attributeChanged(property, singleStepAttribute, QVariant::fromValue(step));
}

void QtVariantPropertyManager::slotDecimalsChanged(QtProperty* property, int precision)
{
    // One slot for four managers: plain doubles and the floating-point point, size and rectangle
    // all announce their precision as an int.
    d_ptr->attributeChanged(property, decimalsAttribute, QVariant::fromValue(precision));
}

void QtVariantPropertyManager::slotRegExpChanged(QtProperty* property, const QRegExp& regExp)
{
    d_ptr->attributeChanged(property, regExpAttribute, QVariant::fromValue(regExp));
}

void QtVariantPropertyManager::slotConstraintChanged(QtProperty* property, const QRect& constraint)
{
    d_ptr->attributeChanged(property, constraintAttribute, QVariant::fromValue(constraint));
}

void QtVariantPropertyManager::slotConstraintChanged(QtProperty* property, const QRectF& constraint)
{
    d_ptr->attributeChanged(property, constraintAttribute, QVariant::fromValue(constraint));
}

void QtVariantPropertyManager::slotEnumNamesChanged(QtProperty* property, const QStringList& names)
{
    // This is also reached for the enum sub-properties of size policies and fonts, in which case
    // the change is announced for the mirror.
    d_ptr->attributeChanged(property, enumNamesAttribute, QVariant::fromValue(names));
}

void QtVariantPropertyManager::slotEnumIconsChanged(QtProperty* property, const QMap<int, QIcon>& icons)
{
    // the icon map's type is registered at its first need
    d_ptr->attributeChanged(property, enumIconsAttribute, QVariant(iconMapTypeId(), &icons));
}

void QtVariantPropertyManager::slotFlagNamesChanged(QtProperty* property, const QStringList& names)
{
    // Reports the names alone. The bool sub-properties that come and go with them are handled by
    // the insertion and removal slots.
    d_ptr->attributeChanged(property, flagNamesAttribute, QVariant::fromValue(names));
}

void QtVariantPropertyManager::slotPropertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after)
{
    d_ptr->slotPropertyInserted(property, parent, after);
}

void QtVariantPropertyManager::slotPropertyRemoved(QtProperty* property, QtProperty* parent)
{
    d_ptr->slotPropertyRemoved(property, parent);
}

// Creates a property of the given type, or returns null for an unsupported one. The base class
// does the work and calls createProperty() and initializeProperty() on the way; as neither takes a
// type, it is left for them in the private part.
QtVariantProperty* QtVariantPropertyManager::addProperty(int propertyType, const QString& name)
{
    if (!isPropertyTypeSupported(propertyType))
    {
        return nullptr;
    }
    // For a mirror this call runs inside another addProperty(). Restoring the old state, not
    // false, keeps the outer creation marked as running while its remaining mirrors are made.
    const bool wasCreating = d_ptr->m_creatingProperty;
    d_ptr->m_creatingProperty = true;
    d_ptr->m_propertyType = propertyType;
    QtProperty* property = QtAbstractPropertyManager::addProperty(name);
    d_ptr->m_creatingProperty = wasCreating;
    d_ptr->m_propertyType = 0;
    // The record is looked up instead of casting the pointer, which also turns a null from the
    // base class into null.
    return variantProperty(property);
}

int QtVariantPropertyManager::propertyType(const QtProperty* property) const
{
    // A property that this manager did not create gives 0, which is no supported type, so the
    // functions that start from the type refuse it.
    return d_ptr->m_propertyToType.value(property, QPair<QtVariantProperty*, int>()).second;
}

// Goes from property to property type to value type: an enum property gives the id of the enum
// type and that gives Int.
int QtVariantPropertyManager::valueType(const QtProperty* property) const { return valueType(propertyType(property)); }

QtVariantProperty* QtVariantPropertyManager::variantProperty(const QtProperty* property) const
{
    return d_ptr->m_propertyToType.value(property, QPair<QtVariantProperty*, int>()).first;
}

// The wrapped property by way of this manager's own map. It searches the values one after the
// other, so it takes time in proportion to the number of properties; wrappedProperty() answers
// from the hash and covers all variant managers.
QtProperty* QtVariantPropertyManager::getProperty(const QtProperty* property) const
{
    for (auto it = d_ptr->m_internalToProperty.cbegin(); it != d_ptr->m_internalToProperty.cend(); ++it)
    {
        if (it.value() == property)
        {
            return it.key();
        }
    }
    return nullptr;
}

bool QtVariantPropertyManager::isPropertyTypeSupported(int propertyType) const
{
    return variantTypes().valueTypes.contains(propertyType);
}

int QtVariantPropertyManager::valueType(int propertyType) const
{
    // A group and an unsupported type both give 0 here; isPropertyTypeSupported() tells them
    // apart.
    return variantTypes().valueTypes.value(propertyType, 0);
}

QStringList QtVariantPropertyManager::attributes(int propertyType) const
{
    // The names come in the order of the map, not of the table's source: for Double these are
    // decimals, maximum, minimum, singleStep.
    return variantTypes().attributeTypes.value(propertyType).keys();
}

int QtVariantPropertyManager::attributeType(int propertyType, const QString& attribute) const
{
    // Two lookups in a row, both with a fallback, so an unknown type and an unknown attribute both
    // end in 0.
    return variantTypes().attributeTypes.value(propertyType).value(attribute, 0);
}

// Reads straight from the typed manager. The result is an invalid variant for a group, an unlinked
// mirror and a property that is not in the hash. As the hash is shared, ownership is not tested
// here, whereas attributeValue() needs a type recorded in this manager.
QVariant QtVariantPropertyManager::value(const QtProperty* property) const
{
    const QtProperty* wrapped = wrappedProperty(property);
    const QtManagerAccess* access = wrapped != nullptr ? accessOf(wrapped) : nullptr;
    return access != nullptr ? access->value.read(wrapped->propertyManager(), wrapped) : QVariant();
}

QVariant QtVariantPropertyManager::attributeValue(const QtProperty* property, const QString& attribute) const
{
    const int type = propertyType(property);
    const QtProperty* wrapped = wrappedProperty(property);
    // The attribute is checked against the type table first, so asking a Bool for its single step
    // ends here with an invalid variant.
    if (type == 0 || wrapped == nullptr || attributeType(type, attribute) == 0)
    {
        return QVariant();
    }
    const QtManagerAccess* access = accessOf(wrapped);
    const QtAccess attributeAccess = access != nullptr ? access->attributes.value(attribute) : QtAccess();
    return attributeAccess.read != nullptr ? attributeAccess.read(wrapped->propertyManager(), wrapped) : QVariant();
}

void QtVariantPropertyManager::setValue(QtProperty* property, const QVariant& value)
{
    const int type = value.userType();
    const int targetType = valueType(property);
    QtProperty* wrapped = wrappedProperty(property);
    // canConvert looks at the types, not at the content. For an Int property the string "12"
    // passes and writes 12, and the string "abc" passes as well and writes 0, the default of a
    // failed conversion.
    if (type == QMetaType::UnknownType || (type != targetType && !value.canConvert(targetType)) || wrapped == nullptr)
    {
        return;
    }
    // the typed manager announces a real change, which comes back as valueChanged
    if (const QtManagerAccess* access = accessOf(wrapped))
    {
        access->value.write(wrapped->propertyManager(), wrapped, value);
    }
}

void QtVariantPropertyManager::setAttribute(QtProperty* property, const QString& attribute, const QVariant& value)
{
    const int type = value.userType();
    const int targetType = attributeType(propertyType(property), attribute);
    QtProperty* wrapped = wrappedProperty(property);
    // Reading the current value doubles as the test that the attribute exists and that the
    // property is linked; an attribute the type does not have gives an invalid variant and the
    // call changes nothing.
    if (!attributeValue(property, attribute).isValid() || type == QMetaType::UnknownType
        || (type != targetType && !value.canConvert(targetType)) || wrapped == nullptr)
    {
        return;
    }
    const QtManagerAccess* access = accessOf(wrapped);
    const QtAccess attributeAccess = access != nullptr ? access->attributes.value(attribute) : QtAccess();
    if (attributeAccess.write != nullptr)
    {
        // As with values, no signal is emitted here; the typed manager reports the change, and the
        // matching slot turns it into attributeChanged.
        attributeAccess.write(wrapped->propertyManager(), wrapped, value);
    }
}

// QMetaType assigns the id when the type is registered, so it is constant within a run but must
// not be saved or used as a case label. The static variable limits the registration to the first
// call.
int QtVariantPropertyManager::enumTypeId()
{
    static const int id = qRegisterMetaType<QtEnumPropertyType>("QtEnumPropertyType");
    return id;
}

int QtVariantPropertyManager::flagTypeId()
{
    static const int id = qRegisterMetaType<QtFlagPropertyType>("QtFlagPropertyType");
    return id;
}

int QtVariantPropertyManager::groupTypeId()
{
    static const int id = qRegisterMetaType<QtGroupPropertyType>("QtGroupPropertyType");
    return id;
}

// The id under which an icon map is stored in a variant. The type table and slotEnumIconsChanged()
// both get it here, so the type is registered before either of them uses it.
int QtVariantPropertyManager::iconMapTypeId()
{
    static const int id = qRegisterMetaType<QtIconMap>("QtIconMap");
    return id;
}

bool QtVariantPropertyManager::hasValue(const QtProperty* property) const
{
    // Everything except a group counts as having a value, including a property unknown to this
    // manager, whose type is 0.
    return propertyType(property) != groupTypeId();
}

QIcon QtVariantPropertyManager::valueIcon(const QtProperty* property) const
{
    const QtProperty* wrapped = wrappedProperty(property);
    // The typed manager decides on the icon; a mirror that is shown before it is linked has an
    // empty one until then.
    return wrapped != nullptr ? wrapped->valueIcon() : QIcon();
}

QString QtVariantPropertyManager::valueText(const QtProperty* property) const
{
    const QtProperty* wrapped = wrappedProperty(property);
    return wrapped != nullptr ? wrapped->valueText() : QString();
}

void QtVariantPropertyManager::initializeProperty(QtProperty* property)
{
    // This finds the record already in place, because createProperty() enters it before the base
    // class calls this hook.
    QtVariantProperty* variant = variantProperty(property);
    // The type is read here once, ahead of the mirrors below, whose creation resets it.
    QtAbstractPropertyManager* manager = d_ptr->m_typeToPropertyManager.value(d_ptr->m_propertyType, nullptr);
    if (variant == nullptr || manager == nullptr)
    {
        return;
    }
    // a mirror gets its wrapped sub-property from createSubProperty
    QtProperty* wrapped = nullptr;
    if (!d_ptr->m_creatingSubProperties)
    {
        // The typed manager may link sub-properties during this call. The insertion slot ignores
        // them, as m_creatingProperty is set, and the loop below makes their mirrors; otherwise
        // they would depend on an entry for the parent that does not exist yet.
        wrapped = manager->addProperty();
        d_ptr->m_internalToProperty[wrapped] = variant;
    }
    (*propertyToWrappedProperty())[variant] = wrapped;
    // True for a mirror: it leaves with a null entry in the hash, which createSubProperty()
    // replaces.
    if (wrapped == nullptr)
    {
        return;
    }
    // The last mirror made, behind which the next one goes, so the mirrors keep the order of the
    // sub-properties. A sub-property without mirror leaves it unchanged. A compound with two
    // integer sub-properties ends with three entries in the map: itself and two mirrors.
    QtVariantProperty* last = nullptr;
    const QList<QtProperty*> subs = wrapped->subProperties();
    for (QtProperty* sub : subs)
    {
        if (QtVariantProperty* mirror = d_ptr->createSubProperty(variant, last, sub))
        {
            last = mirror;
        }
    }
}

// Undoes initializeProperty(). An ordinary property takes its wrapped property with it, a mirror
// leaves its own alone.
void QtVariantPropertyManager::uninitializeProperty(QtProperty* property)
{
    // Without a record there is nothing to undo, so a second call for the same property has no
    // effect.
    if (!d_ptr->m_propertyToType.contains(property))
    {
        return;
    }
    WrappedMap* wrappedMap = propertyToWrappedProperty();
    const auto it = wrappedMap->constFind(property);
    if (it != wrappedMap->constEnd())
    {
        // The pointer is copied out of the hash because the delete below can remove mirrors from
        // the same hash, after which the iterator must not be used.
        QtProperty* wrapped = it.value();
        if (wrapped != nullptr)
        {
            // The entry goes before the delete, so that signals sent while the wrapped property is
            // being destroyed no longer lead to the dying variant property.
            d_ptr->m_internalToProperty.remove(wrapped);
            // its manager deletes its sub-properties, whose removal deletes their mirrors
            if (!d_ptr->m_destroyingSubProperties)
            {
                delete wrapped;
            }
        }
        // Removes by key and not by the iterator, which the deletion of mirrors may have
        // invalidated.
        wrappedMap->remove(property);
    }
    // The record is dropped last, so the property's type can still be asked for while the wrapped
    // property and the mirrors go.
    d_ptr->m_propertyToType.remove(property);
}

QtProperty* QtVariantPropertyManager::createProperty()
{
    // A call that comes through the base class's own addProperty() brings no type, and without one
    // no property can be made, so it gets null.
    if (!d_ptr->m_creatingProperty)
    {
        return nullptr;
    }
    auto* property = new QtVariantProperty(this);
    // The record must exist before initializeProperty() runs, which finds the variant property
    // through it. It is made for mirrors too, so they answer for their type like any other
    // property.
    d_ptr->m_propertyToType.insert(property, qMakePair(property, d_ptr->m_propertyType));
    return property;
}
