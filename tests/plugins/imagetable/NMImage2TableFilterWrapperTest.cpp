/*
 * Runs a pipeline in which a process stores the pixels of an image in an SQLite table while the
 * image passes through to a writer. The fixture writes the raster, then chains a reader, the
 * process and the writer; nothing reaches the table until run() lets the writer pull. The tests
 * then read the table back through SQL and compare the output image, the provenance and the
 * errors. Parameter tests stop at linking and look at the error text alone, and one test limits
 * the file size to see what a write that breaks off midway leaves behind.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "NMImage2TableFilterWrapper.h"
#include "NMImage2TableFilterWrapperFactory.h"
#include "NMImageReader.h"
#include "NMPluginTestSupport.h"
#include "nmFilterTestSupport.h"

namespace
{

TEST(NMImage2TablePlugin, IsLoadedFromTheLibFolderAsImage2Table)
{
    nmplugintest::expectPlugin<NMImage2TableFilterWrapper, NMImage2TableFilterWrapperFactory>(
        "libimagetableplugin.so", "NMImage2TableFilterWrapper", "Image2Table", false);
}

TEST(NMImage2TableFilterWrapper, FreshProcessShowsItsPropertiesOnly)
{
    NMImage2TableFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMImage2TableFilterWrapper"));
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    // Without a filter there is no output to wrap yet, so a null pointer is the right answer here.
    EXPECT_TRUE(w.getOutput(0).isNull());
    EXPECT_EQ(w.getUserProperty(QStringLiteral("NMInputComponentType")), QStringLiteral("PixelType"));
    EXPECT_EQ(w.getUserProperty(QStringLiteral("AuxVarNames")), QStringLiteral("AuxVarNames"));
    // The output type has no display name, so the user is not offered a choice that the process
    // does not have.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMOutputComponentType")).isEmpty());
}

/** A 4 x 3 float GeoTIFF read by "ImageReader1", "Image2Table1" over it and a writer pulling
 *  the image through in strips. */
class NMImage2TableModel : public nmplugintest::NMWriterModelTest
{
protected:
    // Sets up a complete model that a test may still change: the properties are read when the
    // pipeline is linked, so a test can replace the table name, the update mode or even in.tif
    // before it calls run().
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        nmtest::DatasetPtr ds = nmtest::create(path("in.tif"), "GTiff", 4, 3, 1, GDT_Float32);
        nmtest::fill(ds.get(), 1, {0, 1, 2, 3, 10, 11, 12, 13, 20, 21, 22, 23});
        // Closes the dataset so that GDAL writes the file out before the reader looks at it.
        ds.reset();
        auto* reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({qpath("in.tif")});
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);

        proc = qobject_cast<NMImage2TableFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMImage2TableFilterWrapper")));
        ASSERT_NE(proc, nullptr);
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        proc->setTableFileName({qpath("rows.ovd")});
        proc->setTableName({QStringLiteral("pixels")});
        proc->setImageVarName({QStringLiteral("val")});
        // The inner list belongs to one step and names a column per image dimension; the first
        // dimension ends up in x_id and the second in y_id, as the queries below expect.
        proc->setDimVarNames({{QStringLiteral("x"), QStringLiteral("y")}});
        addProcess(QStringLiteral("Image2Table1"), proc, {QStringLiteral("ImageReader1")});

        writer = addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("Image2Table1")});
        writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setFileNames({qpath("out.tif")});
    }

    // Returns the first column of the first row as text. When the statement cannot be prepared or
    // gives no row, SQLite's message is returned instead, so a failed query shows up in the
    // comparison with its cause.
    std::string query(const std::string& sql)
    {
        sqlite3* db = nullptr;
        std::string out;
        // Opened read-only, so a query cannot create a missing database or alter the one under
        // test.
        sqlite3_open_v2(path("rows.ovd").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW)
        {
            out = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
        }
        else
        {
            out = sqlite3_errmsg(db);
        }
        // The statement goes first, because sqlite3_close refuses to close a connection with open
        // statements. Finalising a null statement, as after a failed prepare, does nothing.
        sqlite3_finalize(stmt);
        sqlite3_close(db);
        return out;
    }

    NMImage2TableFilterWrapper* proc = nullptr;
    NMStreamingImageFileWriterWrapper* writer = nullptr;
};

