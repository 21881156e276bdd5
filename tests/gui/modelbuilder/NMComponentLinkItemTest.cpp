/*
 * Paints single link items straight into an image and checks both the pixels and the outline the
 * link reports as its shape. Painting is what works out that outline, so a test has to call
 * paintLink() after each change before it looks at shape(). The fixture puts two items 300 apart
 * on one line, which makes the ends of the arrow easy to calculate. Later tests hide one or both
 * ends in collapsed groups and expect the arrow to stop at the visible icon or to disappear.
 */
#include <QImage>
#include <QPainter>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"

using nmcanvastest::addGroup;
using nmcanvastest::addLink;
using nmcanvastest::addProcessItem;

namespace
{
/** The scene area the links of these tests lie in. */
const QRectF kArea(-100, -300, 800, 700);

/** What \a link paints over the test area, on white; scene and link coordinates agree. */
QImage paintLink(NMComponentLinkItem* link)
{
    QImage image(kArea.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Moves the area's corner to the image's origin, so scene point (0, 0) lands on pixel (100,
    // 300).
    painter.translate(-kArea.topLeft());
    QStyleOptionGraphicsItem option;
    link->paint(&painter, &option, nullptr);
    return image;
}

QColor pixelAt(const QImage& image, const QPointF& scenePos)
{
    // The same shift as in paintLink(): scene point (150, 0) is read at pixel (250, 300).
    return image.pixelColor((scenePos - kArea.topLeft()).toPoint());
}

class NMLinkItemTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        a = addProcessItem(&scene, QStringLiteral("A"), QPointF(0, 0));
        b = addProcessItem(&scene, QStringLiteral("B"), QPointF(300, 0));
    }

    NMModelScene scene;
    NMProcessComponentItem* a = nullptr;
    NMProcessComponentItem* b = nullptr;
};
} // namespace

TEST_F(NMLinkItemTest, TheArrowRunsFromOutlineToOutline)
{
    NMComponentLinkItem* link = addLink(&scene, a, b);
    EXPECT_EQ(link->type(), NMComponentLinkItem::Type);
    // There is no outline before the first paint.
    EXPECT_TRUE(link->shape().isEmpty());
    paintLink(link);
    // the icon frames span -42 to 32 around each item's origin
    const QRectF drawn = link->shape().boundingRect();
    // The arrow leaves A's frame at 0 + 32 and meets B's at 300 - 42 = 258.
    EXPECT_NEAR(drawn.left(), 32, 0.5);
    EXPECT_NEAR(drawn.right(), 258, 0.5);
    EXPECT_NEAR(drawn.height(), 10, 0.5);
    EXPECT_TRUE(link->boundingRect().contains(drawn));

    // moving an end moves the arrow at the next paint
    b->setPos(300, 100);
    paintLink(link);
    EXPECT_GT(link->shape().boundingRect().bottom(), 60);
}

TEST_F(NMLinkItemTest, OverlappingItemsGetNoArrowAndKeepTheLastOutline)
{
    NMComponentLinkItem* link = addLink(&scene, a, b);
    // B's frame now starts at 40 - 42 = -2, left of A's right edge at 32, so there is no room for
    // an arrow.
    b->setPos(40, 10);
    paintLink(link);
    EXPECT_TRUE(link->shape().isEmpty());

    b->setPos(300, 0);
    paintLink(link);
    const QPainterPath last = link->shape();
    b->setPos(40, 10);
    const QImage overlapping = paintLink(link);
    // The shape keeps the outline of the last arrow drawn, though nothing is painted any more.
    EXPECT_EQ(link->shape(), last);
    EXPECT_EQ(pixelAt(overlapping, QPointF(150, 0)), QColor(Qt::white));
}

