// Building a model on the canvas: new components under unique names in the aggregate at the drop
// point, links recorded as inputs, and links that follow the inputs as they change.
#include <QPointer>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"

using nmcanvastest::addGroup;
using nmcanvastest::addLink;
using nmcanvastest::addProcessItem;

// Fixture for both the building and the moving tests. Its helpers read the state from two sides:
// hostOf asks the controller's components, inputLinks asks the canvas items, so a test can tell
// when the two disagree.
class NMModelBuildTest : public nmcanvastest::NMPluginCanvasTest
{
protected:
    /** A dropped item of \a kind at \a pos, handed to the canvas as the scene hands it; null
     *  when the canvas has deleted it. */
    QPointer<NMProcessComponentItem> create(const QString& kind, const QPointF& pos = QPointF(0, 0))
    {
        // A QPointer becomes null by itself when the item is deleted during the drop. A caller
        // that expects a refusal must keep the QPointer, because a raw pointer taken from it would
        // not show the deletion.
        return nmcanvastest::dropComponent(scene, kind, pos);
    }

    // Gives null both for a name the controller does not know and for a component without a host.
    // Callers that read objectName() from the result rely on the name being registered below some
    // aggregate.
    NMModelComponent* hostOf(const QString& name) const
    {
        NMModelComponent* comp = ctrl->getComponent(name);
        return comp != nullptr ? comp->getHostComponent() : nullptr;
    }

    /** The titles of the sources of \a item's input links, each with "*" when dynamic. */
    static QStringList inputLinks(NMProcessComponentItem* item)
    {
        QStringList sources;
        for (NMComponentLinkItem* link : item->getInputLinks())
        {
            // A dynamic link from ImageReader1 reads "ImageReader1*", a static one "ImageReader1".
            // The order is the one in which the item lists its links, so a comparison that does
            // not care about order has to sort first.
            sources << link->sourceItem()->getTitle() + (link->getIsDynamic() ? QStringLiteral("*") : QString());
        }
        return sources;
    }

};

// The first component of a kind takes the bare kind name and later ones add 1, 2 and so on. The
// type ID of the item runs along with that number, starting at 0 for the bare name.
TEST_F(NMModelBuildTest, NamesAreUniquePerKindAndAFreedNameIsTakenAgain)
{
    // The spy has to exist before the first drop: the checks below take its entry i as the signal
    // of drop i.
    QSignalSpy changes(widget.get(), &NMModelViewWidget::signalModelChanged);
    QList<NMProcessComponentItem*> items;
    for (int i = 0; i < 3; ++i)
    {
        items << create(QStringLiteral("DataBuffer"), QPointF(200 * i, 0));
    }
    const QStringList names{"DataBuffer", "DataBuffer1", "DataBuffer2"};
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(items.at(i)->getTitle(), names.at(i));
        EXPECT_EQ(items.at(i)->getDescription(), names.at(i));
        EXPECT_EQ(items.at(i)->getTypeID(), i);
        EXPECT_EQ(items.at(i)->scene(), scene);
        // Stops the test here when the component is missing, since the next lines dereference it.
        ASSERT_NE(ctrl->getComponent(names.at(i)), nullptr);
        EXPECT_EQ(ctrl->getComponent(names.at(i))->getDescription(), names.at(i));
        EXPECT_EQ(hostOf(names.at(i))->objectName(), QStringLiteral("root"));
        ASSERT_EQ(changes.at(i).at(0).toString(), names.at(i));
    }

    // The component leaves the controller and the item leaves the canvas in two separate steps.
    // The pointer in items.at(1) is dangling from then on, so the rest of the test reads index 2
    // and the new item instead.
    ASSERT_TRUE(ctrl->removeComponent(QStringLiteral("DataBuffer1")));
    delete items.at(1);
    // DataBuffer and DataBuffer2 still exist, so the gap at 1 is filled and the new component does
    // not become DataBuffer3.
    NMProcessComponentItem* again = create(QStringLiteral("DataBuffer"), QPointF(0, 300));
    EXPECT_EQ(again->getTitle(), QStringLiteral("DataBuffer1"));
    EXPECT_EQ(again->getTypeID(), 1);

    // the item follows the description of its data component
    ctrl->getComponent(QStringLiteral("DataBuffer2"))->setDescription(QStringLiteral("land use"));
    EXPECT_EQ(items.at(2)->getDescription(), QStringLiteral("land use"));
}

