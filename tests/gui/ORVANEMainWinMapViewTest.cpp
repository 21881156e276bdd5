#include <algorithm>
#include <memory>

#include <QAction>
#include <QHeaderView>
#include <QImage>
#include <QInputDialog>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

#include <gtest/gtest.h>

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMLayerModel.h"
#include "NMLogWidget.h"
#include "NMMapWindowTestSupport.h"
#include "NMVectorLayer.h"
#include "NMVtkInteractorStyleImage.h"
#include "ORVANEMainWin.h"
#include "QVTKOpenGLNativeWidget.h"
#include "gdal_priv.h"
#include "gdal_rat.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkInteractorObserver.h"
#include "vtkLongArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"

using nmdesktoptest::NMScriptedDialogs;

namespace
{

/** Polygons given as closed rings (x, y pairs); \a holes marks the hole rings. */
vtkSmartPointer<vtkPolyData> rings(const QList<QList<QPointF> >& polys, const QList<bool>& holes)
{
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkLongArray>::New();
    ids->SetName("nm_id");
    auto hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
    hole->SetName("nm_hole");
    auto sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    sel->SetName("nm_sel");
    for (int p = 0; p < polys.size(); ++p)
    {
        cells->InsertNextCell(polys.at(p).size() + 1);
        QList<QPointF> ring = polys.at(p);
        ring << ring.first();
        for (const QPointF& pt : ring)
        {
            cells->InsertCellPoint(points->InsertNextPoint(pt.x(), pt.y(), 0));
        }
        ids->InsertNextValue(holes.at(p) ? -1 : p + 1);
        hole->InsertNextValue(holes.at(p) ? 1 : 0);
        sel->InsertNextValue(0);
    }
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetPolys(cells);
    pd->GetCellData()->SetScalars(ids);
    pd->GetCellData()->AddArray(hole);
    pd->GetCellData()->AddArray(sel);
    return pd;
}

class MapViewTest : public nmdesktoptest::NMMapWindowTest
{
protected:
    /** A selected polygon layer: a square 0..10 with a square hole 4..6, a diamond right of it. */
    NMVectorLayer* addPolygons()
    {
        auto* layer = new NMVectorLayer(win->getRenderWindow());
        layer->setObjectName("poly");
        layer->setDataSet(rings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
                                 {{4, 4}, {4, 6}, {6, 6}, {6, 4}},
                                 {{15, 0}, {20, 5}, {15, 10}, {12, 5}}},
                                {false, true, false}));
        layer->setVisible(true);
        list->addLayer(layer);
        list->collapseAll();
        QApplication::processEvents();
        const QModelIndex row = list->getLayerModel()->index(0, 0);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list->visualRect(row).center() + QPoint(30, 0));
        EXPECT_EQ(list->getSelectedLayer(), layer);
        win->zoomFullExtent();
        return layer;
    }

    /** A selected class raster of 4 x 2 pixels of 1 x 1 from (0, 0) to (4, 2), its classes
     *  1 1 2 2 over 3 3 0 0 named "a" to "d" in its attribute table. */
    NMImageLayer* addClasses()
    {
        const QString file = rasterDir.filePath(QStringLiteral("classes.img"));
        {
            GDALAllRegister();
            GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("HFA")->Create(
                file.toStdString().c_str(), 4, 2, 1, GDT_Byte, nullptr);
            double gt[6] = {0, 1, 0, 2, 0, -1};
            ds->SetGeoTransform(gt);
            GByte classes[8] = {1, 1, 2, 2, 3, 3, 0, 0};
            EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 4, 2, classes, 4, 2, GDT_Byte, 0, 0), CE_None);
            GDALDefaultRasterAttributeTable rat;
            rat.CreateColumn("name", GFT_String, GFU_Name);
            for (int r = 0; r < 4; ++r)
            {
                rat.SetValue(r, 0, std::string(1, static_cast<char>('a' + r)).c_str());
            }
            EXPECT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
            GDALClose(ds);
        }
        return loadSelectedImage(file);
    }

    /** The interactor with its event at world point (x, y); \a ctrl holds the Control key. */
    vtkRenderWindowInteractor* eventAt(double x, double y, bool ctrl = false)
    {
        double display[3];
        vtkInteractorObserver::ComputeWorldToDisplay(win->getBkgRenderer(), x, y, 0, display);
        vtkRenderWindowInteractor* iren = win->getRenderWindow()->GetInteractor();
        iren->SetEventInformation(static_cast<int>(display[0] + 0.5), static_cast<int>(display[1] + 0.5),
                                  ctrl ? 1 : 0, 0);
        return iren;
    }
    /** A click on the map at world point (x, y); \a ctrl holds the Control key. */
    void clickAt(double x, double y, bool ctrl = false) { win->pickObject(eventAt(x, y, ctrl)); }
    QString pickedHeader() const
    {
        auto* table = win->findChild<QTableWidget*>(QStringLiteral("layerInfoTable"));
        return table != nullptr && table->columnCount() > 0 ? table->horizontalHeaderItem(0)->text() : QString();
    }

    QTemporaryDir rasterDir;
};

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
    clickAt(1.5, 1.5, true);
    EXPECT_EQ(selectedRows(), QList<int>({0}));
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
    const QSize one(size[0], size[1]);
    QTemporaryDir dir;
    NMScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog* dialog) {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setIntValue(3);
        }
        return int(QDialog::Accepted);
    };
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
    win->setMapBackgroundColour();
    double rgb[3];
    win->getBkgRenderer()->GetBackground(rgb);
    EXPECT_DOUBLE_EQ(rgb[0], 0.2);
    EXPECT_DOUBLE_EQ(rgb[2], 0.6);
}

} // namespace
