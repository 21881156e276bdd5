#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_TXX
#define NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_TXX

#include "NMScriptableKernelFilter2Wrapper_Internal.h"

#include <string>
#include <vector>

#include "otbAttributeTable.h"
#include "otbImage.h"
#include "otbNMScriptableKernelFilter2.txx"

#include "NMKernelFilterTyped.txx"
#include "NMScriptableKernelFilter2Wrapper.h"
#include "nmFileSystemName.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMKernelScriptFilter = otb::NMScriptableKernelFilter2<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>;

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMScriptableKernelFilter2Wrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMScriptableKernelFilter2Wrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    using TextForm = typename NMScriptableKernelFilter2Wrapper::TextForm;
    auto* f = proc->template filterToLink<NMKernelScriptFilter<TInPixel, TOutPixel, VDim>>(filter);
    f->SetNumThreads(proc->mNumThreads);
    std::vector<int> radius;
    if (proc->stepRadius(VDim, radius))
    {
        f->SetRadius(radius.data());
    }
    std::string text;
    if (proc->stepText("KernelScript", TextForm::Simplified, text))
    {
        f->SetKernelScript(text);
    }
    if (proc->stepText("InitScript", TextForm::Simplified, text))
    {
        f->SetInitScript(text);
    }
    if (proc->stepText("KernelShapeType", TextForm::AsIs, text))
    {
        f->SetKernelShape(text);
    }
    // specified: an empty list names no variable, so the step fails as a script that never
    // sets its output does
    if (proc->stepText("OutputVarName", TextForm::Simplified, text))
    {
        f->SetOutputVarName(text);
    }
    double nodata = 0;
    if (proc->stepNodata(nodata))
    {
        f->SetNodata(nodata);
    }
    f->SetInputNames(proc->stepInputNames(step));
    f->SetWorkspacePath(nmFileSystemName(proc->getWorkspace()));
    // every iteration step runs the script again, also when nothing it reads has changed: a
    // script may draw random numbers or count its runs
    f->Modified();
}

#endif
