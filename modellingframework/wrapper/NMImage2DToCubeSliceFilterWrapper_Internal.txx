#ifndef NMIMAGE2DTOCUBESLICEFILTERWRAPPER_INTERNAL_TXX
#define NMIMAGE2DTOCUBESLICEFILTERWRAPPER_INTERNAL_TXX

#include "NMImage2DToCubeSliceFilterWrapper_Internal.h"

#include <vector>

#include "nmlog.h"
#include "nmPixelTypes.h"
#include "nmTypedFilterOps.h"
#include "otbImage.h"
#include "otbImage2DToCubeSliceFilter.txx"

#include "NMProcess.txx"
#include "NMImage2DToCubeSliceFilterWrapper.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMSliceToCubeOps =
    NMTypedFilterOps<otb::Image2DToCubeSliceFilter<otb::Image<TInPixel, 2>, otb::Image<TOutPixel, VDim>>>;

NM_DEFINE_TYPED_FILTER_OPERATIONS(NMImage2DToCubeSliceFilterWrapper_Internal, NMSliceToCubeOps)

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMImage2DToCubeSliceFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMImage2DToCubeSliceFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<typename NMSliceToCubeOps<TInPixel, TOutPixel, VDim>::FilterType>(filter);

    // in this order, so that the values before a refused one are applied
    std::vector<int> mapping;
    std::vector<double> origin;
    std::vector<double> spacing;
    std::vector<long long> size;
    std::vector<long long> index;
    QString refusal;
    if (proc->stepNumbers("DimMapping", mapping, refusal))
    {
        f->SetDimMapping(mapping);
    }
    if (refusal.isEmpty() && proc->stepNumbers("OutputOrigin", origin, refusal))
    {
        f->SetOutputOrigin(origin);
    }
    if (refusal.isEmpty() && proc->stepNumbers("OutputSpacing", spacing, refusal))
    {
        f->SetOutputSpacing(spacing);
    }
    if (refusal.isEmpty() && proc->stepNumbers("OutputSize", size, refusal))
    {
        f->SetOutputSize(size);
    }
    if (refusal.isEmpty() && proc->stepNumbers("OutputIndex", index, refusal))
    {
        f->SetOutputIndex(index);
    }
    if (!refusal.isEmpty())
    {
        NMErr("NMImage2DToCubeSliceFilterWrapper_Internal", << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal);
    }
}

#endif
