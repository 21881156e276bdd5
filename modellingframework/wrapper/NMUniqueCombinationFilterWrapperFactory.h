#ifndef NMUNIQUECOMBINATIONFILTERWRAPPERFACTORY_H
#define NMUNIQUECOMBINATIONFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMUniqueCombinationFilterWrapper.h"

/*! The factory of the process "UniqueCombination", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMUniqueCombinationFilterWrapperFactory, NMUniqueCombinationFilterWrapper,
                          "UniqueCombination", true)

#endif
