#ifndef NMITKCASTIMAGEFILTERWRAPPERFACTORY_H
#define NMITKCASTIMAGEFILTERWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMItkCastImageFilterWrapper.h"

/*! The factory of the process "CastImage", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMItkCastImageFilterWrapperFactory, NMItkCastImageFilterWrapper, "CastImage", false)

#endif
