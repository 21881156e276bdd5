#ifndef NMJSKERNELFILTERWRAPPER_INTERNAL_TXX
#define NMJSKERNELFILTERWRAPPER_INTERNAL_TXX

#include "NMJSKernelFilterWrapper_Internal.h"

#include <string>
#include <vector>

#include "nmPixelConversion.h"
#include "otbNMJSKernelFilter.txx"

#include "NMJSKernelFilterWrapper.h"
#include "NMKernelFilterTyped.txx"
#include "nmFileSystemName.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMJSKernelFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMJSKernelFilterWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    using TextForm = typename NMJSKernelFilterWrapper::TextForm;
    using Filter = typename NMJSKernelFilterWrapper_Internal::FilterType;
    auto* f = proc->template filterToLink<Filter>(filter);
    f->SetNumThreads(proc->mNumThreads);
    std::vector<int> radius;
    if (proc->stepRadius(VDim, radius))
    {
        f->SetRadius(radius.data());
    }
    // the scripts as written: line comments and string literals keep their line breaks
    std::string text;
    if (proc->stepText("KernelScript", TextForm::Trimmed, text))
    {
        f->SetKernelScript(text);
    }
    if (proc->stepText("InitScript", TextForm::Trimmed, text))
    {
        f->SetInitScript(text);
    }
    if (proc->stepText("KernelShapeType", TextForm::AsIs, text))
    {
        f->SetKernelShape(text);
    }
    double nodata = 0;
    if (proc->stepNodata(nodata))
    {
        f->SetNodata(NMConvertPixel<TOutPixel>(nodata));
    }
    f->SetInputNames(proc->stepInputNames(step));
    f->SetWorkspacePath(nmFileSystemName(proc->getWorkspace()));
}

#endif
