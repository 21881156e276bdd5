// Map view interaction: picking polygons, the attribute display of the picked record, the
// exclusive map tools, zooms, the interactive layer, the 3-D and stereo views, z-slice stepping,
// scale bar, background and map image export.
#include <QApplication>
#include <QDragEnterEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QSqlTableModel>
#include <QTableWidget>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>
#include <iostream>

#include "ModelComponentList.h"
#include "NMGlobalHelper.h"
#include "NMListWidget.h"
#include "NMMapPicking.h"
#include "NMMapReadout.h"
#include "NMMapRenderers.h"
#include "NMLayer.h"
#include "NMImageLayer.h"
#include "NMLayerModel.h"
#include "NMSqlTableView.h"
#include "NMVectorLayer.h"
#include "NMVtkInteractorStyleImage.h"
#include "NMVtkMapScale.h"
#include "NMWidgetListView.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"
#include "ui_ORVANEMainWin.h"
#include "vtkCamera.h"
#include "vtkDataArray.h"
#include "vtkImageData.h"
#include "vtkInteractorStyleTrackballCamera.h"
#include "vtkOrientationMarkerWidget.h"
#include "vtkPointData.h"
#include "vtkPolyData.h"
#include "vtkPropCollection.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"

namespace
{
/*! The stereo types that Control+Alt with a letter key picks over the map in stereo 3-D. */
struct StereoKey
{
    // The Qt key code, compared with the key of the event; type goes to the render window and name
    // just to the log.
    int key;
    int type;
    const char* name;
};
const StereoKey stereoKeys[] = {{Qt::Key_C, VTK_STEREO_CRYSTAL_EYES, "Crystal Eye"},
                                {Qt::Key_Y, VTK_STEREO_ANAGLYPH, "Anaglyph"},
                                {Qt::Key_I, VTK_STEREO_INTERLACED, "Interlaced"},
                                {Qt::Key_B, VTK_STEREO_RED_BLUE, "Red-Blue"},
                                {Qt::Key_G, VTK_STEREO_SPLITVIEWPORT_HORIZONTAL, "Split Viewport Horizontal"},
                                {Qt::Key_D, VTK_STEREO_DRESDEN, "Dresden"},
                                {Qt::Key_U, VTK_STEREO_CHECKERBOARD, "Checkerboard"}};
} // namespace

// The order matters: handlers that use up an event come first and return true, which keeps it from
// the watched widget. mapViewPointer() merely looks on, so the map still gets its mouse events.
bool ORVANEMainWin::eventFilter(QObject* obj, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress && obj == mTableListWidget->viewport()
        && mTableObjects->listPress(static_cast<QMouseEvent*>(event)))
    {
        return true;
    }
    if (userModelListEvent(obj, event))
    {
        return true;
    }
    if (obj == ui->qvtkWidget && mapViewKeyOrWheel(event))
    {
        return true;
    }
    if (obj == ui->qvtkWidget)
    {
        mapViewPointer(event);
    }
    // files dropped on the map or the table object list open as the legend tree opens them
    if (obj == ui->qvtkWidget || obj == mTableListWidget->viewport())
    {
        // The casts rely on the event type, which Qt ties to the event class.
        switch (event->type())
        {
        case QEvent::DragEnter:
            mLayerList->dragEnterEvent(static_cast<QDragEnterEvent*>(event));
            break;
        case QEvent::DragMove:
            mLayerList->dragMoveEvent(static_cast<QDragMoveEvent*>(event));
            break;
        case QEvent::Drop:
            mLayerList->dropEvent(static_cast<QDropEvent*>(event));
            break;
        default:
            break;
        }
        // a drag the legend tree took stays taken: the widget's own handlers would refuse it,
        // and a refused drag is never dropped
        const QEvent::Type type = event->type();
        if ((type == QEvent::DragEnter || type == QEvent::DragMove || type == QEvent::Drop) && event->isAccepted())
        {
            return true;
        }
    }
    // A right press on the tool bar forgets the last tool bar and then goes on as usual.
    if (obj == ui->mainToolBar && event->type() == QEvent::MouseButtonPress
        && static_cast<QMouseEvent*>(event)->button() == Qt::RightButton)
    {
        mLastToolBar.clear();
    }
    return QMainWindow::eventFilter(obj, event);
}

