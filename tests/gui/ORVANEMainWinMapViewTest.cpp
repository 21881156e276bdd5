/*
 * Drives a real main window through simulated clicks, tool actions and scripted dialogs, and
 * checks what the map view reports back. Clicks go in as map coordinates and come out as the
 * header of the picked record or as rows of the layer's selection, so the tests cover the whole
 * path from mouse to attribute table. Within a test the clicks build on each other, because the
 * selection carries over from one to the next.
 */
#include <algorithm>

#include <QAction>
#include <QImage>
#include <QInputDialog>
#include <QToolBar>

#include "NMGlobalHelper.h"
#include "NMLogWidget.h"
#include "NMMapViewTestSupport.h"
#include "NMVtkInteractorStyleImage.h"

using nmdesktoptest::MapViewTest;
using nmdesktoptest::NMScriptedDialogs;

namespace
{

TEST_F(MapViewTest, AClickPicksThePolygonAroundItHolesIncluded)
{
    // The point 5, 5 expects the same record as 2, 2: a click in a polygon's hole still picks that
    // polygon. An empty header stands for a click that hits no polygon.
    addPolygons();
    struct Case
    {
        double x, y;
        const char* header;
    };
    // the diamond's left and right vertices lie on y = 5: a ray through them counts once
    const Case cases[] = {{2, 2, "Attributes (0)"}, {5, 5, "Attributes (0)"}, {13, 5, "Attributes (2)"},
                          {11, 5, ""},              {21, 5, ""},              {16, 9.5, ""}};
    for (const Case& c : cases)
    {
        clickAt(c.x, c.y);
        EXPECT_EQ(pickedHeader(), c.header) << c.x << ", " << c.y;
    }
}

TEST_F(MapViewTest, ControlClickTogglesTheSelection)
{
    NMVectorLayer* layer = addPolygons();
    clickAt(2, 2, true);
    // A selected row contributes one index per column, so dividing by the column count gives the
    // number of selected records.
    EXPECT_EQ(layer->getSelection().indexes().size() / layer->getTable()->columnCount(), 1);
    clickAt(13, 5, true);
    EXPECT_EQ(layer->getSelection().indexes().size() / layer->getTable()->columnCount(), 2);
    // The second control-click on the first polygon takes only that one out again, and the record
    // picked at 13, 5 stays selected.
    clickAt(2, 2, true);
    EXPECT_EQ(layer->getSelection().indexes().size() / layer->getTable()->columnCount(), 1);
    EXPECT_EQ(pickedHeader(), "") << "a selection shows no record";
}

TEST_F(MapViewTest, AClickOnARasterPicksTheRecordOfThePixelsClass)
{
    NMImageLayer* layer = addClasses();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    struct Case
    {
        double x, y;
        const char* header;
    };
    // The number in each header is the table row of the class under the click. The last point, 5,
    // 1, lies off the raster and must show nothing.
    const Case cases[] = {{0.5, 1.5, "Attributes (1)"}, {3.9, 1.9, "Attributes (2)"}, {1.5, 0.5, "Attributes (3)"},
                          {2.2, 0.1, "Attributes (0)"}, {5, 1, ""}};
    for (const Case& c : cases)
    {
        clickAt(c.x, c.y);
        EXPECT_EQ(pickedHeader(), c.header) << c.x << ", " << c.y;
    }
}

TEST_F(MapViewTest, ControlClickOnARasterTogglesAndAClickOffARasterClearsIt)
{
    NMImageLayer* layer = addClasses();
    ASSERT_NE(layer, nullptr);
    ASSERT_NE(layer->getTable(), nullptr);
    const int columns = layer->getTable()->columnCount();
    // Looks at column 0 so that each selected row is listed once, and sorts because list
    // comparison depends on order while the selection's order does not matter here.
    auto selectedRows = [&]() {
        QList<int> rows;
        for (const QModelIndex& index : layer->getSelection().indexes())
        {
            if (index.column() == 0)
            {
                rows << index.row();
            }
        }
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    clickAt(0.5, 1.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    clickAt(3.5, 0.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    // This cell differs from the first one clicked but has the same class, row 1, so the click
    // deselects that row and leaves row 0.
    clickAt(1.5, 1.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
    // Exactly one full row of indexes must remain. The lambda reads column 0 alone and would not
    // notice other columns left selected.
    EXPECT_EQ(layer->getSelection().indexes().size(), columns);
    clickAt(2.5, 1.5, true);
    clickAt(-1, 1, true);
    EXPECT_TRUE(selectedRows().isEmpty()) << "a click off a raster clears it";
    EXPECT_EQ(pickedHeader(), "");
}

TEST_F(MapViewTest, OneExclusiveToolAtATimeAndNoneMeansMulti)
{
    auto* bar = win->findChild<QToolBar*>(QStringLiteral("MainTools"));
    ASSERT_NE(bar, nullptr);
    auto tool = [bar](const char* name) { return bar->findChild<QAction*>(QString::fromLatin1(name)); };
    auto* style = NMVtkInteractorStyleImage::SafeDownCast(widget->interactor()->GetInteractorStyle());
    ASSERT_NE(style, nullptr);

    tool("zoomInAction")->setChecked(true);
    EXPECT_EQ(style->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_ZOOM_IN);
    // Tools are switched on one after the other without switching the previous one off, so it is
    // the window that has to release them.
    tool("selAction")->setChecked(true);
    tool("panAction")->setChecked(true);
    for (const char* other : {"zoomInAction", "zoomOutAction", "selAction", "linkAction"})
    {
        EXPECT_FALSE(tool(other)->isChecked()) << other;
    }
    EXPECT_EQ(style->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_PAN);
    tool("panAction")->setChecked(false);
    EXPECT_EQ(style->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
}

TEST_F(MapViewTest, TheMapIsSavedMagnifiedAndOnlyAsPngOrJpeg)
{
    addPolygons();
    win->getRenderWindow()->Render();
    const int* size = win->getRenderWindow()->GetSize();
    // The size is copied before saving, because GetSize returns a pointer to memory that the
    // render window owns.
    const QSize one(size[0], size[1]);
    QTemporaryDir dir;
    NMScriptedDialogs dialogs;
    // The input dialog asks for the magnification and gets 3, so a map of 400 x 300 would be saved
    // as 1200 x 900. Other dialogs are just accepted.
    dialogs.onExec = [](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setIntValue(3);
        }
        return int(QDialog::Accepted);
    };
    // The upper-case suffix checks that the format is recognised whatever its case.
    dialogs.fileAnswer = dir.filePath("map.PNG");
    win->saveMapAsImage();
    EXPECT_EQ(QImage(dialogs.fileAnswer).size(), one * 3);

    dialogs.fileAnswer = dir.filePath("map.tif");
    win->saveMapAsImage();
    EXPECT_FALSE(QFile::exists(dialogs.fileAnswer));
    EXPECT_TRUE(NMGlobalHelper::getLogWidget()->toPlainText().contains(
        "Save Map As Image File: Unsupported image format!"));
}

TEST_F(MapViewTest, ACancelledBackgroundColourKeepsTheCurrentOne)
{
    win->getBkgRenderer()->SetBackground(0.2, 0.4, 0.6);
    NMScriptedDialogs dialogs;
    // The scripted dialogs get no answer here, so the colour choice ends as cancelled and the
    // colour set above must survive.
    win->setMapBackgroundColour();
    double rgb[3];
    win->getBkgRenderer()->GetBackground(rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 0.2);
    EXPECT_DOUBLE_EQ(rgb[2], 0.6);
}

} // namespace
