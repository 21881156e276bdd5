/*
 * Exercises picking on a map in two stages. The nmmappicking functions turn a position into a
 * record number: a world point through the polygon rings around it, an image index through the
 * value stored at that pixel. The read-out then turns such a number, or the text of a pixel value,
 * into what the user sees, looking it up in the layer's table. Each stage is checked with hits,
 * boundary values and misses, where a miss gives -1, the unchanged text or a row that says so. The
 * fixture of the read-out tests can put an SQL table behind its layer, and the connection of that
 * table must be taken down after the layer.
 */
#include <array>
#include <memory>

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "vtkBitArray.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkFloatArray.h"
#include "vtkImageData.h"
#include "vtkIntArray.h"
#include "vtkLongLongArray.h"
#include "vtkNew.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkRenderWindow.h"
#include "vtkShortArray.h"
#include "vtkUnsignedCharArray.h"

#include "NMLayerTestSupport.h"
#include "NMMapPicking.h"
#include "NMMapReadout.h"
#include "NMQSQLiteDriver.h"

namespace
{
/*! Poly data of closed rings, one cell each, with the hole marks \a holes (none when empty). */
vtkSmartPointer<vtkPolyData> rings(const std::vector<std::vector<std::pair<double, double>>>& outlines,
                                   const std::vector<int>& holes = {})
{
    auto points = vtkSmartPointer<vtkPoints>::New();
    auto polys = vtkSmartPointer<vtkCellArray>::New();
    for (const auto& outline : outlines)
    {
        // The cell has one id more than the outline has corners, because the first id is appended
        // again to close the ring: the 4 corners of kSquare make a cell of 5 ids.
        polys->InsertNextCell(static_cast<int>(outline.size()) + 1);
        // Read before the corners go in, so this count is the id that the first corner is about to
        // get.
        const vtkIdType first = points->GetNumberOfPoints();
        for (const auto& p : outline)
        {
            polys->InsertCellPoint(points->InsertNextPoint(p.first, p.second, 0));
        }
        polys->InsertCellPoint(first);
    }
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    pd->SetPoints(points);
    pd->SetPolys(polys);
    // Without marks the array is left out altogether instead of being filled with zeros, so the
    // pick can be tested on data that has no hole information.
    if (!holes.empty())
    {
        auto marks = vtkSmartPointer<vtkIntArray>::New();
        marks->SetName("nm_hole");
        // The marks follow the order of the outlines, so a caller that passes them gives one for
        // each ring.
        for (int h : holes)
        {
            marks->InsertNextValue(h);
        }
        pd->GetCellData()->AddArray(marks);
    }
    return pd;
}

// The shapes are placed for the pick cases: kHole lies wholly inside kSquare, and kOverlap shares
// only the corner from 8 to 10 with it, so (9, 9) is inside both squares and (11, 11) only inside
// kOverlap.
const std::vector<std::pair<double, double>> kSquare = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
const std::vector<std::pair<double, double>> kDiamond = {{15, 0}, {20, 5}, {15, 10}, {12, 5}};
const std::vector<std::pair<double, double>> kHole = {{4, 4}, {6, 4}, {6, 6}, {4, 6}};
const std::vector<std::pair<double, double>> kOverlap = {{8, 8}, {12, 8}, {12, 12}, {8, 12}};

/*! A 2 x 1 image whose first point array is \a values. */
vtkSmartPointer<vtkImageData> pixels(vtkDataArray* values)
{
    auto img = vtkSmartPointer<vtkImageData>::New();
    // Two points in one row: the array needs two values, and the column 0 or 1 of an index chooses
    // between them.
    img->SetDimensions(2, 1, 1);
    img->GetPointData()->AddArray(values);
    return img;
}
} // namespace

