#ifndef nmWholeImageFilter_h
#define nmWholeImageFilter_h

#include "itkImageToImageFilter.h"

namespace otb
{

/** \brief Base of the filters whose every output pixel may depend on every input pixel (a flow
 *  accumulation's cells on all cells upslope): each input is asked for in full, and the whole
 *  output is computed once, whatever region is requested downstream; later pieces of a
 *  streamed request take their pixels from that output.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT NMWholeImageFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMWholeImageFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkTypeMacro(NMWholeImageFilter, ImageToImageFilter);

    NMWholeImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMWholeImageFilter() = default;
    ~NMWholeImageFilter() override = default;

    /** Each input in full, whatever its size: the filter compares the sizes itself. */
    void GenerateInputRequestedRegion() override
    {
        for (itk::InputDataObjectIterator it(this); !it.IsAtEnd(); ++it)
        {
            if (auto* image = dynamic_cast<itk::ImageBase<TOutputImage::ImageDimension>*>(it.GetInput()))
            {
                image->SetRequestedRegionToLargestPossibleRegion();
            }
        }
    }

    void EnlargeOutputRequestedRegion(itk::DataObject* output) override
    {
        Superclass::EnlargeOutputRequestedRegion(output);
        output->SetRequestedRegionToLargestPossibleRegion();
    }
};

} // namespace otb

#endif
