#ifndef NMITK2VTKCONNECTOR_INTERNAL_H
#define NMITK2VTKCONNECTOR_INTERNAL_H

#include "itkDataObject.h"
#include "itkNMVTKImageExportBase.h"
#include "vtkSmartPointer.h"

class NMVtkImageImport;

/*! \brief The bridge's typed work for one pixel component type and dimension: the exporter
 *  of otb::Image<P, D> (one band) or otb::Image<itk::RGBPixel<P>, D> (three bands).
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from NMItk2VtkConnector_Internal.cpp.in.
 */
template <class PixelType, unsigned int ImageDimension>
class PipelineConnector
{
public:
    /*! Puts a new exporter of \a img into \a exporter and wires \a importer to it; returns
     *  false, wiring nothing, for a band count other than 1 or 3. */
    static bool connectPipeline(itk::SmartPointer<itk::NMVTKImageExportBase>& exporter,
                                vtkSmartPointer<NMVtkImageImport>& importer, itk::SmartPointer<itk::DataObject>& img,
                                unsigned int numBands);

    /*! Sets \a img as the input of \a exporter; false, changing nothing, unless the exporter
     *  is of the type that \a numBands names and \a img an image of that type. */
    static bool rebind(itk::NMVTKImageExportBase* exporter, itk::DataObject* img, unsigned int numBands);
};

/*! Gives \a importer the exporter's callback user data and its eleven callbacks. */
void NMWireImporter(itk::NMVTKImageExportBase* exporter, NMVtkImageImport* importer);

#endif
