#ifndef NMEXTERNALEXECWRAPPERFACTORY_H
#define NMEXTERNALEXECWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMExternalExecWrapper.h"

/*! The factory of the process "ExternalExec", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMExternalExecWrapperFactory, NMExternalExecWrapper, "ExternalExec", true)

#endif
