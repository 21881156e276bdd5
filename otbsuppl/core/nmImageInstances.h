#ifndef NMIMAGEINSTANCES_H
#define NMIMAGEINSTANCES_H

#include "itkImage.h"
#include "itkImageSource.h"
#include "itkImportImageContainer.h"
#include "otbImage.h"

#include "nmPixelTypes.h"

/** The image classes of the pixel type T in one to three dimensions that every per-pixel-type
 *  unit of a plug-in over input and output pixel types uses, as X(class) each. Left alone, each
 *  of the plug-in's ten units compiles the classes of all ten output types again, a quarter to a
 *  third of its code and compile time; instead the unit of T compiles T's once
 *  (NM_DEFINE_IMAGE_CLASSES) and the others take them from it (NM_DECLARE_IMAGE_CLASSES). The
 *  two-dimensional otb::Image is left out: OTB's library holds most of them already. */
#define NM_IMAGE_CLASSES(X, T)                                                                              \
    X(itk::ImportImageContainer<itk::SizeValueType, T>)                                                     \
    X(itk::Image<T, 1>)                                                                                     \
    X(itk::Image<T, 2>)                                                                                     \
    X(itk::Image<T, 3>)                                                                                     \
    X(otb::Image<T, 1>)                                                                                     \
    X(otb::Image<T, 3>)                                                                                     \
    X(itk::ImageSource<otb::Image<T, 1>>)                                                                   \
    X(itk::ImageSource<otb::Image<T, 2>>)                                                                   \
    X(itk::ImageSource<otb::Image<T, 3>>)

#define NM_EXTERN_IMAGE_CLASS(...) extern template class __VA_ARGS__;
#define NM_EXTERN_IMAGE_CLASSES(code, T) NM_IMAGE_CLASSES(NM_EXTERN_IMAGE_CLASS, T)
#define NM_INSTANTIATE_IMAGE_CLASS(...) template class __VA_ARGS__;

/** The image classes of every pixel type come from the plug-in's unit of that type; write it
 *  before the typed code. */
#define NM_DECLARE_IMAGE_CLASSES NM_FOR_EACH_PIXEL_TYPE(NM_EXTERN_IMAGE_CLASSES)

/** Compiles the image classes of the pixel type T into this unit; write it once per plug-in and
 *  pixel type, after the typed code. */
#define NM_DEFINE_IMAGE_CLASSES(T) NM_IMAGE_CLASSES(NM_INSTANTIATE_IMAGE_CLASS, T)

#endif
