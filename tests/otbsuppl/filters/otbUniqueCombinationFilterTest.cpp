/*
 * Runs otb::UniqueCombinationFilter over small synthetic category images and checks the images,
 * tables, files and log messages that result. Layer values come from layers() or from a formula in
 * the test, and makeDriver() pairs them with tables that carry the domain sizes. After Update(),
 * runFiles() and fileOf() find the outputs in spite of the random characters in their names, and
 * expectDecodes() turns identifiers back into input values through the uv_ table. The
 * parameterised failure cases change one thing in such a driver and expect its message both in the
 * exception and in the log.
 */
#include <cstdlib>
#include <filesystem>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "itkCastImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmGDALTestSupport.h"
#include "otbNMImageReader.txx"
#include "otbRAMTable.h"
#include "otbRATValExtractor.txx"
#include "otbStreamingRATImageFileWriter.txx"
#include "otbUniqueCombinationFilter.txx"

namespace
{

using ClassImage = otb::Image<unsigned char, 2>;
using ShortDriver = otb::UniqueCombinationFilter<ClassImage, otb::Image<unsigned short, 2>>;

// An attribute table of which only the row count matters: the Value column is created but no cell
// is set here. The tests pass the domain size of a layer as the row count, so a layer with values
// 0 to 5 gets 6 rows.
otb::AttributeTable::Pointer categories(long long rows)
{
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    table->AddColumn("Value", otb::AttributeTable::ATTYPE_INT);
    table->AddRows(rows);
    return table.GetPointer();
}

/** A layer on a north-up grid as the image reader makes it (positive spacing, a flipped y
 *  axis), like the images of the passes, which the driver combines with it. */
template <class TImage = ClassImage>
typename TImage::Pointer northUp(unsigned long w, unsigned long h, const std::vector<double>& values)
{
    typename TImage::Pointer image = nmtest::makeImage2D<TImage>(w, h, values);
    const double spacing[2] = {30.0, 30.0};
    // ITK's origin is the centre of the first pixel, so the half pixel of 15 puts the upper left
    // corner of the grid at 350000, 5800000. With the y direction of -1 set below, rows run south
    // from there although the spacing stays positive.
    const double origin[2] = {350015.0, 5800000.0 - 15.0};
    typename TImage::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1.0;
    image->SetSpacing(spacing);
    image->SetOrigin(origin);
    image->SetDirection(direction);
    return image;
}

/** Categorical layers of \a w x \a h pixels: patches with a little noise, values below their
 *  domain sizes. */
std::vector<std::vector<double>> layers(unsigned long w, unsigned long h, const std::vector<long long>& domains,
                                        unsigned int seed)
{
    // The output of std::mt19937 is fixed by the standard, so a seed gives the same layers on each
    // run. The draws depend on the loop order, pixels outside and layers inside; swapping the
    // loops would change the images.
    std::mt19937 gen(seed);
    std::vector<std::vector<double>> values(domains.size(), std::vector<double>(w * h));
    for (std::size_t p = 0; p < w * h; ++p)
    {
        for (std::size_t i = 0; i < domains.size(); ++i)
        {
            // The patches grow with the layer index, 5 x 4 pixels for layer 0 and 8 x 6 for layer
            // 1, so their borders cross and give varied combinations. In layer 0, the pixel at x =
            // 12, y = 9 gets 12 / 5 + 9 / 4 * 3 = 2 + 6 = 8, which is 2 in a domain of 6.
            const std::size_t patch = (p % w) / (5 + 3 * i) + (p / w) / (4 + 2 * i) * 3;
            // About one value in eleven gets a second random number added. The modulo comes last,
            // so that noisy values stay within 0 to domain - 1 as well.
            values[i][p] = static_cast<double>((patch + (gen() % 11 == 0 ? gen() : 0)) % domains[i]);
        }
    }
    return values;
}

class UniqueCombinationFilterTest : public nmtest::NMGDALTest
{
protected:
    // Builds a driver that is ready for Update(), with TOut as the type of the identifiers. The
    // index i ties together an image, its table and its domain, so domains needs at least as many
    // entries as values. Names and nodata values are left to the test.
    template <class TOut, class TIn = unsigned char>
    typename otb::UniqueCombinationFilter<otb::Image<TIn, 2>, otb::Image<TOut, 2>>::Pointer
    makeDriver(unsigned long w, unsigned long h, const std::vector<std::vector<double>>& values,
               const std::vector<long long>& domains, const std::string& result)
    {
        auto driver = otb::UniqueCombinationFilter<otb::Image<TIn, 2>, otb::Image<TOut, 2>>::New();
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            driver->SetInput(static_cast<unsigned int>(i), northUp<otb::Image<TIn, 2>>(w, h, values[i]));
            driver->setRAT(static_cast<unsigned int>(i), categories(domains[i]));
        }
        ensureFolder("ws");
        driver->SetWorkspace(path("ws"));
        // An empty name is handed on as it is instead of being turned into a path, so that the
        // driver sees that no result file was asked for.
        driver->SetOutputImageFileName(result.empty() ? result : path(result));
        // Observed before the test changes or runs the driver, so the messages of the run are
        // collected from the start.
        log.observe(driver);
        return driver;
    }

