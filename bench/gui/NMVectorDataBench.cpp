// The vector import and export of the main window on a polygon shapefile of 10,000 features with
// 1,000,000 vertices (each an outer ring of 60 vertices with two holes of 20), written by OGR
// at the start of the run: (a) the import into the layer's poly data beside "ogr2ogr -f GPKG" of
// the same file, (b) the export of that poly data to a shapefile beside "ogr2ogr -f 'ESRI
// Shapefile'" from the source. Each measurement counts its fastest of three runs, interleaved
// with ogr2ogr's; the feature counts of both outputs are compared. Goal of (a): within three
// times ogr2ogr. Run under xvfb-run -a (the main window holds the map's OpenGL view).
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkPolyData.h"

#include "NMVectorLayer.h"
#include "ORVANEMainWin.h"

namespace
{
/** The main window with its vector conversions open to the benchmark. */
class NMVectorWin : public ORVANEMainWin
{
public:
    using ORVANEMainWin::OgrToVtkPolyData;
    using ORVANEMainWin::vtkPolygonPolydataToOGR;
};

const int kFeatures = 10000;
// Ring sizes include the closing vertex, which repeats the first one: 60 means 59 distinct points.
const int kOuter = 60;
const int kHole = 20;
const int kRuns = 3;

// Returns a closed ring of n vertices approximating a circle. The caller owns the ring until it
// hands it to a polygon.
OGRLinearRing* circle(double cx, double cy, double r, int n, bool clockwise)
{
    auto* ring = new OGRLinearRing();
    for (int i = 0; i < n - 1; ++i)
    {
        // Dividing by n - 1 spreads the distinct points over the full turn without reaching the
        // start again: for n = 20 the last angle is 18/19 of a turn, and closeRings then appends
        // the first point as vertex 20. A negative sign makes the angle fall, so the ring runs
        // clockwise with y upwards.
        const double a = (clockwise ? -1 : 1) * 2 * M_PI * i / (n - 1);
        ring->addPoint(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    ring->closeRings();
    return ring;
}

// Writes the features on a grid 100 wide, and returns false if the layer or a feature can't be
// created.
bool writeSource(const QString& file)
{
    GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")->Create(
        file.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
    OGRLayer* layer = ds == nullptr ? nullptr : ds->CreateLayer("parcels", nullptr, wkbPolygon, nullptr);
    if (layer == nullptr)
    {
        return false;
    }
    OGRFieldDefn name("name", OFTString);
    OGRFieldDefn pop("pop", OFTInteger);
    OGRFieldDefn area("area", OFTReal);
    layer->CreateField(&name);
    layer->CreateField(&pop);
    layer->CreateField(&area);
    for (int f = 0; f < kFeatures; ++f)
    {
        // Remainder and integer quotient give column and row: feature 257 is centred at (570, 20).
        // With a spacing of 10 and a radius of 4, neighbours stay 2 apart.
        const double cx = (f % 100) * 10.0;
        const double cy = (f / 100) * 10.0;
        OGRPolygon poly;
        // The first ring added becomes the exterior, so the order matters. The polygon takes
        // ownership of each ring. The holes span cx - 3 to cx - 1 and cx + 1 to cx + 3, so they
        // neither touch each other nor the outer ring.
        poly.addRingDirectly(circle(cx, cy, 4, kOuter, true));
        poly.addRingDirectly(circle(cx - 2, cy, 1, kHole, false));
        poly.addRingDirectly(circle(cx + 2, cy, 1, kHole, false));
        OGRFeature* feature = OGRFeature::CreateFeature(layer->GetLayerDefn());
        feature->SetField(0, QStringLiteral("parcel %1").arg(f).toUtf8().constData());
        feature->SetField(1, f);
        feature->SetField(2, 0.5 * f);
        // SetGeometry copies the polygon, so the local one can go out of scope while the feature
        // frees its own copy.
        feature->SetGeometry(&poly);
        const bool written = layer->CreateFeature(feature) == OGRERR_NONE;
        OGRFeature::DestroyFeature(feature);
        if (!written)
        {
            GDALClose(ds);
            return false;
        }
    }
    // Closing flushes the shapefile to disk; it must happen before the source is opened for
    // reading.
    GDALClose(ds);
    return true;
}

// Counts the features of the first layer, or gives -1 if the file can't be opened, so a missing
// output shows up in the printed line.
long long featureCount(const QString& file)
{
    auto* ds = static_cast<GDALDataset*>(GDALOpenEx(file.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    const long long n = ds == nullptr ? -1 : ds->GetLayer(0)->GetFeatureCount();
    GDALClose(ds);
    return n;
}

// Measures elapsed time rather than processor time, so the work of a child process such as ogr2ogr
// counts too.
double seconds(const std::function<void()>& work)
{
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Runs the tool through the shell and waits for it, so its timing includes process start-up. The
// quotes keep a format name with a space, such as ESRI Shapefile, one argument.
bool ogr2ogr(const QString& format, const QString& out, const QString& in)
{
    QFile::remove(out);
    const QString cmd = QStringLiteral("ogr2ogr -f '%1' '%2' '%3'").arg(format, out, in);
    return std::system(cmd.toUtf8().constData()) == 0;
}

// Expects a name ending in a four-character extension: "tool.shp" is cut to "tool", then each
// sidecar file is removed. Files that don't exist are skipped.
void removeShapefile(const QString& file)
{
    const QString base = file.left(file.size() - 4);
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
    {
        QFile::remove(base + QLatin1String(ext));
    }
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Drivers must be registered before writeSource looks one up by name.
    GDALAllRegister();
    QTemporaryDir dir;
    const QString src = dir.filePath(QStringLiteral("parcels.shp"));
    if (!dir.isValid() || !writeSource(src))
    {
        std::fprintf(stderr, "could not write the source shapefile\n");
        return 1;
    }
    NMVectorWin win;

    // Index 0 holds the import and index 1 the export. Starting at the largest double lets the
    // first run always replace it.
    double ours[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    double tool[2] = {std::numeric_limits<double>::max(), std::numeric_limits<double>::max()};
    vtkSmartPointer<vtkPolyData> pd;
    const QString gpkg = dir.filePath(QStringLiteral("copy.gpkg"));
    const QString ourShp = dir.filePath(QStringLiteral("ours.shp"));
    const QString toolShp = dir.filePath(QStringLiteral("tool.shp"));
    NMVectorLayer* layer = nullptr;
    for (int run = 0; run < kRuns; ++run)
    {
        // Opening and closing the dataset are timed as well, since ogr2ogr also opens its source.
        ours[0] = std::min(ours[0], seconds([&] {
            auto* ds = static_cast<GDALDataset*>(
                GDALOpenEx(src.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
            pd = win.OgrToVtkPolyData(ds);
            GDALClose(ds);
        }));
        tool[0] = std::min(tool[0], seconds([&] { ogr2ogr(QStringLiteral("GPKG"), gpkg, src); }));

        // The layer is made once, outside the timed part, and keeps the poly data of the first
        // run; later imports read the same source.
        if (layer == nullptr)
        {
            layer = new NMVectorLayer(win.getRenderWindow(), nullptr, &win);
            layer->setObjectName(QStringLiteral("ours"));
            layer->setDataSet(pd);
        }
        // Old output is deleted before the clock starts, so that each export creates its files
        // anew.
        removeShapefile(ourShp);
        ours[1] = std::min(ours[1], seconds([&] {
            GDALDataset* ds = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile")->Create(
                ourShp.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr);
            win.vtkPolygonPolydataToOGR(ds, layer);
            // The close stays inside the timing because it completes the writing.
            GDALClose(ds);
        }));
        removeShapefile(toolShp);
        tool[1] = std::min(tool[1], seconds([&] { ogr2ogr(QStringLiteral("ESRI Shapefile"), toolShp, src); }));
    }

    // Each ring is a cell of its own, so cells with nm_hole equal to 0 are counted to get a number
    // comparable with the GeoPackage's features: one outer ring per feature.
    long long outer = 0;
    vtkDataArray* holes = pd->GetCellData()->GetArray("nm_hole");
    for (vtkIdType c = 0; c < pd->GetNumberOfCells(); ++c)
    {
        outer += holes->GetTuple1(c) == 0 ? 1 : 0;
    }
    std::printf("source: %d features, %lld vertices, %lld rings\n", kFeatures,
                static_cast<long long>(pd->GetNumberOfPoints()), static_cast<long long>(pd->GetNumberOfPolys()));
    // A ratio below 1 means faster than ogr2ogr; the goal for the import corresponds to at most
    // 3.00.
    std::printf("(a) import    %.3f s   ogr2ogr -f GPKG           %.3f s   ratio %.2f   features %lld / %lld\n",
                ours[0], tool[0], ours[0] / tool[0], outer, featureCount(gpkg));
    std::printf("(b) export    %.3f s   ogr2ogr -f ESRI Shapefile %.3f s   ratio %.2f   features %lld / %lld\n",
                ours[1], tool[1], ours[1] / tool[1], featureCount(ourShp), featureCount(toolShp));
    return 0;
}
