// Picking on the map: a click over a layer of 100,000 square polygons (a 400 x 250 grid, every
// tenth square with a square hole) picks the polygon under it. The median of 101 clicks at
// fixed pseudo-random points is measured beside OGR finding the polygon that contains the same
// point in an in-memory layer of the same squares (a rectangle filter on the point, then
// Contains); both must find the same feature. Goal: median under 50 ms. Run under xvfb-run -a
// (the main window holds the map's OpenGL view).
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

#include <QApplication>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkLongArray.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"

#include <QTableWidget>

#include "ModelComponentList.h"
#include "NMLayerModel.h"
#include "NMVectorLayer.h"
#include "NMMapBenchSupport.h"
#include "ORVANEMainWin.h"

using nmmapbench::median;

namespace
{
const int kCols = 400;
const int kRows = 250;
// An odd count gives the median a true middle sample: index 50 of the 101 sorted times.
const int kClicks = 101;

// Builds the squares row by row with ids from 1 to 100,000. A hole is a polygon cell of its own,
// placed directly after its square, so the data set has 110,000 cells and a cell's index runs
// ahead of its square's number.
vtkSmartPointer<vtkPolyData> grid()
{
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto cells = vtkSmartPointer<vtkCellArray>::New();
    auto ids = vtkSmartPointer<vtkLongArray>::New();
    ids->SetName("nm_id");
    auto hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
    hole->SetName("nm_hole");
    auto sel = vtkSmartPointer<vtkUnsignedCharArray>::New();
    sel->SetName("nm_sel");
    // Appends one closed ring as a cell, repeating the first corner as fifth point, together with
    // one value in each of the three arrays. The arrays are matched to cells by position, so all
    // must grow in the same call.
    auto ring = [&](double x0, double y0, double size, bool isHole, long id) {
        const double c[5][2] = {{x0, y0}, {x0, y0 + size}, {x0 + size, y0 + size}, {x0 + size, y0}, {x0, y0}};
        cells->InsertNextCell(5);
        for (const auto& p : c)
        {
            cells->InsertCellPoint(points->InsertNextPoint(p[0], p[1], 0));
        }
        // A hole carries -1 in place of the id of the square around it.
        ids->InsertNextValue(isHole ? -1 : id);
        hole->InsertNextValue(isHole ? 1 : 0);
        sel->InsertNextValue(0);
    };
    long id = 1;
    for (int r = 0; r < kRows; ++r)
    {
        for (int c = 0; c < kCols; ++c, ++id)
        {
            ring(c, r, 1, false, id);
            // The square with id 10 at column 9, row 0 gets a hole from 9.4 to 9.6 in x and 0.4 to
            // 0.6 in y.
            if (id % 10 == 0)
            {
                ring(c + 0.4, r + 0.4, 0.2, true, id);
            }
        }
    }
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetPolys(cells);
    pd->GetCellData()->SetScalars(ids);
    pd->GetCellData()->AddArray(hole);
    pd->GetCellData()->AddArray(sel);
    return pd;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    GDALAllRegister();
    ORVANEMainWin win;
    win.show();
    auto* list = win.findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
    auto* layer = new NMVectorLayer(win.getRenderWindow());
    layer->setObjectName(QStringLiteral("grid"));
    layer->setDataSet(grid());
    layer->setVisible(true);
    list->addLayer(layer);
    list->setCurrentIndex(list->getLayerModel()->index(0, 0));
    list->selectionModel()->select(list->currentIndex(), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    win.zoomFullExtent();
    // Handles the pending window events before any world point is turned into a pixel, since that
    // conversion depends on the view's size and camera.
    QApplication::processEvents();

    // the same squares in an OGR memory layer
    GDALDataset* mem = GetGDALDriverManager()->GetDriverByName("Memory")->Create("", 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayer* ogr = mem->CreateLayer("grid", nullptr, wkbPolygon, nullptr);
    // Same row and column order as in grid(), so the feature for column c of row r is r * 400 + c,
    // one less than the id there.
    for (int r = 0; r < kRows; ++r)
    {
        for (int c = 0; c < kCols; ++c)
        {
            OGRPolygon poly;
            OGRLinearRing outer;
            outer.addPoint(c, r);
            outer.addPoint(c, r + 1);
            outer.addPoint(c + 1, r + 1);
            outer.addPoint(c + 1, r);
            outer.closeRings();
            poly.addRing(&outer);
            OGRFeature* f = OGRFeature::CreateFeature(ogr->GetLayerDefn());
            // SetGeometry stores a copy, so the polygon may go out of scope at the end of the
            // iteration.
            f->SetGeometry(&poly);
            const OGRErr err = ogr->CreateFeature(f);
            OGRFeature::DestroyFeature(f);
            if (err != OGRERR_NONE)
            {
                std::fprintf(stderr, "OGR refused a feature\n");
                return 1;
            }
        }
    }

    // The fixed seed repeats the same series of clicks on every run.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> ux(0.05, kCols - 0.05);
    std::uniform_real_distribution<double> uy(0.05, kRows - 0.05);
    vtkRenderWindowInteractor* iren = win.getRenderWindow()->GetInteractor();
    auto* table = win.findChild<QTableWidget*>(QStringLiteral("layerInfoTable"));
    std::vector<double> ours;
    std::vector<double> theirs;
    int agree = 0;
    for (int k = 0; k < kClicks; ++k)
    {
        const double x = ux(rng);
        const double y = uy(rng);
        double world[4];
        // Rounding to a whole pixel moves the point slightly. OGR is therefore asked about the
        // world point of that pixel, not about x and y, which could lie in a neighbouring square.
        nmmapbench::eventAtWorldPoint(win, iren, x, y, world);

        auto t0 = std::chrono::steady_clock::now();
        win.pickObject(iren);
        auto t1 = std::chrono::steady_clock::now();
        ours.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

        t0 = std::chrono::steady_clock::now();
        OGRPoint pt(world[0], world[1]);
        // The rectangle has no extent and only narrows the candidates by their bounding boxes;
        // Contains decides.
        ogr->SetSpatialFilterRect(world[0], world[1], world[0], world[1]);
        ogr->ResetReading();
        long found = -1;
        // Every candidate is read, without stopping at a hit. The squares don't overlap and
        // Contains excludes the boundary, so at most one matches; a point exactly on an edge
        // leaves found at -1.
        while (OGRFeature* f = ogr->GetNextFeature())
        {
            if (f->GetGeometryRef()->Contains(&pt))
            {
                found = static_cast<long>(f->GetFID());
            }
            OGRFeature::DestroyFeature(f);
        }
        t1 = std::chrono::steady_clock::now();
        theirs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count());

        // the header names the picked cell; OGR counts features from 0 like the grid's outer rings
        const QString header = table->columnCount() > 0 ? table->horizontalHeaderItem(0)->text() : QString();
        const long cell = header.section('(', 1).section(')', 0, 0).toLong();
        // Each run of 11 cells holds ten squares and one hole, so the holes before a square are
        // subtracted. Cell 25 follows two holes: 25 - 25 / 11 = 23, the square with id 24.
        const long featureOfCell = cell - cell / 11;
        // A click for which OGR finds nothing counts as a disagreement. The count is only printed
        // and does not affect the exit code.
        agree += found >= 0 && featureOfCell == found ? 1 : 0;
    }
    std::printf("picking on %d polygons: median %.2f ms (OGR memory layer point query %.2f ms, ratio %.2f); "
                "same feature in %d of %d clicks\n",
                kCols * kRows, median(ours), median(theirs), median(ours) / median(theirs), agree, kClicks);
    GDALClose(mem);
    return 0;
}