    // The return value is ignored, so calling this again for an existing folder does no harm. Just
    // one level is created; the parent has to exist.
    void ensureFolder(const std::string& name) { mkdir(path(name).c_str(), 0755); }

    /** The files of the run folder, with their random characters replaced by "r". */
    static std::vector<std::string> runFiles(const std::string& folder)
    {
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            // Side files with .aux.xml or .ovr in their names are left out, so the expected lists
            // name only the files of the driver itself.
            const std::string name = entry.path().filename().string();
            if (name.find(".aux.xml") == std::string::npos && name.find(".ovr") == std::string::npos)
            {
                // The random part is five characters, a letter followed by four letters, digits or
                // underscores. For example, cttab1_aB3_x.ovd becomes cttab1_r.ovd and
                // norm_1aB3_x.img becomes norm_1r.img. A name that doesn't fit stays unchanged and
                // so shows up in a failed comparison.
                files.push_back(std::regex_replace(name, std::regex("^(uv_|cttab\\d_|ctimg\\d_|norm_\\d)[A-Za-z][A-Za-z0-9_]{4}"),
                                                   "$1r"));
            }
        }
        // The order of a directory iterator is unspecified; without the sort the comparison with a
        // fixed list could fail at random.
        std::sort(files.begin(), files.end());
        return files;
    }

    // Returns the full path of the first file whose whole name matches the pattern. As the
    // iteration order is unspecified, a pattern should fit one file only. Without a match the test
    // is marked as failed but goes on with an empty path.
    static std::string fileOf(const std::string& folder, const std::string& pattern)
    {
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (std::regex_match(entry.path().filename().string(), std::regex(pattern)))
            {
                return entry.path().string();
            }
        }
        ADD_FAILURE() << "no " << pattern << " in " << folder;
        return "";
    }

    /** Every pixel of the result decodes through the normalised table to the inputs' values
     *  there; the table holds exactly the tuples that occur (brute force), numbered 1 to m. */
    void expectDecodes(const std::vector<std::vector<double>>& values, const std::vector<std::string>& names,
                       const std::string& resultImage, const std::string& uvFile,
                       const std::vector<long long>& nodata = {})
    {
        // The assertions in this helper return from the helper alone, so the calling test goes on
        // after a fatal failure here.
        nmtest::DatasetPtr ds = nmtest::open(resultImage);
        ASSERT_NE(ds, nullptr) << resultImage;
        const std::vector<double> ids = nmtest::pixels(ds.get(), 1);
        // The main table has the name of its file without the extension.
        const std::string table = std::filesystem::path(uvFile).stem().string();
        const nmtest::TableRows t = nmtest::tableRows(uvFile, table);
        std::map<double, std::vector<double>> byId;
        for (std::size_t r = 0; r < t.rows.size(); ++r)
        {
            std::vector<double> tuple;
            for (const std::string& name : names)
            {
                tuple.push_back(t.at(r, name));
            }
            // Columns are looked up by name, so names may come in any order as long as values has
            // the same one.
            byId[t.at(r, "rowidx")] = tuple;
        }
        std::set<std::vector<double>> tuples;
        for (std::size_t p = 0; p < ids.size(); ++p)
        {
            std::vector<double> tuple;
            bool isNodata = false;
            for (std::size_t i = 0; i < values.size(); ++i)
            {
                tuple.push_back(values[i][p]);
                // One input at its nodata value is enough to make the whole pixel nodata. Inputs
                // beyond the end of the nodata list are taken to have no such value.
                isNodata = isNodata || (i < nodata.size() && values[i][p] == nodata[i]);
            }
            if (isNodata)
            {
                // Identifier 0 is reserved for nodata. These pixels are skipped before their tuple
                // is counted, as the table must not hold a combination for them.
                EXPECT_EQ(ids[p], 0) << "pixel " << p;
                continue;
            }
            tuples.insert(tuple);
            // This has to come before the lookup with [], which would insert an empty tuple for an
            // unknown identifier and could thereby change the highest key checked at the end.
            ASSERT_EQ(byId.count(ids[p]), 1u) << "pixel " << p << " has identifier " << ids[p];
            EXPECT_EQ(byId[ids[p]], tuple) << "pixel " << p;
        }
        // The additional row is the one of identifier 0. With 20 combinations, the table has 21
        // rows and the highest identifier is 20, so rows for combinations that don't occur, or
        // gaps in the numbering, are noticed.
        EXPECT_EQ(t.rows.size(), tuples.size() + 1);
        EXPECT_EQ(byId.rbegin()->first, static_cast<double>(tuples.size()));
    }

    std::vector<std::string> infoMessages() const
    {
        // Messages and types are parallel lists. Their order is kept, so a test can compare the
        // whole sequence of passes.
        std::vector<std::string> msgs;
        for (std::size_t i = 0; i < log.mMsgs.size(); ++i)
        {
            if (log.mTypes[i] == itk::NMLogEvent::NM_LOG_INFO)
            {
                msgs.push_back(log.mMsgs[i]);
            }
        }
        return msgs;
    }

    // Googletest creates a new fixture object for each test, so no messages carry over between
    // tests. Two drivers in one test report to the same collector.
    nmtest::LogCollector log;
};

