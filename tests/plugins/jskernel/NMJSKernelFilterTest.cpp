/*
 * Runs user-written JavaScript kernels over small images and compares each output with values
 * worked out in C++. The helpers build a filter from a script, the input images and their names; a
 * script sees an image as a global of its name, a number at radius 0 and an array of window values
 * otherwise, next to an info object. Wide images and several threads are used where results could
 * depend on how pixels are grouped into engine calls. Failures are read from the exception's
 * description and from the filter's log events, and the last tests cover tables handed to the
 * script and the table of per-thread results.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"
#include "nmGDALTestSupport.h"
#include "nmLogCollector.h"
#include "nmMemoryLimit.h"
#include "otbNMJSKernelFilter.txx"
#include "otbRAMTable.h"

namespace
{
using FloatImage = otb::Image<float, 2>;
using FloatFilter = otb::NMJSKernelFilter<FloatImage, FloatImage>;

/** A 5 x 4 image of value x + 10 y on a north-up grid as the reader delivers it: spacing
 *  (10, 10), the second axis flipped, origin (100, 500). */
FloatImage::Pointer northUp(const std::function<double(int, int)>& value = [](int x, int y) { return x + 10.0 * y; },
                            unsigned long cols = 5)
{
    // Four rows are fixed, the columns vary. With the default of 5 columns, pixel (x, y) is at y *
    // 5 + x in the flat results.
    FloatImage::SizeType size = {{cols, 4}};
    FloatImage::Pointer image = nmtest::makeImage<FloatImage>(
        size, [&](const FloatImage::IndexType& i) { return value(static_cast<int>(i[0]), static_cast<int>(i[1])); });
    nmtest::setNorthUpGrid(image.GetPointer());
    return image;
}

// Gives the tests a scratch folder and three ways to use a filter: filter() builds one, run()
// returns its pixels, failure() returns its error text.
class NMJSKernel : public nmtest::NMGDALTest
{
protected:
    /** A filter over the inputs \a images named \a names with \a script, one thread. */
    template <class TFilter = FloatFilter>
    typename TFilter::Pointer filter(const std::string& script, const std::vector<FloatImage::Pointer>& images,
                                     std::vector<std::string> names = {"a"}, unsigned int threads = 1)
    {
        typename TFilter::Pointer f = TFilter::New();
        f->SetNumberOfThreads(threads);
        // The workspace is where the filter puts its auxiliary database, so it points into the
        // test's own folder.
        f->SetWorkspacePath(path(""));
        f->SetKernelScript(script);
        f->SetInputNames(names);
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            f->SetNthInput(i, images[i]);
        }
        return f;
    }

    std::vector<double> run(const std::string& script, const int* radius = nullptr, const char* shape = "RECTANGULAR")
    {
        FloatFilter::Pointer f = filter(script, {northUp()});
        // Radius 0 makes the kernel a per-pixel script, in which the image's name holds a plain
        // number.
        const int none[] = {0, 0};
        f->SetRadius(radius != nullptr ? radius : none);
        f->SetKernelShape(shape);
        f->Update();
        return nmtest::pixelsOf(f->GetOutput());
    }

    /** That the \a kernel and \a init scripts fail the step over the 5 x 4 image with the window
     *  \a radius each way: the description begins with \a description, an error log line holds
     *  \a log. */
    void expectFailure(const std::string& kernel, const std::string& init, int radius, const std::string& description,
                       const std::string& log)
    {
        FloatFilter::Pointer f = filter(kernel, {northUp()});
        f->SetInitScript(init);
        const int radii[] = {radius, radius};
        f->SetRadius(radii);
        // The collector has to listen before the update, since log events are sent while the
        // filter runs.
        nmtest::LogCollector collector(f);
        const std::string gave = failure(f);
        // rfind with start 0 can match at the beginning only, so this tests for a prefix; the
        // stack lines that follow depend on the engine and are left open.
        EXPECT_EQ(gave.rfind(description, 0), 0u) << kernel << "\n--- gave\n" << gave;
        EXPECT_TRUE(collector.has(log, itk::NMLogEvent::NM_LOG_ERROR)) << kernel;
    }

    /** The description of the kernel script error the update throws. */
    static std::string failure(itk::ProcessObject* f)
    {
        // The specific handler comes first. Other ITK exceptions get a prefix, so an expected
        // script error cannot be satisfied by an unrelated failure with a similar text.
        try
        {
            f->Update();
        }
        catch (const otb::KernelScriptParserError& e)
        {
            return e.GetDescription();
        }
        catch (const itk::ExceptionObject& e)
        {
            return std::string("other: ") + e.GetDescription();
        }
        return "no exception";
    }
};

// ------------------------------------------------------------------ window and info object

TEST_F(NMJSKernel, WindowGeometryFollowsRadiusShapeAndSignedSpacing)
{
    struct Case
    {
        int radius[2];
        const char* shape;
        const char* expression;
        double expected;
    };
    // Expected values pack two results into one number: a 3 x 3 window has 9 positions and its
    // centre at 4, hence 904. For the circle, centre_id counts the positions kept, so it is 6 of
    // 13 and gives 1306. The diagonal distance is the root of 10 * 10 + 10 * 10, and the positions
    // 3, 5 and 4 lie 10, 10 and 0 away.
    const Case cases[] = {
        {{1, 1}, "RECTANGULAR", "info.pixelCount * 100 + info.centre_id", 904},
        {{1, 1}, "RECTANGULAR", "info.distanceTo[0]", std::sqrt(200.0)},
        {{1, 1}, "RECTANGULAR", "info.distanceTo[3] + info.distanceTo[5] + info.distanceTo[4]", 20},
        {{1, 1}, "RECTANGULAR", "a.length", 9},
        // the radius becomes (2, 2): 13 of 25 positions lie within 20 m
        {{1, 2}, "CIRCULAR", "info.pixelCount * 100 + info.centre_id", 1306},
        {{1, 2}, "CIRCULAR", "Math.max.apply(null, info.distanceTo)", 20},
        {{0, 0}, "RECTANGULAR", "info.pixelCount * 100 + info.centre_id + info.distanceTo.length", 101},
        {{0, 0}, "CIRCULAR", "typeof a == 'number' ? 1 : 0", 1},
    };
    for (const Case& c : cases)
    {
        // Index 7 is pixel (2, 1), which is away from the left and right edges.
        const std::vector<double> out = run("(function(info) { return " + std::string(c.expression) + "; })", c.radius,
                                            c.shape);
        EXPECT_FLOAT_EQ(out.at(7), static_cast<float>(c.expected)) << c.expression << " " << c.shape;
    }
}

