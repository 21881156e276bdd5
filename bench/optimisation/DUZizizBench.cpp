// The land-use programme of N features and 5 options from an ovd table: the engine building it
// (settings check, baseline, columns, objective, each feature bounded by its area, and one
// areal row per option), writing it, and lp_solve solving it inside the engine, beside glpsol
// and cbc solving the (free) MPS file the engine wrote, each as a child process in the same run.
// The full programme adds an incentive (two reduction rows per feature and option), a budget
// row over all features and a cost row per zone.
// Figures: build, write and solve times, solve-time ratios, and whether the objectives agree.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "DUZiziz.h"
#include "HLpHelper.h"
#include "NMChildRun.h"
#include "otbSQLiteTable.h"

namespace
{
constexpr int kOptions = 5;
constexpr int kZones = 50;
// lp_solve needed more than 290 s for 100,000 features
constexpr int kLpSolveTimeLimit = 60;
// each option may take at most this share of the total area, so that the options compete
constexpr double kOptionShare = 0.25;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/*! What the benchmarks of one programme share: its files and figures. */
struct NMOptBenchFigures
{
    std::string mps;
    std::string lp;
    double solveSeconds = 0;
    double objective = std::nan("");
    bool maximise = false;
};

/*! The feature table of one size in an ovd file, made once, with the figures of its plain
 *  programme (objectives and areal rows) and of its full one. */
struct NMOptBenchCase
{
    explicit NMOptBenchCase(int n) : features(n)
    {
        table = dir.filePath(QStringLiteral("plots.ovd")).toStdString();
        for (int full = 0; full < 2; ++full)
        {
            const QString base = full ? QStringLiteral("full") : QStringLiteral("plots");
            figures[full].mps = dir.filePath(base + ".mps").toStdString();
            figures[full].lp = dir.filePath(base + ".lp").toStdString();
        }

        otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
        ok = tab->CreateTable(table, "") == otb::SQLiteTable::ATCREATE_CREATED;
        std::vector<std::string> cols = {"rowidx", "area", "lu", "zone"};
        ok = ok && tab->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE) &&
             tab->AddColumn("lu", otb::AttributeTable::ATTYPE_STRING) &&
             tab->AddColumn("zone", otb::AttributeTable::ATTYPE_INT);
        for (const char* c : {"y_", "c_"})
        {
            for (int k = 1; k <= kOptions; ++k)
            {
                cols.push_back(c + std::to_string(k));
                ok = ok && tab->AddColumn(cols.back(), otb::AttributeTable::ATTYPE_DOUBLE);
            }
        }
        for (const char* c : {"inc", "zlimit"})
        {
            cols.push_back(c);
            ok = ok && tab->AddColumn(c, otb::AttributeTable::ATTYPE_DOUBLE);
        }
        ok = ok && tab->BeginTransaction() && tab->PrepareBulkSet(cols, true);

        std::mt19937_64 random(20240601);
        std::uniform_real_distribution<double> area(1, 10);
        std::uniform_real_distribution<double> yield(1, 10);
        std::uniform_real_distribution<double> cost(0, 4);
        std::uniform_real_distribution<double> incentive(0, 1);
        std::uniform_int_distribution<int> option(1, kOptions);
        std::vector<otb::AttributeTable::ColumnValue> row(cols.size());
        for (otb::AttributeTable::ColumnValue& cell : row)
        {
            cell.type = otb::AttributeTable::ATTYPE_DOUBLE;
        }
        row[0].type = otb::AttributeTable::ATTYPE_INT;
        row[3].type = otb::AttributeTable::ATTYPE_INT;
        // a zone may spend 80 % of what its features would cost at the mean cost
        const double zoneLimit = 0.8 * (static_cast<double>(n) / kZones) * 5.5 * 2;
        for (int r = 0; ok && r < n; ++r)
        {
            row[0].ival = r;
            row[1].dval = area(random);
            totalArea += row[1].dval;
            const std::string lu = "o" + std::to_string(option(random));
            row[2].setText(lu.c_str(), lu.size(), lu.size() + 1);
            row[2].type = otb::AttributeTable::ATTYPE_STRING;
            row[3].ival = 1 + r % kZones;
            for (int c = 0; c < 2 * kOptions; ++c)
            {
                row[4 + c].dval = c < kOptions ? yield(random) : cost(random);
            }
            row[4 + 2 * kOptions].dval = incentive(random);
            row[5 + 2 * kOptions].dval = zoneLimit;
            ok = tab->DoBulkSet(row, -1);
        }
        ok = ok && tab->EndTransaction();
    }

