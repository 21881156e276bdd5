/*
 * Checks how outside files become SQLite tables and how databases are combined. Text, dBase, shape
 * and spreadsheet files written into a temporary folder are imported into an .ovd database beside
 * them, and the tests look at the resulting table, the messages and the files left on disk. File
 * times decide whether an earlier import is used again or replaced. The remaining tests cover
 * in-memory copies, attached databases, joins across files and the loading of SQLite extensions.
 */
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>

#include <sqlite3.h>

#include "gdal_priv.h"
#include "ogrsf_frmts.h"

#include "nmTableTestSupport.h"
#include "otbSQLiteTable.h"

using otb::AttributeTable;
using otb::SQLiteTable;

namespace
{

// Reads the whole file as bytes, so two states of a database can be compared exactly. A file that
// cannot be opened gives an empty string.
std::string readFile(const std::string& name)
{
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Sets access and modification time to a whole second, which lets tests order files by age without
// waiting. A failed assertion here ends only this helper, not the calling test.
void setMTime(const std::string& name, time_t t)
{
    const struct timespec times[2] = {{t, 0}, {t, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, name.c_str(), times, 0), 0);
}

// Runs a query for a single integer and returns the first cell, or -1 if the query gives no row. A
// count is never negative, so -1 cannot be mistaken for one.
long long countWhere(SQLiteTable* t, const std::string& sql)
{
    std::vector<std::vector<AttributeTable::ColumnValue>> rows;
    EXPECT_TRUE(t->TableDataFetch(rows, {AttributeTable::ATTYPE_INT}, sql)) << t->getLastLogMsg();
    return rows.empty() ? -1 : rows[0][0].ival;
}

struct NameCase
{
    const char* name;
    std::vector<std::string> info;
};

class FilenameInfo : public ::testing::TestWithParam<NameCase>
{
};

TEST_P(FilenameInfo, SplitsFolderBaseAndLowerCaseExtension)
{
    EXPECT_EQ(SQLiteTable::GetFilenameInfo(GetParam().name), GetParam().info);
}

// Both slash kinds separate the folder, and only the last dot of the file name starts the
// extension: a.tar.gz splits into a.tar and .gz, and the dot in the folder run.2 is left alone.
// Names of in-memory databases and an empty name give an empty list rather than three empty parts.
INSTANTIATE_TEST_SUITE_P(
    Names, FilenameInfo,
    ::testing::Values(NameCase{"/data/Table.CSV", {"/data", "Table", ".csv"}},
                      NameCase{"C:\\d\\t.dbf", {"C:\\d", "t", ".dbf"}}, NameCase{"t.csv", {"", "t", ".csv"}},
                      NameCase{"/run.2/landuse", {"/run.2", "landuse", ""}},
                      NameCase{"/d/a.tar.gz", {"/d", "a.tar", ".gz"}}, NameCase{":memory:", {}},
                      NameCase{"file:x?mode=memory&cache=shared", {}}, NameCase{"", {}}));

class SQLiteTableImport : public nmtest::TempDirTest
{
protected:
    // The GDAL drivers must be registered before writeOgr looks one up by name; once per suite is
    // enough.
    static void SetUpTestSuite() { GDALAllRegister(); }

    std::string writeCsv(const std::string& name, const std::string& rows)
    {
        // The stream is a temporary that ends with the statement, so the file is flushed and
        // closed before its name is returned.
        std::ofstream(path(name)) << "id,name,val\n" << rows;
        return path(name);
    }

    /** A dBase table (and with \a points a shapefile) written through OGR. */
    std::string writeOgr(const std::string& base, bool points)
    {
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("ESRI Shapefile");
        // The size and band count are zero because the dataset holds vector data only.
        GDALDataset* ds = drv->Create(path(base + ".shp").c_str(), 0, 0, 0, GDT_Unknown, nullptr);
        EXPECT_NE(ds, nullptr);
        OGRLayer* layer = ds->CreateLayer(base.c_str(), nullptr, points ? wkbPoint : wkbNone, nullptr);
        OGRFieldDefn code("code", OFTInteger);
        OGRFieldDefn label("label", OFTString);
        layer->CreateField(&code);
        layer->CreateField(&label);
        // Writes three records: codes 11, 22 and 33 with labels L1, L2 and L3.
        for (int i = 1; i <= 3; ++i)
        {
            OGRFeature* f = OGRFeature::CreateFeature(layer->GetLayerDefn());
            f->SetField("code", i * 11);
            f->SetField("label", ("L" + std::to_string(i)).c_str());
            if (points)
            {
                OGRPoint pt(i, 2.0 * i);
                f->SetGeometry(&pt);
            }
            EXPECT_EQ(layer->CreateFeature(f), OGRERR_NONE);
            // The layer stores the feature's content but does not take the object over, so it is
            // freed here.
            OGRFeature::DestroyFeature(f);
        }
        // Closing writes out the pending data; an import before that could see an incomplete file.
        GDALClose(ds);
        return path(base + (points ? ".shp" : ".dbf"));
    }
};

// The quoted field with a comma and the one with an apostrophe must arrive as single values. The
// id and val columns get their number types from the content.
TEST_F(SQLiteTableImport, DelimitedTextBecomesATableNamedAfterTheFile)
{
    const std::string csv = writeCsv("t.csv", "1,a,1.5\n2,\"b, c\",2.5\n3,it's,3.5\n");
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1)) << t->getLastLogMsg();
    EXPECT_EQ(t->GetTableName(), "t");
    EXPECT_EQ(t->GetDbFileName(), path("t.ovd"));
    EXPECT_EQ(t->GetNumRows(), 3);
    ASSERT_GE(t->ColumnExists("name"), 0);
    EXPECT_EQ(t->GetColumnType(t->ColumnExists("id")), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(t->GetColumnType(t->ColumnExists("val")), AttributeTable::ATTYPE_DOUBLE);
    // The import leaves no helper table of this name in the database.
    EXPECT_FALSE(t->FindTable("vt_t"));
    std::string bc = "b, c";
    const long long row = t->GetRowIdx("name", &bc);
    EXPECT_DOUBLE_EQ(t->GetDblValue("val", row), 2.5);
    std::string its = "it's";
    EXPECT_GE(t->GetRowIdx("name", &its), 0);
}

// One kind of quote in a file name can be handled, for text and dBase files alike. A name with
// both kinds is refused with a message that says so.
TEST_F(SQLiteTableImport, FileNamesWithQuotesImport)
{
    struct Case
    {
        const char* base;
        bool dbf;
        const char* refusal;
    };
    const Case cases[] = {
        {"it's", false, nullptr},
        {"say \"hi\"", false, nullptr},
        {"farmer's", true, nullptr},
        {"it's \"hi\"", false, "its name holds both ' and \"!"},
    };
    for (const Case& c : cases)
    {
        const std::string file = c.dbf ? writeOgr(c.base, false) : writeCsv(std::string(c.base) + ".csv", "1,a,1.5\n2,b,2.5\n3,c,3.5\n");
        SQLiteTable::Pointer t = SQLiteTable::New();
        if (c.refusal != nullptr)
        {
            EXPECT_FALSE(t->CreateFromVirtual(file, "UTF-8", -1)) << c.base;
            EXPECT_NE(t->getLastLogMsg().find(c.refusal), std::string::npos) << t->getLastLogMsg();
            continue;
        }
        ASSERT_TRUE(t->CreateFromVirtual(file, "UTF-8", -1)) << c.base << ": " << t->getLastLogMsg();
        EXPECT_EQ(t->GetTableName(), c.base);
        EXPECT_EQ(t->GetNumRows(), 3) << c.base;
    }
}

// The source is compared with the database by modification time. The second import finds the
// database 50 seconds newer and keeps its one row, although the text file has two by then. Once
// the source is the newer one, its table is built anew with two rows, while t_1 in the same file
// stays untouched.
TEST_F(SQLiteTableImport, CurrentImportIsReusedAndANewerSourceReplacesOnlyItsTable)
{
    const std::string csv = writeCsv("t.csv", "1,a,1.5\n");
    {
        // The inner scope lets go of the first table object before the files are changed and
        // opened again.
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1));
        // another table in the same database, as an image's attribute table would be
        ASSERT_TRUE(t->SqlExec("CREATE TABLE t_1 (rowidx INTEGER PRIMARY KEY); INSERT INTO t_1 VALUES (5);"));
    }
    const time_t now = time(nullptr);
    writeCsv("t.csv", "1,a,1.5\n2,b,2.5\n");
    setMTime(csv, now - 100);
    setMTime(path("t.ovd"), now - 50);
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1));
        EXPECT_EQ(t->GetNumRows(), 1);
    }
    setMTime(csv, now);
    setMTime(path("t.ovd"), now - 50);
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1)) << t->getLastLogMsg();
    EXPECT_EQ(t->GetNumRows(), 2);
    EXPECT_TRUE(t->FindTable("t_1"));
    EXPECT_EQ(countWhere(t, "SELECT rowidx FROM t_1;"), 5);
}

