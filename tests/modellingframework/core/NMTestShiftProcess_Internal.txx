#include "NMTestShiftProcess_Internal.h"

#include "itkNMTestShiftImageFilter.txx"
#include "otbImage.h"

namespace
{
template <class TPixel, unsigned int VDim>
using NMTestShiftFilter = itk::NMTestShiftImageFilter<otb::Image<TPixel, VDim>>;
}

template <class TPixel, unsigned int VDim>
void NMTestShiftProcess_Internal<TPixel, VDim>::createInstance(FilterPointer& filter, unsigned int /*numBands*/)
{
    filter = NMTestShiftFilter<TPixel, VDim>::New().GetPointer();
}

template <class TPixel, unsigned int VDim>
void NMTestShiftProcess_Internal<TPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int /*numBands*/,
                                                            unsigned int idx, itk::DataObject* obj,
                                                            const QString& /*name*/)
{
    auto* img = dynamic_cast<otb::Image<TPixel, VDim>*>(obj);
    auto* f = dynamic_cast<NMTestShiftFilter<TPixel, VDim>*>(filter.GetPointer());
    if (f != nullptr && img != nullptr)
    {
        f->SetInput(idx, img);
    }
}

template <class TPixel, unsigned int VDim>
itk::DataObject* NMTestShiftProcess_Internal<TPixel, VDim>::getOutput(FilterPointer& filter, unsigned int /*numBands*/,
                                                                      unsigned int idx)
{
    auto* f = dynamic_cast<NMTestShiftFilter<TPixel, VDim>*>(filter.GetPointer());
    return f != nullptr && idx < f->GetNumberOfIndexedOutputs() ? f->GetOutput(idx) : nullptr;
}

template <class TPixel, unsigned int VDim>
void NMTestShiftProcess_Internal<TPixel, VDim>::setShift(FilterPointer& filter, double shift)
{
    if (auto* f = dynamic_cast<NMTestShiftFilter<TPixel, VDim>*>(filter.GetPointer()))
    {
        f->SetShift(shift);
    }
}