TEST_F(UniqueCombinationFilterTest, OnePassCodesTwoLayersIntoIdentifiersWithTheirTable)
{
    const std::vector<long long> domains = {6, 9};
    const auto values = layers(61, 47, domains, 3);
    auto driver = makeDriver<unsigned short>(61, 47, values, domains, "result.img");
    driver->SetImageNames({"soil", "landuse"});
    // 5 is the last value of the soil domain 0 to 5 and does occur, so this run has nodata pixels.
    // 255 lies outside the landuse domain 0 to 8 and excludes nothing.
    driver->SetInputNodata({5, 255});
    driver->Update();

    EXPECT_EQ(infoMessages(), (std::vector<std::string>{">>>>> Iteration 1 <<<<<<\n", "combining imgs #0 to #1\n",
                                                        "  do combinatorial analysis ...\n",
                                                        "  do table magic ...\n"}));
    const std::string folder = driver->GetRunFolder();
    EXPECT_TRUE(std::regex_match(folder, std::regex(path("ws") + "/UniqueCombination_\\w{6}/"))) << folder;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // The run folder is accessible to its owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(runFiles(folder), (std::vector<std::string>{"ctimg1_r.nc", "cttab1_r.ovd", "uv_r.ovd"}));

    const std::string uvFile = fileOf(folder, "uv_.{5}\\.ovd");
    const std::string uv = std::filesystem::path(uvFile).stem().string();
    // The file holds the normalised table and one more table with the number of the pass. The test
    // with two passes expects both _1 and _2.
    EXPECT_EQ(nmtest::tableNames(uvFile), (std::vector<std::string>{uv, uv + "_1"}));
    EXPECT_EQ(nmtest::tableRows(uvFile, uv).columns, (std::vector<std::string>{"rowidx", "soil", "landuse"}));
    expectDecodes(values, {"soil", "landuse"}, path("result.img"), uvFile, {5, 255});

    // the image carries the table, with a row per identifier in its order
    nmtest::DatasetPtr ds = nmtest::open(path("result.img"));
    const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    const nmtest::TableRows t = nmtest::tableRows(uvFile, uv);
    // The raster's table may have more rows than the SQLite table; just the shared ones are
    // compared.
    ASSERT_GE(rat->GetRowCount(), static_cast<int>(t.rows.size()));
    for (int r = 0; r < static_cast<int>(t.rows.size()); ++r)
    {
        EXPECT_EQ(rat->GetValueAsInt(r, 0), r);
    }
    // the results are files: the driver's own table has no database
    auto* table = dynamic_cast<otb::SQLiteTable*>(driver->getRAT(0).GetPointer());
    // A null pointer here would mean that the driver's output table is not an SQLiteTable.
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->GetDbConnection(), nullptr);
    EXPECT_FLOAT_EQ(driver->GetProgress(), 1.0f);
}

