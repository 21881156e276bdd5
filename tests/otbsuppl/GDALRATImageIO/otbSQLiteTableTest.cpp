/*
 * Checks otb::SQLiteTable against real SQLite databases, from creating and opening them through
 * schema changes and transactions to reading and writing cells. Most state comes from two fixture
 * helpers: one runs the caller's SQL and then reads the structure of the resulting table, the
 * other builds a table through the class's own calls. Opening by hand follows a fixed order of
 * file name, connection, table name and PopulateTableAdmin. Results are checked through the
 * getters, and through plain SQL where the stored schema itself matters. Failures are often
 * checked by the last log message, which has to be read before another call on the same table
 * replaces it.
 */
#include <regex>
#include <set>
#include <sys/stat.h>

#include <sqlite3.h>

#include "nmTableTestSupport.h"
#include "otbSQLiteTable.h"

using otb::AttributeTable;
using otb::SQLiteTable;

namespace
{

/** Runs one query on a table's connection and answers the first column of its first row. */
std::string queryText(SQLiteTable* t, const std::string& sql)
{
    // Only one string column type is asked for, so a query that needs several values has to join
    // them in SQL, with || or group_concat.
    std::vector<std::vector<AttributeTable::ColumnValue>> rows;
    if (!t->TableDataFetch(rows, {AttributeTable::ATTYPE_STRING}, sql) || rows.empty())
    {
        return "<none>";
    }
    return rows[0][0].tval;
}

// The helpers return a value, and GoogleTest's ASSERT macros need a void function, so they use
// EXPECT. A failed setup step is therefore reported but does not stop the helper or the test that
// called it.
class SQLiteTableTest : public nmtest::TempDirTest
{
protected:
    /** A table "t" in db.ovd made by the given SQL, with its structure read. */
    SQLiteTable::Pointer openWith(const std::string& sql, const std::string& table = "t")
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        // The SQL has to run before SetTableName, which refuses a name that is not in the
        // database, and PopulateTableAdmin comes last because it reads the columns of the table
        // chosen there.
        EXPECT_TRUE(t->SetDbFileName(path("db.ovd")));
        EXPECT_TRUE(t->openConnection());
        EXPECT_TRUE(t->SqlExec(sql)) << t->getLastLogMsg();
        EXPECT_TRUE(t->SetTableName(table));
        EXPECT_TRUE(t->PopulateTableAdmin()) << t->getLastLogMsg();
        return t;
    }

