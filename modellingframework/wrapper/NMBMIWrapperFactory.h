#ifndef NMBMIWRAPPERFACTORY_H
#define NMBMIWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMBMIWrapper.h"

/*! The factory of the process "BMIModel", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMBMIWrapperFactory, NMBMIWrapper, "BMIModel", false)

#endif
