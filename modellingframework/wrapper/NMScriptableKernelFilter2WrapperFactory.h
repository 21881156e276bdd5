#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPERFACTORY_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMScriptableKernelFilter2Wrapper.h"

/*! The factory of the process "MapKernelScript2", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMScriptableKernelFilter2WrapperFactory, NMScriptableKernelFilter2Wrapper,
                          "MapKernelScript2", false)

#endif
