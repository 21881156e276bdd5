#ifndef NMRANDOMIMAGESOURCEWRAPPERFACTORY_H
#define NMRANDOMIMAGESOURCEWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMRandomImageSourceWrapper.h"

/*! The factory of the process "RandomImage", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMRandomImageSourceWrapperFactory, NMRandomImageSourceWrapper, "RandomImage", false)

#endif
