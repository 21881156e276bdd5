// The layer's legend over small feature tables and SQL tables made here: the legend chosen from
// the columns, bounds and nodata, unique values and their order, statistics, colour tables,
// ramps and their pictures, the legend rows, and the legend files.
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <gtest/gtest.h>

#include <cmath>

#include "vtkColorTransferFunction.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"
#include "vtkRenderWindow.h"

#include "NMLayerTestSupport.h"
#include "NMLogger.h"
#include "NMQSQLiteDriver.h"

namespace
{
// Lists the names from row 1 on. Row 0 counts in getLegendItemCount() but is left out, so two
// classes give a count of 3 and two names.
QStringList legendNames(NMLayer* layer)
{
    QStringList names;
    for (int row = 1; row < layer->getLegendItemCount(); ++row)
    {
        names << layer->getLegendName(row);
    }
    return names;
}

// Reads a table entry by its position, not by a data value. In the tests that use it this is the
// position of the feature or record.
QColor entryColour(NMLayer* layer, vtkIdType entry)
{
    double rgba[4];
    layer->getLookupTable()->GetTableValue(entry, rgba);
    return QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
}

QStringList fileLines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
    {
        return {};
    }
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

// Closes the file on return, so its text is complete before a legend is loaded from it. A failed
// ASSERT_TRUE leaves only this function, and the calling test goes on.
void writeFile(const QString& path, const QString& text)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Text));
    file.write(text.toUtf8());
}

// Gives each test a fresh temporary folder, render window, polygon layer and list of log messages.
// The folder and the window are declared before the layer and so outlive it.
class NMLayerLegendTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Lets QSignalSpy record and queued connections carry a signal argument of this type; both
        // need the type to be registered.
        qRegisterMetaType<const NMLayer*>("const NMLayer*");
        layer = std::make_unique<NMTestPolyLayer>(renWin);
        QObject::connect(layer->logger(), &NMLogger::sendLogMsg, [this](const QString& msg) { log << msg; });
    }

    /** An ovd database in the test's folder with table \a table made by \a statements. */
    NMSqlTableModel* sqlTable(const QStringList& statements, const QString& table = QStringLiteral("attr"))
    {
        // The connection name is fixed and the database file stays in the folder. A test that
        // calls this twice therefore has to remove the connection in between and drop the old
        // table in its first statement.
        QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
        db.setDatabaseName(temp.filePath(QStringLiteral("attr.ovd")));
        EXPECT_TRUE(db.open());
        QSqlQuery query(db);
        for (const QString& sql : statements)
        {
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString();
        }
        auto* model = new NMSqlTableModel(nullptr, db);
        model->setTable(table);
        EXPECT_TRUE(model->select());
        return model;
    }

    QTemporaryDir temp;
    const QString conName = QStringLiteral("legend_table");
    vtkNew<vtkRenderWindow> renWin;
    std::unique_ptr<NMTestPolyLayer> layer;
    QStringList log;
};
} // namespace

TEST_F(NMLayerLegendTest, TheColumnsChooseTheLegend)
{
    struct Case
    {
        const char* what;
        QList<NMTestColumn> columns;
        NMLayer::NMLegendType type;
        QString valueField;
        // Includes row 0: the codes 7, 3, 7 are two classes and give 3, and a ramp gives 4 for its
        // two margins, its picture and row 0.
        int rows;
    };
    const QList<Case> cases = {
        {"64-bit integers after the row index give unique values",
         {{"rowidx", longs({0, 1, 2})}, {"code", longs({7, 3, 7})}}, NMLayer::NM_LEGEND_INDEXED, "code", 3},
        {"int gives a ramp",
         {{"rowidx", longs({0, 1, 2})}, {"count", {4, 9, 6}}}, NMLayer::NM_LEGEND_RAMP, "count", 4},
        {"double gives a ramp",
         {{"rowidx", longs({0, 1, 2})}, {"share", {0.5, 2.5, 1.0}}}, NMLayer::NM_LEGEND_RAMP, "share", 4},
        {"colour channels in any case give a colour table",
         {{"name", texts({"x", "y"})}, {"Red", {10, 200}}, {"GREEN", {20, 100}}, {"blue", {30, 0}},
          {"Opacity", {255, 128}}},
         NMLayer::NM_LEGEND_CLRTAB, "Colour Table", 3},
        {"only text gives a single symbol",
         {{"name", texts({"x", "y"})}}, NMLayer::NM_LEGEND_SINGLESYMBOL, "", 2},
    };
    for (const Case& c : cases)
    {
        layer = std::make_unique<NMTestPolyLayer>(renWin);
        layer->setFeatures(c.columns);
        layer->initiateLegend();
        EXPECT_EQ(layer->getLegendType(), c.type) << c.what;
        EXPECT_EQ(layer->getLegendValueField(), c.valueField) << c.what;
        EXPECT_EQ(layer->getLegendItemCount(), c.rows) << c.what;
        ASSERT_NE(layer->getLookupTable(), nullptr) << c.what;
    }

    // the ramp runs over the column's range
    layer = std::make_unique<NMTestPolyLayer>(renWin);
    layer->setFeatures({{"rowidx", longs({0, 1, 2})}, {"count", {4, 9, 6}}});
    layer->initiateLegend();
    EXPECT_EQ(layer->getLower(), 4);
    EXPECT_EQ(layer->getUpper(), 9);
    // The row index serves as index field and is passed over as value field, although its 64-bit
    // integers would qualify for unique values.
    EXPECT_EQ(layer->getLegendIndexField(), QStringLiteral("rowidx"));
    EXPECT_EQ(layer->getLegendDescrField(), QStringLiteral("count"));
}

