#ifndef NMKERNELFILTERTYPED_H
#define NMKERNELFILTERTYPED_H

#include <QString>

#include "itkProcessObject.h"

namespace otb
{
class AttributeTable;
template <class TPixel, unsigned int VDim>
class Image;
} // namespace otb

/** \brief The typed operations the kernel processes share for a filter template TFilter over
 *  an input and an output image of one dimension count (the kernel script's, the JavaScript
 *  kernel's); each leaves a filter of another type alone.
 *
 * Declarations only: NMKernelFilterTyped.txx defines them for the units that are generated per
 * input pixel type, so that a process's own unit compiles none of the filters.
 */
template <template <class, class> class TFilter, class TInPixel, class TOutPixel, unsigned int VDim>
struct NMKernelFilterTyped
{
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;
    using FilterType = TFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>;

    /** Replaces \a filter by a new filter. */
    static void createInstance(FilterPointer& filter, unsigned int numBands);
    /** Connects \a dataObj as input \a idx; false, connecting nothing, when it is no image of
     *  the input type. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,
                            const QString& name);
    /** The filter's output image \a idx, or null. */
    static itk::DataObject* getOutput(FilterPointer& filter, unsigned int numBands, unsigned int idx);
    static void setRAT(FilterPointer& filter, unsigned int numBands, unsigned int idx,
                       itk::SmartPointer<otb::AttributeTable>& table);
};

#endif
