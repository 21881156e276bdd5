#ifndef NMFLOWACCUMULATIONFILTERWRAPPERFACTORY_H
#define NMFLOWACCUMULATIONFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMFlowAccumulationFilterWrapper.h"

/*! The factory of the process "RAMFlowAcc", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMFlowAccumulationFilterWrapperFactory, NMFlowAccumulationFilterWrapper, "RAMFlowAcc", false)

#endif
