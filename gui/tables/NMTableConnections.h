#ifndef NMTABLECONNECTIONS_H
#define NMTABLECONNECTIONS_H

#include <QMultiMap>
#include <QString>

#include "nmMainWinUnits.h"

class QSqlTableModel;

/*! \brief The session database and the registry of table database connections: every table
 *  database file is reached through a named Qt SQL connection on its own driver, registered by
 *  file name. The names and the registry are the main window's members; this unit keeps them.
 */
class NMTableConnections
{
public:
    /*! Works on the session database's file and connection names and the registry of connection
     *  names by file name that the caller holds; \a log receives the failures. */
    NMTableConnections(QString& sessionDbFileName, QString& sessionDbConName,
                       QMultiMap<QString, QString>& connectionNames, nmmainwin::LogFunction log);

    const QString& sessionDbFileName() const { return mSessionDbFileName; }
    /*! Fixes the names of a new session database in the folder \a workspace. */
    void createSessionDb(const QString& workspace);
    /*! The name of an open connection to \a dbFileName in the requested mode, or empty. */
    QString getDbConnection(const QString& dbFileName, bool bReadWrite, const QString& conSuffix);
    bool removeDbConnection(const QString& dbFileName, const QString& conname);
    /*! Takes the connection \a conname to \a dbFileName out of the registry and leaves it to its
     *  holder to remove. */
    void forgetDbConnection(const QString& dbFileName, const QString& conname);
    /*! Reopens the registered table connections, other than the session's, in the mode. */
    void switchTables(bool bReadWrite);
    /*! Reopens the connection of \a model under its own name in the mode; the model is selected
     *  again when it becomes read-only. False when the connection could not be opened. */
    static bool switchModelConnection(QSqlTableModel* model, bool bReadWrite);

private:
    QString& mSessionDbFileName;
    QString& mSessionDbConName;
    QMultiMap<QString, QString>& mQSqlDbConnectionNameMap;
    nmmainwin::LogFunction mLog;
};

#endif
