/*
 * Tests a filter that cuts a plane out of a cube, and a round trip with the filter that does the
 * reverse. The entries of the 1-based dimension mapping name the input dimensions that become the
 * output's first and second axis, and the input index gives the position along the dimension left
 * over. Pixels encode their own coordinates, so comparing values shows where each one came from.
 * The cube's requested region, read after an update, shows what the filter asked of its input.
 * Each fixture test starts with a new cube and a new filter.
 */
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkStreamingImageFilter.h"
#include "nmIndexCodedImage.h"
#include "otbCubeSliceToImage2DFilter.txx"
#include "otbImage.h"
#include "otbImage2DToCubeSliceFilter.txx"

namespace
{

typedef otb::Image<float, 2> Plane;
typedef otb::Image<float, 3> Cube;
typedef otb::CubeSliceToImage2DFilter<Cube, Plane> ToPlane;

/** An 8 x 6 x 5 cube of index-coded values (x + 1000 y + 1000000 z), spacing
 * (2, 3, 7), rotated so that a direction taken from it would show. */
Cube::Pointer MakeCube()
{
    Cube::SizeType size = {{8, 6, 5}};
    Cube::PointType origin;
    origin[0] = -5;
    origin[1] = -6;
    origin[2] = -7;
    Cube::SpacingType spacing;
    spacing[0] = 2;
    spacing[1] = 3;
    spacing[2] = 7;
    // The largest value, 4005007 at (7, 5, 4), is below 2^24, so float holds every code exactly.
    Cube::Pointer cube = nmtest::MakeImage<Cube>(size, origin, spacing);
    Cube::DirectionType direction;
    direction.Fill(0);
    direction[0][1] = direction[1][0] = direction[2][2] = 1;
    cube->SetDirection(direction);
    return cube;
}

class NMCubeSliceToImage2DFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cube = MakeCube();
        filter = ToPlane::New();
        filter->SetInput(cube);
    }

    // Index and size have one entry for each cube dimension, while the mapping has one for each
    // output axis. The origin differs in every dimension, so a test can tell from which one an
    // output axis took it.
    void Slice(const std::vector<int>& mapping, const std::vector<long long>& index, const std::vector<long long>& size)
    {
        filter->SetDimMapping(mapping);
        filter->SetInputIndex(index);
        filter->SetInputSize(size);
        filter->SetInputOrigin({100, 200, 300});
    }

    // The result is empty when nothing was thrown. Exceptions that are not ITK's pass through and
    // fail the test.
    std::string UpdateError()
    {
        try
        {
            filter->UpdateLargestPossibleRegion();
        }
        catch (const itk::ExceptionObject& e)
        {
            return e.GetDescription();
        }
        return "";
    }

    Cube::Pointer cube;
    ToPlane::Pointer filter;
};

TEST_F(NMCubeSliceToImage2DFilterTest, ParametersNeverSetFailTheLengthCheck)
{
    // The mapping is empty as well, yet the message is about the lengths, so these are checked
    // before the mapping.
    const std::string error = UpdateError();
    // ITK puts the object's address into the description, and it differs between runs, hence a
    // pattern instead of a fixed text.
    EXPECT_TRUE(std::regex_match(error, std::regex("itk::ERROR: CubeSliceToImage2DFilter\\(0x[0-9a-f]+\\): The "
                                                   "input parameters' dimension do not match the number of "
                                                   "dimension of the input image!\n?")))
        << error;
}

TEST_F(NMCubeSliceToImage2DFilterTest, AZPlaneComesOutWithTheCubesSpacingAndTheGivenOrigin)
{
    Slice({1, 2}, {0, 0, 3}, {8, 6, 1});
    filter->Update();
    const Plane* out = filter->GetOutput();
    EXPECT_EQ(out->GetLargestPossibleRegion(), Plane::RegionType(Plane::SizeType{{8, 6}}));
    // Only plane 3 is requested of the cube, not all five.
    EXPECT_EQ(cube->GetRequestedRegion(), Cube::RegionType(Cube::IndexType{{0, 0, 3}}, Cube::SizeType{{8, 6, 1}}));
    EXPECT_EQ(out->GetSpacing()[0], 2.0);
    EXPECT_EQ(out->GetSpacing()[1], 3.0);
    EXPECT_EQ(out->GetOrigin()[0], 100.0);
    EXPECT_EQ(out->GetOrigin()[1], 200.0);
    Plane::DirectionType direction;
    direction.SetIdentity();
    direction[1][1] = -1;
    EXPECT_EQ(out->GetDirection(), direction);
    // Both results count dimensions from 0, unlike the mapping: (1, 2) leaves out z, which is
    // index 2 here and is marked by -1 in the map.
    EXPECT_EQ(filter->GetCollapsedDimIndex(), 2);
    EXPECT_EQ(filter->GetIn2OutIdxMap(), (std::vector<int>{0, 1, -1}));
    for (long x = 0; x < 8; ++x)
    {
        for (long y = 0; y < 6; ++y)
        {
            EXPECT_EQ(out->GetPixel({{x, y}}), cube->GetPixel({{x, y, 3}}));
        }
    }
}

