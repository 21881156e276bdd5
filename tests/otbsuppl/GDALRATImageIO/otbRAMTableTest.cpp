/*
 * Checks the in-memory attribute table and AttributeTable's value type. The table tests build a
 * fresh table, add columns and rows, write cells and read them back by column name, by index or
 * through the raw column array. Between them they pin down the state of an empty table, the nodata
 * values of new cells, the conversions between column types, failed allocation and the printed
 * form. The last test leaves the table aside and checks that copied and moved values own their
 * text.
 */
#include <limits>
#include <sstream>

#include "nmTableTestSupport.h"
#include "otbRAMTable.h"

using otb::AttributeTable;
using otb::RAMTable;

namespace
{

// Rows exist only as cells of columns, so adding rows fails until there is a column. The key range
// of an empty table is 0 to -1, so a loop from minimum to maximum runs zero times.
TEST(RAMTable, EmptyTableHasNoRowsToAdd)
{
    RAMTable::Pointer t = RAMTable::New();
    EXPECT_EQ(t->GetTableType(), AttributeTable::ATTABLE_TYPE_RAM);
    EXPECT_STREQ(t->GetNameOfClass(), "RAMTable");
    EXPECT_FALSE(t->AddRow());
    EXPECT_FALSE(t->AddRows(5));
    EXPECT_EQ(t->GetNumRows(), 0);
    EXPECT_EQ(t->GetMinPKValue(), 0);
    EXPECT_EQ(t->GetMaxPKValue(), -1);
    ASSERT_TRUE(t->AddColumn("a", AttributeTable::ATTYPE_INT));
    // A column without rows has no array to point to.
    EXPECT_EQ(t->GetColumnPointer(0), nullptr);
    EXPECT_TRUE(t->AddRows(2));
    EXPECT_TRUE(t->AddRow());
    EXPECT_EQ(t->GetNumRows(), 3);
    // A negative count removes rows and stops at zero: 3 rows less 10 leaves 0, not -7.
    EXPECT_TRUE(t->AddRows(-10));
    EXPECT_EQ(t->GetNumRows(), 0);
}

// Covers both ways a cell comes to be: rows added to an existing column (s) and columns added to
// existing rows (a and d).
TEST(RAMTable, NewCellsHoldTheNodataValueOfTheirType)
{
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("s", AttributeTable::ATTYPE_STRING));
    ASSERT_TRUE(t->AddRows(3));
    ASSERT_TRUE(t->AddColumn("a", AttributeTable::ATTYPE_INT));
    ASSERT_TRUE(t->AddColumn("d", AttributeTable::ATTYPE_DOUBLE));
    // The integer nodata value is one above the smallest long long.
    EXPECT_EQ(t->GetIntValue("a", 2), -9223372036854775807LL);
    EXPECT_EQ(t->GetStrValue("a", 2), "-9223372036854775807");
    EXPECT_EQ(t->GetStrValue("d", 0), "-1.79769e+308");
    EXPECT_EQ(t->GetStrValue("s", 1), "NULL");
    // The nodata text has no leading digits, so it reads as 0 in both number types.
    EXPECT_EQ(t->GetIntValue("s", 1), 0);
    EXPECT_EQ(t->GetDblValue("s", 1), 0.0);
}

// One write and the three reads expected after it. The member writeKind picks which of dval, ival
// and sval is written; the other two are ignored.
struct ConversionCase
{
    AttributeTable::TableColumnType column;
    int writeKind; // 0 double, 1 integer, 2 text
    double dval;
    long long ival;
    const char* sval;
    long long asInt;
    double asDbl;
    const char* asStr;
};

class RAMTableConversion : public ::testing::TestWithParam<ConversionCase>
{
};

// Writes one value into a one-cell table and reads it in all three types, so a single case shows
// both the conversion on writing and the one on reading. Access by name and by index is mixed on
// purpose of coverage: column v is index 0.
TEST_P(RAMTableConversion, WritesAndReadsConvertByColumnType)
{
    const ConversionCase& c = GetParam();
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("v", c.column));
    ASSERT_TRUE(t->AddRow());
    switch (c.writeKind)
    {
    case 0:
        t->SetValue("v", 0, c.dval);
        break;
    case 1:
        t->SetValue(0, 0, c.ival);
        break;
    default:
        t->SetValue("v", 0, std::string(c.sval));
        break;
    }
    EXPECT_EQ(t->GetIntValue(0, 0), c.asInt);
    EXPECT_DOUBLE_EQ(t->GetDblValue("v", 0), c.asDbl);
    EXPECT_EQ(t->GetStrValue(0, 0), c.asStr);
}

