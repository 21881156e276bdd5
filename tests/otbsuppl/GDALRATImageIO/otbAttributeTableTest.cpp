// The table interface, run against both implementations: what a holder of an
// otb::AttributeTable sees must not depend on where the rows live.

#include <sstream>

#include "nmTableTestSupport.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

using otb::AttributeTable;

namespace
{

// Left undefined on purpose of the template: a table type without its own specialisation fails to
// compile. Each specialisation returns a table whose integer column "id" sits at index 0 and holds
// 0 to rows - 1. The fixture then appends a, b and c at indices 1, 2 and 3, and the typed tests
// rely on those positions and on three rows while going through the base class only.
template <class TTable>
struct TableMaker;

template <>
struct TableMaker<otb::RAMTable>
{
    // The directory is ignored because the rows live in memory. The cast below hands over a long
    // long, the integer type the tests write with elsewhere.
    static AttributeTable::Pointer make(const std::string&, int rows)
    {
        otb::RAMTable::Pointer t = otb::RAMTable::New();
        t->AddColumn("id", AttributeTable::ATTYPE_INT);
        t->AddRows(rows);
        for (int r = 0; r < rows; ++r)
        {
            t->SetValue(0, r, static_cast<long long>(r));
        }
        // The returned base pointer takes its own reference before t releases the table.
        return t.GetPointer();
    }
};

template <>
struct TableMaker<otb::SQLiteTable>
{
    static AttributeTable::Pointer make(const std::string& dir, int rows)
    {
        otb::SQLiteTable::Pointer t = otb::SQLiteTable::New();
        // Names the key column before the table is created, so "id" exists without an AddColumn
        // call. The expected result is ATCREATE_CREATED, so the test fails if the file is not
        // newly made.
        t->SetRowIDColName("id");
        EXPECT_EQ(t->CreateTable(dir + "/shared.ovd", ""), otb::SQLiteTable::ATCREATE_CREATED);
        EXPECT_TRUE(t->PrepareBulkSet({"id"}, true));
        // One element for the one column prepared above; the type is set once and only ival
        // changes per row.
        std::vector<AttributeTable::ColumnValue> v(1);
        v[0].type = AttributeTable::ATTYPE_INT;
        for (int r = 0; r < rows; ++r)
        {
            v[0].ival = r;
            EXPECT_TRUE(t->DoBulkSet(v, -1));
        }
        return t.GetPointer();
    }
};

template <class TTable>
class TableInterface : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        // The base set-up comes first because mDir is handed to the maker. A failed ASSERT here
        // keeps the test body from running with shifted column indices.
        nmtest::TempDirTest::SetUp();
        mTab = TableMaker<TTable>::make(mDir, 3);
        ASSERT_TRUE(mTab->AddColumn("a", AttributeTable::ATTYPE_INT));
        ASSERT_TRUE(mTab->AddColumn("b", AttributeTable::ATTYPE_DOUBLE));
        ASSERT_TRUE(mTab->AddColumn("c", AttributeTable::ATTYPE_STRING));
    }

    AttributeTable::Pointer mTab;
};

using TableTypes = ::testing::Types<otb::RAMTable, otb::SQLiteTable>;
TYPED_TEST_SUITE(TableInterface, TableTypes);

