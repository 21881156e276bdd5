#ifndef NMUNIQUECOMBINATIONFILTERWRAPPER_INTERNAL_TXX
#define NMUNIQUECOMBINATIONFILTERWRAPPER_INTERNAL_TXX

#include "NMUniqueCombinationFilterWrapper_Internal.h"

#include <string>
#include <vector>

#include "otbImage.h"
#include "otbUniqueCombinationFilter.txx"

#include "NMUniqueCombinationFilterWrapper.h"
#include "nmFileSystemName.h"

template <class TInPixel, class TOutPixel, unsigned int VDim>
using NMCombinationDriver = otb::UniqueCombinationFilter<otb::Image<TInPixel, VDim>, otb::Image<TOutPixel, VDim>>;

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::createInstance(FilterPointer& filter,
                                                                                         unsigned int /*numBands*/)
{
    filter = NMCombinationDriver<TInPixel, TOutPixel, VDim>::New().GetPointer();
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
bool NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::setNthInput(FilterPointer& filter,
                                                                                      unsigned int /*numBands*/,
                                                                                      unsigned int idx,
                                                                                      itk::DataObject* dataObj,
                                                                                      const QString& /*name*/)
{
    auto* driver = dynamic_cast<NMCombinationDriver<TInPixel, TOutPixel, VDim>*>(filter.GetPointer());
    auto* image = dynamic_cast<otb::Image<TInPixel, VDim>*>(dataObj);
    if (driver == nullptr || image == nullptr)
    {
        return false;
    }
    driver->SetInput(idx, image);
    return true;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::setRAT(
    FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx, const otb::AttributeTable::Pointer& table)
{
    if (auto* driver = dynamic_cast<NMCombinationDriver<TInPixel, TOutPixel, VDim>*>(filter.GetPointer()))
    {
        driver->setRAT(idx, table);
    }
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
itk::DataObject* NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::getOutput(
    FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx)
{
    auto* driver = dynamic_cast<NMCombinationDriver<TInPixel, TOutPixel, VDim>*>(filter.GetPointer());
    return driver != nullptr ? driver->GetOutput(idx) : nullptr;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
otb::AttributeTable::Pointer NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::getRAT(
    FilterPointer& filter, unsigned int /*numBands*/, unsigned int idx)
{
    auto* driver = dynamic_cast<NMCombinationDriver<TInPixel, TOutPixel, VDim>*>(filter.GetPointer());
    return driver != nullptr ? driver->getRAT(idx) : nullptr;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMUniqueCombinationFilterWrapper_Internal<TInPixel, TOutPixel, VDim>::internalLinkParameters(
    FilterPointer& filter, unsigned int /*numBands*/, NMUniqueCombinationFilterWrapper* proc, unsigned int step,
    const QMap<QString, NMModelComponent*>& /*repo*/)
{
    auto* driver = proc->template filterToLink<NMCombinationDriver<TInPixel, TOutPixel, VDim>>(filter);
    QString fileName;
    if (proc->stepOutputImageFileName(fileName))
    {
        driver->SetWorkspace(nmFileSystemName(proc->getWorkspace()));
        driver->SetOutputImageFileName(nmFileSystemName(fileName));
    }
    std::vector<long long> nodata;
    if (proc->stepInputNodata(nodata))
    {
        driver->SetInputNodata(nodata);
    }
    driver->SetImageNames(proc->stepImageNames(step));
}

#endif
