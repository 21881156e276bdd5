#ifndef NMVTKSLICELAYER_H
#define NMVTKSLICELAYER_H

class vtkImageData;

/*! \brief What an image slice mapper asks of the raster layer it draws for before each
 *  render: choose the visible region and level, then put the legend's values (or the RGB
 *  composite) into the image about to be drawn. The image layer implements it, so that the
 *  VTK extensions do not depend on the desktop program.
 */
class NMVtkSliceLayer
{
public:
    virtual ~NMVtkSliceLayer() = default;

    virtual void mapExtentChanged() = 0;
    virtual void setScalars(vtkImageData* img) = 0;
    virtual void mapRGBImageScalars(vtkImageData* img) = 0;
    /*! Whether the layer's legend is the RGB composite (legend type NM_LEGEND_RGB). */
    virtual bool isRGBLegend() const = 0;
};

#endif