TEST_F(NMJSKernel, CoordinatesFollowTheSignedSpacing)
{
    // Both coordinates fit into one number, since y stays below 1000. A z_coord in a
    // two-dimensional image would add ten million and be noticed.
    const std::string script = "(function(info) { return info.x_coord * 1000 + info.y_coord + "
                               "('z_coord' in info ? 1e7 : 0); })";
    for (const int r : {0, 1})
    {
        const int radius[] = {r, r};
        // index (3, 2): 100 + 3 * 10 and 500 - 2 * 10
        EXPECT_EQ(run(script, radius).at(2 * 5 + 3), 130 * 1000 + 480) << "radius " << r;
    }
}

TEST_F(NMJSKernel, WindowMeanRepeatsTheEdgePixels)
{
    const int radius[] = {1, 1};
    const std::vector<double> out =
        run("(function(info) { var s = 0; for (var k = 0; k < a.length; ++k) s += a[k]; return s / a.length; })",
            radius);
    for (int y = 0; y < 4; ++y)
    {
        for (int x = 0; x < 5; ++x)
        {
            double s = 0;
            for (int dy = -1; dy <= 1; ++dy)
            {
                for (int dx = -1; dx <= 1; ++dx)
                {
                    // Positions beyond the edge take the nearest pixel. At the corner (0, 0) the
                    // columns are 0, 0, 1 and the rows 0, 0, 1, so the sum is 3 + 30 = 33 and the
                    // mean 33 / 9.
                    s += std::clamp(x + dx, 0, 4) + 10.0 * std::clamp(y + dy, 0, 3);
                }
            }
            EXPECT_FLOAT_EQ(out.at(y * 5 + x), static_cast<float>(s / 9)) << x << ", " << y;
        }
    }
}

TEST_F(NMJSKernel, ScriptsKeepTheirLinesAndMayBeQuoted)
{
    // The outer quotes have to go, but the line breaks must stay: joined into one line, the //
    // comment would swallow the return. Pixel 1 holds 1, so the result is 2.
    EXPECT_EQ(run("\"(function(info) {\n  // a line comment ends here\n  return a + 1; })\"").at(1), 2);
}

// ------------------------------------------------------------------ conversions

TEST_F(NMJSKernel, ResultsOutsideTheOutputTypeBecomeNodataAndAreCounted)
{
    using ByteImage = otb::Image<unsigned char, 2>;
    using ByteFilter = otb::NMJSKernelFilter<FloatImage, ByteImage>;
    // The column picks the result: -1 and 255.5 do not fit a byte and become the nodata value 7,
    // 254.9 is cut to 254, true is 1 and null is 0. With four rows that makes 4 results below the
    // range and 4 above it.
    ByteFilter::Pointer f =
        filter<ByteFilter>("(function(info) { return [-1, 255.5, 254.9, true, null][Math.min(a, 4)]; })",
                           {northUp([](int x, int) { return x; })});
    f->SetNodata(7);
    nmtest::LogCollector log(f);
    f->Update();
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
    EXPECT_EQ(std::vector<double>(out.begin(), out.begin() + 5), (std::vector<double>{7, 7, 254, 1, 0}));
    EXPECT_TRUE(log.has("4 overflows and 4 underflows detected! Double check your results!",
                        itk::NMLogEvent::NM_LOG_WARN));

    // A kernel without a return value gives undefined, which is NaN in a float image. 1e39 is
    // beyond float's range, and as no nodata value is set here, the pixel gets the lowest float.
    FloatFilter::Pointer g = filter("(function(info) { if (a > 1) return 1e39; })", {northUp()});
    g->Update();
    const std::vector<double> floats = nmtest::pixelsOf(g->GetOutput());
    EXPECT_TRUE(std::isnan(floats[0]));
    EXPECT_EQ(floats[2], std::numeric_limits<float>::lowest());
}

TEST_F(NMJSKernel, EveryPixelOfAWideImageGetsItsOwnCallAndResult)
{
    // 600 x 4 pixels: many pixels a call of the engine, results of every kind side by side
    const auto wide = [] { return northUp([](int x, int y) { return x + 10.0 * y; }, 600); };
    for (const int r : {0, 1})
    {
        // The column modulo 6 chooses the kind of result: a number, undefined, a text, a Number
        // object, a thrown number and a negated one. The thrown value counts as the pixel's
        // result, and the last kind is negated only if this is the global object.
        FloatFilter::Pointer f =
            filter("(function(info) { var v = typeof a == 'number' ? a : a[info.centre_id];"
                   " switch ((info.x_coord - 100) / 10 % 6) {"
                   " case 0: return v; case 1: return undefined; case 2: return String(v);"
                   " case 3: return new Number(v); case 4: throw v; default: return this.Math === Math ? -v : 0; } })",
                   {wide()});
        // With radius 1 the script takes its centre value from the window array, so both ways of
        // evaluating give the same expected image.
        const int radius[] = {r, r};
        f->SetRadius(radius);
        f->Update();
        const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
        for (int y = 0; y < 4; ++y)
        {
            for (int x = 0; x < 600; ++x)
            {
                const double v = x + 10.0 * y;
                const double got = out.at(static_cast<std::size_t>(y * 600 + x));
                if (x % 6 == 1)
                {
                    EXPECT_TRUE(std::isnan(got)) << x << ", " << y << " radius " << r;
                }
                else
                {
                    // Column 5 of the first row must be -5, its left neighbour 4 although that one
                    // was thrown.
                    EXPECT_EQ(got, x % 6 == 5 ? -v : v) << x << ", " << y << " radius " << r;
                }
            }
        }
    }

    // one call per pixel, in the region's order
    FloatFilter::Pointer counted = filter("(function(info) { return this.calls = (this.calls || 0) + 1; })", {wide()});
    counted->Update();
    // The counter lives on the global object and there is one thread, so the values run from 1 to
    // 2400 without a gap or a repeat.
    const std::vector<double> calls = nmtest::pixelsOf(counted->GetOutput());
    for (std::size_t i = 0; i < calls.size(); ++i)
    {
        ASSERT_EQ(calls[i], static_cast<double>(i + 1)) << i;
    }

    // the engine's own globals may be changed by the kernel script; a strict function still
    // sees the global object as this, and without a store the info object is its one argument
    for (const int r : {0, 1})
    {
        // The script sets built-ins to null before the kernel is made, which a runner looking them
        // up by name later would trip over. A strict function called plainly would see undefined
        // as this; the 11 means this is set (1) and there is one argument (10).
        FloatFilter::Pointer f =
            filter("Reflect = Function = Float64Array = JSON = null;"
                   " (function(info) { 'use strict'; return (this === undefined ? 0 : 1) + 10 * arguments.length; })",
                   {wide()});
        const int radius[] = {r, r};
        f->SetRadius(radius);
        f->Update();
        EXPECT_EQ(nmtest::pixelsOf(f->GetOutput()).at(1234), 11) << "radius " << r;
    }

    // an error amid the pixels of one engine call ends the evaluation there
    for (const int r : {0, 1})
    {
        // Coordinate 3100 is 100 + 300 * 10, so the error comes at column 300 of the first row,
        // after many pixels have been computed.
        FloatFilter::Pointer f =
            filter("(function(info) { if (info.x_coord == 3100) throw new Error('at 300'); return 1; })", {wide()});
        const int radius[] = {r, r};
        f->SetRadius(radius);
        EXPECT_NE(failure(f).find("at 300"), std::string::npos) << "radius " << r;
    }
}

