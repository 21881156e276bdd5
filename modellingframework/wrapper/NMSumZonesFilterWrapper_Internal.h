#ifndef NMSUMZONESFILTERWRAPPER_INTERNAL_H
#define NMSUMZONESFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

class NMModelComponent;
class NMSumZonesFilterWrapper;

/** \brief The zonal summary process's typed filter operations for one value pixel type, one
 *  zone pixel type and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per value pixel type in the
 * units generated from NMSumZonesFilterWrapper_Internal.cpp.in.
 */
template <class TValuePixel, class TZonePixel, unsigned int VDim>
class NMSumZonesFilterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new zone summary filter. */
    static void createInstance(FilterPointer& filter, unsigned int numBands);
    /** Makes \a dataObj the zone image (\a role 0, or 2 for a zone image that another consumer
     *  reads as well) or the value image (1) and, with a \a name,
     *  also the filter's input of that name; false, connecting nothing, when it is no image of
     *  the role's type. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int role, itk::DataObject* dataObj,
                            const QString& name);
    /** The filter's output image \a idx (the zone image), or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    /** The filter's zone table, or null. */
    static otb::AttributeTable::Pointer getRAT(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    /** Applies \a proc's parameters for \a step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands, NMSumZonesFilterWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
};

#endif
