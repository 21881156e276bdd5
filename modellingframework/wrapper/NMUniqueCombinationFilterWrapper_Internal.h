#ifndef NMUNIQUECOMBINATIONFILTERWRAPPER_INTERNAL_H
#define NMUNIQUECOMBINATIONFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"
#include "otbAttributeTable.h"

class NMModelComponent;
class NMUniqueCombinationFilterWrapper;

/** \brief The unique combination process's typed driver operations for one input pixel type,
 *  one output pixel type and the dimension; each leaves a driver of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per input pixel type in the
 * units generated from NMUniqueCombinationFilterWrapper_Internal.cpp.in; the image reader,
 * writer and value extractor they use, and the driver's steps on identifiers, are compiled once
 * per output pixel type in the units of NMUniqueCombinationFilterWrapper_Output.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMUniqueCombinationFilterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new unique combination driver. */
    static void createInstance(FilterPointer& filter, unsigned int numBands);
    /** Makes \a dataObj input \a idx of the driver; false, connecting nothing, when it is no
     *  image of the input type. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,
                            const QString& name);
    static void setRAT(FilterPointer& filter, unsigned int numBands, unsigned int idx,
                       const otb::AttributeTable::Pointer& table);
    /** The driver's output image \a idx, which holds no pixels, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    /** The driver's table object, or null. */
    static otb::AttributeTable::Pointer getRAT(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    /** Applies \a proc's parameters for \a step to the driver. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands,
                                       NMUniqueCombinationFilterWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