TEST_F(NMLayerLegendTest, PointLayersHaveNoLegend)
{
    // The second argument makes this a layer of points. The same kind of integer column gives
    // unique values on a polygon layer, so it is the geometry that suppresses the legend, together
    // with its signal and its table.
    layer->setFeatures({{"code", longs({1, 2})}}, true);
    QSignalSpy spy(layer.get(), &NMLayer::legendChanged);
    layer->initiateLegend();
    EXPECT_EQ(layer->getLegendItemCount(), 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_EQ(layer->getLookupTable(), nullptr);
}

TEST_F(NMLayerLegendTest, BoundsAndNodataStayConsistent)
{
    layer->setFeatures({{"rowidx", longs({0, 1})}, {"v", {2.0, 8.0}}});
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_RAMP);

    // A nodata value on a bound would coincide with a valid value, so it is moved outwards by
    // 2e-7. Away from the bounds a value outside the range is kept as given, as -1 is below.
    layer->setNodata(layer->getLower());
    EXPECT_DOUBLE_EQ(layer->getNodata(), 2 - 2e-7);
    layer->setNodata(8);
    EXPECT_DOUBLE_EQ(layer->getNodata(), 8 + 2e-7);
    layer->setNodata(5); // inside the range: refused
    EXPECT_DOUBLE_EQ(layer->getNodata(), 8 + 2e-7);
    layer->setNodata(-1);
    EXPECT_EQ(layer->getNodata(), -1);

    // The two setters settle crossed bounds differently. With 2 to 8, an upper bound of 1 becomes
    // the lower one and the old lower bound 2 the upper one. With 1 to 2, a lower bound of 7 pulls
    // the upper one along.
    layer->setUpper(1); // below the lower bound: the bounds swap
    EXPECT_EQ(layer->getLower(), 1);
    EXPECT_EQ(layer->getUpper(), 2);
    layer->setLower(7); // above the upper bound: both become 7
    EXPECT_EQ(layer->getLower(), 7);
    EXPECT_EQ(layer->getUpper(), 7);
}

TEST_F(NMLayerLegendTest, UniqueValuesShareAColourAndOrderNumbersAsNumbers)
{
    layer->setFeatures({{"rowidx", longs({0, 1, 2, 3, 4})}, {"code", longs({10, 9, 10, 9, 10})}});
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_INDEXED);
    EXPECT_EQ(legendNames(layer.get()), QStringList({"9", "10"}));
    EXPECT_EQ(entryColour(layer.get(), 0), entryColour(layer.get(), 2));
    EXPECT_EQ(entryColour(layer.get(), 1), entryColour(layer.get(), 3));

    double rgba[4] = {-1, -1, -1, -1};
    ASSERT_TRUE(layer->getLegendColour(2, rgba));
    EXPECT_EQ(QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]), entryColour(layer.get(), 0));
    double* colour = rgba;
    // Looks a colour up by the attribute value: 9 is no position in this table of five entries but
    // the code of record 1.
    EXPECT_TRUE(layer->getValueColour(9, colour));
    EXPECT_EQ(QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]), entryColour(layer.get(), 1));

    // a new colour for a row colours every record of its key
    double red[4] = {1, 0, 0, 1};
    // Created after the legend is set up, so it counts the recolouring alone: one signal, though
    // two entries change.
    QSignalSpy spy(layer.get(), &NMLayer::legendChanged);
    layer->setLegendColour(1, red);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(entryColour(layer.get(), 1), QColor(255, 0, 0));
    EXPECT_EQ(entryColour(layer.get(), 3), QColor(255, 0, 0));

    // text keys: the integers by number first, the others as text
    layer = std::make_unique<NMTestPolyLayer>(renWin);
    layer->setFeatures({{"rowidx", longs({0, 1, 2, 3, 4})}, {"kind", texts({"b", "10", "1.5", "9", "a"})}});
    layer->initiateLegend();
    layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    // The field is set after type and class type, and the names can be read without a call of
    // updateMapping(). 1.5 is not an integer and so sorts as text, after 10 and before a.
    layer->setLegendValueField(QStringLiteral("kind"));
    EXPECT_EQ(legendNames(layer.get()), QStringList({"9", "10", "1.5", "a", "b"}));
}

