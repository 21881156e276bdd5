/*
 * Tests how a region of interest, given as index and size in pixels or as origin and length in
 * coordinates, becomes the cut that the filter outputs. The fixture joins an index-coded input,
 * the filter and a log collector; a test sets the region, runs the pipeline, then compares the
 * output grid, the pixels and the logged messages. As pixel values encode their input index, a cut
 * taken from the wrong place shows up as mismatches. Failures come in two kinds: a region too
 * short in coordinates is logged as an error event without an exception, while other invalid
 * regions throw.
 */
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkCommand.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkStreamingImageFilter.h"
#include "nmStreamingROIImageFilter.txx"
#include "nmIndexCodedImage.h"
#include "nmLogCollector.h"
#include "otbImage.h"

namespace
{

// Float holds the index codes of the example exactly: the largest is 99 + 1000 * 79 = 79099, well
// below the 2^24 up to which float represents every integer.
typedef otb::Image<float, 2> FloatImage;
typedef nm::StreamingROIImageFilter<FloatImage> FloatROI;

/** The worked example's input: 100 x 80 pixels of 10 m from (1000, 2000). */
FloatImage::Pointer MakeExample()
{
    // Pixel centres run from 1000 to 1990 along x and from 2000 to 2790 along y; the expected
    // indices in the tests follow from these.
    FloatImage::SizeType size = {{100, 80}};
    FloatImage::PointType origin;
    origin[0] = 1000;
    origin[1] = 2000;
    FloatImage::SpacingType spacing;
    spacing.Fill(10);
    return nmtest::MakeImage<FloatImage>(size, origin, spacing);
}

/** Every output pixel is the input pixel at output index + \a start. */
template <class TImage>
void ExpectCutOut(TImage* input, TImage* output, const typename TImage::IndexType& start)
{
    // With start (5, 5), output pixel (0, 0) has to hold the code of input pixel (5, 5), which is
    // 5 + 5000 = 5005.
    itk::ImageRegionConstIteratorWithIndex<TImage> it(output, output->GetLargestPossibleRegion());
    int mismatches = 0;
    for (; !it.IsAtEnd(); ++it)
    {
        typename TImage::IndexType src = it.GetIndex();
        for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
        {
            src[d] += start[d];
        }
        // The counter grows only for differing pixels, and the first four are reported one by one;
        // the check after the loop covers the total. The unary plus prints char pixels as numbers.
        if (it.Get() != input->GetPixel(src) && ++mismatches < 5)
        {
            ADD_FAILURE() << "pixel " << it.GetIndex() << " is " << +it.Get() << ", not " << +input->GetPixel(src);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Shared set-up of the two-dimensional tests: a new input, filter and log for each test, so that
// no region, cropping state or message carries over from one test to another.
class NMStreamingROIImageFilterTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        input = MakeExample();
        filter = FloatROI::New();
        filter->SetInput(input);
        // Observed before any update, so the log also holds what the first run reports.
        log.observe(filter);
    }

    // Requests the whole output as it is after the region has been worked out. A plain Update
    // could keep the requested region of an earlier run, which no longer fits once a test changes
    // the region.
    void Run() { filter->UpdateLargestPossibleRegion(); }

    /** The description of the ITK exception the update throws, or "" when it throws none. */
    std::string RunError()
    {
        // Only toolkit exceptions are turned into text; any other kind escapes and fails the test.
        try
        {
            Run();
        }
        catch (const itk::ExceptionObject& e)
        {
            return e.GetDescription();
        }
        return "";
    }

    // The output index starts at 0 whatever the cut, so the place of the cut shows only in the
    // origin: input origin + start * spacing, for example 1000 + 5 * 10 = 1050.
    void ExpectGrid(unsigned long cols, unsigned long rows, double x, double y)
    {
        const FloatImage* out = filter->GetOutput();
        EXPECT_EQ(out->GetLargestPossibleRegion().GetIndex()[0], 0);
        EXPECT_EQ(out->GetLargestPossibleRegion().GetIndex()[1], 0);
        EXPECT_EQ(out->GetLargestPossibleRegion().GetSize()[0], cols);
        EXPECT_EQ(out->GetLargestPossibleRegion().GetSize()[1], rows);
        EXPECT_DOUBLE_EQ(out->GetOrigin()[0], x);
        EXPECT_DOUBLE_EQ(out->GetOrigin()[1], y);
        EXPECT_EQ(out->GetSpacing(), input->GetSpacing());
        EXPECT_EQ(out->GetDirection(), input->GetDirection());
    }

    static FloatImage::IndexType Index(long x, long y) { return FloatImage::IndexType{{x, y}}; }

    FloatImage::Pointer input;
    FloatROI::Pointer filter;
    nmtest::LogCollector log;
};

// The text of the logged error event, compared whole. It comes with an update that returns
// normally, unlike the messages in the ErrorCase list.
const char* const invalidROI = "The specified ROI is invalid! Double check your parameters! You need to specify "
                               "either the ROIIndex and ROISize in pixel space or the ROIOrigin and ROILength (i.e. "
                               "axis length) in coordinate space!";

TEST_F(NMStreamingROIImageFilterTest, OriginAndLengthSelectTheCellsTheyCover)
{
    // Start: (1054 - 1000) / 10 = 5.4 and (2049 - 2000) / 10 = 4.9 both round to 5. Size: 300 / 10
    // = 30 and 251 / 10 = 25.1, which rounds to 25.
    filter->SetROIOrigin({1054, 2049});
    filter->SetROILength({300, 251});
    Run();

    ExpectGrid(30, 25, 1050, 2050);
    ExpectCutOut<FloatImage>(input, filter->GetOutput(), Index(5, 5));
    EXPECT_TRUE(log.mMsgs.empty());
    EXPECT_EQ(std::string(filter->GetNameOfClass()), "nm::StreamingROIImageFilter");
}

TEST_F(NMStreamingROIImageFilterTest, IndexAndSizeBeyondTheEdgeAreCroppedWithOneWarningPerDimension)
{
    // 90 + 20 passes the 100 columns and 70 + 20 passes the 80 rows, so 10 pixels remain in each
    // dimension. The cut's origin is 1000 + 90 * 10 = 1900 and 2000 + 70 * 10 = 2700.
    filter->SetROIIndex({90, 70});
    filter->SetROISize({20, 20});
    Run();

    ExpectGrid(10, 10, 1900, 2700);
    ExpectCutOut<FloatImage>(input, filter->GetOutput(), Index(90, 70));
    ASSERT_EQ(log.mMsgs.size(), 2u);
    for (int d = 0; d < 2; ++d)
    {
        EXPECT_EQ(log.mTypes[d], itk::NMLogEvent::NM_LOG_WARN);
        EXPECT_EQ(log.mMsgs[d], "Cropped requested input region size (" + std::to_string(d)
                                    + ": 10) to largest possible input region size realtive to the origin ("
                                    + std::to_string(d) + ": 10)!");
    }
    // only the cut is cropped; the region asked for stays
    EXPECT_EQ(filter->GetRegionOfInterest().GetSize()[0], 20u);
    EXPECT_EQ(filter->GetRegionOfInterest().GetSize()[1], 20u);
}

TEST_F(NMStreamingROIImageFilterTest, TheInputIsMarkedModifiedAtEveryUpdate)
{
    filter->SetROIIndex({10, 20});
    filter->SetROISize({40, 30});
    Run();
    const itk::ModifiedTimeType first = input->GetMTime();
    // the filter runs again for the same region: the input is marked all the same
    filter->Modified();
    Run();
    // Time stamps grow with each modification, so a larger value shows that the second update
    // marked the input again. Downstream streaming relies on this side effect.
    EXPECT_GT(input->GetMTime(), first);
    ExpectGrid(40, 30, 1100, 2200);
    ExpectCutOut<FloatImage>(input, filter->GetOutput(), Index(10, 20));
}

TEST_F(NMStreamingROIImageFilterTest, ACroppingIsAnnouncedOnceForAllPiecesAndAgainForAnotherRegion)
{
    filter->SetROIIndex({90, 70});
    filter->SetROISize({20, 20});
    // as a writer streams: every piece is an update of its own, which runs the output
    // information again since the input was marked modified by the piece before
    FloatImage* output = filter->GetOutput();
    // Two pieces of 10 x 5 pixels, at rows 0 and 5 of the output, cover the 10 x 10 cut. Their
    // indices are relative to the cut, not to the input.
    for (long row = 0; row < 10; row += 5)
    {
        FloatImage::RegionType piece;
        piece.SetIndex(Index(0, row));
        piece.SetSize(0, 10);
        piece.SetSize(1, 5);
        output->SetRequestedRegion(piece);
        output->Update();
        ExpectGrid(10, 10, 1900, 2700);
    }
    // One message per dimension, although the output was updated twice.
    ASSERT_EQ(log.mMsgs.size(), 2u);
    EXPECT_EQ(log.mMsgs[1], "Cropped requested input region size (1: 10) to largest possible input region size "
                            "realtive to the origin (1: 10)!");

    // another region cropped: announced again
    filter->SetROISize({30, 20});
    // Asking for 30 columns from 90 is again cropped to 10, so the cut and the texts equal the
    // earlier ones. The announcement therefore depends on the region asked for, not on the cropped
    // result.
    Run();
    ASSERT_EQ(log.mMsgs.size(), 4u);
    EXPECT_EQ(log.mMsgs[2], "Cropped requested input region size (0: 10) to largest possible input region size "
                            "realtive to the origin (0: 10)!");
}

TEST_F(NMStreamingROIImageFilterTest, IndexAndSizeWinOverOriginAndLengthUnlessASizeIsZero)
{
    filter->SetROIOrigin({1054, 2049});
    filter->SetROILength({300, 251});
    filter->SetROIIndex({10, 20});
    filter->SetROISize({40, 30});
    Run();
    ExpectGrid(40, 30, 1100, 2200);

    // A single zero is enough to make the pixel region count as not given, so the origin and
    // length set earlier take effect although the index (10, 20) is still there.
    filter->SetROISize({40, 0});
    Run();
    ExpectGrid(30, 25, 1050, 2050);
    ExpectCutOut<FloatImage>(input, filter->GetOutput(), Index(5, 5));
}

TEST_F(NMStreamingROIImageFilterTest, AnOriginHalfwayBetweenTwoCentresSelectsTheLargerIndex)
{
    // (1005 - 1000) / 10 = 0.5 gives index 1 and (2015 - 2000) / 10 = 1.5 gives index 2. The first
    // value tells rounding half up from rounding half to even, which would give 0.
    filter->SetROIOrigin({1005, 2015});
    filter->SetROILength({20, 20});
    Run();
    ExpectGrid(2, 2, 1010, 2020);
}

struct LengthCase
{
    double length;  // along x, in metres of 10 m pixels
    unsigned long pixels;  // 0: the invalid-region error event
};

class NMROILengths : public NMStreamingROIImageFilterTest, public ::testing::WithParamInterface<LengthCase>
{
};

TEST_P(NMROILengths, HalfAPixelOrMoreCountsAsAPixel)
{
    // The origin is the centre of the first pixel, so the start is (0, 0) and all 100 columns are
    // available. The y length stays at three pixels, which leaves the x length to decide the
    // outcome.
    filter->SetROIOrigin({1000, 2000});
    filter->SetROILength({GetParam().length, 30});
    // Holds for the invalid lengths too: they are reported by an event, and the update does not
    // throw.
    ASSERT_EQ(RunError(), "");
    if (GetParam().pixels == 0)
    {
        ASSERT_EQ(log.mMsgs.size(), 1u);
        EXPECT_EQ(log.mTypes[0], itk::NMLogEvent::NM_LOG_ERROR);
        EXPECT_EQ(log.mMsgs[0], invalidROI);
        // the output keeps the information it had: none for a fresh filter
        EXPECT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels(), 0u);
        return;
    }
    // a length beyond the input is cropped to its edge with a warning, never an error
    for (itk::NMLogEvent::LogEventType type : log.mTypes)
    {
        EXPECT_EQ(type, itk::NMLogEvent::NM_LOG_WARN);
    }
    EXPECT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetSize()[0], GetParam().pixels);
}

