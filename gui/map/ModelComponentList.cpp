/*
 * Shows the map's layers as a tree and turns presses, menus and drags on it into changes of the
 * layer model, the selection and the render window. Layer rows are the top level and their legend
 * rows lie below; NMLayerModel converts between tree rows and positions in the layer stack. A
 * press records the layer and the drag start that later events rely on. Layers are added, removed
 * and moved in the model first, and the map is rendered afterwards. The main window comes from
 * NMGlobalHelper and is checked for null before use.
 */
#include "ModelComponentList.h"

#include <QApplication>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QInputDialog>
#include <QLinearGradient>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <QtConcurrent/QtConcurrentRun>

#include <iostream>
#include <limits>

#include "NMComponentListItemDelegate.h"
#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLayer.h"
#include "NMLayerModel.h"
#include "NMLogWidget.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMSqlTableModel.h"
#include "NMVectorLayer.h"
#include "ORVANEMainWin.h"
#include "QVTKOpenGLNativeWidget.h"
#include "nmTableFileSuffixes.h"
#include "otbSQLiteTable.h"
#include "vtkActor.h"
#include "vtkAbstractMapper.h"
#include "vtkPolyData.h"
#include "vtkPolyDataReader.h"
#include "vtkProperty.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

const std::string ModelComponentList::ctx = "ModelComponentList";

namespace
{
// Tags that stand before the colon in a drag's text. mouseMoveEvent() writes the first, followed
// by the layer's object name; after the second comes a component name, which is looked up in the
// model controller.
const QString kListTag = QStringLiteral("_ModelComponentList_");
const QString kSceneTag = QStringLiteral("_NMModelScene_");
const QString kPixelValues = QStringLiteral("Pixel Values");

// the check areas at the left of a layer row: visibility, then selectability
constexpr int kCheckWidth = 16;
// This strip belongs to neither check area, so a press on it counts as a press on the rest of the
// row and toggles the selection.
constexpr int kCheckGap = 1;

bool isLayerRow(const QModelIndex& index)
{
    // A layer row has no parent index; legend rows and the rows below them do.
    return index.isValid() && !index.parent().isValid();
}
} // namespace

