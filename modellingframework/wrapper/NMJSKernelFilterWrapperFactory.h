#ifndef NMJSKERNELFILTERWRAPPERFACTORY_H
#define NMJSKERNELFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMJSKernelFilterWrapper.h"

/*! The factory of the process "JSMapKernelScript", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMJSKernelFilterWrapperFactory, NMJSKernelFilterWrapper, "JSMapKernelScript", false)

#endif
