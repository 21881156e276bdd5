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

/** The filter base from an image of the pixel type T to one of U, in one to three dimensions, which
 *  the filters of the plug-ins over input and output pixel types derive from. Left alone, every
 *  plug-in over the pair compiles it again; instead libfiltersupport's unit of T compiles T's to
 *  every U once (nmFilterBases.cpp.in) and the plug-ins take them from it. */
#define NM_FILTER_BASE_CLASSES(X, T, U)                                                                     \
    X(itk::ImageToImageFilter<otb::Image<T, 1>, otb::Image<U, 1>>)                                          \
    X(itk::ImageToImageFilter<otb::Image<T, 2>, otb::Image<U, 2>>)                                          \
    X(itk::ImageToImageFilter<otb::Image<T, 3>, otb::Image<U, 3>>)

#define NM_EXTERN_FILTER_BASES_FROM_INPUT(code, U) NM_FILTER_BASE_CLASSES(NM_EXTERN_IMAGE_CLASS, NM_INPUT_PIXEL_TYPE, U)
#define NM_EXTERN_SAME_TYPE_FILTER_BASES(code, U) NM_FILTER_BASE_CLASSES(NM_EXTERN_IMAGE_CLASS, U, U)

/** The filter bases from the unit's input pixel type (NM_INPUT_PIXEL_TYPE) to every pixel type come
 *  from libfiltersupport; write it before the typed code of a unit that derives from them, after
 *  itkImageToImageFilter.h. */
#define NM_DECLARE_FILTER_BASES NM_FOR_EACH_PIXEL_TYPE(NM_EXTERN_FILTER_BASES_FROM_INPUT)

/** The same for the filter bases from every pixel type to itself. */
#define NM_DECLARE_SAME_TYPE_FILTER_BASES NM_FOR_EACH_PIXEL_TYPE(NM_EXTERN_SAME_TYPE_FILTER_BASES)

#endif
