/*
 * Runs the image-to-table filter on small images and judges it by the SQLite file it leaves, read
 * back over a separate read-only connection. A test builds an image whose pixel values give away
 * their positions, connects it to a filter that writes into the test's temporary directory,
 * updates, and compares flattened query text with rows worked out by hand. Tests that write region
 * by region put a cast filter upstream and, for each region, refresh the output information, set
 * the requested region and then update. Others cut a run short with a trigger, a lock, a size
 * limit, an abort or a reset, and check that the surviving rows and the indexes still agree.
 */
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include "NetCDFTestSupport.h"
#include "itkCastImageFilter.h"
#include "nmFilterTestSupport.h"
#include "nmGDALTestSupport.h"
#include "nmLogCollector.h"
#include "nmTableTestSupport.h"
#include "otbImage.h"
#include "otbImage2TableFilter.txx"

namespace
{

using otb::SQLiteTable;

/** A \a nx x \a ny image (or cube with \a nz layers) whose pixel at linear position i is
 *  base + i, x varying fastest. */
template <class TImage>
typename TImage::Pointer makeImage(const std::vector<unsigned long>& size, double base)
{
    // The size vector needs at least one entry per image dimension, as the loop below reads it
    // unchecked.
    typename TImage::Pointer image = TImage::New();
    typename TImage::RegionType region;
    for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
    {
        region.GetModifiableIndex()[d] = 0;
        region.GetModifiableSize()[d] = size[d];
    }
    image->SetRegions(region);
    image->Allocate();
    typename TImage::PixelType* buf = image->GetBufferPointer();
    for (std::size_t i = 0; i < region.GetNumberOfPixels(); ++i)
    {
        // The value encodes the position, so a wrong row shows which pixel it came from: in a 3 x
        // 2 image with base 0.5, pixel (1,1) has i = 1 * 3 + 1 = 4 and holds 4.5.
        buf[i] = static_cast<typename TImage::PixelType>(base + i);
    }
    return image;
}

/** Every row of \a sql on the database \a file, columns joined by ",", rows by ";". */
std::string query(const std::string& file, const std::string& sql)
{
    // A file that can't be opened gives "", the same as a query without rows. Opening read-only
    // means a check never creates the file it asks about.
    sqlite3* db = nullptr;
    std::string out;
    if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK)
    {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        {
            while (sqlite3_step(stmt) == SQLITE_ROW)
            {
                out += out.empty() ? "" : ";";
                for (int c = 0; c < sqlite3_column_count(stmt); ++c)
                {
                    const unsigned char* text = sqlite3_column_text(stmt, c);
                    // SQLite hands back a null pointer for an SQL NULL, and a std::string must not
                    // be built from one, so the word NULL stands in for it.
                    out += (c > 0 ? "," : "") + std::string(text != nullptr ? reinterpret_cast<const char*>(text) : "NULL");
                }
            }
        }
        else
        {
            // The message becomes the result, so a failed comparison prints the SQL error. An
            // INDEXED BY clause that names an absent index ends up here, which is how the index
            // checks below notice a lost index.
            out = sqlite3_errmsg(db);
        }
        // Finalizing comes before closing, because sqlite3_close refuses a connection with a live
        // statement. After a failed prepare the pointer is null and the call does nothing.
        sqlite3_finalize(stmt);
    }
    // SQLite usually hands out a handle even when opening fails, so the close stands outside the
    // success branch.
    sqlite3_close(db);
    return out;
}

// Turns the outcome of an update into text, "" for success, so that tests can compare it directly
// and search it for a cause. An exception of another type than itk::ExceptionObject passes through
// and fails the test.
template <class TFilter>
std::string updateError(TFilter* filter)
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

using Float2 = otb::Image<float, 2>;
using Filter2 = otb::Image2TableFilter<Float2>;

class Image2TableTest : public nmtest::TempDirTest
{
protected:
    // Gives the tests a common table layout: value column "val" and the dimension names x and y,
    // which become the columns x_id and y_id. Mode 0 inserts rows; mode 1 changes existing ones.
    Filter2::Pointer filterOn(Float2* image, const std::string& file, int updateMode = 0)
    {
        Filter2::Pointer filter = Filter2::New();
        // The filter takes its own reference to the input here, so callers may pass a temporary
        // straight from makeImage.
        filter->SetInput(image);
        filter->SetTableFileName(file);
        filter->SetTableName("t");
        filter->SetImageVarName("val");
        filter->SetDimVarNames({"x", "y"});
        filter->SetUpdateMode(updateMode);
        return filter;
    }
};

