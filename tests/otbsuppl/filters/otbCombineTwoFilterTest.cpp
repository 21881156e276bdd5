/*
 * Tests a filter that turns the values of several images at a pixel into one code and writes a
 * table that leads from each code back to its values. The code is a mixed-radix number: the row
 * counts of the inputs' attribute tables are the radices, input 0 varies fastest, and one is added
 * so that 0 can stand for nodata. A fixture builds the filters and places their table files in its
 * folder; the tests run the pipeline and compare the output pixels with the rows read back.
 * Further tests cover the limits on codes, failures, repeated runs and an aborted one.
 */
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <random>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkStreamingImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmTableTestSupport.h"
#include "otbCombineTwoFilter.txx"
#include "otbRAMTable.h"

namespace
{

using ClassImage = otb::Image<unsigned char, 2>;
using CodeImage = otb::Image<unsigned int, 2>;
using Combiner = otb::CombineTwoFilter<ClassImage, CodeImage>;

/** A category table of \a rows rows, as the attribute table of an input. */
otb::AttributeTable::Pointer categories(long long rows)
{
    // The cells are not filled in, since the tests rely on the row count alone: it bounds the
    // input's values, so 4 rows admit 0 to 3.
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    table->AddColumn("Value", otb::AttributeTable::ATTYPE_INT);
    table->AddRows(rows);
    // Converting the raw pointer into the returned smart pointer takes a reference before the
    // local one gives up its own.
    return table.GetPointer();
}

/** A table that claims \a rows rows without holding them, for the bounds of the code. */
class CountOnlyTable : public otb::RAMTable
{
public:
    // Self and Pointer are declared anew so that New() yields this class; through the inherited
    // Pointer mRows could not be reached.
    typedef CountOnlyTable Self;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);
    long long GetNumRows() override { return mRows; }
    long long mRows = 0;
};

otb::AttributeTable::Pointer countOnly(long long rows)
{
    CountOnlyTable::Pointer table = CountOnlyTable::New();
    table->mRows = rows;
    return table.GetPointer();
}

class CombineTwoFilterTest : public nmtest::TempDirTest
{
protected:
    /** A filter over \a inputs with tables of \a domains rows, writing to \a file. */
    template <class TFilter = Combiner>
    typename TFilter::Pointer makeFilter(const std::vector<typename TFilter::InputImageType::Pointer>& inputs,
                                         const std::vector<long long>& domains, const std::string& file = "combos.ovd",
                                         unsigned int threads = 1)
    {
        // One thread is the default because the identifiers then follow the order of the codes,
        // and whole rows can be compared.
        typename TFilter::Pointer filter = TFilter::New();
        filter->SetNumberOfThreads(threads);
        for (std::size_t i = 0; i < inputs.size(); ++i)
        {
            filter->SetInput(static_cast<unsigned int>(i), inputs[i]);
        }
        // Tables are counted apart from the inputs, so a shorter domains list leaves the last
        // inputs without a table, as the MissingTable case needs.
        for (std::size_t i = 0; i < domains.size(); ++i)
        {
            filter->setRAT(static_cast<unsigned int>(i), categories(domains[i]));
        }
        // An empty name is passed on as it is, because it makes the filter deal with the missing
        // name itself.
        filter->SetOutputTableFileName(file.empty() ? file : path(file));
        return filter;
    }

    static std::string tableOf(const std::string& file)
    {
        // A file is expected to hold exactly one table. Returning an empty name when there is none
        // avoids front() on an empty vector; the failed expectation has already been reported.
        const auto names = nmtest::tableNames(file);
        EXPECT_EQ(names.size(), 1u) << file;
        return names.empty() ? "" : names.front();
    }

