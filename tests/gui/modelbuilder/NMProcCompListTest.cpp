// The component palette: its kinds, and the drag of a kind as the model canvas reads it.
#include <memory>

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

#include "NMDialogTestSupport.h"
#include "NMProcCompList.h"

// A fatal assertion in SetUp keeps the test body from running, so the tests can rely on a palette
// that is already laid out and exposed when they ask for item rectangles.
class NMProcCompListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        palette = std::make_unique<NMProcCompList>();
        // The height leaves free space under the last row. The drag test needs a point there that
        // still lies inside the viewport.
        palette->resize(200, 700);
        palette->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(palette.get()));
    }

    QStringList kinds() const
    {
        QStringList all;
        for (int i = 0; i < palette->count(); ++i)
        {
            all << palette->item(i)->text();
        }
        return all;
    }

    /** A press at \a pos and one move with the button held, as the window system sends them. */
    void pressAndMove(const QPoint& pos)
    {
        // An item view takes its mouse input through the viewport, and visualItemRect() answers in
        // the same coordinates, so pos fits both.
        QWidget* vp = palette->viewport();
        QMouseEvent press(QEvent::MouseButtonPress, pos, vp->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(vp, &press);
        // One pixel each way is less than Qt's default start distance for drags, yet the drag test
        // expects a drag from this single move.
        const QPoint to = pos + QPoint(1, 1);
        // A move has no button of its own, hence NoButton. The held left button stands in the
        // argument after it.
        QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
    }

    std::unique_ptr<NMProcCompList> palette;
    nmdesktoptest::NMScriptedDialogs dialogs;
};

TEST_F(NMProcCompListTest, ListsTheBuiltInKindsSortedWithoutIcons)
{
    const QStringList all = kinds();
    ASSERT_EQ(all.size(), 28);
    EXPECT_EQ(all.first(), QStringLiteral("BMIModel"));
    EXPECT_EQ(all.last(), QStringLiteral("UniqueCombination"));
    for (int i = 1; i < all.size(); ++i)
    {
        // The strict comparison rules out duplicates as well as a wrong order.
        EXPECT_LT(all.at(i - 1), all.at(i));
    }
    for (const char* kind : {"DataBuffer", "DataBufferReference", "ParameterTable", "TextLabel", "ImageReader",
                             "MapKernelScript2", "ImageWriter", "Image2Table", "CubeSliceToImage2D"})
    {
        EXPECT_TRUE(all.contains(QLatin1String(kind))) << kind;
    }
    for (int i = 0; i < palette->count(); ++i)
    {
        EXPECT_TRUE(palette->item(i)->icon().isNull()) << i;
    }
}

TEST_F(NMProcCompListTest, ADragCarriesTheKindUnderThePressAndAClickSelectsNothing)
{
    const int row = kinds().indexOf(QStringLiteral("MapKernelScript2"));
    ASSERT_GE(row, 0);
    const QPoint onItem = palette->visualItemRect(palette->item(row)).center();
    const QPoint belowAll = palette->visualItemRect(palette->item(palette->count() - 1)).bottomLeft() + QPoint(5, 20);
    ASSERT_LT(belowAll.y(), palette->viewport()->height());

    pressAndMove(onItem);
    pressAndMove(belowAll);
    // The press below the last row starts a drag too. Its text is the bare prefix with no kind
    // after the colon.
    ASSERT_EQ(dialogs.drags.size(), 2);
    EXPECT_EQ(dialogs.drags.at(0).text, QStringLiteral("_NMProcCompList_:MapKernelScript2"));
    EXPECT_EQ(dialogs.drags.at(0).supported, Qt::DropActions(Qt::CopyAction));
    EXPECT_EQ(dialogs.drags.at(0).defaultAction, Qt::CopyAction);
    EXPECT_EQ(dialogs.drags.at(1).text, QStringLiteral("_NMProcCompList_:"));

    // The click goes to the same point that started a drag above, so an empty selection is not due
    // to missing the item.
    QTest::mouseClick(palette->viewport(), Qt::LeftButton, Qt::NoModifier, onItem);
    EXPECT_TRUE(palette->selectedItems().isEmpty());
}
