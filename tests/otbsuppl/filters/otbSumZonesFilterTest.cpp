/*
 * Checks the per-zone statistics that the filter writes into a SQLite table while it passes the
 * zone image through as its output. Most tests build a filter with makeFilter, run it and read the
 * stored table back with rows, so they judge the file and not the filter's memory. The table is
 * named after its file with "_1" appended, holds one row per zone key in ascending order, and
 * keeps rows of earlier runs whose keys do not occur again. Later tests cover threads, streamed
 * pieces, shared pixel buffers, generated file names, failures and aborts, where the concern is
 * when rows are written and which ones survive.
 */
#include <cmath>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkAddImageFilter.h"
#include "itkRegionOfInterestImageFilter.h"
#include "itkShiftScaleImageFilter.h"
#include "itkStreamingImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmTableTestSupport.h"
#include "otbSumZonesFilter.txx"

namespace
{

using ZoneImage = otb::Image<int, 2>;
using ValueImage = otb::Image<float, 2>;
using ZoneFilter = otb::SumZonesFilter<ValueImage, ZoneImage>;

// The full column list in table order; the expected rows below are written in the same order.
// rowidx holds the zone's key and zone_id a running number.
const std::vector<std::string> zoneColumns = {"rowidx", "zone_id", "count", "min",  "max",  "mean",
                                              "stddev", "sum",     "minX",  "minY", "maxX", "maxY"};

class SumZonesFilterTest : public nmtest::TempDirTest
{
protected:
    // A null value image leaves that input unset, so that the zone keys themselves are summarised.
    // An empty file name is handed on as it is and not turned into a path, since it is what makes
    // the filter generate a name. One thread is the default; tests about merging ask for more.
    ZoneFilter::Pointer makeFilter(ZoneImage* zones, ValueImage* values, const std::string& file = "zones.ovd",
                                   unsigned int threads = 1)
    {
        ZoneFilter::Pointer filter = ZoneFilter::New();
        filter->SetNumberOfThreads(threads);
        filter->SetZoneImage(zones);
        if (values != nullptr)
        {
            filter->SetValueImage(values);
        }
        filter->SetZoneTableFileName(file.empty() ? file : path(file));
        return filter;
    }

    // Asks the filter for the file name, because it may have been generated. Without a table it
    // returns an empty result, so that the caller's check on the row count fails instead of
    // front() being called on an empty list.
    nmtest::TableRows rows(ZoneFilter* filter)
    {
        const std::string file = filter->GetZoneTableFileName();
        const auto tables = nmtest::tableNames(file);
        EXPECT_EQ(tables.size(), 1u) << file;
        return tables.empty() ? nmtest::TableRows() : nmtest::tableRows(file, tables.front());
    }

    /** The 3 x 2 fixture: zones 2 and 5, values 1 to 6. */
    ZoneImage::Pointer zones = nmtest::makeImage2D<ZoneImage>(3, 2, {2, 2, 5, 5, 5, 2});
    // In row order, zone 2 covers the values 1, 2 and 6 and zone 5 covers 3, 4 and 5; most
    // expected numbers below follow from this.
    ValueImage::Pointer values = nmtest::makeImage2D<ValueImage>(3, 2, {1, 2, 3, 4, 5, 6});
};

// Pins the whole row for both zones. The deviation divides by the count and not by the count less
// one: for zone 2 the squares 4 + 1 + 9 = 14 are divided by 3. Both index boxes come out as (0,0)
// to (2,1), because each zone touches both rows as well as the first and the last column.
TEST_F(SumZonesFilterTest, OneRowPerZoneWithItsStatisticsAndIndexBox)
{
    ZoneFilter::Pointer filter = makeFilter(zones, values);
    filter->Update();

    EXPECT_EQ(nmtest::tableNames(path("zones.ovd")), std::vector<std::string>{"zones_1"});
    const nmtest::TableRows t = rows(filter);
    EXPECT_EQ(t.columns, zoneColumns);
    ASSERT_EQ(t.rows.size(), 2u);
    // zone 2: 1, 2 and 6; zone 5: 3, 4 and 5
    const std::vector<std::vector<double>> expected = {
        {2, 0, 3, 1, 6, 3, std::sqrt(14.0 / 3.0), 9, 0, 0, 2, 1},
        {5, 1, 3, 3, 5, 4, std::sqrt(2.0 / 3.0), 12, 0, 0, 2, 1}};
    for (std::size_t r = 0; r < 2; ++r)
    {
        for (std::size_t c = 0; c < zoneColumns.size(); ++c)
        {
            EXPECT_NEAR(t.rows[r][c], expected[r][c], 1e-12) << zoneColumns[c] << " of row " << r;
        }
    }
    // the output is the zone image, the table the one written
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>{2, 2, 5, 5, 5, 2}));
    otb::AttributeTable::Pointer rat = filter->getRAT(0);
    auto* table = dynamic_cast<otb::SQLiteTable*>(rat.GetPointer());
    // An ASSERT, because the pointer is used right after it; the cast gives null when the table is
    // of another kind.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetTableName(), "zones_1");
    EXPECT_EQ(table->GetDbFileName(), path("zones.ovd"));
}