TEST_F(Image2TableTest, InsertsOneRowPerPixelIntoANewTable)
{
    Float2::Pointer image = makeImage<Float2>({3, 2}, 0.5);
    Filter2::Pointer filter = filterOn(image, path("rows.ovd"));
    ASSERT_EQ(updateError(filter.GetPointer()), "");

    // sqlite_master keeps the text of the CREATE statement, so this pins the column order, the
    // types and the quoting together.
    EXPECT_EQ(query(path("rows.ovd"), "SELECT sql FROM sqlite_master WHERE name = 't';"),
              "CREATE TABLE \"t\" (\"val\" REAL,\"x_id\" INTEGER,\"y_id\" INTEGER)");
    // Row ids grow with insertion into a new table, so this order also proves that pixels are
    // written with x varying fastest.
    EXPECT_EQ(query(path("rows.ovd"), "SELECT val, x_id, y_id FROM t ORDER BY rowid;"),
              "0.5,0,0;1.5,1,0;2.5,2,0;3.5,0,1;4.5,1,1;5.5,2,1");
    // the image passes through unchanged
    EXPECT_EQ(filter->GetOutput()->GetBufferPointer(), image->GetBufferPointer());
}

TEST_F(Image2TableTest, CubesGetColumnsOnlyForNamedDimensions)
{
    using Cube = otb::Image<unsigned long, 3>;
    // The 2 x 1 x 2 cube has four pixels with values 0 to 3; position 3 is x = 1, y = 0, t = 1.
    Cube::Pointer cube = makeImage<Cube>({2, 1, 2}, 0);
    // a 64-bit value above the signed range keeps its bits
    cube->GetBufferPointer()[3] = std::numeric_limits<unsigned long>::max();
    auto filter = otb::Image2TableFilter<Cube>::New();
    filter->SetInput(cube);
    filter->SetTableFileName(path("cube.ovd"));
    filter->SetTableName("c");
    filter->SetImageVarName("v");
    // The empty second name leaves the y dimension without a column, and the fourth name has no
    // dimension to describe in a 3-d image, so neither shows up in the table.
    filter->SetDimVarNames({"x", "", "t", "beyond"});
    ASSERT_EQ(updateError(filter.GetPointer()), "");
    EXPECT_EQ(query(path("cube.ovd"), "SELECT sql FROM sqlite_master WHERE name = 'c';"),
              "CREATE TABLE \"c\" (\"v\" INTEGER,\"x_id\" INTEGER,\"t_id\" INTEGER)");
    // SQLite integers are signed 64-bit, so the value with all bits set reads back as -1.
    EXPECT_EQ(query(path("cube.ovd"), "SELECT v, x_id, t_id FROM c ORDER BY rowid;"), "0,0,0;1,1,0;2,0,1;-1,1,1");
}

TEST_F(Image2TableTest, OverlappingAndRepeatedRequestsWriteEachPixelOnce)
{
    Float2::Pointer image = makeImage<Float2>({3, 3}, 0);
    // a source upstream makes each request a new generation, as a reader does
    auto source = itk::CastImageFilter<Float2, Float2>::New();
    source->SetInput(image);
    Filter2::Pointer filter = filterOn(source->GetOutput(), path("strips.ovd"));
    std::stringstream state;

    // The requests cover rows 0-1, then row 0 again, then rows 1-2. That asks for 5 rows of 3
    // pixels, 15 in all, while the image has 9.
    for (const auto& rows : std::vector<std::pair<long, unsigned long>>{{0, 2}, {0, 1}, {1, 2}})
    {
        filter->UpdateOutputInformation();
        Float2::RegionType region;
        region.SetIndex({{0, rows.first}});
        region.SetSize({{3, rows.second}});
        filter->GetOutput()->SetRequestedRegion(region);
        ASSERT_EQ(updateError(filter.GetPointer()), "");
    }
    // Nine rows with nine distinct coordinate pairs rule out both gaps and duplicates, and the sum
    // 0 + 1 + ... + 8 = 36 rules out values written twice or misplaced from another pixel's
    // request.
    EXPECT_EQ(query(path("strips.ovd"), "SELECT count(*), count(DISTINCT x_id || ',' || y_id), sum(val) FROM t;"),
              "9,9,36.0");
    // the row-id index that reading the new table made holds every row written after it
    EXPECT_EQ(query(path("strips.ovd"), "SELECT name, sql FROM sqlite_master WHERE type = 'index';"),
              "x_id_idx,CREATE INDEX \"x_id_idx\" ON \"t\" (\"x_id\")");
    EXPECT_EQ(query(path("strips.ovd"), "PRAGMA integrity_check;"), "ok");
    // INDEXED BY forces the read through the index, so rows missing from it would be missed here:
    // x = 1 holds the values 1, 4 and 7, three rows with sum 12.
    EXPECT_EQ(query(path("strips.ovd"), "SELECT count(*), sum(val) FROM t INDEXED BY x_id_idx WHERE x_id = 1;"),
              "3,12.0");
    // the run has ended: its counters are back at 0
    filter->Print(state);
    EXPECT_NE(state.str().find("NumPixel: 0"), std::string::npos);
}

