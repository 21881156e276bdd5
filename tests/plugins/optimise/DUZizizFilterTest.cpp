/*
 * Runs the optimisation filter directly, without the wrapper or a model, and judges it by three
 * traces: the files it writes, the columns it adds to the bound table, and the messages it logs.
 * The fixture prepares an image with a table, a workspace folder and a filter whose events go to a
 * log collector. A test binds a table with setRAT(), changes settings and calls run(). Problems
 * don't surface as exceptions in these tests: a failed optimisation is recognised by its error
 * message in the log.
 */
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include "itkStreamingImageFilter.h"
#include "nmLogCollector.h"
#include "NMOptimiseTestSupport.h"
#include "otbDUZizizFilter.h"
#include "otbGDALRATImageIO.h"
#include "otbImage.h"

namespace
{
using Image = otb::Image<int, 2>;
using Filter = otb::DUZizizFilter<Image, Image>;
using nmopttest::filesIn;
using nmopttest::matching;

// A file that can't be opened also reads as an empty string, so a test that expects an empty file
// has to check separately that the file exists.
std::string readFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

/** The plots image in a fresh folder, its table read as the image reader reads it, and a filter
 *  whose workspace is the subfolder "ws". */
class DUZizizFilterTest : public nmtest::NMGDALTest
{
protected:
    void SetUp() override
    {
        NMGDALTest::SetUp();
        nmopttest::makePlotsImage(path("plots.tif"));
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("ws"))));
        filter = Filter::New();
        // Observed before the first setter, so that messages logged while settings or tables are
        // handed over are collected too.
        log.observe(filter);
        filter->SetWorkspace(path("ws"));
        filter->SetCompName("Opt1");
        // The filter takes the text of the settings here, not the name of a file.
        filter->SetOvsSettings(nmopttest::settings());
    }

    // Reads the table of band 1 anew on each call, so tests don't share changes to a table object.
    // The type decides between a table backed by SQLite, which the optimisation needs, and one in
    // memory, which it refuses.
    otb::AttributeTable::Pointer readTable(otb::AttributeTable::TableType type)
    {
        otb::GDALRATImageIO::Pointer io = otb::GDALRATImageIO::New();
        io->SetFileName(path("plots.tif"));
        io->SetRATType(type);
        otb::AttributeTable::Pointer table = io->ReadRAT(1);
        // EXPECT rather than ASSERT, because ASSERT returns without a value and so can't be used
        // in a function that returns one.
        EXPECT_TRUE(table.IsNotNull());
        return table;
    }

    // Marks the filter as modified first, since ITK skips an update when nothing has changed since
    // the last one; tests that call this repeatedly depend on it. No input image is needed: just
    // the streaming test sets one.
    void run()
    {
        filter->Modified();
        filter->Update();
    }

    Filter::Pointer filter;
    nmtest::LogCollector log;
};

