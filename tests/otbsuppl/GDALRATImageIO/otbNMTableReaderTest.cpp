/*
 * Checks NMTableReader, which opens, imports or creates an SQLite table from a file name, an
 * optional table name and a create flag. The fixture connects a log collector to a new reader for
 * each test, because an empty file name raises an exception while the other failures tested here
 * are sent as events. Tests that run the reader several times rely on the settings staying in
 * place between runs, and look at the last event where earlier ones may still be in the log.
 */
#include <fstream>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <sqlite3.h>

#include "nmTableTestSupport.h"
#include "otbNMTableReader.h"

using otb::AttributeTable;
using otb::NMTableReader;
using otb::SQLiteTable;

namespace
{

class NMTableReaderTest : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        mReader = NMTableReader::New();
        mLog.observe(mReader);
    }

    // The table belongs to the reader. The result is null if there is no output or if it is not an
    // SQLite table.
    SQLiteTable* table() { return dynamic_cast<SQLiteTable*>(mReader->GetOutput(0)); }

    /** A table database db.ovd holding table "zones" with three rows. */
    void makeDatabase()
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->SetDbFileName(path("db.ovd")));
        ASSERT_TRUE(t->openConnection());
        ASSERT_TRUE(t->SqlExec("CREATE TABLE zones (id INTEGER PRIMARY KEY, code INTEGER); "
                               "INSERT INTO zones VALUES (1, 7), (2, 8), (3, 9);"));
    }

    NMTableReader::Pointer mReader;
    nmtest::LogCollector mLog;
};

TEST_F(NMTableReaderTest, EmptyFileNameIsTheOnlyException)
{
    // Even with leave to create a table, an empty name must raise the exception, as there is
    // nothing to name the new file after.
    mReader->SetCreateTable(true);
    try
    {
        mReader->Update();
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        const std::string desc = e.GetDescription();
        // Searching backwards from position 0 tests whether the text starts with this prefix. What
        // follows the bracket differs from run to run, so only the start and the end of the
        // message are compared.
        EXPECT_EQ(desc.rfind("itk::ERROR: NMTableReader(", 0), 0u) << desc;
        EXPECT_NE(desc.find("): No filename specified!"), std::string::npos) << desc;
    }
    EXPECT_TRUE(mLog.mMsgs.empty());
}

TEST_F(NMTableReaderTest, MissingFilesAndFoldersAreErrorEvents)
{
    // a file that is not there, and one below a file taken for a folder: the system's text on
    // standard error, the does-not-exist message as the error event
    std::ofstream(path("plain.csv")) << "a\n1\n";
    struct MissingCase
    {
        std::string file;
        const char* systemText;
    };
    // In the second case "plain.csv" is an ordinary file used as if it were a folder, so the
    // system gives another reason, while the event sent is the same.
    const std::vector<MissingCase> cases = {{path("missing.ovd"), "No such file or directory"},
                                            {path("plain.csv") + "/t.ovd", "Not a directory"}};
    for (const MissingCase& c : cases)
    {
        // Emptied for each case, so that the count of one below refers to this run alone.
        mLog.mMsgs.clear();
        mLog.mTypes.clear();
        mReader->SetFileName(c.file);
        ::testing::internal::CaptureStderr();
        mReader->Update();
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), c.file + ": " + c.systemText + "\n");
        ASSERT_EQ(mLog.mMsgs.size(), 1u) << c.file;
        EXPECT_EQ(mLog.mTypes[0], itk::NMLogEvent::NM_LOG_ERROR);
        EXPECT_EQ(mLog.mMsgs[0], "File '" + c.file + "' does not exist!");
    }

    // a folder is no file: nothing on standard error
    mReader->SetFileName(mDir);
    ::testing::internal::CaptureStderr();
    mReader->Update();
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(mLog.mMsgs.back(), "'" + mDir + "' is not a file!");
}

TEST_F(NMTableReaderTest, TableOfADatabaseIsOpenedAndItsProvenanceSent)
{
    makeDatabase();
    mReader->SetFileName(path("db.ovd"));
    mReader->SetTableName("zones");
    mReader->Update();
    SQLiteTable* t = table();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetNumRows(), 3);
    // The 2 is the value of the primary key, not a position: the row with id 2 has code 8, while
    // the row at position 2, counted from 0, would give 9.
    EXPECT_EQ(t->GetIntValue("code", 2), 8);
    ASSERT_EQ(mLog.mTypes.size(), 2u);
    EXPECT_EQ(mLog.mTypes[0], itk::NMLogEvent::NM_LOG_PROVN);
    EXPECT_EQ(mLog.mProvTypes[0], itk::NMLogEvent::NM_PROV_ENTITY);
    EXPECT_EQ(mLog.mArgs[0], std::vector<std::string>{"db:zones"});
    EXPECT_EQ(mLog.mAttrs[0], (std::vector<std::string>{"db:DbFileName=\"" + path("db.ovd") + "\"",
                                                        "db:TableName=\"zones\""}));
    EXPECT_EQ(mLog.mProvTypes[1], itk::NMLogEvent::NM_PROV_USAGE);
    EXPECT_EQ(mLog.mArgs[1], std::vector<std::string>{"db:zones"});
    EXPECT_TRUE(mLog.mAttrs[1].empty());

    // unchanged settings do not run the reader again
    mReader->Update();
    EXPECT_EQ(mLog.mTypes.size(), 2u);
}

TEST_F(NMTableReaderTest, MissingTableInAnExistingDatabaseIsReported)
{
    makeDatabase();
    mReader->SetFileName(path("db.ovd"));
    // Differs from "zones" only in its capital letter. The reader compares names exactly, although
    // SQLite itself ignores case in table names.
    mReader->SetTableName("Zones");
    mReader->Update();
    ASSERT_EQ(mLog.mMsgs.size(), 1u);
    EXPECT_EQ(mLog.mMsgs[0],
              "Failed reading table data! Double check FileName and TableName! Couldn't find table 'Zones' in the database!");
}