TEST_F(SumZonesFilterTest, FillerRowsRaiseTheCounterToEachKeyAndNegativeKeysPushItOn)
{
    ZoneFilter::Pointer filter = makeFilter(zones, values);
    // With the switch on, the missing keys 0, 1, 3 and 4 get rows of their own, which makes six
    // rows up to key 5. Without it the same zones give two.
    filter->HaveMaxKeyRowsOn();
    filter->Update();
    nmtest::TableRows t = rows(filter);
    ASSERT_EQ(t.rows.size(), 6u);
    for (std::size_t r = 0; r < 6; ++r)
    {
        const bool present = r == 2 || r == 5;
        EXPECT_EQ(t.at(r, "rowidx"), r);
        // In a filler row zone_id is -1 and the statistics are 0. As the counter has been raised
        // to each key, a real zone's zone_id equals its key here.
        EXPECT_EQ(t.at(r, "zone_id"), present ? r : -1.0);
        EXPECT_EQ(t.at(r, "count"), present ? 3 : 0);
        EXPECT_EQ(t.at(r, "maxX"), present ? 2 : 0);
    }

    // negative keys get no filler rows: they take the counter and push it on, so the filler
    // rows start at the counter, not at key 0
    struct NegativeCase
    {
        std::vector<double> keys;
        std::vector<double> rowIds;
        std::vector<double> zoneIds;
    };
    // In the third case -2, -1 and 0 take the numbers 0, 1 and 2. The counter then stands at 3, so
    // key 4 needs one filler row, for 3, and the missing keys 1 and 2 get none. In the second, -5
    // takes 0 and the filler row is for 1.
    const std::vector<NegativeCase> negativeCases = {
        {{-3, -1, 2}, {-3, -1, 2}, {0, 1, 2}},
        {{-5, 2, 3, 3}, {-5, 1, 2, 3}, {0, -1, 2, 3}},
        {{-2, -1, 0, 4}, {-2, -1, 0, 3, 4}, {0, 1, 2, -1, 4}},
    };
    for (std::size_t n = 0; n < negativeCases.size(); ++n)
    {
        const NegativeCase& c = negativeCases[n];
        ZoneImage::Pointer negative = nmtest::makeImage2D<ZoneImage>(static_cast<unsigned int>(c.keys.size()), 1, c.keys);
        // Each case writes to a file of its own, since rows from an earlier case would otherwise
        // stay in the table and spoil the row count.
        filter = makeFilter(negative, nullptr, "negative" + std::to_string(n) + ".ovd");
        filter->HaveMaxKeyRowsOn();
        filter->Update();
        t = rows(filter);
        ASSERT_EQ(t.rows.size(), c.rowIds.size());
        for (std::size_t r = 0; r < c.rowIds.size(); ++r)
        {
            EXPECT_EQ(t.at(r, "rowidx"), c.rowIds[r]) << "row " << r;
            EXPECT_EQ(t.at(r, "zone_id"), c.zoneIds[r]) << "row " << r;
            // without a value image the zones' own keys are summarised
            EXPECT_EQ(t.at(r, "mean"), c.zoneIds[r] < 0 ? 0 : c.rowIds[r]) << "row " << r;
        }
    }
}

// A key far above the pixel count would make rows without end: refused before any row.
TEST_F(SumZonesFilterTest, FillerRowsBeyondThePixelCountAreRefused)
{
    ZoneFilter::Pointer filter =
        makeFilter(nmtest::makeImage2D<ZoneImage>(3, 2, {2000000000, 2, 5, 5, 5, 2}), values);
    filter->HaveMaxKeyRowsOn();
    // Keys 0 to 2000000000 make 2000000001 rows, of which three belong to zones that exist, hence
    // 1999999998 missing ones.
    nmtest::expectFailure([&] { filter->Update(); }, "would need 1999999998 rows for missing zones");
    // The table itself has already been created when the refusal comes, so it can be read, but it
    // holds no row.
    EXPECT_TRUE(nmtest::tableRows(path("zones.ovd"), "zones_1").rows.empty());

    // without the switch the same keys give their three rows
    filter = makeFilter(nmtest::makeImage2D<ZoneImage>(3, 2, {2000000000, 2, 5, 5, 5, 2}), values);
    filter->Update();
    EXPECT_EQ(rows(filter).rows.size(), 3u);
}

