#ifndef NMDEMSLOPEASPECTFILTERWRAPPER_INTERNAL_TXX
#define NMDEMSLOPEASPECTFILTERWRAPPER_INTERNAL_TXX

#include "NMDEMSlopeAspectFilterWrapper_Internal.h"

#include "NMDEMSlopeAspectFilterWrapper.h"
#include "NMTableFilterTyped.txx"
#include "nmValueConversion.h"
#include "nmlog.h"
#include "otbDEMSlopeAspectFilter.txx"

template <class TPixel, unsigned int VDim>
void NMDEMSlopeAspectFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMDEMSlopeAspectFilterWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    typedef otb::Image<TPixel, VDim> ImageType;
    auto* f = dynamic_cast<otb::DEMSlopeAspectFilter<ImageType, ImageType>*>(filter.GetPointer());
    if (f == nullptr)
    {
        proc->throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                         QStringLiteral("We're trying to link, but the filter doesn't seem to be initialised properly!"));
    }
    std::string text;
    if (proc->stepName("TerrainAttributeType", proc->mTerrainAttributeEnum, text))
    {
        f->SetTerrainAttribute(text);
    }
    if (proc->stepName("TerrainAlgorithmType", proc->mTerrainAlgorithmEnum, text))
    {
        f->SetTerrainAlgorithm(text);
    }
    if (proc->stepName("AttributeUnitType", proc->mAttributeUnitEnum, text))
    {
        f->SetAttributeUnit(text);
    }
    double nodata = 0;
    QString refusal;
    if (proc->stepNodata(nodata, refusal))
    {
        // the nodata value as the elevation's pixel type holds it
        f->SetNodata(static_cast<double>(otb::NMRealToPixel<TPixel>(nodata)));
    }
    else if (!refusal.isEmpty())
    {
        NMErr("NMDEMSlopeAspectFilterWrapper_Internal", << refusal.toStdString());
        // specified: the refusal of the step's Nodata carries no source
        NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
        e.setDescription(refusal.toStdString());
        throw e;
    }
    f->SetInputNames(proc->stepInputNames(step));
}

#endif
