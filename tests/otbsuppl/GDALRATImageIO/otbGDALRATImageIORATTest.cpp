/*
 * Checks how raster attribute tables travel between GDAL images, in-memory tables and SQLite
 * databases through GDALRATImageIO. The fixture builds small HFA images and source tables whose
 * cells are computed from row, column or key, so that a test can tell from a value where it came
 * from. A typical test closes its image, reads or writes a table through an image IO, then looks
 * at the result through GDAL itself, the gdalinfo program or a second read. Warnings are part of
 * what is tested, so a log collector has to observe the IO before the call that logs. The
 * parameterised tests at the end write tables keyed by pixel value and compare rows in GDAL, in
 * memory and in SQLite.
 */
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <tuple>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "cpl_conv.h"
#include "nmGDALTestSupport.h"
#include "otbGDALRATImageIO.h"
#include "otbRAMTable.h"
#include "otbSQLiteTable.h"

using nmtest::DatasetPtr;
using otb::AttributeTable;
using otb::GDALRATImageIO;

namespace
{

struct RATColumn
{
    const char* name;
    GDALRATFieldType type;
};

/** Sets a table of \a rows rows on \a band; cell (r, c) holds r * 10 + c, as text "t<r>". */
void setRAT(GDALDataset* ds, int band, const std::vector<RATColumn>& cols, int rows)
{
    // The table lives on the stack and is gone when this function returns, so the band has to hold
    // a copy of its own.
    GDALDefaultRasterAttributeTable rat;
    for (const RATColumn& c : cols)
    {
        // Each column gets generic usage, so nothing here marks a value column; a reader has only
        // names, types and row numbers to go by.
        rat.CreateColumn(c.name, c.type, GFU_Generic);
    }
    rat.SetRowCount(rows);
    for (int r = 0; r < rows; ++r)
    {
        for (int c = 0; c < static_cast<int>(cols.size()); ++c)
        {
            if (cols[c].type == GFT_String)
            {
                rat.SetValue(r, c, ("t" + std::to_string(r)).c_str());
            }
            else
            {
                // Row 2 of an integer column 0 gives 20 and of a real column 1 gives 21.5; the
                // half shows whether a real column lost its fraction on the way.
                rat.SetValue(r, c, r * 10.0 + c + (cols[c].type == GFT_Real ? 0.5 : 0.0));
            }
        }
    }
    // A failed assertion leaves only this helper, not the calling test, which is why the helper
    // returns void and the test runs on.
    ASSERT_EQ(ds->GetRasterBand(band)->SetDefaultRAT(&rat), CE_None);
}

} // namespace

// outside the anonymous namespace: the image IO lets this fixture use its structure test
class GDALRATImageIORAT : public nmtest::NMGDALTest
{
protected:
    /** A 4-band HFA image (tables are part of the file): bands 1 to 3 with tables, band 4 without. */
    std::string landuse()
    {
        // The bands are 32-bit, which keeps the row counts as set; an 8-bit thematic HFA layer
        // would report 256 rows instead.
        const std::string f = path("landuse.img");
        DatasetPtr ds = nmtest::create(f, "HFA", 4, 4, 4, GDT_Int32);
        setRAT(ds.get(), 1, {{"Value", GFT_Integer}, {"Area", GFT_Real}, {"Label", GFT_String}}, 3);
        setRAT(ds.get(), 2, {{"Row", GFT_Integer}, {"Score", GFT_Real}}, 2);
        // The name "rowid" goes with a real type on purpose: band 2 has an integer column that
        // serves as row id, and this one must not.
        setRAT(ds.get(), 3, {{"rowid", GFT_Real}, {"Code", GFT_Integer}}, 4);
        return f;
    }

    // Makes a fresh IO for each call, so a test that reads with one and writes with another shares
    // nothing between them but the files on disk.
    GDALRATImageIO::Pointer ioFor(const std::string& file, AttributeTable::TableType type)
    {
        GDALRATImageIO::Pointer io = GDALRATImageIO::New();
        io->SetFileName(file);
        io->SetRATType(type);
        return io;
    }

    // Lists the column names in table order, so that one comparison covers their number, spelling
    // and position.
    static std::vector<std::string> names(AttributeTable* t)
    {
        std::vector<std::string> n;
        for (int c = 0; c < t->GetNumCols(); ++c)
        {
            n.push_back(t->GetColumnName(c));
        }
        return n;
    }

    otb::RAMTable::Pointer ramTable(int rows)
    {
        // Columns come first, then the rows, then the cells, as a cell can only be set once its
        // row and column exist.
        otb::RAMTable::Pointer t = otb::RAMTable::New();
        t->AddColumn("Code", AttributeTable::ATTYPE_INT);
        t->AddColumn("Share", AttributeTable::ATTYPE_DOUBLE);
        t->AddColumn("Class", AttributeTable::ATTYPE_STRING);
        t->AddRows(rows);
        for (int r = 0; r < rows; ++r)
        {
            // Table cells are addressed as column, then row, the reverse of GDAL's row, then
            // column. Row 2 becomes 102, 0.5 and "class 2".
            t->SetValue(0, r, static_cast<long long>(100 + r));
            t->SetValue(1, r, r / 4.0);
            t->SetValue(2, r, std::string("class ") + std::to_string(r));
        }
        return t;
    }

