/*
 * Turns a changing tree of properties into a tree of browser items, and finds the factory that
 * makes a property's editor. Adding a property creates its items, announcing each through
 * itemInserted(), then registers the subtree, which connects the managers involved; their signals
 * come back to the slots, which update the items of registered properties. A property may appear
 * in several places, so its registration (property to parents) and its items (property to indexes)
 * are kept apart. Factory bindings sit in one registry shared by the browsers, whose two maps
 * mirror each other and have to change together.
 */
#include "QtAbstractPropertyBrowser.h"

#include <QMap>

#include "QtAbstractPropertyManager.h"

namespace
{
using ManagerToFactory = QMap<QtAbstractPropertyManager*, QtAbstractEditorFactoryBase*>;
using FactoryToViews = QMap<QtAbstractEditorFactoryBase*, QList<QtAbstractPropertyBrowser*>>;

/* Which factory each browser uses for the properties of a manager, and which browsers use a
 * factory for a manager. Entries are keyed by address, so each object is forgotten when it is
 * destroyed: a stale entry would let a new object at the same address reach a freed factory,
 * or be taken for a pair that is served already. */
struct QtFactoryRegistry
{
    // Read by createEditor(); the nesting allows one factory per browser and manager.
    QMap<QtAbstractPropertyBrowser*, ManagerToFactory> m_viewToManagerToFactory;
    // The same bindings from the other side. A factory whose list of browsers runs empty is
    // erased, so its presence here means that some browser still uses it for the manager.
    QMap<QtAbstractPropertyManager*, FactoryToViews> m_managerToFactoryToViews;
    QSet<const QObject*> m_watched;

    // Arranges for forget to be called with object when object is destroyed. However many bindings
    // an object takes part in, it gets a single connection.
    template <class Object, class Forget>
    void watch(Object* object, Forget forget);
    void forgetManager(QtAbstractPropertyManager* manager);
    void forgetFactory(QtAbstractEditorFactoryBase* factory);
};

Q_GLOBAL_STATIC(QtFactoryRegistry, factoryRegistry)

template <class Object, class Forget>
void QtFactoryRegistry::watch(Object* object, Forget forget)
{
    if (m_watched.contains(object))
    {
        return;
    }
    m_watched.insert(object);
    QObject::connect(object, &QObject::destroyed, [object, forget] {
        // The accessor returns null once the global registry itself is destroyed, which an object
        // outliving it would meet here.
        if (QtFactoryRegistry* registry = factoryRegistry())
        {
            // Left in the set, the address would make watch() skip a later object allocated there.
            registry->m_watched.remove(object);
            (registry->*forget)(object);
        }
    });
}

// Runs from the manager's destroyed signal, so the pointer serves as a key only, and no factory is
// asked to break its connection.
void QtFactoryRegistry::forgetManager(QtAbstractPropertyManager* manager)
{
    m_managerToFactoryToViews.remove(manager);
    for (auto view = m_viewToManagerToFactory.begin(); view != m_viewToManagerToFactory.end();)
    {
        view->remove(manager);
        // erase() returns the following entry, so exactly one branch advances the iterator. A
        // browser left without bindings loses its entry.
        view = view->isEmpty() ? m_viewToManagerToFactory.erase(view) : std::next(view);
    }
}

// A factory can serve several managers and browsers and is no outer key of either map, so both are
// walked to the end.
void QtFactoryRegistry::forgetFactory(QtAbstractEditorFactoryBase* factory)
{
    for (auto manager = m_managerToFactoryToViews.begin(); manager != m_managerToFactoryToViews.end();)
    {
        manager->remove(factory);
        manager = manager->isEmpty() ? m_managerToFactoryToViews.erase(manager) : std::next(manager);
    }
    for (auto view = m_viewToManagerToFactory.begin(); view != m_viewToManagerToFactory.end();)
    {
        for (auto binding = view->begin(); binding != view->end();)
        {
            binding = binding.value() == factory ? view->erase(binding) : std::next(binding);
        }
        view = view->isEmpty() ? m_viewToManagerToFactory.erase(view) : std::next(view);
    }
}
} // namespace

