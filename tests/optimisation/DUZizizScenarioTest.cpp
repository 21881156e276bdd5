// A whole scenario: areal, criterion and zone constraints over a small table, solved by the
// engine and, independently, by glpsol and lp_solve's own program on the programme file the
// engine writes, and for binary decisions by enumerating every allocation.
#include <algorithm>
#include <array>

#include "nmOptTestSupport.h"

using nmopt::Backend;

namespace
{

const char* const kOptions[] = {"crop", "forest", "pasture"};

/*! One feature of the scenario: its area, catchment text, zone and per-option values. */
struct Plot
{
    double area;
    std::string catchment;
    int zone;
    double profit[3];
    double cost[3];
};

std::vector<Plot> plots(int n)
{
    static const char* const catchments[] = {"crop pasture", "forest", "crop", "pasture forest"};
    std::vector<Plot> p;
    for (int r = 0; r < n; ++r)
    {
        p.push_back({5.0 + (r * 7) % 11, catchments[r % 4], 1 + r % 3,
                     {10.0 + (r * 5) % 9, 6.0 + (r * 3) % 7, 4.0 + r % 5},
                     {3.0 + r % 4, 1.0 + (r * 2) % 3, 2.0}});
    }
    return p;
}

// the right-hand side of each zone's cost row, taken from the zone's first feature
double zoneLimit(int zone)
{
    return 100.0 + 40 * zone;
}

nmopt::Table table(const std::vector<Plot>& p)
{
    nmopt::Table t = {{"area", 'd', {}}, {"lu", 's', {}},  {"catchment", 's', {}}, {"zone", 'i', {}},
                      {"zlimit", 'd', {}}, {"p_c", 'd', {}}, {"p_f", 'd', {}},      {"p_p", 'd', {}},
                      {"c_c", 'd', {}},  {"c_f", 'd', {}}, {"c_p", 'd', {}}};
    for (std::size_t r = 0; r < p.size(); ++r)
    {
        const std::vector<double> numbers = {p[r].profit[0], p[r].profit[1], p[r].profit[2],
                                             p[r].cost[0],   p[r].cost[1],   p[r].cost[2]};
        t[0].values.push_back(std::to_string(p[r].area));
        t[1].values.push_back(kOptions[r % 3]);
        t[2].values.push_back(p[r].catchment);
        t[3].values.push_back(std::to_string(p[r].zone));
        t[4].values.push_back(std::to_string(zoneLimit(p[r].zone)));
        for (std::size_t c = 0; c < numbers.size(); ++c)
        {
            t[5 + c].values.push_back(std::to_string(numbers[c]));
        }
    }
    return t;
}

std::string settings(const std::string& problem, double budget)
{
    return "<PROBLEM>\nAREA_FIELD=area\nLAND_USE_FIELD=lu\n" + problem +
           "<PROBLEM_END>\n"
           "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=crop forest pasture\nCRI_1=profit p_c p_f p_p\nCRI_2=cost c_c c_f c_p\n"
           "<CRITERIA_END>\n"
           "<OBJECTIVES>\nOBJ_1=max profit\n<OBJECTIVES_END>\n"
           "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 30 percent_of_total\nAREAL_CONS_2=forest >= 20 percent_of_total\n"
           "AREAL_CONS_3=crop+pasture:catchment <= 60 percent_of_zone\n<AREAL_CONSTRAINTS_END>\n"
           "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost total c_c c_f c_p <= " +
           std::to_string(budget) +
           "\n<CRITERIA_CONSTRAINTS_END>\n"
           "<ZONE_CONSTRAINTS>\nZONE_CONS_1=zone:total:cost <= zlimit\n<ZONE_CONSTRAINTS_END>\n";
}

bool inCatchment(const Plot& p, int k)
{
    return p.catchment.find(kOptions[k]) != std::string::npos;
}

/*! Whether an allocation (area per feature and option) meets every constraint of the
 *  scenario, computed from the plots alone. */
bool feasible(const std::vector<Plot>& p, const std::vector<std::array<double, 3>>& x, double budget, double eps)
{
    double total = 0;
    double zoneArea[3] = {0, 0, 0};
    double alloc[3] = {0, 0, 0};
    double inZone[3] = {0, 0, 0};
    double cost = 0;
    std::map<int, double> zoneCost;
    for (std::size_t r = 0; r < p.size(); ++r)
    {
        total += p[r].area;
        double used = 0;
        for (int k = 0; k < 3; ++k)
        {
            zoneArea[k] += inCatchment(p[r], k) ? p[r].area : 0;
            alloc[k] += x[r][k];
            inZone[k] += inCatchment(p[r], k) ? x[r][k] : 0;
            cost += p[r].cost[k] * x[r][k];
            zoneCost[p[r].zone] += p[r].cost[k] * x[r][k];
            used += x[r][k];
        }
        if (used > p[r].area + eps)
        {
            return false;
        }
    }
    const double zoneBound = 0.6 * std::max(zoneArea[0], zoneArea[2]);
    bool ok = alloc[0] <= 0.3 * total + eps && alloc[1] >= 0.2 * total - eps &&
              inZone[0] + inZone[2] <= zoneBound + eps && cost <= budget + eps;
    for (const auto& z : zoneCost)
    {
        ok = ok && z.second <= zoneLimit(z.first) + eps;
    }
    return ok;
}

/*! The objective value in glpsol's solution file \a file; NaN without one. */
double glpsolResult(const std::string& file)
{
    std::ifstream result(file);
    std::string line;
    while (std::getline(result, line))
    {
        const std::size_t at = line.find("Objective:");
        if (at != std::string::npos)
        {
            return std::strtod(line.c_str() + line.find('=') + 1, nullptr);
        }
    }
    return std::nan("");
}

/*! The objective value that glpsol finds for a free MPS file of lp_solve; lp_solve marks a
 *  maximisation in an OBJSENSE section, which glpsol does not read, so it is given as an
 *  option instead. With \a cplexLp, glpsol also writes the programme there in its own LP
 *  format. */
double glpsolObjective(const std::string& mps, const std::string& dir, const std::string& cplexLp = "")
{
    std::ifstream in(mps);
    std::ofstream out(dir + "/glpk.mps");
    bool maximise = false;
    std::string line;
    for (bool sense = false; std::getline(in, line);)
    {
        if (line == "OBJSENSE")
        {
            sense = true;
            continue;
        }
        if (sense)
        {
            maximise = line.find("MAX") != std::string::npos;
            sense = false;
            continue;
        }
        out << line << "\n";
    }
    out.close();
    const std::string cmd = "glpsol --freemps " + std::string(maximise ? "--max " : "--min ") + "'" + dir +
                            "/glpk.mps' -o '" + dir + "/glpk.txt'" +
                            (cplexLp.empty() ? std::string() : " --wlp '" + cplexLp + "'") + " > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? glpsolResult(dir + "/glpk.txt") : std::nan("");
}

/*! The objective value that glpsol finds for a programme in its own LP format. */
double glpsolLpObjective(const std::string& lp, const std::string& dir)
{
    const std::string cmd = "glpsol --lp '" + lp + "' -o '" + dir + "/glpk-lp.txt' > /dev/null 2>&1";
    return std::system(cmd.c_str()) == 0 ? glpsolResult(dir + "/glpk-lp.txt") : std::nan("");
}

/*! The objective value that cbc finds for a programme file it reads by its extension; NaN
 *  when it reports none. */
double cbcObjective(const std::string& file)
{
    FILE* p = popen(("cbc '" + file + "' -solve 2>&1").c_str(), "r");
    double value = std::nan("");
    char line[512];
    const std::string mark = "Optimal - objective value ";
    while (p != nullptr && std::fgets(line, sizeof(line), p) != nullptr)
    {
        const std::string l = line;
        if (l.rfind(mark, 0) == 0)
        {
            value = std::strtod(l.c_str() + mark.size(), nullptr);
        }
    }
    if (p != nullptr)
    {
        pclose(p);
    }
    return value;
}

class DUZizizScenario : public nmopt::EngineTest
{
};

TEST_F(DUZizizScenario, SolvesToTheOptimumThatOtherSolversFindInItsProgrammeFile)
{
    const std::vector<Plot> p = plots(20);
    const double budget = 400;
    mEngine.writeProblem(QString::fromStdString(path("scenario.txt")), DUZiziz::NM_DUDI_MPS);
    ASSERT_EQ(configure(settings("", budget), table(p)), 1);
    ASSERT_TRUE(mEngine.solveLp());
    HLpHelper* lp = mEngine.getLp();
    ASSERT_EQ(lp->GetLastReturnFromSolve(), 0);
    const double objective = lp->GetObjective();

    // the programme file as free MPS
    const std::string mps = path("scenario.mps");
    EXPECT_NEAR(nmopt::lpSolveObjective(mps, "-fmps"), objective, 1e-6 * objective);
    EXPECT_NEAR(glpsolObjective(mps, mDir), objective, 1e-6 * objective);

    // the allocation written into the table meets every constraint and earns the objective
    ASSERT_EQ(mEngine.mapLp(), 1);
    std::vector<std::array<double, 3>> x(p.size());
    double profit = 0;
    for (std::size_t r = 0; r < p.size(); ++r)
    {
        for (int k = 0; k < 3; ++k)
        {
            x[r][k] = mTable->value("OPT" + std::to_string(k + 1) + "_VAL", static_cast<int>(r));
            profit += p[r].profit[k] * x[r][k];
        }
    }
    EXPECT_TRUE(feasible(p, x, budget, 1e-6));
    EXPECT_NEAR(profit, objective, 1e-6 * objective);
    // the budget binds: the allocation spends more than 90 % of it
    EXPECT_FALSE(feasible(p, x, 0.9 * budget, 1e-6));
}

TEST_F(DUZizizScenario, SolvesBinaryDecisionsToTheBestOfAllAllocations)
{
    const std::vector<Plot> p = plots(8);
    const double budget = 120;
    ASSERT_EQ(configure(settings("DVTYPE=DVTYPE_BINARY\n", budget), table(p)), 1);
    ASSERT_TRUE(mEngine.solveLp());
    ASSERT_EQ(mEngine.getLp()->GetLastReturnFromSolve(), 0);

    // every feature whole to one option or to none; a decision earns the value itself
    double best = -1;
    std::vector<std::array<double, 3>> x(p.size());
    std::vector<int> choice(p.size(), 0);
    for (long long code = 0; code < (1LL << (2 * p.size())); ++code)
    {
        double profit = 0;
        for (std::size_t r = 0; r < p.size(); ++r)
        {
            choice[r] = static_cast<int>((code >> (2 * r)) & 3);
            x[r] = {0, 0, 0};
            if (choice[r] > 0)
            {
                x[r][choice[r] - 1] = p[r].area;
                profit += p[r].profit[choice[r] - 1];
            }
        }
        if (profit > best && feasible(p, x, budget, 1e-9))
        {
            best = profit;
        }
    }
    ASSERT_GT(best, 0);
    EXPECT_NEAR(mEngine.getLp()->GetObjective(), best, 1e-6);
    // the constraints bind: each feature's most profitable option is out of reach
    double unconstrained = 0;
    for (const Plot& plot : p)
    {
        unconstrained += *std::max_element(plot.profit, plot.profit + 3);
    }
    EXPECT_LT(best, unconstrained);
}

/*! A scenario whose programme has row names that lp_solve's LP reader does not take as they
 *  are, and one such name as the engine gives it. */
struct ProgrammeFile
{
    const char* name;
    const char* constraints;
    const char* row;
};

const ProgrammeFile kProgrammeFiles[] = {
    {"zoned", "", "AREAL_CONS_3_crop+pasture:catchment"},
    {"grouped", "<FEATSET_CONSTRAINTS>\nFEATSET_CONS_1=crop+forest:zone cost <= zlimit\n<FEATSET_CONSTRAINTS_END>\n",
     "FEATSET_CONS_1_crop+forest:zone_2_upper"},
};

class DUZizizProgrammeFile : public nmopt::EngineTest, public ::testing::WithParamInterface<ProgrammeFile>
{
};

TEST_P(DUZizizProgrammeFile, ReadsBackIntoTheSameProgrammeInEverySolver)
{
    const std::vector<Plot> p = plots(20);
    mEngine.writeProblem(QString::fromStdString(path("scenario.txt")), DUZiziz::NM_DUDI_LP);
    ASSERT_EQ(configure(settings("", 400) + GetParam().constraints, table(p)), 1);
    ASSERT_TRUE(mEngine.solveLp());
    HLpHelper* lp = mEngine.getLp();
    ASSERT_EQ(lp->GetLastReturnFromSolve(), 0);
    const double objective = lp->GetObjective();
    // the report names the row as the settings make it
    EXPECT_GT(lp->GetNameIndex(GetParam().row, true), 0);
    EXPECT_NE(mEngine.getReport().indexOf(QLatin1String(GetParam().row)), -1) << mEngine.getReport().toStdString();

    const std::string file = path("scenario.lp");
    EXPECT_NEAR(nmopt::lpSolveObjective(file), objective, 1e-6 * objective);
    // glpsol and cbc read lp_solve's programme as free MPS, which lp_solve makes of the file,
    // and glpsol writes it in the LP format that glpsol --lp and cbc read
    const std::string mps = path("fromlp.mps");
    ASSERT_EQ(std::system(("lp_solve -S1 -parse_only '" + file + "' -wfmps '" + mps + "'").c_str()), 0);
    const std::string cplex = path("cplex.lp");
    EXPECT_NEAR(glpsolObjective(mps, mDir, cplex), objective, 1e-6 * objective);
    EXPECT_NEAR(glpsolLpObjective(cplex, mDir), objective, 1e-6 * objective);
    EXPECT_NEAR(cbcObjective(cplex), objective, 1e-6 * objective);
}

INSTANTIATE_TEST_SUITE_P(Scenarios, DUZizizProgrammeFile, ::testing::ValuesIn(kProgrammeFiles),
                         [](const ::testing::TestParamInfo<ProgrammeFile>& info) { return std::string(info.param.name); });

} // namespace
