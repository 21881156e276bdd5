#ifndef nmStreamingROIImageFilter_h
#define nmStreamingROIImageFilter_h

#include <vector>

#include "itkImageToImageFilter.h"

namespace nm
{

/** \brief Cuts a region of interest out of a scalar image: the output's first pixel is the
 *  region's first pixel, with the input's spacing and direction and its world position.
 *
 * The region is given in pixel space (start index and size, used when every size component is
 * non-zero) or in world coordinates (origin and one axis length per dimension). A region set by
 * origin and length is derived anew at every update, so that per-step values take effect. Only
 * the input part matching the requested output part is requested, so the filter streams.
 * A start outside the input and a non-positive length throw; a region that reaches beyond the
 * input is cropped with a warning event; a derived size of 0 gives an error event and an empty
 * output.
 */
template <class TInputImage, class TOutputImage = TInputImage>
class ITK_EXPORT StreamingROIImageFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef StreamingROIImageFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    const char* GetNameOfClass() const override { return "nm::StreamingROIImageFilter"; }

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::RegionType RegionType;
    typedef typename InputImageType::PointType PointType;
    typedef typename RegionType::IndexType IndexType;
    typedef typename RegionType::SizeType SizeType;
    typedef itk::ThreadIdType ThreadIdType;

    itkStaticConstMacro(ImageDimension, unsigned int, TInputImage::ImageDimension);

    virtual void SetRegionOfInterest(RegionType region);
    virtual RegionType GetRegionOfInterest() const { return m_RegionOfInterest; }
    virtual void SetOrigin(PointType origin);
    virtual PointType GetOrigin() const { return m_Origin; }
    virtual void SetLength(PointType length);
    virtual PointType GetLength() const { return m_Length; }

    /** The region's start index, size, origin or lengths, one value per dimension; a vector
     *  with another number of values changes nothing. A negative size throws. */
    void SetROIIndex(const std::vector<long>& index);
    void SetROISize(const std::vector<long>& size);
    void SetROIOrigin(const std::vector<double>& origin);
    void SetROILength(const std::vector<double>& length);

    StreamingROIImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    StreamingROIImageFilter();
    ~StreamingROIImageFilter() override = default;

    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void ThreadedGenerateData(const RegionType& outputRegionForThread, ThreadIdType threadId) override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

private:
    /** The region of the input cut out at the coming update, in the input's index space;
     *  false when a derived size is 0 (after the error event). */
    bool WorkingRegion(const InputImageType* input, RegionType& region);

    RegionType m_RegionOfInterest;
    PointType m_Origin;
    PointType m_Length;
    // the input index of the output's first pixel, set with the output information
    IndexType m_InputStart;
    // the cropping last announced: the region asked for and the input's largest region
    bool m_CropAnnounced = false;
    RegionType m_AnnouncedRegion;
    RegionType m_AnnouncedInput;
};

} // namespace nm

#endif
