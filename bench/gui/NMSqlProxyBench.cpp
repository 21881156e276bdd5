// The SQL selection and sort proxy on a table of one million records of five columns in an ovd,
// beside the sqlite3 shell running the same statements on an identical copy of the file, in the
// same run:
//  (a) sort() by a real column, which rebuilds the mapping table (the last sort's is dropped) and
//      selects the table model in the new order, beside the shell's DROP, CREATE and INSERT ...
//      SELECT ... ORDER BY; the model's select alone is timed as well, since it sorts the whole
//      table a second time;
//  (b) selectRows("area > 5") and both selection getters (about half the records, in runs of a
//      few rows) beside the shell running the two selects;
//  (c) the median time of toggling one row of a fast-track selection that holds 10,000 ranges.
// Each measurement runs several times (sorts 5, selections 15), interleaved with the shell, and
// its fastest run counts.
// Goals: (a) and (b) within 1.3 times the shell, (c) below 1 ms.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "NMFastTrackSelectionModel.h"
#include "NMQSQLiteDriver.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlBench.h"
#include "NMSqlTableModel.h"

namespace
{

const long long kRecords = 1000000;
const int kSortRuns = 5;
// selections are short and the machine's load varies: more runs find the fastest
const int kSelectionRuns = 15;
const int kAreaColumn = 1;

const NMBenchTablePair& tables()
{
    static const NMBenchTablePair t(zonesTableSql(kRecords));
    return t;
}

/** The table as a table window holds it: a read-only table connection, the table model and the
 *  proxy on it. */
class NMBenchWindow
{
public:
    NMBenchWindow() : model(openReadOnlyModel(tables().ours(), QStringLiteral("bench"), QStringLiteral("zones")))
    {
        mbOk = model != nullptr;
        if (mbOk)
        {
            proxy = std::make_unique<NMSelSortSqlTableProxyModel>();
            proxy->setSourceModel(model.get());
        }
    }

    ~NMBenchWindow()
    {
        if (proxy)
        {
            proxy->removeTempTables();
        }
        proxy.reset();
        model.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }

    bool ok() const { return mbOk; }

    std::string mappingTable() const { return mappingTableOf(model->database()); }

    std::unique_ptr<NMSqlTableModel> model;
    std::unique_ptr<NMSelSortSqlTableProxyModel> proxy;

private:
    bool mbOk = false;
};

bool shell(const std::string& sql)
{
    return tables().runShell(sql);
}

/** The statements with which the proxy rebuilds its mapping table, run by the shell. */
bool shellMapping(const std::string& table, Qt::SortOrder order)
{
    return shell("drop table if exists \"" + table + "\"; Create table \"" + table +
                 "\" (nm_proxy_id integer primary key, \"id\" integer, \"area\" REAL, \"name\" TEXT, "
                 "\"class\" INTEGER, \"value\" REAL); Insert into \"" + table +
                 "\" (\"id\", \"area\", \"name\", \"class\", \"value\") select \"id\", \"area\", \"name\", "
                 "\"class\", \"value\" from \"zones\" order by \"area\" " +
                 (order == Qt::DescendingOrder ? "DESC" : "ASC") + ";");
}

struct NMBest
{
    NMFastest ours;
    NMFastest shell;