TEST_F(DUZizizFilterTest, WritesTheAllocationIntoTheTableAndTheReportLpAndSettingsCopy)
{
    otb::AttributeTable::Pointer table = readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE);
    // The filter works on this very object and doesn't copy it, so the results can be read from
    // the local pointer after the run.
    filter->setRAT(0, table);
    run();
    EXPECT_FALSE(log.has("optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR));

    // the three files share one stamp
    const QStringList files = filesIn(path("ws"));
    ASSERT_EQ(files.size(), 3) << files.join(' ').toStdString();
    const QStringList report = matching(files, QStringLiteral("report_Opt1_(<S>)\\.txt"));
    ASSERT_EQ(report.size(), 1);
    // "report_Opt1_" has 12 characters and the stamp has 19. The stamp is cut out to find the
    // other two files by their exact names.
    const QString stamp = report.front().mid(12, 19);
    EXPECT_TRUE(files.contains(QStringLiteral("lp_Opt1_%1.lp").arg(stamp))) << files.join(' ').toStdString();
    EXPECT_TRUE(files.contains(QStringLiteral("ovs_Opt1_%1.txt").arg(stamp)));
    EXPECT_EQ(readFile(path("ws/ovs_Opt1_" + stamp.toStdString() + ".txt")), nmopttest::settings());
    EXPECT_NE(readFile(path("ws/report_Opt1_" + stamp.toStdString() + ".txt")).find("crop"), std::string::npos);

    // the engine's columns in the table that travels on: crop on the most profitable half
    ASSERT_EQ(filter->getRAT(0).GetPointer(), table.GetPointer());
    // Gives the column's index, or a negative number if there is none; the check below guards the
    // reads that use it.
    const int col = table->ColumnExists("OPT_STR");
    ASSERT_GE(col, 0);
    EXPECT_EQ(table->GetStrValue(col, 5), "crop");
    EXPECT_EQ(table->GetStrValue(col, 1), "forest");
}

TEST_F(DUZizizFilterTest, ReportsGoToTheDataPathWithTheScenarioName)
{
    // The folder is made here, before the settings point to it.
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("out"))));
    filter->SetOvsSettings(nmopttest::settings("DATAPATH=" + path("out") + "\n"));
    // The scenario name takes the place of the component name "Opt1" in the file names.
    filter->SetScenarioName("Base");
    filter->SetGenerateReports(true);
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    run();

    EXPECT_TRUE(filesIn(path("ws")).isEmpty());
    const QStringList files = filesIn(path("out"));
    // The usual three files (report, lp, ovs) plus three tables (tab, res, chg) that come with the
    // generated reports.
    EXPECT_EQ(files.size(), 6) << files.join(' ').toStdString();
    for (const char* pattern : {"report_Base_<S>\\.txt", "lp_Base_<S>\\.lp", "ovs_Base_<S>\\.txt", "tab_Base_<S>\\.csv",
                                "res_Base_<S>\\.csv", "chg_Base_<S>\\.csv"})
    {
        EXPECT_EQ(matching(files, QLatin1String(pattern)).size(), 1) << pattern;
    }
    const QString chg = matching(files, QStringLiteral("chg_Base_<S>\\.csv")).value(0);
    const std::string text = readFile(path("out/" + chg.toStdString()));
    // Compares the first line alone: the header of a table of changes, with one column per option
    // and a sum.
    EXPECT_EQ(text.substr(0, text.find('\n')), "\"from/to\",\"crop\",\"forest\",\"other\",\"SUM\"");
    const QString tab = matching(files, QStringLiteral("tab_Base_<S>\\.csv")).value(0);
    EXPECT_NE(readFile(path("out/" + tab.toStdString())).find("OPT_STR"), std::string::npos);
}

TEST_F(DUZizizFilterTest, TheFeatureTableFileHoldsEveryColumnAndRowOfTheBoundTable)
{
    // a table made from polygons: the ring of a hole is a row of its own, and takes no part
    otb::AttributeTable::Pointer table = readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE);
    for (const char* column : {"nm_id", "nm_hole", "nm_sel"})
    {
        ASSERT_TRUE(table->AddColumn(column, otb::AttributeTable::ATTYPE_INT)) << column;
    }
    for (long long row = 0; row < 6; ++row)
    {
        // The six rows get the ids 0, 1, 2, 2, 4, 5. Row 3 repeats id 2 and is marked as a hole,
        // which makes it the ring inside polygon 2.
        table->SetValue("nm_id", row, row == 3 ? 2LL : row);
        table->SetValue("nm_hole", row, row == 3 ? 1LL : 0LL);
        table->SetValue("nm_sel", row, 0LL);
    }
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(path("out"))));
    filter->SetOvsSettings(nmopttest::settings("DATAPATH=" + path("out") + "\n"));
    filter->SetGenerateReports(true);
    filter->setRAT(0, table);
    run();
    ASSERT_FALSE(log.has("optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR));

    // No scenario name is set here, and the stamp follows the prefix directly although the
    // component name is "Opt1".
    const QString tab = matching(filesIn(path("out")), QStringLiteral("tab_<S>\\.csv")).value(0);
    ASSERT_FALSE(tab.isEmpty()) << filesIn(path("out")).join(' ').toStdString();
    std::istringstream text(readFile(path("out/" + tab.toStdString())));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);)
    {
        lines.push_back(line);
    }
    // One header and six rows. With the header at index 0, table row 3 is found at index 4, and
    // its line starts with its row index.
    ASSERT_EQ(lines.size(), 7u);
    for (const char* column : {"\"rowidx\"", "\"nm_id\"", "\"nm_hole\"", "\"nm_sel\"", "\"OPT_STR\""})
    {
        EXPECT_NE(lines.front().find(column), std::string::npos) << column << " in " << lines.front();
    }
    // the hole's row is there with its mark
    EXPECT_EQ(lines[4].rfind("3,", 0), 0u) << lines[4];
}

