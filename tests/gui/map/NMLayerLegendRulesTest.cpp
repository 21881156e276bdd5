/*
 * Checks the functions and the class in nmlegend on their own, with plain numbers, colours and
 * temporary files and without a layer. The ramp tests go from the choice of a nodata value over
 * the colour function to the lookup table made from it. The unique-values test feeds in features
 * by position and reads back both the table and the key map filled on the way. The file test
 * writes legends, reads them again and then reads texts made by hand. Each test builds its own
 * data, so their order does not matter.
 */
#include <cmath>
#include <limits>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "vtkColorTransferFunction.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"

#include "NMLayerLegend.h"
#include "NMVtkLookupTable.h"

namespace
{
using nmlegend::NodataOffset;

TEST(NMLayerLegendRulesTest, ARampKeepsItsNodataOutsideItsRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        const char* what;
        double requested;
        double lower;
        double upper;
        // The nodata value before the request. A refused request returns it, and on equal bounds
        // it decides the side: 4 lies above 3, so 3 becomes 3 + NodataOffset, while 1 lies below
        // and gives 3 - NodataOffset.
        double current;
        double expected;
    };
    const Case cases[] = {
        {"below the range, as it is", -9999, 0, 10, 5, -9999},
        {"above the range, as it is", 11, 0, 10, 5, 11},
        {"on the lower bound, just below", 0, 0, 10, 5, -NodataOffset},
        {"on the upper bound, just above", 10, 0, 10, 5, 10 + NodataOffset},
        {"on equal bounds, to the side it was on: above", 3, 3, 3, 4, 3 + NodataOffset},
        {"on equal bounds, to the side it was on: below", 3, 3, 3, 1, 3 - NodataOffset},
        {"strictly inside, refused", 4, 0, 10, -1, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(nmlegend::rampNodata(c.requested, c.lower, c.upper, c.current), c.expected);
    }
    // NaN passes through unchanged. It has no place in the table above because it compares unequal
    // to itself, so an equality check could not hold.
    EXPECT_TRUE(std::isnan(nmlegend::rampNodata(nan, 0, 10, 5)));
}

/*! Expects the colour of \a func at \a at within one of its discrete steps. */
void expectColour(vtkColorTransferFunction* func, double at, double r, double g, double b)
{
    // With RampColours samples from end to end, neighbouring samples of a channel that runs from 0
    // to 1 differ by 1 / (RampColours - 1). The 1e-9 absorbs floating-point rounding on top of
    // that step.
    const double step = 1.0 / (nmlegend::RampColours - 1) + 1e-9;
    double rgb[3];
    func->GetColor(at, rgb);
    EXPECT_NEAR(rgb[0], r, step) << "at " << at;
    EXPECT_NEAR(rgb[1], g, step) << "at " << at;
    EXPECT_NEAR(rgb[2], b, step) << "at " << at;
}

TEST(NMLayerLegendRulesTest, RampsRunBetweenTheirColoursOverTheNodes)
{
    auto grey = nmlegend::colourRamp(NMLayer::NM_RAMP_GREY, {0, 10}, {}, false);
    expectColour(grey, 0, 0, 0, 0);
    expectColour(grey, 10, 1, 1, 1);
    auto inverted = nmlegend::colourRamp(NMLayer::NM_RAMP_GREY, {0, 10}, {}, true);
    expectColour(inverted, 0, 1, 1, 1);
    expectColour(inverted, 10, 0, 0, 0);
    // without two nodes a ramp runs over [0, 1]
    expectColour(nmlegend::colourRamp(NMLayer::NM_RAMP_RED, {}, {}, false), 1, 1, 0, 0);
    expectColour(nmlegend::colourRamp(NMLayer::NM_RAMP_BLUE2RED, {-1, 1}, {}, false), -1, 0, 0, 1);
    // the rainbow from magenta to red
    auto rainbow = nmlegend::colourRamp(NMLayer::NM_RAMP_RAINBOW, {0, 5}, {}, false);
    expectColour(rainbow, 0, 1, 0, 1);
    expectColour(rainbow, 5, 1, 0, 0);
    // a ramp without a rule of its own is grey
    expectColour(nmlegend::colourRamp(NMLayer::NM_RAMP_CURRENT, {0, 1}, {}, false), 1, 1, 1, 1);

    // The manual ramp pairs nodes and colours by position, so 5 gets the second colour, pure
    // green. With a colour missing it gives a function without nodes, not a null pointer: two
    // nodes and one colour end in a size of 0 below.
    auto manual = nmlegend::colourRamp(NMLayer::NM_RAMP_MANUAL, {0, 5, 10}, {Qt::red, Qt::green, Qt::blue}, false);
    EXPECT_EQ(manual->GetSize(), 3);
    expectColour(manual, 5, 0, 1, 0);
    expectColour(manual, 10, 0, 0, 1);
    EXPECT_EQ(nmlegend::colourRamp(NMLayer::NM_RAMP_MANUAL, {0, 10}, {Qt::red}, false)->GetSize(), 0);
}

TEST(NMLayerLegendRulesTest, ARampTableColoursItsRangeAndItsMargins)
{
    auto grey = nmlegend::colourRamp(NMLayer::NM_RAMP_GREY, {0, 10}, {}, false);
    const QColor below(255, 0, 0, 128);
    const QColor above(0, 0, 255);
    vtkSmartPointer<NMVtkLookupTable> lut = nmlegend::rampTable(grey, 0, 10, below, above, false);
    ASSERT_NE(lut, nullptr);
    EXPECT_EQ(lut->GetNumberOfTableValues(), nmlegend::RampColours);
    EXPECT_EQ(lut->GetRange()[0], 0);
    EXPECT_EQ(lut->GetRange()[1], 10);
    EXPECT_EQ(lut->GetScale(), VTK_SCALE_LINEAR);
    struct Case
    {
        double value;
        unsigned char rgba[4];
    };
    // -1 and 11 lie outside [0, 10] and must give the margin colours, alpha included. Both bounds
    // belong to the range, so 0 and 10 give the ends of the ramp, here exact black and white
    // without the tolerance of expectColour.
    const Case cases[] = {
        {-1, {255, 0, 0, 128}}, {11, {0, 0, 255, 255}}, {0, {0, 0, 0, 255}}, {10, {255, 255, 255, 255}}};
    for (const Case& c : cases)
    {
        const unsigned char* got = lut->MapValue(c.value);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_EQ(got[k], c.rgba[k]) << "value " << c.value << " channel " << k;
        }
    }
    EXPECT_EQ(nmlegend::rampTable(grey, 1, 100, below, above, true)->GetScale(), VTK_SCALE_LOG10);
}

