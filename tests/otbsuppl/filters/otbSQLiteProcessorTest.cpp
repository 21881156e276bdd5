/*
 * Runs SQL scripts through the filter against small SQLite files and judges each run by what the
 * files hold afterwards. makeTable builds a known table, the table in slot 0 is the one a script
 * reaches without a prefix, and tables in later slots are reached under the image name of the same
 * index. updateError turns the outcome of Update into text, and scalar reads the result back over
 * a table's own connection. The v column starts as 10, 20, 30, so a sum of 60 or a count of 3
 * marks a table that a refused script left as it was.
 */
#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "nmLogCollector.h"
#include "nmTableTestSupport.h"
#include "otbImage.h"
#include "otbRAMTable.h"
#include "otbSQLiteProcessor.txx"

namespace
{

using Image = otb::Image<int, 2>;
using Processor = otb::SQLiteProcessor<Image>;
using otb::SQLiteTable;

/** Table "t" (id, v) with rows (1, 10), (2, 20), (3, 30) in a database file of its own. */
SQLiteTable::Pointer makeTable(const std::string& file, const std::string& table = "t")
{
    // Cache mode and file name have to be settled before the connection opens, because SQLite
    // takes both when it opens a database.
    SQLiteTable::Pointer tab = SQLiteTable::New();
    tab->SetUseSharedCache(false);
    EXPECT_TRUE(tab->SetDbFileName(file));
    EXPECT_TRUE(tab->openConnection());
    // The table name is put between double quotes but not escaped, so a caller has to pass a name
    // without a double quote in it. The inserted v values add up to 60, a sum that later checks
    // rely on.
    EXPECT_TRUE(tab->SqlExec("CREATE TABLE \"" + table + "\" (id INTEGER PRIMARY KEY, v INTEGER);"
                             "INSERT INTO \"" + table + "\" VALUES (1, 10), (2, 20), (3, 30);"));
    // The SQL table has to exist before the object is pointed at it. The EXPECT checks do not stop
    // the function, so after a failed step the caller still gets a pointer and the test goes on
    // with a failure recorded.
    EXPECT_TRUE(tab->SetTableName(table));
    EXPECT_TRUE(tab->PopulateTableAdmin());
    return tab;
}

/** The first column of the first row of \a sql on \a tab's connection, as text ("" for none). */
std::string scalar(SQLiteTable* tab, const std::string& sql)
{
    // Starts as null so that the finalize below is harmless when the prepare fails; SQLite accepts
    // a null statement there.
    sqlite3_stmt* stmt = nullptr;
    std::string result;
    // A failed prepare, a query without rows and a NULL value all end in the same empty string, so
    // a check against a non-empty text also proves that the query itself worked.
    if (sqlite3_prepare_v2(tab->GetDbConnection(), sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK &&
        sqlite3_step(stmt) == SQLITE_ROW && sqlite3_column_text(stmt, 0) != nullptr)
    {
        // The text belongs to the statement and dies with it, so it is copied into the string
        // before the finalize.
        result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
    return result;
}

// Returns the description of the ITK exception that Update raises, or "" when it raises none.
// Exceptions of another type are not caught here and fail the test by themselves.
std::string updateError(Processor* filter)
{
    try
    {
        filter->Update();
    }
    catch (const itk::ExceptionObject& e)
    {
        return e.GetDescription();
    }
    return "";
}

class SQLiteProcessorTest : public nmtest::TempDirTest
{
};

TEST_F(SQLiteProcessorTest, ScriptChangesTheMainTableAndTheTableObjectShowsIt)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    nmtest::LogCollector log(filter);
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    // The second statement names a column that exists only once the first has run, so this passes
    // only if the statements are compiled one after the other and not all in advance.
    filter->SetSQLStatement("ALTER TABLE t ADD COLUMN w INTEGER; UPDATE t SET w = v * 2;");
    ASSERT_EQ(updateError(filter), "");

    // Asks the table object and not the database: its own idea of the columns must have been
    // brought up to date after the script.
    EXPECT_GE(tab->ColumnExists("w"), 0);
    EXPECT_EQ(scalar(tab, "SELECT group_concat(w, ',') FROM t;"), "20,40,60");
    // the placeholder passes through: a one-pixel image at index 0
    EXPECT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels(), 1u);
    EXPECT_EQ(filter->getRAT(0).GetPointer(), tab.GetPointer());

    // entity, usage and revision of the main table
    std::vector<itk::NMLogEvent::LogProvNType> prov;
    // The collector's vectors run in parallel, so index i picks the type, the provenance type, the
    // arguments and the attributes of one log event.
    for (std::size_t i = 0; i < log.mTypes.size(); ++i)
    {
        if (log.mTypes[i] == itk::NMLogEvent::NM_LOG_PROVN)
        {
            prov.push_back(log.mProvTypes[i]);
            EXPECT_EQ(log.mArgs[i].front(), "db:t");
        }
    }
    // An ASSERT, since the index lookup that follows needs at least one provenance event, and
    // needs the entity to be the first of them.
    ASSERT_EQ(prov, (std::vector<itk::NMLogEvent::LogProvNType>{itk::NMLogEvent::NM_PROV_ENTITY,
                                                                itk::NMLogEvent::NM_PROV_USAGE,
                                                                itk::NMLogEvent::NM_PROV_DERIVATION}));
    const std::size_t entity = std::find(log.mTypes.begin(), log.mTypes.end(), itk::NMLogEvent::NM_LOG_PROVN) -
                               log.mTypes.begin();
    EXPECT_EQ(log.mAttrs[entity], (std::vector<std::string>{"nm:DbFileName=\"" + path("main.ovd") + "\"",
                                                            "nm:TableName=\"t\""}));
    // The last event logged in the whole run has to be the derivation, which carries the revision
    // attribute.
    EXPECT_EQ(log.mAttrs.back(), std::vector<std::string>{"prov:type='prov:Revision'"});
}

TEST_F(SQLiteProcessorTest, FurtherTablesAreReachedUnderTheirNamesAndDetachedAfterwards)
{
    SQLiteTable::Pointer mainTab = makeTable(path("main.ovd"));
    SQLiteTable::Pointer landuse = makeTable(path("lu.ovd"), "classes");
    // the file name holds both kinds of quote, and the schema name is no plain identifier
    SQLiteTable::Pointer odd = makeTable(path("o\"dd'name.ovd"), "other");
    // Pasted unescaped between double quotes, this name would end the identifier at its quote and
    // run the DROP. Escaped properly, the quote is doubled, which is how the script below spells
    // it.
    const std::string oddSchema = "x\"; DROP TABLE t; --";

    Processor::Pointer filter = Processor::New();
    nmtest::LogCollector log(filter);
    filter->setRAT(0, mainTab.GetPointer());
    filter->setRAT(1, landuse.GetPointer());
    filter->setRAT(2, odd.GetPointer());
    // Names and slots go together by index: "lu" belongs to slot 1 and the odd name to slot 2. The
    // main table takes up a name as well, though the script never uses "L0".
    filter->SetImageNames({"L0", "lu", oddSchema});
    // Row 1 gets classes row 3 plus other row 1, 30 + 10 = 40; row 2 gets 20 + 20 and row 3 gets
    // 10 + 30. The classes are read in reverse, so 40 in each row needs both joins to hit the
    // right rows.
    filter->SetSQLStatement("UPDATE t SET v = (SELECT c.v FROM lu.classes c WHERE c.id = 4 - t.id)"
                            " + (SELECT o.v FROM \"x\"\"; DROP TABLE t; --\".other o WHERE o.id = t.id);");
    ASSERT_EQ(updateError(filter), "");

    EXPECT_EQ(scalar(mainTab, "SELECT group_concat(v, ',') FROM t;"), "40,40,40");
    // An attached database would be listed next to "main", so a count of 1 shows that both were
    // detached.
    EXPECT_EQ(scalar(mainTab, "SELECT count(*) FROM pragma_database_list;"), "1");
    // every table is recorded as used
    EXPECT_EQ(std::count(log.mProvTypes.begin(), log.mProvTypes.end(), itk::NMLogEvent::NM_PROV_USAGE), 3);
}

TEST_F(SQLiteProcessorTest, AFailingScriptChangesNothingAndFailsTheUpdate)
{
    SQLiteTable::Pointer mainTab = makeTable(path("main.ovd"));
    SQLiteTable::Pointer other = makeTable(path("other.ovd"));
    Processor::Pointer filter = Processor::New();
    nmtest::LogCollector log(filter);
    filter->setRAT(0, mainTab.GetPointer());
    filter->setRAT(1, other.GetPointer());
    filter->SetImageNames({"L0", "L1"});
    // Two valid updates, one in each file, come before the misspelt statement. Both must be
    // undone, the one in the attached database included.
    filter->SetSQLStatement("UPDATE t SET v = 99; UPDATE L1.t SET v = 99; SELEC 1;");

    const std::string error = updateError(filter);
    EXPECT_NE(error.find("SQL processing failed - "), std::string::npos) << error;
    EXPECT_TRUE(log.has("SQL processing failed - ", itk::NMLogEvent::NM_LOG_ERROR));
    EXPECT_EQ(scalar(mainTab, "SELECT group_concat(v, ',') FROM t;"), "10,20,30");
    // Read over the second table's own connection, which sees what is stored in that file and not
    // what the main connection holds.
    EXPECT_EQ(scalar(other, "SELECT group_concat(v, ',') FROM t;"), "10,20,30");
    EXPECT_EQ(scalar(mainTab, "SELECT count(*) FROM pragma_database_list;"), "1");
    // Non-zero means that the connection is back in autocommit mode, so the failed script left no
    // transaction open.
    EXPECT_NE(sqlite3_get_autocommit(mainTab->GetDbConnection()), 0);
}

TEST_F(SQLiteProcessorTest, ScriptsCannotLoadExtensions)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    // The update before the call would turn the sum into 0, so the 60 below shows that it was
    // rolled back. The expected text is a refusal and not a complaint about a missing file, so it
    // does not matter whether the library exists on the machine.
    filter->SetSQLStatement("UPDATE t SET v = 0; SELECT load_extension('libm.so.6');");
    EXPECT_NE(updateError(filter).find("SQL processing failed - not authorized"), std::string::npos);
    EXPECT_EQ(scalar(tab, "SELECT sum(v) FROM t;"), "60");
}