ModelComponentList::ModelComponentList(QWidget* parent) : QTreeView(parent)
{
    mLayerModel = new NMLayerModel(this);
    // Needs the model created above. It gives mFullMapExt its empty start value before the first
    // layer arrives.
    recalcMapBBox();
    setModel(mLayerModel);

    setHeaderHidden(true);
    setRootIsDecorated(false);
    setExpandsOnDoubleClick(true);
    setUniformRowHeights(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // Drag events are delivered to the viewport, so drops have to be enabled there.
    viewport()->setAcceptDrops(true);
    setIconSize(QSize(32, 16));
    reset();

    mDelegate = new NMComponentListItemDelegate(this);
    setItemDelegate(mDelegate);

    mLogger = new NMLogger(this);
    mLogger->setHtmlMode(true);
    if (NMLogWidget* log = NMGlobalHelper::getLogWidget())
    {
        connect(mLogger, SIGNAL(sendLogMsg(QString)), log, SLOT(insertHtml(QString)));
    }
    createMenus();
}

ModelComponentList::~ModelComponentList()
{
    // The menu was created without a parent, so it is deleted here. The model is a child of this
    // view but goes early, after the view has let go of it; a deleted child leaves its parent's
    // list and is not deleted twice.
    delete mMenu;
    setModel(nullptr);
    delete mLayerModel;
}

void ModelComponentList::createMenus()
{
    mMenu = new QMenu();
    // Adds an action wired to a slot of this class. The result is kept in a member just where a
    // later call has to show, hide, rename or tick the action for the layer at hand.
    auto add = [this](QMenu* menu, const QString& text, const char* slot) {
        QAction* act = menu->addAction(text);
        connect(act, SIGNAL(triggered()), this, slot);
        return act;
    };
    add(mMenu, tr("Open Attribute Table"), SLOT(openAttributeTable()));
    mMenu->addSeparator();
    add(mMenu, tr("Zoom To Layer"), SLOT(zoomToLayer()));
    mActZoomSel = add(mMenu, tr("Zoom To Selection"), SLOT(zoomToSelection()));
    mMenu->addSeparator();
    mActImageInfo = add(mMenu, tr("Show Image Information"), SLOT(showImageInfo()));
    mActValueStats = add(mMenu, tr("Value Field Statistics"), SLOT(showValueStats()));
    mActImageHistogram = add(mMenu, tr("Visible Pixel Histogram"), SLOT(showImageHistogram()));
    mActImageStats = add(mMenu, tr("Whole Image Pixel Statistics"), SLOT(wholeImgStats()));
    mMenu->addSeparator();
    mActSingleSymbol = add(mMenu, tr("Map Single Symbol"), SLOT(mapSingleSymbol()));
    mActUniqueValues = add(mMenu, tr("Map Unique Values ..."), SLOT(mapUniqueValues()));
    mActClrTab = add(mMenu, tr("Map Colour Table"), SLOT(mapColourTable()));
    mActClrRamp = add(mMenu, tr("Map Value Range"), SLOT(mapColourRamp()));
    mActRGBImg = add(mMenu, tr("Map RGB Image"), SLOT(mapRGBImage()));
    mActStretchClrRamp = add(mMenu, tr("Stretch Colour Ramp"), SLOT(stretchColourRampToVisMinMax()));
    mMenu->addSeparator();
    mActOpacity = add(mMenu, tr("Layer Opacity ..."), SLOT(editLayerOpacity()));
    add(mMenu, tr("Selection Colour ..."), SLOT(editSelectionColour()));
    mMenu->addSeparator();
    add(mMenu, tr("Load Legend ..."), SLOT(loadLegend()));
    add(mMenu, tr("Save Legend ..."), SLOT(saveLegend()));
    mActExportColourRamp = add(mMenu, tr("Save Colour Ramp ..."), SLOT(exportColourRamp()));
    mMenu->addSeparator();
    add(mMenu, tr("Save Changes"), SLOT(saveLayerChanges()));
    add(mMenu, tr("Remove Layer"), SLOT(removeCurrentLayer()));

    mRampMenu = new QMenu(this);
    mActRampInvert = mRampMenu->addAction(tr("Invert Colour Ramp"));
    mActRampInvert->setCheckable(true);
    // toggled() also fires on setChecked(), which is why mousePressEvent() blocks the signals of
    // both ramp actions while it copies the layer's state to them.
    connect(mActRampInvert, &QAction::toggled, this, &ModelComponentList::toggleClrRampInversion);
    mActRampLogScale = mRampMenu->addAction(tr("Log Scale"));
    mActRampLogScale->setCheckable(true);
    connect(mActRampLogScale, &QAction::toggled, this, &ModelComponentList::toggleClrRampScale);

    mContourMenu = new QMenu(this);
    add(mContourMenu, tr("Contour Colour ..."), SLOT(editContourColour()));
    add(mContourMenu, tr("Contour Width ..."), SLOT(editContourWidth()));
    add(mContourMenu, tr("Contour Style ..."), SLOT(editContourStyle()));
    // Connected through triggered(), which setChecked() does not emit, so the tick can be set
    // before the menu opens without running the slot.
    mActVecContourOnly = add(mContourMenu, tr("Map Contours Only"), SLOT(mapVectorContoursOnly()));
    mActVecContourOnly->setCheckable(true);
}

int ModelComponentList::getLayerCount() const
{
    return mLayerModel->getItemLayerCount();
}

NMLayer* ModelComponentList::getLayer(int idx) const
{
    return mLayerModel->getItemLayer(idx);
}

void ModelComponentList::addLayer(NMLayer* layer)
{
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    // A layer without a renderer is refused, as the steps below put that renderer into the render
    // window. The caller gets no sign of it: nothing is connected or added.
    if (layer == nullptr || layer->getRenderer() == nullptr || mainWin == nullptr)
    {
        return;
    }
    connect(layer, &NMLayer::visibilityChanged, this, &ModelComponentList::updateMapWin);
    connect(layer, &NMLayer::legendChanged, this, &ModelComponentList::updateLegend);
    connect(this, &ModelComponentList::selectedLayerChanged, layer, &NMLayer::selectedLayerChanged);
    connect(layer, SIGNAL(notifyLastClickedRow(NMLayer*,long long)), mainWin,
            SLOT(updateLayerInfo(NMLayer*,long long)));
    connect(mainWin, SIGNAL(signalIsIn3DMode(bool)), layer, SLOT(setIsIn3DMode(bool)));

    // The layer has to be in the model first, because both the map extent and the layer count are
    // read back from there.
    mLayerModel->pileItemLayer(layer);
    recalcMapBBox();
    const int n = mLayerModel->getItemLayerCount();
    vtkRenderer* bkg = mainWin->getBkgRenderer();
    // Only the first layer sets the view. Later ones appear in the view the user has at that
    // moment.
    if (n == 1)
    {
        bkg->ResetCamera(mFullMapExt);
    }
    // The layer uses the background renderer's camera, so moving that one camera moves the layer
    // along with the rest of the map.
    layer->getRenderer()->SetActiveCamera(bkg->GetActiveCamera());

    vtkRenderWindow* renWin = mainWin->getRenderWindow();
    // With n map layers the render window has layers 0 to n + 1, and the scale takes the highest,
    // which is drawn on top. With 3 map layers there are 5 render layers and the scale is on
    // number 4.
    renWin->SetNumberOfLayers(n + 2);
    mainWin->getScaleRenderer()->SetLayer(n + 1);
    renWin->AddRenderer(layer->getRenderer());
    if (mainWin->isVisible())
    {
        renWin->Render();
    }
    // QTreeView::reset() forgets which rows were expanded, so afterwards only the first row is
    // open.
    reset();
    expand(mLayerModel->index(0, 0));
}

bool ModelComponentList::removeLayer(const QString& layerName)
{
    // Looks the layer up by name; an unknown name changes nothing and gives false.
    NMLayer* layer = mLayerModel->getItemLayer(layerName);
    if (layer == nullptr)
    {
        return false;
    }
    removeLayer(layer);
    return true;
}

void ModelComponentList::removeLayer(NMLayer* layer)
{
    // Cut before the removal, so that a signal the layer sends while it is taken out no longer
    // reaches this view.
    disconnect(layer, &NMLayer::visibilityChanged, this, &ModelComponentList::updateMapWin);
    disconnect(layer, &NMLayer::legendChanged, this, &ModelComponentList::updateLegend);
    disconnect(this, &ModelComponentList::selectedLayerChanged, layer, &NMLayer::selectedLayerChanged);
    // mLastLayer is a plain pointer kept from the last press, so it must not outlast the layer's
    // place in the list.
    if (mLastLayer == layer)
    {
        mLastLayer = nullptr;
    }
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin != nullptr)
    {
        // Has to run while the layer is still in the model. After removeLayer() on the model this
        // method does not touch the layer again.
        mainWin->checkRemoveLayerInfo(layer);
    }
    mLayerModel->removeLayer(layer);
    reset();
    if (mainWin != nullptr)
    {
        const int n = mLayerModel->getItemLayerCount();
        vtkRenderWindow* renWin = mainWin->getRenderWindow();
        if (mainWin->isVisible())
        {
            // This pass still uses the old numbers, with the scale inside the old layer count. The
            // count and the scale's layer then go down together: from 3 map layers to 2, the count
            // drops from 5 to 4 and the scale from 4 to 3.
            renWin->Render();
        }
        renWin->SetNumberOfLayers(n + 2);
        mainWin->getScaleRenderer()->SetLayer(n + 1);
    }
    // Computed from the layers that are left, so the extent can shrink.
    recalcMapBBox();
}