TEST_F(NMCubeSliceToImage2DFilterTest, AnXZPlaneTakesTheSpacingOfXAndZ)
{
    // y is collapsed at 5, and its size of 7 is ignored although the cube has only 6 rows. Output
    // axis 1 is z, hence 5 rows, spacing 7 and origin 300.
    Slice({1, 3}, {0, 5, 0}, {8, 7, 5});
    filter->Update();
    const Plane* out = filter->GetOutput();
    EXPECT_EQ(out->GetLargestPossibleRegion().GetSize(), (Plane::SizeType{{8, 5}}));
    EXPECT_EQ(out->GetSpacing()[1], 7.0);
    EXPECT_EQ(out->GetOrigin()[1], 300.0);
    for (long x = 0; x < 8; ++x)
    {
        for (long k = 0; k < 5; ++k)
        {
            EXPECT_EQ(out->GetPixel({{x, k}}), cube->GetPixel({{x, 5, k}}));
        }
    }
}

TEST_F(NMCubeSliceToImage2DFilterTest, AMappingFromZAndXTransposes)
{
    Slice({3, 1}, {2, 4, 1}, {5, 1, 3});
    filter->Update();
    const Plane* out = filter->GetOutput();
    EXPECT_EQ(filter->GetIn2OutIdxMap(), (std::vector<int>{1, -1, 0}));
    EXPECT_EQ(filter->GetCollapsedDimIndex(), 1);
    // The output keeps the input's indexes instead of starting at 0: z from 1 over 3 planes
    // becomes axis 0, and x from 2 over 5 columns becomes axis 1. The loops below therefore run
    // over 1 to 3 and 2 to 6.
    EXPECT_EQ(out->GetLargestPossibleRegion(), Plane::RegionType(Plane::IndexType{{1, 2}}, Plane::SizeType{{3, 5}}));
    EXPECT_EQ(out->GetSpacing()[0], 7.0);
    EXPECT_EQ(out->GetSpacing()[1], 2.0);
    EXPECT_EQ(out->GetOrigin()[0], 300.0);
    for (long k = 1; k < 4; ++k)
    {
        for (long x = 2; x < 7; ++x)
        {
            EXPECT_EQ(out->GetPixel({{k, x}}), cube->GetPixel({{x, 4, k}})) << k << ", " << x;
        }
    }
}

TEST(NMCubeSliceToImage2DFilter, ADecreasingMappingOnAPlaneTransposes)
{
    Plane::SizeType size = {{2, 3}};
    Plane::PointType origin;
    origin.Fill(0);
    Plane::SpacingType spacing;
    spacing[0] = 1;
    spacing[1] = 4;
    Plane::Pointer plane = nmtest::MakeImage<Plane>(size, origin, spacing);
    typedef otb::CubeSliceToImage2DFilter<Plane, Plane> Transpose;
    Transpose::Pointer filter = Transpose::New();
    filter->SetInput(plane);
    // Both dimensions are named, so none is collapsed and -1 is reported. The geometry swaps with
    // the pixels: size 2 x 3 becomes 3 x 2, spacing (1, 4) becomes (4, 1) and origin (10, 20)
    // becomes (20, 10).
    filter->SetDimMapping({2, 1});
    filter->SetInputIndex({0, 0});
    filter->SetInputSize({2, 3});
    filter->SetInputOrigin({10, 20});
    filter->Update();
    const Plane* out = filter->GetOutput();
    EXPECT_EQ(filter->GetCollapsedDimIndex(), -1);
    ASSERT_EQ(out->GetLargestPossibleRegion().GetSize(), (Plane::SizeType{{3, 2}}));
    EXPECT_EQ(out->GetSpacing()[0], 4.0);
    EXPECT_EQ(out->GetOrigin()[0], 20.0);
    EXPECT_EQ(out->GetOrigin()[1], 10.0);
    for (long i = 0; i < 3; ++i)
    {
        for (long j = 0; j < 2; ++j)
        {
            EXPECT_EQ(out->GetPixel({{i, j}}), plane->GetPixel({{j, i}})) << i << ", " << j;
        }
    }
}

TEST_F(NMCubeSliceToImage2DFilterTest, TheSizeOfTheCollapsedDimensionHasNoEffect)
{
    // Seven planes from z 3 would run to z 9, past the last plane 4. The region check passes
    // because the filter requests one plane whatever this size says.
    Slice({1, 2}, {0, 0, 3}, {8, 6, 7});
    filter->Update();
    EXPECT_EQ(filter->GetOutput()->GetPixel({{7, 5}}), cube->GetPixel({{7, 5, 3}}));
    EXPECT_EQ(cube->GetRequestedRegion().GetSize()[2], 1u);
}

TEST_F(NMCubeSliceToImage2DFilterTest, ASliceOutsideTheCubeFailsTheRegionCheck)
{
    // The planes run from 0 to 4, so the request for plane 5 lies outside the cube's largest
    // possible region.
    Slice({1, 2}, {0, 0, 5}, {8, 6, 1});
    EXPECT_THROW(filter->UpdateLargestPossibleRegion(), itk::InvalidRequestedRegionError);
}