    /** Checks that every pixel of \a codes decodes through the table to the inputs' values there,
     *  and that the table holds exactly the tuples that occur, numbered 1 to m. */
    void expectDecodes(const std::vector<std::vector<double>>& inputs, const std::vector<double>& codes,
                       const std::string& file, std::size_t nodataValue = 0)
    {
        // Columns 0 and 1 hold the code and the running identifier, and the input values start at
        // column 2: the row {18, 2, 2, 1, 1} maps code 18 to the tuple (2, 1, 1).
        const nmtest::TableRows t = nmtest::tableRows(file, tableOf(file));
        std::map<double, std::vector<double>> byKey;
        std::set<double> ids;
        for (const auto& row : t.rows)
        {
            byKey[row[0]] = std::vector<double>(row.begin() + 2, row.end());
            ids.insert(row[1]);
        }
        std::set<std::vector<double>> tuples;
        // One index p serves the codes and all inputs, so they must list the pixels in the same
        // order.
        for (std::size_t p = 0; p < codes.size(); ++p)
        {
            std::vector<double> tuple;
            for (const auto& input : inputs)
            {
                tuple.push_back(input[p]);
            }
            // A single nodata value among the inputs is enough for code 0. The check knows one
            // nodata number for all inputs, so the data passed in must mark nodata with that
            // number.
            if (codes[p] == 0)
            {
                EXPECT_NE(std::find(tuple.begin(), tuple.end(), static_cast<double>(nodataValue)), tuple.end());
                continue;
            }
            tuples.insert(tuple);
            // ASSERT leaves this method at an unknown code; the operator[] below would otherwise
            // insert an empty tuple for it.
            ASSERT_EQ(byKey.count(codes[p]), 1u) << "pixel " << p;
            EXPECT_EQ(byKey[codes[p]], tuple) << "pixel " << p;
        }
        // the tuples that occur and the nodata row, identifiers 0 to m
        EXPECT_EQ(t.rows.size(), tuples.size() + 1);
        // No tuple is tied to a certain identifier, because the numbering is only relied on with
        // one thread. Instead, m + 1 distinct whole numbers from 0 up whose largest is m can only
        // be 0 to m.
        EXPECT_EQ(ids.size(), tuples.size() + 1);
        EXPECT_EQ(*ids.rbegin(), static_cast<double>(tuples.size()));
    }
};

TEST_F(CombineTwoFilterTest, MixedRadixCodesAndTheirTable)
{
    // domains (3, 4, 2): strides (1, 3, 12); (2, 1, 1) codes as 17 and is stored as 18
    auto a = nmtest::makeImage2D<ClassImage>(2, 2, {2, 0, 1, 9});
    auto b = nmtest::makeImage2D<ClassImage>(2, 2, {1, 0, 3, 1});
    auto c = nmtest::makeImage2D<ClassImage>(2, 2, {1, 0, 1, 1});
    Combiner::Pointer filter = makeFilter({a, b, c}, {3, 4, 2}, "Qx7_b.ovd");
    // 9 lies beyond the 3 rows of input 0 but is its nodata value, so pixel 3 gets code 0 instead
    // of an error. Pixel 2 gives 1 + 3 * 3 + 1 * 12 = 22, stored as 23.
    filter->SetInputNodata({9, 255, 255});
    // Two names for three inputs: the third column falls back to L and the input's index.
    filter->SetImageNames({"soil", "slope"});
    filter->Update();

    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>{18, 1, 23, 0}));
    // The count includes the nodata row: three tuples and row 0.
    EXPECT_EQ(filter->GetNumUniqueCombinations(), 4);
    // The table takes the file's name without the extension, with _1 added.
    EXPECT_EQ(nmtest::tableNames(path("Qx7_b.ovd")), std::vector<std::string>{"Qx7_b_1"});
    const nmtest::TableRows t = nmtest::tableRows(path("Qx7_b.ovd"), "Qx7_b_1");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"rowidx", "UvId", "soil", "slope", "L2"}));
    // one thread numbers the combinations in the order of their codes
    const std::vector<std::vector<double>> expected = {
        {0, 0, 9, 255, 255}, {1, 1, 0, 0, 0}, {18, 2, 2, 1, 1}, {23, 3, 1, 3, 1}};
    EXPECT_EQ(t.rows, expected);
}

