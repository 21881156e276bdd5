/*
 * Tests the groups of the model canvas, using a group nested in another one. A group draws a box
 * around its members and can be folded to an icon, which takes the members off the scene while the
 * model relation between group and member lasts. The tests fold and unfold in several orders and
 * compare scene positions, parents and scene membership with the state before. The others cover
 * the size of the box, its activity during progress, moving it, and plain labels as members.
 */
#include <QFontMetricsF>
#include <QGraphicsTextItem>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"

using nmcanvastest::addGroup;
using nmcanvastest::addProcessItem;

namespace
{
/** Outer holds the process A and the group Inner, which holds B and C. */
class NMAggregateItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = addProcessItem(&scene, QStringLiteral("A"), QPointF(0, 0));
        b = addProcessItem(&scene, QStringLiteral("B"), QPointF(250, -80));
        c = addProcessItem(&scene, QStringLiteral("C"), QPointF(400, 120));
        // Inner has to exist before Outer, which takes it as a member.
        inner = addGroup(&scene, QStringLiteral("Inner"), {b, c});
        outer = addGroup(&scene, QStringLiteral("Outer"), {a, inner});
    }

    // Scene positions are compared because pos() is relative to the parent item, and members
    // change parents when a group folds and unfolds.
    QList<QPointF> scenePositions() const { return {a->scenePos(), b->scenePos(), c->scenePos()}; }

    static void expectSamePositions(const QList<QPointF>& got, const QList<QPointF>& want)
    {
        // Stops this helper before the loop could index past a shorter list.
        ASSERT_EQ(got.size(), want.size());
        for (int i = 0; i < got.size(); ++i)
        {
            EXPECT_NEAR(got.at(i).x(), want.at(i).x(), 1e-6) << "item " << i;
            EXPECT_NEAR(got.at(i).y(), want.at(i).y(), 1e-6) << "item " << i;
        }
    }

    NMModelScene scene;
    NMProcessComponentItem* a = nullptr;
    NMProcessComponentItem* b = nullptr;
    NMProcessComponentItem* c = nullptr;
    NMAggregateComponentItem* inner = nullptr;
    NMAggregateComponentItem* outer = nullptr;
};
} // namespace

TEST_F(NMAggregateItemTest, TheBoxFramesTheMembersAndWidensForItsHeader)
{
    const QRectF members = inner->childrenBoundingRect();
    // The margins are 10 at each side, 50 above and 43 below, so the box is 20 wider and 93 higher
    // than its members.
    EXPECT_EQ(inner->boundingRect(), members.adjusted(-10, -50, 10, 43));

    const QPointF before = b->scenePos();
    const QString description = QStringLiteral("a description far wider than the two members of the inner group, "
                                                "which widens the header and with it the whole box");
    inner->updateDescription(description);
    const QFontMetricsF fm(inner->getFont());
    const qreal header = 2 * fm.height() + 2 * 2 + 2 * 4 + fm.horizontalAdvance(QStringLiteral("0"))
                         + fm.horizontalAdvance(QStringLiteral("1")) + fm.horizontalAdvance(description);
    // The widened box can only be tested if the header really is wider than the members; otherwise
    // they would still set the width.
    ASSERT_GT(header, members.width());
    const QRectF widened = inner->boundingRect();
    // The header plus the two side margins of 10. The box grows equally to both sides, so its
    // centre stays and no member moves.
    EXPECT_NEAR(widened.width(), header + 20, 1e-6);
    EXPECT_NEAR(widened.center().x(), members.center().x(), 1e-6);
    EXPECT_EQ(b->scenePos(), before);
}

// The group is active while the progress is not above the number of iterations, and a change of
// either value decides it anew. Progress 4 is too much for 3 iterations, fits again when they
// become 5, and is too much once more at 2, until the progress drops to 1.
TEST_F(NMAggregateItemTest, ProgressBeyondTheIterationsTurnsTheBackgroundOff)
{
    inner->updateNumIterations(3);
    inner->slotProgress(3);
    EXPECT_TRUE(inner->isActive());
    inner->slotProgress(4);
    EXPECT_FALSE(inner->isActive());
    inner->updateNumIterations(5);
    EXPECT_TRUE(inner->isActive());
    inner->updateNumIterations(2);
    EXPECT_FALSE(inner->isActive());
    inner->slotProgress(1);
    EXPECT_TRUE(inner->isActive());
}