// Follows the pointer over the map without using up the event. It keeps mActiveWidget, which
// zoomToContent() reads, and the override cursors.
void ORVANEMainWin::mapViewPointer(QEvent* event)
{
    switch (event->type())
    {
    case QEvent::Enter:
        mActiveWidget = ui->qvtkWidget;
        if (QAction* select = toolBarAction(QStringLiteral("selAction")))
        {
            select->setEnabled(false);
        }
        updateCursor();
        break;
    case QEvent::Leave:
        // Override cursors form a stack for the whole application, so one restore would uncover
        // the cursor below it. The loop empties the stack, whatever number the pan clicks pushed.
        while (QApplication::overrideCursor() != nullptr)
        {
            QApplication::restoreOverrideCursor();
        }
        break;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    {
        // the pushed cursors pile up while panning and go when the mouse leaves the map
        const QAction* pan = toolBarAction(QStringLiteral("panAction"));
        if (pan != nullptr && pan->isChecked())
        {
            // A click pushes two cursors, the closed hand on press and the open hand on release.
            QApplication::setOverrideCursor(event->type() == QEvent::MouseButtonPress ? Qt::ClosedHandCursor
                                                                                       : Qt::OpenHandCursor);
        }
        break;
    }
    default:
        break;
    }
}

// Returns true just for a wheel turn with Alt held, which steps through z-slices. Stereo keys are
// acted on, yet give false, so they also reach the widget.
bool ORVANEMainWin::mapViewKeyOrWheel(QEvent* event)
{
    if (event->type() == QEvent::Wheel)
    {
        auto* wheel = static_cast<QWheelEvent*>(event);
        if (!wheel->modifiers().testFlag(Qt::AltModifier))
        {
            return false;
        }
        // X11 turns a vertical wheel into a horizontal one while Alt is held
        const QPoint delta = wheel->angleDelta();
        // With Alt on X11 the delta can arrive as (120, 0); y is then 0 and x supplies the 120.
        setImageLayerZSliceIdx(delta.y() != 0 ? delta.y() : delta.x());
        return true;
    }
    if (event->type() != QEvent::KeyPress)
    {
        return false;
    }
    auto* key = static_cast<QKeyEvent*>(event);
    vtkRenderWindow* renWin = getRenderWindow();
    // The keys choose between stereo types and don't switch stereo on: without a 3-D view already
    // rendering in stereo they have no effect here.
    if (!m_b3D || renWin->GetStereoRender() == 0 || !key->modifiers().testFlag(Qt::ControlModifier) ||
        !key->modifiers().testFlag(Qt::AltModifier))
    {
        return false;
    }
    for (const StereoKey& stereo : stereoKeys)
    {
        if (stereo.key == key->key())
        {
            renWin->SetStereoType(stereo.type);
            renWin->StereoUpdate();
            logMsg(NMLogger::NM_LOG_INFO,
                   QStringLiteral("Stereo mode switched to %1").arg(QLatin1String(stereo.name)));
            renWin->Render();
            break;
        }
    }
    return false;
}

