#include "NMItk2VtkConnector_Internal.h"

#include "NMVTKImageExport.h"
#include "NMVTKImageExport.txx"
#include "NMVtkImageImport.h"
#include "itkRGBPixel.h"
#include "otbImage.h"

namespace
{
template <class TImage>
bool connectImage(itk::SmartPointer<itk::NMVTKImageExportBase>& exporter, NMVtkImageImport* importer,
                  itk::DataObject* img)
{
    typename itk::NMVTKImageExport<TImage>::Pointer exp = itk::NMVTKImageExport<TImage>::New();
    // a data object of another type leaves the exporter without input: its callbacks then
    // report "Need to set an input" through the importer
    exp->SetInput(dynamic_cast<TImage*>(img));
    NMWireImporter(exp, importer);
    exporter = exp.GetPointer();
    return true;
}

template <class TImage>
bool rebindImage(itk::NMVTKImageExportBase* exporter, itk::DataObject* img)
{
    auto* exp = dynamic_cast<itk::NMVTKImageExport<TImage>*>(exporter);
    auto* image = dynamic_cast<TImage*>(img);
    if (exp == nullptr || image == nullptr)
    {
        return false;
    }
    exp->SetInput(image);
    return true;
}
}

template <class PixelType, unsigned int ImageDimension>
bool PipelineConnector<PixelType, ImageDimension>::connectPipeline(
    itk::SmartPointer<itk::NMVTKImageExportBase>& exporter, vtkSmartPointer<NMVtkImageImport>& importer,
    itk::SmartPointer<itk::DataObject>& img, unsigned int numBands)
{
    typedef otb::Image<PixelType, ImageDimension> ScalarImage;
    typedef otb::Image<itk::RGBPixel<PixelType>, ImageDimension> RGBImage;
    switch (numBands)
    {
    case 1: return connectImage<ScalarImage>(exporter, importer, img);
    case 3: return connectImage<RGBImage>(exporter, importer, img);
    default: return false;
    }
}

template <class PixelType, unsigned int ImageDimension>
bool PipelineConnector<PixelType, ImageDimension>::rebind(itk::NMVTKImageExportBase* exporter, itk::DataObject* img,
                                                         unsigned int numBands)
{
    typedef otb::Image<PixelType, ImageDimension> ScalarImage;
    typedef otb::Image<itk::RGBPixel<PixelType>, ImageDimension> RGBImage;
    switch (numBands)
    {
    case 1: return rebindImage<ScalarImage>(exporter, img);
    case 3: return rebindImage<RGBImage>(exporter, img);
    default: return false;
    }
}