TEST_F(DUZizizFilterTest, TheStepsTimeOutReplacesTheSettingsOne)
{
    struct Case
    {
        int timeOut;
        const char* line;
    };
    // -1 is no duration but asks for the first feasible solution, while 0 is taken as a real limit
    // of zero seconds.
    const Case cases[] = {{-1, "solver stops at first feasible solution!"},
                          {0, "solver times out after 0 seconds!"},
                          {30, "solver times out after 30 seconds!"}};
    // A value that none of the cases uses, so a message with 5 seconds would show that the
    // settings had won.
    filter->SetOvsSettings(nmopttest::settings("TIMEOUT=5\n"));
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    for (const Case& c : cases)
    {
        // The collector keeps adding up. Without clearing both lists, a message from an earlier
        // case could answer for this one.
        log.mMsgs.clear();
        log.mTypes.clear();
        filter->SetTimeOut(c.timeOut);
        run();
        EXPECT_TRUE(log.has(c.line, itk::NMLogEvent::NM_LOG_INFO)) << c.timeOut;
        EXPECT_FALSE(log.has("after 5 seconds", itk::NMLogEvent::NM_LOG_INFO)) << c.timeOut;
    }
}

TEST_F(DUZizizFilterTest, WithoutATableTheSettingsCopyAndAnEmptyReportAreWritten)
{
    // a null table is refused with a warning; none was bound before
    filter->setRAT(0, nullptr);
    EXPECT_TRUE(log.has("NULL-table provided!", itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_TRUE(filter->getRAT(0).IsNull());
    run();
    EXPECT_TRUE(log.has("otb::AttributeTable is NULL!", itk::NMLogEvent::NM_LOG_ERROR));
    EXPECT_TRUE(log.has("optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR));
    const QStringList files = filesIn(path("ws"));
    // The settings copy and the report, but no lp file, as there is no table to build a problem
    // from.
    ASSERT_EQ(files.size(), 2) << files.join(' ').toStdString();
    const QString report = matching(files, QStringLiteral("report_Opt1_<S>\\.txt")).value(0);
    // Has to come before the content check, which a missing file would pass as well.
    ASSERT_FALSE(report.isEmpty());
    EXPECT_EQ(readFile(path("ws/" + report.toStdString())), "");
    EXPECT_EQ(matching(files, QStringLiteral("ovs_Opt1_<S>\\.txt")).size(), 1);
}

TEST_F(DUZizizFilterTest, AnInMemoryTableFailsTheCheckAndKeepsItsColumns)
{
    otb::AttributeTable::Pointer table = readTable(otb::AttributeTable::ATTABLE_TYPE_RAM);
    // Counted before the run because the filter changes the bound table in place; added columns
    // would show in the later count.
    const int columns = table->GetNumCols();
    filter->setRAT(0, table);
    // a null table later leaves the bound one in place
    filter->setRAT(0, nullptr);
    EXPECT_EQ(filter->getRAT(0).GetPointer(), table.GetPointer());
    run();
    EXPECT_TRUE(log.has("SQLite-based attribute tables", itk::NMLogEvent::NM_LOG_ERROR));
    EXPECT_TRUE(log.has("optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR));
    EXPECT_EQ(table->GetNumCols(), columns);
    // The table is checked before the problem is written, so no lp file appears.
    EXPECT_TRUE(matching(filesIn(path("ws")), QStringLiteral("lp_.*")).isEmpty());
}

TEST_F(DUZizizFilterTest, RunsWithinOneSecondKeepTheirOwnFiles)
{
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    run();
    run();
    run();
    // the later runs of the same second add a counter; a new second starts a new stamp
    const QStringList files = filesIn(path("ws"));
    // Three runs with three files each. If a run overwrote the files of the one before, fewer
    // would be left.
    EXPECT_EQ(files.size(), 9) << files.join(' ').toStdString();
    // The counter is optional in the pattern, so the test holds wherever the second changes: three
    // runs may give one stamp with _2 and _3, or several stamps.
    EXPECT_EQ(matching(files, QStringLiteral("report_Opt1_<S>(_[23])?\\.txt")).size(), 3) << files.join(' ').toStdString();
}

TEST_F(DUZizizFilterTest, NamesStayInTheirFolder)
{
    struct Case
    {
        const char* scenario;
        const char* report;
    };
    // Slash, backslash and line break become underscores and dots stay. "/etc/x" turns into
    // "_etc_x", which puts two underscores after "report".
    const Case cases[] = {{"../up", "report_.._up_<S>\\.txt"}, {"a\\b\nc", "report_a_b_c_<S>\\.txt"}, {"/etc/x", "report__etc_x_<S>\\.txt"}};
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    for (const Case& c : cases)
    {
        filter->SetScenarioName(c.scenario);
        run();
        EXPECT_EQ(matching(filesIn(path("ws")), QLatin1String(c.report)).size(), 1) << c.scenario;
    }
    EXPECT_EQ(filesIn(path("ws")).size(), 9);
    // "../up" taken as a path would lead out of the workspace, so the folder above is searched as
    // well.
    EXPECT_TRUE(matching(filesIn(mDir), QStringLiteral("report.*")).isEmpty());

    // "." and ".." would name the folder itself
    for (const char* name : {".", ".."})
    {
        log.mMsgs.clear();
        log.mTypes.clear();
        filter->SetScenarioName(name);
        run();
        EXPECT_TRUE(log.has("can't be part of a file name!", itk::NMLogEvent::NM_LOG_ERROR)) << name;
        EXPECT_TRUE(log.has("optimisation failed!", itk::NMLogEvent::NM_LOG_ERROR)) << name;
    }
    // Still the nine files from the three runs above: a refused name leaves no file behind, not
    // even the settings copy.
    EXPECT_EQ(filesIn(path("ws")).size(), 9);
}

TEST_F(DUZizizFilterTest, WithoutWorkspaceTheFilesGoToTheCurrentFolder)
{
    filter->SetWorkspace("");
    filter->SetCompName("");
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    run();
    // the test runs in its fresh folder; no component or scenario name gives two underscores
    const QStringList files = filesIn(mDir);
    EXPECT_EQ(matching(files, QStringLiteral("report__<S>\\.txt")).size(), 1) << files.join(' ').toStdString();
    EXPECT_EQ(matching(files, QStringLiteral("lp__<S>\\.lp")).size(), 1);
    EXPECT_EQ(matching(files, QStringLiteral("ovs__<S>\\.txt")).size(), 1);
}

TEST_F(DUZizizFilterTest, AStreamedConsumerGetsWholePixelsFromOneRun)
{
    Image::Pointer image = Image::New();
    Image::RegionType region;
    // 3 by 8 pixels numbered 0 to 23 in scan order. With distinct values, a piece that is lost or
    // put in the wrong place is noticed.
    region.SetSize(0, 3);
    region.SetSize(1, 8);
    image->SetRegions(region);
    image->Allocate();
    int v = 0;
    for (itk::ImageRegionIterator<Image> it(image, region); !it.IsAtEnd(); ++it)
    {
        it.Set(v++);
    }
    filter->SetInput(image);
    filter->setRAT(0, readTable(otb::AttributeTable::ATTABLE_TYPE_SQLITE));
    auto streamer = itk::StreamingImageFilter<Image, Image>::New();
    streamer->SetInput(filter->GetOutput());
    // The eight rows are asked for in four pieces. The single report checked below shows that the
    // optimisation ran once and not once per piece.
    streamer->SetNumberOfStreamDivisions(4);
    streamer->Update();

    Image* out = streamer->GetOutput();
    // Must hold before the loop, since an ITK iterator may not walk a region that lies outside the
    // buffer.
    ASSERT_EQ(out->GetBufferedRegion(), region);
    v = 0;
    for (itk::ImageRegionConstIterator<Image> it(out, region); !it.IsAtEnd(); ++it)
    {
        EXPECT_EQ(it.Get(), v++);
    }
    EXPECT_EQ(matching(filesIn(path("ws")), QStringLiteral("report_.*")).size(), 1);

    // a changed setting runs the scenario again at the next update
    filter->SetScenarioName("Next");
    // Goes through Update() and not run(), so it is the setter itself that has to mark the filter
    // as modified.
    streamer->Update();
    EXPECT_EQ(matching(filesIn(path("ws")), QStringLiteral("report_Next_.*")).size(), 1);
}
} // namespace
