/*
 * Checks what the engine writes about a programme: the report, the problem file in LP or MPS
 * format and the list of reduction values of the incentives. Most tests configure the two-feature
 * table kTwo with settings from twoScenario(), solve, and compare the text with an expected one,
 * the report's time stamp being masked first. Order matters throughout: the report belongs to the
 * last solveProblem(), building from new settings leaves it empty, and a problem file requested
 * before there is a programme is written during configuration.
 */
#include <QRegularExpression>
#include <QSignalSpy>

#include "nmOptTestSupport.h"

using nmopt::kError;

namespace
{

// feature 0 yields most as b, feature 1 as a: the optimum gives b 200 and a 300, at a cost of 700
const nmopt::Table kTwo = {
    {"area", 'd', {"200", "300"}}, {"lu", 's', {"a", "b"}},       {"y_a", 'd', {"1", "2"}},
    {"y_b", 'd', {"3", "1"}},      {"c_a", 'd', {"1", "1"}},      {"c_b", 'd', {"2", "2"}},
    {"pay", 'd', {"0.5", "0.25"}},
};

// The parameters replace single parts of otherwise valid settings, so a test can upset one
// constraint and leave the others alone. The objective constraint is written for either method,
// but the report shows it for interactive and not for WSUM.
std::string twoScenario(const std::string& method, const std::string& areal = "a >= 10 percent_of_total",
                        const std::string& criterion = "cost total c_a c_b <= 1000", const std::string& rest = "")
{
    return "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n<PROBLEM_END>\n"
           "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=a b\nCRI_1=yield y_a y_b\nCRI_2=cost c_a c_b\n<CRITERIA_END>\n"
           "<OBJECTIVES>\nAGGR_METHOD=" +
           method +
           "\nOBJ_1=max yield\n<OBJECTIVES_END>\n"
           "<OBJECTIVE_CONSTRAINTS>\nOBJ_CONS_1=cost <= 900\n<OBJECTIVE_CONSTRAINTS_END>\n"
           "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=" +
           areal +
           "\n<AREAL_CONSTRAINTS_END>\n"
           "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=" +
           criterion + "\n<CRITERIA_CONSTRAINTS_END>\n" + rest;
}

const QString kRule(52, QLatin1Char('='));

/*! The report with its date and time masked. */
QString masked(const QString& report)
{
    // QString::replace works in place, so the copy is needed to leave the caller's report
    // unchanged.
    QString text = report;
    return text.replace(QRegularExpression("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d"), "<when>");
}

class DUZizizReport : public nmopt::EngineTest
{
protected:
    // Builds the expected text up to the solver's verdict. The settings part is fetched from the
    // engine, so these tests fix where it stands in the report and not what it says; call this
    // after configure(), when the engine holds the settings being reported.
    QString head(const QString& solver)
    {
        return "\n\n" + kRule + "\n\tMy Optimisation Scenario -- <when>\n" + kRule + "\n\n\n" +
               "\tProblem setting details\n\t-----------------------\n\n" + DUZizizTestAccess(mEngine).settingsReport() +
               "\n\n\n\tResults from lp_solve 5.5\n\t-------------------------\n\nPlease read the lp_solve documentation "
               "for\nfurther information about optimisation results!\n\nSolver returned: " +
               solver;
    }
};

TEST_F(DUZizizReport, ReportsTheSolutionAndTheSettingsConstraintsRowByRow)
{
    ASSERT_EQ(configure(twoScenario("interactive"), kTwo), 1);
    // The optimum yields 200 * 3 + 300 * 2 = 1200 and costs 200 * 2 + 300 * 1 = 700. The expected
    // criteria line shows the reached 700 after its operator, not the limit of 1000.
    mEngine.solveProblem();
    const QString report = masked(mEngine.getReport());
    // The log holds the report with its real time stamp, so this comparison needs getReport() to
    // return the same text on each call.
    EXPECT_TRUE(mLog.has(nmopt::kInfo, "Optimisation Report ... \n" + mEngine.getReport().toStdString()));

    // the areal bound is shown in map units: 10 % of 500
    const QString expected = head("OPTIMAL\n") +
                             "Number of solutions: 1\n\n"
                             "Objective function result = 1200\n\n"
                             "OBJECTIVE CONSTRAINTS\nOBJ_CONS_1_cost = 700 ( <= 900 )\n\n"
                             "USER DEFINED AREAL CONSTRAINTS\nAREAL_CONS_1_a = 300 ( >= 50 )\n\n"
                             "CRITERIA CONSTRAINTS\ncost_total_upper <= 700\n\n"
                             "\nSENSITIVITY - CONSTRAINTS\n\nROW\t\t\tDUAL VALUE\t\tDUAL FROM\t\tDUAL TILL\n";
    // Stops the test on a mismatch, because the rows below are cut out by the length of this
    // expected start.
    ASSERT_TRUE(report.startsWith(expected)) << report.toStdString() << "\n---\n" << expected.toStdString();

    // the table lists the settings' rows, not the per-feature ones, with three numbers each
    const QStringList rows = report.mid(expected.size()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(rows.size(), 3) << report.toStdString();
    const QStringList names = {"OBJ_CONS_1_cost", "AREAL_CONS_1_a", "cost_total_upper"};
    for (int i = 0; i < rows.size(); ++i)
    {
        // Several tabs may separate two columns, so empty parts are dropped before counting: a
        // name and three numbers make 4 fields.
        const QStringList fields = rows.at(i).split('\t', Qt::SkipEmptyParts);
        ASSERT_EQ(fields.size(), 4) << rows.at(i).toStdString();
        EXPECT_EQ(fields.at(0), names.at(i));
        // none of the rows binds
        EXPECT_EQ(fields.at(1), "0");
    }
}

TEST_F(DUZizizReport, GoesOnAfterTheSolverFoundNoSolution)
{
    // 1000 of a in 500
    ASSERT_EQ(configure(twoScenario("WSUM", "a >= 1000 map"), kTwo), 1);
    // Configuring gave 1 although the demand cannot be met: the contradiction comes out only in
    // solving.
    mEngine.solveProblem();
    const QString report = masked(mEngine.getReport());
    const QString expected = head("INFEASIBLE\n") +
                             "There was neither a sub-optimal\nnor an optimal solution found by\nlp_solve 5.5!\n"
                             "RETURN CODE = 2 - see lp_solve doc!\n\nNumber of solutions: ";
    // The expected text ends before the number of solutions, which is thereby left open.
    EXPECT_TRUE(report.startsWith(expected)) << report.toStdString();
    // the weighted sum has no objective constraints to show
    EXPECT_FALSE(report.contains("OBJECTIVE CONSTRAINTS"));
    EXPECT_TRUE(report.contains("USER DEFINED AREAL CONSTRAINTS\nAREAL_CONS_1_a = "));
    // The sections after the failure message are still written, so the report is not cut short by
    // it.
    EXPECT_TRUE(report.contains("\nSENSITIVITY - CONSTRAINTS\n\n"));
}

TEST_F(DUZizizReport, NamesTheCriterionConstraintsItCannotFind)
{
    // the operator fails the configuration; the report of the run says so
    EXPECT_EQ(configure(twoScenario("WSUM", "a >= 10 map", "cost total c_a c_b =< 1000"), kTwo), 0);
    // Solving is called in spite of the failed configuration. The report then has no verdict word
    // such as INFEASIBLE after "Solver returned:" and gives the code -9.
    mEngine.solveProblem();
    const QString report = masked(mEngine.getReport());
    EXPECT_TRUE(report.contains("Solver returned: There was neither a sub-optimal\nnor an optimal solution found by\n"
                                "lp_solve 5.5!\nRETURN CODE = -9 - see lp_solve doc!\n\n"))
        << report.toStdString();
    // The constraint is looked up as criterion and label joined by an underscore, here cost and
    // total.
    EXPECT_TRUE(report.contains("CRITERIA CONSTRAINTS\nerror reading cirterion constraint for 'cost_total'!\n\n"));
    EXPECT_FALSE(report.contains("AREAL_CONS_1_a ="));
}

TEST_F(DUZizizReport, WritesTheReportAsItIs)
{
    ASSERT_EQ(configure(twoScenario("interactive"), kTwo), 1);
    // Set after configuring and before solving, which is early enough for the report. The umlaut
    // and the dash, given as UTF-8 bytes, would reveal any conversion to a narrower character set
    // on the way to the file.
    mEngine.setScenarioName(QString::fromUtf8("Wälder \xe2\x80\x93 Szenario 1"));
    mEngine.solveProblem();
    const std::string file = path("report.txt");
    EXPECT_TRUE(mEngine.writeReport(QString::fromStdString(file)));
    // Binary mode keeps line ends as they are in the file, so the comparison is byte for byte.
    std::ifstream in(file, std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, mEngine.getReport().toUtf8().toStdString());
    EXPECT_NE(written.find("Wälder \xe2\x80\x93 Szenario 1 -- "), std::string::npos);

    // The folder does not exist; writeReport() has to return false and log the path instead of
    // creating it.
    const std::string missing = path("nowhere/report.txt");
    EXPECT_FALSE(mEngine.writeReport(QString::fromStdString(missing)));
    EXPECT_TRUE(mLog.has(kError, "failed writing file '" + missing + "'!"));
    EXPECT_FALSE(nmtest::fileExists(missing));
    // a file that opens but takes nothing: a full disk
    EXPECT_FALSE(mEngine.writeReport(QStringLiteral("/dev/full")));
    // Writes to this Linux device fail for lack of space, though opening it works. A short text
    // can sit in a buffer until it is flushed, so the error may surface only then.
    EXPECT_TRUE(mLog.has(kError, "failed writing file '/dev/full'!"));
}

TEST_F(DUZizizReport, LogsItsSeedAndLeavesNothingOfAnEarlierRunAfterANewParse)
{
    mEngine.setRandomSeed(987654321);
    ASSERT_EQ(configure(twoScenario("WSUM"), kTwo), 1);
    mEngine.solveProblem();
    // the seed is in the log, the report keeps its layout
    EXPECT_TRUE(mLog.has(nmopt::kInfo, "random generator seed: 987654321"));
    EXPECT_FALSE(mEngine.getReport().contains("seed")) << mEngine.getReport().toStdString();

    // a run whose programme cannot be built has no report yet, not the last run's solution
    EXPECT_EQ(reconfigure(twoScenario("WSUM", "a >= 10 map", "cost total c_a c_b =< 1000")), 0);
    // No solveProblem() follows the second configuration, so an empty report here shows that the
    // earlier one was dropped.
    EXPECT_EQ(mEngine.getReport(), QString());
}

struct ProblemFileCase
{
    const char* name;
    DUZiziz::NMDudiExportType type;
    // Expected for the given name run1.report.txt: only the last suffix is exchanged, so ".report"
    // stays.
    const char* file;
};

class DUZizizProblemFile : public DUZizizReport, public ::testing::WithParamInterface<ProblemFileCase>
{
};

TEST_P(DUZizizProblemFile, IsNamedBesideTheGivenFileAndWrittenOnceThereIsAProgramme)
{
    // before the programme exists only the name is recorded; configuring writes the file
    mEngine.writeProblem(QString::fromStdString(path("run1.report.txt")), GetParam().type);
    EXPECT_EQ(DUZizizTestAccess(mEngine).problemFilename().toStdString(), path(GetParam().file));
    EXPECT_FALSE(nmtest::fileExists(path(GetParam().file)));
    ASSERT_EQ(configure(twoScenario("WSUM"), kTwo), 1);
    ASSERT_TRUE(nmtest::fileExists(path(GetParam().file)));
    // lp_solve's own program reads the LP format unless told otherwise, hence the extra option for
    // MPS.
    const double objective = nmopt::lpSolveObjective(path(GetParam().file),
                                                     GetParam().type == DUZiziz::NM_DUDI_MPS ? "-fmps" : "");
    mEngine.solveProblem();
    EXPECT_NEAR(objective, mEngine.getLp()->GetObjective(), 1e-9);

    // with a programme the file is written at once
    std::remove(path(GetParam().file).c_str());
    mEngine.writeProblem(QString::fromStdString(path("run1.report.txt")), GetParam().type);
    EXPECT_TRUE(nmtest::fileExists(path(GetParam().file)));
    EXPECT_EQ(DUZizizTestAccess(mEngine).problemType(), GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(Formats, DUZizizProblemFile,
                         ::testing::Values(ProblemFileCase{"Lp", DUZiziz::NM_DUDI_LP, "run1.report.lp"},
                                           ProblemFileCase{"Mps", DUZiziz::NM_DUDI_MPS, "run1.report.mps"}),
                         [](const ::testing::TestParamInfo<ProblemFileCase>& info) { return std::string(info.param.name); });

TEST_F(DUZizizReport, NamesNoProblemFileInAFolderItCannotWrite)
{
    // A valid request first, so that there is a name and a format for the second, failing request
    // to act on: the name is cleared, while MPS stays.
    mEngine.writeProblem(QString::fromStdString(path("run1.txt")), DUZiziz::NM_DUDI_MPS);
    mEngine.writeProblem(QString::fromStdString(path("nowhere/run2.txt")), DUZiziz::NM_DUDI_LP);
    EXPECT_TRUE(DUZizizTestAccess(mEngine).problemFilename().isEmpty());
    // the format stays as it was
    EXPECT_EQ(DUZizizTestAccess(mEngine).problemType(), DUZiziz::NM_DUDI_MPS);
    ASSERT_EQ(configure(twoScenario("WSUM"), kTwo), 1);
    // Clearing the name cancels the first request too, so configuring writes no run1.mps.
    EXPECT_FALSE(nmtest::fileExists(path("run1.mps")));
}

TEST_F(DUZizizReport, WritesTheIncentivesReductionValuesPerFeature)
{
    const std::string file = path("reductions.txt");
    ASSERT_EQ(configure(twoScenario("WSUM"), kTwo), 1);
    mEngine.solveProblem();
    mEngine.writeBaselineReductions(QString::fromStdString(file));
    // Without incentives there are no reduction variables, and not even an empty file is created.
    EXPECT_FALSE(nmtest::fileExists(file));

    ASSERT_EQ(reconfigure(twoScenario("WSUM", "a >= 10 map", "cost total c_a c_b <= 1000",
                                      "<INCENTIVES>\nINC_1=yield_cost pay\n<INCENTIVES_END>\n")),
              1);
    mEngine.solveProblem();
    ASSERT_EQ(mEngine.getLp()->GetLastReturnFromSolve(), 0);
    mEngine.writeBaselineReductions(QString::fromStdString(file));
    std::ifstream in(file);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    double* vars = nullptr;
    ASSERT_TRUE(mEngine.getLp()->GetPtrVariables(&vars));
    // The expected values are read from the solver's solution instead of being fixed here, so this
    // test checks names, order and layout, not the size of the reductions.
    std::string expected = "\n\nLet's get a feeling for those reduction variables (r_i_r_q) ....\n"
                           "     with: i: feature index, r: land use index, q: incentive index\n\n";
    for (int i = 0; i < 2; ++i)
    {
        // Starts at 0, as each feature has a reduction variable for k = 0 besides those of its two
        // options: three values on a line.
        for (int k = 0; k <= 2; ++k)
        {
            const std::string name = "R_" + std::to_string(i) + "_" + std::to_string(k) + "_1";
            std::ostringstream v;
            // The stream's default format gives six significant digits, and the file has to show
            // the numbers in the same form. The - 1 turns the column number into an array index.
            v << vars[mEngine.getLp()->GetNameIndex(name, false) - 1];
            expected += name + "=" + v.str() + " ";
        }
        expected += "\n";
    }
    EXPECT_EQ(text, expected + "\n\n");

    // its messages are for the logger alone
    NMLogger logger;
    // A spy records only signals sent while it exists, so it is set up before the call.
    QSignalSpy lines(&logger, &NMLogger::sendLogMsg);
    mEngine.setLogger(&logger);
    // Drops the messages of the runs above, so that the empty collector below speaks for this one
    // call.
    mLog.clear();
    mEngine.writeBaselineReductions(QString::fromStdString(path("nowhere/reductions.txt")));
    EXPECT_TRUE(mLog.collector.mMsgs.empty());
    ASSERT_EQ(lines.count(), 1);
    EXPECT_TRUE(lines.at(0).at(0).toString().contains("Cannot write baseline reductions values to '" +
                                                      QString::fromStdString(path("nowhere/reductions.txt")) + "'!"));
}

} // namespace