TEST_F(NMModelBuildTest, AProcessKindGetsAnAggregateHostAndAnUnknownKindNothing)
{
    NMProcessComponentItem* reader = create(QStringLiteral("ImageReader"));
    // The cast gives null for a missing component as well as for one that is not iterable, so the
    // single check below covers both. The process has no name of its own on the canvas: the
    // aggregate around it carries the kind name.
    auto* host = qobject_cast<NMIterableComponent*>(ctrl->getComponent(QStringLiteral("ImageReader")));
    ASSERT_NE(host, nullptr);
    ASSERT_NE(host->getProcess(), nullptr);
    EXPECT_EQ(host->getDescription(), QStringLiteral("ImageReader"));
    EXPECT_EQ(reader->getTitle(), QStringLiteral("ImageReader"));

    // the host's time level and description reach the item
    host->setTimeLevel(3);
    EXPECT_EQ(reader->getTimeLevel(), 3);
    host->setDescription(QStringLiteral("reads the land use"));
    EXPECT_EQ(reader->getDescription(), QStringLiteral("reads the land use"));

    // Counted before the refused drop, so that an item left behind in the scene shows up as a
    // difference even though the pointer to it is null.
    const int before = scene->items().size();
    QPointer<NMProcessComponentItem> unknown = create(QStringLiteral("NoSuchKind"), QPointF(400, 0));
    EXPECT_TRUE(unknown.isNull());
    EXPECT_EQ(scene->items().size(), before);
    EXPECT_FALSE(ctrl->contains(QStringLiteral("NoSuchKind")));
    // Guards last(), which must not be called on an empty list.
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().contains(
        QStringLiteral("NMModelViewWidget: Component creation failed! proc=0 | comp=0")))
        << logLines.last().toStdString();
}

