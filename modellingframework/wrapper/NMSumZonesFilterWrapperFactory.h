#ifndef NMSUMZONESFILTERWRAPPERFACTORY_H
#define NMSUMZONESFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMSumZonesFilterWrapper.h"

/*! The factory of the process "SummarizeZones", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMSumZonesFilterWrapperFactory, NMSumZonesFilterWrapper, "SummarizeZones", false)

#endif
