/*
 * Drives the main window's map view with simulated clicks, drags, enter and leave events and
 * toolbar actions, then checks what the user would notice: the attribute panel's header, the
 * layer's selection, the camera's scale, the cursor, the interactor mode or the saved file. The
 * tests build on the fixture's window, add the layers they need and click in world coordinates
 * through its helpers. Where an action opens a modal dialog, an NMScriptedDialogs object must
 * exist before the action runs, since it supplies the answers.
 */
#include <algorithm>

#include <QAction>
#include <QGraphicsView>
#include <QImage>
#include <QInputDialog>
#include <QListWidget>
#include <QMimeData>
#include <QToolBar>
#include <QUrl>

#include "NMFieldToolTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLogWidget.h"
#include "NMModelViewWidget.h"
#include "NMMapViewTestSupport.h"
#include "NMVtkInteractorStyleImage.h"
#include "vtkCamera.h"

using nmdesktoptest::MapViewTest;
using nmdesktoptest::NMScriptedDialogs;
using nmdesktoptest::runTool;

namespace
{

/*! Sends \a type (an enter or leave) to \a widget. */
void cross(QWidget* widget, QEvent::Type type)
{
    // sendEvent delivers before it returns, so the event may live on the stack.
    QEvent event(type);
    QApplication::sendEvent(widget, &event);
}

/*! Drags \a file onto \a target and drops it there; whether the drag was taken (else the
 *  window system would never drop it). */
bool dropFile(QWidget* target, const QString& file)
{
    // The three events hold only a pointer to this data, so it has to outlive all of them.
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(file)});
    const QPoint at(target->width() / 2, target->height() / 2);
    // The enter comes first because Qt passes the later move and drop to the widget that accepted
    // it.
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
    QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    // The drop above is sent even if the drag was refused, so callers need this result to notice a
    // refusal.
    return enter.isAccepted() && move.isAccepted();
}

