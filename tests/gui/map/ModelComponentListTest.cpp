/*
 * Drives the layer list of a real main window with synthetic mouse and drop events and with slots
 * invoked by name, then checks the layers, the render window, the camera and the dialogs. Each
 * test gets a fresh window and cleared settings from the fixture, creates layers on the window's
 * render window and hands them to the list. Tests that click or drop need the window shown first,
 * because positions are taken from the laid out view. Modal dialogs are answered by an
 * NMScriptedDialogs object, whose handler has to be set before the slot that opens the dialog
 * runs.
 */
#include <memory>

#include <QApplication>
#include <QDropEvent>
#include <QImage>
#include <QInputDialog>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QUrl>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <gtest/gtest.h>

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMFieldToolTestSupport.h"
#include "NMImageTestSupport.h"
#include "NMImageLayer.h"
#include "NMGlobalHelper.h"
#include "NMLayerModel.h"
#include "NMLayerTestSupport.h"
#include "NMVectorLayer.h"
#include "NMVectorTestSupport.h"
#include "ORVANEMainWin.h"
#include "vtkActor.h"
#include "vtkCamera.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

using nmdesktoptest::NMScriptedDialogs;

namespace
{

/** A polygon or image layer whose extent, saving and kind the test sets. */
class NMListTestLayer : public NMTestPolyLayer
{
public:
    NMListTestLayer(vtkRenderWindow* renWin, const QString& name, NMLayer::NMLayerType type)
        : NMTestPolyLayer(renWin)
    {
        // The object name is the key by which the list finds and removes a layer, so it is set
        // before the layer is added.
        setObjectName(name);
        // Three features with a row index, a numeric attribute v and a text attribute, enough to
        // map colours by value.
        setFeatures({{"rowidx", longs({0, 1, 2})}, {"v", {1.0, 2.0, 4.0}}, {"name", {"a", "b", "c"}}});
        // Changes only the reported kind: a layer with the image type still holds polygons.
        setLayerType(type);
    }
    void setExtent(double x0, double x1, double y0, double y1)
    {
        double box[6] = {x0, x1, y0, y1, 0, 0};
        setBBox(box);
    }
    // Makes the layer count as edited without touching its data.
    void markChanged() { mHasChanged = true; }
    // Writes no file. It counts the call and leaves the changed flag set when saving is meant to
    // fail, which is how the list can tell that the changes were not stored.
    void writeDataSet() override
    {
        ++writes;
        mHasChanged = !saveSucceeds;
    }

    int writes = 0;
    bool saveSucceeds = true;
};

class ModelComponentListTest : public ::testing::Test
{
protected:
    // The settings are cleared before the window exists, so that nothing stored by an earlier run
    // can shape it.
    void SetUp() override
    {
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
        win = std::make_unique<ORVANEMainWin>();
        list = win->findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
        // A fatal failure in SetUp keeps the test body from running, so tests can use the list
        // without a null check.
        ASSERT_NE(list, nullptr);
    }
    // The window goes first, so that settings written while it is being destroyed are cleared as
    // well.
    void TearDown() override
    {
        win.reset();
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
    }

    // Creates a layer and hands it to the list. The returned pointer is good only as long as the
    // layer stays in the list, since removing it there can delete it.
    NMListTestLayer* add(const QString& name, NMLayer::NMLayerType type = NMLayer::NM_VECTOR_LAYER)
    {
        auto* layer = new NMListTestLayer(win->getRenderWindow(), name, type);
        list->addLayer(layer);
        return layer;
    }
    // The row rectangles used for clicks are only meaningful once the window is exposed and laid
    // out. Collapsing all rows leaves one line per layer, and the pending events are run so that
    // the view has settled before a position is computed.
    void showList()
    {
        win->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(win.get()));
        list->collapseAll();
        QApplication::processEvents();
    }
    // Looks the row up by name at every call, so the index is right even after layers have moved.
    QModelIndex rowOf(const NMLayer* layer) const
    {
        return list->getLayerModel()->getItemLayerModelIndex(layer->objectName());
    }
    /** A point on the layer's row right of its two check areas. */
    QPoint onRow(const NMLayer* layer) const { return list->visualRect(rowOf(layer)).center() + QPoint(30, 0); }

