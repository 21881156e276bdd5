#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPERFACTORY_H
#define NMSTREAMINGIMAGEFILEWRITERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMStreamingImageFileWriterWrapper.h"

/*! The factory of the process "ImageWriter", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMStreamingImageFileWriterWrapperFactory, NMStreamingImageFileWriterWrapper,
                          "ImageWriter", true)

#endif
