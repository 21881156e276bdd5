#ifndef NMPIXELTYPENAMES_H
#define NMPIXELTYPENAMES_H

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <typeinfo>

#include "NMItkDataObjectWrapper.h"
#include "nmPixelTypes.h"

/** The C++ spelling of a pixel type, to compare what a dispatch chose with what a test expects. */
template <class T>
struct NMPixelTypeName;

#define NM_TEST_PIXEL_NAME(T)                                                                                \
    template <>                                                                                              \
    struct NMPixelTypeName<T>                                                                                \
    {                                                                                                        \
        static constexpr const char* name = #T;                                                              \
    };
NM_TEST_PIXEL_NAME(unsigned char)
NM_TEST_PIXEL_NAME(char)
NM_TEST_PIXEL_NAME(unsigned short)
NM_TEST_PIXEL_NAME(short)
NM_TEST_PIXEL_NAME(unsigned int)
NM_TEST_PIXEL_NAME(int)
NM_TEST_PIXEL_NAME(unsigned long)
NM_TEST_PIXEL_NAME(long)
NM_TEST_PIXEL_NAME(float)
NM_TEST_PIXEL_NAME(double)
#undef NM_TEST_PIXEL_NAME

/** The C++ name of a type as the compiler spells it (the class of a filter a process made). */
inline std::string NMDemangledName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), std::free);
    return status == 0 ? name.get() : type.name();
}

/** The C++ name of the pixel type of an IO code. */
inline std::string NMPixelNameOfCode(int code)
{
    std::string name;
    NMDispatchPixel(static_cast<otb::ImageIOBase::IOComponentType>(code),
                    [&](auto pixel) { name = NMPixelTypeName<typename decltype(pixel)::Type>::name; });
    return name;
}

/** The component type users speak for the IO code \a code (1 to 10). */
inline NMItkDataObjectWrapper::NMComponentType NMUserTypeOfCode(int code)
{
    return NMItkDataObjectWrapper::mapItkToNMComponentType(static_cast<otb::ImageIOBase::IOComponentType>(code));
}

#endif
