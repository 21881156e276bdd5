/*
 * Runs otb::NMScriptableKernelFilter2 over small synthetic images and compares pixels, log
 * messages, exceptions and aux tables with expected values. Images are filled from value
 * functions, the fixture's MakeFilter joins them to input names, a script and a workspace folder,
 * and Values or DoubleValues flattens the output in raster order after Update(). Expected pixels
 * come from plain loops, written constants, a separate otb::MultiParser, or a second run with
 * another script or thread count. The fixture empties the test's own folder first, so aux files
 * found there belong to that test. ErrorOf turns a failed run into text that can be compared.
 */
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "itkNMLogEvent.h"
#include "itkImageRegionConstIterator.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkObjectFactoryBase.h"
#include "nmLogCollector.h"
#include "nmMemoryLimit.h"
#include "itkStreamingImageFilter.h"
#include "otbImage.h"
#include "otbKernelScriptParserError.h"
#include "otbMultiParser.h"
#include "otbNMScriptableKernelFilter2.txx"
#include "otbSQLiteTable.h"

namespace
{

typedef otb::Image<float, 2> FloatImage;
typedef otb::Image<unsigned char, 2> ByteImage;
typedef otb::Image<float, 3> FloatVolume;
typedef otb::NMScriptableKernelFilter2<FloatImage, FloatImage> FloatFilter;
// Narrow output type: script results outside 0 to 255 do not fit it, which the nodata and overflow
// test relies on.
typedef otb::NMScriptableKernelFilter2<FloatImage, ByteImage> ByteFilter;
typedef otb::NMScriptableKernelFilter2<FloatVolume, FloatVolume> VolumeFilter;

// Fills the image pixel by pixel from the pixel's index. Origin and spacing keep ITK's defaults of
// 0 and 1, so a script's coordinates equal the pixel index unless a test sets others.
template <class TImage>
typename TImage::Pointer MakeImage(const typename TImage::SizeType& size,
                                   const std::function<float(const typename TImage::IndexType&)>& value)
{
    typename TImage::Pointer image = TImage::New();
    image->SetRegions(typename TImage::RegionType(size));
    image->Allocate();
    itk::ImageRegionIteratorWithIndex<TImage> it(image, image->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        it.Set(value(it.GetIndex()));
    }
    return image;
}

// Two-dimensional shorthand that hands the callback x and y in place of an index. Width and height
// must not be negative, as they are cast to unsigned. The inner lambda may hold value by reference
// because MakeImage has finished calling it before this function returns.
FloatImage::Pointer MakeFloat(long w, long h, const std::function<float(long, long)>& value)
{
    FloatImage::SizeType size = {{static_cast<unsigned long>(w), static_cast<unsigned long>(h)}};
    return MakeImage<FloatImage>(size, [&](const FloatImage::IndexType& i) { return value(i[0], i[1]); });
}

// a pixel pattern without symmetries, so that wrong window positions show
float Pattern(long x, long y)
{
    // Worked values: (0,0) gives 0, (1,0) gives 7 + 1 = 8, (0,1) gives 13, and (1,1) gives 20 % 17
    // + 1 = 4.
    return static_cast<float>((x * 7 + y * 13) % 17 + x);
}

// Flattens the output with x running fastest, so pixel (x, y) of an image w wide is element y * w
// + x. Call it after Update(): it walks the largest possible region, which has to be in the
// buffer. Values are narrowed to float, so comparisons of double bits use DoubleValues.
template <class TFilter>
std::vector<float> Values(TFilter* filter)
{
    std::vector<float> v;
    typedef typename TFilter::OutputImageType OutputImageType;
    itk::ImageRegionConstIterator<OutputImageType> it(filter->GetOutput(),
                                                      filter->GetOutput()->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        v.push_back(static_cast<float>(it.Get()));
    }
    return v;
}

// Gives each test a folder of its own, which serves both as the filter's workspace and as the
// place for the input tables.
class NMScriptableKernelFilter2Test : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // For parameterised tests googletest puts slashes into the suite and test names, for
        // instance "Shapes/WindowMeans" and a trailing "/0". The path then has several levels,
        // which is why create_directories is used below.
        mWorkspace = std::filesystem::path(::testing::TempDir()) / "kernelscript" /
                     (std::string(info->test_suite_name()) + "_" + info->name());
        // Leftovers of an earlier run have to go, or the tests that count aux files would count
        // those too.
        std::filesystem::remove_all(mWorkspace);
        std::filesystem::create_directories(mWorkspace);
    }

    // Builds a filter ready for Update(); names[i] belongs to images[i]. The default of one thread
    // matters for scripts whose variables persist from pixel to pixel: with one thread the pixels
    // follow each other in raster order, so the values can be predicted. Radius, kernel shape,
    // init script and tables are left to the caller.
    template <class TFilter>
    typename TFilter::Pointer MakeFilter(const std::vector<std::string>& names,
                                         const std::vector<typename TFilter::InputImageType::Pointer>& images,
                                         const std::string& script, unsigned int threads = 1)
    {
        typename TFilter::Pointer filter = TFilter::New();
        filter->SetNumberOfThreads(threads);
        filter->SetInputNames(names);
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            filter->SetNthInput(i, images[i]);
        }
        filter->SetKernelScript(script);
        filter->SetWorkspacePath(mWorkspace.string());
        return filter;
    }

    FloatFilter::Pointer MakeFloatFilter(const std::vector<FloatImage::Pointer>& images, const std::string& script,
                                         unsigned int threads = 1)
    {
        std::vector<std::string> names;
        for (std::size_t i = 0; i < images.size(); ++i)
        {
            // The first image is "a" and any later one is "b". Pass at most two images: a third
            // would repeat the name "b", and repeated names make the run fail.
            names.push_back(i == 0 ? "a" : "b");
        }
        return MakeFilter<FloatFilter>(names, images, script, threads);
    }

    /** A table "<file>" in the workspace with rows (row id, v, w) = (first + r, 10 r, -r). */
    otb::SQLiteTable::Pointer MakeTable(const std::string& file, long long first, int rows)
    {
        otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
        // EXPECT_ is used rather than ASSERT_ because the fatal macros return without a value,
        // which a function returning a pointer does not allow.
        EXPECT_EQ(table->CreateTable((mWorkspace / file).string(), ""), otb::SQLiteTable::ATCREATE_CREATED);
        EXPECT_TRUE(table->AddColumn("v", otb::AttributeTable::ATTYPE_DOUBLE));
        EXPECT_TRUE(table->AddColumn("w", otb::AttributeTable::ATTYPE_INT));
        for (int r = 0; r < rows; ++r)
        {
            // The values go in by column position: row id, v, w. With first = 5, row r = 2 becomes
            // (7, 20, -2), so an expected value shows which column and which row was read.
            EXPECT_TRUE(table->SqlExec("INSERT INTO \"" + table->GetTableName() + "\" VALUES (" +
                                       std::to_string(first + r) + ", " + std::to_string(10 * r) + ", " +
                                       std::to_string(-r) + ");"));
        }
        return table;
    }

    // Finds aux tables by the prefix of their file name. Tables made with MakeTable live in the
    // same folder, so their names must not start with "aux_".
    std::vector<std::filesystem::path> AuxFiles() const
    {
        std::vector<std::filesystem::path> files;
        for (const auto& entry : std::filesystem::directory_iterator(mWorkspace))
        {
            const std::string name = entry.path().filename().string();
            // rfind with start position 0 can match only at the beginning of the name, which makes
            // this a "starts with" test.
            if (name.rfind("aux_", 0) == 0)
            {
                files.push_back(entry.path());
            }
        }
        return files;
    }

    std::filesystem::path mWorkspace;
};

