#ifndef DUZIZIZFILTERWRAPPER_INTERNAL_H
#define DUZIZIZFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

class NMModelComponent;
class DUZizizFilterWrapper;

/** \brief The optimisation process's typed filter operations for one pixel type (input and
 *  output alike) and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from DUZizizFilterWrapper_Internal.cpp.in.
 */
template <class TPixel, unsigned int VDim>
class DUZizizFilterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new optimisation filter. */
    static void createInstance(FilterPointer& filter);
    /** Makes \a dataObj input \a idx, or none when it is no image of the pixel type and
     *  dimension. */
    static void setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj);
    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int idx);
    /** The filter's table, or null. */
    static otb::AttributeTable::Pointer getRAT(FilterPointer& filter, unsigned int idx);
    /** Hands \a table to the filter. */
    static void setRAT(FilterPointer& filter, unsigned int idx, otb::AttributeTable::Pointer table);
    /** Applies \a proc's settings for \a step to the filter and records them. */
    static void internalLinkParameters(FilterPointer& filter, DUZizizFilterWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