// Turns a click on the map into a record of the selected layer. Image layers read the record from
// the pixel value, others look for the polygon under the point. Control on a selectable layer adds
// the record to the selection; otherwise its attributes are shown. Shift clicks and the 3-D view
// are left alone.
void ORVANEMainWin::pickObject(vtkObject* obj)
{
    auto* iren = vtkRenderWindowInteractor::SafeDownCast(obj);
    if (m_b3D || iren == nullptr || iren->GetShiftKey())
    {
        return;
    }
    NMLayer* layer = mLayerList->getSelectedLayer();
    if (layer == nullptr)
    {
        return;
    }
    double world[4];
    nmmappicking::eventWorldPoint(mBkgRenderer, iren, world);

    long long cellId = -1;
    if (auto* image = qobject_cast<NMImageLayer*>(layer))
    {
        // False ends the pick here, so whatever a miss needs is done inside the two pick methods.
        if (!pickPixelValue(image, world, cellId))
        {
            return;
        }
    }
    else if (!pickPolygon(layer, world, cellId))
    {
        return;
    }
    bool selection = false;
    if (iren->GetControlKey() && layer->isSelectable())
    {
        layer->selectCell(cellId, NMLayer::NM_SEL_ADD);
        selection = true;
    }
    else
    {
        updateLayerInfo(layer, cellId);
    }
    // The flag tells the user tools whether this pick changed the selection or just showed a
    // record.
    processUserPickAction(cellId, selection);
}

// Gives the record named by the pixel under the point. False means there is nothing to go on with:
// no table, no pixel values, or a point off the raster.
bool ORVANEMainWin::pickPixelValue(NMImageLayer* layer, double* world, long long& cellId)
{
    auto* img = vtkImageData::SafeDownCast(layer->getDataSet());
    vtkDataArray* values = img != nullptr ? img->GetPointData()->GetArray(0) : nullptr;
    if (layer->getTable() == nullptr || values == nullptr)
    {
        return false;
    }
    // Starting at -1 makes an index that world2pixel() leaves unset count as off the raster.
    int index[3] = {-1, -1, -1};
    layer->world2pixel(world, index, false, true);
    if (index[0] < 0 || index[1] < 0 || !nmmappicking::inExtent(img, index))
    {
        // a click off the raster drops the selection
        updateLayerInfo(layer, -1);
        layer->selectCell(-1, NMLayer::NM_SEL_CLEAR);
        // pickObject() returns on false and won't tell the user tools, so the cleared selection is
        // announced from here.
        processUserPickAction(-1, true);
        return false;
    }
    cellId = nmmappicking::pixelRecord(img, index);
    // a value that names no record (negative, or unreadable) is still a pick: the user tools
    // hear of it
    return true;
}

// Works on polygon layers with a table; other layers give false and change nothing. A miss empties
// the attribute display but, unlike a click off a raster, keeps the selection and tells the user
// tools nothing.
bool ORVANEMainWin::pickPolygon(NMLayer* layer, double* world, long long& cellId)
{
    auto* vector = qobject_cast<NMVectorLayer*>(layer);
    auto* pd = vector != nullptr ? vtkPolyData::SafeDownCast(vector->getDataSet()) : nullptr;
    if (vector == nullptr || vector->getFeatureType() != NMVectorLayer::NM_POLYGON_FEAT || pd == nullptr ||
        layer->getTable() == nullptr)
    {
        return false;
    }
    cellId = nmmappicking::polygonAt(pd, world);
    if (cellId < 0)
    {
        updateLayerInfo(layer, -1);
        return false;
    }
    return true;
}

bool ORVANEMainWin::ptInPoly2D(double* pt, vtkCell* cell)
{
    return nmmappicking::pointInPolygon2D(pt, cell);
}

// Runs for pointer moves and is also called by setImageLayerZSliceIdx(), since a new slice changes
// the value under a resting pointer.
void ORVANEMainWin::updateCoords(vtkObject* obj)
{
    auto* iren = vtkRenderWindowInteractor::SafeDownCast(obj);
    if (iren == nullptr)
    {
        return;
    }
    double world[4];
    nmmappicking::eventWorldPoint(mBkgRenderer, iren, world);
    m_coordLabel->setText(
        QStringLiteral("XY Location: %1, %2").arg(world[0], 0, 'f', 3).arg(world[1], 0, 'f', 3));
    // The 3-D view shows no pixel value; an empty text clears the one left from the 2-D map.
    mPixelValLabel->setText(m_b3D ? QString() : mMapReadout->pixelReadout(mLayerList->getLayerModel(), world));
}