    // Test bodies are classes derived from this fixture, and C++ friendship is not inherited, so
    // they reach the IO's structure test only through this member.
    static bool structureChanged(GDALRATImageIO* io, AttributeTable* table, unsigned int band)
    {
        return io->TableStructureChanged(AttributeTable::Pointer(table), band);
    }

    /** A table as the zone summary writes it into the database \a db: the row-id column
     *  "rowidx" holding \a keys, "count" 10 * key + 1, "mean" key / 2 and "name" "zone <key>". */
    otb::SQLiteTable::Pointer zoneTable(const std::string& db, const std::vector<long long>& keys)
    {
        otb::SQLiteTable::Pointer t = otb::SQLiteTable::New();
        // Checks in this function use EXPECT because a gtest ASSERT returns without a value and
        // does not compile in a function that returns one.
        EXPECT_EQ(t->CreateTable(path(db), "1"), otb::SQLiteTable::ATCREATE_CREATED);
        EXPECT_EQ(t->GetPrimaryKey(), "rowidx");
        t->AddColumn("count", AttributeTable::ATTYPE_INT);
        t->AddColumn("mean", AttributeTable::ATTYPE_DOUBLE);
        t->AddColumn("name", AttributeTable::ATTYPE_STRING);
        std::string sql;
        for (long long k : keys)
        {
            // The statement names no columns, so its values must follow the table's column order:
            // row id, count, mean, name. Key 5 gives 5, 51, 2.500000 and 'zone 5'. A column added
            // above needs a value here too.
            sql += "INSERT INTO " + t->GetTableName() + " VALUES (" + std::to_string(k) + ", " +
                   std::to_string(10 * k + 1) + ", " + std::to_string(k / 2.0) + ", 'zone " + std::to_string(k) +
                   "');";
        }
        EXPECT_TRUE(t->SqlExec(sql)) << t->getLastLogMsg();
        // The rows went in as plain SQL, past the table's own methods for adding rows; the row
        // count is checked after this call to show that the table object knows them.
        EXPECT_TRUE(t->PopulateTableAdmin());
        EXPECT_EQ(t->GetNumRows(), static_cast<long long>(keys.size()));
        return t;
    }
};

