/*
 * Tests the resampling filter on small images built in memory, whose pixel values follow from
 * their index, so that expected results can be worked out by hand or by a second, simpler
 * computation. MakeImage builds an input, MakeFilter joins it to a method name and an output grid,
 * and Values or At read the result after Update. The tables cover method names, neighbourhood
 * radii, requested input regions and casts. The other tests look at padding, flipped images,
 * streaming, repeated updates, error messages and aborting.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkBSplineInterpolateImageFunction.h"
#include "itkCastImageFilter.h"
#include "itkCommand.h"
#include "itkLinearInterpolateImageFunction.h"
#include "itkOutputWindow.h"
#include "itkStreamingImageFilter.h"
#include "otbImage.h"
#include "otbNMGridResampleImageFilter.txx"

namespace
{

typedef otb::Image<float, 2> FloatImage;
typedef otb::Image<unsigned char, 2> ByteImage;
typedef otb::Image<float, 3> FloatVolume;
typedef otb::NMGridResampleImageFilter<FloatImage, FloatImage> FloatFilter;
typedef otb::NMGridResampleImageFilter<FloatImage, ByteImage> ByteFilter;
typedef otb::NMGridResampleImageFilter<FloatVolume, FloatVolume> VolumeFilter;

/** An image of \a size with the given geometry (identity direction unless \a flipY), each pixel
 *  set from its index. */
template <class TImage>
typename TImage::Pointer MakeImage(const std::vector<unsigned long>& size, const std::vector<double>& spacing,
                                   const std::vector<double>& origin,
                                   const std::function<double(const typename TImage::IndexType&)>& value,
                                   bool flipY = false)
{
    typename TImage::Pointer image = TImage::New();
    typename TImage::RegionType region;
    typename TImage::SpacingType sp;
    typename TImage::PointType org;
    for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
    {
        region.SetSize(d, size[d]);
        sp[d] = spacing[d];
        org[d] = origin[d];
    }
    image->SetRegions(region);
    image->SetSpacing(sp);
    image->SetOrigin(org);
    if (flipY)
    {
        typename TImage::DirectionType direction;
        direction.SetIdentity();
        // The flip leaves the spacing positive and turns the y axis through the direction matrix,
        // so the row index grows toward smaller y.
        direction[1][1] = -1.0;
        image->SetDirection(direction);
    }
    // Allocate takes the buffer size from the regions, so they have to be set before it, and the
    // buffer must exist before the iterator below walks it.
    image->Allocate();
    itk::ImageRegionIteratorWithIndex<TImage> it(image, region);
    for (; !it.IsAtEnd(); ++it)
    {
        it.Set(static_cast<typename TImage::PixelType>(value(it.GetIndex())));
    }
    return image;
}

// distinct values without symmetries, so that a wrong pixel or box shows
double Pattern(const FloatImage::IndexType& i)
{
    // Pixel (1, 0) gives 7 + 0.25 = 7.25 and pixel (0, 1) gives 13 - 0.5 = 12.5, so swapped axes
    // show as well. The indices must not be negative, since the remainder would then change sign.
    return static_cast<double>((i[0] * 7 + i[1] * 13) % 17) + 0.25 * static_cast<double>(i[0]) - 0.5 * i[1];
}

// Sets the output grid alone, from one entry per dimension; the origin is the centre of the first
// pixel, not its corner.
template <class TFilter>
void SetGrid(TFilter* filter, const std::vector<double>& origin, const std::vector<double>& spacing,
             const std::vector<unsigned long>& size)
{
    typename TFilter::PointType o;
    typename TFilter::SpacingType s;
    typename TFilter::SizeType n;
    for (unsigned int d = 0; d < TFilter::ImageDimension; ++d)
    {
        o[d] = origin[d];
        s[d] = spacing[d];
        n[d] = size[d];
    }
    filter->SetOutputOrigin(o);
    filter->SetOutputSpacing(s);
    filter->SetOutputSize(n);
}

// Returns the filter configured but not run, so that a test can still change settings or ask for a
// region before it calls Update.
template <class TFilter>
typename TFilter::Pointer MakeFilter(typename TFilter::InputImageType* input, const std::string& method,
                                     const std::vector<double>& origin, const std::vector<double>& spacing,
                                     const std::vector<unsigned long>& size)
{
    typename TFilter::Pointer filter = TFilter::New();
    filter->SetInput(input);
    filter->SetInterpolationMethod(method);
    SetGrid(filter.GetPointer(), origin, spacing, size);
    return filter;
}

template <class TImage>
std::vector<double> Values(const TImage* image)
{
    std::vector<double> v;
    // Walks the buffered region with x running fastest. Comparing two such vectors therefore
    // checks the number of pixels and their order along with the values.
    itk::ImageRegionConstIterator<TImage> it(image, image->GetBufferedRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        v.push_back(static_cast<double>(it.Get()));
    }
    return v;
}