TEST_F(NMLayerLegendTest, UniqueValuesRefuseRealColumns)
{
    layer->setFeatures({{"rowidx", longs({0, 1})}, {"v", {0.5, 1.5}}});
    layer->initiateLegend();
    layer->setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer->setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    // The pointer shows whether updateMapping() put another table in place; a refused column has
    // to leave the old one there.
    vtkLookupTable* before = layer->getLookupTable();
    layer->updateMapping();
    EXPECT_EQ(layer->getLookupTable(), before);
    ASSERT_FALSE(log.isEmpty());
    EXPECT_TRUE(log.last().contains(QStringLiteral("NMLayer: Continuous data types are not supported!")));
}

TEST_F(NMLayerLegendTest, HolesTakeTheColourOfTheirOuterRing)
{
    layer->setFeatures({{"nm_hole", {0, 1, 0}}, {"code", longs({4, -1, 5})}});
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_INDEXED);
    EXPECT_EQ(legendNames(layer.get()), QStringList({"4", "5"}));
    EXPECT_EQ(entryColour(layer.get(), 1), entryColour(layer.get(), 0));
    double blue[4] = {0, 0, 1, 1};
    layer->setLegendColour(1, blue);
    EXPECT_EQ(entryColour(layer.get(), 1), QColor(0, 0, 255));
    EXPECT_NE(entryColour(layer.get(), 2), QColor(0, 0, 255));
}

TEST_F(NMLayerLegendTest, SqlUniqueValuesFollowRecordOrderDespiteAnIndex)
{
    // with a wider record the covering index is the cheaper scan, which returns value order
    auto* model = sqlTable({"create table attr (rowidx integer primary key, code integer, note text)",
                            "insert into attr values (0, 3, 'x'), (1, 1, 'x'), (2, 2, 'x'), (3, 1, 'x')",
                            "create index attr_code on attr (code)"});
    layer = std::make_unique<NMTestSqlLayer>(renWin, model);
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_INDEXED);
    ASSERT_EQ(layer->getLegendValueField(), QStringLiteral("code"));
    EXPECT_EQ(legendNames(layer.get()), QStringList({"1", "2", "3"}));
    // records 1 and 3 hold the value 1: they share their colour, and no other record has it
    EXPECT_EQ(entryColour(layer.get(), 1), entryColour(layer.get(), 3));
    // In record order the codes are 3, 1, 2, 1. Read in the order of the index they would be 1, 1,
    // 2, 3; entries 0 and 1 would then share a colour and this check would fail.
    EXPECT_NE(entryColour(layer.get(), 0), entryColour(layer.get(), 1));
    EXPECT_NE(entryColour(layer.get(), 2), entryColour(layer.get(), 1));
    // The layer goes first, as Qt wants no query to use a connection any more when it is removed.
    layer.reset();
    QSqlDatabase::removeDatabase(conName);
}

TEST_F(NMLayerLegendTest, SqlStatisticsAreThoseOfThePopulation)
{
    struct Case
    {
        QString values;
        double mean;
        double sdev;
    };
    // integer values 1 and 2 once gave a negative variance through an integer quotient
    const QList<Case> cases = {{"(1), (2)", 1.5, 0.5}, {"(1), (1), (1)", 1, 0}, {"(2), (4), (4), (4), (5), (5), (7), (9)", 5, 2}};
    for (const Case& c : cases)
    {
        auto* model = sqlTable({"drop table if exists attr", "create table attr (rowidx integer primary key, v integer)",
                                "insert into attr (v) values " + c.values});
        auto sqlLayer = std::make_unique<NMTestSqlLayer>(renWin, model);
        sqlLayer->setLegendValueField(QStringLiteral("v"));
        const std::vector<double> stats = sqlLayer->getValueFieldStatistics();
        // Stops before the fixed indices below are read: 0 is the minimum, 1 the maximum, 2 the
        // mean and 4 the standard deviation.
        ASSERT_EQ(stats.size(), 7u);
        EXPECT_DOUBLE_EQ(stats[2], c.mean) << c.values.toStdString();
        // The divisor is the number of values, not one less. For the last case the squared
        // deviations from 5 add up to 32; 32 / 8 is 4 and its root 2, whereas 32 / 7 would give
        // about 2.14.
        EXPECT_DOUBLE_EQ(stats[4], c.sdev) << c.values.toStdString();
        EXPECT_EQ(stats[3], -9999);
        EXPECT_EQ(sqlLayer->getLower(), stats[0]);
        EXPECT_EQ(sqlLayer->getUpper(), stats[1]);
        sqlLayer.reset();
        QSqlDatabase::removeDatabase(conName);
    }
}

