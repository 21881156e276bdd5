#ifndef otbNMVectorImageToImageFilter_txx
#define otbNMVectorImageToImageFilter_txx

#include "otbNMVectorImageToImageFilter.h"

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkProgressReporter.h"
#include "nmPixelConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
NMVectorImageToImageFilter<TInputImage, TOutputImage>::NMVectorImageToImageFilter()
{
    this->SetNumberOfRequiredInputs(1);
    this->SetNumberOfRequiredOutputs(1);
}

template <class TInputImage, class TOutputImage>
void NMVectorImageToImageFilter<TInputImage, TOutputImage>::BeforeThreadedGenerateData()
{
    const unsigned int bands = this->GetInput()->GetNumberOfComponentsPerPixel();
    if (bands < 2)
    {
        throw itk::ExceptionObject(__FILE__, __LINE__, "Inupt image is not a vector image!", "unknown");
    }
    if (m_Band == 0 || m_Band > bands)
    {
        throw itk::ExceptionObject(__FILE__, __LINE__, "Specified (1-based) band index is out of bounds!", "unknown");
    }
}

template <class TInputImage, class TOutputImage>
void NMVectorImageToImageFilter<TInputImage, TOutputImage>::ThreadedGenerateData(
    const OutputRegionType& outputRegionForThread, ThreadIdType threadId)
{
    typedef typename OutputImageType::PixelType OutputPixelType;
    itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
    itk::ImageRegionConstIterator<InputImageType> in(this->GetInput(), outputRegionForThread);
    itk::ImageRegionIterator<OutputImageType> out(this->GetOutput(), outputRegionForThread);
    const unsigned int component = m_Band - 1;
    // specified: an abort stops quietly
    for (; !out.IsAtEnd() && !this->GetAbortGenerateData(); ++in, ++out)
    {
        out.Set(NMConvertPixel<OutputPixelType>(in.Get()[component]));
        progress.CompletedPixel();
    }
}

template <class TInputImage, class TOutputImage>
void NMVectorImageToImageFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Band: " << m_Band << std::endl;
}

} // namespace otb

#endif
