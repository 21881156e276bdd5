#include "NMVTKImageExport.h"

#include "itkNumericTraits.h"

namespace itk
{
namespace nmvtkexport
{
/** The scalar type names vtkImageImport understands. */
template <class T>
const char* scalarTypeName();
template <>
inline const char* scalarTypeName<unsigned char>()
{
    return "unsigned char";
}
template <>
inline const char* scalarTypeName<char>()
{
    return "char";
}
template <>
inline const char* scalarTypeName<unsigned short>()
{
    return "unsigned short";
}
template <>
inline const char* scalarTypeName<short>()
{
    return "short";
}
template <>
inline const char* scalarTypeName<unsigned int>()
{
    return "unsigned int";
}
template <>
inline const char* scalarTypeName<int>()
{
    return "int";
}
template <>
inline const char* scalarTypeName<unsigned long>()
{
    return "unsigned long";
}
template <>
inline const char* scalarTypeName<long>()
{
    return "long";
}
template <>
inline const char* scalarTypeName<float>()
{
    return "float";
}
template <>
inline const char* scalarTypeName<double>()
{
    return "double";
}
} // namespace nmvtkexport

template <class TInputImage>
void NMVTKImageExport<TInputImage>::SetInput(const InputImageType* input)
{
    this->ProcessObject::SetNthInput(0, const_cast<InputImageType*>(input));
}

template <class TInputImage>
typename NMVTKImageExport<TInputImage>::InputImageType* NMVTKImageExport<TInputImage>::GetInput()
{
    return static_cast<InputImageType*>(this->ProcessObject::GetInput(0));
}

template <class TInputImage>
typename NMVTKImageExport<TInputImage>::InputImageType* NMVTKImageExport<TInputImage>::GetRequiredImage()
{
    return static_cast<InputImageType*>(this->GetRequiredInput());
}

template <class TInputImage>
int* NMVTKImageExport<TInputImage>::ExtentOf(const typename InputImageType::RegionType& region, int extent[6])
{
    for (unsigned int i = 0; i < 3; ++i)
    {
        extent[2 * i] = 0;
        extent[2 * i + 1] = 0;
        if (i < InputImageDimension)
        {
            extent[2 * i] = static_cast<int>(region.GetIndex(i));
            extent[2 * i + 1] = static_cast<int>(region.GetIndex(i) + static_cast<IndexValueType>(region.GetSize(i))) - 1;
        }
    }
    return extent;
}

template <class TInputImage>
int* NMVTKImageExport<TInputImage>::WholeExtentCallback()
{
    return ExtentOf(GetRequiredImage()->GetLargestPossibleRegion(), m_WholeExtent);
}

template <class TInputImage>
double* NMVTKImageExport<TInputImage>::SpacingCallback()
{
    InputImageType* input = GetRequiredImage();
    const typename InputImageType::SpacingType& spacing = input->GetSpacing();
    const typename InputImageType::DirectionType& direction = input->GetDirection();
    for (unsigned int i = 0; i < 3; ++i)
    {
        m_DataSpacing[i] = i < InputImageDimension ? spacing[i] * direction[i][i] : 1.0;
    }
    return m_DataSpacing;
}

template <class TInputImage>
double* NMVTKImageExport<TInputImage>::OriginCallback()
{
    const typename InputImageType::PointType& origin = GetRequiredImage()->GetOrigin();
    for (unsigned int i = 0; i < 3; ++i)
    {
        m_DataOrigin[i] = i < InputImageDimension ? origin[i] : 0.0;
    }
    return m_DataOrigin;
}

template <class TInputImage>
const char* NMVTKImageExport<TInputImage>::ScalarTypeCallback()
{
    GetRequiredImage();
    typedef typename NumericTraits<typename InputImageType::PixelType>::ValueType ComponentType;
    m_ScalarTypeName = nmvtkexport::scalarTypeName<ComponentType>();
    return m_ScalarTypeName.c_str();
}

template <class TInputImage>
int NMVTKImageExport<TInputImage>::NumberOfComponentsCallback()
{
    GetRequiredImage();
    typedef typename InputImageType::PixelType PixelType;
    return static_cast<int>(sizeof(PixelType) / sizeof(typename NumericTraits<PixelType>::ValueType));
}

template <class TInputImage>
void NMVTKImageExport<TInputImage>::PropagateUpdateExtentCallback(int* extent)
{
    InputImageType* input = GetRequiredImage();
    typename InputImageType::RegionType region;
    for (unsigned int i = 0; i < InputImageDimension; ++i)
    {
        region.SetIndex(i, extent[2 * i]);
        region.SetSize(i, static_cast<SizeValueType>(extent[2 * i + 1] - extent[2 * i] + 1));
    }
    input->SetRequestedRegion(region);
}

template <class TInputImage>
int* NMVTKImageExport<TInputImage>::DataExtentCallback()
{
    return ExtentOf(GetRequiredImage()->GetBufferedRegion(), m_DataExtent);
}

template <class TInputImage>
void* NMVTKImageExport<TInputImage>::BufferPointerCallback()
{
    return GetRequiredImage()->GetBufferPointer();
}
} // namespace itk
