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
    // specified: the link's exceptions carry no source
    auto* f = proc->template filterToLink<typename NMCubeToSliceOps<TInPixel, TOutPixel, VDim>::FilterType>(
        filter, NMProcess::ErrorSource::None);

    // in this order, so that the values before a refused one are applied
    std::vector<int> mapping;
    std::vector<double> origin;
    std::vector<long long> size;
    std::vector<long long> index;
    QString refusal;
    int line = 0;
    // specified: the error line of each property carries the line number log readers know it by
    if (proc->nextStepNumbers("DimMapping", mapping, refusal, 125, line))
    {
        f->SetDimMapping(mapping);
    }
    if (proc->nextStepNumbers("InputOrigin", origin, refusal, 148, line))
    {
        f->SetInputOrigin(origin);
    }
    if (proc->nextStepNumbers("InputSize", size, refusal, 171, line))
    {
        f->SetInputSize(size);
    }
    if (proc->nextStepNumbers("InputIndex", index, refusal, 194, line))
    {
        f->SetInputIndex(index);
    }
    if (!refusal.isEmpty())
    {
        NMErrAt("NMCubeSliceToImage2DFilterWrapper_Internal", line, << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal, NMProcess::ErrorSource::None);
    }
}

#endif