// An outdated import that cannot be replaced (a database opened read-only) says so in the
// import's own words, and the earlier table stays.
TEST_F(SQLiteTableImport, AnOutdatedImportThatCannotBeReplacedIsNamed)
{
    const std::string csv = writeCsv("t.csv", "1,a,1.5\n");
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1));
    }
    writeCsv("t.csv", "1,a,1.5\n2,b,2.5\n");
    // The text file was written just now, so dating the database 50 seconds back is enough to make
    // it outdated.
    setMTime(path("t.ovd"), time(nullptr) - 50);
    SQLiteTable::Pointer t = SQLiteTable::New();
    t->SetOpenReadOnly(true);
    EXPECT_FALSE(t->CreateFromVirtual(csv, "UTF-8", -1));
    EXPECT_EQ(t->getLastLogMsg(), "SQLiteTable::deleteOldOVD() - ERROR: Failed deleting old '" + path("t.ovd") + "'!");
    EXPECT_EQ(countWhere(t, "SELECT count(*) FROM t;"), 1);
}

// The source is newer but empty, so the import fails. The old table must not be given up before
// the new one is complete; its one row is still there afterwards.
TEST_F(SQLiteTableImport, FailedReimportKeepsTheEarlierTable)
{
    const std::string csv = writeCsv("t.csv", "1,a,1.5\n");
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->CreateFromVirtual(csv, "UTF-8", -1));
    }
    std::ofstream(csv) << "";
    setMTime(path("t.ovd"), time(nullptr) - 50);
    SQLiteTable::Pointer t = SQLiteTable::New();
    EXPECT_FALSE(t->CreateFromVirtual(csv, "UTF-8", -1));
    EXPECT_TRUE(t->FindTable("t"));
    EXPECT_EQ(countWhere(t, "SELECT count(*) FROM t;"), 1);
}