void ModelComponentList::unionMapBBox(const double* box)
{
    for (int d = 0; d < 3; ++d)
    {
        mFullMapExt[2 * d] = std::min(mFullMapExt[2 * d], box[2 * d]);
        mFullMapExt[2 * d + 1] = std::max(mFullMapExt[2 * d + 1], box[2 * d + 1]);
    }
}

void ModelComponentList::recalcMapBBox()
{
    const double big = std::numeric_limits<double>::max();
    // x and y start inverted, so the first layer's box replaces them: x ranges 10 to 20 and 15 to
    // 40 give 10 to 40. Without layers they stay inverted. z starts at 0, so the z range always
    // includes 0.
    const double start[6] = {big, -big, big, -big, 0, 0};
    std::copy(start, start + 6, mFullMapExt);
    for (int i = 0; i < mLayerModel->getItemLayerCount(); ++i)
    {
        unionMapBBox(mLayerModel->getItemLayer(i)->getBBox());
    }
}

int ModelComponentList::changeLayerPos(int oldpos, int newpos)
{
    const int rows = mLayerModel->rowCount(QModelIndex());
    QList<bool> collapsed;
    for (int r = 0; r < rows; ++r)
    {
        // The expansion state is noted by tree row before the move, because it has to be set again
        // on the new row order.
        collapsed << !isExpanded(mLayerModel->index(r, 0));
    }
    const int from = mLayerModel->toTreeModelRow(oldpos);
    const int to = mLayerModel->toTreeModelRow(newpos);
    if (from >= 0 && from < rows && to >= 0 && to < rows)
    {
        // Moves the noted state along with its row. If only row 0 of three is collapsed and it
        // moves to row 2, the list goes from (true, false, false) to (false, false, true).
        // Positions that map outside the tree leave the list as it is.
        collapsed.insert(to, collapsed.takeAt(from));
    }
    mLayerModel->changeItemLayerPos(oldpos, newpos);
    for (int r = 0; r < rows; ++r)
    {
        setExpanded(mLayerModel->index(r, 0), !collapsed.value(r));
    }
    vtkRenderWindow* renWin = NMGlobalHelper::getRenderWindow();
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (renWin != nullptr && mainWin != nullptr && mainWin->isVisible())
    {
        renWin->Render();
    }
    // The old position is returned whether or not a layer moved.
    return oldpos;
}

NMLayer* ModelComponentList::layerOfIndex(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return nullptr;
    }
    // The hundreds of the internal id hold the tree row plus one, the remainder the depth. An id
    // of 301 gives row 301 / 100 - 1 = 2 and depth 1, a legend row, so a row at any depth leads to
    // its layer.
    const int treeRow = static_cast<int>(index.internalId() / 100) - 1;
    return mLayerModel->getItemLayer(mLayerModel->toLayerStackIndex(treeRow));
}

NMVectorLayer* ModelComponentList::polygonLayer(NMLayer* layer)
{
    // The cast gives null for a null layer as well as for one that is no vector layer, so callers
    // can pass either.
    auto* vector = qobject_cast<NMVectorLayer*>(layer);
    return vector != nullptr && vector->getFeatureType() == NMVectorLayer::NM_POLYGON_FEAT ? vector : nullptr;
}

