#ifndef NMBMIWRAPPER_INTERNAL_TXX
#define NMBMIWRAPPER_INTERNAL_TXX

#include "NMBMIWrapper_Internal.h"

#include "nmTypedFilterOps.h"
#include "otbBMIModelFilter.txx"
#include "otbImage.h"

#include "NMBMIWrapper.h"
#include "NMProcess.txx"
#include "PythonBMI.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMBMIOps = NMTypedFilterOps<otb::BMIModelFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>>;

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMBMIWrapper_Internal<TInPixel, TOutPixel, VDim>::createInstance(FilterPointer& filter, unsigned int)
{
    NMBMIOps<TInPixel, TOutPixel, VDim>::createInstance(filter);
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
bool NMBMIWrapper_Internal<TInPixel, TOutPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int,
                                                                   unsigned int idx, itk::DataObject* dataObj,
                                                                   const QString&)
{
    // the filter's own SetNthInput: inputs appended without gaps, each with a model name
    auto* f = NMBMIOps<TInPixel, TOutPixel, VDim>::filterOf(filter);
    auto* image = dynamic_cast<otb::Image<TInPixel, VDim>*>(dataObj);
    if (f == nullptr || image == nullptr)
    {
        return false;
    }
    f->SetNthInput(idx, image);
    return true;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
itk::DataObject* NMBMIWrapper_Internal<TInPixel, TOutPixel, VDim>::getOutput(FilterPointer& filter, unsigned int,
                                                                             unsigned int idx)
{
    return NMBMIOps<TInPixel, TOutPixel, VDim>::getOutput(filter, idx);
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
itk::DataObject* NMBMIWrapper_Internal<TInPixel, TOutPixel, VDim>::getOutput(FilterPointer& filter, unsigned int,
                                                                             const QString& name)
{
    auto* f = NMBMIOps<TInPixel, TOutPixel, VDim>::filterOf(filter);
    return f != nullptr ? f->GetOutputByName(name.toStdString()) : nullptr;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMBMIWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMBMIWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<typename NMBMIOps<TInPixel, TOutPixel, VDim>::FilterType>(filter);
    proc->linkModel(step);
    f->SetYamlConfigFileName(proc->mParsedYamlConfigFileName.toStdString());
    f->SetInputNames(proc->mInputNames);
    f->SetWrapperName(proc->objectName().toStdString());
    f->SetIsStreamable(proc->mbIsStreamable);
    f->SetIsThreadable(proc->mbIsThreadable);
    f->SetBMIModule(proc->mPtrBMILib);
}

#endif
