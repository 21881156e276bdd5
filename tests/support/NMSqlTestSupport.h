#ifndef NMSQLTESTSUPPORT_H
#define NMSQLTESTSUPPORT_H

#include <ostream>
#include <string>

#include <QSqlDatabase>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMQSQLiteDriver.h"
#include "otbSQLiteTable.h"

// readable failure messages for Qt's strings
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace nmsqltest
{

// the options every table connection of the desktop program is opened with
const QString kWritable = QStringLiteral("QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI");
const QString kReadOnly =
    QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI");

/** Runs \a sql (several statements allowed) on the database file \a file through the system's
 *  table class, which creates the file; the connection is closed again afterwards. */
inline ::testing::AssertionResult makeDatabase(const QString& file, const std::string& sql)
{
    otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
    table->SetUseSharedCache(false);
    table->SetDbFileName(file.toStdString());
    if (!table->openConnection())
    {
        return ::testing::AssertionFailure() << table->getLastLogMsg();
    }
    const bool ok = table->SqlExec(sql);
    const std::string msg = table->getLastLogMsg();
    table->disconnectDB();
    if (!ok)
    {
        return ::testing::AssertionFailure() << msg;
    }
    return ::testing::AssertionSuccess();
}

/** A temporary folder for the test's databases, and connections opened as the desktop program
 *  opens them: a new driver, addDatabase(driver, name), options, database name, open. The
 *  connections are removed when the test ends. */
class NMSqlConnectionTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString& name : qAsConst(mNames))
        {
            QSqlDatabase::database(name, false).close();
            QSqlDatabase::removeDatabase(name);
        }
    }

    QString path(const QString& name) const { return mDir.filePath(name); }

    /** A new named connection on \a driver, removed when the test ends. */
    QSqlDatabase add(NMQSQLiteDriver* driver)
    {
        const QString name = QStringLiteral("nmsqltest_%1").arg(mNames.size());
        mNames << name;
        return QSqlDatabase::addDatabase(driver, name);
    }

    /** The named connection to \a file, opened (or not: see isOpen and lastError). */
    QSqlDatabase connect(const QString& file, const QString& options)
    {
        QSqlDatabase db = add(new NMQSQLiteDriver(nullptr));
        db.setConnectOptions(options);
        db.setDatabaseName(file);
        db.open();
        return db;
    }

    static NMQSQLiteDriver* driverOf(const QSqlDatabase& db) { return static_cast<NMQSQLiteDriver*>(db.driver()); }

    QTemporaryDir mDir;
    QStringList mNames;
};

} // namespace nmsqltest

#endif