TEST_F(MapViewTest, AClickPicksThePolygonAroundItHolesIncluded)
{
    addPolygons();
    struct Case
    {
        double x, y;
        const char* header;
    };
    // the diamond's left and right vertices lie on y = 5: a ray through them counts once
    const Case cases[] = {{2, 2, "Attributes (0)"}, {5, 5, "Attributes (0)"}, {13, 5, "Attributes (2)"},
                          {11, 5, ""},              {21, 5, ""},              {16, 9.5, ""}};
    // An empty header means that no record was picked. At (11, 5) the click lies outside the
    // diamond but level with both vertices, where counting a vertex twice or not at all could turn
    // outside into inside.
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
    // The selection lists cells, not records. With n columns, two selected records give 2n
    // indexes, and 2n / n = 2.
    EXPECT_EQ(layer->getSelection().indexes().size() / layer->getTable()->columnCount(), 1);
    clickAt(13, 5, true);
    EXPECT_EQ(layer->getSelection().indexes().size() / layer->getTable()->columnCount(), 2);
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
    // The raster is 4 x 2 pixels of size 1 with row 0 on top. So (3.9, 1.9) falls in column 3, row
    // 0, and (2.2, 0.1) in column 2, row 1, while x = 5 lies beyond the right edge at 4.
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
    auto selectedRows = [&]() {
        QList<int> rows;
        for (const QModelIndex& index : layer->getSelection().indexes())
        {
            // A selected record contributes an index for each of its columns; taking column 0
            // alone lists it once.
            if (index.column() == 0)
            {
                rows << index.row();
            }
        }
        // Sorting makes the comparison independent of the order in which the records were clicked.
        std::sort(rows.begin(), rows.end());
        return rows;
    };
    clickAt(0.5, 1.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    clickAt(3.5, 0.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({0, 1}));
    // This is a different pixel from the first click but of the same class 1, so it takes record 1
    // out again: the toggle works on records, not on pixels.
    clickAt(1.5, 1.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
    EXPECT_EQ(layer->getSelection().indexes().size(), columns);
    // Selects another record first, so that the click at x = -1, left of the raster, has more than
    // one to clear.
    clickAt(2.5, 1.5, true);
    clickAt(-1, 1, true);
    EXPECT_TRUE(selectedRows().isEmpty()) << "a click off a raster clears it";
    EXPECT_EQ(pickedHeader(), "");
}

TEST_F(MapViewTest, ZoomToContentActsOnTheViewTheMouseLastEntered)
{
    addPolygons();
    win->showMapView(true);
    win->showModelView(true);
    auto* bar = win->findChild<QToolBar*>(QStringLiteral("MainTools"));
    ASSERT_NE(bar, nullptr);
    QAction* zoom = nullptr;
    for (QAction* action : bar->actions())
    {
        // Keeps the earlier match when the text differs, so zoom stays null only if no action has
        // this text.
        zoom = action->text() == QLatin1String("Zoom To Content") ? action : zoom;
    }
    ASSERT_NE(zoom, nullptr);
    auto* canvas = win->findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"))->findChild<QGraphicsView*>();
    ASSERT_NE(canvas, nullptr);
    vtkCamera* camera = win->getBkgRenderer()->GetActiveCamera();
    const double full = camera->GetParallelScale();

    // A tenth of the full scale makes a zoom of the map unmistakable, whichever view is meant to
    // react.
    camera->SetParallelScale(full / 10);
    cross(canvas->viewport(), QEvent::Enter);
    zoom->trigger();
    EXPECT_DOUBLE_EQ(camera->GetParallelScale(), full / 10) << "the canvas zooms, the map stays";

    cross(canvas->viewport(), QEvent::Leave);
    cross(widget, QEvent::Enter);
    zoom->trigger();
    // The scale is computed anew from the layers' extent, hence a relative tolerance instead of
    // equality.
    EXPECT_NEAR(camera->GetParallelScale(), full, full * 1e-9) << "the map shows all its layers";
    EXPECT_FALSE(bar->findChild<QAction*>(QStringLiteral("selAction"))->isEnabled());
}

TEST_F(MapViewTest, PanningPushesHandCursorsUntilTheMouseLeavesTheMap)
{
    auto* bar = win->findChild<QToolBar*>(QStringLiteral("MainTools"));
    ASSERT_NE(bar, nullptr);
    bar->findChild<QAction*>(QStringLiteral("panAction"))->setChecked(true);
    cross(widget, QEvent::Enter);
    const QPoint at(widget->width() / 2, widget->height() / 2);
    QTest::mousePress(widget, Qt::LeftButton, Qt::NoModifier, at);
    // Qt keeps override cursors on an application-wide stack and returns null when it is empty, so
    // this check must precede the dereference.
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::ClosedHandCursor);
    QTest::mouseRelease(widget, Qt::LeftButton, Qt::NoModifier, at);
    ASSERT_NE(QApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QApplication::overrideCursor()->shape(), Qt::OpenHandCursor);
    cross(widget, QEvent::Leave);
    // Null here proves that each pushed cursor was popped; one left over would cover the whole
    // application.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_F(MapViewTest, FilesDroppedOnTheMapOrTheTableListOpen)
{
    // a GeoTIFF as gdal_translate writes it, and a table of comma-separated values
    const QString tif = rasterDir.filePath(QStringLiteral("classes.tif"));
    ASSERT_TRUE(runTool(QStringLiteral("gdal_translate"), {"-q", "-of", "GTiff", writeClasses(), tif}));
    NMScriptedDialogs dialogs;
    // Answers No to any dialog that opening the files may raise, so the test does not wait for a
    // user.
    dialogs.onExec = [](QDialog*) { return int(QMessageBox::No); };
    EXPECT_TRUE(dropFile(widget, tif));
    ASSERT_EQ(list->getLayerCount(), 1);
    EXPECT_EQ(list->getLayer(0)->getFileName(), tif);

    const QString csv = rasterDir.filePath(QStringLiteral("plots.csv"));
    QFile table(csv);
    ASSERT_TRUE(table.open(QIODevice::WriteOnly));
    table.write("id,area\n1,2.5\n2,4\n");
    // Closing flushes the buffered text, so the drop finds the complete file.
    table.close();
    auto* tables = win->findChild<QWidget*>(QStringLiteral("tableListView"));
    ASSERT_NE(tables, nullptr);
    // The drop goes to the named child, while its parent is the list whose items are counted.
    auto* tableList = qobject_cast<QListWidget*>(tables->parentWidget());
    ASSERT_NE(tableList, nullptr);
    const int before = tableList->count();
    EXPECT_TRUE(dropFile(tables, csv));
    EXPECT_EQ(tableList->count(), before + 1);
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
    // Selecting and then panning without unchecking anything by hand shows that each newly checked
    // tool releases the previous one.
    tool("selAction")->setChecked(true);
    tool("panAction")->setChecked(true);
    for (const char* other : {"zoomInAction", "zoomOutAction", "selAction", "linkAction"})
    {
        EXPECT_FALSE(tool(other)->isChecked()) << other;
    }
    EXPECT_EQ(style->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_PAN);
    // The active tool can be switched off without choosing another, which leaves the multi mode.
    tool("panAction")->setChecked(false);
    EXPECT_EQ(style->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
}

TEST_F(MapViewTest, TheMapIsSavedMagnifiedAndOnlyAsPngOrJpeg)
{
    addPolygons();
    win->getRenderWindow()->Render();
    const int* size = win->getRenderWindow()->GetSize();
    // GetSize returns a pointer into the render window's own storage, so the numbers are copied
    // before saving can change them.
    const QSize one(size[0], size[1]);
    QTemporaryDir dir;
    NMScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog* dialog) {
        // The magnification prompt gets 3, so a 400 x 300 window has to give a 1200 x 900 image.
        // Other dialogs are just accepted.
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setIntValue(3);
        }
        return int(QDialog::Accepted);
    };
    // The upper-case suffix checks that the format is recognised regardless of case.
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
    // With no onExec set, the colour dialog counts as cancelled. Qt then returns an invalid colour
    // whose components read as 0, so applying it unchecked would turn the background black.
    NMScriptedDialogs dialogs;
    win->setMapBackgroundColour();
    double rgb[3];
    win->getBkgRenderer()->GetBackground(rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 0.2);
    EXPECT_DOUBLE_EQ(rgb[2], 0.6);
}

} // namespace