TEST_F(UniqueCombinationFilterTest, PassesAreBoundedByTheOutputTypeAndJoinedInSQL)
{
    // unsigned char codes: row counts 2, 10 and 10 need two passes
    const std::vector<long long> domains = {10, 2, 10};
    const auto values = layers(40, 30, domains, 5);
    auto driver = makeDriver<unsigned char>(40, 30, values, domains, "result.tif");
    driver->SetImageNames({"a", "b", "c"});
    // 255 is outside all three domains, so no pixel is nodata and expectDecodes() is called
    // without a nodata list.
    driver->SetInputNodata({255, 255, 255});
    driver->Update();

    const std::vector<std::string> info = infoMessages();
    EXPECT_EQ(info, (std::vector<std::string>{">>>>> Iteration 1 <<<<<<\n", "combining imgs #0 to #1\n",
                                              "  do combinatorial analysis ...\n", "  do table magic ...\n",
                                              ">>>>> Iteration 2 <<<<<<\n", "combining imgs #2 to #2\n",
                                              "  do combinatorial analysis ...\n", "  do table magic ...\n"}));
    const std::string folder = driver->GetRunFolder();
    // Unlike a run with a single pass, this one has a norm_1 image and table: the normalised
    // result of pass 1, which pass 2 combines with the remaining layer. The last pass writes
    // result.tif, so there is no norm_2.
    EXPECT_EQ(runFiles(folder), (std::vector<std::string>{"ctimg1_r.nc", "ctimg2_r.nc", "cttab1_r.ovd",
                                                          "cttab2_r.ovd", "norm_1r.img", "norm_1r.ovd",
                                                          "uv_r.ovd"}));
    // the processing order is by row count, ties in input order: b, a, c
    const std::string ct2 = fileOf(folder, "cttab2_.{5}\\.ovd");
    const std::string ct2Table = std::filesystem::path(ct2).stem().string() + "_1";
    EXPECT_EQ(nmtest::tableRows(ct2, ct2Table).columns,
              (std::vector<std::string>{"rowidx", "UvId", "b", "a", "uvimg", "c"}));
    EXPECT_EQ(nmtest::tableNames(ct2), (std::vector<std::string>{"_uv_tmp_2", ct2Table}));
    const std::string uvFile = fileOf(folder, "uv_.{5}\\.ovd");
    const std::string uv = std::filesystem::path(uvFile).stem().string();
    EXPECT_EQ(nmtest::tableNames(uvFile), (std::vector<std::string>{uv, uv + "_1", uv + "_2"}));
    // The columns follow the processing order, but the given names stay with their layers: b is
    // the input with 2 rows, at index 1.
    EXPECT_EQ(nmtest::tableRows(uvFile, uv).columns, (std::vector<std::string>{"rowidx", "b", "a", "c"}));
    expectDecodes({values[1], values[0], values[2]}, {"b", "a", "c"}, path("result.tif"), uvFile);
}