    /** The texts of the shown entries of the context menu that a right press on \a layer's row
     *  opens; the menu is closed again at once. */
    QStringList layerMenu(const NMLayer* layer)
    {
        QStringList shown;
        // The menu runs its own event loop inside the right click, which returns only when the
        // menu closes. The timer is therefore started before the click and fires within that loop.
        QTimer::singleShot(0, [&shown]() {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            if (menu == nullptr)
            {
                // With no menu open the list stays empty, and the caller's checks for expected
                // entries fail.
                return;
            }
            for (QAction* act : menu->actions())
            {
                if (act->isVisible() && !act->isSeparator())
                {
                    // The suffix keeps disabled entries apart: looking for the plain text finds
                    // enabled ones only.
                    shown << act->text() + (act->isEnabled() ? "" : " (off)");
                }
            }
            // Without this the click below would not return.
            menu->close();
        });
        QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, onRow(layer));
        return shown;
    }

    std::unique_ptr<ORVANEMainWin> win;
    // Belongs to the window and must not be used once win has been reset.
    ModelComponentList* list = nullptr;
};

TEST_F(ModelComponentListTest, LayersStackBetweenBackgroundAndScaleBarAndShareTheFirstCamera)
{
    vtkRenderWindow* renWin = win->getRenderWindow();
    vtkCamera* camera = win->getBkgRenderer()->GetActiveCamera();
    NMListTestLayer* a = new NMListTestLayer(renWin, "a", NMLayer::NM_VECTOR_LAYER);
    // The extent must be set before the layer is added, because adding the first layer centres the
    // camera on it: 0 to 10 and 0 to 20 give the focal point (5, 10).
    a->setExtent(0, 10, 0, 20);
    list->addLayer(a);
    double focal[3];
    camera->GetFocalPoint(focal);
    EXPECT_DOUBLE_EQ(focal[0], 5);
    EXPECT_DOUBLE_EQ(focal[1], 10);

    NMListTestLayer* b = new NMListTestLayer(renWin, "b", NMLayer::NM_VECTOR_LAYER);
    b->setExtent(100, 200, -50, 5);
    list->addLayer(b);
    add("c");
    double after[3];
    camera->GetFocalPoint(after);
    EXPECT_DOUBLE_EQ(after[0], 5) << "only the first layer moves the camera";
    EXPECT_DOUBLE_EQ(after[1], 10);
    EXPECT_EQ(b->getRenderer()->GetActiveCamera(), camera);

    // Three map layers plus the background and the scale bar make five. Numbers start at 0 with
    // the background, so the scale bar on top has number 4.
    EXPECT_EQ(renWin->GetNumberOfLayers(), 5);
    EXPECT_EQ(win->getScaleRenderer()->GetLayer(), 4);
    // The union of the layers: a gives the left and upper limits 0 and 20, b the right and lower
    // limits 200 and -50.
    const double* ext = list->getMapBBox();
    EXPECT_DOUBLE_EQ(ext[0], 0);
    EXPECT_DOUBLE_EQ(ext[1], 200);
    EXPECT_DOUBLE_EQ(ext[2], -50);
    EXPECT_DOUBLE_EQ(ext[3], 20);

    EXPECT_TRUE(list->removeLayer(QStringLiteral("b")));
    EXPECT_EQ(renWin->GetNumberOfLayers(), 4);
    EXPECT_EQ(win->getScaleRenderer()->GetLayer(), 3);
    EXPECT_DOUBLE_EQ(list->getMapBBox()[1], 10) << "the extent shrinks with the removed layer";
    // The name is gone after the first removal, so a second attempt reports false.
    EXPECT_FALSE(list->removeLayer(QStringLiteral("b")));
}

