#ifndef nmIndexCodedImage_h
#define nmIndexCodedImage_h

#include "itkImageRegionIteratorWithIndex.h"

namespace nmtest
{

/** An image whose pixel value encodes its index (x + 1000 y + 1000000 z), so
 * that a wrong shift shows in every pixel. */
template <class TImage>
inline typename TImage::Pointer MakeImage(const typename TImage::SizeType& size,
                                          const typename TImage::PointType& origin,
                                          const typename TImage::SpacingType& spacing)
{
    typename TImage::Pointer image = TImage::New();
    image->SetRegions(typename TImage::RegionType(size));
    image->SetOrigin(origin);
    image->SetSpacing(spacing);
    image->Allocate();
    itk::ImageRegionIteratorWithIndex<TImage> it(image, image->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        double code = 0;
        double scale = 1;
        for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
        {
            code += scale * it.GetIndex()[d];
            scale *= 1000;
        }
        it.Set(static_cast<typename TImage::PixelType>(code));
    }
    return image;
}

} // namespace nmtest

#endif