// One combination of the ignore switch, the nodata value and the pixels, laid over the fixture's
// zones. Each expected row lists just the five columns named beside the field.
struct NodataCase
{
    const char* name;
    bool ignore;
    float nodata;
    std::vector<double> values;
    std::vector<std::vector<double>> expected; // rowidx, count, min, max, sum
};

class SumZonesNodata : public SumZonesFilterTest, public ::testing::WithParamInterface<NodataCase>
{
};

// Zone 2 takes the first, second and last value of a case and zone 5 the three between. For -9, 2,
// 3, -9, 5, 6 with nodata ignored, zone 2 keeps 2 and 6, giving count 2 and sum 8; when nodata is
// counted, -9 joins in, giving count 3 and sum -1.
TEST_P(SumZonesNodata, NodataPixelsAreLeftOutOnlyWhenAsked)
{
    const NodataCase& c = GetParam();
    ZoneFilter::Pointer filter = makeFilter(zones, nmtest::makeImage2D<ValueImage>(3, 2, c.values));
    filter->SetIgnoreNodataValue(c.ignore);
    filter->SetNodataValue(c.nodata);
    filter->Update();
    const nmtest::TableRows t = rows(filter);
    // Also covers a zone that disappears altogether, so the row count is taken from the case and
    // not fixed at two.
    ASSERT_EQ(t.rows.size(), c.expected.size());
    for (std::size_t r = 0; r < t.rows.size(); ++r)
    {
        EXPECT_EQ(t.at(r, "rowidx"), c.expected[r][0]);
        EXPECT_EQ(t.at(r, "count"), c.expected[r][1]);
        EXPECT_EQ(t.at(r, "min"), c.expected[r][2]);
        EXPECT_EQ(t.at(r, "max"), c.expected[r][3]);
        EXPECT_EQ(t.at(r, "sum"), c.expected[r][4]);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SumZonesNodata,
    ::testing::Values(
        NodataCase{"IgnoredNodata", true, -9, {-9, 2, 3, -9, 5, 6}, {{2, 2, 2, 6, 8}, {5, 2, 3, 5, 8}}},
        NodataCase{"CountedNodata", false, -9, {-9, 2, 3, -9, 5, 6}, {{2, 3, -9, 6, -1}, {5, 3, -9, 5, -1}}},
        // a zone whose every pixel is nodata gets no row
        NodataCase{"ZoneOfNodataOnly", true, 7, {1, 2, 7, 7, 7, 6}, {{2, 3, 1, 6, 9}}},
        // the default nodata value is the lowest float
        NodataCase{"DefaultNodata",
                   true,
                   std::numeric_limits<float>::lowest(),
                   {std::numeric_limits<float>::lowest(), 2, 3, 4, 5, 6},
                   {{2, 2, 2, 6, 8}, {5, 3, 3, 5, 12}}}),
    [](const ::testing::TestParamInfo<NodataCase>& info) { return std::string(info.param.name); });

TEST_F(SumZonesFilterTest, ConstantZonesHaveAZeroStandardDeviation)
{
    // sums of squares lose the variance of 0.1 to rounding and turn it negative
    const std::vector<double> tenths(4000, 0.1);
    ZoneImage::Pointer oneZone = nmtest::makeImage2D<ZoneImage>(100, 40, std::vector<double>(4000, 1));
    // Four threads share the 40 rows, so the deviation has to stay zero when the partial results
    // are put together, too.
    ZoneFilter::Pointer filter =
        makeFilter(oneZone, nmtest::makeImage2D<ValueImage>(100, 40, tenths), "zones.ovd", 4);
    filter->Update();
    const nmtest::TableRows t = rows(filter);
    ASSERT_EQ(t.rows.size(), 1u);
    // Compared exactly: a tiny positive rest would fail, and so would the NaN that the root of a
    // negative variance gives.
    EXPECT_EQ(t.at(0, "stddev"), 0.0);
    // The pixels are floats, and the float nearest to 0.1 is not 0.1 itself, so the mean needs a
    // tolerance although the deviation does not.
    EXPECT_NEAR(t.at(0, "mean"), 0.1, 1e-7);
    EXPECT_EQ(t.at(0, "count"), 4000);
}

TEST_F(SumZonesFilterTest, FloatZonesAreTruncatedAndNaNZonesSkipped)
{
    using FloatZones = otb::Image<float, 2>;
    // Truncation goes towards zero: 1.9 and 1.2 both become key 1 and -1.9 becomes -1, where
    // rounding down would give -2. Key 1 therefore sums 10 + 40 = 50, and the 30 under the NaN
    // zone shows up in no row.
    auto floatZones =
        nmtest::makeImage2D<FloatZones>(4, 1, {1.9, -1.9, std::numeric_limits<double>::quiet_NaN(), 1.2});
    auto filter = otb::SumZonesFilter<ValueImage, FloatZones>::New();
    filter->SetZoneImage(floatZones);
    filter->SetValueImage(nmtest::makeImage2D<ValueImage>(4, 1, {10, 20, 30, 40}));
    filter->SetZoneTableFileName(path("float.ovd"));
    filter->Update();
    const nmtest::TableRows t = nmtest::tableRows(path("float.ovd"), "float_1");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "rowidx"), -1);
    EXPECT_EQ(t.at(0, "sum"), 20);
    EXPECT_EQ(t.at(1, "rowidx"), 1);
    EXPECT_EQ(t.at(1, "sum"), 50);
}

