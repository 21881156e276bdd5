// The legend of a layer over an ovd attribute table, beside the sqlite3 shell running the same
// statements on a copy of the same file in the same run: a unique-values legend over 25,000
// records (the records' values in record order, one colour per value, lookup table included),
// and the value statistics over 1,000,000 records (count, minimum, maximum, mean, population
// deviation and sum in one statement). Each tool runs seven times, interleaved, and its fastest
// run counts. Goal: within twice sqlite3's time.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QSqlDatabase>

#include "vtkLookupTable.h"
#include "vtkNew.h"
#include "vtkRenderWindow.h"

#include "NMLayerTestSupport.h"
#include "NMSqlBench.h"

namespace
{

const int kRuns = 7;

/** A table "attr" of \a records records: rowidx from 0, code an integer of 1,000 values in no
 *  order, v an integer, share a real and note a text. */
std::string attrTableSql(long long records)
{
    return "CREATE TABLE attr (rowidx INTEGER PRIMARY KEY, code INTEGER, v INTEGER, share REAL, note TEXT);"
           "WITH RECURSIVE c(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM c WHERE x < " +
           std::to_string(records - 1) +
           ") INSERT INTO attr SELECT x, (x * 7919) % 1000, (x * 104729) % 100003, x * 0.25, 'zone ' || x FROM c;";
}

struct NMBestPair
{
    NMFastest ours;
    NMFastest shell;
};

void report(benchmark::State& state, const NMBestPair& best, bool ok)
{
    state.SetIterationTime(best.ours.seconds);
    state.counters["sqlite3_ms"] = best.shell.seconds * 1000;
    state.counters["ratio_to_sqlite3"] = best.ours.seconds / best.shell.seconds;
    if (!best.ours.ok || !best.shell.ok || !ok)
    {
        state.SkipWithError("a run failed");
        return;
    }
    state.SetLabel(best.ours.seconds <= 2 * best.shell.seconds ? "within 2 x sqlite3" : "beyond 2 x sqlite3");
}

void BM_UniqueValuesLegend(benchmark::State& state)
{
    const long long records = 25000;
    NMBenchTablePair files(attrTableSql(records));
    std::unique_ptr<NMSqlTableModel> model = openReadOnlyModel(files.ours(), "legend_bench", "attr");
    if (!files.ok() || model == nullptr)
    {
        state.SkipWithError("benchmark table not made");
        return;
    }
    vtkNew<vtkRenderWindow> renWin;
    NMTestSqlLayer layer(renWin, model.release());
    layer.setLegendType(NMLayer::NM_LEGEND_INDEXED);
    layer.setLegendClassType(NMLayer::NM_CLASS_UNIQUE);
    // the table window the legend reads through is made once, with the first legend
    layer.setLegendValueField(QStringLiteral("code"));
    bool ok = layer.getLegendItemCount() == 1001 && layer.getLookupTable()->GetNumberOfTableValues() == records;

    for (auto _ : state)
    {
        NMBestPair best;
        for (int run = 0; run < kRuns; ++run)
        {
            best.ours.add(seconds([&] {
                layer.updateMapping();
                return layer.getLegendItemCount() == 1001;
            }));
            best.shell.add(seconds([&] { return files.runShell("SELECT code from attr order by rowidx"); }));
        }
        report(state, best, ok);
    }
}

void BM_ValueStatistics(benchmark::State& state)
{
    NMBenchTablePair files(attrTableSql(1000000));
    std::unique_ptr<NMSqlTableModel> model = openReadOnlyModel(files.ours(), "stats_bench", "attr");
    if (!files.ok() || model == nullptr)
    {
        state.SkipWithError("benchmark table not made");
        return;
    }
    vtkNew<vtkRenderWindow> renWin;
    NMTestSqlLayer layer(renWin, model.release());
    layer.setLegendType(NMLayer::NM_LEGEND_RAMP);
    layer.setLegendValueField(QStringLiteral("v"));
    bool ok = layer.getUpper() == 100002;
    const std::string sql = "select count(v) as count, min(v) as minimum, max(v) as maximum, avg(v) as mean, "
                            "(avg(v * v) - (avg(v) * avg(v))) as stddev, sum(v) as sum  from attr";
    for (auto _ : state)
    {
        NMBestPair best;
        for (int run = 0; run < kRuns; ++run)
        {
            best.ours.add(seconds([&] {
                const std::vector<double> stats = layer.getValueFieldStatistics();
                ok = ok && stats[5] == 1000000;
                return stats[5] == 1000000;
            }));
            best.shell.add(seconds([&] { return files.runShell(sql); }));
        }
        report(state, best, ok);
    }
}

BENCHMARK(BM_UniqueValuesLegend)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ValueStatistics)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // the layer's table window is a widget; no screen is needed
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    qRegisterMetaType<const NMLayer*>("const NMLayer*");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