// Takes a pixel index, not a position in space. GetPixel does not check it, so it must lie in the
// buffered region.
double At(const FloatImage* image, long x, long y)
{
    FloatImage::IndexType i = {{x, y}};
    return image->GetPixel(i);
}

/** The mean or median of the box of radius \a r around (x, y), as ITK's functions give them
 *  inside the image. */
double BoxValue(const FloatImage* image, long x, long y, long r, bool median)
{
    std::vector<double> v;
    // The whole box must lie inside the image, since At does no clipping.
    for (long j = y - r; j <= y + r; ++j)
    {
        for (long i = x - r; i <= x + r; ++i)
        {
            v.push_back(At(image, i, j));
        }
    }
    if (!median)
    {
        double sum = 0;
        for (double d : v)
        {
            sum += d;
        }
        return sum / static_cast<double>(v.size());
    }
    // The box holds (2r+1) squared values, an odd number, so there is one middle element and no
    // averaging of two. With radius 1 it is element 4 of 9.
    std::nth_element(v.begin(), v.begin() + static_cast<long>(v.size() / 2), v.end());
    return v[v.size() / 2];
}

/** Collects the warnings ITK shows while it is installed. */
class WarningCollector : public itk::OutputWindow
{
public:
    typedef WarningCollector Self;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);

    // Replaces the display, so warnings end up in the list and not in the test's output.
    void DisplayWarningText(const char* text) override { mWarnings.push_back(text); }
    std::vector<std::string> mWarnings;
};

// Redirects ITK's warnings for the lifetime of the object. The output window is global to the
// process, so the destructor puts the former one back, even when a fatal assertion leaves the test
// early.
class WarningScope
{
public:
    // The current window is fetched before the collector takes its place; afterwards GetInstance
    // would return the collector.
    WarningScope() : mPrevious(itk::OutputWindow::GetInstance()), mCollector(WarningCollector::New())
    {
        itk::OutputWindow::SetInstance(mCollector);
    }
    ~WarningScope() { itk::OutputWindow::SetInstance(mPrevious); }
    std::size_t Count(const std::string& part) const
    {
        // Looks for a part of the text, because ITK's warning macro wraps the message in the file,
        // line, class and address of the object.
        return static_cast<std::size_t>(std::count_if(mCollector->mWarnings.begin(), mCollector->mWarnings.end(),
                                                       [&](const std::string& w) { return w.find(part) != std::string::npos; }));
    }

private:
    itk::OutputWindow::Pointer mPrevious;
    WarningCollector::Pointer mCollector;
};

// Searched for literally, so it has to match the filter's wording to the letter.
const char* const kSpacingWarning =
    "You should use an interpolation method if the output pixel size is smaller than then the input pixel size!";

// A 200 x 200 input of spacing 10 whose pixel centres lie at 5, 15, ...
FloatImage::Pointer Input200()
{
    // Pixel i is centred at 5 + 10*i. The origins used with this image follow from that: 505 is
    // the centre of pixel 50, and 1005 that of pixel 100.
    return MakeImage<FloatImage>({200, 200}, {10, 10}, {5, 5}, Pattern);
}

struct MethodCase
{
    const char* method;
    const char* function; // class of the interpolator; nullptr for the neighbourhood functions
    int splineOrder;      // -1 when not a B-spline
};

class MethodNames : public ::testing::TestWithParam<MethodCase>
{
};

TEST_P(MethodNames, SelectTheirFunctionWithoutRegardToCase)
{
    const MethodCase& c = GetParam();
    FloatImage::Pointer input = Input200();
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, c.method, {505, 505}, {30, 30}, {4, 4});
    // The interpolator is looked at after Update, since the method name takes effect when the
    // filter runs. The output centres, 505 to 595, lie deep inside the input, so borders play no
    // part.
    filter->Update();
    if (c.function == nullptr)
    {
        // Mean and Median work on a box of pixels and leave the interpolator unset.
        EXPECT_EQ(filter->GetInterpolator(), nullptr);
        return;
    }
    ASSERT_NE(filter->GetInterpolator(), nullptr);
    EXPECT_STREQ(filter->GetInterpolator()->GetNameOfClass(), c.function);
    typedef itk::BSplineInterpolateImageFunction<FloatImage, double> BSpline;
    // The cast gives null for the other interpolators, which then compare as -1, the mark for "no
    // spline" in the table.
    const BSpline* bspline = dynamic_cast<const BSpline*>(filter->GetInterpolator());
    EXPECT_EQ(bspline != nullptr ? static_cast<int>(bspline->GetSplineOrder()) : -1, c.splineOrder);
}

