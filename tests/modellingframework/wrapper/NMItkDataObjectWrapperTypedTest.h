/*
 * Type-parameterised tests of one promise: a wrapper acts on its image when component type,
 * dimension, band count and RGB flag describe the image's class, and leaves it untouched when they
 * don't. NMImageCase ties a class to its matching description, and the fixture builds a small
 * image from it that the wrappers made by wrap() share. One test sets geometry through the wrapper
 * and reads it back from the image; the other fills pixels from a seed, pulls them through the
 * streaming buffer and compares them with the same seed. A source file including this header has
 * to instantiate the suite with its list of cases.
 */
#ifndef NMITKDATAOBJECTWRAPPERTYPEDTEST_H
#define NMITKDATAOBJECTWRAPPERTYPEDTEST_H

#include <array>
#include <memory>

#include <gtest/gtest.h>

#include "NMItkDataObjectWrapper.h"
#include "itkImageRegionIterator.h"
#include "nmImageKinds.h"

// One image class under test and the wrapper description that selects it; vector images are
// described by three bands without the RGB flag, the case that must not be taken for RGB.
template <otb::ImageIOBase::IOComponentType VCode, unsigned int VDim, NMImageKind VKind>
struct NMImageCase
{
    using ComponentType = typename NMPixelTypeOf<VCode>::Type;
    using ImageType = typename NMImageOfKind<ComponentType, VDim, VKind>::Type;
    static constexpr otb::ImageIOBase::IOComponentType Code = VCode;
    static constexpr unsigned int Dim = VDim;
    static constexpr NMImageKind Kind = VKind;
    static constexpr unsigned int NumBands = VKind == NM_SCALAR_IMAGE ? 1 : 3;
    static constexpr bool IsRGB = VKind == NM_RGB_IMAGE;
};

template <class TCase>
class NMWrapperTypedDispatch : public ::testing::Test
{
protected:
    using ImageType = typename TCase::ImageType;
    using PixelType = typename ImageType::PixelType;
    using RegionType = typename ImageType::RegionType;

    void SetUp() override
    {
        mImage = ImageType::New();
        typename ImageType::SizeType size;
        size.Fill(4);
        mImage->SetRegions(RegionType(size));
        // The band count has to be set before Allocate(): a vector image sizes its buffer as
        // pixels times bands, while the other two kinds have it fixed by their pixel type.
        mImage->SetNumberOfComponentsPerPixel(TCase::NumBands);
        mImage->Allocate();
    }

    // The defaults describe mImage truly; a test overrides single arguments to get a wrapper whose
    // description contradicts the image it holds.
    std::unique_ptr<NMItkDataObjectWrapper> wrap(otb::ImageIOBase::IOComponentType code = TCase::Code,
                                                 unsigned int dims = TCase::Dim, unsigned int bands = TCase::NumBands,
                                                 bool rgb = TCase::IsRGB)
    {
        auto w = std::make_unique<NMItkDataObjectWrapper>(nullptr, mImage.GetPointer(), code, dims, bands);
        w->setIsRGBImage(rgb);
        return w;
    }

    // Distinct values per pixel and component, small enough for every pixel type.
    static typename TCase::ComponentType component(long seed, unsigned int c)
    {
        // The modulus keeps values within 0 to 99, which a signed 8-bit type still holds. The
        // seeds used here never reach it: from 30, the 64th pixel of a 3D image has seed 93 and
        // its third component is 95.
        return static_cast<typename TCase::ComponentType>((seed + c) % 100);
    }
    // The tag carries the pixel type, which can't be deduced from the seed. RGB and vector tags
    // match this general template too, but overload resolution prefers the more specialised ones
    // below.
    template <class T>
    static T makePixel(long seed, NMTypeTag<T>)
    {
        return component(seed, 0);
    }
    template <class T>
    static itk::RGBPixel<T> makePixel(long seed, NMTypeTag<itk::RGBPixel<T>>)
    {
        itk::RGBPixel<T> p;
        for (unsigned int c = 0; c < 3; ++c)
        {
            p[c] = component(seed, c);
        }
        return p;
    }
    template <class T>
    static itk::VariableLengthVector<T> makePixel(long seed, NMTypeTag<itk::VariableLengthVector<T>>)
    {
        // The type doesn't fix the length of this vector, so it is sized before its components are
        // written, to the band count of mImage.
        itk::VariableLengthVector<T> p(TCase::NumBands);
        for (unsigned int c = 0; c < TCase::NumBands; ++c)
        {
            p[c] = component(seed, c);
        }
        return p;
    }
    static PixelType pixel(long seed) { return makePixel(seed, NMTypeTag<PixelType>()); }

