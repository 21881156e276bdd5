#ifndef NMCUBESLICETOIMAGE2DFILTERWRAPPER_INTERNAL_TXX
#define NMCUBESLICETOIMAGE2DFILTERWRAPPER_INTERNAL_TXX

#include "NMCubeSliceToImage2DFilterWrapper_Internal.h"

#include <vector>

#include "nmlog.h"
#include "nmPixelTypes.h"
#include "nmTypedFilterOps.h"
#include "otbImage.h"
#include "otbCubeSliceToImage2DFilter.txx"

#include "NMProcess.txx"
#include "NMCubeSliceToImage2DFilterWrapper.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMCubeToSliceOps =
    NMTypedFilterOps<otb::CubeSliceToImage2DFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, 2>>>;

NM_DEFINE_TYPED_FILTER_OPERATIONS(NMCubeSliceToImage2DFilterWrapper_Internal, NMCubeToSliceOps)

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMCubeSliceToImage2DFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMCubeSliceToImage2DFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<typename NMCubeToSliceOps<TInPixel, TOutPixel, VDim>::FilterType>(filter);

    // in this order, so that the values before a refused one are applied
    std::vector<int> mapping;
    std::vector<double> origin;
    std::vector<long long> size;
    std::vector<long long> index;
    QString refusal;
    if (proc->stepNumbers("DimMapping", mapping, refusal))
    {
        f->SetDimMapping(mapping);
    }
    if (refusal.isEmpty() && proc->stepNumbers("InputOrigin", origin, refusal))
    {
        f->SetInputOrigin(origin);
    }
    if (refusal.isEmpty() && proc->stepNumbers("InputSize", size, refusal))
    {
        f->SetInputSize(size);
    }
    if (refusal.isEmpty() && proc->stepNumbers("InputIndex", index, refusal))
    {
        f->SetInputIndex(index);
    }
    if (!refusal.isEmpty())
    {
        NMErr("NMCubeSliceToImage2DFilterWrapper_Internal", << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal);
    }
}

#endif
