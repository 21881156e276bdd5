#ifndef otbNMGridResampleImageFilter_h
#define otbNMGridResampleImageFilter_h

#include <string>

#include "itkImageToImageFilter.h"
#include "itkInterpolateImageFunction.h"
#include "itkMeanImageFunction.h"
#include "itkMedianImageFunction.h"

namespace otb
{

/** \brief Resamples its input onto the regular grid given by an origin, a spacing, a size and a
 *  start index, with the interpolation or neighbourhood function chosen by name.
 *
 * Method names ("NearestNeighbour", "Linear", "BSpline0" to "BSpline5", "Mean", "Median") are
 * matched without regard to case, and any other non-empty name fails the update; the
 * function is created anew at every update from the name. Mean and Median average or rank a box
 * of radius r around the nearest input pixel, r growing with the ratio of the output to the input
 * spacing along x. The filter streams: it asks only for the input its output region needs,
 * padded by the function's reach. Output pixels that no input pixel reaches keep the edge
 * padding value, and values are clamped to the output type's range unless the bounds check is
 * off.
 */
template <class TInputImage, class TOutputImage, class TInterpolatorPrecisionType = double>
class ITK_EXPORT NMGridResampleImageFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMGridResampleImageFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMGridResampleImageFilter, ImageToImageFilter);

    itkStaticConstMacro(ImageDimension, unsigned int, TOutputImage::ImageDimension);
    static_assert(TInputImage::ImageDimension == TOutputImage::ImageDimension,
                  "input and output images have the same dimension");

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::IndexType IndexType;
    typedef typename OutputImageType::SizeType SizeType;
    typedef typename OutputImageType::PointType PointType;
    typedef typename OutputImageType::SpacingType SpacingType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;
    typedef typename OutputImageType::PixelType OutputPixelType;

    typedef itk::InterpolateImageFunction<InputImageType, TInterpolatorPrecisionType> InterpolatorType;
    typedef typename InterpolatorType::Pointer InterpolatorPointerType;
    typedef typename InterpolatorType::ContinuousIndexType ContinuousInputIndexType;
    typedef itk::Vector<double, ImageDimension> StepType;
    typedef itk::MeanImageFunction<InputImageType, TInterpolatorPrecisionType> MeanFunctionType;
    typedef itk::MedianImageFunction<InputImageType, TInterpolatorPrecisionType> MedianFunctionType;

    itkSetMacro(OutputStartIndex, IndexType);
    itkGetConstReferenceMacro(OutputStartIndex, IndexType);
    itkSetMacro(OutputSize, SizeType);
    itkGetConstReferenceMacro(OutputSize, SizeType);
    /** Centre of the first output pixel. */
    itkSetMacro(OutputOrigin, PointType);
    itkGetConstReferenceMacro(OutputOrigin, PointType);
    /** Taken with the input's direction, as the reader's output geometry gives it. */
    itkSetMacro(OutputSpacing, SpacingType);
    itkGetConstReferenceMacro(OutputSpacing, SpacingType);

    /** The value of output pixels that no input pixel reaches. */
    void SetEdgePaddingValue(const OutputPixelType& value);
    itkGetConstMacro(EdgePaddingValue, OutputPixelType);
    /** Sets the edge padding value too; a new value marks the filter modified, so that the
     *  next update pads with it. */
    void SetDefaultPixelValue(const OutputPixelType& value);
    itkGetConstMacro(DefaultPixelValue, OutputPixelType);

    /** On (the default): values are clamped to the output type's range. */
    itkSetMacro(CheckOutputBounds, bool);
    itkGetConstMacro(CheckOutputBounds, bool);
    itkBooleanMacro(CheckOutputBounds);

    /** Replaced at the next update by the function of the method name, unless the name is empty. */
    virtual void SetInterpolator(InterpolatorType* interpolator);
    virtual const InterpolatorType* GetInterpolator() const { return m_Interpolator.GetPointer(); }

    itkSetMacro(InterpolationMethod, std::string);
    itkGetMacro(InterpolationMethod, std::string);

    /** Creates the function that the method name selects; with an empty name the function in
     *  use stays. Needs the input and the output image. */
    void SetInterpolatorFromMethodString();

    /** \a value converted to the output pixel type, clamped to its range when the bounds check
     *  is on (integers are truncated toward zero). */
    OutputPixelType CastPixelWithBoundsChecking(double value) const;

    itk::ModifiedTimeType GetMTime() const override;

    NMGridResampleImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMGridResampleImageFilter();
    ~NMGridResampleImageFilter() override = default;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

private:
    /** Gives the function in use the input image (or none); false when no function is held. */
    bool BindFunction(const InputImageType* input);
    double Evaluate(const ContinuousInputIndexType& cindex) const;

    IndexType m_OutputStartIndex;
    SizeType m_OutputSize;
    PointType m_OutputOrigin;
    SpacingType m_OutputSpacing;
    OutputPixelType m_EdgePaddingValue;
    OutputPixelType m_DefaultPixelValue;
    bool m_CheckOutputBounds;
    std::string m_InterpolationMethod;
    InterpolatorPointerType m_Interpolator;
    typename MedianFunctionType::Pointer m_MedianOperator;
    typename MeanFunctionType::Pointer m_MeanOperator;
    OutputImageRegionType m_ReachableOutputRegion;

    /** Change of the continuous input index from one output pixel to the next along x. */
    StepType m_InputStepAlongX;
};

} // namespace otb

#endif