TEST_F(NMAggregateItemTest, CollapsingHidesOnlyTheDirectMembers)
{
    outer->collapse(true);
    EXPECT_TRUE(outer->isCollapsed());
    EXPECT_EQ(a->scene(), nullptr);
    EXPECT_EQ(inner->scene(), nullptr);
    EXPECT_EQ(outer->scene(), &scene);
    // Folding empties childItems(), while getModelChildren() still lists the members. Code that
    // has to reach them in a folded group must use the latter.
    EXPECT_TRUE(outer->childItems().isEmpty());
    EXPECT_EQ(outer->getModelChildren(), (QList<QGraphicsItem*>{a, inner}));

    // the nested group keeps its own members and its collapsed host as model parent
    EXPECT_FALSE(inner->isCollapsed());
    EXPECT_EQ(inner->childItems(), (QList<QGraphicsItem*>{b, c}));
    EXPECT_EQ(inner->getModelParent(), outer);
    EXPECT_EQ(a->getModelParent(), outer);
    EXPECT_EQ(b->getModelParent(), inner);

    // the collapsed box is the icon with its margins
    EXPECT_EQ(outer->iconRect(), QRectF(-32, -32, 64, 64));
    EXPECT_EQ(outer->boundingRect().height(), 64 + 50 + 43);
    // The search goes down into nested groups, even when folded, and distinguishes upper and lower
    // case.
    EXPECT_TRUE(outer->containsComponent(QStringLiteral("B")));
    EXPECT_TRUE(outer->containsComponent(QStringLiteral("Inner")));
    EXPECT_FALSE(outer->containsComponent(QStringLiteral("b")));

    QList<QGraphicsItem*> offspring;
    outer->getAllModelOffSprings(offspring);
    // The group itself is not part of its offspring, and a nested group comes before its own
    // members.
    EXPECT_EQ(offspring, (QList<QGraphicsItem*>{a, inner, b, c}));
}

TEST_F(NMAggregateItemTest, UnfoldingRestoresEveryPositionEvenAfterRepeatedCycles)
{
    const QList<QPointF> before = scenePositions();
    // Taken before the first fold, as a folded group has no child items to measure, and mapped
    // because the rectangle is in the group's own coordinates.
    const QPointF membersCentre = outer->mapToScene(outer->childrenBoundingRect().center());
    for (int cycle = 0; cycle < 3; ++cycle)
    {
        outer->collapse(true);
        // the icon stands where the members' centre was
        EXPECT_NEAR(outer->scenePos().x(), membersCentre.x(), 1e-6);
        EXPECT_NEAR(outer->scenePos().y(), membersCentre.y(), 1e-6);
        outer->collapse(false);
        EXPECT_FALSE(outer->isCollapsed());
        // Each cycle is compared with the very first positions, so small shifts that add up would
        // be noticed.
        expectSamePositions(scenePositions(), before);
    }
    EXPECT_EQ(a->scene(), &scene);
    EXPECT_EQ(a->parentItem(), outer);
    EXPECT_EQ(inner->parentItem(), outer);
    EXPECT_EQ(inner->getModelParent(), outer);
}

TEST_F(NMAggregateItemTest, NestedCollapsedGroupsUnfoldInAnyOrder)
{
    const QList<QPointF> before = scenePositions();
    inner->collapse(true);
    outer->collapse(true);

    // The result comes back through the argument. It is left untouched when there is no folded
    // ancestor, as for outer below, so a caller should set it beforehand.
    NMAggregateComponentItem* eldest = nullptr;
    inner->getEldestCollapsedAncestor(eldest);
    EXPECT_EQ(eldest, outer);
    NMAggregateComponentItem* untouched = inner;
    outer->getEldestCollapsedAncestor(untouched);
    EXPECT_EQ(untouched, inner);
    QList<NMAggregateComponentItem*> ancestors;
    inner->getAncestors(ancestors);
    EXPECT_EQ(ancestors, (QList<NMAggregateComponentItem*>{outer}));

    // The group folded last is opened first here: inner returns to the scene still folded, and its
    // members stay off the scene until it is opened itself.
    outer->collapse(false);
    EXPECT_TRUE(inner->isCollapsed());
    EXPECT_EQ(inner->scene(), &scene);
    EXPECT_EQ(b->scene(), nullptr);
    inner->collapse(false);
    expectSamePositions(scenePositions(), before);
}

TEST_F(NMAggregateItemTest, RelocatingMovesTheBoxCentreAndKeepsTheArrangement)
{
    const QPointF offset = c->scenePos() - b->scenePos();
    // The target is the centre of the whole box, not of the members. With margins of 50 above and
    // 43 below, the members' centre ends up 3.5 lower.
    inner->relocate(QPointF(-300, 500));
    EXPECT_NEAR(inner->sceneBoundingRect().center().x(), -300, 1e-6);
    EXPECT_NEAR(inner->sceneBoundingRect().center().y(), 500, 1e-6);
    EXPECT_NEAR((c->scenePos() - b->scenePos()).x(), offset.x(), 1e-6);
    EXPECT_NEAR((c->scenePos() - b->scenePos()).y(), offset.y(), 1e-6);
}

TEST(NMAggregateItem, LabelsAreMembersButNoComponents)
{
    NMModelScene scene;
    // The text equals a possible component name on purpose: the label folds and unfolds with the
    // group, but a search for components must not find it.
    auto* label = new QGraphicsTextItem(QStringLiteral("B"));
    scene.addItem(label);
    NMAggregateComponentItem* group = addGroup(&scene, QStringLiteral("G"), {label});
    EXPECT_FALSE(group->containsComponent(QStringLiteral("B")));
    group->collapse(true);
    EXPECT_EQ(label->scene(), nullptr);
    group->collapse(false);
    EXPECT_EQ(label->scene(), &scene);
}