/** A filter of \a TFilter's types over \a images named \a names with \a script and \a radius in
 *  every dimension, on \a threads threads, updated; its output's pixels in region order. */
template <class TFilter, class TImage>
std::vector<double> evaluated(const std::string& script, const std::vector<typename TImage::Pointer>& images,
                              const std::vector<std::string>& names, int radius, const char* shape = "RECTANGULAR",
                              unsigned int threads = 1)
{
    // Unlike the fixture's helper this one works for other dimensions and pixel types, and it sets
    // no workspace path.
    typename TFilter::Pointer f = TFilter::New();
    f->SetNumberOfThreads(threads);
    f->SetKernelScript(script);
    f->SetKernelShape(shape);
    f->SetInputNames(names);
    // SetRadius reads one entry per dimension from the pointer, so the vector must be as long as
    // the image has dimensions.
    std::vector<int> radii(TImage::ImageDimension, radius);
    f->SetRadius(radii.data());
    for (std::size_t i = 0; i < images.size(); ++i)
    {
        f->SetNthInput(i, images[i]);
    }
    f->Update();
    return nmtest::pixelsOf(f->GetOutput());
}

/** The value that the kernel's result of every 7th pixel is wrapped in, so that the runner stops
 *  there and goes on from the next pixel. */
constexpr const char* kEverySeventhAnObject = "return (this.n = (this.n || 0) + 1) % 7 == 0 ? new Number(v) : v;";

TEST_F(NMJSKernel, CoordinatesAreThoseOfEveryPixelsIndex)
{
    // 40 x 7 x 3 pixels on an oblique grid, in engine calls of up to 256 pixels: the calls
    // cross rows and slices, the windows' regions are the boundary faces, the threads' regions
    // start amid the image, and a result that is an object stops a call amid a row
    using Image3 = otb::Image<float, 3>;
    using Filter3 = otb::NMJSKernelFilter<Image3, otb::Image<double, 3>>;
    Image3::SizeType size = {{40, 7, 3}};
    Image3::Pointer image = nmtest::makeImage<Image3>(size, [](const Image3::IndexType&) { return 0.0; });
    // Steps such as 0.1 have no exact binary form, which makes the comparison below sensitive to
    // how a coordinate is computed.
    const double spacing[] = {0.1, 0.3, 2.5};
    const double origin[] = {0.7, -3.3, 1e5};
    image->SetSpacing(spacing);
    image->SetOrigin(origin);
    for (const char* axis : {"x", "y", "z"})
    {
        for (const int radius : {0, 1})
        {
            // One thread covers the image in a single region; three threads start theirs amid it,
            // so a coordinate counted from the wrong start would show.
            for (const unsigned int threads : {1u, 3u})
            {
                const std::string script = std::string("(function(info) { var v = info.") + axis + "_coord; " +
                                           kEverySeventhAnObject + " })";
                const std::vector<double> out =
                    evaluated<Filter3, Image3>(script, {image}, {"a"}, radius, "RECTANGULAR", threads);
                // Turns the axis letter into its dimension: x is 0, y is 1 and z is 2.
                const unsigned int d = static_cast<unsigned int>(axis[0] - 'x');
                std::size_t p = 0;
                for (itk::ImageRegionConstIteratorWithIndex<Image3> it(image, image->GetLargestPossibleRegion());
                     !it.IsAtEnd(); ++it, ++p)
                {
                    // Exact equality is intended. The coordinate has to be index times spacing
                    // plus origin; adding up 0.1 from pixel to pixel would drift in the last
                    // digits.
                    ASSERT_EQ(out.at(p), static_cast<double>(it.GetIndex()[d]) * spacing[d] + origin[d])
                        << axis << " at pixel " << p << ", radius " << radius << ", " << threads << " threads";
                }
            }
        }
    }

    // a line has the first coordinate alone; the second stays null
    using Image1 = otb::Image<float, 1>;
    Image1::SizeType length = {{600}};
    Image1::Pointer line = nmtest::makeImage<Image1>(length, [](const Image1::IndexType&) { return 0.0; });
    // No origin is set, so it is 0 and pixel p lies at -0.5 * p. A second coordinate other than
    // null would add a million to the result.
    const double step[] = {-0.5};
    line->SetSpacing(step);
    for (const int radius : {0, 1})
    {
        const std::vector<double> out = evaluated<otb::NMJSKernelFilter<Image1, otb::Image<double, 1>>, Image1>(
            std::string("(function(info) { var v = info.x_coord + (info.y_coord === null ? 0 : 1e6); ") +
                kEverySeventhAnObject + " })",
            {line}, {"a"}, radius);
        for (std::size_t p = 0; p < out.size(); ++p)
        {
            ASSERT_EQ(out[p], -0.5 * static_cast<double>(p)) << p << ", radius " << radius;
        }
    }
}