TEST_F(NMCubeSliceToImage2DFilterTest, MappingsThatDoNotNameTwoDimensionsAreRefused)
{
    // In turn: too few entries, an entry below 1, an entry above 3 and a repeated one.
    for (const std::vector<int>& mapping : std::vector<std::vector<int>>{{3}, {0, 1}, {1, 4}, {3, 3}})
    {
        Slice(mapping, {0, 0, 3}, {8, 6, 1});
        EXPECT_NE(UpdateError().find("must name two different dimensions from 1 to 3!"), std::string::npos)
            << mapping.size();
    }
}

TEST_F(NMCubeSliceToImage2DFilterTest, StreamedPiecesRequestOnlyTheirSlabOfTheCube)
{
    Slice({1, 2}, {0, 0, 2}, {8, 6, 1});
    typedef itk::StreamingImageFilter<Plane, Plane> Streamer;
    Streamer::Pointer streamer = Streamer::New();
    streamer->SetInput(filter->GetOutput());
    // The 6 output rows are split into three strips of 2, and the cube is left with the region of
    // the last request.
    streamer->SetNumberOfStreamDivisions(3);
    streamer->Update();
    // the last of three strips: rows 4 and 5 of z plane 2
    EXPECT_EQ(cube->GetRequestedRegion(), Cube::RegionType(Cube::IndexType{{0, 4, 2}}, Cube::SizeType{{8, 2, 1}}));
    EXPECT_EQ(streamer->GetOutput()->GetPixel({{6, 1}}), cube->GetPixel({{6, 1, 2}}));
}

TEST_F(NMCubeSliceToImage2DFilterTest, SettersMarkTheFilterModifiedOnlyOnAChange)
{
    Slice({1, 2}, {0, 0, 3}, {8, 6, 1});
    filter->Update();
    // Setting equal values must leave this time stamp alone, or a repeated setup would make the
    // pipeline execute again for nothing.
    const itk::ModifiedTimeType done = filter->GetMTime();
    Slice({1, 2}, {0, 0, 3}, {8, 6, 1});
    EXPECT_EQ(filter->GetMTime(), done);
    filter->SetInputIndex({0, 0, 4});
    EXPECT_GT(filter->GetMTime(), done);
    filter->UpdateLargestPossibleRegion();
    EXPECT_EQ(filter->GetOutput()->GetPixel({{1, 1}}), cube->GetPixel({{1, 1, 4}}));
}

// a plane placed into a cube and taken out again is the same plane on the same
// grid
TEST(NMCubeSliceRoundTrip, APlaneIntoACubeAndOutAgainIsUnchanged)
{
    typedef otb::Image<short, 2> ShortPlane;
    typedef otb::Image<short, 3> ShortCube;
    ShortPlane::SizeType size = {{9, 7}};
    ShortPlane::PointType origin;
    origin.Fill(0);
    ShortPlane::SpacingType spacing;
    spacing.Fill(1);
    // The largest value, 6008 at (8, 6), fits into short.
    ShortPlane::Pointer plane = nmtest::MakeImage<ShortPlane>(size, origin, spacing);

    auto toCube = otb::Image2DToCubeSliceFilter<ShortPlane, ShortCube>::New();
    toCube->SetInput(plane);
    toCube->SetDimMapping({1, 2});
    toCube->SetOutputIndex({0, 0, 6});
    toCube->SetOutputSize({9, 7, 1});
    // The plane itself has spacing 1 and origin 0, so the 30 and 5800000 expected at the end can
    // only come from these parameters.
    toCube->SetOutputSpacing({30, 30, 1});
    toCube->SetOutputOrigin({350000, 5800000, 2000});

    auto toPlane = otb::CubeSliceToImage2DFilter<ShortCube, ShortPlane>::New();
    toPlane->SetInput(toCube->GetOutput());
    toPlane->SetDimMapping({1, 2});
    toPlane->SetInputIndex({0, 0, 6});
    toPlane->SetInputSize({9, 7, 1});
    // The spacing is read from the cube but the origin is not, so it has to be given again, equal
    // to the cube's, for the grids to agree.
    toPlane->SetInputOrigin({350000, 5800000, 2000});
    toPlane->Update();

    const ShortPlane* out = toPlane->GetOutput();
    EXPECT_EQ(out->GetLargestPossibleRegion(), plane->GetLargestPossibleRegion());
    EXPECT_EQ(out->GetSpacing()[0], 30.0);
    EXPECT_EQ(out->GetOrigin()[1], 5800000.0);
    EXPECT_EQ(out->GetDirection()[1][1], -1.0);
    EXPECT_EQ(toCube->GetOutput()->GetRequestedRegion().GetIndex()[2], 6);
    // Counting the mismatches gives one failure for a broken copy instead of up to 63.
    int wrong = 0;
    for (long x = 0; x < 9; ++x)
    {
        for (long y = 0; y < 7; ++y)
        {
            wrong += out->GetPixel({{x, y}}) != plane->GetPixel({{x, y}});
        }
    }
    EXPECT_EQ(wrong, 0);
}

} // namespace
