#ifndef otbCubeSliceToImage2DFilter_h
#define otbCubeSliceToImage2DFilter_h

#include <vector>

#include "itkImageToImageFilter.h"

namespace otb
{

/** \brief Takes a 2-D slice out of an image of one to three dimensions, in its
 * main use a 3-D cube: the slice's start index and size per input dimension,
 * the input dimension each output axis runs along (the dimension mapping) and
 * the origin are parameters, the spacing is the input's.
 *
 * The output uses the input's index values on the two mapped dimensions; on a
 * cube the one dimension the mapping leaves out is collapsed at InputIndex, so
 * with the mapping (1, 2) and InputIndex (0, 0, 3) output pixel (i, j) is cube
 * pixel (i, j, 3). A decreasing mapping, such as (2, 1), transposes. The
 * output's direction flips the second axis. Only the one-pixel-thick slab under
 * the requested output region is requested from the input, so the filter
 * streams.
 *
 * Parameter lists of another length than the input dimension, and a mapping
 * that does not name two different input dimensions, throw before any region is
 * computed.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT CubeSliceToImage2DFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef CubeSliceToImage2DFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(CubeSliceToImage2DFilter, ImageToImageFilter);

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
    void SetInputOrigin(const std::vector<double>& origin);
    void SetInputSize(const std::vector<long long>& size);
    void SetInputIndex(const std::vector<long long>& index);

    const std::vector<int>& GetDimMapping() const { return m_DimMapping; }
    const std::vector<double>& GetInputOrigin() const { return m_InputOrigin; }
    const std::vector<long long>& GetInputSize() const { return m_InputSize; }
    const std::vector<long long>& GetInputIndex() const { return m_InputIndex; }
    /** The 0-based input dimension collapsed at the last propagation of requested
     * regions, -1 when none is (a 2-D input). */
    int GetCollapsedDimIndex() const { return m_CollapsedDimIndex; }
    /** Per input dimension, the output axis it was mapped to at the last
     * propagation of requested regions, -1 for the collapsed one. */
    const std::vector<int>& GetIn2OutIdxMap() const { return m_In2OutIdxMap; }

    CubeSliceToImage2DFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    CubeSliceToImage2DFilter() = default;
    ~CubeSliceToImage2DFilter() override = default;

    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void ThreadedGenerateData(const OutputRegionType& outputRegionForThread, ThreadIdType threadId) override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

private:
    /** Throws unless the mapping names two different input dimensions. */
    void CheckDimMapping() const;
    /** The input region under an output region: the output's index and size on
     * the mapped dimensions, the slice's index and size 1 on the collapsed one.
     */
    InputRegionType InputRegionOf(const OutputRegionType& region) const;

    std::vector<int> m_DimMapping;
    std::vector<long long> m_InputSize;
    std::vector<long long> m_InputIndex;
    std::vector<double> m_InputOrigin;
    int m_CollapsedDimIndex = -1;
    std::vector<int> m_In2OutIdxMap;
};

} // namespace otb

#endif
