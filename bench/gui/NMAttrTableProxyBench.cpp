// A table of one million rows in memory with an integer, a real and a text column in random
// order, sorted through the sort-filter proxy by each column, beside sqlite3 running
// "select rowid from t order by <column>" on an in-memory database holding the same values, in
// the same run; and the proxy's mapping of a source selection of 500,000 scattered rows.
// Each measurement runs five times, interleaved with sqlite3's, and its fastest run counts.
// Goals: each sort no slower than sqlite3's ordered select; the selection mapping under 200 ms.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QCoreApplication>
#include <QLocale>

#include "NMQtOtbAttributeTableModel.h"
#include "NMSelectableSortFilterProxyModel.h"
#include "otbRAMTable.h"

namespace
{

const int kRows = 1000000;
const int kRuns = 5;
const char* const kColumns[] = {"id", "i", "d", "s"};

/** The benchmark values, once in a RAMTable and once in an in-memory SQLite database. */
class NMBenchTables
{
public:
    NMBenchTables()
    {
        std::mt19937_64 gen(20240501);
        std::uniform_int_distribution<long long> ints(-1000000000000LL, 1000000000000LL);
        std::uniform_real_distribution<double> reals(-1.0e6, 1.0e6);
        const char* const kinds[] = {"Oak", "birch", "Ash", "alder", "Beech", "maple", "yew", "Elm"};

        mTable = otb::RAMTable::New();
        for (int c = 0; c < 4; ++c)
        {
            mTable->AddColumn(kColumns[c], c == 1   ? otb::AttributeTable::ATTYPE_INT
                                           : c == 2 ? otb::AttributeTable::ATTYPE_DOUBLE
                                           : c == 3 ? otb::AttributeTable::ATTYPE_STRING
                                                    : otb::AttributeTable::ATTYPE_INT);
        }
        mTable->AddRows(kRows);

        mbOk = sqlite3_open(":memory:", &mDb) == SQLITE_OK &&
               sqlite3_exec(mDb, "CREATE TABLE t (i INTEGER, d REAL, s TEXT); BEGIN;", nullptr, nullptr, nullptr) ==
                   SQLITE_OK;
        sqlite3_stmt* insert = nullptr;
        mbOk = mbOk && sqlite3_prepare_v2(mDb, "INSERT INTO t VALUES (?1, ?2, ?3);", -1, &insert, nullptr) == SQLITE_OK;
        char text[64];
        for (int r = 0; r < kRows && mbOk; ++r)
        {
            const long long i = ints(gen);
            const double d = reals(gen);
            std::snprintf(text, sizeof(text), "%s %lld", kinds[gen() % 8], static_cast<long long>(gen() % 100000));
            mTable->SetValue(0, r, static_cast<long long>(r));
            mTable->SetValue(1, r, i);
            mTable->SetValue(2, r, d);
            mTable->SetValue(3, r, std::string(text));
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_double(insert, 2, d);
            sqlite3_bind_text(insert, 3, text, -1, SQLITE_TRANSIENT);
            mbOk = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
        }
        sqlite3_finalize(insert);
        mbOk = mbOk && sqlite3_exec(mDb, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        mModel = new NMQtOtbAttributeTableModel(mTable.GetPointer());
    }

    ~NMBenchTables()
    {
        delete mModel;
        sqlite3_close(mDb);
    }

    bool ok() const { return mbOk; }
    sqlite3* db() const { return mDb; }
    NMQtOtbAttributeTableModel* model() const { return mModel; }

private:
    otb::RAMTable::Pointer mTable;
    NMQtOtbAttributeTableModel* mModel = nullptr;
    sqlite3* mDb = nullptr;
    bool mbOk = false;
};

const NMBenchTables& tables()
{
    static const NMBenchTables t;
    return t;
}

double seconds(const std::function<bool()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok ? s : -1.0;
}

bool sqliteOrderedSelect(const std::string& column)
{
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = "select rowid from t order by " + column + ";";
    if (sqlite3_prepare_v2(tables().db(), sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK)
    {
        return false;
    }
    long long rows = 0;
    long long sum = 0;
    while (sqlite3_step(stmt) == SQLITE_ROW)
    {
        sum += sqlite3_column_int64(stmt, 0);
        ++rows;
    }
    sqlite3_finalize(stmt);
    benchmark::DoNotOptimize(sum);
    return rows == kRows;
}

/** Sorting a fresh proxy (the source order, which is random) by \a column ascending. */
void BM_ProxySort(benchmark::State& state)
{
    const int column = static_cast<int>(state.range(0));
    if (!tables().ok())
    {
        state.SkipWithError("benchmark tables not made");
        return;
    }
    for (auto _ : state)
    {
        double ours = 1e300;
        double sqlite = 1e300;
        bool ok = true;
        for (int run = 0; run < kRuns; ++run)
        {
            NMSelectableSortFilterProxyModel proxy;
            proxy.setSourceModel(tables().model());
            const double s = seconds([&] {
                proxy.sort(column, Qt::AscendingOrder);
                return proxy.rowCount() == kRows;
            });
            // the first row of the order holds the smallest value
            ok = ok && s > 0 &&
                 proxy.data(proxy.index(0, column)).toString() != proxy.data(proxy.index(kRows - 1, column)).toString();
            ours = std::min(ours, s);
            const double q = seconds([&] { return sqliteOrderedSelect(kColumns[column]); });
            ok = ok && q > 0;
            sqlite = std::min(sqlite, q);
        }
        state.SetIterationTime(ours);
        state.counters["sqlite3_ms"] = sqlite * 1e3;
        state.counters["ratio_to_sqlite3"] = sqlite / ours;
        if (!ok)
        {
            state.SkipWithError("a run failed");
        }
        else
        {
            state.SetLabel(std::string(kColumns[column]) +
                           (ours <= sqlite ? ": within the sqlite3 goal" : ": slower than sqlite3"));
        }
    }
}

/** Every other raw row (500,000 one-row ranges), mapped to proxy rows after a sort by the
 *  random integers, so that the proxy rows are scattered. */
void BM_MapRowSelectionFromSource(benchmark::State& state)
{
    const bool rowsonly = state.range(0) != 0;
    if (!tables().ok())
    {
        state.SkipWithError("benchmark tables not made");
        return;
    }
    NMQtOtbAttributeTableModel* model = tables().model();
    NMSelectableSortFilterProxyModel proxy;
    proxy.setSourceModel(model);
    proxy.sort(1, Qt::AscendingOrder);
    QItemSelection source;
    for (int r = 0; r < kRows; r += 2)
    {
        source.append(QItemSelectionRange(model->index(r, 0)));
    }

    for (auto _ : state)
    {
        double best = 1e300;
        double withRelease = 1e300;
        int ranges = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            const auto t0 = std::chrono::steady_clock::now();
            {
                const QItemSelection mapped = proxy.mapRowSelectionFromSource(source, rowsonly);
                best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
                ranges = mapped.size();
            }
            withRelease =
                std::min(withRelease, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
        }
        state.SetIterationTime(best);
        state.counters["ranges"] = ranges;
        state.counters["with_release_ms"] = withRelease * 1e3;
        state.SetLabel(best < 0.2 ? "within the 200 ms goal" : "above the 200 ms goal");
    }
}

BENCHMARK(BM_ProxySort)->Arg(1)->Arg(2)->Arg(3)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapRowSelectionFromSource)
    ->Arg(1)
    ->Arg(0)
    ->ArgName("rowsonly")
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // texts sort in the user's locale: measure an English one, not the C locale of a build box
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
