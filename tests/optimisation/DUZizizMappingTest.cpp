/*
 * Solves a five-record land allocation whose answer can be worked out by hand and checks what
 * mapLp() writes back: the options and areas of a record and, in SQLite tables, the performance of
 * the allocation for each criterion. The calls follow a fixed order: configure the engine over a
 * table, solve, then map. One group of tests repeats this over the three back ends, one replaces
 * the solver's return code between solving and mapping, and one makes the writing fail. The
 * expected numbers all follow from kPlots and the limit on option A.
 */
#include <vtkUnsignedCharArray.h>

#include "nmOptTestSupport.h"

using nmopt::Backend;

using nmopt::kDebug;
using nmopt::kError;
using nmopt::kWarn;

namespace
{

// record 1 is a hole and record 3 is not selected. A takes at most 60: the solution gives A to
// record 2 (it gains most), then to record 0, and splits record 4 into 10 of A and 30 of B
const nmopt::Table kPlots = {
    {"area", 'd', {"30", "10", "20", "5", "40"}},
    {"lu", 's', {"A", "A", "B", "B", "B"}},
    {"nm_hole", 'i', {"0", "1", "0", "0", "0"}},
    {"sel", 'i', {"1", "1", "1", "0", "1"}},
    {"y_a", 'd', {"5", "5", "6", "5", "4"}},
    {"y_b", 'd', {"1", "1", "1", "1", "1"}},
    {"c_a", 'd', {"2", "2", "2", "2", "2"}},
    {"c_b", 'd', {"3", "3", "3", "3", "3"}},
};

// The runs differ in the limit on A alone. Per unit of area A yields 4, 5 and 3 more than B on
// records 0, 2 and 4. A limit of 30 is thus used up by the 20 of record 2 and 10 of the 30 on
// record 0, which leaves record 4 entirely to B.
std::string plotsScenario(double limitA)
{
    return "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\nOPT_FEATURES=sel\n<PROBLEM_END>\n"
           "<CRITERIA>\nNUM_OPTIONS=2\nOPTIONS=A B\nCRI_1=yield y_a y_b\nCRI_2=cost c_a c_b\n<CRITERIA_END>\n"
           "<OBJECTIVES>\nOBJ_1=max yield\n<OBJECTIVES_END>\n"
           "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=A <= " +
           std::to_string(limitA) + " map\n<AREAL_CONSTRAINTS_END>\n";
}

class DUZizizMapping : public nmopt::EngineTest, public ::testing::WithParamInterface<Backend>
{
protected:
    /*! Configures and solves the plots with the limit of A, over a table whose hole flags are
     *  unsigned chars, as vector layers keep them. */
    void solve(double limitA)
    {
        mTable = std::make_unique<nmopt::BoundTable>(GetParam(), mDir, kPlots);
        if (GetParam() == Backend::Vtk)
        {
            vtkSmartPointer<vtkUnsignedCharArray> hole = vtkSmartPointer<vtkUnsignedCharArray>::New();
            hole->SetName("nm_hole");
            hole->SetNumberOfTuples(5);
            for (int r = 0; r < 5; ++r)
            {
                hole->SetValue(r, r == 1 ? 1 : 0);
            }
            // An array of the same name is replaced, so these flags take the place of the integer
            // column that came with kPlots.
            mTable->mVtk->GetCellData()->AddArray(hole);
        }
        // Building the table and solving are kept apart so that a test can call resolve() again on
        // a table that already has the columns of an earlier mapping.
        resolve(limitA);
    }

    // Solves over the table that is bound already. A failed ASSERT leaves this helper but not the
    // test that called it.
    void resolve(double limitA)
    {
        mEngine.setItkProcessObject(mLog.proc);
        ASSERT_EQ(reconfigure(plotsScenario(limitA)), 1);
        mEngine.solveProblem();
        // 0 is the return code that the status cases further down call "Optimal".
        ASSERT_EQ(mEngine.getLp()->GetLastReturnFromSolve(), 0);
    }