// Lengths are divided by 10 and rounded: 3.5 gives 4, 3.499 gives 3, 0.5 gives 1 and 0.499 gives
// 0. The last length is far beyond the range of any integer pixel count and must still end as the
// 100 columns of the input.
INSTANTIATE_TEST_SUITE_P(Lengths, NMROILengths,
                         ::testing::Values(LengthCase{30, 3}, LengthCase{35, 4}, LengthCase{34.99, 3},
                                           LengthCase{10, 1}, LengthCase{5, 1}, LengthCase{4.99, 0},
                                           LengthCase{1e300, 100}));

// A region and the end of the exception text it must cause. An empty list leaves that setting of
// the filter as it was, so a case fills in either index and size or origin and length.
struct ErrorCase
{
    const char* label;
    std::vector<long> index;
    std::vector<long> size;
    std::vector<double> origin;
    std::vector<double> length;
    const char* message;
};

class NMROIErrors : public NMStreamingROIImageFilterTest, public ::testing::WithParamInterface<ErrorCase>
{
};

TEST_P(NMROIErrors, ThrowTheFilterItsException)
{
    const ErrorCase& c = GetParam();
    filter->SetROIIndex(c.index);
    filter->SetROISize(c.size);
    filter->SetROIOrigin(c.origin);
    filter->SetROILength(c.length);
    const std::string error = RunError();
    // The object's address follows this prefix and varies between runs, so only the beginning and
    // the end of the text are compared.
    const std::string prefix = "itk::ERROR: nm::StreamingROIImageFilter(";
    EXPECT_EQ(error.substr(0, prefix.size()), prefix);
    const std::string tail = std::string("): ") + c.message;
    // Stops the test for a shorter text, as the unsigned subtraction below would wrap around and
    // substr would throw.
    ASSERT_GE(error.size(), tail.size());
    EXPECT_EQ(error.substr(error.size() - tail.size()), tail);
}

