/*
 * Puts optimisation scenarios, each a settings text plus a small attribute table, through the
 * engine and checks the linear programme that comes out: its columns, types, area rows, objective,
 * solution and the baseline of the current land use. A test usually calls configure(), expects 1,
 * and then reads either the live programme from mEngine.getLp() or the parsed LP file from
 * written(). Expected numbers are mostly computed from the same tables the engine was given,
 * through cell(), cost() and yield(). The baseline tests do without configure(): they parse the
 * settings first, bind the table second and call calcBaseline() themselves.
 */
#include <algorithm>
#include <functional>

#include "HLpHelper.h"
#include "nmOptTestSupport.h"

using nmopt::Backend;
using nmopt::BoundTable;
using nmopt::LpFile;

using nmopt::kInfo;
using nmopt::kError;

namespace
{

// record 1 is a hole and record 3 is not selected: the optimisation features are 0, 2 and 4
const nmopt::Table kPlots = {
    {"area", 'd', {"10", "5", "20", "8", "12"}},
    {"lu", 's', {"a", "b", "a", "c", "b"}},
    {"nm_hole", 'i', {"0", "1", "0", "0", "0"}},
    {"sel", 'i', {"1", "1", "1", "0", "1"}},
    {"cost_a", 'd', {"1", "2", "3", "4", "5"}},
    {"cost_b", 'd', {"6", "7", "8", "9", "10"}},
    {"cost_c", 'd', {"2", "2", "2", "2", "2"}},
    {"yield_a", 'd', {"40", "10", "30", "10", "20"}},
    {"yield_b", 'd', {"20", "10", "35", "10", "25"}},
    {"yield_c", 'd', {"30", "10", "10", "10", "30"}},
    {"inc", 'd', {"0.5", "1", "1.5", "2", "2.5"}},
};

// These are record numbers, not a running count: column names carry them, so the third feature is
// X_4_k. Must be kept in step with nm_hole and sel in kPlots.
const std::vector<int> kFeatures = {0, 2, 4};

// Looks a column up by name. An unknown name gives NaN, which neither EXPECT_NEAR nor
// EXPECT_DOUBLE_EQ accepts, so a misspelt column fails the test. The row has to lie within the
// column and the cell has to be numeric, as std::stod throws on text such as the values of lu.
double cell(const nmopt::Table& t, const std::string& col, int row)
{
    for (const nmopt::Column& c : t)
    {
        if (c.name == col)
        {
            return std::stod(c.values[row]);
        }
    }
    return std::nan("");
}

// Pastes problem and objectives inside their blocks, so every line in them must end with a
// newline. rest goes after the last block and has to bring its own block tags. Only 3 selects the
// three-option form; other numbers get the options and criteria of the two-option one.
std::string plotsScenario(const std::string& problem, const std::string& objectives, int numOptions = 3,
                          const std::string& rest = "")
{
    const std::string options = numOptions == 3 ? "a b c" : "a b";
    std::string criteria = "NUM_OPTIONS=" + std::to_string(numOptions) + "\nOPTIONS=" + options + "\n";
    // After a criterion's name the value columns stand in the order of OPTIONS: cost_b belongs to
    // option b, which is k = 2 in X_r_k.
    criteria += numOptions == 3 ? "CRI_1=cost cost_a cost_b cost_c\nCRI_2=yield yield_a yield_b yield_c\n"
                                : "CRI_1=cost cost_a cost_b\nCRI_2=yield yield_a yield_b\n";
    return "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n" + problem + "<PROBLEM_END>\n<CRITERIA>\n" + criteria +
           "<CRITERIA_END>\n<OBJECTIVES>\n" + objectives + "<OBJECTIVES_END>\n" + rest;
}

class DUZizizProgramme : public nmopt::EngineTest
{
protected:
    // Declaring configure here hides the base version, hence the qualified call; without the
    // qualifier the method would call itself endlessly.
    int configure(const std::string& settings, const nmopt::Table& table = kPlots, Backend backend = Backend::Sqlite)
    {
        return EngineTest::configure(settings, table, backend);
    }
};

TEST_F(DUZizizProgramme, NamesAnAreaColumnPerFeatureAndOptionAndLeavesTheLastUnnamed)
{
    ASSERT_EQ(configure(plotsScenario("OPT_FEATURES=sel\n", "OBJ_1=max yield\n")), 1);
    HLpHelper* lp = mEngine.getLp();
    // 3 features with 3 options make 9 area columns; the tenth is the one left unnamed.
    ASSERT_EQ(lp->GetNColumns(), 10);
    // lp_solve counts columns from 1. The counter runs on across both loops, so feature 2 starts
    // at column 4.
    int col = 1;
    for (const int r : kFeatures)
    {
        for (int k = 1; k <= 3; ++k, ++col)
        {
            EXPECT_EQ(lp->GetColName(col), "X_" + std::to_string(r) + "_" + std::to_string(k));
        }
    }
    // lp_solve's own name
    EXPECT_EQ(lp->GetColName(10), "C10");
    // The settings give no TIMEOUT, so the 60 seconds are what applies when nothing is said.
    for (const char* m : {"checking optimisation settings - OK", "calculdated baseline alright!",
                          "adding objective function - OK", "adding internal areal (consistency) constraints - OK",
                          "solver times out after 60 seconds!\n"})
    {
        EXPECT_TRUE(mLog.has(kInfo, m)) << m;
    }
}

TEST_F(DUZizizProgramme, LaysOutTheReductionColumnsOfIncentivesAfterTheAreaColumns)
{
    // Record 1 is a hole and no OPT_FEATURES is given, so records 0 and 2 are the features.
    const nmopt::Table table = {{"area", 'd', {"1", "2", "3"}},   {"lu", 's', {"a", "b", "a"}},
                                {"nm_hole", 'i', {"0", "1", "0"}}, {"cost_a", 'd', {"1", "2", "3"}},
                                {"cost_b", 'd', {"1", "2", "3"}},  {"yield_a", 'd', {"1", "2", "3"}},
                                {"yield_b", 'd', {"1", "2", "3"}}, {"inc", 'd', {"1", "2", "3"}}};
    ASSERT_EQ(configure(plotsScenario("", "OBJ_1=max yield\n", 2, "<INCENTIVES>\nINC_1=yield_cost inc\n"), table), 1);
    // Columns are grouped by feature: first its 2 area columns, then its reduction columns for k =
    // 0, 1 and 2, each ending in the incentive's number. That makes 2 * (2 + 3) = 10 names, and
    // the unnamed last column brings the count to 11.
    const std::vector<std::string> names = {"X_0_1", "X_0_2", "R_0_0_1", "R_0_1_1", "R_0_2_1",
                                            "X_2_1", "X_2_2", "R_2_0_1", "R_2_1_1", "R_2_2_1"};
    HLpHelper* lp = mEngine.getLp();
    ASSERT_EQ(lp->GetNColumns(), 11);
    for (std::size_t c = 0; c < names.size(); ++c)
    {
        EXPECT_EQ(lp->GetColName(static_cast<int>(c) + 1), names[c]);
    }
    EXPECT_EQ(lp->GetColName(11), "C11");
}

// The two flags are the expected outcome and are never both set in the cases below. A binary
// column is listed as integer too, but its area is not rounded down, so the tests need to tell the
// two apart.
struct TypeCase
{
    // Goes into the settings and also serves as the test's name, so it may hold only letters,
    // digits and underscores.
    const char* dvtype;
    bool integer;
    bool binary;
};

class DUZizizColumnTypes : public DUZizizProgramme, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(DUZizizColumnTypes, TypesTheAreaColumnsOnly)
{
    // The areas are chosen to show two effects: 10.9 becomes 10 when rounded down, and 1234567.8
    // becomes 1234570 at six significant digits. The incentive is there so that reduction columns
    // exist whose type can be checked.
    const nmopt::Table table = {{"area", 'd', {"10.9", "1234567.8"}}, {"lu", 's', {"a", "b"}},
                                {"cost_a", 'd', {"1", "2"}},          {"cost_b", 'd', {"3", "4"}},
                                {"yield_a", 'd', {"5", "6"}},         {"yield_b", 'd', {"7", "8"}},
                                {"inc", 'd', {"1", "1"}}};
    ASSERT_EQ(configure(plotsScenario(std::string("DVTYPE=") + GetParam().dvtype + "\n", "OBJ_1=max yield\n", 2,
                                      "<INCENTIVES>\nINC_1=yield_cost inc\n"),
                        table),
              1);
    const LpFile lp = written();
    for (const char* x : {"X_0_1", "X_0_2", "X_1_1", "X_1_2"})
    {
        // Binary shows in two ways, as an entry among the integer columns and as an upper bound of
        // 1 on a line of its own; a plain integer column has the first without the second.
        EXPECT_EQ(lp.ints.count(x) == 1, GetParam().integer || GetParam().binary) << x << "\n" << lp.text;
        EXPECT_EQ(lp.text.find(std::string("\n") + x + " <= 1;") != std::string::npos, GetParam().binary) << lp.text;
    }
    EXPECT_EQ(lp.ints.count("R_0_1_1"), 0u);