    // Pixels get seed, seed + 1 and so on in iterator order; expectFilled() counts the same way,
    // so both must walk equal regions.
    static void fill(ImageType* img, long seed)
    {
        for (itk::ImageRegionIterator<ImageType> it(img, img->GetBufferedRegion()); !it.IsAtEnd(); ++it)
        {
            it.Set(pixel(seed++));
        }
    }

    static void expectFilled(ImageType* img, long seed)
    {
        for (itk::ImageRegionIterator<ImageType> it(img, img->GetBufferedRegion()); !it.IsAtEnd(); ++it)
        {
            if (!(it.Get() == pixel(seed)))
            {
                ADD_FAILURE() << "pixel " << it.GetIndex() << " is " << it.Get() << ", expected " << pixel(seed);
                // One shifted value would make the later pixels fail as well, so the first
                // mismatch is enough.
                return;
            }
            ++seed;
        }
    }

    typename ImageType::Pointer mImage;
};

TYPED_TEST_SUITE_P(NMWrapperTypedDispatch);

TYPED_TEST_P(NMWrapperTypedDispatch, OperationsFollowTheDescription)
{
    auto w = this->wrap();
    const double origin[3] = {1.5, -2.5, 3.5};
    w->setImageOrigin(origin);
    for (unsigned int i = 0; i < TypeParam::Dim; ++i)
    {
        // The wrapper takes three values whatever the dimension; just the first Dim of them have a
        // place in the image.
        EXPECT_DOUBLE_EQ(this->mImage->GetOrigin()[i], origin[i]);
    }

    // A region of its own per type, so that a mixed-up type shows.
    auto regionAt = [](long start) {
        typename TestFixture::RegionType region;
        region.GetModifiableIndex().Fill(start);
        region.GetModifiableSize().Fill(1);
        return region;
    };
    // These one-pixel regions no longer match the allocated buffer, so nothing after this point in
    // the test may touch pixels.
    auto buffered = regionAt(1), requested = regionAt(2), largest = regionAt(3);
    w->setImageRegion(NMItkDataObjectWrapper::NM_BUFFERED_REGION, &buffered);
    w->setImageRegion(NMItkDataObjectWrapper::NM_REQUESTED_REGION, &requested);
    w->setImageRegion(NMItkDataObjectWrapper::NM_LARGESTPOSSIBLE_REGION, &largest);
    EXPECT_EQ(this->mImage->GetBufferedRegion(), buffered);
    EXPECT_EQ(this->mImage->GetRequestedRegion(), requested);
    EXPECT_EQ(this->mImage->GetLargestPossibleRegion(), largest);

    auto other = regionAt(0);
    // A region type of 3 names none of the three regions, and the call must then change none of
    // them.
    w->setImageRegion(static_cast<NMItkDataObjectWrapper::NMRegionType>(3), &other);
    EXPECT_EQ(this->mImage->GetBufferedRegion(), buffered);
    EXPECT_EQ(this->mImage->GetRequestedRegion(), requested);
    EXPECT_EQ(this->mImage->GetLargestPossibleRegion(), largest);

    typename TestFixture::ImageType::SpacingType spacing;
    typename TestFixture::ImageType::DirectionType direction;
    direction.SetIdentity();
    direction(TypeParam::Dim - 1, TypeParam::Dim - 1) = -1.0;
    for (unsigned int i = 0; i < TypeParam::Dim; ++i)
    {
        spacing[i] = i + 2.0;
    }
    this->mImage->SetSpacing(spacing);
    this->mImage->SetDirection(direction);
    // The 99s show whether the call writes all three entries, including those beyond the image's
    // dimension.
    std::array<double, 3> signedSpacing{99.0, 99.0, 99.0};
    w->getSignedImageSpacing(signedSpacing);
    for (unsigned int i = 0; i < 3; ++i)
    {
        // In two dimensions the spacing is 2, 3 and the direction flips the last axis, giving 2,
        // -3, 0; in one dimension it gives -2, 0, 0.
        const double expected = i >= TypeParam::Dim ? 0.0 : i == TypeParam::Dim - 1 ? -(i + 2.0) : i + 2.0;
        EXPECT_DOUBLE_EQ(signedSpacing[i], expected) << "axis " << i;
    }

    // Descriptions of another image class, dimension or pixel type leave the image alone.
    const unsigned int otherBands = TypeParam::Kind == NM_SCALAR_IMAGE ? 2 : 3;
    // Scalar images are described with 2 bands and RGB images with 3 bands but no flag, both
    // meaning a vector image; vector images are described as RGB.
    const bool otherRGB = TypeParam::Kind == NM_VECTOR_IMAGE;
    const auto otherCode = TypeParam::Code == otb::ImageIOBase::FLOAT ? otb::ImageIOBase::DOUBLE : otb::ImageIOBase::FLOAT;
    // Each wrapper is wrong in one respect. Dim % 3 + 1 turns 1, 2, 3 into 2, 3, 1, so the wrong
    // dimension still lies between 1 and 3.
    std::unique_ptr<NMItkDataObjectWrapper> others[] = {
        this->wrap(TypeParam::Code, TypeParam::Dim, otherBands, otherRGB),
        this->wrap(TypeParam::Code, TypeParam::Dim % 3 + 1),
        this->wrap(otherCode),
    };
    // This has to be a copy: GetOrigin() returns a reference, which would follow a wrong change
    // and hide it.
    const auto before = this->mImage->GetOrigin();
    const double otherOrigin[3] = {7.0, 8.0, 9.0};
    for (auto& other : others)
    {
        other->setImageOrigin(otherOrigin);
        EXPECT_EQ(this->mImage->GetOrigin(), before)
            << "described as type " << other->getItkComponentType() << ", " << other->getNumDimensions()
            << " dimensions, " << other->getNumBands() << " bands, RGB " << other->getIsRGBImage();
    }
}