// A script that ends or releases the transaction it runs in would keep its changes when a
// later statement fails; one that begins its own would leave the database locked.
class SQLiteProcessorTransactionControl : public nmtest::TempDirTest,
                                          public ::testing::WithParamInterface<const char*>
{
};

TEST_P(SQLiteProcessorTransactionControl, IsRefusedAndNothingOfTheScriptIsKept)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    // The parameter sits between a DELETE and a statement that must fail. If a COMMIT got through,
    // the DELETE would be stored before the failure and the count below would be 0 instead of 3.
    filter->SetSQLStatement(std::string("DELETE FROM t; ") + GetParam() + " SELECT * FROM nosuch;");
    const std::string error = updateError(filter);
    // The exact message matters: without the refusal the script would still fail, but on the
    // missing table.
    EXPECT_NE(error.find("SQL processing failed - the script may not begin, end or release a transaction or "
                         "savepoint"),
              std::string::npos)
        << error;
    EXPECT_EQ(scalar(tab, "SELECT count(*) FROM t;"), "3");
    // Catches the BEGIN and SAVEPOINT cases, which would leave the connection inside a transaction
    // if they took effect.
    EXPECT_NE(sqlite3_get_autocommit(tab->GetDbConnection()), 0);
}

// END is SQLite's other word for COMMIT, and releasing the outermost savepoint commits too. The
// last value opens and closes a savepoint of its own and is refused all the same, so the rule goes
// by the kind of statement and not by its effect.
INSTANTIATE_TEST_SUITE_P(Statements, SQLiteProcessorTransactionControl,
                         ::testing::Values("COMMIT;", "END;", "END TRANSACTION;", "RELEASE \"orvane_sql_processor_script\";",
                                           "ROLLBACK;", "BEGIN;", "SAVEPOINT mine; RELEASE mine;"));

