#ifndef NMKERNELFILTERTYPED_TXX
#define NMKERNELFILTERTYPED_TXX

#include "NMKernelFilterTyped.h"

#include "otbAttributeTable.h"
#include "otbImage.h"

#define NM_KERNEL_TYPED_TEMPLATE template <template <class, class> class TFilter, class TInPixel, class TOutPixel, unsigned int VDim>
#define NM_KERNEL_TYPED NMKernelFilterTyped<TFilter, TInPixel, TOutPixel, VDim>

NM_KERNEL_TYPED_TEMPLATE
void NM_KERNEL_TYPED::createInstance(FilterPointer& filter, unsigned int /*numBands*/)
{
    filter = FilterType::New().GetPointer();
}

NM_KERNEL_TYPED_TEMPLATE
bool NM_KERNEL_TYPED::setNthInput(FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx,
                                  itk::DataObject* dataObj, const QString& /*name*/)
{
    auto* f = dynamic_cast<FilterType*>(filter.GetPointer());
    auto* image = dynamic_cast<otb::Image<TInPixel, VDim>*>(dataObj);
    if (f == nullptr || image == nullptr)
    {
        return false;
    }
    f->SetNthInput(idx, image);
    return true;
}

NM_KERNEL_TYPED_TEMPLATE
itk::DataObject* NM_KERNEL_TYPED::getOutput(FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx)
{
    auto* f = dynamic_cast<FilterType*>(filter.GetPointer());
    return f != nullptr ? f->GetOutput(idx) : nullptr;
}

NM_KERNEL_TYPED_TEMPLATE
void NM_KERNEL_TYPED::setRAT(FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx,
                             itk::SmartPointer<otb::AttributeTable>& table)
{
    if (auto* f = dynamic_cast<FilterType*>(filter.GetPointer()))
    {
        f->setRAT(idx, table);
    }
}

#undef NM_KERNEL_TYPED
#undef NM_KERNEL_TYPED_TEMPLATE

/** Expanded by NM_FOR_EACH_PIXEL_TYPE in a unit generated per input pixel type: the shared
 *  operations of NM_KERNEL_FILTER over NM_INPUT_PIXEL_TYPE and every output pixel type T. */
#define NM_INSTANTIATE_KERNEL_TYPED(code, T)                                                                  \
    template struct NMKernelFilterTyped<NM_KERNEL_FILTER, NM_INPUT_PIXEL_TYPE, T, 1>;                          \
    template struct NMKernelFilterTyped<NM_KERNEL_FILTER, NM_INPUT_PIXEL_TYPE, T, 2>;                          \
    template struct NMKernelFilterTyped<NM_KERNEL_FILTER, NM_INPUT_PIXEL_TYPE, T, 3>;

#endif
