#ifndef NMVECTORIMAGETOIMAGEFILTERWRAPPER_INTERNAL_TXX
#define NMVECTORIMAGETOIMAGEFILTERWRAPPER_INTERNAL_TXX

#include "NMVectorImageToImageFilterWrapper_Internal.h"

#include "nmPixelTypes.h"
#include "nmTypedFilterOps.h"
#include "otbImage.h"
#include "otbNMVectorImageToImageFilter.txx"
#include "otbVectorImage.h"

#include "NMProcess.txx"
#include "NMVectorImageToImageFilterWrapper.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMBandOps =
    NMTypedFilterOps<otb::NMVectorImageToImageFilter<otb::VectorImage<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>>;

NM_DEFINE_TYPED_FILTER_OPERATIONS(NMVectorImageToImageFilterWrapper_Internal, NMBandOps)

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMVectorImageToImageFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMVectorImageToImageFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<typename NMBandOps<TInPixel, TOutPixel, VDim>::FilterType>(filter);
    const QVariant value = proc->getParameter(QStringLiteral("Band"));
    QString band;
    if (value.isValid())
    {
        bool ok = false;
        const unsigned int number = value.toString().toUInt(&ok, 10);
        if (!ok)
        {
            proc->refuseValue(QStringLiteral("Band"));
        }
        f->SetBand(number);
        band = QString::number(number);
    }
    proc->addRunTimeParaProvN(QStringLiteral("nm:Band=\"%1\"").arg(band));
}

#endif