TEST_F(UniqueCombinationFilterTest, FloatIdentifiersStayExactIntegers)
{
    // 5000 x 5000 codes in one pass would round in float; two passes keep them below 2^24
    const unsigned long w = 60, h = 50;
    std::vector<std::vector<double>> values(2, std::vector<double>(w * h));
    for (std::size_t p = 0; p < w * h; ++p)
    {
        // 37 and 53 have no factor in common with 5000, so the 3000 pixels get 3000 different
        // values in each layer and as many combinations. The values reach 4999, which is why the
        // inputs are unsigned short.
        values[0][p] = static_cast<double>((p * 37) % 5000);
        values[1][p] = static_cast<double>((p * 53 + 11) % 5000);
    }
    auto driver = makeDriver<float, unsigned short>(w, h, values, {5000, 5000}, "result.img");
    driver->SetInputNodata({-1});
    driver->Update();
    const std::vector<std::string> info = infoMessages();
    // 5000 x 5000 is 25,000,000, above 2^24 = 16,777,216, the limit up to which a float holds
    // every integer. The second iteration shows that the layers were split.
    EXPECT_EQ(std::count(info.begin(), info.end(), std::string(">>>>> Iteration 2 <<<<<<\n")), 1);
    expectDecodes(values, {"L1", "L2"}, path("result.img"), fileOf(driver->GetRunFolder(), "uv_.{5}\\.ovd"));
}

