#ifndef itkNMTestShiftImageFilter_h
#define itkNMTestShiftImageFilter_h

#include "itkImageToImageFilter.h"

namespace itk
{

/** \brief Adds a constant to every pixel, one pixel at a time in the updating thread so that
 *  progress and abort requests are seen between pixels; its second output is an attribute
 *  table, the auxiliary data of a process. */
template <class TImage>
class NMTestShiftImageFilter : public ImageToImageFilter<TImage, TImage>
{
public:
    typedef NMTestShiftImageFilter Self;
    typedef ImageToImageFilter<TImage, TImage> Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;
    typedef typename Superclass::DataObjectPointerArraySizeType DataObjectPointerArraySizeType;
    typedef typename Superclass::DataObjectIdentifierType DataObjectIdentifierType;

    itkNewMacro(Self);
    itkTypeMacro(NMTestShiftImageFilter, ImageToImageFilter);

    itkSetMacro(Shift, double);
    itkGetConstMacro(Shift, double);

    // Both, because a disconnected output is replaced through the named variant.
    DataObject::Pointer MakeOutput(DataObjectPointerArraySizeType idx) override;
    DataObject::Pointer MakeOutput(const DataObjectIdentifierType& name) override;

    NMTestShiftImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMTestShiftImageFilter();
    ~NMTestShiftImageFilter() override = default;

    void GenerateData() override;

private:
    double m_Shift;
};

} // namespace itk

#endif