    /** A created table "cells" with rowidx 0..n-1 and columns i, d, s. */
    SQLiteTable::Pointer cellTable(int n)
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        // With an empty tag the table takes its name from the file, so cells.ovd gives "cells",
        // the name the raw SQL in later tests relies on.
        EXPECT_EQ(t->CreateTable(path("cells.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
        EXPECT_TRUE(t->AddColumn("i", AttributeTable::ATTYPE_INT));
        EXPECT_TRUE(t->AddColumn("d", AttributeTable::ATTYPE_DOUBLE));
        EXPECT_TRUE(t->AddColumn("s", AttributeTable::ATTYPE_STRING));
        EXPECT_TRUE(t->BeginTransaction());
        // Only rowidx and i are filled, so d and s stay NULL in each row, which the tests of NULL
        // cells need. By index the columns are rowidx 0, i 1, d 2 and s 3.
        EXPECT_TRUE(t->PrepareBulkSet({"rowidx", "i"}, true));
        std::vector<AttributeTable::ColumnValue> v = {nmtest::intValue(0), nmtest::intValue(0)};
        for (int r = 0; r < n; ++r)
        {
            v[0].ival = r;
            // The factor of ten keeps cell values apart from row ids: row 3 holds 30, so a getter
            // that returned the id instead would be noticed.
            v[1].ival = 10 * r;
            EXPECT_TRUE(t->DoBulkSet(v, -1));
        }
        EXPECT_TRUE(t->EndTransaction());
        return t;
    }
};

// ---------------------------------------------------------------- databases and tables

TEST_F(SQLiteTableTest, CreateTableWithoutNameClaimsDistinctGeneratedFiles)
{
    SQLiteTable::Pointer a = SQLiteTable::New();
    SQLiteTable::Pointer b = SQLiteTable::New();
    ASSERT_EQ(a->CreateTable("", ""), SQLiteTable::ATCREATE_CREATED);
    ASSERT_EQ(b->CreateTable("", ""), SQLiteTable::ATCREATE_CREATED);
    EXPECT_NE(a->GetDbFileName(), b->GetDbFileName());
    EXPECT_TRUE(std::regex_match(a->GetDbFileName(), std::regex("[A-Za-z][A-Za-z0-9_]{4}\\.ovd")));
    // The generated name has no directory, yet the file must be found under path(), so this holds
    // only while the working directory is the test's own directory.
    EXPECT_TRUE(nmtest::fileExists(path(a->GetDbFileName())));
    EXPECT_EQ(a->GetTableName() + ".ovd", a->GetDbFileName());
    ASSERT_EQ(a->GetNumCols(), 1);
    EXPECT_EQ(a->GetColumnName(0), "rowidx");
    EXPECT_EQ(a->GetColumnType(0), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(a->GetPrimaryKey(), "rowidx");
    // Asks SQLite itself instead of the class's column list. A column declared exactly INTEGER and
    // PRIMARY KEY is an alias of SQLite's built-in row id.
    EXPECT_EQ(queryText(a, "SELECT type || ':' || pk FROM pragma_table_info('" + a->GetTableName() + "');"),
              "INTEGER:1");
}

// One tag passed to CreateTable for x.ovd, with the table name and band number expected from it.
struct TagCase
{
    const char* tag;
    const char* table;
    int band;
};

class SQLiteTableTags : public SQLiteTableTest, public ::testing::WithParamInterface<TagCase>
{
};

// The tag is appended to the table name whatever it holds, but it sets the band only if it is a
// positive number; otherwise the band stays 1.
TEST_P(SQLiteTableTags, TagNamesTheTableAndSetsPositiveBands)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable(path("x.ovd"), GetParam().tag), SQLiteTable::ATCREATE_CREATED);
    EXPECT_EQ(t->GetTableName(), GetParam().table);
    EXPECT_EQ(t->GetBandNumber(), GetParam().band);
    t->CloseTable();
    // reading the existing table keeps the band of the tag as well
    ASSERT_EQ(t->CreateTable(path("x.ovd"), GetParam().tag), SQLiteTable::ATCREATE_READ);
    EXPECT_EQ(t->GetBandNumber(), GetParam().band);
}

// "3" gives x_3 and band 3, while "-2" still gives the name x_-2 but falls back to band 1.
INSTANTIATE_TEST_SUITE_P(Tags, SQLiteTableTags,
                         ::testing::Values(TagCase{"3", "x_3", 3}, TagCase{"a", "x_a", 1},
                                           TagCase{"-2", "x_-2", 1}, TagCase{"", "x", 1}));

TEST_F(SQLiteTableTest, CreateTableReadsAnExistingTable)
{
    {
        // The block releases the first table object before the second one opens the file, so the
        // columns found afterwards can only come from the database.
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_EQ(t->CreateTable(path("r.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
        ASSERT_TRUE(t->AddColumn("area", AttributeTable::ATTYPE_DOUBLE));
    }
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable(path("r.ovd"), ""), SQLiteTable::ATCREATE_READ);
    ASSERT_EQ(t->GetNumCols(), 2);
    EXPECT_EQ(t->GetColumnName(1), "area");
    EXPECT_EQ(t->GetColumnType(1), AttributeTable::ATTYPE_DOUBLE);
}

TEST_F(SQLiteTableTest, InMemoryUriGetsAGeneratedTableName)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable("file:nmmem?mode=memory&cache=shared", ""), SQLiteTable::ATCREATE_CREATED);
    // A database in memory offers no file name to derive the table name from, so a random one of
    // five characters is used.
    EXPECT_EQ(t->GetTableName().size(), 5u);
    // Neither the whole URI nor the part behind "file:" may turn up as a file on disk.
    EXPECT_FALSE(nmtest::fileExists(path("file:nmmem?mode=memory&cache=shared")));
    EXPECT_FALSE(nmtest::fileExists(path("nmmem")));
}

TEST_F(SQLiteTableTest, UserPathsAreNotInterpretedAsUris)
{
    // a URI parameter that is not one the system generates must not select a VFS
    const std::string name = "file:u.ovd?mode=memory&vfs=unix-none";
    // The name differs from an accepted memory URI by its extra vfs parameter, so it is taken
    // literally as a file name. Read as a URI, mode=memory would have left no file to find.
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable(name, ""), SQLiteTable::ATCREATE_CREATED) << t->getLastLogMsg();
    EXPECT_TRUE(nmtest::fileExists(path(name)));
}

TEST_F(SQLiteTableTest, OpenFailureIsReportedAndForgetsTheName)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    // Read-only has to be set before opening; a normal open would create the missing file and
    // succeed.
    t->SetOpenReadOnly(true);
    ASSERT_TRUE(t->SetDbFileName(path("missing.ovd")));
    EXPECT_FALSE(t->openConnection());
    // Code 14 is SQLITE_CANTOPEN. Searching backwards from position 0 tests for a prefix, so the
    // wording that follows the code does not matter.
    EXPECT_EQ(t->getLastLogMsg().rfind("SQLite3 ERROR #14: ", 0), 0u) << t->getLastLogMsg();
    EXPECT_EQ(t->GetDbFileName(), "");
    EXPECT_EQ(t->GetDbConnection(), nullptr);
}

