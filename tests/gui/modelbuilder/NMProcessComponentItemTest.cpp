/*
 * Paints process items straight into images, without a scene, and compares the pixels with
 * reference images or with earlier renderings of an item. The helpers render() and expectedIcon()
 * must use the same area, background and render hints, as differingPixels() compares position by
 * position. On these rest the tests of the icon, the number, the glow and the progress text, which
 * follow the state set through the item's setters and reports. The remaining tests check geometry
 * and the item's lists of input and output links directly.
 */
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QStyleOptionGraphicsItem>

#include <gtest/gtest.h>

#include "NMComponentLinkItem.h"
#include "NMProcessComponentItem.h"

namespace
{
/** What \a item paints in the \a area of its own coordinates, on white. */
QImage render(NMProcessComponentItem& item, const QRectF& area)
{
    // The image is as large as the area, so one item unit becomes one pixel.
    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // Moves the area's top left corner to pixel (0, 0). With kIconArea, the item's point (-28,
    // -22) lands there, and whatever is painted outside the area is cut off.
    painter.translate(-area.topLeft());
    QStyleOptionGraphicsItem option;
    item.paint(&painter, &option, nullptr);
    return image;
}

/** The resource image \a icon fitted, whole and centred, into the item's icon box, seen
 *  through \a area. */
QImage expectedIcon(const QString& icon, const QRectF& area)
{
    const QPixmap pix(icon);
    // The fitted icon is first centred on a transparent square, so that an icon that is not square
    // keeps its proportions. One that fits as 64 by 48 is drawn at y = (64 - 48) / 2 = 8.
    QPixmap square(64, 64);
    square.fill(Qt::transparent);
    const QPixmap fitted = pix.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    QPainter squarePainter(&square);
    squarePainter.drawPixmap((64 - fitted.width()) / 2, (64 - fitted.height()) / 2, fitted);
    // Painting on the pixmap must end before the pixmap is itself drawn by another painter.
    squarePainter.end();

    QImage image(area.size().toSize(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // These are the hints render() sets. Other hints would smooth the scaled icon differently and
    // show up as differing pixels.
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    painter.translate(-area.topLeft());
    // The box spans x from -30 to 20 and y from -26 to 24, so kIconArea lies wholly inside it and
    // sees none of its edges.
    painter.drawPixmap(QRect(-30, -26, 50, 50), square);
    return image;
}

/** Pixels whose colour differs by more than a few units in a channel. */
int differingPixels(const QImage& a, const QImage& b)
{
    // The loops run over the size of a, so b must be at least as large. The callers pass images of
    // the same area.
    int n = 0;
    for (int y = 0; y < a.height(); ++y)
    {
        for (int x = 0; x < a.width(); ++x)
        {
            const QColor ca = a.pixelColor(x, y);
            const QColor cb = b.pixelColor(x, y);
            // A difference of 3 in a channel still counts as equal, 4 does not. A pixel adds one
            // to the count however many of its channels differ, and alpha is not compared.
            if (qAbs(ca.red() - cb.red()) > 3 || qAbs(ca.green() - cb.green()) > 3 || qAbs(ca.blue() - cb.blue()) > 3)
            {
                ++n;
            }
        }
    }
    return n;
}

// the inner part of the icon box, clear of the time level and number texts above it
const QRectF kIconArea(-28, -22, 46, 44);
} // namespace

// ---------------------------------------------------------------------------------------------
// the icon follows the kind named in the title

struct IconCase
{
    const char* title;
    const char* icon;
};

// GoogleTest finds this overload by the argument's type and names a failing case by its title
// instead of dumping its bytes.
void PrintTo(const IconCase& c, std::ostream* os)
{
    *os << c.title;
}

class NMProcessItemIcons : public ::testing::TestWithParam<IconCase>
{
};

TEST_P(NMProcessItemIcons, FirstKindInTheTitleChoosesTheIcon)
{
    const IconCase& c = GetParam();
    NMProcessComponentItem item(nullptr, nullptr);
    item.setTitle(QLatin1String(c.title));
    EXPECT_EQ(differingPixels(render(item, kIconArea), expectedIcon(QLatin1String(c.icon), kIconArea)), 0);
    // the other icons look different, so a match is no accident
    if (QLatin1String(c.icon) != QLatin1String(":model-icon.png"))
    {
        // The area has 46 * 44 = 2024 pixels, so more than 100 differing ones is about a twentieth
        // of it. The model icon itself is left out, as it would be compared with itself.
        EXPECT_GT(differingPixels(render(item, kIconArea), expectedIcon(QStringLiteral(":model-icon.png"), kIconArea)),
                  100);
    }
}

// The titles show that a kind is found inside a longer name and whatever its case, as with
// "imagewriter". "SQLBMIModel" contains two known kinds and must get the BMI icon although "SQL"
// stands first in the title. The titles also serve as test names, so they must be unique and made
// of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Titles, NMProcessItemIcons,
                         ::testing::Values(IconCase{"MyImageReader2", ":image-read.png"},
                                           IconCase{"imagewriter", ":image-write.png"},
                                           IconCase{"TableReader1", ":table-read.png"},
                                           IconCase{"DataBufferReference1", ":image_layer.png"},
                                           IconCase{"sqlStep", ":SQLite_Logo_4.png"},
                                           IconCase{"SQLBMIModel", ":bmi-model.png"},
                                           IconCase{"MapKernelScript2", ":model-icon.png"}),
                         [](const ::testing::TestParamInfo<IconCase>& info) { return std::string(info.param.title); });

TEST(NMProcessItem, EmptyTitleKeepsTheTitleButShowsTheModelIcon)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setTitle(QStringLiteral("ImageReader"));
    // After this call title and icon no longer agree: the old title stays, while the icon falls
    // back to the model icon.
    item.setTitle(QString());
    EXPECT_EQ(item.getTitle(), "ImageReader");
    EXPECT_EQ(differingPixels(render(item, kIconArea), expectedIcon(QStringLiteral(":model-icon.png"), kIconArea)), 0);
}

