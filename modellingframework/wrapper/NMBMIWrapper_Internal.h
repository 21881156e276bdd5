#ifndef NMBMIWRAPPER_INTERNAL_H
#define NMBMIWRAPPER_INTERNAL_H

#include <QString>

#include "NMTypedProcessOperations.h"

class NMBMIWrapper;

/** \brief The BMI process's typed filter operations for one input pixel type, one output pixel
 *  type and the dimension (NM_TYPED_PROCESS_OPERATIONS), and the output by variable name. */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMBMIWrapper_Internal
{
public:
    NM_TYPED_PROCESS_OPERATIONS(NMBMIWrapper)
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, const QString& name);
};

#endif
