#ifndef NMCOSTDISTANCEBUFFERIMAGEWRAPPERFACTORY_H
#define NMCOSTDISTANCEBUFFERIMAGEWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMCostDistanceBufferImageWrapper.h"

/*! The factory of the process "CostDistanceBuffer", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMCostDistanceBufferImageWrapperFactory, NMCostDistanceBufferImageWrapper,
                          "CostDistanceBuffer", true)

#endif
