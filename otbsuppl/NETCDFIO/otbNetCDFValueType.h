#ifndef otbNetCDFValueType_h
#define otbNetCDFValueType_h

#include "nmPixelTypes.h"

namespace otb
{
namespace internal
{

/** The C type of the netcdf-cxx4 overload that reads and writes values of pixel type T: plain
 *  char would go through the text overload, and the 64-bit integers take the long long ones. */
template <class T>
struct NetCDFValue
{
    typedef T Type;
};
template <>
struct NetCDFValue<char>
{
    typedef signed char Type;
};
template <>
struct NetCDFValue<unsigned long>
{
    typedef unsigned long long Type;
};
template <>
struct NetCDFValue<long>
{
    typedef long long Type;
};

static_assert(sizeof(unsigned long) == sizeof(unsigned long long) && sizeof(long) == sizeof(long long),
              "ULONG and LONG pixels are stored as 64-bit NetCDF integers");

/** Calls \a f with NMTypeTag<NetCDFValue<T>::Type> for the pixel type T of \a type; false for a
 *  component type without one. */
template <class F>
bool withNetCDFValueType(ImageIOBase::IOComponentType type, F&& f)
{
    return NMDispatchPixel(type, [&](auto pixel) {
        f(NMTypeTag<typename NetCDFValue<typename decltype(pixel)::Type>::Type>());
    });
}

} // namespace internal
} // namespace otb

#endif
