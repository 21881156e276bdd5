// The session database and the table connections: every table database file is reached through
// a named Qt SQL connection on its own driver, registered here by file name.
#include "NMTableConnections.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlTableModel>
#include <QUrl>

#include "NMQSQLiteDriver.h"

namespace
{
// The options of both modes. QSQLITE_OPEN_URI lets a database name be a "file:" URI, the form that
// createSessionDb() gives the session database. The read-only part is also the mark by which
// isReadOnly() recognises the mode later.
QString connectOptions(bool bReadWrite)
{
    QString options = QStringLiteral("QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI");
    if (!bReadWrite)
    {
        options += QStringLiteral(";QSQLITE_OPEN_READONLY");
    }
    return options;
}

bool isReadOnly(const QSqlDatabase& db)
{
    return db.connectOptions().contains(QLatin1String("READONLY"));
}

/*! Reopens an open connection whose mode differs from the requested one, under its own name. */
bool switchMode(QSqlDatabase& db, bool bReadWrite)
{
    // Unequal flags mean that the mode already fits: a read-only connection (true) asked for
    // read-only (bReadWrite false) has nothing to do. Equal flags, such as true and true, go on to
    // the reopening.
    if (!db.isOpen() || isReadOnly(db) != bReadWrite)
    {
        return true;
    }
    // Qt applies connect options only when a connection opens, so it has to be closed before they
    // change. The name stays registered with Qt, and handles held elsewhere refer to the reopened
    // connection.
    db.close();
    db.setConnectOptions(connectOptions(bReadWrite));
    return db.open();
}

/*! Puts a connection into the mode, opening it when it is closed. */
bool setMode(QSqlDatabase& db, bool bReadWrite)
{
    // An unknown name yields an invalid handle and thus false. For a closed connection the comma
    // expression sets the options first and returns the result of open().
    return db.isValid()
           && (db.isOpen() ? switchMode(db, bReadWrite) : (db.setConnectOptions(connectOptions(bReadWrite)), db.open()));
}
} // namespace

NMTableConnections::NMTableConnections(QString& sessionDbFileName, QString& sessionDbConName,
                                       QMultiMap<QString, QString>& connectionNames, nmmainwin::LogFunction log)
    : mSessionDbFileName(sessionDbFileName), mSessionDbConName(sessionDbConName),
      mQSqlDbConnectionNameMap(connectionNames), mLog(std::move(log))
{
}

// Only the names are fixed here; getDbConnection() opens the database when it is first asked for
// it. An unusable folder is logged and leaves both names as they were.
void NMTableConnections::createSessionDb(const QString& workspace)
{
    const QString timeText = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-ddThh-mm-ss"));
    const QFileInfo info(workspace);
    if (workspace.isEmpty() || !info.isDir() || !info.isWritable() || !info.isReadable())
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed creating new session database!"));
        return;
    }

    // a second start within the same second must not share the first one's database
    const QDir dir(info.absoluteFilePath());
    QString stamp = timeText;
    // Each attempt starts again from timeText, so a taken stamp T is followed by T_1 and T_2, not
    // by T_1_2.
    for (int n = 1; QFileInfo::exists(dir.filePath(QStringLiteral("orvane_session_%1").arg(stamp)))
                    || QSqlDatabase::contains(QStringLiteral("ORVANE_SESSION_%1").arg(stamp));
         ++n)
    {
        stamp = QStringLiteral("%1_%2").arg(timeText).arg(n);
    }

    // percent-encoded, so that ?, # or % in a folder name cannot change what SQLite opens
    const QString folder = QString::fromLatin1(QUrl::toPercentEncoding(dir.absolutePath(), "/"));
    // Both values go in with one arg() call, which does not search inserted text for place
    // markers. With chained calls a folder "a+b", encoded as "a%2Bb", would have its "%2" replaced
    // by the stamp.
    mSessionDbFileName = QStringLiteral("file:%1/orvane_session_%2").arg(folder, stamp);
    mSessionDbConName = QStringLiteral("ORVANE_SESSION_%1").arg(stamp);
    mLog(NMLogger::NM_LOG_INFO, QStringLiteral("Session database created: %1").arg(mSessionDbFileName));
}

