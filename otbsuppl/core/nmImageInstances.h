#ifndef NMIMAGEINSTANCES_H
#define NMIMAGEINSTANCES_H

#include "itkImage.h"
#include "itkImageConstIteratorWithIndex.h"
#include "itkImageRegionConstIterator.h"
#include "itkImageScanlineConstIterator.h"
#include "itkImageSliceConstIteratorWithIndex.h"
#include "itkImageSource.h"
#include "itkImportImageContainer.h"
#include "itkMatrix.h"
#include "otbImage.h"

#include "nmPixelTypes.h"

/** The image classes of the pixel type T in one to three dimensions that every per-pixel-type
 *  unit of a plug-in over input and output pixel types uses, and the members of their iterators
 *  that run once per region or line, as X(explicit instantiation) each. Left alone, each of the
 *  plug-in's ten units compiles them for all ten output types again, a quarter to a third of its
 *  code and compile time; instead the unit of T compiles T's once (NM_DEFINE_IMAGE_CLASSES) and
 *  the others take them from it (NM_DECLARE_IMAGE_CLASSES). The two-dimensional otb::Image is
 *  left out: OTB's library holds most of them already. The iterators are named member by member:
 *  declared for a whole class, GCC would no longer inline the members a loop calls per pixel
 *  (operator++ of the iterators with index). */
#define NM_IMAGE_CLASSES(X, T)                                                                              \
    X(class itk::ImportImageContainer<itk::SizeValueType, T>)                                               \
    X(class itk::Image<T, 1>)                                                                               \
    X(class itk::Image<T, 2>)                                                                               \
    X(class itk::Image<T, 3>)                                                                               \
    X(class otb::Image<T, 1>)                                                                               \
    X(class otb::Image<T, 3>)                                                                               \
    X(class itk::ImageSource<otb::Image<T, 1>>)                                                             \
    X(class itk::ImageSource<otb::Image<T, 2>>)                                                             \
    X(class itk::ImageSource<otb::Image<T, 3>>)                                                             \
    NM_IMAGE_MEMBERS(X, T, 1)                                                                               \
    NM_IMAGE_MEMBERS(X, T, 2)                                                                               \
    NM_IMAGE_MEMBERS(X, T, 3)

#define NM_IMAGE_MEMBERS(X, T, D)                                                                           \
    X(itk::ImageConstIteratorWithIndex<otb::Image<T, D>>::ImageConstIteratorWithIndex(                      \
        const otb::Image<T, D>*, const itk::ImageRegion<D>&))                                               \
    X(void itk::ImageConstIterator<otb::Image<T, D>>::SetRegion(const itk::ImageRegion<D>&))                \
    X(void itk::ImageConstIterator<otb::Image<T, D>>::SetIndex(const itk::Index<D>&))                       \
    X(void itk::ImageRegionConstIterator<otb::Image<T, D>>::Increment())                                    \
    X(void itk::ImageRegionConstIterator<otb::Image<T, D>>::SetIndex(const itk::Index<D>&))                 \
    X(void itk::ImageScanlineConstIterator<otb::Image<T, D>>::Increment())                                  \
    X(void itk::ImageScanlineConstIterator<otb::Image<T, D>>::SetIndex(const itk::Index<D>&))               \
    X(void itk::ImageSliceConstIteratorWithIndex<otb::Image<T, D>>::SetFirstDirection(unsigned int))        \
    X(void itk::ImageSliceConstIteratorWithIndex<otb::Image<T, D>>::SetSecondDirection(unsigned int))       \
    X(void otb::internal::SetSignedSpacing(otb::Image<T, D>*, itk::Vector<double, D>))

/** The classes of one to three dimensions whatever the pixel type, which each unit of a plug-in
 *  over pixel types would otherwise compile again. */
#define NM_DIMENSION_CLASSES(X)                                                                             \
    X(class itk::ImageBase<1>)                                                                              \
    X(class itk::ImageBase<2>)                                                                              \
    X(class itk::ImageBase<3>)                                                                              \
    X(void itk::ImageRegion<1>::PrintSelf(std::ostream&, itk::Indent) const)                                \
    X(void itk::ImageRegion<2>::PrintSelf(std::ostream&, itk::Indent) const)                                \
    X(void itk::ImageRegion<3>::PrintSelf(std::ostream&, itk::Indent) const)                                \
    X(vnl_matrix_fixed<double, 1, 1> itk::Matrix<double, 1, 1>::GetInverse() const)                         \
    X(vnl_matrix_fixed<double, 2, 2> itk::Matrix<double, 2, 2>::GetInverse() const)                         \
    X(vnl_matrix_fixed<double, 3, 3> itk::Matrix<double, 3, 3>::GetInverse() const)

#define NM_EXTERN_INSTANCE(...) extern template __VA_ARGS__;
#define NM_INSTANTIATE(...) template __VA_ARGS__;
#define NM_EXTERN_IMAGE_CLASSES(code, T) NM_IMAGE_CLASSES(NM_EXTERN_INSTANCE, T)

/** The classes of one to three dimensions come from the plug-in's unit of the list's first pixel
 *  type; write it before the typed code of a plug-in whose units each compile one pixel type. */
#define NM_DECLARE_DIMENSION_CLASSES NM_DIMENSION_CLASSES(NM_EXTERN_INSTANCE)

/** Compiles the classes of one to three dimensions into this unit when \a first is 1: write it after
 *  the typed code with orvane_add_pixel_type_sources's @NM_PIXEL_TYPE_IS_FIRST@, which is 1 in the
 *  unit of the list's first pixel type and 0 in the others. */
#define NM_DEFINE_DIMENSION_CLASSES(first) NM_DEFINE_DIMENSION_CLASSES_##first
#define NM_DEFINE_DIMENSION_CLASSES_1 NM_DIMENSION_CLASSES(NM_INSTANTIATE)
#define NM_DEFINE_DIMENSION_CLASSES_0

/** The image classes of every pixel type come from the plug-in's unit of that type; write it
 *  before the typed code of a plug-in over input and output pixel types. */
#define NM_DECLARE_IMAGE_CLASSES                                                                            \
    NM_FOR_EACH_PIXEL_TYPE(NM_EXTERN_IMAGE_CLASSES)                                                         \
    NM_DECLARE_DIMENSION_CLASSES

/** Compiles the image classes of the pixel type T into this unit, and those of the dimensions as
 *  NM_DEFINE_DIMENSION_CLASSES(first) does; write it once per plug-in and pixel type, after the
 *  typed code. */
#define NM_DEFINE_IMAGE_CLASSES(T, first) NM_IMAGE_CLASSES(NM_INSTANTIATE, T) NM_DEFINE_DIMENSION_CLASSES(first)

#endif
