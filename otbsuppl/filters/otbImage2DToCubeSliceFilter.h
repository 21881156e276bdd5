#ifndef otbImage2DToCubeSliceFilter_h
#define otbImage2DToCubeSliceFilter_h

#include <vector>

#include "itkImageToImageFilter.h"

namespace otb
{

/** \brief Places a 2-D image into an image of one to three dimensions whose
 * geometry the parameters set: in its main use a one-pixel-thick slice of a 3-D
 * cube at a given index.
 *
 * The dimension mapping names, for the input's columns and rows, the 1-based
 * output dimension each runs along; output and input share their index values
 * on those dimensions, so output pixel (i, j, k) of a slice at z index k with
 * the mapping (1, 2) is input pixel (i, j). A decreasing mapping, such as (2,
 * 1), transposes. The output's region, spacing and origin are the parameters',
 * its direction flips the second axis; nothing is taken from the input's
 * geometry. Where the unnamed output dimension reaches beyond the slice's index
 * (OutputIndex on that dimension), the output is 0. Only the input region under
 * the requested output region is requested, so the filter streams.
 *
 * Parameter lists of another length than the output dimension, and a mapping
 * that does not name two different output dimensions, throw before any region
 * is computed.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT Image2DToCubeSliceFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef Image2DToCubeSliceFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(Image2DToCubeSliceFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::RegionType InputRegionType;
    typedef typename OutputImageType::RegionType OutputRegionType;
    typedef itk::ThreadIdType ThreadIdType;

    itkStaticConstMacro(InputImageDimension, unsigned int, TInputImage::ImageDimension);
    itkStaticConstMacro(OutputImageDimension, unsigned int, TOutputImage::ImageDimension);

    /** Each setter copies its list and marks the filter modified when the list
     * changes, so that a later step's values take effect. */
    void SetDimMapping(const std::vector<int>& mapping);
    void SetOutputOrigin(const std::vector<double>& origin);
    void SetOutputSpacing(const std::vector<double>& spacing);
    void SetOutputSize(const std::vector<long long>& size);
    void SetOutputIndex(const std::vector<long long>& index);

    const std::vector<int>& GetDimMapping() const { return m_DimMapping; }
    const std::vector<double>& GetOutputOrigin() const { return m_OutputOrigin; }
    const std::vector<double>& GetOutputSpacing() const { return m_OutputSpacing; }
    const std::vector<long long>& GetOutputSize() const { return m_OutputSize; }
    const std::vector<long long>& GetOutputIndex() const { return m_OutputIndex; }

    Image2DToCubeSliceFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    Image2DToCubeSliceFilter() = default;
    ~Image2DToCubeSliceFilter() override = default;

    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void ThreadedGenerateData(const OutputRegionType& outputRegionForThread, ThreadIdType threadId) override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

private:
    /** Throws unless the mapping names two different output dimensions. */
    void CheckDimMapping() const;
    /** The input region that an output region covers on the two mapped
     * dimensions. */
    InputRegionType InputRegionOf(const OutputRegionType& region) const;

    std::vector<int> m_DimMapping;
    std::vector<long long> m_OutputSize;
    std::vector<long long> m_OutputIndex;
    std::vector<double> m_OutputSpacing;
    std::vector<double> m_OutputOrigin;
};

} // namespace otb

#endif