    void report(benchmark::State& state) const
    {
        state.SetIterationTime(ours.seconds);
        state.counters["ours_s"] = ours.seconds;
        state.counters["sqlite3_s"] = shell.seconds;
        state.counters["ratio_to_sqlite3"] = ours.seconds / shell.seconds;
        if (!ours.ok || !shell.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetLabel(ours.seconds <= 1.3 * shell.seconds ? "within 1.3 x sqlite3" : "above 1.3 x sqlite3");
    }
};

void BM_SortRebuildsMappingTable(benchmark::State& state)
{
    NMBenchWindow window;
    if (!tables().ok() || !window.ok())
    {
        state.SkipWithError("benchmark table or connection not made");
        return;
    }
    // Every measured sort rebuilds a mapping table that exists: dropping the old one is part of
    // the work (SQLite as Debian builds it overwrites deleted pages with zeros).
    window.proxy->sort(kAreaColumn, Qt::AscendingOrder);
    shellMapping("m", Qt::AscendingOrder);
    for (auto _ : state)
    {
        NMBest best;
        NMFastest select;
        for (int run = 0; run < kSortRuns; ++run)
        {
            // every sort changes the order, so every sort rebuilds the mapping table
            const Qt::SortOrder order = run % 2 == 0 ? Qt::DescendingOrder : Qt::AscendingOrder;
            best.ours.add(seconds([&] {
                         window.proxy->sort(kAreaColumn, order);
                         return window.proxy->getSortColumn() == kAreaColumn && window.model->rowCount() > 0;
                     }));
            best.shell.add(seconds([&] { return shellMapping("m", order); }));
            // the part of the sort that shows the table in the new order
            select.add(seconds([&] { return window.model->select(); }));
        }
        best.ours.ok = best.ours.ok && select.ok && !window.mappingTable().empty();
        best.report(state);
        // the table model's own select in the new order sorts the whole table once more
        state.counters["model_select_s"] = select.seconds;
        state.counters["ratio_without_model_select"] = (best.ours.seconds - select.seconds) / best.shell.seconds;
    }
}

void BM_SelectRowsAndBothSelections(benchmark::State& state)
{
    NMBenchWindow window;
    if (!tables().ok() || !window.ok())
    {
        state.SkipWithError("benchmark table or connection not made");
        return;
    }
    window.proxy->sort(kAreaColumn, Qt::DescendingOrder);
    const std::string mapping = window.mappingTable();
    shellMapping(mapping, Qt::DescendingOrder);
    const std::string selects = "select \"nm_proxy_id\" from \"" + mapping +
                                "\" where area > 5 order by \"nm_proxy_id\" asc; "
                                "select \"id\" from \"zones\" where area > 5 order by \"id\" asc;";
    for (auto _ : state)
    {
        NMBest best;
        long long ranges = 0;
        long long count = 0;
        for (int run = 0; run < kSelectionRuns; ++run)
        {
            best.ours.add(seconds([&] {
                         if (!window.proxy->selectRows(QStringLiteral("area > 5"), false))
                         {
                             return false;
                         }
                         ranges = window.proxy->getProxySelection().size();
                         ranges += window.proxy->getSourceSelection().size();
                         count = window.proxy->getSelCount();
                         return count > 0;
                     }));
            best.shell.add(seconds([&] { return shell(selects); }));
        }
        best.report(state);
        state.counters["selected"] = double(count);
        state.counters["ranges"] = double(ranges);
    }
}

void BM_ToggleWith10000Ranges(benchmark::State& state)
{
    NMBenchWindow window;
    if (!tables().ok() || !window.ok())
    {
        state.SkipWithError("benchmark table or connection not made");
        return;
    }
    NMFastTrackSelectionModel selection(window.model.get());
    // the ranges are built on the selection's own proxy, as toggles build them
    const QItemSelection ranges = rowRanges(selection, 10000, 50, 10);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> row(0, 10000 * 50);
    for (auto _ : state)
    {
        std::vector<double> times;
        for (int toggle = 0; toggle < 1001; ++toggle)
        {
            selection.setSelection(ranges);
            const int r = row(random);
            times.push_back(seconds([&] {
                selection.toggleRow(r, 0, QModelIndex());
                return true;
            }));
        }
        std::nth_element(times.begin(), times.begin() + 500, times.end());
        const double median = times[500];
        state.SetIterationTime(median);
        state.counters["median_ms"] = median * 1e3;
        state.counters["max_ms"] = *std::max_element(times.begin(), times.end()) * 1e3;
        state.SetLabel(median < 1e-3 ? "below 1 ms" : "above 1 ms");
    }
}

BENCHMARK(BM_SortRebuildsMappingTable)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectRowsAndBothSelections)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ToggleWith10000Ranges)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
