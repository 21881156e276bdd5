/*
 * Checks the planning, file naming and seeding of optimisation runs by direct calls, then runs
 * orvaneengine on small data sets and compares exit code, output streams and written files. A
 * program test has a fixed order: plots() builds a table, writeOvd() or writeVtk() stores it in
 * the folder "d", settings() gives the text of a settings file beside that folder, and runDudi()
 * starts the engine on it. The assertions then read back what the engine left in "d" and in the
 * log. Refused inputs go the same way, driven by a table of cases. The last test calls the batch
 * function inside the test process instead.
 */
#include <cstdlib>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <vtkCellArray.h>
#include <vtkNew.h>
#include <vtkPoints.h>
#include <vtkPolyDataWriter.h>
#include <vtkUnsignedCharArray.h>

#include "DUDIRunnable.h"
#include "NMEngineOptimisationRun.h"
#include "NMEngineProgramTest.h"
#include "NMQStringPrinter.h"
#include "nmOptTestTables.h"

// ------------------------------------------------------------------ planning and names

namespace
{
struct PlanCase
{
    // Becomes the last part of the test's name, so it must be unique in the suite and made of
    // letters and digits.
    const char* name;
    int items;
    int levelLists;
    int repetitions;
    int threads;
    // item, level list, first run, number of runs
    std::vector<std::tuple<int, int, int, int>> tasks;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// PlanCase. Without it a failed case would be printed as raw bytes.
void PrintTo(const PlanCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMDudiBatchPlan : public ::testing::TestWithParam<PlanCase>
{
};
} // namespace

TEST_P(NMDudiBatchPlan, BlocksOfRunsPerPass)
{
    const PlanCase& c = GetParam();
    const QVector<NMDudiTaskPlan> plan = planDudiBatch(c.items, c.levelLists, c.repetitions, c.threads);
    // The plan is copied into tuples because these compare and print by themselves. The comparison
    // is of whole vectors, so the order of the tasks counts as well as their content.
    std::vector<std::tuple<int, int, int, int>> got;
    for (const NMDudiTaskPlan& t : plan)
    {
        got.emplace_back(t.item, t.levels, t.start, t.runs);
    }
    EXPECT_EQ(got, c.tasks);
}

// A pass of 10 runs on 4 threads gets blocks of 10 / 4 = 2 runs, and the last block takes what is
// left: starts 1, 3, 5 and 7 with 2, 2, 2 and 4 runs. With more threads than runs each block holds
// one run, so 3 repetitions on 4 threads make 3 tasks per pass. One repetition of 2 items and 3
// level lists gives 6 tasks, the items in the outer order. Runs count from 1, items and lists from
// 0.
INSTANTIATE_TEST_SUITE_P(
    Cases, NMDudiBatchPlan,
    ::testing::Values(
        PlanCase{"TenRepetitionsOnFourThreads", 1, 1, 10, 4, {{0, 0, 1, 2}, {0, 0, 3, 2}, {0, 0, 5, 2}, {0, 0, 7, 4}}},
        PlanCase{"OneRepetitionCombinesEveryItemWithEveryList",
                 2,
                 3,
                 1,
                 8,
                 {{0, 0, 1, 1}, {0, 1, 1, 1}, {0, 2, 1, 1}, {1, 0, 1, 1}, {1, 1, 1, 1}, {1, 2, 1, 1}}},
        PlanCase{"ShorterLevelListRepeatsItsLastEntry",
                 2,
                 1,
                 3,
                 4,
                 {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 0, 3, 1}, {1, 0, 1, 1}, {1, 0, 2, 1}, {1, 0, 3, 1}}},
        PlanCase{"ShorterItemListRepeatsItsLastEntry", 1, 2, 2, 16, {{0, 0, 1, 1}, {0, 0, 2, 1}, {0, 1, 1, 1}, {0, 1, 2, 1}}},
        PlanCase{"OneThreadTakesAllRuns", 1, 1, 5, 1, {{0, 0, 1, 5}}},
        PlanCase{"NoItemsNoTasks", 0, 2, 5, 4, {}}),
    [](const ::testing::TestParamInfo<PlanCase>& info) { return std::string(info.param.name); });

TEST(NMDudiNames, LevelsTextHasSixSignificantDigits)
{
    // Six digits hide the rounding of floats: 0.1f is not exactly 0.1, yet gives "0.1". The cases
    // also hold both borders of the exponent form: 0.0001 stays as it is while 0.00001 becomes
    // "1e-05", and 1234567 is rounded to "1.23457e+06" while 100000 is still written out. Several
    // levels are joined by "+".
    const std::vector<std::pair<QList<float>, QString>> cases = {
        {{0.1f}, QStringLiteral("0.1")},
        {{0.1f, 0.25f}, QStringLiteral("0.1+0.25")},
        {{0.00001f}, QStringLiteral("1e-05")},
        {{0.0001f}, QStringLiteral("0.0001")},
        {{10.f, 20.f}, QStringLiteral("10+20")},
        {{100000.f}, QStringLiteral("100000")},
        {{1234567.f}, QStringLiteral("1.23457e+06")},
        {{-2.5f}, QStringLiteral("-2.5")},
        {{0.f}, QStringLiteral("0")},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(DUDIRunnable::levelsText(c.first), c.second);
    }
}

TEST(NMDudiNames, SingleRunsUseResultsFoldersAndBatchesLevelsRunAndItem)
{
    // Single names take the folder from the data set and the base name from the settings file, so
    // "/d/x.ovd" with "/s/a.ovs" gives "/d/opt_report/report_a.txt". Batch names come from the
    // data set, the level text, the run and the item. Item 0 adds no ending, item 2 adds "_i2".
    // The braces list the expected names in the member order of DUDIOutputNames.
    const std::vector<std::pair<DUDIOutputNames, DUDIOutputNames>> cases = {
        {DUDIRunnable::singleNames(QStringLiteral("/d/x.ovd"), QStringLiteral("/s/a.ovs")),
         {"/d/opt_report/report_a.txt", "/d/opt_lp/lp_a.lp", "/d/opt_tab/tab_a.csv", "/d/opt_result/res_a.csv",
          "/d/opt_lucmatrix/chg_a.csv", "/d/opt_relative/rel_a.csv", "/d/opt_total/tot_a.csv"}},
        // the data set's base name ends at its first point
        {DUDIRunnable::batchNames(QStringLiteral("/d/x.v2.ovd"), QStringLiteral("0.1"), 3, 0),
         {"/d/report_x_p0.1-3.txt", "/d/lp_x_p0.1-3.lp", "/d/tab_x_p0.1-3.csv", "/d/res_x_p0.1-3.csv",
          "/d/chg_x_p0.1-3.csv", "/d/rel_x_p0.1-3.csv", "/d/tot_x_p0.1-3.csv"}},
        {DUDIRunnable::batchNames(QStringLiteral("/d/x.vtk"), QStringLiteral("5+10"), 12, 2),
         {"/d/report_x_p5+10-12_i2.txt", "/d/lp_x_p5+10-12_i2.lp", "/d/tab_x_p5+10-12_i2.csv",
          "/d/res_x_p5+10-12_i2.csv", "/d/chg_x_p5+10-12_i2.csv", "/d/rel_x_p5+10-12_i2.csv",
          "/d/tot_x_p5+10-12_i2.csv"}},
    };
    for (const auto& c : cases)
    {
        EXPECT_EQ(c.first, c.second);
    }
}

TEST(NMDudiNames, SummaryColumnsOfTotalAndRelativeFiles)
{
    struct Case
    {
        vtkIdType columns;
        std::vector<vtkIdType> total;
        std::vector<vtkIdType> relative;
    };
    // Column 0 is the row label and goes into both files. After it come groups of four, of which
    // the total file takes the second column and the relative file the fourth. With 13 columns, 1
    // + 3 * 4, that is 2, 6, 10 and 4, 8, 12. With 4 columns there is no whole group, so columns 1
    // to 3 all go to the relative file.
    const std::vector<Case> cases = {
        {1, {0}, {0}},
        {4, {0}, {0, 1, 2, 3}},
        {5, {0, 2}, {0, 4}},
        {13, {0, 2, 6, 10}, {0, 4, 8, 12}},
        // a column after the last whole group stays in the relative file
        {6, {0, 2}, {0, 4, 5}},
    };
    for (const Case& c : cases)
    {
        // New vectors for each case, so that no column of the case before can be left in them.
        std::vector<vtkIdType> total;
        std::vector<vtkIdType> relative;
        DUZizizRun::summaryColumns(c.columns, total, relative);
        EXPECT_EQ(total, c.total) << c.columns << " columns";
        EXPECT_EQ(relative, c.relative) << c.columns << " columns";
    }
}

TEST(NMDudiNames, RunSeedsDifferPerRunAndPassAndRepeat)
{
    // A set drops duplicates, so 3 passes of 10 runs leave 30 entries just when no two seeds are
    // equal.
    std::set<quint64> seeds;
    for (int pass = 0; pass < 3; ++pass)
    {
        for (int run = 1; run <= 10; ++run)
        {
            seeds.insert(DUDIRunnable::runSeed(42, pass, run));
        }
    }
    EXPECT_EQ(seeds.size(), 30u);
    // The same three arguments must give the same seed, or a run could not be repeated; another
    // first argument must change it.
    EXPECT_EQ(DUDIRunnable::runSeed(42, 1, 7), DUDIRunnable::runSeed(42, 1, 7));
    EXPECT_NE(DUDIRunnable::runSeed(42, 1, 7), DUDIRunnable::runSeed(43, 1, 7));
}

// ------------------------------------------------------------------ runs of orvaneengine

namespace
{
/*! Plots of two land uses with their area, profit per hectare and the engine's own columns
 *  "nm_id" and "nm_hole"; the plots listed in \a holes take no part. */
nmopt::Table plots(int n, const std::set<int>& holes = {})
{
    // The order of the columns is fixed, since the loop below fills them by index. A new column
    // needs its own push_back there, or it would have fewer values than the table has rows.
    nmopt::Table t = {{"nm_id", 'i', {}},     {"area", 'd', {}},          {"landuse", 's', {}},
                      {"profit_crop", 'd', {}}, {"profit_forest", 'd', {}}, {"nm_hole", 'i', {}}};
    for (int r = 0; r < n; ++r)
    {
        t[0].values.push_back(std::to_string(r));
        // The areas go round 2, 3, 4, so row 4 has 2 + 4 % 3 = 3. Tests that add up areas rely on
        // this.
        t[1].values.push_back(std::to_string(2 + r % 3));
        t[2].values.push_back(r % 2 == 0 ? "crop" : "forest");
        // Crop earns more than forest in every row below 15, where both reach 450; row 5 has 350
        // against 250. In the small tables of these tests the most profit therefore pulls towards
        // crop, and the limit on crop area has something to hold back.
        t[3].values.push_back(std::to_string(300 + 10 * r));
        t[4].values.push_back(std::to_string(150 + 20 * r));
        t[5].values.push_back(holes.count(r) != 0 ? "1" : "0");
    }
    return t;
}

/*! The settings of an optimisation of the layer \a layer in \a dataPath: the most profit with
 *  at most half of the area in crop; \a batch adds lines to the batch settings. */
QString settings(const QString& layer, const QString& dataPath, const QString& batch = QString())
{
    return QStringLiteral("<PROBLEM>\n"
                          "CRITERION_LAYER=%1\n"
                          "LAND_USE_FIELD=landuse\n"
                          "AREA_FIELD=area\n"
                          "DVTYPE=DVTYPE_CONTINUOUS\n"
                          "<PROBLEM_END>\n"
                          "<CRITERIA>\n"
                          "NUM_OPTIONS=2\n"
                          "OPTIONS=crop forest\n"
                          "CRI_1=profit profit_crop profit_forest\n"
                          "EVAL_1=profit profit_crop profit_forest\n"
                          "<CRITERIA_END>\n"
                          "<OBJECTIVES>\n"
                          "AGGR_METHOD=WSUM\n"
                          "OBJ_1=max profit\n"
                          "<OBJECTIVES_END>\n"
                          "<AREAL_CONSTRAINTS>\n"
                          "AREAL_CONS_1=crop <= 50 percent_of_total\n"
                          "<AREAL_CONSTRAINTS_END>\n"
                          "<BATCH_SETTINGS>\n"
                          "DATAPATH=%2\n"
                          "%3"
                          "<BATCH_SETTINGS_END>\n")
        .arg(layer, dataPath, batch);
}

/*! Whether one of the lines of \a text matches \a pattern, which starts with "^". */
bool hasLine(const QString& pattern, const QString& text)
{
    // The multiline option lets "^" and "$" match at each line's ends. Without it a message would
    // be found just at the very start of the text.
    return QRegularExpression(pattern, QRegularExpression::MultilineOption).match(text).hasMatch();
}

/*! Runs of orvaneengine on plots that the test writes into the folder "d". */
class NMEngineOptimisationTest : public NMEngineProgramTest
{
protected:
    void SetUp() override
    {
        NMEngineProgramTest::SetUp();
        // Data sets and outputs get a folder of their own, apart from the settings and log files,
        // so a listing of it shows what a run has added.
        QDir(mDir.path()).mkpath(QStringLiteral("d"));
    }