// The browser's bookkeeping. A property is registered once however often it appears, while
// m_propertyToIndexes holds one item for each place where it is shown.
class QtAbstractPropertyBrowserPrivate
{
public:
    explicit QtAbstractPropertyBrowserPrivate(QtAbstractPropertyBrowser* browser) : q_ptr(browser) {}

    void insertSubTree(QtProperty* property, QtProperty* parentProperty);
    void removeSubTree(QtProperty* property, QtProperty* parentProperty);
    void createBrowserIndexes(QtProperty* property, QtProperty* parentProperty, QtProperty* afterProperty);
    void removeBrowserIndexes(QtProperty* property, QtProperty* parentProperty);
    QtBrowserItem* createBrowserIndex(QtProperty* property, QtBrowserItem* parentIndex, QtBrowserItem* afterIndex);
    void removeBrowserIndex(QtBrowserItem* index);
    void clearIndex(QtBrowserItem* index);
    void connectManager(QtAbstractPropertyManager* manager, bool connect);

    QtAbstractPropertyBrowser* const q_ptr;
    // The top-level properties in display order; m_topLevelIndexes holds their items in the same
    // order.
    QList<QtProperty*> m_subItems;
    // The registered properties of each manager: the first one connects the manager's signals, the
    // last one to leave disconnects them.
    QMap<QtAbstractPropertyManager*, QList<QtProperty*>> m_managerToProperties;
    // A null parent stands for the top level. The entry goes with its last parent, so being a key
    // here is what the slots take as "shown".
    QMap<QtProperty*, QList<QtProperty*>> m_propertyToParents;
    QMap<QtProperty*, QtBrowserItem*> m_topLevelPropertyToIndex;
    QList<QtBrowserItem*> m_topLevelIndexes;
    QMap<QtProperty*, QList<QtBrowserItem*>> m_propertyToIndexes;
    QtBrowserItem* m_currentItem = nullptr;
};

// To be called with true once per manager: a second set of connections would run each slot twice
// per signal.
void QtAbstractPropertyBrowserPrivate::connectManager(QtAbstractPropertyManager* manager, bool connect)
{
    using Browser = QtAbstractPropertyBrowser;
    using Manager = QtAbstractPropertyManager;
    if (connect)
    {
        QObject::connect(manager, &Manager::propertyInserted, q_ptr, &Browser::slotPropertyInserted);
        QObject::connect(manager, &Manager::propertyRemoved, q_ptr, &Browser::slotPropertyRemoved);
        QObject::connect(manager, &Manager::propertyDestroyed, q_ptr, &Browser::slotPropertyDestroyed);
        QObject::connect(manager, &Manager::propertyChanged, q_ptr, &Browser::slotPropertyDataChanged);
    }
    else
    {
        QObject::disconnect(manager, &Manager::propertyInserted, q_ptr, &Browser::slotPropertyInserted);
        QObject::disconnect(manager, &Manager::propertyRemoved, q_ptr, &Browser::slotPropertyRemoved);
        QObject::disconnect(manager, &Manager::propertyDestroyed, q_ptr, &Browser::slotPropertyDestroyed);
        QObject::disconnect(manager, &Manager::propertyChanged, q_ptr, &Browser::slotPropertyDataChanged);
    }
}

// Records parentProperty as one more parent of property. Only the first registration descends into
// the sub-properties, since later ones find them registered.
void QtAbstractPropertyBrowserPrivate::insertSubTree(QtProperty* property, QtProperty* parentProperty)
{
    auto parents = m_propertyToParents.find(property);
    if (parents != m_propertyToParents.end())
    {
        // its manager is connected and its sub-properties are registered already
        parents->append(parentProperty);
        return;
    }
    QtAbstractPropertyManager* manager = property->propertyManager();
    QList<QtProperty*>& managerProperties = m_managerToProperties[manager];
    if (managerProperties.isEmpty())
    {
        connectManager(manager, true);
    }
    managerProperties.append(property);
    m_propertyToParents[property].append(parentProperty);

    const QList<QtProperty*> subProperties = property->subProperties();
    for (QtProperty* sub : subProperties)
    {
        insertSubTree(sub, property);
    }
}

