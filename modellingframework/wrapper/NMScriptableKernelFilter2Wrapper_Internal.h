#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

class NMModelComponent;
class NMScriptableKernelFilter2Wrapper;
namespace otb
{
class AttributeTable;
}

/** \brief The kernel script process's typed filter operations for one input pixel type, one
 *  output pixel type and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per input pixel type in the
 * units generated from NMScriptableKernelFilter2Wrapper_Internal.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMScriptableKernelFilter2Wrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Replaces \a filter by a new kernel script filter. */
    static void createInstance(FilterPointer& filter, unsigned int numBands);
    /** Connects \a dataObj as input \a idx; false, connecting nothing, when it is no image of
     *  the input type. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,
                            const QString& name);
    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    static void setRAT(FilterPointer& filter, unsigned int numBands, unsigned int idx,
                       itk::SmartPointer<otb::AttributeTable>& table);
    /** Applies \a proc's parameters for \a step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands,
                                       NMScriptableKernelFilter2Wrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