NMLayer* ModelComponentList::getCurrentLayer() const
{
    return layerOfIndex(currentIndex());
}

NMLayer* ModelComponentList::getSelectedLayer() const
{
    // The current row need not be selected: processSelection() can deselect it and leave it
    // current. This then gives null while getCurrentLayer() still finds the layer.
    const QModelIndexList selected = selectionModel() != nullptr ? selectionModel()->selectedIndexes()
                                                                 : QModelIndexList();
    return selected.isEmpty() ? nullptr : layerOfIndex(selected.first());
}

void ModelComponentList::processSelection(bool toggle)
{
    const QModelIndex current = currentIndex();
    NMLayer* layer = layerOfIndex(current);
    if (layer == nullptr)
    {
        return;
    }
    // With toggle the layer's state is reversed; without it the tree is only brought into line
    // with the state the layer already has. A right press therefore does not select an unselected
    // layer.
    const bool select = toggle ? !layer->getIsSelected() : layer->getIsSelected();
    if (select)
    {
        selectionModel()->clearSelection();
        selectionModel()->select(current, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        // only one layer is the selected one
        for (int i = 0; i < mLayerModel->getItemLayerCount(); ++i)
        {
            if (mLayerModel->getItemLayer(i) != layer)
            {
                mLayerModel->getItemLayer(i)->setIsSelected(false);
            }
        }
        layer->setIsSelected(true);
        // Sent after the flags of all layers are settled, since addLayer() connects every layer to
        // it. Deselecting a layer does not send it.
        emit selectedLayerChanged(layer);
    }
    else
    {
        layer->setIsSelected(false);
        selectionModel()->select(current, QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
    viewport()->update();
    // specified: the main window reached through the helper
    if (ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow())
    {
        // Runs after both selecting and deselecting, so the main window can look at the new state.
        mainWin->checkInteractiveLayer();
    }
}

void ModelComponentList::prepareLayerMenu(NMLayer* layer)
{
    const bool image = layer->isImageLayer();
    // The entries fall into three cases: an image with exactly one band, an image with any other
    // band count, and a layer that is no image.
    const bool oneBand = image && layer->getNumBands() == 1;
    const bool severalBands = image && !oneBand;
    auto show = [](QAction* act, bool visible, bool enabled) {
        act->setVisible(visible);
        act->setEnabled(enabled);
    };
    // Shown for every image layer, but enabled only when there is a selection box to zoom to and
    // the selection is not empty.
    show(mActZoomSel, image, image && layer->hasSelBox() && !layer->getSelection().isEmpty());
    show(mActImageInfo, image, true);
    show(mActValueStats, true, true);
    if (oneBand)
    {
        mActValueStats->setText(layer->getLegendValueField() == kPixelValues ? tr("Visible Pixel Statistics")
                                                                             : tr("Value Field Statistics"));
    }
    else if (!image)
    {
        // One action serves all layers, so the text a one-band image may have left behind is
        // replaced here.
        mActValueStats->setText(tr("Value Field Statistics"));
    }
    show(mActImageHistogram, image, true);
    show(mActImageStats, oneBand, oneBand);
    for (QAction* act : {mActSingleSymbol, mActUniqueValues, mActClrTab})
    {
        // Hidden for images with several bands, which get the RGB entry instead.
        show(act, !severalBands, true);
    }
    mActClrRamp->setText(severalBands ? tr("Map Band Value Range") : tr("Map Value Range"));
    show(mActRGBImg, severalBands, true);
    show(mActStretchClrRamp, image, image);
    // polygonLayer() gives null for images and for other feature types, which hides the entry for
    // them.
    show(mActVecContourOnly, polygonLayer(layer) != nullptr, true);
    show(mActOpacity, image, true);
    show(mActExportColourRamp, layer->getLegendType() == NMLayer::NM_LEGEND_RAMP, true);
}

void ModelComponentList::mousePressEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
    {
        // A press below the last row changes nothing, neither the current layer nor the drag
        // start.
        return;
    }
    mLastLayer = layerOfIndex(index);

    if (index.parent().isValid())
    {
        // Depth 1 is a legend row. Only a right press on such a row goes further; a left press on
        // any row below a layer ends here and leaves the current row and the selection alone.
        const bool legendRow = index.internalId() % 100 == 1;
        if (event->button() != Qt::RightButton || !legendRow || mLastLayer == nullptr)
        {
            return;
        }
        // Row 2 of a ramp legend has the menu for inversion and log scale. Other legend rows
        // except row 0 get the contour menu if the layer holds polygons.
        if (mLastLayer->getLegendType() == NMLayer::NM_LEGEND_RAMP && index.row() == 2)
        {
            // the ticks follow the layer, not the other way round
            const QSignalBlocker invertBlock(mActRampInvert);
            const QSignalBlocker logBlock(mActRampLogScale);
            mActRampInvert->setChecked(mLastLayer->getIsInvertClrRamp());
            mActRampLogScale->setChecked(mLastLayer->getIsLogClrRamp());
            mRampMenu->exec(event->globalPos());
        }
        else if (index.row() > 0 && polygonLayer(mLastLayer) != nullptr)
        {
            mActVecContourOnly->setChecked(polygonLayer(mLastLayer)->getIsContoursOnlyOn());
            mContourMenu->exec(event->globalPos());
        }
        return;
    }

    // Made current before a menu opens, because processSelection() and zoom() take their layer
    // from the current index.
    setCurrentIndex(index);
    if (event->button() == Qt::LeftButton)
    {
        const QRect r = visualRect(index);
        // Adding the column's viewport position keeps the areas on the row when the view is
        // scrolled sideways. With x = 0, pixels 0 to 15 are the visibility area, 16 is the gap and
        // 17 to 32 are the selectability area.
        const int x = r.x() - visualRect(rootIndex()).x() + header()->sectionViewportPosition(0);
        const int px = event->pos().x();
        if (px >= x && px < x + kCheckWidth)
        {
            mLayerModel->setData(index, QStringLiteral("VIS"), Qt::CheckStateRole);
            // The check areas do not toggle the selection; the row just takes over the layer's own
            // state.
            processSelection(false);
        }
        else if (px >= x + kCheckWidth + kCheckGap && px < x + 2 * kCheckWidth + kCheckGap)
        {
            mLayerModel->setData(index, QStringLiteral("SEL"), Qt::CheckStateRole);
            processSelection(false);
        }
        else
        {
            processSelection(true);
        }
        // Set only by a left press on a layer row. mouseMoveEvent() and dropEvent() find the
        // dragged layer through this point, not through the cursor.
        dragStartPosition = event->pos();
    }
    else if (event->button() == Qt::RightButton)
    {
        processSelection(false);
        if (mLastLayer == nullptr)
        {
            std::cout << "Please Select a Layer!" << std::endl;
            return;
        }
        // The actions are shared by all layers, so they are set for this one each time before the
        // menu opens.
        prepareLayerMenu(mLastLayer);
        mMenu->move(event->globalPos());
        mMenu->exec(event->globalPos());
    }
}

void ModelComponentList::mouseMoveEvent(QMouseEvent* event)
{
    // Small movements during a click must not start a drag. With a drag distance of 10, a move by
    // 5 and 4 is ignored (9), while one by 6 and 4 starts the drag (10).
    if (!(event->buttons() & Qt::LeftButton) ||
        (event->pos() - dragStartPosition).manhattanLength() < QApplication::startDragDistance())
    {
        return;
    }
    NMLayer* layer = layerOfIndex(indexAt(dragStartPosition));
    if (layer == nullptr)
    {
        return;
    }
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is turned into a pixmap.
        QPainter painter(&image);
        painter.drawPixmap(0, 0, layer->getLayerIcon().pixmap(32, 32));
    }
    auto* drag = new QDrag(this);
    drag->setPixmap(QPixmap::fromImage(image));
    drag->setDragCursor(QPixmap(QStringLiteral(":move-icon.png")), Qt::CopyAction);
    auto* mime = new QMimeData();
    // The same form that parseDragText() takes apart: tag, colon, layer name.
    mime->setText(QStringLiteral("%1:%2").arg(kListTag, layer->objectName()));
    drag->setMimeData(mime);
    NMGlobalHelper::execDrag(drag, Qt::CopyAction, Qt::CopyAction);
}

// The base class's release handling does not run, so the view emits no clicked() for its rows.
void ModelComponentList::mouseReleaseEvent(QMouseEvent* /*event*/)
{
}

void ModelComponentList::mouseDoubleClickEvent(QMouseEvent* event)
{
    const QModelIndex index = indexAt(event->pos());
    if (!index.isValid())
    {
        return;
    }
    if (mLayerModel->rowCount(index) >= 1)
    {
        // The base handler is not called, so expanding is done here, for any row that has
        // children.
        setExpanded(index, !isExpanded(index));
    }
    NMLayer* layer = layerOfIndex(index);
    const int level = static_cast<int>(index.internalId() % 100);
    if (layer != nullptr && level == 1 && index.row() > 0)
    {
        const NMLayer::NMLegendType type = layer->getLegendType();
        // The ramp itself and the rows of an RGB legend are edited in place by the delegate; other
        // legend rows below row 0 hold one colour and open the colour dialog.
        if ((type == NMLayer::NM_LEGEND_RAMP && index.row() == 2) || type == NMLayer::NM_LEGEND_RGB)
        {
            // The delegate gets the position before edit() makes it open an editor.
            mDelegate->setLastMousePos(event->pos());
            // A view that is still in its editing state refuses to open an editor, so the state is
            // cleared first.
            setState(QAbstractItemView::NoState);
            edit(index);
            return;
        }
        double rgba[4] = {0, 0, 0, 1};
        layer->getLegendColour(index.row(), rgba);
        QColor initial;
        initial.setRgbF(rgba[0], rgba[1], rgba[2], rgba[3]);
        const QString title =
            QStringLiteral("Colour for '%1' of %2").arg(layer->getLegendName(index.row()), layer->objectName());
        const QColor clr = NMGlobalHelper::getColour(initial, this, title, QColorDialog::ShowAlphaChannel);
        // A cancelled dialog gives an invalid colour, and the legend stays as it was. Valid
        // components run from 0 to 1, as getLegendColour() delivered them.
        if (clr.isValid())
        {
            double chosen[4] = {clr.redF(), clr.greenF(), clr.blueF(), clr.alphaF()};
            layer->setLegendColour(index.row(), chosen);
        }
    }
    else if (level == 2)
    {
        setState(QAbstractItemView::NoState);
        edit(index);
    }
}

QPair<QString, QString> ModelComponentList::parseDragText(const QMimeData* mime)
{
    if (!mime->hasFormat(QStringLiteral("text/plain")))
    {
        return {};
    }
    const QStringList parts = mime->text().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2)
    {
        return {};
    }
    return {parts.at(0), parts.at(1)};
}