TEST_F(SQLiteTableTest, NamesAreCheckedExactlyAndListed)
{
    SQLiteTable::Pointer t = openWith("CREATE TABLE t (id INTEGER PRIMARY KEY); CREATE TABLE \"we\"\"ird\" (x);");
    // Once the connection is open, neither the file nor the row id column can be changed; both
    // setters refuse and leave the state as it was.
    EXPECT_FALSE(t->SetDbFileName(path("other.ovd")));
    EXPECT_FALSE(t->SetRowIDColName("x"));
    EXPECT_EQ(t->GetPrimaryKey(), "id");
    EXPECT_TRUE(t->FindTable("we\"ird"));
    // SQLite would accept "T" for the table t, but this setter compares case exactly. A refused
    // name leaves the current table selected.
    EXPECT_FALSE(t->SetTableName("T"));
    EXPECT_EQ(t->GetTableName(), "t");
    EXPECT_EQ(t->GetTableList(), (std::vector<std::string>{"t", "we\"ird"}));
    EXPECT_TRUE(t->SetTableName("we\"ird"));
    // The structure has to be read again after switching tables. This one has neither a key nor an
    // integer column, so the key falls back to SQLite's built-in rowid.
    EXPECT_TRUE(t->PopulateTableAdmin());
    EXPECT_EQ(t->GetPrimaryKey(), "rowid");
}

// A type name as written in SQL and the column type it should be read as.
struct DeclCase
{
    const char* decl;
    AttributeTable::TableColumnType type;
};

class SQLiteTableDeclTypes : public SQLiteTableTest, public ::testing::WithParamInterface<DeclCase>
{
};

TEST_P(SQLiteTableDeclTypes, DeclaredTypesMapToColumnTypes)
{
    SQLiteTable::Pointer t =
        openWith(std::string("CREATE TABLE t (id INTEGER PRIMARY KEY, v ") + GetParam().decl + ");");
    // Index 1 is the column under test, since id takes index 0.
    EXPECT_EQ(t->GetColumnType(1), GetParam().type);
}

// The declared name decides, ignoring case, and not SQLite's type affinity: SQLite treats bigint
// as integer and double as real, yet both are read as strings here, as is a column with no type.
INSTANTIATE_TEST_SUITE_P(Types, SQLiteTableDeclTypes,
                         ::testing::Values(DeclCase{"integer", AttributeTable::ATTYPE_INT},
                                           DeclCase{"Int", AttributeTable::ATTYPE_INT},
                                           DeclCase{"real", AttributeTable::ATTYPE_DOUBLE},
                                           DeclCase{"numeric", AttributeTable::ATTYPE_DOUBLE},
                                           DeclCase{"bigint", AttributeTable::ATTYPE_STRING},
                                           DeclCase{"double", AttributeTable::ATTYPE_STRING},
                                           DeclCase{"", AttributeTable::ATTYPE_STRING}));

// A column list, the row id column that should be picked from it and the index that should exist
// after opening.
struct RowIdCase
{
    const char* columns;
    const char* idColumn;
    const char* index;
};

class SQLiteTableRowId : public SQLiteTableTest, public ::testing::WithParamInterface<RowIdCase>
{
};

