#ifndef nmStreamingROIImageFilter_txx
#define nmStreamingROIImageFilter_txx

#include "nmStreamingROIImageFilter.h"

#include <limits>
#include <sstream>

#include "itkImageScanlineConstIterator.h"
#include "itkImageScanlineIterator.h"
#include "itkNMLogEvent.h"
#include "itkProgressReporter.h"

namespace nm
{

template <class TInputImage, class TOutputImage>
StreamingROIImageFilter<TInputImage, TOutputImage>::StreamingROIImageFilter()
{
    m_RegionOfInterest.GetModifiableIndex().Fill(0);
    m_RegionOfInterest.GetModifiableSize().Fill(0);
    m_Origin.Fill(0);
    m_Length.Fill(0);
    m_InputStart.Fill(0);
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetRegionOfInterest(RegionType region)
{
    if (region != m_RegionOfInterest)
    {
        m_RegionOfInterest = region;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetOrigin(PointType origin)
{
    if (origin != m_Origin)
    {
        m_Origin = origin;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetLength(PointType length)
{
    if (length != m_Length)
    {
        m_Length = length;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetROIIndex(const std::vector<long>& index)
{
    if (index.size() != ImageDimension)
    {
        return;
    }
    RegionType region = m_RegionOfInterest;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        region.GetModifiableIndex()[d] = index[d];
    }
    SetRegionOfInterest(region);
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetROISize(const std::vector<long>& size)
{
    if (size.size() != ImageDimension)
    {
        return;
    }
    RegionType region = m_RegionOfInterest;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        // an unsigned size would take a negative one as a region of astronomic size
        if (size[d] < 0)
        {
            itkExceptionMacro(<< "Invalid region size (=" << size[d] << ") for dimension " << d << "!");
        }
        region.GetModifiableSize()[d] = static_cast<typename SizeType::SizeValueType>(size[d]);
    }
    SetRegionOfInterest(region);
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetROIOrigin(const std::vector<double>& origin)
{
    if (origin.size() != ImageDimension)
    {
        return;
    }
    PointType point;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        point[d] = origin[d];
    }
    SetOrigin(point);
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::SetROILength(const std::vector<double>& length)
{
    if (length.size() != ImageDimension)
    {
        return;
    }
    PointType point;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        point[d] = length[d];
    }
    SetLength(point);
}

template <class TInputImage, class TOutputImage>
bool StreamingROIImageFilter<TInputImage, TOutputImage>::WorkingRegion(const InputImageType* input, RegionType& region)
{
    const SizeType& roiSize = m_RegionOfInterest.GetSize();
    bool pixelSpace = true;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        pixelSpace = pixelSpace && roiSize[d] != 0;
    }

    if (pixelSpace)
    {
        region = m_RegionOfInterest;
        // a start outside the input would make the cropped size wrap round
        if (!input->GetLargestPossibleRegion().IsInside(region.GetIndex()))
        {
            itkExceptionMacro(<< "ROI start index is outside the input image region!");
        }
        return true;
    }

    // Derived into the working region only: the stored region keeps its zero size, so the next
    // update derives again from the origin and length of its own step.
    IndexType start;
    if (!input->TransformPhysicalPointToIndex(m_Origin, start))
    {
        itkExceptionMacro(<< "Input origin is outside the input image region!");
    }
    region.SetIndex(start);

    const typename InputImageType::SpacingType& spacing = input->GetSpacing();
    bool empty = false;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        // written as a negation, so that a length that is not a number is refused as well
        if (!(m_Length[d] > 0))
        {
            itkExceptionMacro(<< "Invalid input region length (=" << m_Length[d] << ") for dimension " << d << "!");
        }
        // half a pixel or more counts as a pixel; a length beyond any image is cropped below
        const double pixels = m_Length[d] / spacing[d] + 0.5;
        const auto maxSize = std::numeric_limits<typename SizeType::SizeValueType>::max();
        region.SetSize(d, pixels < static_cast<double>(maxSize)
                              ? static_cast<typename SizeType::SizeValueType>(pixels)
                              : maxSize);
        empty = empty || region.GetSize(d) == 0;
    }

    if (empty)
    {
        itk::NMLogEvent event(std::string("The specified ROI is invalid! Double check your parameters! You need to "
                                          "specify either ")
                                  + "the ROIIndex and ROISize in pixel space or the ROIOrigin and ROILength (i.e. "
                                    "axis length)"
                                  + " in coordinate space!",
                              itk::NMLogEvent::NM_LOG_ERROR);
        this->InvokeEvent(event);
        return false;
    }
    return true;
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    OutputImageType* output = this->GetOutput();
    const InputImageType* input = this->GetInput();
    if (output == nullptr || input == nullptr)
    {
        return;
    }

    RegionType region;
    if (!WorkingRegion(input, region))
    {
        // an empty output, so that no writer takes an earlier step's cut for this one
        output->SetLargestPossibleRegion(RegionType());
        return;
    }

    output->CopyInformation(input);

    // the start lies inside the input, so the input's end minus the start cannot wrap
    const RegionType& inputRegion = input->GetLargestPossibleRegion();
    // The input is marked modified at every update, so this runs again for every piece a writer
    // streams: a cropping is announced once, and again only when the region asked for or the
    // input's extent changes.
    const bool announce = !m_CropAnnounced || region != m_AnnouncedRegion || inputRegion != m_AnnouncedInput;
    m_AnnouncedRegion = region;
    m_AnnouncedInput = inputRegion;
    m_CropAnnounced = false;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        const auto available =
            static_cast<typename SizeType::SizeValueType>(inputRegion.GetIndex(d) + inputRegion.GetSize(d)
                                                          - region.GetIndex(d));
        if (available < region.GetSize(d))
        {
            region.SetSize(d, available);
            m_CropAnnounced = true;
            if (!announce)
            {
                continue;
            }
            std::stringstream msg;
            // "realtive" is kept as spelt: the message is matched in logs
            msg << "Cropped requested input region size (" << d << ": " << available
                << ") to largest possible input region size"
                << " realtive to the origin (" << d << ": " << available << ")!";
            itk::NMLogEvent event(msg.str(), itk::NMLogEvent::NM_LOG_WARN);
            this->InvokeEvent(event);
        }
    }

    m_InputStart = region.GetIndex();
    RegionType outputRegion;
    outputRegion.GetModifiableIndex().Fill(0);
    outputRegion.SetSize(region.GetSize());
    output->SetLargestPossibleRegion(outputRegion);

    typename OutputImageType::PointType origin;
    input->TransformIndexToPhysicalPoint(region.GetIndex(), origin);
    output->SetOrigin(origin);
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    RegionType requested;
    requested.GetModifiableIndex().Fill(0);
    requested.GetModifiableSize().Fill(0);
    if (const OutputImageType* output = this->GetOutput())
    {
        requested = output->GetRequestedRegion();
    }

    InputImageType* input = const_cast<InputImageType*>(this->GetInput());
    if (input == nullptr)
    {
        return;
    }

    RegionType inputRequested = requested;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        inputRequested.SetIndex(d, requested.GetIndex(d) + m_InputStart[d]);
    }
    input->SetRequestedRegion(inputRequested);
    // specified: the input is marked modified every time, whether or not its region changed
    input->Modified();
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::ThreadedGenerateData(const RegionType& outputRegionForThread,
                                                                             ThreadIdType threadId)
{
    const InputImageType* input = this->GetInput();
    OutputImageType* output = this->GetOutput();

    RegionType inputRegion = outputRegionForThread;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        inputRegion.SetIndex(d, outputRegionForThread.GetIndex(d) + input->GetRequestedRegion().GetIndex(d)
                                    - output->GetRequestedRegion().GetIndex(d));
    }

    itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);
    itk::ImageScanlineConstIterator<InputImageType> inIt(input, inputRegion);
    itk::ImageScanlineIterator<OutputImageType> outIt(output, outputRegionForThread);
    while (!inIt.IsAtEnd())
    {
        while (!inIt.IsAtEndOfLine())
        {
            outIt.Set(static_cast<typename OutputImageType::PixelType>(inIt.Get()));
            ++inIt;
            ++outIt;
            progress.CompletedPixel();
        }
        inIt.NextLine();
        outIt.NextLine();
    }
}

template <class TInputImage, class TOutputImage>
void StreamingROIImageFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "RegionOfInterest: " << m_RegionOfInterest.GetIndex() << " " << m_RegionOfInterest.GetSize()
       << std::endl;
    os << indent << "Origin: " << m_Origin << std::endl;
    os << indent << "Length: " << m_Length << std::endl;
}

} // namespace nm

#endif