    QString data(const QString& name = QString()) const
    {
        // Without a name this is the folder itself, with no slash at its end: the form that the
        // settings get as DATAPATH.
        return name.isEmpty() ? path(QStringLiteral("d")) : path(QStringLiteral("d/") + name);
    }

    void writeOvd(const nmopt::Table& table, const char* base = "x") const
    {
        nmopt::writeOvd(data().toStdString(), base, table);
    }

    /*! The table as the cell data of one vertex per plot, in a legacy VTK file; "nm_hole" in
     *  unsigned chars, as data sets keep their flags. */
    void writeVtk(const nmopt::Table& table, const char* base = "x") const
    {
        // The table is split in two: makeVtk() receives every column but "nm_hole", which is added
        // afterwards as an array of its own type.
        nmopt::Table numbers;
        vtkNew<vtkUnsignedCharArray> hole;
        hole->SetName("nm_hole");
        for (const nmopt::Column& c : table)
        {
            if (c.name != "nm_hole")
            {
                numbers.push_back(c);
                continue;
            }
            for (const std::string& v : c.values)
            {
                // The text "1" is converted to the number 1; a cast of the character itself would
                // store its character code.
                hole->InsertNextValue(static_cast<unsigned char>(std::stoi(v)));
            }
        }
        vtkSmartPointer<vtkPolyData> ds = nmopt::makeVtk(numbers);
        ds->GetCellData()->AddArray(hole);
        vtkNew<vtkPoints> points;
        vtkNew<vtkCellArray> verts;
        // VTK matches cell data to cells by index, so there must be as many cells as rows, in the
        // same order. Row r becomes a vertex at x = r. InsertNextCell(1) announces one point,
        // which the next call has to supply. The table needs at least one column, as the first one
        // gives the number of rows.
        for (std::size_t r = 0; r < table.front().values.size(); ++r)
        {
            verts->InsertNextCell(1);
            verts->InsertCellPoint(points->InsertNextPoint(static_cast<double>(r), 0, 0));
        }
        ds->SetPoints(points);
        ds->SetVerts(verts);
        vtkNew<vtkPolyDataWriter> writer;
        const QByteArray name = data(QStringLiteral("%1.vtk").arg(QLatin1String(base))).toUtf8();
        writer->SetFileName(name.constData());
        writer->SetInputData(ds);
        writer->SetFileTypeToBinary();
        // Write() returns 1 on success. A failed ASSERT leaves just this helper and not the
        // calling test, which then goes on with the failure recorded.
        ASSERT_EQ(writer->Write(), 1);
    }