INSTANTIATE_TEST_SUITE_P(
    Table, MethodNames,
    ::testing::Values(MethodCase{"NearestNeighbour", "NearestNeighborInterpolateImageFunction", -1},
                      MethodCase{"nearestneighbour", "NearestNeighborInterpolateImageFunction", -1},
                      MethodCase{"Linear", "LinearInterpolateImageFunction", -1},
                      MethodCase{"linear", "LinearInterpolateImageFunction", -1},
                      MethodCase{"LINEAR", "LinearInterpolateImageFunction", -1},
                      MethodCase{"BSpline0", "BSplineInterpolateImageFunction", 0},
                      MethodCase{"bspline3", "BSplineInterpolateImageFunction", 3},
                      MethodCase{"BSPLINE5", "BSplineInterpolateImageFunction", 5},
                      MethodCase{"Mean", nullptr, -1}, MethodCase{"mean", nullptr, -1},
                      MethodCase{"MEDIAN", nullptr, -1}));

// One output spacing, over an input spacing of 10, with the box radius it should lead to.
struct RadiusCase
{
    double outSpacing;
    long radius;
};

class NeighbourhoodRadius : public ::testing::TestWithParam<RadiusCase>
{
};

// Output pixels centred on input pixels: Mean and Median summarise the box of the radius that
// the ratio of the x spacings gives, around the nearest input pixel.
TEST_P(NeighbourhoodRadius, FollowsTheRatioOfTheSpacings)
{
    const RadiusCase& c = GetParam();
    FloatImage::Pointer input = Input200();
    for (const bool median : {false, true})
    {
        // Output starts on the centre of input pixel 100. The farthest box, at spacing 100 with
        // radius 3, ends at pixel 123, so BoxValue stays inside the 200 pixels.
        FloatFilter::Pointer filter =
            MakeFilter<FloatFilter>(input, median ? "Median" : "Mean", {1005, 1005}, {c.outSpacing, c.outSpacing}, {3, 3});
        filter->Update();
        const FloatImage* out = filter->GetOutput();
        for (long j = 0; j < 3; ++j)
        {
            for (long i = 0; i < 3; ++i)
            {
                // nearest input pixel of the centre, halves rounded up
                const long x = static_cast<long>(std::floor(100 + i * c.outSpacing / 10 + 0.5));
                const long y = static_cast<long>(std::floor(100 + j * c.outSpacing / 10 + 0.5));
                // At spacing 15 the output pixel 1 is centred at 1020, midway between input pixels
                // 101 and 102, and the box is expected around 102.
                EXPECT_NEAR(At(out, i, j), BoxValue(input, x, y, c.radius, median), 1e-4)
                    << (median ? "Median" : "Mean") << " at " << i << ", " << j;
            }
        }
    }
}

// The radii agree with a third of the spacing ratio, rounded with halves upward: 100 over 10 gives
// 3.33 and radius 3, 15 over 10 gives 0.5 and radius 1, 12 over 10 gives 0.4 and radius 0, the
// nearest pixel alone.
INSTANTIATE_TEST_SUITE_P(Table, NeighbourhoodRadius,
                         ::testing::Values(RadiusCase{30, 1}, RadiusCase{100, 3}, RadiusCase{10, 0},
                                           RadiusCase{12, 0}, RadiusCase{15, 1}, RadiusCase{20, 1},
                                           RadiusCase{70, 2}));

TEST(NMGridResampleImageFilter, WarnsOnceForMeanOrMedianNamedExactlyWhenTheOutputIsNotCoarser)
{
    FloatImage::Pointer input = Input200();
    struct Case
    {
        const char* method;
        double spacing;
        std::size_t warnings;
    };
    // Mean at equal and Median at finer spacing warn once. The lower-case name does not, nor does
    // a coarser output, nor a method that interpolates.
    for (const Case& c : {Case{"Mean", 10, 1}, Case{"Median", 5, 1}, Case{"mean", 10, 0}, Case{"Mean", 30, 0},
                          Case{"Linear", 5, 0}})
    {
        // Made anew in each round, so that warnings of one case are not counted in the next.
        WarningScope scope;
        FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, c.method, {505, 505}, {c.spacing, c.spacing}, {3, 3});
        filter->Update();
        EXPECT_EQ(scope.Count(kSpacingWarning), c.warnings) << c.method << " " << c.spacing;
    }

    // at equal spacings, mean averages the nearest pixel alone
    FloatFilter::Pointer mean = MakeFilter<FloatFilter>(input, "mean", {503, 507}, {10, 10}, {5, 5});
    FloatFilter::Pointer nearest = MakeFilter<FloatFilter>(input, "NearestNeighbour", {503, 507}, {10, 10}, {5, 5});
    mean->Update();
    nearest->Update();
    EXPECT_EQ(Values(mean->GetOutput()), Values(nearest->GetOutput()));
}