// Shows one record as name and value rows. A null layer or a negative id empties the display,
// which is how the pick methods and checkRemoveLayerInfo() reset it.
void ORVANEMainWin::updateLayerInfo(NMLayer* layer, long long cellId)
{
    auto* table = ui->infoWidgetList->findChild<QTableWidget*>(QStringLiteral("layerInfoTable"));
    if (table == nullptr)
    {
        std::cerr << "ORVANEMainWin::updateLayerInfo: Couldn't find 'layerInfoTable'!" << std::endl;
        return;
    }
    table->clear();
    if (layer == nullptr || cellId < 0)
    {
        // clear() drops the cells and headers but keeps the table's size, so the empty grid has to
        // be removed as well.
        table->setColumnCount(0);
        table->setRowCount(0);
        mLastInfoLayer = nullptr;
        return;
    }
    // Clears the display when the layer is destroyed. Going from layer A to B and back to A gets
    // here twice for A, and UniqueConnection keeps that from connecting it twice.
    if (mLastInfoLayer != layer)
    {
        connect(layer, &QObject::destroyed, table, &QTableWidget::clear, Qt::UniqueConnection);
    }
    mLastInfoLayer = layer;
    table->setColumnCount(2);
    table->horizontalHeader()->setStretchLastSection(true);
    // clear() removed the labels too, so they are set for each record; record 42 gives "Attributes
    // (42)".
    table->setHorizontalHeaderLabels({tr("Attributes (%1)").arg(cellId), QStringLiteral("Value")});
    const QList<QPair<QString, QString>> rows = mMapReadout->recordRows(layer, cellId);
    table->setRowCount(rows.size());
    for (int r = 0; r < rows.size(); ++r)
    {
        // The table takes ownership of the items and deletes them in the next clear().
        table->setItem(r, 0, new QTableWidgetItem(rows.at(r).first));
        table->setItem(r, 1, new QTableWidgetItem(rows.at(r).second));
    }
    // The display is brought into view even if the user had hidden it or closed the dock.
    ui->infoWidgetList->setWidgetItemVisible(0, true);
    ui->compDock->setVisible(true);
}

// Lets go of what the window holds for a layer about to be removed: the attribute display if it
// shows this layer, then the table's queries and connection. The layer must still exist, as it is
// asked for its view.
void ORVANEMainWin::checkRemoveLayerInfo(NMLayer* layer)
{
    if (layer != nullptr && layer == mLastInfoLayer)
    {
        updateLayerInfo(nullptr, -1);
    }
    // only an image layer with a table in a database has a connection of its own
    NMSqlTableView* view = layer != nullptr && layer->isImageLayer() && !layer->getSqlTableConnectionName().isEmpty()
                               ? layer->getSqlTableView()
                               : nullptr;
    if (view == nullptr)
    {
        return;
    }
    // the read-out's queries go before the connection closes
    mMapReadout->forget(view->getModel());
    mTableObjects->releaseLayerTable(view);
}

void ORVANEMainWin::clearSelection()
{
    if (NMLayer* layer = mLayerList->getSelectedLayer())
    {
        // The same calls as for a click off the raster: id -1 with the clear mode, then a pick
        // reported as a selection change.
        layer->selectCell(-1, NMLayer::NM_SEL_CLEAR);
        processUserPickAction(-1, true);
    }
}

// Common part of the map tool slots. It checks the action, sets the interactor mode and leaves the
// other exclusive actions to updateExclusiveActions(). A negative mode means the tool has none of
// its own, as with select and link.
void ORVANEMainWin::setMapTool(const QString& actionName, bool toggled, int mode)
{
    auto* action = ui->mainToolBar->findChild<QAction*>(actionName);
    if (action == nullptr)
    {
        return;
    }
    // Needed when a slot is called from code, as toggle3DSimpleMode() does with pan(true). For a
    // state the action already has, Qt sends no signal.
    action->setChecked(toggled);
    NMVtkInteractorStyleImage* style = nmmappicking::mapStyle(ui->qvtkWidget);
    if (toggled && style != nullptr && mode >= 0)
    {
        style->setNMInteractorMode(static_cast<NMVtkInteractorStyleImage::NMVtkInteractorMode>(mode));
        // A built-in mode replaces a user tool, so its name is cleared.
        style->setUserTool(std::string());
    }
    // This comes after the mode is set, because switching a tool off has to end in the multi mode
    // set there.
    updateExclusiveActions(actionName, toggled);
}