// A single input has stride 1, so 4 is stored as 5. Three distinct values and row 0 make four
// rows.
TEST_F(CombineTwoFilterTest, OneInputAndNoNamesGiveTheValuePlusOneAndLNames)
{
    auto a = nmtest::makeImage2D<ClassImage>(3, 1, {0, 4, 2});
    Combiner::Pointer filter = makeFilter({a}, {5});
    filter->Update();
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>{1, 5, 3}));
    const nmtest::TableRows t = nmtest::tableRows(path("combos.ovd"), "combos_1");
    EXPECT_EQ(t.columns, (std::vector<std::string>{"rowidx", "UvId", "L0"}));
    EXPECT_EQ(t.rows.size(), 4u);
    // without a nodata value no category is nodata, and row 0 holds the table's nodata value
    EXPECT_EQ(t.at(0, "L0"), static_cast<double>(std::numeric_limits<long long>::min() + 1));
}

TEST_F(CombineTwoFilterTest, EveryPixelDecodesToItsTupleWhateverTheThreadsAndTheDownstreamRequests)
{
    std::mt19937 gen(11);
    const unsigned long w = 173, h = 121;
    std::vector<std::vector<double>> values(3, std::vector<double>(w * h));
    const std::vector<long long> domains = {7, 3, 12};
    for (std::size_t p = 0; p < w * h; ++p)
    {
        for (std::size_t i = 0; i < 3; ++i)
        {
            // patches of a class with a little noise, as land cover has them
            const std::size_t patch = (p % w) / (9 + 4 * i) + (p / w) / (7 + 3 * i);
            // The remainder keeps every value below its domain, so that a table row exists for it.
            values[i][p] = static_cast<double>((patch + (gen() % 13 == 0 ? 1 : 0)) % domains[i]);
        }
    }
    // One pixel gets the nodata value of input 1. 200 is far above that input's 3 rows, so the run
    // succeeds only because nodata is exempt from the range check.
    values[1][5] = 200;
    std::vector<ClassImage::Pointer> images;
    for (const auto& v : values)
    {
        images.push_back(nmtest::makeImage2D<ClassImage>(w, h, v));
    }

    for (unsigned int threads : {1u, 6u})
    {
        const std::string file = "threads" + std::to_string(threads) + ".ovd";
        Combiner::Pointer filter = makeFilter(images, domains, file, threads);
        filter->SetInputNodata({255, 200, 255});
        auto streamer = itk::StreamingImageFilter<CodeImage, CodeImage>::New();
        streamer->SetInput(filter->GetOutput());
        // The output is requested in 4 or 9 pieces, yet the table must hold the tuples of the
        // whole image.
        streamer->SetNumberOfStreamDivisions(threads + 3);
        streamer->Update();
        SCOPED_TRACE(file);
        expectDecodes(values, nmtest::pixelsOf(streamer->GetOutput()), path(file), 200);
    }
}

// Only input 0 is given a nodata value, and it covers every pixel. The differing values of input 1
// then add no rows, and the count of 1 is row 0 itself.
TEST_F(CombineTwoFilterTest, AnImageOfNodataGivesOnlyTheNodataRow)
{
    auto a = nmtest::makeImage2D<ClassImage>(2, 2, {3, 3, 3, 3});
    auto b = nmtest::makeImage2D<ClassImage>(2, 2, {0, 1, 0, 1});
    Combiner::Pointer filter = makeFilter({a, b}, {4, 2});
    filter->SetInputNodata({3});
    filter->Update();
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>(4, 0)));
    EXPECT_EQ(filter->GetNumUniqueCombinations(), 1);
    EXPECT_EQ(nmtest::tableRows(path("combos.ovd"), "combos_1").rows.size(), 1u);
}

