#ifndef NMIMAGE2DTOCUBESLICEFILTERWRAPPER_INTERNAL_H
#define NMIMAGE2DTOCUBESLICEFILTERWRAPPER_INTERNAL_H

#include "NMTypedProcessOperations.h"

class NMImage2DToCubeSliceFilterWrapper;

/** \brief The slice-to-cube process's typed filter operations for one input pixel type, one
 *  output pixel type and the output dimension (NM_TYPED_PROCESS_OPERATIONS). */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMImage2DToCubeSliceFilterWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMImage2DToCubeSliceFilterWrapper)
};

#endif