// A script that switches the journal off (or to memory, WAL, ...) or writes the schema itself
// takes away what the rollback of a failed script rests on.
class SQLiteProcessorRollbackPragma : public nmtest::TempDirTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(SQLiteProcessorRollbackPragma, IsRefusedAndNothingOfTheScriptIsKept)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    filter->SetSQLStatement(std::string(GetParam()) + " DELETE FROM t; SELECT * FROM nosuch;");
    const std::string error = updateError(filter);
    EXPECT_NE(error.find("SQL processing failed - the script may not set PRAGMA "), std::string::npos) << error;
    EXPECT_EQ(scalar(tab, "SELECT count(*) FROM t;"), "3");
    // "delete" is SQLite's default journal mode for a database file, so this shows that the
    // setting never took hold.
    EXPECT_EQ(scalar(tab, "PRAGMA journal_mode;"), "delete");
    EXPECT_EQ(scalar(tab, "PRAGMA writable_schema;"), "0");
}

INSTANTIATE_TEST_SUITE_P(Pragmas, SQLiteProcessorRollbackPragma,
                         ::testing::Values("PRAGMA journal_mode = OFF;", "PRAGMA journal_mode = MEMORY;",
                                           "PRAGMA journal_mode=WAL;", "pragma MAIN.Journal_Mode = 'off';",
                                           "PRAGMA journal_mode = TRUNCATE;", "PRAGMA writable_schema = ON;",
                                           "PRAGMA main.writable_schema = 1;"));