TEST_F(SumZonesFilterTest, UnsignedLongKeysWrapAndNaNValuesSpreadThroughTheirZone)
{
    using WideZones = otb::Image<unsigned long, 2>;
    // Filled with zeros first and then set pixel by pixel, because the helper takes its values as
    // doubles and a double cannot hold 2^63 + 5 exactly.
    auto wide = nmtest::makeImage2D<WideZones>(3, 1, {0, 0, 0});
    wide->SetPixel({{0, 0}}, 9223372036854775813ul);
    wide->SetPixel({{1, 0}}, 4);
    wide->SetPixel({{2, 0}}, 4);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto filter = otb::SumZonesFilter<ValueImage, WideZones>::New();
    filter->SetZoneImage(wide);
    filter->SetValueImage(nmtest::makeImage2D<ValueImage>(3, 1, {1, nan, 3}));
    // NaN never equals the nodata value, so it is counted
    filter->SetNodataValue(std::numeric_limits<float>::quiet_NaN());
    filter->SetZoneTableFileName(path("wide.ovd"));
    filter->Update();
    const nmtest::TableRows t = nmtest::tableRows(path("wide.ovd"), "wide_1");
    ASSERT_EQ(t.rows.size(), 2u);
    // 2^63 + 5 is the key -2^63 + 5, which doubles cannot tell apart from -2^63
    EXPECT_EQ(nmtest::queryRows(path("wide.ovd"), "SELECT min(rowidx) = -9223372036854775803 FROM wide_1;").rows,
              std::vector<std::vector<double>>{{1}});
    // The wrapped key is negative and sorts first, so key 4 is found in the second row.
    EXPECT_EQ(t.at(1, "rowidx"), 4);
    EXPECT_EQ(t.at(1, "count"), 2);
    // SQLite keeps NaN as NULL; the extremes were replaced by the NaN and then by the 3
    EXPECT_TRUE(std::isnan(t.at(1, "sum")));
    EXPECT_TRUE(std::isnan(t.at(1, "mean")));
    EXPECT_EQ(t.at(1, "min"), 3);
    EXPECT_EQ(t.at(1, "max"), 3);
}

TEST_F(SumZonesFilterTest, OneAndThreeDimensionalBoxesUseColumnAndRow)
{
    using Zones1 = otb::Image<short, 1>;
    using Values1 = otb::Image<double, 1>;
    Zones1::SizeType size1 = {{5}};
    auto filter1 = otb::SumZonesFilter<Values1, Zones1>::New();
    // Integer division gives the keys 0, 0, 1, 1, 2, so zone 1 covers the indices 2 and 3. A line
    // has no second axis, and both Y columns stay 0.
    filter1->SetZoneImage(nmtest::makeImage<Zones1>(size1, [](const Zones1::IndexType& i) { return i[0] / 2; }));
    filter1->SetValueImage(nmtest::makeImage<Values1>(size1, [](const Values1::IndexType& i) { return i[0]; }));
    filter1->SetZoneTableFileName(path("line.ovd"));
    filter1->Update();
    nmtest::TableRows t = nmtest::tableRows(path("line.ovd"), "line_1");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.at(1, "minX"), 2);
    EXPECT_EQ(t.at(1, "maxX"), 3);
    EXPECT_EQ(t.at(1, "minY"), 0);
    EXPECT_EQ(t.at(1, "maxY"), 0);

    using Zones3 = otb::Image<unsigned char, 3>;
    using Values3 = otb::Image<float, 3>;
    Zones3::SizeType size3 = {{3, 4, 5}};
    auto filter3 = otb::SumZonesFilter<Values3, Zones3>::New();
    // Slices alternate between the keys 0 and 1: of five slices, 0, 2 and 4 belong to zone 0 and 1
    // and 3 to zone 1. The counts are thus 3 and 2 slices of 12 pixels. The box columns cover the
    // first two axes, so the slice index is recorded nowhere.
    filter3->SetZoneImage(nmtest::makeImage<Zones3>(size3, [](const Zones3::IndexType& i) { return i[2] % 2; }));
    filter3->SetValueImage(nmtest::makeImage<Values3>(size3, [](const Values3::IndexType&) { return 1; }));
    filter3->SetZoneTableFileName(path("cube.ovd"));
    filter3->Update();
    t = nmtest::tableRows(path("cube.ovd"), "cube_1");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "count"), 3 * 4 * 3);
    EXPECT_EQ(t.at(1, "count"), 3 * 4 * 2);
    EXPECT_EQ(t.at(1, "maxX"), 2);
    EXPECT_EQ(t.at(1, "maxY"), 3);
}