// Undoes one insertSubTree(). A property shown at top level and under P has the parents [null, P];
// taking it from the top level leaves [P], so its connection and sub-properties stay. Only the
// loss of the last parent releases them.
void QtAbstractPropertyBrowserPrivate::removeSubTree(QtProperty* property, QtProperty* parentProperty)
{
    auto parents = m_propertyToParents.find(property);
    if (parents == m_propertyToParents.end())
    {
        return;
    }
    parents->removeAll(parentProperty);
    if (!parents->isEmpty())
    {
        return;
    }
    m_propertyToParents.erase(parents);

    QtAbstractPropertyManager* manager = property->propertyManager();
    auto managerProperties = m_managerToProperties.find(manager);
    managerProperties->removeAll(property);
    if (managerProperties->isEmpty())
    {
        connectManager(manager, false);
        m_managerToProperties.erase(managerProperties);
    }

    const QList<QtProperty*> subProperties = property->subProperties();
    for (QtProperty* sub : subProperties)
    {
        removeSubTree(sub, property);
    }
}

// Creates one item of property for each place where its parent is shown. If the parent has items
// p1 and p2, and afterProperty has a1 under p1 and a2 under p2, the places are p1 after a1 and p2
// after a2; without afterProperty the new item comes first under both. Items of afterProperty
// below other parents are passed over, and a null key means the top level.
void QtAbstractPropertyBrowserPrivate::createBrowserIndexes(QtProperty* property, QtProperty* parentProperty,
                                                            QtProperty* afterProperty)
{
    // the places to fill: (parent item, after item)
    QMap<QtBrowserItem*, QtBrowserItem*> parentToAfter;
    if (afterProperty != nullptr)
    {
        const QList<QtBrowserItem*> afterIndexes = m_propertyToIndexes.value(afterProperty);
        for (QtBrowserItem* index : afterIndexes)
        {
            QtBrowserItem* parentIndex = index->parent();
            if ((parentProperty != nullptr && parentIndex != nullptr && parentIndex->property() == parentProperty)
                || (parentProperty == nullptr && parentIndex == nullptr))
            {
                parentToAfter[parentIndex] = index;
            }
        }
    }
    else if (parentProperty != nullptr)
    {
        const QList<QtBrowserItem*> parentIndexes = m_propertyToIndexes.value(parentProperty);
        for (QtBrowserItem* index : parentIndexes)
        {
            parentToAfter[index] = nullptr;
        }
    }
    else
    {
        parentToAfter[nullptr] = nullptr;
    }

    for (auto it = parentToAfter.cbegin(); it != parentToAfter.cend(); ++it)
    {
        createBrowserIndex(property, it.key(), it.value());
    }
}

// Builds the item, then descends into the sub-properties. The parent's children and the maps are
// filled before itemInserted(), so a concrete browser can already find the new item through them.
QtBrowserItem* QtAbstractPropertyBrowserPrivate::createBrowserIndex(QtProperty* property, QtBrowserItem* parentIndex,
                                                                    QtBrowserItem* afterIndex)
{
    auto* newIndex = new QtBrowserItem(q_ptr, property, parentIndex);
    if (parentIndex != nullptr)
    {
        parentIndex->addChild(newIndex, afterIndex);
    }
    else
    {
        m_topLevelPropertyToIndex[property] = newIndex;
        // A null afterIndex is not in the list, so indexOf() gives -1 and the item lands at
        // position 0; behind the item at 1 it lands at 2.
        m_topLevelIndexes.insert(m_topLevelIndexes.indexOf(afterIndex) + 1, newIndex);
    }
    m_propertyToIndexes[property].append(newIndex);

    // the concrete browser builds its widgets while the new item has no children yet
    q_ptr->itemInserted(newIndex, afterIndex);

    // Each sub-item goes behind the one before it: for x, y, z the calls pass null, x's item and
    // y's item, which keeps the order of the sub-properties.
    QtBrowserItem* afterChild = nullptr;
    const QList<QtProperty*> subProperties = property->subProperties();
    for (QtProperty* sub : subProperties)
    {
        afterChild = createBrowserIndex(sub, newIndex, afterChild);
    }
    return newIndex;
}