TEST_F(NMLayerLegendTest, ImageColourTablesFrameTheRecordsWithTransparentEntries)
{
    auto* model = sqlTable({"create table attr (rowidx integer primary key, class text, red integer, green integer,"
                            " blue integer, alpha integer)",
                            "insert into attr values (0, 'water', 0, 0, 255, 255), (1, 'forest', 0, 128, 0, 255)"});
    layer = std::make_unique<NMTestSqlLayer>(renWin, model);
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendType(), NMLayer::NM_LEGEND_CLRTAB);
    vtkLookupTable* lut = layer->getLookupTable();
    // Two records and one transparent entry on either side: record 0 sits in entry 1 and record 1
    // in entry 2, while pixel values still count from 0.
    ASSERT_EQ(lut->GetNumberOfTableValues(), 4);
    double rgba[4];
    lut->GetColor(1, rgba); // pixel value 1 is record 1
    EXPECT_NEAR(rgba[1], 128 / 255.0, 1e-9);
    EXPECT_EQ(lut->GetOpacity(-1), 0);
    EXPECT_EQ(lut->GetOpacity(2), 0);
    EXPECT_EQ(layer->getLegendItemCount(), 4);
    layer->setLegendDescrField(QStringLiteral("class"));
    EXPECT_EQ(legendNames(layer.get()), QStringList({"other", "water", "forest"}));
    layer.reset();
    QSqlDatabase::removeDatabase(conName);
}

TEST_F(NMLayerLegendTest, RampRowsAndPictures)
{
    layer->setFeatures({{"rowidx", longs({0, 1, 2})}, {"v", {0.0, 5.0, 10.0}}});
    layer->initiateLegend();
    ASSERT_EQ(layer->getLegendItemCount(), 4);
    EXPECT_EQ(legendNames(layer.get()), QStringList({"> Upper", "", "< Lower"}));
    EXPECT_EQ(layer->getLegendName(-1), QString());
    EXPECT_EQ(layer->getLegendName(4), QString());
    double rgba[4] = {-1, -1, -1, -1};
    EXPECT_FALSE(layer->getLegendColour(4, rgba));
    EXPECT_EQ(rgba[0], -1);
    EXPECT_EQ(layer->getLegendIcon(2).pixmap(18, 60).toImage(), layer->getColourRampIcon().pixmap(18, 60).toImage());

    // The picture starts with the high end: grey runs from black at the lower bound to white at
    // the upper one, and white is at the left. The upright picture below has white at the top.
    const QImage grey = layer->getColourRampPix(100, 20, false, NMLayer::NM_RAMP_GREY).toImage();
    EXPECT_GT(qGray(grey.pixel(0, 10)), 250);
    EXPECT_LT(qGray(grey.pixel(99, 10)), 5);
    const QImage upright = layer->getColourRampPix(20, 100, true, NMLayer::NM_RAMP_GREY).toImage();
    EXPECT_GT(qGray(upright.pixel(10, 0)), 250);

    // the inverted rainbow: magenta at the upper bound, red at the lower one
    layer->setColourRamp(NMLayer::NM_RAMP_RAINBOW);
    layer->setIsInvertClrRamp(true);
    layer->updateMapping();
    double rgb[3];
    layer->getColourFunction()->GetColor(10, rgb);
    EXPECT_NEAR(rgb[0], 1, 0.02);
    EXPECT_NEAR(rgb[1], 0, 0.02);
    EXPECT_NEAR(rgb[2], 1, 0.02);
    layer->getColourFunction()->GetColor(0, rgb);
    EXPECT_NEAR(rgb[0], 1, 0.02);
    EXPECT_NEAR(rgb[2], 0, 0.02);

    // a margin row colours the values beyond its bound
    double yellow[4] = {1, 1, 0, 1};
    layer->setLegendColour(1, yellow);
    EXPECT_EQ(layer->getUpperMarginColour(), QColor(255, 255, 0));
    layer->setUpper(4);
    layer->updateMapping();
    // With the upper bound at 4, the value 10 of record 2 lies beyond it. The table of a feature
    // ramp is read by record position, so entry 2 must now show the margin colour.
    EXPECT_EQ(entryColour(layer.get(), 2), QColor(255, 255, 0));

    EXPECT_EQ(layer->getColourRampFromStr(QStringLiteral("NM_RAMP_RED")), NMLayer::NM_RAMP_RED);
    // Names are matched with their case, and this unmatched one falls back to grey.
    EXPECT_EQ(layer->getColourRampFromStr(QStringLiteral("nm_ramp_red")), NMLayer::NM_RAMP_GREY);
    EXPECT_EQ(layer->getColourRampEnums().size(), 10);
    EXPECT_FALSE(layer->getColourRampEnums().contains(NMLayer::NM_RAMP_MANUAL));
}

