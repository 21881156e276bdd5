/*
 * Lets the plug-in create NMScriptableKernelFilter2Wrapper processes: the exported factory returns
 * a new wrapper without a parent from each createWrapper call.
 */
#include "NMScriptableKernelFilter2WrapperFactory.h"

#include "NMScriptableKernelFilter2Wrapper.h"

NMScriptableKernelFilter2WrapperFactory::NMScriptableKernelFilter2WrapperFactory(QObject* parent)
    : NMWrapperFactory(parent)
{
}

NMProcess* NMScriptableKernelFilter2WrapperFactory::createWrapper()
{
    return new NMScriptableKernelFilter2Wrapper(nullptr);
}

NM_EXPORT_WRAPPER_FACTORY(NMScriptableKernelFilter2WrapperFactory)
