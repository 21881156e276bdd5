#ifndef NMSUMZONESFILTERWRAPPER_INTERNAL_TXX
#define NMSUMZONESFILTERWRAPPER_INTERNAL_TXX

#include "NMSumZonesFilterWrapper_Internal.h"

#include "nmValueConversion.h"
#include "otbImage.h"
#include "otbSumZonesFilter.txx"

#include "NMSumZonesFilterWrapper.h"
#include "nmFileSystemName.h"

template <class TValuePixel, class TZonePixel, unsigned int VDim>
using NMZoneFilter = otb::SumZonesFilter<otb::Image<TValuePixel, VDim>, otb::Image<TZonePixel, VDim>>;

template <class TValuePixel, class TZonePixel, unsigned int VDim>
void NMSumZonesFilterWrapper_Internal<TValuePixel, TZonePixel, VDim>::createInstance(FilterPointer& filter,
                                                                                    unsigned int /*numBands*/)
{
    filter = NMZoneFilter<TValuePixel, TZonePixel, VDim>::New().GetPointer();
}

template <class TValuePixel, class TZonePixel, unsigned int VDim>
bool NMSumZonesFilterWrapper_Internal<TValuePixel, TZonePixel, VDim>::setNthInput(FilterPointer& filter,
                                                                                 unsigned int /*numBands*/,
                                                                                 unsigned int role,
                                                                                 itk::DataObject* dataObj,
                                                                                 const QString& name)
{
    auto* f = dynamic_cast<NMZoneFilter<TValuePixel, TZonePixel, VDim>*>(filter.GetPointer());
    if (f == nullptr)
    {
        return false;
    }
    if (role != 1)
    {
        auto* zones = dynamic_cast<otb::Image<TZonePixel, VDim>*>(dataObj);
        if (zones == nullptr)
        {
            return false;
        }
        f->SetZoneImage(zones);
        f->SetZoneImageShared(role == 2);
    }
    else
    {
        auto* values = dynamic_cast<otb::Image<TValuePixel, VDim>*>(dataObj);
        if (values == nullptr)
        {
            return false;
        }
        f->SetValueImage(values);
    }
    if (!name.isEmpty())
    {
        // the filter finds the roles of named inputs in lower case
        f->SetInput(name.toLower().toStdString(), dataObj);
    }
    return true;
}

template <class TValuePixel, class TZonePixel, unsigned int VDim>
itk::DataObject* NMSumZonesFilterWrapper_Internal<TValuePixel, TZonePixel, VDim>::getOutput(FilterPointer& filter,
                                                                                           unsigned int /*numBands*/,
                                                                                           unsigned int idx)
{
    auto* f = dynamic_cast<NMZoneFilter<TValuePixel, TZonePixel, VDim>*>(filter.GetPointer());
    return f != nullptr ? f->GetOutput(idx) : nullptr;
}

template <class TValuePixel, class TZonePixel, unsigned int VDim>
otb::AttributeTable::Pointer NMSumZonesFilterWrapper_Internal<TValuePixel, TZonePixel, VDim>::getRAT(
    FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx)
{
    auto* f = dynamic_cast<NMZoneFilter<TValuePixel, TZonePixel, VDim>*>(filter.GetPointer());
    return f != nullptr ? f->getRAT(idx) : nullptr;
}

template <class TValuePixel, class TZonePixel, unsigned int VDim>
void NMSumZonesFilterWrapper_Internal<TValuePixel, TZonePixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMSumZonesFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* f = proc->template filterToLink<NMZoneFilter<TValuePixel, TZonePixel, VDim>>(filter);
    bool on = false;
    if (proc->stepSwitch("IgnoreNodataValue", on))
    {
        f->SetIgnoreNodataValue(on);
    }
    double nodata = 0;
    if (proc->stepNodata(nodata))
    {
        // whole-number types drop the fraction, float rounds to single precision
        f->SetNodataValue(otb::NMRealToPixel<TValuePixel>(nodata));
    }
    if (proc->stepSwitch("HaveMaxKeyRows", on))
    {
        f->SetHaveMaxKeyRows(on);
    }
    QString fileName;
    if (proc->stepTableFileName(fileName))
    {
        f->SetWorkspace(nmFileSystemName(proc->getWorkspace()));
        f->SetZoneTableFileName(nmFileSystemName(fileName));
    }
    // every step summarises its images anew, also when nothing has changed since the last one
    f->Modified();
}

#endif
