#ifndef NMCOSTDISTANCEBUFFERIMAGEWRAPPER_INTERNAL_H
#define NMCOSTDISTANCEBUFFERIMAGEWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "itkNMCostDistanceBufferImageFilter.h"
#include "otbImage.h"

class NMModelComponent;
class NMCostDistanceBufferImageWrapper;

/** \brief The cost distance process's typed operations for one input pixel type; its images
 *  are two-dimensional whatever the dimension count. Compiled once per pixel type in the
 *  units generated from NMCostDistanceBufferImageWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMCostDistanceBufferImageWrapper_Internal
    : public NMTableFilterTyped<itk::NMCostDistanceBufferImageFilter<otb::Image<TPixel, 2>, otb::Image<float, 2>>>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Sets the step's categories, maximum distance, buffer indicator and switches. */
    static void internalLinkParameters(FilterPointer& filter, NMCostDistanceBufferImageWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
    /** Reads the step's images, computes the map and writes it, in strips when it is large. */
    static void execute(FilterPointer& filter, NMCostDistanceBufferImageWrapper* proc);
};

#endif