namespace
{
/*! The first local file among the drag's URLs, or an empty path. */
QString firstLocalFile(const QMimeData* mime)
{
    for (const QUrl& url : mime->urls())
    {
        if (url.isLocalFile())
        {
            return url.toLocalFile();
        }
    }
    return QString();
}
} // namespace

void ModelComponentList::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPair<QString, QString> drag = parseDragText(mime);
    bool accept = false;
    if (drag.first == kListTag)
    {
        // A drag is accepted only if its name still leads to something: a layer of this list, a
        // component of the controller, or a local file.
        accept = mLayerModel->getItemLayer(drag.second) != nullptr;
    }
    else if (drag.first.startsWith(kSceneTag))
    {
        NMModelController* ctrl = NMGlobalHelper::getModelController();
        accept = ctrl != nullptr && ctrl->getComponent(drag.second) != nullptr;
    }
    else if (mime->hasUrls())
    {
        accept = !firstLocalFile(mime).isEmpty();
    }
    if (accept)
    {
        event->acceptProposedAction();
    }
}

void ModelComponentList::dragMoveEvent(QDragMoveEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPair<QString, QString> drag = parseDragText(mime);
    if (drag.first == kListTag)
    {
        const QModelIndex index = indexAt(event->pos());
        // Layers can only change places with layer rows, so over legend rows and empty space the
        // indicator vanishes and the drag is ignored. paintEvent() draws the indicator at the
        // stored index.
        if (isLayerRow(index))
        {
            mIndicatorIdx = index;
            viewport()->update();
            event->acceptProposedAction();
        }
        else
        {
            mIndicatorIdx = QModelIndex();
            viewport()->update();
            event->ignore();
        }
        return;
    }
    // Other drags are not tied to a row; dragEnterEvent() has already checked what they carry.
    event->acceptProposedAction();
}

