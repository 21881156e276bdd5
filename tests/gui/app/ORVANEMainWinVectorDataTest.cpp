/*
 * Exercises the main window's vector import, conversion and export with real files in a temporary
 * directory. A case writes a small source, lets a scripted dialog name it, runs the command and
 * then checks the layer list, the VTK cell data, the log or the written file. The polygon
 * conversion is also called directly on an open GDAL data set. Imported polygons are held one ring
 * per cell with holes marked in nm_hole, and the OGR export relies on that mark to put rings back
 * into features. Export and image conversion act on the selected layer, so it has to be selected
 * first.
 */
#include <memory>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkImageData.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkLongLongArray.h"
#include "vtkPointData.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"

#include "ModelComponentList.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLayerTestSupport.h"
#include "NMLogWidget.h"
#include "NMVectorLayer.h"
#include "NMVectorTestSupport.h"
#include "ORVANEMainWin.h"

using nmdesktoptest::NMScriptedDialogs;
using nmvectortest::Feature;
using nmvectortest::Field;
using nmvectortest::writeVectorFile;

namespace
{
/** The main window with its vector conversions open to the cases. */
class NMVectorWin : public ORVANEMainWin
{
public:
    using ORVANEMainWin::OgrToVtkPolyData;
    using ORVANEMainWin::vtkPolygonPolydataToOGR;
};

// An outer ring of 10 x 10 and a hole of 2 x 2, each closed by repeating its first point. It
// therefore gives two cells of five points each, and the expected counts below build on that.
const char* const SquareWithHole = "POLYGON ((0 0,0 10,10 10,10 0,0 0),(2 2,4 2,4 4,2 4,2 2))";

// Each case gets its own directory and its own window. mLayers points at a child of that window,
// so it is valid only until TearDown resets mWin.
class NMVectorDataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // These settings are stored per user and outlive the process. Clearing them has to come
        // before the window is built, or values left by an earlier run could reach it.
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
        mWin = std::make_unique<NMVectorWin>();
        // The layer list is found by its object name, so renaming that child in the window makes
        // every case here stop in SetUp.
        mLayers = mWin->findChild<ModelComponentList*>(QStringLiteral("modelCompList"));
        ASSERT_NE(mLayers, nullptr);
    }
    void TearDown() override { mWin.reset(); }

    QString path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }
    QString log() const { return NMGlobalHelper::getLogWidget()->toPlainText(); }

    // The top layer has the highest index in the list, while the item model shows it in row 0.
    // This method and selectTopLayer therefore reach the same layer from opposite ends. The result
    // is null when the top layer is not an NMVectorLayer.
    NMVectorLayer* topLayer() const
    {
        return qobject_cast<NMVectorLayer*>(mLayers->getLayer(mLayers->getLayerCount() - 1));
    }
    void selectTopLayer() const { mLayers->setCurrentIndex(mLayers->model()->index(0, 0)); }

    /** The polygon layer's poly data of \a file read through the import's conversion. */
    vtkSmartPointer<vtkPolyData> convert(const QString& file)
    {
        GDALAllRegister();
        auto* ds = static_cast<GDALDataset*>(
            GDALOpenEx(file.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        EXPECT_NE(ds, nullptr);
        // An ASSERT cannot be used in a function that returns a value, so the failure is recorded
        // with EXPECT and null is returned by hand. Callers check for null before going on.
        if (ds == nullptr)
        {
            return nullptr;
        }
        vtkSmartPointer<vtkPolyData> pd = mWin->OgrToVtkPolyData(ds);
        // The data set is closed before the caller looks at the result, so the poly data must hold
        // its own points and attribute values and may not refer back to GDAL.
        GDALClose(ds);
        return pd;
    }

    /** The WKT of every feature's geometry of \a file, as OGR reads it. */
    static QStringList wkts(const QString& file)
    {
        QStringList out;
        auto* ds = static_cast<GDALDataset*>(
            GDALOpenEx(file.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
        if (ds == nullptr)
        {
            // A file that cannot be opened gives an empty list, not a failed test. Callers that
            // want one entry use value(0), which then yields an empty string.
            return out;
        }
        for (auto&& feature : *ds->GetLayer(0))
        {
            const OGRGeometry* geom = feature->GetGeometryRef();
            // A feature without geometry still adds an entry, an empty string, so that positions
            // in the list stay equal to feature positions. The geometry belongs to the feature and
            // is turned into text before the loop moves on.
            out << (geom == nullptr ? QString() : QString::fromStdString(geom->exportToWkt()));
        }
        GDALClose(ds);
        return out;
    }

    // Reads the file through GDAL's command line tool in a separate process, so what is checked is
    // what reached the disk. The tool must be on the search path; if it does not start, the result
    // is empty.
    static QString ogrinfo(const QString& file)
    {
        QProcess proc;
        proc.start(QStringLiteral("ogrinfo"), {QStringLiteral("-al"), QStringLiteral("-q"), file});
        proc.waitForFinished(30000);
        return QString::fromUtf8(proc.readAllStandardOutput());
    }

    QTemporaryDir mDir;
    std::unique_ptr<NMVectorWin> mWin;
    ModelComponentList* mLayers = nullptr;
};

TEST_F(NMVectorDataTest, PolygonsArriveRingByRingWithTheirAttributes)
{
    const QString file = path("parcels.shp");
    // The second feature has no geometry, the third has two parts, and the file brings its own
    // nm_id column with the values 99 and 98. That column clashes with the name of the array in
    // which the import stores its own ids.
    ASSERT_TRUE(writeVectorFile(file, "ESRI Shapefile", wkbPolygon,
                                {{"name", OFTString}, {"pop", OFTInteger}, {"area", OFTReal},
                                 {"big", OFTInteger64}, {"nm_id", OFTInteger}},
                                {{SquareWithHole, {"oak", "7", "1.5", "9000000000", "99"}},
                                 {"", {"none", "0", "0", "0", "0"}},
                                 {"MULTIPOLYGON (((20 0,20 1,21 1,20 0)),((30 0,30 1,31 1,30 0)))",
                                  {"elm", "3", "2.5", "1", "98"}}}));
    vtkSmartPointer<vtkPolyData> pd = convert(file);
    ASSERT_NE(pd, nullptr);
    // The first feature gives two cells, outer ring and hole, the second none, and the third one
    // for each part: 2 + 0 + 2 = 4. Closing points are stored too, hence 5 points per square ring
    // and 4 per triangle.
    ASSERT_EQ(pd->GetNumberOfPolys(), 4);
    EXPECT_EQ(pd->GetNumberOfPoints(), 5 + 5 + 4 + 4);

    vtkCellData* cd = pd->GetCellData();
    auto* ids = vtkLongArray::SafeDownCast(cd->GetScalars());
    auto* holes = vtkUnsignedCharArray::SafeDownCast(cd->GetArray("nm_hole"));
    ASSERT_NE(ids, nullptr);
    ASSERT_NE(holes, nullptr);
    EXPECT_STREQ(ids->GetName(), "nm_id");
    // Ids count the features that have a geometry, so the third feature gets 2, not 3, and both of
    // its parts share it. A hole has -1 instead of its feature's id. The file's own 99 and 98 must
    // not show up.
    const long expectIds[] = {1, -1, 2, 2};
    const int expectHoles[] = {0, 1, 0, 0};
    for (vtkIdType c = 0; c < 4; ++c)
    {
        EXPECT_EQ(ids->GetValue(c), expectIds[c]);
        EXPECT_EQ(holes->GetValue(c), expectHoles[c]);
    }
    ASSERT_NE(vtkUnsignedCharArray::SafeDownCast(cd->GetArray("nm_sel")), nullptr);
    // The three arrays made by the import, nm_id, nm_hole and nm_sel, come first, so index 3 is
    // the first field of the file.
    EXPECT_STREQ(cd->GetAbstractArray(3)->GetName(), "name");
    auto* names = vtkStringArray::SafeDownCast(cd->GetAbstractArray("name"));
    auto* pop = vtkIntArray::SafeDownCast(cd->GetArray("pop"));
    auto* area = vtkDoubleArray::SafeDownCast(cd->GetArray("area"));
    // A 64-bit integer field arrives as text. 9000000000 is beyond the range of a 32-bit integer,
    // so a vtkIntArray could not hold it.
    auto* big = vtkStringArray::SafeDownCast(cd->GetAbstractArray("big"));
    ASSERT_TRUE(names && pop && area && big);
    // Three arrays of the import plus name, pop, area and big make 7. An eighth would mean that
    // the file's nm_id had been added as well.
    EXPECT_EQ(cd->GetNumberOfArrays(), 7);
    // Cell 1 is the hole, and it carries the attributes of the feature it belongs to. In the same
    // way cells 2 and 3 both have the values of the third feature.
    EXPECT_EQ(names->GetValue(1), "oak");
    EXPECT_EQ(pop->GetValue(3), 3);
    EXPECT_EQ(area->GetValue(2), 2.5);
    EXPECT_EQ(big->GetValue(0), "9000000000");

    // each ring in reverse of the order OGR reads from the file, closed as stored
    OGRGeometry* source = nullptr;
    // The rings are compared with what the file holds and not with SquareWithHole, because the
    // Shapefile format prescribes a ring direction and the driver may turn a ring when writing it.
    const QString stored = wkts(file).value(0);
    ASSERT_EQ(OGRGeometryFactory::createFromWkt(stored.toUtf8().constData(), nullptr, &source), OGRERR_NONE);
    const OGRLinearRing* outer = source->toPolygon()->getExteriorRing();
    vtkNew<vtkIdList> pts;
    pd->GetCellPoints(0, pts);
    ASSERT_EQ(pts->GetNumberOfIds(), outer->getNumPoints());
    for (int i = 0; i < outer->getNumPoints(); ++i)
    {
        double p[3];
        // With five points, point 0 of the OGR ring has to be the cell's point 4, point 1 its
        // point 3, and so on. The source has no z, which must arrive as 0.
        pd->GetPoint(pts->GetId(outer->getNumPoints() - 1 - i), p);
        EXPECT_EQ(p[0], outer->getX(i));
        EXPECT_EQ(p[1], outer->getY(i));
        EXPECT_EQ(p[2], 0.0);
    }
    // createFromWkt allocates the geometry and leaves it to the caller to free.
    OGRGeometryFactory::destroyGeometry(source);
}

TEST_F(NMVectorDataTest, FeaturesOfOtherKindsAreSkippedEmptyPartsCounted)
{
    // a GeoPackage polygon layer holding a point and an empty multi-polygon as well
    const QString file = path("mixed.gpkg");
    // Writing a point into a polygon layer can make GDAL report a type mismatch, which is intended
    // here and is kept out of the output. The result is held in a variable so that the handler is
    // popped before an ASSERT can leave the function.
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const bool written = writeVectorFile(file, "GPKG", wkbPolygon, {},
                                         {{"POLYGON ((0 0,0 1,1 1,0 0))", {}},
                                          {"POINT (5 5)", {}},
                                          {"MULTIPOLYGON EMPTY", {}},
                                          {"POLYGON ((2 0,2 1,3 1,2 0))", {}}});
    CPLPopErrorHandler();
    ASSERT_TRUE(written);
    vtkSmartPointer<vtkPolyData> pd = convert(file);
    ASSERT_NE(pd, nullptr);
    ASSERT_EQ(pd->GetNumberOfPolys(), 2);
    auto* ids = vtkLongArray::SafeDownCast(pd->GetCellData()->GetScalars());
    // The point takes no id, but the empty multi-polygon uses up id 2 without giving a cell. The
    // two polygons are therefore 1 and 3, and only their 4 + 4 points are stored.
    EXPECT_EQ(ids->GetValue(0), 1);
    EXPECT_EQ(ids->GetValue(1), 3);
    EXPECT_EQ(pd->GetNumberOfPoints(), 8);
}

TEST_F(NMVectorDataTest, ImportAddsALayerOrSaysWhyNot)
{
    NMScriptedDialogs dialogs;
    const QString polys = path("fields.shp");
    ASSERT_TRUE(writeVectorFile(polys, "ESRI Shapefile", wkbPolygon, {{"name", OFTString}},
                                {{SquareWithHole, {"a"}}}));
    // The scripted dialogs answer the command's file request with this path and record the
    // request, so caption and filter can be checked afterwards.
    dialogs.fileAnswer = polys;
    mWin->loadVectorLayer();
    ASSERT_EQ(mLayers->getLayerCount(), 1);
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.at(0).caption, QStringLiteral("Import OGR Vector File"));
    EXPECT_EQ(dialogs.fileRequests.at(0).filter, QStringLiteral("OGR supported files (*.*)"));
    NMVectorLayer* layer = topLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->objectName(), QStringLiteral("fields"));
    EXPECT_TRUE(layer->isVisible());
    EXPECT_EQ(layer->getFeatureType(), NMVectorLayer::NM_POLYGON_FEAT);
    // A layer imported through OGR keeps no file name. Writing it back directly therefore has no
    // target, and the attempt ends in the log message with the empty name.
    EXPECT_TRUE(layer->getFileName().isEmpty());
    layer->writeDataSet();
    EXPECT_TRUE(log().contains(QStringLiteral("NMVectorLayer: can't write to '' - check permissions!")));

    // One import that must add no layer. The type wkbUnknown marks a file that is never written,
    // and a null wkt a file that is written without features.
    struct Case
    {
        const char* file;
        OGRwkbGeometryType type;
        const char* wkt;
        const char* logged;
    };
    const Case cases[] = {
        {"wells.shp", wkbPoint, "POINT (1 2)", "no features to show from"},
        {"roads.shp", wkbLineString, "LINESTRING (0 0,1 1)", "no features to show from"},
        {"empty.shp", wkbPolygon, nullptr, "no features to show from"},
        {"missing.shp", wkbUnknown, nullptr, "failed to open '"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.file);
        const QString file = path(c.file);
        if (c.type != wkbUnknown)
        {
            std::vector<Feature> features;
            if (c.wkt != nullptr)
            {
                features.push_back({c.wkt, {}});
            }
            ASSERT_TRUE(writeVectorFile(file, "ESRI Shapefile", c.type, {}, features));
        }
        dialogs.fileAnswer = file;
        mWin->loadVectorLayer();
        EXPECT_EQ(mLayers->getLayerCount(), 1);
        // For the file that does not exist the message must also name its path, so the path is
        // appended to the expected text in that case only.
        EXPECT_TRUE(log().contains(QString::fromLatin1(c.logged) + (c.type == wkbUnknown ? file : QString())));
    }
    // An empty answer stands for a cancelled file dialog, which must leave the layer list as it
    // is.
    dialogs.fileAnswer.clear();
    mWin->loadVectorLayer();
    EXPECT_EQ(mLayers->getLayerCount(), 1);
}

TEST_F(NMVectorDataTest, PointFilesGiveOnePointPerNumericLine)
{
    NMScriptedDialogs dialogs;
    struct Case
    {
        const char* name;
        const char* content;
        int points;
        double firstZ;
    };
    const Case cases[] = {
        {"header.txt", "x;y;z\n1;2;3\n4;5\n", 1, 3},
        {"blanks.txt", "1 2 3\n4 5 6\n\n7 8 nine\n", 2, 3},
        {"tabs.csv", "10\t20\t30\n", 1, 30},
        {"commas.csv", "1,2,3,4\n", 0, 0},
    };
    int layers = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(c.content);
        // Closing flushes the text to disk, which has to happen before the command opens the file
        // by name.
        out.close();
        dialogs.fileAnswer = file;
        mWin->import3DPointSet();
        if (c.points == 0)
        {
            EXPECT_EQ(mLayers->getLayerCount(), layers);
            continue;
        }
        // The expected count grows only for files that give points, so a layer added by mistake
        // for one file also shows up in the checks of the next.
        ASSERT_EQ(mLayers->getLayerCount(), ++layers);
        NMVectorLayer* layer = topLayer();
        EXPECT_EQ(layer->getFeatureType(), NMVectorLayer::NM_POINT_FEAT);
        EXPECT_EQ(layer->getNumberOfFeatures(), c.points);
        EXPECT_EQ(layer->objectName(), QFileInfo(file).baseName());
        double p[3];
        vtkPolyData::SafeDownCast(layer->getDataSet())->GetPoint(0, p);
        // The third column becomes z, for example 30 for the line in tabs.csv.
        EXPECT_EQ(p[2], c.firstZ);
    }
    EXPECT_EQ(dialogs.fileRequests.value(0).caption, QStringLiteral("Open PointDataSet (x,y,z)"));
}

