/*
 * Serves a variant manager by spreading the work over typed factories, which the constructor
 * creates as child objects and files by property type. Attaching or detaching a variant manager
 * walks its typed managers and their sub-managers and pairs them with the factory of the same
 * class. A request for an editor then takes two lookups: the property type picks the factory, and
 * the wrapped property takes the place of the variant one. The managers must have been attached
 * before that, since a typed factory is asked about a property of a typed manager.
 */
#include "QtVariantEditorFactory.h"

#include <QMap>

#include "QtBoolPropertyManager.h"
#include "QtCharEditorFactory.h"
#include "QtCheckBoxFactory.h"
#include "QtColorEditorFactory.h"
#include "QtColorPropertyManager.h"
#include "QtCursorEditorFactory.h"
#include "QtDateEditFactory.h"
#include "QtDateTimeEditFactory.h"
#include "QtDoubleSpinBoxFactory.h"
#include "QtEnumEditorFactory.h"
#include "QtFlagPropertyManager.h"
#include "QtFontEditorFactory.h"
#include "QtFontPropertyManager.h"
#include "QtKeySequenceEditorFactory.h"
#include "QtLineEditFactory.h"
#include "QtLocalePropertyManager.h"
#include "QtPointFPropertyManager.h"
#include "QtPointPropertyManager.h"
#include "QtRectFPropertyManager.h"
#include "QtRectPropertyManager.h"
#include "QtSizeFPropertyManager.h"
#include "QtSizePolicyPropertyManager.h"
#include "QtSizePropertyManager.h"
#include "QtSpinBoxFactory.h"
#include "QtTextEditFactory.h"
#include "QtTimeEditFactory.h"
#include "QtUIntSpinBoxFactory.h"

namespace
{
// The direction is a parameter so that attaching and detaching run through the same list of
// managers and cannot get out of step.
enum class Service
{
    Attach,
    Detach
};

//! Starts or ends the service of \a factory for \a manager; either is a no-op when nothing
//! changes.
template <class Manager>
void setServed(QtAbstractEditorFactory<Manager>* factory, Manager* manager, Service service)
{
    if (service == Service::Attach)
    {
        factory->addPropertyManager(manager);
    }
    else
    {
        factory->removePropertyManager(manager);
    }
}

//! Runs \a serve for every object of class \a Manager among the descendants of \a manager.
template <class Manager, class Serve>
void forEachManager(QtVariantPropertyManager* manager, Serve serve)
{
    // findChildren searches recursively and matches by class, so the integer manager inside a
    // point manager is found as well as the one that serves plain Int properties. The result is a
    // list of its own, not a live view of the children.
    const QList<Manager*> found = manager->findChildren<Manager*>();
    for (Manager* typed : found)
    {
        serve(typed);
    }
}
} // namespace

class QtVariantEditorFactoryPrivate
{
public:
    // The new factory becomes a child of the variant factory, which deletes it through QObject
    // ownership; q_ptr must therefore be set before the first call. The caller also keeps the
    // typed pointer, because the map knows the factory by its base class and serve() needs the
    // exact one.
    template <class Factory>
    Factory* addFactory(int type)
    {
        auto* factory = new Factory(q_ptr);
        m_typeToFactory[type] = factory;
        return factory;
    }

    //! Attaches every typed manager and sub-manager inside \a manager to its typed factory, or
    //! detaches them all.
    void serve(QtVariantPropertyManager* manager, Service service);

    // The parent of the typed factories, set first in the constructor.
    QtVariantEditorFactory* q_ptr = nullptr;
    QtTextEditFactory* m_textEditFactory = nullptr;
    QtUIntSpinBoxFactory* m_uintspinBoxFactory = nullptr;
    QtSpinBoxFactory* m_spinBoxFactory = nullptr;
    QtDoubleSpinBoxFactory* m_doubleSpinBoxFactory = nullptr;
    QtCheckBoxFactory* m_checkBoxFactory = nullptr;
    QtLineEditFactory* m_lineEditFactory = nullptr;
    QtDateEditFactory* m_dateEditFactory = nullptr;
    QtTimeEditFactory* m_timeEditFactory = nullptr;
    QtDateTimeEditFactory* m_dateTimeEditFactory = nullptr;
    QtKeySequenceEditorFactory* m_keySequenceEditorFactory = nullptr;
    QtCharEditorFactory* m_charEditorFactory = nullptr;
    QtEnumEditorFactory* m_comboBoxFactory = nullptr;
    QtCursorEditorFactory* m_cursorEditorFactory = nullptr;
    QtColorEditorFactory* m_colorEditorFactory = nullptr;
    QtFontEditorFactory* m_fontEditorFactory = nullptr;
    // Property type to the factory that createEditor() asks; a type that is missing here has no
    // editor of its own.
    QMap<int, QtAbstractEditorFactoryBase*> m_typeToFactory;
};