// An output region to ask for and the input region the filter should ask for in return, each given
// as first index and size along x and y.
struct RequestCase
{
    const char* method;
    double outSpacing; // over the input's 10
    long first[2];     // of the output's requested region
    unsigned long size[2];
    long start[2];     // expected input request
    unsigned long extent[2];
};

class InputRequest : public ::testing::TestWithParam<RequestCase>
{
};

TEST_P(InputRequest, CoversTheOutputRegionPaddedByTheFunctionsReach)
{
    const RequestCase& c = GetParam();
    FloatImage::Pointer input = MakeImage<FloatImage>({100, 100}, {10, 10}, {5, 5}, Pattern);
    // The number of output pixels that spans the input's 1000 units: 100 at spacing 10, and 10 at
    // spacing 100.
    const unsigned long n = static_cast<unsigned long>(1000 / c.outSpacing);
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, c.method, {5, 5}, {c.outSpacing, c.outSpacing}, {n, n});
    // The order matters: the output's full extent must be known before a part of it is requested,
    // and the request must be set before it is passed on. PropagateRequestedRegion works out the
    // input region without computing a pixel.
    filter->UpdateOutputInformation();
    FloatImage::RegionType region;
    region.SetIndex({{c.first[0], c.first[1]}});
    region.SetSize({{c.size[0], c.size[1]}});
    filter->GetOutput()->SetRequestedRegion(region);
    filter->PropagateRequestedRegion(filter->GetOutput());

    const FloatImage::RegionType request = input->GetRequestedRegion();
    for (unsigned int d = 0; d < 2; ++d)
    {
        EXPECT_EQ(request.GetIndex(d), c.start[d]) << d;
        EXPECT_EQ(request.GetSize(d), c.extent[d]) << d;
    }
}

// Linear: output columns 20 to 29 lie on the same input columns, and one pixel more on either side
// makes 19 to 30, 12 in all. BSpline3 reaches two pixels, 18 to 31, so 14. Mean at spacing 100:
// columns 20 to 40 widened by radius 3 give 17 to 43, which is 27.
INSTANTIATE_TEST_SUITE_P(
    Table, InputRequest,
    ::testing::Values(RequestCase{"Linear", 10, {20, 30}, {10, 5}, {19, 29}, {12, 7}},
                      RequestCase{"NearestNeighbour", 10, {20, 30}, {10, 5}, {19, 29}, {12, 7}},
                      RequestCase{"BSpline3", 10, {20, 30}, {10, 5}, {18, 28}, {14, 9}},
                      RequestCase{"Mean", 10, {20, 30}, {10, 5}, {19, 29}, {12, 7}},
                      // the lower-case name is not among the exact names of radius 1
                      RequestCase{"mean", 10, {20, 30}, {10, 5}, {18, 28}, {14, 9}},
                      // radius 3 from the spacings; output pixels 2..4 and 3..4 lie on input 20..40, 30..40
                      RequestCase{"Mean", 100, {2, 3}, {3, 2}, {17, 27}, {27, 17}},
                      RequestCase{"Median", 100, {2, 3}, {3, 2}, {17, 27}, {27, 17}},
                      // clipped at the input's first and last pixels
                      RequestCase{"Linear", 10, {0, 95}, {4, 5}, {0, 94}, {5, 6}}));

TEST(NMGridResampleImageFilter, OutputBeyondOneEdgeOfTheInputIsAllPadding)
{
    FloatImage::Pointer input = MakeImage<FloatImage>({100, 100}, {10, 10}, {5, 5}, Pattern);
    // The input ends at x = 1000 and the output starts at 2005, so no output pixel has data under
    // it.
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "Linear", {2005, 5}, {10, 10}, {20, 10});
    filter->SetDefaultPixelValue(-7);
    filter->Update();
    const FloatImage::RegionType request = input->GetRequestedRegion();
    // The request is not left empty or outside the input but moved to its last column, one pixel
    // wide.
    EXPECT_EQ(request.GetIndex(0), 99);
    EXPECT_EQ(request.GetSize(0), 1u);
    const std::vector<double> values = Values(filter->GetOutput());
    EXPECT_EQ(values, std::vector<double>(200, -7));
}