TEST_F(NMVectorDataTest, ImagePixelsBecomeSquares)
{
    // a 3 x 2 GeoTIFF of 10 ... 15, pixels of 2 x 2 map units from (100, 50)
    const QString tif = path("classes.tif");
    GDALAllRegister();
    GDALDataset* out = GetGDALDriverManager()->GetDriverByName("GTiff")->Create(tif.toUtf8().constData(), 3, 2, 1,
                                                                               GDT_Byte, nullptr);
    ASSERT_NE(out, nullptr);
    unsigned char values[6] = {10, 11, 12, 13, 14, 15};
    ASSERT_EQ(out->GetRasterBand(1)->RasterIO(GF_Write, 0, 0, 3, 2, values, 3, 2, GDT_Byte, 0, 0), CE_None);
    // GDAL may hold written pixels back until the data set is closed, so it is closed before the
    // file is opened again for reading.
    GDALClose(out);

    auto* in = static_cast<GDALDataset*>(GDALOpen(tif.toUtf8().constData(), GA_ReadOnly));
    ASSERT_NE(in, nullptr);
    vtkNew<vtkImageData> img;
    img->SetDimensions(3, 2, 1);
    // VTK's origin is the centre of the first pixel. With a spacing of 2, a centre at (101, 51)
    // makes that pixel span 100 to 102 and 50 to 52.
    img->SetOrigin(101, 51, 0);
    img->SetSpacing(2, 2, 1);
    // The buffer must be allocated after the dimensions are set and before RasterIO, which reads
    // the pixels straight into it.
    img->AllocateScalars(VTK_UNSIGNED_CHAR, 1);
    ASSERT_EQ(in->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, 3, 2, img->GetScalarPointer(), 3, 2, GDT_Byte, 0, 0),
              CE_None);
    GDALClose(in);

    // the command converts the selected image layer, and nothing else
    auto* imageLayer = new NMTestPolyLayer(mWin->getRenderWindow());
    imageLayer->setObjectName(QStringLiteral("classes"));
    imageLayer->setLayerType(NMLayer::NM_IMAGE_LAYER);
    imageLayer->setDataSet(img);
    mLayers->addLayer(imageLayer);
    selectTopLayer();
    mWin->convertImageToPolyData();
    ASSERT_EQ(mLayers->getLayerCount(), 2);
    EXPECT_EQ(topLayer()->objectName(), QStringLiteral("classes_polys"));
    EXPECT_EQ(topLayer()->getNumberOfFeatures(), 6);
    // The new polygon layer is now on top. With it selected, the same command must do nothing, and
    // the count stays at 2.
    selectTopLayer();
    mWin->convertImageToPolyData();
    EXPECT_EQ(mLayers->getLayerCount(), 2);
    mLayers->setCurrentIndex(QModelIndex());

    // units lists the pixel values to convert, and an empty list means all pixels. values holds
    // the expected PolyID of each resulting square, in order.
    struct Case
    {
        QList<int> units;
        std::vector<long> values;
    };
    // In the second case the squares come in pixel order, 11 before 14, not in the order of the
    // list. 99 occurs in no pixel and adds nothing.
    const Case cases[] = {{{}, {10, 11, 12, 13, 14, 15}}, {{14, 11, 99}, {11, 14}}};
    int layers = 2;
    for (const Case& c : cases)
    {
        QList<int> units = c.units;
        mWin->image2PolyData(img, units);
        ASSERT_EQ(mLayers->getLayerCount(), ++layers);
        NMVectorLayer* layer = topLayer();
        EXPECT_EQ(layer->objectName(), QStringLiteral("Image_polys"));
        // the legend is chosen from the data: a ramp over the pixel values
        EXPECT_EQ(layer->getLegendValueField(), QStringLiteral("PolyID"));
        auto* pd = vtkPolyData::SafeDownCast(layer->getDataSet());
        ASSERT_EQ(pd->GetNumberOfPolys(), static_cast<vtkIdType>(c.values.size()));
        auto* ids = vtkLongArray::SafeDownCast(pd->GetCellData()->GetScalars());
        auto* polyIds = vtkLongArray::SafeDownCast(pd->GetCellData()->GetArray("PolyID"));
        ASSERT_TRUE(ids && polyIds);
        vtkNew<vtkIdList> pts;
        for (vtkIdType k = 0; k < pd->GetNumberOfPolys(); ++k)
        {
            // The scalars number the squares from 1 without gaps, even when pixels are left out,
            // while PolyID keeps the pixel value.
            EXPECT_EQ(ids->GetValue(k), k + 1);
            EXPECT_EQ(polyIds->GetValue(k), c.values[k]);
            pd->GetCellPoints(k, pts);
            ASSERT_EQ(pts->GetNumberOfIds(), 5);
            // The square is closed by using the first point's id again, not by adding a second
            // point at the same place.
            EXPECT_EQ(pts->GetId(0), pts->GetId(4));
            // the square of pixel (col, row) spans 100 + 2 col ... 102 + 2 col, 50 + 2 row ...
            double bounds[6];
            pd->GetCell(k)->GetBounds(bounds);
            // The values rise by one per pixel from 10, so value - 10 is the pixel's index. Value
            // 14 gives index 4, that is column 1 and row 1, and a square from 102 to 104 in x and
            // 52 to 54 in y.
            const long pixel = c.values[k] - 10;
            EXPECT_EQ(bounds[0], 100 + 2 * (pixel % 3));
            EXPECT_EQ(bounds[1], 102 + 2 * (pixel % 3));
            EXPECT_EQ(bounds[2], 50 + 2 * (pixel / 3));
            EXPECT_EQ(bounds[3], 52 + 2 * (pixel / 3));
        }
    }
}

