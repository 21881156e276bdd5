#ifndef NMITKCASTIMAGEFILTERWRAPPER_INTERNAL_H
#define NMITKCASTIMAGEFILTERWRAPPER_INTERNAL_H

#include "NMTypedProcessOperations.h"

class NMItkCastImageFilterWrapper;

/** \brief The cast process's typed filter operations for one input pixel type, one output pixel
 *  type and the dimension (NM_TYPED_PROCESS_OPERATIONS). */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMItkCastImageFilterWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMItkCastImageFilterWrapper)
};

#endif
