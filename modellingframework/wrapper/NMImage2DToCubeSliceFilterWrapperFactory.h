#ifndef NMIMAGE2DTOCUBESLICEFILTERWRAPPERFACTORY_H
#define NMIMAGE2DTOCUBESLICEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMImage2DToCubeSliceFilterWrapper.h"

/*! The factory of the process "Image2DtoCubeSlice", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMImage2DToCubeSliceFilterWrapperFactory, NMImage2DToCubeSliceFilterWrapper,
                          "Image2DtoCubeSlice", false)

#endif