    bool sqlite() const { return GetParam() == Backend::Sqlite; }
};

TEST_P(DUZizizMapping, WritesTheAllocatedOptionsAndAreasOfEveryFeature)
{
    solve(60);
    ASSERT_EQ(mEngine.mapLp(), 1);

    struct Expected
    {
        const char* options;
        double a;
        double b;
    };
    // the facade blanks the hole and the unselected record (a data set's texts cannot be
    // null), SQLite tables leave them untouched
    const char* blank = GetParam() == Backend::Vtk ? "" : "<null>";
    // A and B hold the areas given to each option: record 0 puts its whole 30 into A, and record 4
    // divides its 40 into 10 and 30. A record with two options names both, separated by a blank,
    // in the order of the OPTIONS setting.
    const std::vector<Expected> expected = {{"A", 30, 0}, {blank, 0, 0}, {"A", 20, 0}, {blank, 0, 0}, {"A B", 10, 30}};
    for (int r = 0; r < 5; ++r)
    {
        EXPECT_EQ(mTable->text("OPT_STR", r), expected[r].options) << "record " << r;
        if (sqlite() && (r == 1 || r == 3))
        {
            // A field without a value reads as NaN through value(), which EXPECT_NEAR could never
            // match, so these records are checked separately.
            EXPECT_TRUE(std::isnan(mTable->value("OPT1_VAL", r))) << "record " << r;
            continue;
        }
        EXPECT_NEAR(mTable->value("OPT1_VAL", r), expected[r].a, 1e-9) << "record " << r;
        EXPECT_NEAR(mTable->value("OPT2_VAL", r), expected[r].b, 1e-9) << "record " << r;
    }
    // The number of value columns follows NUM_OPTIONS, which is 2 here.
    EXPECT_FALSE(mTable->hasColumn("OPT3_VAL"));
    EXPECT_EQ(mLog.count("failed fetching value of decision variable 'X_1_1'!"), 0);
}

TEST_P(DUZizizMapping, EvaluatesTheOptimalPerformanceOfThisRunsAllocationInSQLiteTables)
{
    solve(60);
    ASSERT_EQ(mEngine.mapLp(), 1);
    EXPECT_EQ(mLog.count("Hit trouble calculating the optimal performance! Please double check results and "
                         "notification messages!"),
              0);
    if (!sqlite())
    {
        // The other back ends get the allocation but no performance columns, so there is nothing
        // further to compare.
        EXPECT_FALSE(mTable->hasColumn("yield_OPT"));
        return;
    }
    // the allocated area of each option times its performance
    const std::vector<double> yield = {150, 0, 120, std::nan(""), 10 * 4 + 30 * 1};
    // Record 4 has 10 of A at cost 2 and 30 of B at cost 3, so 20 + 90 = 110; its yield is 40 + 30
    // = 70. The NaN at record 3 merely keeps the places in step and is not compared.
    const std::vector<double> cost = {60, 0, 40, std::nan(""), 10 * 2 + 30 * 3};
    for (int r = 0; r < 5; ++r)
    {
        // the unselected record is not evaluated, the hole has no allocation
        if (r == 3)
        {
            EXPECT_TRUE(std::isnan(mTable->value("yield_OPT", r)));
            continue;
        }
        EXPECT_NEAR(mTable->value("yield_OPT", r), yield[r], 1e-9) << "record " << r;
        EXPECT_NEAR(mTable->value("cost_OPT", r), cost[r], 1e-9) << "record " << r;
    }

    // a second run on the table evaluates its own allocation: A on record 2 and 10 of record 0
    mLog.clear();
    // resolve() keeps the table, so the columns of the first run are still there and have to be
    // overwritten.
    resolve(30);
    ASSERT_EQ(mEngine.mapLp(), 1);
    EXPECT_EQ(mTable->text("OPT_STR", 0), "A B");
    EXPECT_NEAR(mTable->value("yield_OPT", 0), 10 * 5 + 20 * 1, 1e-9);
    // All 40 of record 4 now go to B at yield 1. An evaluation that still used the first
    // allocation would give 70.
    EXPECT_NEAR(mTable->value("yield_OPT", 4), 40, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(AllBackEnds, DUZizizMapping, ::testing::Values(Backend::Vtk, Backend::Sqlite, Backend::QtSql),
                         [](const ::testing::TestParamInfo<Backend>& info) { return nmopt::backendName(info.param); });

struct StatusCase
{
    const char* name;
    // The return code put in place of the solver's own.
    int status;
    bool mapped;
    // Set for the codes 0 and 1 alone. Code 12 has a solution that is mapped but not evaluated.
    bool evaluated;
};

class DUZizizMappingStatus : public nmopt::EngineTest, public ::testing::WithParamInterface<StatusCase>
{
};

TEST_P(DUZizizMappingStatus, MapsSolutionsAndEvaluatesOnlyOptimalAndSubOptimalOnes)
{
    // The table must be the SQLite one that configure() makes by default, because the performance
    // columns are not written in the other back ends.
    ASSERT_EQ(configure(plotsScenario(60), kPlots), 1);
    mEngine.solveProblem();
    // Has to follow solveProblem(), which sets the code itself. The solution behind it is the same
    // optimal one in each case, so any difference in the results comes from the code.
    HLpHelperTestAccess::setLastReturnFromSolve(*mEngine.getLp(), GetParam().status);
    EXPECT_EQ(mEngine.mapLp(), GetParam().mapped ? 1 : 0);
    EXPECT_EQ(mTable->hasColumn("OPT_STR"), GetParam().mapped);
    EXPECT_EQ(mTable->hasColumn("OPT1_VAL"), GetParam().mapped);
    EXPECT_EQ(mLog.has(kDebug, "unfortunately no feasible solution!\n"), !GetParam().mapped);
    EXPECT_EQ(mTable->hasColumn("yield_OPT"), GetParam().evaluated);
    if (GetParam().mapped && !GetParam().evaluated)
    {
        EXPECT_TRUE(mLog.has(kDebug, "No (sub)optimal solution found -  so no point evaluating the optimal performance!"));
    }
}

INSTANTIATE_TEST_SUITE_P(Statuses, DUZizizMappingStatus,
                         ::testing::Values(StatusCase{"Optimal", 0, true, true}, StatusCase{"SubOptimal", 1, true, true},
                                           StatusCase{"FeasFound", 12, true, false},
                                           StatusCase{"Infeasible", 2, false, false},
                                           StatusCase{"Unbounded", 3, false, false},
                                           StatusCase{"Timeout", 7, false, false},
                                           StatusCase{"NoFeasFound", 13, false, false}),
                         [](const ::testing::TestParamInfo<StatusCase>& info) { return std::string(info.param.name); });

class DUZizizMappingFailures : public nmopt::EngineTest
{
};

TEST_F(DUZizizMappingFailures, ReportsTheRowOfAFailedWriteAndFails)
{
    // The result columns exist before the mapping starts, so the trigger can watch OPT_STR from
    // the outset.
    nmopt::Table table = kPlots;
    table.push_back({"OPT_STR", 's', {"", "", "", "", ""}});
    table.push_back({"OPT1_VAL", 'd', {"0", "0", "0", "0", "0"}});
    table.push_back({"OPT2_VAL", 'd', {"0", "0", "0", "0", "0"}});
    ASSERT_EQ(configure(plotsScenario(60), table), 1);
    mEngine.solveProblem();
    // the table refuses the allocation of row 2
    ASSERT_TRUE(mTable->mTab->SqlExec("CREATE TRIGGER refuse BEFORE UPDATE OF OPT_STR ON features WHEN NEW.rowidx = 2 "
                                      "BEGIN SELECT RAISE(ABORT, 'refused'); END;"));
    EXPECT_EQ(mEngine.mapLp(), 0);
    bool named = false;
    for (const std::string& m : mLog.collector.mMsgs)
    {
        // Only the beginning is compared, which leaves room for a reason after the row id.
        named = named || m.rfind("mapLp(): Failed writing the allocation of row id 2!", 0) == 0;
    }
    EXPECT_TRUE(named);
    // A failed mapping ends before the evaluation, so no performance is computed from a partly
    // written allocation.
    EXPECT_FALSE(mTable->hasColumn("yield_OPT"));
}

TEST_F(DUZizizMappingFailures, ReportsTheRowOfAFailedWriteIntoADataSet)
{
    nmopt::Table table = kPlots;
    // a column of integers cannot take the allocated areas
    table.push_back({"OPT1_VAL", 'i', {"0", "0", "0", "0", "0"}});
    ASSERT_EQ(configure(plotsScenario(60), table, Backend::Vtk), 1);
    mEngine.solveProblem();
    EXPECT_EQ(mEngine.mapLp(), 0);
    // Record 0 is the first with an area to write, so it is the one named.
    EXPECT_TRUE(mLog.has(kError, "mapLp(): Failed writing the allocation of row id 0!"));
}

TEST_F(DUZizizMappingFailures, WritesNothingIntoInMemoryTables)
{
    ASSERT_EQ(configure(plotsScenario(60), kPlots), 1);
    mEngine.solveProblem();
    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    ASSERT_TRUE(ram->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE));
    // The table is exchanged after solving: a valid solution is at hand, and the kind of table is
    // what makes mapLp() return 0.
    mEngine.setDataSet(otb::AttributeTable::Pointer(ram.GetPointer()));
    EXPECT_EQ(mEngine.mapLp(), 0);
    // ColumnExists() gives a negative number for a column that is not there.
    EXPECT_LT(ram->ColumnExists("OPT_STR"), 0);
}

} // namespace