TEST_F(ModelComponentListTest, DroppingALayerRowOnAnotherMovesItThere)
{
    NMLayer* a = add("A");
    NMLayer* b = add("B");
    NMLayer* c = add("C");
    showList();
    ASSERT_EQ(a->getLayerPos(), 0);
    // Only C is expanded, so that the checks at the end can tell whether this state stays with the
    // layer or with the row position.
    list->expand(rowOf(c));

    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(a));
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(a));
    QMimeData mime;
    // The same text that a drag started in the list carries: a fixed prefix, a colon and the layer
    // name.
    mime.setText(QStringLiteral("_ModelComponentList_:A"));
    // The enter, move and drop events are sent directly to the viewport, so no real drag is
    // running.
    QDragEnterEvent enter(onRow(c), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDragMoveEvent over(onRow(c), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &over);
    EXPECT_TRUE(over.isAccepted());
    QDropEvent drop(onRow(c), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &drop);

    // The stack A, B, C becomes B, C, A: the dragged layer takes the place of the target and those
    // between move down by one.
    EXPECT_EQ(a->getLayerPos(), 2);
    EXPECT_EQ(c->getLayerPos(), 1);
    EXPECT_EQ(b->getLayerPos(), 0);
    // A renderer's number is the layer position plus one, as the background holds 0.
    EXPECT_EQ(a->getRenderer()->GetLayer(), 3);
    // the expanded row follows its layer
    EXPECT_TRUE(list->isExpanded(rowOf(c)));
    EXPECT_FALSE(list->isExpanded(rowOf(a)));
}

TEST_F(ModelComponentListTest, DraggingALayerRowCarriesItsName)
{
    NMLayer* a = add("A");
    showList();
    // Has to exist before the mouse moves, since the started drag is looked up in its drags list.
    NMScriptedDialogs dialogs;
    const QPoint start = onRow(a);
    QTest::mousePress(list->viewport(), Qt::LeftButton, Qt::NoModifier, start);
    // The event names the left button as held, which makes it a drag movement rather than plain
    // hovering. One pixel is below the platform's drag distance.
    QMouseEvent nearby(QEvent::MouseMove, start + QPoint(1, 0), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &nearby);
    EXPECT_TRUE(dialogs.drags.isEmpty()) << "a short move starts no drag";
    // One pixel more than the drag distance, measured from the press, is enough to start the drag.
    QMouseEvent away(QEvent::MouseMove, start + QPoint(0, QApplication::startDragDistance() + 1), Qt::LeftButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(list->viewport(), &away);
    ASSERT_EQ(dialogs.drags.size(), 1);
    EXPECT_EQ(dialogs.drags.at(0).text, "_ModelComponentList_:A");
    EXPECT_EQ(dialogs.drags.at(0).supported, Qt::CopyAction);
}

TEST_F(ModelComponentListTest, PressesOnTheCheckAreasToggleVisibilityElsewhereTheSelection)
{
    NMLayer* a = add("A");
    NMLayer* b = add("B");
    showList();
    const QRect row = list->visualRect(rowOf(a));
    // Eight pixels from the left edge of the row hit the visibility check area, while onRow aims
    // to the right of both areas.
    const QPoint visArea(row.left() + 8, row.center().y());

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, visArea);
    // New layers start hidden, so one click shows the layer; the selection must stay untouched.
    EXPECT_TRUE(a->isVisible());
    EXPECT_FALSE(a->getIsSelected());
    EXPECT_EQ(list->getSelectedLayer(), nullptr);

    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(a));
    EXPECT_TRUE(a->getIsSelected());
    EXPECT_EQ(list->getSelectedLayer(), a);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(b));
    EXPECT_FALSE(a->getIsSelected()) << "one selected layer at a time";
    EXPECT_EQ(list->getSelectedLayer(), b);
    // A second press on the selected row clears the selection instead of keeping it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(b));
    EXPECT_FALSE(b->getIsSelected());
    EXPECT_EQ(list->getSelectedLayer(), nullptr);
}

