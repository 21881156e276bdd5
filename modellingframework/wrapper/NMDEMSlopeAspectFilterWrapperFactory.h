#ifndef NMDEMSLOPEASPECTFILTERWRAPPERFACTORY_H
#define NMDEMSLOPEASPECTFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMDEMSlopeAspectFilterWrapper.h"

/*! The factory of the process "TerrainAttributes", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMDEMSlopeAspectFilterWrapperFactory, NMDEMSlopeAspectFilterWrapper, "TerrainAttributes",
                          false)

#endif
