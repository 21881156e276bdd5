// The legend class alone, over small tables of values made here instead of a layer: the legend
// chosen from the columns, its rows' names and colours, and the colours its lookup table maps.
#include <QImage>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "vtkCellData.h"
#include "vtkDoubleArray.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"

#include "NMLayerLegend.h"
#include "NMLayerTestSupport.h"

namespace
{
/** The features (or an image's records) of a legend: a table of columns, the same values as
 *  feature arrays, and what an image tells of its pixels. */
class TableSource : public NMLayerLegend::Source
{
public:
    // Builds no table when there are no columns; mTable stays null then, as for an image without
    // attributes. valueField is kept by reference, so it must outlive the source, and
    // valueStatistics() sees a later change of the field.
    TableSource(const QList<NMTestColumn>& columns, bool image, const QString& valueField)
        : mImage(image), mValueField(valueField)
    {
        if (!columns.isEmpty())
        {
            mTable.reset(nmTestFeatureTable(columns, mCells));
        }
    }

    bool isImage() const override { return mImage; }
    bool isPoints() const override { return false; }
    QAbstractItemModel* table() const override { return mTable.get(); }
    long long records() override { return mTable == nullptr ? 0 : mTable->rowCount(); }
    long long features() const override { return mTable == nullptr ? 1 : mTable->rowCount(); }
    vtkAbstractArray* featureArray(const QString& name) const override
    {
        return mImage ? nullptr : mCells->GetAbstractArray(name.toUtf8().constData());
    }
    std::vector<bool> holes() const override
    {
        std::vector<bool> holes;
        vtkDataArray* hole = mCells->GetArray("nm_hole");
        // The loop condition covers the cases without holes as well: for an image, or without a
        // numeric nm_hole array, it ends before the first step, and the result is empty rather
        // than a list of false.
        for (vtkIdType c = 0; !mImage && hole != nullptr && c < hole->GetNumberOfTuples(); ++c)
        {
            holes.push_back(hole->GetTuple1(c) != 0);
        }
        return holes;
    }

    // A cursor over one column of the table, with a second column for the index if wanted. It
    // starts at the first row, moves on with each successful next() and cannot go back. It borrows
    // the table and must not outlive the source that owns it.
    class ColumnRecords : public NMLayerLegend::Records
    {
    public:
        ColumnRecords(const QAbstractItemModel* table, int value, int index)
            : mTable(table), mValue(value), mIndex(index)
        {
        }
        // Reading past the last row is a failure with a message, not a quiet end. Over three rows
        // the fourth call returns false and leaves value and index as they were, so a caller has
        // to count its calls against records().
        bool next(QVariant& value, QVariant& index, QString& error) override
        {
            if (mRow >= mTable->rowCount())
            {
                error = QStringLiteral("no more records");
                return false;
            }
            value = mTable->index(mRow, mValue).data();
            index = mIndex < 0 ? QVariant() : mTable->index(mRow, mIndex).data();
            ++mRow;
            return true;
        }

    private:
        const QAbstractItemModel* mTable;
        int mValue;
        int mIndex;
        int mRow = 0;
    };

    std::unique_ptr<NMLayerLegend::Records> recordValues(const QString& field, const QString& index) override
    {
        const int value = nmlegend::columnIndex(mTable.get(), field);
        if (value < 0)
        {
            return nullptr;
        }
        return std::make_unique<ColumnRecords>(mTable.get(), value,
                                               index.isEmpty() ? -1 : nmlegend::columnIndex(mTable.get(), index));
    }

    /** Minimum and maximum of the value field's column. */
    std::vector<double> valueStatistics() override
    {
        const int col = nmlegend::columnIndex(mTable.get(), mValueField);
        if (col < 0 || mTable->rowCount() == 0)
        {
            // Without this return a table without rows would hand out the start values below, a
            // minimum above the maximum. With rows, a column of 4, 9 and 6 gives {4, 9}.
            return {};
        }
        double lo = std::numeric_limits<double>::max();
        double hi = std::numeric_limits<double>::lowest();
        for (int r = 0; r < mTable->rowCount(); ++r)
        {
            const double v = mTable->index(r, col).data().toDouble();
            lo = std::min(lo, v);
            hi = std::max(hi, v);
        }
        return {lo, hi};
    }
    std::vector<double> windowStatistics() override { return window; }
    double defaultNodata() override { return std::numeric_limits<double>::lowest(); }
    unsigned int bands() override { return numBands; }
    bool realPixels() override { return false; }
    std::vector<int> bandMap() override { return map; }
    QColor outline() override { return mImage ? QColor() : QColor(0, 0, 0); }

