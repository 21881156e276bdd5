/*
 * Tests a filter that places a plane into a cube, or into another image, as one slice. The two
 * entries of the 1-based mapping name the output dimensions along which the input's columns and
 * rows run, and the output index fixes the slice's place along a dimension not named. Size,
 * spacing and origin of the output come from the parameters. The fixture makes a new plane and
 * filter for each test, and the plane's requested region tells after an update how much of it was
 * asked for.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkCommand.h"
#include "itkImageRegionConstIteratorWithIndex.h"
#include "nmIndexCodedImage.h"
#include "otbImage.h"
#include "otbImage2DToCubeSliceFilter.txx"

namespace
{

typedef otb::Image<float, 2> Plane;
typedef otb::Image<float, 3> Cube;
typedef otb::Image2DToCubeSliceFilter<Plane, Cube> ToCube;
typedef otb::Image2DToCubeSliceFilter<Plane, Plane> ToPlane;

/** A 6 x 4 plane of index-coded values (x + 1000 y) with a geometry the output
 * must not take. */
Plane::Pointer MakePlane(unsigned long cols = 6, unsigned long rows = 4)
{
    Plane::SizeType size = {{cols, rows}};
    Plane::PointType origin;
    origin[0] = -77;
    origin[1] = 55;
    Plane::SpacingType spacing;
    spacing.Fill(3);
    return nmtest::MakeImage<Plane>(size, origin, spacing);
}

/** The description of the ITK exception that updating \a filter throws, or "".
 */
std::string UpdateError(itk::ProcessObject* filter)
{
    try
    {
        // This asks for the whole output, whatever region an earlier update has left as the
        // requested one.
        filter->UpdateLargestPossibleRegion();
    }
    catch (const itk::ExceptionObject& e)
    {
        return e.GetDescription();
    }
    return "";
}

class NMImage2DToCubeSliceFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        plane = MakePlane();
        filter = ToCube::New();
        filter->SetInput(plane);
    }

    /** A cube of nx x ny x 1 at z index \a z with the mapping (1, 2). */
    void Slice(long long z)
    {
        filter->SetDimMapping({1, 2});
        filter->SetOutputIndex({0, 0, z});
        filter->SetOutputSize({6, 4, 1});
        filter->SetOutputSpacing({10, 10, 1});
        filter->SetOutputOrigin({1000, 2000, 0});
    }

    Plane::Pointer plane;
    ToCube::Pointer filter;
};

TEST_F(NMImage2DToCubeSliceFilterTest, ParametersNeverSetFailTheLengthCheck)
{
    // The mapping is unset too, but the message is about the lengths, so these are checked first.
    const std::string error = UpdateError(filter);
    EXPECT_TRUE(std::regex_match(error, std::regex("itk::ERROR: Image2DToCubeSliceFilter\\(0x[0-9a-f]+\\): The "
                                                   "output parameter's dimension doesn't match the number of "
                                                   "dimension of the output image!\n?")))
        << error;
    filter->SetDimMapping({1, 2});
    filter->SetOutputIndex({0, 0, 4});
    filter->SetOutputSize({6, 4, 1});
    filter->SetOutputSpacing({10, 10, 1});
    // Two origin entries for three output dimensions: one vector of the wrong length is enough for
    // the same message.
    filter->SetOutputOrigin({1000, 2000});
    EXPECT_NE(UpdateError(filter).find("The output parameter's dimension doesn't match"), std::string::npos);
}

TEST_F(NMImage2DToCubeSliceFilterTest, ASliceAtAZIndexHoldsTheInputWithTheParametersGeometry)
{
    Slice(4);
    filter->Update();
    const Cube* out = filter->GetOutput();
    const Cube::RegionType region = out->GetLargestPossibleRegion();
    // The region starts at z 4 instead of 0, so the pixels below have to be read at z 4.
    EXPECT_EQ(region.GetIndex(), (Cube::IndexType{{0, 0, 4}}));
    EXPECT_EQ(region.GetSize(), (Cube::SizeType{{6, 4, 1}}));
    EXPECT_EQ(out->GetSpacing()[0], 10.0);
    EXPECT_EQ(out->GetSpacing()[2], 1.0);
    EXPECT_EQ(out->GetOrigin()[0], 1000.0);
    EXPECT_EQ(out->GetOrigin()[1], 2000.0);
    Cube::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1;
    EXPECT_EQ(out->GetDirection(), direction);
    for (long x = 0; x < 6; ++x)
    {
        for (long y = 0; y < 4; ++y)
        {
            EXPECT_EQ(out->GetPixel({{x, y, 4}}), plane->GetPixel({{x, y}})) << x << ", " << y;
        }
    }
}