// Compares a threaded and a streamed run with a single-threaded reference over the same images,
// each writing to its own file so that no run sees another's rows.
TEST_F(SumZonesFilterTest, SameRowsWhateverTheThreadsAndTheRegionsRequestedDownstream)
{
    // The fixed seed makes each run of the test work on the same images, so a failure can be
    // repeated.
    std::mt19937 gen(7);
    std::uniform_int_distribution<int> zone(0, 40);
    std::normal_distribution<double> value(500.0, 120.0);
    std::vector<double> z(250 * 170), v(250 * 170);
    for (std::size_t i = 0; i < z.size(); ++i)
    {
        // zones in blocks, values noisy: like land cover over terrain
        z[i] = (i % 250) / 25 * 4 + (i / 250) / 43 + (zone(gen) == 0 ? 1 : 0);
        // The keys span 0 to 40: ten column blocks in steps of 4, four row blocks, and a step of 1
        // on about one pixel in 41. Zones thus reach across thread and piece borders and have to
        // be merged.
        v[i] = value(gen);
    }
    ZoneImage::Pointer zoneImage = nmtest::makeImage2D<ZoneImage>(250, 170, z);
    ValueImage::Pointer valueImage = nmtest::makeImage2D<ValueImage>(250, 170, v);

    ZoneFilter::Pointer single = makeFilter(zoneImage, valueImage, "single.ovd", 1);
    single->Update();
    const nmtest::TableRows reference = rows(single);
    // Guards against an empty comparison: if the reference had no rows, the loops below would
    // check nothing.
    ASSERT_GT(reference.rows.size(), 30u);

    ZoneFilter::Pointer threaded = makeFilter(zoneImage, valueImage, "threaded.ovd", 7);
    threaded->Update();

    ZoneFilter::Pointer streamed = makeFilter(zoneImage, valueImage, "streamed.ovd", 3);
    auto streamer = itk::StreamingImageFilter<ZoneImage, ZoneImage>::New();
    streamer->SetInput(streamed->GetOutput());
    // Neither the 9 pieces nor the 7 threads above divide the 170 rows evenly, so parts of unequal
    // size are covered as well.
    streamer->SetNumberOfStreamDivisions(9);
    streamer->Update();

    // a consumer of a part of the zone image never completes the run: no rows
    ZoneFilter::Pointer cropped = makeFilter(zoneImage, valueImage, "cropped.ovd", 2);
    auto roi = itk::RegionOfInterestImageFilter<ZoneImage, ZoneImage>::New();
    ZoneImage::RegionType part({{10, 20}}, {{30, 40}});
    roi->SetRegionOfInterest(part);
    roi->SetInput(cropped->GetOutput());
    roi->Update();
    // The 30 x 40 pixels did pass through, so the empty table below comes from the unfinished run
    // and not from a pipeline that never ran.
    EXPECT_EQ(roi->GetOutput()->GetBufferedRegion().GetNumberOfPixels(), 1200u);
    EXPECT_TRUE(rows(cropped).rows.empty());

    for (ZoneFilter* filter : {threaded.GetPointer(), streamed.GetPointer()})
    {
        const nmtest::TableRows t = rows(filter);
        ASSERT_EQ(t.rows.size(), reference.rows.size()) << filter->GetZoneTableFileName();
        for (std::size_t r = 0; r < t.rows.size(); ++r)
        {
            for (std::size_t c = 0; c < zoneColumns.size(); ++c)
            {
                // The tolerance is relative for large numbers and absolute below 1: the order of
                // additions changes with the split, and with it the rounding of sums.
                EXPECT_NEAR(t.rows[r][c], reference.rows[r][c], 1e-9 * std::max(1.0, std::fabs(reference.rows[r][c])))
                    << filter->GetZoneTableFileName() << ": " << zoneColumns[c] << " of row " << r;
            }
        }
    }
}