TEST_F(NMImage2TableModel, ThePulledImageLeavesOneRowPerPixelAndPassesThroughUnchanged)
{
    // Mode 0 inserts, which is what a table that does not exist yet needs.
    proc->setUpdateMode({QStringLiteral("0")});
    const QStringList errors = run();
    QStringList all;
    // The log lines serve the failure message alone: an error list by itself seldom tells which
    // step led to it.
    for (const QList<QVariant>& args : logSpy)
    {
        all << args.at(0).toString();
    }
    EXPECT_TRUE(errors.isEmpty()) << all.join(QLatin1Char('\n')).toStdString();
    // The rows of the image add up to 6, 46 and 86, which makes 138. It reads 138.0 because the
    // value column holds real numbers. The largest indices, 3 and 2, show that both dimensions
    // count from 0.
    EXPECT_EQ(query("SELECT count(*) || ',' || sum(val) || ',' || max(x_id) || ',' || max(y_id) FROM pixels;"),
              "12,138.0,3,2");
    EXPECT_EQ(nmplugintest::firstPixel(path("out.tif")), 0.0);
    EXPECT_EQ(nmplugintest::readGrid(path("out.tif")).values.size(), 12u);

    QStringList records;
    for (const QList<QVariant>& args : provSpy)
    {
        records << args.at(0).toString();
    }
    // the parameters applied are not recorded, the image linked is
    const QString activity = QStringLiteral("activity(nm:Image2Table1_Update-1,");
    // The trailing comma in the pattern keeps Image2Table1_Update-1 from matching a later step
    // such as Update-10.
    const QStringList own = records.filter(activity);
    ASSERT_EQ(own.size(), 1) << records.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(own.first().trimmed().toStdString(),
              "activity(nm:Image2Table1_Update-1,-,-,[nm:InputImage-0=\"nm:ImageReader1\"])");
}

// One list parameter with a text that is no whole number, and the error the link must give. The
// label becomes the test's name, so it may hold letters, digits and underscores alone.
struct IntegerListCase
{
    const char* label;
    QList<QStringList> startIndex;
    QList<QStringList> size;
    const char* error;
};

class NMImage2TableIntegerLists : public NMImage2TableModel, public ::testing::WithParamInterface<IntegerListCase>
{
};

TEST_P(NMImage2TableIntegerLists, AnEntryThatIsNoIntegerFailsTheLinkWithItsLine)
{
    proc->setStartIndex(GetParam().startIndex);
    proc->setSize(GetParam().size);
    // The filter must exist before parameters can be linked into it; a run does this by itself, a
    // test that links directly has to ask for it.
    proc->instantiateObject();
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(linkParameterError(proc), GetParam().error);
    const std::string err = ::testing::internal::GetCapturedStderr();
    // regex_match needs the whole captured text to fit, so a second message on stderr fails the
    // test. The source line is left open as digits, since it moves with edits.
    EXPECT_TRUE(std::regex_match(err, std::regex(std::string("ERROR - NMImage2TableFilterWrapper_Internal::"
                                                             "internalLinkParameters, l\\. \\d+: ")
                                                 + GetParam().error + "\n")))
        << err;
    // The link failed, so the provenance must not claim that a parameter was applied.
    EXPECT_TRUE(proc->getRunTimeParaProvN().isEmpty()) << proc->getRunTimeParaProvN().join(' ').toStdString();
}

// The bad entry stands in second place in both cases: a check of the first dimension alone would
// let them through. The second case has a valid start index, so the error can come from Size only.
INSTANTIATE_TEST_SUITE_P(
    Lists, NMImage2TableIntegerLists,
    ::testing::Values(IntegerListCase{"LetterInStartIndex", {{"10", "x"}}, {}, "Invalid value for 'StartIndex'!"},
                      IntegerListCase{"FractionInSize", {{"0", "0"}}, {{"2", "1.5"}}, "Invalid value for 'Size'!"}),
    [](const ::testing::TestParamInfo<IntegerListCase>& info) { return std::string(info.param.label); });

struct UpdateModeCase
{
    const char* text;
    const char* error; // "" when the text is taken
};

class NMImage2TableUpdateModes : public NMImage2TableModel, public ::testing::WithParamInterface<UpdateModeCase>
{
};

// 0 inserts, any other whole number updates; a text that is none would insert where it asks to
// update, so it is refused
TEST_P(NMImage2TableUpdateModes, AreWholeNumbers)
{
    // The text is taken as it stands, without trimming or a default, so the parameter list below
    // decides what the link sees.
    proc->setUpdateMode({QString::fromLatin1(GetParam().text)});
    proc->instantiateObject();
    EXPECT_EQ(linkParameterError(proc), GetParam().error);
}

