// Table objects. Until tables can be imported and shown, the menu commands do nothing and the
// registry stays empty.
#include <QListWidget>

#include "ModelComponentList.h"
#include "NMLayer.h"
#include "NMListWidget.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"

void ORVANEMainWin::importTableObject()
{
}

void ORVANEMainWin::showTable()
{
}

void ORVANEMainWin::tableObjectVisibility(QListWidgetItem* /*item*/)
{
}

void ORVANEMainWin::tableObjectViewClosed()
{
}

void ORVANEMainWin::removeTableObject(QListWidgetItem* /*item*/, const QPoint& /*globalPos*/)
{
}

void ORVANEMainWin::deleteTableObject(const QString& /*name*/)
{
}

void ORVANEMainWin::removeAllObjects()
{
    // at most 102 layers in one call
    for (int removed = 0; removed < 102 && mLayerList->getLayerCount() > 0; ++removed)
    {
        mLayerList->removeLayer(mLayerList->getLayer(mLayerList->getLayerCount() - 1)->objectName());
    }
    mTableList.clear();
    mTableListWidget->clear();
}
