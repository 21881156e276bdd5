// The land-use programme of N features and 5 options from an ovd table: the engine building it
// (settings check, baseline, columns, objective, each feature bounded by its area, and one
// areal row per option), writing it, and lp_solve solving it inside the engine, beside glpsol
// and cbc solving the (free) MPS file the engine wrote, each as a child process in the same run.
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
// lp_solve needed more than 290 s for 100,000 features
constexpr int kLpSolveTimeLimit = 60;
// each option may take at most this share of the total area, so that the options compete
constexpr double kOptionShare = 0.25;

using Clock = std::chrono::steady_clock;

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/*! The feature table of one size in an ovd file, made once, with the programme files the
 *  engine writes and the figures the benchmarks share. */
struct NMOptBenchCase
{
    explicit NMOptBenchCase(int n) : features(n)
    {
        table = dir.filePath(QStringLiteral("plots.ovd")).toStdString();
        mps = dir.filePath(QStringLiteral("plots.mps")).toStdString();
        lp = dir.filePath(QStringLiteral("plots.lp")).toStdString();

        otb::SQLiteTable::Pointer tab = otb::SQLiteTable::New();
        ok = tab->CreateTable(table, "") == otb::SQLiteTable::ATCREATE_CREATED;
        std::vector<std::string> cols = {"rowidx", "area", "lu"};
        ok = ok && tab->AddColumn("area", otb::AttributeTable::ATTYPE_DOUBLE) &&
             tab->AddColumn("lu", otb::AttributeTable::ATTYPE_STRING);
        for (const char* c : {"y_", "c_"})
        {
            for (int k = 1; k <= kOptions; ++k)
            {
                cols.push_back(c + std::to_string(k));
                ok = ok && tab->AddColumn(cols.back(), otb::AttributeTable::ATTYPE_DOUBLE);
            }
        }
        ok = ok && tab->BeginTransaction() && tab->PrepareBulkSet(cols, true);

        std::mt19937_64 random(20240601);
        std::uniform_real_distribution<double> area(1, 10);
        std::uniform_real_distribution<double> yield(1, 10);
        std::uniform_real_distribution<double> cost(0, 4);
        std::uniform_int_distribution<int> option(1, kOptions);
        std::vector<otb::AttributeTable::ColumnValue> row(cols.size());
        for (int r = 0; ok && r < n; ++r)
        {
            row[0].type = otb::AttributeTable::ATTYPE_INT;
            row[0].ival = r;
            row[1].type = otb::AttributeTable::ATTYPE_DOUBLE;
            row[1].dval = area(random);
            totalArea += row[1].dval;
            const std::string lu = "o" + std::to_string(option(random));
            row[2].setText(lu.c_str(), lu.size(), lu.size() + 1);
            row[2].type = otb::AttributeTable::ATTYPE_STRING;
            for (std::size_t c = 3; c < cols.size(); ++c)
            {
                row[c].type = otb::AttributeTable::ATTYPE_DOUBLE;
                row[c].dval = c < 3 + kOptions ? yield(random) : cost(random);
            }
            ok = tab->DoBulkSet(row, -1);
        }
        ok = ok && tab->EndTransaction();
    }

    std::string settings() const
    {
        std::string yields = "CRI_1=yield";
        std::string costs = "CRI_2=cost";
        for (int k = 1; k <= kOptions; ++k)
        {
            yields += " y_" + std::to_string(k);
            costs += " c_" + std::to_string(k);
        }
        return "<PROBLEM>\nCRITERION_LAYER=plots\nLAND_USE_FIELD=lu\nAREA_FIELD=area\n<PROBLEM_END>\n"
               "<CRITERIA>\nNUM_OPTIONS=5\nOPTIONS=o1 o2 o3 o4 o5\n" +
               yields + "\n" + costs +
               "\n<CRITERIA_END>\n"
               "<OBJECTIVES>\nAGGR_METHOD=WSUM\nOBJ_1=max yield 1\nOBJ_2=min cost 0.5\n<OBJECTIVES_END>\n";
    }

    QTemporaryDir dir;
    std::string table;
    std::string mps;
    std::string lp;
    int features;
    double totalArea = 0;
    bool ok = false;

    double buildSeconds = 0;
    double solveSeconds = 0;
    double objective = std::nan("");
    bool maximise = false;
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
    NMBuiltProgramme(const NMOptBenchCase& c, int timeLimit)
    {
        engine.parseStringSettings(QString::fromStdString(c.settings()));
        table = otb::SQLiteTable::New();
        if (table->CreateTable(c.table, "") != otb::SQLiteTable::ATCREATE_READ)
        {
            return;
        }
        engine.setDataSet(otb::AttributeTable::Pointer(table.GetPointer()));
        engine.setTimeOut(timeLimit);

        const Clock::time_point start = Clock::now();
        ok = engine.configureProblem() == 1 && addArealRows(c);
        seconds = since(start);
    }