namespace
{

TEST_F(GDALRATImageIORAT, BandsAreReadIntoMemoryIndependently)
{
    GDALRATImageIO::Pointer io = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_RAM);
    AttributeTable::Pointer t1 = io->ReadRAT(1);
    AttributeTable::Pointer t2 = io->ReadRAT(2);
    ASSERT_TRUE(t1.IsNotNull());
    ASSERT_TRUE(t2.IsNotNull());
    EXPECT_EQ(t1->GetTableType(), AttributeTable::ATTABLE_TYPE_RAM);
    EXPECT_EQ(names(t1), (std::vector<std::string>{"Value", "Area", "Label"}));
    EXPECT_EQ(t1->GetColumnType(0), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(t1->GetColumnType(1), AttributeTable::ATTYPE_DOUBLE);
    EXPECT_EQ(t1->GetColumnType(2), AttributeTable::ATTYPE_STRING);
    EXPECT_EQ(t1->GetNumRows(), 3);
    // Column 0, row 2: 2 * 10 + 0. The real cell below is 2 * 10 + 1 + 0.5 = 21.5.
    EXPECT_EQ(t1->GetIntValue(0, 2), 20);
    EXPECT_DOUBLE_EQ(t1->GetDblValue(1, 2), 21.5);
    EXPECT_EQ(t1->GetStrValue(2, 1), "t1");
    EXPECT_EQ(t1->GetBandNumber(), 1);
    EXPECT_EQ(t1->GetImgFileName(), path("landuse.img"));

    EXPECT_EQ(names(t2), (std::vector<std::string>{"Row", "Score"}));
    EXPECT_EQ(t2->GetNumRows(), 2);
    EXPECT_DOUBLE_EQ(t2->GetDblValue(1, 1), 11.5);
    EXPECT_EQ(t2->GetBandNumber(), 2);

    // Band 0 lies below GDAL's first band, band 4 exists without a table and band 5 lies beyond
    // the last; each gives a null table, not an empty one.
    for (unsigned int none : {0u, 4u, 5u})
    {
        EXPECT_TRUE(io->ReadRAT(none).IsNull()) << none;
    }
    EXPECT_TRUE(ioFor(path("missing.img"), AttributeTable::ATTABLE_TYPE_RAM)->ReadRAT(1).IsNull());
}

TEST_F(GDALRATImageIORAT, LargeTablesAreReadInChunks)
{
    const std::string f = path("large.img");
    {
        DatasetPtr ds = nmtest::create(f, "HFA", 4, 4, 1, GDT_Int32);
        // 12000 is no multiple of 5000, so a reader working in steps of that size ends with a
        // shorter step.
        setRAT(ds.get(), 1, {{"Value", GFT_Integer}, {"Area", GFT_Real}, {"Label", GFT_String}}, 12000);
    }
    for (AttributeTable::TableType type : {AttributeTable::ATTABLE_TYPE_RAM, AttributeTable::ATTABLE_TYPE_SQLITE})
    {
        AttributeTable::Pointer t = ioFor(f, type)->ReadRAT(1);
        ASSERT_TRUE(t.IsNotNull()) << type;
        ASSERT_EQ(t->GetNumRows(), 12000) << type;
        const int off = type == AttributeTable::ATTABLE_TYPE_SQLITE ? 1 : 0; // behind the row-id column
        // The rows sit on both sides of 5000 and 10000, plus the first and the last one. A row
        // lost or repeated at such a seam would shift the values behind it, as each cell is
        // computed from its row number.
        for (long long r : {0LL, 4999LL, 5000LL, 9999LL, 10000LL, 11999LL})
        {
            EXPECT_EQ(t->GetIntValue(off, r), r * 10) << type << " row " << r;
            // Row 4999 holds 49991.5. The SQLite table takes the same r because its row ids start
            // at 0 and equal the row numbers.
            EXPECT_DOUBLE_EQ(t->GetDblValue(off + 1, r), r * 10 + 1.5) << type << " row " << r;
            EXPECT_EQ(t->GetStrValue(off + 2, r), "t" + std::to_string(r)) << type << " row " << r;
        }
    }
}

TEST_F(GDALRATImageIORAT, TablesAreCachedInTheDatabaseBesideTheImage)
{
    const std::string f = landuse();
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE);
    AttributeTable::Pointer t2 = io->ReadRAT(2);
    ASSERT_TRUE(t2.IsNotNull());
    auto* s2 = dynamic_cast<otb::SQLiteTable*>(t2.GetPointer());
    ASSERT_NE(s2, nullptr);
    // The database takes the image's path with the extension replaced, and each band has a table
    // in it named after the image and the band number.
    EXPECT_EQ(s2->GetDbFileName(), path("landuse.ovd"));
    EXPECT_EQ(s2->GetTableName(), "landuse_2");
    // an integer "Row" column is the row id under its own name
    EXPECT_EQ(s2->GetPrimaryKey(), "Row");
    EXPECT_EQ(names(t2), (std::vector<std::string>{"Row", "Score"}));
    // "Row" holds 0 and 10, so the highest key is 10 although there are only two rows.
    EXPECT_EQ(t2->GetMaxPKValue(), 10);
    // The second argument is a row id here, not a position: 10 selects the second record, whose
    // score is 10 + 1 + 0.5.
    EXPECT_DOUBLE_EQ(t2->GetDblValue(1, 10), 11.5);

    // band 1 joins the existing database rather than being left empty
    AttributeTable::Pointer t1 = io->ReadRAT(1);
    ASSERT_TRUE(t1.IsNotNull());
    EXPECT_EQ(dynamic_cast<otb::SQLiteTable*>(t1.GetPointer())->GetTableName(), "landuse_1");
    EXPECT_EQ(names(t1), (std::vector<std::string>{"rowidx", "Value", "Area", "Label"}));
    EXPECT_EQ(t1->GetNumRows(), 3);
    // The added row-id column holds the GDAL row number, 2, and pushes "Value" with its 20 to
    // column 1.
    EXPECT_EQ(t1->GetIntValue(0, 2), 2);
    EXPECT_EQ(t1->GetIntValue(1, 2), 20);
    EXPECT_EQ(t1->GetStrValue(3, 2), "t2");

    // a real "rowid" column is no row id
    AttributeTable::Pointer t3 = io->ReadRAT(3);
    ASSERT_TRUE(t3.IsNotNull());
    EXPECT_EQ(t3->GetPrimaryKey(), "rowidx");
    EXPECT_EQ(names(t3), (std::vector<std::string>{"rowidx", "rowid", "Code"}));
    EXPECT_EQ(t3->GetIntValue(0, 3), 3);
    EXPECT_TRUE(io->ReadRAT(4).IsNull());
    // Lets go of the tables before the image is changed and read again. The raw pointer s2 holds
    // no reference of its own and must not be used after this.
    t1 = t2 = t3 = nullptr;