// Runs the callable and returns its outcome as text: the description of a parser error as it
// stands, that of another ITK exception behind a prefix, or "no error". The prefix makes an exact
// comparison fail when the message is right but the exception type is not. Exceptions outside
// these two types pass through to the caller.
std::string ErrorOf(const std::function<void()>& run)
{
    try
    {
        run();
    }
    catch (const otb::KernelScriptParserError& e)
    {
        EXPECT_STREQ(e.GetLocation(), "unknown");
        return e.GetDescription();
    }
    catch (const itk::ExceptionObject& e)
    {
        return std::string("other exception: ") + e.GetDescription();
    }
    return "no error";
}

TEST(NMScriptableKernelFilter2Settings, RadiusListAndNodataMarkTheFilterModifiedAtEveryCall)
{
    FloatFilter::Pointer f = FloatFilter::New();
    const int radius[2] = {1, 2};
    f->SetRadius(radius);
    f->SetNodata(-1);
    // Radius and nodata already hold the values that are set again below, so a later time can come
    // only from the call itself and not from a changed value.
    const itk::ModifiedTimeType before = f->GetMTime();
    f->SetRadius(radius);
    const itk::ModifiedTimeType afterRadius = f->GetMTime();
    EXPECT_GT(afterRadius, before);
    f->SetNodata(-1);
    EXPECT_GT(f->GetMTime(), afterRadius);
    EXPECT_EQ(f->GetRadius()[0], 1u);
    EXPECT_EQ(f->GetRadius()[1], 2u);

    // the size and the texts mark it only when they change
    f->SetKernelScript("out = 1;");
    const itk::ModifiedTimeType settled = f->GetMTime();
    // This call passes the size object that GetRadius returns, not an int array as above. With an
    // equal value this form leaves the modified time alone, as does setting the same script text
    // again.
    f->SetRadius(f->GetRadius());
    f->SetKernelScript("out = 1;");
    EXPECT_EQ(f->GetMTime(), settled);
}

TEST_F(NMScriptableKernelFilter2Test, PixelFormulaOverTwoInputsWithCoordinates)
{
    FloatImage::Pointer a = MakeFloat(5, 4, Pattern);
    FloatImage::Pointer b = MakeFloat(5, 4, [](long x, long y) { return static_cast<float>(x * y); });
    const double origin[2] = {100, 50};
    const double spacing[2] = {2, 3};
    a->SetOrigin(origin);
    a->SetSpacing(spacing);
    // Both inputs need the same origin and spacing; a run over differing grids is refused.
    b->SetOrigin(origin);
    b->SetSpacing(spacing);

    FloatFilter::Pointer f = MakeFloatFilter({a, b}, "out = a * 2 + b + numPix + centrePixIdx;");
    f->Update();
    // A script yields one output image, so the coordinates are checked with a second filter over
    // the same inputs.
    FloatFilter::Pointer coords = MakeFloatFilter({a, b}, "out = xcoord * 1000 + ycoord;");
    coords->Update();

    const std::vector<float> v = Values(f.GetPointer());
    const std::vector<float> c = Values(coords.GetPointer());
    for (long y = 0; y < 4; ++y)
    {
        for (long x = 0; x < 5; ++x)
        {
            // No radius is set, so the window is the pixel itself: numPix is 1 and centrePixIdx is
            // 0, which together give the + 1.
            EXPECT_FLOAT_EQ(v[y * 5 + x], Pattern(x, y) * 2 + x * y + 1) << x << "," << y;
            // Coordinates are physical, origin plus index times spacing. Pixel (2, 1) has xcoord
            // 104 and ycoord 53, hence 104053, which a float still holds exactly.
            EXPECT_FLOAT_EQ(c[y * 5 + x], (100 + 2 * x) * 1000 + 50 + 3 * y) << x << "," << y;
        }
    }
}

// One window setting with the number of positions it must have.
struct WindowCase
{
    const char* shape;
    int rx;
    int ry;
    int expectedNumPix;
};

// Joins the workspace fixture with googletest's parameter interface, so that TEST_P bodies can use
// MakeFloatFilter and GetParam() together.
class WindowMeans : public NMScriptableKernelFilter2Test, public ::testing::WithParamInterface<WindowCase>
{
};

// Recomputes each window with plain loops and compares mean and size. The reference loops have to
// mirror two rules of the filter: which positions a shape keeps, and how positions outside the
// image are filled.
TEST_P(WindowMeans, SumAndMeanOverTheShapeWithNeumannEdges)
{
    const WindowCase wc = GetParam();
    const long w = 7;
    const long h = 6;
    // One output value carries both results, the mean times 1000 plus the number of positions, so
    // a mistake in either one shows.
    FloatFilter::Pointer f = MakeFloatFilter(
        {MakeFloat(w, h, Pattern)},
        "s = 0; for(i=0; i<numPix; i=i+1){ s = s + kwinVal(a, i, thid, addr); } out = s / numPix * 1000 + numPix;");
    const int radius[2] = {wc.rx, wc.ry};
    f->SetRadius(radius);
    f->SetKernelShape(wc.shape);
    f->Update();

    const bool bCircular = std::string(wc.shape) == "CIRCULAR";
    // A circle uses the larger of the two radii along both axes: radii 1 and 2 give r = 2, not an
    // ellipse. A rectangle keeps its two radii apart.
    const long r = bCircular ? std::max(wc.rx, wc.ry) : 0;
    const std::vector<float> v = Values(f.GetPointer());
    for (long y = 0; y < h; ++y)
    {
        for (long x = 0; x < w; ++x)
        {
            double sum = 0;
            int n = 0;
            const long rx = bCircular ? r : wc.rx;
            const long ry = bCircular ? r : wc.ry;
            for (long dy = -ry; dy <= ry; ++dy)
            {
                for (long dx = -rx; dx <= rx; ++dx)
                {
                    // Positions exactly on the circle count. For r = 2 the rows hold 1, 3, 5, 3
                    // and 1 positions, 13 in total; for r = 1 they hold 1, 3 and 1.
                    if (bCircular && dx * dx + dy * dy > r * r)
                    {
                        continue;
                    }
                    // A position outside the image takes the nearest edge pixel: at x = 0 with dx
                    // = -1 the column stays 0. The edge pixel is counted again, so n is the same
                    // at a corner as in the middle.
                    const long cx = std::min(std::max(x + dx, 0L), w - 1);
                    const long cy = std::min(std::max(y + dy, 0L), h - 1);
                    sum += Pattern(cx, cy);
                    ++n;
                }
            }
            // Checks the reference loops themselves against the count written in the case, before
            // their sum is trusted as the expected value.
            ASSERT_EQ(n, wc.expectedNumPix);
            // Means stay below 23, so results stay below 23100, where neighbouring floats lie
            // about 0.002 apart. The tolerance leaves room for that rounding.
            EXPECT_NEAR(v[y * w + x], sum / n * 1000 + n, 1e-2) << x << "," << y;
        }
    }
}

// Two different radii appear once for each shape: the rectangle with 2 and 1 has 5 x 3 = 15
// positions, the circle with 1 and 2 takes 2 for both axes.
INSTANTIATE_TEST_SUITE_P(Shapes, WindowMeans,
                         ::testing::Values(WindowCase{"RECTANGULAR", 1, 1, 9}, WindowCase{"RECTANGULAR", 2, 1, 15},
                                           WindowCase{"CIRCULAR", 1, 2, 13}, WindowCase{"CIRCULAR", 1, 1, 5}));