// A text column keeps the written form and later reads parse it: 1234567.0 is stored as
// 1.23457e+06, so the double read gives 1234570, while the integer read stops at the point and
// gives 1. An integer column cuts towards zero (2.9 to 2, -2.9 to -2), takes the leading digits of
// a text (17abc to 17) and turns NaN into its nodata value. Text without a number becomes 0 in a
// double column.
INSTANTIATE_TEST_SUITE_P(
    Conversions, RAMTableConversion,
    ::testing::Values(
        ConversionCase{AttributeTable::ATTYPE_STRING, 2, 0, 0, "12.7", 12, 12.7, "12.7"},
        ConversionCase{AttributeTable::ATTYPE_STRING, 2, 0, 0, "  -4x", -4, -4.0, "  -4x"},
        ConversionCase{AttributeTable::ATTYPE_STRING, 0, 2.5, 0, "", 2, 2.5, "2.5"},
        ConversionCase{AttributeTable::ATTYPE_STRING, 0, 1234567.0, 0, "", 1, 1234570.0, "1.23457e+06"},
        ConversionCase{AttributeTable::ATTYPE_STRING, 1, 0, 42, "", 42, 42.0, "42"},
        ConversionCase{AttributeTable::ATTYPE_INT, 0, 2.9, 0, "", 2, 2.0, "2"},
        ConversionCase{AttributeTable::ATTYPE_INT, 0, -2.9, 0, "", -2, -2.0, "-2"},
        ConversionCase{AttributeTable::ATTYPE_INT, 2, 0, 0, "17abc", 17, 17.0, "17"},
        ConversionCase{AttributeTable::ATTYPE_INT, 0, std::numeric_limits<double>::quiet_NaN(), 0, "",
                       -9223372036854775807LL, -9223372036854775807.0, "-9223372036854775807"},
        ConversionCase{AttributeTable::ATTYPE_DOUBLE, 2, 0, 0, "abc", 0, 0.0, "0"},
        ConversionCase{AttributeTable::ATTYPE_DOUBLE, 1, 0, -3, "", -3, -3.0, "-3"},
        ConversionCase{AttributeTable::ATTYPE_DOUBLE, 0, -7.75, 0, "", -7, -7.75, "-7.75"}));

