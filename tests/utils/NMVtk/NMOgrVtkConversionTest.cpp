/*
 * Converts polygons from an OGR layer to vtkPolyData and back, and turns image pixels into
 * squares, comparing the results with hand-worked values. The round trip starts from the GeoJSON
 * text, which ogr2ogr makes into a GeoPackage in a temporary directory; that file is read into
 * cells, extra arrays are added, and the cells are written to a second GeoPackage and read once
 * more. Datasets are closed before their results are examined or their files reopened. Two shorter
 * tests cover writing with missing input and the choice of pixels by value.
 */
#include <string>
#include <vector>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkIdList.h"
#include "vtkImageData.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkStringArray.h"
#include "vtkUnsignedCharArray.h"

#include "NMOgrVtkConversion.h"

namespace
{
// an outer ring with a hole, a feature without geometry, a point and a multi-polygon of two
// parts, with a field of each type a modeller's table brings
const char* const Parcels = R"({"type": "FeatureCollection", "features": [
{"type": "Feature", "properties": {"name": "oak", "pop": 7, "area": 1.5, "big": 9000000000, "day": "2024-05-01"},
 "geometry": {"type": "Polygon", "coordinates": [[[0, 0], [10, 0], [10, 10], [0, 10], [0, 0]],
                                                 [[2, 2], [2, 4], [4, 4], [4, 2], [2, 2]]]}},
{"type": "Feature", "properties": {"name": "lost", "pop": 0, "area": 0.0, "big": 0, "day": null}, "geometry": null},
{"type": "Feature", "properties": {"name": "well", "pop": 1, "area": 0.5, "big": 1, "day": null},
 "geometry": {"type": "Point", "coordinates": [5, 5]}},
{"type": "Feature", "properties": {"name": "elm", "pop": -3, "area": 2.25, "big": 2, "day": "2020-01-31"},
 "geometry": {"type": "MultiPolygon", "coordinates": [[[[20, 0], [21, 0], [21, 1], [20, 0]]],
                                                      [[[30, 0], [31, 0], [31, 1], [30, 0]]]]}}
]})";

class NMOgrVtkConversionTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mDir.isValid());
        // Drivers must be registered before a dataset is opened or a driver is looked up by name;
        // calling this again for each test does no harm.
        GDALAllRegister();
    }

    QString path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }

    /*! \a text written as GeoJSON and turned into a GeoPackage by ogr2ogr. */
    QString geoPackage(const char* text) const
    {
        const QString json = path("parcels.geojson");
        QFile file(json);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        // Closing flushes the text to disk before another process reads it.
        file.close();
        const QString gpkg = path("parcels.gpkg");
        // Waits for ogr2ogr to end, which must be found on the search path. Its arguments name the
        // destination before the source.
        EXPECT_EQ(QProcess::execute(QStringLiteral("ogr2ogr"), {"-f", "GPKG", gpkg, json}), 0);
        return gpkg;
    }

    /*! The WKT of every feature's geometry in the first layer of \a file. */
    static std::vector<std::string> wkts(const QString& file)
    {
        std::vector<std::string> out;
        GDALDatasetUniquePtr ds = nmogrvtk::openVector(file);
        for (auto&& feature : *ds->GetLayer(0))
        {
            const OGRGeometry* geom = feature->GetGeometryRef();
            // A feature without geometry adds an empty string, so positions in the result match
            // those in the layer.
            out.push_back(geom == nullptr ? std::string() : geom->exportToWkt());
        }
        return out;
    }

    QTemporaryDir mDir;
};

// Looks up a cell array by name and type at once: a missing array and one of another class both
// give null. GetAbstractArray is needed because string arrays are not data arrays. The EXPECT does
// not stop the test, so callers check the pointers before using them.
template <class Array>
Array* arrayOf(vtkPolyData* pd, const char* name)
{
    auto* array = Array::SafeDownCast(pd->GetCellData()->GetAbstractArray(name));
    EXPECT_NE(array, nullptr) << name;
    return array;
}