// Window positions are numbered in raster order with x fastest, and distances are physical ones.
// Both follow from the numbers expected here.
TEST_F(NMScriptableKernelFilter2Test, CentreIndexAndDistancesFollowTheShapeAndSpacing)
{
    FloatImage::Pointer a = MakeFloat(4, 4, Pattern);
    const double spacing[2] = {2, 3};
    a->SetSpacing(spacing);
    const int radius[2] = {1, 1};

    // The factors 1000, 100, 10 and 1 weight the index and the distances differently, so that
    // swapped positions change the sum.
    FloatFilter::Pointer f = MakeFloatFilter(
        {a}, "out = centrePixIdx * 1000 + neigDist(0, addr) * 100 + neigDist(1, addr) * 10 + neigDist(3, addr) + "
             "neigDist(centrePixIdx, addr);");
    f->SetRadius(radius);
    f->Update();
    // With spacing 2 x 3 the corner, position 0, is sqrt(2 * 2 + 3 * 3) = sqrt(13) away; position
    // 1, one row up, is 3 away; position 3, one column left, is 2 away. The centre has index 4 and
    // distance 0.
    EXPECT_FLOAT_EQ(Values(f.GetPointer())[0], 4000 + std::sqrt(13.0f) * 100 + 30 + 2);

    // the circle of radius 2 x 1 on square pixels keeps 13 of 25 positions; its middle one is the centre
    FloatImage::Pointer square = MakeFloat(5, 5, Pattern);
    const int radius12[2] = {1, 2};
    FloatFilter::Pointer c =
        MakeFloatFilter({square}, "out = kwinVal(a, centrePixIdx, thid, addr) * 100 + centrePixIdx;");
    c->SetRadius(radius12);
    c->SetKernelShape("CIRCULAR");
    c->Update();
    const std::vector<float> v = Values(c.GetPointer());
    for (long y = 0; y < 5; ++y)
    {
        for (long x = 0; x < 5; ++x)
        {
            // Six positions come before the centre of the circle: 1 in the top row, 3 in the next
            // and 2 to its left. kwinVal at that index must return the pixel itself, at the image
            // edges too.
            EXPECT_FLOAT_EQ(v[y * 5 + x], Pattern(x, y) * 100 + 6);
        }
    }
}

// A script pair with the output expected at the first and at the last pixel. Looking at both ends
// shows whether a variable persisted or started anew for each pixel.
struct ScriptCase
{
    const char* init;
    const char* kernel;
    float first;
    float last;
};

class ScriptResults : public NMScriptableKernelFilter2Test, public ::testing::WithParamInterface<ScriptCase>
{
};

// one thread over a 3 x 2 image of zeros: first and last pixel in raster order
TEST_P(ScriptResults, LoopsConditionalsAndPersistentVariables)
{
    const ScriptCase sc = GetParam();
    // Keeping the default of one thread is essential here: with more, the pixels would no longer
    // count up one variable, and the last value would depend on how the rows are shared out.
    FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(3, 2, [](long, long) { return 0.0f; })}, sc.kernel);
    f->SetInitScript(sc.init);
    f->Update();
    const std::vector<float> v = Values(f.GetPointer());
    EXPECT_FLOAT_EQ(v.front(), sc.first);
    EXPECT_FLOAT_EQ(v.back(), sc.last);
}

// In the second case s is 3 after the first pixel and 18 after the sixth, and i ends each loop at
// 3, which gives 33 and 183. The nested loops run 1 + 2 + 3 = 6 inner turns. In the case with v0
// the first statement has no name, so its value 3 is read back as v0.
INSTANTIATE_TEST_SUITE_P(
    Scripts, ScriptResults,
    ::testing::Values(
        ScriptCase{"", "s = 0; for(i=0; i<3; i=i+1){ s = s + i; } out = s > 2 ? 10 : 20;", 10, 10},
        // the init script's value persists and grows by three per pixel
        ScriptCase{"s = 0;", "for(i=0; i<3; i=i+1){ s = s + 1; } out = s * 10 + i;", 33, 183},
        ScriptCase{"c = 100;", "c = c + 1; out = c;", 101, 106},
        // a test that is 0 at the start runs no body, but its init and test are kept
        ScriptCase{"", "n = 0; for(i=5; i<3; i=i+1){ n = n + 1; } out = n + i;", 5, 5},
        ScriptCase{"", "s = 0; for(i=0; i<3; i=i+1){ for(j=0; j<i+1; j=j+1){ s = s + 1; } } out = s;", 6, 6},
        // unnamed statements become variables v<place>; blanks after the last ';' are no statement
        ScriptCase{"", "1 + 2; out = v0 * 2; \n ", 6, 6},
        ScriptCase{"", "t = 3 == 3; out = t ? 7 : 8;", 7, 7}));

// Output in double keeps the results as the script computes them; a float output would round away
// the low bits that the following tests compare.
typedef otb::Image<double, 2> DoubleImage;
typedef otb::NMScriptableKernelFilter2<FloatImage, DoubleImage> DoubleOutFilter;

// Counterpart of Values without the narrowing to float, again in raster order.
std::vector<double> DoubleValues(DoubleOutFilter* filter)
{
    std::vector<double> v;
    itk::ImageRegionConstIterator<DoubleImage> it(filter->GetOutput(), filter->GetOutput()->GetLargestPossibleRegion());
    for (; !it.IsAtEnd(); ++it)
    {
        v.push_back(it.Get());
    }
    return v;
}

// Compares representations instead of values: == would call a NaN unequal to itself and would not
// tell 0 from -0 or one NaN sign from the other.
bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof(double)) == 0;
}

typedef std::function<float(long, long)> ValueFunc;

// Takes an expression as parameter and holds the comparison that the number test and the NaN test
// share.
class CompiledStatements : public NMScriptableKernelFilter2Test, public ::testing::WithParamInterface<const char*>
{
protected:
    /** Runs "s = s * 0.5 + a; out = <expr>;" over the images a and b that \a va and \a vb give,
     *  and compares every pixel's bits with a parser of its own. */
    void ExpectTheParsersBits(const std::string& expr, const ValueFunc& va, const ValueFunc& vb)
    {
        const long w = 9;
        const long h = 7;
        FloatImage::Pointer a = MakeFloat(w, h, va);
        FloatImage::Pointer b = MakeFloat(w, h, vb);
        // Neither 0 nor the same on both axes, so that xcoord and ycoord differ from the pixel
        // index. Spacing stays 1.
        const double origin[2] = {0.5, -3};
        a->SetOrigin(origin);
        b->SetOrigin(origin);
        // One thread again: s is carried through the whole image in raster order, and the
        // reference loop below walks the pixels in that same order.
        DoubleOutFilter::Pointer f =
            MakeFilter<DoubleOutFilter>({"a", "b"}, {a, b}, "s = s * 0.5 + a; out = " + expr + ";");
        f->SetInitScript("s = 0;");
        f->Update();
        const std::vector<double> v = DoubleValues(f.GetPointer());

        // The parsers are bound to the addresses of these variables. They have to outlive both
        // parsers, and each must be set before Eval() is called. ps starts at 0, as the init
        // script sets s.
        double pa = 0;
        double pb = 0;
        double ps = 0;
        double px = 0;
        double py = 0;
        // Defines the names an expression in the case list may use. Another script name, such as
        // numPix, would have to be defined here first, or the reference parser would reject the
        // expression.
        const auto parser = [&](const std::string& e) {
            otb::MultiParser::Pointer p = otb::MultiParser::New();
            p->DefineVar("a", &pa);
            p->DefineVar("b", &pb);
            p->DefineVar("s", &ps);
            p->DefineVar("xcoord", &px);
            p->DefineVar("ycoord", &py);
            p->SetExpr(e);
            return p;
        };
        const otb::MultiParser::Pointer carry = parser("s * 0.5 + a");
        const otb::MultiParser::Pointer out = parser(expr);
        for (long y = 0; y < h; ++y)
        {
            for (long x = 0; x < w; ++x)
            {
                pa = va(x, y);
                pb = vb(x, y);
                px = 0.5 + static_cast<double>(x);
                py = -3 + static_cast<double>(y);
                // s has to be updated before the expression is evaluated, as in the script, where
                // the assignment to s stands before the one to out. Swapped, out would see the s
                // of the previous pixel.
                ps = carry->Eval();
                const double expected = out->Eval();
                EXPECT_TRUE(SameBits(v[y * w + x], expected))
                    << expr << " at " << x << "," << y << ": " << v[y * w + x] << " " << expected;
            }
        }
    }
};

