/*
 * Checks the filter that copies one band, counted from 1, of a vector image into a scalar image.
 * MakeBands builds inputs whose values encode band and pixel, so an expected result can be
 * computed by hand. The tests cover the copied values and grid, the errors for unusable bands, the
 * conversion between pixel types and the modification time.
 */
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "otbImage.h"
#include "otbNMVectorImageToImageFilter.txx"
#include "otbVectorImage.h"

namespace
{

/** A 4 x 3 image of \a bands bands, band b of pixel i holding 100 b + i, on a
 * grid of its own. */
template <class T>
typename otb::VectorImage<T, 2>::Pointer MakeBands(unsigned int bands)
{
    typedef otb::VectorImage<T, 2> Image;
    typename Image::Pointer image = Image::New();
    image->SetRegions(typename Image::RegionType(typename Image::SizeType{{4, 3}}));
    image->SetNumberOfComponentsPerPixel(bands);
    // Both spacings and the origin differ from ITK's defaults of 1 and 0, so an output that did
    // not take over the input's grid would fail the comparison.
    typename Image::SpacingType spacing;
    spacing[0] = 30;
    spacing[1] = 20;
    image->SetSpacing(spacing);
    typename Image::PointType origin;
    origin[0] = 350000;
    origin[1] = 5800000;
    image->SetOrigin(origin);
    image->Allocate();
    // The iterator runs along x first, so i equals 4 y + x.
    itk::ImageRegionIterator<Image> it(image, image->GetLargestPossibleRegion());
    for (int i = 0; !it.IsAtEnd(); ++it, ++i)
    {
        typename Image::PixelType pixel(bands);
        for (unsigned int b = 0; b < bands; ++b)
        {
            pixel[b] = static_cast<T>(100 * (b + 1) + i);
        }
        it.Set(pixel);
    }
    return image;
}

typedef otb::VectorImage<unsigned short, 2> UShortBands;
typedef otb::NMVectorImageToImageFilter<UShortBands, otb::Image<float, 2>> ToFloat;

// Runs the filter and returns the ITK error as description, " @ " and location, or an empty string
// on success. Other exception types pass through to the test framework.
std::string UpdateError(itk::ProcessObject* filter)
{
    try
    {
        filter->Update();
    }
    catch (const itk::ExceptionObject& e)
    {
        return std::string(e.GetDescription()) + " @ " + e.GetLocation();
    }
    return "";
}

TEST(NMVectorImageToImageFilter, TheChosenBandIsCopiedOnTheInputsGrid)
{
    UShortBands::Pointer input = MakeBands<unsigned short>(3);
    for (unsigned int band : {2u, 3u})
    {
        ToFloat::Pointer filter = ToFloat::New();
        // A new filter starts at band 1, which Extracted relies on.
        EXPECT_EQ(filter->GetBand(), 1u);
        filter->SetInput(input);
        filter->SetBand(band);
        filter->Update();
        const otb::Image<float, 2>* out = filter->GetOutput();
        EXPECT_EQ(out->GetLargestPossibleRegion(), input->GetLargestPossibleRegion());
        EXPECT_EQ(out->GetSpacing(), input->GetSpacing());
        EXPECT_EQ(out->GetOrigin(), input->GetOrigin());
        EXPECT_EQ(out->GetNumberOfComponentsPerPixel(), 1u);
        EXPECT_EQ(out->GetPixel({{0, 0}}), 100.0f * band);
        // Pixel (3, 2) is number 2 * 4 + 3 = 11, so band 2 gives 211 and band 3 gives 311.
        EXPECT_EQ(out->GetPixel({{3, 2}}), 100.0f * band + 11);
    }
}

struct BandErrorCase
{
    unsigned int bands;
    unsigned int band;
    // Compared as a whole, so the filter's message must match it character for character.
    const char* error;
};

class NMVectorImageBandErrors : public ::testing::TestWithParam<BandErrorCase>
{
};

TEST_P(NMVectorImageBandErrors, AreThrownBeforeAnyPixelIsWritten)
{
    ToFloat::Pointer filter = ToFloat::New();
    filter->SetInput(MakeBands<unsigned short>(GetParam().bands));
    filter->SetBand(GetParam().band);
    EXPECT_EQ(UpdateError(filter), std::string(GetParam().error) + " @ unknown");
}

// With three bands, 4 lies just above the valid range and 0 just below it, as bands count from 1.
// A vector image with a single band is refused even for band 1.
INSTANTIATE_TEST_SUITE_P(Cases, NMVectorImageBandErrors,
                         ::testing::Values(BandErrorCase{3, 4, "Specified (1-based) band index is out of bounds!"},
                                           BandErrorCase{3, 0, "Specified (1-based) band index is out of bounds!"},
                                           BandErrorCase{1, 1, "Inupt image is not a vector image!"}));

/** Band 1 of a two-band image holding \a value, converted to TOut. */
template <class TIn, class TOut>
TOut Extracted(TIn value)
{
    typedef otb::VectorImage<TIn, 2> In;
    typename In::Pointer input = MakeBands<TIn>(2);
    typename In::PixelType pixel = input->GetPixel({{1, 1}});
    // Component 0 is band 1, the default, so SetBand is not needed here.
    pixel[0] = value;
    input->SetPixel({{1, 1}}, pixel);
    auto filter = otb::NMVectorImageToImageFilter<In, otb::Image<TOut, 2>>::New();
    filter->SetInput(input);
    filter->Update();
    return filter->GetOutput()->GetPixel({{1, 1}});
}

TEST(NMVectorImageToImageFilter, ValuesAreConvertedPlainlyAndFloatsBeyondTheRangeClamped)
{
    EXPECT_EQ((Extracted<float, int>(2.7f)), 2);
    EXPECT_EQ((Extracted<float, int>(-2.7f)), -2);
    // Integers wrap modulo 256: 300 - 256 = 44, and -1 + 256 = 255.
    EXPECT_EQ((Extracted<short, unsigned char>(300)), 44);
    EXPECT_EQ((Extracted<short, unsigned char>(-1)), 255);
    // Floating-point input is limited to the output range instead of wrapping: 1e12 becomes the
    // largest int, -5 becomes 0 for an unsigned type, and NaN gives 0.
    EXPECT_EQ((Extracted<double, int>(1e12)), std::numeric_limits<int>::max());
    EXPECT_EQ((Extracted<double, unsigned char>(-5.0)), 0);
    EXPECT_EQ((Extracted<float, long>(std::nanf(""))), 0);
    EXPECT_EQ((Extracted<unsigned short, float>(65535)), 65535.0f);
}

TEST(NMVectorImageToImageFilter, TheSameBandAgainLeavesTheFilterUnmodified)
{
    ToFloat::Pointer filter = ToFloat::New();
    filter->SetBand(2);
    const itk::ModifiedTimeType set = filter->GetMTime();
    filter->SetBand(2);
    // Setting an equal value must not advance the time, since a newer time makes the pipeline
    // execute again on the next Update.
    EXPECT_EQ(filter->GetMTime(), set);
    filter->SetBand(3);
    EXPECT_GT(filter->GetMTime(), set);
}

} // namespace
