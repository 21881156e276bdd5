#ifndef NMITKCASTIMAGEFILTERWRAPPER_INTERNAL_TXX
#define NMITKCASTIMAGEFILTERWRAPPER_INTERNAL_TXX

#include "NMItkCastImageFilterWrapper_Internal.h"

#include "nmPixelTypes.h"
#include "nmTypedFilterOps.h"
#include "otbImage.h"
#include "otbNMCastImageFilter.h"

#include "NMProcess.txx"
#include "NMItkCastImageFilterWrapper.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMCastOps = NMTypedFilterOps<otb::NMCastImageFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>>;

NM_DEFINE_TYPED_FILTER_OPERATIONS(NMItkCastImageFilterWrapper_Internal, NMCastOps)

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMItkCastImageFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMItkCastImageFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    // the conversion is the instance's; the step only records it
    proc->template filterToLink<typename NMCastOps<TInPixel, TOutPixel, VDim>::FilterType>(filter);
    proc->addRunTimeParaProvN(
        QStringLiteral("nm:InputComponentType=\"%1\"").arg(proc->componentTypeText(proc->getInputComponentType())));
    proc->addRunTimeParaProvN(
        QStringLiteral("nm:OutputComponentType=\"%1\"").arg(proc->componentTypeText(proc->getOutputComponentType())));
}

#endif