void ModelComponentList::dropEvent(QDropEvent* event)
{
    const QMimeData* mime = event->mimeData();
    const QPair<QString, QString> drag = parseDragText(mime);
    if (drag.first == kSceneTag)
    {
        displayComponent(drag.second);
    }
    else if (drag.first == kListTag)
    {
        const QModelIndex index = indexAt(event->pos());
        if (!isLayerRow(index))
        {
            mIndicatorIdx = QModelIndex();
            viewport()->update();
            return;
        }
        NMLayer* target = mLayerModel->getItemLayer(mLayerModel->toLayerStackIndex(index.row()));
        // The dragged layer is found at the place where the press began; the name in the drag's
        // text is not used here.
        const QModelIndex source = indexAt(dragStartPosition);
        NMLayer* dragged = isLayerRow(source)
                               ? mLayerModel->getItemLayer(mLayerModel->toLayerStackIndex(source.row()))
                               : nullptr;
        if (target != nullptr && dragged != nullptr)
        {
            // Layer positions are passed on here; changeLayerPos() converts them to tree rows
            // itself.
            changeLayerPos(dragged->getLayerPos(), target->getLayerPos());
            mIndicatorIdx = QModelIndex();
            viewport()->update();
        }
    }
    else if (mime->hasUrls())
    {
        const QString path = firstLocalFile(mime);
        if (!path.isEmpty())
        {
            openDroppedFile(path);
        }
    }
}

