#ifndef NMSQLITEPROCESSORWRAPPERFACTORY_H
#define NMSQLITEPROCESSORWRAPPERFACTORY_H

#include "NMWrapperFactory.h"
#include "NMSQLiteProcessorWrapper.h"

/*! The factory of the process "SQLProcessor", which the process factory finds in the plug-in. */
NM_DEFINE_WRAPPER_FACTORY(NMSQLiteProcessorWrapperFactory, NMSQLiteProcessorWrapper, "SQLProcessor", true)

#endif