TEST(NMGridResampleImageFilter, PixelsTheInputDoesNotReachKeepThePaddingValue)
{
    // input corners at 0 and 10 along x, pixel centres at 0.5 ... 9.5
    FloatImage::Pointer input = MakeImage<FloatImage>({10, 4}, {1, 1}, {0.5, 0.5}, Pattern);
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "Linear", {5.5, 0.5}, {1, 1}, {10, 4});
    filter->SetDefaultPixelValue(-99);
    filter->Update();
    for (long j = 0; j < 4; ++j)
    {
        for (long i = 0; i < 10; ++i)
        {
            // Output column i is centred at 5.5 + i, which is input column i + 5. Column 4 hits
            // the last one, 9, and column 5, at 10.5, is already outside.
            EXPECT_FLOAT_EQ(At(filter->GetOutput(), i, j), i < 5 ? At(input, i + 5, j) : -99) << i << ", " << j;
        }
    }

    // Centres on the outer corners get the padding: nearest neighbour would otherwise round
    // the right corner to a pixel beyond the buffer.
    FloatFilter::Pointer corners = MakeFilter<FloatFilter>(input, "NearestNeighbour", {0, 0.5}, {2.5, 1}, {5, 1});
    corners->SetDefaultPixelValue(-99);
    corners->Update();
    // The centres are 0, 2.5, 5, 7.5 and 10. The inner three have input indices 2, 4.5 and 7, and
    // the half is rounded up to pixel 5.
    EXPECT_EQ(Values(corners->GetOutput()),
              (std::vector<double>{-99, At(input, 2, 0), At(input, 5, 0), At(input, 7, 0), -99}));
}

// Gives the casts to different output types one common signature, so that a table can hold them as
// function pointers. The filter needs neither input nor Update for this. A double as result could
// not tell the highest 64 bit value from 2^64.
template <class TOut>
long double CastWith(double value, bool check)
{
    typedef otb::NMGridResampleImageFilter<FloatImage, otb::Image<TOut, 2>> Filter;
    typename Filter::Pointer filter = Filter::New();
    filter->SetCheckOutputBounds(check);
    return static_cast<long double>(filter->CastPixelWithBoundsChecking(value));
}

struct CastCase
{
    const char* type;
    long double (*cast)(double, bool);
    double value;
    // With false the value is cast without being compared with the type's limits.
    bool check;
    long double expected;
};

class Casting : public ::testing::TestWithParam<CastCase>
{
};

TEST_P(Casting, ClampsToTheOutputTypeAndTruncatesTowardZero)
{
    const CastCase& c = GetParam();
    EXPECT_EQ(c.cast(c.value, c.check), c.expected) << c.type << " " << c.value;
}

// The unchecked rows stay within the type's range, because C++ leaves the conversion of a floating
// value beyond an integer type's range undefined. The char rows count on char being signed. For
// float the lower limit is lowest(), since min() is the smallest positive normal value.
INSTANTIATE_TEST_SUITE_P(
    Table, Casting,
    ::testing::Values(
        CastCase{"uchar", CastWith<unsigned char>, 2.7, true, 2}, CastCase{"uchar", CastWith<unsigned char>, -3.0, true, 0},
        CastCase{"uchar", CastWith<unsigned char>, 300.0, true, 255},
        CastCase{"uchar", CastWith<unsigned char>, 2.7, false, 2}, CastCase{"char", CastWith<char>, -200.0, true, -128},
        CastCase{"char", CastWith<char>, -2.7, true, -2}, CastCase{"ushort", CastWith<unsigned short>, 70000.0, true, 65535},
        CastCase{"short", CastWith<short>, -3.7, true, -3}, CastCase{"short", CastWith<short>, 12.9, false, 12},
        CastCase{"uint", CastWith<unsigned int>, 5e9, true, 4294967295.0L},
        CastCase{"int", CastWith<int>, -5e9, true, std::numeric_limits<int>::min()},
        CastCase{"ulong", CastWith<unsigned long>, 1e30, true, std::numeric_limits<unsigned long>::max()},
        // 2^64 is the double nearest to the type's highest value, and beyond the type
        CastCase{"ulong", CastWith<unsigned long>, 18446744073709551616.0, true, std::numeric_limits<unsigned long>::max()},
        CastCase{"long", CastWith<long>, -1e30, true, std::numeric_limits<long>::min()},
        CastCase{"float", CastWith<float>, 2.7, true, 2.7f},
        CastCase{"float", CastWith<float>, -1e40, true, std::numeric_limits<float>::lowest()},
        CastCase{"double", CastWith<double>, -1e300, true, -1e300}));