TEST_F(NMJSKernel, EveryWindowPositionHoldsItsOwnValue)
{
    // the sum of every position's value times its place, over windows whose next pixel along a
    // row sees some of the same values again; the script overwrites its window after reading it,
    // which the next pixel must not see
    using Image3 = otb::Image<float, 3>;
    using Filter3 = otb::NMJSKernelFilter<Image3, otb::Image<double, 3>>;
    using Filter2 = otb::NMJSKernelFilter<FloatImage, otb::Image<double, 2>>;
    // A position's value is multiplied by its place and by the image's number, so two swapped
    // positions or images change the sum. Writing -1e9 afterwards spoils the result of the next
    // pixel if any part of the window were reused without being filled again.
    const std::string weighted = "var v = 0; for (var i = 0; i < images.length; ++i)"
                                 " for (var k = 0; k < info.pixelCount; ++k) {"
                                 " v += images[i][k] * (k + 1) * (i + 1); images[i][k] = -1e9; }";
    // Works the same sum out from the images directly. A null second image leaves its part out, so
    // one function serves both the one-image and the two-image cases.
    const auto expected = [](auto* first, auto* second, const auto& radius, bool circular, auto index) {
        using TImage = std::remove_pointer_t<decltype(first)>;
        std::vector<unsigned long> active;
        std::vector<double> distances;
        // Lists the window positions that the shape keeps, in the order in which the script sees
        // them; for a full window that is every position.
        otb::nmkernelwindow::ActiveWindow<TImage>(radius, first->GetSpacing(), circular, active, distances);
        itk::Neighborhood<float, TImage::ImageDimension> window;
        window.SetRadius(radius);
        const auto size = first->GetLargestPossibleRegion().GetSize();
        double v = 0;
        for (std::size_t k = 0; k < active.size(); ++k)
        {
            typename TImage::IndexType at = index;
            for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
            {
                // The offset is clamped in each dimension on its own, the same repetition of edge
                // pixels that the windows use.
                at[d] = std::clamp<long>(index[d] + window.GetOffset(active[k])[d], 0, static_cast<long>(size[d]) - 1);
            }
            v += static_cast<double>(first->GetPixel(at)) * static_cast<double>(k + 1);
            if (second != nullptr)
            {
                // The factor 2 is the script's i + 1 for the second image.
                v += static_cast<double>(second->GetPixel(at)) * static_cast<double>(k + 1) * 2;
            }
        }
        return v;
    };

    Image3::SizeType size3 = {{23, 6, 4}};
    // The factors 1, 100 and 10000 exceed the extents of 23 and 6, so no two voxels share a value.
    Image3::Pointer cube = nmtest::makeImage<Image3>(
        size3, [](const Image3::IndexType& i) { return static_cast<double>(i[0] + 100 * i[1] + 10000 * i[2]); });
    const std::vector<double> cubeOut = evaluated<Filter3, Image3>(
        "(function(info) { var images = [a]; " + weighted + " return v; })", {cube}, {"a"}, 1, "RECTANGULAR", 2);
    std::size_t p = 0;
    Image3::SizeType r3;
    r3.Fill(1);
    for (itk::ImageRegionConstIteratorWithIndex<Image3> it(cube, cube->GetLargestPossibleRegion()); !it.IsAtEnd();
         ++it, ++p)
    {
        ASSERT_EQ(cubeOut.at(p), expected(cube.GetPointer(), static_cast<Image3*>(nullptr), r3, false, it.GetIndex()))
            << "3 x 3 x 3 at pixel " << p;
    }

    const auto plane = [](double scale) {
        return northUp([scale](int x, int y) { return scale * (x + 100.0 * y); }, 300);
    };
    FloatImage::Pointer first = plane(1);
    FloatImage::Pointer second = plane(-3);
    struct Case
    {
        int radius;
        const char* shape;
        bool twoImages;
    };
    // The circle leaves gaps between its positions, the second case fills two windows at once, and
    // a radius of 8 spans 17 rows over an image of 4, so that much of the window is repeated edge.
    const Case cases[] = {{2, "CIRCULAR", false}, {1, "RECTANGULAR", true}, {8, "RECTANGULAR", false}};
    for (const Case& c : cases)
    {
        const std::vector<double> out = evaluated<Filter2, FloatImage>(
            std::string("(function(info) { var images = ") + (c.twoImages ? "[a, b]" : "[a]") + "; " + weighted +
                " return v; })",
            {first, second}, {"a", "b"}, c.radius, c.shape, 3);
        FloatImage::SizeType r2;
        r2.Fill(static_cast<unsigned long>(c.radius));
        p = 0;
        for (itk::ImageRegionConstIteratorWithIndex<FloatImage> it(first, first->GetLargestPossibleRegion());
             !it.IsAtEnd(); ++it, ++p)
        {
            ASSERT_EQ(out.at(p), expected(first.GetPointer(), c.twoImages ? second.GetPointer() : nullptr, r2,
                                          std::string(c.shape) == "CIRCULAR", it.GetIndex()))
                << c.shape << " radius " << c.radius << " at pixel " << p;
        }
    }
}

TEST_F(NMJSKernel, ImagesOfAnyNameAreGlobalsOfThatName)
{
    // names that are no identifiers, that the script's quotes and escapes would end, that hold
    // letters beyond ASCII or look like an index; written once per pixel as the globals of
    // those names
    const std::vector<std::string> names = {"my image", "q\"'\\n\\", "h\xc3\xb6he\xe2\x80\xa8", "0", "if"};
    std::vector<FloatImage::Pointer> images;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        // Each image is a thousand times larger than the one before, while the values stay below
        // 1000 before scaling. An image bound to another's name would therefore shift the sum by
        // orders of magnitude.
        images.push_back(northUp([i](int x, int y) { return (x + 10.0 * y) * std::pow(10.0, 3 * i); }, 300));
    }
    const std::vector<double> out = evaluated<otb::NMJSKernelFilter<FloatImage, otb::Image<double, 2>>, FloatImage>(
        "(function(info) { return this['my image'] + this['q\"\\'\\\\n\\\\'] + this['h\\u00f6he\\u2028'] +"
        " this[0] + this['if']; })",
        images, names, 0);
    // The expected values are read back from the images and not computed again: a value such as
    // 12e12 is rounded when it is stored as float, and the script sees the rounded one.
    std::vector<std::vector<double>> values;
    for (const FloatImage::Pointer& image : images)
    {
        values.push_back(nmtest::pixelsOf(image.GetPointer()));
    }
    for (std::size_t p = 0; p < out.size(); ++p)
    {
        // in the order of the script's sum
        double sum = 0;
        for (const std::vector<double>& v : values)
        {
            sum += v[p];
        }
        ASSERT_EQ(out[p], sum) << p;
    }
}