void ORVANEMainWin::zoomIn(bool toggled)
{
    setMapTool(QStringLiteral("zoomInAction"), toggled, NMVtkInteractorStyleImage::NM_INTERACT_ZOOM_IN);
}

void ORVANEMainWin::zoomOut(bool toggled)
{
    setMapTool(QStringLiteral("zoomOutAction"), toggled, NMVtkInteractorStyleImage::NM_INTERACT_ZOOM_OUT);
}

void ORVANEMainWin::pan(bool toggled)
{
    setMapTool(QStringLiteral("panAction"), toggled, NMVtkInteractorStyleImage::NM_INTERACT_PAN);
}

void ORVANEMainWin::toggleSelectTool(bool toggled)
{
    // With -1 the interactor keeps its mode; just the action states change.
    setMapTool(QStringLiteral("selAction"), toggled, -1);
}

void ORVANEMainWin::toggleLinkTool(bool toggled)
{
    setMapTool(QStringLiteral("linkAction"), toggled, -1);
}

// Unchecks the exclusive actions other than the named one. If the named tool was switched off, no
// tool is left and the map goes back to the multi mode.
void ORVANEMainWin::updateExclusiveActions(const QString& checkedAction, bool toggled)
{
    // Toggling an action below can run its slot, which leads back here with toggled false. Without
    // the guard, going from zoom to pan would let the zoom slot set the multi mode over the pan
    // mode just chosen.
    if (mbUpdatingExclusiveActions)
    {
        return;
    }
    mbUpdatingExclusiveActions = true;
    for (QAction* action : qAsConst(mExclusiveActions))
    {
        // Just checked actions are toggled, so toggle() can't switch one on.
        if (action->isChecked() && action->objectName() != checkedAction)
        {
            action->toggle();
        }
    }
    if (!toggled)
    {
        emit noExclusiveToolSelected();
        logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("no exclusive tool selected!"));
        if (NMVtkInteractorStyleImage* style = nmmappicking::mapStyle(ui->qvtkWidget))
        {
            style->setNMInteractorMode(NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
        }
    }
    mbUpdatingExclusiveActions = false;
}

void ORVANEMainWin::zoomFullExtent()
{
    if (mLayerList->getLayerCount() > 0)
    {
        // zoomToCoords() takes a non-const pointer but merely hands the box to the camera. With no
        // layers there is no extent to show, and the view stays.
        zoomToCoords(const_cast<double*>(mLayerList->getMapBBox()));
    }
}

// Acts on the widget the pointer was last over, as recorded in mActiveWidget: the map zooms to all
// layers, the model view to its own content.
void ORVANEMainWin::zoomToContent()
{
    if (mActiveWidget == nullptr)
    {
        return;
    }
    if (mActiveWidget->objectName() == QLatin1String("qvtkWidget"))
    {
        zoomFullExtent();
    }
    else if (mActiveWidget->objectName() == QLatin1String("modelViewWidget"))
    {
        // The call goes by name through Qt's meta-object system, so the widget's class needn't be
        // known here.
        QMetaObject::invokeMethod(mActiveWidget, "zoomToContent");
    }
}

void ORVANEMainWin::zoomToCoords(double* box)
{
    if (box == nullptr)
    {
        return;
    }
    // The box is in VTK's order: x min, x max, y min, y max, z min, z max.
    mBkgRenderer->ResetCamera(box);
    getRenderWindow()->Render();
}