TEST_F(NMLayerLegendTest, LegendInformationRowsAreOutsideTheTable)
{
    layer->setFeatures({{"rowidx", longs({0})}, {"v", {1.0}}});
    layer->initiateLegend();
    double range[2];
    EXPECT_FALSE(layer->getLegendItemRange(0, range));
    // The row without a range is answered with false above, this one with -9 and a logged message,
    // which arrives in log through the connection made in SetUp().
    EXPECT_EQ(layer->getLegendItemLowerValue(1), -9);
    EXPECT_TRUE(log.last().contains(QStringLiteral("NMLayer: legend row outside bounds!")));
}

TEST_F(NMLayerLegendTest, LegendFilesSaveAndRestoreUniqueValueColours)
{
    layer->setFeatures({{"rowidx", longs({0})}, {"code", longs({3})}});
    layer->initiateLegend();
    const QString saved = temp.filePath(QStringLiteral("legend.csv"));
    // The channels are whole bytes over 255, so that the file can hold them exactly: 12, 200 and
    // 87 come back unchanged.
    double green[4] = {12 / 255.0, 200 / 255.0, 87 / 255.0, 1};
    layer->setLegendColour(1, green);
    layer->saveLegend(saved);
    // A first row of opaque white precedes the keys. On loading, its colour goes to the values
    // that the file does not name, such as the codes 1 and 2 below.
    EXPECT_EQ(fileLines(saved), QStringList({"\"Category\",\"red\",\"green\",\"blue\",\"alpha\"",
                                             "\"\",255,255,255,255", "\"3\",12,200,87,255"}));

    auto other = std::make_unique<NMTestPolyLayer>(renWin);
    other->setFeatures({{"rowidx", longs({0, 1, 2})}, {"code", longs({1, 2, 3})}});
    other->initiateLegend();
    QSignalSpy spy(other.get(), &NMLayer::legendChanged);
    other->loadLegend(saved);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(entryColour(other.get(), 0), QColor(255, 255, 255, 255));
    EXPECT_EQ(entryColour(other.get(), 1), QColor(255, 255, 255, 255));
    EXPECT_EQ(entryColour(other.get(), 2), QColor(12, 200, 87, 255));
    // the file is applied again when the legend is mapped anew
    other->updateMapping();
    EXPECT_EQ(entryColour(other.get(), 2), QColor(12, 200, 87, 255));
    EXPECT_EQ(other->getLegendFileName(), saved);

    // tab separated, no alpha, a category twice: opaque colours, the later row wins
    const QString handMade = temp.filePath(QStringLiteral("hand.txt"));
    // The first row is black here, so code 3, absent from this file, must turn from its saved
    // colour to black. That shows that the second file replaces the first and is not merged with
    // it.
    writeFile(handMade, "Category\tred\tgreen\tblue\n\"\"\t0\t0\t0\n2\t10\t20\t30\n2\t40\t50\t60\n");
    other->loadLegend(handMade);
    EXPECT_EQ(entryColour(other.get(), 1), QColor(40, 50, 60, 255));
    EXPECT_EQ(entryColour(other.get(), 2), QColor(0, 0, 0, 255));

    // a file without the colour columns changes nothing
    const QString broken = temp.filePath(QStringLiteral("broken.csv"));
    writeFile(broken, "Category,value\n\"\",1\n2,5\n");
    other->loadLegend(broken);
    // Entry 1 keeps the colour from the file loaded before, although the broken one has a row for
    // 2.
    EXPECT_EQ(entryColour(other.get(), 1), QColor(40, 50, 60, 255));
}
