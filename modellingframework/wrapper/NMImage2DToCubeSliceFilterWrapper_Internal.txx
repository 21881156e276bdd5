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
    // specified: the link's exceptions carry no source
    auto* f = proc->template filterToLink<typename NMSliceToCubeOps<TInPixel, TOutPixel, VDim>::FilterType>(
        filter, NMProcess::ErrorSource::None);

    // in this order, so that the values before a refused one are applied
    std::vector<int> mapping;
    std::vector<double> origin;
    std::vector<double> spacing;
    std::vector<long long> size;
    std::vector<long long> index;
    QString refusal;
    int line = 0;
    // specified: the error line of each property carries the line number log readers know it by
    if (proc->nextStepNumbers("DimMapping", mapping, refusal, 125, line))
    {
        f->SetDimMapping(mapping);
    }
    if (proc->nextStepNumbers("OutputOrigin", origin, refusal, 148, line))
    {
        f->SetOutputOrigin(origin);
    }
    if (proc->nextStepNumbers("OutputSpacing", spacing, refusal, 171, line))
    {
        f->SetOutputSpacing(spacing);
    }
    if (proc->nextStepNumbers("OutputSize", size, refusal, 194, line))
    {
        f->SetOutputSize(size);
    }
    if (proc->nextStepNumbers("OutputIndex", index, refusal, 217, line))
    {
        f->SetOutputIndex(index);
    }
    if (!refusal.isEmpty())
    {
        NMErrAt("NMImage2DToCubeSliceFilterWrapper_Internal", line, << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal, NMProcess::ErrorSource::None);
    }
}

#endif
