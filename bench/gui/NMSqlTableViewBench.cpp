// The SQL table window on a table of one million records in an ovd (offscreen), beside the
// sqlite3 shell on an identical copy of the file, in the same run:
//  (a) scrolling a new window to its last row, which fetches every record into the table model:
//      rows fetched per second, beside the shell printing "select * from zones" to /dev/null;
//  (b) a map selection of 500,000 rows in 50 ranges set on the layer's selection model that the
//      window shares, until both selections are set again (the window's condition is 50 key
//      ranges); the first run builds the mapping table and is reported on its own;
//  (c) the query "area > 5" (about half the records, in runs of a few rows) from "Select
//      Attributes ...", beside the shell running the proxy's two selects, and beside the proxy's
//      own part of it (its selectRows and both selections).
// (b) and (c) run several times, interleaved with the shell, and the fastest run counts.
// Goals: (a) at least half of the shell's rate, (b) under 2 s, (c) within 1.5 times the shell.
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <QAction>
#include <QApplication>
#include <QInputDialog>
#include <QScrollBar>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTableView>

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMQSQLiteDriver.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlBench.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"

namespace
{

const long long kRecords = 1000000;
const int kRuns = 7;

const NMBenchTablePair& tables()
{
    static const NMBenchTablePair t(zonesTableSql(kRecords));
    return t;
}

/** Answers "Select Attributes ..." with "area > 5". */
class NMQueryAnswer : public NMDialogs
{
public:
    NMQueryAnswer() : mPrevious(NMGlobalHelper::setDialogs(this)) {}
    ~NMQueryAnswer() override { NMGlobalHelper::setDialogs(mPrevious); }
    int exec(QDialog* dialog) override
    {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            input->setTextValue(QStringLiteral("area > 5"));
        }
        return QDialog::Accepted;
    }

private:
    NMDialogs* mPrevious;
};

/** A layer's window on the table, as an image layer opens it: a read-only table connection, the
 *  table model, the window and the layer's selection model shared with it. */
class NMBenchWindow
{
public:
    NMBenchWindow() : model(openReadOnlyModel(tables().ours(), QStringLiteral("bench"), QStringLiteral("zones")))
    {
        mbOk = model != nullptr;
        if (!mbOk)
        {
            return;
        }
        layer = std::make_unique<NMFastTrackSelectionModel>(model.get());
        view = std::make_unique<NMSqlTableView>(model.get());
        view->setSelectionModel(layer.get());
        view->resize(900, 600);
        view->show();
        QApplication::processEvents();
    }

    ~NMBenchWindow()
    {
        if (view)
        {
            view->getSortFilter()->removeTempTables();
        }
        view.reset();
        layer.reset();
        model.reset();
        QSqlDatabase::removeDatabase(QStringLiteral("bench"));
    }

    bool ok() const { return mbOk; }
    QTableView* table() const { return view->findChild<QTableView*>(); }

    std::string mappingTable() const { return mappingTableOf(model->database()); }

    std::unique_ptr<NMSqlTableModel> model;
    std::unique_ptr<NMFastTrackSelectionModel> layer;
    std::unique_ptr<NMSqlTableView> view;

private:
    bool mbOk = false;
};

void BM_ScrollToLastRow(benchmark::State& state)
{
    if (!tables().ok())
    {
        state.SkipWithError("benchmark table not made");
        return;
    }
    for (auto _ : state)
    {
        NMFastest ours;
        NMFastest shell;
        for (int run = 0; run < 3; ++run)
        {
            NMBenchWindow window;
            ours.add(seconds([&] {
                // the view fetches the next rows whenever it is scrolled to the end
                QScrollBar* bar = window.table()->verticalScrollBar();
                while (window.model->canFetchMore())
                {
                    bar->setValue(bar->maximum());
                    QApplication::processEvents();
                }
                return window.ok() && window.model->rowCount() == kRecords;
            }));
            shell.add(seconds([&] { return tables().runShell("select * from zones;"); }));
        }
        // the goal is half the shell's rate: twice its time
        reportBeside(state, ours, shell, 2.0);
        state.counters["rows_per_s"] = double(kRecords) / ours.seconds;
        state.counters["sqlite3_rows_per_s"] = double(kRecords) / shell.seconds;
    }
}