// after a thread's first pixel its statements run from muParser's bytecode: every pixel must
// keep the bits a parser of its own gives, the variable carried from pixel to pixel included
TEST_P(CompiledStatements, GiveTheBitsOfTheParserAtEveryPixel)
{
    // The divisions and decimal factors give values that binary fractions cannot hold exactly, so
    // a different order of operations or a lost intermediate digit shows in the last bits.
    ExpectTheParsersBits(GetParam(), [](long x, long y) { return Pattern(x, y) / 7.0f + 0.1f; },
                         [](long x, long y) { return static_cast<float>(x - y) * 0.37f; });
}

// copysign sets the sign bit of the NaN, which a comparison by value could not reveal; SameBits
// does.
float SignedNaN(float sign)
{
    return std::copysign(std::numeric_limits<float>::quiet_NaN(), sign);
}

// NaNs of both signs, also where both operands of an operation are NaN: the result is the NaN
// of the parser, sign included (the first pixel holds numbers, so that the statements compile)
TEST_P(CompiledStatements, GiveTheParsersNaNs)
{
    // Pixel (0, 0) has a = 1.5 and b = -2.25. At (1, 3) a is a positive NaN, as 4 % 3 is 1, while
    // b is a negative one, as 1 * 3 is odd, so both operands are NaN with opposite signs. The
    // carried s turns NaN at the second pixel and stays so.
    ExpectTheParsersBits(
        GetParam(),
        [](long x, long y) { return (x + y) % 3 == 1 ? SignedNaN(1) : (x + y) % 3 == 2 && y > 0 ? SignedNaN(-1) : 1.5f; },
        [](long x, long y) { return (x * y) % 2 == 1 ? SignedNaN(-1) : x % 4 == 3 ? SignedNaN(1) : -2.25f; });
}

// The cases list no results, since the reference parser computes them; a new case needs just its
// expression. Pairs such as "a + b" and "b + a" are both present because, with two NaN operands,
// their order may decide which one the result takes.
INSTANTIATE_TEST_SUITE_P(
    Expressions, CompiledStatements,
    ::testing::Values("a * 2 + 1", "a / 3 - b * 0.1", "(a + b) / 7 - s", "1 - a", "2 * a / 4", "a ^ 2 + b ^ 3",
                      "a ^ 4 - s ^ 0.5", "-a + sin(b) * cos(s)", "a < b", "a <= 3 && b > -1", "a == b || a != 2",
                      "(a >= b) + (s > a) * 2", "fmod(a * 10, 3)", "sum(a, b, s) / avg(a, b, 3)",
                      "min(a, b) * max(s, 2)", "a > 1.5 ? a : b", "a, b * 2", "xcoord * 1.5 + ycoord / 3 + pi",
                      "exp(-a) + log(s) + sqrt(a + 1)", "a + b", "b + a", "a * b", "b * a", "a - b", "b / a",
                      "(a + b) * (b - a)", "a * 2 + b * 3", "b * s + a"));

// A script pair with its window, whose radius applies to both axes. The kernel has to end with ';'
// because the test appends another statement to it.
struct RunCase
{
    const char* init;
    const char* kernel;
    int radius;
    const char* shape;
};

// Fixture for comparing the filter with itself, once with the script as given and once with a
// statement added.
class RunsOfPixels : public NMScriptableKernelFilter2Test, public ::testing::WithParamInterface<RunCase>
{
};

// The statements run over runs of pixels along each row give every pixel the bits it gets when
// the statements run pixel by pixel, which a statement that reads the previous pixel's value
// forces: on rows longer than a run, over the edges of the windows, with NaNs, in threads of
// several rows; scripts that cannot run so give way to the pixels one by one without a trace.
TEST_P(RunsOfPixels, GiveEveryPixelItsBitsPixelByPixel)
{
    const RunCase& c = GetParam();
    const long w = 600;
    const long h = 7;
    const auto va = [](long x, long y) {
        // NaNs stand at x = 13, 110, 207 and so on, every 97 columns. Odd columns get the negative
        // sign and even ones the positive, so both kinds occur within one row.
        return x % 97 == 13 ? SignedNaN(x % 2 == 0 ? 1 : -1) : static_cast<float>((x * 7 + y * 13) % 23) / 3.0f;
    };
    const auto vb = [](long x, long y) { return x % 89 == 5 ? SignedNaN(-1) : static_cast<float>(x - 3 * y) * 0.37f; };
    const otb::SQLiteTable::Pointer table = MakeTable("t.ovd", 0, 3);
    // Builds a new filter over new but equal images for each call, so nothing carries over from
    // one run to the other. Both use three threads, as one case reads thid, and share the table,
    // which scripts address as a_t.
    const auto run = [&](const std::string& init, const std::string& kernel) {
        DoubleOutFilter::Pointer f = MakeFilter<DoubleOutFilter>({"a", "b"}, {MakeFloat(w, h, va), MakeFloat(w, h, vb)},
                                                                 kernel, 3);
        f->SetInitScript(init);
        const int radius[2] = {c.radius, c.radius};
        f->SetRadius(radius);
        f->SetKernelShape(c.shape);
        f->setRAT(0, table.GetPointer());
        f->Update();
        return DoubleValues(f.GetPointer());
    };
    const std::vector<double> runs = run(c.init, c.kernel);
    // The added statement reads the value that carried had at the previous pixel, and the init
    // script gives it a first value. It does not touch out, so the two results must agree. The
    // scripts of the cases must not use the name carried themselves.
    const std::vector<double> pixels = run(std::string(c.init) + " carried = 0;", std::string(c.kernel) + " carried = carried + 1;");
    ASSERT_EQ(runs.size(), pixels.size());
    for (std::size_t i = 0; i < runs.size(); ++i)
    {
        // ASSERT stops at the first differing pixel; otherwise one mistake could print up to 4200
        // messages. The message gives column and row.
        ASSERT_TRUE(SameBits(runs[i], pixels[i])) << i % w << "," << i / w << ": " << runs[i] << " " << pixels[i];
    }
}

// Loops that sum begin with s = 0 in the kernel script, so that no value reaches the next pixel.
// Cases that name positions up to 8 need radius 1, which gives the nine positions 0 to 8; the
// tabVal case reads row 2, the last of the table's three.
INSTANTIATE_TEST_SUITE_P(
    Scripts, RunsOfPixels,
    ::testing::Values(
        RunCase{"", "out = a * 2 + 1;", 0, "RECTANGULAR"},
        RunCase{"", "t = a / 7 - b; out = t * t + xcoord - ycoord * thid;", 0, "RECTANGULAR"},
        RunCase{"", "out = a > 3 && b < 2 || a != a;", 0, "RECTANGULAR"},
        RunCase{"k = 3;", "s = 0; for (i = 0; i < k; i = i + 1) { s = s + a * i - b; } out = s + tabVal(a_t, 1, 2, addr);", 0,
                "RECTANGULAR"},
        RunCase{"", "out = (kwinVal(a, 0, thid, addr) + kwinVal(a, 1, thid, addr) + kwinVal(a, 2, thid, addr) + "
                    "kwinVal(a, 3, thid, addr) + kwinVal(a, 4, thid, addr) + kwinVal(a, 5, thid, addr) + "
                    "kwinVal(a, 6, thid, addr) + kwinVal(a, 7, thid, addr) + kwinVal(a, 8, thid, addr)) / 9;",
                1, "RECTANGULAR"},
        RunCase{"", "s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + kwinVal(a, i, thid, addr); } out = s / numPix;", 1,
                "RECTANGULAR"},
        RunCase{"", "out = kwinVal(a, 0, thid, addr) - kwinVal(b, 8, thid, addr) * neigDist(8, addr) + xcoord;", 1,
                "RECTANGULAR"},
        RunCase{"", "s = 0; for (k = 0; k < numPix; k = k + 1) { s = s + kwinVal(b, k, thid, addr) / (neigDist(k, addr) + 1); } "
                    "out = s - kwinVal(a, centrePixIdx, thid, addr);",
                2, "CIRCULAR"},
        // these give way to the pixels one by one: a loop whose turns differ from pixel to pixel,
        // a window position that differs, a variable read before it is assigned
        RunCase{"", "n = 0; for (i = 0; i < a; i = i + 1) { n = n + 1; } out = n;", 0, "RECTANGULAR"},
        RunCase{"", "out = kwinVal(a, (kwinVal(b, 4, thid, addr) > 0) * 8, thid, addr);", 1, "RECTANGULAR"},
        RunCase{"m = 0;", "for (i = 0; i < (ycoord > 2); i = i + 1) { m = a; } out = m + 1;", 0, "RECTANGULAR"}));