TEST_F(UniqueCombinationFilterTest, LaterPassesCountTheNodataIdentifierInTheirBound)
{
    // six 2-row layers show 12 combinations in pass 1, so pass 2 starts with 13 identifiers:
    // 13 x 2 x 10 codes exceed the unsigned char, so the 10-row layer waits for pass 3, where
    // the 12 combinations of pass 2 leave room for it
    const unsigned long w = 10, h = 12;
    std::vector<std::vector<double>> values(8, std::vector<double>(w * h));
    for (std::size_t p = 0; p < w * h; ++p)
    {
        for (std::size_t i = 0; i < 6; ++i)
        {
            // Layer i holds bit i of the row number. Row 5, binary 101, has 1 in layers 0 and 2
            // and 0 in the others, so the 12 rows give 12 combinations out of the 64 possible.
            values[i][p] = static_cast<double>(((p / w) >> i) & 1);
        }
        // A copy of layer 0 adds no new combination, so pass 2 ends with 12 again. Pass 3 then
        // needs 13 x 10 = 130 codes, which fit.
        values[6][p] = values[0][p];
        // The column number separates the pixels within a row, so that all 120 pixels end up with
        // a combination of their own.
        values[7][p] = static_cast<double>(p % w);
    }
    auto driver = makeDriver<unsigned char>(w, h, values, {2, 2, 2, 2, 2, 2, 2, 10}, "result.img");
    driver->SetInputNodata({255});
    driver->Update();
    const std::vector<std::string> info = infoMessages();
    EXPECT_NE(std::find(info.begin(), info.end(), "combining imgs #6 to #6\n"), info.end());
    EXPECT_NE(std::find(info.begin(), info.end(), "combining imgs #7 to #7\n"), info.end());
    expectDecodes(values, {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8"}, path("result.img"),
                  fileOf(driver->GetRunFolder(), "uv_.{5}\\.ovd"));
}

TEST_F(UniqueCombinationFilterTest, CodesBeyondTheOutputTypeFailRatherThanWrap)
{
    // all 25 combinations of two 5-row layers: 26 identifiers times 10 rows exceed 255
    const unsigned long w = 25, h = 10;
    std::vector<std::vector<double>> values(3, std::vector<double>(w * h));
    for (std::size_t p = 0; p < w * h; ++p)
    {
        values[0][p] = static_cast<double>(p % 5);
        values[1][p] = static_cast<double>((p / 5) % 5);
        // The third layer is the row number, 0 to 9. Each row of 25 pixels runs once through all
        // pairs of the first two layers.
        values[2][p] = static_cast<double>(p / 25);
    }
    auto driver = makeDriver<unsigned char>(w, h, values, {5, 5, 10}, "result.img");
    driver->SetInputNodata({255});
    nmtest::expectFailure([&] { driver->Update(); }, "Type overflow!");
}

TEST_F(UniqueCombinationFilterTest, WithoutNodataValuesEveryCategoryCounts)
{
    const std::vector<long long> domains = {4, 3, 3};
    const auto values = layers(20, 20, domains, 9);
    // The empty result name makes the driver leave its final image in the run folder, where the
    // check below looks for it.
    auto driver = makeDriver<unsigned int>(20, 20, values, domains, "");
    driver->Update();
    EXPECT_TRUE(log.has("No 'InputNodata' values defined!", itk::NMLogEvent::NM_LOG_WARN));
    // without a result name the last normalised image is the result; names follow the order
    const std::string folder = driver->GetRunFolder();
    // Default names are given in processing order, not input order. The row counts 4, 3, 3 are
    // processed as inputs 1, 2, 0, so L1 is input 1 and L3 is input 0.
    expectDecodes({values[1], values[2], values[0]}, {"L1", "L2", "L3"}, fileOf(folder, "norm_1.{5}\\.img"),
                  fileOf(folder, "uv_.{5}\\.ovd"));

    auto fewer = makeDriver<unsigned int>(20, 20, values, domains, "fewer.img");
    fewer->SetInputNodata({0});
    fewer->Update();
    EXPECT_TRUE(log.has("'InputNodata' values are not defined for all input layers!", itk::NMLogEvent::NM_LOG_WARN));
    // the inputs without a value take the last one given
    expectDecodes({values[1], values[2], values[0]}, {"L1", "L2", "L3"}, path("fewer.img"),
                  fileOf(fewer->GetRunFolder(), "uv_.{5}\\.ovd"), {0, 0, 0});
}

TEST_F(UniqueCombinationFilterTest, SixtyFourBitIdentifiersGoToGeoTIFF)
{
    const std::vector<long long> domains = {3, 4};
    const auto values = layers(16, 12, domains, 1);
    // Where long has 64 bits, the normalised image is expected as .tif, while the other tests find
    // .img in the run folder.
    auto driver = makeDriver<long>(16, 12, values, domains, "");
    driver->SetInputNodata({9, 9});
    driver->Update();
    expectDecodes(values, {"L1", "L2"}, fileOf(driver->GetRunFolder(), "norm_1.{5}\\.tif"),
                  fileOf(driver->GetRunFolder(), "uv_.{5}\\.ovd"));
}

TEST_F(UniqueCombinationFilterTest, RunsWithoutAWorkspaceUseTheTemporaryFolder)
{
    ensureFolder("tmp");
    const char* old = std::getenv("TMPDIR");
    // Copied because setenv() may invalidate the string that getenv() returned.
    const std::string kept = old != nullptr ? old : "";
    setenv("TMPDIR", path("tmp").c_str(), 1);
    const auto values = layers(8, 8, {2, 2}, 2);
    auto driver = makeDriver<unsigned char>(8, 8, values, {2, 2}, "result.img");
    driver->SetWorkspace("");
    driver->Update();
    // Put back before the checks, so that a failed expectation doesn't leave the changed variable
    // to later tests. A variable that was not set before is removed rather than set to an empty
    // string.
    old != nullptr ? setenv("TMPDIR", kept.c_str(), 1) : unsetenv("TMPDIR");
    // rfind() with position 0 can match only at the start, so this tests for a prefix.
    EXPECT_EQ(driver->GetRunFolder().rfind(path("tmp") + "/UniqueCombination_", 0), 0u) << driver->GetRunFolder();

    // a second run is a run of its own, in a folder of its own
    const std::string first = driver->GetRunFolder();
    driver->SetWorkspace(path("ws"));
    driver->Update();
    EXPECT_NE(driver->GetRunFolder(), first);
}

// One way to spoil a working driver. The name becomes part of the test name, so it has to be
// unique and made of letters, digits or underscores. setUp runs after makeDriver() and before
// Update().
struct DriverFailure
{
    const char* name;
    std::function<void(ShortDriver*)> setUp;
    const char* message;
};

class UniqueCombinationFailures : public UniqueCombinationFilterTest,
                                  public ::testing::WithParamInterface<DriverFailure>
{
};

TEST_P(UniqueCombinationFailures, RaiseAndLogTheirMessage)
{
    const auto values = layers(6, 5, {3, 3}, 4);
    auto driver = makeDriver<unsigned short>(6, 5, values, {3, 3}, "result.img");
    // The driver has two valid layers up to this point, so the change made here is the sole cause
    // of the failure.
    GetParam().setUp(driver);
    nmtest::expectFailure([&] { driver->Update(); }, GetParam().message);
    EXPECT_TRUE(log.has(GetParam().message, itk::NMLogEvent::NM_LOG_ERROR));
}

// SizesDiffer replaces a 6 x 5 image by a 5 x 6 one: both have 30 pixels, so comparing pixel
// counts would not be enough. MissingImage adds a third table without an image at the same index.
INSTANTIATE_TEST_SUITE_P(
    Cases, UniqueCombinationFailures,
    ::testing::Values(
        DriverFailure{"NullTable",
                      [](auto* d) { d->setRAT(1, nullptr); },
                      "Table at index=1 is NULL! Please only provide categorical images with raster attribute tables!"},
        DriverFailure{"MissingImage",
                      [](auto* d) { d->setRAT(2, categories(2)); },
                      "Image at index=2 is missing!"},
        DriverFailure{"SizesDiffer",
                      [](auto* d) { d->SetInput(1, northUp(5, 6, std::vector<double>(30))); },
                      "Input regions don't match in size!"},
        DriverFailure{"SameNameTwice",
                      [](auto* d) { d->SetImageNames({"soil", "soil"}); },
                      "The column name 'soil' is given to more than one column"}),
    [](const ::testing::TestParamInfo<DriverFailure>& info) { return std::string(info.param.name); });

TEST_F(UniqueCombinationFilterTest, FewerThanTwoLayersAreRefused)
{
    auto driver = ShortDriver::New();
    // One image at index 5 and one table at index 0: neither the highest input index nor the lone
    // table may pass for two layers.
    driver->SetInput(5, nmtest::makeImage2D<ClassImage>(2, 2, {0, 1, 0, 1}));
    driver->setRAT(0, categories(2));
    nmtest::expectFailure([&] { driver->Update(); }, "Need at least two input layers with raster attribute table to "
                                                     "work!");
}

TEST_F(UniqueCombinationFilterTest, AnAbortBeforeAPassEndsTheRunWithTheFinishedFiles)
{
    const auto values = layers(10, 10, {3, 3}, 6);
    auto driver = makeDriver<unsigned short>(10, 10, values, {3, 3}, "result.img");
    // The abort is not an error: Update() returns normally and progress still reaches 1. The files
    // of pass 1 stay in the run folder, but the result image is not written.
    nmtest::abortAtProgress(driver, 0.1f);
    driver->Update();
    EXPECT_FLOAT_EQ(driver->GetProgress(), 1.0f);
    EXPECT_FALSE(nmtest::fileExists(path("result.img")));
    EXPECT_EQ(runFiles(driver->GetRunFolder()), (std::vector<std::string>{"ctimg1_r.nc", "cttab1_r.ovd", "uv_r.ovd"}));
}

TEST_F(UniqueCombinationFilterTest, ItsOutputImageHasNoPixelsToPull)
{
    const auto values = layers(4, 4, {2, 2}, 8);
    auto driver = makeDriver<unsigned short>(4, 4, values, {2, 2}, "result.img");
    // The driver's own run has to succeed first, so that the exception below comes from the
    // consumer's request for pixels. The results are in files, not in the output image's buffer.
    driver->Update();
    auto consumer = itk::CastImageFilter<otb::Image<unsigned short, 2>, otb::Image<float, 2>>::New();
    consumer->SetInput(driver->GetOutput());
    EXPECT_THROW(consumer->Update(), itk::ExceptionObject);
}

} // namespace
