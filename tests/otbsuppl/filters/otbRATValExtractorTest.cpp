/*
 * Checks the filter that replaces each pixel, taken as a row key, by the value of a table column.
 * The fixture writes a small SQLite table, keysTable opens it, and extract runs the filter over a
 * one-row image and returns the output as doubles. Values come either from a column cache or
 * through the table, and the two ways differ for keys without a row. Further tests cover type
 * conversion, binding order, threads, failures and printing.
 */
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"
#include "nmTableTestSupport.h"
#include "otbRAMTable.h"
#include "otbRATValExtractor.txx"
#include "otbSQLiteTable.h"

namespace
{

using LongImage = otb::Image<long, 2>;
using LongExtractor = otb::RATValExtractor<LongImage>;
using DoubleImage = otb::Image<double, 2>;

// SetUp runs before every test and creates the table anew, so a case may change its rows without
// affecting the others.
class RATValExtractorTest : public nmtest::TempDirTest
{
protected:
    // This override replaces the base version, so the base SetUp has to be called explicitly, and
    // before path() is used.
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        // keys 0, 5 and 9, not in key order, as rows of another table's codes are
        nmtest::execSql(path("keys.ovd"),
                        "CREATE TABLE keys_1 (rowidx INTEGER PRIMARY KEY, UvId INTEGER, share REAL, name TEXT);"
                        "INSERT INTO keys_1 VALUES (9, 300, 2.7, 'c'), (0, -1, -2.7, 'a'), (5, 12, 0.5, 'b');");
    }

    otb::SQLiteTable::Pointer keysTable()
    {
        otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
        // The name "1" together with the file keys.ovd selects the existing table keys_1, hence
        // the READ result. EXPECT is used because ASSERT cannot be used in a function that returns
        // a value.
        EXPECT_EQ(table->CreateTable(path("keys.ovd"), "1"), otb::SQLiteTable::ATCREATE_READ);
        return table;
    }

public:
    using nmtest::TempDirTest::path;

    // Public because the ConversionCase lambdas call it from outside the class. The order of calls
    // matters: the cache flag and the expression have to be set before SetNthAttributeTable, which
    // evaluates both while binding.
    template <class TImage>
    std::vector<double> extract(const std::vector<double>& pixels, otb::AttributeTable* table,
                                const std::string& expression, const std::vector<std::string>& names, bool cache,
                                unsigned int threads = 1)
    {
        auto filter = otb::RATValExtractor<TImage>::New();
        filter->SetNumberOfThreads(threads);
        filter->SetUseTableColumnCache(cache);
        filter->SetNthInput(0, nmtest::makeImage2D<TImage>(pixels.size(), 1, pixels));
        filter->SetExpression(expression);
        filter->SetNthAttributeTable(0, table, names);
        filter->Update();
        return nmtest::pixelsOf(filter->GetOutput());
    }
};

TEST_F(RATValExtractorTest, PixelsTakeTheValueOfTheRowWithTheirKey)
{
    // As a double, min() + 1 rounds to -2^63, and so does the output pixel when it is read back as
    // a double.
    const double intNodata = static_cast<double>(std::numeric_limits<long long>::min() + 1);
    for (const bool cache : {true, false})
    {
        SCOPED_TRACE(cache ? "cached" : "read through the table");
        // Keys 5, 9 and 0 find 12, 300 and -1. Key 4 has no row: the cache yields 0 for it, the
        // table the nodata value.
        EXPECT_EQ(extract<LongImage>({5, 9, 0, 4}, keysTable(), "UvId", {}, cache),
                  (std::vector<double>{12, 300, -1, cache ? 0 : intNodata}));
        // the expression wins over the names given with the table
        EXPECT_EQ(extract<LongImage>({5}, keysTable(), "UvId", {"share"}, cache), std::vector<double>{12});
        // without an expression the first name is taken
        const std::vector<double> shares = {2.7, cache ? 0 : std::numeric_limits<double>::lowest()};
        EXPECT_EQ(extract<DoubleImage>({9, 4}, keysTable(), "", {"share", "UvId"}, cache), shares);
    }
}

struct ConversionCase
{
    // Becomes part of the test name, so it must be unique and made of letters, digits or
    // underscores.
    const char* name;
    // The pixel type is a template argument of extract and cannot be stored as data, so each case
    // wraps its own call in a function.
    std::function<std::vector<double>(RATValExtractorTest*, otb::AttributeTable*)> run;
    std::vector<double> expected;
};

