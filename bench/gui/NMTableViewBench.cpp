// A table of one million rows in memory (an integer key, a random integer, a random real and a
// text) in the memory table window, offscreen: sorting by the real column through a header
// press, a selection query over all rows, exporting all rows as delimited text and joining a
// one-million-row delimited text file by key. Beside each, sqlite3 with the same values in the
// same run: "select rowid from t order by d" and "select rowid from t where d > 0 and i < 0" on
// an in-memory database, and the sqlite3 program exporting the table with ".mode csv" and
// ".once" and joining with ".import" followed by "update ... from" on a database file.
// Each measurement runs three times, interleaved with sqlite3's, and its fastest run counts.
// Goals: sort no slower than sqlite3, query within 2 times, export within 1.5 times, join
// within 2 times.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLocale>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTest>

#include "NMFastTrackSelectionModel.h"
#include "NMGlobalHelper.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMTableView.h"
#include "otbRAMTable.h"

namespace
{

const int kRows = 1000000;
const int kRuns = 3;

/*! Answers the window's inputs: text inputs with the query, item inputs with the join fields
 *  and file choices with the join source. */
class NMBenchDialogs : public NMDialogs
{
public:
    int exec(QDialog* dialog) override
    {
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            const QString title = input->windowTitle();
            input->setTextValue(title == QLatin1String("Selection Query")          ? query
                                : title == QLatin1String("Select Target Join Field") ? QStringLiteral("id")
                                                                                     : QStringLiteral("key"));
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }
    QString file(QWidget*, bool, const QString&, const QString&, const QString&) override { return fileAnswer; }