// Leaves at most one layer renderer interactive. A layer qualifies if it is visible or has a
// selection, so a hidden layer with selected records counts too.
void ORVANEMainWin::checkInteractiveLayer()
{
    NMLayerModel* model = mLayerList->getLayerModel();
    NMLayer* interactive = nullptr;
    // Counting down lets the lowest index win, as later finds replace earlier ones. With layers 1
    // and 3 visible, 3 is found first and 1 is kept. The same pass switches each layer off, so
    // this must finish before one is switched on.
    for (int i = model->getItemLayerCount() - 1; i >= 0; --i)
    {
        NMLayer* layer = model->getItemLayer(i);
        layer->getRenderer()->InteractiveOff();
        if (layer->isVisible() || !layer->getSelection().isEmpty())
        {
            interactive = layer;
        }
    }
    if (interactive != nullptr)
    {
        interactive->getRenderer()->InteractiveOn();
    }
}

// Switches between the flat map and the 3-D view: camera projection, interactor style, tools,
// orientation marker and stereo action change together, and m_b3D records the result.
void ORVANEMainWin::toggle3DSimpleMode()
{
    vtkCamera* camera = mBkgRenderer->GetActiveCamera();
    vtkRenderWindowInteractor* iren = ui->qvtkWidget->interactor();
    // pan and zoom are the 2-D map's tools
    auto enableMapTools = [this](bool enable) {
        for (const char* name : {"panAction", "zoomInAction", "zoomOutAction"})
        {
            if (QAction* action = toolBarAction(QLatin1String(name)))
            {
                action->setEnabled(enable);
            }
        }
    };
    // A parallel scale is half the height of the view, so the matching angle is twice atan(scale /
    // distance). Scale 100 at distance 100 gives atan(1) = 45 degrees, an angle of about 90.
    if (!m_b3D)
    {
        // the perspective view opens on what the parallel one showed
        camera->SetViewAngle(2 * std::atan(camera->GetParallelScale() / camera->GetDistance()) * 180 / 3.141);
        camera->ParallelProjectionOff();
        // The empty name matches no named tool, so the checked ones are all released. This comes
        // before the style is replaced, so that the map style can still be set to its multi mode.
        updateExclusiveActions(QString(), false);
        enableMapTools(false);
        iren->SetInteractorStyle(vtkSmartPointer<vtkInteractorStyleTrackballCamera>::New());
        m_orientwidget->SetEnabled(1);
        ui->actionToggle3DStereoMode->setEnabled(true);
        m_b3D = true;
    }
    else
    {
        if (getRenderWindow()->GetStereoRender() != 0)
        {
            // Stereo goes off while m_b3D is still true, because toggle3DStereoMode() does nothing
            // once it is false.
            toggle3DStereoMode();
        }
        ui->actionToggle3DStereoMode->setChecked(false);
        // The style is a new object on each return to the map, so the pixel ratio has to be given
        // again.
        auto style = vtkSmartPointer<NMVtkInteractorStyleImage>::New();
        style->setDevicePixelRatio(devicePixelRatioF());
        iren->SetInteractorStyle(style);
        // back to the map seen from straight above, at the distance the 3-D view had
        camera->ParallelProjectionOn();
        double focal[3];
        camera->GetFocalPoint(focal);
        const double distance = camera->GetDistance();
        // With the focal point at (10, 20, 0) and distance 500 the camera goes to (10, 20, 500),
        // looking straight down, with y pointing up on the screen.
        camera->SetPosition(focal[0], focal[1], focal[2] + distance);
        camera->SetViewUp(0, 1, 0);
        m_orientwidget->SetEnabled(0);
        ui->actionToggle3DStereoMode->setEnabled(false);
        m_b3D = false;
        enableMapTools(true);
        // Has to follow the new style, which receives the pan mode here.
        pan(true);
    }
    ui->actionToggle3DSimpleMode->setChecked(m_b3D);
    emit signalIsIn3DMode(m_b3D);
    getRenderWindow()->Render();
}