// Comparisons such as length <= 0 are false for NaN, so it needs a case of its own besides zero
// and negative lengths.
const double nan = std::numeric_limits<double>::quiet_NaN();

// An origin of 994 lies 0.6 pixel before the first centre and rounds to index -1, and 2000 gives
// index 100, one past the last. The labels become test names, so they must be unique and made of
// letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Regions, NMROIErrors,
    ::testing::Values(
        ErrorCase{"ZeroLength", {}, {}, {1054, 2049}, {300, 0}, "Invalid input region length (=0) for dimension 1!"},
        ErrorCase{"NegativeLength", {}, {}, {1054, 2049}, {-300, 20},
                  "Invalid input region length (=-300) for dimension 0!"},
        ErrorCase{"LengthNaN", {}, {}, {1054, 2049}, {30, nan}, "Invalid input region length (=nan) for dimension 1!"},
        // the last pixel's centre is 1990; one pixel beyond lies outside
        ErrorCase{"OriginBeyondLastPixel", {}, {}, {2000, 2049}, {30, 30},
                  "Input origin is outside the input image region!"},
        ErrorCase{"OriginBeforeFirstPixel", {}, {}, {994, 2049}, {30, 30},
                  "Input origin is outside the input image region!"},
        ErrorCase{"StartBeyondLastPixel", {100, 0}, {5, 5}, {}, {}, "ROI start index is outside the input image region!"},
        ErrorCase{"NegativeStart", {0, -1}, {5, 5}, {}, {}, "ROI start index is outside the input image region!"}),
    [](const ::testing::TestParamInfo<ErrorCase>& info) { return std::string(info.param.label); });