    // later reads take the database's copy, whatever the image now holds
    {
        // The dataset is opened for update and closed at the end of this block, so that the new
        // table is in the file before the next read.
        DatasetPtr ds = nmtest::open(f, true);
        setRAT(ds.get(), 1, {{"Other", GFT_Integer}}, 1);
    }
    AttributeTable::Pointer again = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1);
    ASSERT_TRUE(again.IsNotNull());
    // The image now has a single column "Other"; seeing the old names proves that the table came
    // from the database.
    EXPECT_EQ(names(again), (std::vector<std::string>{"rowidx", "Value", "Area", "Label"}));
}

TEST_F(GDALRATImageIORAT, ReadOnlyDatabaseThatDoesNotExistGivesAWarning)
{
    GDALRATImageIO::Pointer io = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_SQLITE);
    // Must be set before the read. The image is new and has no database beside it, so a read-only
    // request finds nothing to open and may not create one.
    io->SetDbRATReadOnly(true);
    nmtest::LogCollector log;
    log.observe(io);
    EXPECT_TRUE(io->ReadRAT(1).IsNull());
    EXPECT_TRUE(
        log.has("Couldn't create attribute table '" + path("landuse.ovd") + "'!", itk::NMLogEvent::NM_LOG_WARN));
}

// Another program holds the table database locked: the warning names SQLite's cause.
TEST_F(GDALRATImageIORAT, ADatabaseLockedByAnotherProgramIsNamedAsLocked)
{
    const std::string image = landuse();
    // Reading band 1 creates the database, so that the second connection below locks a file that
    // already has tables. The temporary IO and table are released at the end of the statement.
    ASSERT_TRUE(ioFor(image, AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1).IsNotNull());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path("landuse.ovd").c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing and, outside WAL mode, from
    // reading too, until it is rolled back below.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    GDALRATImageIO::Pointer io = ioFor(image, AttributeTable::ATTABLE_TYPE_SQLITE);
    nmtest::LogCollector log;
    log.observe(io);
    // Band 2 is asked for because it is not cached yet: its table would have to be created in the
    // locked database.
    EXPECT_TRUE(io->ReadRAT(2).IsNull());
    // 5 is SQLite's SQLITE_BUSY code. The general message checked next must stay away, as it would
    // hide this cause.
    EXPECT_TRUE(log.has("Couldn't create attribute table '" + path("landuse.ovd") + "'! SQLite3 ERROR #5: database is locked",
                        itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_FALSE(log.has("Failed creating the table!", itk::NMLogEvent::NM_LOG_WARN));
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(GDALRATImageIORAT, InMemoryTableIsWrittenSoThatGDALShowsIt)
{
    const std::string f = path("out.img");
    // The reset closes the new dataset, so the file is complete on disk before the IO opens it.
    nmtest::create(f, "HFA", 4, 4, 2, GDT_Byte).reset();
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    io->WriteRAT(AttributeTable::Pointer(ramTable(3).GetPointer()), 2);

    // gdalinfo runs in a process of its own and sees only what has reached the disk, not anything
    // cached by GDAL in this process.
    const std::string info = nmtest::run("gdalinfo '" + f + "'");
    EXPECT_NE(info.find("<Name>Code</Name>"), std::string::npos) << info;
    EXPECT_NE(info.find("<Name>Class</Name>"), std::string::npos) << info;
    EXPECT_NE(info.find("<F>class 2</F>"), std::string::npos) << info;
    EXPECT_NE(info.find("<F>102</F>"), std::string::npos) << info;

    DatasetPtr ds = nmtest::open(f);
    GDALRasterAttributeTable* rat = ds->GetRasterBand(2)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    // an 8-bit thematic HFA layer holds a row for every pixel value
    EXPECT_EQ(rat->GetRowCount(), 256);
    // GDAL takes the row first: row 2 of "Share" is 2 / 4 = 0.5.
    EXPECT_DOUBLE_EQ(rat->GetValueAsDouble(2, 1), 0.5);
}

TEST_F(GDALRATImageIORAT, IntegersBeyond32BitsBecomeARealColumn)
{
    const std::string f = path("big.img");
    nmtest::create(f, "HFA", 4, 4, 1, GDT_Int32).reset();
    otb::RAMTable::Pointer t = ramTable(2);
    // This is 2^32 + 1. Cut to the 32 bits of a GDAL integer column it would become 1, while a
    // double holds it exactly.
    t->SetValue(0, 1, 4294967297LL);
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    nmtest::LogCollector log;
    log.observe(io);
    io->WriteRAT(AttributeTable::Pointer(t.GetPointer()), 1);
    EXPECT_TRUE(log.has("'Code'", itk::NMLogEvent::NM_LOG_WARN));

    AttributeTable::Pointer back = io->ReadRAT(1);
    ASSERT_TRUE(back.IsNotNull());
    EXPECT_EQ(back->GetNumRows(), 2);
    // One large value changes the type of the whole column; row 0, with 100, becomes a double as
    // well.
    EXPECT_EQ(back->GetColumnType(0), AttributeTable::ATTYPE_DOUBLE);
    EXPECT_DOUBLE_EQ(back->GetDblValue(0, 1), 4294967297.0);
    EXPECT_EQ(back->GetColumnType(1), AttributeTable::ATTYPE_DOUBLE);
}

TEST_F(GDALRATImageIORAT, DatabaseTableIsWrittenBackIntoAnImage)
{
    // band 2's cached table goes into a new image, also when it was closed meanwhile
    GDALRATImageIO::Pointer reader = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_SQLITE);
    AttributeTable::Pointer t = reader->ReadRAT(1);
    ASSERT_TRUE(t.IsNotNull());
    auto* sqt = dynamic_cast<otb::SQLiteTable*>(t.GetPointer());
    // Column 3 is "Label", behind the added row-id column, and 1 is the row id. The edit is made
    // in the table only, so finding it in the copy shows that the written rows come from the table
    // and not from the source image.
    sqt->SetValue(3, 1, std::string("changed"));

    const std::string f = path("copy.img");
    nmtest::create(f, "HFA", 4, 4, 1, GDT_Int32).reset();
    GDALRATImageIO::Pointer writer = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE);
    writer->WriteRAT(t, 1);

    const std::string info = nmtest::run("gdalinfo '" + f + "'");
    EXPECT_NE(info.find("<Name>rowidx</Name>"), std::string::npos) << info;
    EXPECT_NE(info.find("<F>changed</F>"), std::string::npos) << info;
    DatasetPtr ds = nmtest::open(f);
    GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    ASSERT_EQ(rat->GetRowCount(), 3);
    // The row-id column is written as column 0, so "Value" is column 1 here and row 1 holds 10.
    EXPECT_EQ(rat->GetValueAsInt(1, 1), 10);
    EXPECT_DOUBLE_EQ(rat->GetValueAsDouble(2, 2), 21.5);
    EXPECT_STREQ(rat->GetValueAsString(1, 3), "changed");
}

TEST_F(GDALRATImageIORAT, BothWritersSayOnStandardOutputWhenTheImageDoesNotOpen)
{
    GDALRATImageIO::Pointer reader = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_SQLITE);
    // One table of each kind, as the in-memory and the SQLite table are to give the same message.
    const std::vector<AttributeTable::Pointer> tables = {AttributeTable::Pointer(ramTable(2).GetPointer()),
                                                         reader->ReadRAT(1)};
    for (const AttributeTable::Pointer& t : tables)
    {
        ASSERT_TRUE(t.IsNotNull());
        GDALRATImageIO::Pointer io = ioFor(path("missing.img"), t->GetTableType());
        nmtest::LogCollector log;
        log.observe(io);
        ::testing::internal::CaptureStdout();
        // The capture started above has to end in the next statement, since gtest permits one
        // capture of standard output at a time and the loop starts another.
        EXPECT_FALSE(io->WriteRAT(t, 1));
        // Compares the whole output, so a further line printed on this path fails the test as
        // well.
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Sorry, couldn't open raster layer for RAT update!\n")
            << t->GetNameOfClass();
        EXPECT_TRUE(log.has("for writing the attribute table", itk::NMLogEvent::NM_LOG_WARN)) << t->GetNameOfClass();
    }
}