// Drops one buffer on each sort of place and checks that its host component, its time level and
// its parent item agree. Root is at level 1 and Group at level 4, so the level alone already tells
// which aggregate passed it on.
TEST_F(NMModelBuildTest, TheHostAndTimeLevelFollowTheDropPoint)
{
    ctrl->getComponent(QStringLiteral("root"))->setTimeLevel(1);
    auto* groupComp = new NMSequentialIterComponent();
    groupComp->setObjectName(QStringLiteral("Group"));
    groupComp->setTimeLevel(4);
    // addComponent returns the name the component was registered under. It must be exactly
    // "Group", because the group item made below refers to the component by that name.
    ASSERT_EQ(ctrl->addComponent(groupComp, ctrl->getComponent(QStringLiteral("root"))), QStringLiteral("Group"));
    NMProcessComponentItem* member = addProcessItem(scene, QStringLiteral("Member"), QPointF(-300, -200));
    NMAggregateComponentItem* group = addGroup(scene, QStringLiteral("Group"), {member});
    addProcessItem(scene, QStringLiteral("TopLevel"), QPointF(300, -200));
    auto* label = new QGraphicsTextItem(QStringLiteral("a label"));
    label->setPos(300, 200);
    scene->addItem(label);
    paint();

    // The position of a text item is its top left corner, so the centre is taken from its bounding
    // rectangle to be sure of hitting it.
    const QPointF labelPoint = label->sceneBoundingRect().center();
    // the group's own frame, beside its member
    const QPointF groupPoint = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    // Both points are checked before use. If another item lay on top, the table below would still
    // run but would test a different place than its text says.
    ASSERT_EQ(scene->itemAt(groupPoint, view->transform()), group);
    ASSERT_EQ(scene->itemAt(labelPoint, view->transform()), label);

    struct Case
    {
        const char* where;
        QPointF at;
        const char* host;
        short level;
        // Null stands for an item at the top level of the scene, which is what a drop into root
        // has to give.
        QGraphicsItem* parent;
    };
    const std::vector<Case> cases{
        {"empty place", QPointF(0, 300), "root", 1, nullptr},
        {"top-level process item", QPointF(300, -200), "root", 1, nullptr},
        {"text label", labelPoint, "root", 1, nullptr},
        {"group", groupPoint, "Group", 4, group},
        {"process item in a group", QPointF(-300, -200), "Group", 4, group},
    };
    // Items dropped by earlier cases stay in the scene, so the points of the table must lie far
    // enough apart not to hit them. The two group cases both end in Group, whether the frame or a
    // member was hit.
    for (const Case& c : cases)
    {
        NMProcessComponentItem* item = create(QStringLiteral("DataBuffer"), c.at);
        ASSERT_TRUE(ctrl->contains(item->getTitle())) << c.where;
        NMModelComponent* comp = ctrl->getComponent(item->getTitle());
        EXPECT_EQ(comp->getHostComponent()->objectName(), QLatin1String(c.host)) << c.where;
        EXPECT_EQ(comp->getTimeLevel(), c.level) << c.where;
        EXPECT_EQ(item->getTimeLevel(), c.level) << c.where;
        EXPECT_EQ(item->parentItem(), c.parent) << c.where;
        EXPECT_EQ(item->scene(), scene) << c.where;
    }
}

// A drawn link adds its source to the end of the first step's list and leaves later steps alone.
// With the steps {ImageReader1} and {ImageReader2} the result is {ImageReader1, ImageReader} and
// {ImageReader2}: no source is in both steps, so the three links become dynamic.
TEST_F(NMModelBuildTest, LinkingAppendsTheSourceToTheFirstStepAndTheLinksFollow)
{
    // the sources ImageReader, ImageReader1 and ImageReader2
    for (int i = 0; i < 3; ++i)
    {
        create(QStringLiteral("ImageReader"), QPointF(0, 200 * i));
    }
    struct Case
    {
        const char* why;
        // One inner list per iteration step, here and in the expected result; an empty outer list
        // means that no step has been given inputs yet.
        QList<QStringList> before;
        QList<QStringList> after;
        QStringList links;
    };
    const std::vector<Case> cases{
        {"no inputs", {}, {{"ImageReader"}}, {"ImageReader"}},
        {"one step", {{"ImageReader1"}}, {{"ImageReader1", "ImageReader"}}, {"ImageReader1", "ImageReader"}},
        {"two steps",
         {{"ImageReader1"}, {"ImageReader2"}},
         {{"ImageReader1", "ImageReader"}, {"ImageReader2"}},
         {"ImageReader1*", "ImageReader2*", "ImageReader*"}},
    };
    for (const Case& c : cases)
    {
        // Each case gets a target of its own. The names are unique, so the second and third
        // targets carry a number and the component has to be looked up by the item's title.
        NMProcessComponentItem* target = create(QStringLiteral("MapKernelScript2"), QPointF(400, 0));
        NMModelComponent* comp = ctrl->getComponent(target->getTitle());
        ASSERT_NE(comp, nullptr);
        // Set ahead of the spy, so that a signal caused by this preparation is not counted. It
        // also creates the links to the sources already named, which is why these come before the
        // drawn link in the expected order.
        comp->setInputs(c.before);
        QSignalSpy changes(widget.get(), &NMModelViewWidget::signalModelChanged);
        auto* source = static_cast<NMProcessComponentItem*>(scene->getComponentItem(QStringLiteral("ImageReader")));
        NMComponentLinkItem* drawn = addLink(scene, source, target);
        // Stands in for the scene's report after a user has drawn a link. Up to here the link is
        // just an item between two others; handling this signal is what records it as an input.
        emit scene->linkItemCreated(drawn);
        EXPECT_EQ(comp->getInputs(), c.after) << c.why;
        ASSERT_EQ(changes.count(), 1) << c.why;
        EXPECT_EQ(changes.at(0).at(0).toString(), target->getTitle());
        // one link per named source, the drawn one included
        EXPECT_EQ(inputLinks(target), c.links) << c.why;
        // The canvas has to adopt the link that was drawn. Replacing it with a new one would give
        // the same titles above but leave the caller with a stale pointer.
        EXPECT_TRUE(target->getInputLinks().contains(drawn)) << c.why;
    }
}