TEST(NMLayerLegendRulesTest, EachValueHasOneColourAndHolesRepeatTheEntryBefore)
{
    // features: forest, water, (hole), forest, 7, water
    struct Feature
    {
        const char* key;
        // Differs from the position for each feature with a key, so that a mix-up of the two would
        // show: the indices expected below are positions even when the table is index mapped.
        double recorded;
    };
    const Feature features[] = {{"forest", 10}, {"water", 11}, {nullptr, 0}, {"forest", 13}, {"7", 14}, {"water", 15}};
    const vtkIdType n = 6;
    for (const bool mapped : {false, true})
    {
        SCOPED_TRACE(mapped ? "index mapped" : "by position");
        // The stale entry proves that the constructor empties the map it is given. The calls below
        // then fill that same map, so it has to outlive classes.
        nmlegend::UniqueValues::Indices indices = {{QStringLiteral("stale"), {0}}};
        nmlegend::UniqueValues classes(n, mapped, indices);
        EXPECT_TRUE(indices.empty());
        // The positions are added in ascending order because a hole copies the entry before it:
        // the hole at 2 takes the colour of water at 1.
        for (vtkIdType pos = 0; pos < n; ++pos)
        {
            if (features[pos].key == nullptr)
            {
                classes.addHole(pos);
            }
            else
            {
                classes.add(pos, QString::fromLatin1(features[pos].key), features[pos].recorded);
            }
        }
        vtkSmartPointer<NMVtkLookupTable> lut = classes.table();
        ASSERT_EQ(lut->GetNumberOfTableValues(), n);
        // numbers first, then the texts
        ASSERT_EQ(indices.size(), 3U);
        auto it = indices.begin();
        EXPECT_EQ(it->first, QStringLiteral("7"));
        EXPECT_EQ(it->second, (QVector<int>{4}));
        // The iterator moves inside the macro, and the next line reads the entry it has moved to,
        // so these pairs of checks cannot be reordered.
        EXPECT_EQ((++it)->first, QStringLiteral("forest"));
        EXPECT_EQ(it->second, (QVector<int>{0, 3}));
        EXPECT_EQ((++it)->first, QStringLiteral("water"));
        EXPECT_EQ(it->second, (QVector<int>{1, 5}));

        const auto entry = [&](vtkIdType i) {
            double rgba[4];
            lut->GetTableValue(i, rgba);
            return std::array<double, 4>{rgba[0], rgba[1], rgba[2], rgba[3]};
        };
        EXPECT_EQ(entry(3), entry(0));
        EXPECT_EQ(entry(5), entry(1));
        EXPECT_EQ(entry(2), entry(1));
        EXPECT_NE(entry(0), entry(1));
        for (vtkIdType i = 0; i < n; ++i)
        {
            EXPECT_EQ(entry(i)[3], 1.0) << i;
        }
        EXPECT_EQ(lut->GetUseIndexMapping(), mapped);
        if (!mapped)
        {
            // By position the range ends at the last entry, here 5, not at the number of entries.
            EXPECT_EQ(lut->GetRange()[1], n - 1);
        }
    }
}