TEST_F(ModelComponentListTest, TheLayerMenuFitsTheKindOfLayer)
{
    NMLayer* vector = add("vec");
    // Still a polygon test layer, so the menu has to go by the layer type and not by the class.
    NMLayer* image = add("img", NMLayer::NM_IMAGE_LAYER);
    showList();

    const QStringList vecMenu = layerMenu(vector);
    const QStringList imgMenu = layerMenu(image);
    for (const char* entry : {"Show Image Information", "Whole Image Pixel Statistics", "Visible Pixel Histogram",
                              "Layer Opacity ...", "Stretch Colour Ramp"})
    {
        EXPECT_FALSE(vecMenu.contains(entry)) << entry;
        EXPECT_TRUE(imgMenu.contains(entry)) << entry;
    }
    // Searching the joined text also catches a disabled entry, whose " (off)" suffix an exact
    // comparison would miss.
    EXPECT_FALSE(vecMenu.join('|').contains("Zoom To Selection"));
    EXPECT_TRUE(imgMenu.contains("Zoom To Selection (off)")) << "no selection box yet";
    EXPECT_TRUE(vecMenu.contains("Value Field Statistics"));
    EXPECT_FALSE(imgMenu.contains("Map RGB Image")) << "one band shown";
    EXPECT_TRUE(vecMenu.contains("Map Value Range"));
}

