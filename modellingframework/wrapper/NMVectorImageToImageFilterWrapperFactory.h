#ifndef NMVECTORIMAGETOIMAGEFILTERWRAPPERFACTORY_H
#define NMVECTORIMAGETOIMAGEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMVectorImageToImageFilterWrapper.h"

/*! The factory of the process "ExtractBand", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMVectorImageToImageFilterWrapperFactory, NMVectorImageToImageFilterWrapper, "ExtractBand",
                          false)

#endif
