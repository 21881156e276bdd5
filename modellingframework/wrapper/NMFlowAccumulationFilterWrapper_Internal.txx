#ifndef NMFLOWACCUMULATIONFILTERWRAPPER_INTERNAL_TXX
#define NMFLOWACCUMULATIONFILTERWRAPPER_INTERNAL_TXX

#include "NMFlowAccumulationFilterWrapper_Internal.h"

#include "NMFlowAccumulationFilterWrapper.h"
#include "NMTableFilterTyped.txx"
#include "nmValueConversion.h"
#include "otbFlowAccumulationFilter.txx"

template <class TPixel, unsigned int VDim>
using NMFlowAccFilter = otb::FlowAccumulationFilter<otb::Image<TPixel, VDim>, otb::Image<TPixel, VDim>>;

template <class TPixel, unsigned int VDim>
void NMFlowAccumulationFilterWrapper_Internal<TPixel, VDim>::setInputName(FilterPointer& filter, unsigned int idx,
                                                                         const std::string& name)
{
    if (auto* f = dynamic_cast<NMFlowAccFilter<TPixel, VDim>*>(filter.GetPointer()))
    {
        f->SetInputName(idx, name);
    }
}

template <class TPixel, unsigned int VDim>
void NMFlowAccumulationFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMFlowAccumulationFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = dynamic_cast<NMFlowAccFilter<TPixel, VDim>*>(filter.GetPointer());
    if (f == nullptr)
    {
        proc->throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                         QStringLiteral("We're trying to link, but the filter doesn't seem to be initialised properly!"));
    }
    std::string text;
    if (proc->stepName("AlgorithmType", proc->mAlgorithmEnum, text))
    {
        f->SetFlowAccAlgorithm(text);
    }
    double number = 0;
    if (proc->stepNumber("Nodata", false, number))
    {
        f->Setnodata(otb::NMRealToPixel<TPixel>(number));
    }
    if (proc->stepNumber("FlowExponent", true, number))
    {
        f->SetFlowExponent(static_cast<int>(number));
    }
    if (proc->stepName("FlowLengthType", proc->mFlowLengthEnum, text))
    {
        f->SetFlowLength(text != "NO_FLOWLENGTH");
        f->SetFlowLengthUpstream(text != "UPSTREAM");
    }
}

#endif