/** Pulls \a regions (first row, row count; whole rows) through \a filter one after another; the
 *  first failed update's message, or "". */
std::string updateRegions(Filter2* filter, const std::vector<std::pair<long, unsigned long>>& regions)
{
    // Stops at the first failure, so the regions after it are not requested. A list that doesn't
    // reach the last row leaves the filter in the middle of its run, which the tests below rely
    // on.
    for (const auto& rows : regions)
    {
        filter->UpdateOutputInformation();
        Float2::RegionType region;
        region.SetIndex({{0, rows.first}});
        // The full width comes from the largest possible region, which is known only once the
        // output information above has been updated.
        region.SetSize({{filter->GetOutput()->GetLargestPossibleRegion().GetSize()[0], rows.second}});
        filter->GetOutput()->SetRequestedRegion(region);
        const std::string error = updateError(filter);
        if (!error.empty())
        {
            return error;
        }
    }
    return "";
}

// The filter's own table is written without its indexes from a run's first region to its last;
// however the run ends, the table has them again, over every row written.
TEST_F(Image2TableTest, ARunThatEndsEarlyLeavesTheIndexOverItsRows)
{
    Float2::Pointer image = makeImage<Float2>({3, 3}, 0);
    // The image holds 0 to 8 in rows of three. When refused, the first region writes 0, 1, 2 and
    // the second gets as far as 3 before 4 is turned down, leaving 4 rows. The other two cases
    // complete both regions and keep 6.
    const struct
    {
        const char* file;
        // refuse the pixels of values from 4 on (the second region's middle)
        bool guard;
        // a reset after the regions, as the model ends its run; else the filter is released
        bool reset;
        const char* rows;
    } cases[] = {{"refused.ovd", true, false, "4"}, {"reset.ovd", false, true, "6"}, {"released.ovd", false, false, "6"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path(c.file).c_str(), &db), SQLITE_OK);
        // The guarded case needs its table beforehand to carry the trigger. The others run a
        // harmless statement that creates no table, so the filter makes its own.
        ASSERT_EQ(sqlite3_exec(db,
                               c.guard ? "CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);"
                                         "CREATE TRIGGER guard BEFORE INSERT ON t WHEN NEW.val >= 4 "
                                         "BEGIN SELECT RAISE(ABORT, 'val out of range'); END;"
                                       : "SELECT 1;",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
        {
            // Source and filter live only in this block. The checks after it therefore see the
            // file once the filter has been released, which is the very thing that ends the run in
            // the "released" case.
            auto source = itk::CastImageFilter<Float2, Float2>::New();
            source->SetInput(image);
            Filter2::Pointer filter = filterOn(source->GetOutput(), path(c.file));
            // two of the run's three rows
            const std::string error = updateRegions(filter.GetPointer(), {{0, 1}, {1, 1}});
            EXPECT_EQ(error.find("val out of range") != std::string::npos, c.guard) << error;
            if (c.reset)
            {
                filter->ResetPipeline();
            }
        }
        EXPECT_EQ(query(path(c.file), "SELECT name FROM sqlite_master WHERE type = 'index';"), "x_id_idx");
        // The integrity check compares index entries with table rows, so it catches an index that
        // exists but lacks rows written while it was gone.
        EXPECT_EQ(query(path(c.file), "PRAGMA integrity_check;"), "ok");
        EXPECT_EQ(query(path(c.file), "SELECT count(*) FROM t INDEXED BY x_id_idx WHERE x_id >= 0;"), c.rows);
    }
}

/** Resets \a filter after each error it logs, as the process that runs it does, but not again
 *  for an error logged while that reset runs; collects the errors. */
class ResetOnError
{
public:
    // The filter is held by plain pointer and must outlive this object, whose destructor still
    // uses it. Declare it after the filter, so that it is destroyed first.
    explicit ResetOnError(Filter2* filter) : mFilter(filter)
    {
        mCommand = itk::CStyleCommand::New();
        mCommand->SetClientData(this);
        mCommand->SetCallback(&ResetOnError::onEvent);
        mTag = filter->AddObserver(itk::NMLogEvent(), mCommand);
    }
    // The command carries a raw pointer to this object, so the observer must be gone before the
    // object is. For the same reason copying is forbidden: a copy would remove the original's
    // observer by the shared tag.
    ~ResetOnError() { mFilter->RemoveObserver(mTag); }
    ResetOnError(const ResetOnError&) = delete;
    ResetOnError& operator=(const ResetOnError&) = delete;
    // Holds the messages in the order logged, including those logged while a reset is running.
    std::vector<std::string> mErrors;

private:
    // The command takes a plain function pointer, so this is static and gets its object back
    // through the client data.
    static void onEvent(itk::Object*, const itk::EventObject& event, void* self)
    {
        auto* me = static_cast<ResetOnError*>(self);
        // The cast holds because the observer is registered for this event type alone.
        const auto& log = static_cast<const itk::NMLogEvent&>(event);
        if (log.getLogType() != itk::NMLogEvent::NM_LOG_ERROR)
        {
            return;
        }
        // Recorded before the guard is tested, so that an error caused by the reset itself is
        // counted too and can't go unnoticed.
        me->mErrors.push_back(log.getLogMsg());
        if (!me->mResetting)
        {
            me->mResetting = true;
            // The reset runs inside the filter's own logging call, that is, while its update is
            // still on the stack. The flag around it keeps an error logged by the reset from
            // starting another one.
            me->mFilter->ResetPipeline();
            me->mResetting = false;
        }
    }
    Filter2* mFilter;
    // True only while the reset started by the callback runs.
    bool mResetting = false;
    itk::CStyleCommand::Pointer mCommand;
    unsigned long mTag = 0;
};

// A table's own indexes are there after the run, over every row it kept, whatever ends the run
// before its last region: a stop within a region, a row the table refuses, a full disk, a lock
// that another program holds longer than the filter waits, a reset between regions.
TEST_F(Image2TableTest, AnExistingTableKeepsItsIndexesHoweverTheRunEnds)
{
    enum Cause
    {
        Stop,
        Refused,
        FullDisk,
        Locked,
        Reset
    };
    const struct
    {
        const char* file;
        Cause cause;
        // the error logged once; "" none
        const char* error;
        // the table's rows afterwards: its own two and the first region's 1000, and for a
        // refused row those of the second region before it
        const char* rows;
    } cases[] = {{"stop.ovd", Stop, "", "1002"},
                 {"refused.ovd", Refused, "val out of range", "1502"},
                 {"full.ovd", FullDisk, "disk", "1002"},
                 {"locked.ovd", Locked, "database is locked", "1002"},
                 {"reset.ovd", Reset, "", "1002"}};
    // three regions of 20 rows of 50 pixels
    Float2::Pointer image = makeImage<Float2>({50, 60}, 0);
    // The first region holds the values 0 to 999, the second 1000 to 1999. The refusal at 1500
    // keeps 1000 to 1499, so 2 + 1000 + 500 = 1502 rows remain. A stop, a full disk or a lock
    // keeps none of the second region, and the reset comes before it, so those leave 2 + 1000 =
    // 1002.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.file);
        // The two rows put in beforehand have negative values and coordinates, which the image
        // never produces, so they can't be confused with written pixels. Counting them later shows
        // that the indexes also cover rows older than the run.
        nmtest::execSql(path(c.file),
                        std::string("CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);"
                                    "CREATE INDEX v_idx ON t (val);"
                                    "CREATE INDEX yx_idx ON t (y_id, x_id);"
                                    "INSERT INTO t VALUES (-1, -1, -1), (-2, -2, -2);")
                            + (c.cause == Refused ? "CREATE TRIGGER guard BEFORE INSERT ON t WHEN NEW.val = "
                                                    "1500 BEGIN SELECT RAISE(ABORT, 'val out of range'); END;"
                                                  : ""));

        auto source = itk::CastImageFilter<Float2, Float2>::New();
        source->SetInput(image);
        Filter2::Pointer filter = filterOn(source->GetOutput(), path(c.file));
        ResetOnError process(filter.GetPointer());
        // The first region has to succeed in each case, so that the run is already under way when
        // its end is forced.
        ASSERT_EQ(updateRegions(filter.GetPointer(), {{0, 20}}), "");

        std::string error;
        // Each cause sets up its own obstacle and then calls this, which captures the message by
        // reference for the checks below.
        const auto second = [&] { error = updateRegions(filter.GetPointer(), {{20, 20}}); };
        if (c.cause == Stop)
        {
            // halfway through the region's pixels
            auto halfway = itk::CStyleCommand::New();
            halfway->SetCallback([](itk::Object* caller, const itk::EventObject&, void*) {
                auto* f = static_cast<Filter2*>(caller);
                if (f->GetProgress() >= 0.5f)
                {
                    f->AbortGenerateDataOn();
                }
            });
            // Added only after the first region, so that the abort hits the second one.
            const unsigned long tag = filter->AddObserver(itk::ProgressEvent(), halfway);
            second();
            filter->RemoveObserver(tag);
            // A stop reaches the caller as an exception but isn't expected to be logged as an
            // error, hence the empty text in its case.
            EXPECT_NE(error.find("AbortGenerateDataOn"), std::string::npos) << error;
        }
        else if (c.cause == FullDisk)
        {
            // The limit equals the present size, so the file can't grow by a single page. It
            // applies only while this object lives, up to the end of the branch.
            nmtest::FileSizeLimit full(std::filesystem::file_size(path(c.file)));
            ASSERT_TRUE(full.isSet());
            second();
        }
        else if (c.cause == Locked)
        {
            sqlite3* other = nullptr;
            ASSERT_EQ(sqlite3_open(path(c.file).c_str(), &other), SQLITE_OK);
            // The other connection keeps its exclusive lock for the whole update, so the filter's
            // waiting has to run out. It writes nothing itself, and the rollback merely gives the
            // lock back.
            ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE;", nullptr, nullptr, nullptr), SQLITE_OK);
            second();
            sqlite3_exec(other, "ROLLBACK;", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        }
        else if (c.cause == Refused)
        {
            second();
        }
        else
        {
            // No second region is pulled: the reset falls between regions, with 40 of the 60 image
            // rows still unwritten.
            filter->ResetPipeline();
        }

        // Exactly one error also means that the reset it triggered logged none of its own.
        ASSERT_EQ(process.mErrors.size(), std::string(c.error).empty() ? 0u : 1u);
        if (!process.mErrors.empty())
        {
            EXPECT_NE(process.mErrors[0].find(c.error), std::string::npos) << process.mErrors[0];
            // the failure names the table
            EXPECT_NE(error.find("Table 't': "), std::string::npos) << error;
        }
        // The filter is still alive here, so the indexes must be back when the run ends and not
        // merely when the filter is released. x_id_idx is the one added during the run; the other
        // two belong to the table.
        EXPECT_EQ(query(path(c.file), "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;"),
                  "v_idx;x_id_idx;yx_idx");
        EXPECT_EQ(query(path(c.file), "PRAGMA integrity_check;"), "ok");
        // Each of the table's own indexes is read by force, and the bound -10 lies below both
        // early rows, so the counts take in the whole table.
        EXPECT_EQ(query(path(c.file), "SELECT count(*) FROM t INDEXED BY v_idx WHERE val > -10;"), c.rows);
        EXPECT_EQ(query(path(c.file), "SELECT count(*) FROM t INDEXED BY yx_idx WHERE y_id > -10;"), c.rows);
    }
}

TEST_F(Image2TableTest, AUniqueIndexOfAnExistingTableMakesLaterRowsReplaceEarlierOnes)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("uniq.ovd").c_str(), &db), SQLITE_OK);
    // Unlike a plain index, this one decides which rows may exist, so it has to be in force during
    // the writing. Left until afterwards, several pixels per y_id would already be stored and the
    // unique index could not be created over them.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);"
                           "CREATE UNIQUE INDEX one_per_row ON t (y_id);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Float2::Pointer image = makeImage<Float2>({3, 2}, 0);
    Filter2::Pointer filter = filterOn(image, path("uniq.ovd"));
    ASSERT_EQ(updateError(filter.GetPointer()), "");
    // Each image row collapses to its last pixel: 0, 1, 2 leave 2 at x = 2, and 3, 4, 5 leave 5 at
    // x = 2.
    EXPECT_EQ(query(path("uniq.ovd"), "SELECT val, x_id, y_id FROM t ORDER BY y_id;"), "2.0,2,0;5.0,2,1");
    EXPECT_EQ(query(path("uniq.ovd"), "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;"),
              "one_per_row;x_id_idx");
    EXPECT_EQ(query(path("uniq.ovd"), "PRAGMA integrity_check;"), "ok");
}