TEST_F(SQLiteProcessorTest, ReadingTheRollbackPragmasIsAllowed)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    filter->SetSQLStatement("PRAGMA journal_mode; PRAGMA writable_schema; DELETE FROM t WHERE id = 1;");
    ASSERT_EQ(updateError(filter), "");
    EXPECT_EQ(scalar(tab, "SELECT count(*) FROM t;"), "2");
}

// An abort from another thread interrupts a statement that would run for ever; nothing of the
// script is kept.
TEST_F(SQLiteProcessorTest, AnAbortInterruptsTheRunningStatement)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    // The recursion has neither a condition nor a LIMIT, so nothing but an interrupt ends the
    // count. The DELETE before it gives the rollback something to undo.
    filter->SetSQLStatement("DELETE FROM t; WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c) "
                            "SELECT count(*) FROM c;");
    // The pause gives Update time to get into the endless query before the abort is raised.
    std::thread abort([&]() {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        filter->AbortGenerateDataOn();
    });
    const auto start = std::chrono::steady_clock::now();
    const std::string error = updateError(filter);
    // Joined before any check: destroying a thread that is still joinable would end the whole test
    // program. updateError catches the filter's exception, so this line is reached after a failed
    // update too.
    abort.join();
    // The time includes the 300 ms pause; the rest of the five seconds is slack for slow machines.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_NE(error.find("SQL processing failed - interrupted"), std::string::npos) << error;
    EXPECT_EQ(scalar(tab, "SELECT count(*) FROM t;"), "3");
}

// Values bound as parameters stay values, whatever text they hold.
TEST_F(SQLiteProcessorTest, ParametersAreBoundAsValues)
{
    SQLiteTable::Pointer tab = makeTable(path("main.ovd"));
    ASSERT_TRUE(tab->SqlExec("ALTER TABLE t ADD COLUMN name TEXT;"));
    Processor::Pointer filter = Processor::New();
    filter->setRAT(0, tab.GetPointer());
    filter->SetImageNames({"L0"});
    // Uses the three prefixes with which SQLite marks a named parameter, while the keys below are
    // given without a prefix.
    filter->SetSQLStatement("UPDATE t SET name = :label WHERE id = @row; UPDATE t SET v = $v WHERE id = 1;");
    // Each value is a string. The row "2" still matches id and "11" still reads back as 11, since
    // SQLite applies an INTEGER column's affinity to text.
    filter->SetSQLParameters({{"label", "x'; DROP TABLE t; --"}, {"row", "2"}, {"v", "11"}});
    ASSERT_EQ(updateError(filter), "");
    EXPECT_EQ(scalar(tab, "SELECT name FROM t WHERE id = 2;"), "x'; DROP TABLE t; --");
    EXPECT_EQ(scalar(tab, "SELECT group_concat(v, ',') FROM t;"), "11,20,30");

    // a parameter without value fails the script as a whole
    filter->SetSQLStatement("UPDATE t SET v = 0; UPDATE t SET name = :other;");
    EXPECT_NE(updateError(filter).find("SQL processing failed - the script's parameter ':other' has no value in "
                                       "'SQLParameters'"),
              std::string::npos);
    // The first statement of the failed script had set v to 0 in each row; the values of the
    // earlier, successful run are back.
    EXPECT_EQ(scalar(tab, "SELECT group_concat(v, ',') FROM t;"), "11,20,30");
}