void QtVariantEditorFactoryPrivate::serve(QtVariantPropertyManager* manager, Service service)
{
    // Each compound manager owns its sub-managers as children, so the searches by class find
    // them too; serving a manager a second time changes nothing.
    const auto serveWith = [manager, service](auto* factory) {
        using Manager = std::remove_pointer_t<decltype(factory->propertyManager(nullptr))>;
        // The manager class is read off the return type of propertyManager() inside decltype,
        // which is not evaluated, so the call with a null pointer does not take place. A new
        // factory whose class follows this pattern needs just one more serveWith line.
        forEachManager<Manager>(manager, [factory, service](Manager* typed) { setServed(factory, typed, service); });
    };
    serveWith(m_textEditFactory);
    serveWith(m_uintspinBoxFactory);
    serveWith(m_spinBoxFactory);
    serveWith(m_doubleSpinBoxFactory);
    serveWith(m_checkBoxFactory);
    serveWith(m_lineEditFactory);
    serveWith(m_dateEditFactory);
    serveWith(m_timeEditFactory);
    serveWith(m_dateTimeEditFactory);
    serveWith(m_keySequenceEditorFactory);
    serveWith(m_charEditorFactory);
    // The locale manager itself gets no factory, because a locale is edited through its
    // sub-properties; the combo box factory takes over their enum manager.
    forEachManager<QtLocalePropertyManager>(manager, [this, service](QtLocalePropertyManager* typed) {
        setServed(m_comboBoxFactory, typed->subEnumPropertyManager(), service);
    });
    forEachManager<QtPointPropertyManager>(manager, [this, service](QtPointPropertyManager* typed) {
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
    });
    forEachManager<QtPointFPropertyManager>(manager, [this, service](QtPointFPropertyManager* typed) {
        setServed(m_doubleSpinBoxFactory, typed->subDoublePropertyManager(), service);
    });
    forEachManager<QtSizePropertyManager>(manager, [this, service](QtSizePropertyManager* typed) {
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
    });
    forEachManager<QtSizeFPropertyManager>(manager, [this, service](QtSizeFPropertyManager* typed) {
        setServed(m_doubleSpinBoxFactory, typed->subDoublePropertyManager(), service);
    });
    forEachManager<QtRectPropertyManager>(manager, [this, service](QtRectPropertyManager* typed) {
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
    });
    forEachManager<QtRectFPropertyManager>(manager, [this, service](QtRectFPropertyManager* typed) {
        setServed(m_doubleSpinBoxFactory, typed->subDoublePropertyManager(), service);
    });
    // A colour can be edited in two ways: as a whole through the colour factory and by component
    // through the spin boxes, so both the manager and its sub-manager are served.
    forEachManager<QtColorPropertyManager>(manager, [this, service](QtColorPropertyManager* typed) {
        setServed(m_colorEditorFactory, typed, service);
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
    });
    serveWith(m_comboBoxFactory);
    forEachManager<QtSizePolicyPropertyManager>(manager, [this, service](QtSizePolicyPropertyManager* typed) {
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
        setServed(m_comboBoxFactory, typed->subEnumPropertyManager(), service);
    });
    // Fonts need four factories: one for the compound value and three for the integer, enum and
    // bool sub-properties. A kind left out here would depend on the search by class alone.
    forEachManager<QtFontPropertyManager>(manager, [this, service](QtFontPropertyManager* typed) {
        setServed(m_fontEditorFactory, typed, service);
        setServed(m_spinBoxFactory, typed->subIntPropertyManager(), service);
        setServed(m_comboBoxFactory, typed->subEnumPropertyManager(), service);
        setServed(m_checkBoxFactory, typed->subBoolPropertyManager(), service);
    });
    serveWith(m_cursorEditorFactory);
    forEachManager<QtFlagPropertyManager>(manager, [this, service](QtFlagPropertyManager* typed) {
        setServed(m_checkBoxFactory, typed->subBoolPropertyManager(), service);
    });
}

