#ifndef NMIMAGE2TABLEFILTERWRAPPERFACTORY_H
#define NMIMAGE2TABLEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMImage2TableFilterWrapper.h"

/*! The factory of the process "Image2Table", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMImage2TableFilterWrapperFactory, NMImage2TableFilterWrapper, "Image2Table", false)

#endif
