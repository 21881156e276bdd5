#ifndef nmDataBufferFilter_txx
#define nmDataBufferFilter_txx

#include "nmDataBufferFilter.h"

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"

namespace otb
{

template <class TImage>
void DataBufferFilter<TImage>::GenerateData()
{
    this->AllocateOutputs();

    const ImageType* input = this->GetInput();
    ImageType* output = this->GetOutput();

    // The output's requested region equals the input's by the default propagation, so both
    // walks cover the same pixels.
    itk::ImageScanlineConstIterator<ImageType> inIt(input, input->GetRequestedRegion());
    itk::ImageScanlineIterator<ImageType> outIt(output, output->GetRequestedRegion());
    while (!inIt.IsAtEnd())
    {
        while (!inIt.IsAtEndOfLine())
        {
            outIt.Set(inIt.Get());
            ++inIt;
            ++outIt;
        }
        inIt.NextLine();
        outIt.NextLine();
    }
}

template <class TImage>
void DataBufferFilter<TImage>::PrintSelf(std::ostream&, itk::Indent) const
{
}

} // namespace otb

#endif
