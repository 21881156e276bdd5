#ifndef NMCUBESLICETOIMAGE2DFILTERWRAPPERFACTORY_H
#define NMCUBESLICETOIMAGE2DFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMCubeSliceToImage2DFilterWrapper.h"

/*! The factory of the process "CubeSliceToImage2D", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMCubeSliceToImage2DFilterWrapperFactory, NMCubeSliceToImage2DFilterWrapper,
                          "CubeSliceToImage2D", false)

#endif
