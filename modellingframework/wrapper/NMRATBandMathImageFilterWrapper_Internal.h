#ifndef NMRATBANDMATHIMAGEFILTERWRAPPER_INTERNAL_H
#define NMRATBANDMATHIMAGEFILTERWRAPPER_INTERNAL_H

#include <QMap>
#include <QString>

#include "NMTableFilterTyped.h"
#include "otbImage.h"
#include "otbRATBandMathImageFilter.h"

class NMModelComponent;
class NMRATBandMathImageFilterWrapper;

/** \brief The band math process's typed operations for one pixel type and dimension; compiled
 *  once per pixel type in the units generated from NMRATBandMathImageFilterWrapper_Internal.cpp.in. */
template <class TPixel, unsigned int VDim>
class NMRATBandMathImageFilterWrapper_Internal
    : public NMTableFilterTyped<otb::RATBandMathImageFilter<otb::Image<TPixel, VDim>>>
{
public:
    using FilterType = otb::RATBandMathImageFilter<otb::Image<TPixel, VDim>>;
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    /** Input \a idx through the filter's SetNthInput, which drops the inputs above it; false,
     *  connecting nothing, when \a dataObj is no image of the filter's type. */
    static bool setNthInput(FilterPointer& filter, unsigned int idx, itk::DataObject* dataObj);
    /** The band math filter's outputs carry no table. */
    static otb::AttributeTable* getRAT(FilterPointer& filter, unsigned int idx);
    /** The number of the output named \a name, or -1. */
    static int outputIndex(FilterPointer& filter, const QString& name);
    static void internalLinkParameters(FilterPointer& filter, NMRATBandMathImageFilterWrapper* proc, unsigned int step,
                                       const QMap<QString, NMModelComponent*>& repo);
};

#endif