TEST_F(NMImage2DToCubeSliceFilterTest, OnlyTheInputUnderTheSliceIsRequested)
{
    // The larger plane leaves room around the slice. Output x 10 to 14 and y 20 to 24 are the same
    // indexes in the input, so 5 x 5 of its 40 x 30 pixels are requested.
    plane = MakePlane(40, 30);
    filter->SetInput(plane);
    filter->SetDimMapping({1, 2});
    filter->SetOutputIndex({10, 20, 0});
    filter->SetOutputSize({5, 5, 1});
    filter->SetOutputSpacing({1, 1, 1});
    filter->SetOutputOrigin({0, 0, 0});
    filter->Update();
    EXPECT_EQ(plane->GetRequestedRegion(), Plane::RegionType(Plane::IndexType{{10, 20}}, Plane::SizeType{{5, 5}}));
    EXPECT_EQ(filter->GetOutput()->GetPixel({{12, 23, 0}}), plane->GetPixel({{12, 23}}));

    // a slice the input does not cover fails the pipeline's region check
    filter->SetOutputIndex({10, 28, 0});
    // The slice now needs rows 28 to 32, but the plane ends at row 29.
    EXPECT_THROW(filter->UpdateLargestPossibleRegion(), itk::InvalidRequestedRegionError);
}

TEST_F(NMImage2DToCubeSliceFilterTest, RowsMappedToZGiveAnXZPlane)
{
    // Columns run along x and rows along z, with the slice at y 7. The output's 4 z planes take
    // the plane's 4 rows, so the whole input is requested.
    filter->SetDimMapping({1, 3});
    filter->SetOutputIndex({0, 7, 0});
    filter->SetOutputSize({6, 1, 4});
    filter->SetOutputSpacing({1, 1, 1});
    filter->SetOutputOrigin({0, 0, 0});
    filter->Update();
    EXPECT_EQ(plane->GetRequestedRegion(), plane->GetLargestPossibleRegion());
    for (long x = 0; x < 6; ++x)
    {
        for (long k = 0; k < 4; ++k)
        {
            EXPECT_EQ(filter->GetOutput()->GetPixel({{x, 7, k}}), plane->GetPixel({{x, k}}));
        }
    }
}

TEST_F(NMImage2DToCubeSliceFilterTest, ThePartOfAThickerRegionBesideTheSliceIsZero)
{
    // A constant other than 0 is needed, because the coded value at (0, 0) is 0 and could not be
    // told from the zeros beside the slice.
    plane->FillBuffer(5);
    filter->SetDimMapping({1, 2});
    filter->SetOutputIndex({0, 0, 1});
    filter->SetOutputSize({6, 4, 3});
    filter->SetOutputSpacing({1, 1, 1});
    filter->SetOutputOrigin({0, 0, 0});
    filter->Update();
    itk::ImageRegionConstIteratorWithIndex<Cube> it(filter->GetOutput(),
                                                    filter->GetOutput()->GetLargestPossibleRegion());
    int wrong = 0;
    for (; !it.IsAtEnd(); ++it)
    {
        // The slice lies at the output index, z 1; planes 2 and 3 of the region must hold 0.
        wrong += it.Get() != (it.GetIndex()[2] == 1 ? 5.0f : 0.0f);
    }
    EXPECT_EQ(wrong, 0);
}

TEST(NMImage2DToCubeSliceFilter, ADecreasingMappingTransposes)
{
    Plane::Pointer plane = MakePlane(2, 3);
    ToPlane::Pointer filter = ToPlane::New();
    filter->SetInput(plane);
    // Input columns go to output dimension 2 and rows to dimension 1, so 2 x 3 becomes 3 x 2.
    // Output (2, 1) holds input (1, 2), whose value is 2001.
    filter->SetDimMapping({2, 1});
    filter->SetOutputIndex({0, 0});
    filter->SetOutputSize({3, 2});
    filter->SetOutputSpacing({1, 2});
    filter->SetOutputOrigin({0, 0});
    filter->Update();
    ASSERT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetSize(), (Plane::SizeType{{3, 2}}));
    EXPECT_EQ(plane->GetRequestedRegion().GetSize(), (Plane::SizeType{{2, 3}}));
    for (long i = 0; i < 3; ++i)
    {
        for (long j = 0; j < 2; ++j)
        {
            // input column j, row i: its columns run along output rows
            EXPECT_EQ(filter->GetOutput()->GetPixel({{i, j}}), plane->GetPixel({{j, i}})) << i << ", " << j;
        }
    }
}

struct MappingCase
{
    // It ends the name of the generated test, so it must be unique and made of letters, digits and
    // underscores only.
    const char* label;
    std::vector<int> mapping;
    // The mapping as the message prints it: the entries joined by a comma and a space, or nothing
    // for an empty mapping.
    const char* shown;
};

class NMImage2DToCubeSliceMappings : public NMImage2DToCubeSliceFilterTest,
                                     public ::testing::WithParamInterface<MappingCase>
{
};

TEST_P(NMImage2DToCubeSliceMappings, AreRefusedBeforeAnyRegionIsComputed)
{
    // Valid parameters are set first, so that the mapping is the only thing wrong.
    Slice(0);
    filter->SetDimMapping(GetParam().mapping);
    // If this region is unchanged after the failed update, the refusal came before the filter
    // asked its input for anything.
    const Plane::RegionType before = plane->GetRequestedRegion();
    EXPECT_NE(UpdateError(filter).find(std::string("The dimension mapping (") + GetParam().shown
                                       + ") must name two different dimensions from 1 to 3!"),
              std::string::npos);
    EXPECT_EQ(plane->GetRequestedRegion(), before);
}

