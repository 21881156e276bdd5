#ifndef NMRATBANDMATHIMAGEFILTERWRAPPER_INTERNAL_TXX
#define NMRATBANDMATHIMAGEFILTERWRAPPER_INTERNAL_TXX

#include "NMRATBandMathImageFilterWrapper_Internal.h"

#include "NMRATBandMathImageFilterWrapper.h"
#include "NMTableFilterTyped.txx"
#include "otbRATBandMathImageFilter.txx"

template <class TPixel, unsigned int VDim>
bool NMRATBandMathImageFilterWrapper_Internal<TPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int idx,
                                                                         itk::DataObject* dataObj)
{
    auto* f = dynamic_cast<FilterType*>(filter.GetPointer());
    auto* image = dynamic_cast<typename FilterType::ImageType*>(dataObj);
    if (f == nullptr || image == nullptr)
    {
        return false;
    }
    f->SetNthInput(idx, image);
    return true;
}

template <class TPixel, unsigned int VDim>
otb::AttributeTable* NMRATBandMathImageFilterWrapper_Internal<TPixel, VDim>::getRAT(FilterPointer& /*filter*/,
                                                                                    unsigned int /*idx*/)
{
    return nullptr;
}

template <class TPixel, unsigned int VDim>
int NMRATBandMathImageFilterWrapper_Internal<TPixel, VDim>::outputIndex(FilterPointer& filter, const QString& name)
{
    auto* f = dynamic_cast<FilterType*>(filter.GetPointer());
    itk::DataObject* output = f != nullptr ? f->GetOutputByName(name.toStdString()) : nullptr;
    for (unsigned int i = 0; output != nullptr && i < f->GetNumberOfIndexedOutputs(); ++i)
    {
        if (f->GetOutput(i) == output)
        {
            return static_cast<int>(i);
        }
    }
    return -1;
}

template <class TPixel, unsigned int VDim>
void NMRATBandMathImageFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMRATBandMathImageFilterWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& repo)
{
    auto* f = proc->template filterToLink<FilterType>(filter.GetPointer());
    typename NMRATBandMathImageFilterWrapper::StepValues values;
    if (!proc->stepValues(step, repo, values))
    {
        return;
    }
    // the cache switch goes before the tables, which are read into the cache as they come
    f->SetOutputNames(values.outputNames);
    f->SetExpression(values.expression);
    f->SetNbExpr(static_cast<int>(values.numExpressions));
    f->SetUseTableColumnCache(proc->mUseTableColumnCache);
    for (const auto& input : values.inputs)
    {
        if (!input.columns.empty())
        {
            f->SetNthAttributeTable(input.position, input.table, input.columns);
        }
        f->SetNthInputName(input.position, input.name);
    }
}

#endif