    EngineResult runDudi(const QString& ovs, const QStringList& more = {}) const
    {
        // The name of the settings file is relative to the test's folder; further options come
        // after it.
        return run(QStringList{QStringLiteral("--dudi"), path(ovs)} + more);
    }

    QStringList dataFiles(const QString& pattern) const
    {
        // Sorted by name, so that the result can be compared with a list in a fixed order.
        return QDir(data()).entryList({pattern}, QDir::Files, QDir::Name);
    }
};
} // namespace

TEST_F(NMEngineOptimisationTest, SingleRunWritesEveryOutputIntoItsResultsFolder)
{
    writeOvd(plots(6, {4}));
    // Kept for the comparison at the end of the test, and so read before the engine starts.
    const QString before = read(QStringLiteral("d/x.ovd"));
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data()));
    const EngineResult r = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, QStringLiteral("Starting run=1\n"));
    EXPECT_EQ(r.err, QString());

    for (const char* name : {"opt_report/report_a.txt", "opt_lp/lp_a.lp", "opt_tab/tab_a.csv", "opt_result/res_a.csv",
                             "opt_lucmatrix/chg_a.csv", "opt_relative/rel_a.csv", "opt_total/tot_a.csv"})
    {
        // QFileInfo gives size 0 for a file that does not exist, so this one check covers both
        // missing and empty files.
        EXPECT_TRUE(QFileInfo(data(QString::fromLatin1(name))).size() > 0) << name;
    }
    EXPECT_TRUE(read(QStringLiteral("d/opt_lp/lp_a.lp")).contains(QStringLiteral("/* Objective function */")));
    // the report's layout holds no seed: that is in the log
    EXPECT_FALSE(read(QStringLiteral("d/opt_report/report_a.txt")).contains(QStringLiteral("seed")));

    // the plots without the hole, and without the engine's columns
    const std::vector<QStringList> tab = readCsv(data(QStringLiteral("opt_tab/tab_a.csv")));
    // The header and five rows: six plots less the hole. The check is fatal because front() below
    // needs a header.
    ASSERT_EQ(tab.size(), 6u);
    for (const char* column : {"nm_id", "nm_hole", "nm_sel"})
    {
        EXPECT_FALSE(tab.front().contains(QLatin1String(column))) << column;
    }
    // Columns are looked up by name, so their order is free. indexOf() gives -1 for a missing one,
    // and the fatal checks keep that from being used as an index.
    const int area = tab.front().indexOf(QStringLiteral("area"));
    const int option = tab.front().indexOf(QStringLiteral("OPT_STR"));
    ASSERT_GE(area, 0);
    ASSERT_GE(option, 0);
    // rows 0 to 5 without row 4: the areas 2, 3, 4, 2, 4
    QStringList areas;
    double crop = 0;
    double total = 0;
    for (std::size_t r = 1; r < tab.size(); ++r)
    {
        areas << tab[r][area];
        total += tab[r][area].toDouble();
        crop += tab[r][option] == QLatin1String("crop") ? tab[r][area].toDouble() : 0;
    }
    EXPECT_EQ(areas, QStringList({"2", "3", "4", "2", "4"}));
    // The areas add up to 15, so crop may take 7.5 at most; the small margin allows for rounding
    // in the sums.
    EXPECT_LE(crop, total / 2 + 1e-9);

    const std::vector<QStringList> res = readCsv(data(QStringLiteral("opt_result/res_a.csv")));
    ASSERT_FALSE(res.empty());
    EXPECT_EQ(res.front(), QStringList({"Resource", "area_CUR", "area_OPT", "area_DIFF", "area_REL", "profit_CUR",
                                        "profit_OPT", "profit_DIFF", "profit_REL"}));
    const std::vector<QStringList> tot = readCsv(data(QStringLiteral("opt_total/tot_a.csv")));
    const std::vector<QStringList> rel = readCsv(data(QStringLiteral("opt_relative/rel_a.csv")));
    // Fatal, because the loop below reads all three tables with the same row index.
    ASSERT_EQ(tot.size(), res.size());
    ASSERT_EQ(rel.size(), res.size());
    EXPECT_EQ(tot.front(), QStringList({"Resource", "area_OPT", "profit_OPT"}));
    EXPECT_EQ(rel.front(), QStringList({"Resource", "area_REL", "profit_REL"}));
    for (std::size_t r = 1; r < res.size(); ++r)
    {
        // The nine columns of the result file are the label and two groups of four. The total file
        // must repeat columns 0, 2 and 6 and the relative file columns 0, 4 and 8, the same choice
        // that the test of summaryColumns() makes for other widths.
        EXPECT_EQ(tot[r], QStringList({res[r][0], res[r][2], res[r][6]}));
        EXPECT_EQ(rel[r], QStringList({res[r][0], res[r][4], res[r][8]}));
    }
    EXPECT_EQ(readCsv(data(QStringLiteral("opt_lucmatrix/chg_a.csv"))).front().value(0), QStringLiteral("from/to"));

    // the in-memory copy took the allocation; the file stays as it was
    EXPECT_EQ(read(QStringLiteral("d/x.ovd")), before);
}