TEST_F(NMStreamingROIImageFilterTest, ANegativeSizeIsRefusedAndValueListsOfAnotherLengthChangeNothing)
{
    // The setter itself throws, before any update runs.
    try
    {
        filter->SetROISize({5, -5});
        ADD_FAILURE() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_NE(std::string(e.GetDescription()).find("Invalid region size (=-5) for dimension 1!"), std::string::npos)
            << e.GetDescription();
    }

    filter->SetROIIndex({10, 20});
    filter->SetROISize({40, 30});
    // Taken after the valid values are set. The lists of 3, 1, 0 and 3 values that follow do not
    // match the two dimensions, so neither this time nor the stored region may change.
    const unsigned long mtime = filter->GetMTime();
    filter->SetROIIndex({1, 2, 3});
    filter->SetROISize({7});
    filter->SetROIOrigin({});
    filter->SetROILength({1, 2, 3});
    EXPECT_EQ(filter->GetMTime(), mtime);
    EXPECT_EQ(filter->GetRegionOfInterest().GetIndex(), Index(10, 20));
    EXPECT_EQ(filter->GetRegionOfInterest().GetSize()[0], 40u);
    EXPECT_EQ(filter->GetLength()[0], 0.0);
}

TEST_F(NMStreamingROIImageFilterTest, SettersMarkTheFilterModifiedOnlyOnAChange)
{
    filter->SetROIOrigin({1054, 2049});
    const unsigned long mtime = filter->GetMTime();
    filter->SetROIOrigin({1054, 2049});
    FloatROI::PointType same;
    same[0] = 1054;
    same[1] = 2049;
    // Sets the same origin as the list setter does, so handing it equal values must not count as a
    // change either. A needless modification would make the pipeline run again.
    filter->SetOrigin(same);
    EXPECT_EQ(filter->GetMTime(), mtime);
    filter->SetROIOrigin({1054, 2050});
    EXPECT_GT(filter->GetMTime(), mtime);
}