class RATValExtractorConversions : public RATValExtractorTest, public ::testing::WithParamInterface<ConversionCase>
{
};

TEST_P(RATValExtractorConversions, FollowThePixelType)
{
    // The temporary smart pointer from keysTable() lives until the comparison is finished, which
    // keeps the table valid during run.
    EXPECT_EQ(GetParam().run(this, keysTable()), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RATValExtractorConversions,
    ::testing::Values(
        ConversionCase{"RealsTruncatedIntoInt",
                       [](RATValExtractorTest* t, otb::AttributeTable* tab) {
                           // Truncation goes towards zero: 2.7 becomes 2 and -2.7 becomes -2, not
                           // -3.
                           return t->extract<otb::Image<int, 2>>({9, 0}, tab, "share", {}, true);
                       },
                       {2, -2}},
        ConversionCase{"IntegersWrapIntoUnsignedChar",
                       [](RATValExtractorTest* t, otb::AttributeTable* tab) {
                           // 300 wraps to 300 - 256 = 44 and -1 to 255.
                           return t->extract<otb::Image<unsigned char, 2>>({9, 0}, tab, "UvId", {}, true);
                       },
                       {44, 255}},
        ConversionCase{"FloatPixelsLookUpTheirTruncatedKey",
                       [](RATValExtractorTest* t, otb::AttributeTable* tab) {
                           // The keys 5.9 and 9.2 are cut to 5 and 9; rounding would turn 5.9 into
                           // 6, which has no row.
                           return t->extract<otb::Image<float, 2>>({5.9f, 9.2f}, tab, "UvId", {}, true);
                       },
                       {12, 300}},
        ConversionCase{"RealsSaturateAtTheTypeRange",
                       [](RATValExtractorTest* t, otb::AttributeTable* tab) {
                           // The table is already open when the row changes, but its value is read
                           // only afterwards, in extract. 1e300 then ends at 32767, the largest
                           // short, while -2.7 still truncates to -2.
                           nmtest::execSql(t->path("keys.ovd"), "UPDATE keys_1 SET share = 1e300 WHERE rowidx = 9;");
                           return t->extract<otb::Image<short, 2>>({9, 0}, tab, "share", {}, false);
                       },
                       {32767, -2}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) { return std::string(info.param.name); });

TEST_F(RATValExtractorTest, ACacheNeedsTheFlagBeforeTheTableAndATableInSQLite)
{
    // switched on after binding: the values come through the table
    auto late = LongExtractor::New();
    late->SetNumberOfThreads(1);
    late->SetNthInput(0, nmtest::makeImage2D<LongImage>(2, 1, {5, 4}));
    late->SetNthAttributeTable(0, keysTable().GetPointer(), {"UvId"});
    late->SetUseTableColumnCache(true);
    late->Update();
    // The second pixel has key 4, which has no row. A cache would give 0 here, so the nodata value
    // shows that the table itself was read.
    EXPECT_EQ(nmtest::pixelsOf(late->GetOutput())[1], static_cast<double>(std::numeric_limits<long long>::min() + 1));

    // an in-memory table switches the cache off and is read by row
    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    ram->AddColumn("UvId", otb::AttributeTable::ATTYPE_INT);
    // The rows are numbered 0 to 2 and serve as keys, so pixel 2 finds 77 and pixel 7 lies past
    // the end and gets nodata.
    ram->AddRows(3);
    ram->SetValue("UvId", 2, 77ll);
    auto inMemory = LongExtractor::New();
    inMemory->SetNumberOfThreads(3);
    inMemory->UseTableColumnCacheOn();
    inMemory->SetNthInput(0, nmtest::makeImage2D<LongImage>(2, 1, {2, 7}));
    inMemory->SetNthAttributeTable(0, ram.GetPointer(), {"UvId"});
    // Binding the table must have reset the flag that was switched on above.
    EXPECT_FALSE(inMemory->GetUseTableColumnCache());
    inMemory->Update();
    EXPECT_EQ(nmtest::pixelsOf(inMemory->GetOutput()),
              (std::vector<double>{77, static_cast<double>(std::numeric_limits<long long>::min() + 1)}));
}

TEST_F(RATValExtractorTest, ThreadsReadATableOfAnyNameThroughTheirOwnConnections)
{
    // Fills 100 rows with keys 0 to 99, each code being three times its key. The recursion stops
    // once i reaches 99.
    nmtest::execSql(path("landcover.ovd"), "CREATE TABLE classes (rowidx INTEGER PRIMARY KEY, code INTEGER);"
                                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 99) "
                                           "INSERT INTO classes SELECT i, i * 3 FROM n;");
    otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
    table->SetDbFileName(path("landcover.ovd"));
    // Each step depends on the one before: the file name, the connection, the table name, then the
    // table's administrative data. ASSERT ends the test at the first that fails.
    ASSERT_TRUE(table->openConnection());
    ASSERT_TRUE(table->SetTableName("classes"));
    ASSERT_TRUE(table->PopulateTableAdmin());
    std::vector<double> pixels(300), expected(300);
    for (std::size_t i = 0; i < pixels.size(); ++i)
    {
        // 7 and 100 share no divisor, so every 100 pixels visit each key once, out of order. Pixel
        // 15, for example, has key 105 % 100 = 5 and expects 15.
        pixels[i] = static_cast<double>((i * 7) % 100);
        expected[i] = pixels[i] * 3;
    }
    EXPECT_EQ(extract<LongImage>(pixels, table, "code", {}, false, 5), expected);
}

struct BindingFailure
{
    const char* name;
    std::string expression;
    std::vector<std::string> names;
    const char* message;
};

class RATValExtractorBindingFailures : public RATValExtractorTest,
                                       public ::testing::WithParamInterface<BindingFailure>
{
};

// The error has to come from SetNthAttributeTable itself; no input image is set and Update is not
// called.
TEST_P(RATValExtractorBindingFailures, RaiseTheirMessage)
{
    auto filter = LongExtractor::New();
    filter->SetExpression(GetParam().expression);
    nmtest::expectFailure([&] { filter->SetNthAttributeTable(0, keysTable().GetPointer(), GetParam().names); },
                          GetParam().message);
}

// The cases are no name at all, a name that differs from UvId only in letter case and so counts as
// not found, although SQLite itself ignores case, and an existing column that holds text.
INSTANTIATE_TEST_SUITE_P(
    Cases, RATValExtractorBindingFailures,
    ::testing::Values(
        BindingFailure{"NoColumnName", "", {}, "Please provide the column to be extracted as 'MapExpression' or "
                                               "'Attribute Names'!"},
        BindingFailure{"OtherLetterCase", "uvid", {}, "Please provide the column to be extracted"},
        BindingFailure{"TextColumn", "name", {}, "Don't support extraction of STRING values!"}),
    [](const ::testing::TestParamInfo<BindingFailure>& info) { return std::string(info.param.name); });

TEST_F(RATValExtractorTest, ATableThatCannotBeOpenedOrIsMissingFails)
{
    otb::SQLiteTable::Pointer gone = otb::SQLiteTable::New();
    // SQLite can create a missing file but not a missing directory, so opening fails. Setting the
    // name does not report this; binding the table does.
    gone->SetDbFileName(path("no/such.ovd"));
    auto filter = LongExtractor::New();
    nmtest::expectFailure([&] { filter->SetNthAttributeTable(0, gone.GetPointer(), {"UvId"}); },
                          "Failed connecting to " + path("no/such.ovd") + ": SQLite3 ERROR");

    // A missing table is noticed only in Update, because no binding call takes place that could
    // report it.
    auto unbound = LongExtractor::New();
    unbound->SetNthInput(0, nmtest::makeImage2D<LongImage>(1, 1, {1}));
    nmtest::expectFailure([&] { unbound->Update(); }, "No attribute table has been given for input 0!");
}

TEST_F(RATValExtractorTest, PrintsTheExpressionAndTheTypeRange)
{
    auto filter = otb::RATValExtractor<otb::Image<short, 2>>::New();
    std::ostringstream out;
    filter->Print(out);
    // The expression is empty on a new filter, so the line ends right after the blank. The checks
    // search for single lines, which leaves the rest of the printout free to change.
    EXPECT_NE(out.str().find("  Expression: \n"), std::string::npos) << out.str();
    EXPECT_NE(out.str().find("UnderflowCount: 0\n"), std::string::npos);
    EXPECT_NE(out.str().find("NonpositiveMin()  :  -32768\n"), std::string::npos);
    EXPECT_NE(out.str().find("max()  :             32767\n"), std::string::npos);
}

} // namespace
