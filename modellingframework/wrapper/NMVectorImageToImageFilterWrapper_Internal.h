#ifndef NMVECTORIMAGETOIMAGEFILTERWRAPPER_INTERNAL_H
#define NMVECTORIMAGETOIMAGEFILTERWRAPPER_INTERNAL_H

#include "NMTypedProcessOperations.h"

class NMVectorImageToImageFilterWrapper;

/** \brief The band extraction process's typed filter operations for one input component type, one output pixel
 *  type and the dimension (NM_TYPED_PROCESS_OPERATIONS). */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMVectorImageToImageFilterWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMVectorImageToImageFilterWrapper)
};

#endif
