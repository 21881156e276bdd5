#ifndef nmDataBufferFilter_h
#define nmDataBufferFilter_h

#include "itkImageToImageFilter.h"

namespace otb
{

/** \brief Copies the requested region of its input into an output with a buffer of its own, so
 *  that consumers keep the values after the upstream filter releases or regenerates its output.
 *
 * Single-threaded: the copy is memory-bound, and GenerateData runs in the updating thread.
 */
template <class TImage>
class ITK_EXPORT DataBufferFilter : public itk::ImageToImageFilter<TImage, TImage>
{
public:
    typedef DataBufferFilter Self;
    typedef itk::ImageToImageFilter<TImage, TImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(DataBufferFilter, ImageToImageFilter);

    typedef TImage ImageType;

    DataBufferFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    DataBufferFilter() = default;
    ~DataBufferFilter() override = default;

    void GenerateData() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
};

} // namespace otb

#endif
