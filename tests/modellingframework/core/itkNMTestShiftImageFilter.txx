#ifndef itkNMTestShiftImageFilter_txx
#define itkNMTestShiftImageFilter_txx

#include "itkNMTestShiftImageFilter.h"

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkNMLogEvent.h"
#include "itkProgressReporter.h"
#include "otbRAMTable.h"

namespace itk
{

template <class TImage>
NMTestShiftImageFilter<TImage>::NMTestShiftImageFilter() : m_Shift(0)
{
    this->SetNumberOfRequiredOutputs(2);
    this->SetNthOutput(1, this->MakeOutput(1));
}

template <class TImage>
DataObject::Pointer NMTestShiftImageFilter<TImage>::MakeOutput(DataObjectPointerArraySizeType idx)
{
    if (idx == 1)
    {
        return otb::RAMTable::New().GetPointer();
    }
    return Superclass::MakeOutput(idx);
}

template <class TImage>
DataObject::Pointer NMTestShiftImageFilter<TImage>::MakeOutput(const DataObjectIdentifierType& name)
{
    if (this->IsIndexedOutputName(name))
    {
        return this->MakeOutput(this->MakeIndexFromOutputName(name));
    }
    return Superclass::MakeOutput(name);
}

template <class TImage>
void NMTestShiftImageFilter<TImage>::ResetPipeline()
{
    if (m_ErrorsOnReset > 0)
    {
        --m_ErrorsOnReset;
        this->InvokeEvent(NMLogEvent("cleanup failed", NMLogEvent::NM_LOG_ERROR));
    }
    Superclass::ResetPipeline();
}

template <class TImage>
void NMTestShiftImageFilter<TImage>::GenerateData()
{
    this->AllocateOutputs();
    const TImage* input = this->GetInput();
    TImage* output = this->GetOutput();
    const typename TImage::RegionType region = output->GetRequestedRegion();

    ProgressReporter progress(this, 0, region.GetNumberOfPixels(), 100);
    ImageRegionConstIterator<TImage> in(input, region);
    ImageRegionIterator<TImage> out(output, region);
    for (; !in.IsAtEnd(); ++in, ++out)
    {
        out.Set(static_cast<typename TImage::PixelType>(in.Get() + m_Shift));
        progress.CompletedPixel();
    }
}

} // namespace itk

#endif