TEST_P(SQLiteTableRowId, RowIdColumnFollowsKeyRowidxAndFirstInteger)
{
    SQLiteTable::Pointer t = openWith(std::string("CREATE TABLE t (") + GetParam().columns + ");");
    EXPECT_EQ(t->GetPrimaryKey(), GetParam().idColumn);
    // Opening a table can write to it: a row id column that is not the primary key gets an index
    // of its own.
    EXPECT_EQ(queryText(t, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index';"),
              GetParam().index);
}

// The declared key a beats rowidx and needs no index. Without a key rowidx is taken, then the
// first integer column, here n, and both are indexed. With no integer column at all the built-in
// rowid serves, again without an index.
INSTANTIATE_TEST_SUITE_P(Rules, SQLiteTableRowId,
                         ::testing::Values(RowIdCase{"a INTEGER PRIMARY KEY, rowidx INTEGER", "a", ""},
                                           RowIdCase{"rowidx INTEGER, b INTEGER", "rowidx", "rowidx_idx"},
                                           RowIdCase{"s TEXT, n INTEGER", "n", "n_idx"},
                                           RowIdCase{"s TEXT, r REAL", "rowid", ""}));

TEST_F(SQLiteTableTest, PersistentRowIdNameWinsOverTheTablesOwnChoice)
{
    // The returned pointer is not kept, so the first table object is released at the end of this
    // statement and only the file stays for the second one.
    ASSERT_TRUE(openWith("CREATE TABLE t (a INTEGER PRIMARY KEY, code INTEGER);"));
    SQLiteTable::Pointer t = SQLiteTable::New();
    // The name must be set before opening, because the setter refuses it on an open connection.
    // The persistent flag then keeps PopulateTableAdmin from replacing it with the primary key a.
    ASSERT_TRUE(t->SetRowIDColName("code"));
    t->SetRowIdColNameIsPersistent(true);
    ASSERT_TRUE(t->SetDbFileName(path("db.ovd")));
    ASSERT_TRUE(t->openConnection());
    ASSERT_TRUE(t->SetTableName("t"));
    ASSERT_TRUE(t->PopulateTableAdmin());
    EXPECT_EQ(t->GetPrimaryKey(), "code");
}

TEST_F(SQLiteTableTest, RowIdRangeAndCountWithAndWithoutRows)
{
    SQLiteTable::Pointer none = SQLiteTable::New();
    // This is the integer no-data value, one above the smallest 64-bit number. It marks a missing
    // connection, whereas an open but empty table answers 0.
    EXPECT_EQ(none->GetMaxPKValue(), -9223372036854775807LL);
    EXPECT_EQ(none->GetNumRows(), 0);

    SQLiteTable::Pointer t = openWith("CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL);");
    EXPECT_EQ(t->GetMaxPKValue(), 0);
    EXPECT_EQ(t->GetNumRows(), 0);
    ASSERT_TRUE(t->SqlExec("INSERT INTO t (id) VALUES (4), (9), (12);"));
    // The ids have gaps on purpose: the largest is 12 but there are only 3 rows, so the count
    // cannot be derived from the id range.
    EXPECT_EQ(t->GetMinPKValue(), 4);
    EXPECT_EQ(t->GetMaxPKValue(), 12);
    EXPECT_EQ(t->GetNumRows(), 3);
}

TEST_F(SQLiteTableTest, TransactionMessagesTellWhatHappened)
{
    SQLiteTable::Pointer none = SQLiteTable::New();
    EXPECT_FALSE(none->BeginTransaction());
    EXPECT_EQ(none->getLastLogMsg(), "No database connection!");
    EXPECT_FALSE(none->EndTransaction());
    EXPECT_EQ(none->getLastLogMsg(), "No datbase connection!");

    SQLiteTable::Pointer t = cellTable(1);
    EXPECT_TRUE(t->BeginTransaction());
    EXPECT_EQ(t->getLastLogMsg(), "Started new transaction!");
    // A second begin succeeds without nesting, so a single EndTransaction closes the transaction
    // and the next one has nothing to commit.
    EXPECT_TRUE(t->BeginTransaction());
    EXPECT_EQ(t->getLastLogMsg(), "Transaction already in progress - bail out!");
    EXPECT_TRUE(t->EndTransaction());
    EXPECT_EQ(t->getLastLogMsg(), "Ended current transaction!");
    EXPECT_FALSE(t->EndTransaction());
    EXPECT_EQ(t->getLastLogMsg(), "Nothing to commit - no active transaction!");
}

// ---------------------------------------------------------------- columns and indexes

TEST_F(SQLiteTableTest, AddColumnWithoutConnectionCreatesAGeneratedTable)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_TRUE(t->AddColumn("v", AttributeTable::ATTYPE_DOUBLE));
    EXPECT_TRUE(nmtest::fileExists(path(t->GetDbFileName())));
    // The two columns are the generated rowidx and v.
    EXPECT_EQ(t->GetNumCols(), 2);
    // An existing name is refused even with another type.
    EXPECT_FALSE(t->AddColumn("v", AttributeTable::ATTYPE_INT));
    EXPECT_FALSE(t->AddColumn("w", AttributeTable::ATTYPE_UNKNOWN));
}

TEST_F(SQLiteTableTest, FailedAlterTableLeavesTheCatalogueUnchanged)
{
    SQLiteTable::Pointer t = cellTable(2);
    // SQLite refuses to add a NOT NULL column without a default. The column list must then stay as
    // it was, or later calls would address a column the table lacks.
    EXPECT_FALSE(t->AddConstrainedColumn("bad", AttributeTable::ATTYPE_INT, "NOT NULL"));
    EXPECT_EQ(t->getLastLogMsg().rfind("SQLite3 ERROR #1: ", 0), 0u) << t->getLastLogMsg();
    EXPECT_EQ(t->ColumnExists("bad"), -1);
    EXPECT_TRUE(t->AddConstrainedColumn("ok", AttributeTable::ATTYPE_INT, "DEFAULT 7"));
    // The default also applies to rows that existed before the column, so row 1 reads 7 without
    // having been written.
    EXPECT_EQ(t->GetIntValue("ok", 1), 7);
}

