#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"
#include "nmLogCollector.h"
#include "nmNoData.h"
#include "otbFlowAccumulationFilter.h"
#include "otbImage.h"

namespace
{

using DoubleImage = otb::Image<double, 2>;

/** One run of the filter over a w x h elevation (and weight) grid. */
struct Settings
{
    std::string algorithm = "Dinf";
    bool length = false;
    bool upstream = false;
    double nodata = -9999;
    int exponent = 4;
    double spacing[2] = {1, 1};
};

template <class TImage = DoubleImage>
std::vector<double> run(const Settings& r, unsigned long w, unsigned long h, const std::vector<double>& dem,
                        const std::vector<double>& weight = {}, int* exponentAfter = nullptr)
{
    typename TImage::Pointer demImage = nmtest::makeImage2D<TImage>(w, h, dem);
    demImage->SetSpacing(r.spacing);
    auto f = otb::FlowAccumulationFilter<TImage, TImage>::New();
    f->SetFlowAccAlgorithm(r.algorithm);
    f->SetFlowLength(r.length);
    f->SetFlowLengthUpstream(r.upstream);
    f->Setnodata(static_cast<typename TImage::PixelType>(r.nodata));
    f->SetFlowExponent(r.exponent);
    f->SetInput(0, demImage);
    if (!weight.empty())
    {
        typename TImage::Pointer weightImage = nmtest::makeImage2D<TImage>(w, h, weight);
        weightImage->SetSpacing(r.spacing);
        f->SetInput(1, weightImage);
    }
    f->Update();
    if (exponentAfter != nullptr)
    {
        *exponentAfter = f->GetFlowExponent();
    }
    return nmtest::pixelsOf(f->GetOutput());
}

/** A plane over w x h cells: z = a * col + b * row. */
std::vector<double> plane(unsigned long w, unsigned long h, double a, double b)
{
    std::vector<double> z(w * h);
    for (unsigned long y = 0; y < h; ++y)
    {
        for (unsigned long x = 0; x < w; ++x)
        {
            z[y * w + x] = 100 + a * static_cast<double>(x) + b * static_cast<double>(y);
        }
    }
    return z;
}

Settings with(const char* algorithm)
{
    Settings r;
    r.algorithm = algorithm;
    return r;
}

TEST(NMFlowAccumulationFilter, ValleyFallingRightGathersItsCells)
{
    // three rows: the middle row alone is interior and hands its value on to the right
    const unsigned long w = 8;
    const std::vector<double> z = plane(w, 3, -1, 0);
    const std::vector<double> dinf = run(with("Dinf"), w, 3, z);
    for (unsigned long x = 1; x < w; ++x)
    {
        EXPECT_DOUBLE_EQ(dinf[w + x], static_cast<double>(x)) << x;
        EXPECT_DOUBLE_EQ(dinf[x], 1.0) << "nothing goes up";
        EXPECT_DOUBLE_EQ(dinf[2 * w + x], 1.0) << "nothing goes down";
    }
    EXPECT_DOUBLE_EQ(dinf[w], 1.0);

    // MFD: the right neighbour takes 0.5 of the three equal drops' 0.5 + 2 * 0.354 / sqrt(2)
    const double diagonal = 0.354 / 1.4142135623730951;
    const double straight = 0.5 / (0.5 + 2 * diagonal);
    const std::vector<double> mfd = run(with("MFD"), w, 3, z);
    double expected = 1;
    for (unsigned long x = 1; x < w; ++x)
    {
        EXPECT_NEAR(mfd[w + x], expected, 1e-12) << x;
        if (x >= 2)
        {
            EXPECT_NEAR(mfd[x], 1 + (mfd[w + x - 1]) * diagonal / (0.5 + 2 * diagonal), 1e-12) << x;
        }
        expected = 1 + expected * straight;
    }
}

TEST(NMFlowAccumulationFilter, DinfSplitsByTheAngleWithinTheFacet)
{
    // a plane falling at theta between the right and the upper-right neighbour
    for (double theta : {0.0, 0.1, 0.3, M_PI / 8, 0.7, M_PI / 4})
    {
        const double a = -std::cos(theta);
        const double b = std::sin(theta); // higher rows (down the image) are higher: it falls up
        const std::vector<double> out = run(with("Dinf"), 3, 3, plane(3, 3, a, b));
        const double toRight = (M_PI / 4 - theta) / (M_PI / 4);
        EXPECT_NEAR(out[5], 1 + toRight, 1e-9) << theta;
        EXPECT_NEAR(out[2], 1 + (1 - toRight), 1e-9) << theta;
        EXPECT_DOUBLE_EQ(out[1] + out[0] + out[3] + out[6] + out[7] + out[8], 6.0) << theta;
    }
}

TEST(NMFlowAccumulationFilter, DinfSharesSumToOneOnCellsThatAreNotSquare)
{
    for (double dx : {1.0, 2.0, 0.5})
    {
        for (double theta : {0.2, 0.5, 0.9, 1.3})
        {
            Settings r = with("Dinf");
            r.spacing[0] = dx;
            r.spacing[1] = -1.5; // as a north-up raster keeps it
            const double a = -std::cos(theta) * dx;
            const double b = std::sin(theta) * 1.5;
            const std::vector<double> out = run(r, 3, 3, plane(3, 3, a, b));
            EXPECT_NEAR(std::accumulate(out.begin(), out.end(), 0.0), 10.0, 1e-12) << dx << " " << theta;
            EXPECT_DOUBLE_EQ(out[4], 1.0);
        }
    }
}

TEST(NMFlowAccumulationFilter, FlatsAndPits)
{
    const std::vector<double> flat(5 * 3, 7.0);
    EXPECT_EQ(run(with("MFD"), 5, 3, flat), std::vector<double>(15, 1.0));
    EXPECT_EQ(run(with("MFDw"), 5, 3, flat), std::vector<double>(15, 1.0));
    // Dinf sends an interior cell's whole value to its right-hand neighbour
    std::vector<double> dinf = run(with("Dinf"), 3, 3, std::vector<double>(9, 7.0));
    EXPECT_EQ(dinf, (std::vector<double>{1, 1, 1, 1, 1, 2, 1, 1, 1}));

    const std::vector<double> pit = {5, 5, 5, 5, 1, 5, 5, 5, 5};
    EXPECT_EQ(run(with("MFD"), 3, 3, pit), std::vector<double>(9, 1.0));
    EXPECT_EQ(run(with("MFDw"), 3, 3, pit), std::vector<double>(9, 1.0));
    // along facet 0, which leans to the upper right
    const std::vector<double> dinfPit = run(with("Dinf"), 3, 3, pit);
    EXPECT_DOUBLE_EQ(dinfPit[2], 2.0);
    EXPECT_DOUBLE_EQ(std::accumulate(dinfPit.begin(), dinfPit.end(), 0.0), 10.0);
}

TEST(NMFlowAccumulationFilter, GridsOfOnlyBorderCellsKeepTheirStart)
{
    const std::vector<double> z = plane(6, 2, -1, -2);
    for (const char* algorithm : {"Dinf", "MFD", "MFDw"})
    {
        Settings r = with(algorithm);
        EXPECT_EQ(run(r, 6, 2, z), std::vector<double>(12, 1.0)) << algorithm;
        r.length = true;
        EXPECT_EQ(run(r, 6, 2, z), std::vector<double>(12, 0.0)) << algorithm;
    }
}

TEST(NMFlowAccumulationFilter, RefusesNamesOfNoAlgorithmWithTheAlgorithmsThereAre)
{
    const std::vector<double> z = plane(4, 4, -1, -2);
    DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(4, 4, z);
    // the names are taken as written
    for (const char* algorithm : {"mfd", "dinf", "MFDW", "Bogus", ""})
    {
        auto f = otb::FlowAccumulationFilter<DoubleImage, DoubleImage>::New();
        nmtest::LogCollector log(f);
        f->SetFlowAccAlgorithm(algorithm);
        f->SetInput(0, dem);
        const std::string msg =
            "Unknown flow accumulation algorithm '" + std::string(algorithm) + "'! The algorithms are MFD, Dinf and MFDw.";
        nmtest::expectFailure([&] { f->Update(); }, msg);
        EXPECT_TRUE(log.has(msg, itk::NMLogEvent::NM_LOG_ERROR)) << algorithm;
    }
}

TEST(NMFlowAccumulationFilter, MFDwFollowsTheSteeperDropMoreAndRaisesLowExponents)
{
    // centre 10; right drops 4, lower right 2 (over sqrt 2), the rest higher
    const std::vector<double> z = {20, 20, 20, 20, 10, 6, 20, 20, 8};
    int exponent = 0;
    Settings r = with("MFDw");
    r.exponent = 2;
    std::vector<double> out = run(r, 3, 3, z, {}, &exponent);
    const double right = std::pow(4.0, 2);
    const double diag = std::pow(2.0 / std::sqrt(2.0), 2);
    EXPECT_NEAR(out[5], 1 + right / (right + diag), 1e-12);
    EXPECT_NEAR(out[8], 1 + diag / (right + diag), 1e-12);
    EXPECT_EQ(exponent, 2);

    r.exponent = -3;
    out = run(r, 3, 3, z, {}, &exponent);
    EXPECT_NEAR(out[5], 1 + 4.0 / (4.0 + std::sqrt(2.0)), 1e-12);
    EXPECT_EQ(exponent, 1);
}

TEST(NMFlowAccumulationFilter, MFDwRoutesWhateverTheExponentAndTheDrops)
{
    struct Case
    {
        int exponent;
        double drop; // the drops' unit: the right neighbour drops 4 units, the lower right 2
        double right; // what the right neighbour receives of the centre's 1
    };
    // shares that a plain power would overflow to infinity or make vanish; the steepest
    // neighbour takes nearly all, and the shares still sum to the centre's value
    const Case cases[] = {
        {2, 1, 16.0 / (16.0 + 2.0)},
        {1000000000, 1, 1},
        {400, 0.001, 1},
        {200, 1e-6, 1},
    };
    for (const Case& c : cases)
    {
        const std::vector<double> z = {20, 20, 20, 20, 10, 10 - 4 * c.drop, 20, 20, 10 - 2 * c.drop};
        Settings r = with("MFDw");
        r.exponent = c.exponent;
        const std::vector<double> out = run(r, 3, 3, z);
        EXPECT_NEAR(out[5], 1 + c.right, 1e-12) << c.exponent << " " << c.drop;
        EXPECT_NEAR(out[8], 1 + (1 - c.right), 1e-12) << c.exponent << " " << c.drop;
    }
}

TEST(NMFlowAccumulationFilter, WeightsScaleWhatACellReceives)
{
    const unsigned long w = 6;
    const std::vector<double> z = plane(w, 3, -1, 0);
    std::vector<double> weight(w * 3, 2.0);
    weight[w + 2] = 0;
    const std::vector<double> out = run(with("Dinf"), w, 3, z, weight);
    // cell 2 receives nothing but hands on its own 1; later cells double what they receive
    EXPECT_DOUBLE_EQ(out[w + 1], 1.0);
    EXPECT_DOUBLE_EQ(out[w + 2], 1.0);
    EXPECT_DOUBLE_EQ(out[w + 3], 1 + 2 * 1.0);
    EXPECT_DOUBLE_EQ(out[w + 4], 1 + 2 * 3.0);
    EXPECT_DOUBLE_EQ(out[w + 5], 1 + 2 * 7.0);
}

TEST(NMFlowAccumulationFilter, IntegerImagesTruncateEachTransfer)
{
    using IntImage = otb::Image<int, 2>;
    // three equal lower neighbours: each share of 1 is below 1 and adds 0
    const std::vector<double> out = run<IntImage>(with("MFD"), 3, 3, {9, 9, 5, 9, 9, 5, 9, 9, 5});
    EXPECT_EQ(out, std::vector<double>(9, 1.0));
    // a single lower neighbour takes the whole value
    const std::vector<double> one = run<IntImage>(with("MFD"), 3, 3, {9, 9, 9, 9, 9, 5, 9, 9, 9});
    EXPECT_DOUBLE_EQ(one[5], 2.0);
}

TEST(NMFlowAccumulationFilter, NodataNeighbours)
{
    // falling to the right; the upper-left neighbour is nodata
    std::vector<double> z = plane(3, 3, -1, 0);
    z[0] = -9999;
    const std::vector<double> dinf = run(with("Dinf"), 3, 3, z);
    EXPECT_DOUBLE_EQ(dinf[0], -9999);
    EXPECT_DOUBLE_EQ(std::accumulate(dinf.begin() + 1, dinf.end(), 0.0), 8.0) << "the centre passes nothing";
    const std::vector<double> mfd = run(with("MFD"), 3, 3, z);
    EXPECT_DOUBLE_EQ(mfd[0], 1.0);
    EXPECT_GT(mfd[5], 1.0);
    // the lower-right neighbour alone is nodata: the same, after the others were read
    z = plane(3, 3, -1, 0);
    z[8] = -9999;
    const std::vector<double> last = run(with("Dinf"), 3, 3, z);
    EXPECT_DOUBLE_EQ(last[8], -9999);
    EXPECT_DOUBLE_EQ(last[5], 1.0);
}

/** A catchment clipped out of its surroundings: a diamond of 25 cells inside a 9 x 9 grid,
 *  falling to its outlet at its bottom tip (column 4, row 7); every cell outside it is
 *  \a outside, far below the catchment. */
std::vector<double> clippedCatchment(double outside, std::vector<bool>& inside)
{
    std::vector<double> z(81, outside);
    inside.assign(81, false);
    for (int y = 0; y < 9; ++y)
    {
        for (int x = 0; x < 9; ++x)
        {
            if (std::abs(x - 4) + std::abs(y - 4) <= 3)
            {
                z[y * 9 + x] = 10 + std::abs(x - 4) + 2.0 * (7 - y);
                inside[y * 9 + x] = true;
            }
        }
    }
    return z;
}

/** The filter over \a dem with the nodata value \a nodata (none: NaN) and the tags. */
std::vector<double> runTagged(const Settings& r, const std::vector<double>& dem, double demTag,
                              const std::vector<double>& weight = {}, double weightTag = std::nan(""),
                              double* outputTag = nullptr)
{
    DoubleImage::Pointer demImage = nmtest::makeImage2D<DoubleImage>(9, 9, dem);
    if (!std::isnan(demTag))
    {
        NMWriteNoData(demImage->GetMetaDataDictionary(), NMUniformNoData(demTag, 1));
    }
    auto f = otb::FlowAccumulationFilter<DoubleImage, DoubleImage>::New();
    f->SetFlowAccAlgorithm(r.algorithm);
    f->SetFlowLength(r.length);
    f->SetFlowLengthUpstream(r.upstream);
    f->Setnodata(r.nodata);
    f->SetInput(0, demImage);
    if (!weight.empty())
    {
        DoubleImage::Pointer weightImage = nmtest::makeImage2D<DoubleImage>(9, 9, weight);
        if (!std::isnan(weightTag))
        {
            NMWriteNoData(weightImage->GetMetaDataDictionary(), NMUniformNoData(weightTag, 1));
        }
        f->SetInput(1, weightImage);
    }
    f->Update();
    if (outputTag != nullptr)
    {
        const NMNoData tag = NMReadNoData(f->GetOutput()->GetMetaDataDictionary());
        *outputTag = tag.has(0) ? tag.value(0) : std::nan("");
    }
    return nmtest::pixelsOf(f->GetOutput());
}

TEST(NMFlowAccumulationFilter, ACatchmentClippedByItsNodataKeepsItsFlowInside)
{
    // the elevation's own nodata value marks the cells outside; the process's Nodata (0 by
    // default) is another value, which they are written as
    std::vector<bool> inside;
    const std::vector<double> z = clippedCatchment(-32768, inside);
    struct Case
    {
        const char* algorithm;
        bool length;
        bool upstream;
        // the outlet gathers all 25 cells
        bool conserves;
    } cases[] = {{"MFD", false, false, true},
                 {"MFDw", false, false, true},
                 // cells beside cells without data pass nothing on, as at the image's edge
                 {"Dinf", false, false, false},
                 {"MFD", true, false, false},
                 {"Dinf", true, true, false}};
    for (const Case& c : cases)
    {
        Settings r = with(c.algorithm);
        r.length = c.length;
        r.upstream = c.upstream;
        r.nodata = 0;
        double tag = 0;
        const std::vector<double> tagged = runTagged(r, z, -32768, {}, std::nan(""), &tag);
        SCOPED_TRACE(std::string(c.algorithm) + (c.length ? " length" : ""));
        // the written band's nodata value is the one its cells without data hold
        EXPECT_EQ(tag, 0.0);
        // the same routing as with the outside named by the process's nodata value
        r.nodata = -32768;
        const std::vector<double> named = runTagged(r, z, std::nan(""));
        for (std::size_t i = 0; i < z.size(); ++i)
        {
            EXPECT_EQ(tagged[i], inside[i] ? named[i] : 0.0) << "cell " << i;
        }
        if (c.conserves)
        {
            EXPECT_NEAR(tagged[7 * 9 + 4], 25.0, 1e-9);
        }
    }

    // a weight image's cells without data are cells without data too
    std::vector<double> weight(81, 1.0);
    weight[4 * 9 + 4] = -1;
    Settings r = with("MFD");
    r.nodata = 0;
    std::vector<double> holed = z;
    holed[4 * 9 + 4] = -32768;
    EXPECT_EQ(runTagged(r, z, -32768, weight, -1), runTagged(r, holed, -32768));
    // without tags the Nodata value alone marks cells, which keep their start value
    r.nodata = -32768;
    double tag = 0;
    const std::vector<double> untagged = runTagged(r, z, std::nan(""), {}, std::nan(""), &tag);
    EXPECT_TRUE(std::isnan(tag));
    EXPECT_EQ(untagged[0], 1.0);
}

TEST(NMFlowAccumulationFilter, FlowLengthsUpAndDown)
{
    // centre 10: higher than its right neighbour, lower than the seven others
    const std::vector<double> z = {20, 20, 20, 20, 10, 5, 20, 20, 20};
    for (const char* algorithm : {"MFD", "MFDw"})
    {
        Settings r = with(algorithm);
        r.length = true;
        r.spacing[0] = 2;
        r.spacing[1] = -3;
        const double d = std::sqrt(13.0);
        EXPECT_EQ(run(r, 3, 3, z), (std::vector<double>{0, 0, 0, 0, 0, 2, 0, 0, 0})) << algorithm;
        r.upstream = true;
        EXPECT_EQ(run(r, 3, 3, z), (std::vector<double>{d, 3, d, 2, 0, 0, d, 3, d})) << algorithm;
    }
    // the longest path down a valley: one cell length per interior cell passed
    const unsigned long w = 7;
    Settings r = with("Dinf");
    r.length = true;
    r.spacing[0] = 10;
    const std::vector<double> valley = run(r, w, 3, plane(w, 3, -1, 0));
    for (unsigned long x = 1; x < w; ++x)
    {
        EXPECT_DOUBLE_EQ(valley[w + x], 10.0 * static_cast<double>(x - 1)) << x;
    }
}

TEST(NMFlowAccumulationFilter, RolesComeFromTheInputNames)
{
    const std::vector<double> z = plane(5, 3, -1, 0);
    DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(5, 3, z);
    DoubleImage::Pointer weight = nmtest::makeImage2D<DoubleImage>(5, 3, std::vector<double>(15, 3.0));
    auto f = otb::FlowAccumulationFilter<DoubleImage, DoubleImage>::New();
    f->SetFlowAccAlgorithm("Dinf");
    f->SetInput(0, weight);
    f->SetInputName(0, "myweights");
    f->SetInput(1, dem);
    f->SetInputName(1, "mydem");
    f->Update();
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
    EXPECT_DOUBLE_EQ(out[5 + 2], 1 + 3 * 1.0);
    EXPECT_DOUBLE_EQ(out[5 + 3], 1 + 3 * 4.0);
}

TEST(NMFlowAccumulationFilter, AnAbortStopsTheRouting)
{
    const unsigned long n = 200;
    DoubleImage::Pointer dem = nmtest::makeImage2D<DoubleImage>(n, n, plane(n, n, -1, -0.5));
    auto f = otb::FlowAccumulationFilter<DoubleImage, DoubleImage>::New();
    f->SetFlowAccAlgorithm("MFD");
    f->SetInput(0, dem);
    nmtest::abortAtProgress(f, 0.8f);
    EXPECT_THROW(f->Update(), itk::ProcessAborted);
}

TEST(NMFlowAccumulationFilter, OnlyTheFirstSliceOfACubeIsRouted)
{
    using Cube = otb::Image<double, 3>;
    Cube::SizeType size = {{5, 3, 2}};
    Cube::Pointer cube = nmtest::makeImage<Cube>(size, [](const Cube::IndexType& i) { return 10.0 - i[0]; });
    auto f = otb::FlowAccumulationFilter<Cube, Cube>::New();
    f->SetFlowAccAlgorithm("Dinf");
    f->SetInput(0, cube);
    f->Update();
    const std::vector<double> out = nmtest::pixelsOf(f->GetOutput());
    EXPECT_DOUBLE_EQ(out[5 + 4], 4.0);
    EXPECT_EQ(std::vector<double>(out.begin() + 15, out.end()), std::vector<double>(15, 1.0));
}

} // namespace