TEST_F(GDALRATImageIORAT, GeoTIFFWithoutAuxiliaryFilesCannotKeepATable)
{
    const std::string f = path("plain.tif");
    nmtest::create(f, "GTiff", 4, 4, 1, GDT_Byte).reset();
    {
        // The setter puts the former value back at the end of the block, so the second half of the
        // test runs with auxiliary files allowed again.
        CPLConfigOptionSetter pamOff("GDAL_PAM_ENABLED", "NO", false);
        GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
        nmtest::LogCollector log;
        log.observe(io);
        io->WriteRAT(AttributeTable::Pointer(ramTable(2).GetPointer()), 1);
        EXPECT_TRUE(log.has("GDAL_PAM_ENABLED", itk::NMLogEvent::NM_LOG_WARN));
    }
    // Without auxiliary files nothing may appear beside the image; the same write below creates
    // this very file.
    EXPECT_FALSE(std::ifstream(f + ".aux.xml").good());

    // with them, GDAL keeps the table beside the file
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    io->WriteRAT(AttributeTable::Pointer(ramTable(2).GetPointer()), 1);
    EXPECT_TRUE(std::ifstream(f + ".aux.xml").good());
    EXPECT_NE(nmtest::run("gdalinfo '" + f + "'").find("<F>class 1</F>"), std::string::npos);
}

// A table's row ids are its pixel values: written tables line up with them in GDAL, and read back
// in memory and in SQLite alike, whatever the keys and the format.
struct KeyCase
{
    // Becomes part of file names and of the test name, so it must be unique and made of letters,
    // digits or underscores.
    const char* name;
    // Must be ascending and not empty, as the test takes the last key for the highest.
    std::vector<long long> keys;
    /** The rows can sit at the row numbers of their keys (keys from 0, few rows between). */
    bool placed;
};