TEST_F(SumZonesFilterTest, EveryUpdateReplacesTheRowsOfItsZonesAndKeepsTheOthers)
{
    ZoneFilter::Pointer filter = makeFilter(zones, values);
    filter->Update();
    ASSERT_EQ(rows(filter).rows.size(), 2u);

    // a changed setting runs the filter again, and the rows follow it
    filter->SetNodataValue(6);
    filter->Update();
    nmtest::TableRows t = rows(filter);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "count"), 2);
    EXPECT_EQ(t.at(0, "sum"), 3);

    // a new filter on the same file replaces the rows of its zones; the others stay
    ZoneFilter::Pointer other = makeFilter(nmtest::makeImage2D<ZoneImage>(3, 2, {7, 7, 7, 5, 5, 5}), values);
    other->Update();
    t = rows(other);
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.at(0, "rowidx"), 2);
    EXPECT_EQ(t.at(0, "count"), 2);
    EXPECT_EQ(t.at(1, "rowidx"), 5);
    EXPECT_EQ(t.at(1, "sum"), 15);
    EXPECT_EQ(t.at(2, "rowidx"), 7);
    EXPECT_EQ(t.at(2, "sum"), 6);
    // Writing into an existing table must not add or reorder columns.
    EXPECT_EQ(t.columns, zoneColumns);
}

// A consumer that streams asks for the zone image piece by piece; the summary runs on each
// piece alone and writes the table of the whole image after the last, and a new update is a
// new run.
TEST_F(SumZonesFilterTest, AStreamedConsumerSumsEachPieceOnceAndWritesAfterTheLast)
{
    std::vector<double> z(64 * 40), v(64 * 40);
    for (std::size_t i = 0; i < z.size(); ++i)
    {
        // The zones are four vertical strips of 16 columns, so each of them runs through each
        // horizontal piece. A count of 16 * 40 is reached only if the four pieces are added up,
        // and each of them once.
        z[i] = static_cast<double>((i % 64) / 16);
        v[i] = static_cast<double>(i % 7);
    }
    ZoneImage::Pointer zoneImage = nmtest::makeImage2D<ZoneImage>(64, 40, z);
    ZoneFilter::Pointer filter =
        makeFilter(zoneImage, nmtest::makeImage2D<ValueImage>(64, 40, v), "streamed.ovd", 2);
    std::vector<unsigned long> pieces;
    auto count = itk::CStyleCommand::New();
    // The callback is a plain function pointer and cannot capture, so the vector reaches it as
    // client data.
    count->SetClientData(&pieces);
    count->SetCallback([](itk::Object* caller, const itk::EventObject&, void* data) {
        const auto* f = static_cast<const ZoneFilter*>(caller);
        static_cast<std::vector<unsigned long>*>(data)->push_back(
            f->GetOutput()->GetRequestedRegion().GetNumberOfPixels());
    });
    // ITK raises a start event for each execution, and the requested region is the piece at that
    // moment, so the vector records one size per piece.
    filter->AddObserver(itk::StartEvent(), count);

    auto streamer = itk::StreamingImageFilter<ZoneImage, ZoneImage>::New();
    streamer->SetInput(filter->GetOutput());
    streamer->SetNumberOfStreamDivisions(4);
    streamer->Update();
    // four pieces of 10 rows each, none the whole image
    EXPECT_EQ(pieces, std::vector<unsigned long>(4, 640));
    EXPECT_EQ(nmtest::pixelsOf(streamer->GetOutput()), z);
    EXPECT_EQ(rows(filter).at(0, "count"), 16 * 40);

    // Changing a setting makes the streamer's second update run the filter again, with four more
    // pieces. Pixels of value 6 now drop out, so the count falls below 640; sums carried over from
    // the first run would push it above.
    filter->SetNodataValue(6);
    streamer->Update();
    EXPECT_EQ(pieces.size(), 8u);
    EXPECT_LT(rows(filter).at(0, "count"), 16 * 40);
}

// A zone image that a pipeline made for the piece passes through to the output; the output a
// consumer keeps (as a data buffer does) keeps its pixels when that pipeline runs again.
TEST_F(SumZonesFilterTest, AKeptOutputKeepsItsZonesWhenTheirSourceRunsAgain)
{
    // With its default shift and scale this filter only copies, but it makes the zone image a
    // pipeline product whose buffer can be released or written anew, unlike the fixture's own
    // image.
    auto source = itk::ShiftScaleImageFilter<ZoneImage, ZoneImage>::New();
    source->SetInput(zones);
    ZoneFilter::Pointer filter = makeFilter(source->GetOutput(), values);
    filter->Update();
    ZoneImage::Pointer kept = filter->GetOutput();
    // Detaches the output from the filter, which makes itself a new one for the next run. The
    // pixels must not be shared with a buffer that the source will overwrite.
    kept->DisconnectPipeline();
    const std::vector<double> zonePixels = {2, 2, 5, 5, 5, 2};
    EXPECT_EQ(nmtest::pixelsOf(kept.GetPointer()), zonePixels);

    // Moves the zones from 2 and 5 to 3 and 6 and forces the source to run again.
    source->SetShift(1);
    filter->Update();
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), std::vector<double>({3, 3, 6, 6, 6, 3}));
    EXPECT_EQ(nmtest::pixelsOf(kept.GetPointer()), zonePixels);
    const nmtest::TableRows t = rows(filter);
    // Keys 2 and 5 remain from the first run beside the new 3 and 6. In key order the new ones are
    // rows 1 and 3, with the same pixels and therefore the same sums, 9 and 12, as before.
    ASSERT_EQ(t.rows.size(), 4u);
    EXPECT_EQ(t.at(1, "rowidx"), 3);
    EXPECT_EQ(t.at(1, "sum"), 9);
    EXPECT_EQ(t.at(3, "rowidx"), 6);
    EXPECT_EQ(t.at(3, "sum"), 12);
}

