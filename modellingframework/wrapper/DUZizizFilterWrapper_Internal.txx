#ifndef DUZIZIZFILTERWRAPPER_INTERNAL_TXX
#define DUZIZIZFILTERWRAPPER_INTERNAL_TXX

#include "DUZizizFilterWrapper_Internal.h"

#include "nmlog.h"
#include "nmPixelTypes.h"
#include "otbDUZizizFilter.h"
#include "otbImage.h"

#include "DUZizizFilterWrapper.h"

template <class TPixel, unsigned int VDim>
using NMDUZizizFilter = otb::DUZizizFilter<otb::Image<TPixel, VDim>, otb::Image<TPixel, VDim>>;

template <class TPixel, unsigned int VDim>
void DUZizizFilterWrapper_Internal<TPixel, VDim>::createInstance(FilterPointer& filter)
{
    filter = NMDUZizizFilter<TPixel, VDim>::New().GetPointer();
}

template <class TPixel, unsigned int VDim>
void DUZizizFilterWrapper_Internal<TPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int idx,
                                                              itk::DataObject* dataObj)
{
    if (auto* f = dynamic_cast<NMDUZizizFilter<TPixel, VDim>*>(filter.GetPointer()))
    {
        f->SetInput(idx, dynamic_cast<otb::Image<TPixel, VDim>*>(dataObj));
    }
}

template <class TPixel, unsigned int VDim>
itk::DataObject* DUZizizFilterWrapper_Internal<TPixel, VDim>::getOutput(FilterPointer& filter, unsigned int idx)
{
    auto* f = dynamic_cast<NMDUZizizFilter<TPixel, VDim>*>(filter.GetPointer());
    return f != nullptr ? f->GetOutput(idx) : nullptr;
}

template <class TPixel, unsigned int VDim>
otb::AttributeTable::Pointer DUZizizFilterWrapper_Internal<TPixel, VDim>::getRAT(FilterPointer& filter,
                                                                                 unsigned int idx)
{
    auto* f = dynamic_cast<NMDUZizizFilter<TPixel, VDim>*>(filter.GetPointer());
    return f != nullptr ? f->getRAT(idx) : otb::AttributeTable::Pointer();
}

template <class TPixel, unsigned int VDim>
void DUZizizFilterWrapper_Internal<TPixel, VDim>::setRAT(FilterPointer& filter, unsigned int idx,
                                                         otb::AttributeTable::Pointer table)
{
    if (auto* f = dynamic_cast<NMDUZizizFilter<TPixel, VDim>*>(filter.GetPointer()))
    {
        f->setRAT(idx, table);
    }
}

template <class TPixel, unsigned int VDim>
void DUZizizFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, DUZizizFilterWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<NMDUZizizFilter<TPixel, VDim>>(filter);

    // the values before a refused one reach the filter; those after it are not taken
    const DUZizizFilterWrapper::StepSettings s = proc->stepSettings(step);
    if (s.workspace)
    {
        f->SetWorkspace(*s.workspace);
    }
    if (s.compName)
    {
        f->SetCompName(*s.compName);
    }
    if (s.ovsSettings)
    {
        f->SetOvsSettings(*s.ovsSettings);
    }
    if (!s.refusal.isEmpty())
    {
        NMErr("DUZizizFilterWrapper_Internal", << s.logRefusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, s.refusal);
    }
    if (s.timeOut)
    {
        f->SetTimeOut(*s.timeOut);
    }
    if (s.scenarioName)
    {
        f->SetScenarioName(*s.scenarioName);
    }
    f->SetGenerateReports(s.generateReports);
    f->SetImageNames(s.imageNames);
}

#endif