TEST_F(NMStreamingROIImageFilterTest, EachUpdateDerivesTheRegionFromTheCurrentOriginAndLength)
{
    filter->SetROIOrigin({1054, 2049});
    filter->SetROILength({300, 251});
    Run();
    ExpectGrid(30, 25, 1050, 2050);

    // a later step of a model gives another origin and length for the same filter
    filter->SetROIOrigin({1200, 2300});
    // Start: (1200 - 1000) / 10 = 20 and (2300 - 2000) / 10 = 30. Size: 100 / 10 = 10 and 50 / 10
    // = 5.
    filter->SetROILength({100, 50});
    Run();
    ExpectGrid(10, 5, 1200, 2300);
    ExpectCutOut<FloatImage>(input, filter->GetOutput(), Index(20, 30));
    // The region derived from origin and length is not stored as the region of interest. If it
    // were, its nonzero size would win at the next update and later origins would be ignored.
    EXPECT_EQ(filter->GetRegionOfInterest().GetSize()[0], 0u);

    // The origin and length are still set, but a complete index and size now take over: (1, 2)
    // puts the origin at 1010 and 2020.
    filter->SetROIIndex({1, 2});
    filter->SetROISize({3, 4});
    Run();
    ExpectGrid(3, 4, 1010, 2020);
}

TEST_F(NMStreamingROIImageFilterTest, AnInvalidRegionAfterAValidOneLeavesTheOutputEmpty)
{
    filter->SetROIOrigin({1054, 2049});
    filter->SetROILength({300, 251});
    Run();
    ExpectGrid(30, 25, 1050, 2050);

    // less than half a pixel: the next step must not hand on the previous step's cut
    filter->SetROILength({4, 251});
    // The region is decided in this step, so the check needs no pixel data. A length of 4 is 0.4
    // pixel and rounds to 0, which makes the whole region invalid although y is fine.
    filter->UpdateOutputInformation();
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_EQ(log.mMsgs[0], invalidROI);
    EXPECT_EQ(filter->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels(), 0u);
}

TEST_F(NMStreamingROIImageFilterTest, StreamedPiecesRequestOnlyTheirPartOfTheInput)
{
    filter->SetROIIndex({10, 20});
    filter->SetROISize({40, 32});
    typedef itk::StreamingImageFilter<FloatImage, FloatImage> Streamer;
    Streamer::Pointer streamer = Streamer::New();
    streamer->SetInput(filter->GetOutput());
    // 32 rows in four divisions make strips of 8 rows, each pulled through the filter by its own
    // request.
    streamer->SetNumberOfStreamDivisions(4);
    streamer->Update();

    ExpectCutOut<FloatImage>(input, streamer->GetOutput(), Index(10, 20));
    // the last of the four strips: rows 24 to 31 of the cut, rows 44 to 51 of the input
    const FloatImage::RegionType& requested = input->GetRequestedRegion();
    EXPECT_EQ(requested.GetIndex(), Index(10, 44));
    EXPECT_EQ(requested.GetSize()[0], 40u);
    EXPECT_EQ(requested.GetSize()[1], 8u);
}

TEST_F(NMStreamingROIImageFilterTest, AnAbortRequestEndsTheRun)
{
    itk::CStyleCommand::Pointer abort = itk::CStyleCommand::New();
    // The callback only sets the flag; it is the filter's run that has to turn it into an
    // exception. The cast holds because the observer is attached to a process object, and the
    // lambda captures nothing, so it converts to the plain function pointer required.
    abort->SetCallback([](itk::Object* caller, const itk::EventObject&, void*) {
        static_cast<itk::ProcessObject*>(caller)->AbortGenerateDataOn();
    });
    filter->AddObserver(itk::ProgressEvent(), abort);
    // With one thread the flag is set and noticed in the same sequence of work, so the result does
    // not depend on thread timing.
    filter->SetNumberOfThreads(1);
    filter->SetROIIndex({0, 0});
    filter->SetROISize({100, 80});
    EXPECT_THROW(Run(), itk::ProcessAborted);
}