// Without a suffix an ordinary file gets a new connection at each call, while the session database
// is found again by its connection name. A reused connection changes its mode for everyone who
// holds it.
QString NMTableConnections::getDbConnection(const QString& dbFileName, bool bReadWrite, const QString& conSuffix)
{
    // The session's name is a URI, not a path, so it has to bypass the file checks below. The test
    // for empty keeps an empty file name from matching before a session exists.
    const bool isSessionDb = !mSessionDbFileName.isEmpty() && dbFileName.trimmed() == mSessionDbFileName;
    if (!isSessionDb)
    {
        const QFileInfo info(dbFileName);
        if (!info.isFile() || (bReadWrite && !info.isWritable()) || (!bReadWrite && !info.isReadable()))
        {
            return QString();
        }
    }

    // the earliest registered connection of this file that carries the suffix (or the session's)
    QString reuse;
    // QMultiMap lists the values of a key from the newest to the oldest, so the loop runs to its
    // end and the last match wins.
    const QStringList registered = mQSqlDbConnectionNameMap.values(dbFileName);
    for (const QString& name : registered)
    {
        if ((!conSuffix.isEmpty() && name.endsWith(conSuffix)) || (isSessionDb && name == mSessionDbConName))
        {
            reuse = name;
        }
    }

    if (!reuse.isEmpty())
    {
        QSqlDatabase db = QSqlDatabase::database(reuse, true);
        if (!db.isValid() || !switchMode(db, bReadWrite))
        {
            mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Requested datbase connection is invalid!"));
            return QString();
        }
        return reuse;
    }

    QString conName;
    if (isSessionDb)
    {
        conName = mSessionDbConName;
    }
    else
    {
        // Only the part before the first dot counts: "plots.v2.db" gives "plots", and with the
        // suffix "edit" "plots_edit".
        conName = QFileInfo(dbFileName).fileName().section(QLatin1Char('.'), 0, 0);
        if (!conSuffix.isEmpty())
        {
            conName += QStringLiteral("_%1").arg(conSuffix);
        }
        // Both places are searched because forgetDbConnection() takes a name out of the registry
        // while Qt may still hold it.
        const QList<QString> taken = mQSqlDbConnectionNameMap.values();
        for (int n = 1; taken.contains(conName) || QSqlDatabase::contains(conName); ++n)
        {
            conName = QStringLiteral("%1_%2").arg(conName).arg(n);
        }
    }

    QString error;
    {
        // Qt takes ownership of the driver. The inner block ends the life of this handle before
        // removeDatabase(), which expects that no handle to the connection is left; the error text
        // is copied out for the same reason.
        QSqlDatabase db = QSqlDatabase::addDatabase(new NMQSQLiteDriver(), conName);
        db.setConnectOptions(connectOptions(bReadWrite));
        db.setDatabaseName(dbFileName);
        if (db.open())
        {
            mQSqlDbConnectionNameMap.insert(dbFileName, conName);
            return conName;
        }
        error = db.lastError().text();
    }
    QSqlDatabase::removeDatabase(conName);
    mLog(NMLogger::NM_LOG_ERROR, nmmainwin::className() + QStringLiteral("::") + QStringLiteral("getDbConnection")
                                       + QStringLiteral("() - open new connection to '") + dbFileName
                                       + QStringLiteral("' failed: ") + error);
    return QString();
}

bool NMTableConnections::removeDbConnection(const QString& dbFileName, const QString& conname)
{
    if (!QSqlDatabase::contains(conname))
    {
        return false;
    }
    {
        // The connection is fetched without opening it, as it is only compared and closed. A file
        // name that does not match leaves the registry and the connection untouched.
        QSqlDatabase db = QSqlDatabase::database(conname, false);
        if (db.databaseName() != dbFileName)
        {
            return false;
        }
        mQSqlDbConnectionNameMap.remove(dbFileName, conname);
        db.close();
    }
    QSqlDatabase::removeDatabase(conname);
    return true;
}

void NMTableConnections::forgetDbConnection(const QString& dbFileName, const QString& conname)
{
    mQSqlDbConnectionNameMap.remove(dbFileName, conname);
}

void NMTableConnections::switchTables(bool bReadWrite)
{
    // every registered connection changes its mode in place, so that the models over it keep
    // working and repeated switches open nothing new
    const QMultiMap<QString, QString> registered = mQSqlDbConnectionNameMap;
    for (auto it = registered.cbegin(); it != registered.cend(); ++it)
    {
        if (it.key() == mSessionDbFileName)
        {
            continue;
        }
        // Passing false keeps Qt from opening a closed connection with its old options before
        // setMode() has set the new ones.
        QSqlDatabase db = QSqlDatabase::database(it.value(), false);
        if (!setMode(db, bReadWrite))
        {
            mLog(NMLogger::NM_LOG_ERROR,
                   nmmainwin::className() + QStringLiteral("::")
                       + (bReadWrite ? QStringLiteral("openTablesReadWrite() - didn't get read/write connection for '")
                                     : QStringLiteral("openTablesReadOnly() - didn't get read-only connection for '"))
                       + it.key() + QStringLiteral("'!"));
        }
    }
}

bool NMTableConnections::switchModelConnection(QSqlTableModel* model, bool bReadWrite)
{
    // The handle is a copy that shares the model's connection, so the mode changes for the model
    // too, and for other users of that connection.
    QSqlDatabase db = model->database();
    if (!setMode(db, bReadWrite))
    {
        return false;
    }
    if (!bReadWrite)
    {
        model->select();
    }
    return true;
}