// A negative number counts as an update like 1 does, and an empty text is accepted as well. The
// refused texts include 1.5, which must not be cut down to 1.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMImage2TableUpdateModes,
    ::testing::Values(UpdateModeCase{"0", ""}, UpdateModeCase{"1", ""}, UpdateModeCase{"-2", ""},
                      UpdateModeCase{"", ""},
                      UpdateModeCase{"yes", "Invalid value 'yes' for 'UpdateMode'! It is one of: 0 (insert), any "
                                            "other whole number (update)."},
                      UpdateModeCase{"update", "Invalid value 'update' for 'UpdateMode'! It is one of: 0 (insert), "
                                               "any other whole number (update)."},
                      UpdateModeCase{"1.5", "Invalid value '1.5' for 'UpdateMode'! It is one of: 0 (insert), any "
                                            "other whole number (update)."}));

// The disk fills up while the second of the writer's pieces is written into a table that has an
// index of its own: the step fails once, naming the table, and the table keeps its indexes.
TEST_F(NMImage2TableModel, AFullDiskFailsTheStepOnceAndTheTableKeepsItsIndexes)
{
    // 1.44 MB of pixels in pieces of 1 MB
    constexpr int kSide = 600;
    // Replaces the 4 x 3 raster of the fixture under the same name, so the reader set up there
    // takes the large one: 600 * 600 * 4 bytes.
    nmtest::DatasetPtr ds = nmtest::create(path("in.tif"), "GTiff", kSide, kSide, 1, GDT_Float32);
    std::vector<double> values(kSide * kSide);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // The values run from 0 to 976 and are not negative, so they stay apart from the rows
        // inserted by hand below.
        values[i] = static_cast<double>(i % 977);
    }
    nmtest::fill(ds.get(), 1, values);
    ds.reset();
    // The streaming size is in megabytes and splits the image in two, so that one piece can
    // succeed before the other fails.
    writer->setStreamingSize(1);
    // The table exists before the run and brings its own index and two rows, whose negative values
    // no pixel has.
    nmtest::execSql(path("rows.ovd"), "CREATE TABLE pixels (val REAL, x_id INTEGER, y_id INTEGER);"
                                      "CREATE INDEX val_idx ON pixels (val);"
                                      "INSERT INTO pixels VALUES (-1, -1, -1), (-2, -2, -2);");

    QStringList errors;
    {
        // room for the rows of the first piece only
        nmtest::FileSizeLimit full(4 * 1024 * 1024);
        // Without the limit in force the run would succeed and the checks below would fail with a
        // misleading message. It is bound to this block, so the queries afterwards run without it.
        ASSERT_TRUE(full.isSet());
        errors = run();
    }
    const QStringList own = errors.filter(QStringLiteral("ERROR: Image2Table1: "));
    ASSERT_EQ(own.size(), 1) << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(own.first().contains(QLatin1String("disk"))) << own.first().toStdString();
    EXPECT_FALSE(errors.filter(QStringLiteral("Table 'pixels': ")).isEmpty())
        << errors.join(QLatin1Char('\n')).toStdString();
    // The index x_id_idx is not in the SQL above, so it comes from the run; both have to be there
    // although the run failed.
    EXPECT_EQ(query("SELECT group_concat(name, ';') FROM (SELECT name FROM sqlite_master WHERE type = 'index' "
                    "ORDER BY name);"),
              "val_idx;x_id_idx");
    EXPECT_EQ(query("PRAGMA integrity_check;"), "ok");
    const std::string rows = query("SELECT count(*) FROM pixels;");
    // INDEXED BY makes SQLite use that index or fail, and the condition holds for all values from
    // -2 up. Equal counts therefore mean that the index covers the rows that were written, not
    // just that it exists.
    EXPECT_EQ(query("SELECT count(*) FROM pixels INDEXED BY val_idx WHERE val > -10;"), rows);
    // Fewer rows than the 360000 pixels prove that the run did break off; otherwise the checks
    // above would say nothing about a failure.
    EXPECT_LT(std::stol(rows), static_cast<long>(kSide) * kSide);
}

TEST_F(NMImage2TableModel, AnEmptyTableFileNameFailsTheRunAndWritesNothing)
{
    // The list has one entry and that entry is empty, which is not the same as a parameter without
    // entries.
    proc->setTableFileName({QString()});
    const QStringList errors = run();
    EXPECT_TRUE(errors.join(QLatin1Char('\n')).contains(QStringLiteral("Please specify a 'TableFileName'!")))
        << errors.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(nmtest::fileExists(path("rows.ovd")));
}

} // namespace