// Joins n numbered copies of an item: repeated("c", 3, ",") gives c0,c1,c2, and an empty item
// leaves the bare numbers.
std::string repeated(const std::string& item, int n, const std::string& sep)
{
    std::string text;
    for (int i = 0; i < n; ++i)
    {
        text += (i > 0 ? sep : "") + item + std::to_string(i);
    }
    return text;
}

// A text file that must be refused, the reason expected in the message and a label that serves as
// test name.
struct HostileTextCase
{
    const char* label;
    std::string text;
    const char* reason;
};

// GoogleTest finds this function through the argument's namespace and prints the label in place of
// texts that run to thousands of bytes.
void PrintTo(const HostileTextCase& c, std::ostream* os)
{
    *os << c.label;
}

class SQLiteTableHostileText : public SQLiteTableImport, public ::testing::WithParamInterface<HostileTextCase>
{
};

// SpatiaLite's text reader overruns its buffers on these; they are refused before it sees them
TEST_P(SQLiteTableHostileText, IsRefusedWithItsReasonAndLeavesNoDatabase)
{
    const HostileTextCase& c = GetParam();
    // Binary mode keeps the line ends as given, which matters for the case with \r\n.
    std::ofstream(path("h.csv"), std::ios::binary) << c.text;
    SQLiteTable::Pointer t = SQLiteTable::New();
    EXPECT_FALSE(t->CreateFromVirtual(path("h.csv"), "UTF-8", -1));
    EXPECT_EQ(t->getLastLogMsg(), "Cannot import '" + path("h.csv") + "': " + c.reason + "!");
    EXPECT_FALSE(nmtest::fileExists(path("h.ovd")));
}

