#include <fstream>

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
    GDALDefaultRasterAttributeTable rat;
    for (const RATColumn& c : cols)
    {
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
                rat.SetValue(r, c, r * 10.0 + c + (cols[c].type == GFT_Real ? 0.5 : 0.0));
            }
        }
    }
    ASSERT_EQ(ds->GetRasterBand(band)->SetDefaultRAT(&rat), CE_None);
}

class GDALRATImageIORAT : public nmtest::NMGDALTest
{
protected:
    /** A 4-band HFA image (tables are part of the file): bands 1 to 3 with tables, band 4 without. */
    std::string landuse()
    {
        const std::string f = path("landuse.img");
        DatasetPtr ds = nmtest::create(f, "HFA", 4, 4, 4, GDT_Int32);
        setRAT(ds.get(), 1, {{"Value", GFT_Integer}, {"Area", GFT_Real}, {"Label", GFT_String}}, 3);
        setRAT(ds.get(), 2, {{"Row", GFT_Integer}, {"Score", GFT_Real}}, 2);
        setRAT(ds.get(), 3, {{"rowid", GFT_Real}, {"Code", GFT_Integer}}, 4);
        return f;
    }

    GDALRATImageIO::Pointer ioFor(const std::string& file, AttributeTable::TableType type)
    {
        GDALRATImageIO::Pointer io = GDALRATImageIO::New();
        io->SetFileName(file);
        io->SetRATType(type);
        return io;
    }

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
        otb::RAMTable::Pointer t = otb::RAMTable::New();
        t->AddColumn("Code", AttributeTable::ATTYPE_INT);
        t->AddColumn("Share", AttributeTable::ATTYPE_DOUBLE);
        t->AddColumn("Class", AttributeTable::ATTYPE_STRING);
        t->AddRows(rows);
        for (int r = 0; r < rows; ++r)
        {
            t->SetValue(0, r, static_cast<long long>(100 + r));
            t->SetValue(1, r, r / 4.0);
            t->SetValue(2, r, std::string("class ") + std::to_string(r));
        }
        return t;
    }
};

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
    EXPECT_EQ(t1->GetIntValue(0, 2), 20);
    EXPECT_DOUBLE_EQ(t1->GetDblValue(1, 2), 21.5);
    EXPECT_EQ(t1->GetStrValue(2, 1), "t1");
    EXPECT_EQ(t1->GetBandNumber(), 1);
    EXPECT_EQ(t1->GetImgFileName(), path("landuse.img"));

    EXPECT_EQ(names(t2), (std::vector<std::string>{"Row", "Score"}));
    EXPECT_EQ(t2->GetNumRows(), 2);
    EXPECT_DOUBLE_EQ(t2->GetDblValue(1, 1), 11.5);
    EXPECT_EQ(t2->GetBandNumber(), 2);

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
        setRAT(ds.get(), 1, {{"Value", GFT_Integer}, {"Area", GFT_Real}, {"Label", GFT_String}}, 12000);
    }
    for (AttributeTable::TableType type : {AttributeTable::ATTABLE_TYPE_RAM, AttributeTable::ATTABLE_TYPE_SQLITE})
    {
        AttributeTable::Pointer t = ioFor(f, type)->ReadRAT(1);
        ASSERT_TRUE(t.IsNotNull()) << type;
        ASSERT_EQ(t->GetNumRows(), 12000) << type;
        const int off = type == AttributeTable::ATTABLE_TYPE_SQLITE ? 1 : 0; // behind the row-id column
        for (long long r : {0LL, 4999LL, 5000LL, 9999LL, 10000LL, 11999LL})
        {
            EXPECT_EQ(t->GetIntValue(off, r), r * 10) << type << " row " << r;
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
    EXPECT_EQ(s2->GetDbFileName(), path("landuse.ovd"));
    EXPECT_EQ(s2->GetTableName(), "landuse_2");
    // an integer "Row" column is the row id under its own name
    EXPECT_EQ(s2->GetPrimaryKey(), "Row");
    EXPECT_EQ(names(t2), (std::vector<std::string>{"Row", "Score"}));
    EXPECT_EQ(t2->GetMaxPKValue(), 10);
    EXPECT_DOUBLE_EQ(t2->GetDblValue(1, 10), 11.5);

    // band 1 joins the existing database rather than being left empty
    AttributeTable::Pointer t1 = io->ReadRAT(1);
    ASSERT_TRUE(t1.IsNotNull());
    EXPECT_EQ(dynamic_cast<otb::SQLiteTable*>(t1.GetPointer())->GetTableName(), "landuse_1");
    EXPECT_EQ(names(t1), (std::vector<std::string>{"rowidx", "Value", "Area", "Label"}));
    EXPECT_EQ(t1->GetNumRows(), 3);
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
    t1 = t2 = t3 = nullptr;

    // later reads take the database's copy, whatever the image now holds
    {
        DatasetPtr ds = nmtest::open(f, true);
        setRAT(ds.get(), 1, {{"Other", GFT_Integer}}, 1);
    }
    AttributeTable::Pointer again = ioFor(f, AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1);
    ASSERT_TRUE(again.IsNotNull());
    EXPECT_EQ(names(again), (std::vector<std::string>{"rowidx", "Value", "Area", "Label"}));
}

TEST_F(GDALRATImageIORAT, ReadOnlyDatabaseThatDoesNotExistGivesAWarning)
{
    GDALRATImageIO::Pointer io = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_SQLITE);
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
    ASSERT_TRUE(ioFor(image, AttributeTable::ATTABLE_TYPE_SQLITE)->ReadRAT(1).IsNotNull());
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path("landuse.ovd").c_str(), &other), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);

    GDALRATImageIO::Pointer io = ioFor(image, AttributeTable::ATTABLE_TYPE_SQLITE);
    nmtest::LogCollector log;
    log.observe(io);
    EXPECT_TRUE(io->ReadRAT(2).IsNull());
    EXPECT_TRUE(log.has("Couldn't create attribute table '" + path("landuse.ovd") + "'! SQLite3 ERROR #5: database is locked",
                        itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_FALSE(log.has("Failed creating the table!", itk::NMLogEvent::NM_LOG_WARN));
    sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
    sqlite3_close(other);
}

TEST_F(GDALRATImageIORAT, InMemoryTableIsWrittenSoThatGDALShowsIt)
{
    const std::string f = path("out.img");
    nmtest::create(f, "HFA", 4, 4, 2, GDT_Byte).reset();
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    io->WriteRAT(AttributeTable::Pointer(ramTable(3).GetPointer()), 2);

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
    EXPECT_DOUBLE_EQ(rat->GetValueAsDouble(2, 1), 0.5);
}

TEST_F(GDALRATImageIORAT, IntegersBeyond32BitsBecomeARealColumn)
{
    const std::string f = path("big.img");
    nmtest::create(f, "HFA", 4, 4, 1, GDT_Int32).reset();
    otb::RAMTable::Pointer t = ramTable(2);
    t->SetValue(0, 1, 4294967297LL);
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    nmtest::LogCollector log;
    log.observe(io);
    io->WriteRAT(AttributeTable::Pointer(t.GetPointer()), 1);
    EXPECT_TRUE(log.has("'Code'", itk::NMLogEvent::NM_LOG_WARN));

    AttributeTable::Pointer back = io->ReadRAT(1);
    ASSERT_TRUE(back.IsNotNull());
    EXPECT_EQ(back->GetNumRows(), 2);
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
    EXPECT_EQ(rat->GetValueAsInt(1, 1), 10);
    EXPECT_DOUBLE_EQ(rat->GetValueAsDouble(2, 2), 21.5);
    EXPECT_STREQ(rat->GetValueAsString(1, 3), "changed");
}

TEST_F(GDALRATImageIORAT, BothWritersSayOnStandardOutputWhenTheImageDoesNotOpen)
{
    GDALRATImageIO::Pointer reader = ioFor(landuse(), AttributeTable::ATTABLE_TYPE_SQLITE);
    const std::vector<AttributeTable::Pointer> tables = {AttributeTable::Pointer(ramTable(2).GetPointer()),
                                                         reader->ReadRAT(1)};
    for (const AttributeTable::Pointer& t : tables)
    {
        ASSERT_TRUE(t.IsNotNull());
        GDALRATImageIO::Pointer io = ioFor(path("missing.img"), t->GetTableType());
        nmtest::LogCollector log;
        log.observe(io);
        ::testing::internal::CaptureStdout();
        EXPECT_FALSE(io->WriteRAT(t, 1));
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
        CPLConfigOptionSetter pamOff("GDAL_PAM_ENABLED", "NO", false);
        GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
        nmtest::LogCollector log;
        log.observe(io);
        io->WriteRAT(AttributeTable::Pointer(ramTable(2).GetPointer()), 1);
        EXPECT_TRUE(log.has("GDAL_PAM_ENABLED", itk::NMLogEvent::NM_LOG_WARN));
    }
    EXPECT_FALSE(std::ifstream(f + ".aux.xml").good());

    // with them, GDAL keeps the table beside the file
    GDALRATImageIO::Pointer io = ioFor(f, AttributeTable::ATTABLE_TYPE_RAM);
    io->WriteRAT(AttributeTable::Pointer(ramTable(2).GetPointer()), 1);
    EXPECT_TRUE(std::ifstream(f + ".aux.xml").good());
    EXPECT_NE(nmtest::run("gdalinfo '" + f + "'").find("<F>class 1</F>"), std::string::npos);
}

} // namespace