TEST_F(NMVectorDataTest, OgrExportKeepsRingsAndFillsEveryField)
{
    NMScriptedDialogs dialogs;
    const QString src = path("donut.shp");
    ASSERT_TRUE(writeVectorFile(src, "ESRI Shapefile", wkbPolygon, {{"name", OFTString}},
                                {{SquareWithHole, {"ring"}}, {"POLYGON ((20 0,20 1,21 1,20 0))", {"tri"}}}));
    dialogs.fileAnswer = src;
    mWin->loadVectorLayer();
    ASSERT_EQ(mLayers->getLayerCount(), 1);
    NMVectorLayer* layer = topLayer();
    vtkCellData* cd = layer->getDataSet()->GetCellData();
    // One array added to the layer before the export. The three values belong to the three cells:
    // the outer ring, its hole and the triangle. The 0 in the middle sits on the hole, which
    // becomes no feature of its own.
    struct Extra
    {
        const char* name;
        bool real;
        double values[3];
    };
    // Shapefile field names hold at most 10 characters. tenchars_x has exactly 10 and must pass
    // without a question, while the four longer names are each asked about.
    const Extra extras[] = {{"pop_2010_total", true, {1.5, 0, 7.5}},
                            {"pop_2010_urban", true, {2.5, 0, 8.5}},
                            {"population_a", false, {3, 0, -3.7}},
                            {"population_b", false, {4, 0, 9}},
                            {"tenchars_x", false, {5, 0, 6}},
                            {"big", true, {5e9, 0, -2.9}}};
    for (const Extra& e : extras)
    {
        // "big" holds 64-bit integers
        vtkSmartPointer<vtkDataArray> array;
        // This is tested before the real flag, which is also set for "big" but has no effect on
        // it.
        if (QLatin1String(e.name) == QLatin1String("big"))
        {
            array = vtkSmartPointer<vtkLongLongArray>::New();
        }
        else if (e.real)
        {
            array = vtkSmartPointer<vtkDoubleArray>::New();
        }
        else
        {
            array = vtkSmartPointer<vtkIntArray>::New();
        }
        array->SetName(e.name);
        for (double v : e.values)
        {
            // The integer arrays cut off the fraction as the value goes in, so -3.7 is stored as
            // -3 and -2.9 as -2.
            array->InsertNextTuple1(v);
        }
        cd->AddArray(array);
    }

    QStringList asked;
    dialogs.onExec = [&](QDialog* dlg) {
        auto* input = qobject_cast<QInputDialog*>(dlg);
        if (input == nullptr)
        {
            // The branches all return int so that the lambda has one return type.
            return int(QDialog::Rejected);
        }
        asked << input->windowTitle() + QLatin1Char('|') + input->textValue();
        if (input->windowTitle() == QLatin1String("Save As Vector Layer"))
        {
            EXPECT_TRUE(input->comboBoxItems().contains(QStringLiteral("ESRI Shapefile")));
            EXPECT_TRUE(input->comboBoxItems().contains(QStringLiteral("GeoPackage")));
            input->setTextValue(QStringLiteral("ESRI Shapefile"));
            return int(QDialog::Accepted);
        }
        // the first long name is shortened by the user, the others are cancelled
        if (asked.size() == 2)
        {
            input->setTextValue(QStringLiteral("pop_total"));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    const QString outFile = path("out.shp");
    dialogs.fileAnswer = outFile;
    selectTopLayer();
    mWin->saveAsVectorLayerOGR();

    // The format preset in the first question is not fixed here: its text is copied from the
    // recorded entry, so only the title is compared. The other entries pin the names asked about
    // and their order.
    const QStringList expectAsked = {QStringLiteral("Save As Vector Layer|") + asked.value(0).section(QLatin1Char('|'), 1),
                                     QStringLiteral("Confirm Field Name|pop_2010_total"),
                                     QStringLiteral("Confirm Field Name|pop_2010_urban"),
                                     QStringLiteral("Confirm Field Name|population_a"),
                                     QStringLiteral("Confirm Field Name|population_b")};
    EXPECT_EQ(asked, expectAsked);
    EXPECT_EQ(dialogs.fileRequests.last().caption, QStringLiteral("Save As ESRI Shapefile"));
    EXPECT_EQ(dialogs.fileRequests.last().dir, QDir::homePath() + QStringLiteral("/donut"));

    // one feature per outer ring, its holes in it, in the vertex order of the source
    EXPECT_EQ(wkts(outFile), wkts(src));
    const QString info = ogrinfo(outFile);
    EXPECT_EQ(info.count(QStringLiteral("OGRFeature(out):")), 2) << info.toStdString();
    EXPECT_TRUE(info.contains(wkts(src).value(0))) << info.toStdString();
    // A cancelled name is cut to 10 characters, so pop_2010_urban becomes pop_2010_u. population_a
    // and population_b would both become population, so the second is made unique as populati_1.
    // big is written as a 32-bit field: 5e9 does not fit and ends up null, while -2 does.
    for (const char* field : {"pop_total (Real) = 1.5", "pop_2010_u (Real) = 2.5", "population (Integer) = 3",
                              "populati_1 (Integer) = 4", "tenchars_x (Integer) = 5", "pop_2010_u (Real) = 8.5",
                              "population (Integer) = -3", "nm_hole (Integer) = 0", "name (String) = tri",
                              "big (Integer) = (null)", "big (Integer) = -2"})
    {
        EXPECT_TRUE(info.contains(QString::fromLatin1(field))) << field;
    }
}

TEST_F(NMVectorDataTest, ExportWithoutHoleInfoOrSelectedVectorLayer)
{
    NMScriptedDialogs dialogs;
    int asked = 0;
    dialogs.onExec = [&](QDialog* dlg) {
        ++asked;
        qobject_cast<QInputDialog*>(dlg)->setTextValue(QStringLiteral("ESRI Shapefile"));
        return int(QDialog::Accepted);
    };
    dialogs.fileAnswer = path("nothing.shp");
    // No layer is selected yet, so both commands must return before they open a dialog.
    mWin->saveAsVectorLayerOGR();
    mWin->saveAsVtkPolyData();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());

    auto pd = nmvectortest::squares(2);
    // Without nm_hole the export cannot tell holes from outer rings. It must say so in the log and
    // write no feature.
    pd->GetCellData()->RemoveArray("nm_hole");
    auto* layer = new NMVectorLayer(mWin->getRenderWindow());
    layer->setObjectName(QStringLiteral("plain"));
    layer->setDataSet(pd);
    mLayers->addLayer(layer);
    selectTopLayer();
    mWin->saveAsVectorLayerOGR();
    EXPECT_TRUE(log().contains(QStringLiteral("ORVANEMainWin: Lacking info on donut polygons - bailing out!")));
    EXPECT_FALSE(ogrinfo(path("nothing.shp")).contains(QStringLiteral("OGRFeature")));

    // a point layer: the data set is made, without a layer
    QFile points(path("wells.txt"));
    ASSERT_TRUE(points.open(QIODevice::WriteOnly));
    points.write("1 2 3\n4 5 6\n");
    points.close();
    dialogs.fileAnswer = points.fileName();
    mWin->import3DPointSet();
    selectTopLayer();
    ASSERT_EQ(topLayer()->getFeatureType(), NMVectorLayer::NM_POINT_FEAT);
    dialogs.onExec = [](QDialog* dlg) {
        qobject_cast<QInputDialog*>(dlg)->setTextValue(QStringLiteral("GeoPackage"));
        return int(QDialog::Accepted);
    };
    const QString gpkg = path("wells.gpkg");
    dialogs.fileAnswer = gpkg;
    mWin->saveAsVectorLayerOGR();
    // The file must exist at this point, so that a null data set below cannot simply come from a
    // missing file.
    ASSERT_TRUE(QFile::exists(gpkg));
    // a GeoPackage without tables is opened as no vector data set at all
    auto* ds = static_cast<GDALDataset*>(GDALOpenEx(gpkg.toUtf8().constData(), GDAL_OF_VECTOR, nullptr, nullptr, nullptr));
    EXPECT_TRUE(ds == nullptr || ds->GetLayerCount() == 0);
    if (ds != nullptr)
    {
        GDALClose(ds);
    }
}

TEST_F(NMVectorDataTest, VtkFilesRoundTripWithTheirNames)
{
    NMScriptedDialogs dialogs;
    auto* layer = new NMVectorLayer(mWin->getRenderWindow());
    layer->setObjectName(QStringLiteral("squares"));
    layer->setDataSet(nmvectortest::squares(3, 3));
    mLayers->addLayer(layer);
    selectTopLayer();

    // The suffix in capitals has to work like the one in small letters, for saving and for
    // loading.
    for (const char* name : {"saved.vtk", "saved.VTP"})
    {
        SCOPED_TRACE(name);
        const QString file = path(name);
        dialogs.fileAnswer = file;
        mWin->saveAsVtkPolyData();
        ASSERT_TRUE(QFile::exists(file));
        EXPECT_EQ(dialogs.fileRequests.last().caption, QStringLiteral("Save As VTK PolyData File"));

        const int before = mLayers->getLayerCount();
        mWin->loadVTKPolyData();
        ASSERT_EQ(mLayers->getLayerCount(), before + 1);
        NMVectorLayer* loaded = topLayer();
        EXPECT_EQ(loaded->objectName(), QStringLiteral("saved"));
        // Unlike a layer imported through OGR, one read from a VTK file remembers its path.
        EXPECT_EQ(loaded->getFileName(), file);
        EXPECT_EQ(loaded->getNumberOfFeatures(), 3);
        EXPECT_EQ(loaded->getFeatureType(), NMVectorLayer::NM_POLYGON_FEAT);
        // The loaded layer is selected for the next pass, so saved.VTP is written from what was
        // read back from saved.vtk.
        selectTopLayer();
    }
    QFile legacy(path("saved.vtk"));
    ASSERT_TRUE(legacy.open(QIODevice::ReadOnly));
    EXPECT_TRUE(legacy.readAll().contains("ASCII"));
}
} // namespace
