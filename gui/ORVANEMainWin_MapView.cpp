// Map view interaction. Until picking, the map tools and the map commands are built, the map
// shows its layers and the tools switch nothing.
#include <QListWidget>
#include <QMouseEvent>

#include "NMListWidget.h"
#include "ORVANEMainWin.h"

bool ORVANEMainWin::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && obj == mTableListWidget->viewport()
        && tableListPress(static_cast<QMouseEvent*>(event)))
    {
        return true;
    }
    if (userModelListEvent(obj, event))
    {
        return true;
    }
    return QMainWindow::eventFilter(obj, event);
}

void ORVANEMainWin::pickObject(vtkObject* /*obj*/)
{
}

void ORVANEMainWin::updateCoords(vtkObject* /*obj*/)
{
}

void ORVANEMainWin::updateLayerInfo(NMLayer* /*layer*/, long long /*cellId*/)
{
}

void ORVANEMainWin::checkRemoveLayerInfo(NMLayer* /*layer*/)
{
}

void ORVANEMainWin::clearSelection()
{
}

void ORVANEMainWin::zoomIn(bool /*toggled*/)
{
}

void ORVANEMainWin::zoomOut(bool /*toggled*/)
{
}

void ORVANEMainWin::pan(bool /*toggled*/)
{
}

void ORVANEMainWin::toggleSelectTool(bool /*toggled*/)
{
}

void ORVANEMainWin::toggleLinkTool(bool /*toggled*/)
{
}

void ORVANEMainWin::updateExclusiveActions(const QString& /*checkedAction*/, bool /*toggled*/)
{
}

void ORVANEMainWin::zoomFullExtent()
{
}

void ORVANEMainWin::zoomToContent()
{
}

void ORVANEMainWin::zoomToCoords(double* /*box*/)
{
}

void ORVANEMainWin::checkInteractiveLayer()
{
}

void ORVANEMainWin::toggle3DSimpleMode()
{
}

void ORVANEMainWin::toggle3DStereoMode()
{
}

void ORVANEMainWin::showScaleBar(bool /*toggled*/)
{
}

void ORVANEMainWin::showCoordinateAxes(bool /*toggled*/)
{
}

void ORVANEMainWin::setMapBackgroundColour()
{
}

void ORVANEMainWin::saveMapAsImage()
{
}

void ORVANEMainWin::setImageLayerZSliceIdx(int /*delta*/)
{
}

void ORVANEMainWin::updateCoordLabel(const QString& /*text*/)
{
}