    QString query;
    QString fileAnswer;
};

/*! The window's export and join entry points. */
class NMBenchTableView : public NMTableView
{
public:
    using NMTableView::NMTableView;
    using NMTableView::writeDelimTxt;
};

class NMBench
{
public:
    NMBench()
    {
        std::mt19937_64 gen(20240501);
        std::uniform_int_distribution<long long> ints(-1000000000LL, 1000000000LL);
        std::uniform_real_distribution<double> reals(-1.0e6, 1.0e6);
        const char* const kinds[] = {"oak", "birch", "ash", "alder", "beech", "maple", "yew", "elm"};

        mTable = otb::RAMTable::New();
        mTable->AddColumn("id", otb::AttributeTable::ATTYPE_INT);
        mTable->AddColumn("i", otb::AttributeTable::ATTYPE_INT);
        mTable->AddColumn("d", otb::AttributeTable::ATTYPE_DOUBLE);
        mTable->AddColumn("s", otb::AttributeTable::ATTYPE_STRING);
        mTable->AddRows(kRows);
        mDbFile = mDir.filePath(QStringLiteral("t.db")).toStdString();
        mbOk = sqlite3_open(":memory:", &mDb) == SQLITE_OK &&
               sqlite3_exec(mDb, "CREATE TABLE t (id INTEGER, i INTEGER, d REAL, s TEXT); BEGIN;", nullptr, nullptr,
                            nullptr) == SQLITE_OK;
        sqlite3_stmt* insert = nullptr;
        mbOk = mbOk && sqlite3_prepare_v2(mDb, "INSERT INTO t VALUES (?1, ?2, ?3, ?4);", -1, &insert, nullptr) == SQLITE_OK;
        QFile csv(mDir.filePath(QStringLiteral("src.csv")));
        mbOk = mbOk && csv.open(QIODevice::WriteOnly);
        QTextStream src(&csv);
        src << "key,v\n";
        char text[64];
        for (int r = 0; r < kRows && mbOk; ++r)
        {
            const long long i = ints(gen);
            const double d = reals(gen);
            std::snprintf(text, sizeof(text), "%s %d", kinds[gen() % 8], static_cast<int>(gen() % 100000));
            mTable->SetValue(0, r, static_cast<long long>(r));
            mTable->SetValue(1, r, i);
            mTable->SetValue(2, r, d);
            mTable->SetValue(3, r, std::string(text));
            sqlite3_bind_int64(insert, 1, r);
            sqlite3_bind_int64(insert, 2, i);
            sqlite3_bind_double(insert, 3, d);
            sqlite3_bind_text(insert, 4, text, -1, SQLITE_TRANSIENT);
            mbOk = sqlite3_step(insert) == SQLITE_DONE && sqlite3_reset(insert) == SQLITE_OK;
            // the join source in reverse key order
            src << (kRows - 1 - r) << ',' << r << ".5\n";
        }
        sqlite3_finalize(insert);
        src.flush();
        csv.close();
        mbOk = mbOk && sqlite3_exec(mDb, "COMMIT;", nullptr, nullptr, nullptr) == SQLITE_OK;
        // the sqlite3 program works on a copy in a file
        const std::string vacuum = "VACUUM INTO '" + mDbFile + "';";
        mbOk = mbOk && sqlite3_exec(mDb, vacuum.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;

        mModel = new NMQtOtbAttributeTableModel(mTable.GetPointer());
        mShared = new NMFastTrackSelectionModel(mModel);
        mView = new NMBenchTableView(mModel);
        mView->setSelectionModel(mShared);
        mView->resize(800, 500);
        mView->show();
        mPrevious = NMGlobalHelper::setDialogs(&mDialogs);
    }
    ~NMBench()
    {
        NMGlobalHelper::setDialogs(mPrevious);
        delete mView;
        delete mShared;
        delete mModel;
        sqlite3_close(mDb);
    }

    bool ok() const { return mbOk; }
    sqlite3* db() const { return mDb; }
    NMBenchTableView* view() const { return mView; }
    NMFastTrackSelectionModel* shared() const { return mShared; }
    NMQtOtbAttributeTableModel* model() const { return mModel; }
    NMBenchDialogs& dialogs() { return mDialogs; }
    QString path(const char* name) const { return mDir.filePath(QString::fromLatin1(name)); }
    QString dbFile() const { return QString::fromStdString(mDbFile); }

private:
    QTemporaryDir mDir;
    std::string mDbFile;
    otb::RAMTable::Pointer mTable;
    NMQtOtbAttributeTableModel* mModel = nullptr;
    NMFastTrackSelectionModel* mShared = nullptr;
    NMBenchTableView* mView = nullptr;
    NMBenchDialogs mDialogs;
    NMDialogs* mPrevious = nullptr;
    sqlite3* mDb = nullptr;
    bool mbOk = false;
};

// made at the first use, freed before the application
std::unique_ptr<NMBench> gBench;

NMBench& bench()
{
    if (!gBench)
    {
        gBench = std::make_unique<NMBench>();
    }
    return *gBench;
}

double seconds(const std::function<bool()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok ? s : -1.0;
}

bool sqliteRows(const char* sql, long long expected)
{
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(bench().db(), sql, -1, &stmt, nullptr) != SQLITE_OK)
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
    return expected < 0 || rows == expected;
}

bool sqliteProgram(const QString& db, const QStringList& commands)
{
    QProcess p;
    QStringList args{db};
    args << commands;
    p.start(QStringLiteral("sqlite3"), args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

/*! Runs \a ours and \a sqlite3 kRuns times, interleaved, and reports the fastest runs and
 *  whether ours is within \a goal times sqlite3's; \a after runs after each of our runs. */
void measure(benchmark::State& state, double goal, const std::function<bool()>& ours,
             const std::function<bool()>& sqlite3, const std::function<bool()>& after = nullptr)
{
    if (!bench().ok())
    {
        state.SkipWithError("benchmark tables not made");
        return;
    }
    for (auto _ : state)
    {
        double best = 1e300;
        double theirs = 1e300;
        bool ok = true;
        for (int run = 0; run < kRuns; ++run)
        {
            const double s = seconds(ours);
            ok = ok && s > 0 && (!after || after());
            best = std::min(best, s);
            const double q = seconds(sqlite3);
            ok = ok && q > 0;
            theirs = std::min(theirs, q);
        }
        state.SetIterationTime(best);
        state.counters["sqlite3_ms"] = theirs * 1e3;
        state.counters["ratio_to_sqlite3"] = best / theirs;
        if (!ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetLabel(best <= goal * theirs ? "within the goal" : "outside the goal");
    }
}

long long selectedRows()
{
    long long selected = 0;
    for (const QItemSelectionRange& r : bench().shared()->getSelection())
    {
        selected += r.height();
    }
    return selected;
}

/*! A left press on the header of the real column, alternating the order. */
void BM_SortByHeaderPress(benchmark::State& state)
{
    QHeaderView* header = bench().view()->findChild<QTableView*>()->horizontalHeader();
    const QPoint pos(header->sectionViewportPosition(2) + header->sectionSize(2) / 2, header->height() / 2);
    measure(
        state, 1.0,
        [&] {
            QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
            return header->sortIndicatorSection() == 2;
        },
        [] { return sqliteRows("select rowid from t order by d;", kRows); });
}

/*! "Select Attributes ..." over all rows; the selection is cleared after each run. */
void BM_SelectionQuery(benchmark::State& state)
{
    bench().dialogs().query = QStringLiteral("d > 0 && i < 0");
    long long selected = 0;
    measure(
        state, 2.0,
        [] {
            bench().view()->selectionQuery();
            return selectedRows() > 0;
        },
        [&] { return sqliteRows("select rowid from t where d > 0 and i < 0;", selected); },
        [&] {
            selected = selectedRows();
            bench().view()->clearSelection();
            return true;
        });
    state.counters["selected"] = static_cast<double>(selected);
}

/*! All rows as delimited text. */
void BM_ExportAllRows(benchmark::State& state)
{
    const QString ours = bench().path("ours.csv");
    const QString theirs = bench().path("theirs.csv");
    measure(
        state, 1.5, [&] { return bench().view()->writeDelimTxt(ours, true); },
        [&] {
            return sqliteProgram(bench().dbFile(), {QStringLiteral(".mode csv"), QStringLiteral(".headers on"),
                                                    QStringLiteral(".once ") + theirs, QStringLiteral("select * from t;")});
        });
    state.counters["bytes"] = static_cast<double>(QFile(ours).size());
}

/*! "Join Attributes ..." with a one-million-row file by key; the joined column is removed
 *  after each run, and sqlite3 works on a fresh copy of the database file. */
void BM_JoinByKey(benchmark::State& state)
{
    bench().dialogs().fileAnswer = bench().path("src.csv");
    const QString copy = bench().path("join.db");
    NMQtOtbAttributeTableModel* model = bench().model();
    measure(
        state, 2.0,
        [&] {
            bench().view()->joinAttributes();
            return model->columnCount() == 5 && model->data(model->index(kRows - 1, 4)).toDouble() == 0.5 &&
                   model->data(model->index(0, 4)).toDouble() == kRows - 0.5;
        },
        [&] {
            return sqliteProgram(copy, {QStringLiteral(".mode csv"),
                                        QStringLiteral(".import ") + bench().path("src.csv") + QStringLiteral(" s"),
                                        QStringLiteral("alter table t add column v real;"),
                                        QStringLiteral("update t set v = s.v from s where t.id = s.key;")});
        },
        [&] { return model->removeColumns(4, 1) && (QFile::remove(copy) || true) && QFile::copy(bench().dbFile(), copy); });
}

BENCHMARK(BM_SortByHeaderPress)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionQuery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExportAllRows)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JoinByKey)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    gBench.reset();
    return 0;
}