TEST_F(CombineTwoFilterTest, FloatValuesAreTruncatedAndTestedAgainstNodataAsWholeNumbers)
{
    using FloatClasses = otb::Image<float, 2>;
    using FloatCombiner = otb::CombineTwoFilter<FloatClasses, CodeImage>;
    auto a = nmtest::makeImage2D<FloatClasses>(5, 1, {2.0, 2.7, 3.2, std::nan(""), 0.9});
    auto b = nmtest::makeImage2D<FloatClasses>(5, 1, {0, 0, 1, 0, 1});
    FloatCombiner::Pointer filter = makeFilter<FloatCombiner>({a, b}, {4, 2});
    filter->SetInputNodata({2, -1});
    filter->Update();
    // 3.2 is category 3, 0.9 category 0; 2.0, 2.7 and NaN are nodata
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>{0, 0, 8, 0, 5}));
}

TEST_F(CombineTwoFilterTest, AnImageOfEarlierCombinationsIsInputZero)
{
    // identifiers above the range of the categories' pixel type
    auto ids = nmtest::makeImage2D<CodeImage>(3, 1, {0, 299, 300});
    auto b = nmtest::makeImage2D<ClassImage>(3, 1, {1, 0, 1});
    Combiner::Pointer filter = Combiner::New();
    filter->SetNumberOfThreads(1);
    // This takes the place of SetInput(0, ...) and accepts the type of the code image, so 299 and
    // 300 arrive whole although unsigned char ends at 255. The other inputs follow from index 1.
    filter->SetCombinedInput(ids);
    filter->SetInput(1, b);
    filter->setRAT(0, categories(301));
    filter->setRAT(1, categories(2));
    filter->SetInputNodata({0, 255});
    filter->SetImageNames({"uvimg", "forest"});
    filter->SetOutputTableFileName(path("pass2.ovd"));
    filter->Update();
    // Input 1 has the stride 301: 299 + 0 + 1 = 300 and 300 + 301 + 1 = 602. Pixel 0 holds the
    // nodata value of input 0.
    EXPECT_EQ(nmtest::pixelsOf(filter->GetOutput()), (std::vector<double>{0, 300, 602}));
    const nmtest::TableRows t = nmtest::tableRows(path("pass2.ovd"), "pass2_1");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.rows[1], (std::vector<double>{300, 1, 299, 0}));
    EXPECT_EQ(t.rows[2], (std::vector<double>{602, 2, 300, 1}));
}

TEST_F(CombineTwoFilterTest, EveryUpdateReplacesTheRowsOfAnExistingTable)
{
    // The pairs (0, 0) and (1, 1) are stored as 1 and 4, which makes three rows with row 0.
    auto a = nmtest::makeImage2D<ClassImage>(2, 1, {0, 1});
    Combiner::Pointer filter = makeFilter({a, a}, {2, 2});
    filter->Update();
    ASSERT_EQ(nmtest::tableRows(path("combos.ovd"), "combos_1").rows.size(), 3u);

    // The pairs are now (1, 0) and (1, 1), stored as 2 and 4. A row with key 1 kept from the first
    // run would change both the count and the keys.
    Combiner::Pointer other = makeFilter({nmtest::makeImage2D<ClassImage>(2, 1, {1, 1}), a}, {2, 2});
    other->Update();
    const nmtest::TableRows t = nmtest::tableRows(path("combos.ovd"), "combos_1");
    ASSERT_EQ(t.rows.size(), 3u);
    EXPECT_EQ(t.at(1, "rowidx"), 2);
    EXPECT_EQ(t.at(2, "rowidx"), 4);

    // a second update of the same filter is a run of its own
    other->SetInputNodata({255, 0});
    // Modified() gives the filter a newer time stamp, without which the pipeline would not execute
    // again. With 0 as nodata of input 1 the pair (1, 0) drops out, leaving (1, 1) and row 0.
    other->Modified();
    other->Update();
    EXPECT_EQ(nmtest::tableRows(path("combos.ovd"), "combos_1").rows.size(), 2u);
    EXPECT_EQ(other->GetNumUniqueCombinations(), 2);
}