// two images read in one statement: each kwinVal keeps the image and the position it names, at
// the edges (repeated pixels) as inside, in every thread
TEST_F(NMScriptableKernelFilter2Test, CompiledWindowsKeepTheirImagesAndPositions)
{
    const long w = 8;
    const long h = 6;
    const auto va = [](long x, long y) { return Pattern(x, y) + 0.25f; };
    const auto vb = [](long x, long y) { return static_cast<float>(x * 3 - y) / 3.0f; };
    // Position i of b is paired with the mirrored position numPix - 1 - i of a. If the two images
    // or their positions were mixed up, the sum would change.
    DoubleOutFilter::Pointer f = MakeFilter<DoubleOutFilter>(
        {"a", "b"}, {MakeFloat(w, h, va), MakeFloat(w, h, vb)},
        "s = 0; for(i=0; i<numPix; i=i+1){ s = s + kwinVal(b, i, thid, addr) * kwinVal(a, numPix - 1 - i, thid, "
        "addr); } out = s + kwinVal(a, centrePixIdx, thid, addr) / (kwinVal(b, 0, thid, addr) + 10);",
        3);
    const int radius[2] = {1, 1};
    f->SetRadius(radius);
    f->Update();
    const std::vector<double> v = DoubleValues(f.GetPointer());

    // Turns a position number of the 3 x 3 window into an offset: p = 5 gives column 5 % 3 - 1 = 1
    // and row 5 / 3 - 1 = 0, the right neighbour. Offsets beyond the image are clamped to its
    // edge.
    const auto at = [&](const std::function<float(long, long)>& image, long x, long y, int p) {
        const long cx = std::min(std::max(x + p % 3 - 1, 0L), w - 1);
        const long cy = std::min(std::max(y + p / 3 - 1, 0L), h - 1);
        return static_cast<double>(image(cx, cy));
    };
    for (long y = 0; y < h; ++y)
    {
        for (long x = 0; x < w; ++x)
        {
            double s = 0;
            for (int i = 0; i < 9; ++i)
            {
                // The terms are added in the same order as in the script. Floating-point sums
                // depend on that order, and the result is compared bit by bit.
                s = s + at(vb, x, y, i) * at(va, x, y, 8 - i);
            }
            // The smallest value of b is -5 / 3, so adding 10 keeps the divisor above zero.
            const double expected = s + at(va, x, y, 4) / (at(vb, x, y, 0) + 10);
            EXPECT_TRUE(SameBits(v[y * w + x], expected)) << x << "," << y << ": " << v[y * w + x] << " " << expected;
        }
    }
}

// Uses a volume whose pixels hold their slice number, so a window sum tells which slices were
// read.
TEST_F(NMScriptableKernelFilter2Test, ThreeDimensionalWindowAndZCoordinate)
{
    FloatVolume::SizeType size = {{3, 3, 4}};
    FloatVolume::Pointer vol =
        MakeImage<FloatVolume>(size, [](const FloatVolume::IndexType& i) { return static_cast<float>(i[2]); });
    VolumeFilter::Pointer f = MakeFilter<VolumeFilter>(
        {"a"}, {vol},
        "s = 0; for(i=0; i<numPix; i=i+1){ s = s + kwinVal(a, i, thid, addr); } out = s * 100 + zcoord;", 2);
    const int radius[3] = {1, 1, 1};
    f->SetRadius(radius);
    f->Update();
    const std::vector<float> v = Values(f.GetPointer());
    // slices 0 and 3 repeat themselves outside the volume
    const float sums[4] = {9 * (0 + 0 + 1), 9 * (0 + 1 + 2), 9 * (1 + 2 + 3), 9 * (2 + 3 + 3)};
    for (long z = 0; z < 4; ++z)
    {
        // Element z * 9 + 4 is the middle pixel of a 3 x 3 slice. In slice 3 the sum is 9 * (2 + 3
        // + 3) = 72, so the output is 7200 + 3 = 7203.
        EXPECT_FLOAT_EQ(v[z * 9 + 4], sums[z] * 100 + z) << z;
    }
}

// Shows both ways a table gets its name: a table on an input without an image takes the input
// name, here lut, while one beside an image takes that name with "_t" added, here img_t.
TEST_F(NMScriptableKernelFilter2Test, TablesAreNamedAfterTheirInputsAndReadByRank)
{
    // input 0 carries only a table; its image-less name is the table's name
    FloatFilter::Pointer f = FloatFilter::New();
    f->SetNumberOfThreads(1);
    f->SetInputNames({"lut", "img"});
    f->setRAT(0, MakeTable("lut.ovd", 5, 5).GetPointer());
    f->SetNthInput(1, MakeFloat(4, 1, [](long x, long) { return static_cast<float>(x); }));
    f->setRAT(1, MakeTable("own.ovd", 0, 4).GetPointer());
    f->SetWorkspacePath(mWorkspace.string());
    // column 0 is the row id: keys 5 to 9 are rows 0 to 4
    f->SetKernelScript("out = tabVal(lut, 0, img, addr) * 100 + tabVal(lut, 1, img, addr) + tabVal(img_t, 2, img, addr);");
    f->Update();
    // Pixel 2 reads row 2 of both tables: key 7 times 100, plus v = 20, plus w = -2, gives 718.
    // Had the row been looked up by key instead of by rank, 0 to 3 would not occur in lut, whose
    // keys begin at 5.
    EXPECT_EQ(Values(f.GetPointer()), (std::vector<float>{500, 609, 718, 827}));
}

// A script pair and a part of the message it must cause. The expected text is searched for, not
// compared as a whole, so two cases can check different lines of one report.
struct ErrorCase
{
    const char* init;
    const char* kernel;
    const char* expected;
};

class ScriptErrors : public NMScriptableKernelFilter2Test, public ::testing::WithParamInterface<ErrorCase>
{
};

// the error is sent as an error event, then thrown with the same message
TEST_P(ScriptErrors, AreLoggedThenThrownWithTheParserReport)
{
    const ErrorCase ec = GetParam();
    FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(4, 3, Pattern)}, ec.kernel, 4);
    // Nine window positions, which the expected texts for kwinVal and neigDist quote as "0 to 9 -
    // 1".
    const int radius[2] = {1, 1};
    f->SetRadius(radius);
    f->SetInitScript(ec.init);
    // Two rows and three columns, the row id included; the tabVal cases step just past these
    // limits.
    f->setRAT(0, MakeTable("t.ovd", 0, 2).GetPointer());
    nmtest::LogCollector log;
    log.observe(f);

    const std::string error = ErrorOf([&] { f->Update(); });
    EXPECT_NE(error.find(ec.expected), std::string::npos) << error;
    // only the loop without '(' names the init script
    EXPECT_EQ(error.find("Init script: ") == 0, std::string(ec.expected).find("Init script: ") == 0) << error;
    // Several threads can meet the same error in their own rows, yet one event must be sent.
    // ASSERT also guards the call of back() below.
    ASSERT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 1u);
    // the empty script's event has two blanks after the colon
    const std::string logged = (error.rfind("Parsing Error: Empty", 0) == 0 ? "MapKernelScript2:  " : "MapKernelScript2: ") + error;
    EXPECT_EQ(log.mMsgs.back(), logged);
    // a run that failed leaves no aux table behind, also when it failed while computing pixels
    EXPECT_TRUE(AuxFiles().empty());
}