TEST_F(NMJSKernel, AnImageGlobalTheKernelReplacedIsItsImageAgainAtTheNextPixel)
{
    // a kernel that assigns to its image's name (a missing var) or deletes it still sees the
    // next pixel's window or value there; 300 columns span several runner calls per row
    struct Case
    {
        const char* kernel;
        int radius;
    };
    // The kernels return the centre, which is place 4 of a 3 x 3 window and place 12 of a 5 x 5
    // one. The filter call drops no value, as none is negative, but it leaves a new array in the
    // global. If a change lasted, the next pixel would return -1, undefined or an old value.
    const Case cases[] = {
        {"a = a.filter(function (v) { return v > -1; }); return a[4];", 1},
        {"var c = a[4]; a = [-1, -1, -1, -1, -1, -1, -1, -1, -1]; return c;", 1},
        {"var c = a[4]; delete this.a; return c;", 1},
        {"var c = a[12]; this.a = 0; return c;", 2},
        {"var c = a; a = -1; return c;", 0},
        {"var c = a; delete this.a; return c;", 0},
    };
    const FloatImage::Pointer image = northUp([](int x, int y) { return x + 1000.0 * y; }, 300);
    const std::vector<double> expected = nmtest::pixelsOf(image.GetPointer());
    for (const Case& c : cases)
    {
        const std::string kernel = std::string("(function(info) { ") + c.kernel + " })";
        const std::vector<double> out = evaluated<FloatFilter, FloatImage>(kernel, {image}, {"a"}, c.radius);
        ASSERT_EQ(out.size(), expected.size()) << c.kernel;
        // Reports the position of the first wrong pixel; with 1200 values a comparison of the
        // vectors would say far less.
        EXPECT_EQ(std::mismatch(out.begin(), out.end(), expected.begin()).first - out.begin(),
                  static_cast<long>(out.size()))
            << c.kernel;
    }
}

TEST_F(NMJSKernel, AKernelScriptGivesTheSameImageWhetherOrNotItIsOneExpression)
{
    // a script that is one expression reads its global names as a function made once; behind a
    // statement it is evaluated as a whole: both see the globals the same way, also those the
    // kernel adds, deletes or replaces; 300 columns span several runner calls per row
    struct Case
    {
        const char* script;
        int radius;
        std::function<double(double a, std::size_t p)> expected;
    };
    // The expected functions get the input value and the pixel's number. For the counter that
    // starts at 10, pixel p adds 10 + p and then reads 11 + p, which makes 2p + 21. In the last
    // case x_coord is 100 + 10x, a multiple of 20 at even columns; 300 columns are an even number,
    // so p has the same parity as x.
    const Case cases[] = {
        {"(function(info) { return a * 2 + 1; })", 0, [](double a, std::size_t) { return a * 2 + 1; }},
        {"(function(info) { return a[3] + a[4] + a[5]; })", 1,
         [](double a, std::size_t p) { return (p % 300 == 0 ? a : a - 1) + a + (p % 300 == 299 ? a : a + 1); }},
        {"(function(info) { this['p' + info.x_coord] = 1; return a + Math.floor(0.5); })", 0,
         [](double a, std::size_t) { return a; }},
        {"(function () { var n = 0; return function (info) { return a + n++; }; })()", 0,
         [](double a, std::size_t p) { return a + static_cast<double>(p); }},
        {"(this.count = 10, function (info) { return a + this.count++ + count; })", 0,
         [](double a, std::size_t p) { return a + 2.0 * static_cast<double>(p) + 21; }},
        {"((info) => this.a * 2)", 0, [](double a, std::size_t) { return a * 2; }},
        {"(function(info) { if (info.x_coord % 20 == 0) delete this.q; else this.q = 1;"
         " return typeof q === 'undefined' ? -a : a; })",
         0, [](double a, std::size_t p) { return p % 2 == 0 ? -a : a; }},
    };
    const FloatImage::Pointer image = northUp([](int x, int y) { return x + 1000.0 * y; }, 300);
    const std::vector<double> input = nmtest::pixelsOf(image.GetPointer());
    for (const Case& c : cases)
    {
        std::vector<double> expected;
        for (std::size_t p = 0; p < input.size(); ++p)
        {
            // The cast brings the expected value to the output's pixel type, so that the vectors
            // can be compared exactly.
            expected.push_back(static_cast<float>(c.expected(input[p], p)));
        }
        // The leading statement makes the same script more than one expression, so it takes the
        // other way of evaluation. The counting kernels rely on the single thread that evaluated()
        // uses by default.
        for (const std::string& script : {std::string(c.script), "void 0;\n" + std::string(c.script)})
        {
            const std::vector<double> out = evaluated<FloatFilter, FloatImage>(script, {image}, {"a"}, c.radius);
            EXPECT_EQ(out, expected) << script;
        }
    }
}

// ------------------------------------------------------------------ failures