TEST_F(NMEngineOptimisationTest, SingleRunPrefersTheVtkDataSet)
{
    // Both files have the base name "x" but differ in rows, so the size of the output tells which
    // one was read.
    writeOvd(plots(6));
    writeVtk(plots(4, {1}));
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data()));
    const EngineResult r = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // four plots, the hole of unsigned chars left out
    const std::vector<QStringList> tab = readCsv(data(QStringLiteral("opt_tab/tab_a.csv")));
    // The header and three rows. The OVD file would give 7 lines, and the VTK file with its hole
    // kept would give 5.
    EXPECT_EQ(tab.size(), 4u);
    // The test for empty comes first, so front() is not called on a table without lines.
    EXPECT_FALSE(tab.empty() || tab.front().contains(QStringLiteral("nm_hole")));
}

TEST_F(NMEngineOptimisationTest, BatchWritesOneSetPerLevelAndRunFromTheOvdWhenNoVtkIsThere)
{
    writeOvd(plots(6));
    // One item, two levels and three repetitions: two passes of three runs, six runs in all.
    write(QStringLiteral("b.ovs"), settings(QStringLiteral("x"), data(),
                                            QStringLiteral("PERTURB=profit:crop\nUNCERTAINTIES=10 20\nREPETITIONS=3\n")));
    const EngineResult r = runDudi(QStringLiteral("b.ovs"), {QStringLiteral("--logfile"), path(QStringLiteral("b.log"))});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString vtkWarning = lineForm("WARNING", "doMOSObatch", QStringLiteral("Could not read file '%1'!").arg(data("x.vtk")));
    EXPECT_TRUE(matches(vtkWarning, r.err)) << r.err.toStdString();
    const QString log = read(QStringLiteral("b.log"));
    EXPECT_TRUE(hasLine(vtkWarning, log)) << log.toStdString();
    EXPECT_TRUE(r.out.startsWith(QStringLiteral("Trying this file '%1' instead ...\n... and it worked!\n").arg(data("x.ovd"))))
        << r.out.toStdString();
    // the blocks of each pass start at 1, and together they hold the runs 1 to 3
    const QStringList starts = r.out.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^Starting run=\\d+$")));
    // The number of blocks depends on the threads of the machine. The three runs of a pass make
    // between one and three blocks, so two passes print two to six of these lines, and just the
    // first block of each pass starts at run 1.
    EXPECT_GE(starts.size(), 2);
    EXPECT_LE(starts.size(), 6);
    EXPECT_EQ(starts.count(QStringLiteral("Starting run=1")), 2);

    QStringList expected;
    for (const char* levels : {"10", "20"})
    {
        // Levels outside and runs inside give the names in sorted order, as dataFiles() returns
        // them. With a single item the names have no "_i" ending.
        for (int run = 1; run <= 3; ++run)
        {
            expected << QStringLiteral("report_x_p%1-%2.txt").arg(QLatin1String(levels)).arg(run);
        }
    }
    EXPECT_EQ(dataFiles(QStringLiteral("report_*")), expected);
    for (const char* kind : {"lp_*.lp", "tab_*.csv", "res_*.csv", "chg_*.csv", "rel_*.csv", "tot_*.csv"})
    {
        EXPECT_EQ(dataFiles(QLatin1String(kind)).size(), 6) << kind;
    }
    // A batch writes beside the data set and must not make the results folders of a single run.
    EXPECT_TRUE(QDir(data()).entryList({QStringLiteral("opt_*")}, QDir::Dirs).isEmpty());

    // every run perturbed the data set from a generator of its own, which its log names
    std::set<QString> seeds;
    QRegularExpressionMatchIterator m =
        QRegularExpression(QStringLiteral(" INFO: random generator seed: (\\d+)")).globalMatch(log);
    int runs = 0;
    while (m.hasNext())
    {
        seeds.insert(m.next().captured(1));
        ++runs;
    }
    // The counter takes every seed line and the set just the different seeds. Both must be 6: a
    // lower count means a run without a seed line, a smaller set means two runs with the same
    // seed.
    EXPECT_EQ(runs, 6);
    EXPECT_EQ(seeds.size(), 6u);
    for (const QString& report : expected)
    {
        EXPECT_FALSE(read(QStringLiteral("d/") + report).contains(QStringLiteral("seed"))) << report.toStdString();
    }
}