    std::string settings(bool full) const
    {
        std::string yields = "CRI_1=yield";
        std::string costs = "CRI_2=cost";
        std::string areal;
        for (int k = 1; k <= kOptions; ++k)
        {
            yields += " y_" + std::to_string(k);
            costs += " c_" + std::to_string(k);
            // each option may take at most a share of the total area, so that the options compete
            areal += "AREAL_CONS_" + std::to_string(k) + "=o" + std::to_string(k) + " <= " +
                     std::to_string(kOptionShare * 100) + " percent_of_total\n";
        }
        std::string text = "<PROBLEM>\nCRITERION_LAYER=plots\nLAND_USE_FIELD=lu\nAREA_FIELD=area\n<PROBLEM_END>\n"
                           "<CRITERIA>\nNUM_OPTIONS=5\nOPTIONS=o1 o2 o3 o4 o5\n" +
                           yields + "\n" + costs +
                           "\n<CRITERIA_END>\n"
                           "<OBJECTIVES>\nAGGR_METHOD=WSUM\nOBJ_1=max yield 1\nOBJ_2=min cost 0.5\n<OBJECTIVES_END>\n"
                           "<AREAL_CONSTRAINTS>\n" +
                           areal + "<AREAL_CONSTRAINTS_END>\n";
        if (full)
        {
            // the whole area may spend 85 % of its cost at the mean cost
            text += "<INCENTIVES>\nINC_1=yield_cost inc\n<INCENTIVES_END>\n"
                    "<CRITERIA_CONSTRAINTS>\nCRI_CONS_1=cost total c_1 c_2 c_3 c_4 c_5 <= " +
                    std::to_string(0.85 * totalArea * 2) +
                    "\n<CRITERIA_CONSTRAINTS_END>\n"
                    "<ZONE_CONSTRAINTS>\nZONE_CONS_1=zone:total:cost <= zlimit\n<ZONE_CONSTRAINTS_END>\n";
        }
        return text;
    }

    QTemporaryDir dir;
    std::string table;
    int features;
    double totalArea = 0;
    bool ok = false;
    NMOptBenchFigures figures[2];
};

NMOptBenchCase& benchCase(int n)
{
    static std::map<int, std::unique_ptr<NMOptBenchCase>> cases;
    std::unique_ptr<NMOptBenchCase>& c = cases[n];
    if (!c)
    {
        c = std::make_unique<NMOptBenchCase>(n);
    }
    return *c;
}

/*! An engine over the case's table with its programme built; \a seconds takes the time of
 *  the build. */
struct NMBuiltProgramme
{
    NMBuiltProgramme(const NMOptBenchCase& c, bool full, int timeLimit)
    {
        engine.parseStringSettings(QString::fromStdString(c.settings(full)));
        table = otb::SQLiteTable::New();
        if (table->CreateTable(c.table, "") != otb::SQLiteTable::ATCREATE_READ)
        {
            return;
        }
        engine.setDataSet(otb::AttributeTable::Pointer(table.GetPointer()));
        engine.setTimeOut(timeLimit);

        const Clock::time_point start = Clock::now();
        ok = engine.configureProblem() == 1;
        seconds = since(start);
    }

    DUZiziz engine;
    otb::SQLiteTable::Pointer table;
    double seconds = 0;
    bool ok = false;
};

void BM_Build(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    const bool full = state.range(1) != 0;
    NMOptBenchFigures& f = c.figures[full];
    if (!c.ok)
    {
        state.SkipWithError("making the table failed");
        return;
    }
    for (auto _ : state)
    {
        NMBuiltProgramme p(c, full, 0);
        if (!p.ok)
        {
            state.SkipWithError("building the programme failed");
            return;
        }
        state.SetIterationTime(p.seconds);

        Clock::time_point start = Clock::now();
        const bool mps = p.engine.getLp()->WriteMps(f.mps);
        state.counters["write MPS s"] = since(start);
        start = Clock::now();
        const bool lp = p.engine.getLp()->WriteLp(f.lp);
        state.counters["write LP s"] = since(start);
        if (!mps || !lp)
        {
            state.SkipWithError("writing the programme failed");
            return;
        }
        state.counters["columns"] = p.engine.getLp()->GetNColumns();
        state.counters["rows"] = p.engine.getLp()->GetNRows();
        state.SetLabel(full ? "full" : "plain");
    }
}