TEST_F(SQLiteTableTest, RemoveColumnKeepsTypesPrimaryKeyAndIndexes)
{
    SQLiteTable::Pointer t = cellTable(3);
    ASSERT_TRUE(t->CreateIndex({"s"}, false, "", "main"));
    // SQLite will not drop a column that an index still uses, so the index on d has to go before d
    // can, while the one on s must survive.
    ASSERT_TRUE(t->CreateIndex({"d"}, false, "", "main"));
    ASSERT_TRUE(t->RemoveColumn("d"));
    EXPECT_EQ(t->GetNumCols(), 3);
    // the statements of the columns behind the removed one still address their own column
    t->SetValue(2, 1, std::string("moved"));
    EXPECT_EQ(t->GetStrValue("s", 1), "moved");
    EXPECT_EQ(t->GetIntValue("i", 2), 20);
    EXPECT_EQ(queryText(t, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index';"), "s_idx");

    const std::string db = t->GetDbFileName();
    t->CloseTable();
    // Reading the file anew shows that the key, types and values are stored in the database and
    // not just held in the object.
    ASSERT_EQ(t->CreateTable(db, ""), SQLiteTable::ATCREATE_READ);
    EXPECT_EQ(t->GetPrimaryKey(), "rowidx");
    EXPECT_EQ(t->GetColumnType(1), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(t->GetColumnType(2), AttributeTable::ATTYPE_STRING);
    EXPECT_EQ(t->GetStrValue("s", 1), "moved");

    // An unknown name counts as success because there is nothing to remove, while an index outside
    // 0 to 2 fails. The primary key column cannot be removed.
    EXPECT_TRUE(t->RemoveColumn("nope"));
    EXPECT_FALSE(t->RemoveColumn(-1));
    EXPECT_FALSE(t->RemoveColumn(3));
    EXPECT_FALSE(t->RemoveColumn("rowidx"));
    EXPECT_EQ(t->GetNumCols(), 3);
}

TEST_F(SQLiteTableTest, RemovingAUniqueColumnKeepsTheKeyTheRowsAndTheOtherIndexes)
{
    // SQLite cannot drop a unique column: the table is made anew without it
    SQLiteTable::Pointer t = openWith("CREATE TABLE t (id INTEGER PRIMARY KEY, code INT UNIQUE, name TEXT, area REAL);"
                                      "INSERT INTO t VALUES (3, 30, 'a', 1.5), (5, 50, 'b', 2.5), (9, 90, NULL, 3.5);"
                                      "CREATE INDEX t_name ON t (name); CREATE INDEX t_code_area ON t (code, area);");
    ASSERT_TRUE(t->RemoveColumn("code")) << t->getLastLogMsg();
    EXPECT_EQ(t->GetNumCols(), 3);
    EXPECT_EQ(t->ColumnExists("code"), -1);
    EXPECT_EQ(queryText(t, "SELECT group_concat(name || ':' || type || ':' || pk) FROM pragma_table_info('t');"),
              "id:INTEGER:1,name:TEXT:0,area:REAL:0");
    // The index on code and area goes because it includes the removed column, and the automatic
    // index behind UNIQUE goes with it. Only t_name is carried over.
    EXPECT_EQ(queryText(t, "SELECT group_concat(name) FROM sqlite_master WHERE type = 'index';"), "t_name");
    // Joining with NULL gives NULL, and group_concat skips NULLs, so without ifnull row 9 would
    // silently drop out of the result.
    EXPECT_EQ(queryText(t, "SELECT group_concat(id || '=' || ifnull(name, '-') || '=' || area) FROM t;"),
              "3=a=1.5,5=b=2.5,9=-=3.5");
    // the statements of the kept columns still address them
    t->SetValue("area", 5, 7.25);
    EXPECT_DOUBLE_EQ(t->GetDblValue("area", 5), 7.25);
    EXPECT_EQ(t->GetStrValue("name", 3), "a");
    // the integer key stays the row id: a new record gets the next one
    EXPECT_TRUE(t->SqlExec("INSERT INTO t (name) VALUES ('new');"));
    // The largest id was 9, so both values become 10. If the new table had lost its INTEGER
    // PRIMARY KEY, the new record's id would be NULL and max(id) would stay 9.
    EXPECT_EQ(queryText(t, "SELECT max(id) || ':' || max(rowid) FROM t;"), "10:10");
}

TEST_F(SQLiteTableTest, FailedRemovalRollsBackInsideTheCallersTransaction)
{
    SQLiteTable::Pointer t = cellTable(2);
    // The view reads column i, which makes SQLite refuse to drop that column.
    ASSERT_TRUE(t->SqlExec("CREATE VIEW v AS SELECT i FROM cells;"));
    ASSERT_TRUE(t->BeginTransaction());
    t->SetValue("s", 0, std::string("kept"));
    EXPECT_FALSE(t->RemoveColumn("i"));
    EXPECT_EQ(t->ColumnExists("i"), 1);
    // Success here shows that the caller's transaction is still open after the failed removal.
    // Only the removal may be undone; the pending write to s has to be committed.
    EXPECT_TRUE(t->EndTransaction());
    EXPECT_EQ(t->GetStrValue("s", 0), "kept");
    EXPECT_EQ(t->GetIntValue("i", 1), 10);
}

TEST_F(SQLiteTableTest, CreateIndexNamesTheIndexAfterItsColumns)
{
    SQLiteTable::Pointer t = cellTable(1);
    // The index name is made of the column names joined by underscores plus "_idx", so i and s
    // give i_s_idx. One unknown column makes the whole call fail.
    ASSERT_TRUE(t->CreateIndex({"i", "s"}, true, "", "main"));
    EXPECT_EQ(queryText(t, "SELECT \"unique\" FROM pragma_index_list('cells') WHERE name = 'i_s_idx';"), "1");
    EXPECT_FALSE(t->CreateIndex({"i", "zz"}, false, "", "main"));
    SQLiteTable::Pointer none = SQLiteTable::New();
    EXPECT_FALSE(none->CreateIndex({"i"}, false, "", "main"));
}

TEST_F(SQLiteTableTest, DropTableWithoutConnectionWarns)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    nmtest::LogCollector log;
    log.observe(t);
    EXPECT_FALSE(t->DropTable(""));
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_EQ(log.mMsgs[0], "Didn't drop anything - no database connection!");
    EXPECT_EQ(log.mTypes[0], itk::NMLogEvent::NM_LOG_WARN);

    SQLiteTable::Pointer c = cellTable(1);
    // The same collector now watches a second table, so its messages are appended to the earlier
    // one and the newest is at the back.
    log.observe(c);
    EXPECT_FALSE(c->DropTable("nothere"));
    EXPECT_EQ(log.mMsgs.back().rfind("ERROR - DropTable: ", 0), 0u);
    // An empty name stands for the current table.
    EXPECT_TRUE(c->DropTable(""));
    EXPECT_FALSE(c->FindTable("cells"));
}

TEST_F(SQLiteTableTest, ClosedTableOpensAgain)
{
    SQLiteTable::Pointer t = cellTable(4);
    // Passing false keeps the file and table names, which is why the table can be opened again
    // below without setting them. The column list is cleared until PopulateTableAdmin reads it.
    t->CloseTable(false);
    EXPECT_EQ(t->GetDbConnection(), nullptr);
    EXPECT_EQ(t->GetNumCols(), 0);
    ASSERT_TRUE(t->openConnection());
    ASSERT_TRUE(t->PopulateTableAdmin());
    EXPECT_EQ(t->GetNumRows(), 4);
    EXPECT_EQ(t->GetIntValue("i", 3), 30);
}

TEST_F(SQLiteTableTest, SqlFailuresAreKeptAndSent)
{
    SQLiteTable::Pointer t = cellTable(1);
    nmtest::LogCollector log;
    log.observe(t);
    EXPECT_FALSE(t->SqlExec("SELEC 1;"));
    // The kept message is SQLite's bare text, while the one sent to observers has a prefix.
    EXPECT_EQ(t->getLastLogMsg(), "near \"SELEC\": syntax error");
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_EQ(log.mMsgs[0], "SQLite3 ERROR: near \"SELEC\": syntax error");
    // SQL text can never load native code into the process
    EXPECT_FALSE(t->SqlExec("SELECT load_extension('libm.so.6');"));
    // The refusal comes before any library is looked up, so the result does not depend on whether
    // the file exists.
    EXPECT_EQ(t->getLastLogMsg(), "not authorized");
}

TEST_F(SQLiteTableTest, SpatialiteIsInitialisedOnEveryConnection)
{
    SQLiteTable::Pointer t = cellTable(1);
    EXPECT_NE(queryText(t, "SELECT spatialite_version();"), "<none>");
}

TEST(SQLiteTableNames, RandomStringsFollowTheCharacterRulesAndDiffer)
{
    EXPECT_EQ(SQLiteTable::GetRandomString(0), "");
    EXPECT_EQ(SQLiteTable::GetRandomString(-1), "");
    std::set<std::string> seen;
    for (int i = 0; i < 200; ++i)
    {
        const std::string s = SQLiteTable::GetRandomString(8);
        // The first character is always a letter, so the string can start a table name; digits and
        // underscores may only follow.
        EXPECT_TRUE(std::regex_match(s, std::regex("[A-Za-z][A-Za-z0-9_]{7}"))) << s;
        seen.insert(s);
    }
    // There are 52 * 63^7 strings of this form, about 2 * 10^14, so a repeat among 200 would point
    // to a poor random source and not to chance.
    EXPECT_EQ(seen.size(), 200u);
    SQLiteTable::Pointer t = SQLiteTable::New();
    EXPECT_TRUE(t->isRowidColumn("RowID"));
    EXPECT_TRUE(t->isRowidColumn("ROWID"));
    EXPECT_FALSE(t->isRowidColumn("rowid_x"));
}

// ---------------------------------------------------------------- cell access

TEST_F(SQLiteTableTest, IndexSettersRefuseRowsOutsideTheCount)
{
    SQLiteTable::Pointer t = cellTable(3);
    // This call makes the row count known as 3, which the bounds check below depends on. Inserting
    // through SqlExec does not update it.
    ASSERT_EQ(t->GetNumRows(), 3);
    // a row added behind the table's back is not counted while the count is known
    ASSERT_TRUE(t->SqlExec("INSERT INTO cells (rowidx) VALUES (3);"));
    t->SetValue(1, 3, 99LL);
    t->SetValue(1, -1, 99LL);
    // Row 3 exists but its i is still NULL, which reads as 0, so the write by column index was
    // refused. The setter taking a column name does not check the count and gets through.
    EXPECT_EQ(t->GetIntValue("i", 3), 0);
    t->SetValue("i", 3, 99LL);
    EXPECT_EQ(t->GetIntValue("i", 3), 99);
}

TEST_F(SQLiteTableTest, NullCellsReadAsSqliteConversionsAndTextNodata)
{
    SQLiteTable::Pointer t = cellTable(2);
    // A NULL number reads as 0 and so looks like a stored zero, while NULL text reads as "NULL".
    EXPECT_EQ(t->GetIntValue("d", 1), 0);
    EXPECT_EQ(t->GetDblValue("d", 1), 0.0);
    EXPECT_EQ(t->GetStrValue("s", 1), "NULL");
    // A row that does not exist gives the no-data values: the integer marker and the lowest
    // double. For text a missing row and a NULL cell look the same.
    EXPECT_EQ(t->GetIntValue("i", 7), -9223372036854775807LL);
    EXPECT_EQ(t->GetDblValue("d", 7), -1.7976931348623157e308);
    EXPECT_EQ(t->GetStrValue(3, 7), "NULL");
}

TEST_F(SQLiteTableTest, DoublesKeepFullPrecision)
{
    SQLiteTable::Pointer t = cellTable(5);
    // The exact comparison needs all digits to survive. Formatted with six significant digits, the
    // value would come back as 0.123457, and 1234567 as 1234570.
    t->SetValue("d", "rowidx = ?", 0.123456789, {nmtest::intValue(4)});
    EXPECT_EQ(t->GetDblValue("d", 4), 0.123456789);
    t->SetValue(2, 3, 1234567.0);
    EXPECT_EQ(t->GetDblValue("d", "rowidx = 3"), 1234567.0);
}

TEST_F(SQLiteTableTest, WhereClauseValuesAreBoundNotPasted)
{
    SQLiteTable::Pointer t = cellTable(5);
    t->SetValue("s", "rowidx = ?", std::string("abc"), {nmtest::intValue(1)});
    t->SetValue("s", "rowidx = 2", std::string("'abc'"));
    const std::string evil = "x'; DROP TABLE cells; --";
    // i is 30 in row 3. The text must arrive there as plain data, with its quote and the DROP
    // statement unchanged and without effect.
    t->SetValue("s", "i = ?", evil, {nmtest::intValue(30)});
    EXPECT_EQ(t->GetStrValue("s", 1), "abc");
    EXPECT_EQ(t->GetStrValue("s", 2), "'abc'");
    EXPECT_TRUE(t->FindTable("cells"));
    EXPECT_EQ(t->GetStrValue("s", "i = ?", {nmtest::intValue(30)}), evil);
    EXPECT_EQ(t->GetIntValue("rowid", "s = ?", {nmtest::strValue(evil)}), 3);
    // rowid is not in the column list, so the getter by row id gives no-data, although the same
    // name works above with a WHERE clause. Writing to rowid is refused even with a clause.
    EXPECT_EQ(t->GetIntValue("rowid", 3), -9223372036854775807LL);
    EXPECT_EQ(t->GetIntValue("i", "s = ?", {nmtest::strValue("none")}), -9223372036854775807LL);

    // a bad clause is the caller's SQL and recorded as an SQLite error
    t->SetValue("i", "nonsense ==", 1LL);
    EXPECT_EQ(t->getLastLogMsg().rfind("SQLite3 ERROR #1: ", 0), 0u);
    t->SetValue("rowid", "rowidx = 1", 9LL);
    EXPECT_EQ(t->GetIntValue("rowid", "rowidx = 1"), 1);
}

TEST_F(SQLiteTableTest, StepFailuresOtherThanErrorAreRecorded)
{
    SQLiteTable::Pointer t = cellTable(3);
    ASSERT_TRUE(t->CreateIndex({"i"}, true, "", "main"));
    // Row 0 already holds 0, so the unique index rejects the update when it is executed, not when
    // it is prepared. Code 19 is SQLITE_CONSTRAINT.
    t->SetValue("i", 1, 0LL);
    EXPECT_EQ(t->getLastLogMsg().rfind("SQLite3 ERROR #19: ", 0), 0u) << t->getLastLogMsg();
    EXPECT_EQ(t->GetIntValue("i", 1), 10);
}

TEST_F(SQLiteTableTest, WritesToAReadOnlyDatabaseAreRecorded)
{
    {
        SQLiteTable::Pointer t = cellTable(2);
    }
    SQLiteTable::Pointer t = SQLiteTable::New();
    t->SetOpenReadOnly(true);
    ASSERT_EQ(t->CreateTable(path("cells.ovd"), ""), SQLiteTable::ATCREATE_READ);
    t->SetValue("i", 1, 5LL);
    // Code 8 is SQLITE_READONLY. Opening still works since rowidx is the primary key and no index
    // has to be created.
    EXPECT_EQ(t->getLastLogMsg().rfind("SQLite3 ERROR #8: ", 0), 0u) << t->getLastLogMsg();
    EXPECT_EQ(t->GetIntValue("i", 1), 10);
    EXPECT_FALSE(t->AddColumn("x", AttributeTable::ATTYPE_INT));
    EXPECT_EQ(t->ColumnExists("x"), -1);
}

TEST_F(SQLiteTableTest, RowIdxBindsTheValueByColumnType)
{
    SQLiteTable::Pointer t = cellTable(4);
    t->SetValue("s", 2, std::string("it's"));
    t->SetValue("d", 3, 2.5);
    // Each variable has the C++ type that goes with its column: std::string for text, double for
    // real and long long for integer.
    std::string its = "it's";
    std::string missing = "nope";
    double d = 2.5;
    long long i = 30;
    EXPECT_EQ(t->GetRowIdx("s", &its), 2);
    // 2.5 has an exact binary form, so finding it by equality is reliable.
    EXPECT_EQ(t->GetRowIdx("d", &d), 3);
    EXPECT_EQ(t->GetRowIdx("i", &i), 3);
    EXPECT_EQ(t->GetRowIdx("s", &missing), -9223372036854775807LL);
    EXPECT_EQ(t->GetRowIdx("zz", &i), -9223372036854775807LL);
}

TEST_F(SQLiteTableTest, ColumnIteratorWalksTheRowsAndStartsAgain)
{
    SQLiteTable::Pointer t = cellTable(3);
    ASSERT_TRUE(t->PrepareColumnIterator("i"));
    bool ok = true;
    std::vector<std::string> got;
    for (int k = 0; k < 3; ++k)
    {
        got.push_back(t->NextTextValue(ok));
        EXPECT_TRUE(ok);
    }
    EXPECT_EQ(got, (std::vector<std::string>{"0", "10", "20"}));
    // At the end the text is "NULL", which could also be read from a cell, so ok is what tells the
    // caller that the rows have run out.
    EXPECT_STREQ(t->NextTextValue(ok), "NULL");
    EXPECT_FALSE(ok);
    ok = true;
    // The call after the end starts again at the first row without a new prepare.
    EXPECT_STREQ(t->NextTextValue(ok), "0");

    // The clause is appended as given and so brings its own WHERE. Of 0, 10 and 20 two rows
    // remain, and the integer and double readers advance the same iterator.
    ASSERT_TRUE(t->PrepareColumnIterator("i", " WHERE i > ?", {nmtest::intValue(5)}));
    ok = true;
    EXPECT_EQ(t->NextIntValue(ok), 10);
    EXPECT_DOUBLE_EQ(t->NextDoubleValue(ok), 20.0);
    t->NextIntValue(ok);
    EXPECT_FALSE(ok);

    ASSERT_TRUE(t->PrepareColumnByIndex("i"));
    // A row id as argument, in place of the ok flag, reads that row directly, so rows can be
    // visited in any order. A missing row gives no-data.
    EXPECT_EQ(t->NextIntValue(2LL), 20);
    EXPECT_STREQ(t->NextTextValue(1LL), "10");
    EXPECT_EQ(t->NextIntValue(9LL), -9223372036854775807LL);

    SQLiteTable::Pointer none = SQLiteTable::New();
    EXPECT_FALSE(none->PrepareColumnIterator("i"));
}

} // namespace