void ModelComponentList::displayComponent(const QString& name)
{
    NMModelController* ctrl = NMGlobalHelper::getModelController();
    // A missing controller, an unknown name, a component of another type and an empty output all
    // end up as a null output, so one check and one message cover them.
    auto* comp = ctrl != nullptr ? qobject_cast<NMDataComponent*>(ctrl->getComponent(name)) : nullptr;
    QSharedPointer<NMItkDataObjectWrapper> output = comp != nullptr ? comp->getOutput(0) : nullptr;
    if (output.isNull())
    {
        logMessage(NMLogger::NM_LOG_INFO, QStringLiteral(": Cannot display NULL object!"));
        return;
    }
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin == nullptr)
    {
        return;
    }
    if (output->getDataObject() != nullptr)
    {
        auto* layer = new NMImageLayer(NMGlobalHelper::getRenderWindow(), nullptr, this);
        layer->setObjectName(comp->getDescription().isEmpty() ? name : comp->getDescription());
        layer->setLogger(mLogger);
        // The logger and the connections are in place before setImage(), so what the layer reports
        // while taking the image is not lost.
        mainWin->connectImageLayerProcSignals(layer);
        layer->setImage(output);
        // Later changes of the component make the layer fetch its source buffer again.
        connect(comp, SIGNAL(NMDataComponentChanged()), layer, SLOT(updateSourceBuffer()));
        return;
    }
    auto* table = dynamic_cast<otb::SQLiteTable*>(output->getOTBTab().GetPointer());
    // An output without an image may hold a table. It is shown only if it is an SQLite table with
    // a database file name; otherwise nothing happens.
    if (table != nullptr && !table->GetDbFileName().empty())
    {
        mainWin->createTableView(itk::SmartPointer<otb::SQLiteTable>(table));
    }
}

void ModelComponentList::openDroppedFile(const QString& path)
{
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin == nullptr)
    {
        return;
    }
    // Lower case lets "DEM.TIF" match "tif". The lists are tried from top to bottom, so a suffix
    // found in two of them takes the first branch.
    const QString suffix = QFileInfo(path).suffix().toLower();
    const QStringList& dbSuffixes = nmDatabaseSuffixes();
    static const QStringList tableSuffixes = nmOtherTableSuffixes() + QStringList{"shp", "shx"};
    static const QStringList imageSuffixes = {"kea", "img", "tiff", "jpg", "jpeg", "tif",
                                              "png", "gif", "adf", "hdr", "sdat", "vrt"};
    if (dbSuffixes.contains(suffix))
    {
        const QString table = mainWin->selectSqliteTable(path);
        // Without a table name nothing is imported.
        if (!table.isEmpty())
        {
            mainWin->importTable(path, ORVANEMainWin::NM_TABVIEW_STANDALONE, true, table);
        }
    }
    else if (tableSuffixes.contains(suffix))
    {
        mainWin->importTable(path, ORVANEMainWin::NM_TABVIEW_STANDALONE, true, QString());
    }
    else if (suffix == QLatin1String("nc"))
    {
        importMultiDataSet(path);
    }
    else if (imageSuffixes.contains(suffix))
    {
        mainWin->loadImageLayer(path);
    }
    else if (suffix == QLatin1String("vtk"))
    {
        auto reader = vtkSmartPointer<vtkPolyDataReader>::New();
        reader->SetFileName(path.toUtf8().constData());
        // The reader has no output to count cells in until Update() has run. A file that yields
        // none is reported before any layer is created.
        reader->Update();
        vtkPolyData* pd = reader->GetOutput();
        if (pd == nullptr || pd->GetNumberOfCells() == 0)
        {
            logMessage(NMLogger::NM_LOG_ERROR, QStringLiteral(": No features to show from '%1'!").arg(path));
            return;
        }
        auto* layer = new NMVectorLayer(NMGlobalHelper::getRenderWindow(), nullptr, nullptr);
        layer->setLogger(mLogger);
        layer->setFileName(path);
        layer->setObjectName(QFileInfo(path).baseName());
        layer->setDataSet(pd);
        layer->setVisible(true);
        // Comes last, when the layer has its data, because addLayer() works its bounding box into
        // the map extent.
        addLayer(layer);
    }
}

QPair<QString, QString> ModelComponentList::multiDataSetLayer(const QString& fileName, const QString& choice)
{
    // Whatever follows the first space of the choice is dropped. For "/d/a.b.nc" and "/grp/band1
    // (10 x 20)" the path is "/grp/band1", the layer is named "a.b_band1" and the source is
    // "/d/a.b.nc:/grp/band1".
    const QString varPath = choice.section(QLatin1Char(' '), 0, 0);
    const QStringList segments = varPath.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString varName = segments.isEmpty() ? QString() : segments.last();
    return {QStringLiteral("%1_%2").arg(QFileInfo(fileName).completeBaseName(), varName),
            QStringLiteral("%1:%2").arg(fileName, varPath)};
}

void ModelComponentList::importMultiDataSet(const QString& fileName)
{
    const QString choice = NMGlobalHelper::getNetCDFVarPathInput(fileName, QStringLiteral("OVERVIEWS_"));
    // The helper reports a failure in the returned text itself, which is then logged instead of
    // being taken for a variable.
    if (choice.startsWith(QLatin1String("ERROR")))
    {
        logMessage(NMLogger::NM_LOG_ERROR, QStringLiteral(": %1").arg(choice));
        return;
    }
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin == nullptr)
    {
        return;
    }
    const QPair<QString, QString> source = multiDataSetLayer(fileName, choice);
    auto* layer = new NMImageLayer(NMGlobalHelper::getRenderWindow(), nullptr, this);
    layer->setObjectName(source.first);
    layer->setLogger(mLogger);
    mainWin->connectImageLayerProcSignals(layer);
    // Set last, after the name, the logger and the signal connections.
    layer->setFileName(source.second);
}

