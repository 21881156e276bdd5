#ifndef otbImage2DToCubeSliceFilter_txx
#define otbImage2DToCubeSliceFilter_txx

#include "otbImage2DToCubeSliceFilter.h"

#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIterator.h"
#include "itkImageSliceIteratorWithIndex.h"
#include "itkProgressReporter.h"
#include "nmCubeSlice.h"
#include "nmPixelConversion.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::SetDimMapping(const std::vector<int>& mapping)
{
    if (mapping != m_DimMapping)
    {
        m_DimMapping = mapping;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::SetOutputOrigin(const std::vector<double>& origin)
{
    if (origin != m_OutputOrigin)
    {
        m_OutputOrigin = origin;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::SetOutputSpacing(const std::vector<double>& spacing)
{
    if (spacing != m_OutputSpacing)
    {
        m_OutputSpacing = spacing;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::SetOutputSize(const std::vector<long long>& size)
{
    if (size != m_OutputSize)
    {
        m_OutputSize = size;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::SetOutputIndex(const std::vector<long long>& index)
{
    if (index != m_OutputIndex)
    {
        m_OutputIndex = index;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::CheckDimMapping() const
{
    const std::string error = nm::DimMappingError(m_DimMapping, OutputImageDimension);
    if (!error.empty())
    {
        itkExceptionMacro(<< error);
    }
}

template <class TInputImage, class TOutputImage>
typename Image2DToCubeSliceFilter<TInputImage, TOutputImage>::InputRegionType
Image2DToCubeSliceFilter<TInputImage, TOutputImage>::InputRegionOf(const OutputRegionType& region) const
{
    InputRegionType in;
    for (unsigned int k = 0; k < InputImageDimension; ++k)
    {
        const unsigned int d = static_cast<unsigned int>(m_DimMapping[k] - 1);
        in.SetIndex(k, region.GetIndex(d));
        in.SetSize(k, region.GetSize(d));
    }
    return in;
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    const std::size_t n = OutputImageDimension;
    if (m_OutputSize.size() != n || m_OutputIndex.size() != n || m_OutputSpacing.size() != n
        || m_OutputOrigin.size() != n)
    {
        itkExceptionMacro(<< "The output parameter's dimension doesn't match the "
                             "number of dimension of the output "
                             "image!");
    }
    CheckDimMapping();

    OutputRegionType region;
    typename OutputImageType::SpacingType spacing;
    typename OutputImageType::PointType origin;
    typename OutputImageType::DirectionType direction;
    direction.SetIdentity();
    for (unsigned int d = 0; d < OutputImageDimension; ++d)
    {
        // an unsigned size would take a negative one as a region of astronomic size
        if (m_OutputSize[d] < 0)
        {
            itkExceptionMacro(<< "Invalid output size (=" << m_OutputSize[d] << ") for dimension " << d + 1 << "!");
        }
        region.SetIndex(d, m_OutputIndex[d]);
        region.SetSize(d, static_cast<itk::SizeValueType>(m_OutputSize[d]));
        spacing[d] = m_OutputSpacing[d];
        origin[d] = m_OutputOrigin[d];
    }
    if (OutputImageDimension > 1)
    {
        direction[1][1] = -1;
    }

    // specified: nothing but the pixels is taken from the input, neither its nodata value nor its metadata
    OutputImageType* output = this->GetOutput();
    output->SetLargestPossibleRegion(region);
    output->SetSpacing(spacing);
    output->SetDirection(direction);
    output->SetOrigin(origin);
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    CheckDimMapping();
    // set as it is: a slice the input does not cover fails the pipeline's region
    // check
    if (InputImageType* input = const_cast<InputImageType*>(this->GetInput()))
    {
        input->SetRequestedRegion(InputRegionOf(this->GetOutput()->GetRequestedRegion()));
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::ThreadedGenerateData(
    const OutputRegionType& outputRegionForThread, ThreadIdType threadId)
{
    typedef typename OutputImageType::PixelType OutputPixelType;
    OutputImageType* output = this->GetOutput();
    const InputImageType* input = this->GetInput();
    const unsigned int d0 = static_cast<unsigned int>(m_DimMapping[0] - 1);
    const unsigned int d1 = static_cast<unsigned int>(m_DimMapping[1] - 1);
    itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels(), 100);

    // the slab of the thread's region that holds the slice: on a cube, the
    // slice's index of the dimension the mapping leaves out
    OutputRegionType slab = outputRegionForThread;
    bool hasSlab = true;
    if (OutputImageDimension == 3)
    {
        const unsigned int u = 3 - d0 - d1;
        const long long at = m_OutputIndex[u];
        hasSlab = at >= slab.GetIndex(u) && at < slab.GetIndex(u) + static_cast<long long>(slab.GetSize(u));
        slab.SetIndex(u, at);
        slab.SetSize(u, 1);
    }
    // the rest of a thicker region is not the slice's, and must not keep what the
    // allocation left
    if (!hasSlab || slab.GetNumberOfPixels() != outputRegionForThread.GetNumberOfPixels())
    {
        itk::ImageRegionIterator<OutputImageType> fill(output, outputRegionForThread);
        for (; !fill.IsAtEnd(); ++fill)
        {
            fill.Set(OutputPixelType(0));
        }
    }
    if (!hasSlab)
    {
        return;
    }

    // the input in its own order, the output with the dimensions it maps to as
    // first and second direction: a plain copy for an increasing mapping, a
    // transposition for a decreasing one
    itk::ImageRegionConstIterator<InputImageType> in(input, InputRegionOf(slab));
    itk::ImageSliceIteratorWithIndex<OutputImageType> out(output, slab);
    out.SetFirstDirection(d0);
    out.SetSecondDirection(d1);
    for (out.GoToBegin(); !out.IsAtEnd(); out.NextSlice())
    {
        for (; !out.IsAtEndOfSlice(); out.NextLine())
        {
            for (; !out.IsAtEndOfLine(); ++out, ++in)
            {
                out.Set(NMConvertPixel<OutputPixelType>(in.Get()));
                progress.CompletedPixel();
            }
        }
    }
}

template <class TInputImage, class TOutputImage>
void Image2DToCubeSliceFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    nm::PrintValues(os, indent, "DimMapping", m_DimMapping);
    nm::PrintValues(os, indent, "OutputSize", m_OutputSize);
    nm::PrintValues(os, indent, "OutputIndex", m_OutputIndex);
    nm::PrintValues(os, indent, "OutputSpacing", m_OutputSpacing);
    nm::PrintValues(os, indent, "OutputOrigin", m_OutputOrigin);
}

} // namespace otb

#endif
