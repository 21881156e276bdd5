#ifndef NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_H
#define NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_H

#include "NMTypedProcessOperations.h"

class NMResampleImageFilterWrapper;

/** \brief The resample process's typed filter operations for one input pixel type, one output
 *  pixel type and the dimension (NM_TYPED_PROCESS_OPERATIONS). */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMResampleImageFilterWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMResampleImageFilterWrapper)
};

#endif