TEST(NMStreamingROIImageFilterDimensions, OneAndThreeDimensionalImagesAreCutAlike)
{
    typedef otb::Image<short, 1> Line;
    Line::SizeType lineSize = {{50}};
    Line::PointType lineOrigin;
    lineOrigin[0] = -5;
    Line::SpacingType lineSpacing;
    lineSpacing[0] = 0.5;
    Line::Pointer line = nmtest::MakeImage<Line>(lineSize, lineOrigin, lineSpacing);
    nm::StreamingROIImageFilter<Line>::Pointer lineROI = nm::StreamingROIImageFilter<Line>::New();
    lineROI->SetInput(line);
    // Start: (0 - (-5)) / 0.5 = 10. Size: 2 / 0.5 = 4. The origin of the cut is -5 + 10 * 0.5 = 0.
    lineROI->SetROIOrigin({0});
    lineROI->SetROILength({2});
    lineROI->Update();
    EXPECT_EQ(lineROI->GetOutput()->GetLargestPossibleRegion().GetSize()[0], 4u);
    EXPECT_DOUBLE_EQ(lineROI->GetOutput()->GetOrigin()[0], 0);
    ExpectCutOut<Line>(line, lineROI->GetOutput(), Line::IndexType{{10}});

    typedef otb::Image<double, 3> Volume;
    Volume::SizeType volSize = {{6, 5, 4}};
    Volume::PointType volOrigin;
    volOrigin.Fill(0);
    Volume::SpacingType volSpacing;
    volSpacing.Fill(1);
    Volume::Pointer volume = nmtest::MakeImage<Volume>(volSize, volOrigin, volSpacing);
    nm::StreamingROIImageFilter<Volume>::Pointer volROI = nm::StreamingROIImageFilter<Volume>::New();
    volROI->SetInput(volume);
    // Along x and y the cut ends at 3 and 4, within sizes 6 and 5. Along z, 3 + 2 passes the 4
    // slices, so one slice remains and only dimension 2 is announced.
    volROI->SetROIIndex({1, 2, 3});
    volROI->SetROISize({2, 2, 2});
    nmtest::LogCollector log;
    log.observe(volROI);
    volROI->Update();
    const Volume::SizeType cut = volROI->GetOutput()->GetLargestPossibleRegion().GetSize();
    EXPECT_EQ(cut, (Volume::SizeType{{2, 2, 1}}));
    ExpectCutOut<Volume>(volume, volROI->GetOutput(), Volume::IndexType{{1, 2, 3}});
    ASSERT_EQ(log.mMsgs.size(), 1u);
    EXPECT_NE(log.mMsgs[0].find("(2: 1)"), std::string::npos) << log.mMsgs[0];
}

template <class T>
class NMStreamingROIPixelTypes : public ::testing::Test
{
};

using NMPixelTypes =
    ::testing::Types<unsigned char, char, unsigned short, short, unsigned int, int, unsigned long, long, float, double>;
TYPED_TEST_SUITE(NMStreamingROIPixelTypes, NMPixelTypes);

// Runs once per listed pixel type. A copy by way of double would alter the largest 64-bit
// integers, which need more than its 53 bits of precision.
TYPED_TEST(NMStreamingROIPixelTypes, TheExtremesOfThePixelTypeAreCopiedUnchanged)
{
    typedef otb::Image<TypeParam, 2> Image;
    typename Image::Pointer image = Image::New();
    image->SetRegions(typename Image::RegionType(typename Image::SizeType{{4, 3}}));
    image->Allocate();
    image->FillBuffer(0);
    // lowest() is used because min() of a floating-point type is its smallest positive normal
    // value, not its most negative one.
    image->SetPixel({{1, 1}}, std::numeric_limits<TypeParam>::lowest());
    image->SetPixel({{2, 1}}, std::numeric_limits<TypeParam>::max());
    typename nm::StreamingROIImageFilter<Image>::Pointer roi = nm::StreamingROIImageFilter<Image>::New();
    roi->SetInput(image);
    roi->SetROIIndex({1, 1});
    roi->SetROISize({2, 1});
    roi->Update();
    EXPECT_EQ(roi->GetOutput()->GetPixel({{0, 0}}), std::numeric_limits<TypeParam>::lowest());
    EXPECT_EQ(roi->GetOutput()->GetPixel({{1, 0}}), std::numeric_limits<TypeParam>::max());
}

} // namespace