// The cases step just over a limit or end a number with its sign, and the reason counts lines and
// columns from 1. In longHeader the 400 names have 101 to 103 bytes, so neither the name nor the
// column limit applies, but the line comes to 41489 bytes and passes 32768. The quoted name shows
// that quotes do not hide the length.
INSTANTIATE_TEST_SUITE_P(
    Forms, SQLiteTableHostileText,
    ::testing::Values(
        HostileTextCase{"minusRow", "a,b\n1,2\n-\n", "line 3, column 1 holds '-', a number with its sign at the end"},
        HostileTextCase{"plusCell", "a,b\r\n1,+\r\n", "line 2, column 2 holds '+', a number with its sign at the end"},
        HostileTextCase{"trailingSign", "a,b\n\"x,y\",12.5-\n", "line 2, column 2 holds '12.5-', a number with its sign at the end"},
        HostileTextCase{"longName", std::string(4001, 'n') + ",b\n1,2\n", "the name of column 1 is longer than 4000 bytes"},
        HostileTextCase{"quotedLongName", "a,\"" + std::string(4001, 'q') + "\"\n1,2\n",
                        "the name of column 2 is longer than 4000 bytes"},
        HostileTextCase{"manyColumns", repeated("c", 2000, ",") + "\n1\n", "it has more than 1999 columns"},
        HostileTextCase{"longHeader", repeated(std::string(100, 'w'), 400, ",") + "\n1\n",
                        "its header line is longer than 32768 bytes"}),
    [](const ::testing::TestParamInfo<HostileTextCase>& info) { return std::string(info.param.label); });

// The counterpart of the refused texts: values exactly at a limit and harmless signs must import.
// The first name has 4000 bytes, and the second file has 1999 columns.
TEST_F(SQLiteTableImport, SignsTheReaderTakesAndTheLimitsThemselvesImport)
{
    // quoted, the sign is text; a sign before the digits, or among letters, is no trailing sign
    std::ofstream(path("s.csv"), std::ios::binary)
        << std::string(4000, 'n') << ",b,c\n1,\"-\",-1\n2,a-,1-2\n3,\"\"\"x\"\"\",\n";
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_TRUE(t->CreateFromVirtual(path("s.csv"), "UTF-8", -1)) << t->getLastLogMsg();
    EXPECT_EQ(t->GetNumRows(), 3);
    std::string minus = "-";
    EXPECT_EQ(t->GetRowIdx("b", &minus), 0);
    EXPECT_EQ(t->GetIntValue("c", 0), -1);
    EXPECT_EQ(t->GetStrValue("c", 1), "1-2");
    // Doubled quotes inside a quoted field stand for one quote, so the text keeps a pair around x.
    EXPECT_EQ(t->GetStrValue("b", 2), "\"x\"");

    // The header runs from c0 to c1998 and the data row from 0 to 1998, so the last column holds
    // its own number and shows that none was lost or shifted.
    std::ofstream(path("w.csv"), std::ios::binary) << repeated("c", 1999, ",") << "\n" << repeated("", 1999, ",") << "\n";
    SQLiteTable::Pointer wide = SQLiteTable::New();
    ASSERT_TRUE(wide->CreateFromVirtual(path("w.csv"), "UTF-8", -1)) << wide->getLastLogMsg();
    EXPECT_GE(wide->ColumnExists("c1998"), 0);
    EXPECT_EQ(wide->GetIntValue("c1998", 0), 1998);
}

// A missing file is reported before a database is created, with the same message for the three
// formats.
TEST_F(SQLiteTableImport, AMissingSourceLeavesNoDatabase)
{
    for (const char* name : {"none.csv", "none.dbf", "none.shp"})
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        EXPECT_FALSE(t->CreateFromVirtual(path(name), "UTF-8", -1));
        EXPECT_EQ(t->getLastLogMsg(), "Cannot open '" + path(name) + "': No such file or directory!");
        EXPECT_FALSE(nmtest::fileExists(path("none.ovd"))) << name;
    }
}

TEST_F(SQLiteTableImport, UnsupportedFormatsAreRefusedWithoutADatabase)
{
    std::ofstream(path("book.xlsx")) << "x";
    SQLiteTable::Pointer t = SQLiteTable::New();
    EXPECT_FALSE(t->CreateFromVirtual(path("book.xlsx"), "UTF-8", -1));
    EXPECT_EQ(t->getLastLogMsg(), "File format not supported!");
    EXPECT_FALSE(nmtest::fileExists(path("book.ovd")));
}

