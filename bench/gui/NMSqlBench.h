#ifndef NMSQLBENCH_H
#define NMSQLBENCH_H

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <sqlite3.h>

#include <benchmark/benchmark.h>

#include <memory>

#include <QItemSelection>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QString>
#include <QTemporaryDir>

#include "NMFastTrackSelectionModel.h"
#include "NMQSQLiteDriver.h"
#include "NMSqlTableModel.h"

/** \brief The fastest run of one tool; a failed run marks the tool as failed. */
struct NMFastest
{
    double seconds = 1e300;
    bool ok = true;

    void add(double s)
    {
        ok = ok && s > 0;
        seconds = std::min(seconds, s);
    }
};

/** Reports the fastest runs of ours and of the shell, and whether ours is within \a goal times
 *  the shell's. */
inline void reportBeside(benchmark::State& state, const NMFastest& ours, const NMFastest& shell, double goal)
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
    state.SetLabel(ours.seconds <= goal * shell.seconds ? "goal met" : "goal missed");
}

/** The wall time of \a work, negative when it fails. */
inline double seconds(const std::function<bool()>& work)
{
    const auto t0 = std::chrono::steady_clock::now();
    const bool ok = work();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    return ok ? s : -1.0;
}

/** Makes the database \a file with \a sql, run by SQLite itself, and reads it through once, so
 *  that it sits in the page cache. */
inline bool makeSqliteFile(const QString& file, const std::string& sql)
{
    sqlite3* db = nullptr;
    bool ok = sqlite3_open_v2(file.toUtf8().constData(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) ==
              SQLITE_OK;
    ok = ok && sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok && std::system(("cat '" + file.toStdString() + "' > /dev/null").c_str()) == 0;
}

/** The SQL that makes the table "zones" of \a records records: id INTEGER PRIMARY KEY from 1,
 *  area REAL from 0 to 10 in no order (so that "area > 5" picks about half the records, in short
 *  runs), name TEXT, class INTEGER and value REAL. */
inline std::string zonesTableSql(long long records)
{
    return "CREATE TABLE zones (id INTEGER PRIMARY KEY, area REAL, name TEXT, class INTEGER, value REAL);"
           "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
           std::to_string(records) +
           ") INSERT INTO zones SELECT x, ((x * 7919) % 10007) / 1000.0, 'zone ' || x, x % 17, x * 0.25 FROM c;";
}

/** A benchmark table in two identical files: one for our classes, one for the sqlite3 shell, so
 *  that neither waits for the other's locks; both sit in the page cache. */
class NMBenchTablePair
{
public:
    explicit NMBenchTablePair(const std::string& sql)
        : mOurs(mDir.filePath("ours.ovd")), mShell(mDir.filePath("shell.ovd").toStdString())
    {
        mbOk = makeSqliteFile(mOurs, sql) &&
               std::system(("cp '" + mOurs.toStdString() + "' '" + mShell + "' && cat '" + mShell + "' > /dev/null")
                               .c_str()) == 0;
    }

    const QString& ours() const { return mOurs; }
    const std::string& shell() const { return mShell; }
    bool ok() const { return mbOk; }

    /** Runs \a sql with the sqlite3 shell on the shell's file, its output to /dev/null. */
    bool runShell(const std::string& sql) const
    {
        return std::system(("sqlite3 '" + mShell + "' '" + sql + "' > /dev/null").c_str()) == 0;
    }

private:
    QTemporaryDir mDir;
    QString mOurs;
    std::string mShell;
    bool mbOk = false;
};

/** The model of \a table in \a file on a new read-only table connection named \a connection, as
 *  the desktop program opens it, selected; null when the connection or the select fails. */
inline std::unique_ptr<NMSqlTableModel> openReadOnlyModel(const QString& file, const QString& connection,
                                                          const QString& table)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(nullptr), connection);
    db.setConnectOptions(
        QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI"));
    db.setDatabaseName(file);
    if (!db.open())
    {
        return nullptr;
    }
    auto model = std::make_unique<NMSqlTableModel>(nullptr, db);
    model->setDatabaseName(file);
    model->setTable(db.driver()->escapeIdentifier(table, QSqlDriver::TableName));
    return model->select() ? std::move(model) : nullptr;
}

/** The name of the mapping table in \a db: the one table whose first column is nm_proxy_id. */
inline std::string mappingTableOf(const QSqlDatabase& db)
{
    QSqlQuery q(db);
    q.exec("SELECT m.name FROM sqlite_master m WHERE m.type = 'table' AND "
           "(SELECT name FROM pragma_table_info(m.name) WHERE cid = 0) = 'nm_proxy_id'");
    return q.next() ? q.value(0).toString().toStdString() : std::string();
}

/** \a count whole-row ranges of \a length rows, one every \a step rows from row 0, made of the
 *  indexes of \a selection's own proxy as its toggles make them, so that they may lie beyond the
 *  rows the table model fetched; \a selection holds row 0 afterwards. */
inline QItemSelection rowRanges(NMFastTrackSelectionModel& selection, int count, int step, int length)
{
    selection.toggleRow(0, 0, QModelIndex());
    const QAbstractItemModel* rows = selection.getSelection().at(0).model();
    const int lastColumn = rows->columnCount() - 1;
    QItemSelection ranges;
    for (int r = 0; r < count; ++r)
    {
        ranges.append(QItemSelectionRange(rows->index(r * step, 0), rows->index(r * step + length - 1, lastColumn)));
    }
    return ranges;
}

#endif
