#ifndef nmImageReaderTestSupport_h
#define nmImageReaderTestSupport_h

// Shared by the image reader filter tests: the image types read into, and the values of a
// read image.

#include <string>
#include <vector>

#include "itkRGBPixel.h"
#include "otbImage.h"
#include "otbNMImageReader.h"
#include "otbNMImageReader.txx"
#include "otbVectorImage.h"

namespace nmtest
{

typedef otb::Image<unsigned char, 2> UCharImage;
typedef otb::Image<float, 2> FloatImage;
typedef otb::Image<float, 3> Float3Image;
typedef otb::Image<itk::RGBPixel<unsigned char>, 2> RGBImage;
typedef otb::VectorImage<float, 2> FloatVectorImage;

/** Every component of every buffered pixel, pixel by pixel, as doubles. */
template <class TImage>
std::vector<double> values(TImage* image)
{
    typedef typename otb::NMImageReader<TImage>::ConvertPixelTraits::ComponentType ComponentType;
    const auto* data = reinterpret_cast<const ComponentType*>(image->GetBufferPointer());
    const std::size_t n = image->GetBufferedRegion().GetNumberOfPixels() * image->GetNumberOfComponentsPerPixel();
    return std::vector<double>(data, data + n);
}

/** A reader of \a file, updated; \a configure adjusts it before the update. */
template <class TImage, class TConfigure>
typename otb::NMImageReader<TImage>::Pointer readWith(const std::string& file, TConfigure&& configure)
{
    typename otb::NMImageReader<TImage>::Pointer reader = otb::NMImageReader<TImage>::New();
    reader->SetFileName(file);
    configure(reader.GetPointer());
    reader->Update();
    return reader;
}

template <class TImage>
typename otb::NMImageReader<TImage>::Pointer read(const std::string& file)
{
    return readWith<TImage>(file, [](otb::NMImageReader<TImage>*) {});
}

/** The description of the exception that updating \a reader throws; empty when none is. */
template <class TReader>
std::string updateError(TReader* reader)
{
    try
    {
        reader->Update();
    }
    catch (const itk::ExceptionObject& e)
    {
        return e.GetDescription();
    }
    return std::string();
}

} // namespace nmtest

#endif
