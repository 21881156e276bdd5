/*
 * Checks the terrain filter that turns an elevation image, and for three of its attributes a flow
 * accumulation image, into slope, aspect, LS factor, wetness or sediment transport values. Small
 * hand-made grids go through run(), which builds the images, configures the filter and returns its
 * pixels row by row, so that expected values can be worked out by hand. Larger cones test
 * direction, spacing sign and streaming. The remaining tests build the filter themselves to check
 * how inputs get their roles, which settings are refused, how nodata travels from input to output,
 * and other pixel types and dimensions.
 */
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkStreamingImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmLogCollector.h"
#include "nmNoData.h"
#include "otbDEMSlopeAspectFilter.h"
#include "otbImage.h"

namespace
{

using DoubleImage = otb::Image<double, 2>;
using FloatImage = otb::Image<float, 2>;
using TerrainFilter = otb::DEMSlopeAspectFilter<DoubleImage, DoubleImage>;

/** The filter over \a dem (and \a flowacc) with the settings, its output pixels row by row. */
struct Settings
{
    std::string attribute = "Slope";
    std::string algorithm = "Horn";
    std::string unit = "Degree";
    // Cell size along x, then y; the y value may be negative, as in north-up images.
    double spacing[2] = {1, 1};
    double nodata = -9999;
};

// The grids are given row by row and must hold w * h values. Without a flow accumulation the
// filter gets a single input, which is enough for Slope.
std::vector<double> run(const Settings& r, const std::vector<double>& dem, unsigned long w, unsigned long h,
                        const std::vector<double>& flowacc = {})
{
    DoubleImage::Pointer demImage = nmtest::makeImage2D<DoubleImage>(w, h, dem);
    // Spacing is part of the gradient: the same heights on cells of 10 give a tenth of the slope.
    demImage->SetSpacing(r.spacing);
    TerrainFilter::Pointer f = TerrainFilter::New();
    f->SetTerrainAttribute(r.attribute);
    f->SetTerrainAlgorithm(r.algorithm);
    f->SetAttributeUnit(r.unit);
    f->SetNodata(r.nodata);
    f->SetInput(0, demImage);
    if (!flowacc.empty())
    {
        DoubleImage::Pointer acc = nmtest::makeImage2D<DoubleImage>(w, h, flowacc);
        acc->SetSpacing(r.spacing);
        f->SetInput(1, acc);
    }
    f->Update();
    return nmtest::pixelsOf(f->GetOutput());
}

/** The value at the centre of a 3 x 3 grid. */
double centre(const Settings& r, const std::vector<double>& dem, double flowacc = 1)
{
    // Cell 4 is row 1, column 1 of the 3 x 3 grid, the one cell whose window needs no repeated
    // edge values. The flow accumulation is the same in all nine cells.
    return run(r, dem, 3, 3, std::vector<double>(9, flowacc)).at(4);
}

struct WindowCase
{
    const char* label;
    Settings settings;
    std::vector<double> window;
    double flowacc;
    double expected;
};

class NMDEMSlopeAspectWindow : public ::testing::TestWithParam<WindowCase>
{
};

TEST_P(NMDEMSlopeAspectWindow, GivesTheAttributeOfTheWindow)
{
    const WindowCase& c = GetParam();
    // The tolerance is relative for large values and absolute below 1: 0.027 for an aspect of 270,
    // but 0.0001 for an LS factor of 0.03.
    EXPECT_NEAR(centre(c.settings, c.window, c.flowacc), c.expected, 1e-4 * std::max(1.0, std::abs(c.expected)));
}

// Rows are listed from the top of the image: the first grid climbs by 1 per column, the second by
// 1 per row towards the bottom.
const std::vector<double> risingRight = {0, 1, 2, 0, 1, 2, 0, 1, 2};
const std::vector<double> risingDown = {0, 0, 0, 1, 1, 1, 2, 2, 2};
const std::vector<double> flat(9, 5.0);
// eight equal values and a different lower-right one: the LS factor takes the flat path
const std::vector<double> flatButCorner = {0, 0, 0, 0, 0, 0, 0, 0, 1};
// a pit: the centre lies 1 below its direct and diagonal neighbours
const std::vector<double> pit = {1, 1, 1, 1, 0, 1, 1, 1, 1};

// Uses square cells and keeps the default nodata of -9999, which the flat wetness case expects as
// its result.
Settings with(const char* attribute, const char* algorithm, const char* unit, double cell = 1)
{
    Settings r;
    r.attribute = attribute;
    r.algorithm = algorithm;
    r.unit = unit;
    r.spacing[0] = r.spacing[1] = cell;
    return r;
}

// For the rising plane Horn gives ((2 + 2*2 + 2) - 0) / 8 = 1, hence 45 degrees, 100 percent or 1.
// Aspect points downhill: left is 270, up is 0. On flat ground the aspect depends on the
// algorithm, 270 or 180. The single raised corner on cells of 10 gives 1 / 80 in both directions,
// together 0.01767767, and its flow accumulation of 3 does not enter. Ten times the flow raises
// wetness by ln(10) = 2.3026 and sediment transport by the factor 10^0.6 = 3.981.
INSTANTIATE_TEST_SUITE_P(
    Windows, NMDEMSlopeAspectWindow,
    ::testing::Values(
        WindowCase{"PlaneHornDegree", with("Slope", "Horn", "Degree"), risingRight, 1, 45},
        WindowCase{"PlaneZevenDegree", with("Slope", "Zevenbergen", "Degree"), risingRight, 1, 45},
        WindowCase{"PlaneHornPercent", with("Slope", "Horn", "Percent"), risingRight, 1, 100},
        WindowCase{"PlaneZevenDimless", with("Slope", "Zevenbergen", "Dim.less"), risingRight, 1, 1},
        WindowCase{"PlaneHornAspect", with("Slope", "Horn", "Aspect"), risingRight, 1, 270},
        WindowCase{"PlaneZevenAspect", with("Slope", "Zevenbergen", "Aspect"), risingRight, 1, 270},
        WindowCase{"DownhillUpHorn", with("Slope", "Horn", "Aspect"), risingDown, 1, 0},
        WindowCase{"DownhillUpZeven", with("Slope", "Zevenbergen", "Aspect"), risingDown, 1, 0},
        WindowCase{"CellSizeScalesSlope", with("Slope", "Horn", "Percent", 10), risingRight, 1, 10},
        WindowCase{"FlatSlope", with("Slope", "Horn", "Degree"), flat, 1, 0},
        WindowCase{"FlatAspectHorn", with("Slope", "Horn", "Aspect"), flat, 1, 270},
        WindowCase{"FlatAspectZeven", with("Slope", "Zevenbergen", "Aspect"), flat, 1, 180},
        WindowCase{"PitHasNoGradient", with("Slope", "Horn", "Percent"), pit, 1, 0},
        WindowCase{"FlatLS", with("LS", "Horn", "Degree"), flat, 7, 0.03},
        WindowCase{"FlatWetnessIsNodata", with("Wetness", "Horn", "Degree"), flat, 7, -9999},
        WindowCase{"FlatSedTrans", with("SedTransport", "Horn", "Degree"), flat, 7, 0},
        WindowCase{"CornerTakesTheFlatLSPath", with("LS", "Horn", "Degree", 10), flatButCorner, 3,
                   10.8 * std::sin(std::atan(0.01767767)) + 0.03},
        WindowCase{"LS", with("LS", "Horn", "Degree", 10), risingRight, 1, 0.5729},
        WindowCase{"Wetness", with("Wetness", "Horn", "Degree", 10), risingRight, 1, 4.4844},
        WindowCase{"SedTrans", with("SedTransport", "Horn", "Degree", 10), risingRight, 1, 2.8327},
        WindowCase{"LSTenCells", with("LS", "Horn", "Degree", 10), risingRight, 10, 2.7903},
        WindowCase{"WetnessTenCells", with("Wetness", "Horn", "Degree", 10), risingRight, 10, 6.7870},
        WindowCase{"SedTransTenCells", with("SedTransport", "Horn", "Degree", 10), risingRight, 10, 11.2772}),
    [](const ::testing::TestParamInfo<WindowCase>& info) { return info.param.label; });

/** A cone around (cx, cy): the height falls with the distance from its apex. */
std::vector<double> cone(unsigned long w, unsigned long h, double cx, double cy)
{
    std::vector<double> z(w * h);
    for (unsigned long y = 0; y < h; ++y)
    {
        for (unsigned long x = 0; x < w; ++x)
        {
            // Height drops by 1 per unit of distance, so the gradient has length 1 in all
            // directions away from the apex.
            z[y * w + x] = 100 - std::hypot(x - cx, y - cy);
        }
    }
    return z;
}

TEST(NMDEMSlopeAspectFilter, AspectOfAConePointsAwayFromItsApex)
{
    const unsigned long n = 21;
    const std::vector<double> z = cone(n, n, 10, 10);
    for (const char* algorithm : {"Horn", "Zevenbergen"})
    {
        const std::vector<double> aspect = run(with("Slope", algorithm, "Aspect"), z, n, n);
        const std::vector<double> degree = run(with("Slope", algorithm, "Degree"), z, n, n);
        // The outer two rows and columns are left out, because windows at the image edge repeat
        // values and would bend the aspect there.
        for (unsigned long y = 2; y < n - 2; ++y)
        {
            for (unsigned long x = 2; x < n - 2; ++x)
            {
                // At the apex the differences to both sides cancel, so there is no downhill
                // direction to compare.
                if (x == 10 && y == 10)
                {
                    continue;
                }
                // clockwise from the top of the image: up is 0, right 90
                double expected = std::atan2(double(x) - 10, 10 - double(y)) * 180 / M_PI;
                // atan2 gives -180 to 180. The cell at (7, 10), left of the apex, yields -90 and
                // becomes 270.
                expected = expected < 0 ? expected + 360 : expected;
                double diff = std::abs(aspect[y * n + x] - expected);
                // Angles wrap around: 359 against 1 differs by 358 directly, but by 2 the short
                // way.
                diff = std::min(diff, 360 - diff);
                EXPECT_LT(diff, 2.0) << algorithm << " at " << x << ", " << y;
                // a cone of unit gradient is 45 degrees steep away from its apex
                if (std::hypot(double(x) - 10, double(y) - 10) > 3)
                {
                    EXPECT_NEAR(degree[y * n + x], 45, 2.5) << algorithm << " at " << x << ", " << y;
                }
            }
        }
    }
}

TEST(NMDEMSlopeAspectFilter, EdgesRepeatTheirValuesSoTheDerivativeAcrossThemHalves)
{
    // rising right by 1 per cell: in the first and last column only one side differs
    const unsigned long w = 5;
    const unsigned long h = 4;
    std::vector<double> z(w * h);
    for (unsigned long i = 0; i < z.size(); ++i)
    {
        // The height equals the column number, so all rows are alike and the repeated rows above
        // and below add no slope of their own.
        z[i] = static_cast<double>(i % w);
    }
    for (const char* algorithm : {"Horn", "Zevenbergen"})
    {
        const std::vector<double> percent = run(with("Slope", algorithm, "Percent"), z, w, h);
        for (unsigned long y = 0; y < h; ++y)
        {
            // Column 0 sees itself on its left: (1 - 0) / 2 = 0.5, or 50 percent. Column 2 has (3
            // - 1) / 2 = 1, and the last column (4 - 3) / 2 = 0.5 again.
            EXPECT_NEAR(percent[y * w], 50, 1e-9) << algorithm;
            EXPECT_NEAR(percent[y * w + 2], 100, 1e-9) << algorithm;
            EXPECT_NEAR(percent[y * w + w - 1], 50, 1e-9) << algorithm;
        }
    }
}

// Images with the origin at the top commonly carry a negative y spacing. Neither the gradient's
// direction nor the cell size used by the flow attributes may depend on that sign.
TEST(NMDEMSlopeAspectFilter, NegativeYSpacingGivesTheNorthUpResults)
{
    const unsigned long n = 15;
    std::vector<double> z = cone(n, n, 4, 9);
    for (std::size_t i = 0; i < z.size(); ++i)
    {
        // Tilts the cone by 0.3 per column, so along the apex row it climbs at 1.3 on the left and
        // falls at 0.7 on the right.
        z[i] += 0.3 * static_cast<double>(i % n);
    }
    for (const char* attribute : {"Slope", "LS", "Wetness", "SedTransport"})
    {
        for (const char* unit : {"Degree", "Aspect"})
        {
            Settings north = with(attribute, "Horn", unit, 25);
            Settings flipped = north;
            flipped.spacing[1] = -25;
            const std::vector<double> acc(n * n, 4);
            // Compared for exact equality, since both runs must do the same arithmetic on the same
            // numbers.
            EXPECT_EQ(run(north, z, n, n, acc), run(flipped, z, n, n, acc)) << attribute << " " << unit;
        }
    }
}

// A strip needs the rows next to it for its windows. If the filter asked only for the strip
// itself, the rows at its borders would be treated as image edges and get other values than in the
// whole image.
TEST(NMDEMSlopeAspectFilter, StripsGiveTheValuesOfTheWholeImage)
{
    const unsigned long w = 37;
    const unsigned long h = 29;
    std::vector<double> z = cone(w, h, 12, 20);
    std::vector<double> acc(w * h);
    for (std::size_t i = 0; i < z.size(); ++i)
    {
        // The ripple makes neighbouring rows differ irregularly, and the accumulation cycles
        // through 1 to 11, so a row or column taken from the wrong place changes the result.
        z[i] += std::sin(static_cast<double>(i) / 7.0);
        acc[i] = 1 + static_cast<double>(i % 11);
    }
    for (const char* attribute : {"Slope", "LS"})
    {
        // the elevation at position 1 by its name: its region is padded wherever it sits
        DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(w, h, z);
        DoubleImage::Pointer flow = nmtest::makeImage2D<DoubleImage>(w, h, acc);
        TerrainFilter::Pointer whole = TerrainFilter::New();
        TerrainFilter::Pointer pieces = TerrainFilter::New();
        // Both filters get the same settings and share the input images; they differ just in how
        // their output is requested.
        for (TerrainFilter* f : {whole.GetPointer(), pieces.GetPointer()})
        {
            f->SetTerrainAttribute(attribute);
            f->SetTerrainAlgorithm("Horn");
            f->SetNodata(-1);
            f->SetInputNames({"FlowAcc", "DEM"});
            f->SetInput(0, flow);
            f->SetInput(1, dem);
        }
        whole->Update();
        auto streamer = itk::StreamingImageFilter<DoubleImage, DoubleImage>::New();
        streamer->SetInput(pieces->GetOutput());
        // The 29 rows cannot be cut into 7 equal strips, so uneven piece heights are covered as
        // well.
        streamer->SetNumberOfStreamDivisions(7);
        streamer->Update();
        EXPECT_EQ(nmtest::pixelsOf(streamer->GetOutput()), nmtest::pixelsOf(whole->GetOutput())) << attribute;
        // the counter returns to 0 after the piece that completes the image
        EXPECT_EQ(pieces->GetPixelCounter(), 0);
    }
}

TEST(NMDEMSlopeAspectFilter, InputRolesComeFromTheirNames)
{
    DoubleImage::Pointer a = nmtest::makeImage2D<DoubleImage>(3, 3, risingRight);
    DoubleImage::Pointer b = nmtest::makeImage2D<DoubleImage>(3, 3, risingDown);
    // The images expected in each role, held as plain pointers; a and b outlive the cases and keep
    // them valid.
    struct Case
    {
        std::vector<std::string> names;
        const DoubleImage* dem;
        const DoubleImage* flowacc;
    };
    // Without a usable name the position decides: first the elevation, then the flow accumulation.
    // The name "dem" is matched in any case and claims its input for the elevation, and the other
    // input becomes the flow accumulation whatever its name. When both inputs are called "dem" the
    // later one wins, as {"dem", "DEM"} shows.
    for (const Case& c : {Case{{}, a, b}, Case{{"L0", "L1"}, a, b}, Case{{"flowacc", "Dem"}, b, a},
                          Case{{"dem", "DEM"}, b, a}, Case{{"Dem", "other"}, a, b}, Case{{"other", "dem"}, b, a}})
    {
        TerrainFilter::Pointer f = TerrainFilter::New();
        f->SetInputNames(c.names);
        f->SetInput(0, a);
        f->SetInput(1, b);
        EXPECT_EQ(f->GetDEMImage(), c.dem) << ::testing::PrintToString(c.names);
        EXPECT_EQ(f->GetFlowAccImage(), c.flowacc) << ::testing::PrintToString(c.names);
    }
}

TEST(NMDEMSlopeAspectFilter, TheFlowAttributesNeedAFlowAccumulationInput)
{
    DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(3, 3, risingRight);
    for (const char* attribute : {"LS", "Wetness", "SedTransport"})
    {
        TerrainFilter::Pointer f = TerrainFilter::New();
        // Attached before Update() so that it catches the error event; the same text must arrive
        // both as an exception and in the log.
        nmtest::LogCollector log(f);
        f->SetTerrainAttribute(attribute);
        f->SetInput(0, dem);
        nmtest::expectFailure([&] { f->Update(); }, "No flow accumulation input layer specified!");
        EXPECT_TRUE(log.has("No flow accumulation input layer specified!", itk::NMLogEvent::NM_LOG_ERROR));
    }
}

TEST(NMDEMSlopeAspectFilter, RefusesNamesOfNoAttributeWithTheAttributesThereAre)
{
    DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(3, 3, risingRight);
    // the names are taken as written; the filter once gave whatever it had computed before
    for (const char* attribute : {"wetness", "slope", "Bogus", ""})
    {
        TerrainFilter::Pointer f = TerrainFilter::New();
        nmtest::LogCollector log(f);
        f->SetInput(0, dem);
        f->SetTerrainAttribute(attribute);
        const std::string msg = "Unknown terrain attribute '" + std::string(attribute) +
                                "'! The attributes are Slope, LS, Wetness and SedTransport.";
        nmtest::expectFailure([&] { f->Update(); }, msg);
        EXPECT_TRUE(log.has(msg, itk::NMLogEvent::NM_LOG_ERROR)) << attribute;
    }
}

/** The nodata value the metadata of \a image carries for its band; NaN for none, "none" in
 *  \a has. */
double taggedNodata(const itk::DataObject* image, bool& has)
{
    // Reads band 0. The flag is needed besides the return value because NaN can itself be a nodata
    // value.
    const NMNoData nodata = NMReadNoData(image->GetMetaDataDictionary());
    has = nodata.has(0);
    return has ? nodata.value(0) : std::nan("");
}

TEST(NMDEMSlopeAspectFilter, WindowsThatReachAnInputsNodataAreNodata)
{
    // a plane rising to the right, 5 x 5; the cell at column 3, row 1 holds the DEM's nodata
    std::vector<double> plane(25);
    for (std::size_t i = 0; i < plane.size(); ++i)
    {
        plane[i] = static_cast<double>(i % 5);
    }
    // Row 1, column 3 of the 5 x 5 grid, cell 8.
    const std::size_t hole = 1 * 5 + 3;
    const double nan = std::nan("");
    // One combination of nodata settings and its outcome. The demNodata value is written into the
    // hole in all cases, while demTagged decides whether the metadata declares it as nodata.
    struct Case
    {
        const char* label;
        std::string attribute;
        double demNodata;     // NaN: none
        bool demTagged;
        bool setNodata;       // else the filter takes the input's value
        double flowNodata;    // the flow accumulation's tag at the centre cell; NaN: none
        double written;       // the value of cells without data, and the output's tag
        bool tagged;
        std::vector<std::size_t> masked;
    };
    // The nine cells whose 3 x 3 window contains the hole: rows 0 to 2, columns 2 to 4.
    const std::vector<std::size_t> around = {2, 3, 4, 7, 8, 9, 12, 13, 14};
    // The output takes the input's nodata value unless the filter was given its own, here -1.
    // Nodata in the elevation masks all windows that touch it, whereas the flow accumulation is
    // read at the cell itself and masks just cell 12. An untagged -9999 counts as a height, and
    // the output then carries no tag.
    const Case cases[] = {
        {"the input's value", "Slope", -9999, true, false, nan, -9999, true, around},
        {"the process's value", "Slope", -9999, true, true, nan, -1, true, around},
        {"NaN as nodata", "Slope", nan, true, true, nan, -1, true, around},
        {"the flow accumulation's", "LS", 0, false, true, 7, -1, true, {12}},
        {"no tag: the value is no nodata", "Slope", -9999, false, true, nan, -1, false, {}},
        {"a slope ignores the flow accumulation's", "Slope", 0, false, true, 7, -1, false, {}},
    };
    for (const Case& c : cases)
    {
        std::vector<double> z = plane;
        z[hole] = c.demNodata;
        std::vector<double> acc(25, 3.0);
        // Cell 12 is the centre, the one place where the flow accumulation can hold its nodata
        // value; elsewhere it is 3.
        acc[12] = std::isnan(c.flowNodata) ? 3.0 : c.flowNodata;
        DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(5, 5, z);
        DoubleImage::Pointer flow = nmtest::makeImage2D<DoubleImage>(5, 5, acc);
        if (c.demTagged)
        {
            NMWriteNoData(dem->GetMetaDataDictionary(), NMUniformNoData(c.demNodata, 1));
        }
        if (!std::isnan(c.flowNodata))
        {
            NMWriteNoData(flow->GetMetaDataDictionary(), NMUniformNoData(c.flowNodata, 1));
        }
        // the flow accumulation first: the output takes its metadata, but not its nodata value
        TerrainFilter::Pointer f = TerrainFilter::New();
        f->SetTerrainAttribute(c.attribute);
        f->SetInputNames({"flowacc", "dem"});
        f->SetInput(0, flow);
        f->SetInput(1, dem);
        if (c.setNodata)
        {
            f->SetNodata(-1);
        }
        f->Update();
        const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
        for (std::size_t i = 0; i < out.size(); ++i)
        {
            const bool masked = std::find(c.masked.begin(), c.masked.end(), i) != c.masked.end();
            // Works in both directions: masked cells must hold the written value, and the others
            // must not.
            EXPECT_EQ(out[i] == c.written, masked) << c.label << ", cell " << i << ": " << out[i];
        }
        bool has = false;
        const double tag = taggedNodata(f->GetOutput(), has);
        EXPECT_EQ(has, c.tagged) << c.label;
        if (c.tagged)
        {
            EXPECT_EQ(tag, c.written) << c.label;
        }
    }
}

TEST(NMDEMSlopeAspectFilter, ANodataValueThePixelTypeCannotHoldMarksNoCell)
{
    using ShortImage = otb::Image<short, 2>;
    ShortImage::Pointer dem = nmtest::makeImage2D<ShortImage>(3, 3, {0, 1, 2, 0, 1, 2, 0, 1, 2});
    // 1e6 would be taken as 32767 or -32768 when cast
    NMWriteNoData(dem->GetMetaDataDictionary(), NMUniformNoData(1e6, 1));
    auto f = otb::DEMSlopeAspectFilter<ShortImage, ShortImage>::New();
    f->SetNodata(-9999);
    f->SetInput(0, dem);
    f->Update();
    // The centre keeps its slope of 1, which is 45 degrees.
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()).at(4), 45);
    // Starts as true so that the check below shows the helper found no tag.
    bool has = true;
    taggedNodata(f->GetOutput(), has);
    EXPECT_FALSE(has);
}

