#ifndef NMTESTSHIFTPROCESS_INTERNAL_H
#define NMTESTSHIFTPROCESS_INTERNAL_H

#include <QString>

#include "itkProcessObject.h"

/** \brief The test process's typed filter operations for one pixel type and dimension, defined
 *  once per pixel type in the units generated from NMTestShiftProcess_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMTestShiftProcess_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    static void createInstance(FilterPointer& filter, unsigned int numBands);
    static void setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* obj,
                            const QString& name);
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    static void setShift(FilterPointer& filter, double shift);
};

#endif