TEST_F(NMEngineOptimisationTest, BatchOfTwoItemsNumbersTheirFiles)
{
    // With the VTK file present the batch has no need to fall back on another file, so the output
    // below can be compared as a whole.
    writeVtk(plots(5));
    write(QStringLiteral("b.ovs"), settings(QStringLiteral("x"), data(),
                                            QStringLiteral("PERTURB=profit:crop profit:forest\nUNCERTAINTIES=5\n")));
    const EngineResult r = runDudi(QStringLiteral("b.ovs"));
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Two items with one level and no REPETITIONS line give two tasks of one run. Their lines are
    // the same, so it does not matter which thread prints first.
    EXPECT_EQ(r.out, QStringLiteral("Starting run=1\nStarting run=1\n"));
    EXPECT_EQ(dataFiles(QStringLiteral("tab_*")),
              QStringList({QStringLiteral("tab_x_p5-1_i1.csv"), QStringLiteral("tab_x_p5-1_i2.csv")}));
    // Seven kinds of file for each of two items. With more than one item the numbers start at 1.
    EXPECT_EQ(dataFiles(QStringLiteral("*_i?.*")).size(), 14);
}

TEST_F(NMEngineOptimisationTest, MissingDataSetIsAnErrorOfTheRunKind)
{
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data()));
    // The pattern is used for the terminal and the log alike; "$" is added where the message must
    // also end the line.
    const QString missing = lineForm("ERROR", "doMOSOsingle", QStringLiteral("Could not read file '%1/x.*' !'!").arg(data()));
    const EngineResult single = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(single.exitCode, 1);
    EXPECT_TRUE(matches(missing + "$", single.err)) << single.err.toStdString();
    // The data set is looked for before any run is announced, so standard output stays empty.
    EXPECT_EQ(single.out, QString());
    // with a log file the error is in the log too, and once on the terminal
    const EngineResult logged = runDudi(QStringLiteral("a.ovs"), {QStringLiteral("--logfile"), path(QStringLiteral("a.log"))});
    EXPECT_EQ(logged.exitCode, 1);
    EXPECT_TRUE(matches(missing + "$", logged.err)) << logged.err.toStdString();
    EXPECT_EQ(logged.err.count(QStringLiteral("Could not read file")), 1) << logged.err.toStdString();
    EXPECT_TRUE(hasLine(missing, read(QStringLiteral("a.log")))) << read(QStringLiteral("a.log")).toStdString();

    write(QStringLiteral("b.ovs"), settings(QStringLiteral("x"), data(), QStringLiteral("PERTURB=profit:crop\nUNCERTAINTIES=5\n")));
    const EngineResult batch = runDudi(QStringLiteral("b.ovs"));
    EXPECT_EQ(batch.exitCode, 1);
    // A batch turns to x.ovd after x.vtk, so the error names the OVD file. The search goes line by
    // line because other messages may stand around it.
    EXPECT_TRUE(hasLine(lineForm("ERROR", "doMOSObatch", QStringLiteral("Could not read file '%1'!").arg(data("x.ovd"))) + "$",
                        batch.err))
        << batch.err.toStdString();
    // Neither kind of run may leave a file or an empty results folder behind. The settings and the
    // log lie outside this folder and do not count.
    EXPECT_TRUE(QDir(data()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

TEST_F(NMEngineOptimisationTest, LayerNameThatIsAPathIsRefused)
{
    // Seen from "d/sub", the name "../d/x" leads to the data set that is written next. The file
    // does exist, so the refusal can come just from the form of the name.
    QDir(mDir.path()).mkpath(QStringLiteral("d/sub"));
    writeOvd(plots(4));
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("../d/x"), data(QStringLiteral("sub"))));
    const EngineResult r = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(matches(lineForm("ERROR", "doMOSOsingle", "CRITERION_LAYER '../d/x' must name a file in DATAPATH, not a path!"),
                        r.err))
        << r.err.toStdString();
    EXPECT_TRUE(QDir(data()).entryList({QStringLiteral("opt_*")}, QDir::Dirs).isEmpty());
}