// An odd number of crossings means inside. On the square, (10, 5) counts one and is inside, while
// (0, 5) counts two and is outside; the diamond's left corner (12, 5) counts three and is inside
// again. Boundary points are therefore not treated alike on all sides, and the table pins down
// which ones belong to the polygon.
TEST(NMMapPickingTest, APointOnAnEdgeOrVertexCountsBothEdgesMeetingThere)
{
    vtkSmartPointer<vtkPolyData> pd = rings({kSquare, kDiamond});
    struct Case
    {
        vtkIdType cell;
        double x, y;
        bool inside;
    };
    // the square's right edge and its corners count one crossing, its left ones two; the
    // diamond counts two at its right, top and bottom corners and three at its left one
    const Case cases[] = {{0, 10, 10, true}, {0, 10, 0, true},  {0, 10, 5, true},   {0, 0, 0, false},
                          {0, 0, 5, false},  {0, 5, 10, false}, {0, 5, 5, true},    {0, 11, 5, false},
                          {1, 20, 5, false}, {1, 15, 10, false}, {1, 13, 5, true},  {1, 12, 5, true},
                          {1, 21, 5, false}, {1, 15, 0, false}, {1, 15, 5, true},   {1, 5, 5, false}};
    for (const Case& c : cases)
    {
        // The z of 7 is there to show that the function writes to its argument: it comes back as
        // 0. The point is built anew for each case, and a caller that still needs its z has to
        // keep a copy.
        double pt[3] = {c.x, c.y, 7};
        EXPECT_EQ(nmmappicking::pointInPolygon2D(pt, pd->GetCell(c.cell)), c.inside)
            << c.cell << ": " << c.x << ", " << c.y;
        EXPECT_EQ(pt[2], 0);
    }
    double pt[3] = {5, 5, 0};
    EXPECT_FALSE(nmmappicking::pointInPolygon2D(pt, nullptr));
}

// Where rings overlap, the cell with the highest index wins, so (9, 9), inside cells 0 and 2,
// gives 2. A ring marked as a hole is passed over but does not cancel the ring around it: (5, 5)
// gives 0 with marks, and 1 without them, as the hole is then an ordinary polygon. A point outside
// every ring gives -1.
TEST(NMMapPickingTest, APickTakesTheLastOuterRingAroundThePointAndSkipsHoles)
{
    struct Case
    {
        double x, y;
        long long withHoles;
        long long withoutMarks;
    };
    // cells: the square, a hole in it, a square overlapping the first's corner
    const Case cases[] = {{5, 5, 0, 1}, {2, 2, 0, 0}, {9, 9, 2, 2}, {11, 11, 2, 2}, {30, 30, -1, -1}};
    vtkSmartPointer<vtkPolyData> marked = rings({kSquare, kHole, kOverlap}, {0, 1, 0});
    vtkSmartPointer<vtkPolyData> unmarked = rings({kSquare, kHole, kOverlap});
    for (const Case& c : cases)
    {
        double world[4] = {c.x, c.y, 0, 1};
        EXPECT_EQ(nmmappicking::polygonAt(marked, world), c.withHoles) << c.x << ", " << c.y;
        EXPECT_EQ(nmmappicking::polygonAt(unmarked, world), c.withoutMarks) << c.x << ", " << c.y;
    }
}

