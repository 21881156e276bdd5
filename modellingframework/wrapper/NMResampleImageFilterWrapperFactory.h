#ifndef NMRESAMPLEIMAGEFILTERWRAPPERFACTORY_H
#define NMRESAMPLEIMAGEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMResampleImageFilterWrapper.h"

/*! The factory of the process "ResampleImage", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMResampleImageFilterWrapperFactory, NMResampleImageFilterWrapper, "ResampleImage", false)

#endif
