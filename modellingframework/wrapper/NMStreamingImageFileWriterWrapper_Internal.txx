#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_TXX
#define NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_TXX

#include "NMStreamingImageFileWriterWrapper_Internal.h"

#include <type_traits>

#include "nmImageKinds.h"
#include "otbStreamingRATImageFileWriter.txx"

template <class TInPixel, class TOutPixel, unsigned int VDim>
template <class TFunc>
void NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::dispatchKind(unsigned int numBands,
                                                                                        bool rgbMode, TFunc&& func)
{
    static_assert(std::is_same<ImgType, typename NMImageOfKind<TInPixel, VDim, NM_SCALAR_IMAGE>::Type>::value &&
                      std::is_same<RGBImgType, typename NMImageOfKind<TInPixel, VDim, NM_RGB_IMAGE>::Type>::value &&
                      std::is_same<VecImgType, typename NMImageOfKind<TInPixel, VDim, NM_VECTOR_IMAGE>::Type>::value,
                  "the writer's image kinds are those of the rest of the system");
    switch (NMImageKindOf(numBands, rgbMode))
    {
    case NM_SCALAR_IMAGE: func(NMTypeTag<FilterType>()); break;
    case NM_RGB_IMAGE: func(NMTypeTag<RGBFilterType>()); break;
    case NM_VECTOR_IMAGE: func(NMTypeTag<VecFilterType>()); break;
    }
}

template <class TInPixel, class TOutPixel, unsigned int VDim>
template <class TFunc>
bool NMStreamingImageFileWriterWrapper_Internal<TInPixel, TOutPixel, VDim>::withWriter(FilterPointer& filter,
                                                                                      unsigned int numBands,
                                                                                      bool rgbMode, TFunc&& func)
{
    static_assert(std::is_same<TInPixel, TOutPixel>::value, "the writer's input and output pixel types agree");
    bool found = false;
    dispatchKind(numBands, rgbMode, [&](auto tag) {
        using WriterType = typename decltype(tag)::Type;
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
    dispatchKind(numBands, rgbMode, [&](auto tag) { filter = decltype(tag)::Type::New().GetPointer(); });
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
