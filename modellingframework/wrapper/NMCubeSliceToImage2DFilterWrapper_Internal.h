#ifndef NMCUBESLICETOIMAGE2DFILTERWRAPPER_INTERNAL_H
#define NMCUBESLICETOIMAGE2DFILTERWRAPPER_INTERNAL_H

#include "NMTypedProcessOperations.h"

class NMCubeSliceToImage2DFilterWrapper;

/** \brief The cube-to-slice process's typed filter operations for one input pixel type, one
 *  output pixel type and the input dimension (NM_TYPED_PROCESS_OPERATIONS). */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMCubeSliceToImage2DFilterWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMCubeSliceToImage2DFilterWrapper)
};

#endif