// Removes the items of property below parentProperty, or at top level when that is null; its items
// elsewhere stay. They are collected first, so no item's parent is read after deletion has begun.
void QtAbstractPropertyBrowserPrivate::removeBrowserIndexes(QtProperty* property, QtProperty* parentProperty)
{
    QList<QtBrowserItem*> toRemove;
    const QList<QtBrowserItem*> indexes = m_propertyToIndexes.value(property);
    for (QtBrowserItem* index : indexes)
    {
        QtBrowserItem* parentIndex = index->parent();
        if ((parentProperty != nullptr && parentIndex != nullptr && parentIndex->property() == parentProperty)
            || (parentProperty == nullptr && parentIndex == nullptr))
        {
            toRemove.append(index);
        }
    }
    for (QtBrowserItem* index : qAsConst(toRemove))
    {
        removeBrowserIndex(index);
    }
}

// Children go before their parent, and the last child first. When itemRemoved() is called the item
// is still linked to its parent and present in the maps; only afterwards is it taken out and
// deleted.
void QtAbstractPropertyBrowserPrivate::removeBrowserIndex(QtBrowserItem* index)
{
    const QList<QtBrowserItem*> children = index->children();
    for (int i = children.count() - 1; i >= 0; --i)
    {
        removeBrowserIndex(children.at(i));
    }

    q_ptr->itemRemoved(index);

    if (index->parent() != nullptr)
    {
        index->parent()->removeChild(index);
    }
    else
    {
        m_topLevelPropertyToIndex.remove(index->property());
        m_topLevelIndexes.removeAll(index);
    }

    auto indexes = m_propertyToIndexes.find(index->property());
    indexes->removeAll(index);
    if (indexes->isEmpty())
    {
        m_propertyToIndexes.erase(indexes);
    }

    // no browser keeps a removed item as its current one
    if (m_currentItem == index)
    {
        // Done before the delete, so that receivers of currentItemChanged get null while the old
        // item still exists.
        q_ptr->setCurrentItem(nullptr);
    }
    delete index;
}

// Frees the items without itemRemoved() and without touching the maps: it serves the destructor,
// when the concrete browser's part is already destroyed and the bookkeeping is about to go as
// well.
void QtAbstractPropertyBrowserPrivate::clearIndex(QtBrowserItem* index)
{
    const QList<QtBrowserItem*> children = index->children();
    for (QtBrowserItem* child : children)
    {
        clearIndex(child);
    }
    delete index;
}

QtAbstractPropertyBrowser::QtAbstractPropertyBrowser(QWidget* parent)
    : QWidget(parent), d_ptr(std::make_unique<QtAbstractPropertyBrowserPrivate>(this))
{
}

QtAbstractPropertyBrowser::~QtAbstractPropertyBrowser()
{
    // a manager destroyed later, even one of this browser's child objects, must not reach a
    // browser that is half gone
    const QList<QtAbstractPropertyManager*> shownManagers = d_ptr->m_managerToProperties.keys();
    for (QtAbstractPropertyManager* manager : shownManagers)
    {
        d_ptr->connectManager(manager, false);
    }
    // Null for a browser destroyed after the global registry, at program end; there are no
    // bindings left to undo then.
    if (QtFactoryRegistry* registry = factoryRegistry())
    {
        // A copy of the keys, since unsetFactoryForManager() erases entries from this very map.
        const QList<QtAbstractPropertyManager*> managers = registry->m_viewToManagerToFactory.value(this).keys();
        for (QtAbstractPropertyManager* manager : managers)
        {
            unsetFactoryForManager(manager);
        }
    }
    const QList<QtBrowserItem*> indexes = d_ptr->m_topLevelIndexes;
    for (QtBrowserItem* index : indexes)
    {
        d_ptr->clearIndex(index);
    }
}

