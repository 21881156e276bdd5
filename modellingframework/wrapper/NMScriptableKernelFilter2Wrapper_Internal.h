#ifndef NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_H
#define NMSCRIPTABLEKERNELFILTER2WRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "itkProcessObject.h"

#include "NMKernelFilterTyped.h"

class NMModelComponent;
class NMScriptableKernelFilter2Wrapper;
namespace otb
{
template <class TInputImage, class TOutputImage>
class NMScriptableKernelFilter2;
}

/** \brief The kernel script process's typed filter operations for one input pixel type, one
 *  output pixel type and the dimension; each leaves a filter of another type alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per input pixel type in the
 * units generated from NMScriptableKernelFilter2Wrapper_Internal.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMScriptableKernelFilter2Wrapper_Internal
    : public NMKernelFilterTyped<otb::NMScriptableKernelFilter2, TInPixel, TOutPixel, VDim>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Applies \a proc's parameters for \a step to the filter. */
    static void internalLinkParameters(FilterPointer& filter, unsigned int numBands,
                                       NMScriptableKernelFilter2Wrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
