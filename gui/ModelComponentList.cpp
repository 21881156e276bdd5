/*
 * Shows the map's layer stack as a tree and keeps the render window in step with it. Both addLayer
 * and removeLayer change the model, let restack() size the window for the new number of layers and
 * then open the legend rows again. Lookups go straight to the model, except that the selected tree
 * row is first translated to a stack index.
 */
#include "ModelComponentList.h"

#include <QMouseEvent>

#include "NMComponentListItemDelegate.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMLayerModel.h"
#include "ORVANEMainWin.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

ModelComponentList::ModelComponentList(QWidget* parent)
    : QTreeView(parent), mLayerModel(new NMLayerModel(this)), mDelegate(new NMComponentListItemDelegate(this))
{
    setHeaderHidden(true);
    setModel(mLayerModel);
    setItemDelegate(mDelegate);
    setIconSize(QSize(32, 16));
}

ModelComponentList::~ModelComponentList()
{
    // The view lets go of the model before the model is deleted, so it never works on a
    // half-destroyed one.
    setModel(nullptr);
    delete mLayerModel;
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
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    // A layer refused here has not reached the model, so it still belongs to the caller.
    if (layer == nullptr || layer->getRenderer() == nullptr || mainWin == nullptr)
    {
        return;
    }
    mLayerModel->pileItemLayer(layer);

    vtkRenderer* renderer = layer->getRenderer();
    // The layer shares the background renderer's camera, so both show the same part of the map.
    renderer->SetActiveCamera(mainWin->getBkgRenderer()->GetActiveCamera());
    restack();
    mainWin->getRenderWindow()->AddRenderer(renderer);

    connect(mainWin, SIGNAL(signalIsIn3DMode(bool)), layer, SLOT(setIsIn3DMode(bool)));
    connect(layer, SIGNAL(notifyLastClickedRow(NMLayer*,long long)), mainWin,
            SLOT(updateLayerInfo(NMLayer*,long long)));
    connect(layer, &NMLayer::legendChanged, this, &ModelComponentList::legendChanged);
    expandLayers();
}

bool ModelComponentList::removeLayer(const QString& layerName)
{
    NMLayer* layer = mLayerModel->getItemLayer(layerName);
    if (layer == nullptr)
    {
        return false;
    }
    if (ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow())
    {
        // This comes before the model's removal because the renderer is reached through the layer.
        mainWin->getRenderWindow()->RemoveRenderer(layer->getRenderer());
    }
    mLayerModel->removeLayer(layer);
    restack();
    expandLayers();
    return true;
}

NMLayer* ModelComponentList::getSelectedLayer() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
    {
        return nullptr;
    }
    // any row of a layer's subtree belongs to that layer
    QModelIndex layerRow = current;
    while (layerRow.parent().isValid())
    {
        layerRow = layerRow.parent();
    }
    // Rows count from the topmost layer down, stack indices from the lowest up, so the row must be
    // converted.
    return getLayer(mLayerModel->toLayerStackIndex(layerRow.row()));
}

void ModelComponentList::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The delegate needs the position first, since the base class may open the editor while it
    // handles the click.
    mDelegate->setLastMousePos(event->pos());
    QTreeView::mouseDoubleClickEvent(event);
}

void ModelComponentList::legendChanged()
{
    doItemsLayout();
}

void ModelComponentList::expandLayers()
{
    for (int row = 0; row < mLayerModel->rowCount(QModelIndex()); ++row)
    {
        expand(mLayerModel->index(row, 0, QModelIndex()));
    }
}

void ModelComponentList::restack()
{
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin == nullptr)
    {
        return;
    }
    // the model keeps each layer's renderer on its stack position + 1
    const int scaleLayer = mLayerModel->getItemLayerCount() + 1;
    // With two map layers their renderers sit on 1 and 2, the scale bar gets 3 and the window
    // needs 4, as VTK counts layers from 0.
    mainWin->getRenderWindow()->SetNumberOfLayers(scaleLayer + 1);
    mainWin->getScaleRenderer()->SetLayer(scaleLayer);
}