TEST_F(NMOgrVtkConversionTest, PolygonsGoToPolyDataAndBackWithTheirValues)
{
    const QString source = geoPackage(Parcels);
    GDALDatasetUniquePtr in = nmogrvtk::openVector(source);
    ASSERT_NE(in, nullptr);
    std::vector<std::string> warnings;
    vtkSmartPointer<vtkPolyData> pd =
        nmogrvtk::polygonsToPolyData(*in->GetLayer(0), [&](const char* text) { warnings.emplace_back(text); });
    // Closes the source first, so the checks below see what the poly data holds by itself.
    in.reset();
    ASSERT_NE(pd, nullptr);
    // The feature without geometry and the point are left out with one message apiece, in layer
    // order. Reading goes on after both, since elm, the last feature, still arrives.
    EXPECT_EQ(warnings, (std::vector<std::string>{"Oops - got NULL geometry for this feature! - Abort.",
                                                  "Oops - got a feature that is no polygon! - Skipped."}));

    // a cell per ring, each ring's points in reverse order
    ASSERT_EQ(pd->GetNumberOfPolys(), 4);
    // Two rings for oak and two for elm. Closing points are kept as points of their own, hence 5 +
    // 5 + 4 + 4 = 18.
    EXPECT_EQ(pd->GetNumberOfPoints(), 5 + 5 + 4 + 4);
    vtkNew<vtkIdList> pts;
    // Cell 1 is oak's hole, which follows its outer ring.
    pd->GetCellPoints(1, pts);
    ASSERT_EQ(pts->GetNumberOfIds(), 5);
    // The source lists (2,2), (2,4), (4,4), (4,2), (2,2); read backwards that is the order here.
    const double hole[5][2] = {{2, 2}, {4, 2}, {4, 4}, {2, 4}, {2, 2}};
    for (int i = 0; i < 5; ++i)
    {
        double p[3];
        pd->GetPoint(pts->GetId(i), p);
        EXPECT_EQ(p[0], hole[i][0]);
        EXPECT_EQ(p[1], hole[i][1]);
        EXPECT_EQ(p[2], 0.0);
    }

    EXPECT_STREQ(pd->GetCellData()->GetScalars()->GetName(), "nm_id");
    auto* ids = arrayOf<vtkLongArray>(pd, "nm_id");
    auto* holes = arrayOf<vtkUnsignedCharArray>(pd, "nm_hole");
    auto* sel = arrayOf<vtkUnsignedCharArray>(pd, "nm_sel");
    auto* names = arrayOf<vtkStringArray>(pd, "name");
    auto* pop = arrayOf<vtkIntArray>(pd, "pop");
    auto* area = arrayOf<vtkDoubleArray>(pd, "area");
    auto* big = arrayOf<vtkStringArray>(pd, "big");
    auto* day = arrayOf<vtkStringArray>(pd, "day");
    // Stops before the loop would go through a null pointer.
    ASSERT_TRUE(ids && holes && sel && names && pop && area && big && day);
    struct Ring
    {
        // Number of the feature among those converted, or -1 for a hole. Elm is fourth in the file
        // but gets 2, as the two skipped features use up no number, and both its parts share it.
        long id;
        int hole;
        const char* name;
        int pop;
        double area;
        // The 64-bit field arrives as text, so 9000000000 keeps its digits.
        const char* big;
        // Dates are text as well, with slashes in place of the source's dashes.
        const char* day;
    };
    const Ring rings[] = {{1, 0, "oak", 7, 1.5, "9000000000", "2024/05/01"},
                          {-1, 1, "oak", 7, 1.5, "9000000000", "2024/05/01"},
                          {2, 0, "elm", -3, 2.25, "2", "2020/01/31"},
                          {2, 0, "elm", -3, 2.25, "2", "2020/01/31"}};
    for (vtkIdType c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(ids->GetValue(c), rings[c].id);
        EXPECT_EQ(holes->GetValue(c), rings[c].hole);
        EXPECT_EQ(sel->GetValue(c), 0);
        EXPECT_EQ(names->GetValue(c), rings[c].name);
        EXPECT_EQ(pop->GetValue(c), rings[c].pop);
        EXPECT_EQ(area->GetValue(c), rings[c].area);
        EXPECT_EQ(big->GetValue(c), rings[c].big);
        EXPECT_EQ(day->GetValue(c), rings[c].day);
    }

    // back out as a GeoPackage (which keeps the rings' orientation): long names confirmed or cut, names equal but for case numbered, a
    // value no 32-bit integer holds left empty
    auto confirmed = vtkSmartPointer<vtkIntArray>::New();
    confirmed->SetName("population_total");
    auto cut = vtkSmartPointer<vtkDoubleArray>::New();
    cut->SetName("area_in_hectares");
    auto twin = vtkSmartPointer<vtkIntArray>::New();
    twin->SetName("Pop");
    auto huge = vtkSmartPointer<vtkLongLongArray>::New();
    huge->SetName("huge");
    // One value per cell: oak's outer ring, its hole, then elm's two parts. The hole's 0 shows up
    // in no written feature, and 9000000000 falls on elm's first part.
    for (const long long v : {1LL, 0LL, 9000000000LL, -5LL})
    {
        confirmed->InsertNextValue(static_cast<int>(v) + 100);
        cut->InsertNextValue(v * 0.5);
        twin->InsertNextValue(static_cast<int>(v));
        huge->InsertNextValue(v);
    }
    // The casts give the list a single element type, without which it could not be deduced.
    for (vtkAbstractArray* array : {static_cast<vtkAbstractArray*>(confirmed), static_cast<vtkAbstractArray*>(cut),
                                    static_cast<vtkAbstractArray*>(twin), static_cast<vtkAbstractArray*>(huge)})
    {
        pd->GetCellData()->AddArray(array);
    }
    std::vector<QString> asked;
    // Notes which names it is asked about and accepts just one of them. The text it returns for
    // the refused name must go unused: that field appears as area_in_he, the first ten letters,
    // and not as poptotal.
    const auto confirm = [&](const QString& name, bool* ok) {
        asked.push_back(name);
        *ok = name == QStringLiteral("population_total");
        return QStringLiteral("poptotal");
    };
    const QString copy = path("back.gpkg");
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("GPKG");
    ASSERT_NE(driver, nullptr);
    // No raster size, bands or pixel type: this creates a dataset for vector layers.
    GDALDatasetUniquePtr out(driver->Create(copy.toUtf8().constData(), 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(out, nullptr);
    const nmogrvtk::WriteResult result = nmogrvtk::polygonsToOgr(pd, *out, QStringLiteral("back"), confirm);
    // Closing the dataset completes the file, which is opened again below.
    out.reset();
    EXPECT_EQ(result.status, nmogrvtk::WriteResult::Written);
    // Four cells give three features, because the hole becomes part of oak's polygon.
    EXPECT_EQ(result.featuresWritten, 3);
    // Names of up to ten letters are not asked about, and neither is Pop, which only collides with
    // pop.
    EXPECT_EQ(asked, (std::vector<QString>{QStringLiteral("population_total"), QStringLiteral("area_in_hectares")}));

    // the vertex order of the source file, each outer ring with its holes
    const std::vector<std::string> stored = wkts(source);
    // The source yields four entries and the copy three; oak is at position 0 in both, so those
    // two can be compared directly.
    const std::vector<std::string> written = wkts(copy);
    ASSERT_EQ(written.size(), 3U);
    EXPECT_EQ(written.at(0), stored.at(0));
    // Elm's multi-polygon does not come back as one: its parts are separate polygon features with
    // equal attributes.
    EXPECT_EQ(written.at(1), "POLYGON ((20 0,21 0,21 1,20 0))");
    EXPECT_EQ(written.at(2), "POLYGON ((30 0,31 0,31 1,30 0))");

    GDALDatasetUniquePtr back = nmogrvtk::openVector(copy);
    ASSERT_NE(back, nullptr);
    OGRLayer* layer = back->GetLayer(0);
    std::vector<std::string> fields;
    for (int f = 0; f < layer->GetLayerDefn()->GetFieldCount(); ++f)
    {
        fields.emplace_back(layer->GetLayerDefn()->GetFieldDefn(f)->GetNameRef());
    }
    // Fields follow the order of the cell arrays, the added four last. Pop differs from pop only
    // by case and therefore becomes Pop_1.
    EXPECT_EQ(fields, (std::vector<std::string>{"nm_id", "nm_hole", "nm_sel", "name", "pop", "area", "big", "day",
                                                "poptotal", "area_in_he", "Pop_1", "huge"}));
    struct Row
    {
        int id;
        const char* name;
        int pop;
        double area;
        const char* big;
        int poptotal;
        double hectares;
        int twin;
        // True for 9000000000, which a 32-bit field cannot hold; reading the empty field as an
        // integer then gives 0.
        bool hugeIsNull;
        int huge;
    };
    // Taken from cells 0, 2 and 3. For cell 0 the value 1 gives 1 + 100 = 101 and 1 * 0.5 = 0.5;
    // for cell 3, -5 gives 95 and -2.5. The middle row repeats the cast used when filling the
    // arrays, so both sides narrow alike.
    const Row rows[] = {{1, "oak", 7, 1.5, "9000000000", 101, 0.5, 1, false, 1},
                        {2, "elm", -3, 2.25, "2", static_cast<int>(9000000000LL) + 100, 4.5e9, static_cast<int>(9000000000LL), true, 0},
                        {2, "elm", -3, 2.25, "2", 95, -2.5, -5, false, -5}};
    int r = 0;
    for (auto&& feature : *layer)
    {
        SCOPED_TRACE(r);
        // Keeps a surplus feature from reading past the end of rows; the count after the loop
        // catches a missing one.
        ASSERT_LT(r, 3);
        const Row& row = rows[r++];
        EXPECT_EQ(feature->GetFieldAsInteger("nm_id"), row.id);
        EXPECT_EQ(feature->GetFieldAsInteger("nm_hole"), 0);
        EXPECT_STREQ(feature->GetFieldAsString("name"), row.name);
        EXPECT_EQ(feature->GetFieldAsInteger("pop"), row.pop);
        EXPECT_DOUBLE_EQ(feature->GetFieldAsDouble("area"), row.area);
        EXPECT_STREQ(feature->GetFieldAsString("big"), row.big);
        EXPECT_EQ(feature->GetFieldAsInteger("poptotal"), row.poptotal);
        EXPECT_DOUBLE_EQ(feature->GetFieldAsDouble("area_in_he"), row.hectares);
        EXPECT_EQ(feature->GetFieldAsInteger("Pop_1"), row.twin);
        EXPECT_EQ(feature->IsFieldNull(feature->GetFieldIndex("huge")), row.hugeIsNull);
        EXPECT_EQ(feature->GetFieldAsInteger("huge"), row.huge);
    }
    EXPECT_EQ(r, 3);
}

TEST_F(NMOgrVtkConversionTest, WritingStopsWithoutPolyDataOrHoleInfo)
{
    // Keeps its layers in memory, so no file is involved.
    GDALDriver* driver = GetGDALDriverManager()->GetDriverByName("Memory");
    ASSERT_NE(driver, nullptr);
    GDALDatasetUniquePtr ds(driver->Create("", 0, 0, 0, GDT_Unknown, nullptr));
    ASSERT_NE(ds, nullptr);
    const auto confirm = [](const QString& name, bool* ok) {
        *ok = false;
        return name;
    };
    // Without poly data the call gives up before it creates a layer, as the count of 0 confirms.
    EXPECT_EQ(nmogrvtk::polygonsToOgr(nullptr, *ds, QStringLiteral("none"), confirm).status,
              nmogrvtk::WriteResult::NoLayer);
    EXPECT_EQ(ds->GetLayerCount(), 0);

    vtkNew<vtkPolyData> bare;
    // An empty vtkPolyData has no nm_hole array to tell holes from outer rings. This is noticed
    // after the layer was created, so a layer without fields or features remains.
    const nmogrvtk::WriteResult result = nmogrvtk::polygonsToOgr(bare, *ds, QStringLiteral("bare"), confirm);
    EXPECT_EQ(result.status, nmogrvtk::WriteResult::NoHoleInfo);
    EXPECT_EQ(result.featuresWritten, 0);
    ASSERT_EQ(ds->GetLayerCount(), 1);
    EXPECT_EQ(ds->GetLayer(0)->GetFeatureCount(), 0);
    EXPECT_EQ(ds->GetLayer(0)->GetLayerDefn()->GetFieldCount(), 0);
}

TEST_F(NMOgrVtkConversionTest, ChosenPixelsBecomeSquaresOverThem)
{
    vtkNew<vtkImageData> img;
    // Extents include both ends: 3 columns by 2 rows, six pixels.
    img->SetExtent(0, 2, 0, 1, 0, 0);
    img->SetOrigin(100, 200, 0);
    img->SetSpacing(10, 10, 1);
    img->AllocateScalars(VTK_INT, 1);
    auto* values = static_cast<int*>(img->GetScalarPointer());
    // x runs fastest, so the first row is 5, 6, 5 and the second 7, 5, 6.
    const int pixels[6] = {5, 6, 5, 7, 5, 6};
    std::copy(pixels, pixels + 6, values);

    vtkSmartPointer<vtkPolyData> pd = nmogrvtk::pixelsToPolyData(img, {5, 7});
    ASSERT_NE(pd, nullptr);
    ASSERT_EQ(pd->GetNumberOfPolys(), 4);
    auto* polyIds = arrayOf<vtkLongArray>(pd, "PolyID");
    auto* ids = arrayOf<vtkLongArray>(pd, "nm_id");
    ASSERT_TRUE(polyIds && ids);
    // Positions of the pixels whose value is 5 or 7, in storage order.
    const vtkIdType taken[4] = {0, 2, 3, 4};
    for (vtkIdType c = 0; c < 4; ++c)
    {
        SCOPED_TRACE(c);
        EXPECT_EQ(polyIds->GetValue(c), pixels[taken[c]]);
        // Numbered from 1 without gaps, counting squares and not pixels.
        EXPECT_EQ(ids->GetValue(c), c + 1);
        double bounds[6];
        pd->GetCellBounds(c, bounds);
        // The origin is the centre of the first pixel, so squares reach half a spacing to either
        // side. Position 4 is column 1, row 1, with its centre at (110, 210) and bounds 105 to 115
        // and 205 to 215.
        const double cx = 100 + 10 * (taken[c] % 3);
        const double cy = 200 + 10 * (taken[c] / 3);
        EXPECT_EQ(bounds[0], cx - 5);
        EXPECT_EQ(bounds[1], cx + 5);
        EXPECT_EQ(bounds[2], cy - 5);
        EXPECT_EQ(bounds[3], cy + 5);
    }
    // An empty list of values means no selection, so all six pixels become squares.
    EXPECT_EQ(nmogrvtk::pixelsToPolyData(img, {})->GetNumberOfPolys(), 6);

    // An image with no extent or scalars set gives a null pointer, not an empty poly data.
    vtkNew<vtkImageData> empty;
    EXPECT_EQ(nmogrvtk::pixelsToPolyData(empty, {}), nullptr);
}
} // namespace