// A consumer that reads both the zone image and the summary (the zones first) finds the zone
// image's pixels still there when the summary ran after it.
TEST_F(SumZonesFilterTest, AZoneImageThatAnotherConsumerReadsKeepsItsPixels)
{
    auto source = itk::ShiftScaleImageFilter<ZoneImage, ZoneImage>::New();
    source->SetInput(zones);
    ZoneFilter::Pointer filter = makeFilter(source->GetOutput(), values);
    // Tells the filter that the zone image has another reader, so its pixels have to outlive this
    // filter's run.
    filter->SetZoneImageShared(true);
    auto both = itk::AddImageFilter<ZoneImage, ZoneImage, ZoneImage>::New();
    // The zone image is the first input and the summary the second, so the zones are brought up to
    // date before the summary runs; the adder then still needs both buffers.
    both->SetInput1(source->GetOutput());
    both->SetInput2(filter->GetOutput());
    both->Update();
    // The output equals the zone image, so the sum is twice each key; pixels lost on either side
    // would show here.
    EXPECT_EQ(nmtest::pixelsOf(both->GetOutput()), std::vector<double>({4, 4, 10, 10, 10, 4}));
    EXPECT_EQ(nmtest::pixelsOf(source->GetOutput()), std::vector<double>({2, 2, 5, 5, 5, 2}));
}

TEST_F(SumZonesFilterTest, GeneratedTableFilesAreClaimedInTheWorkspaceOrTheCurrentFolder)
{
    // A letter and four more letters, digits or underscores, five characters in all before the
    // extension. The letter in front also suits the table name, which is built from the same five
    // characters.
    const std::regex generated("[A-Za-z][A-Za-z0-9_]{4}\\.ovd");
    ASSERT_EQ(mkdir(path("ws").c_str(), 0755), 0);
    ZoneFilter::Pointer inWorkspace = makeFilter(zones, values, "");
    inWorkspace->SetWorkspace(path("ws"));
    inWorkspace->Update();
    const std::string file = inWorkspace->GetZoneTableFileName();
    // Searching backwards from position 0 can match only at the start, so this tests that the path
    // begins with the workspace folder.
    ASSERT_EQ(file.rfind(path("ws") + "/", 0), 0u) << file;
    const std::string base = file.substr(path("ws").size() + 1);
    EXPECT_TRUE(std::regex_match(base, generated)) << base;
    EXPECT_EQ(nmtest::tableNames(file), std::vector<std::string>{base.substr(0, 5) + "_1"});

    ZoneFilter::Pointer inCurrentFolder = makeFilter(zones, values, "");
    inCurrentFolder->Update();
    EXPECT_TRUE(std::regex_match(inCurrentFolder->GetZoneTableFileName(), generated))
        << inCurrentFolder->GetZoneTableFileName();
    // The generated name carries no folder, yet the file is found under the test's directory, so
    // this test relies on that being the current folder.
    EXPECT_TRUE(nmtest::fileExists(path(inCurrentFolder->GetZoneTableFileName())));
    EXPECT_NE(inCurrentFolder->GetZoneTableFileName(), base);
}

TEST_F(SumZonesFilterTest, NamedInputsTakeTheirRoleAndZoneWinsOverValue)
{
    ZoneFilter::Pointer filter = ZoneFilter::New();
    filter->SetNumberOfThreads(1);
    filter->SetZoneImage(nmtest::makeImage2D<ZoneImage>(3, 2, {9, 9, 9, 9, 9, 9}));
    // Set before the named input, so the sums below also show that naming another input leaves the
    // value image in place.
    filter->SetValueImage(values);
    // "zone_values" names the zone image; it must not become the value image too
    filter->SetInput("zone_values", zones.GetPointer());
    filter->SetZoneTableFileName(path("zones.ovd"));
    filter->Update();
    const nmtest::TableRows t = rows(filter);
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "sum"), 9);
    EXPECT_EQ(t.at(1, "sum"), 12);

    ZoneFilter::Pointer wrongType = makeFilter(zones, values);
    // The value image has another pixel type than the zone image. Setting it under a zone name is
    // accepted, and the error comes with Update.
    wrongType->SetInput("zones", values.GetPointer());
    nmtest::expectFailure([&] { wrongType->Update(); }, "Input 'zones' is no zone image");
}