INSTANTIATE_TEST_SUITE_P(Cases, NMImage2DToCubeSliceMappings,
                         ::testing::Values(MappingCase{"Empty", {}, ""}, MappingCase{"OneEntry", {1}, "1"},
                                           MappingCase{"Zero", {0, 2}, "0, 2"},
                                           MappingCase{"BeyondTheDimensions", {1, 4}, "1, 4"},
                                           MappingCase{"Repeated", {2, 2}, "2, 2"}),
                         [](const ::testing::TestParamInfo<MappingCase>& info)
                         { return std::string(info.param.label); });

// With one output dimension the allowed range is 1 to 1. Two entries within it are bound to be
// equal, so no mapping can pass.
TEST(NMImage2DToCubeSliceFilter, AOneDimensionalOutputHasNoMappingToOffer)
{
    typedef otb::Image2DToCubeSliceFilter<Plane, otb::Image<float, 1>> ToLine;
    ToLine::Pointer filter = ToLine::New();
    filter->SetInput(MakePlane());
    filter->SetDimMapping({1, 1});
    filter->SetOutputIndex({0});
    filter->SetOutputSize({1});
    filter->SetOutputSpacing({1});
    filter->SetOutputOrigin({0});
    EXPECT_NE(UpdateError(filter).find("The dimension mapping (1, 1) must name "
                                       "two different dimensions from 1 to 1!"),
              std::string::npos);
}

TEST(NMImage2DToCubeSliceFilter, ValuesAreConvertedPlainlyAndFloatsBeyondTheRangeClamped)
{
    Plane::Pointer plane = MakePlane(4, 1);
    const float values[] = {3.9f, -3.9f, 1e10f, -1e10f};
    for (long x = 0; x < 4; ++x)
    {
        plane->SetPixel({{x, 0}}, values[x]);
    }
    typedef otb::Image2DToCubeSliceFilter<Plane, otb::Image<int, 3>> ToIntCube;
    ToIntCube::Pointer filter = ToIntCube::New();
    filter->SetInput(plane);
    filter->SetDimMapping({1, 2});
    filter->SetOutputIndex({0, 0, 0});
    filter->SetOutputSize({4, 1, 1});
    filter->SetOutputSpacing({1, 1, 1});
    filter->SetOutputOrigin({0, 0, 0});
    filter->Update();
    // The fraction is dropped toward zero: 3.9 gives 3 and -3.9 gives -3. 1e10 is beyond
    // 2147483647 and ends at the nearest limit of int, where a bare C++ cast would be undefined.
    const int expected[] = {3, -3, std::numeric_limits<int>::max(), std::numeric_limits<int>::lowest()};
    for (long x = 0; x < 4; ++x)
    {
        EXPECT_EQ(filter->GetOutput()->GetPixel({{x, 0, 0}}), expected[x]) << values[x];
    }
}

TEST_F(NMImage2DToCubeSliceFilterTest, SettersMarkTheFilterModifiedOnlyOnAChange)
{
    Slice(4);
    filter->Update();
    // The second, identical Slice must not move this time stamp, or the pipeline would execute
    // again without need.
    const itk::ModifiedTimeType done = filter->GetMTime();
    Slice(4);
    EXPECT_EQ(filter->GetMTime(), done);
    // The output's requested region still lies at z 4 from the first update, outside the slice
    // moved to z 5. The next update therefore asks for the largest possible region, which replaces
    // the old request.
    filter->SetOutputIndex({0, 0, 5});
    EXPECT_GT(filter->GetMTime(), done);
    // and the next update places the slice at the new index
    filter->UpdateLargestPossibleRegion();
    EXPECT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetIndex()[2], 5);
    EXPECT_EQ(filter->GetOutput()->GetPixel({{3, 2, 5}}), plane->GetPixel({{3, 2}}));
}

TEST_F(NMImage2DToCubeSliceFilterTest, AnAbortRequestEndsTheRun)
{
    Slice(0);
    // ITK clears the abort flag as a run starts, so the request has to come from within the run,
    // here from a progress event.
    itk::CStyleCommand::Pointer abort = itk::CStyleCommand::New();
    // The observer is attached to a filter, so the caller is a ProcessObject and the cast holds.
    // The lambda captures nothing, as it must to convert to the function pointer that the command
    // takes.
    abort->SetCallback([](itk::Object* caller, const itk::EventObject&, void*)
                       { static_cast<itk::ProcessObject*>(caller)->AbortGenerateDataOn(); });
    filter->AddObserver(itk::ProgressEvent(), abort);
    filter->SetNumberOfThreads(1);
    // Setting the flag throws nothing by itself; the exception shows that the filter looks at it
    // while it works.
    EXPECT_THROW(filter->Update(), itk::ProcessAborted);
}

} // namespace
