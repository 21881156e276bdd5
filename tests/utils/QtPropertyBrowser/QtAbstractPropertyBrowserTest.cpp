/*
 * Checks how a property browser mirrors a tree of properties as items, and how browsers, managers
 * and editor factories are bound to and released from each other. A recording browser logs each
 * item notification as text, so a test performs an action and then compares what take returns with
 * the exact expected sequence. The factory tests count connects and disconnects instead, and
 * destroy the three kinds of object in different orders to see that the remaining ones still work.
 */
#include <memory>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include "QtGroupPropertyManager.h"
#include "QtPropertyTestSupport.h"

namespace
{
// A browser that only writes down what the abstract browser asks of it.
class RecordingBrowser : public QtAbstractPropertyBrowser
{
public:
    using QtAbstractPropertyBrowser::createEditor;

    // Emptying the log with each call lets a test discard the notifications of its setup and then
    // see only those of the next action.
    QStringList take()
    {
        QStringList taken = log;
        log.clear();
        return taken;
    }

    QStringList log;

protected:
    // The second part names the sibling the item was placed behind, or "null" when it comes first
    // under its parent.
    void itemInserted(QtBrowserItem* item, QtBrowserItem* afterItem) override
    {
        log << QStringLiteral("inserted(%1 after %2)").arg(toText(item), toText(afterItem));
    }
    void itemRemoved(QtBrowserItem* item) override { log << QStringLiteral("removed(%1)").arg(toText(item)); }
    void itemChanged(QtBrowserItem* item) override { log << QStringLiteral("changed(%1)").arg(toText(item)); }
};

QStringList childNames(const QtBrowserItem* item)
{
    QStringList names;
    for (const QtBrowserItem* child : item->children())
    {
        names << child->property()->propertyName();
    }
    return names;
}

// The browser is declared after the manager and so is destroyed before it.
class QtBrowserItems : public ::testing::Test
{
protected:
    QtGroupPropertyManager manager;
    RecordingBrowser browser;
};

TEST_F(QtBrowserItems, ASubtreeIsAnnouncedTopDownAndRemovedBottomUp)
{
    QtProperty* a = manager.addProperty("A");
    QtProperty* b = manager.addProperty("B");
    QtProperty* c = manager.addProperty("C");
    QtProperty* d = manager.addProperty("D");
    a->addSubProperty(b);
    a->addSubProperty(c);
    b->addSubProperty(d);

    QtBrowserItem* top = browser.addProperty(a);
    ASSERT_NE(top, nullptr);
    // The tree is A with B and C, and D below B. A parent is announced before its children and a
    // whole subtree before the next sibling, hence A, B, D, C.
    EXPECT_EQ(browser.take(), QStringList({"inserted(A after null)", "inserted(B after null)", "inserted(D after null)",
                                           "inserted(C after B)"}));
    EXPECT_EQ(childNames(top), QStringList({"B", "C"}));
    // A property already at the top level is not added a second time: the result is null and
    // nothing is logged.
    EXPECT_EQ(browser.addProperty(a), nullptr);
    EXPECT_TRUE(browser.take().isEmpty());

    browser.removeProperty(a);
    // Children go before their parent and the last sibling goes first, so a browser never has to
    // drop an item that still has children.
    EXPECT_EQ(browser.take(), QStringList({"removed(C)", "removed(D)", "removed(B)", "removed(A)"}));
    EXPECT_TRUE(browser.items(b).isEmpty());

    // after the removal the browser no longer listens to the manager
    b->setToolTip("tip");
    EXPECT_TRUE(browser.take().isEmpty());
}

TEST_F(QtBrowserItems, APropertyShownInTwoPlacesHasTwoItems)
{
    QtProperty* left = manager.addProperty("left");
    QtProperty* right = manager.addProperty("right");
    QtProperty* shared = manager.addProperty("shared");
    left->addSubProperty(shared);
    right->addSubProperty(shared);
    browser.addProperty(left);
    browser.addProperty(right);
    browser.take();

    // Items stand for places, not properties: the shared one has an item under each parent, and
    // one change is reported once per item.
    ASSERT_EQ(browser.items(shared).size(), 2);
    EXPECT_NE(browser.items(shared).at(0)->parent(), browser.items(shared).at(1)->parent());
    shared->setToolTip("tip");
    EXPECT_EQ(browser.take(), QStringList({"changed(shared)", "changed(shared)"}));

    // Only the item under this parent goes. The browser must keep listening to the manager, as the
    // property is still shown on the right.
    left->removeSubProperty(shared);
    EXPECT_EQ(browser.take(), QStringList({"removed(shared)"}));
    ASSERT_EQ(browser.items(shared).size(), 1);
    EXPECT_EQ(browser.items(shared).at(0)->parent()->property(), right);
    shared->setToolTip("again");
    EXPECT_EQ(browser.take(), QStringList({"changed(shared)"}));
}

TEST_F(QtBrowserItems, RemovingATopLevelPropertyKeepsItsPlaceAsASubProperty)
{
    QtProperty* parent = manager.addProperty("parent");
    QtProperty* both = manager.addProperty("both");
    parent->addSubProperty(both);
    browser.addProperty(both);
    browser.addProperty(parent);
    ASSERT_EQ(browser.items(both).size(), 2);

    // Only the top-level item is removed; the one below the parent belongs to the parent's subtree
    // and stays.
    browser.removeProperty(both);
    ASSERT_EQ(browser.items(both).size(), 1);
    EXPECT_EQ(browser.items(both).at(0)->parent()->property(), parent);
    EXPECT_EQ(browser.properties(), QList<QtProperty*>{parent});
}

TEST_F(QtBrowserItems, ASubPropertyOfAParentShownTwiceGetsAnItemAfterItsSiblingInEachPlace)
{
    QtProperty* top1 = manager.addProperty("top1");
    QtProperty* top2 = manager.addProperty("top2");
    QtProperty* parent = manager.addProperty("parent");
    QtProperty* first = manager.addProperty("first");
    QtProperty* last = manager.addProperty("last");
    QtProperty* middle = manager.addProperty("middle");
    parent->addSubProperty(first);
    parent->addSubProperty(last);
    top1->addSubProperty(parent);
    top2->addSubProperty(parent);
    browser.addProperty(top1);
    browser.addProperty(top2);
    browser.take();

    // The parent appears under top1 and top2, so a single insertion has to create two items, each
    // placed behind the item of "first" in its own subtree.
    parent->insertSubProperty(middle, first);
    EXPECT_EQ(browser.take(), QStringList({"inserted(middle after first)", "inserted(middle after first)"}));
    for (QtBrowserItem* item : browser.items(parent))
    {
        EXPECT_EQ(childNames(item), QStringList({"first", "middle", "last"}));
    }
}

TEST_F(QtBrowserItems, ClearRemovesFromTheLastAndDeletedPropertiesLeaveEveryBrowser)
{
    QtProperty* a = manager.addProperty("a");
    QtProperty* b = manager.addProperty("b");
    QtProperty* inner = manager.addProperty("inner");
    a->addSubProperty(inner);
    RecordingBrowser second;
    for (RecordingBrowser* each : {&browser, &second})
    {
        each->addProperty(a);
        each->addProperty(b);
        each->take();
    }

    // Deleting a property takes its items out of both browsers, children first. The sub property
    // itself stays alive and is deleted separately below, which logs nothing because its items are
    // already gone.
    delete a;
    for (RecordingBrowser* each : {&browser, &second})
    {
        EXPECT_EQ(each->take(), QStringList({"removed(inner)", "removed(a)"}));
        EXPECT_EQ(each->properties(), QList<QtProperty*>{b});
    }
    delete inner;
    EXPECT_TRUE(browser.take().isEmpty());

    QtProperty* c = manager.addProperty("c");
    browser.addProperty(c);
    browser.take();
    browser.clear();
    // Properties are b and then c at this point, and clear works backwards.
    EXPECT_EQ(browser.take(), QStringList({"removed(c)", "removed(b)"}));
    EXPECT_TRUE(browser.topLevelItems().isEmpty());
}

TEST_F(QtBrowserItems, InsertingAfterAPropertyThatIsNotShownPutsThePropertyFirst)
{
    QtProperty* a = manager.addProperty("a");
    QtProperty* b = manager.addProperty("b");
    QtProperty* hidden = manager.addProperty("hidden");
    browser.addProperty(a);
    // The property to insert after exists in the manager but has no item here, so there is no
    // place to put b behind and it goes to the front.
    browser.insertProperty(b, hidden);
    EXPECT_EQ(browser.properties(), QList<QtProperty*>({b, a}));
    ASSERT_EQ(browser.topLevelItems().size(), 2);
    EXPECT_EQ(browser.topLevelItems().at(0)->property(), b);
}

TEST_F(QtBrowserItems, NoRemovedItemStaysCurrent)
{
    QtProperty* parent = manager.addProperty("parent");
    QtProperty* child = manager.addProperty("child");
    parent->addSubProperty(child);
    browser.addProperty(parent);
    QSignalSpy spy(&browser, &QtAbstractPropertyBrowser::currentItemChanged);

    QtBrowserItem* childItem = browser.items(child).at(0);
    browser.setCurrentItem(childItem);
    // Setting the same item again must not emit the signal, so the count stays at 1.
    browser.setCurrentItem(childItem);
    ASSERT_EQ(spy.count(), 1);

    // The current item is the child, which disappears along with its parent. The browser must
    // reset it to null and say so, as the item's pointer is no longer valid after this line.
    browser.removeProperty(parent);
    EXPECT_EQ(browser.currentItem(), nullptr);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(spy.at(1).at(0).value<QtBrowserItem*>(), nullptr);
}

class QtFactoryRegistry : public ::testing::Test
{
protected:
    QtIntPropertyManager ints;
    // Initialised from the manager above, so the order of these two members matters.
    QtProperty* property = ints.addProperty("value");
};

TEST_F(QtFactoryRegistry, OneFactoryServesAManagerOnceForAllBrowsers)
{
    SpinBoxTestFactory factory;
    RecordingBrowser first;
    RecordingBrowser second;
    first.setFactoryForManager(&ints, &factory);
    second.setFactoryForManager(&ints, &factory);
    // Repeating a binding changes nothing: after three calls from two browsers the factory has
    // connected to the manager once.
    first.setFactoryForManager(&ints, &factory);
    EXPECT_EQ(factory.connects, 1);
    EXPECT_EQ(factory.servedCount(), 1);

    // The second browser still uses the factory for this manager, so the factory stays connected;
    // only the first browser can no longer create editors.
    first.unsetFactoryForManager(&ints);
    EXPECT_EQ(factory.disconnects, 0);
    EXPECT_EQ(first.createEditor(property, &first), nullptr);
    QWidget* editor = second.createEditor(property, &second);
    EXPECT_NE(editor, nullptr);

    // With the last browser gone from the binding, the factory lets go of the manager.
    second.unsetFactoryForManager(&ints);
    EXPECT_EQ(factory.disconnects, 1);
    EXPECT_EQ(factory.servedCount(), 0);
    EXPECT_EQ(second.createEditor(property, &second), nullptr);
}

TEST_F(QtFactoryRegistry, AnotherFactoryForAManagerUnbindsTheFirst)
{
    SpinBoxTestFactory oldFactory;
    SpinBoxTestFactory newFactory;
    RecordingBrowser browser;
    browser.setFactoryForManager(&ints, &oldFactory);
    // A browser keeps one factory per manager. The old one had no other browser for this manager,
    // so it is disconnected, and the editor below must come from the new one.
    browser.setFactoryForManager(&ints, &newFactory);
    EXPECT_EQ(oldFactory.disconnects, 1);
    EXPECT_EQ(newFactory.connects, 1);
    browser.createEditor(property, &browser);
    EXPECT_TRUE(oldFactory.editors.isEmpty());
    EXPECT_EQ(newFactory.editors.size(), 1);
}

TEST_F(QtFactoryRegistry, AFactoryServesOnlyTheManagersItWasGiven)
{
    QtIntPropertyManager second;
    QtIntPropertyManager stranger;
    QtProperty* secondProperty = second.addProperty("second");
    QtProperty* strangerProperty = stranger.addProperty("stranger");
    SpinBoxTestFactory factory;
    factory.addPropertyManager(&ints);
    factory.addPropertyManager(&second);
    // Called through the base type, createEditor is given no manager, so the factory has to find
    // out from the property which of its managers owns it, and returns null when none does.
    QtAbstractEditorFactoryBase* base = &factory;
    QWidget parent;

    EXPECT_NE(base->createEditor(property, &parent), nullptr);
    EXPECT_NE(base->createEditor(secondProperty, &parent), nullptr);
    EXPECT_EQ(base->createEditor(strangerProperty, &parent), nullptr);
    EXPECT_EQ(factory.propertyManager(secondProperty), &second);

    factory.removePropertyManager(&second);
    // The second removal finds nothing to remove, so the disconnect count stays at 1.
    factory.removePropertyManager(&second);
    EXPECT_EQ(factory.disconnects, 1);
    EXPECT_EQ(base->createEditor(secondProperty, &parent), nullptr);
}

TEST_F(QtFactoryRegistry, ADestroyedManagerLeavesTheFactoryWithoutADisconnect)
{
    SpinBoxTestFactory factory;
    RecordingBrowser browser;
    auto manager = std::make_unique<QtIntPropertyManager>();
    browser.setFactoryForManager(manager.get(), &factory);
    // A manager that is being destroyed is only struck from the factory's list; the disconnect
    // step is not run for it.
    manager.reset();
    EXPECT_EQ(factory.servedCount(), 0);
    EXPECT_EQ(factory.disconnects, 0);
}

TEST_F(QtFactoryRegistry, ADestroyedBrowserEndsItsBindings)
{
    SpinBoxTestFactory factory;
    auto browser = std::make_unique<RecordingBrowser>();
    browser->setFactoryForManager(&ints, &factory);
    // Destroying the only bound browser has the same effect as unsetting the factory: one
    // disconnect and no manager left.
    browser.reset();
    EXPECT_EQ(factory.disconnects, 1);
    EXPECT_EQ(factory.servedCount(), 0);
}

TEST_F(QtFactoryRegistry, ADestroyedFactoryIsForgotten)
{
    RecordingBrowser browser;
    auto factory = std::make_unique<SpinBoxTestFactory>();
    browser.setFactoryForManager(&ints, factory.get());
    factory.reset();
    // the browser must not reach the freed factory
    EXPECT_EQ(browser.createEditor(property, &browser), nullptr);

    // The manager outlived its first factory and must be free to be bound to another, with a
    // connect of its own.
    SpinBoxTestFactory next;
    browser.setFactoryForManager(&ints, &next);
    EXPECT_EQ(next.connects, 1);
    EXPECT_NE(browser.createEditor(property, &browser), nullptr);
}

// Browsers, managers and factories of property sheets come and go, and new objects take the
// addresses of old ones. Every round must get its editors, whatever died first.
TEST_F(QtFactoryRegistry, ObjectsAtReusedAddressesStartAfresh)
{
    using Order = std::array<int, 3>; // 0 browser, 1 manager, 2 factory
    // All six orders in which three objects can be destroyed. Round r uses entry r % 6, so 120
    // rounds run each order 20 times; round 7, for example, destroys the browser, then the
    // factory, then the manager.
    const std::vector<Order> orders = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int round = 0; round < 120; ++round)
    {
        SCOPED_TRACE(round);
        auto browser = std::make_unique<RecordingBrowser>();
        auto manager = std::make_unique<QtIntPropertyManager>();
        auto factory = std::make_unique<SpinBoxTestFactory>();
        browser->setFactoryForManager(manager.get(), factory.get());
        // A record left over from an earlier object at the same address would make this binding
        // look as if it already existed, and the count would be 0.
        ASSERT_EQ(factory->connects, 1);
        QtProperty* p = manager->addProperty("p");
        // Shown in the browser so that it also listens to the manager, which gives the destruction
        // below more links to undo than the factory binding alone.
        browser->addProperty(p);
        QWidget* editor = browser->createEditor(p, browser.get());
        ASSERT_NE(editor, nullptr);

        // By the end of this loop all three objects are gone, so the next round's allocations may
        // get their addresses.
        for (int which : orders[round % orders.size()])
        {
            switch (which)
            {
            case 0:
                browser.reset();
                break;
            case 1:
                manager.reset();
                break;
            default:
                factory.reset();
                break;
            }
        }
    }
}
} // namespace