    // each feature's allocation is bounded by its area: rounded down for integer columns, and
    // for binary columns the area to six digits is the coefficient of each decision
    const LpFile::Row& small = lp.rows.at("Feature_0a");
    const LpFile::Row& large = lp.rows.at("Feature_1a");
    EXPECT_EQ(small.op, "<=");
    EXPECT_EQ(large.op, "<=");
    // Only the integer case rounds down; a binary programme keeps 10.9.
    const double smallArea = GetParam().integer ? 10 : 10.9;
    // The bool becomes 0.0 or 1.0 and serves below merely as a condition.
    const double coef = GetParam().binary;
    EXPECT_DOUBLE_EQ(small.rhs, smallArea);
    // Both branches agree because rounding down is lost at six digits: 1234567 and 1234567.8 both
    // come out as 1234570.
    EXPECT_DOUBLE_EQ(large.rhs, GetParam().integer ? 1234570 : 1234570);
    // A binary X stands for the whole feature, so its coefficient is the area: 10.9 * X <= 10.9.
    // Otherwise X is itself an area and counts once.
    EXPECT_DOUBLE_EQ(small.coef.at("X_0_1"), coef ? smallArea : 1.0);
    EXPECT_DOUBLE_EQ(large.coef.at("X_1_2"), coef ? 1234570 : 1.0);
    // One entry per option: the reduction columns take no part in the area row.
    EXPECT_EQ(large.coef.size(), 2u);
}

// Three spellings, differing in prefix, case and word, have to lead to the same real-valued
// columns.
INSTANTIATE_TEST_SUITE_P(DvTypes, DUZizizColumnTypes,
                         ::testing::Values(TypeCase{"DVTYPE_REAL", false, false}, TypeCase{"real", false, false},
                                           TypeCase{"Dvtype_Continuous", false, false},
                                           TypeCase{"DVTYPE_INTEGER", true, false},
                                           TypeCase{"DVTYPE_BINARY", false, true}),
                         [](const ::testing::TestParamInfo<TypeCase>& info) { return std::string(info.param.dvtype); });

// sense is the expected direction of the whole programme, and coefficient(r, k) the expected
// factor of X_r_k for record r and option k, counted from 1. Criteria running against the sense
// enter with a minus sign.
struct ObjectiveCase
{
    const char* name;
    std::string objectives;
    const char* sense;
    std::function<double(int r, int k)> coefficient;
};

class DUZizizObjective : public DUZizizProgramme, public ::testing::WithParamInterface<ObjectiveCase>
{
};

// k counts from 1 as in the column names, so it must be 1, 2 or 3: cost(4, 2) reads cost_b of
// record 4, which is 10.
double cost(int r, int k)
{
    return cell(kPlots, std::string("cost_") + "abc"[k - 1], r);
}

// Same indexing as cost(): yield(2, 2) reads yield_b of record 2, which is 35.
double yield(int r, int k)
{
    return cell(kPlots, std::string("yield_") + "abc"[k - 1], r);
}

TEST_P(DUZizizObjective, SumsTheSignedWeightedCriteriaPerAreaColumn)
{
    ASSERT_EQ(configure(plotsScenario("OPT_FEATURES=sel\n", GetParam().objectives)), 1);
    const LpFile lp = written();
    EXPECT_EQ(lp.sense, GetParam().sense);
    for (const int r : kFeatures)
    {
        for (int k = 1; k <= 3; ++k)
        {
            const std::string x = "X_" + std::to_string(r) + "_" + std::to_string(k);
            const auto it = lp.objective.find(x);
            // A column that does not appear in the written objective counts as coefficient 0
            // instead of failing the lookup.
            EXPECT_NEAR(it != lp.objective.end() ? it->second : 0.0, GetParam().coefficient(r, k), 1e-9) << x;
        }
    }
}

// For X_0_1, WeightedSum expects 2 * 1 - 3 * 40 = -118, while Interactive ignores the weights and
// expects 1 - 40 = -39. A weight that is no number counts as 0, so cost drops out of the sum yet
// still sets the sense to min. With two numbers after the criterion neither is used and the weight
// is 1.
INSTANTIATE_TEST_SUITE_P(
    Objectives, DUZizizObjective,
    ::testing::Values(
        ObjectiveCase{"WeightedSum", "OBJ_1=min cost 2\nOBJ_2=max yield 3\n", "min",
                      [](int r, int k) { return 2 * cost(r, k) - 3 * yield(r, k); }},
        ObjectiveCase{"Interactive", "AGGR_METHOD=interactive\nOBJ_1=min cost 2\nOBJ_2=max yield 3\n", "min",
                      [](int r, int k) { return cost(r, k) - yield(r, k); }},
        // objectives are taken in label order: cost's direction sets the sense
        ObjectiveCase{"FirstLabelSetsTheSense", "OBJ_1=max yield\nOBJ_2=MINIMISE cost\n", "min",
                      [](int r, int k) { return cost(r, k) - yield(r, k); }},
        ObjectiveCase{"Maximum", "OBJ_1=Maximum yield\n", "max", [](int r, int k) { return yield(r, k); }},
        ObjectiveCase{"AnyOtherDirectionMaximises", "OBJ_1=best yield\n", "max",
                      [](int r, int k) { return yield(r, k); }},
        ObjectiveCase{"WeightThatIsNoNumber", "OBJ_1=min cost abc\nOBJ_2=max yield\n", "min",
                      [](int r, int k) { return -yield(r, k); }},
        ObjectiveCase{"MoreThanAWeight", "OBJ_1=min cost 2 4\n", "min", [](int r, int k) { return cost(r, k); }}),
    [](const ::testing::TestParamInfo<ObjectiveCase>& info) { return std::string(info.param.name); });

TEST_F(DUZizizProgramme, GivesIncentivesToTheObjectivesTheyName)
{
    ASSERT_EQ(configure(plotsScenario("OPT_FEATURES=sel\n", "OBJ_1=min cost 2\nOBJ_2=max yield 3\n", 2,
                                      "<INCENTIVES>\nINC_1=cost_yield inc\n")),
              1);
    const LpFile lp = written();
    for (const int r : kFeatures)
    {
        const std::string f = std::to_string(r);
        // The reduction column for k = 0 gets no objective coefficient, unlike those of the two
        // options.
        EXPECT_EQ(lp.objective.count("R_" + f + "_0_1"), 0u);
        for (int k = 1; k <= 2; ++k)
        {
            const std::string kk = std::to_string(k);
            // only cost names the incentive; yield adds nothing to the reduction columns
            EXPECT_DOUBLE_EQ(lp.objective.at("R_" + f + "_" + kk + "_1"), 2 * cell(kPlots, "inc", r));
            // The area columns keep the coefficients they would have without incentives. The
            // reduction columns above get cost's weight times the feature's inc, for feature 4
            // that is 2 * 2.5 = 5 with either option.
            EXPECT_DOUBLE_EQ(lp.objective.at("X_" + f + "_" + kk), 2 * cost(r, k) - 3 * yield(r, k));
        }
    }
}

TEST_F(DUZizizProgramme, TakesCriterionValuesPerBinaryDecisionNotTimesTheArea)
{
    ASSERT_EQ(configure(plotsScenario("OPT_FEATURES=sel\nDVTYPE=DVTYPE_BINARY\n", "OBJ_1=max yield\n")), 1);
    const LpFile lp = written();
    // yield_b of record 2 is taken as it stands, not as 35 * 20 = 700; the area of 20 appears as
    // the coefficient in the feature's row instead.
    EXPECT_DOUBLE_EQ(lp.objective.at("X_2_2"), 35);
    EXPECT_DOUBLE_EQ(lp.rows.at("Feature_2a").coef.at("X_2_2"), 20);
}

TEST_F(DUZizizProgramme, StopsAtTheFirstFeasibleSolutionWithoutATimeout)
{
    ASSERT_EQ(configure(plotsScenario("TIMEOUT=break_at_first\n", "OBJ_1=max yield\n")), 1);
    EXPECT_TRUE(mLog.has(kInfo, "solver stops at first feasible solution!\n"));
    EXPECT_TRUE(mEngine.getLp()->IsBreakAtFirst());
    // Counts are not negative, so a sum of 0 means that neither message was logged.
    EXPECT_EQ(mLog.count("solver times out after 0 seconds!\n") + mLog.count("solver times out after 60 seconds!\n"), 0);

    // a time-out replaces break-at-first in the next programme
    mEngine.setTimeOut(0);
    // Configures again from the settings already parsed, which still say break_at_first; the value
    // given to setTimeOut() wins over them.
    ASSERT_EQ(mEngine.configureProblem(), 1);
    EXPECT_FALSE(mEngine.getLp()->IsBreakAtFirst());
    EXPECT_TRUE(mLog.has(kInfo, "solver times out after 0 seconds!\n"));
}

TEST_F(DUZizizProgramme, StopsWhenTheTableNoLongerHasTheCheckedFeatures)
{
    // the baseline of "sel" overwrites the selection field: plot 3 (land use c, cost 0 as
    // none of a and b) leaves the selection between the check and the columns
    nmopt::Table table = kPlots;
    // Criterion sel writes its baseline to sel_CUR, the very field OPT_FEATURES reads. The check
    // finds the 4 features 0, 2, 3 and 4, as record 1 is a hole. The baseline then sets record 3
    // to 0, and the column step finds only 3.
    table.push_back({"sel_CUR", 'i', {"1", "1", "1", "1", "1"}});
    table.push_back({"s_a", 'd', {"1", "1", "1", "1", "1"}});
    table.push_back({"s_b", 'd', {"1", "1", "1", "1", "1"}});
    // CRI_3 comes in through a second CRITERIA block, which adds to the first one.
    EXPECT_EQ(configure(plotsScenario("OPT_FEATURES=sel_CUR\n", "OBJ_1=max yield\n", 2,
                                      "<CRITERIA>\nCRI_3=sel s_a s_b\n<CRITERIA_END>\n"),
                        table),
              0);
    EXPECT_TRUE(mLog.has(kError, "makeLp(): mmh, the number of processed features does not match the number of "
                                 "identified optimisation features!"));
    EXPECT_EQ(mLog.count("adding objective function - OK"), 0);
}

class DUZizizSolve : public DUZizizProgramme, public ::testing::WithParamInterface<Backend>
{
};

TEST_P(DUZizizSolve, SolvesObjectivesOnlyAsLpSolvesOwnProgramDoes)
{
    ASSERT_EQ(configure(plotsScenario("OPT_FEATURES=sel\n", "OBJ_1=max yield\n"), kPlots, GetParam()), 1);
    const std::string file = path("objectives.lp");
    // Written before solving, so that lp_solve's own program gets the same programme as the
    // engine.
    ASSERT_TRUE(mEngine.getLp()->WriteLp(file));
    mEngine.solveProblem();
    HLpHelper* lp = mEngine.getLp();
    // 0 is lp_solve's OPTIMAL.
    ASSERT_EQ(lp->GetLastReturnFromSolve(), 0);

    // every feature goes wholly to the option of its highest yield
    double best = 0;
    for (const int r : kFeatures)
    {
        // Adds up to 10 * 40 + 20 * 35 + 12 * 30 = 1460.
        best += cell(kPlots, "area", r) * std::max({yield(r, 1), yield(r, 2), yield(r, 3)});
    }
    EXPECT_NEAR(lp->GetObjective(), best, 1e-6);
    EXPECT_NEAR(nmopt::lpSolveObjective(file), best, 1e-6);
    double* vars = nullptr;
    ASSERT_TRUE(lp->GetPtrVariables(&vars));
    // GetNameIndex counts columns from 1 while the array starts at 0, hence the - 1; false asks
    // for a column, not a row.
    EXPECT_NEAR(vars[lp->GetNameIndex("X_2_2", false) - 1], 20, 1e-9);
    EXPECT_NEAR(vars[lp->GetNameIndex("X_4_3", false) - 1], 12, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizSolve, ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

TEST_F(DUZizizProgramme, SolveReportsSuccessWhateverTheSolverFinds)
{
    nmopt::Table table = kPlots;
    // Areas given to options cannot be negative, so a row demanding a sum of at most -5 has no
    // solution. lp_solve then returns 2, INFEASIBLE, while solveLp() still gives 1.
    table[0].values[0] = "-5";
    mTable = std::make_unique<BoundTable>(Backend::Sqlite, mDir, table);
    // Parsing has to come before binding, because it drops the table bound earlier; the end of
    // this test relies on that.
    mEngine.parseStringSettings(QString::fromStdString(plotsScenario("", "OBJ_1=max yield\n")));
    mTable->bind(mEngine);
    EXPECT_EQ(mEngine.solveLp(), 1);
    EXPECT_EQ(mEngine.getLp()->GetLastReturnFromSolve(), 2);

    // settings parsed after the table was bound leave no table
    mEngine.parseStringSettings(QString::fromStdString(plotsScenario("", "OBJ_1=max yield\n")));
    EXPECT_EQ(mEngine.solveLp(), 0);
    EXPECT_FALSE(mEngine.getLp()->CheckLp());
}

// ---------------------------------------------------------------------- baseline

// each record tests one rule; the expected baselines are below, per back end
const nmopt::Table kBaseline = {
    {"area", 'd', {"10", "5", "4", "3", "2", "6", "7"}},
    {"lu", 's', {"crop", "forest", "pasture", "crop", "crop", "crop", " forest "}},
    {"sel", 'i', {"1", "1", "1", "0", "2", "1", "1"}},
    {"nm_hole", 'i', {"0", "0", "0", "0", "0", "1", "0"}},
    {"a_crop", 'd', {"1", "2", "3", "4", "5", "6", "7"}},
    {"a_forest", 'd', {"10", "20", "30", "40", "50", "60", "70"}},
    {"b_crop", 'd', {"0.5", "0.5", "0.5", "0.5", "0.5", "0.5", "0.5"}},
    {"b_forest", 'd', {"2", "2", "2", "2", "2", "2", "2"}},
};

// The land use names in lu are matched against OPTIONS, so pasture has no value column and its
// baseline stays 0.
const std::string kBaselineSettings = "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\nOPT_FEATURES=sel\n<PROBLEM_END>\n"
                                      "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=crop forest\nCRI_1=A a_crop a_forest\n"
                                      "CRI_2=B b_crop b_forest\n<CRITERIA_END>\n";

class DUZizizBaseline : public DUZizizProgramme, public ::testing::WithParamInterface<Backend>
{
};

TEST_P(DUZizizBaseline, RecordsTheCurrentLandUsesPerformanceTimesTheArea)
{
    mTable = std::make_unique<BoundTable>(GetParam(), mDir, kBaseline);
    mEngine.parseStringSettings(QString::fromStdString(kBaselineSettings));
    mTable->bind(mEngine);
    ASSERT_EQ(mEngine.calcBaseline(), 1);

    // The back ends differ in which records they count. Vtk leaves the hole at 0 and matches a
    // land use with blanks around it; Sqlite and QtSql do the opposite in both cases. QtSql alone
    // passes over the selection value 2.
    const bool vtk = GetParam() == Backend::Vtk;
    const bool sql = GetParam() == Backend::QtSql;
    // record: land use none of the options; not selected; selected with 2; hole; blanks
    const std::vector<double> a = {10 * 1, 5 * 20, 0, 0, sql ? 0.0 : 2 * 5, vtk ? 0.0 : 6 * 6, vtk ? 7 * 70.0 : 0};
    // Entries follow the records 0 to 6. Record 1 is forest with area 5, which gives 5 * 20 = 100
    // for A and 5 * 2 = 10 for B.
    const std::vector<double> b = {10 * 0.5, 5 * 2, 0, 0, sql ? 0.0 : 2 * 0.5, vtk ? 0.0 : 6 * 0.5, vtk ? 7 * 2.0 : 0};
    for (int r = 0; r < 7; ++r)
    {
        EXPECT_DOUBLE_EQ(mTable->value("A_CUR", r), a[r]) << "record " << r;
        EXPECT_DOUBLE_EQ(mTable->value("B_CUR", r), b[r]) << "record " << r;
    }

    // a second run writes its own values
    mTable->bind(mEngine);
    // Only record 0 changes, from area 10 to 100, so its A_CUR becomes 100 * 1 while record 1
    // keeps 5 * 2 = 10 for B.
    DUZizizTestAccess(mEngine).dataSet()->setDblValue("area", 0, 100);
    ASSERT_EQ(mEngine.calcBaseline(), 1);
    EXPECT_DOUBLE_EQ(mTable->value("A_CUR", 0), 100);
    EXPECT_DOUBLE_EQ(mTable->value("B_CUR", 1), 10);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizBaseline, ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

TEST_F(DUZizizProgramme, AddsButDoesNotFillBaselinesOfInMemoryTablesAndFillsEmptyDataSets)
{
    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    ASSERT_TRUE(ram->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE));
    ASSERT_TRUE(ram->AddRows(1));
    mEngine.parseStringSettings(QString::fromStdString(kBaselineSettings));
    mEngine.setDataSet(otb::AttributeTable::Pointer(ram.GetPointer()));
    EXPECT_EQ(mEngine.calcBaseline(), 0);
    // ColumnExists gives an index or a negative number, so 0 or more means present. The columns
    // are there although calcBaseline() returned 0.
    EXPECT_GE(ram->ColumnExists("A_CUR"), 0);
    EXPECT_GE(ram->ColumnExists("B_CUR"), 0);

    nmopt::Table empty = kBaseline;
    for (nmopt::Column& c : empty)
    {
        // Keeps the columns and drops their values: with no record to work on the baseline still
        // succeeds and adds its result columns.
        c.values.clear();
    }
    vtkSmartPointer<vtkPolyData> pd = nmopt::makeVtk(empty);
    mEngine.parseStringSettings(QString::fromStdString(kBaselineSettings));
    mEngine.setDataSet(pd.GetPointer());
    EXPECT_EQ(mEngine.calcBaseline(), 1);
    EXPECT_NE(pd->GetCellData()->GetAbstractArray("A_CUR"), nullptr);
}

} // namespace
