#ifndef itkNMTestShiftImageFilter_h
#define itkNMTestShiftImageFilter_h

#include "itkImageToImageFilter.h"

namespace itk
{

/** \brief Adds a constant to every pixel, one pixel at a time in the updating thread so that
 *  progress and abort requests are seen between pixels; its second output is an attribute
 *  table, the auxiliary data of a process. Its resets can be made to log errors. */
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
    /** Each of the next \a n resets logs an error first, as a filter whose cleanup fails does. */
    void SetErrorsOnReset(int n) { m_ErrorsOnReset = n; }
    void ResetPipeline() override;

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
    int m_ErrorsOnReset = 0;
};

} // namespace itk

#endif
