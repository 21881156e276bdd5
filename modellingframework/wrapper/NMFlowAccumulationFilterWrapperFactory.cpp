#include "NMFlowAccumulationFilterWrapperFactory.h"

// the plug-in's entry point, which the process factory resolves when it loads the library
NM_EXPORT_WRAPPER_FACTORY(NMFlowAccumulationFilterWrapperFactory)
