#ifndef NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_H
#define NMRESAMPLEIMAGEFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

class NMModelComponent;
class NMResampleImageFilterWrapper;

/** \brief The resample process's typed filter operations for one input pixel type, one output
 *  pixel type and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per input pixel type in the
 * units generated from NMResampleImageFilterWrapper_Internal.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMResampleImageFilterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new grid resample filter. */
    static void createInstance(FilterPointer& filter, unsigned int numBands);
    /** Connects \a dataObj as input \a idx; false, connecting nothing, when it is no image of
     *  the input type. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,
                            const QString& name);
    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    /** Applies \a proc's parameters for \a step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands, NMResampleImageFilterWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
};

#endif