TYPED_TEST(TableInterface, CatalogueAddressesColumnsByExactNameAndIndex)
{
    // The base class depends on the template parameter, so the member needs this->. The fixture
    // keeps the table alive behind the raw pointer.
    AttributeTable* t = this->mTab;
    EXPECT_EQ(t->GetNumCols(), 4);
    EXPECT_EQ(t->GetNumRows(), 3);
    EXPECT_EQ(t->ColumnExists("b"), 2);
    EXPECT_EQ(t->ColumnExists("B"), -1);
    EXPECT_EQ(t->ColumnExists(""), -1);
    EXPECT_EQ(t->GetColumnName(3), "c");
    // -1 and 4 lie just outside the valid indices 0 to 3.
    EXPECT_EQ(t->GetColumnName(-1), "");
    EXPECT_EQ(t->GetColumnName(4), "");
    EXPECT_EQ(t->GetColumnType(1), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(t->GetColumnType(2), AttributeTable::ATTYPE_DOUBLE);
    EXPECT_EQ(t->GetColumnType(3), AttributeTable::ATTYPE_STRING);
    EXPECT_EQ(t->GetColumnType(7), AttributeTable::ATTYPE_UNKNOWN);

    // A taken name is refused even with another type, and the unchanged count shows that a refusal
    // adds nothing.
    EXPECT_FALSE(t->AddColumn("a", AttributeTable::ATTYPE_DOUBLE));
    EXPECT_FALSE(t->AddColumn("u", AttributeTable::ATTYPE_UNKNOWN));
    EXPECT_EQ(t->GetNumCols(), 4);
    EXPECT_EQ(t->GetMinPKValue(), 0);
    EXPECT_EQ(t->GetMaxPKValue(), 2);
}

TYPED_TEST(TableInterface, CellsRoundTripByNameAndIndexAndConvertBetweenTypes)
{
    AttributeTable* t = this->mTab;
    t->SetValue("a", 1, 7LL);
    t->SetValue(2, 1, 2.5);
    t->SetValue("c", 1, std::string("12"));
    t->SetValue(3, 2, std::string("abc"));

    EXPECT_EQ(t->GetIntValue(1, 1), 7);
    EXPECT_EQ(t->GetIntValue("a", 1), 7);
    EXPECT_DOUBLE_EQ(t->GetDblValue("a", 1), 7.0);
    EXPECT_EQ(t->GetStrValue("a", 1), "7");
    EXPECT_DOUBLE_EQ(t->GetDblValue("b", 1), 2.5);
    EXPECT_EQ(t->GetStrValue(2, 1), "2.5");
    EXPECT_EQ(t->GetIntValue("c", 1), 12);
    EXPECT_DOUBLE_EQ(t->GetDblValue(3, 1), 12.0);
    EXPECT_EQ(t->GetStrValue("c", 2), "abc");
    EXPECT_EQ(t->GetStrValue(3, 2), "abc");
}

TYPED_TEST(TableInterface, CellsThatDoNotExistReadAsNodata)
{
    AttributeTable* t = this->mTab;
    // One above the smallest long long, so numeric_limits<long long>::min() would not match.
    EXPECT_EQ(t->GetIntNodata(), -9223372036854775807LL);
    EXPECT_EQ(t->GetDblNodata(), -1.7976931348623157e308);
    EXPECT_EQ(t->GetStrNodata(), "NULL");

    // With three rows, row 3 is the first one past the end.
    EXPECT_EQ(t->GetIntValue("a", 3), t->GetIntNodata());
    EXPECT_EQ(t->GetIntValue(1, 3), t->GetIntNodata());
    EXPECT_EQ(t->GetIntValue(9, 0), t->GetIntNodata());
    EXPECT_EQ(t->GetDblValue("b", -1), t->GetDblNodata());
    EXPECT_EQ(t->GetStrValue("nope", 0), "NULL");
    EXPECT_EQ(t->GetStrValue(-1, 0), "NULL");

    // writes to cells that do not exist change nothing
    t->SetValue(1, 3, 5LL);
    // The row count afterwards shows that writing past the end does not append a row.
    t->SetValue("nope", 0, 5LL);
    EXPECT_EQ(t->GetNumRows(), 3);
}

TYPED_TEST(TableInterface, RowIdxFindsTheRowOfAValue)
{
    AttributeTable* t = this->mTab;
    t->SetValue("a", 0, 5LL);
    t->SetValue("a", 1, 7LL);
    t->SetValue("a", 2, 7LL);
    t->SetValue("c", 2, std::string("x y"));
    long long seven = 7;
    long long eight = 8;
    std::string xy = "x y";
    // Rows 1 and 2 both hold 7, and the lower index is returned. The pointed-to type fits the
    // column: long long for a, std::string for c.
    EXPECT_EQ(t->GetRowIdx("a", &seven), 1);
    // Just the sign is checked, so the exact negative value stays open.
    EXPECT_LT(t->GetRowIdx("a", &eight), 0);
    EXPECT_EQ(t->GetRowIdx("c", &xy), 2);
    EXPECT_LT(t->GetRowIdx("missing", &seven), 0);
}

TYPED_TEST(TableInterface, RemovingAColumnRenumbersTheOthersAndKeepsTheirCells)
{
    AttributeTable* t = this->mTab;
    ASSERT_TRUE(t->AddColumn("d", AttributeTable::ATTYPE_INT));
    for (long long r = 0; r < 3; ++r)
    {
        t->SetValue("d", r, 100 + r);
    }
    // Dropping index 1 moves b from 2 to 1, c from 3 to 2 and d from 4 to 3, so index 3 must now
    // reach d's cells, such as 102 in row 2.
    ASSERT_TRUE(t->RemoveColumn("a"));
    EXPECT_EQ(t->ColumnExists("a"), -1);
    EXPECT_EQ(t->ColumnExists("b"), 1);
    EXPECT_EQ(t->ColumnExists("d"), 3);
    EXPECT_EQ(t->GetColumnType(3), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(t->GetIntValue(3, 2), 102);
    t->SetValue(3, 0, 55LL);
    EXPECT_EQ(t->GetIntValue("d", 0), 55);

    // Index 2 is c by now; removing it brings d down to 2.
    EXPECT_TRUE(t->RemoveColumn(2));
    EXPECT_EQ(t->GetColumnName(2), "d");
    EXPECT_FALSE(t->RemoveColumn(-1));
    EXPECT_FALSE(t->RemoveColumn(t->GetNumCols()));
    EXPECT_EQ(t->GetNumRows(), 3);
}

TYPED_TEST(TableInterface, BandNumberIgnoresNonPositiveValues)
{
    AttributeTable* t = this->mTab;
    EXPECT_EQ(t->GetBandNumber(), 1);
    // Both calls must leave the initial band 1 in place.
    t->SetBandNumber(0);
    t->SetBandNumber(-3);
    EXPECT_EQ(t->GetBandNumber(), 1);
    t->SetBandNumber(4);
    EXPECT_EQ(t->GetBandNumber(), 4);
}

TYPED_TEST(TableInterface, PrintStructureListsTheCatalogue)
{
    AttributeTable* t = this->mTab;
    t->SetImgFileName("/d/img.tif");
    std::ostringstream os;
    t->PrintStructure(os, itk::Indent(0));
    // Compares the whole text, spaces and line ends included, so a changed layout fails for both
    // table types.
    EXPECT_EQ(os.str(), "Raster Attribute Table, band #1 ('/d/img.tif')\n"
                        "  #columns: 4, #rows: 3\n"
                        "  ColumnIndex: ColumnName (ColumnType):\n"
                        "    0: id (integer)\n"
                        "    1: a (integer)\n"
                        "    2: b (double)\n"
                        "    3: c (string)\n");
}

} // namespace