TEST_F(NMLinkItemTest, DynamicLinksAreDashedWithAnOpenHead)
{
    NMComponentLinkItem* link = addLink(&scene, a, b);
    // Counts light pixels on the line between the items, from 40 to 239, which stays clear of both
    // frames and of the arrow head.
    const auto gapsAlongTheShaft = [](const QImage& image) {
        int gaps = 0;
        for (int x = 40; x < 240; ++x)
        {
            gaps += pixelAt(image, QPointF(x, 0)).lightness() > 200 ? 1 : 0;
        }
        return gaps;
    };
    const QColor grey(80, 80, 80);

    const QImage solid = paintLink(link);
    EXPECT_EQ(gapsAlongTheShaft(solid), 0);
    // This point lies inside the head, just short of its tip at 258: grey when the head is filled,
    // white when it is open.
    EXPECT_EQ(pixelAt(solid, QPointF(252, 0)), grey);

    link->setIsDynamic(true);
    EXPECT_TRUE(link->getIsDynamic());
    const QImage dashed = paintLink(link);
    // dashes of 4 and gaps of 2 pen widths, the square caps narrowing the gaps to one
    EXPECT_GT(gapsAlongTheShaft(dashed), 20);
    EXPECT_EQ(pixelAt(dashed, QPointF(252, 0)), QColor(Qt::white));

    link->setIsDynamic(false);
    EXPECT_EQ(paintLink(link), solid);
}

// ---------------------------------------------------------------------------------------------
// ends hidden in collapsed groups

struct CollapsedEndCase
{
    const char* label;
    bool intoGroup;
};

// Lets GoogleTest print the label of a case in its messages instead of the bytes of the struct.
void PrintTo(const CollapsedEndCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMLinkToCollapsedGroup : public NMLinkItemTest, public ::testing::WithParamInterface<CollapsedEndCase>
{
};

TEST_P(NMLinkToCollapsedGroup, TheArrowEndsAtTheOutermostCollapsedIcon)
{
    // B and C sit in Inner, which sits in Outer, right of A
    b->setPos(400, -60);
    NMProcessComponentItem* c = addProcessItem(&scene, QStringLiteral("C"), QPointF(450, 60));
    NMAggregateComponentItem* inner = addGroup(&scene, QStringLiteral("Inner"), {b, c});
    NMAggregateComponentItem* outer = addGroup(&scene, QStringLiteral("Outer"), {inner});
    NMComponentLinkItem* link = GetParam().intoGroup ? addLink(&scene, a, b) : addLink(&scene, b, a);
    // With both groups collapsed B is hidden two levels deep, so the link has to look past Inner's
    // icon to Outer's.
    inner->collapse(true);
    outer->collapse(true);

    const QRectF icon = outer->mapRectToScene(outer->iconRect());
    const QRectF bounds = link->boundingRect();
    EXPECT_TRUE(bounds.contains(icon));
    EXPECT_NEAR(bounds.right(), icon.right(), 1e-6);

    paintLink(link);
    const QRectF drawn = link->shape().boundingRect();
    ASSERT_FALSE(drawn.isEmpty());
    // the end on the group's side lies on the outer icon's left edge
    EXPECT_NEAR(drawn.right(), icon.left(), 0.5);
    EXPECT_NEAR(drawn.left(), 32, 0.5);
}

INSTANTIATE_TEST_SUITE_P(Directions, NMLinkToCollapsedGroup,
                         ::testing::Values(CollapsedEndCase{"IntoTheGroup", true},
                                           CollapsedEndCase{"OutOfTheGroup", false}),
                         [](const ::testing::TestParamInfo<CollapsedEndCase>& info) {
                             // Test names may hold only letters, digits and underscores, which is
                             // why the labels have no blanks.
                             return std::string(info.param.label);
                         });

// Both ends fall on the same icon, which leaves nothing to draw between them.
TEST_F(NMLinkItemTest, NoArrowInsideOneCollapsedGroup)
{
    NMAggregateComponentItem* group = addGroup(&scene, QStringLiteral("G"), {a, b});
    NMComponentLinkItem* link = addLink(&scene, a, b);
    group->collapse(true);
    const QImage image = paintLink(link);
    EXPECT_TRUE(link->shape().isEmpty());
    EXPECT_EQ(pixelAt(image, QPointF(150, 0)), QColor(Qt::white));

    // unfolded, the arrow is back
    group->collapse(false);
    paintLink(link);
    EXPECT_FALSE(link->shape().isEmpty());
}

TEST_F(NMLinkItemTest, EndsAreReplacedOnlyByItems)
{
    NMComponentLinkItem link(a, b);
    NMProcessComponentItem* c = addProcessItem(&scene, QStringLiteral("C"), QPointF(0, 300));
    // Null is ignored, so a link keeps both of its ends; only another item replaces one.
    link.setSourceItem(nullptr);
    link.setTargetItem(nullptr);
    EXPECT_EQ(link.sourceItem(), a);
    EXPECT_EQ(link.targetItem(), b);
    link.setTargetItem(c);
    EXPECT_EQ(link.targetItem(), c);
}
