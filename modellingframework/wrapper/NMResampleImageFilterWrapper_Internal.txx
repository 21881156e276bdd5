#ifndef NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_TXX
#define NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_TXX

#include "NMResampleImageFilterWrapper_Internal.h"

#include <string>
#include <vector>

#include "otbImage.h"
#include "nmTypedFilterOps.h"
#include "otbNMGridResampleImageFilter.txx"

#include "NMResampleImageFilterWrapper.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMResampleFilter = otb::NMGridResampleImageFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>, double>;

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMResampleOps = NMTypedFilterOps<NMResampleFilter<TInPixel, TOutPixel, VDim>>;

NM_DEFINE_TYPED_FILTER_OPERATIONS(NMResampleImageFilterWrapper_Internal, NMResampleOps)

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMResampleImageFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMResampleImageFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    typedef NMResampleFilter<TInPixel, TOutPixel, VDim> FilterType;
    auto* f = proc->template filterToLink<FilterType>(filter);

    std::string method;
    if (proc->stepMethod(method))
    {
        f->SetInterpolationMethod(method);
    }
    double pixelValue = 0;
    if (proc->stepDefaultPixelValue(pixelValue))
    {
        // clamped to the output type rather than wrapped round
        f->SetDefaultPixelValue(f->CastPixelWithBoundsChecking(pixelValue));
    }
    std::vector<double> values;
    if (proc->stepCoordinates("OutputSpacing", VDim, values))
    {
        typename FilterType::SpacingType spacing;
        std::copy(values.begin(), values.end(), spacing.Begin());
        f->SetOutputSpacing(spacing);
    }
    if (proc->stepCoordinates("OutputOrigin", VDim, values))
    {
        typename FilterType::PointType origin;
        std::copy(values.begin(), values.end(), origin.Begin());
        f->SetOutputOrigin(origin);
    }
    std::vector<long> size;
    if (proc->stepSize(VDim, size))
    {
        typename FilterType::SizeType outputSize;
        for (unsigned int d = 0; d < VDim; ++d)
        {
            outputSize[d] = static_cast<itk::SizeValueType>(size[d]);
        }
        f->SetOutputSize(outputSize);
    }
}

#endif