class KeyedTables : public GDALRATImageIORAT, public ::testing::WithParamInterface<std::tuple<KeyCase, const char*>>
{
protected:
    const KeyCase& keyCase() const { return std::get<0>(GetParam()); }
    std::string driver() const { return std::get<1>(GetParam()); }
    std::string image() const
    {
        // The extension has to match the driver, because the IO picks its driver by extension.
        return std::string(keyCase().name) + (driver() == "HFA" ? ".img" : ".tif");
    }
};

TEST_P(KeyedTables, RowsLineUpWithTheirKeysInGDALAndWhenReadBack)
{
    const KeyCase& c = keyCase();
    const std::string f = path(image());
    // 16 pixels bound the rows standing for keys without a record
    nmtest::create(f, driver().c_str(), 4, 4, 1, GDT_Int32).reset();
    // The database name differs from the one the IO derives from the image, such as gaps.ovd for
    // gaps.tif. The SQLite read further down therefore has to build its table from the image and
    // cannot find this one.
    otb::SQLiteTable::Pointer zones = zoneTable(std::string(c.name) + "_zones.ovd", c.keys);
    GDALRATImageIO::Pointer writer = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE);
    nmtest::LogCollector writeLog;
    writeLog.observe(writer);
    ASSERT_TRUE(writer->WriteRAT(AttributeTable::Pointer(zones.GetPointer()), 1));
    const bool hfa = driver() == "HFA";
    // HFA keeps no column usage: keys that cannot be row numbers are said not to line up there
    EXPECT_EQ(writeLog.has("does not line up with the pixel values", itk::NMLogEvent::NM_LOG_WARN),
              hfa && !c.placed);

    {
        DatasetPtr ds = nmtest::open(f);
        GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        EXPECT_STREQ(rat->GetNameOfCol(0), "rowidx");
        // GeoTIFF marks the key column as GDAL's value column, so GDAL can look a key up; HFA
        // returns generic usage, which leaves the row number as the only link to the pixel value.
        EXPECT_EQ(rat->GetUsageOfCol(0), hfa ? GFU_Generic : GFU_MinMax);
        for (long long k : c.keys)
        {
            // GDAL's lookup of a value, or in HFA the row number alone
            const int row = hfa ? static_cast<int>(k) : rat->GetRowOfValue(static_cast<double>(k));
            // Such keys have no row of their own number in HFA: -3 is no row at all. The warning
            // checked above stands in for the lookup.
            if (hfa && !c.placed)
            {
                continue;
            }
            ASSERT_GE(row, 0) << k;
            EXPECT_EQ(rat->GetValueAsInt(row, 0), k);
            EXPECT_EQ(rat->GetValueAsInt(row, 1), 10 * k + 1) << "key " << k;
            EXPECT_STREQ(rat->GetValueAsString(row, 3), ("zone " + std::to_string(k)).c_str());
        }
        if (c.placed)
        {
            // the rows between hold their own numbers and empty cells
            EXPECT_EQ(rat->GetRowCount(), c.keys.back() + 1);
            for (int g = 0; g <= c.keys.back(); ++g)
            {
                // With keys 0, 2 and 5 these are rows 1, 3 and 4; they hold their own number as
                // key, 0 as count and an empty name.
                if (std::find(c.keys.begin(), c.keys.end(), g) == c.keys.end())
                {
                    EXPECT_EQ(rat->GetValueAsInt(g, 0), g);
                    EXPECT_EQ(rat->GetValueAsInt(g, 1), 0);
                    EXPECT_STREQ(rat->GetValueAsString(g, 3), "");
                }
            }
        }
    }

    // read back: a table in memory addresses rows by their numbers, an SQLite table by row id
    for (AttributeTable::TableType type : {AttributeTable::ATTABLE_TYPE_RAM, AttributeTable::ATTABLE_TYPE_SQLITE})
    {
        GDALRATImageIO::Pointer reader = ioFor(f, type);
        nmtest::LogCollector readLog;
        readLog.observe(reader);
        AttributeTable::Pointer t = reader->ReadRAT(1);
        ASSERT_TRUE(t.IsNotNull()) << type;
        // Found by name, as the index is then right for both kinds of table; a negative result
        // means that there is no such column.
        const int count = t->ColumnExists("count");
        ASSERT_GE(count, 0);
        const bool inMemory = type == AttributeTable::ATTABLE_TYPE_RAM;
        if (inMemory && !c.placed)
        {
            // GeoTIFF names the keys, which cannot be row numbers in memory; HFA said so above
            EXPECT_EQ(readLog.has("cannot all be row numbers", itk::NMLogEvent::NM_LOG_WARN), !hfa) << type;
            continue;
        }
        // the row-id column, which HFA files do not name in memory
        EXPECT_EQ(t->GetPrimaryKey(), inMemory && hfa ? "" : "rowidx") << type;
        for (long long k : c.keys)
        {
            // The same k works for both tables: in memory it is the row number, in SQLite the row
            // id, and in the placed cases the two agree.
            EXPECT_EQ(t->GetIntValue(count, k), 10 * k + 1) << type << " key " << k;
            EXPECT_EQ(t->GetStrValue("name", k), "zone " + std::to_string(k)) << type << " key " << k;
        }
        EXPECT_EQ(readLog.count(itk::NMLogEvent::NM_LOG_WARN), 0u) << type;
    }
}

