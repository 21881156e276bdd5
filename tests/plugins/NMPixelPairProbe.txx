#ifndef NMPIXELPAIRPROBE_TXX
#define NMPIXELPAIRPROBE_TXX

#include "NMPixelPairProbe.h"

#include "NMPixelTypeNames.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
std::string NMPixelPairProbe<TInPixel, TOutPixel, VDim>::describe()
{
    return std::string(NMPixelTypeName<TInPixel>::name) + "/" + NMPixelTypeName<TOutPixel>::name + "/"
           + std::to_string(VDim);
}

#endif