// The file has the right extension but no workbook content. The import therefore gets as far as
// creating the virtual table and fails there, unlike .xlsx, which is turned down as a format.
TEST_F(SQLiteTableImport, SpreadsheetsGoThroughTheSpreadsheetModule)
{
    std::ofstream(path("book.xls")) << "not a workbook";
    SQLiteTable::Pointer t = SQLiteTable::New();
    EXPECT_FALSE(t->CreateFromVirtual(path("book.xls"), "UTF-8", -1));
    EXPECT_EQ(t->getLastLogMsg(), "Creating virtual table from book.xls failed!");
    // the failed first import leaves no database behind
    EXPECT_FALSE(nmtest::fileExists(path("book.ovd")));
    SQLiteTable::Pointer other = SQLiteTable::New();
    ASSERT_TRUE(other->SetDbFileName(path("other.ovd")) && other->openConnection());
    // Asks SQLite itself whether the module is registered on an opened connection.
    EXPECT_EQ(countWhere(other, "SELECT count(*) FROM pragma_module_list WHERE name = 'VirtualXL';"), 1);
}

// The dBase file has attributes only, while the shapefile also brings a geometry column. Both are
// looked up by content: code 22 belongs to L2 and code 33 to L3.
TEST_F(SQLiteTableImport, DbaseAndShapefilesAreImported)
{
    const std::string dbf = writeOgr("codes", false);
    SQLiteTable::Pointer d = SQLiteTable::New();
    ASSERT_TRUE(d->CreateFromVirtual(dbf, "UTF-8", -1)) << d->getLastLogMsg();
    EXPECT_EQ(d->GetTableName(), "codes");
    EXPECT_EQ(d->GetNumRows(), 3);
    long long code = 22;
    EXPECT_EQ(d->GetStrValue("label", d->GetRowIdx("code", &code)), "L2");

    const std::string shp = writeOgr("pts", true);
    SQLiteTable::Pointer s = SQLiteTable::New();
    ASSERT_TRUE(s->CreateFromVirtual(shp, "UTF-8", -1)) << s->getLastLogMsg();
    EXPECT_EQ(s->GetNumRows(), 3);
    EXPECT_GE(s->ColumnExists("geometry"), 0);
    EXPECT_EQ(countWhere(s, "SELECT count(*) FROM pts WHERE code = 33 AND label = 'L3';"), 1);
}