TEST_F(NMEngineOptimisationTest, FailedRunsExitWithOneAndTheirMessagesReachLogAndTerminal)
{
    writeOvd(plots(4));
    // a perturbation item that names no option: the task's engine refuses it on a pool thread
    write(QStringLiteral("b.ovs"), settings(QStringLiteral("x"), data(),
                                            QStringLiteral("PERTURB=profit:rice\nUNCERTAINTIES=5\nREPETITIONS=2\n")));
    const EngineResult refused = runDudi(QStringLiteral("b.ovs"), {QStringLiteral("--logfile"), path(QStringLiteral("b.log"))});
    EXPECT_EQ(refused.exitCode, 1);
    const QString message = QStringLiteral(" ERROR: Invalid criterion identifier: 'profit:rice'!");
    EXPECT_TRUE(read(QStringLiteral("b.log")).contains(message)) << read(QStringLiteral("b.log")).toStdString();
    EXPECT_TRUE(refused.err.contains(message)) << refused.err.toStdString();
    // The refusal comes before the outputs, so not even a report is there.
    EXPECT_TRUE(dataFiles(QStringLiteral("report_*")).isEmpty());

    // a programme that cannot be built: the single run still writes its report
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data()).replace(QStringLiteral("profit_forest\n"),
                                                                                  QStringLiteral("profit_pine\n")));
    // The replacement changes both the CRI_1 and the EVAL_1 line, as each ends with
    // "profit_forest". The table has no column "profit_pine", which the message must name.
    const EngineResult unbuilt = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(unbuilt.exitCode, 1);
    EXPECT_TRUE(unbuilt.err.contains(QStringLiteral("profit_pine"))) << unbuilt.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(data(QStringLiteral("opt_report/report_a.txt"))));
    // A report alone is thus no sign of success: it is written here although the run failed and
    // has no result table.
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("opt_tab/tab_a.csv"))));
}

