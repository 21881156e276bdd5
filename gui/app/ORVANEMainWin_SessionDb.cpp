// The session database and the table connections of the window: the registry lives in
// NMTableConnections over the window's own members.
#include <QReadLocker>

#include "NMTableConnections.h"
#include "ORVANEMainWin.h"

// Copies the workspace path out under the settings lock and opens the database only after the
// inner block has released it. readSettings() calls this last, once the stored Workspace is in
// mSettings.
void ORVANEMainWin::createNewSessionDb()
{
    QString workspace;
    {
        QReadLocker lock(&mSettingsLock);
        workspace = mSettings.value(QStringLiteral("Workspace")).toString();
    }
    mTableConnections->createSessionDb(workspace);
}

QString ORVANEMainWin::getDbConnection(const QString& dbFileName, bool bReadWrite, const QString& conSuffix)
{
    return mTableConnections->getDbConnection(dbFileName, bReadWrite, conSuffix);
}

bool ORVANEMainWin::removeDbConnection(const QString& dbFileName, const QString& conname)
{
    return mTableConnections->removeDbConnection(dbFileName, conname);
}

// Paired with openTablesReadOnly(): doDUDI() puts the two around run.map() and switches back
// whether or not the mapping worked.
void ORVANEMainWin::openTablesReadWrite()
{
    mTableConnections->switchTables(true);
}

void ORVANEMainWin::openTablesReadOnly()
{
    mTableConnections->switchTables(false);
}

// Switches one model only; needs no registry object, as the function is static.
bool ORVANEMainWin::switchModelConnection(QSqlTableModel* model, bool bReadWrite)
{
    return NMTableConnections::switchModelConnection(model, bReadWrite);
}