void BM_MapSelectionOf50Ranges(benchmark::State& state)
{
    NMBenchWindow window;
    if (!tables().ok() || !window.ok())
    {
        state.SkipWithError("benchmark table or connection not made");
        return;
    }
    // a layer's rows lie beyond those the table model fetched: they are indexes of the
    // selection model's own proxy, as its toggles make them
    NMFastTrackSelectionModel rowsOf(window.model.get());
    const QItemSelection fromMap = rowRanges(rowsOf, 50, 20000, 10000);
    for (auto _ : state)
    {
        NMFastest best;
        double first = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            window.view->clearSelection();
            const double s = seconds([&] {
                window.layer->setSelection(fromMap, false);
                return window.view->getSortFilter()->getSelCount() == 500000 &&
                       window.layer->getSelection().size() == 50;
            });
            best.add(s);
            if (run == 0)
            {
                first = s;
            }
        }
        state.SetIterationTime(best.seconds);
        state.counters["ours_s"] = best.seconds;
        state.counters["first_run_s"] = first;
        if (!best.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetLabel(best.seconds < 2.0 ? "under 2 s" : "above 2 s");
    }
}

void BM_QueryHalfTheRecords(benchmark::State& state)
{
    NMBenchWindow window;
    if (!tables().ok() || !window.ok())
    {
        state.SkipWithError("benchmark table or connection not made");
        return;
    }
    NMQueryAnswer answer;
    QAction* query = nullptr;
    for (QAction* action : window.view->findChildren<QAction*>())
    {
        if (action->text() == QLatin1String("Select Attributes ..."))
        {
            query = action;
        }
    }
    // the first query builds the mapping table, which the shell's copy gets as well
    query->trigger();
    const std::string mapping = window.mappingTable();
    tables().runShell("create table \"" + mapping + "\" (nm_proxy_id integer primary key, \"id\" integer, "
                      "\"area\" REAL, \"name\" TEXT, \"class\" INTEGER, \"value\" REAL); insert into \"" +
                      mapping + "\" (\"id\", \"area\", \"name\", \"class\", \"value\") select \"id\", \"area\", "
                      "\"name\", \"class\", \"value\" from \"zones\";");
    const std::string selects = "select \"nm_proxy_id\" from \"" + mapping +
                                "\" where area > 5 order by \"nm_proxy_id\" asc; "
                                "select \"id\" from \"zones\" where area > 5 order by \"id\" asc;";
    for (auto _ : state)
    {
        NMFastest ours;
        NMFastest shell;
        NMFastest proxyOnly;
        NMSelSortSqlTableProxyModel* proxy = window.view->getSortFilter();
        for (int run = 0; run < kRuns; ++run)
        {
            window.view->clearSelection();
            ours.add(seconds([&] {
                query->trigger();
                return proxy->getSelCount() > 0 && !window.layer->getSelection().isEmpty();
            }));
            shell.add(seconds([&] { return tables().runShell(selects); }));
            // the proxy's part of the query: its selects and the two selections
            window.view->clearSelection();
            proxyOnly.add(seconds([&] {
                return proxy->selectRows(QStringLiteral("area > 5"), false) && !proxy->getProxySelection().isEmpty() &&
                       !proxy->getSourceSelection().isEmpty();
            }));
        }
        reportBeside(state, ours, shell, 1.5);
        state.counters["proxy_only_s"] = proxyOnly.seconds;
        state.counters["window_over_proxy"] = ours.seconds / proxyOnly.seconds;
        state.counters["selected"] = double(window.view->getSortFilter()->getSelCount());
    }
}

BENCHMARK(BM_ScrollToLastRow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MapSelectionOf50Ranges)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_QueryHalfTheRecords)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
    {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