TEST(NMLayerLegendRulesTest, ALegendFileKeepsEachCategorysColour)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    vtkNew<vtkLookupTable> lut;
    lut->SetNumberOfTableValues(3);
    lut->SetTableRange(0, 2);
    lut->SetTableValue(0, 1, 0, 0, 1);
    lut->SetTableValue(1, 0, 1, 0, 0.5);
    lut->SetTableValue(2, 0, 0, 1, 1);
    const std::map<QString, QVector<int>, CompNumStrings> indices = {
        {QStringLiteral("10"), {2}}, {QStringLiteral("2"), {1}}, {QStringLiteral("forest"), {0}}};
    const QString file = dir.filePath(QStringLiteral("legend.csv"));
    nmlegend::writeFile(file, lut, indices);

    QHash<QString, nmlegend::FileColour> colours;
    nmlegend::FileColour first{};
    ASSERT_TRUE(nmlegend::readFile(file, colours, first));
    EXPECT_EQ(first, (nmlegend::FileColour{1, 1, 1, 1}));
    ASSERT_EQ(colours.size(), 4);
    EXPECT_EQ(colours.value(QStringLiteral("forest")), (nmlegend::FileColour{1, 0, 0, 1}));
    EXPECT_EQ(colours.value(QStringLiteral("10")), (nmlegend::FileColour{0, 0, 1, 1}));
    const nmlegend::FileColour half = colours.value(QStringLiteral("2"));
    EXPECT_EQ(half[1], 1);
    // The alpha passes through a byte: 0.5 * 255 is 127.5 and becomes 127 or 128, at most half a
    // step of 1/255 away.
    EXPECT_NEAR(half[3], 0.5, 0.5 / 255);

    // a unique-values table mapped by index keeps VTK's default range [0, 1]: each key is still
    // saved in the colour of its own entry
    vtkNew<NMVtkLookupTable> mapped;
    mapped->SetNumberOfTableValues(4);
    mapped->SetUseIndexMapping(true);
    const double rgbas[4][4] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 0.5}};
    for (vtkIdType i = 0; i < 4; ++i)
    {
        mapped->SetTableValue(i, rgbas[i][0], rgbas[i][1], rgbas[i][2], rgbas[i][3]);
    }
    const std::map<QString, QVector<int>, CompNumStrings> keys = {
        {QStringLiteral("3"), {0}}, {QStringLiteral("17"), {1}}, {QStringLiteral("40"), {2}}, {QStringLiteral("95"), {3}}};
    const QString sparse = dir.filePath(QStringLiteral("sparse.csv"));
    nmlegend::writeFile(sparse, mapped, keys);
    ASSERT_TRUE(nmlegend::readFile(sparse, colours, first));
    EXPECT_EQ(colours.value(QStringLiteral("3")), (nmlegend::FileColour{1, 0, 0, 1}));
    EXPECT_EQ(colours.value(QStringLiteral("17")), (nmlegend::FileColour{0, 1, 0, 1}));
    EXPECT_EQ(colours.value(QStringLiteral("40")), (nmlegend::FileColour{0, 0, 1, 1}));
    const nmlegend::FileColour last = colours.value(QStringLiteral("95"));
    EXPECT_EQ(last[0], 1);
    EXPECT_EQ(last[2], 0);
    EXPECT_NEAR(last[3], 0.5, 0.5 / 255);

    // without alpha every colour is opaque; without blue the file is refused and nothing changes
    const auto write = [&](const char* name, const QByteArray& text) {
        const QString path = dir.filePath(QString::fromLatin1(name));
        QFile f(path);
        // EXPECT_TRUE, because ASSERT_TRUE returns without a value and would not compile in a
        // lambda that returns a path. f closes at the end of the lambda, so the text is complete
        // before readFile opens it.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
        return path;
    };
    ASSERT_TRUE(nmlegend::readFile(write("opaque.csv", "Category,red,green,blue\n\"\",0,0,0\n\"a\",255,0,0\n"), colours, first));
    EXPECT_EQ(colours.value(QStringLiteral("a")), (nmlegend::FileColour{1, 0, 0, 1}));
    EXPECT_EQ(first, (nmlegend::FileColour{0, 0, 0, 1}));
    EXPECT_FALSE(nmlegend::readFile(write("noblue.csv", "Category,red,green\n\"b\",1,2\n"), colours, first));
    // The first row and a: a successful read replaces the former colours, and the refused file has
    // not added b.
    EXPECT_EQ(colours.size(), 2);
}
} // namespace