TEST_F(NMJSKernel, ScriptFailuresAreReportedInFiveLines)
{
    struct Case
    {
        const char* kernel;
        const char* init;
        int radius;
        const char* description;
        const char* log;
    };
    // An error thrown by the kernel is reported in full with a window, but as the bare message at
    // radius 0. Scripts like (1), (2 begin as a complete expression and leave a bracket open, so
    // they must be syntax errors and not be accepted up to the first part. A statement put in
    // front moves the reported line from 1 to 2, which keeps the numbers true to the user's text.
    const Case cases[] = {
        {"42", "", 0,
         "Reference: Main Kernel Script\nName: undefined\nMessage: undefined\nLine number: 0\nStack: undefined",
         "NMJSKernelFilter: \nReference: Main Kernel Script"},
        {"function f(info) { return 1; }", "", 0, "Reference: Main Kernel Script\n", "NMJSKernelFilter: \n"},
        {"/* a declaration */ // has no value\n function f(info) { return 1; }", "", 0,
         "Reference: Main Kernel Script\n", "NMJSKernelFilter: \n"},
        {"{ function: 1 }", "", 0, "Reference: Main Kernel Script\nName: SyntaxError", "NMJSKernelFilter: \n"},
        {"(function(info) {}), (function(info) {", "", 0, "Reference: Main Kernel Script\nName: SyntaxError",
         "NMJSKernelFilter: \n"},
        {"(1), (2", "", 0, "Reference: Main Kernel Script\nName: SyntaxError", "NMJSKernelFilter: \n"},
        {"(nowhere, function(info) { return 1; })", "", 0,
         "Reference: Main Kernel Script\nName: ReferenceError\nMessage: nowhere is not defined\nLine number: 1\nStack: "
         "%entry@:1",
         "NMJSKernelFilter: \n"},
        {"0;\n(nowhere, function(info) { return 1; })", "", 0,
         "Reference: Main Kernel Script\nName: ReferenceError\nMessage: nowhere is not defined\nLine number: 2\nStack: "
         "%entry@:2",
         "NMJSKernelFilter: \n"},
        {"(function(info) {\n return a +; })", "", 0,
         "Reference: Main Kernel Script\nName: SyntaxError\nMessage: ", "NMJSKernelFilter: \n"},
        {"(function(info) { throw new Error('no way'); })", "", 1,
         "Reference: Neighbourhood Kernel Script execution\nName: Error\nMessage: no way\nLine number: 1\nStack: ",
         "NMJSKernelFilter - KernelScript:\nReference: Neighbourhood Kernel Script execution"},
        {"(function(info) { throw new Error('no way'); })", "", 0, "no way", "NMJSKernelFilter: no way"},
        {"(function(info) { return 1; })", "3", 0, "Reference: Initialisation Script\nName: ",
         "NMJSKernelFilter - InitScript:\nReference: Initialisation Script"},
        {"(function(info) { return 1; })", "(function() {})", 0, "Name: undefined\nMessage: undefined\n",
         "NMJSKernelFilter: \nName: "},
    };
    for (const Case& c : cases)
    {
        expectFailure(c.kernel, c.init, c.radius, c.description, c.log);
    }
}

TEST_F(NMJSKernel, AnInfiniteInputValueFailsThePixelEvaluation)
{
    // One column of infinity among ones: the check concerns the input value itself, before the
    // kernel's result is looked at.
    FloatFilter::Pointer f = filter("(function(info) { return a; })", {northUp([](int x, int) {
                                        return x == 2 ? std::numeric_limits<double>::infinity() : 1.0;
                                    })});
    EXPECT_EQ(failure(f), "Data type range error: Image a's value is out of the parser's data type range!\n");
}

TEST_F(NMJSKernel, AValueThrownWhileTheRunnerSetsAGlobalFailsTheStep)
{
    // the kernel turns a global that the runner writes before every call into an accessor on
    // its first pixel; what that accessor throws is no pixel's result nor a pixel's position
    struct Case
    {
        const char* define;
        int radius;
        const char* description;
    };
    // The small numbers would pass for a kernel's result and the large or negative ones for a
    // position; each has to come out as the error's text. The accessors sit on the info object, on
    // the image's global and on single window elements, the places written before a call.
    const Case cases[] = {
        {"Object.defineProperty(info, 'x_coord', {set: function (v) { throw 7; }})", 0, "7"},
        {"Object.defineProperty(info, 'x_coord', {set: function (v) { throw 7; }})", 1, "7"},
        {"Object.defineProperty(info, 'x_coord', {set: function (v) { throw 100000; }})", 0, "100000"},
        {"Object.defineProperty(info, 'y_coord', {set: function (v) { throw 'no y for you'; }})", 0, "no y for you"},
        {"Object.defineProperty(info, 'y_coord', {set: function (v) { throw -1; }})", 1, "-1"},
        {"info.__defineSetter__('x_coord', function (v) { throw new Error('setter says no'); })", 0, "setter says no"},
        {"Object.defineProperty(this, 'a', {set: function (v) { throw 3; }, get: function () { return 1; }})", 0,
         "3"},
        {"Object.defineProperty(this, 'a', {set: function (v) { throw 'a is taken'; }})", 0, "a is taken"},
        {"Object.defineProperty(a, 4, {set: function (v) { throw 2; }})", 1, "2"},
        {"Object.defineProperty(a, 0, {set: function (v) { throw 'window'; }})", 1, "window"},
    };
    for (const Case& c : cases)
    {
        // The flag on the global object lets the kernel install the accessor once. The first pixel
        // still returns 1, and the failure comes when the runner prepares the second.
        const std::string kernel =
            std::string("(function(info) { if (!this.defined) { this.defined = true; ") + c.define +
            "; } return 1; })";
        FloatFilter::Pointer f = filter(kernel, {northUp()});
        const int radius[] = {c.radius, c.radius};
        f->SetRadius(radius);
        nmtest::LogCollector log(f);
        EXPECT_EQ(failure(f), c.description) << c.define;
        EXPECT_TRUE(log.has(std::string("NMJSKernelFilter: ") + c.description, itk::NMLogEvent::NM_LOG_ERROR))
            << c.define;
    }

    // a getter is read by the kernel function itself: what it throws is the kernel's result
    const std::vector<double> pixels = run(
        "(function(info) { if (!this.defined) { this.defined = true;"
        " Object.defineProperty(info, 'x_coord', {get: function () { throw 9; }, set: function (v) {}}); return 1; }"
        " return info.x_coord; })");
    EXPECT_EQ(pixels.front(), 1.0);
    // The first pixel returned 1 before the getter could be read. The 19 others read it, and the
    // thrown 9 becomes their value.
    EXPECT_TRUE(std::all_of(pixels.begin() + 1, pixels.end(), [](double v) { return v == 9.0; }));
}