// One way to set the filter up wrongly, together with the message that must come of it.
struct SetupCase
{
    // Becomes the last part of the test's name, so it has to be unique and made of letters, digits
    // or underscores.
    const char* name;
    std::string script;
    int tables;            // SQLite tables set from slot 0 upward
    bool ramAtZero;        // slot 0 gets an in-memory table, which is refused
    // How many image names are given, each of them "n". A slot taken by the in-memory table needs
    // a name too.
    int names;
    const char* error;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of the
// bytes of the struct.
void PrintTo(const SetupCase& c, std::ostream* os)
{
    *os << c.name;
}

class SQLiteProcessorSetup : public nmtest::TempDirTest, public ::testing::WithParamInterface<SetupCase>
{
};

TEST_P(SQLiteProcessorSetup, FailsBeforeTouchingAnyDatabase)
{
    const SetupCase& c = GetParam();
    Processor::Pointer filter = Processor::New();
    nmtest::LogCollector log(filter);
    std::vector<SQLiteTable::Pointer> tabs;
    if (c.ramAtZero)
    {
        // The refusal is a warning and no exception, so the set-up goes on with slot 0 empty; the
        // error comes with Update.
        filter->setRAT(0, otb::RAMTable::New().GetPointer());
        EXPECT_TRUE(log.has("NULL-table or non-SQLite-table provided!", itk::NMLogEvent::NM_LOG_WARN));
    }
    for (int i = 0; i < c.tables; ++i)
    {
        tabs.push_back(makeTable(path("db" + std::to_string(i) + ".ovd")));
        // With the refused table at slot 0 the SQLite tables start at slot 1, so the filter does
        // hold a usable table, just not where the main one belongs.
        filter->setRAT(c.ramAtZero ? i + 1 : i, tabs.back().GetPointer());
    }
    filter->SetImageNames(std::vector<std::string>(c.names, "n"));
    filter->SetSQLStatement(c.script);
    EXPECT_NE(updateError(filter).find(c.error), std::string::npos);
    // Each script that is not empty would bring the sum to 0, so 60 shows that it never ran, and
    // the count of 1 that nothing stayed attached.
    for (SQLiteTable::Pointer& tab : tabs)
    {
        EXPECT_EQ(scalar(tab, "SELECT sum(v) FROM t;"), "60");
        EXPECT_EQ(scalar(tab, "SELECT count(*) FROM pragma_database_list;"), "1");
    }
}

// Each case breaks one condition and meets the others, so its message can be traced to a single
// check. RamTableAtZero, for example, gives two names for its two slots, so that the count of
// names is not what fails.
INSTANTIATE_TEST_SUITE_P(
    Refusals, SQLiteProcessorSetup,
    ::testing::Values(SetupCase{"EmptyScript", "", 1, false, 1, "SQL statement is empy!"},
                      SetupCase{"NoTable", "UPDATE t SET v = 0;", 0, false, 1, "No input table specified!"},
                      SetupCase{"RamTableAtZero", "UPDATE t SET v = 0;", 1, true, 2,
                                "Input 0 provides no SQLite table!"},
                      SetupCase{"TooFewNames", "UPDATE t SET v = 0;", 3, false, 2,
                                "Please provide a 'UserID' for each input layer/table"}),
    [](const ::testing::TestParamInfo<SetupCase>& info) { return std::string(info.param.name); });

TEST(SQLiteProcessorTables, SettingATableCutsTheListAfterIt)
{
    Processor::Pointer filter = Processor::New();
    SQLiteTable::Pointer a = SQLiteTable::New();
    SQLiteTable::Pointer b = SQLiteTable::New();
    // Setting slot 2 of an empty list leaves slots 0 and 1 as null entries.
    filter->setRAT(2, a.GetPointer());
    EXPECT_TRUE(filter->getRAT(0).IsNull());
    EXPECT_EQ(filter->getRAT(2).GetPointer(), a.GetPointer());
    // Setting a lower slot drops what lay above it, so several tables have to be set in ascending
    // order, as the tests above do.
    filter->setRAT(0, b.GetPointer());
    EXPECT_EQ(filter->getRAT(0).GetPointer(), b.GetPointer());
    EXPECT_TRUE(filter->getRAT(1).IsNull());
    EXPECT_TRUE(filter->getRAT(2).IsNull());
}

} // namespace
