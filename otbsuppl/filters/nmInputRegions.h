#ifndef nmInputRegions_h
#define nmInputRegions_h

#include "itkImageBase.h"
#include "itkProcessObject.h"

namespace otb
{

/** Crops the region requested from each image input of \a filter to the image's largest
 *  possible region, so that an input of another size reaches the filter's own size check,
 *  which names the fault, rather than the toolkit's region error. */
template <unsigned int VDimension>
void NMCropInputRequestsToTheirImages(itk::ProcessObject* filter)
{
    for (itk::InputDataObjectIterator it(filter); !it.IsAtEnd(); ++it)
    {
        auto* image = dynamic_cast<itk::ImageBase<VDimension>*>(it.GetInput());
        if (image == nullptr)
        {
            continue;
        }
        typename itk::ImageBase<VDimension>::RegionType region = image->GetRequestedRegion();
        if (!region.Crop(image->GetLargestPossibleRegion()))
        {
            region = image->GetLargestPossibleRegion();
        }
        image->SetRequestedRegion(region);
    }
}

} // namespace otb

#endif
