#ifndef NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_H
#define NMSTREAMINGIMAGEFILEWRITERWRAPPER_INTERNAL_H

#include <string>
#include <vector>

#include "itkProcessObject.h"

namespace itk
{
class ImageIORegion;
template <typename TComponent>
class RGBPixel;
} // namespace itk
namespace otb
{
class AttributeTable;
template <class TPixel, unsigned int VImageDimension>
class Image;
template <class TPixel, unsigned int VImageDimension>
class VectorImage;
template <class TInputImage>
class StreamingRATImageFileWriter;
} // namespace otb

/** \brief The image writer's typed filter operations for one pixel type (input and output
 *  alike) and dimension; each selects the writer of the image kind that the band count and
 *  the RGB mode give, and leaves a filter of another kind alone.
 *
 * Declarations only: the definitions (.txx) are compiled once per pixel type in the units
 * generated from NMStreamingImageFileWriterWrapper_Internal.cpp.in.
 */
template <class TInPixel, class TOutPixel, unsigned int VDim>
class NMStreamingImageFileWriterWrapper_Internal
{
public:
    using FilterPointer = itk::SmartPointer<itk::ProcessObject>;

    // specified: the names of the three image kinds and of their writers
    typedef otb::Image<TInPixel, VDim> ImgType;
    typedef otb::Image<itk::RGBPixel<TInPixel>, VDim> RGBImgType;
    typedef otb::VectorImage<TInPixel, VDim> VecImgType;
    typedef otb::StreamingRATImageFileWriter<ImgType> FilterType;
    typedef otb::StreamingRATImageFileWriter<RGBImgType> RGBFilterType;
    typedef otb::StreamingRATImageFileWriter<VecImgType> VecFilterType;

    /** Replaces \a filter by a new writer of the selected kind. */
    static void createInstance(FilterPointer& filter, unsigned int numBands, bool rgbMode);
    static void setFileNames(FilterPointer& filter, unsigned int numBands, std::vector<std::string> names,
                             bool rgbMode);
    static void setUpdateMode(FilterPointer& filter, unsigned int numBands, bool updateMode, bool rgbMode);
    static void setResamplingType(FilterPointer& filter, unsigned int numBands, const std::string& type,
                                  bool rgbMode);
    static void setStreamingMethod(FilterPointer& filter, unsigned int numBands, const std::string& method,
                                   bool rgbMode);
    static void setStreamingSize(FilterPointer& filter, unsigned int numBands, int size, bool rgbMode);
    static void setForcedLPR(FilterPointer& filter, unsigned int numBands, const itk::ImageIORegion& region,
                             bool rgbMode);
    static void setUpdateRegion(FilterPointer& filter, unsigned int numBands, const itk::ImageIORegion& region,
                                bool rgbMode);
    /** Connects \a dataObj as input \a idx and sets the write-image flag; false, connecting
     *  nothing, when the filter or the object is not of the selected kind. */
    static bool setNthInput(FilterPointer& filter, unsigned int numBands, unsigned int idx, itk::DataObject* dataObj,
                            bool rgbMode, bool writeImage);
    /** \a tab (null clears the slot) becomes the table of input \a idx. */
    static void setNthAttributeTable(FilterPointer& filter, unsigned int numBands, unsigned int idx,
                                     itk::SmartPointer<otb::AttributeTable>& tab, bool rgbMode);

private:
    /** Calls func(NMTypeTag<W>()) with the writer class W of the kind that \a numBands and
     *  \a rgbMode select. */
    template <class TFunc>
    static void dispatchKind(unsigned int numBands, bool rgbMode, TFunc&& func);
    template <class TFunc>
    static bool withWriter(FilterPointer& filter, unsigned int numBands, bool rgbMode, TFunc&& func);
};

/** The writer's input and output pixel types are always the same. */
template <class TPixel, unsigned int VDim>
using NMStreamingImageFileWriterWrapper_Typed = NMStreamingImageFileWriterWrapper_Internal<TPixel, TPixel, VDim>;

#endif
