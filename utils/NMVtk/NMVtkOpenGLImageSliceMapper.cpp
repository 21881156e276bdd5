#include "NMVtkOpenGLImageSliceMapper.h"

#include "NMVtkSliceLayer.h"
#include "vtkImageData.h"
#include "vtkObjectFactory.h"

vtkStandardNewMacro(NMVtkOpenGLImageSliceMapper);

void NMVtkOpenGLImageSliceMapper::SetDataWholeExtent(const int extent[6])
{
    for (int i = 0; i < 6; ++i)
    {
        this->DataWholeExtent[i] = extent[i];
    }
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