// Five key sets times two formats. Keys from 1 leave row 0 without a record, "gaps" leaves rows in
// between and "rownumbers" leaves none. Negative keys cannot be row numbers, and 2 with 5000 would
// need 5001 rows for an image of 16 pixels.
INSTANTIATE_TEST_SUITE_P(
    Keys, KeyedTables,
    ::testing::Combine(::testing::Values(KeyCase{"from1", {1, 2, 3}, true}, KeyCase{"gaps", {0, 2, 5}, true},
                                         KeyCase{"rownumbers", {0, 1, 2, 3}, true},
                                         KeyCase{"negative", {-3, -1, 2}, false},
                                         KeyCase{"far", {2, 5000}, false}),
                       ::testing::Values("GTiff", "HFA")),
    [](const ::testing::TestParamInfo<std::tuple<KeyCase, const char*>>& info) {
        // Test names are built from both parameters, such as gaps_HFA, since the key set alone
        // occurs twice.
        return std::string(std::get<0>(info.param).name) + "_" + std::get<1>(info.param);
    });

// An 8-bit thematic HFA layer holds a row for each of its 256 values: those beyond the table are
// rows without a record, keyed by their numbers, so that no key appears twice when read back.
TEST_F(GDALRATImageIORAT, ThematicByteLayersKeyTheirRowsWithoutARecordByNumber)
{
    const std::string f = path("classes.img");
    nmtest::create(f, "HFA", 4, 4, 1, GDT_Byte).reset();
    otb::SQLiteTable::Pointer zones = zoneTable("classes_zones.ovd", {0, 2, 5});
    ASSERT_TRUE(ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE)->WriteRAT(AttributeTable::Pointer(zones.GetPointer()), 1));
    {
        DatasetPtr ds = nmtest::open(f);
        GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        ASSERT_EQ(rat->GetRowCount(), 256);
        // 0 and 5 are keys of records, 1 is a gap between keys, and 6 and 255 lie beyond the last
        // record.
        for (int g : {0, 1, 5, 6, 255})
        {
            EXPECT_EQ(rat->GetValueAsInt(g, 0), g);
        }
    }
    AttributeTable::Pointer t = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1);
    ASSERT_TRUE(t.IsNotNull());
    // All 256 rows arrive because each has a different key. Rows without a record that shared the
    // key 0 would collide in the row-id column.
    EXPECT_EQ(t->GetNumRows(), 256);
    for (long long k : {0LL, 2LL, 5LL})
    {
        EXPECT_EQ(t->GetIntValue("count", k), 10 * k + 1) << k;
    }
    EXPECT_EQ(t->GetIntValue("count", 200), 0);
}

