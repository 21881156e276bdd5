#ifndef NMPIXELPAIRCASES_H
#define NMPIXELPAIRCASES_H

#include <set>
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "NMItkDataObjectWrapper.h"
#include "NMPixelTypeNames.h"

/** Checks, for a process over an input pixel type, an output pixel type and a dimension
 *  count, that each of the 300 cases makes its own filter, of the class that \a filterName
 *  spells for the pixel type names and the dimension count. */
template <class TWrapper, class TFilterName>
void NMExpectAFilterPerPixelTypePair(TFilterName&& filterName)
{
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                TWrapper w;
                w.setInputNMComponentType(NMUserTypeOfCode(in));
                w.setOutputNMComponentType(NMUserTypeOfCode(out));
                w.setOutputNumDimensions(dims);
                w.instantiateObject();
                ASSERT_TRUE(w.isInitialised());
                ASSERT_NE(w.getInternalProc(), nullptr);
                const std::string name = NMDemangledName(typeid(*w.getInternalProc()));
                EXPECT_EQ(name, filterName(NMPixelNameOfCode(in), NMPixelNameOfCode(out), dims));
                made.insert(name);
            }
        }
    }
    EXPECT_EQ(made.size(), 300u);
}

/** Types and dimension counts for which such a process has no filter. */
struct NMPixelPairOutsideCase
{
    const char* label;
    NMItkDataObjectWrapper::NMComponentType in;
    NMItkDataObjectWrapper::NMComponentType out;
    unsigned int dims;
};

inline auto NMPixelPairOutsideCases()
{
    return ::testing::Values(
        NMPixelPairOutsideCase{"NoInputType", NMItkDataObjectWrapper::NM_UNKNOWN, NMItkDataObjectWrapper::NM_FLOAT, 2},
        NMPixelPairOutsideCase{"NoOutputType", NMItkDataObjectWrapper::NM_UCHAR, NMItkDataObjectWrapper::NM_UNKNOWN, 2},
        NMPixelPairOutsideCase{"StringInput", NMItkDataObjectWrapper::NM_STRING, NMItkDataObjectWrapper::NM_FLOAT, 2},
        NMPixelPairOutsideCase{"FourDimensions", NMItkDataObjectWrapper::NM_FLOAT, NMItkDataObjectWrapper::NM_FLOAT, 4},
        NMPixelPairOutsideCase{"NoDimension", NMItkDataObjectWrapper::NM_INT, NMItkDataObjectWrapper::NM_UCHAR, 0});
}

inline std::string NMPixelPairOutsideName(const ::testing::TestParamInfo<NMPixelPairOutsideCase>& info)
{
    return info.param.label;
}

#endif
