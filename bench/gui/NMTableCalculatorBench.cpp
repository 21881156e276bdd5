// The table calculator on a table of one million rows in memory (two real columns a and b, a
// text column name and a real result column c) behind the attribute table item model: the
// numeric run "a * 2 + b" into c, the selection "name == 'oak' && a > 0.5" and the statistics
// of a; beside sqlite3 on an in-memory database holding the same values, running
// "update t set c = a*2+b", "select rowid from t where name = 'oak' and a > 0.5" and an
// aggregate select of a, in the same run. Each measurement runs five times, interleaved with
// sqlite3's, and the fastest run of each side counts.
// Goals: the numeric run no slower than sqlite3's update; selection and statistics within two
// times sqlite3.
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLocale>

#include "NMQtOtbAttributeTableModel.h"
#include "NMSqlBench.h"
#include "NMTableCalculator.h"
#include "otbRAMTable.h"

namespace
{

const int kRows = 1000000;
const int kRuns = 5;

/** The benchmark values, once in a RAMTable behind the item model and once in an in-memory
 *  SQLite database. */
struct NMCalcBenchTables
{
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    std::unique_ptr<NMQtOtbAttributeTableModel> model;
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> db{nullptr, sqlite3_close};
    bool ok = false;
};

std::unique_ptr<NMCalcBenchTables> makeTables()
{
    auto t = std::make_unique<NMCalcBenchTables>();
    std::mt19937_64 gen(20240611);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_real_distribution<double> wide(-1000.0, 1000.0);
    const char* const kinds[] = {"oak", "ash", "birch", "elm", "maple", "yew", "beech", "alder"};

    t->table->AddColumn("a", otb::AttributeTable::ATTYPE_DOUBLE);
    t->table->AddColumn("b", otb::AttributeTable::ATTYPE_DOUBLE);
    t->table->AddColumn("name", otb::AttributeTable::ATTYPE_STRING);
    t->table->AddColumn("c", otb::AttributeTable::ATTYPE_DOUBLE);
    t->table->AddRows(kRows);

    sqlite3* db = nullptr;
    bool ok = sqlite3_open(":memory:", &db) == SQLITE_OK;
    t->db.reset(db);
    ok = ok && sqlite3_exec(db, "CREATE TABLE t (a REAL, b REAL, name TEXT, c REAL); BEGIN;", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
    sqlite3_stmt* insert = nullptr;
    ok = ok && sqlite3_prepare_v2(db, "INSERT INTO t VALUES (?1, ?2, ?3, 0);", -1, &insert, nullptr) == SQLITE_OK;
    for (int r = 0; r < kRows && ok; ++r)
    {
        const double a = unit(gen);
        const double b = wide(gen);
        const char* name = kinds[gen() % 8];
        t->table->SetValue(0, r, a);
        t->table->SetValue(1, r, b);
        t->table->SetValue(2, r, std::string(name));
        t->table->SetValue(3, r, 0.0);
        sqlite3_bind_double(insert, 1, a);
        sqlite3_bind_double(insert, 2, b);
        sqlite3_bind_text(insert, 3, name, -1, SQLITE_STATIC);
        ok = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
    }
    sqlite3_finalize(insert);
    t->ok = ok && sqlite3_exec(db, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
    t->model = std::make_unique<NMQtOtbAttributeTableModel>(t->table.GetPointer());
    return t;
}

const NMCalcBenchTables& tables()
{
    static const std::unique_ptr<NMCalcBenchTables> t = makeTables();
    return *t;
}

/** Steps \a sql through; \a rows receives the number of result rows, \a sum the sum of the
 *  first result column. */
bool sqliteRun(const char* sql, long long& rows, double& sum)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(tables().db.get(), sql, -1, &stmt, nullptr) != SQLITE_OK)
    {
        return false;
    }
    rows = 0;
    sum = 0;
    int rc = SQLITE_ROW;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    {
        sum += sqlite3_column_double(stmt, 0);
        ++rows;
    }
    sqlite3_finalize(stmt);
    return rc == SQLITE_DONE;
}

/** Runs \a ours and the statement \a sql kRuns times each, interleaved, and reports the fastest
 *  of both with the ratio and rows per second; \a check compares the two results of a run. */
void measure(benchmark::State& state, const std::function<bool(long long&, double&)>& ours, const char* sql,
             const std::function<bool(long long, double, long long, double)>& check)
{
    if (!tables().ok)
    {
        state.SkipWithError("benchmark tables not made");
        return;
    }
    for (auto _ : state)
    {
        NMFastest calc;
        NMFastest sqlite;
        bool agree = true;
        for (int run = 0; run < kRuns; ++run)
        {
            long long n = 0;
            double v = 0;
            long long qn = 0;
            double qv = 0;
            calc.add(seconds([&] { return ours(n, v); }));
            sqlite.add(seconds([&] { return sqliteRun(sql, qn, qv); }));
            agree = agree && check(n, v, qn, qv);
        }
        state.SetIterationTime(calc.seconds);
        state.counters["rows_per_s"] = kRows / calc.seconds;
        state.counters["sqlite3_ms"] = sqlite.seconds * 1e3;
        state.counters["sqlite3_rows_per_s"] = kRows / sqlite.seconds;
        state.counters["time_to_sqlite3"] = calc.seconds / sqlite.seconds;
        if (!calc.ok || !sqlite.ok || !agree)
        {
            state.SkipWithError("a run failed or the results differ");
        }
    }
}

void BM_NumericRun(benchmark::State& state)
{
    NMQtOtbAttributeTableModel* model = tables().model.get();
    measure(
        state,
        [&](long long& n, double& v) {
            NMTableCalculator calc(model);
            calc.setFunction(QStringLiteral("a * 2 + b"));
            calc.setResultColumn(QStringLiteral("c"));
            const bool ok = calc.calculate();
            n = model->rowCount();
            v = model->data(model->index(kRows - 1, 3)).toDouble();
            return ok;
        },
        "update t set c = a*2+b;",
        [&](long long, double v, long long, double) {
            return v == model->data(model->index(kRows - 1, 0)).toDouble() * 2 +
                            model->data(model->index(kRows - 1, 1)).toDouble();
        });
    state.SetLabel("a * 2 + b into c; goal: no slower than sqlite3's update");
}

void BM_Selection(benchmark::State& state)
{
    NMQtOtbAttributeTableModel* model = tables().model.get();
    measure(
        state,
        [&](long long& n, double& v) {
            NMTableCalculator calc(model);
            calc.setFunction(QStringLiteral("name == 'oak' && a > 0.5"));
            calc.setSelectionMode(true);
            const bool ok = calc.calculate();
            n = calc.getSelectionCount();
            v = calc.getSelection()->size();
            return ok;
        },
        "select rowid from t where name = 'oak' and a > 0.5;",
        [](long long n, double, long long qn, double) { return n == qn; });
    state.SetLabel("name == 'oak' && a > 0.5; goal: within 2 times sqlite3");
}

void BM_ColumnStats(benchmark::State& state)
{
    NMQtOtbAttributeTableModel* model = tables().model.get();
    measure(
        state,
        [&](long long& n, double& v) {
            NMTableCalculator calc(model);
            const std::vector<double> stats = calc.calcColumnStats(QStringLiteral("a"));
            n = stats.size() == 7 ? static_cast<long long>(stats[5]) : 0;
            v = stats.size() == 7 ? stats[0] : 0;
            return stats.size() == 7;
        },
        "select min(a), max(a), avg(a), sum(a), count(a), sum(a*a) from t;",
        [](long long n, double v, long long, double qv) { return n == kRows && v == qv; });
    state.SetLabel("calcColumnStats(a); goal: within 2 times sqlite3's aggregate select");
}

BENCHMARK(BM_NumericRun)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Selection)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ColumnStats)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // texts compare in the user's locale: measure an English one, not the C locale of a build box
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
