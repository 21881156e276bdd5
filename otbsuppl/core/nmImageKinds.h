#ifndef NMIMAGEKINDS_H
#define NMIMAGEKINDS_H

#include "itkRGBPixel.h"
#include "nmPixelTypes.h"
#include "otbImage.h"
#include "otbVectorImage.h"

/** The image class of a pixel type, dimension and image kind; for typed translation units only,
 *  since it brings in the image headers. */
template <class TPixel, unsigned int VDim, NMImageKind VKind>
struct NMImageOfKind
{
    using Type = otb::VectorImage<TPixel, VDim>;
};

template <class TPixel, unsigned int VDim>
struct NMImageOfKind<TPixel, VDim, NM_SCALAR_IMAGE>
{
    using Type = otb::Image<TPixel, VDim>;
};

template <class TPixel, unsigned int VDim>
struct NMImageOfKind<TPixel, VDim, NM_RGB_IMAGE>
{
    using Type = otb::Image<itk::RGBPixel<TPixel>, VDim>;
};

/** Calls func(NMTypeTag<Image>()) with the image class that the band count and the RGB flag
 *  select (NMImageKindOf). */
template <class TPixel, unsigned int VDim, class TFunc>
void NMDispatchImageKind(unsigned int numBands, bool isRGB, TFunc&& func)
{
    switch (NMImageKindOf(numBands, isRGB))
    {
    case NM_SCALAR_IMAGE: func(NMTypeTag<typename NMImageOfKind<TPixel, VDim, NM_SCALAR_IMAGE>::Type>()); break;
    case NM_RGB_IMAGE: func(NMTypeTag<typename NMImageOfKind<TPixel, VDim, NM_RGB_IMAGE>::Type>()); break;
    case NM_VECTOR_IMAGE: func(NMTypeTag<typename NMImageOfKind<TPixel, VDim, NM_VECTOR_IMAGE>::Type>()); break;
    }
}

#endif