TEST_F(Image2TableTest, AnIndexThatATriggerNamesStaysWhileTheRowsAreWritten)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("trig.ovd").c_str(), &db), SQLITE_OK);
    // The trigger names by_x in an INDEXED BY clause, so without that index its statement fails
    // and the insert with it. This index therefore can't be taken away during the run as others
    // might be.
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);"
                           "CREATE INDEX by_x ON t (x_id);"
                           "CREATE TABLE seen (x_id INTEGER, n INTEGER);"
                           "CREATE TRIGGER count_x AFTER INSERT ON t BEGIN INSERT INTO seen "
                           "SELECT NEW.x_id, count(*) FROM t INDEXED BY by_x WHERE x_id = NEW.x_id; END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Filter2::Pointer filter = filterOn(makeImage<Float2>({3, 2}, 0), path("trig.ovd"));
    ASSERT_EQ(updateError(filter.GetPointer()), "");
    // The trigger fires after the insert and counts the new row too: each x counts 1 during the
    // first image row and 2 during the second.
    EXPECT_EQ(query(path("trig.ovd"), "SELECT x_id, n FROM seen ORDER BY rowid;"), "0,1;1,1;2,1;0,2;1,2;2,2");
    EXPECT_EQ(query(path("trig.ovd"), "SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name;"),
              "by_x;x_id_idx");
    EXPECT_EQ(query(path("trig.ovd"), "PRAGMA integrity_check;"), "ok");
}

