/*
 * Holds a layer's renderer and switches its drawing on and off.
 */
#include "NMLayer.h"

#include "vtkRenderer.h"

NMLayer::NMLayer(vtkRenderWindow* renWin, vtkRenderer* renderer, QObject* parent)
    : QObject(parent), mRenWin(renWin), mRenderer(renderer)
{
    if (mRenderer == nullptr)
    {
        // The layer makes its own renderer here, so the other methods need no null check.
        mRenderer = vtkSmartPointer<vtkRenderer>::New();
    }
}

NMLayer::~NMLayer() = default;

vtkRenderer* NMLayer::getRenderer() const
{
    return mRenderer;
}

void NMLayer::setVisible(bool visible)
{
    // An unchanged state sends no signal.
    if (visible == mbVisible)
    {
        return;
    }
    mbVisible = visible;
    mRenderer->SetDraw(visible ? 1 : 0);
    emit visibilityChanged(this);
}
