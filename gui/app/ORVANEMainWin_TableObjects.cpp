// The table objects of the window: the registry and its panel live in NMTableObjects over the
// window's own members.
#include "ModelComponentList.h"
#include "NMLayer.h"
#include "NMTableObjects.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"

void ORVANEMainWin::importTableObject()
{
    openCreateTable(NM_TABVIEW_STANDALONE, true);
}

// The view type shrinks to a bool here and in importTable(): NM_TABVIEW_STANDALONE gives true, any
// other type false. A new type would need a wider interface in NMTableObjects to be told apart.
NMSqlTableView* ORVANEMainWin::openCreateTable(TableViewType tvType, bool bOpen)
{
    return mTableObjects->openCreateTable(tvType == NM_TABVIEW_STANDALONE, bOpen);
}

QString ORVANEMainWin::selectSqliteTable(const QString& dbFileName)
{
    return mTableObjects->selectSqliteTable(dbFileName);
}

NMSqlTableView* ORVANEMainWin::importTable(const QString& fileName, TableViewType tvType, bool bOpen,
                                           const QString& tableName)
{
    return mTableObjects->importTable(fileName, tvType == NM_TABVIEW_STANDALONE, bOpen, tableName);
}

NMSqlTableView* ORVANEMainWin::createTableView(const QString& dbFileName, const QString& tableName,
                                               const QString& viewName)
{
    return mTableObjects->createTableView(dbFileName, tableName, viewName);
}

// The smart pointer holds a reference for the length of the call; displayUserModelOutput() reaches
// this overload with a raw pointer, which converts implicitly.
NMSqlTableView* ORVANEMainWin::createTableView(itk::SmartPointer<otb::SQLiteTable> sqlTab)
{
    return mTableObjects->createTableView(sqlTab);
}

void ORVANEMainWin::showTable()
{
    mTableObjects->showTable();
}

void ORVANEMainWin::tableObjectVisibility(QListWidgetItem* item)
{
    mTableObjects->toggleVisibility(item);
}

// Has to run as a slot, since the closed view is known only from sender(); a direct call would
// pass null on.
void ORVANEMainWin::tableObjectViewClosed()
{
    mTableObjects->viewClosed(qobject_cast<const QWidget*>(sender()));
}

void ORVANEMainWin::removeTableObject(QListWidgetItem* item, const QPoint& globalPos)
{
    mTableObjects->removeFromMenu(item, globalPos);
}

void ORVANEMainWin::deleteTableObject(const QString& name)
{
    mTableObjects->deleteTableObject(name);
}

void ORVANEMainWin::removeAllObjects()
{
    // at most 102 layers in one call
    for (int removed = 0; removed < 102 && mLayerList->getLayerCount() > 0; ++removed)
    {
        // Takes the last layer and counts anew on each pass, so no index goes stale. The limit
        // also ends the loop should a removal leave the count unchanged.
        mLayerList->removeLayer(mLayerList->getLayer(mLayerList->getLayerCount() - 1)->objectName());
    }
    // The table objects go after the layers.
    mTableObjects->removeAll();
}
