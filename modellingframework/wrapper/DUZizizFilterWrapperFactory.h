#ifndef DUZIZIZFILTERWRAPPERFACTORY_H
#define DUZIZIZFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "DUZizizFilterWrapper.h"

/*! The factory of the process "SpatialOptimisation", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(DUZizizFilterWrapperFactory, DUZizizFilterWrapper, "SpatialOptimisation", true)

#endif