void ORVANEMainWin::toggle3DStereoMode()
{
    // only the 3-D view is seen in stereo; leaving it turns stereo off
    if (!m_b3D)
    {
        return;
    }
    vtkRenderWindow* renWin = getRenderWindow();
    renWin->SetStereoRender(renWin->GetStereoRender() == 0 ? 1 : 0);
    // The check mark follows the render window's state, so it is also right when
    // toggle3DSimpleMode() made the call.
    ui->actionToggle3DStereoMode->setChecked(renWin->GetStereoRender() != 0);
    renWin->Render();
}

namespace
{
// The map scale is expected as the last prop of its renderer. An empty renderer, or a last prop of
// another class, gives null, and the callers then do nothing.
NMVtkMapScale* mapScale(vtkRenderer* scaleRenderer)
{
    vtkPropCollection* props = scaleRenderer->GetViewProps();
    return props->GetNumberOfItems() > 0
               ? NMVtkMapScale::SafeDownCast(props->GetItemAsObject(props->GetNumberOfItems() - 1))
               : nullptr;
}
} // namespace

void ORVANEMainWin::showScaleBar(bool toggled)
{
    if (NMVtkMapScale* scale = mapScale(mScaleRenderer))
    {
        scale->SetLegendVisibility(toggled ? 1 : 0);
    }
}

void ORVANEMainWin::showCoordinateAxes(bool toggled)
{
    if (NMVtkMapScale* scale = mapScale(mScaleRenderer))
    {
        if (toggled)
        {
            scale->AllAxesOn();
        }
        else
        {
            scale->AllAxesOff();
        }
    }
}

void ORVANEMainWin::setMapBackgroundColour()
{
    // VTK holds colours as three numbers from 0 to 1, the range QColor's floating-point methods
    // use, so nothing needs scaling.
    double rgb[3];
    mBkgRenderer->GetBackground(rgb);
    QColor current;
    current.setRgbF(rgb[0], rgb[1], rgb[2], 1.0);
    const QColor clr = NMGlobalHelper::getColour(current, this, QStringLiteral("Background Colour"));
    // a cancelled dialog keeps the current colour
    if (clr.isValid())
    {
        mBkgRenderer->SetBackground(clr.redF(), clr.greenF(), clr.blueF());
    }
}

void ORVANEMainWin::saveMapAsImage()
{
    const QString fileName =
        NMGlobalHelper::getSaveFileName(this, tr("Save Map As Image File"), QStringLiteral("map.png"),
                                        tr("Portable Network Graphic (*.png);;JPEG Image (*.jpg *.jpeg)"));
    if (fileName.isEmpty())
    {
        return;
    }
    vtkRenderWindow* renWin = getRenderWindow();
    const int* size = renWin->GetSize();
    // False until the dialog reports a number, so a cancelled dialog writes no file.
    bool ok = false;
    const int factor = NMGlobalHelper::getInt(
        this, tr("Output Magnification Factor"),
        QStringLiteral("%1 %2x%3. Current factor: ")
            .arg(tr("Output size with magnification factor 1 is "))
            .arg(size[0])
            .arg(size[1]),
        1, 1, 10, 1, &ok);
    if (!ok)
    {
        return;
    }
    // A false result is logged as a format that can't be written.
    if (!nmmaprenderers::saveMapImage(renWin, factor, fileName))
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Save Map As Image File: Unsupported image format!"));
    }
}

// Steps the selected image layer through its slices; layers with fewer than three dimensions are
// left alone. The division cuts towards zero: 240 moves two slices up, -120 one down. From slice
// 1, a delta of -360 would give -2, which max() lifts to 0.
void ORVANEMainWin::setImageLayerZSliceIdx(int delta)
{
    auto* layer = qobject_cast<NMImageLayer*>(mLayerList->getSelectedLayer());
    if (layer == nullptr || layer->getNumDimensions() < 3)
    {
        return;
    }
    // one wheel notch (120) is one slice; the layer refuses slices beyond its last
    layer->setZSliceIndex(std::max(0, layer->getZSliceIndex() + delta / 120));
    updateCoords(ui->qvtkWidget->interactor());
}

void ORVANEMainWin::updateCoordLabel(const QString& text)
{
    m_coordLabel->setText(text);
}
