#ifndef otbCubeSliceToImage2DFilter_txx
#define otbCubeSliceToImage2DFilter_txx

#include "otbCubeSliceToImage2DFilter.h"

#include "itkImageRegionIterator.h"
#include "itkImageSliceConstIteratorWithIndex.h"
#include "itkProgressReporter.h"
#include "nmCubeSlice.h"
#include "nmPixelConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::SetDimMapping(const std::vector<int>& mapping)
{
    if (mapping != m_DimMapping)
    {
        m_DimMapping = mapping;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::SetInputOrigin(const std::vector<double>& origin)
{
    if (origin != m_InputOrigin)
    {
        m_InputOrigin = origin;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::SetInputSize(const std::vector<long long>& size)
{
    if (size != m_InputSize)
    {
        m_InputSize = size;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::SetInputIndex(const std::vector<long long>& index)
{
    if (index != m_InputIndex)
    {
        m_InputIndex = index;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::CheckDimMapping() const
{
    const std::string error = nm::DimMappingError(m_DimMapping, InputImageDimension);
    if (!error.empty())
    {
        itkExceptionMacro(<< error);
    }
}

template <class TInputImage, class TOutputImage>
typename CubeSliceToImage2DFilter<TInputImage, TOutputImage>::InputRegionType
CubeSliceToImage2DFilter<TInputImage, TOutputImage>::InputRegionOf(const OutputRegionType& region) const
{
    InputRegionType in;
    for (unsigned int i = 0; i < InputImageDimension; ++i)
    {
        if (static_cast<int>(i) == m_CollapsedDimIndex)
        {
            in.SetIndex(i, m_InputIndex[i]);
            in.SetSize(i, 1);
        }
        else
        {
            const unsigned int j = static_cast<unsigned int>(m_In2OutIdxMap[i]);
            in.SetIndex(i, region.GetIndex(j));
            in.SetSize(i, region.GetSize(j));
        }
    }
    return in;
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    const std::size_t n = InputImageDimension;
    if (m_InputSize.size() != n || m_InputIndex.size() != n || m_InputOrigin.size() != n)
    {
        itkExceptionMacro(<< "The input parameters' dimension do not match the "
                             "number of dimension of the input "
                             "image!");
    }
    CheckDimMapping();
    const InputImageType* input = this->GetInput();
    if (input == nullptr)
    {
        return;
    }

    OutputRegionType region;
    typename OutputImageType::SpacingType spacing;
    typename OutputImageType::PointType origin;
    typename OutputImageType::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1;
    for (unsigned int j = 0; j < OutputImageDimension; ++j)
    {
        const unsigned int d = static_cast<unsigned int>(m_DimMapping[j] - 1);
        // an unsigned size would take a negative one as a region of astronomic size
        if (m_InputSize[d] < 0)
        {
            itkExceptionMacro(<< "Invalid input size (=" << m_InputSize[d] << ") for dimension " << d + 1 << "!");
        }
        region.SetIndex(j, m_InputIndex[d]);
        region.SetSize(j, static_cast<itk::SizeValueType>(m_InputSize[d]));
        spacing[j] = input->GetSpacing()[d];
        origin[j] = m_InputOrigin[d];
    }

    OutputImageType* output = this->GetOutput();
    output->SetLargestPossibleRegion(region);
    output->SetSpacing(spacing);
    output->SetDirection(direction);
    output->SetOrigin(origin);
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();
    CheckDimMapping();

    m_In2OutIdxMap.assign(InputImageDimension, -1);
    for (unsigned int j = 0; j < OutputImageDimension; ++j)
    {
        m_In2OutIdxMap[static_cast<std::size_t>(m_DimMapping[j] - 1)] = static_cast<int>(j);
    }
    m_CollapsedDimIndex = -1;
    for (unsigned int i = 0; i < InputImageDimension; ++i)
    {
        if (m_In2OutIdxMap[i] < 0)
        {
            m_CollapsedDimIndex = static_cast<int>(i);
        }
    }

    // set as it is: a slice the input does not cover fails the pipeline's region
    // check
    if (InputImageType* input = const_cast<InputImageType*>(this->GetInput()))
    {
        input->SetRequestedRegion(InputRegionOf(this->GetOutput()->GetRequestedRegion()));
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::ThreadedGenerateData(
    const OutputRegionType& outputRegionForThread, ThreadIdType threadId)
{
    typedef typename OutputImageType::PixelType OutputPixelType;
    itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);

    // the output in its own order, the input with the dimensions the output's
    // axes run along as first and second direction: a plain copy for an
    // increasing mapping, a transposition for a decreasing one; both walks cover
    // the same number of pixels
    itk::ImageRegionIterator<OutputImageType> out(this->GetOutput(), outputRegionForThread);
    itk::ImageSliceConstIteratorWithIndex<InputImageType> in(this->GetInput(), InputRegionOf(outputRegionForThread));
    in.SetFirstDirection(static_cast<unsigned int>(m_DimMapping[0] - 1));
    in.SetSecondDirection(static_cast<unsigned int>(m_DimMapping[1] - 1));
    for (in.GoToBegin(); !in.IsAtEnd(); in.NextSlice())
    {
        for (; !in.IsAtEndOfSlice(); in.NextLine())
        {
            for (; !in.IsAtEndOfLine(); ++in, ++out)
            {
                out.Set(NMConvertPixel<OutputPixelType>(in.Get()));
                progress.CompletedPixel();
            }
        }
    }
}

template <class TInputImage, class TOutputImage>
void CubeSliceToImage2DFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    nm::PrintValues(os, indent, "DimMapping", m_DimMapping);
    nm::PrintValues(os, indent, "InputSize", m_InputSize);
    nm::PrintValues(os, indent, "InputIndex", m_InputIndex);
    nm::PrintValues(os, indent, "InputOrigin", m_InputOrigin);
    os << indent << "CollapsedDimIndex: " << m_CollapsedDimIndex << std::endl;
    nm::PrintValues(os, indent, "In2OutIdxMap", m_In2OutIdxMap);
}

} // namespace otb

#endif