TEST_F(NMJSKernel, AResultWhoseNumberThrowsOrAGlobalTheRunnerCannotSetFailsTheStep)
{
    // the description begins with the text given; the log's error line with the log text
    struct Case
    {
        const char* kernel;
        int radius;
        const char* description;
        const char* log;
    };
    // An object whose every property access throws, so the error arises while the result is turned
    // into a number, after the kernel function has returned.
    const char* const proxy = "return new Proxy({}, {get: function () { throw new Error('trap'); }});";
    // The failing step is either the conversion of the result or the preparation of the next
    // pixel. With the limit at 130, columns 0 to 2 succeed first and column 3 fails. In the last
    // case the window's global is replaced before the freeze, so it cannot be put back.
    const Case cases[] = {
        {proxy, 0, "trap", "NMJSKernelFilter: trap"},
        {proxy, 1, "Reference: Neighbourhood Kernel Script execution\nName: Error\nMessage: trap\n",
         "NMJSKernelFilter - KernelScript:\nReference: Neighbourhood Kernel Script execution"},
        {"return info.x_coord < 130 ? 1 : {valueOf: function () { throw new RangeError('no number'); }};", 0,
         "no number", "NMJSKernelFilter: no number"},
        {"return {valueOf: function () { throw 'plain'; }};", 1, "plain", "NMJSKernelFilter: plain"},
        {"return Symbol('s');", 0, "Type error", "NMJSKernelFilter: Type error"},
        {"Object.freeze(this); return a;", 0, "The image global 'a' cannot be set for the next pixel: Type error",
         "NMJSKernelFilter: The image global 'a' cannot be set"},
        {"Object.defineProperty(this, 'a', {value: 3, writable: false}); return a;", 0,
         "The image global 'a' cannot be set", "NMJSKernelFilter: The image global 'a'"},
        {"Object.defineProperty(this, 'a', {get: function () { return 3; }}); return a;", 0,
         "The image global 'a' cannot be set", "NMJSKernelFilter: The image global 'a'"},
        {"Object.freeze(info); return 1;", 0, "The info object's x_coord cannot be set",
         "NMJSKernelFilter: The info object's x_coord"},
        {"Object.defineProperty(info, 'x_coord', {get: function () { return 0; }}); return 1;", 0,
         "The info object's x_coord cannot be set", "NMJSKernelFilter: The info object's x_coord"},
        {"Object.defineProperty(info, 'y_coord', {value: 0, writable: false}); return 1;", 1,
         "The info object's y_coord cannot be set", "NMJSKernelFilter: The info object's y_coord"},
        {"a = 2; Object.freeze(this); return 1;", 1, "The image global 'a' cannot be set",
         "NMJSKernelFilter: The image global 'a'"},
    };
    for (const Case& c : cases)
    {
        expectFailure(std::string("(function(info) { ") + c.kernel + " })", "", c.radius, c.description, c.log);
    }

    // a frozen global object keeps the windows, whose elements the runner still sets
    const int radius[] = {1, 1};
    // Freezing this leaves the global bound to the same array, which is then filled in place. The
    // second kernel freezes the window array itself, and the output must still be the input image.
    for (const char* kernel : {"(function(info) { Object.freeze(this); return a[4]; })",
                               "(function(info) { Object.freeze(a); return a[4]; })"})
    {
        EXPECT_EQ(run(kernel, radius), nmtest::pixelsOf(northUp().GetPointer())) << kernel;
    }
}

TEST_F(NMJSKernel, ImagesOfOneNameOrOfAnotherSizeFail)
{
    EXPECT_EQ(failure(filter("(function(info) { return a; })", {northUp(), northUp()}, {"a", "a"})),
              "Image name conflict error: The name 'a' has already been defined!");
    // Three columns against five, with the same four rows: one differing dimension is enough to
    // refuse the inputs.
    FloatImage::Pointer small = northUp([](int, int) { return 1.0; }, 3);
    EXPECT_EQ(failure(filter("(function(info) { return a; })", {northUp(), small}, {"a", "b"})),
              "Input images don't have the same size!");
}

