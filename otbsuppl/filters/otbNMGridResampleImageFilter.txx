#ifndef otbNMGridResampleImageFilter_txx
#define otbNMGridResampleImageFilter_txx

#include "otbNMGridResampleImageFilter.h"

#include <algorithm>

#include "itkBSplineInterpolateImageFunction.h"
#include "itkImageScanlineIterator.h"
#include "itkLinearInterpolateImageFunction.h"
#include "itkNearestNeighborInterpolateImageFunction.h"
#include "itkNumericTraits.h"
#include "itkProgressReporter.h"
#include "nmFilterMessages.h"
#include "nmGridResample.h"
#include "otbImage.h"

namespace otb
{

namespace nmgridresample
{

/** The filter's work on input images of one type, the same for every output pixel type: compiled
 *  once per input type and dimension rather than once per pair of pixel types. */
template <class TInputImage, class TPrecision>
struct InputFunctions
{
    typedef itk::InterpolateImageFunction<TInputImage, TPrecision> InterpolatorType;
    typedef itk::MeanImageFunction<TInputImage, TPrecision> MeanFunctionType;
    typedef itk::MedianImageFunction<TInputImage, TPrecision> MedianFunctionType;

    /** A new function of \a kind (a B-spline of \a splineOrder, a mean or median over boxes of
     *  \a radius) in the one of the three that holds its kind. */
    static void Make(FunctionKind kind, unsigned int splineOrder, unsigned int radius,
                     typename InterpolatorType::Pointer& interpolator, typename MeanFunctionType::Pointer& mean,
                     typename MedianFunctionType::Pointer& median);
    /** The buffered pixels of \a input as an image without a source. */
    static typename TInputImage::Pointer BufferedView(const TInputImage* input);
};

template <class TInputImage, class TPrecision>
void InputFunctions<TInputImage, TPrecision>::Make(FunctionKind kind, unsigned int splineOrder, unsigned int radius,
                                                   typename InterpolatorType::Pointer& interpolator,
                                                   typename MeanFunctionType::Pointer& mean,
                                                   typename MedianFunctionType::Pointer& median)
{
    switch (kind)
    {
        case FunctionKind::Linear:
            interpolator = itk::LinearInterpolateImageFunction<TInputImage, TPrecision>::New();
            break;
        case FunctionKind::BSpline:
        {
            typedef itk::BSplineInterpolateImageFunction<TInputImage, TPrecision> BSplineType;
            typename BSplineType::Pointer bspline = BSplineType::New();
            bspline->SetSplineOrder(splineOrder);
            interpolator = bspline;
            break;
        }
        case FunctionKind::Mean:
            mean = MeanFunctionType::New();
            mean->SetNeighborhoodRadius(radius);
            break;
        case FunctionKind::Median:
            median = MedianFunctionType::New();
            median->SetNeighborhoodRadius(radius);
            break;
        case FunctionKind::NearestNeighbour:
            interpolator = itk::NearestNeighborInterpolateImageFunction<TInputImage, TPrecision>::New();
            break;
    }
}

template <class TInputImage, class TPrecision>
typename TInputImage::Pointer InputFunctions<TInputImage, TPrecision>::BufferedView(const TInputImage* input)
{
    typename TInputImage::Pointer view = TInputImage::New();
    view->CopyInformation(input);
    view->SetRegions(input->GetBufferedRegion());
    view->SetPixelContainer(const_cast<typename TInputImage::PixelContainer*>(input->GetPixelContainer()));
    return view;
}

} // namespace nmgridresample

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
    nmgridresample::PrintGrid<ImageDimension>(os, indent, m_OutputStartIndex, m_OutputSize, m_OutputOrigin,
                                              m_OutputSpacing, m_Interpolator.GetPointer(), m_CheckOutputBounds);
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

    const unsigned int radius = nmgridresample::NeighbourhoodRadius(*this, output->GetSpacing()[0],
                                                                    input->GetSpacing()[0], m_InterpolationMethod);
    if (m_InterpolationMethod.empty())
    {
        return;
    }

    m_Interpolator = nullptr;
    m_MeanOperator = nullptr;
    m_MedianOperator = nullptr;
    unsigned int splineOrder = 0;
    const nmgridresample::FunctionKind kind =
        nmgridresample::FunctionOfMethod(*this, m_InterpolationMethod, splineOrder);
    nmgridresample::InputFunctions<InputImageType, TPrecision>::Make(kind, splineOrder, radius, m_Interpolator,
                                                                     m_MeanOperator, m_MedianOperator);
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

    itk::IndexValueType neighbourhood = 0;
    if (m_MeanOperator.IsNotNull())
    {
        neighbourhood = static_cast<itk::IndexValueType>(m_MeanOperator->GetNeighborhoodRadius());
    }
    else if (m_MedianOperator.IsNotNull())
    {
        neighbourhood = static_cast<itk::IndexValueType>(m_MedianOperator->GetNeighborhoodRadius());
    }
    const itk::IndexValueType radius = nmgridresample::PaddingRadius(m_InterpolationMethod, neighbourhood);
    input->SetRequestedRegion(
        nmgridresample::InputRequest<ImageDimension>(*output, output->GetRequestedRegion(), *input, radius));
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

    // The functions see the buffered pixels as an image without a source: a B-spline's
    // coefficients are then computed over the streamed piece, instead of its update pulling
    // the whole input through the pipeline for every piece.
    if (!this->BindFunction(nmgridresample::InputFunctions<InputImageType, TPrecision>::BufferedView(input)))
    {
        NMRaiseFilterError(*this, "Interpolator not set");
    }

    m_ReachableOutputRegion = nmgridresample::ReachableOutputRegion<ImageDimension>(*output, *input);
    m_InputStepAlongX = nmgridresample::InputStepAlongX<ImageDimension>(*output, *input);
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
            // specified: the toolkit's "Filter execution was aborted by an external request"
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
            // specified: the toolkit's "Filter execution was aborted by an external request"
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
