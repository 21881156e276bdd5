#ifndef otbNMVectorImageToImageFilter_h
#define otbNMVectorImageToImageFilter_h

#include "itkImageToImageFilter.h"

namespace otb
{

/** \brief Copies one band of a multi-band image into a single-band image, each
 * value converted to the output pixel type by the plain conversion
 * (nmPixelConversion.h); the output keeps the input's grid.
 *
 * The band is counted from 1 (default 1). An input with fewer than two bands
 * per pixel, and a band that the input does not have, throw before any output
 * pixel is written.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT NMVectorImageToImageFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMVectorImageToImageFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMVectorImageToImageFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::RegionType OutputRegionType;
    typedef itk::ThreadIdType ThreadIdType;

    /** Marks the filter modified only when the band changes. */
    itkSetMacro(Band, unsigned int);
    itkGetConstMacro(Band, unsigned int);

    NMVectorImageToImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMVectorImageToImageFilter();
    ~NMVectorImageToImageFilter() override = default;

    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputRegionType& outputRegionForThread, ThreadIdType threadId) override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

private:
    unsigned int m_Band = 1;
};

} // namespace otb

#endif