TEST_F(Image2TableTest, ARowTheTableRefusesFailsTheUpdateWithItsCauseAndKeepsTheRowsBefore)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("guard.ovd").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);"
                           "CREATE TRIGGER guard BEFORE INSERT ON t WHEN NEW.val >= 3 "
                           "BEGIN SELECT RAISE(ABORT, 'val out of range'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    Filter2::Pointer filter = filterOn(makeImage<Float2>({3, 2}, 0), path("guard.ovd"));
    nmtest::LogCollector log(filter);
    // RAISE(ABORT) undoes just the refused statement and leaves the transaction open, so the rows
    // before it can still be committed.
    EXPECT_NE(updateError(filter.GetPointer()).find("val out of range"), std::string::npos);
    EXPECT_TRUE(log.has("val out of range", itk::NMLogEvent::NM_LOG_ERROR));
    // The log should name the cause alone, without a follow-up error about the transaction.
    EXPECT_FALSE(log.has("transaction", itk::NMLogEvent::NM_LOG_ERROR));
    // Values 0, 1 and 2 pass the trigger; 3 is refused and ends the update, so 4 and 5 are not
    // stored either.
    EXPECT_EQ(query(path("guard.ovd"), "SELECT val, x_id, y_id FROM t ORDER BY rowid;"), "0.0,0,0;1.0,1,0;2.0,2,0");
}

