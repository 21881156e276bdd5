#ifndef NMSTREAMINGROIIMAGEFILTERWRAPPER_INTERNAL_TXX
#define NMSTREAMINGROIIMAGEFILTERWRAPPER_INTERNAL_TXX

#include "NMStreamingROIImageFilterWrapper_Internal.h"

#include <vector>

#include "nmStreamingROIImageFilter.txx"
#include "nmlog.h"
#include "nmPixelTypes.h"
#include "otbImage.h"

#include "NMStreamingROIImageFilterWrapper.h"

template <class TPixel, unsigned int VDim>
using NMROIFilter = nm::StreamingROIImageFilter<otb::Image<TPixel, VDim>>;

template <class TPixel, unsigned int VDim>
void NMStreamingROIImageFilterWrapper_Internal<TPixel, VDim>::createInstance(FilterPointer& filter)
{
    filter = NMROIFilter<TPixel, VDim>::New().GetPointer();
}

template <class TPixel, unsigned int VDim>
bool NMStreamingROIImageFilterWrapper_Internal<TPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int idx,
                                                                        itk::DataObject* dataObj)
{
    auto* f = dynamic_cast<NMROIFilter<TPixel, VDim>*>(filter.GetPointer());
    auto* image = dynamic_cast<otb::Image<TPixel, VDim>*>(dataObj);
    if (f == nullptr || image == nullptr)
    {
        return false;
    }
    f->SetInput(idx, image);
    return true;
}

template <class TPixel, unsigned int VDim>
itk::DataObject* NMStreamingROIImageFilterWrapper_Internal<TPixel, VDim>::getOutput(FilterPointer& filter,
                                                                                   unsigned int idx)
{
    auto* f = dynamic_cast<NMROIFilter<TPixel, VDim>*>(filter.GetPointer());
    return f != nullptr && idx == 0 ? f->GetOutput() : nullptr;
}

template <class TPixel, unsigned int VDim>
void NMStreamingROIImageFilterWrapper_Internal<TPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, NMStreamingROIImageFilterWrapper* proc, unsigned int /*step*/,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    // specified: the link's exceptions carry no source
    auto* f = proc->template filterToLink<NMROIFilter<TPixel, VDim>>(filter, NMProcess::ErrorSource::None);

    // in this order, so that the values before a refused one are applied and recorded
    std::vector<long> index;
    std::vector<long> size;
    std::vector<double> origin;
    std::vector<double> length;
    QString refusal;
    if (proc->stepValues("ROIIndex", false, index, refusal))
    {
        f->SetROIIndex(index);
    }
    if (refusal.isEmpty() && proc->stepValues("ROISize", true, size, refusal))
    {
        f->SetROISize(size);
    }
    if (refusal.isEmpty() && proc->stepValues("ROIOrigin", false, origin, refusal))
    {
        f->SetROIOrigin(origin);
    }
    if (refusal.isEmpty() && proc->stepValues("ROILength", false, length, refusal))
    {
        f->SetROILength(length);
    }
    if (!refusal.isEmpty())
    {
        NMErr("NMStreamingROIImageFilterWrapper_Internal", << refusal.toStdString());
        proc->throwError(NMMfwException::NMProcess_InvalidParameter, refusal, NMProcess::ErrorSource::None);
    }
}

#endif