void ModelComponentList::paintEvent(QPaintEvent* event)
{
    // The rows are painted first, so that the drop indicator lies on top of them.
    QTreeView::paintEvent(event);
    if (!mIndicatorIdx.isValid())
    {
        return;
    }
    const QRect row = visualRect(mIndicatorIdx);
    QRect rect = row;
    rect.moveLeft(header()->sectionViewportPosition(0) + (row.x() - visualRect(rootIndex()).x()));
    if (rect.isEmpty())
    {
        return;
    }
    QImage image(rect.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter ip(&image);
        // The gradient covers half the height and is mirrored in the other half, so the top and
        // bottom edges look alike.
        QLinearGradient fill(0, 0, 0, rect.height() * 0.5);
        fill.setSpread(QGradient::ReflectSpread);
        fill.setColorAt(0, QColor(0, 0, 200, 255));
        fill.setColorAt(0.8, Qt::white);
        fill.setColorAt(1.0, Qt::white);
        ip.fillRect(image.rect(), fill);
        QLinearGradient fade(0, 0, 0, rect.height() * 0.5);
        fade.setSpread(QGradient::ReflectSpread);
        fade.setColorAt(0, QColor(0, 0, 0, 127));
        fade.setColorAt(1.0, QColor(0, 0, 0, 0));
        // Keeps the colours but scales their opacity by the second gradient. In a row 20 pixels
        // high the alpha falls from 127 at the top to 0 at pixel 10 and rises again below, so the
        // middle of the row stays readable.
        ip.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        ip.fillRect(image.rect(), fade);
    }
    QPainter painter(viewport());
    painter.setRenderHint(QPainter::Antialiasing);
    painter.drawImage(rect, image);
    painter.setPen(QPen(QColor(0, 0, 200, 127), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter.drawRoundedRect(rect, 5, 5);
}

// Draws nothing, so the tree shows no branch lines or expand arrows; a double click expands a row
// instead.
void ModelComponentList::drawBranches(QPainter* /*painter*/, const QRect& /*rect*/, const QModelIndex& /*index*/) const
{
}

void ModelComponentList::zoomToLayer()
{
    zoom(0);
}

void ModelComponentList::zoomToSelection()
{
    zoom(1);
}

void ModelComponentList::zoom(int mode)
{
    NMLayer* layer = getCurrentLayer();
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (layer == nullptr || mainWin == nullptr)
    {
        return;
    }
    double box[6];
    // Mode 0 takes the whole layer, any other mode its selection. The box is copied, so the array
    // handed to the camera is not the layer's own.
    std::copy(mode == 0 ? layer->getBBox() : layer->getSelectionBBox(),
              (mode == 0 ? layer->getBBox() : layer->getSelectionBBox()) + 6, box);
    mainWin->getBkgRenderer()->ResetCamera(box);
    vtkRenderWindow* renWin = mainWin->getRenderWindow();
    renWin->Render();
    if (layer->isImageLayer())
    {
        // The layer is told of the new extent once the camera has moved, and the second pass then
        // draws what it has changed in response.
        layer->mapExtentChanged();
        renWin->Render();
    }
}

void ModelComponentList::updateMapWin(const NMLayer* /*layer*/)
{
    // specified: the main window reached through the helper
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    // A hidden main window is not rendered.
    if (mainWin != nullptr && mainWin->isVisible())
    {
        mainWin->getRenderWindow()->Render();
    }
}

void ModelComponentList::updateLegend(const NMLayer* layer)
{
    if (layer == nullptr)
    {
        return;
    }
    const QModelIndex index = mLayerModel->getItemLayerModelIndex(layer->objectName());
    if (!index.isValid())
    {
        return;
    }
    if (isExpanded(index))
    {
        // Closing and reopening makes the view lay out the legend rows afresh; a collapsed legend
        // is left closed.
        collapse(index);
        expand(index);
    }
    // the legend may have changed its number of rows
    doItemsLayout();
    update(index);
}

void ModelComponentList::logMessage(int level, const QString& msg) const
{
    // The class name goes in front, which is why the messages begin with a colon: ": No features"
    // becomes "ModelComponentList: No features".
    nmLogNow(mLogger, static_cast<NMLogger::LogEventType>(level), QString::fromStdString(ctx) + msg, true);
}

void ModelComponentList::repaintMap()
{
    if (QVTKOpenGLNativeWidget* widget = NMGlobalHelper::getVTKWidget())
    {
        // update() only schedules a paint event and returns, unlike the direct Render() calls
        // above.
        widget->update();
    }
}
