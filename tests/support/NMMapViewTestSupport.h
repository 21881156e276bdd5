#ifndef NMMAPVIEWTESTSUPPORT_H
#define NMMAPVIEWTESTSUPPORT_H

#include <memory>

#include <QApplication>
#include <QMessageBox>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMImageLayer.h"
#include "NMLayerModel.h"
#include "NMMapWindowTestSupport.h"
#include "NMVectorLayer.h"
#include "NMVectorTestSupport.h"
#include "ORVANEMainWin.h"
#include "QVTKOpenGLNativeWidget.h"
#include "gdal_priv.h"
#include "gdal_rat.h"
#include "vtkInteractorObserver.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"

// A shown main window with small polygon and class raster layers, and map events at world points.
namespace nmdesktoptest
{

class MapViewTest : public NMMapWindowTest
{
protected:
    /** A selected polygon layer: a square 0..10 with a square hole 4..6, a diamond right of it. */
    NMVectorLayer* addPolygons()
    {
        auto* layer = new NMVectorLayer(win->getRenderWindow());
        layer->setObjectName("poly");
        layer->setDataSet(nmvectortest::rings({{{0, 0}, {0, 10}, {10, 10}, {10, 0}},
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

    /** Writes a class raster of 4 x 2 pixels of 1 x 1 from (0, 0) to (4, 2), its classes
     *  1 1 2 2 over 3 3 0 0 named "a" to "d" in the name column of its attribute table (the
     *  Imagine driver calls it "Class_Names"); \a name without suffix. */
    QString writeClasses(const QString& name = QStringLiteral("classes"))
    {
        const QString file = rasterDir.filePath(name + QStringLiteral(".img"));
        GDALAllRegister();
        GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("HFA")->Create(file.toStdString().c_str(), 4, 2,
                                                                                1, GDT_Byte, nullptr);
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
        return file;
    }

    /** The selected class raster of writeClasses. */
    NMImageLayer* addClasses()
    {
        // the small raster needs no overviews
        return loadSelectedImage(writeClasses());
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

} // namespace nmdesktoptest

#endif
