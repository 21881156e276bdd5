#ifndef NMIMAGE2TABLEFILTERWRAPPER_INTERNAL_H
#define NMIMAGE2TABLEFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "otbImage.h"
#include "otbImage2TableFilter.h"

class NMModelComponent;
class NMImage2TableFilterWrapper;

/** \brief The image-to-table process's typed operations for one pixel type and dimension;
 *  compiled once per pixel type in the units generated from NMImage2TableFilterWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMImage2TableFilterWrapper_Internal : public NMTableFilterTyped<otb::Image2TableFilter<otb::Image<TPixel, VDim>>>
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Applies the step's table, NetCDF and region values to the filter. */
    static void internalLinkParameters(FilterPointer& filter, NMImage2TableFilterWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