TEST_F(CombineTwoFilterTest, TableFilesClaimedInTheWorkspaceStayAndNamedOnesAreDroppedOnReset)
{
    auto a = nmtest::makeImage2D<ClassImage>(2, 1, {0, 1});
    ASSERT_EQ(mkdir(path("ws").c_str(), 0755), 0);
    // With a workspace and no file name the filter picks the name itself: a letter, four more
    // letters, digits or underscores, and .ovd.
    Combiner::Pointer generated = makeFilter({a, a}, {2, 2}, "");
    generated->SetWorkspace(path("ws"));
    generated->Update();
    const std::string file = generated->GetOutputTableFileName();
    EXPECT_TRUE(std::regex_match(file, std::regex(path("ws") + "/[A-Za-z][A-Za-z0-9_]{4}\\.ovd"))) << file;
    // The reset leaves a table whose file name the filter chose; further down it drops the one the
    // caller named.
    generated->ResetPipeline();
    EXPECT_EQ(nmtest::tableNames(file).size(), 1u);

    // With neither a name nor a workspace the update still succeeds, and the reported name stays
    // empty.
    Combiner::Pointer inCurrentFolder = makeFilter({a, a}, {2, 2}, "");
    inCurrentFolder->Update();
    EXPECT_EQ(inCurrentFolder->GetOutputTableFileName(), "");

    Combiner::Pointer named = makeFilter({a, a}, {2, 2});
    named->Update();
    named->ResetPipeline();
    EXPECT_TRUE(nmtest::tableNames(path("combos.ovd")).empty());
}

struct CombineFailure
{
    // It ends the name of the generated test, so it must be unique and made of letters, digits and
    // underscores only.
    const char* name;
    std::vector<std::vector<double>> inputs; // 2 x 1 images
    std::vector<long long> domains;
    std::vector<std::string> names;
    const char* message;
};

class CombineTwoFailures : public CombineTwoFilterTest, public ::testing::WithParamInterface<CombineFailure>
{
};

TEST_P(CombineTwoFailures, RaiseTheirMessage)
{
    const CombineFailure& c = GetParam();
    std::vector<ClassImage::Pointer> images;
    for (const auto& v : c.inputs)
    {
        images.push_back(nmtest::makeImage2D<ClassImage>(2, 1, v));
    }
    // Setting up must go through without an error even for bad parameters; the failure is expected
    // from Update alone.
    Combiner::Pointer filter = makeFilter(images, c.domains);
    filter->SetImageNames(c.names);
    nmtest::expectFailure([&] { filter->Update(); }, c.message);
}

// Each case breaks one rule. ValueWithoutRow can only be found by reading pixels, as 7 has no row
// in a table of 4; the others can be told from the tables and names alone.
INSTANTIATE_TEST_SUITE_P(
    Cases, CombineTwoFailures,
    ::testing::Values(
        CombineFailure{"EmptyDomain",
                       {{0, 0}, {0, 0}},
                       {1, 0},
                       {},
                       "HyperSpaceDomain[1] == 0 !\nPlease ensure that each HyperSpaceDomain is >= 1!"},
        CombineFailure{"MissingTable", {{0, 0}, {0, 0}, {0, 0}}, {2, 2}, {}, "Input 2 has no attribute table!"},
        // 65536 x 65536 codes reach 2^32, beyond the unsigned int
        CombineFailure{"CodesBeyondTheOutputType",
                       {{0, 0}, {0, 0}, {0, 0}},
                       {65536, 65536, 2},
                       {},
                       "Type overflow! The possible number of unique  combinations exceeds the data type limits!  "
                       "Choose fewers input layers or reduce the  number of unique values per input layer."},
        CombineFailure{"ValueWithoutRow", {{0, 1}, {0, 7}}, {2, 4}, {}, "Input 1 holds the value 7, but its attribute "
                                                                        "table has rows for 0 to 3 only!"},
        CombineFailure{"ClashingNames", {{0, 1}, {0, 1}}, {2, 2}, {"a", "a"}, "The column name 'a' is given to more "
                                                                             "than one column"},
        CombineFailure{"NameOfTheIdentifier", {{0, 1}, {0, 1}}, {2, 2}, {"UvId"}, "The column name 'UvId'"}),
    [](const ::testing::TestParamInfo<CombineFailure>& info) { return std::string(info.param.name); });

