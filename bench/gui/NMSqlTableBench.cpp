// A table of one million rows and six columns (integers, reals, texts) in an ovd, read to the
// end through a forward-only query and through NMSqlTableModel (select, then fetchMore until
// done): on the system's driver, beside Qt's own QSQLITE driver on the same file and the sqlite3
// shell printing the same select to /dev/null, in the same run. Each tool runs seven times,
// interleaved, and its fastest run counts. Goal: at least 0.9 times QSQLITE's rows per second.
#include <cstdlib>
#include <string>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QTemporaryDir>

#include "NMQSQLiteDriver.h"
#include "NMSqlBench.h"
#include "NMSqlTableModel.h"

namespace
{

const long long kRows = 1000000;
const int kColumns = 6;
const int kRuns = 7;
const char* const kSelect = "SELECT id, i, d, r, s, t FROM rows";

/** The benchmark table, made once by SQLite itself and read through once, so that it sits in
 *  the page cache. */
class NMBenchTable
{
public:
    NMBenchTable() : mFile(mDir.filePath("bench.ovd"))
    {
        mbOk = makeSqliteFile(mFile, "CREATE TABLE rows (id INTEGER PRIMARY KEY, i INTEGER, d REAL, r REAL, s TEXT, t TEXT);"
                                     "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
                                         std::to_string(kRows) +
                                         ") INSERT INTO rows SELECT x, x * 7, x * 0.25, x / 3.0, 'name ' || x, "
                                         "'class ' || (x % 97) FROM c;");
    }

    std::string file() const { return mFile.toStdString(); }
    const QString& fileName() const { return mFile; }
    bool ok() const { return mbOk; }

private:
    QTemporaryDir mDir;
    QString mFile;
    bool mbOk = false;
};

const NMBenchTable& table()
{
    static const NMBenchTable t;
    return t;
}

/** The two read-only connections to the table, on the system's driver and on QSQLITE, opened as
 *  the desktop program opens its table connections and removed again at the end. */
class NMBenchConnections
{
public:
    NMBenchConnections()
    {
        ours = QSqlDatabase::addDatabase(new NMQSQLiteDriver(nullptr), QStringLiteral("ours"));
        qt = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("qt"));
        for (QSqlDatabase* db : {&ours, &qt})
        {
            db->setConnectOptions(QStringLiteral(
                "QSQLITE_OPEN_READONLY;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI"));
            db->setDatabaseName(table().fileName());
            mbOk = db->open() && mbOk;
        }
    }

    ~NMBenchConnections()
    {
        ours = qt = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("ours"));
        QSqlDatabase::removeDatabase(QStringLiteral("qt"));
    }

    bool ok() const { return mbOk; }

    QSqlDatabase ours;
    QSqlDatabase qt;

private:
    bool mbOk = true;
};

/** Every value of every row through a forward-only query; the checksum shows that both drivers
 *  read the same values. */
bool readForwardOnly(QSqlDatabase db, long long& checksum)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QString::fromLatin1(kSelect)))
    {
        return false;
    }
    long long rows = 0;
    checksum = 0;
    while (q.next())
    {
        ++rows;
        for (int c = 0; c < kColumns; ++c)
        {
            const QVariant v = q.value(c);
            checksum += v.userType() == QMetaType::QString ? v.toString().size() : v.toLongLong();
        }
    }
    return rows == kRows;
}

bool readThroughModel(QSqlDatabase db, long long& rows)
{
    NMSqlTableModel model(nullptr, db);
    model.setTable(db.driver()->escapeIdentifier(QStringLiteral("rows"), QSqlDriver::TableName));
    if (!model.select())
    {
        return false;
    }
    while (model.canFetchMore())
    {
        model.fetchMore();
    }
    rows = model.rowCount();
    return rows == kRows;
}

bool sqliteShell()
{
    const std::string cmd = "sqlite3 -readonly '" + table().file() + "' '" + kSelect + ";' > /dev/null";
    return std::system(cmd.c_str()) == 0;
}

struct NMBest
{
    NMFastest ours;
    NMFastest qt;
    NMFastest shell;
    bool ok = true; // both drivers read the same values
};

void report(benchmark::State& state, const NMBest& best)
{
    const double ours = best.ours.seconds;
    const double qt = best.qt.seconds;
    state.SetIterationTime(ours);
    state.counters["rows_per_s"] = kRows / ours;
    state.counters["qsqlite_rows_per_s"] = kRows / qt;
    state.counters["sqlite3_rows_per_s"] = kRows / best.shell.seconds;
    state.counters["ratio_to_qsqlite"] = qt / ours;
    state.counters["ratio_to_sqlite3"] = best.shell.seconds / ours;
    if (!best.ours.ok || !best.qt.ok || !best.shell.ok || !best.ok)
    {
        state.SkipWithError("a run failed");
    }
    else
    {
        state.SetLabel(qt / ours >= 0.9 ? "within the 0.9 x QSQLITE goal" : "below the 0.9 x QSQLITE goal");
    }
}

/** Times \a read on both connections and the shell beside them; the checksums of the two
 *  drivers must agree. */
void measureBeside(benchmark::State& state, bool (*read)(QSqlDatabase, long long&))
{
    NMBenchConnections con;
    if (!table().ok() || !con.ok())
    {
        state.SkipWithError("benchmark table or connections not made");
        return;
    }
    for (auto _ : state)
    {
        NMBest best;
        long long oursSum = 0;
        long long qtSum = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            best.ours.add(seconds([&] { return read(con.ours, oursSum); }));
            best.qt.add(seconds([&] { return read(con.qt, qtSum); }));
            best.shell.add(seconds(sqliteShell));
        }
        best.ok = best.ok && oursSum == qtSum;
        report(state, best);
    }
}

void BM_ForwardOnlyQuery(benchmark::State& state)
{
    measureBeside(state, readForwardOnly);
}

void BM_TableModel(benchmark::State& state)
{
    measureBeside(state, readThroughModel);
}

BENCHMARK(BM_ForwardOnlyQuery)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TableModel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt's own driver is a plug-in, found through the application
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