void BM_LpSolve(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    const bool full = state.range(1) != 0;
    const int limit = static_cast<int>(state.range(2));
    NMOptBenchFigures& f = c.figures[full];
    for (auto _ : state)
    {
        NMBuiltProgramme p(c, full, limit);
        if (!p.ok)
        {
            state.SkipWithError("building the programme failed");
            return;
        }
        const Clock::time_point start = Clock::now();
        p.engine.solveProblem();
        f.solveSeconds = since(start);
        state.SetIterationTime(f.solveSeconds);
        HLpHelper* lp = p.engine.getLp();
        f.objective = lp->GetObjective();
        f.maximise = lp->IsMaxim();
        state.counters["status"] = lp->GetLastReturnFromSolve();
        state.counters["objective"] = f.objective;
        state.counters["build/solve"] = p.seconds / f.solveSeconds;
        state.SetLabel(std::string(full ? "full, " : "plain, ") +
                       (limit > 0 ? "time limit " + std::to_string(limit) + " s" : "no time limit"));
    }
}

/*! Runs \a args as a child process with its standard output in \a out; the wall time, or a
 *  negative time when it failed. */
double runTool(std::vector<std::string> args, const std::string& out)
{
    std::vector<char*> argv;
    for (std::string& a : args)
    {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    const NMChildRun run = runInChild([&] {
        const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, STDOUT_FILENO);
        dup2(fd, STDERR_FILENO);
        execvp(argv[0], argv.data());
        _exit(127);
    });
    return run.ok ? run.seconds : -1;
}

/*! The number after \a mark on the last line of \a file that holds it. */
double valueAfter(const std::string& file, const std::string& mark)
{
    std::ifstream in(file);
    std::string line;
    double value = std::nan("");
    while (std::getline(in, line))
    {
        const std::size_t at = line.find(mark);
        if (at != std::string::npos)
        {
            value = std::strtod(line.c_str() + at + mark.size(), nullptr);
        }
    }
    return value;
}

void measureSolver(benchmark::State& state, const std::vector<std::string>& args, const std::string& mark)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    const NMOptBenchFigures& f = c.figures[state.range(1) != 0];
    const std::string out = c.dir.filePath(QStringLiteral("solver.txt")).toStdString();
    // lp_solve marks a maximisation in an OBJSENSE section, which glpsol refuses and cbc ignores
    if (f.maximise)
    {
        state.SkipWithError("the programme is a maximisation");
        return;
    }
    for (auto _ : state)
    {
        const double seconds = runTool(args, out);
        if (seconds < 0)
        {
            state.SkipWithError(("failed: " + args.front()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        const double objective = valueAfter(out, mark);
        state.counters["objective"] = objective;
        if (f.solveSeconds > 0)
        {
            state.counters["lp_solve/this"] = f.solveSeconds / seconds;
            state.counters["objective agrees"] =
                std::abs(objective - f.objective) <= 1e-6 * std::max(1.0, std::abs(f.objective));
        }
        state.SetLabel(state.range(1) != 0 ? "full" : "plain");
    }
}

void BM_Glpsol(benchmark::State& state)
{
    measureSolver(state, {"glpsol", "--freemps", benchCase(static_cast<int>(state.range(0))).figures[state.range(1) != 0].mps},
                  "obj =");
}

void BM_Cbc(benchmark::State& state)
{
    measureSolver(state, {"cbc", benchCase(static_cast<int>(state.range(0))).figures[state.range(1) != 0].mps, "-solve"},
                  "objective value");
}

void sized(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(BM_Build)->Args({10000, 0})->Apply(sized);
BENCHMARK(BM_LpSolve)->Args({10000, 0, 0})->Apply(sized);
BENCHMARK(BM_Glpsol)->Args({10000, 0})->Apply(sized);
BENCHMARK(BM_Cbc)->Args({10000, 0})->Apply(sized);
BENCHMARK(BM_Build)->Args({10000, 1})->Apply(sized);
BENCHMARK(BM_LpSolve)->Args({10000, 1, kLpSolveTimeLimit})->Apply(sized);
BENCHMARK(BM_Glpsol)->Args({10000, 1})->Apply(sized);
BENCHMARK(BM_Cbc)->Args({10000, 1})->Apply(sized);
BENCHMARK(BM_Build)->Args({100000, 0})->Apply(sized);
BENCHMARK(BM_LpSolve)->Args({100000, 0, kLpSolveTimeLimit})->Apply(sized);
BENCHMARK(BM_Cbc)->Args({100000, 0})->Apply(sized);
} // namespace

int main(int argc, char** argv)
{
    // QTemporaryDir takes its folder from the application's name
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