TEST(NMGridResampleImageFilter, LinearValuesAreCastToTheOutputType)
{
    // centres at 0.5 and 2.0 (input pixels) interpolate 2.7 and give -3.0
    FloatImage::Pointer input = MakeImage<FloatImage>({3, 1}, {1, 1}, {0, 0}, [](const FloatImage::IndexType& i) {
        const double v[3] = {2.0, 3.4, -3.0};
        return v[i[0]];
    });
    ByteFilter::Pointer bytes = MakeFilter<ByteFilter>(input, "Linear", {0.5, 0}, {1.5, 1}, {2, 1});
    FloatFilter::Pointer floats = MakeFilter<FloatFilter>(input, "Linear", {0.5, 0}, {1.5, 1}, {2, 1});
    bytes->Update();
    floats->Update();
    // The byte image truncates 2.7 to 2 and raises -3 to the type's lowest value, 0; the float
    // image below keeps both.
    EXPECT_EQ(Values(bytes->GetOutput()), (std::vector<double>{2, 0}));
    EXPECT_EQ(Values(floats->GetOutput()), (std::vector<double>{2.7f, -3.0f}));
}

TEST(NMGridResampleImageFilter, NorthUpImagesStayNorthUpWhateverTheSignOfTheYSpacing)
{
    // as the reader gives a north-up image: positive spacing, y direction flipped, origin at
    // the centre of the top-left pixel
    FloatImage::Pointer input =
        MakeImage<FloatImage>({6, 4}, {10, 10}, {1005, 2035}, [](const FloatImage::IndexType& i) { return 10.0 * i[1] + i[0]; },
                              true);
    // Either sign of the y spacing has to give the same image. The output reports the positive
    // spacing and carries the flip in its direction, like the input.
    for (const double ySpacing : {10.0, -10.0})
    {
        FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "NearestNeighbour", {1005, 2035}, {10, ySpacing}, {6, 4});
        filter->Update();
        EXPECT_EQ(Values(filter->GetOutput()), Values(input.GetPointer())) << ySpacing;
        EXPECT_EQ(filter->GetOutput()->GetDirection(), input->GetDirection()) << ySpacing;
        EXPECT_EQ(filter->GetOutput()->GetSpacing()[1], 10.0) << ySpacing;
    }

    // half the resolution: the output's first row lies on the input's first two rows
    FloatFilter::Pointer coarse = MakeFilter<FloatFilter>(input, "Linear", {1010, 2030}, {20, 20}, {3, 2});
    coarse->Update();
    // The centre (1010, 2030) is the common corner of the pixels with 0, 1, 10 and 11, whose mean
    // is 5.5. Output pixel (2, 1) lies at (1050, 2010), column 4.5 and row 2.5, which gives 25 +
    // 4.5 = 29.5.
    EXPECT_FLOAT_EQ(At(coarse->GetOutput(), 0, 0), 5.5f);
    EXPECT_FLOAT_EQ(At(coarse->GetOutput(), 2, 1), 29.5f);
}

TEST(NMGridResampleImageFilter, VolumesInterpolateAlongZ)
{
    FloatVolume::Pointer input = MakeImage<FloatVolume>(
        {4, 4, 3}, {1, 1, 2}, {0, 0, 0}, [](const FloatVolume::IndexType& i) { return 100.0 * i[2] + 10.0 * i[1] + i[0]; });
    VolumeFilter::Pointer filter = MakeFilter<VolumeFilter>(input, "Linear", {1, 1, 0}, {1, 1, 1}, {2, 2, 5});
    filter->Update();
    // With the output origin at (1, 1, 0) this pixel lies at x 2, y 1 and z 3; x and y contribute
    // 2 + 10 = 12 to the value.
    FloatVolume::IndexType index = {{1, 0, 3}};
    // z 3 lies halfway between input slices 1 and 2
    EXPECT_FLOAT_EQ(filter->GetOutput()->GetPixel(index), 150.0f + 12.0f);
}

TEST(NMGridResampleImageFilter, StreamedPiecesGiveTheImageOfOneUpdate)
{
    FloatImage::Pointer input = MakeImage<FloatImage>({120, 90}, {10, 10}, {5, 5}, Pattern);
    for (const char* method : {"NearestNeighbour", "Linear", "Mean", "Median"})
    {
        // Spacing 23 over 10 puts most output centres between input pixels, and the grid ends at
        // 1139 by 860, inside the input, so padding does not stand in for real values.
        FloatFilter::Pointer whole = MakeFilter<FloatFilter>(input, method, {12, 9}, {23, 23}, {50, 38});
        whole->Update();
        // A second filter, because the first already holds the complete output and would have
        // nothing left to compute in pieces.
        FloatFilter::Pointer pieces = MakeFilter<FloatFilter>(input, method, {12, 9}, {23, 23}, {50, 38});
        typedef itk::StreamingImageFilter<FloatImage, FloatImage> Streamer;
        Streamer::Pointer streamer = Streamer::New();
        streamer->SetInput(pieces->GetOutput());
        // 38 rows do not divide evenly by 7, so the pieces differ in height. A request that is too
        // small for a piece would show as different values along its border.
        streamer->SetNumberOfStreamDivisions(7);
        streamer->Update();
        EXPECT_EQ(Values(streamer->GetOutput()), Values(whole->GetOutput())) << method;
    }
}