/*! A feature table or settings file that the single run refuses, with the message that names
 *  the cause. */
struct RefusedRun
{
    const char* name;
    bool keyless;        // the table rebuilt without its primary key: "rowidx" is its key all the same
    const char* sql;     // run on d/x.ovd after it is written; nullptr for none
    // With nullptr the settings stay as settings() gives them.
    const char* from;    // replaced in the settings by \a to
    const char* to;
    const char* message; // a part of the standard error stream; %1 is the settings file
};

// The fixture already derives from testing::Test, so just the parameter interface is added;
// TestWithParam would bring in that base a second time.
class NMEngineRefusedRuns : public NMEngineOptimisationTest, public ::testing::WithParamInterface<RefusedRun>
{
};

TEST_P(NMEngineRefusedRuns, ExitWithOneAndNameTheCause)
{
    const RefusedRun& c = GetParam();
    writeOvd(plots(4));
    // CREATE TABLE AS SELECT copies the rows but no primary key. Without this step SQLite itself
    // would reject a repeated key, and the engine would never see one. The statements are put
    // before the case's own SQL and so take effect just in cases that have some.
    const std::string keyless = c.keyless ? "ALTER TABLE x RENAME TO t; CREATE TABLE x AS SELECT * FROM t; DROP TABLE t; " : "";
    if (c.sql != nullptr)
    {
        // The command needs the sqlite3 shell on the search path. The SQL stands in double quotes,
        // so its own strings must use single quotes, and the path must not contain a single quote.
        const std::string cmd = "sqlite3 '" + data(QStringLiteral("x.ovd")).toStdString() + "' \"" + keyless + c.sql + "\"";
        // Fatal, because an unchanged table would be accepted and the case would test nothing.
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    QString text = settings(QStringLiteral("x"), data());
    if (c.from != nullptr)
    {
        // An empty search text stands for the whole settings text, which is then exchanged for the
        // other string; anything else is replaced where it occurs.
        text = QString(c.from).isEmpty() ? QLatin1String(c.to) : text.replace(QLatin1String(c.from), QLatin1String(c.to));
    }
    write(QStringLiteral("a.ovs"), text);
    const EngineResult r = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(r.exitCode, 1) << r.err.toStdString();
    // replace() leaves a message without "%1" as it is, where arg() would print a warning about
    // the missing marker.
    const QString message = QString::fromUtf8(c.message).replace(QLatin1String("%1"), path(QStringLiteral("a.ovs")));
    EXPECT_TRUE(r.err.contains(message)) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("opt_tab/tab_a.csv"))));
}