TEST_F(Image2TableTest, ACommitThatFailsFailsTheUpdate)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path("full.ovd").c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE t (val REAL, x_id INTEGER, y_id INTEGER);", nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);

    // the region's rows wait in the page cache until the commit writes them
    Filter2::Pointer filter = filterOn(makeImage<Float2>({200, 100}, 0), path("full.ovd"));
    nmtest::LogCollector log(filter);
    std::string error;
    {
        // The table was created before the limit applies, so only the rows run into it. At a mere
        // four bytes each, 200 * 100 = 20000 rows would take 80000 bytes, more than the 65536
        // allowed.
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        error = updateError(filter.GetPointer());
    }
    EXPECT_NE(error.find("Commit failed!"), std::string::npos) << error;
    EXPECT_TRUE(log.has("Commit failed!", itk::NMLogEvent::NM_LOG_ERROR));
}

TEST_F(Image2TableTest, ARunOverASmallerRegionEndsWhenThatRegionIsWritten)
{
    Float2::Pointer image = makeImage<Float2>({3, 2}, 0);
    Filter2::Pointer filter = filterOn(image, path("part.ovd"));
    // Start (1,0) and size (2,1) select the pixels with values 1 and 2 out of the image's six.
    filter->SetStartIndex({1, 0});
    filter->SetSize({2, 1});
    ASSERT_EQ(updateError(filter.GetPointer()), "");
    EXPECT_EQ(query(path("part.ovd"), "SELECT val, x_id, y_id FROM t ORDER BY rowid;"), "1.0,1,0;2.0,2,0");
    std::stringstream state;
    filter->Print(state);
    // The counter is back at 0 after two pixels, so the end of the run is measured against the
    // chosen region and not against the full image.
    EXPECT_NE(state.str().find("NumPixel: 0"), std::string::npos) << state.str();
}