// The limit applies to the number of possible codes, the product of the row counts. 3037000499
// squared is 9223372030926249001 and stays below 2^63 - 1 = 9223372036854775807, while 3037000500
// squared is 9223372037000250000 and does not. The case needs a long of 64 bits.
TEST_F(CombineTwoFilterTest, TheCodeBoundIsThe64BitLimitAndTheOutputType)
{
    using LongCombiner = otb::CombineTwoFilter<ClassImage, otb::Image<long, 2>>;
    auto a = nmtest::makeImage2D<ClassImage>(2, 1, {0, 1});
    for (const auto& domains : {std::pair<long long, bool>{3037000499, true}, {3037000500, false}})
    {
        LongCombiner::Pointer filter = LongCombiner::New();
        filter->SetInput(0, a);
        filter->SetInput(1, a);
        // The pixels hold only 0 and 1, so the claimed row counts alone reach the limit, and no
        // table of that size has to be built.
        filter->setRAT(0, countOnly(domains.first));
        filter->setRAT(1, countOnly(domains.first));
        filter->SetOutputTableFileName(path("bound.ovd"));
        if (domains.second)
        {
            EXPECT_NO_THROW(filter->Update()) << domains.first;
        }
        else
        {
            EXPECT_THROW(filter->Update(), itk::ExceptionObject) << domains.first;
        }
    }

    // float codes stay exact up to 2^24
    using FloatCodes = otb::CombineTwoFilter<ClassImage, otb::Image<float, 2>>;
    // 4096 * 4096 is exactly 2^24 and still allowed; 4097 * 4096 = 16781312 is beyond it, where a
    // float no longer holds every whole number.
    for (const auto& domains : {std::pair<long long, bool>{4096, true}, {4097, false}})
    {
        FloatCodes::Pointer filter = FloatCodes::New();
        filter->SetInput(0, a);
        filter->SetInput(1, a);
        filter->setRAT(0, countOnly(domains.first));
        filter->setRAT(1, countOnly(4096));
        filter->SetOutputTableFileName(path("float.ovd"));
        if (domains.second)
        {
            EXPECT_NO_THROW(filter->Update()) << domains.first;
        }
        else
        {
            EXPECT_THROW(filter->Update(), itk::ExceptionObject) << domains.first;
        }
    }
}

// Both images have two pixels, so comparing the pixel counts would not tell them apart.
TEST_F(CombineTwoFilterTest, SizesMustAgreeAlongTheFirstTwoAxes)
{
    auto a = nmtest::makeImage2D<ClassImage>(2, 1, {0, 1});
    auto b = nmtest::makeImage2D<ClassImage>(1, 2, {0, 1});
    Combiner::Pointer filter = makeFilter({a, b}, {2, 2});
    nmtest::expectFailure([&] { filter->Update(); }, "Input imgages' dimensions don't match!");
}

TEST_F(CombineTwoFilterTest, AnAbortedRunKeepsTheTableItReplaces)
{
    auto a = nmtest::makeImage2D<ClassImage>(2, 1, {0, 1});
    // Leaves a table of three rows: the codes 1 and 4, and row 0.
    makeFilter({a, a}, {2, 2})->Update();

    // A complete run over this image would leave two rows, for (1, 1) and nodata, so finding three
    // afterwards proves that the old table is still there. The 120000 pixels give the run room to
    // report progress before it ends.
    auto big = nmtest::makeImage2D<ClassImage>(400, 300, std::vector<double>(120000, 1));
    Combiner::Pointer filter = makeFilter({big, big}, {2, 2});
    nmtest::abortAtProgress(filter, 0.2f);
    EXPECT_THROW(filter->Update(), itk::ProcessAborted);
    EXPECT_EQ(nmtest::tableRows(path("combos.ovd"), "combos_1").rows.size(), 3u);
}

} // namespace
