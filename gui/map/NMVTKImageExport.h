#ifndef NMVTKIMAGEEXPORT_H
#define NMVTKIMAGEEXPORT_H

#include <string>

#include "itkNMVTKImageExportBase.h"

namespace itk
{
/** \brief Exports an image of scalar or RGB pixels to a VTK importer: extents, spacing,
 *  origin, scalar type, component count and the pixel buffer, with VTK's update extent as
 *  the image's requested region.
 *
 * The spacing carries the sign of the direction's diagonal (an image stored north up gets a
 * negative y spacing); axes beyond the image's dimension are 0..0 with spacing 1 and origin 0.
 * The callbacks return pointers into the exporter's own arrays, overwritten by the next call.
 */
template <class TInputImage>
class NMVTKImageExport : public NMVTKImageExportBase
{
public:
    typedef NMVTKImageExport Self;
    typedef NMVTKImageExportBase Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMVTKImageExport, NMVTKImageExportBase);

    typedef TInputImage InputImageType;
    itkStaticConstMacro(InputImageDimension, unsigned int, TInputImage::ImageDimension);

    void SetInput(const InputImageType* input);
    InputImageType* GetInput();

protected:
    NMVTKImageExport() = default;
    ~NMVTKImageExport() override = default;

    int* WholeExtentCallback() override;
    double* SpacingCallback() override;
    double* OriginCallback() override;
    const char* ScalarTypeCallback() override;
    int NumberOfComponentsCallback() override;
    void PropagateUpdateExtentCallback(int* extent) override;
    int* DataExtentCallback() override;
    void* BufferPointerCallback() override;

private:
    NMVTKImageExport(const Self&) = delete;
    void operator=(const Self&) = delete;

    InputImageType* GetRequiredImage();
    /** The extent of \a region, 0..0 on the axes beyond the image's dimension. */
    int* ExtentOf(const typename InputImageType::RegionType& region, int extent[6]);

    std::string m_ScalarTypeName;
    int m_WholeExtent[6] = {0, 0, 0, 0, 0, 0};
    int m_DataExtent[6] = {0, 0, 0, 0, 0, 0};
    double m_DataSpacing[3] = {1, 1, 1};
    double m_DataOrigin[3] = {0, 0, 0};
};
} // namespace itk

#endif
