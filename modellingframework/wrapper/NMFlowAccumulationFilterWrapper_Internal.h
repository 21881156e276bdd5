#ifndef NMFLOWACCUMULATIONFILTERWRAPPER_INTERNAL_H
#define NMFLOWACCUMULATIONFILTERWRAPPER_INTERNAL_H

#include <string>

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "otbFlowAccumulationFilter.h"
#include "otbImage.h"

class NMModelComponent;
class NMFlowAccumulationFilterWrapper;

/** \brief The flow accumulation process's typed operations for one pixel type and dimension;
 *  compiled once per pixel type in the units generated from
 *  NMFlowAccumulationFilterWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMFlowAccumulationFilterWrapper_Internal
    : public NMTableFilterTyped<otb::FlowAccumulationFilter<otb::Image<TPixel, VDim>, otb::Image<TPixel, VDim>>>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Names input \a idx, which gives its role. */
    static void setInputName(FilterPointer& filter, unsigned int idx, const std::string& name);
    /** Sets the step's algorithm, nodata value, exponent and flow length mode. */
    static void internalLinkParameters(FilterPointer& filter, NMFlowAccumulationFilterWrapper* proc,
                                       unsigned int step, const QMap<QString, NMModelComponent*>& repo);
};

#endif