QList<QtProperty*> QtAbstractPropertyBrowser::properties() const { return d_ptr->m_subItems; }

QList<QtBrowserItem*> QtAbstractPropertyBrowser::items(QtProperty* property) const
{
    return d_ptr->m_propertyToIndexes.value(property);
}

// Null for a property shown only as a sub-property or not at all.
QtBrowserItem* QtAbstractPropertyBrowser::topLevelItem(QtProperty* property) const
{
    return d_ptr->m_topLevelPropertyToIndex.value(property);
}

QList<QtBrowserItem*> QtAbstractPropertyBrowser::topLevelItems() const { return d_ptr->m_topLevelIndexes; }

// Walks a copy from the end, because removeProperty() shortens the list of top-level properties.
void QtAbstractPropertyBrowser::clear()
{
    const QList<QtProperty*> subList = properties();
    for (int i = subList.count() - 1; i >= 0; --i)
    {
        removeProperty(subList.at(i));
    }
}

QtBrowserItem* QtAbstractPropertyBrowser::addProperty(QtProperty* property)
{
    QtProperty* afterProperty = d_ptr->m_subItems.isEmpty() ? nullptr : d_ptr->m_subItems.last();
    return insertProperty(property, afterProperty);
}

// Returns the new top-level item, or null when property is null or at top level already. Being
// shown as a sub-property is no obstacle: the property then gets an additional item.
QtBrowserItem* QtAbstractPropertyBrowser::insertProperty(QtProperty* property, QtProperty* afterProperty)
{
    if (property == nullptr || d_ptr->m_subItems.contains(property))
    {
        return nullptr;
    }
    // an after-property that is not shown at top level puts the property first, in the list
    // and on screen alike
    const int afterPos = d_ptr->m_subItems.indexOf(afterProperty);
    QtProperty* properAfter = afterPos < 0 ? nullptr : afterProperty;

    d_ptr->createBrowserIndexes(property, nullptr, properAfter);
    d_ptr->insertSubTree(property, nullptr);
    // With A, B, C shown, inserting after B finds position 1 and inserts at 2; position -1 becomes
    // 0, matching the place that the item took in createBrowserIndex().
    d_ptr->m_subItems.insert(afterPos + 1, property);
    return topLevelItem(property);
}

// Takes away the top-level appearance only; a property that is also a sub-property of a shown one
// keeps its items there. A property not at top level is left alone.
void QtAbstractPropertyBrowser::removeProperty(QtProperty* property)
{
    if (!d_ptr->m_subItems.removeOne(property))
    {
        return;
    }
    d_ptr->removeSubTree(property, nullptr);
    d_ptr->removeBrowserIndexes(property, nullptr);
}

QtBrowserItem* QtAbstractPropertyBrowser::currentItem() const { return d_ptr->m_currentItem; }

void QtAbstractPropertyBrowser::setCurrentItem(QtBrowserItem* item)
{
    QtBrowserItem* oldItem = d_ptr->m_currentItem;
    // Stored before the signal, so that a receiver calling currentItem() gets the new item.
    // Setting the same item again sends nothing.
    d_ptr->m_currentItem = item;
    if (oldItem != item)
    {
        emit currentItemChanged(item);
    }
}

QWidget* QtAbstractPropertyBrowser::createEditor(QtProperty* property, QWidget* parent)
{
    QtFactoryRegistry* registry = factoryRegistry();
    // The chained lookups fall back to an empty map and then a null factory, so a manager without
    // a binding in this browser gives no editor.
    QtAbstractEditorFactoryBase* factory = registry->m_viewToManagerToFactory.value(this).value(property->propertyManager());
    return factory != nullptr ? factory->createEditor(property, parent) : nullptr;
}