TEST(NMGridResampleImageFilter, BSplinesStreamWithoutPullingTheWholeInput)
{
    FloatImage::Pointer input = MakeImage<FloatImage>({120, 90}, {10, 10}, {5, 5}, Pattern);
    // A filter between image and resampler makes the requests visible: its output buffers what was
    // asked of it, while the image made in memory is buffered whole from the start.
    typedef itk::CastImageFilter<FloatImage, FloatImage> Upstream;
    Upstream::Pointer upstream = Upstream::New();
    upstream->SetInput(input);
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(upstream->GetOutput(), "BSpline3", {12, 9}, {23, 23}, {50, 38});
    typedef itk::StreamingImageFilter<FloatImage, FloatImage> Streamer;
    Streamer::Pointer streamer = Streamer::New();
    streamer->SetInput(filter->GetOutput());
    streamer->SetNumberOfStreamDivisions(4);
    streamer->Update();
    // After streaming, the buffer is that of the last piece. It would hold the full 120 x 90
    // pixels if the spline had asked for the whole input.
    EXPECT_LT(upstream->GetOutput()->GetBufferedRegion().GetNumberOfPixels(), 120u * 90u / 2);

    // away from the pieces' borders the values are the whole image's
    FloatFilter::Pointer whole = MakeFilter<FloatFilter>(input, "BSpline3", {12, 9}, {23, 23}, {50, 38});
    whole->Update();
    // Row 4 is in the middle of the first piece of about 10 rows. Spline coefficients depend on
    // the whole buffered input, with an influence that fades quickly with distance, so a small
    // tolerance remains even here.
    EXPECT_NEAR(At(streamer->GetOutput(), 25, 4), At(whole->GetOutput(), 25, 4), 1e-3);
}

TEST(NMGridResampleImageFilter, ASecondUpdateFollowsAChangedMethodAndPaddingValue)
{
    FloatImage::Pointer input = Input200();
    // The 100 columns run from 1005 to 3975 while the input ends at 2000, so the right part of the
    // output is padding.
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "Linear", {1005, 1005}, {30, 30}, {100, 3});
    filter->Update();
    // The reference is a filter that has run once with these settings; the reused one has to match
    // it after each change.
    FloatFilter::Pointer linear = MakeFilter<FloatFilter>(input, "Linear", {1005, 1005}, {30, 30}, {100, 3});
    linear->Update();
    EXPECT_EQ(Values(filter->GetOutput()), Values(linear->GetOutput()));
    // Column 99 lies outside the input and shows the padding value in force when none was set, 0.
    EXPECT_FLOAT_EQ(At(filter->GetOutput(), 99, 0), 0.0f);

    filter->SetInterpolationMethod("Mean");
    filter->Update();
    // A fresh Mean filter as reference shows that nothing of the linear run is left in the reused
    // one.
    FloatFilter::Pointer mean = MakeFilter<FloatFilter>(input, "Mean", {1005, 1005}, {30, 30}, {100, 3});
    mean->Update();
    EXPECT_EQ(Values(filter->GetOutput()), Values(mean->GetOutput()));

    // only the padding value changes: the next update pads with it
    filter->SetDefaultPixelValue(-5);
    filter->Update();
    EXPECT_FLOAT_EQ(At(filter->GetOutput(), 99, 0), -5.0f);
    // Both getters report the one padding value.
    EXPECT_FLOAT_EQ(filter->GetEdgePaddingValue(), -5.0f);
    EXPECT_FLOAT_EQ(filter->GetDefaultPixelValue(), -5.0f);
}

TEST(NMGridResampleImageFilter, AnInterpolatorSetByTheCallerServesAnEmptyMethodName)
{
    FloatImage::Pointer input = Input200();
    typedef itk::LinearInterpolateImageFunction<FloatImage, double> Linear;
    Linear::Pointer interpolator = Linear::New();

    // The empty name selects no method, so the interpolator set by the caller stays in use.
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "", {508, 511}, {7, 7}, {20, 20});
    const itk::ModifiedTimeType before = filter->GetMTime();
    filter->SetInterpolator(interpolator);
    EXPECT_GT(filter->GetMTime(), before);
    // A change inside the interpolator must make the filter itself count as modified; otherwise
    // the next Update would take the old output for current.
    interpolator->Modified();
    EXPECT_EQ(filter->GetMTime(), interpolator->GetMTime());
    filter->Update();
    // The same object must still be there after the run, not a copy or a replacement.
    EXPECT_EQ(filter->GetInterpolator(), interpolator.GetPointer());
    FloatFilter::Pointer linear = MakeFilter<FloatFilter>(input, "Linear", {508, 511}, {7, 7}, {20, 20});
    linear->Update();
    EXPECT_EQ(Values(filter->GetOutput()), Values(linear->GetOutput()));

    // a method name replaces it at the next update
    filter->SetInterpolationMethod("NearestNeighbour");
    filter->Update();
    EXPECT_NE(filter->GetInterpolator(), interpolator.GetPointer());
    EXPECT_STREQ(filter->GetInterpolator()->GetNameOfClass(), "NearestNeighborInterpolateImageFunction");
}

