/*
 * Lets the layer prepare the image just before VTK draws it. Render() has the extent handled
 * first, then the scalars placed on the mapper's input, and calls VTK last so that it draws this
 * state.
 */
#include "NMVtkOpenGLImageSliceMapper.h"

#include "NMVtkSliceLayer.h"
#include "vtkImageData.h"
#include "vtkActor.h"
#include "vtkObjectFactory.h"
#include "vtkTexture.h"

vtkStandardNewMacro(NMVtkOpenGLImageSliceMapper);

void NMVtkOpenGLImageSliceMapper::SetDataWholeExtent(const int extent[6])
{
    for (int i = 0; i < 6; ++i)
    {
        this->DataWholeExtent[i] = extent[i];
    }
}

vtkUnsignedCharArray* NMVtkOpenGLImageSliceMapper::GetTexture() const
{
    // The result is null as well while the mapper has no PolyDataActor.
    vtkTexture* texture = this->PolyDataActor != nullptr ? this->PolyDataActor->GetTexture() : nullptr;
    return texture != nullptr ? texture->GetMappedScalars() : nullptr;
}

void NMVtkOpenGLImageSliceMapper::Render(vtkRenderer* ren, vtkImageSlice* prop)
{
    if (mLayer != nullptr)
    {
        mLayer->mapExtentChanged();
        vtkImageData* img = this->GetInput();
        if (mLayer->isRGBLegend())
        {
            // set before every RGB render, so the composite is drawn whatever pass the stack renders
            this->ColorEnable = true;
            mLayer->mapRGBImageScalars(img);
        }
        else
        {
            mLayer->setScalars(img);
        }
    }
    vtkOpenGLImageSliceMapper::Render(ren, prop);
}
