#ifndef otbNMCastImageFilter_h
#define otbNMCastImageFilter_h

#include "itkUnaryFunctorImageFilter.h"
#include "nmPixelConversion.h"

namespace otb
{

/** \brief Converts every pixel of an image to the output pixel type by the plain conversion
 *  (NMConvertPixel: no scaling, integers keep their low-order bits, floats are truncated and
 *  clamped to an integer type's range), into a buffer of its own; the output keeps the input's
 *  grid and metadata.
 *
 * ITK's cast filter converts with a bare static_cast, which C++ leaves undefined for a float
 * beyond an integer type's range, and runs in place when the two types are the same.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT NMCastImageFilter
    : public itk::UnaryFunctorImageFilter<
          TInputImage, TOutputImage,
          NMPlainConversion<typename TInputImage::PixelType, typename TOutputImage::PixelType>>
{
public:
    typedef NMCastImageFilter Self;
    typedef itk::UnaryFunctorImageFilter<
        TInputImage, TOutputImage, NMPlainConversion<typename TInputImage::PixelType, typename TOutputImage::PixelType>>
        Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMCastImageFilter, UnaryFunctorImageFilter);

    NMCastImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMCastImageFilter() { this->InPlaceOff(); }
    ~NMCastImageFilter() override = default;
};

} // namespace otb

#endif
