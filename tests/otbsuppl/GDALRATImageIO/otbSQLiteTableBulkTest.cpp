/*
 * Checks the prepared bulk reads and writes of the SQLite table, along with its fetches of whole
 * columns and queries. The fixture fills a small table by a prepared insert, and the tests then
 * prepare a statement, run it one or more times with a list of values and look at the result
 * through the single-cell getters. A prepare call has to succeed before its matching run call, and
 * the value list must follow the order of the prepared columns. Failed prepares, failed steps and
 * wrong value counts are covered as well.
 */
#include "nmTableTestSupport.h"
#include "otbSQLiteTable.h"

using otb::AttributeTable;
using otb::SQLiteTable;
using nmtest::dblValue;
using nmtest::intValue;
using nmtest::strValue;

namespace
{

// Gives each test its own database file with the five rows listed in the set-up, so tests may
// change the data freely.
class SQLiteTableBulk : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, before path() is used for the database name.
        nmtest::TempDirTest::SetUp();
        mTab = SQLiteTable::New();
        ASSERT_EQ(mTab->CreateTable(path("bulk.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
        for (const char* c : {"a", "b", "c", "d"})
        {
            ASSERT_TRUE(mTab->AddColumn(c, AttributeTable::ATTYPE_INT));
        }
        ASSERT_TRUE(mTab->AddColumn("x", AttributeTable::ATTYPE_DOUBLE));
        ASSERT_TRUE(mTab->AddColumn("s", AttributeTable::ATTYPE_STRING));
        // rows r = 0..4: a = r, b = 10 r, c = r % 2, d = r % 3, x = r / 2, s = "t" r
        ASSERT_TRUE(mTab->BeginTransaction());
        // With true as second argument the statement inserts rows; with false, as in later tests,
        // it updates the row whose number is given to DoBulkSet.
        ASSERT_TRUE(mTab->PrepareBulkSet({"rowidx", "a", "b", "c", "d", "x", "s"}, true));
        for (long long r = 0; r < 5; ++r)
        {
            // Values stand in the order of the prepared names. Row 3, for example, gets rowidx 3,
            // a 3, b 30, c 1, d 0, x 1.5 and s t3.
            std::vector<AttributeTable::ColumnValue> v = {intValue(r),     intValue(r),       intValue(10 * r),
                                                          intValue(r % 2), intValue(r % 3),   dblValue(r / 2.0),
                                                          strValue("t" + std::to_string(r))};
            ASSERT_TRUE(mTab->DoBulkSet(v, -1));
        }
        ASSERT_TRUE(mTab->EndTransaction());
    }

    SQLiteTable::Pointer mTab;
};

// The list holds the result cells first and the WHERE parameters after them: two results, then c
// and d. With c = 1 and d = 0 only row 3 fits, with c = 0 and d = 2 only row 2. The same prepared
// statement serves all three reads, and a read without a match answers false.
TEST_F(SQLiteTableBulk, BulkReadTakesItsParametersFromTheEndOfTheList)
{
    ASSERT_TRUE(mTab->PrepareBulkGet({"a", "b"}, "WHERE c = ? AND d = ?"));
    std::vector<AttributeTable::ColumnValue> v = {intValue(0), intValue(0), intValue(1), intValue(0)};
    ASSERT_TRUE(mTab->DoBulkGet(v));
    EXPECT_EQ(v[0].ival, 3);
    EXPECT_EQ(v[1].ival, 30);
    v[2].ival = 0;
    v[3].ival = 2;
    ASSERT_TRUE(mTab->DoBulkGet(v));
    EXPECT_EQ(v[0].ival, 2);
    v[2].ival = 7;
    EXPECT_FALSE(mTab->DoBulkGet(v));
}

// A question mark inside quotes is plain text, so only c takes a value. Were both counted, the
// list with one result and one parameter would be too short.
TEST_F(SQLiteTableBulk, QuestionMarksInLiteralsAreNoParameters)
{
    mTab->SetValue("s", 4, std::string("?"));
    ASSERT_TRUE(mTab->PrepareBulkGet({"a"}, "WHERE s = '?' AND c = ?"));
    std::vector<AttributeTable::ColumnValue> v = {intValue(-1), intValue(0)};
    ASSERT_TRUE(mTab->DoBulkGet(v));
    EXPECT_EQ(v[0].ival, 4);
}

// Without parameters, successive calls step through the result and answer false after the last
// row. The name rowid is accepted although it was not added as a column; it yields the same
// numbers as rowidx.
TEST_F(SQLiteTableBulk, BulkReadWalksAllRowsAndAcceptsTheImplicitRowId)
{
    ASSERT_TRUE(mTab->PrepareBulkGet({"rowid", "x", "s"}));
    std::vector<AttributeTable::ColumnValue> v(3);
    int n = 0;
    while (mTab->DoBulkGet(v))
    {
        EXPECT_EQ(v[0].type, AttributeTable::ATTYPE_INT);
        EXPECT_EQ(v[0].ival, n);
        EXPECT_DOUBLE_EQ(v[1].dval, n / 2.0);
        EXPECT_STREQ(v[2].tval, ("t" + std::to_string(n)).c_str());
        ++n;
    }
    EXPECT_EQ(n, 5);

    EXPECT_FALSE(mTab->PrepareBulkGet({"a", "nope"}));
    // After a failed prepare there is no statement to run, so the read fails too.
    EXPECT_FALSE(mTab->DoBulkGet(v));
}

// An empty text and a NULL both come back as an empty string with a length of 2. The result cell
// starts as an integer, which shows that the read also sets the type.
TEST_F(SQLiteTableBulk, EmptyAndNullTextsReadAsEmptyWithRoomForTwoBytes)
{
    mTab->SetValue("s", 1, std::string(""));
    ASSERT_TRUE(mTab->SqlExec("UPDATE bulk SET s = NULL WHERE rowidx = 2;"));
    ASSERT_TRUE(mTab->PrepareBulkGet({"s"}, "WHERE rowidx = ?"));
    for (long long r : {1LL, 2LL})
    {
        std::vector<AttributeTable::ColumnValue> v = {intValue(99), intValue(r)};
        ASSERT_TRUE(mTab->DoBulkGet(v));
        EXPECT_EQ(v[0].type, AttributeTable::ATTYPE_STRING);
        EXPECT_EQ(v[0].slen, 2u);
        EXPECT_STREQ(v[0].tval, "");
    }
    std::vector<std::vector<AttributeTable::ColumnValue>> rows;
    ASSERT_TRUE(mTab->TableDataFetch(rows, {AttributeTable::ATTYPE_STRING}, "SELECT s FROM bulk WHERE rowidx = 2;"));
    EXPECT_EQ(rows[0][0].slen, 2u);
}

TEST_F(SQLiteTableBulk, DoubleParametersAreBoundAsDoubles)
{
    ASSERT_TRUE(mTab->PrepareBulkGet({"a"}, "WHERE x = ?"));
    // The value 1.5 belongs to row 3. A parameter cut to 1 would find row 2 instead.
    std::vector<AttributeTable::ColumnValue> v = {intValue(-1), dblValue(1.5)};
    ASSERT_TRUE(mTab->DoBulkGet(v));
    EXPECT_EQ(v[0].ival, 3);
}

// Writing an existing rowidx replaces that row and leaves the count at 5, while the new rowidx 7
// raises it to 6. The count must follow what really happened in the database, not the number of
// calls.
TEST_F(SQLiteTableBulk, RowCountIsRightAfterInsertsAndReplacements)
{
    EXPECT_EQ(mTab->GetNumRows(), 5);
    ASSERT_TRUE(mTab->PrepareBulkSet({"rowidx", "a"}, true));
    std::vector<AttributeTable::ColumnValue> v = {intValue(2), intValue(-2)};
    ASSERT_TRUE(mTab->DoBulkSet(v, -1));
    EXPECT_EQ(mTab->GetNumRows(), 5);
    EXPECT_EQ(mTab->GetIntValue("a", 2), -2);
    v[0].ival = 7;
    ASSERT_TRUE(mTab->DoBulkSet(v, -1));
    EXPECT_EQ(mTab->GetNumRows(), 6);

    // a failed insert adds nothing
    ASSERT_TRUE(mTab->AddConstrainedColumn("u", AttributeTable::ATTYPE_INT, "CHECK (u > 0)"));
    ASSERT_TRUE(mTab->PrepareBulkSet({"rowidx", "u"}, true));
    v = {intValue(8), intValue(-1)};
    EXPECT_FALSE(mTab->DoBulkSet(v, -1));
    // SQLite's code 19 stands for a constraint violation, here the CHECK on u.
    EXPECT_EQ(mTab->getLastLogMsg().rfind("SQLite3 ERROR #19: ", 0), 0u);
    EXPECT_EQ(mTab->GetNumRows(), 6);
}

// A list of the wrong length is refused. Otherwise the type given at the prepare decides which
// member is bound: x is a double column, so 9.25 is taken from dval although the value calls
// itself an integer.
TEST_F(SQLiteTableBulk, WritesCheckTheValueCountAndBindByPreparedTypes)
{
    ASSERT_TRUE(mTab->PrepareBulkSet({"x", "a"}, false));
    std::vector<AttributeTable::ColumnValue> three = {dblValue(1), intValue(1), intValue(1)};
    EXPECT_FALSE(mTab->DoBulkSet(three, 0));
    AttributeTable::ColumnValue misTyped;
    misTyped.type = AttributeTable::ATTYPE_INT;
    misTyped.dval = 9.25;
    std::vector<AttributeTable::ColumnValue> v = {misTyped, intValue(42)};
    ASSERT_TRUE(mTab->DoBulkSet(v, 3));
    EXPECT_DOUBLE_EQ(mTab->GetDblValue("x", 3), 9.25);
    EXPECT_EQ(mTab->GetIntValue("a", 3), 42);
    EXPECT_EQ(mTab->GetNumRows(), 5);

    // The implicit rowid can be read but not written through a bulk statement.
    EXPECT_FALSE(mTab->PrepareBulkSet({"a", "rowid"}, true));
    EXPECT_FALSE(mTab->DoBulkSet(v, 3));
}

// The second list names key columns that are joined by AND. Rows 0, 2 and 4 have c = 0, but only
// row 4 also has d = 1, so its 40 alone becomes -1.
TEST_F(SQLiteTableBulk, KeyedUpdateChangesExactlyTheMatchingRows)
{
    ASSERT_TRUE(mTab->PrepareBulkSet({"b"}, std::vector<std::string>{"c", "d"}));
    std::vector<AttributeTable::ColumnValue> v = {intValue(-1)};
    std::vector<AttributeTable::ColumnValue> keys = {intValue(0), intValue(1)};
    ASSERT_TRUE(mTab->DoBulkSet(v, keys));
    std::vector<long long> b;
    for (long long r = 0; r < 5; ++r)
    {
        b.push_back(mTab->GetIntValue("b", r));
    }
    EXPECT_EQ(b, (std::vector<long long>{0, 10, 20, 30, -1}));
}

// The unique index makes the update of row 0 to 20 collide with row 2. The row keeps its 0, and
// the same prepared statement works again with 21.
TEST_F(SQLiteTableBulk, StepFailureOfAnUpdateIsAnswered)
{
    ASSERT_TRUE(mTab->CreateIndex({"b"}, true, "", "main"));
    ASSERT_TRUE(mTab->PrepareBulkSet({"b"}, false));
    std::vector<AttributeTable::ColumnValue> v = {intValue(20)};
    EXPECT_FALSE(mTab->DoBulkSet(v, 0));
    EXPECT_EQ(mTab->GetIntValue("b", 0), 0);
    v[0].ival = 21;
    EXPECT_TRUE(mTab->DoBulkSet(v, 0));
}

// An empty expression stands for a plain parameter, and any other text is put around its own ones:
// 21 goes through ? * 2 and is stored as 42. Quoted question marks do not count, so '?' || ? needs
// one type. A count of types that differs from the count of parameters throws.
TEST_F(SQLiteTableBulk, ValueExpressionsNumberTheirParameters)
{
    ASSERT_TRUE(mTab->PrepareAutoBulkSet({"a", "b"}, {"", "? * 2"}, {{}, {AttributeTable::ATTYPE_INT}}, false));
    std::vector<AttributeTable::ColumnValue> v = {intValue(5), intValue(21)};
    ASSERT_TRUE(mTab->DoBulkSet(v, 4));
    EXPECT_EQ(mTab->GetIntValue("a", 4), 5);
    EXPECT_EQ(mTab->GetIntValue("b", 4), 42);

    ASSERT_TRUE(mTab->PrepareAutoBulkSet({"s"}, {"'?' || ?"}, {{AttributeTable::ATTYPE_STRING}}, false));
    v = {strValue("x")};
    ASSERT_TRUE(mTab->DoBulkSet(v, 1));
    EXPECT_EQ(mTab->GetStrValue("s", 1), "?x");

    try
    {
        mTab->PrepareAutoBulkSet({"a", "b"}, {"", "? + ?"}, {{}, {AttributeTable::ATTYPE_INT}}, true);
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        const std::string desc = e.GetDescription();
        // The text between the class name and the closing bracket varies from run to run, so the
        // start and the rest are checked apart.
        EXPECT_EQ(desc.rfind("itk::ERROR: SQLiteTable(", 0), 0u) << desc;
        EXPECT_NE(desc.find("): Number of provided types doesn't match the number of expression values for "
                            "column 'b'"),
                  std::string::npos)
            << desc;
    }
    EXPECT_FALSE(mTab->DoBulkSet(v, 1));
    EXPECT_THROW(mTab->PrepareAutoBulkSet({"a"}, {"?"}, {{AttributeTable::ATTYPE_INT, AttributeTable::ATTYPE_INT}}, true),
                 itk::ExceptionObject);
}

// The arrays are grouped by type and k picks the element written by this call, so two calls append
// rows 5 and 6. The list colpos needs one entry per prepared column.
TEST_F(SQLiteTableBulk, PointerWriteTakesOneChunkRowPerCall)
{
    int ints[] = {7, 8};
    double dbls[] = {0.5, 1.5};
    char t0[] = "p", t1[] = "q";
    char* texts[] = {t0, t1};
    std::vector<int*> intVals = {ints};
    std::vector<double*> dblVals = {dbls};
    std::vector<char**> chrVals = {texts};
    std::vector<int> colpos = {0, 0, 0};
    ASSERT_TRUE(mTab->PrepareBulkSet({"a", "x", "s"}, true));
    for (int k = 0; k < 2; ++k)
    {
        ASSERT_TRUE(mTab->DoPtrBulkSet(intVals, dblVals, chrVals, colpos, k, -1));
    }
    EXPECT_EQ(mTab->GetNumRows(), 7);
    EXPECT_EQ(mTab->GetIntValue("a", 6), 8);
    EXPECT_DOUBLE_EQ(mTab->GetDblValue("x", 5), 0.5);
    EXPECT_EQ(mTab->GetStrValue("s", 6), "q");
    std::vector<int> wrong = {0};
    EXPECT_FALSE(mTab->DoPtrBulkSet(intVals, dblVals, chrVals, wrong, 0, -1));
}

// The first name is the key column, and the value columns are matched to the maps in ascending key
// order: a goes to map 5 and x to map 9. A value column without a map is skipped, as b is below,
// and a map without a column stays empty.
TEST_F(SQLiteTableBulk, GreedyFetchesFillOneMapPerValueColumn)
{
    std::map<int, std::map<long long, double>> dbl = {{5, {}}, {9, {}}};
    ASSERT_TRUE(mTab->GreedyNumericFetch({"rowidx", "a", "x"}, dbl));
    EXPECT_EQ(dbl[5].size(), 5u);
    EXPECT_DOUBLE_EQ(dbl[5][3], 3.0);
    EXPECT_DOUBLE_EQ(dbl[9][3], 1.5);

    std::map<int, std::map<long long, long long>> ints = {{5, {}}};
    ASSERT_TRUE(mTab->GreedyNumericFetch({"rowidx", "s", "b"}, ints));
    EXPECT_EQ(ints.size(), 1u);
    EXPECT_EQ(ints[5][4], 4); // a text column stores the row id

    std::map<int, std::map<long long, std::string>> texts = {{0, {}}};
    ASSERT_TRUE(mTab->GreedyStringFetch({"rowidx", "s"}, texts));
    EXPECT_EQ(texts[0][2], "t2");

    std::map<int, std::map<long long, double>> none = {{1, {}}};
    ASSERT_TRUE(mTab->GreedyNumericFetch({"rowidx"}, none));
    EXPECT_TRUE(none[1].empty());
}

// Fetched rows are added to the list, not put in place of it: two rows fetched twice make four.
TEST_F(SQLiteTableBulk, QueryFetchAppendsRowsAndAnswersStepErrors)
{
    std::vector<std::vector<AttributeTable::ColumnValue>> rows;
    EXPECT_FALSE(mTab->TableDataFetch(rows, {}, ""));
    EXPECT_EQ(mTab->getLastLogMsg(), "No valid SQL query provided!");
    const std::vector<AttributeTable::TableColumnType> types = {AttributeTable::ATTYPE_INT,
                                                                AttributeTable::ATTYPE_STRING};
    ASSERT_TRUE(mTab->TableDataFetch(rows, types, "SELECT a, s FROM bulk WHERE a < 2;"));
    ASSERT_TRUE(mTab->TableDataFetch(rows, types, "SELECT a, s FROM bulk WHERE a < 2;"));
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[3][0].ival, 1);
    EXPECT_STREQ(rows[3][1].tval, "t1");

    // The expression yields the smallest 64-bit integer, whose absolute value does not fit, so
    // SQLite fails while stepping rather than when preparing.
    EXPECT_FALSE(mTab->TableDataFetch(rows, types, "SELECT abs(a * 0 - 9223372036854775807 - 1), s FROM bulk;"));
    EXPECT_NE(mTab->getLastLogMsg().find("integer overflow"), std::string::npos) << mTab->getLastLogMsg();

    SQLiteTable::Pointer none = SQLiteTable::New();
    EXPECT_FALSE(none->TableDataFetch(rows, types, "SELECT 1;"));
    EXPECT_EQ(none->getLastLogMsg(), "No active database connection!");
}

} // namespace