TEST_F(Image2TableTest, UpdateModeChangesTheRowsTheIndexSelects)
{
    Filter2::Pointer insert = filterOn(makeImage<Float2>({3, 2}, 0), path("upd.ovd"));
    ASSERT_EQ(updateError(insert.GetPointer()), "");
    // The second image has the same coordinates with values raised by 100, so its pixels find
    // their rows by x_id and y_id.
    Filter2::Pointer update = filterOn(makeImage<Float2>({3, 2}, 100), path("upd.ovd"), 1);
    ASSERT_EQ(updateError(update.GetPointer()), "");
    // Still six rows in their first order, so the values were changed in place and not appended.
    EXPECT_EQ(query(path("upd.ovd"), "SELECT val, x_id, y_id FROM t ORDER BY rowid;"),
              "100.0,0,0;101.0,1,0;102.0,2,0;103.0,0,1;104.0,1,1;105.0,2,1");
    // One index over both key columns serves the lookup of a pixel's row.
    EXPECT_EQ(query(path("upd.ovd"), "SELECT count(*) FROM sqlite_master WHERE name = 'x_id_y_id_idx';"), "1");

    // on a new table the key columns are added and no row appears
    Filter2::Pointer fresh = filterOn(makeImage<Float2>({3, 2}, 0), path("fresh.ovd"), 1);
    ASSERT_EQ(updateError(fresh.GetPointer()), "");
    // An update changes only rows that match, and a new table has none.
    EXPECT_EQ(query(path("fresh.ovd"), "SELECT count(*) FROM t;"), "0");
    EXPECT_EQ(query(path("fresh.ovd"), "SELECT group_concat(name, ',') FROM pragma_table_info('t');"),
              "val,x_id,y_id");
}

TEST_F(Image2TableTest, AnAttachedTableIsWrittenInsteadOfTheFileName)
{
    SQLiteTable::Pointer tab = SQLiteTable::New();
    // The test opens the connection itself and keeps the table alive through its own pointer for
    // as long as the filter uses it.
    ASSERT_TRUE(tab->SetDbFileName(path("attached.ovd")));
    ASSERT_TRUE(tab->openConnection());
    Filter2::Pointer filter = filterOn(makeImage<Float2>({2, 1}, 0), path("unused.ovd"));
    filter->setRAT(0, tab.GetPointer());
    EXPECT_EQ(filter->getRAT(0).GetPointer(), tab.GetPointer());
    ASSERT_EQ(updateError(filter.GetPointer()), "");
    // Another connection sees the rows while the attached one is still open, so they must have
    // been committed by the end of the update.
    EXPECT_EQ(query(path("attached.ovd"), "SELECT count(*) FROM t;"), "2");
    EXPECT_FALSE(nmtest::fileExists(path("unused.ovd")));
}