QtVariantEditorFactory::QtVariantEditorFactory(QObject* parent)
    : QtAbstractEditorFactory<QtVariantPropertyManager>(parent), d_ptr(std::make_unique<QtVariantEditorFactoryPrivate>())
{
    QtVariantEditorFactoryPrivate* d = d_ptr.get();
    // This has to come before the first addFactory() call, which uses q_ptr as the parent of the
    // new factory.
    d->q_ptr = this;
    d->m_textEditFactory = d->addFactory<QtTextEditFactory>(QMetaType::QStringList);
    d->m_uintspinBoxFactory = d->addFactory<QtUIntSpinBoxFactory>(QMetaType::UInt);
    d->m_spinBoxFactory = d->addFactory<QtSpinBoxFactory>(QMetaType::Int);
    d->m_doubleSpinBoxFactory = d->addFactory<QtDoubleSpinBoxFactory>(QMetaType::Double);
    d->m_checkBoxFactory = d->addFactory<QtCheckBoxFactory>(QMetaType::Bool);
    d->m_lineEditFactory = d->addFactory<QtLineEditFactory>(QMetaType::QString);
    d->m_dateEditFactory = d->addFactory<QtDateEditFactory>(QMetaType::QDate);
    d->m_timeEditFactory = d->addFactory<QtTimeEditFactory>(QMetaType::QTime);
    d->m_dateTimeEditFactory = d->addFactory<QtDateTimeEditFactory>(QMetaType::QDateTime);
    d->m_keySequenceEditorFactory = d->addFactory<QtKeySequenceEditorFactory>(QMetaType::QKeySequence);
    d->m_charEditorFactory = d->addFactory<QtCharEditorFactory>(QMetaType::QChar);
    d->m_cursorEditorFactory = d->addFactory<QtCursorEditorFactory>(QMetaType::QCursor);
    d->m_colorEditorFactory = d->addFactory<QtColorEditorFactory>(QMetaType::QColor);
    d->m_fontEditorFactory = d->addFactory<QtFontEditorFactory>(QMetaType::QFont);
    // The enum type has no fixed number in QMetaType; its id comes from a registration at run
    // time, and the manager files its enum properties under the same id.
    d->m_comboBoxFactory = d->addFactory<QtEnumEditorFactory>(QtVariantPropertyManager::enumTypeId());
}

// Defaulted here, where the private class is complete, as unique_ptr needs for deleting it. The
// typed factories are not freed by the private part but as children of this object.
QtVariantEditorFactory::~QtVariantEditorFactory() = default;

void QtVariantEditorFactory::connectPropertyManager(QtVariantPropertyManager* manager)
{
    d_ptr->serve(manager, Service::Attach);
}

void QtVariantEditorFactory::disconnectPropertyManager(QtVariantPropertyManager* manager)
{
    d_ptr->serve(manager, Service::Detach);
}

QWidget* QtVariantEditorFactory::createEditor(QtVariantPropertyManager* manager, QtProperty* property,
                                              QWidget* parent)
{
    // A property that this manager did not create has type 0, and a point, a locale, a set of
    // flags or a group has a type without an entry, so the factory is null in these cases.
    QtAbstractEditorFactoryBase* factory = d_ptr->m_typeToFactory.value(manager->propertyType(property), nullptr);
    QtProperty* wrapped = wrappedProperty(property);
    if (factory == nullptr || wrapped == nullptr)
    {
        return nullptr;
    }
    wrapped->setPropertyName(property->propertyName());
    wrapped->setToolTip(property->toolTip());
    // The editor is bound to the wrapped property, not to the variant one. An edit thus changes
    // the typed manager, whose change signal the variant manager translates back to the variant
    // property.
    return factory->createEditor(wrapped, parent);
}