// Runs one target through a series of input lists and checks that links are added, removed and
// switched between static and dynamic to match.
TEST_F(NMModelBuildTest, LinksFollowTheInputListsOfEveryStep)
{
    for (int i = 0; i < 3; ++i)
    {
        create(QStringLiteral("ImageReader"), QPointF(0, 200 * i));
    }
    // Group is a registered component whose item is an aggregate, not a process item. That makes
    // it a valid input name to which no link can be drawn.
    auto* group = new NMSequentialIterComponent();
    group->setObjectName(QStringLiteral("Group"));
    ASSERT_EQ(ctrl->addComponent(group, ctrl->getComponent(QStringLiteral("root"))), QStringLiteral("Group"));
    addGroup(scene, QStringLiteral("Group"), {addProcessItem(scene, QStringLiteral("Lone"), QPointF(0, 800))});

    NMProcessComponentItem* target = create(QStringLiteral("MapKernelScript2"), QPointF(400, 0));
    NMModelComponent* comp = ctrl->getComponent(target->getTitle());
    struct Case
    {
        const char* why;
        QList<QStringList> inputs;
        // Written in sorted order, as the shown links are sorted before the comparison.
        QStringList links;
    };
    // each case starts from the links the one before left
    const std::vector<Case> cases{
        {"equal in every step", {{"ImageReader", "ImageReader1"}, {"ImageReader", "ImageReader1"}},
         {"ImageReader", "ImageReader1"}},
        {"a source in some steps only", {{"ImageReader"}, {"ImageReader", "ImageReader2"}},
         {"ImageReader", "ImageReader2*"}},
        {"an output part names the source; the dynamic link of a source named nowhere goes", {{"ImageReader1:1"}}, {"ImageReader1"}},
        {"a group has no process item", {{"ImageReader1", "Group"}}, {"ImageReader1"}},
        {"sources in one step each", {{"ImageReader"}, {"ImageReader1"}},
         {"ImageReader*", "ImageReader1*"}},
        {"a source named nowhere loses its link", {{"ImageReader2"}}, {"ImageReader2"}},
        {"no inputs", {}, {}},
    };
    for (const Case& c : cases)
    {
        // For example, going from the first to the second case keeps the link of ImageReader,
        // drops that of ImageReader1, and adds a dynamic one for ImageReader2, which one of the
        // two steps names.
        comp->setInputs(c.inputs);
        QStringList shown = inputLinks(target);
        // Which links survive from the case before decides their order, so it carries no meaning
        // here. The asterisk sorts before digits, which puts "ImageReader*" ahead of
        // "ImageReader1*".
        shown.sort();
        EXPECT_EQ(shown, c.links) << c.why;
        // the source items list exactly the links that reach the target
        for (NMComponentLinkItem* link : target->getInputLinks())
        {
            // A link is listed at both of its ends. A removal that updated just the target would
            // leave a dead link in the source's list.
            EXPECT_TRUE(link->sourceItem()->getOutputLinks().contains(link)) << c.why;
            EXPECT_EQ(link->scene(), scene) << c.why;
        }
    }
    // The last case had no inputs, so each of the three readers must have let go of its outgoing
    // link too.
    for (int i = 0; i < 3; ++i)
    {
        auto* source = static_cast<NMProcessComponentItem*>(
            scene->getComponentItem(i == 0 ? QStringLiteral("ImageReader") : QStringLiteral("ImageReader%1").arg(i)));
        EXPECT_TRUE(source->getOutputLinks().isEmpty()) << i;
    }
}

