#include <functional>

#include <gtest/gtest.h>

#include "QtProperty.h"
#include "QtPropertyTestSupport.h"

namespace
{
// A property made outside addProperty, which its manager does not hold.
class LooseProperty : public QtProperty
{
public:
    explicit LooseProperty(QtAbstractPropertyManager* manager) : QtProperty(manager) {}
};

class QtPropertyGraph : public ::testing::Test
{
protected:
    void SetUp() override
    {
        log.recordGraph(&manager);
        log.recordGraph(&otherManager);
    }

    QtProperty* add(const QString& name)
    {
        QtProperty* property = manager.addProperty(name);
        log.lines.clear();
        return property;
    }

    SignalLog log;
    RecordingManager manager{&log.lines};
    RecordingManager otherManager{&log.lines};
};

TEST_F(QtPropertyGraph, RefusedInsertionsChangeNothingAndEmitNothing)
{
    QtProperty* a = add("a");
    QtProperty* b = add("b");
    QtProperty* c = add("c");
    a->addSubProperty(b);
    b->addSubProperty(c);
    log.lines.clear();

    const std::vector<std::pair<const char*, std::function<void()>>> refusals = {
        {"null", [&] { a->addSubProperty(nullptr); }},
        {"itself", [&] { a->insertSubProperty(a, nullptr); }},
        {"a second time under one parent", [&] { a->insertSubProperty(b, nullptr); }},
        {"a parent under its child", [&] { b->addSubProperty(a); }},
        {"an ancestor under a descendant", [&] { c->addSubProperty(a); }},
    };
    for (const auto& refusal : refusals)
    {
        SCOPED_TRACE(refusal.first);
        refusal.second();
        EXPECT_EQ(a->subProperties(), QList<QtProperty*>{b});
        EXPECT_EQ(b->subProperties(), QList<QtProperty*>{c});
        EXPECT_TRUE(c->subProperties().isEmpty());
        EXPECT_FALSE(a->isSubProperty());
        EXPECT_TRUE(log.take().isEmpty());
    }
}

TEST_F(QtPropertyGraph, InsertionNamesThePropertyInFront)
{
    QtProperty* parent = add("parent");
    QtProperty* first = add("first");
    QtProperty* second = add("second");
    QtProperty* front = add("front");
    QtProperty* stranger = add("stranger");

    parent->addSubProperty(first);
    parent->addSubProperty(second);
    // an after-property that is no sub-property puts the property first
    parent->insertSubProperty(front, stranger);
    EXPECT_EQ(log.take(), QStringList({"inserted(first, parent, null)", "inserted(second, parent, first)",
                                       "inserted(front, parent, null)"}));
    EXPECT_EQ(parent->subProperties(), QList<QtProperty*>({front, first, second}));
}

TEST_F(QtPropertyGraph, DeletingAPropertyWithTwoParentsTellsEachParentsManagerThenItsOwn)
{
    QtProperty* left = add("left");
    QtProperty* right = otherManager.addProperty("right");
    QtProperty* shared = add("shared");
    QtProperty* leaf = add("leaf");
    left->addSubProperty(shared);
    right->addSubProperty(shared);
    shared->addSubProperty(leaf);
    log.lines.clear();

    delete shared;

    const QStringList lines = log.take();
    ASSERT_EQ(lines.size(), 4) << lines.join("; ").toStdString();
    // the parents come in no defined order
    EXPECT_TRUE(lines.mid(0, 2).contains("removed(shared, left)"));
    EXPECT_TRUE(lines.mid(0, 2).contains("removed(shared, right)"));
    EXPECT_EQ(lines.mid(2), QStringList({"destroyed(shared)", "uninitialize(shared)"}));

    EXPECT_TRUE(left->subProperties().isEmpty());
    EXPECT_TRUE(right->subProperties().isEmpty());
    EXPECT_TRUE(manager.properties().contains(leaf));
    EXPECT_FALSE(leaf->isSubProperty());
    EXPECT_FALSE(manager.properties().contains(shared));
}

TEST_F(QtPropertyGraph, RemovalIsAnnouncedBeforeItHappensAndEvenWhenNothingIsLinked)
{
    QtProperty* parent = add("parent");
    QtProperty* child = add("child");
    QtProperty* stranger = add("stranger");
    parent->addSubProperty(child);
    log.lines.clear();

    // a listener sees the link while the removal is announced
    bool linkedWhileAnnounced = false;
    QObject context;
    QObject::connect(&manager, &QtAbstractPropertyManager::propertyRemoved, &context,
                     [&](QtProperty* property, QtProperty* from) {
                         linkedWhileAnnounced = from->subProperties().contains(property);
                     });
    parent->removeSubProperty(child);
    EXPECT_TRUE(linkedWhileAnnounced);
    parent->removeSubProperty(stranger);
    parent->removeSubProperty(nullptr);
    EXPECT_EQ(log.take(), QStringList({"removed(child, parent)", "removed(stranger, parent)"}));
    EXPECT_TRUE(parent->subProperties().isEmpty());
    EXPECT_FALSE(child->isSubProperty());
}

TEST_F(QtPropertyGraph, SettersNotifyOnlyOnChangeAndTheIdNever)
{
    QtProperty* p = add("p");
    const std::vector<std::pair<const char*, std::function<void(const QString&, bool)>>> setters = {
        {"name", [&](const QString& text, bool) { p->setPropertyName(text); }},
        {"tool tip", [&](const QString& text, bool) { p->setToolTip(text); }},
        {"status tip", [&](const QString& text, bool) { p->setStatusTip(text); }},
        {"what's this", [&](const QString& text, bool) { p->setWhatsThis(text); }},
        {"enabled", [&](const QString&, bool flag) { p->setEnabled(!flag); }},
        {"modified", [&](const QString&, bool flag) { p->setModified(flag); }},
    };
    for (const auto& setter : setters)
    {
        SCOPED_TRACE(setter.first);
        setter.second("new text", true);
        setter.second("new text", true);
        EXPECT_EQ(log.take(), QStringList{QStringLiteral("changed(%1)").arg(p->propertyName())});
    }
    EXPECT_FALSE(p->isEnabled());
    EXPECT_TRUE(p->isModified());

    p->setPropertyId("id-1");
    EXPECT_EQ(p->propertyId(), "id-1");
    EXPECT_TRUE(log.take().isEmpty());
}

TEST_F(QtPropertyGraph, AddPropertyNamesThePropertyBeforeItIsInitialised)
{
    manager.addProperty(QString());
    EXPECT_EQ(log.take(), QStringList({"initialize()"}));
    manager.addProperty("named");
    EXPECT_EQ(log.take(), QStringList({"changed(named)", "initialize(named)"}));
}

TEST_F(QtPropertyGraph, APropertyTheManagerDoesNotHoldIsNotAnnouncedAsDestroyed)
{
    QtProperty* parent = add("parent");
    auto* loose = new LooseProperty(&manager);
    loose->setPropertyName("loose");
    parent->addSubProperty(loose);
    log.lines.clear();

    delete loose;
    EXPECT_EQ(log.take(), QStringList({"removed(loose, parent)"}));
}

TEST_F(QtPropertyGraph, CompareTakesDataButNeitherValueNorManager)
{
    QtIntPropertyManager ints;
    QtProperty* mine = ints.addProperty("p");
    QtProperty* theirs = otherManager.addProperty("p");
    ints.setValue(mine, 42);
    for (QtProperty* p : {mine, theirs})
    {
        p->setPropertyId("id");
        p->setToolTip("tip");
        p->setModified(true);
    }
    EXPECT_TRUE(mine->compare(theirs));
    theirs->setStatusTip("other");
    EXPECT_FALSE(mine->compare(theirs));

    EXPECT_EQ(ints.qtProperty("id"), mine);
    EXPECT_EQ(ints.qtProperty("ID"), nullptr);
}

TEST_F(QtPropertyGraph, ClearingTheManagerDeletesItsPropertiesAndLeavesOthers)
{
    QtProperty* a = add("a");
    QtProperty* foreign = otherManager.addProperty("foreign");
    foreign->addSubProperty(a);
    log.lines.clear();

    manager.clear();
    EXPECT_TRUE(manager.properties().isEmpty());
    EXPECT_EQ(log.take(), QStringList({"removed(a, foreign)", "destroyed(a)", "uninitialize(a)"}));
    EXPECT_TRUE(foreign->subProperties().isEmpty());
}
} // namespace