// Removing a shifts the indexes of b and c down by one, from 1 and 2 to 0 and 1. The differing
// types matter here: an index that still led to the old array would read a double as an integer.
TEST(RAMTable, RemovingAColumnKeepsTheStorageOfTheOthers)
{
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("a", AttributeTable::ATTYPE_INT));
    ASSERT_TRUE(t->AddColumn("b", AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(t->AddColumn("c", AttributeTable::ATTYPE_INT));
    ASSERT_TRUE(t->AddRows(2));
    t->SetValue("a", 1, 1LL);
    t->SetValue("b", 1, 1.5);
    t->SetValue("c", 1, 3LL);
    ASSERT_TRUE(t->RemoveColumn("a"));
    EXPECT_EQ(t->ColumnExists("b"), 0);
    EXPECT_EQ(t->ColumnExists("c"), 1);
    EXPECT_EQ(t->GetIntValue(1, 1), 3);
    // The pointer is untyped, so the cast has to match the column type at the new index.
    EXPECT_EQ(static_cast<long long*>(t->GetColumnPointer(1))[1], 3);
    EXPECT_DOUBLE_EQ(static_cast<double*>(t->GetColumnPointer(0))[1], 1.5);
    EXPECT_FALSE(t->RemoveColumn("a"));
}

TEST(RAMTable, ColumnPointerGivesBulkAccessToTheCells)
{
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("s", AttributeTable::ATTYPE_STRING));
    ASSERT_TRUE(t->AddColumn("d", AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(t->AddRows(4));
    double* d = static_cast<double*>(t->GetColumnPointer(1));
    std::string* s = static_cast<std::string*>(t->GetColumnPointer(0));
    ASSERT_NE(d, nullptr);
    ASSERT_NE(s, nullptr);
    for (int r = 0; r < 4; ++r)
    {
        // Writes go straight into the table's own arrays; the getters below must see them without
        // a further call, such as 3 * 0.5 = 1.5 in row 3.
        d[r] = r * 0.5;
        s[r] = "r" + std::to_string(r);
    }
    EXPECT_DOUBLE_EQ(t->GetDblValue("d", 3), 1.5);
    EXPECT_EQ(t->GetStrValue("s", 2), "r2");
    EXPECT_EQ(t->GetColumnPointer(2), nullptr);
    EXPECT_EQ(t->GetColumnPointer(-1), nullptr);
}

TEST(RAMTable, SetColumnNameIgnoresEmptyNamesAndBadIndexes)
{
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("a", AttributeTable::ATTYPE_INT));
    ASSERT_TRUE(t->AddColumn("b", AttributeTable::ATTYPE_INT));
    t->SetColumnName(0, "");
    t->SetColumnName(5, "x");
    EXPECT_EQ(t->GetColumnName(0), "a");
    // A duplicate name is accepted, and the lookup then answers with the first column that bears
    // it.
    t->SetColumnName(1, "a");
    EXPECT_EQ(t->ColumnExists("a"), 0);
    EXPECT_EQ(t->GetColumnName(1), "a");
}

// The lookup takes a pointer to a value of the column's type and compares for equality, so NaN is
// not found even though row 1 holds one.
TEST(RAMTable, RowIdxMatchesExactlyAndNeverMatchesNaN)
{
    RAMTable::Pointer t = RAMTable::New();
    ASSERT_TRUE(t->AddColumn("d", AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(t->AddColumn("s", AttributeTable::ATTYPE_STRING));
    ASSERT_TRUE(t->AddRows(3));
    t->SetValue("d", 1, std::numeric_limits<double>::quiet_NaN());
    t->SetValue("d", 2, 0.1);
    // Row 0 still holds the nodata text, so finding row 1 shows that an empty text is kept apart
    // from nodata.
    t->SetValue("s", 1, std::string(""));
    double nan = std::numeric_limits<double>::quiet_NaN();
    double tenth = 0.1;
    std::string empty;
    EXPECT_EQ(t->GetRowIdx("d", &nan), -1);
    EXPECT_EQ(t->GetRowIdx("d", &tenth), 2);
    EXPECT_EQ(t->GetRowIdx("s", &empty), 1);
}

TEST(RAMTable, FailedColumnAllocationIsReportedAsErrorEvent)
{
    // a row count far beyond what memory holds makes the new column's array fail
    struct HugeTable : public RAMTable
    {
        static Pointer makeHuge()
        {
            // An ITK object starts with one reference and the smart pointer adds another.
            // UnRegister drops the first, which leaves the pointer as sole owner.
            Pointer t = new HugeTable;
            t->UnRegister();
            // About 2^62 rows of 8 bytes need some 2^65 bytes, more than a 64-bit size can
            // express, so the allocation fails at once whatever memory the machine has.
            static_cast<HugeTable*>(t.GetPointer())->m_iNumRows = std::numeric_limits<long long>::max() / 2;
            return t;
        }
    };
    RAMTable::Pointer t = HugeTable::makeHuge();
    nmtest::LogCollector log;
    log.observe(t);
    EXPECT_FALSE(t->AddColumn("a", AttributeTable::ATTYPE_INT));
    // The failed column must not stay behind in the column list.
    EXPECT_EQ(t->GetNumCols(), 0);
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_EQ(log.mTypes[0], itk::NMLogEvent::NM_LOG_ERROR);
    EXPECT_EQ(log.mMsgs[0].rfind("RAMTable: Failed adding column: ", 0), 0u);
}

TEST(RAMTable, PrintShowsHeaderColumnsAndRequestedRows)
{
    RAMTable::Pointer t = RAMTable::New();
    t->SetImgFileName("img.tif");
    ASSERT_TRUE(t->AddColumn("n", AttributeTable::ATTYPE_INT));
    ASSERT_TRUE(t->AddColumn("v", AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(t->AddColumn("s", AttributeTable::ATTYPE_STRING));
    ASSERT_TRUE(t->AddRows(2));
    t->SetValue(0, 0, 4LL);
    t->SetValue(1, 0, 0.25);
    t->SetValue(2, 0, std::string("x"));

    const std::string header = "\n"
                               "OTB raster attribute table print-out\n"
                               "File: img.tif\n"
                               "Band: 1\n"
                               "Columns: 3\n"
                               "Rows: 2\n"
                               "\n"
                               "Columns:\n"
                               "  0: n (integer)\n"
                               "  1: v (double)\n"
                               "  2: s (string)\n"
                               "Rows:\n";
    std::ostringstream none;
    // The last argument limits the rows printed: 0 gives the header alone, and 10 below stops at
    // the 2 rows there are.
    t->Print(none, itk::Indent(0), 0);
    EXPECT_EQ(none.str(), header);

    std::ostringstream all;
    t->Print(all, itk::Indent(0), 10);
    EXPECT_EQ(all.str(), header + "  #0 - ROW\n    n: 4\n    v: 0.25\n    s: x\n"
                                  "  #1 - ROW\n    n: -9223372036854775807\n    v: -1.79769e+308\n    s: NULL\n");
}

TEST(ColumnValue, CopiesAndGrowingListsNeverShareTextBuffers)
{
    std::vector<AttributeTable::ColumnValue> values;
    // So many appends make the vector reallocate repeatedly, which relocates the earlier values
    // and their text buffers.
    for (int i = 0; i < 10000; ++i)
    {
        values.push_back(nmtest::strValue("text " + std::to_string(i)));
    }
    std::vector<AttributeTable::ColumnValue> copy = values;
    copy[5] = copy[7];
    // Releasing the source text must leave both copies readable, as each has a buffer of its own.
    values[7].releaseText();
    EXPECT_STREQ(copy[5].tval, "text 7");
    EXPECT_STREQ(copy[7].tval, "text 7");
    EXPECT_STREQ(values[9999].tval, "text 9999");
    EXPECT_NE(copy[9999].tval, values[9999].tval);

    AttributeTable::ColumnValue moved = std::move(copy[1]);
    EXPECT_EQ(copy[1].slen, 0u);
    EXPECT_STREQ(moved.tval, "text 1");
    // Assigning a number over a text also resets the text length.
    moved = nmtest::intValue(3);
    EXPECT_EQ(moved.slen, 0u);
    EXPECT_EQ(moved.ival, 3);
}

} // namespace