// One fault applied to a filter that is otherwise ready to run, with the message that Update must
// raise.
struct FailureCase
{
    const char* name;
    // Receives the complete filter and the test's directory, so that a case can name paths that do
    // not exist.
    std::function<void(ZoneFilter*, const std::string& dir)> setUp;
    const char* message;
};

class SumZonesFailures : public SumZonesFilterTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(SumZonesFailures, RaiseTheirMessage)
{
    ZoneFilter::Pointer filter = makeFilter(zones, values);
    GetParam().setUp(filter, mDir);
    nmtest::expectFailure([&] { filter->Update(); }, GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SumZonesFailures,
    ::testing::Values(
        FailureCase{"SizesDiffer",
                    [](ZoneFilter* f, const std::string&) {
                        // Has the same six pixels as the zone image in another shape, so a
                        // comparison of pixel counts alone would not notice it.
                        f->SetValueImage(nmtest::makeImage2D<ValueImage>(2, 3, {1, 2, 3, 4, 5, 6}));
                    },
                    "ZoneImage and ValueImage dimensions don't match!"},
        FailureCase{"NoFolderForTheTable",
                    [](ZoneFilter* f, const std::string& dir) { f->SetZoneTableFileName(dir + "/no/zones.ovd"); },
                    "Failed to create the zone table: SQLite3 ERROR"},
        FailureCase{"NoWorkspaceFolder",
                    [](ZoneFilter* f, const std::string& dir) {
                        // The name has to be cleared first: a file name that is set would be used,
                        // and the missing workspace never looked at.
                        f->SetZoneTableFileName("");
                        f->SetWorkspace(dir + "/missing");
                    },
                    "Failed to create the zone table: Failed creating a new database file"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

TEST_F(SumZonesFilterTest, AnAbortedRunKeepsTheTableItReplaces)
{
    // A 300 x 300 image gives the progress reports enough steps to stop partway through the walk.
    ZoneImage::Pointer big = nmtest::makeImage2D<ZoneImage>(300, 300, std::vector<double>(90000, 3));
    ValueImage::Pointer bigValues = nmtest::makeImage2D<ValueImage>(300, 300, std::vector<double>(90000, 1));
    ZoneFilter::Pointer first = makeFilter(zones, values);
    first->Update();

    // Aims at the file that the first filter has just written, since the point is what happens to
    // rows that are already there.
    ZoneFilter::Pointer filter = makeFilter(big, bigValues);
    nmtest::abortAtProgress(filter, 0.3f);
    EXPECT_THROW(filter->Update(), itk::ProcessAborted);
    const nmtest::TableRows t = nmtest::tableRows(path("zones.ovd"), "zones_1");
    // The aborted run would have written key 3. The table still has just the two rows for keys 2
    // and 5.
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "rowidx"), 2);
}

// An abort that comes once the pixels are summed (progress reaches 1 after the walk, where the
// progress reporter no longer looks at the flag) stops the run quietly: no row of it is written,
// the table keeps the earlier run's rows, and the database is left free for the next run.
TEST_F(SumZonesFilterTest, AnAbortAfterTheWalkStopsQuietlyWithoutWritingARow)
{
    ZoneFilter::Pointer first = makeFilter(zones, values);
    first->Update();

    // 301 x 299 pixels: the reporter's hundred updates end short of 1
    ZoneImage::Pointer big = nmtest::makeImage2D<ZoneImage>(301, 299, std::vector<double>(301 * 299, 3));
    ValueImage::Pointer bigValues = nmtest::makeImage2D<ValueImage>(301, 299, std::vector<double>(301 * 299, 1));
    ZoneFilter::Pointer filter = makeFilter(big, bigValues);
    // The threshold lies above the last report of the walk and below 1, so the abort is triggered
    // by the report that follows the walk.
    nmtest::abortAtProgress(filter, 0.9995f);
    // Unlike an abort during the walk, this one raises no ProcessAborted, so a caller cannot tell
    // from an exception that the table was not written.
    EXPECT_NO_THROW(filter->Update());
    nmtest::TableRows t = nmtest::tableRows(path("zones.ovd"), "zones_1");
    ASSERT_EQ(t.rows.size(), 2u);
    EXPECT_EQ(t.at(0, "rowidx"), 2);

    ZoneFilter::Pointer again = makeFilter(big, bigValues);
    again->Update();
    t = nmtest::tableRows(path("zones.ovd"), "zones_1");
    // Key 3 now joins 2 and 5. The write would fail if the aborted run still held a lock on the
    // file.
    EXPECT_EQ(t.rows.size(), 3u);
}

} // namespace
