/*
 * These tests drive HLpHelper, a wrapper around one lp_solve model, through building, naming,
 * solving, file output and callbacks. Most start from makeSmallLp, whose optimum can be worked out
 * by hand, then change the model and compare values, names or written text with fixed
 * expectations. Columns and rows are addressed by indices from 1, while the solution arrays start
 * at 0. Model files go to the test temp directory and are read back by a second helper, as text or
 * through nmopt::lpSolveObjective.
 */
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "HLpHelper.h"
#include "nmOptTestSupport.h"

namespace
{

/*! max 3 x + 2 y + z subject to c1: x + y + z <= 2000 and c2: x <= 1234.5678, named "rep". */
void makeSmallLp(HLpHelper& lp)
{
    // The ASSERT macros return without a value, so this function has to stay void and hand the
    // model back through its reference.
    ASSERT_TRUE(lp.MakeLp(0, 3));
    ASSERT_TRUE(lp.SetLpName("rep"));
    const char* names[] = {"x", "y", "z"};
    for (int c = 1; c <= 3; ++c)
    {
        ASSERT_TRUE(lp.SetColName(c, names[c - 1]));
    }
    double obj[] = {3, 2, 1};
    int cols[] = {1, 2, 3};
    // lp_solve wants the objective before the constraints while add-row mode is on, and the mode
    // off again before other calls touch the model; the rows are therefore named after the switch
    // back.
    ASSERT_TRUE(lp.SetAddRowmode(true));
    ASSERT_TRUE(lp.SetObjFnEx(3, obj, cols));
    double ones[] = {1, 1, 1};
    ASSERT_TRUE(lp.AddConstraintEx(3, ones, cols, HLpHelper::NM_LP_LE, 2000));
    double one[] = {1};
    // The count of 1 makes the call read just the first entry of cols, so this row bounds column
    // 1, x.
    ASSERT_TRUE(lp.AddConstraintEx(1, one, cols, HLpHelper::NM_LP_LE, 1234.5678));
    ASSERT_TRUE(lp.SetAddRowmode(false));
    ASSERT_TRUE(lp.SetRowName(1, "c1"));
    ASSERT_TRUE(lp.SetRowName(2, "c2"));
    lp.SetMaxim();
}

// A helper without a model answers with fixed values: -9 for counts, indices and solve results, -1
// for a constraint type, "error" for names. Callers can compare against these instead of checking
// for a model first.
TEST(HLpHelper, AnswersSentinelsWithoutAModel)
{
    HLpHelper lp;
    EXPECT_FALSE(lp.CheckLp());
    EXPECT_EQ(lp.GetLastReturnFromSolve(), -9);
    EXPECT_EQ(lp.Solve(), -9);
    EXPECT_EQ(lp.GetLastReturnFromSolve(), -9);
    EXPECT_EQ(lp.GetNRows(), -9);
    EXPECT_EQ(lp.GetNColumns(), -9);
    EXPECT_EQ(lp.GetNOrigColumns(), -9);
    EXPECT_EQ(lp.GetSolutionCount(), -9);
    EXPECT_EQ(lp.GetNameIndex("x", false), -9);
    EXPECT_DOUBLE_EQ(lp.GetObjective(), -9.0);
    EXPECT_EQ(lp.GetConstraintType(1), -1);
    for (const std::string& s : {lp.GetColName(1), lp.GetOrigColName(1), lp.GetRowName(1), lp.GetOrigRowName(1),
                                 lp.GetLpName(), lp.GetStatusText()})
    {
        EXPECT_EQ(s, "error");
    }
    EXPECT_EQ(lp.GetReport(), "");

    // The arguments are well formed, so the absent model is what makes the calls below fail.
    double v[1] = {1};
    int c[1] = {1};
    double* p = nullptr;
    EXPECT_FALSE(lp.DeleteLp());
    EXPECT_FALSE(lp.AddConstraintEx(1, v, c, HLpHelper::NM_LP_LE, 1));
    EXPECT_FALSE(lp.SetObjFnEx(1, v, c));
    EXPECT_FALSE(lp.SetColName(1, "x"));
    EXPECT_FALSE(lp.SetAddRowmode(true));
    EXPECT_FALSE(lp.GetPtrVariables(&p));
    EXPECT_FALSE(lp.WriteLp(::testing::TempDir() + "nomodel.lp"));
    // the solver controls do nothing without a model instead of handing lp_solve a null model
    lp.SetTimeout(10);
    lp.SetBreakAtFirst(true);
    lp.SetAbortFunc(nullptr, nullptr);
    lp.SetLogFunc(nullptr, nullptr);
    lp.SetPresolve(HLpHelper::NM_LP_PRESOLVE_REDUCTIONS, -1);
    lp.SetMaxim();
    // Both settings were switched on just above; without a model to hold them they are not
    // remembered.
    EXPECT_FALSE(lp.IsBreakAtFirst());
    EXPECT_FALSE(lp.IsMaxim());
}

// MakeLp replaces a model that is already there, here three columns by five. The result of the
// last solve belongs to the helper, not to the model, and survives both a failed read and a
// deletion.
TEST(HLpHelper, MakesReadsAndDeletesOneModelAtATime)
{
    HLpHelper lp;
    ASSERT_TRUE(lp.MakeLp(0, 3));
    ASSERT_TRUE(lp.MakeLp(0, 5));
    EXPECT_EQ(lp.GetNColumns(), 5);
    EXPECT_EQ(lp.GetNRows(), 0);

    EXPECT_FALSE(lp.ReadLP("", 1, "x"));
    // This refused read leaves the five columns in place, unlike the read of the missing file
    // below, which costs the helper its model.
    EXPECT_EQ(lp.GetNColumns(), 5);

    const std::string file = ::testing::TempDir() + "hlp_read.lp";
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before ReadLP opens the file.
    std::ofstream(file) << "max: 2a + 3b;\nlim: a + b <= 4;\n";
    ASSERT_TRUE(lp.ReadLP(file, 1, "read"));
    EXPECT_EQ(lp.GetNColumns(), 2);
    // The flag picks the name space: true looks among rows, false among columns. An unknown name
    // gives -1, distinct from the -9 of a helper without a model.
    EXPECT_EQ(lp.GetNameIndex("b", false), 2);
    EXPECT_EQ(lp.GetNameIndex("lim", true), 1);
    EXPECT_EQ(lp.GetNameIndex("nothing", false), -1);
    EXPECT_EQ(lp.GetConstraintType(1), HLpHelper::NM_LP_LE);
    EXPECT_TRUE(lp.IsMaxim());
    EXPECT_EQ(lp.Solve(), 0);
    // b earns 3 per unit and a only 2, so all of the limit goes to b: 3 * 4 = 12.
    EXPECT_DOUBLE_EQ(lp.GetObjective(), 12);

    EXPECT_FALSE(lp.ReadLP(::testing::TempDir() + "missing.lp", 1, "gone"));
    EXPECT_FALSE(lp.CheckLp());
    // the last solve outlives its model
    EXPECT_EQ(lp.GetLastReturnFromSolve(), 0);
    ASSERT_TRUE(lp.MakeLp(0, 1));
    EXPECT_EQ(lp.GetLastReturnFromSolve(), 0);
    EXPECT_TRUE(lp.DeleteLp());
    EXPECT_EQ(lp.GetLastReturnFromSolve(), 0);
}

TEST(HLpHelper, NamesBeyondTheModelAreErrorRowsAndEmptyColumns)
{
    HLpHelper lp;
    makeSmallLp(lp);
    EXPECT_EQ(lp.GetColName(3), "z");
    EXPECT_EQ(lp.GetOrigColName(2), "y");
    EXPECT_EQ(lp.GetRowName(2), "c2");
    EXPECT_EQ(lp.GetOrigRowName(1), "c1");
    // With three columns and two rows, column 4 and row 3 are the first indices past the end. The
    // answer for a row is the same text as without a model, so it does not tell the two cases
    // apart.
    EXPECT_EQ(lp.GetColName(4), "");
    EXPECT_EQ(lp.GetOrigColName(4), "");
    EXPECT_EQ(lp.GetRowName(3), "error");
    EXPECT_EQ(lp.GetOrigRowName(3), "error");
    EXPECT_EQ(lp.GetRowName(-1), "error");
}

TEST(HLpHelper, NamesOfEveryFormReadBackFromTheLpFile)
{
    // names the engine makes of zones, groups of options and settings, and names of the
    // coded form themselves
    const char* const names[] = {"AREAL_CONS_1_crop:region", "FEATSET_CONS_2_crop+forest:farm_12_upper",
                                 "ZONE_CONS_1_-4", "3cost_total_upper", "cost crop", "a~2bb", "N~_x",
                                 "Feature_0a", "r\xc3\xa9" "colte"};
    const int n = static_cast<int>(sizeof(names) / sizeof(names[0]));
    HLpHelper lp;
    ASSERT_TRUE(lp.MakeLp(0, 2));
    ASSERT_TRUE(lp.SetColName(1, "x:1"));
    ASSERT_TRUE(lp.SetColName(2, "y"));
    double obj[] = {3, 2};
    int cols[] = {1, 2};
    ASSERT_TRUE(lp.SetAddRowmode(true));
    ASSERT_TRUE(lp.SetObjFnEx(2, obj, cols));
    for (int r = 1; r <= n; ++r)
    {
        // Row r reads x + r y <= 10 r. The first row implies the others, so the optimum is x = 10,
        // y = 0 with objective 30, while the differing coefficients keep the rows distinct.
        double coef[] = {1, static_cast<double>(r)};
        ASSERT_TRUE(lp.AddConstraintEx(2, coef, cols, HLpHelper::NM_LP_LE, 10.0 * r));
    }
    ASSERT_TRUE(lp.SetAddRowmode(false));
    for (int r = 1; r <= n; ++r)
    {
        ASSERT_TRUE(lp.SetRowName(r, names[r - 1]));
    }
    lp.SetMaxim();
    ASSERT_EQ(lp.Solve(), 0);
    const double objective = lp.GetObjective();

    const std::string file = ::testing::TempDir() + "hlp_names.lp";
    ASSERT_TRUE(lp.WriteLp(file));
    EXPECT_DOUBLE_EQ(nmopt::lpSolveObjective(file), objective);
    HLpHelper back;
    ASSERT_TRUE(back.ReadLP(file, 1, "back"));
    ASSERT_EQ(back.GetNRows(), n);
    for (int r = 1; r <= n; ++r)
    {
        // The helper that wrote the file must still answer with the plain names, and the one that
        // read it must arrive at the same names and indices.
        EXPECT_EQ(lp.GetRowName(r), names[r - 1]);
        EXPECT_EQ(lp.GetNameIndex(names[r - 1], true), r) << names[r - 1];
        EXPECT_EQ(back.GetRowName(r), names[r - 1]);
        EXPECT_EQ(back.GetNameIndex(names[r - 1], true), r) << names[r - 1];
    }
    EXPECT_EQ(back.GetColName(1), "x:1");
    EXPECT_EQ(back.GetNameIndex("x:1", false), 1);
    EXPECT_EQ(back.Solve(), 0);
    EXPECT_DOUBLE_EQ(back.GetObjective(), objective);
}

TEST(HLpHelper, SolveKeepsEveryRowAndColumnAndOffersSensitivity)
{
    HLpHelper lp;
    makeSmallLp(lp);
    // a redundant row and a fixed column, which presolve would remove
    int cols[] = {1, 2};
    double vals[] = {1, 1};
    ASSERT_TRUE(lp.SetAddRowmode(true));
    ASSERT_TRUE(lp.AddConstraintEx(2, vals, cols, HLpHelper::NM_LP_LE, 1e6));
    // cols + 1 starts at the second entry, column 2, so this row fixes y at 700.
    ASSERT_TRUE(lp.AddConstraintEx(1, vals, cols + 1, HLpHelper::NM_LP_EQ, 700));
    ASSERT_TRUE(lp.SetAddRowmode(false));
    ASSERT_TRUE(lp.SetRowName(3, "loose"));
    ASSERT_TRUE(lp.SetRowName(4, "fixy"));
    lp.SetPresolve(HLpHelper::NM_LP_PRESOLVE_REDUCTIONS, -1);
    lp.SetScaling(HLpHelper::NM_LP_SCALE_GEOMETRIC_DYNUPDATE);
    ASSERT_EQ(lp.Solve(), 0);

    EXPECT_EQ(lp.GetNRows(), 4);
    EXPECT_EQ(lp.GetNColumns(), 3);
    double* vars = nullptr;
    double* rows = nullptr;
    ASSERT_TRUE(lp.GetPtrVariables(&vars));
    ASSERT_TRUE(lp.GetPtrConstraints(&rows));
    // GetNameIndex counts from 1 and the arrays from 0, hence the - 1. With y at 700 and x at its
    // limit of 1234.5678, "loose" comes to 1934.5678.
    EXPECT_NEAR(vars[lp.GetNameIndex("y", false) - 1], 700, 1e-6);
    EXPECT_NEAR(rows[lp.GetNameIndex("fixy", true) - 1], 700, 1e-6);
    EXPECT_NEAR(rows[lp.GetNameIndex("loose", true) - 1], 1934.5678, 1e-6);
    double* duals = nullptr;
    double* from = nullptr;
    double* till = nullptr;
    EXPECT_TRUE(lp.GetPtrSensitivityRHS(&duals, &from, &till));
    ASSERT_NE(duals, nullptr);
    // GetVariables fills the caller's buffer, which needs room for one value per column, here
    // three.
    std::vector<double> copy(3);
    EXPECT_TRUE(lp.GetVariables(copy.data()));
    EXPECT_NEAR(copy[0], 1234.5678, 1e-6);
}

TEST(HLpHelper, SetsColumnTypesAndSolverOptions)
{
    HLpHelper lp;
    makeSmallLp(lp);
    ASSERT_TRUE(lp.SetInt(1, true));
    ASSERT_TRUE(lp.SetBinary(3, true));
    EXPECT_FALSE(lp.IsBreakAtFirst());
    // This stays on until just before the last solve, which needs it off: otherwise lp_solve may
    // stop at the first integer solution instead of the best.
    lp.SetBreakAtFirst(true);
    EXPECT_TRUE(lp.IsBreakAtFirst());
    lp.SetTimeout(-1);
    lp.SetTimeout(0);
    lp.SetMinim();
    EXPECT_FALSE(lp.IsMaxim());
    lp.SetMaxim();
    EXPECT_TRUE(lp.IsMaxim());

    const std::string lpFile = ::testing::TempDir() + "hlp_types.lp";
    const std::string mpsFile = ::testing::TempDir() + "hlp_types.mps";
    ASSERT_TRUE(lp.WriteLp(lpFile));
    ASSERT_TRUE(lp.WriteMps(mpsFile));
    EXPECT_TRUE(nmtest::fileExists(mpsFile));
    std::ifstream in(lpFile);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_NE(text.str().find("int x"), std::string::npos) << text.str();
    // A binary column is an integer column with upper bound 1, and the bound shows in the text.
    EXPECT_NE(text.str().find("z <= 1"), std::string::npos) << text.str();
    // In the LP format a relation on a single variable without a label counts as a bound; the
    // label keeps c2 a row.
    EXPECT_NE(text.str().find("c2: "), std::string::npos) << text.str();

    // names of more than 8 characters survive the MPS file
    ASSERT_TRUE(lp.SetColName(2, "X_1024_3"));
    ASSERT_TRUE(lp.SetRowName(1, "Feature_1024a"));
    ASSERT_TRUE(lp.WriteMps(mpsFile));
    std::ifstream mps(mpsFile);
    std::stringstream mpsText;
    mpsText << mps.rdbuf();
    // The blanks in the search text mark the edges of a field, so a shortened name would not
    // match. The row name is given no trailing blank, as it can end its line.
    EXPECT_NE(mpsText.str().find(" Feature_1024a"), std::string::npos) << mpsText.str();
    EXPECT_NE(mpsText.str().find(" X_1024_3 "), std::string::npos) << mpsText.str();
    EXPECT_DOUBLE_EQ(nmopt::lpSolveObjective(mpsFile, "-fmps"), 3 * 1234 + 2 * 766);

    // integer x: x = 1234, y = 766, z = 0
    lp.SetBreakAtFirst(false);
    ASSERT_EQ(lp.Solve(), 0);
    EXPECT_DOUBLE_EQ(lp.GetObjective(), 3 * 1234 + 2 * 766);
}

TEST(HLpHelper, ReportsTheSolutionInItsLayout)
{
    HLpHelper lp;
    makeSmallLp(lp);
    EXPECT_EQ(lp.GetReport(), "rep\n\nThe Problem has not yet been solved or\nit has no optimal or sub-optimal solution!");
    ASSERT_EQ(lp.Solve(), 0);
    EXPECT_EQ(lp.GetStatusText(), "OPTIMAL solution");
    // Numbers appear with six significant digits: 3 * 1234.5678 + 2 * 765.4322 = 5234.5678 is
    // printed as 5234.57.
    EXPECT_EQ(lp.GetReport(), "rep\n\nOPTIMAL solution\nNumber of Solutions: 1\n\n"
                              "Objective function result: 5234.57\n"
                              "\nVARIABLES\nx: 1234.57\ny: 765.432\nz: 0\n"
                              "\nCONSTRAINTS\nc1: 2000\nc2: 1234.57\n");

    // after a solve, rows are added without the add-row mode
    int col[] = {1};
    double val[] = {1};
    EXPECT_FALSE(lp.SetAddRowmode(true));
    ASSERT_TRUE(lp.AddConstraintEx(1, val, col, HLpHelper::NM_LP_GE, 5000));
    // x >= 5000 contradicts c2, which holds x to 1234.5678; 2 is lp_solve's code for an infeasible
    // model. The report then falls back to the text of an unsolved one.
    ASSERT_EQ(lp.Solve(), 2);
    EXPECT_EQ(lp.GetReport(), "rep\n\nThe Problem has not yet been solved or\nit has no optimal or sub-optimal solution!");
}

// lp_solve polls this function during a solve, and a nonzero result asks it to stop.
int abortAlways(lprec*, void*)
{
    return 1;
}

void countLog(lprec*, void* handle, char*)
{
    // The handle is the pointer given to SetLogFunc, here the test's own counter, which must
    // outlive the solve.
    ++*static_cast<int*>(handle);
}

TEST(HLpHelper, CallsTheAbortAndLogFunctionsItWasGiven)
{
    HLpHelper aborted;
    makeSmallLp(aborted);
    aborted.SetAbortFunc(nullptr, &abortAlways);
    // lp_solve's user abort
    EXPECT_EQ(aborted.Solve(), 6);

    HLpHelper logged;
    makeSmallLp(logged);
    int lines = 0;
    logged.SetLogFunc(&lines, &countLog);
    // the messages reach the log function only, not the standard output as well
    std::fflush(stdout);
    testing::internal::CaptureStdout();
    EXPECT_EQ(logged.Solve(), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    // At least one message must have arrived, or the silent standard output would prove nothing.
    EXPECT_GT(lines, 0);
}

} // namespace