// With an empty table name the choice falls on b_x in b.ovd, whose name starts with that of the
// file, although a was created first. In c.ovd the table named after the file has been dropped,
// and a is taken.
TEST_F(SQLiteTableImport, InMemoryCopyPicksTheTableAndLeavesTheSourceAlone)
{
    {
        SQLiteTable::Pointer t = SQLiteTable::New();
        ASSERT_TRUE(t->SetDbFileName(path("b.ovd")));
        ASSERT_TRUE(t->openConnection());
        ASSERT_TRUE(t->SqlExec("CREATE TABLE a (rowidx INTEGER PRIMARY KEY); CREATE TABLE b_x (rowidx INTEGER "
                               "PRIMARY KEY, v INTEGER); INSERT INTO b_x VALUES (0, 1), (1, 2);"));
    }
    // Taken before the copy is changed, so the comparison further down shows that the write of 99
    // stayed in memory.
    const std::string before = readFile(path("b.ovd"));
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_TRUE(t->openAsInMemDb(path("b.ovd"), ""));
    EXPECT_EQ(t->GetTableName(), "b_x");
    EXPECT_EQ(t->GetDbFileName(), ":memory:");
    EXPECT_EQ(t->GetNumRows(), 2);
    t->SetValue("v", 1, 99LL);
    EXPECT_EQ(t->GetIntValue("v", 1), 99);
    t->CloseTable();
    EXPECT_EQ(readFile(path("b.ovd")), before);

    SQLiteTable::Pointer other = SQLiteTable::New();
    ASSERT_TRUE(other->openAsInMemDb(path("b.ovd"), "a"));
    EXPECT_EQ(other->GetTableName(), "a");
    {
        SQLiteTable::Pointer c = SQLiteTable::New();
        ASSERT_EQ(c->CreateTable(path("c.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
        ASSERT_TRUE(c->SqlExec("CREATE TABLE a (x);"));
        ASSERT_TRUE(c->DropTable("c"));
    }
    // The same object opens a second file, so the earlier in-memory database has to give way to
    // the new one.
    ASSERT_TRUE(other->openAsInMemDb(path("c.ovd"), ""));
    EXPECT_EQ(other->GetTableName(), "a");

    SQLiteTable::Pointer none = SQLiteTable::New();
    EXPECT_FALSE(none->openAsInMemDb("", ""));
    EXPECT_EQ(none->getLastLogMsg(), "The provided filename is empty!");
    // SQLite takes a file of zero bytes as an empty database, so opening succeeds and the table
    // has no columns.
    std::ofstream(path("empty.ovd")) << "";
    EXPECT_TRUE(none->openAsInMemDb(path("empty.ovd"), ""));
    EXPECT_EQ(none->GetNumCols(), 0);
}

// File and schema name contain quotes and must still reach SQLite unchanged. In the checking
// queries a double quote is doubled inside an identifier and an apostrophe inside a text literal.
TEST_F(SQLiteTableImport, AttachTakesTheFileNameAsAValue)
{
    const std::string odd = path("it's \"odd\".ovd");
    {
        SQLiteTable::Pointer o = SQLiteTable::New();
        ASSERT_EQ(o->CreateTable(odd, ""), SQLiteTable::ATCREATE_CREATED);
    }
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable(path("main.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
    ASSERT_TRUE(t->AttachDatabase(odd, "o\"x")) << t->getLastLogMsg();
    EXPECT_EQ(countWhere(t, "SELECT count(*) FROM pragma_database_list WHERE name = 'o\"x';"), 1);
    EXPECT_EQ(countWhere(t, "SELECT count(*) FROM \"o\"\"x\".sqlite_master WHERE name = 'it''s \"odd\"';"), 1);
    EXPECT_TRUE(t->DetachDatabase("o\"x"));
    EXPECT_EQ(countWhere(t, "SELECT count(*) FROM pragma_database_list WHERE name = 'o\"x';"), 0);
    // SQLite creates a missing file when attaching, but not a missing folder, so this fails.
    EXPECT_FALSE(t->AttachDatabase(path("nofolder/x.ovd"), "n"));
}

// Provides a target table with the keys 10, 20 and 30 in rows 0 to 2, to which the tests join
// further columns.
class SQLiteTableJoin : public nmtest::TempDirTest
{
protected:
    void SetUp() override
    {
        nmtest::TempDirTest::SetUp();
        mTarget = SQLiteTable::New();
        ASSERT_EQ(mTarget->CreateTable(path("target.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
        ASSERT_TRUE(mTarget->AddColumn("k", AttributeTable::ATTYPE_INT));
        ASSERT_TRUE(mTarget->SqlExec("INSERT INTO target VALUES (0, 10), (1, 20), (2, 30);"));
    }

    SQLiteTable::Pointer mTarget;
};

// The join keeps all target rows: 10 and 30 find a partner, and 20 gets NULL in w. The listed key
// k adds no second column, so the result has rowidx, k and w, and x is left out because it was not
// asked for.
TEST_F(SQLiteTableJoin, ColumnsOfATableInAnotherFileAreJoinedAndTheFileDetached)
{
    {
        SQLiteTable::Pointer s = SQLiteTable::New();
        ASSERT_TRUE(s->SetDbFileName(path("src.ovd")));
        ASSERT_TRUE(s->openConnection());
        ASSERT_TRUE(s->SqlExec("CREATE TABLE src (k INTEGER, w REAL, x TEXT); "
                               "INSERT INTO src VALUES (10, 1.5, 'a'), (30, 3.5, 'c');"));
    }
    ASSERT_TRUE(mTarget->JoinAttributes("target", "k", path("src.ovd"), "src", "k", {"k", "w"}));
    EXPECT_EQ(mTarget->GetNumCols(), 3);
    EXPECT_EQ(mTarget->ColumnExists("x"), -1);
    EXPECT_DOUBLE_EQ(mTarget->GetDblValue("w", 2), 3.5);
    EXPECT_EQ(mTarget->GetColumnType(mTarget->ColumnExists("w")), AttributeTable::ATTYPE_DOUBLE);
    EXPECT_EQ(mTarget->GetStrValue("w", 1), "NULL");
    // The schemas main and temp belong to the connection itself; any other name would be a source
    // file still attached.
    EXPECT_EQ(countWhere(mTarget, "SELECT count(*) FROM pragma_database_list WHERE name NOT IN ('main', 'temp');"),
              0);
    // the temporary join table remains until the connection closes
    EXPECT_EQ(countWhere(mTarget, "SELECT count(*) FROM temp.sqlite_master WHERE type = 'table';"), 1);
    // Closing ends the connection and with it the temporary table, so the reopened database holds
    // the joined target alone.
    mTarget->CloseTable(false);
    ASSERT_TRUE(mTarget->openConnection());
    EXPECT_EQ(countWhere(mTarget, "SELECT count(*) FROM temp.sqlite_master;"), 0);
    EXPECT_EQ(countWhere(mTarget, "SELECT count(*) FROM main.sqlite_master WHERE type = 'table';"), 1);
}

// An empty file name means that the source table is in the target's own database. The log is
// searched to show that no attaching was tried.
TEST_F(SQLiteTableJoin, SourceInTheSameDatabaseNeedsNoAttachment)
{
    ASSERT_TRUE(mTarget->SqlExec("CREATE TABLE codes (k INTEGER, label TEXT); INSERT INTO codes VALUES (20, 'two');"));
    nmtest::LogCollector log;
    log.observe(mTarget);
    ASSERT_TRUE(mTarget->JoinAttributes("target", "k", "", "codes", "k", {"label"}));
    EXPECT_EQ(mTarget->GetStrValue("label", 1), "two");
    EXPECT_EQ(mTarget->GetNumRows(), 3);
    for (const std::string& m : log.mMsgs)
    {
        EXPECT_EQ(m.find("attach"), std::string::npos) << m;
    }
}

// The join must fail before the target is altered: its rows and values are the same as after the
// set-up.
TEST_F(SQLiteTableJoin, FailedJoinKeepsTheTarget)
{
    nmtest::LogCollector log;
    log.observe(mTarget);
    EXPECT_FALSE(mTarget->JoinAttributes("target", "k", path("none.ovd"), "nosuch", "k", {"w"}));
    EXPECT_FALSE(log.mMsgs.empty());
    EXPECT_EQ(mTarget->GetNumRows(), 3);
    EXPECT_EQ(mTarget->GetIntValue("k", 2), 30);
}

// The table does not switch extension loading on: it loads only on a connection on which it is
// enabled (SpatiaLite's set-up enables it), and SQL text never loads one.
TEST_F(SQLiteTableImport, ExtensionsLoadOnlyWhereLoadingIsEnabled)
{
    SQLiteTable::Pointer t = SQLiteTable::New();
    ASSERT_EQ(t->CreateTable(path("e.ovd"), ""), SQLiteTable::ATCREATE_CREATED);
    nmtest::LogCollector log;
    log.observe(t);
    struct LoadCase
    {
        int enabled;
        std::string message;
    };
    // With loading enabled the attempt gets as far as the file system. SQLite tries the name as
    // given and then with the platform's ending added, and the error names the last try, hence the
    // doubled .so.
    const std::vector<LoadCase> cases = {
        {0, "SQLiteTable: not authorized"},
        {1, "SQLiteTable: " + path("nolib.so") + ".so: cannot open shared object file: No such file or directory"}};
    for (const LoadCase& c : cases)
    {
        int now = -1;
        // This setting governs the C interface only and leaves the SQL function load_extension
        // switched off. SQLite writes the resulting state to now, which confirms that the switch
        // took effect.
        ASSERT_EQ(sqlite3_db_config(t->GetDbConnection(), SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, c.enabled, &now),
                  SQLITE_OK);
        ASSERT_EQ(now, c.enabled);
        // The collector keeps messages across the loop, so it is emptied to count those of this
        // attempt alone.
        log.mMsgs.clear();
        log.mTypes.clear();
        EXPECT_FALSE(t->loadExtension(path("nolib.so"), ""));
        ASSERT_EQ(log.mMsgs.size(), 1u);
        EXPECT_EQ(log.mTypes[0], itk::NMLogEvent::NM_LOG_ERROR);
        EXPECT_EQ(log.mMsgs[0], c.message);
        // Refused in both passes, even when the C interface may load.
        EXPECT_FALSE(t->SqlExec("SELECT load_extension('" + path("nolib.so") + "');"));
        EXPECT_EQ(t->getLastLogMsg(), "not authorized");
    }
}

} // namespace