// Positions in the messages count from 0: in "x = 1; for" the loop starts at 7. For a formula they
// count from the start of the expression, so kwinVal in "2 * kwinVal(...)" stands at 4. The cases
// with c = 6 and r = -1 pass at a thread's first two pixels and fail at the third, where c reaches
// 9 and r reaches 2; a row of four pixels is long enough for that.
INSTANTIATE_TEST_SUITE_P(
    Errors, ScriptErrors,
    ::testing::Values(
        ErrorCase{"", "", "Parsing Error: Empty KernelScript object!"},
        ErrorCase{"", "out = 1 +* 2;", "Formula:    1 +* 2"},
        ErrorCase{"", "out = 1 +* 2;", "Position:   3\n"},
        ErrorCase{"", "x = 1; for i=0; i<3; i=i+1){ x = x; } out = x;", "Malformed for-loop near pos 7. Missing '('."},
        ErrorCase{"for x", "out = 1;", "Init script: Malformed for-loop near pos 0. Missing '('."},
        ErrorCase{"", "for(i=0; i<3; i=i+1) out = 1;", "Malformed for-loop near pos 19!"},
        ErrorCase{"", "for(i=0; i<3){ out = 1; }", "Malformed for-loop near pos 12! The loop head needs three"},
        ErrorCase{"", "for(i=0; i<3; i=i+1){ out = 1;", "Missing '}'."},
        ErrorCase{"", "a <= 3; out = 1;", "Message:    Invalid"},
        ErrorCase{"", "out = later + 1; later = 2;", "Message:    Unexpected token"},
        ErrorCase{"", "numPix = 3; out = 1;", "Message:"},
        ErrorCase{"", "out = kwinVal(b, 0, thid, addr);", "Unexpected token"},
        ErrorCase{"", "out = kwinVal(a_t, 0, thid, addr);", "kwinVal: unknown image 'a_t'!"},
        ErrorCase{"", "out = kwinVal(a, 9, thid, addr);", "kwinVal: kernel index 9 is out of range (0 to 9 - 1)!"},
        ErrorCase{"", "out = 2 * kwinVal(a, -1, thid, addr);", "Position:   4\n"},
        ErrorCase{"", "out = kwinVal(a, 0, thid + 1, addr);", "is not the calling thread's"},
        ErrorCase{"", "out = kwinVal(a, 0, thid, addr + 8);", "is not the calling filter's"},
        ErrorCase{"", "out = tabVal(a_t, 3, 0, addr);", "tabVal: column index 3 is out of range (0 to 3 - 1)!"},
        ErrorCase{"", "out = tabVal(a_t, 1, 2, addr);", "tabVal: row index 2 is out of range (0 to 2 - 1)!"},
        ErrorCase{"", "out = neigDist(9, addr);", "neigDist: kernel index 9 is out of range"},
        // failures at a later pixel of a thread, when its statements run compiled
        ErrorCase{"c = 6;", "c = c + 1; out = kwinVal(a, c, thid, addr);",
                  "\nMessage:    kwinVal: kernel index 9 is out of range (0 to 9 - 1)!\nFormula:    kwinVal(a, c, thid, "
                  "addr)\nToken:      kwinVal\nPosition:   0\n\n"},
        ErrorCase{"r = -1;", "r = r + 1; out = tabVal(a_t, 1, r, addr);",
                  "tabVal: row index 2 is out of range (0 to 2 - 1)!\nFormula:    tabVal(a_t, 1, r, addr)"},
        ErrorCase{"q = kwinVal(a, 0, thid, addr);", "out = q;", "kwinVal: no neighbourhood here"},
        ErrorCase{"", "x = 1;", "The output variable 'out' is not set by the scripts!"},
        // every statement ends with ';', the last one of a script or a loop body too
        ErrorCase{"", "1 + 2; out = v0 * 2; out = 99", "Parsing error! Missing ';' after the statement near pos 21!"},
        ErrorCase{"", "s = 0; for(i=0; i<3; i=i+1){ s = s + i } out = s;", "Missing ';' after the statement near pos 29!"},
        ErrorCase{"", "a = 1 for(i=0; i<3; i=i+1){ out = 1; }", "Missing ';' after the statement near pos 0!"},
        // only the loop without '(' names the init script
        ErrorCase{"n = 0", "out = 1;", "Parsing error! Missing ';' after the statement near pos 0!"},
        ErrorCase{"for(i=0; i<3){ n = 1; }", "out = 1;", "Malformed for-loop near pos 12! The loop head"},
        ErrorCase{"", "for(i=0; i<3; i=i+1) x { out = 1; }", "Malformed for-loop near pos 19!"}));

TEST_F(NMScriptableKernelFilter2Test, RunsFailBeforeComputingOnInconsistentInputs)
{
    // 4 x 3 and 3 x 4 have the same number of pixels, so the sizes must be compared axis by axis
    // to tell them apart.
    FloatFilter::Pointer sizes =
        MakeFloatFilter({MakeFloat(4, 3, Pattern), MakeFloat(3, 4, Pattern)}, "out = a + b;");
    EXPECT_EQ(ErrorOf([&] { sizes->Update(); }), "Input images don't have the same size!");

    FloatFilter::Pointer names = MakeFilter<FloatFilter>({"a", "a"}, {MakeFloat(2, 2, Pattern), MakeFloat(2, 2, Pattern)},
                                                         "out = a;");
    EXPECT_EQ(ErrorOf([&] { names->Update(); }), "Image name conflict error: The name 'a' has already been defined!");

    // the toolkit's text on two grids, then the inputs by their names
    FloatImage::Pointer shifted = MakeFloat(2, 3, Pattern);
    const double origin[2] = {5700087.5, -20.25};
    const double spacing[2] = {25, 0.5};
    shifted->SetOrigin(origin);
    shifted->SetSpacing(spacing);
    FloatFilter::Pointer grids = MakeFloatFilter({MakeFloat(2, 3, Pattern), shifted}, "out = a + b;");
    const std::string grid = ErrorOf([&] { grids->Update(); });
    const std::string inputs = "\nThe inputs: a origin [0, 0], size [2, 3], spacing [1, 1]; b origin [5700087.5, "
                               "-20.25], size [2, 3], spacing [25, 0.5]";
    // The toolkit's part of the message is searched for a known phrase, while the list of inputs
    // added at the end is compared exactly.
    EXPECT_NE(grid.find("Inputs do not occupy the same physical space!"), std::string::npos) << grid;
    // Needed before substr: for a shorter message the unsigned difference would wrap round and
    // substr would throw.
    ASSERT_GT(grid.size(), inputs.size()) << grid;
    EXPECT_EQ(grid.substr(grid.size() - inputs.size()), inputs) << grid;
}

// without a workspace the image is computed, and the aux table fails as a logged error at the
// end of the run
TEST_F(NMScriptableKernelFilter2Test, WithoutAWorkspaceTheAuxTableFailsAsALoggedError)
{
    // Pairs of workspace path and expected log message: no path at all, then a folder that was
    // never created.
    const std::pair<std::string, std::string> cases[] = {
        {"", "MapKernelScript2: failed creating AUX table! No workspace set: the aux table needs an existing "
             "workspace folder!"},
        {(mWorkspace / "missing").string(),
         "MapKernelScript2: failed creating AUX table! The workspace '" + (mWorkspace / "missing").string() +
             "' is not an existing folder!"}};
    for (const auto& c : cases)
    {
        FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(2, 2, Pattern)}, "out = a * 2;", 2);
        f->SetWorkspacePath(c.first);
        nmtest::LogCollector log(f);
        // Unlike a script error, a failed aux table does not throw, so Update() returns and the
        // pixels can be read.
        EXPECT_EQ(ErrorOf([&] { f->Update(); }), "no error");
        // Twice the Pattern values 0, 8, 13 and 4 of a 2 x 2 image.
        EXPECT_EQ(Values(f.GetPointer()), (std::vector<float>{0, 16, 26, 8}));
        ASSERT_EQ(log.count(itk::NMLogEvent::NM_LOG_ERROR), 1u) << c.first;
        EXPECT_EQ(log.mMsgs.back(), c.second);
    }
    EXPECT_TRUE(AuxFiles().empty());
}

