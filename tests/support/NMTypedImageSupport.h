#ifndef NMTYPEDIMAGESUPPORT_H
#define NMTYPEDIMAGESUPPORT_H

#include <functional>
#include <vector>

#include <QSharedPointer>

#include "NMItkDataObjectWrapper.h"
#include "nmPixelTypes.h"
#include "otbImage.h"

namespace nmplugintest
{
/** Pixel values of an image of the test grid, row by row. */
using Raster = std::vector<double>;
using PixelFunc = std::function<double(int x, int y)>;

inline Raster raster(int cols, int rows, const PixelFunc& value)
{
    Raster r;
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            r.push_back(value(x, y));
        }
    }
    return r;
}

/** An image of pixel type \a code and \a dims dimensions (2-D: cols x rows; 1-D: cols; 3-D:
 *  cols x rows x 2 slices, each slice the same values) in a data wrapper. */
inline QSharedPointer<NMItkDataObjectWrapper> typedImage(otb::ImageIOBase::IOComponentType code, unsigned int dims,
                                                          int cols, int rows, const PixelFunc& value)
{
    QSharedPointer<NMItkDataObjectWrapper> result;
    NMDispatchPixel(code, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        NMDispatchDimension(dims, [&](auto dim) {
            constexpr unsigned int D = decltype(dim)::value;
            using Image = otb::Image<T, D>;
            typename Image::Pointer img = Image::New();
            typename Image::SizeType size;
            for (unsigned int d = 0; d < D; ++d)
            {
                size[d] = d == 0 ? cols : (d == 1 ? rows : 2);
            }
            img->SetRegions(typename Image::RegionType(size));
            img->Allocate();
            const std::size_t n = img->GetLargestPossibleRegion().GetNumberOfPixels();
            T* buffer = img->GetBufferPointer();
            for (std::size_t i = 0; i < n; ++i)
            {
                const int x = static_cast<int>(i % cols);
                const int y = D == 1 ? 0 : static_cast<int>((i / cols) % rows);
                buffer[i] = static_cast<T>(value(x, y));
            }
            result = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, img.GetPointer(), code, D, 1);
        });
    });
    return result;
}

/** The pixel values of an image in a data wrapper of pixel type \a code, in buffer order. */
inline Raster values(const QSharedPointer<NMItkDataObjectWrapper>& data, otb::ImageIOBase::IOComponentType code,
                     unsigned int dims)
{
    Raster r;
    itk::DataObject* obj = data.isNull() ? nullptr : data->getDataObject();
    NMDispatchPixel(code, [&](auto pixel) {
        using T = typename decltype(pixel)::Type;
        NMDispatchDimension(dims, [&](auto dim) {
            auto* img = dynamic_cast<otb::Image<T, decltype(dim)::value>*>(obj);
            if (img == nullptr)
            {
                return;
            }
            const std::size_t n = img->GetBufferedRegion().GetNumberOfPixels();
            for (std::size_t i = 0; i < n; ++i)
            {
                r.push_back(static_cast<double>(img->GetBufferPointer()[i]));
            }
        });
    });
    return r;
}

} // namespace nmplugintest

#endif
