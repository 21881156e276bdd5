#ifndef NMTABLEFILTERTYPED_TXX
#define NMTABLEFILTERTYPED_TXX

#include "NMTableFilterTyped.h"

template <class TFilter>
void NMTableFilterTyped<TFilter>::createInstance(FilterPointer& filter)
{
    filter = TFilter::New().GetPointer();
}

template <class TFilter>
bool NMTableFilterTyped<TFilter>::setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj)
{
    auto* f = dynamic_cast<TFilter*>(filter.GetPointer());
    auto* image = dynamic_cast<typename TFilter::InputImageType*>(dataObj);
    if (f == nullptr || image == nullptr)
    {
        return false;
    }
    f->SetInput(idx, image);
    return true;
}

template <class TFilter>
itk::DataObject* NMTableFilterTyped<TFilter>::getOutput(FilterPointer& filter, unsigned int idx)
{
    auto* f = dynamic_cast<TFilter*>(filter.GetPointer());
    return f != nullptr && idx < f->GetNumberOfIndexedOutputs() ? f->GetOutput(idx) : nullptr;
}

template <class TFilter>
void NMTableFilterTyped<TFilter>::setRAT(FilterPointer& filter, unsigned int idx, otb::AttributeTable* table)
{
    if (auto* f = dynamic_cast<TFilter*>(filter.GetPointer()))
    {
        f->setRAT(idx, table);
    }
}

template <class TFilter>
otb::AttributeTable* NMTableFilterTyped<TFilter>::getRAT(FilterPointer& filter, unsigned int idx)
{
    auto* f = dynamic_cast<TFilter*>(filter.GetPointer());
    return f != nullptr ? f->getRAT(idx).GetPointer() : nullptr;
}

#endif