// Truncation differs from rounding and from flooring: 3.9 gives 3, 0.99 gives 0, and -2.5 gives -2
// where flooring would give -3. Negative values are passed on as they are, so a result below zero
// may come straight from the pixel.
TEST(NMMapPickingTest, APixelNamesTheRecordOfItsValueTruncatedTowardZero)
{
    auto bytes = vtkSmartPointer<vtkUnsignedCharArray>::New();
    bytes->InsertNextValue(7);
    bytes->InsertNextValue(250);
    auto shorts = vtkSmartPointer<vtkShortArray>::New();
    shorts->InsertNextValue(-3);
    shorts->InsertNextValue(12);
    auto floats = vtkSmartPointer<vtkFloatArray>::New();
    floats->InsertNextValue(3.9F);
    floats->InsertNextValue(-2.5F);
    auto doubles = vtkSmartPointer<vtkDoubleArray>::New();
    doubles->InsertNextValue(0.99);
    doubles->InsertNextValue(41.0);
    auto longs = vtkSmartPointer<vtkLongLongArray>::New();
    // Too large for 32 bits, so the record number has to stay 64 bits wide all the way from the
    // array to the result.
    longs->InsertNextValue(5000000000LL);
    longs->InsertNextValue(1);
    struct Case
    {
        vtkDataArray* values;
        int column;
        long long record;
    };
    const Case cases[] = {{bytes, 0, 7},     {bytes, 1, 250},  {shorts, 0, -3}, {shorts, 1, 12},
                          {floats, 0, 3},    {floats, 1, -2},  {doubles, 0, 0}, {doubles, 1, 41},
                          {longs, 0, 5000000000LL}, {longs, 1, 1}};
    for (const Case& c : cases)
    {
        vtkSmartPointer<vtkImageData> img = pixels(c.values);
        const int index[3] = {c.column, 0, 0};
        EXPECT_TRUE(nmmappicking::inExtent(img, index));
        EXPECT_EQ(nmmappicking::pixelRecord(img, index), c.record) << c.values->GetClassName() << " " << c.column;
    }

    // Bit arrays stand for the value types that cannot be read through a typed pointer: the result
    // is -1 and a message goes to stderr. The capture has to start before the call, and fetching
    // the text ends it.
    auto bits = vtkSmartPointer<vtkBitArray>::New();
    bits->InsertNextValue(1);
    bits->InsertNextValue(1);
    const int index[3] = {1, 0, 0};
    testing::internal::CaptureStderr();
    EXPECT_EQ(nmmappicking::pixelRecord(pixels(bits), index), -1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Scalar pointer type not supported!"), std::string::npos);

    vtkSmartPointer<vtkImageData> img = pixels(bytes);
    // The valid indices are 0 to 1 in x and 0 alone in y and z. Each triple breaks the range on
    // one axis only, so a check that left out an axis would show up.
    for (const auto& outside : {std::array<int, 3>{2, 0, 0}, std::array<int, 3>{0, 1, 0}, std::array<int, 3>{0, 0, -1}})
    {
        EXPECT_FALSE(nmmappicking::inExtent(img, outside.data())) << outside[0] << " " << outside[1] << " " << outside[2];
    }
}

/** The read-out's lookups over layers of both kinds of tables, without a window. */
class NMMapReadoutTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The layer goes first because its table model works on this connection, and Qt warns when
        // a connection is removed while still in use. The check of the name lets a test do without
        // an SQL table.
        layer.reset();
        if (QSqlDatabase::contains(conName))
        {
            QSqlDatabase::removeDatabase(conName);
        }
    }

    /** A layer whose table is the SQL table attr (rowidx key, v, label) of three records. */
    NMTestSqlLayer* sqlLayer()
    {
        // Qt takes ownership of the driver. The local handles db and query end with this method,
        // so they do not keep the connection in use when TearDown removes it. Call this once per
        // test: a second call would open the same file and fail to create attr again.
        QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
        db.setDatabaseName(temp.filePath(QStringLiteral("attr.ovd")));
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        EXPECT_TRUE(query.exec(QStringLiteral("create table attr (rowidx integer primary key, v integer, label text)")));
        EXPECT_TRUE(query.exec(QStringLiteral("insert into attr (rowidx, v, label) values (0, 10, 'a'), (1, 20, 'b'), (2, 30, 'c')")));
        auto* model = new NMSqlTableModel(nullptr, db);
        model->setTable(QStringLiteral("attr"));
        EXPECT_TRUE(model->select());
        auto* sql = new NMTestSqlLayer(renWin, model);
        // The fixture owns the layer, and the returned pointer is valid only until layer is
        // assigned or reset.
        layer.reset(sql);
        return sql;
    }

    QTemporaryDir temp;
    const QString conName = QStringLiteral("readout_table");
    vtkNew<vtkRenderWindow> renWin;
    std::unique_ptr<NMTestPolyLayer> layer;
    QObject context;
    // The read-out is given the address of context, so context has to be declared before it:
    // members are destroyed in reverse order.
    NMMapReadout readout{&context};
};