TEST_F(NMTableReaderTest, ADatabaseLockedByAnotherProgramIsNamedAsTheCause)
{
    makeDatabase();
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path("db.ovd").c_str(), &other), SQLITE_OK);
    // The open exclusive transaction keeps other connections from reading the database until the
    // rollback below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE zones SET code = 1;", nullptr, nullptr, nullptr), SQLITE_OK);
    mReader->SetFileName(path("db.ovd"));
    mReader->SetTableName("zones");
    mReader->Update();
    // The lock is released and the connection closed before the checks, since a failed ASSERT
    // would leave the test at once and skip the clean-up.
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    ASSERT_FALSE(mLog.mMsgs.empty());
    EXPECT_EQ(mLog.mTypes.back(), itk::NMLogEvent::NM_LOG_ERROR);
    EXPECT_NE(mLog.mMsgs.back().find("database is locked"), std::string::npos) << mLog.mMsgs.back();
}

TEST_F(NMTableReaderTest, RowIdColumnNameIsPersistent)
{
    makeDatabase();
    mReader->SetFileName(path("db.ovd"));
    mReader->SetTableName("zones");
    mReader->SetRowIdColname("code");
    mReader->Update();
    EXPECT_EQ(table()->GetPrimaryKey(), "code");
    // With "code" as the key, 9 is looked up in that column and finds the row (3, 9), whose id is
    // 3. With the declared key "id" there would be no row 9.
    EXPECT_EQ(table()->GetIntValue("id", 9), 3);
}

TEST_F(NMTableReaderTest, FlatFileWithoutTableNameIsImported)
{
    std::ofstream(path("landuse.csv")) << "code,name\n1,forest\n2,water\n";
    mReader->SetFileName(path("landuse.csv"));
    mReader->Update();
    EXPECT_EQ(table()->GetTableName(), "landuse");
    EXPECT_EQ(table()->GetNumRows(), 2);
    ASSERT_EQ(mLog.mArgs.size(), 2u);
    EXPECT_EQ(mLog.mArgs[0], std::vector<std::string>{"db:landuse"});
    // The rows went into a new database beside the text file, "landuse.ovd". Both it and the table
    // take their name from the file, and the events name the database and not the CSV.
    EXPECT_EQ(mLog.mAttrs[0][0], "db:DbFileName=\"" + path("landuse.ovd") + "\"");

    // The file exists, so it passes the check for missing files and fails only when it is to be
    // read as a table.
    std::ofstream(path("notes.doc")) << "x";
    mReader->SetFileName(path("notes.doc"));
    mReader->Update();
    EXPECT_EQ(mLog.mMsgs.back(), "Failed reading table '" + path("notes.doc") + "'! Double check FileName!");
}

TEST_F(NMTableReaderTest, MissingFileIsCreatedOnRequestAndNamedInProvenance)
{
    mReader->SetFileName(path("new.ovd"));
    mReader->SetCreateTable(true);
    mReader->Update();
    struct stat st;
    EXPECT_EQ(stat(path("new.ovd").c_str(), &st), 0);
    EXPECT_EQ(table()->GetTableName(), "new");
    ASSERT_EQ(mLog.mProvTypes.size(), 2u);
    // A table made by the reader is announced as generated and then described as an entity; a
    // table that was already there is described first and then announced as used.
    EXPECT_EQ(mLog.mProvTypes[0], itk::NMLogEvent::NM_PROV_GENERATION);
    EXPECT_EQ(mLog.mArgs[0], std::vector<std::string>{"db:new"});
    EXPECT_EQ(mLog.mProvTypes[1], itk::NMLogEvent::NM_PROV_ENTITY);
    EXPECT_EQ(mLog.mAttrs[1][1], "db:TableName=\"new\"");

    // The create flag is still on, but SQLite does not make the folder that is missing here, so
    // the creation fails with an event.
    mReader->SetFileName(path("nofolder/x.ovd"));
    mReader->Update();
    EXPECT_EQ(mLog.mMsgs.back(), "Failed creating table '" + path("nofolder/x.ovd") + "'!");
}

TEST_F(NMTableReaderTest, SettersMarkModifiedOnlyOnChange)
{
    mReader->SetFileName("a.ovd");
    const unsigned long m = mReader->GetMTime();
    // Each of these calls sets the value the reader already holds, so none may change the time
    // stamp; otherwise the next Update would open the table again for nothing.
    mReader->SetFileName("a.ovd");
    mReader->SetTableName("");
    mReader->SetCreateTable(false);
    mReader->SetRowIdColname("");
    EXPECT_EQ(mReader->GetMTime(), m);
    mReader->SetTableName("t");
    EXPECT_GT(mReader->GetMTime(), m);
    // The reader has one output, and the index makes no difference.
    EXPECT_EQ(mReader->GetOutput(3), mReader->GetOutput(0));
}

TEST_F(NMTableReaderTest, NewSettingsOpenTheNewFile)
{
    makeDatabase();
    mReader->SetFileName(path("db.ovd"));
    mReader->SetTableName("zones");
    mReader->Update();
    mReader->SetFileName(path("other.ovd"));
    // Without this the reader would look for "zones" in the new file. An empty name lets it name
    // the table after the file, "other".
    mReader->SetTableName("");
    // "other.ovd" does not exist yet, so it must be created to be opened.
    mReader->SetCreateTable(true);
    mReader->Update();
    EXPECT_EQ(table()->GetDbFileName(), path("other.ovd"));
    EXPECT_EQ(table()->GetTableName(), "other");
}

} // namespace