// A link is dynamic not just because of differing input lists but also when its source iterates by
// an expression. The chain reader, kernel, writer shows that this affects the kernel's output and
// not its input.
TEST_F(NMModelBuildTest, AnIterationExpressionMakesTheOutgoingLinksDynamic)
{
    NMProcessComponentItem* reader = create(QStringLiteral("ImageReader"));
    NMProcessComponentItem* kernel = create(QStringLiteral("MapKernelScript2"), QPointF(400, 0));
    NMProcessComponentItem* writer = create(QStringLiteral("ImageWriter"), QPointF(800, 0));
    emit scene->linkItemCreated(addLink(scene, reader, kernel));
    emit scene->linkItemCreated(addLink(scene, kernel, writer));
    auto* host = qobject_cast<NMSequentialIterComponent*>(ctrl->getComponent(QStringLiteral("MapKernelScript2")));
    ASSERT_NE(host, nullptr);

    // The first case has one blank entry and one with an expression, which is enough to make the
    // link dynamic. The second has blanks alone and must turn the same link back to static.
    const std::vector<std::pair<QStringList, bool>> cases{
        {{QString(), QStringLiteral("$[3]$")}, true},
        {{QString(), QString()}, false},
    };
    for (const auto& c : cases)
    {
        host->setNumIterationsExpression(c.first);
        // Has to hold before first() is used on the list.
        ASSERT_EQ(kernel->getOutputLinks().size(), 1);
        EXPECT_EQ(kernel->getOutputLinks().first()->getIsDynamic(), c.second) << c.first.join(QLatin1Char('|')).toStdString();
        // the link into the process is not the process's own iteration
        EXPECT_FALSE(kernel->getInputLinks().first()->getIsDynamic());
    }
}