    std::vector<double> window;
    unsigned int numBands = 1;
    // Read anew by each call of bandMap(), so a test can change it after the legend has been
    // chosen.
    std::vector<int> map;

private:
    bool mImage;
    const QString& mValueField;
    vtkNew<vtkCellData> mCells;
    std::unique_ptr<QStandardItemModel> mTable;
};

/** A legend's settings and tables as a layer starts them, and the legend over them. */
struct TableLegend
{
    // The braces pass the settings in the order the legend expects them, and it works on these
    // very members: what initiate() chooses can be read from type or valueField. The source
    // belongs to the legend through the unique_ptr, and the raw pointer stays for tests that
    // change bands or window. The references and the captured this tie the object to its place, so
    // it must not be copied or moved.
    TableLegend(const QList<NMTestColumn>& columns, bool image)
        : source(new TableSource(columns, image, valueField)),
          legend({type, classType, ramp, valueField, descrField, indexField, lower, upper, nodata, stats, numClasses,
                  numLegendRows, hasClrTab, clrTabIdx, valueIndices, useIdxMap, invertRamp, logRamp, colourFunction,
                  lookupTable, lowerMargin, upperMargin},
                 std::unique_ptr<NMLayerLegend::Source>(source), [this](const QString& msg) { errors << msg; })
    {
    }

    /** Chooses the legend from the data and maps it, as a layer does. */
    void initiate()
    {
        // The order counts: the type has to be chosen before map() can branch on it.
        legend.initiate();
        map();
    }

    // Builds the table for the current type. Nothing in this struct calls it when a setting
    // changes, so a test that edits the type, the field or a margin has to call it again.
    void map()
    {
        switch (type)
        {
        case NMLayer::NM_LEGEND_RAMP:
            legend.mapValueRamp();
            break;
        case NMLayer::NM_LEGEND_INDEXED:
            legend.mapUniqueValues();
            break;
        case NMLayer::NM_LEGEND_CLRTAB:
            legend.mapColourTable();
            break;
        case NMLayer::NM_LEGEND_RGB:
            break;
        default:
            legend.mapSingleSymbol();
            break;
        }
    }

    QStringList names() const
    {
        QStringList names;
        // Row 0 is counted in numLegendRows but left out of the list: two classes make three rows
        // and two names.
        for (int row = 1; row < numLegendRows; ++row)
        {
            names << legend.name(row);
        }
        return names;
    }

    QColor rowColour(int row) const
    {
        // The negative start values tell a colour of zeros from one that was not written. A row
        // that is refused or leaves them alone gives an invalid QColor instead of black.
        double rgba[4] = {-1, -1, -1, -1};
        return legend.colour(row, rgba) && rgba[0] >= 0 ? QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3])
                                                        : QColor();
    }

    /** The colour the lookup table maps \a value to as it maps the data drawn: built, as the
     *  mappers build it before they draw, and over an array. */
    QColor mapped(double value) const
    {
        lookupTable->Build();
        vtkNew<vtkDoubleArray> values;
        values->InsertNextValue(value);
        unsigned char c[4] = {0, 0, 0, 0};
        lookupTable->MapScalarsThroughTable(values, c, VTK_RGBA);
        return QColor(c[0], c[1], c[2], c[3]);
    }

    NMLayer::NMLegendType type = NMLayer::NM_LEGEND_SINGLESYMBOL;
    NMLayer::NMLegendClassType classType = NMLayer::NM_CLASS_JENKS;
    NMLayer::NMColourRamp ramp = NMLayer::NM_RAMP_BLUE2RED_DIV;
    QString valueField;
    QString descrField;
    QString indexField;
    double lower = std::numeric_limits<double>::lowest();
    double upper = std::numeric_limits<double>::max();
    double nodata = std::numeric_limits<double>::lowest();
    double stats[7] = {-9999, -9999, -9999, -9999, -9999, -9999, -9999};
    long long numClasses = 0;
    long long numLegendRows = 0;
    bool hasClrTab = false;
    int clrTabIdx[4] = {-1, -1, -1, -1};
    nmlegend::UniqueValues::Indices valueIndices;
    bool useIdxMap = false;
    bool invertRamp = false;
    bool logRamp = false;
    // Null at first, as is lookupTable. mapped() dereferences the table and so needs a call of
    // map() before it.
    vtkSmartPointer<vtkColorTransferFunction> colourFunction;
    vtkSmartPointer<vtkLookupTable> lookupTable;
    // Black below the range and green above it: the colours that the ramp tests expect for the
    // rows < Lower and > Upper.
    QColor lowerMargin = QColor(0, 0, 0, 255);
    QColor upperMargin = QColor(0, 255, 0, 255);
    QStringList errors;
    TableSource* source;
    // Declared last because members are built in the order of declaration and destroyed in
    // reverse: the settings and errors exist before the legend refers to them and go after it.
    NMLayerLegend legend;
};

