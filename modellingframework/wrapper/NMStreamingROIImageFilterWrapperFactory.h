#ifndef NMSTREAMINGROIIMAGEFILTERWRAPPERFACTORY_H
#define NMSTREAMINGROIIMAGEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMStreamingROIImageFilterWrapper.h"

/*! The factory of the process "ExtractImageRegion", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMStreamingROIImageFilterWrapperFactory, NMStreamingROIImageFilterWrapper,
                          "ExtractImageRegion", false)

#endif