// Tables as GDAL's Python bindings and gdal_translate write them: rows 0 to 4 holding "Value" 1
// to 5, GDAL's value column (usage MinMax).
TEST_F(GDALRATImageIORAT, AValueColumnOtherThanTheRowNumbersKeysTheRows)
{
    const std::vector<std::string>& classes = nmtest::valueClassNames();
    nmtest::makeValueClassesGeoTIFF(path("python.tif"));
    // The translation passes the table through GDAL alone, so the second file holds a table as
    // that program writes it.
    ASSERT_EQ(std::system(("gdal_translate -q '" + path("python.tif") + "' '" + path("translated.tif") + "'").c_str()),
              0);

    for (const char* file : {"python.tif", "translated.tif"})
    {
        // in memory the rows move to the numbers of their values, row 0 standing for none
        AttributeTable::Pointer ram = ioFor(path(file), AttributeTable::ATTABLE_TYPE_RAM)->ReadRAT(1);
        ASSERT_TRUE(ram.IsNotNull()) << file;
        // Values 1 to 5 take rows 1 to 5, and the added row 0 makes six.
        ASSERT_EQ(ram->GetNumRows(), 6) << file;
        EXPECT_EQ(ram->GetStrValue("Class", 0), "") << file;
        EXPECT_EQ(ram->GetIntValue("Value", 0), 0) << file;
        // the SQLite copy is keyed by the values and gains no row-id column of its own
        AttributeTable::Pointer sqlite = ioFor(path(file), AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1);
        ASSERT_TRUE(sqlite.IsNotNull()) << file;
        EXPECT_EQ(names(sqlite), (std::vector<std::string>{"Value", "Class"})) << file;
        EXPECT_EQ(sqlite->GetPrimaryKey(), "Value");
        // Here the values are the row ids, so no row is needed for 0 and the count stays at five.
        EXPECT_EQ(sqlite->GetNumRows(), 5) << file;
        for (long long v = 1; v <= 5; ++v)
        {
            EXPECT_EQ(ram->GetStrValue("Class", v), classes[v - 1]) << file << " value " << v;
            EXPECT_EQ(sqlite->GetStrValue("Class", v), classes[v - 1]) << file << " value " << v;
        }

        // a saved copy keeps "Value" as GDAL's value column and every value finds its record
        for (const AttributeTable::Pointer& t : {ram, sqlite})
        {
            // The name holds both the table's class and the source file; without them a later copy
            // would overwrite an earlier one.
            const std::string copy = path(std::string("copy_") + t->GetNameOfClass() + "_" + file);
            nmtest::create(copy, "GTiff", 5, 1, 1, GDT_Byte).reset();
            ASSERT_TRUE(ioFor(copy, t->GetTableType())->WriteRAT(t, 1)) << copy;
            DatasetPtr ds = nmtest::open(copy);
            GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
            ASSERT_NE(rat, nullptr) << copy;
            ASSERT_EQ(rat->GetColumnCount(), 2) << copy;
            EXPECT_STREQ(rat->GetNameOfCol(0), "Value") << copy;
            EXPECT_EQ(rat->GetUsageOfCol(0), GFU_MinMax) << copy;
            for (int v = 1; v <= 5; ++v)
            {
                // Looks the row up instead of assuming it, as the in-memory table has an extra row
                // 0 and the SQLite table does not: value 1 need not be in the same row of both
                // copies.
                const int row = rat->GetRowOfValue(v);
                ASSERT_GE(row, 0) << copy << " value " << v;
                EXPECT_EQ(rat->GetValueAsString(row, 1), classes[v - 1]) << copy << " value " << v;
            }
        }
    }
}

TEST_F(GDALRATImageIORAT, StructureTestComparesColumnNamesInOrder)
{
    const std::string f = landuse();
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    struct StructureCase
    {
        std::vector<std::pair<const char*, AttributeTable::TableColumnType>> columns;
        unsigned int band;
        bool changed;
    };
    const std::vector<StructureCase> cases = {
        {{{"Value", AttributeTable::ATTYPE_INT}, {"Area", AttributeTable::ATTYPE_DOUBLE}, {"Label", AttributeTable::ATTYPE_STRING}}, 1, false},
        // the types do not count, the names do, in their letter case
        {{{"Value", AttributeTable::ATTYPE_STRING}, {"Area", AttributeTable::ATTYPE_INT}, {"Label", AttributeTable::ATTYPE_INT}}, 1, false},
        {{{"value", AttributeTable::ATTYPE_INT}, {"Area", AttributeTable::ATTYPE_DOUBLE}, {"Label", AttributeTable::ATTYPE_STRING}}, 1, true},
        {{{"Area", AttributeTable::ATTYPE_DOUBLE}, {"Value", AttributeTable::ATTYPE_INT}, {"Label", AttributeTable::ATTYPE_STRING}}, 1, true},
        {{{"Value", AttributeTable::ATTYPE_INT}, {"Area", AttributeTable::ATTYPE_DOUBLE}}, 1, true},
        {{{"Row", AttributeTable::ATTYPE_INT}, {"Score", AttributeTable::ATTYPE_DOUBLE}}, 2, false},
        // a band without a table, or none at all
        {{{"Value", AttributeTable::ATTYPE_INT}}, 4, false},
        {{{"Value", AttributeTable::ATTYPE_INT}}, 0, false},
        {{{"Value", AttributeTable::ATTYPE_INT}}, 5, false},
    };
    // One IO serves all the cases, so the result may depend only on the table and the band passed
    // in.
    for (const StructureCase& c : cases)
    {
        otb::RAMTable::Pointer t = otb::RAMTable::New();
        std::string shown;
        for (const auto& col : c.columns)
        {
            t->AddColumn(col.first, col.second);
            // Collects the names for the failure message, as the cases of the loop have no names
            // of their own.
            shown += std::string(col.first) + " ";
        }
        EXPECT_EQ(structureChanged(io, t, c.band), c.changed) << shown << "band " << c.band;
    }
    // an image that does not open
    otb::RAMTable::Pointer t = otb::RAMTable::New();
    t->AddColumn("Value", AttributeTable::ATTYPE_INT);
    // False means that no difference was found, which also covers an image that cannot be compared
    // at all.
    EXPECT_FALSE(structureChanged(ioFor(path("missing.img"), AttributeTable::ATTABLE_TYPE_RAM), t, 1));
}

} // namespace