TEST_F(NMScriptableKernelFilter2Test, WindowsBeyondTheirLimitFailWithTheirSize)
{
    FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(3, 3, Pattern)}, "out = a;");
    // Radius 70000 gives 2 * 70000 + 1 = 140001 positions per axis. Their product 19600280001
    // exceeds the limit 2147483647, the largest signed 32-bit number, and must still be printed in
    // full. The script reads no window, yet the run is refused.
    const int radius[2] = {70000, 70000};
    f->SetRadius(radius);
    EXPECT_EQ(ErrorOf([&] { f->Update(); }), "Kernel window of 140001 x 140001 pixels (19600280001 positions) is "
                                             "larger than the 2147483647 positions a kernel window may have!");
    EXPECT_TRUE(AuxFiles().empty());
}

TEST_F(NMScriptableKernelFilter2Test, WindowTooLargeForTheMemoryFailsOnceWithItsSize)
{
#ifdef NM_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#else
    // In this style googletest starts the test program anew for the child process instead of
    // merely forking. The address-space limit set in the lambda holds for that child, and the
    // other tests keep their memory.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // each thread's 3001 x 3001 window takes about 290 MB; the process may grow by 256 MB only
    const auto run = [this] {
        FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(20, 20, Pattern)}, "out = kwinVal(a, 0, thid, addr);", 4);
        const int radius[2] = {1500, 1500};
        f->SetRadius(radius);
        // Set once image and filter exist, so that the limit bears on the run itself.
        nmtest::limitAddressSpaceGrowth(256 << 20);
        // EXPECT_EXIT matches what the child writes to stderr, so both the error text and the
        // state of the workspace go there.
        std::cerr << ErrorOf([&] { f->Update(); }) << (AuxFiles().empty() ? " no aux table" : " aux table left");
        // The child has to end by itself: EXPECT_EXIT fails if its statement returns. Exit code 0
        // also tells a reported error from a crash or an uncaught exception.
        std::exit(0);
    };
    // The anchors ^ and $ make the pattern cover the whole output, so a message printed once per
    // thread would not match. 2 * 1500 + 1 = 3001 and 3001 * 3001 = 9006001.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "^Kernel window of 3001 x 3001 pixels \\(9006001 positions\\) needs more memory than the process may "
                "have, for 4 threads and 1 image\\(s\\)! no aux table$");
#endif
}

TEST_F(NMScriptableKernelFilter2Test, ScriptTooLargeForTheMemoryFailsWithItsStatements)
{
#ifdef NM_ADDRESS_SANITIZER
    GTEST_SKIP() << "AddressSanitizer's shadow memory does not fit under an address-space limit";
#else
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // some kilobytes per statement and thread: more than four threads' 30000 statements may have
    const auto run = [this] {
        std::string script;
        for (int i = 0; i < 30000; ++i)
        {
            script += "out = a + 1;";
        }
        FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(3, 3, Pattern)}, script, 4);
        // 128 MiB shared by 4 x 30000 statements leaves about 1100 bytes for each, less than one
        // needs. The limit and the number of statements have to be changed together.
        nmtest::limitAddressSpaceGrowth(128 << 20);
        std::cerr << ErrorOf([&] { f->Update(); }) << (AuxFiles().empty() ? " no aux table" : " aux table left");
        std::exit(0);
    };
    // The window is a single pixel here, so the message has to name the statements and threads,
    // not the window size.
    EXPECT_EXIT(run(), ::testing::ExitedWithCode(0),
                "^The kernel script's 30000 statements need more memory than the process may have, for 4 threads! "
                "no aux table$");
#endif
}

TEST_F(NMScriptableKernelFilter2Test, OutOfRangeResultsGetNodataAndOneWarning)
{
    // Pixel 0 yields -1 and pixel 3 yields 256, each one step outside the range of a byte. Pixels
    // 1 and 2 yield 10 and 20 and are kept.
    ByteFilter::Pointer f = MakeFilter<ByteFilter>(
        {"a"}, {MakeFloat(4, 1, [](long x, long) { return static_cast<float>(x); })},
        "out = a == 0 ? -1 : (a == 3 ? 256 : a * 10);");
    f->SetNodata(7);
    nmtest::LogCollector log;
    log.observe(f);
    f->Update();
    EXPECT_EQ(Values(f.GetPointer()), (std::vector<float>{7, 10, 20, 7}));
    // The collector must hold one message in total: the counts are summed up for the run, not
    // reported pixel by pixel.
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_EQ(log.mMsgs[0], "1 overflows and 1 underflows detected! Double check your results!");
}

TEST_F(NMScriptableKernelFilter2Test, OneAndEightThreadsGiveTheSameImage)
{
    FloatImage::Pointer a = MakeFloat(37, 23, Pattern);
    FloatImage::Pointer b = MakeFloat(37, 23, [](long x, long y) { return static_cast<float>(x - y); });
    // The script sets s to 0 at each pixel. With a variable carried between pixels the result
    // would depend on where each thread starts, and the two images could not be expected to agree.
    const std::string script = "s = 0; for(i=0; i<numPix; i=i+1){ s = s + kwinVal(a, i, thid, addr) * "
                               "neigDist(i, addr); } out = s / numPix + kwinVal(b, centrePixIdx, thid, addr) + xcoord;";
    const int radius[2] = {2, 2};
    std::vector<std::vector<float>> results;
    for (unsigned int threads : {1u, 8u})
    {
        FloatFilter::Pointer f = MakeFloatFilter({a, b}, script, threads);
        f->SetRadius(radius);
        f->SetKernelShape("CIRCULAR");
        f->Update();
        results.push_back(Values(f.GetPointer()));
    }
    // Compares without tolerance: the thread count must not change a single value.
    EXPECT_EQ(results[0], results[1]);
}

TEST_F(NMScriptableKernelFilter2Test, AbortStopsAScriptInsideALoop)
{
    // The loop test is the constant 1, so the script cannot end by itself; Update() returns only
    // if the abort flag is looked at inside the loop.
    FloatFilter::Pointer f =
        MakeFloatFilter({MakeFloat(2, 2, Pattern)}, "for(i=0; 1; i=i+1){ x = i; } out = 1;", 2);
    std::atomic<bool> done(false);
    std::thread aborter([&] {
        // ITK clears the abort flag when a run starts, so a flag set too early would be lost. The
        // pause gives Update() time to reach the pixels.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        f->SetAbortGenerateData(true);
        for (int i = 0; i < 100 && !done; ++i)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    });
    bool bAborted = false;
    try
    {
        f->Update();
    }
    catch (const itk::ProcessAborted&)
    {
        bAborted = true;
    }
    done = true;
    // Must come before the thread object goes out of scope, since destroying a joinable
    // std::thread ends the program.
    aborter.join();
    EXPECT_TRUE(bAborted);
}