// Binds factory to manager for this browser and returns whether the caller still has to connect
// the two. With browsers A and B, A's first call returns true, B's call for the same pair returns
// false since the factory serves the manager already, and a repeated call by A returns false and
// changes nothing.
bool QtAbstractPropertyBrowser::addFactory(QtAbstractPropertyManager* manager, QtAbstractEditorFactoryBase* factory)
{
    QtFactoryRegistry* registry = factoryRegistry();
    const FactoryToViews factoryToViews = registry->m_managerToFactoryToViews.value(manager);
    const auto views = factoryToViews.constFind(factory);
    if (views != factoryToViews.constEnd() && views->contains(this))
    {
        return false;
    }
    // no connection when other browsers use this factory for the manager already
    const bool connectNeeded = views == factoryToViews.constEnd();

    // Reached with another factory bound: it is released first, and breaks its connection if this
    // was its last browser. Overwriting the entry alone would leave this browser in the old
    // factory's list.
    if (registry->m_viewToManagerToFactory.value(this).contains(manager))
    {
        unsetFactoryForManager(manager);
    }

    registry->watch(manager, &QtFactoryRegistry::forgetManager);
    registry->watch(factory, &QtFactoryRegistry::forgetFactory);
    registry->m_managerToFactoryToViews[manager][factory].append(this);
    registry->m_viewToManagerToFactory[this][manager] = factory;
    return connectNeeded;
}

// Takes the binding out of both maps. The factory keeps serving the manager while another browser
// uses the pair; the last browser to leave ends the service through breakConnection(). Without a
// binding nothing happens.
void QtAbstractPropertyBrowser::unsetFactoryForManager(QtAbstractPropertyManager* manager)
{
    QtFactoryRegistry* registry = factoryRegistry();
    auto view = registry->m_viewToManagerToFactory.find(this);
    if (view == registry->m_viewToManagerToFactory.end() || !view->contains(manager))
    {
        return;
    }
    QtAbstractEditorFactoryBase* oldFactory = view->take(manager);
    if (view->isEmpty())
    {
        registry->m_viewToManagerToFactory.erase(view);
    }

    FactoryToViews& factoryToViews = registry->m_managerToFactoryToViews[manager];
    auto views = factoryToViews.find(oldFactory);
    views->removeAll(this);
    if (views->isEmpty())
    {
        // The registry is brought up to date before breakConnection(), so factory code finds no
        // trace of the ended binding. The reference factoryToViews is dead once the manager's
        // entry is removed and must not be used below.
        factoryToViews.erase(views);
        if (factoryToViews.isEmpty())
        {
            registry->m_managerToFactoryToViews.remove(manager);
        }
        oldFactory->breakConnection(manager);
    }
}

// A manager signals for its properties whether this browser shows them or not, so an unregistered
// parent is ignored. Otherwise the new property gets an item under each item of the parent, and
// its subtree is registered.
void QtAbstractPropertyBrowser::slotPropertyInserted(QtProperty* property, QtProperty* parent, QtProperty* after)
{
    if (!d_ptr->m_propertyToParents.contains(parent))
    {
        return;
    }
    d_ptr->createBrowserIndexes(property, parent, after);
    d_ptr->insertSubTree(property, parent);
}

void QtAbstractPropertyBrowser::slotPropertyRemoved(QtProperty* property, QtProperty* parent)
{
    if (!d_ptr->m_propertyToParents.contains(parent))
    {
        return;
    }
    // Registration ends first: if this was the property's last parent, a change signalled while
    // its items are being removed no longer reaches itemChanged().
    d_ptr->removeSubTree(property, parent);
    d_ptr->removeBrowserIndexes(property, parent);
}

// Acts on top-level properties only; nothing is done here for a sub-property.
void QtAbstractPropertyBrowser::slotPropertyDestroyed(QtProperty* property)
{
    if (d_ptr->m_subItems.contains(property))
    {
        removeProperty(property);
    }
}

// One change of value refreshes each item of the property, as it may be shown in several places.
void QtAbstractPropertyBrowser::slotPropertyDataChanged(QtProperty* property)
{
    if (!d_ptr->m_propertyToParents.contains(property))
    {
        return;
    }
    const QList<QtBrowserItem*> indexes = d_ptr->m_propertyToIndexes.value(property);
    for (QtBrowserItem* index : indexes)
    {
        itemChanged(index);
    }
}