    /*! One row per option: its allocated area at most a share of the total area. The rows
     *  are named as the settings' areal constraints name theirs. */
    bool addArealRows(const NMOptBenchCase& c)
    {
        HLpHelper* lp = engine.getLp();
        std::vector<double> ones(c.features, 1.0);
        std::vector<int> cols(c.features);
        bool added = lp->SetAddRowmode(true);
        const int row0 = lp->GetNRows();
        for (int k = 1; added && k <= kOptions; ++k)
        {
            for (int n = 0; n < c.features; ++n)
            {
                cols[n] = 1 + n * kOptions + k - 1;
            }
            added = lp->AddConstraintEx(c.features, ones.data(), cols.data(), HLpHelper::NM_LP_LE,
                                        kOptionShare * c.totalArea) &&
                    lp->SetRowName(row0 + k, "AREAL_CONS_" + std::to_string(k) + "_o" + std::to_string(k));
        }
        return lp->SetAddRowmode(false) && added;
    }

    DUZiziz engine;
    otb::SQLiteTable::Pointer table;
    double seconds = 0;
    bool ok = false;
};

void BM_Build(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    if (!c.ok)
    {
        state.SkipWithError("making the table failed");
        return;
    }
    for (auto _ : state)
    {
        NMBuiltProgramme p(c, 0);
        if (!p.ok)
        {
            state.SkipWithError("building the programme failed");
            return;
        }
        state.SetIterationTime(p.seconds);
        c.buildSeconds = p.seconds;

        Clock::time_point start = Clock::now();
        const bool mps = p.engine.getLp()->WriteMps(c.mps);
        state.counters["write MPS s"] = since(start);
        start = Clock::now();
        const bool lp = p.engine.getLp()->WriteLp(c.lp);
        state.counters["write LP s"] = since(start);
        if (!mps || !lp)
        {
            state.SkipWithError("writing the programme failed");
            return;
        }
        state.counters["columns"] = p.engine.getLp()->GetNColumns();
        state.counters["rows"] = p.engine.getLp()->GetNRows();
    }
}

void BM_LpSolve(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    const int limit = static_cast<int>(state.range(1));
    for (auto _ : state)
    {
        NMBuiltProgramme p(c, limit);
        if (!p.ok)
        {
            state.SkipWithError("building the programme failed");
            return;
        }
        const Clock::time_point start = Clock::now();
        p.engine.solveProblem();
        c.solveSeconds = since(start);
        state.SetIterationTime(c.solveSeconds);
        HLpHelper* lp = p.engine.getLp();
        c.objective = lp->GetObjective();
        c.maximise = lp->IsMaxim();
        state.counters["status"] = lp->GetLastReturnFromSolve();
        state.counters["objective"] = c.objective;
        state.counters["build/solve"] = p.seconds / c.solveSeconds;
        state.SetLabel(limit > 0 ? "time limit " + std::to_string(limit) + " s" : "no time limit");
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
    const std::string out = c.dir.filePath(QStringLiteral("solver.txt")).toStdString();
    for (auto _ : state)
    {
        const double seconds = runTool(args, out);
        if (seconds < 0)
        {
            state.SkipWithError(("failed: " + args.front()).c_str());
            return;
        }
        state.SetIterationTime(seconds);
        // lp_solve's MPS writer turns a maximisation into a minimisation of the negated objective
        const double objective = (c.maximise ? -1 : 1) * valueAfter(out, mark);
        state.counters["objective"] = objective;
        if (c.solveSeconds > 0)
        {
            state.counters["lp_solve/this"] = c.solveSeconds / seconds;
            state.counters["objective agrees"] =
                std::abs(objective - c.objective) <= 1e-6 * std::max(1.0, std::abs(c.objective));
        }
    }
}

void BM_Glpsol(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    measureSolver(state, {"glpsol", "--freemps", c.mps}, "obj =");
}

void BM_Cbc(benchmark::State& state)
{
    NMOptBenchCase& c = benchCase(static_cast<int>(state.range(0)));
    measureSolver(state, {"cbc", c.mps, "-solve"}, "objective value");
}

void sized(benchmark::internal::Benchmark* b)
{
    b->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
}

BENCHMARK(BM_Build)->Arg(10000)->Apply(sized);
BENCHMARK(BM_LpSolve)->Args({10000, 0})->Apply(sized);
BENCHMARK(BM_Glpsol)->Arg(10000)->Apply(sized);
BENCHMARK(BM_Cbc)->Arg(10000)->Apply(sized);
BENCHMARK(BM_Build)->Arg(100000)->Apply(sized);
BENCHMARK(BM_LpSolve)->Args({100000, kLpSolveTimeLimit})->Apply(sized);
BENCHMARK(BM_Cbc)->Arg(100000)->Apply(sized);
} // namespace

int main(int argc, char** argv)
{
    // QTemporaryDir takes its folder from the application's name
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