// The value arrives as text with a trailing blank. When it leads to a record the whole text is
// replaced, so "2 " becomes "class 2"; otherwise it comes back with its blank. With three rows, "3
// " is just past the end, and "-1 ", "1.5 " and "nodata " name no row at all.
TEST_F(NMMapReadoutTest, AnIndexedPixelShowsItsRecordsLegendValue)
{
    layer = std::make_unique<NMTestPolyLayer>(renWin);
    auto* memory = new QStandardItemModel(3, 2);
    memory->setHorizontalHeaderLabels({QStringLiteral("id"), QStringLiteral("Name")});
    for (int r = 0; r < 3; ++r)
    {
        memory->setItem(r, 0, new QStandardItem(QString::number(r)));
        memory->setItem(r, 1, new QStandardItem(QStringLiteral("class %1").arg(r)));
    }
    layer->setTableModel(memory);
    struct Case
    {
        const char* field;
        const char* value;
        const char* shown;
    };
    // the header is matched without regard to case; a field that is no header reads column 0;
    // what names no record stays
    const Case memoryCases[] = {{"name", "1 ", "class 1"}, {"NAME", "2 ", "class 2"}, {"nosuch", "2 ", "2"},
                                {"name", "3 ", "3 "},      {"name", "-1 ", "-1 "},    {"name", "nodata ", "nodata "},
                                {"name", "1.5 ", "1.5 "}};
    for (const Case& c : memoryCases)
    {
        layer->setLegendValueField(QLatin1String(c.field));
        EXPECT_EQ(readout.legendValueText(layer.get(), QLatin1String(c.value)), QLatin1String(c.shown))
            << c.field << " " << c.value;
    }

    // This replaces the layer over the item model, so the cases for that one have to be finished
    // by now.
    NMTestSqlLayer* sql = sqlLayer();
    // Records are found by key here, so "2 " with the field v gives 30. An unknown field leaves
    // the text as it is, unlike in the item model, where column 0 steps in.
    const Case sqlCases[] = {{"label", "1 ", "b"}, {"v", "2 ", "30"}, {"label", "7 ", "7 "},
                             {"nosuch", "1 ", "1 "}, {"label", "-1 ", "-1 "}};
    for (const Case& c : sqlCases)
    {
        sql->setLegendValueField(QLatin1String(c.field));
        EXPECT_EQ(readout.legendValueText(sql, QLatin1String(c.value)), QLatin1String(c.shown))
            << c.field << " " << c.value;
    }
}

TEST_F(NMMapReadoutTest, APickedRecordShowsItsFieldsOrItsValue)
{
    using Rows = QList<QPair<QString, QString>>;
    NMTestSqlLayer* sql = sqlLayer();
    EXPECT_EQ(readout.recordRows(sql, 1),
              Rows({{QStringLiteral("rowidx"), QStringLiteral("1")}, {QStringLiteral("v"), QStringLiteral("20")},
                    {QStringLiteral("label"), QStringLiteral("b")}}));
    // No record has the key 9, so the number itself is shown in a single row named Value.
    EXPECT_EQ(readout.recordRows(sql, 9), Rows({{QStringLiteral("Value"), QStringLiteral("9")}}));
    // the queries go before the connection closes, and are made anew afterwards
    readout.forget(sql->getTable());
    // The third row is the label. Asking with value() gives an empty pair when there are fewer
    // rows, so a failed lookup fails the comparison instead of reading past the list.
    EXPECT_EQ(readout.recordRows(sql, 2).value(2), qMakePair(QStringLiteral("label"), QStringLiteral("c")));

    layer = std::make_unique<NMTestPolyLayer>(renWin);
    // nm_hole and nm_sel are left out of the rows below, even though nm_sel is set for record 1.
    layer->setFeatures({{QStringLiteral("nm_id"), longs({0, 1})},
                        {QStringLiteral("nm_hole"), longs({0, 0})},
                        {QStringLiteral("nm_sel"), longs({0, 1})},
                        {QStringLiteral("name"), {QStringLiteral("x"), QStringLiteral("y")}}});
    EXPECT_EQ(readout.recordRows(layer.get(), 1),
              Rows({{QStringLiteral("nm_id"), QStringLiteral("1")}, {QStringLiteral("name"), QStringLiteral("y")}}));
    // Only cells 0 and 1 exist. Unlike the SQL lookup, this one keeps the field names and puts the
    // message in place of each value.
    EXPECT_EQ(readout.recordRows(layer.get(), 5),
              Rows({{QStringLiteral("nm_id"), QStringLiteral("CellID invalid!")},
                    {QStringLiteral("name"), QStringLiteral("CellID invalid!")}}));
}