TEST_F(Image2TableTest, AuxiliaryVariablesGiveTheirValueAtEachPixel)
{
    // lat depends on y alone and code on both dimensions, so the test covers a value repeated
    // along a row as well as one that differs per pixel.
    nctest::ncgen(path("aux.nc"), "netcdf aux {\n"
                                  "group: g {\n"
                                  "  dimensions:\n    y = 2 ;\n    x = 3 ;\n"
                                  "  variables:\n"
                                  "    float val(y, x) ;\n"
                                  "    double lat(y) ;\n"
                                  "    short code(y, x) ;\n"
                                  "  data:\n"
                                  "    val = 0, 1, 2, 3, 4, 5 ;\n"
                                  "    lat = 50.5, 49.5 ;\n"
                                  "    code = 10, 11, 12, 13, 14, 15 ;\n"
                                  "  }\n"
                                  "}\n");
    Float2::Pointer image = makeImage<Float2>({3, 2}, 0);
    auto source = itk::CastImageFilter<Float2, Float2>::New();
    source->SetInput(image);
    Filter2::Pointer filter = filterOn(source->GetOutput(), path("aux.ovd"));
    // The value column's name "val" is also that of the variable in this file, whose dimensions
    // tie the auxiliary variables to the pixels.
    filter->SetNcImageContainer(path("aux.nc"));
    filter->SetNcGroupName("g");
    filter->SetAuxVarNames({"lat", "code"});
    nmtest::LogCollector log(filter);
    // two strips, so that each block is read for its own region
    for (long row = 0; row < 2; ++row)
    {
        filter->UpdateOutputInformation();
        Float2::RegionType region;
        region.SetIndex({{0, row}});
        region.SetSize({{3, 1}});
        filter->GetOutput()->SetRequestedRegion(region);
        ASSERT_EQ(updateError(filter.GetPointer()), "") << (log.mMsgs.empty() ? "" : log.mMsgs.back());
    }
    // The columns follow the id columns in the order the names were given; double becomes REAL and
    // short becomes INTEGER.
    EXPECT_EQ(query(path("aux.ovd"), "SELECT group_concat(name || ' ' || type, ',') FROM pragma_table_info('t');"),
              "val REAL,x_id INTEGER,y_id INTEGER,lat REAL,code INTEGER");
    // Pixel (1,1) gets lat(1) = 49.5 and code 10 + 1 * 3 + 1 = 14. Had the second strip been read
    // from the start of the file, it would show 50.5 and 10 to 12 again.
    EXPECT_EQ(query(path("aux.ovd"), "SELECT x_id, y_id, lat, code FROM t ORDER BY rowid;"),
              "0,0,50.5,10;1,0,50.5,11;2,0,50.5,12;0,1,49.5,13;1,1,49.5,14;2,1,49.5,15");
}

struct FailureCase
{
    // Becomes part of the test's name, so it must be unique and made of characters that GoogleTest
    // allows there.
    const char* name;
    std::string tableName;
    // False leaves the table file name empty.
    bool withFile;
    std::string container;   // "" none, "nc" the test's NetCDF file, other texts as given
    std::vector<std::string> aux;
    const char* message;
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.name;
}

class Image2TableFailures : public nmtest::TempDirTest, public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(Image2TableFailures, LogTheErrorAndFailTheUpdate)
{
    const FailureCase& c = GetParam();
    // The variable "other" uses the dimension n, which "val" doesn't have, so no pixel position
    // can select one of its values.
    nctest::ncgen(path("f.nc"), "netcdf f {\n  dimensions:\n    y = 2 ;\n    x = 3 ;\n    n = 4 ;\n"
                                "  variables:\n    float val(y, x) ;\n    int other(n) ;\n}\n");
    Filter2::Pointer filter = Filter2::New();
    nmtest::LogCollector log(filter);
    filter->SetInput(makeImage<Float2>({3, 2}, 0));
    filter->SetTableFileName(c.withFile ? path("f.ovd") : "");
    filter->SetTableName(c.tableName);
    filter->SetImageVarName("val");
    filter->SetNcImageContainer(c.container == "nc" ? path("f.nc") : c.container);
    filter->SetAuxVarNames(c.aux);
    EXPECT_NE(updateError(filter.GetPointer()), "");
    EXPECT_TRUE(log.has(c.message, itk::NMLogEvent::NM_LOG_ERROR)) << c.message;
    // Any result but six rows passes: a file that was not created gives "", and a database without
    // the table gives SQLite's error message.
    EXPECT_NE(query(path("f.ovd"), "SELECT count(*) FROM t;"), "6");
}

// The last two cases expect the same text: a variable missing from the file is reported like one
// that has no dimension in common with the image.
INSTANTIATE_TEST_SUITE_P(
    Refusals, Image2TableFailures,
    ::testing::Values(
        FailureCase{"EmptyTableName", "", true, "", {}, "Please specify a non-empty TableName!"},
        FailureCase{"EmptyFileName", "t", false, "", {}, "Please specify a 'TableFileName'!"},
        FailureCase{"AuxWithoutContainer", "t", true, "", {"lat"},
                    "Please specify the 'NcImageContainer', 'NcGroupName', and 'ImageVarName',  if you specified "
                    "'AuxVarNames'!"},
        FailureCase{"UnreadableContainer", "t", true, "missing.nc", {"lat"}, "Failed to read image '"},
        FailureCase{"AuxWithoutSharedDimension", "t", true, "nc", {"other"}, "shares no dimension with 'val'"},
        FailureCase{"MissingAux", "t", true, "nc", {"nothere"}, "shares no dimension with 'val'"}),
    [](const ::testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

} // namespace