INSTANTIATE_TEST_SUITE_P(
    Inputs, NMEngineRefusedRuns,
    ::testing::Values(
        RefusedRun{"TextInANumberField", false, "UPDATE x SET profit_crop = 'abc' WHERE rowidx = 2;", nullptr, nullptr,
                   "field 'profit_crop' holds 'abc' in row 2, no number!"},
        RefusedRun{"EmptyArea", false, "UPDATE x SET area = NULL WHERE rowidx = 1;", nullptr, nullptr,
                   "field 'area' holds no value (NULL) in row 1, no number!"},
        RefusedRun{"NoRows", false, "DELETE FROM x;", nullptr, nullptr,
                   "the table holds no features to allocate (0 records, none of them an optimisation feature)!"},
        RefusedRun{"MissingLandUseColumn", false, nullptr, "LAND_USE_FIELD=landuse", "LAND_USE_FIELD=lu",
                   "specified land-use field 'lu' could not be found!"},
        RefusedRun{"ObjectiveOfNoCriterion", false, nullptr, "OBJ_1=max profit", "OBJ_1=max nosuch",
                   "objective 'max nosuch' names no criterion: the criteria are profit!"},
        RefusedRun{"KeyTwice", true, "UPDATE x SET rowidx = 1 WHERE rowidx = 2;", nullptr, nullptr,
                   "the key column 'rowidx' holds 1 in more than one record!"},
        RefusedRun{"EmptyKey", true, "UPDATE x SET rowidx = NULL WHERE rowidx = 2;", nullptr, nullptr,
                   "the key column 'rowidx' holds no value (NULL) in a record!"},
        RefusedRun{"KeysFromOne", true, "UPDATE x SET rowidx = rowidx + 1;", nullptr, nullptr,
                   "the key column 'rowidx' holds 4: the 4 records need the keys 0 to 3, once each!"},
        RefusedRun{"Infeasible", false, nullptr, "crop <= 50 percent_of_total", "crop >= 150 percent_of_total",
                   "ERROR: No solution to map back: lp_solve returned INFEASIBLE! No result tables for "},
        RefusedRun{"MisspeltDecisionVariableType", false, nullptr, "DVTYPE=DVTYPE_CONTINUOUS", "DVTYPE=DVTYPE_BINARI",
                   "Line 5 gives 'DVTYPE' the value 'DVTYPE_BINARI', which is refused! It is one of: DVTYPE_CONTINUOUS, "
                   "DVTYPE_REAL, DVTYPE_INTEGER, DVTYPE_BINARY."},
        RefusedRun{"UnknownAggregationMethod", false, nullptr, "AGGR_METHOD=WSUM", "AGGR_METHOD=wsum",
                   "Line 14 gives 'AGGR_METHOD' the value 'wsum', which is refused! It is one of: WSUM, INTERACTIVE."},
        RefusedRun{"TimeoutNotANumber", false, nullptr, "DVTYPE=DVTYPE_CONTINUOUS", "TIMEOUT=1min",
                   "Line 5 gives 'TIMEOUT' the value '1min', which is refused! It is a whole number of seconds (0 or "
                   "more) or break_at_first."},
        RefusedRun{"EmptySettings", false, nullptr, "", "",
                   "The settings '%1' give no CRITERION_LAYER (the feature table's name in DATAPATH)!"},
        RefusedRun{"BinarySettings", false, nullptr, "", "\x7f" "ELF\x02\x01\x01",
                   "The settings '%1' give no CRITERION_LAYER (the feature table's name in DATAPATH)!"}),
    [](const ::testing::TestParamInfo<RefusedRun>& info) { return std::string(info.param.name); });

TEST_F(NMEngineOptimisationTest, ResultsFolderThatCannotBeMadeFailsTheRun)
{
    writeOvd(plots(4));
    // A plain file with the folder's name keeps the folder from being created.
    write(QStringLiteral("d/opt_tab"), QStringLiteral("a file where the folder would be"));
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data()));
    const EngineResult r = runDudi(QStringLiteral("a.ovs"));
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral(" ERROR: Could not create the results folder '%1'!").arg(data("opt_tab"))))
        << r.err.toStdString();
    // The report would go into another folder, yet it is missing too: the failure stops the run
    // before its first output.
    EXPECT_FALSE(QFileInfo::exists(data(QStringLiteral("opt_report/report_a.txt"))));
}

TEST_F(NMEngineOptimisationTest, BatchWithoutBatchSettingsStartsNothing)
{
    writeOvd(plots(4));
    // PERTURB without UNCERTAINTIES gives the batch an item but no levels.
    write(QStringLiteral("a.ovs"), settings(QStringLiteral("x"), data(), QStringLiteral("PERTURB=profit:crop\n")));
    DUDIRunTally tally;
    ::testing::internal::CaptureStderr();
    // Called in this process, so that the return value and the tally can be checked and not just
    // an exit code. The capture of standard error has to begin before the call and is ended by
    // fetching the text.
    const bool started = doMOSObatch(path(QStringLiteral("a.ovs")), &tally);
    const QString err = QString::fromStdString(::testing::internal::GetCapturedStderr());
    EXPECT_FALSE(started);
    EXPECT_TRUE(hasLine(lineForm("ERROR", "doMOSObatch", "We don't quite have what we need for batch processing!"), err))
        << err.toStdString();
    // The refusal must come before any task starts, so no run is counted and no table is written.
    EXPECT_EQ(tally.runs, 0);
    EXPECT_TRUE(dataFiles(QStringLiteral("*.csv")).isEmpty());
}
