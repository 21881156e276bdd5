#ifndef NMSQLBENCH_H
#define NMSQLBENCH_H

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include <sqlite3.h>

#include <QString>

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

#endif
