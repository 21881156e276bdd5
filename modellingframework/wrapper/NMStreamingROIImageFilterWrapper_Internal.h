#ifndef NMSTREAMINGROIIMAGEFILTERWRAPPER_INTERNAL_H
#define NMSTREAMINGROIIMAGEFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

class NMModelComponent;
class NMStreamingROIImageFilterWrapper;

/** \brief The region-of-interest process's typed filter operations for one pixel type (input
 *  and output alike) and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from NMStreamingROIImageFilterWrapper_Internal.cpp.in.
 */
template <class TPixel, unsigned int VDim>
class NMStreamingROIImageFilterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new region-of-interest filter. */
    static void createInstance(FilterPointer& filter);
    /** Connects \a dataObj as input \a idx; false, connecting nothing, when it is no image of
     *  the pixel type and dimension. */
    static bool setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj);
    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int idx);
    /** Applies \a proc's region values for the current step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, NMStreamingROIImageFilterWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
};

#endif
