#ifndef NMTABLEFILTERTYPED_TXX
#define NMTABLEFILTERTYPED_TXX

#include <type_traits>

#include "NMTableFilterTyped.h"

/*! Whether TFilter carries attribute tables (setRAT and getRAT); filters of images alone have
 *  none to take or give. */
template <class TFilter, class = void>
struct NMFilterHasTables : std::false_type
{
};

template <class TFilter>
struct NMFilterHasTables<TFilter, std::void_t<decltype(std::declval<TFilter&>().getRAT(0u))>> : std::true_type
{
};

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
void NMTableFilterTyped<TFilter>::setRAT([[maybe_unused]] FilterPointer& filter, [[maybe_unused]] unsigned int idx,
                                         [[maybe_unused]] otb::AttributeTable* table)
{
    if constexpr (NMFilterHasTables<TFilter>::value)
    {
        if (auto* f = dynamic_cast<TFilter*>(filter.GetPointer()))
        {
            f->setRAT(idx, table);
        }
    }
}

template <class TFilter>
otb::AttributeTable* NMTableFilterTyped<TFilter>::getRAT([[maybe_unused]] FilterPointer& filter,
                                                         [[maybe_unused]] unsigned int idx)
{
    if constexpr (NMFilterHasTables<TFilter>::value)
    {
        auto* f = dynamic_cast<TFilter*>(filter.GetPointer());
        return f != nullptr ? f->getRAT(idx).GetPointer() : nullptr;
    }
    return nullptr;
}

#endif