TEST(NMProcessItem, DataBufferFlagChoosesTheLayerIcon)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setIsDataBufferItem(true);
    EXPECT_TRUE(item.getIsDataBufferItem());
    EXPECT_EQ(differingPixels(render(item, kIconArea), expectedIcon(QStringLiteral(":image_layer.png"), kIconArea)), 0);
    // Clearing the flag must bring back the model icon, so the layer icon does not stick to an
    // item that once was a data buffer.
    item.setIsDataBufferItem(false);
    EXPECT_EQ(differingPixels(render(item, kIconArea), expectedIcon(QStringLiteral(":model-icon.png"), kIconArea)), 0);
}

// ---------------------------------------------------------------------------------------------
// the description under the icon

TEST(NMProcessItem, LongDescriptionsWrapAt150UnitsAndGrowDownwards)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setDescription(QStringLiteral("Reader"));
    // The one-line box is the reference for the wrapped one: its top must stay where it is, and
    // only the bottom may move.
    const QRectF oneLine = item.boundingRect();
    EXPECT_LT(oneLine.width(), 150);

    item.setDescription(QStringLiteral("the smoothed elevation of the whole catchment, resampled to thirty metres "
                                       "and clipped to the study area"));
    const QRectF wrapped = item.boundingRect();
    EXPECT_LE(wrapped.width(), 150.0);
    // The lower limit shows that the text fills the permitted width before it breaks, rather than
    // wrapping much earlier.
    EXPECT_GT(wrapped.width(), 140.0);
    // The growth asked for next is twice the height of a single text line, taken from the one-line
    // box. Were that box to end at 54.5, a line would count as 54.5 - 32 - 7.5 = 15, and the
    // wrapped box would have to end below 84.5.
    EXPECT_DOUBLE_EQ(wrapped.top(), oneLine.top());
    // at least three lines of text below the icon
    EXPECT_GT(wrapped.bottom() - oneLine.bottom(), 2 * (oneLine.bottom() - 32 - 7.5));
    // the outline for the arrows follows the description's box
    EXPECT_DOUBLE_EQ(item.getShapeAsPolygon().boundingRect().bottom(), wrapped.bottom());
}

TEST(NMProcessItem, ANameNumberShowsOnlyAboveZero)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setTitle(QStringLiteral("MapKernelScript2"));
    // the top right corner of the icon frame, where the number stands
    const QRectF corner(-5, -41, 36, 15);
    // Taken before any number is set, this image stands for an item without one. Setting 0 later
    // must give the same picture again.
    const QImage none = render(item, corner);
    item.setTypeID(3);
    const QImage three = render(item, corner);
    EXPECT_GT(differingPixels(none, three), 10);
    item.setTypeID(0);
    EXPECT_EQ(differingPixels(none, render(item, corner)), 0);
}

// ---------------------------------------------------------------------------------------------
// running state

TEST(NMProcessItem, OnlyItsOwnNameStartsAndStopsTheGlow)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setTitle(QStringLiteral("MapKernelScript2"));
    const QRectF frame(-42, -42, 74, 74);
    // Serves as reference twice: the glow must differ from it, and the stopped item must match it
    // again.
    const QImage idle = render(item, frame);

    // A report that names another component must leave the item idle. The stop report further down
    // is tried with a foreign name in the same way.
    item.reportExecutionStarted(QStringLiteral("ImageReader"));
    EXPECT_FALSE(item.isExecuting());
    item.reportExecutionStarted(QStringLiteral("MapKernelScript2"));
    EXPECT_TRUE(item.isExecuting());
    const QImage glowing = render(item, frame);
    // the frame turns dark red, and the glow reddens towards the frame's corner
    const QColor frameLine = glowing.pixelColor(1, 1);
    EXPECT_GT(frameLine.red(), frameLine.green() + 80);
    const QColor glowCorner = glowing.pixelColor(4, 4);
    EXPECT_GT(glowCorner.red(), glowCorner.green() + 25);
    // The same pixel is white on the idle item, so the red found there comes from the glow and not
    // from the item's normal painting.
    EXPECT_EQ(idle.pixelColor(4, 4), QColor(Qt::white));
    // The frame area holds 74 * 74 = 5476 pixels, so the glow must change roughly a tenth of them
    // or more.
    EXPECT_GT(differingPixels(idle, glowing), 500);

    item.reportExecutionStopped(QStringLiteral("ImageReader"));
    EXPECT_TRUE(item.isExecuting());
    item.reportExecutionStopped(QStringLiteral("MapKernelScript2"));
    EXPECT_FALSE(item.isExecuting());
    EXPECT_EQ(differingPixels(idle, render(item, frame)), 0);
}

