#ifndef NMDEMSLOPEASPECTFILTERWRAPPER_INTERNAL_H
#define NMDEMSLOPEASPECTFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "otbDEMSlopeAspectFilter.h"
#include "otbImage.h"

class NMModelComponent;
class NMDEMSlopeAspectFilterWrapper;

/** \brief The terrain attribute process's typed operations for one pixel type and dimension;
 *  compiled once per pixel type in the units generated from
 *  NMDEMSlopeAspectFilterWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMDEMSlopeAspectFilterWrapper_Internal
    : public NMTableFilterTyped<otb::DEMSlopeAspectFilter<otb::Image<TPixel, VDim>, otb::Image<TPixel, VDim>>>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Sets the step's attribute, algorithm, unit, nodata value and input names. */
    static void internalLinkParameters(FilterPointer& filter, NMDEMSlopeAspectFilterWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
