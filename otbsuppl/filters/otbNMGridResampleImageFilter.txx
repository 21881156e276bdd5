#ifndef otbNMGridResampleImageFilter_txx
#define otbNMGridResampleImageFilter_txx

#include "otbNMGridResampleImageFilter.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "itkBSplineInterpolateImageFunction.h"
#include "itkImageScanlineIterator.h"
#include "itkLinearInterpolateImageFunction.h"
#include "itkNearestNeighborInterpolateImageFunction.h"
#include "itkNumericTraits.h"
#include "itkProgressReporter.h"
#include "otbImage.h"

namespace otb
{

template <class TInputImage, class TOutputImage, class TPrecision>
NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::NMGridResampleImageFilter()
    : m_EdgePaddingValue(itk::NumericTraits<OutputPixelType>::ZeroValue()),
      m_DefaultPixelValue(itk::NumericTraits<OutputPixelType>::ZeroValue()),
      m_CheckOutputBounds(true),
      m_InterpolationMethod("NearestNeighbour")
{
    m_OutputStartIndex.Fill(0);
    m_OutputSize.Fill(0);
    m_OutputOrigin.Fill(0.0);
    m_OutputSpacing.Fill(1.0);
    m_InputStepAlongX.Fill(0.0);
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::SetEdgePaddingValue(
    const OutputPixelType& value)
{
    if (m_EdgePaddingValue != value)
    {
        m_EdgePaddingValue = value;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::SetDefaultPixelValue(
    const OutputPixelType& value)
{
    // Without the mark, a step that changes only this value would hand on the previous
    // step's padding.
    m_DefaultPixelValue = value;
    this->SetEdgePaddingValue(value);
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::SetInterpolator(
    InterpolatorType* interpolator)
{
    m_Interpolator = interpolator;
    this->Modified();
}

template <class TInputImage, class TOutputImage, class TPrecision>
itk::ModifiedTimeType NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::GetMTime() const
{
    itk::ModifiedTimeType latest = Superclass::GetMTime();
    if (m_Interpolator.IsNotNull())
    {
        latest = std::max(latest, m_Interpolator->GetMTime());
    }
    return latest;
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::PrintSelf(std::ostream& os,
                                                                                 itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "EdgePaddingValue: "
       << static_cast<typename itk::NumericTraits<OutputPixelType>::PrintType>(m_EdgePaddingValue) << std::endl;
    os << indent << "OutputStartIndex: " << m_OutputStartIndex << std::endl;
    os << indent << "OutputSize: " << m_OutputSize << std::endl;
    os << indent << "OutputOrigin: " << m_OutputOrigin << std::endl;
    os << indent << "OutputSpacing: " << m_OutputSpacing << std::endl;
    os << indent << "Interpolator: " << m_Interpolator.GetPointer() << std::endl;
    os << indent << "CheckOutputBounds: " << (m_CheckOutputBounds ? "On" : "Off") << std::endl;
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();

    OutputImageType* output = this->GetOutput();
    if (output == nullptr)
    {
        return;
    }
    output->SetLargestPossibleRegion(OutputImageRegionType(m_OutputStartIndex, m_OutputSize));
    // A negative spacing turns the axis, unless the input's direction already runs that way
    // (the y axis of a north-up image as the reader gives it).
    otb::internal::SetSignedSpacing(output, m_OutputSpacing);
    output->SetOrigin(m_OutputOrigin);

    this->SetInterpolatorFromMethodString();
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::SetInterpolatorFromMethodString()
{
    const InputImageType* input = this->GetInput();
    const OutputImageType* output = this->GetOutput();
    if (input == nullptr || output == nullptr)
    {
        return;
    }

    // Mean and Median summarise the input pixels under an output pixel: a box about as wide
    // as the output pixel, centred on the nearest input pixel.
    const double outSpacing = output->GetSpacing()[0];
    const double inSpacing = input->GetSpacing()[0];
    unsigned int radius = 0;
    if (outSpacing > inSpacing)
    {
        radius = static_cast<unsigned int>((outSpacing * 0.5) / (inSpacing + inSpacing * 0.5) + 0.5);
    }
    else if (m_InterpolationMethod == "Mean" || m_InterpolationMethod == "Median")
    {
        itkWarningMacro(<< "You should use an interpolation method if the output pixel size is smaller than then "
                           "the input pixel size!");
    }

    if (m_InterpolationMethod.empty())
    {
        return;
    }

    std::string method = m_InterpolationMethod;
    std::transform(method.begin(), method.end(), method.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });

    m_Interpolator = nullptr;
    m_MeanOperator = nullptr;
    m_MedianOperator = nullptr;
    if (method == "linear")
    {
        m_Interpolator = itk::LinearInterpolateImageFunction<InputImageType, TPrecision>::New();
    }
    else if (method.size() == 8 && method.compare(0, 7, "bspline") == 0 && method[7] >= '0' && method[7] <= '5')
    {
        typedef itk::BSplineInterpolateImageFunction<InputImageType, TPrecision> BSplineType;
        typename BSplineType::Pointer bspline = BSplineType::New();
        bspline->SetSplineOrder(static_cast<unsigned int>(method[7] - '0'));
        m_Interpolator = bspline;
    }
    else if (method == "mean")
    {
        m_MeanOperator = MeanFunctionType::New();
        m_MeanOperator->SetNeighborhoodRadius(radius);
    }
    else if (method == "median")
    {
        m_MedianOperator = MedianFunctionType::New();
        m_MedianOperator->SetNeighborhoodRadius(radius);
    }
    else if (method == "nearestneighbour")
    {
        m_Interpolator = itk::NearestNeighborInterpolateImageFunction<InputImageType, TPrecision>::New();
    }
    else
    {
        // a misspelt method would resample by nearest neighbour, unasked
        itkExceptionMacro(<< "Unknown interpolation method '" << m_InterpolationMethod
                          << "'! The methods are NearestNeighbour, Linear, BSpline0 to BSpline5, Mean and Median, "
                             "in any case.");
    }
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::GenerateInputRequestedRegion()
{
    Superclass::GenerateInputRequestedRegion();

    const OutputImageType* output = this->GetOutput();
    if (output == nullptr)
    {
        return;
    }
    InputImageType* input = const_cast<InputImageType*>(this->GetInput());
    if (input == nullptr)
    {
        itk::InvalidRequestedRegionError e(__FILE__, __LINE__);
        e.SetLocation(ITK_LOCATION);
        e.SetDescription("Invalid Input Image!");
        e.SetDataObject(this->GetOutput());
        throw e;
    }

    const OutputImageRegionType& outRegion = output->GetRequestedRegion();
    IndexType first = outRegion.GetIndex();
    IndexType last = first;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        if (outRegion.GetSize(d) > 0)
        {
            last[d] += static_cast<itk::IndexValueType>(outRegion.GetSize(d)) - 1;
        }
    }
    PointType firstPoint;
    PointType lastPoint;
    output->TransformIndexToPhysicalPoint(first, firstPoint);
    output->TransformIndexToPhysicalPoint(last, lastPoint);
    ContinuousInputIndexType firstIndex;
    ContinuousInputIndexType lastIndex;
    input->TransformPhysicalPointToContinuousIndex(firstPoint, firstIndex);
    input->TransformPhysicalPointToContinuousIndex(lastPoint, lastIndex);

    // the functions' reach beyond the pixels the output's corners fall on
    itk::IndexValueType radius = 2;
    if (m_InterpolationMethod == "NearestNeighbour" || m_InterpolationMethod == "Linear" ||
        m_InterpolationMethod == "Mean" || m_InterpolationMethod == "Median")
    {
        radius = 1;
    }
    if (m_MeanOperator.IsNotNull())
    {
        radius = std::max(radius, static_cast<itk::IndexValueType>(m_MeanOperator->GetNeighborhoodRadius()));
    }
    else if (m_MedianOperator.IsNotNull())
    {
        radius = std::max(radius, static_cast<itk::IndexValueType>(m_MedianOperator->GetNeighborhoodRadius()));
    }

    // Clamped into the input, so that an output region beyond one edge asks for the input's
    // edge pixels only (its pixels then all keep the padding value).
    const typename InputImageType::RegionType& largest = input->GetLargestPossibleRegion();
    typename InputImageType::RegionType request = largest;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        if (largest.GetSize(d) == 0)
        {
            continue;
        }
        const itk::IndexValueType lowest = largest.GetIndex(d);
        const itk::IndexValueType highest = lowest + static_cast<itk::IndexValueType>(largest.GetSize(d)) - 1;
        itk::IndexValueType start =
            static_cast<itk::IndexValueType>(std::floor(std::min(firstIndex[d], lastIndex[d]))) - radius;
        itk::IndexValueType end =
            static_cast<itk::IndexValueType>(std::ceil(std::max(firstIndex[d], lastIndex[d]))) + radius;
        start = std::min(std::max(start, lowest), highest);
        end = std::min(std::max(end, lowest), highest);
        request.SetIndex(d, start);
        request.SetSize(d, static_cast<itk::SizeValueType>(end - start + 1));
    }
    input->SetRequestedRegion(request);
}

template <class TInputImage, class TOutputImage, class TPrecision>
bool NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::BindFunction(const InputImageType* input)
{
    if (m_Interpolator.IsNotNull())
    {
        m_Interpolator->SetInputImage(input);
    }
    else if (m_MeanOperator.IsNotNull())
    {
        m_MeanOperator->SetInputImage(input);
    }
    else if (m_MedianOperator.IsNotNull())
    {
        m_MedianOperator->SetInputImage(input);
    }
    else
    {
        return false;
    }
    return true;
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::BeforeThreadedGenerateData()
{
    const InputImageType* input = this->GetInput();
    const OutputImageType* output = this->GetOutput();
    const typename InputImageType::RegionType& buffered = input->GetBufferedRegion();

    // The functions see the buffered pixels as an image without a source: a B-spline's
    // coefficients are then computed over the streamed piece, instead of its update pulling
    // the whole input through the pipeline for every piece.
    typename InputImageType::Pointer view = InputImageType::New();
    view->CopyInformation(input);
    view->SetRegions(buffered);
    view->SetPixelContainer(const_cast<typename InputImageType::PixelContainer*>(input->GetPixelContainer()));
    if (!this->BindFunction(view))
    {
        itkExceptionMacro(<< "Interpolator not set");
    }

    // The output pixels whose centres lie on the buffered input, between its outer pixel
    // corners; a hair inside them, so that a centre on a corner never rounds to a pixel
    // beyond the buffer.
    const double inside = 1e-6;
    ContinuousInputIndexType lowCorner;
    ContinuousInputIndexType highCorner;
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        lowCorner[d] = buffered.GetIndex(d) - 0.5 + inside;
        highCorner[d] = buffered.GetIndex(d) + static_cast<double>(buffered.GetSize(d)) - 0.5 - inside;
    }
    PointType lowPoint;
    PointType highPoint;
    input->TransformContinuousIndexToPhysicalPoint(lowCorner, lowPoint);
    input->TransformContinuousIndexToPhysicalPoint(highCorner, highPoint);
    ContinuousInputIndexType lowOut;
    ContinuousInputIndexType highOut;
    output->TransformPhysicalPointToContinuousIndex(lowPoint, lowOut);
    output->TransformPhysicalPointToContinuousIndex(highPoint, highOut);
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        const double start = std::ceil(std::min(lowOut[d], highOut[d]));
        const double end = std::floor(std::max(lowOut[d], highOut[d]));
        m_ReachableOutputRegion.SetIndex(d, static_cast<itk::IndexValueType>(start));
        m_ReachableOutputRegion.SetSize(d, buffered.GetSize(d) > 0 && end >= start
                                               ? static_cast<itk::SizeValueType>(end - start + 1)
                                               : 0);
    }

    IndexType origin = output->GetLargestPossibleRegion().GetIndex();
    IndexType next = origin;
    ++next[0];
    PointType originPoint;
    PointType nextPoint;
    output->TransformIndexToPhysicalPoint(origin, originPoint);
    output->TransformIndexToPhysicalPoint(next, nextPoint);
    ContinuousInputIndexType originIndex;
    ContinuousInputIndexType nextIndex;
    input->TransformPhysicalPointToContinuousIndex(originPoint, originIndex);
    input->TransformPhysicalPointToContinuousIndex(nextPoint, nextIndex);
    for (unsigned int d = 0; d < ImageDimension; ++d)
    {
        m_InputStepAlongX[d] = nextIndex[d] - originIndex[d];
    }
}

template <class TInputImage, class TOutputImage, class TPrecision>
double NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::Evaluate(
    const ContinuousInputIndexType& cindex) const
{
    if (m_Interpolator.IsNotNull())
    {
        return static_cast<double>(m_Interpolator->EvaluateAtContinuousIndex(cindex));
    }
    if (m_MeanOperator.IsNotNull())
    {
        return static_cast<double>(m_MeanOperator->EvaluateAtContinuousIndex(cindex));
    }
    return static_cast<double>(m_MedianOperator->EvaluateAtContinuousIndex(cindex));
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::ThreadedGenerateData(
    const OutputImageRegionType& outputRegionForThread, itk::ThreadIdType threadId)
{
    OutputImageType* output = this->GetOutput();
    const InputImageType* input = this->GetInput();
    const itk::SizeValueType lineLength = outputRegionForThread.GetSize(0);
    if (lineLength == 0)
    {
        return;
    }

    const itk::IndexValueType reachFirst = m_ReachableOutputRegion.GetIndex(0);
    const itk::IndexValueType reachEnd = reachFirst + static_cast<itk::IndexValueType>(m_ReachableOutputRegion.GetSize(0));
    itk::ProgressReporter progress(this, threadId, outputRegionForThread.GetNumberOfPixels() / lineLength);
    itk::ImageScanlineIterator<OutputImageType> it(output, outputRegionForThread);
    while (!it.IsAtEnd())
    {
        if (this->GetAbortGenerateData())
        {
            throw itk::ProcessAborted(__FILE__, __LINE__);
        }

        const IndexType lineStart = it.GetIndex();
        bool reachable = m_ReachableOutputRegion.GetNumberOfPixels() > 0;
        for (unsigned int d = 1; d < ImageDimension && reachable; ++d)
        {
            const itk::IndexValueType first = m_ReachableOutputRegion.GetIndex(d);
            reachable = lineStart[d] >= first &&
                        lineStart[d] < first + static_cast<itk::IndexValueType>(m_ReachableOutputRegion.GetSize(d));
        }
        itk::IndexValueType x = lineStart[0];
        const itk::IndexValueType lineEnd = x + static_cast<itk::IndexValueType>(lineLength);
        const itk::IndexValueType valuesFirst = reachable ? std::min(std::max(x, reachFirst), lineEnd) : lineEnd;
        const itk::IndexValueType valuesEnd = reachable ? std::max(std::min(lineEnd, reachEnd), valuesFirst) : lineEnd;

        for (; x < valuesFirst; ++x, ++it)
        {
            it.Set(m_EdgePaddingValue);
        }
        if (x < valuesEnd)
        {
            IndexType index = lineStart;
            index[0] = x;
            PointType point;
            output->TransformIndexToPhysicalPoint(index, point);
            ContinuousInputIndexType start;
            input->TransformPhysicalPointToContinuousIndex(point, start);
            // one mapping per line; the pixels step along it by a constant change
            ContinuousInputIndexType cindex;
            for (itk::IndexValueType k = 0; x < valuesEnd; ++x, ++k, ++it)
            {
                for (unsigned int d = 0; d < ImageDimension; ++d)
                {
                    cindex[d] = start[d] + static_cast<double>(k) * m_InputStepAlongX[d];
                }
                it.Set(this->CastPixelWithBoundsChecking(this->Evaluate(cindex)));
            }
        }
        for (; x < lineEnd; ++x, ++it)
        {
            it.Set(m_EdgePaddingValue);
        }

        if (this->GetAbortGenerateData())
        {
            throw itk::ProcessAborted(__FILE__, __LINE__);
        }
        it.NextLine();
        progress.CompletedPixel();
    }
}

template <class TInputImage, class TOutputImage, class TPrecision>
void NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::AfterThreadedGenerateData()
{
    this->BindFunction(nullptr);
}

template <class TInputImage, class TOutputImage, class TPrecision>
typename NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::OutputPixelType
NMGridResampleImageFilter<TInputImage, TOutputImage, TPrecision>::CastPixelWithBoundsChecking(double value) const
{
    if (m_CheckOutputBounds)
    {
        const OutputPixelType lowest = itk::NumericTraits<OutputPixelType>::NonpositiveMin();
        const OutputPixelType highest = itk::NumericTraits<OutputPixelType>::max();
        if (value < static_cast<double>(lowest))
        {
            return lowest;
        }
        // the highest 64-bit integers round up to a double beyond their type
        if (value >= static_cast<double>(highest))
        {
            return highest;
        }
    }
    return static_cast<OutputPixelType>(value);
}

} // namespace otb

#endif