/** The description of the ITK exception that \a run throws; empty when none is. */
std::string ErrorOf(const std::function<void()>& run)
{
    try
    {
        // Exceptions of other types are not caught here and reach GoogleTest, which reports them
        // as failures.
        run();
    }
    catch (const itk::ExceptionObject& e)
    {
        return e.GetDescription();
    }
    return std::string();
}

TEST(NMGridResampleImageFilter, ReportsWhatItCannotWorkWith)
{
    FloatImage::Pointer input = Input200();

    FloatFilter::Pointer noFunction = MakeFilter<FloatFilter>(input, "", {505, 505}, {10, 10}, {4, 4});
    // With an empty name and no interpolator set, there is nothing to compute values with, and the
    // run has to end in this error.
    EXPECT_NE(ErrorOf([&] { noFunction->Update(); }).find("Interpolator not set"), std::string::npos);

    // A spacing of 0 would put the output pixels on one point and cannot serve as a divisor
    // either.
    FloatFilter::Pointer zeroSpacing = MakeFilter<FloatFilter>(input, "Linear", {505, 505}, {0, 0}, {4, 4});
    EXPECT_NE(ErrorOf([&] { zeroSpacing->Update(); }).find("A spacing of 0 is not allowed"), std::string::npos);

    FloatFilter::Pointer noInput = FloatFilter::New();
    // The output region is set by hand, since there is no input from which the pipeline could
    // derive one.
    noInput->GetOutput()->SetRequestedRegion(FloatImage::RegionType(FloatImage::SizeType{{4, 4}}));
    EXPECT_EQ(ErrorOf([&] { noInput->PropagateRequestedRegion(noInput->GetOutput()); }), "Invalid Input Image!");
}

TEST(NMGridResampleImageFilter, RefusesNamesOfNoMethodWithTheMethodsThereAre)
{
    FloatImage::Pointer input = Input200();
    // Near misses: an order one above the highest spline, a beginning of a valid name, and a valid
    // name with a trailing blank, which is not trimmed away.
    for (const char* method : {"Bogus", "BSpline6", "Cubic", "Nearest", "Linear "})
    {
        FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, method, {505, 505}, {30, 30}, {4, 4});
        EXPECT_NE(ErrorOf([&] { filter->Update(); })
                      .find("Unknown interpolation method '" + std::string(method) +
                            "'! It is one of: NearestNeighbour, Linear, BSpline0 to BSpline5, Mean, Median (in "
                            "any case)."),
                  std::string::npos)
            << method;
        // The refused name must not leave an interpolator behind that a later run could pick up.
        EXPECT_EQ(filter->GetInterpolator(), nullptr) << method;
    }
}

TEST(NMGridResampleImageFilter, AnAbortRequestEndsTheRun)
{
    FloatImage::Pointer input = Input200();
    // Four million output pixels leave plenty of work to be cut short after the first progress
    // event.
    FloatFilter::Pointer filter = MakeFilter<FloatFilter>(input, "Linear", {5, 5}, {1, 1}, {2000, 2000});
    // With a single thread no other one can finish its share of the pixels while the request to
    // abort is being made.
    filter->SetNumberOfThreads(1);
    itk::CStyleCommand::Pointer abort = itk::CStyleCommand::New();
    abort->SetClientData(filter.GetPointer());
    // The lambda captures nothing, so that it converts to the plain function pointer ITK expects;
    // the filter reaches it through the client data. That pointer is not counted, as a counted one
    // would make filter and command keep each other alive.
    abort->SetCallback([](itk::Object*, const itk::EventObject&, void* f) {
        static_cast<FloatFilter*>(f)->AbortGenerateDataOn();
    });
    filter->AddObserver(itk::ProgressEvent(), abort);
    bool aborted = false;
    try
    {
        filter->Update();
    }
    catch (const itk::ProcessAborted& e)
    {
        // The flag tells an aborted run from one that simply finished, in which case the catch
        // block and its check would be skipped unnoticed.
        aborted = true;
        EXPECT_STREQ(e.GetDescription(), "Filter execution was aborted by an external request");
    }
    EXPECT_TRUE(aborted);
}

} // namespace