TYPED_TEST_P(NMWrapperTypedDispatch, StreamingReadsThroughOwnBuffer)
{
    this->fill(this->mImage, 7);
    auto w = this->wrap();
    w->setIsStreaming(true);
    auto* buffered = dynamic_cast<typename TestFixture::ImageType*>(w->getDataObject());
    ASSERT_NE(buffered, nullptr);
    ASSERT_NE(buffered, this->mImage.GetPointer());
    buffered->Update();
    // expectFilled() walks whatever is buffered and would pass on an empty region, so the region
    // is compared first.
    EXPECT_EQ(buffered->GetBufferedRegion(), this->mImage->GetLargestPossibleRegion());
    this->expectFilled(buffered, 7);

    // A copied wrapper must get a streaming buffer of its own rather than share the one of w.
    NMItkDataObjectWrapper copy(*w);
    auto* copyBuffered = dynamic_cast<typename TestFixture::ImageType*>(copy.getDataObject());
    ASSERT_NE(copyBuffered, nullptr);
    EXPECT_NE(copyBuffered, buffered);
    copyBuffered->Update();
    this->expectFilled(copyBuffered, 7);

    // The upstream image regenerating and releasing its pixels leaves the buffers' copies intact.
    this->fill(this->mImage, 30);
    this->mImage->ReleaseData();
    this->expectFilled(buffered, 7);
    this->expectFilled(copyBuffered, 7);
}

// Every TYPED_TEST_P of the suite has to be listed here, or GoogleTest reports it as unregistered.
REGISTER_TYPED_TEST_SUITE_P(NMWrapperTypedDispatch, OperationsFollowTheDescription, StreamingReadsThroughOwnBuffer);

#endif