TEST(NMDEMSlopeAspectFilter, FloatImagesAndOtherDimensionsComputeTheSameSlope)
{
    // float: numerators in single precision, exact for these small whole numbers
    FloatImage::Pointer dem = nmtest::makeImage2D<FloatImage>(3, 3, risingRight);
    // Attribute and algorithm stay at the filter's defaults here; the unit is the one setting
    // changed.
    auto f = otb::DEMSlopeAspectFilter<FloatImage, FloatImage>::New();
    f->SetAttributeUnit("Percent");
    f->SetInput(0, dem);
    f->Update();
    EXPECT_FLOAT_EQ(nmtest::pixelsOf(f->GetOutput()).at(4), 100.0f);

    // a 3-D image takes each slice on its own; a 1-D image its gradient along x
    using Cube = otb::Image<double, 3>;
    Cube::SizeType size = {{3, 3, 2}};
    // The height is x * (1 + z), so slice 0 climbs by 1 per cell and slice 1 by 2. A gradient that
    // mixed the slices would miss both expected values.
    Cube::Pointer cube = nmtest::makeImage<Cube>(size, [](const Cube::IndexType& i) { return i[0] * (1 + i[2]); });
    auto f3 = otb::DEMSlopeAspectFilter<Cube, Cube>::New();
    f3->SetAttributeUnit("Percent");
    f3->SetInput(0, cube);
    f3->Update();
    const std::vector<double> slices = nmtest::pixelsOf(f3->GetOutput());
    EXPECT_NEAR(slices.at(4), 100, 1e-9);
    // Pixels run x first, then y, then z: each slice has 9, so 9 + 4 = 13 is the centre of slice
    // 1.
    EXPECT_NEAR(slices.at(13), 200, 1e-9);

    using Line = otb::Image<double, 1>;
    Line::SizeType length = {{5}};
    Line::Pointer line = nmtest::makeImage<Line>(length, [](const Line::IndexType& i) { return 3.0 * i[0]; });
    auto f1 = otb::DEMSlopeAspectFilter<Line, Line>::New();
    f1->SetAttributeUnit("Percent");
    f1->SetInput(0, line);
    f1->Update();
    // The middle cell of the line has (9 - 3) / 2 = 3, or 300 percent.
    EXPECT_NEAR(nmtest::pixelsOf(f1->GetOutput()).at(2), 300, 1e-9);
}

TEST(NMDEMSlopeAspectFilter, IntegerImagesTruncateTheResult)
{
    using ByteImage = otb::Image<unsigned char, 2>;
    // 1.04 per cell: atan(1.04) = 46.12 degrees
    ByteImage::Pointer dem = nmtest::makeImage2D<ByteImage>(3, 3, {0, 52, 104, 0, 52, 104, 0, 52, 104});
    // Across the window the height changes by 104 over two cells of 50, which gives 104 / 100 =
    // 1.04 with heights that still fit into a byte.
    const double spacing[2] = {50, 50};
    dem->SetSpacing(spacing);
    auto f = otb::DEMSlopeAspectFilter<ByteImage, ByteImage>::New();
    f->SetInput(0, dem);
    f->Update();
    EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()).at(4), 46);
}

} // namespace