TEST_F(ModelComponentListTest, WholeImageStatisticsOfAnImageInMemoryNeedNoWorker)
{
    // the map's pipeline reads an image held in memory on this thread: a worker waiting for it
    // kept the pool busy as long as this thread waited for the pool (as when the program quits)
    auto* layer = new NMImageLayer(win->getRenderWindow());
    layer->setObjectName(QStringLiteral("result"));
    // Twelve pixels of the same value, so minimum and maximum are both 2.5 and the sample size is
    // 12.
    layer->setImage(nmdesktoptest::memoryImage<float>(otb::ImageIOBase::FLOAT, 4, 3, 2.5f));
    list->addLayer(layer);
    // The slot works on the layer of the current index.
    list->setCurrentIndex(rowOf(layer));

    NMScriptedDialogs dialogs;
    QString title;
    QString text;
    dialogs.onExec = [&](QDialog* d) {
        auto* box = qobject_cast<QMessageBox*>(d);
        title = box->windowTitle();
        text = box->text();
        return int(QMessageBox::Ok);
    };
    // A direct connection runs the slot on this thread before the call returns; the result is
    // false if no slot of that name exists.
    ASSERT_TRUE(QMetaObject::invokeMethod(list, "wholeImgStats", Qt::DirectConnection));
    // Waiting here blocks this thread without running its events, so a worker that depends on it
    // could not finish and the wait would end with false after five seconds.
    EXPECT_TRUE(QThreadPool::globalInstance()->waitForDone(5000));
    // Runs what has been queued for this thread, so that a message box opened that way is captured
    // before the checks.
    QApplication::processEvents();
    EXPECT_EQ(title.toStdString(), "result - Whole Image Pixel Statistics");
    EXPECT_TRUE(text.startsWith(QLatin1String("Minimum: 2.5000\nMaximum: 2.5000\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QLatin1String("Sample Size: 12"))) << text.toStdString();
}

TEST_F(ModelComponentListTest, FormatsSevenStatisticsAndRefusesOtherCounts)
{
    // The input order is minimum, maximum, mean, median, standard deviation, sample size and sum,
    // but the text puts the sum before the sample size: 25 and 75 appear as Sum 75 and Sample Size
    // 25.
    EXPECT_EQ(ModelComponentList::formatStats({1, 5, 3, 3, 1.41421, 25, 75}),
              QStringLiteral("Minimum: 1.0000\nMaximum: 5.0000\nMean: 3.0000\nMedian: 3.0000\n"
                             "Std.Dev.: 1.4142\nSum: 75.0000\nSample Size: 25"));
    // Six values or none give the failure text instead of a partial list.
    EXPECT_EQ(ModelComponentList::formatStats({1, 5, 3, 3, 1.41421, 25}), "Failed Calculating Statistics!");
    EXPECT_EQ(ModelComponentList::formatStats({}), "Failed Calculating Statistics!");
    // The sample size is printed with six significant digits, so 1234567 turns into 1.23457e+06.
    EXPECT_TRUE(ModelComponentList::formatStats({0, 1, 0, 0, 0, 1234567, 2}).endsWith("Sample Size: 1.23457e+06"));
}

TEST_F(ModelComponentListTest, AVariableOfAMultiVariableFileNamesTheLayer)
{
    // The layer name joins the base name of the file and the last part of the variable path. The
    // source keeps the whole path, including the group, and both drop the list of dimensions in
    // brackets.
    const auto layer = ModelComponentList::multiDataSetLayer("/data/a.nc", "/grp/temp (time: 3, y: 2, x: 4)");
    EXPECT_EQ(layer.first, "a_temp");
    EXPECT_EQ(layer.second, "/data/a.nc:/grp/temp");
    EXPECT_EQ(ModelComponentList::multiDataSetLayer("/d/b.nc", "/pr (x: 2)").first, "b_pr");
}

TEST_F(ModelComponentListTest, ExportsTheColourRampInTheSizeAsked)
{
    NMListTestLayer* layer = add("ramp");
    layer->setLegendType(NMLayer::NM_LEGEND_RAMP);
    layer->setLegendValueField("v");
    // The mapping is built from the legend type and the value field, so both have to be set
    // before.
    layer->updateMapping();
    showList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(layer));
    ASSERT_EQ(list->getSelectedLayer(), layer);

    QTemporaryDir dir;
    struct Case
    {
        const char* text;
        int width;
        int height;
    };
    // Text without a comma falls back to 100 by 600, and a blank after the comma is accepted. With
    // a comma but no numbers the size is refused, which the table marks with a width of 0.
    const Case cases[] = {{"200,50", 200, 50}, {"abc", 100, 600}, {"100, 600", 100, 600}, {"a,b", 0, 0}};
    int file = 0;
    for (const Case& c : cases)
    {
        NMScriptedDialogs dialogs;
        // Every case gets its own file name, so an image written by an earlier case cannot be
        // mistaken for the result of this one.
        dialogs.fileAnswer = dir.filePath(QStringLiteral("ramp%1.png").arg(file++));
        QStringList boxes;
        dialogs.onExec = [&](QDialog* dialog) {
            // The size prompt and a possible error box arrive through the same handler and are
            // told apart by their class.
            if (auto* input = qobject_cast<QInputDialog*>(dialog))
            {
                input->setTextValue(c.text);
                return int(QDialog::Accepted);
            }
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
            {
                boxes << box->windowTitle() + ": " + box->text();
            }
            return int(QMessageBox::Ok);
        };
        QMetaObject::invokeMethod(list, "exportColourRamp");
        // Loading the written file back gives a null image when nothing was exported.
        const QImage image(dialogs.fileAnswer);
        if (c.width == 0)
        {
            EXPECT_TRUE(image.isNull()) << c.text;
            EXPECT_EQ(boxes, QStringList{"Export Colour Ramp: Invalid image size specified!"}) << c.text;
        }
        else
        {
            EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.text;
            EXPECT_TRUE(boxes.isEmpty()) << c.text;
        }
    }
}

TEST_F(ModelComponentListTest, RemovingAChangedLayerAsksAndKeepsItWhenSavingFails)
{
    struct Case
    {
        QMessageBox::StandardButton answer;
        bool saveSucceeds;
        int writes;
        bool removed;
    };
    // Answering No drops the changes without writing, and Yes writes once. Only when that write
    // fails must the layer stay in the list.
    const Case cases[] = {{QMessageBox::No, true, 0, true},
                          {QMessageBox::Yes, true, 1, true},
                          {QMessageBox::Yes, false, 1, false}};
    showList();
    for (const Case& c : cases)
    {
        NMListTestLayer* layer = add("changed");
        QApplication::processEvents();
        layer->markChanged();
        layer->saveSucceeds = c.saveSucceeds;
        // Becomes null as soon as the layer is deleted, which makes it possible to ask about the
        // layer without touching freed memory.
        QPointer<NMLayer> alive(layer);
        list->setCurrentIndex(rowOf(layer));
        NMScriptedDialogs dialogs;
        QString asked;
        dialogs.onExec = [&](QDialog* dialog) {
            auto* box = qobject_cast<QMessageBox*>(dialog);
            asked = box != nullptr ? box->text() + " / " + box->informativeText() : QString();
            return int(c.answer);
        };
        QMetaObject::invokeMethod(list, "removeCurrentLayer");
        EXPECT_EQ(asked, "Remove Layer 'changed' / Do you want to save your changes before?");
        // Checked without running events in between, so the layer has to be deleted within the
        // slot itself.
        EXPECT_EQ(alive.isNull(), c.removed);
        // The write count can only be read while the layer still exists, so it is compared just
        // for the case that keeps it.
        if (!alive.isNull())
        {
            EXPECT_EQ(layer->writes, c.writes);
            // Empties the list again, so that the layer added after the loop is the only one and
            // sits in row 0.
            list->removeLayer(QStringLiteral("changed"));
        }
    }

    // an unchanged layer goes without a question
    add("plain");
    list->setCurrentIndex(list->getLayerModel()->index(0, 0));
    NMScriptedDialogs dialogs;
    QMetaObject::invokeMethod(list, "removeCurrentLayer");
    EXPECT_EQ(dialogs.execCount, 0);
    EXPECT_EQ(list->getLayerCount(), 0);
}

/** A polygon layer of two squares with a double and an integer attribute besides the
 *  bookkeeping arrays. */
NMVectorLayer* polygons(vtkRenderWindow* renWin)
{
    vtkSmartPointer<vtkPolyData> pd = nmvectortest::squares(2);
    auto area = vtkSmartPointer<vtkDoubleArray>::New();
    area->SetName("area");
    auto landuse = vtkSmartPointer<vtkIntArray>::New();
    landuse->SetName("landuse");
    // One value per polygon, as cell arrays need: area gets 1.5 and 2.5, landuse 3 and 4.
    for (int c = 0; c < 2; ++c)
    {
        area->InsertNextValue(1.5 + c);
        landuse->InsertNextValue(3 + c);
    }
    pd->GetCellData()->AddArray(area);
    pd->GetCellData()->AddArray(landuse);
    auto* layer = new NMVectorLayer(renWin);
    layer->setObjectName("poly");
    // Set after the arrays have been added, so the layer sees them from the start.
    layer->setDataSet(pd);
    return layer;
}

TEST_F(ModelComponentListTest, UniqueValuesOfferTheIntegerAndTextCellArraysOfPolygons)
{
    NMVectorLayer* layer = polygons(win->getRenderWindow());
    list->addLayer(layer);
    list->setCurrentIndex(rowOf(layer));
    NMScriptedDialogs dialogs;
    QStringList offered;
    dialogs.onExec = [&](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        offered = input != nullptr ? input->comboBoxItems() : QStringList();
        // Accepting without a choice takes the first entry, which is why nm_id becomes the value
        // field below.
        return int(QDialog::Accepted);
    };
    QMetaObject::invokeMethod(list, "mapUniqueValues");
    // The double array area is missing here, because only integer and text arrays are offered.
    EXPECT_EQ(offered, QStringList({"nm_id", "landuse"}));
    EXPECT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_INDEXED);
    EXPECT_EQ(layer->getLegendValueField(), "nm_id");
}

TEST_F(ModelComponentListTest, OutlineCommandsChangeTheLastPressedPolygonLayer)
{
    NMVectorLayer* layer = polygons(win->getRenderWindow());
    list->addLayer(layer);
    showList();
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, onRow(layer));
    // The commands change the property of the contour actor, so the results are read from there.
    vtkProperty* outline = layer->getContourActor()->GetProperty();

    struct Case
    {
        int pattern;
        const char* preselected;
        const char* answer;
        int result;
    };
    // A pattern is a 16 bit mask in which set bits are drawn: 0xF0F0 means four on and four off.
    // The current pattern decides which name is preselected, and one that matches no style, such
    // as 0x1234, shows up as Dotted.
    const Case cases[] = {{0xFFFF, "Solid", "Dashed", 0xF0F0},
                          {0xF0F0, "Dashed", "Dotted", 0x0F00},
                          {0x1234, "Dotted", "Solid", 0xFFFF}};
    for (const Case& c : cases)
    {
        outline->SetLineStipplePattern(c.pattern);
        NMScriptedDialogs dialogs;
        QString preselected;
        dialogs.onExec = [&](QDialog* dialog) {
            auto* input = qobject_cast<QInputDialog*>(dialog);
            // The proposed name is read before the answer overwrites it.
            preselected = input != nullptr ? input->textValue() : QString();
            if (input != nullptr)
            {
                input->setTextValue(c.answer);
            }
            return int(QDialog::Accepted);
        };
        QMetaObject::invokeMethod(list, "editContourStyle");
        EXPECT_EQ(preselected, c.preselected);
        EXPECT_EQ(outline->GetLineStipplePattern(), c.result) << c.answer;
    }

    NMScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setDoubleValue(2.5);
        }
        return int(QDialog::Accepted);
    };
    QMetaObject::invokeMethod(list, "editContourWidth");
    EXPECT_FLOAT_EQ(outline->GetLineWidth(), 2.5f);
}