/** Colours equal within \a tolerance steps of 1/255 per channel: ramps are sampled. */
bool near(const QColor& a, const QColor& b, int tolerance = 0)
{
    // Validity is compared first, since an invalid QColor reads as opaque black and would
    // otherwise equal kBlack.
    return a.isValid() == b.isValid() && std::abs(a.red() - b.red()) <= tolerance &&
           std::abs(a.green() - b.green()) <= tolerance && std::abs(a.blue() - b.blue()) <= tolerance &&
           std::abs(a.alpha() - b.alpha()) <= tolerance;
}

std::string text(const QColor& c)
{
    return c.isValid() ? QString("(%1, %2, %3, %4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha()).toStdString()
                       : "none";
}

const QColor kTransparent(0, 0, 0, 0);
const QColor kBlue(0, 0, 255);
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 255, 0);
const QColor kBlack(0, 0, 0);
} // namespace

TEST(NMLayerLegendTableTest, ALegendOverATableNamesAndColoursItsRowsAndMapsItsValues)
{
    /** A value the lookup table maps, and the colour expected: \a colour when it is valid, else the
     *  colour of legend row \a row (a random class colour). */
    struct Mapped
    {
        // The number handed to the lookup table, which need not be the attribute value: a
        // feature's position, an image's pixel value, or a record key such as 10 under an index
        // map.
        double value;
        QColor colour;
        int row;
    };
    struct Case
    {
        const char* what;
        QList<NMTestColumn> columns;
        bool image;
        QString uniqueField; // unique values over this column instead of the legend chosen
        NMLayer::NMLegendType type;
        QString valueField;
        QStringList names;        // rows 1 ...
        QList<QColor> rowColours; // rows 1 ...; invalid: a random colour, checked through Mapped
        QList<Mapped> mapped;
        // Steps of 1/255 allowed per channel: 0 where random class colours are compared within one
        // legend, 1 for colour tables and 2 for the sampled ramp.
        int tolerance;
    };
    // In the first case the codes 10, 9, 10, 9 give the rows 9 and 10 in number order, so features
    // 0 and 2 have the colour of row 2 and features 1 and 3 that of row 1. In the second, position
    // 1 is a hole and shares row 2, b, with position 0. The image with two colour records has one
    // row more than the features with two: other stands for the transparent values beside the
    // records, here -1 and 2.
    const QList<Case> cases = {
        {"integer codes of features: one colour per code, the codes in number order",
         {{"rowidx", longs({0, 1, 2, 3})}, {"code", longs({10, 9, 10, 9})}},
         false,
         {},
         NMLayer::NM_LEGEND_INDEXED,
         "code",
         {"9", "10"},
         {QColor(), QColor()},
         {{0, QColor(), 2}, {1, QColor(), 1}, {2, QColor(), 2}, {3, QColor(), 1}},
         0},
        {"text classes of features: a hole takes its outer ring's colour",
         {{"nm_hole", {0, 1, 0}}, {"kind", texts({"b", "", "a"})}},
         false,
         "kind",
         NMLayer::NM_LEGEND_INDEXED,
         "kind",
         {"a", "b"},
         {QColor(), QColor()},
         {{0, QColor(), 2}, {1, QColor(), 2}, {2, QColor(), 1}},
         0},
        {"colour channels of features in 0 ... 255",
         {{"name", texts({"x", "y"})}, {"Red", {10, 200}}, {"GREEN", {20, 100}}, {"blue", {30, 0}},
          {"Opacity", {255, 128}}},
         false,
         {},
         NMLayer::NM_LEGEND_CLRTAB,
         "Colour Table",
         {"10", "200"},
         {QColor(10, 20, 30, 255), QColor(200, 100, 0, 128)},
         {{0, QColor(10, 20, 30, 255), 0}, {1, QColor(200, 100, 0, 128), 0}},
         1},
        {"an image's colour table: pixel k shows record k, transparent around the records",
         {{"code", longs({5, 6})}, {"red", {0, 0}}, {"green", {0, 128}}, {"blue", {255, 0}}, {"alpha", {255, 255}}},
         true,
         {},
         NMLayer::NM_LEGEND_CLRTAB,
         "Colour Table",
         {"other", "5", "6"},
         {kTransparent, QColor(0, 0, 255, 255), QColor(0, 128, 0, 255)},
         {{-1, kTransparent, 0}, {0, kBlue, 0}, {1, QColor(0, 128, 0), 0}, {2, kTransparent, 0}},
         1},
        {"real values of features: a ramp from blue to red over their range",
         {{"rowidx", longs({0, 1, 2})}, {"share", {0.0, 5.0, 10.0}}},
         false,
         {},
         NMLayer::NM_LEGEND_RAMP,
         "share",
         {"> Upper", "", "< Lower"},
         {kGreen, QColor(), kBlack},
         {{0, kBlue, 0}, {2, kRed, 0}},
         2},
        {"an image's record keys as index map: each key maps to its class",
         {{"id", longs({10, 20, 30})}, {"kind", texts({"b", "a", "b"})}},
         true,
         "kind",
         NMLayer::NM_LEGEND_INDEXED,
         "kind",
         {"a", "b"},
         {QColor(), QColor()},
         {{10, QColor(), 2}, {20, QColor(), 1}, {30, QColor(), 2}},
         0},
        {"text only: one symbol for all features",
         {{"name", texts({"x", "y", "z"})}},
         false,
         {},
         NMLayer::NM_LEGEND_SINGLESYMBOL,
         "",
         {"Valid Values"},
         {QColor()},
         {{0, QColor(), 1}, {1, QColor(), 1}, {2, QColor(), 1}},
         0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TableLegend t(c.columns, c.image);
        t.initiate();
        // Some cases replace the legend chosen by unique values over a column they name. Type and
        // class type are set before the field, and map() comes last because it branches on type.
        if (!c.uniqueField.isEmpty())
        {
            t.type = NMLayer::NM_LEGEND_INDEXED;
            t.classType = NMLayer::NM_CLASS_UNIQUE;
            EXPECT_TRUE(t.legend.setValueField(c.uniqueField));
            t.map();
        }
        EXPECT_TRUE(t.errors.isEmpty()) << t.errors.join('\n').toStdString();
        EXPECT_EQ(t.type, c.type);
        EXPECT_EQ(t.valueField, c.valueField);
        EXPECT_EQ(t.names(), c.names);
        ASSERT_NE(t.lookupTable, nullptr);
        ASSERT_EQ(c.rowColours.size(), c.names.size());
        for (int row = 1; row <= c.rowColours.size(); ++row)
        {
            const QColor expected = c.rowColours.at(row - 1);
            if (expected.isValid())
            {
                EXPECT_TRUE(near(t.rowColour(row), expected, c.tolerance))
                    << "row " << row << ": " << text(t.rowColour(row)) << " instead of " << text(expected);
            }
        }
        for (const Mapped& m : c.mapped)
        {
            // Random class colours cannot be written down in advance, so the mapped value is held
            // against the legend row it belongs to. This ties the table and the rows together:
            // feature 1 with code 9 must look like row 1.
            const QColor expected = m.colour.isValid() ? m.colour : t.rowColour(m.row);
            EXPECT_TRUE(near(t.mapped(m.value), expected, c.tolerance))
                << "value " << m.value << ": " << text(t.mapped(m.value)) << " instead of " << text(expected);
        }
        // the classes' random colours differ from each other
        if (c.type == NMLayer::NM_LEGEND_INDEXED)
        {
            EXPECT_NE(t.rowColour(1), t.rowColour(2));
        }
    }
}

TEST(NMLayerLegendTableTest, AnImagesBandsNameTheRowsOfItsComposite)
{
    TableLegend t({}, true);
    t.source->numBands = 3;
    t.source->window = {0, 255};
    t.source->map = {3, 1, 2};
    t.legend.initiate();
    EXPECT_EQ(t.type, NMLayer::NM_LEGEND_RGB);
    EXPECT_EQ(t.descrField, QStringLiteral("Band Number"));
    // The map gives the band of each row, so {3, 1, 2} puts band 3 in row 1. The row colours below
    // stay red, green and blue in row order whatever the bands.
    EXPECT_EQ(t.names(), QStringList({"Band #3", "Band #1", "Band #2"}));
    EXPECT_EQ(t.rowColour(1), kRed);
    EXPECT_EQ(t.rowColour(2), kGreen);
    EXPECT_EQ(t.rowColour(3), kBlue);
    // a map too short for a row names the row's own band
    t.source->map = {2};
    // Row 1 still finds band 2 in the map; rows 2 and 3 fall back to their own numbers, so band 2
    // appears twice.
    EXPECT_EQ(t.names(), QStringList({"Band #2", "Band #2", "Band #3"}));
}

TEST(NMLayerLegendTableTest, AnImageWithoutATableRampsOverItsPixelsWithItsMargins)
{
    TableLegend t({}, true);
    t.source->window = {0, 100};
    t.initiate();
    EXPECT_EQ(t.valueField, QStringLiteral("Pixel Values"));
    EXPECT_EQ(t.lower, 0);
    EXPECT_EQ(t.upper, 100);
    struct Case
    {
        double value;
        QColor colour;
    };
    const Case cases[] = {{-1, kBlack}, {101, kGreen}, {0, kBlue}, {100, kRed}};
    for (const Case& c : cases)
    {
        EXPECT_TRUE(near(t.mapped(c.value), c.colour, 2)) << c.value << ": " << text(t.mapped(c.value));
    }
    // a new margin colour is the layer's to apply: the ramp is mapped anew
    const double yellow[4] = {1, 1, 0, 1};
    EXPECT_EQ(t.legend.setColour(1, yellow), NMLayerLegend::RampChanged);
    EXPECT_EQ(t.upperMargin, QColor(255, 255, 0));
    t.map();
    EXPECT_EQ(t.mapped(101), QColor(255, 255, 0));
    // The ramp has the rows 1 to 3 besides row 0, so row 4 is refused.
    EXPECT_EQ(t.legend.setColour(4, yellow), NMLayerLegend::NoChange);
}

TEST(NMLayerLegendTableTest, ARowsNewColourColoursEveryFeatureOfItsClassAndItsHoles)
{
    // Feature 1 is a hole with the code -1, which must not become a class. It follows feature 0,
    // so it belongs to the class of code 4 together with features 0 and 3.
    TableLegend t({{"nm_hole", {0, 1, 0, 0}}, {"code", longs({4, -1, 5, 4})}}, false);
    t.initiate();
    ASSERT_EQ(t.names(), QStringList({"4", "5"}));
    const double blue[4] = {0, 0, 1, 1};
    // ColoursChanged goes with a table that was edited in place, so unlike the margin of a ramp
    // this needs no map() before the checks below.
    EXPECT_EQ(t.legend.setColour(1, blue), NMLayerLegend::ColoursChanged);
    EXPECT_EQ(t.mapped(0), kBlue);
    EXPECT_EQ(t.mapped(1), kBlue);
    EXPECT_EQ(t.mapped(3), kBlue);
    EXPECT_NE(t.mapped(2), kBlue);
    EXPECT_EQ(t.rowColour(1), kBlue);

    // a feature's swatch is framed by the outline
    const QImage swatch = t.legend.icon(1).pixmap(32, 32).toImage();
    EXPECT_EQ(QColor(swatch.pixel(0, 0)), kBlack);
    EXPECT_EQ(QColor(swatch.pixel(16, 16)), kBlue);
}