TEST(NMProcessItem, ProgressShowsOnlyWhileRunning)
{
    NMProcessComponentItem item(nullptr, nullptr);
    item.setTitle(QStringLiteral("MapKernelScript2"));
    item.reportExecutionStarted(QStringLiteral("MapKernelScript2"));
    // where the percentage stands, right of the time level
    const QRectF box(-8, -41, 30, 15);
    // Taken when the item already runs, so the glow is in both images and the difference is down
    // to the percentage alone.
    const QImage noProgress = render(item, box);
    item.updateProgress(45.3F);
    EXPECT_FLOAT_EQ(item.getProgress(), 45.3F);
    EXPECT_GT(differingPixels(noProgress, render(item, box)), 10);

    item.reportExecutionStopped(QStringLiteral("MapKernelScript2"));
    // A second item that never ran gives the reference. The stopped item must look like it, so
    // neither percentage nor glow may remain in the box.
    NMProcessComponentItem idle(nullptr, nullptr);
    idle.setTitle(QStringLiteral("MapKernelScript2"));
    EXPECT_EQ(differingPixels(render(idle, box), render(item, box)), 0);
}

// ---------------------------------------------------------------------------------------------
// the lists of links that end and start at an item

TEST(NMProcessItem, LinkListsAppendOutsideTheListAndReplaceInside)
{
    NMProcessComponentItem a(nullptr, nullptr);
    NMProcessComponentItem b(nullptr, nullptr);
    NMProcessComponentItem c(nullptr, nullptr);
    NMProcessComponentItem target(nullptr, nullptr);
    a.setTitle(QStringLiteral("A"));
    b.setTitle(QStringLiteral("B"));
    c.setTitle(QStringLiteral("C"));
    target.setTitle(QStringLiteral("T"));
    // The links point to the items above. Being declared later, they are destroyed first and do
    // not outlive their ends.
    NMComponentLinkItem fromA(&a, &target);
    NMComponentLinkItem fromB(&b, &target);
    NMComponentLinkItem fromC(&c, &target);

    // Index -1 lies outside the empty list and appends. Index 1 lies outside too, since the list
    // then holds one link at index 0. The null link is ignored although its index 0 is valid.
    target.addInputLink(-1, &fromA);
    target.addInputLink(1, &fromB);
    target.addInputLink(0, nullptr);
    ASSERT_EQ(target.getInputLinks(), (QList<NMComponentLinkItem*>{&fromA, &fromB}));
    // Index 0 is now taken, so fromC replaces fromA there and nothing shifts. Index 7 is past the
    // end of two links and appends without leaving a gap.
    target.addInputLink(0, &fromC);
    EXPECT_EQ(target.getInputLinks(), (QList<NMComponentLinkItem*>{&fromC, &fromB}));
    target.addInputLink(7, &fromA);
    EXPECT_EQ(target.getInputLinks(), (QList<NMComponentLinkItem*>{&fromC, &fromB, &fromA}));

    // Input links are looked up by the title of the item they come from, with case respected. The
    // list is now C, B, A, so "B" is at 1, and index 2 leads back to "A".
    EXPECT_EQ(target.getInputLinkIndex(QStringLiteral("B")), 1);
    EXPECT_EQ(target.getInputLinkIndex(QStringLiteral("b")), -1);
    EXPECT_EQ(target.identifyInputLink(2), "A");
    EXPECT_EQ(target.identifyInputLink(3), "");
    EXPECT_EQ(target.identifyInputLink(-1), "");

    // A second link between the same two items. The lookup by title returns the first match, 0,
    // while index 1 still names the target.
    NMComponentLinkItem again(&a, &target);
    a.addOutputLink(-1, &fromA);
    a.addOutputLink(-1, &again);
    EXPECT_EQ(a.getOutputLinkIndex(QStringLiteral("T")), 0);
    EXPECT_EQ(a.getOutputLinkIndex(QStringLiteral("X")), -1);
    EXPECT_EQ(a.identifyOutputLink(1), "T");

    // a link listed as input is taken from the inputs only
    target.addOutputLink(-1, &fromB);
    // fromB is in both lists at this point. The first call takes it from the inputs and leaves the
    // output entry, and the second call then removes that one.
    target.removeLink(&fromB);
    EXPECT_EQ(target.getInputLinks(), (QList<NMComponentLinkItem*>{&fromC, &fromA}));
    EXPECT_EQ(target.getOutputLinks(), (QList<NMComponentLinkItem*>{&fromB}));
    target.removeLink(&fromB);
    EXPECT_TRUE(target.getOutputLinks().isEmpty());
}
