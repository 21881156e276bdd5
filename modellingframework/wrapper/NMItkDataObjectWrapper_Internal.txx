#ifndef NMITKDATAOBJECTWRAPPER_INTERNAL_TXX
#define NMITKDATAOBJECTWRAPPER_INTERNAL_TXX

#include "NMItkDataObjectWrapper_Internal.h"

#include "nmDataBufferFilter.txx"
#include "nmImageKinds.h"

template <class TPixel, unsigned int VDim>
template <class TFunc>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::withImage(DataPointer& obj, unsigned int numBands, bool isRGB,
                                                              TFunc&& func)
{
    NMDispatchImageKind<TPixel, VDim>(numBands, isRGB, [&](auto tag) {
        using ImageType = typename decltype(tag)::Type;
        if (auto* img = dynamic_cast<ImageType*>(obj.GetPointer()))
        {
            func(img);
        }
    });
}

template <class TPixel, unsigned int VDim>
template <class TFunc>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::withBufferFilter(FilterPointer& filter, unsigned int numBands,
                                                                     bool isRGB, TFunc&& func)
{
    NMDispatchImageKind<TPixel, VDim>(numBands, isRGB, [&](auto tag) {
        using FilterType = otb::DataBufferFilter<typename decltype(tag)::Type>;
        if (auto* buffer = dynamic_cast<FilterType*>(filter.GetPointer()))
        {
            func(buffer);
        }
    });
}

template <class TPixel, unsigned int VDim>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::createInstance(FilterPointer& filter, unsigned int numBands,
                                                                   bool isRGB)
{
    NMDispatchImageKind<TPixel, VDim>(numBands, isRGB, [&](auto tag) {
        filter = otb::DataBufferFilter<typename decltype(tag)::Type>::New().GetPointer();
    });
}

template <class TPixel, unsigned int VDim>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::setNthInput(FilterPointer& filter, unsigned int numBands,
                                                                unsigned int /*idx*/, bool isRGB, itk::DataObject* obj,
                                                                const QString& name)
{
    withBufferFilter(filter, numBands, isRGB, [&](auto* buffer) {
        using ImageType = typename std::remove_pointer_t<decltype(buffer)>::ImageType;
        if (!name.isEmpty())
        {
            buffer->SetInput(name.toStdString(), obj);
        }
        if (auto* img = dynamic_cast<ImageType*>(obj))
        {
            buffer->SetInput(img);
        }
        buffer->Modified();
    });
}

template <class TPixel, unsigned int VDim>
itk::DataObject* NMItkDataObjectWrapper_Internal<TPixel, VDim>::getOutput(FilterPointer& filter, unsigned int numBands,
                                                                          unsigned int idx, bool isRGB)
{
    itk::DataObject* output = nullptr;
    withBufferFilter(filter, numBands, isRGB, [&](auto* buffer) {
        if (buffer->GetInput() != nullptr && idx < buffer->GetNumberOfIndexedOutputs())
        {
            output = buffer->GetOutput(idx);
        }
    });
    return output;
}

template <class TPixel, unsigned int VDim>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::setRegion(DataPointer& obj,
                                                              NMItkDataObjectWrapper::NMRegionType& regType,
                                                              void* region, unsigned int numBands, bool isRGB)
{
    withImage(obj, numBands, isRGB, [&](auto* img) {
        using RegionType = typename std::remove_pointer_t<decltype(img)>::RegionType;
        const RegionType& reg = *static_cast<const RegionType*>(region);
        switch (regType)
        {
        case NMItkDataObjectWrapper::NM_BUFFERED_REGION: img->SetBufferedRegion(reg); break;
        case NMItkDataObjectWrapper::NM_REQUESTED_REGION: img->SetRequestedRegion(reg); break;
        case NMItkDataObjectWrapper::NM_LARGESTPOSSIBLE_REGION: img->SetLargestPossibleRegion(reg); break;
        }
    });
}

template <class TPixel, unsigned int VDim>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::setOrigin(DataPointer& obj, unsigned int numBands, bool isRGB,
                                                              const double* origin)
{
    withImage(obj, numBands, isRGB, [&](auto* img) { img->SetOrigin(origin); });
}

template <class TPixel, unsigned int VDim>
void NMItkDataObjectWrapper_Internal<TPixel, VDim>::getSignedSpacing(DataPointer& obj, unsigned int numBands,
                                                                     bool isRGB, std::array<double, 3ul>& spacing)
{
    withImage(obj, numBands, isRGB, [&](auto* img) {
        const auto& sp = img->GetSpacing();
        const auto& dir = img->GetDirection();
        for (unsigned int i = 0; i < spacing.size(); ++i)
        {
            spacing[i] = i >= VDim ? 0.0 : dir[i][i] < 0 ? -sp[i] : sp[i];
        }
    });
}

#endif
