#ifndef NMPIXELTYPES_H
#define NMPIXELTYPES_H

#include <type_traits>

#include "itkImageIOBase.h"
#include "otbImageIOBase.h"

/** The pixel types typed code is made for, as X(image IO component code, C++ type); every
 *  dispatch and every per-pixel-type translation unit expands this one list (the build reads
 *  the codes from it: cmake/ORVANEPixelTypes.cmake). */
#define NM_FOR_EACH_PIXEL_TYPE(X)                                                                            \
    X(otb::ImageIOBase::UCHAR, unsigned char)                                                                \
    X(otb::ImageIOBase::CHAR, char)                                                                          \
    X(otb::ImageIOBase::USHORT, unsigned short)                                                              \
    X(otb::ImageIOBase::SHORT, short)                                                                        \
    X(otb::ImageIOBase::UINT, unsigned int)                                                                  \
    X(otb::ImageIOBase::INT, int)                                                                            \
    X(otb::ImageIOBase::ULONG, unsigned long)                                                                \
    X(otb::ImageIOBase::LONG, long)                                                                          \
    X(otb::ImageIOBase::FLOAT, float)                                                                        \
    X(otb::ImageIOBase::DOUBLE, double)

// Model files and processes store otb's codes; itk's numbering differs from 9 on, so the two
// enums must never be exchanged through their integers.
static_assert(otb::ImageIOBase::FLOAT == 9 && otb::ImageIOBase::DOUBLE == 10, "otb codes of float and double");
static_assert(itk::ImageIOBase::ULONGLONG == 9 && itk::ImageIOBase::LONGLONG == 10 && itk::ImageIOBase::FLOAT == 11,
              "itk codes differ from otb's from 9 on");
static_assert(sizeof(unsigned long) == 8 && sizeof(long) == 8, "ULONG and LONG are the 64-bit codes");

// Each entry pairs its code with the type ITK maps to the same code (ITK's float and double being two higher).
#define NM_CHECK_PIXEL_TYPE(code, T)                                                                         \
    static_assert(int(itk::ImageIOBase::MapPixelType<T>::CType) ==                                            \
                      int(code) + (std::is_floating_point<T>::value ? 2 : 0),                                \
                  "pixel type of " #code);
NM_FOR_EACH_PIXEL_TYPE(NM_CHECK_PIXEL_TYPE)
#undef NM_CHECK_PIXEL_TYPE

/** The pixel type of an image IO component code; the per-pixel-type translation units generated
 *  by orvane_add_pixel_type_sources (cmake/ORVANEPixelTypes.cmake) select theirs by code. */
template <otb::ImageIOBase::IOComponentType VCode>
struct NMPixelTypeOf;
#define NM_PIXEL_TYPE_OF(code, T)                                                                            \
    template <>                                                                                              \
    struct NMPixelTypeOf<code>                                                                               \
    {                                                                                                        \
        using Type = T;                                                                                      \
    };
NM_FOR_EACH_PIXEL_TYPE(NM_PIXEL_TYPE_OF)
#undef NM_PIXEL_TYPE_OF

/** A type passed as a value, so that a generic lambda receives the type chosen at run time. */
template <class T>
struct NMTypeTag
{
    using Type = T;
};

/** The image class that a band count and the RGB flag select (nmImageKinds.h names them). */
enum NMImageKind
{
    NM_SCALAR_IMAGE,
    NM_RGB_IMAGE,
    NM_VECTOR_IMAGE
};

/** One band is a scalar image, three bands with the RGB flag an RGB image, any other count
 *  (0 included) a vector image. */
inline NMImageKind NMImageKindOf(unsigned int numBands, bool isRGB)
{
    if (numBands == 1)
    {
        return NM_SCALAR_IMAGE;
    }
    return numBands == 3 && isRGB ? NM_RGB_IMAGE : NM_VECTOR_IMAGE;
}

/** Calls func(NMTypeTag<T>()) for the pixel type T of the IO component code and returns true;
 *  any other code calls nothing and returns false. */
template <class TFunc>
bool NMDispatchPixel(otb::ImageIOBase::IOComponentType type, TFunc&& func)
{
#define NM_DISPATCH_CASE(code, T)                                                                            \
    case code: func(NMTypeTag<T>()); return true;
    switch (type)
    {
        NM_FOR_EACH_PIXEL_TYPE(NM_DISPATCH_CASE)
    default: return false;
    }
#undef NM_DISPATCH_CASE
}

/** Calls func(std::integral_constant<unsigned int, D>()) for the dimension D (1 to 3) and returns
 *  true; any other dimension calls nothing and returns false. */
template <class TFunc>
bool NMDispatchDimension(unsigned int numDims, TFunc&& func)
{
    switch (numDims)
    {
    case 1: func(std::integral_constant<unsigned int, 1>()); return true;
    case 2: func(std::integral_constant<unsigned int, 2>()); return true;
    case 3: func(std::integral_constant<unsigned int, 3>()); return true;
    default: return false;
    }
}

/** Calls func(NMTypeTag<TTyped<T, D>>()) for the pixel type T of the IO component code and the
 *  dimension D (1 to 3) and returns true; any other code or dimension calls nothing and returns
 *  false. TTyped's static functions are defined and instantiated in per-pixel-type translation
 *  units, so the dispatching unit compiles only 30 calls. */
template <template <class, unsigned int> class TTyped, class TFunc>
bool NMDispatchPixelType(otb::ImageIOBase::IOComponentType type, unsigned int numDims, TFunc&& func)
{
    bool done = false;
    NMDispatchPixel(type, [&](auto pixel) {
        done = NMDispatchDimension(numDims, [&](auto dim) {
            func(NMTypeTag<TTyped<typename decltype(pixel)::Type, decltype(dim)::value>>());
        });
    });
    return done;
}

/** The same for templates over an input pixel type, an output pixel type and the dimension:
 *  func(NMTypeTag<TTyped<TIn, TOut, D>>()), 300 cases; the instances live in units generated
 *  per input pixel type (NM_INSTANTIATE_OUTPUT_TYPE). */
template <template <class, class, unsigned int> class TTyped, class TFunc>
bool NMDispatchPixelTypePair(otb::ImageIOBase::IOComponentType inType, otb::ImageIOBase::IOComponentType outType,
                             unsigned int numDims, TFunc&& func)
{
    bool done = false;
    NMDispatchPixel(inType, [&](auto inPixel) {
        NMDispatchPixel(outType, [&](auto outPixel) {
            done = NMDispatchDimension(numDims, [&](auto dim) {
                func(NMTypeTag<TTyped<typename decltype(inPixel)::Type, typename decltype(outPixel)::Type,
                                      decltype(dim)::value>>());
            });
        });
    });
    return done;
}

/** Expanded by NM_FOR_EACH_PIXEL_TYPE in a unit generated per input pixel type: the explicit
 *  instances NM_TYPED_CLASS<NM_INPUT_PIXEL_TYPE, T, 1 to 3> for every output pixel type T; the
 *  unit defines both names before the expansion. */
#define NM_INSTANTIATE_OUTPUT_TYPE(code, T)                                                                  \
    template class NM_TYPED_CLASS<NM_INPUT_PIXEL_TYPE, T, 1>;                                                \
    template class NM_TYPED_CLASS<NM_INPUT_PIXEL_TYPE, T, 2>;                                                \
    template class NM_TYPED_CLASS<NM_INPUT_PIXEL_TYPE, T, 3>;

#endif
