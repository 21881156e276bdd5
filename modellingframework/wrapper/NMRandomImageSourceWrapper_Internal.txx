#ifndef NMRANDOMIMAGESOURCEWRAPPER_INTERNAL_TXX
#define NMRANDOMIMAGESOURCEWRAPPER_INTERNAL_TXX

#include "NMRandomImageSourceWrapper_Internal.h"

// the system's random source, found before ITK's class of the same name (utils/ITK)
#include "itkRandomImageSource.txx"
#include "nmPixelTypes.h"
#include "otbImage.h"

template <class TPixel, unsigned int VDim>
using NMRandomSource = itk::RandomImageSource<otb::Image<TPixel, VDim>>;

template <class TPixel, unsigned int VDim>
void NMRandomImageSourceWrapper_Internal<TPixel, VDim>::createInstance(FilterPointer& source)
{
    source = NMRandomSource<TPixel, VDim>::New().GetPointer();
}

template <class TPixel, unsigned int VDim>
itk::DataObject* NMRandomImageSourceWrapper_Internal<TPixel, VDim>::getOutput(FilterPointer& source, unsigned int idx)
{
    auto* s = dynamic_cast<NMRandomSource<TPixel, VDim>*>(source.GetPointer());
    return s != nullptr && idx == 0 ? s->GetOutput() : nullptr;
}

template <class TPixel, unsigned int VDim>
void NMRandomImageSourceWrapper_Internal<TPixel, VDim>::setVecParam(FilterPointer& source, const QString& name,
                                                                   const std::vector<double>& values)
{
    using Source = NMRandomSource<TPixel, VDim>;
    auto* s = dynamic_cast<Source*>(source.GetPointer());
    if (s == nullptr || values.size() != VDim)
    {
        return;
    }
    if (name == QLatin1String("ImageSize"))
    {
        typename Source::SizeType size;
        for (unsigned int d = 0; d < VDim; ++d)
        {
            size[d] = static_cast<typename Source::SizeValueType>(values[d]);
        }
        s->SetSize(size);
    }
    else if (name == QLatin1String("ImageSpacing"))
    {
        typename Source::SpacingType spacing;
        std::copy(values.begin(), values.end(), spacing.Begin());
        s->SetSpacing(spacing);
    }
    else if (name == QLatin1String("ImageOrigin"))
    {
        typename Source::PointType origin;
        std::copy(values.begin(), values.end(), origin.Begin());
        s->SetOrigin(origin);
    }
}

template <class TPixel, unsigned int VDim>
void NMRandomImageSourceWrapper_Internal<TPixel, VDim>::setParam(FilterPointer& source, const QString& name,
                                                                double value)
{
    using Source = NMRandomSource<TPixel, VDim>;
    auto* s = dynamic_cast<Source*>(source.GetPointer());
    if (s == nullptr)
    {
        return;
    }
    if (name == QLatin1String("MaxValue"))
    {
        s->SetMax(Source::ToPixelValue(value));
    }
    else if (name == QLatin1String("MinValue"))
    {
        s->SetMin(Source::ToPixelValue(value));
    }
}

#endif