using nmdesktoptest::runTool;

TEST_F(ModelComponentListTest, DroppedImageAndMultiVariableFilesOpenAsImageLayers)
{
    showList();
    QTemporaryDir dir;
    QFile grid(dir.filePath("in.asc"));
    ASSERT_TRUE(grid.open(QIODevice::WriteOnly));
    // A grid of three columns and two rows as plain text, from which gdal_translate makes the
    // GeoTIFF. The test needs that tool and ncgen on the machine.
    grid.write("ncols 3\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2 3\n4 5 6\n");
    grid.close();
    // The upper case suffix checks that image files are recognised whatever the case of their
    // extension.
    ASSERT_TRUE(runTool("gdal_translate", {"-q", "-of", "GTiff", grid.fileName(), dir.filePath("x.TIF")}));
    QFile cdl(dir.filePath("a.cdl"));
    ASSERT_TRUE(cdl.open(QIODevice::WriteOnly));
    // The variable sits inside a group, which only the netCDF-4 format can hold, hence the nc4
    // option for ncgen.
    cdl.write("netcdf a {\ngroup: grp {\n dimensions:\n time = 1 ;\n y = 2 ;\n x = 3 ;\n variables:\n"
              "  float temp(time, y, x) ;\n data:\n  temp = 1, 2, 3, 4, 5, 6 ;\n }\n}\n");
    cdl.close();
    ASSERT_TRUE(runTool("ncgen", {"-k", "nc4", "-o", dir.filePath("a.nc"), cdl.fileName()}));

    NMScriptedDialogs dialogs;
    QStringList offered;
    dialogs.onExec = [&](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            offered << input->comboBoxItems();
        }
        return int(QDialog::Accepted);
    };
    // Sends the enter and drop events that a file manager would cause, with a file URL instead of
    // the layer text used for moving rows. The point lies near the lower edge of the view, away
    // from the few layer rows at the top.
    auto drop = [this](const QString& file) {
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(file)});
        const QPoint at(10, list->viewport()->height() - 5);
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &enter);
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent event(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(list->viewport(), &event);
    };

    drop(dir.filePath("x.TIF"));
    // Opening may go on after the drop event has returned, so the count is polled for up to ten
    // seconds while events keep running.
    QTRY_COMPARE_WITH_TIMEOUT(list->getLayerCount(), 1, 10000);
    EXPECT_NE(qobject_cast<NMImageLayer*>(list->getLayer(0)), nullptr);
    EXPECT_EQ(list->getLayer(0)->objectName(), "x");

    drop(dir.filePath("a.nc"));
    QTRY_COMPARE_WITH_TIMEOUT(list->getLayerCount(), 2, 10000);
    ASSERT_FALSE(offered.isEmpty());
    // The entry starts with the full path of the variable; accepting the dialog unchanged opens
    // this first one.
    EXPECT_TRUE(offered.first().startsWith("/grp/temp")) << offered.join('|').toStdString();
    EXPECT_EQ(list->getLayer(1)->objectName(), "a_temp");
    EXPECT_EQ(list->getLayer(1)->getFileName(), dir.filePath("a.nc") + ":/grp/temp");
}

} // namespace