TEST_F(NMJSKernel, AnAbortInterruptsEveryEngine)
{
    // The kernel does not end by itself, so Update can return only if the engines of both threads
    // are interrupted.
    FloatFilter::Pointer f = filter("(function(info) { while (true) {} })", {northUp()}, {"a"}, 2);
    std::thread abort([&]() {
        // Gives the engines time to enter the loop, so that the abort meets running scripts and
        // not a filter that has yet to start.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        f->AbortGenerateDataOn();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(f->Update(), itk::ProcessAborted);
    // The thread refers to the local filter, and destroying a thread that was not joined would end
    // the program.
    abort.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST_F(NMJSKernel, WindowsAndScriptsBeyondTheMemoryFailWithTheirCause)
{
#ifdef NM_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#else
    // The threadsafe style starts the test program anew for each child, so the memory limit meets
    // a process without threads left over from earlier tests.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        int radius;
        const char* init;
        const char* kernel;
        const char* message;
    };
    // 6001 * 6001 is 36012001 positions, and each of the two threads needs its own window. The
    // endless scripts cover the per-pixel kernel, the window kernel and the init script, since
    // memory can run out in each of them.
    const Case cases[] = {
        // two windows of 36 million positions, refused before they are made
        {3000, "", "(function(info) { return a[0]; })",
         "^Kernel window of 6001 x 6001 pixels \\(36012001 positions\\) needs more memory than the process may "
         "have, for 2 threads and 1 image\\(s\\)!$"},
        {0, "", "(function(info) { var keep = []; while (true) keep.push({ n: keep.length }); })",
         "^The scripts took more than [0-9]+ MB, the memory the process may have: they were stopped!$"},
        {1, "", "(function(info) { var keep = []; while (true) keep.push([keep.length]); })",
         "^The scripts took more than [0-9]+ MB, the memory the process may have: they were stopped!$"},
        {0, "(function() { var keep = []; while (true) keep.push({}); })", "(function(info) { return 1; })",
         "^The scripts took more than [0-9]+ MB, the memory the process may have: they were stopped!$"},
    };
    for (const Case& c : cases)
    {
        // Runs in the child process, where the limit cannot harm the other tests.
        const auto run = [&] {
            FloatFilter::Pointer f = filter(c.kernel, {northUp()}, {"a"}, 2);
            f->SetInitScript(c.init);
            const int radius[] = {c.radius, c.radius};
            f->SetRadius(radius);
            // Set after the filter and its image exist, so what counts is the growth from here on:
            // 1 GiB.
            nmtest::limitAddressSpaceGrowth(std::size_t(1) << 30);
            // EXPECT_EXIT matches its pattern against stderr, so the error text is printed there.
            // The ^ in the patterns also rules out the prefix that other exceptions get.
            std::cerr << failure(f);
            // the limit outlives the test: the script engine's exit handlers need address space
            // that the limit, with what the engine keeps reserved, no longer leaves
            std::_Exit(0);
        };
        EXPECT_EXIT(run(), ::testing::ExitedWithCode(0), c.message) << c.kernel;
    }
#endif
}

TEST_F(NMJSKernel, ThreadsAreCappedByTheFilter)
{
    // The count a new filter has serves as the upper bound, so the test does not depend on the
    // machine's number of cores.
    FloatFilter::Pointer f = FloatFilter::New();
    const itk::ThreadIdType had = f->GetNumberOfThreads();
    f->SetNumThreads(100000);
    EXPECT_EQ(f->GetNumberOfThreads(), had);
    // Zero threads could not compute anything, so the request is raised to 1.
    f->SetNumThreads(0);
    EXPECT_EQ(f->GetNumberOfThreads(), 1u);
}

// ------------------------------------------------------------------ tables and the aux table

TEST_F(NMJSKernel, TablesAreScriptGlobalsFromTheirLowestRowId)
{
    // The ids start at 1 and skip 4, so that both the shift of the first row to place 0 and the
    // filling of a gap can be seen. The first area needs more than 32 bits.
    nmtest::execSql(path("lc.ovd"), "CREATE TABLE lc (rowidx INTEGER PRIMARY KEY, area INTEGER, name TEXT, share REAL);"
                                    "INSERT INTO lc VALUES (1, 1099511627777, 'forest', 0.5), (2, 20, 'crop', 1.5),"
                                    "(3, 30, 'town', 2.5), (5, 50, 'lake', 4.5);");
    otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
    ASSERT_EQ(table->CreateTable(path("lc.ovd"), ""), otb::SQLiteTable::ATCREATE_READ);

    otb::RAMTable::Pointer ram = otb::RAMTable::New();
    ram->AddColumn("weight", otb::AttributeTable::ATTYPE_DOUBLE);
    ram->AddColumn("unused", otb::AttributeTable::ATTYPE_INT);
    ram->AddRows(4);
    for (long long r = 0; r < 4; ++r)
    {
        // The weights are 0, 0.25, 0.5 and 0.75; times 1000 they add 0 to 750 to the kernel's sum.
        ram->SetValue("weight", r, 0.25 * static_cast<double>(r));
        ram->SetValue("unused", r, 7 * r);
    }

    // The parts of the sum stay apart by size: area, name length / 100, weight * 1000 and a fixed
    // 21 from bTab.unused[3]. Subtracting 1099511627776 leaves 1 only if the area kept its last
    // digit. The column name share is put together from two pieces, so it does not occur in the
    // script's text, and a value found there would add a million.
    FloatFilter::Pointer f =
        filter("(function(info) { var k = Math.min(lc, 4); return (k == 0 ? lcTab.area[0] - 1099511627776 : "
               "lcTab.area[k]) + lcTab.name[k].length / 100 + bTab.weight[Math.min(k, 3)] * 1000 + "
               "(lcTab['sh' + 'are'][0] === undefined ? 0 : 1e6) + bTab.unused[3]; })",
               {northUp([](int x, int) { return x; }), northUp()}, {"lc", "b"});
    nmtest::LogCollector log(f);
    f->setRAT(0, table.GetPointer());
    f->setRAT(1, ram.GetPointer());
    f->Update();
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
    // row id 1 sits at 0; id 4 is missing (0 and ""), id 5 at 4; the 64-bit area is exact
    EXPECT_FLOAT_EQ(out[0], 1 + 0.06f + 0 + 21);
    // Column 1 reads place 1, row id 2: 20, the four letters of crop, 0.25 * 1000 and 21 make
    // 291.04.
    EXPECT_FLOAT_EQ(out[1], 20 + 0.04f + 250 + 21);
    // Place 3 stands for the missing id 4. An area of 0 and an empty name leave 750 + 21 = 771.
    EXPECT_FLOAT_EQ(out[3], 0 + 0.0f + 750 + 21);
    EXPECT_FLOAT_EQ(out[4], 50 + 0.04f + 750 + 21);
    EXPECT_TRUE(log.has("-- table: lcTab | column: area", itk::NMLogEvent::NM_LOG_DEBUG));
}

TEST_F(NMJSKernel, TheAuxTableSummarisesTheStoreOfEveryThread)
{
    // the threads share the 4 rows: the most pixels one thread computes
    const std::pair<unsigned int, double> cases[] = {{1, 20}, {2, 10}, {15, 5}};
    for (const auto& [threads, most] : cases)
    {
        FloatFilter::Pointer f =
            filter("(function(info, store) { store.n += 1; store.label = 'x'; return store.n; })", {northUp()}, {"a"},
                   threads);
        // Each thread starts with a store of its own. The store also holds a text and a key named
        // like the table's id column, and neither may turn into a column of values.
        f->SetInitScript("(function() { return { n: 0, label: 'y', rowidx: 3 }; })");
        f->Update();
        auto* aux = dynamic_cast<otb::SQLiteTable*>(f->GetAuxOutput().GetPointer());
        ASSERT_NE(aux, nullptr);
        const nmtest::TableRows rows = nmtest::tableRows(aux->GetDbFileName(), aux->GetTableName());
        // Of the three keys only n remains as a value column; label is a text, and rowidx holds
        // the table's own row ids instead of the 3 from the store.
        EXPECT_EQ(rows.columns, (std::vector<std::string>{"rowidx", "n"}));
        ASSERT_EQ(rows.rows.size(), 4u);
        // one value per thread, the pixels each computed: their sum is the image's pixel count
        // and their mean over the pixels 1 on every machine
        EXPECT_EQ(rows.at(3, "n"), 20) << threads << " threads";
        EXPECT_EQ(rows.at(2, "n"), 1) << threads << " threads";
        EXPECT_EQ(rows.at(1, "n"), most) << threads << " threads";
        EXPECT_NE(aux->GetDbFileName().find("/aux_"), std::string::npos);
    }
}

} // namespace
