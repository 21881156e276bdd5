#ifndef NMRATBANDMATHIMAGEFILTERWRAPPERFACTORY_H
#define NMRATBANDMATHIMAGEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMRATBandMathImageFilterWrapper.h"

/*! The factory of the process "MapAlgebra", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMRATBandMathImageFilterWrapperFactory, NMRATBandMathImageFilterWrapper, "MapAlgebra", false)

#endif
