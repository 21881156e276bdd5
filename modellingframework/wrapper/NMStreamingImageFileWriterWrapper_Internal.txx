#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_TXX
#define NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_TXX

#include "NMStreamingImageFileWriterWrapper_Internal.h"

#include <type_traits>

#include "nmImageKinds.h"
#include "otbStreamingRATImageFileWriter.txx"

template <class TInPixel, class TOutPixel, unsigned int VDim>
template <class TFunc>
bool NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::withWriter(FilterPointer& filter,
                                                                                      unsigned int numBands,
                                                                                      bool rgbMode, TFunc&& func)
{
    static_assert(std::is_same<TInPixel, TOutPixel>::value, "the writer's input and output pixel types agree");
    bool found = false;
    NMDispatchImageKind<TInPixel, VDim>(numBands, rgbMode, [&](auto tag) {
        using WriterType = otb::StreamingRATImageFileWriter<typename decltype(tag)::Type>;
        if (auto* writer = dynamic_cast<WriterType*>(filter.GetPointer()))
        {
            found = true;
            func(writer);
        }
    });
    return found;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::createInstance(FilterPointer& filter,
                                                                                          unsigned int numBands,
                                                                                          bool rgbMode)
{
    NMDispatchImageKind<TInPixel, VDim>(numBands, rgbMode, [&](auto tag) {
        filter = otb::StreamingRATImageFileWriter<typename decltype(tag)::Type>::New().GetPointer();
    });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setFileNames(
    FilterPointer& filter, unsigned int numBands, std::vector<std::string> names, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetFileNames(std::move(names)); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setUpdateMode(FilterPointer& filter,
                                                                                         unsigned int numBands,
                                                                                         bool updateMode,
                                                                                         bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetUpdateMode(updateMode); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setResamplingType(
    FilterPointer& filter, unsigned int numBands, const std::string& type, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetResamplingType(type); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setStreamingMethod(
    FilterPointer& filter, unsigned int numBands, const std::string& method, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetStreamingMethod(method); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setStreamingSize(FilterPointer& filter,
                                                                                            unsigned int numBands,
                                                                                            int size, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetStreamingSize(size); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setForcedLPR(
    FilterPointer& filter, unsigned int numBands, const itk::ImageIORegion& region, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetForcedLargestPossibleRegion(region); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setUpdateRegion(
    FilterPointer& filter, unsigned int numBands, const itk::ImageIORegion& region, bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetUpdateRegion(region); });
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
bool NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setNthInput(
    FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj, bool rgbMode,
    bool writeImage)
{
    bool connected = false;
    withWriter(filter, numBands, rgbMode, [&](auto* writer) {
        using ImageType = typename std::remove_pointer_t<decltype(writer)>::InputImageType;
        if (auto* img = dynamic_cast<ImageType*>(dataObj))
        {
            writer->SetInput(idx, img);
            writer->SetWriteImage(writeImage);
            connected = true;
        }
    });
    return connected;
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::setNthAttributeTable(
    FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::SmartPointer<otb::AttributeTable>& tab,
    bool rgbMode)
{
    withWriter(filter, numBands, rgbMode, [&](auto* writer) { writer->SetInputRAT(tab.GetPointer(), idx); });
}

#endif
