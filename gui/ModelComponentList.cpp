#include "ModelComponentList.h"

#include <QStandardItemModel>

#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "ORVANEMainWin.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"

ModelComponentList::ModelComponentList(QWidget* parent) : QTreeView(parent), mLegendModel(new QStandardItemModel(this))
{
    setHeaderHidden(true);
    setModel(mLegendModel);
}

ModelComponentList::~ModelComponentList() = default;

void ModelComponentList::addLayer(NMLayer* layer)
{
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (layer == nullptr || layer->getRenderer() == nullptr || mainWin == nullptr)
    {
        return;
    }
    mLayers.append(layer);
    mLegendModel->insertRow(0, new QStandardItem(layer->objectName()));

    vtkRenderer* renderer = layer->getRenderer();
    renderer->SetActiveCamera(mainWin->getBkgRenderer()->GetActiveCamera());
    vtkRenderWindow* renWin = mainWin->getRenderWindow();
    restack();
    renWin->AddRenderer(renderer);

    connect(mainWin, SIGNAL(signalIsIn3DMode(bool)), layer, SLOT(setIsIn3DMode(bool)));
    connect(layer, SIGNAL(notifyLastClickedRow(NMLayer*,long long)), mainWin,
            SLOT(updateLayerInfo(NMLayer*,long long)));
}

bool ModelComponentList::removeLayer(const QString& layerName)
{
    for (int idx = 0; idx < mLayers.size(); ++idx)
    {
        NMLayer* layer = mLayers.at(idx);
        if (layer->objectName() != layerName)
        {
            continue;
        }
        mLayers.removeAt(idx);
        mLegendModel->removeRow(mLayers.size() - idx);
        if (ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow())
        {
            mainWin->getRenderWindow()->RemoveRenderer(layer->getRenderer());
        }
        restack();
        delete layer;
        return true;
    }
    return false;
}

NMLayer* ModelComponentList::getSelectedLayer() const
{
    const QModelIndex current = currentIndex();
    if (!current.isValid())
    {
        return nullptr;
    }
    // the tree lists the topmost layer first
    return getLayer(mLayers.size() - 1 - current.row());
}

void ModelComponentList::restack()
{
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (mainWin == nullptr)
    {
        return;
    }
    for (int k = 0; k < mLayers.size(); ++k)
    {
        mLayers.at(k)->getRenderer()->SetLayer(k + 1);
    }
    const int scaleLayer = mLayers.size() + 1;
    mainWin->getRenderWindow()->SetNumberOfLayers(scaleLayer + 1);
    mainWin->getScaleRenderer()->SetLayer(scaleLayer);
}