TEST_F(NMScriptableKernelFilter2Test, AuxTableHoldsStatisticsOfTheWorkingThreads)
{
    // eight threads on two rows: only two threads compute pixels, each one sample
    FloatFilter::Pointer f =
        MakeFloatFilter({MakeFloat(4, 2, [](long x, long y) { return static_cast<float>(10 * y + x); })},
                        "out = a; m = a * 2;", 8);
    f->Update();
    const std::vector<std::filesystem::path> files = AuxFiles();
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].extension(), ".ovd");
    // Compares lengths only: the name has five characters between "aux_" and the extension, and
    // what they are is left open.
    EXPECT_EQ(files[0].filename().string().size(), std::string("aux_12345.ovd").size());

    otb::AttributeTable::Pointer aux = f->GetAuxOutput();
    // The aux table is the filter's indexed output 1, next to the image at index 0.
    ASSERT_EQ(aux.GetPointer(), f->GetIndexedOutputs()[1].GetPointer());
    ASSERT_EQ(aux->GetNumRows(), 4);
    // The row id and one column for each of the script's variables, out and m.
    ASSERT_EQ(aux->GetNumCols(), 3);
    // last pixels of the two rows: 3 and 13; rows 1 to 4, as the table numbers them: min, max,
    // mean (the sum over the 8 pixels), sum
    const double expected[4] = {3, 13, 2, 16};
    EXPECT_EQ(aux->GetMinPKValue(), 1);
    EXPECT_EQ(aux->GetMaxPKValue(), 4);
    for (long long r = 0; r < 4; ++r)
    {
        // Rows are addressed by key, which starts at 1, hence r + 1. As m is twice out at each
        // pixel, its four statistics double as well.
        EXPECT_DOUBLE_EQ(aux->GetDblValue("out", r + 1), expected[r]) << r;
        EXPECT_DOUBLE_EQ(aux->GetDblValue("m", r + 1), 2 * expected[r]) << r;
    }
}

TEST_F(NMScriptableKernelFilter2Test, AuxTableSpansAllChunksOfOneUpdateAndEachUpdateStartsAfresh)
{
    FloatFilter::Pointer f =
        MakeFloatFilter({MakeFloat(3, 4, [](long x, long y) { return static_cast<float>(10 * y + x); })},
                        "n = n + 1; out = a;", 1);
    f->SetInitScript("n = 0;");
    typedef itk::StreamingImageFilter<FloatImage, FloatImage> Streamer;
    Streamer::Pointer streamer = Streamer::New();
    streamer->SetInput(f->GetOutput());
    // Four rows in two divisions give two chunks of six pixels, and the filter computes once for
    // each chunk within one update.
    streamer->SetNumberOfStreamDivisions(2);
    streamer->Update();

    // chunk ends at rows 1 and 3: out 12 and 32, n 6 and 12 (n counts over both chunks); the
    // means spread the sums over the 12 pixels
    otb::AttributeTable::Pointer aux = f->GetAuxOutput();
    ASSERT_EQ(aux->GetNumRows(), 4);
    // Columns follow the row order min, max, mean, sum. For out: 12 + 32 = 44, spread over 12
    // pixels. For n: 6 + 12 = 18, and 18 / 12 = 1.5. If n began again with the second chunk, its
    // maximum would be 6.
    const double outs[4] = {12, 32, 44.0 / 12, 44};
    const double ns[4] = {6, 12, 1.5, 18};
    for (long long r = 0; r < 4; ++r)
    {
        EXPECT_DOUBLE_EQ(aux->GetDblValue("out", r + 1), outs[r]) << r;
        EXPECT_DOUBLE_EQ(aux->GetDblValue("n", r + 1), ns[r]) << r;
    }

    // a partial request completes its own table, and the next update does not inherit its state
    FloatFilter::Pointer part =
        MakeFloatFilter({MakeFloat(3, 4, [](long x, long y) { return static_cast<float>(10 * y + x); })},
                        "n = n + 1; out = n;", 1);
    part->SetInitScript("n = 0;");
    FloatImage::RegionType top(FloatImage::IndexType{{0, 0}}, FloatImage::SizeType{{3, 1}});
    for (int run = 0; run < 2; ++run)
    {
        part->GetOutput()->SetRequestedRegion(top);
        // Without this the second Update() would find its output up to date and compute nothing.
        part->Modified();
        part->Update();
        otb::AttributeTable::Pointer partAux = part->GetAuxOutput();
        ASSERT_EQ(partAux->GetNumRows(), 4) << run;
        // Row 4 is the sum. One thread over three pixels leaves the single sample n = 3; a second
        // run that went on from the first would show 6.
        EXPECT_DOUBLE_EQ(partAux->GetDblValue("n", 4), 3) << run;
    }
    // One table for the streamed update, although it had two chunks, and one for each of the two
    // partial runs.
    EXPECT_EQ(AuxFiles().size(), 3u);
}

TEST_F(NMScriptableKernelFilter2Test, AuxTableHandedOnLeavesATableInItsPlaceForTheNextRun)
{
    FloatFilter::Pointer f = MakeFloatFilter({MakeFloat(3, 2, Pattern)}, "out = a;", 1);
    f->Update();
    otb::AttributeTable::Pointer first = f->GetAuxOutput();
    // a consumer takes the table out of the pipeline, as the process base does after a run
    first->DisconnectPipeline();
    // When an output is disconnected, ITK has the filter make a new object for its place. The cast
    // shows that the new one is a table too and not an image, which the next run depends on.
    ASSERT_NE(dynamic_cast<otb::AttributeTable*>(f->GetIndexedOutputs()[1].GetPointer()), nullptr);

    f->Modified();
    f->Update();
    otb::AttributeTable::Pointer second = f->GetAuxOutput();
    EXPECT_NE(second.GetPointer(), first.GetPointer());
    EXPECT_EQ(second.GetPointer(), f->GetIndexedOutputs()[1].GetPointer());
    EXPECT_EQ(second->GetNumRows(), 4);
    // The table handed on keeps its rows after the second run, and the file count below shows that
    // the second run wrote a file of its own.
    EXPECT_EQ(first->GetNumRows(), 4);
    EXPECT_EQ(AuxFiles().size(), 2u);
}

TEST_F(NMScriptableKernelFilter2Test, RegistriesKeepFiltersApartAndLoseTheirEntriesAfterARun)
{
    // two filters of one type at once in two threads, each with its own images and tables;
    // ITK makes its list of object factories without a lock when the process makes its first
    // object, so that happens here, before the threads start
    itk::ObjectFactoryBase::GetRegisteredFactories();
    // Both vectors have their full size before the threads start. Each thread writes only to its
    // own element, so no lock is needed and nothing is reallocated meanwhile.
    std::vector<std::vector<float>> results(2);
    std::vector<std::string> errors(2);
    std::vector<std::thread> runs;
    for (int k = 0; k < 2; ++k)
    {
        // k is captured by value because the loop goes on changing it while the thread runs; the
        // vectors are captured by reference so that the results come back.
        runs.emplace_back([&, k] {
            for (int repeat = 0; repeat < 5; ++repeat)
            {
                FloatFilter::Pointer f = MakeFloatFilter(
                    {MakeFloat(30, 20, [k](long x, long y) { return static_cast<float>(k * 1000 + x + y); })},
                    "s = 0; for(i=0; i<numPix; i=i+1){ s = s + kwinVal(a, i, thid, addr); } out = s + "
                    "tabVal(a_t, 1, 1, addr);",
                    4);
                const int radius[2] = {1, 1};
                f->SetRadius(radius);
                // Both threads write to the same workspace folder, so the table's file name has to
                // carry both the thread number and the repeat.
                f->setRAT(0, MakeTable("t" + std::to_string(k) + "_" + std::to_string(repeat) + ".ovd", 0, 2)
                                 .GetPointer());
                errors[k] = ErrorOf([&] { f->Update(); });
                results[k] = Values(f.GetPointer());
            }
        });
    }
    for (std::thread& t : runs)
    {
        // The results may be read only after both threads have ended.
        t.join();
    }
    for (int k = 0; k < 2; ++k)
    {
        // For k = 1 this is 9 * 1010 + 10 = 9100. Reading the other filter's image would shift the
        // sum by 9000, so a mix-up cannot go unnoticed.
        EXPECT_EQ(errors[k], "no error");
        // an inner pixel: nine neighbours around (5, 5) sum to 9 (k 1000 + 10), plus the table's 10
        EXPECT_FLOAT_EQ(results[k][5 * 30 + 5], 9 * (k * 1000 + 10) + 10) << k;
    }
}

} // namespace