// Needs no canvas, since dynamicInputs is a static function that works on the lists alone.
TEST(NMDynamicInputsTest, ASpecificationMissingFromSomeStepIsListedOncePerStepHoldingIt)
{
    struct Case
    {
        QList<QStringList> inputs;
        QStringList dynamic;
    };
    // In the fourth case A is missing from the second step, B from the third and C from the first
    // two, so the steps are simply strung together: A, B, then B, then A, C. The last case shows
    // that "A:1" and "A" count as different specifications, although both name A.
    const std::vector<Case> cases{
        {{}, {}},
        {{{"A", "B"}, {"B", "A"}}, {}},
        {{{"A"}, {"A", "B"}}, {"B"}},
        {{{"A", "B"}, {"B"}, {"A", "C"}}, {"A", "B", "B", "A", "C"}},
        {{{"A:1"}, {"A"}}, {"A:1", "A"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(NMModelViewWidget::dynamicInputs(c.inputs), c.dynamic);
    }
}

// ---------------------------------------------------------------------------------------------
// moving

class NMModelMoveTest : public NMModelBuildTest
{
protected:
    /** A registered aggregate \a name in \a host, its group item holding \a members. */
    NMAggregateComponentItem* addAggregate(const QString& name, const QList<QGraphicsItem*>& members,
                                           const QString& host = QStringLiteral("root"),
                                           NMAggregateComponentItem* parent = nullptr)
    {
        // Components and items are regrouped separately: the members' components move into the new
        // aggregate first, then the group item is put around their items. Both sides have to match
        // before a move is tested.
        auto* comp = new NMSequentialIterComponent();
        comp->setObjectName(name);
        // EXPECT rather than ASSERT, because a fatal assertion cannot be used in a function that
        // returns a value.
        EXPECT_EQ(ctrl->addComponent(comp, ctrl->getComponent(host)), name);
        for (QGraphicsItem* member : members)
        {
            NMModelComponent* memberComp = widget->componentFromItem(member);
            // An item without a component behind it, such as a text label, is grouped on the
            // canvas alone.
            if (memberComp != nullptr)
            {
                // Taken out of the old host before it is added to the new one, so that it is not
                // listed in two aggregates at once.
                memberComp->getHostComponent()->removeModelComponent(memberComp->objectName());
                comp->addModelComponent(memberComp);
            }
        }
        return addGroup(scene, name, members, parent);
    }

    /** A spot of \a group's own frame, beside its members. */
    QPointF frameOf(NMAggregateComponentItem* group) const
    {
        const QPointF spot = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
        // Confirms that the spot hits the group and not a member. The tests call paint() before
        // they ask for a spot.
        EXPECT_EQ(scene->itemAt(spot, view->transform()), group);
        return spot;
    }
};

// Item a starts exactly at the drag's start point, so it lands exactly on the target; b lies 150
// below it and must still do so after the move. Two items moved together give one change signal,
// which names the new host.
TEST_F(NMModelMoveTest, ADropOntoAnAggregateRehostsTheComponentAndKeepsTheOffsets)
{
    NMProcessComponentItem* member = create(QStringLiteral("DataBuffer"), QPointF(0, 0));
    NMAggregateComponentItem* group = addAggregate(QStringLiteral("Group"), {member});
    NMProcessComponentItem* a = create(QStringLiteral("DataBuffer"), QPointF(600, 0));
    NMProcessComponentItem* b = create(QStringLiteral("DataBuffer"), QPointF(600, 150));
    paint();
    const QPointF target = frameOf(group);
    QSignalSpy changes(widget.get(), &NMModelViewWidget::signalModelChanged);

    widget->moveComponents({a, b}, QPointF(600, 0), target);
    for (NMProcessComponentItem* item : {a, b})
    {
        EXPECT_EQ(hostOf(item->getTitle())->objectName(), QStringLiteral("Group"));
        EXPECT_EQ(item->parentItem(), group);
        EXPECT_EQ(item->scene(), scene);
    }
    EXPECT_EQ(a->scenePos(), target);
    EXPECT_EQ(b->scenePos(), target + QPointF(0, 150));
    ASSERT_EQ(changes.count(), 1);
    EXPECT_EQ(changes.at(0).at(0).toString(), QStringLiteral("Group"));

    // and back onto the background, into the root
    widget->moveComponents({a}, target, QPointF(0, 600));
    // The drag starts at target, where a now lies, and ends at (0, 600), so a comes to rest at
    // that point in scene coordinates once its parent is gone.
    EXPECT_EQ(hostOf(a->getTitle())->objectName(), QStringLiteral("root"));
    EXPECT_EQ(a->parentItem(), nullptr);
    EXPECT_EQ(a->scenePos(), QPointF(0, 600));
    EXPECT_EQ(changes.last().at(0).toString(), QStringLiteral("root"));
}

// Checks that a refused move is refused as a whole: positions, parent items, hosts and the number
// of change signals stay as they were.
TEST_F(NMModelMoveTest, RefusedTargetsChangeNothingAndSayWhy)
{
    NMProcessComponentItem* deep = create(QStringLiteral("DataBuffer"), QPointF(0, 0));
    NMAggregateComponentItem* inner = addAggregate(QStringLiteral("Inner"), {deep});
    NMAggregateComponentItem* outer = addAggregate(QStringLiteral("Outer"), {inner});
    NMProcessComponentItem* mover = create(QStringLiteral("DataBuffer"), QPointF(800, 0));
    create(QStringLiteral("DataBuffer"), QPointF(800, 400));
    auto* label = new QGraphicsTextItem(QStringLiteral("a label"));
    label->setPos(800, 800);
    scene->addItem(label);
    paint();
    const QPointF innerFrame = frameOf(inner);

    struct Case
    {
        const char* why;
        QList<QGraphicsItem*> moved;
        QPointF at;
        QString log;
    };
    // The point (0, 0) hits the buffer inside Inner, which is inside Outer. The check for a move
    // into itself therefore has to look up through several levels of hosts, not just at the item
    // under the cursor.
    const std::vector<Case> cases{
        {"into a member aggregate", {outer}, innerFrame, "Move Model Components: Cannot move components into itself!"},
        {"onto a member deep inside", {outer}, QPointF(0, 0), "Move Model Components: Cannot move components into itself!"},
        {"onto a process", {mover}, QPointF(800, 400), "NMModelViewWidget: Can't drop anything on a process component!"},
        {"onto a label", {mover}, label->sceneBoundingRect().center(), "NMModelViewWidget: Can't drop anything on a text label!"},
    };
    QSignalSpy changes(widget.get(), &NMModelViewWidget::signalModelChanged);
    for (const Case& c : cases)
    {
        const QPointF outerAt = outer->scenePos();
        // The drag starts at the moved item's own position, so the distance to the drop point is
        // not zero and a move carried out by mistake would show.
        widget->moveComponents(c.moved, c.moved.first()->scenePos(), c.at);
        ASSERT_FALSE(logLines.isEmpty());
        EXPECT_TRUE(logLines.last().contains(c.log)) << c.why << ": " << logLines.last().toStdString();
        EXPECT_EQ(outer->scenePos(), outerAt) << c.why;
        EXPECT_EQ(mover->scenePos(), QPointF(800, 0)) << c.why;
        EXPECT_EQ(mover->parentItem(), nullptr) << c.why;
        EXPECT_EQ(hostOf(mover->getTitle())->objectName(), QStringLiteral("root")) << c.why;
        EXPECT_EQ(hostOf(QStringLiteral("Outer"))->objectName(), QStringLiteral("root")) << c.why;
        EXPECT_EQ(hostOf(QStringLiteral("Inner"))->objectName(), QStringLiteral("Outer")) << c.why;
        EXPECT_EQ(inner->parentItem(), outer) << c.why;
    }
    EXPECT_EQ(changes.count(), 0);
}

// Dropping an aggregate on its own frame counts as a move within its present host, not as a move
// into itself.
TEST_F(NMModelMoveTest, AnAggregateDroppedOntoItselfStaysInItsGroupAndMovesByTheDragDistance)
{
    NMProcessComponentItem* deep = create(QStringLiteral("DataBuffer"), QPointF(0, 0));
    NMAggregateComponentItem* inner = addAggregate(QStringLiteral("Inner"), {deep});
    NMProcessComponentItem* beside = create(QStringLiteral("DataBuffer"), QPointF(-600, -400));
    NMAggregateComponentItem* outer = addAggregate(QStringLiteral("Outer"), {inner, beside});
    ASSERT_EQ(inner->parentItem(), outer);
    paint();
    const QPointF from = frameOf(inner);
    const QPointF centre = inner->sceneBoundingRect().center();
    const QPointF deepAt = deep->scenePos();
    // a short drag that ends on the aggregate's own frame
    const QPointF to = from + QPointF(2, 1);
    ASSERT_EQ(scene->itemAt(to, view->transform()), inner);

    widget->moveComponents({inner}, from, to);
    EXPECT_EQ(inner->parentItem(), outer);
    EXPECT_EQ(hostOf(QStringLiteral("Inner"))->objectName(), QStringLiteral("Outer"));
    // Centre and member both shift by (2, 1). A member shifted by (4, 2) would mean that it had
    // been moved once with its group and once more by itself.
    EXPECT_EQ(inner->sceneBoundingRect().center(), centre + QPointF(2, 1));
    EXPECT_EQ(deep->scenePos(), deepAt + QPointF(2, 1));
    EXPECT_EQ(deep->parentItem(), inner);
}
