#ifndef NMJSKERNELFILTERWRAPPER_INTERNAL_H
#define NMJSKERNELFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

#include "NMKernelFilterTyped.h"

class NMModelComponent;
class NMJSKernelFilterWrapper;
namespace otb
{
template <class TInputImage, class TOutputImage>
class NMJSKernelFilter;
}

/** \brief The JavaScript kernel process's typed filter operations for one input pixel type,
 *  one output pixel type and the dimension.
 *
 * Declarations only: the definitions (.txx) are compiled once per input pixel type in the
 * units generated from NMJSKernelFilterWrapper_Internal.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMJSKernelFilterWrapper_Internal : public NMKernelFilterTyped<otb::NMJSKernelFilter, TInPixel, TOutPixel, VDim>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Applies \a proc's parameters for \a step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands, NMJSKernelFilterWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
};

#endif
