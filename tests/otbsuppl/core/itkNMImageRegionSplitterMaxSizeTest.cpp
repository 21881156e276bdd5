/*
 * Checks how NMImageRegionSplitterMaxSize cuts a region into pieces that hold no more than a given
 * number of pixels, keeping rows whole and cutting the higher dimensions. Each SplitCase goes
 * through two tests: one compares the number of pieces and one chosen piece with written-out
 * values, the other visits all pieces and counts how often each pixel is covered. GetSplit
 * replaces the region passed to it by the piece, so these tests hand it a new copy for each call.
 * Further tests cover the stored maximum and the exceptions.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "itkImageIORegion.h"
#include "itkImageRegion.h"
#include "itkNMImageRegionSplitterMaxSize.h"

namespace
{

// The size decides the number of dimensions, so the index needs at least as many entries.
itk::ImageIORegion makeRegion(const std::vector<long>& index, const std::vector<unsigned long>& size)
{
    itk::ImageIORegion region(static_cast<unsigned int>(size.size()));
    for (unsigned int d = 0; d < size.size(); ++d)
    {
        region.SetIndex(d, index[d]);
        region.SetSize(d, size[d]);
    }
    return region;
}

std::vector<long> indexOf(const itk::ImageIORegion& r)
{
    return std::vector<long>(r.GetIndex().begin(), r.GetIndex().end());
}

std::vector<unsigned long> sizeOf(const itk::ImageIORegion& r)
{
    return std::vector<unsigned long>(r.GetSize().begin(), r.GetSize().end());
}

// A region, the requested maximum in pixels, and the expected result for one piece. A request of 0
// means the splitter's own maximum; pieceIndex is absolute and includes the start of the region.
struct SplitCase
{
    std::vector<long> index;
    std::vector<unsigned long> size;
    unsigned int requested;
    unsigned int pieces;
    unsigned int piece;
    std::vector<long> pieceIndex;
    std::vector<unsigned long> pieceSize;
};

// GoogleTest calls this to describe a case, for example as "1000x100 max 10000 piece 3".
void PrintTo(const SplitCase& c, std::ostream* os)
{
    for (std::size_t d = 0; d < c.size.size(); ++d)
    {
        *os << (d ? "x" : "") << c.size[d];
    }
    *os << " max " << c.requested << " piece " << c.piece;
}

class SplitterCases : public ::testing::TestWithParam<SplitCase>
{
protected:
    itk::NMImageRegionSplitterMaxSize::Pointer mSplitter = itk::NMImageRegionSplitterMaxSize::New();
};

TEST_P(SplitterCases, CountsPiecesAndCutsThePiece)
{
    const SplitCase& c = GetParam();
    const itk::ImageIORegion region = makeRegion(c.index, c.size);
    EXPECT_EQ(mSplitter->GetNumberOfSplits(region, c.requested), c.pieces);

    itk::ImageIORegion piece = region;
    // Returns the total number of pieces while cutting the region down to the requested one.
    EXPECT_EQ(mSplitter->GetSplit(c.piece, c.requested, piece), c.pieces);
    EXPECT_EQ(indexOf(piece), c.pieceIndex);
    EXPECT_EQ(sizeOf(piece), c.pieceSize);
}

TEST_P(SplitterCases, PiecesCoverTheRegionOnceWithinTheLimit)
{
    const SplitCase& c = GetParam();
    const itk::ImageIORegion region = makeRegion(c.index, c.size);
    // Follows the same rule as the splitter, where 0 stands for the stored maximum.
    const double limit = c.requested != 0 ? c.requested : mSplitter->GetMaxSize();

    // count how often each pixel is covered, over the region's own grid
    std::vector<int> covered(region.GetNumberOfPixels(), 0);
    for (unsigned int i = 0; i < c.pieces; ++i)
    {
        itk::ImageIORegion piece = region;
        mSplitter->GetSplit(i, c.requested, piece);
        ASSERT_LE(static_cast<double>(piece.GetNumberOfPixels()), limit) << "piece " << i;
        ASSERT_EQ(piece.GetSize(0), c.size[0]) << "rows stay whole";
        // Position of the current pixel within the piece, one counter per dimension.
        std::vector<unsigned long> at(c.size.size(), 0);
        for (std::size_t n = 0; n < piece.GetNumberOfPixels(); ++n)
        {
            std::size_t offset = 0;
            std::size_t stride = 1;
            for (unsigned int d = 0; d < c.size.size(); ++d)
            {
                // Relative to the start of the whole region: with the region at row 20 and the
                // piece at row 23, the first row of the piece is row 3 of the grid.
                const long pos = piece.GetIndex(d) - c.index[d] + static_cast<long>(at[d]);
                ASSERT_GE(pos, 0);
                ASSERT_LT(static_cast<unsigned long>(pos), c.size[d]);
                offset += pos * stride;
                stride *= c.size[d];
            }
            ++covered[offset];
            // Steps to the next pixel like an odometer. The condition advances a counter, and the
            // body runs only when that counter is full, setting it to 0 and carrying into the next
            // dimension. In a 10 x 4 piece, (9, 0) becomes (0, 1).
            for (unsigned int d = 0; d < at.size() && ++at[d] == piece.GetSize(d); ++d)
            {
                at[d] = 0;
            }
        }
    }
    for (std::size_t p = 0; p < covered.size(); ++p)
    {
        // A 0 would be a gap between pieces and a 2 an overlap.
        ASSERT_EQ(covered[p], 1) << "pixel " << p;
    }
}

// A limit of 10000 holds 10 rows of 1000 pixels, so 100 rows make 10 pieces and piece 3 starts at
// row 30. With 5 slices there are 50 pieces, and piece 13 is cut 3 of slice 1. A limit of 80 holds
// two slices of 10 x 4 pixels, so 9 slices make 5 pieces and the last starts at 2 + 4 * 2 = 10.
INSTANTIATE_TEST_SUITE_P(
    Regions, SplitterCases,
    ::testing::Values(
        // the default maximum leaves the region whole
        SplitCase{{0, 0}, {1000, 100}, 0, 1, 0, {0, 0}, {1000, 100}},
        SplitCase{{0, 0}, {1000, 100}, 10000, 10, 3, {0, 30}, {1000, 10}},
        SplitCase{{0, 0}, {1000, 100}, 10000, 10, 9, {0, 90}, {1000, 10}},
        SplitCase{{0, 0}, {1000, 95}, 10000, 10, 9, {0, 90}, {1000, 5}},
        SplitCase{{0, 0}, {1000, 100}, 1000, 100, 57, {0, 57}, {1000, 1}},
        SplitCase{{10, 20}, {999, 7}, 2997, 3, 1, {10, 23}, {999, 3}},
        SplitCase{{10, 20}, {999, 7}, 2997, 3, 2, {10, 26}, {999, 1}},
        SplitCase{{0, 0, 0}, {1000, 100, 5}, 10000, 50, 10, {0, 0, 1}, {1000, 10, 1}},
        SplitCase{{0, 0, 0}, {1000, 100, 5}, 10000, 50, 13, {0, 30, 1}, {1000, 10, 1}},
        // rows 5..9 of slice 1 once dimension 1 has been cut
        SplitCase{{0, 0, 0}, {10, 10, 3}, 50, 6, 3, {0, 5, 1}, {10, 5, 1}},
        // dimension 1 whole, dimension 2 cut into 2-slice pieces with a remainder of 1
        SplitCase{{-3, 4, 2}, {10, 4, 9}, 80, 5, 4, {-3, 4, 10}, {10, 4, 1}},
        SplitCase{{0, 0, 0}, {10, 4, 9}, 80, 5, 1, {0, 0, 2}, {10, 4, 2}},
        SplitCase{{5}, {100}, 100, 1, 0, {5}, {100}}));

TEST(Splitter, MaxSizeServesWhenNothingIsRequested)
{
    itk::NMImageRegionSplitterMaxSize::Pointer splitter = itk::NMImageRegionSplitterMaxSize::New();
    EXPECT_EQ(splitter->GetMaxSize(), 8388608u);
    EXPECT_STREQ(splitter->GetNameOfClass(), "NMImageRegionSplitterMaxSize");

    const itk::ModifiedTimeType before = splitter->GetMTime();
    // Setting the value already held must not touch the modification time, which ITK pipelines use
    // to decide whether to run again.
    splitter->SetMaxSize(8388608);
    EXPECT_EQ(splitter->GetMTime(), before);
    splitter->SetMaxSize(10000);
    EXPECT_GT(splitter->GetMTime(), before);

    itk::ImageRegion<2> region;
    region.SetSize({{1000, 100}});
    // Without a request the stored 10000 applies and gives 10 pieces. A request of 50000 takes
    // precedence over it and gives 100 / 50 = 2.
    EXPECT_EQ(splitter->GetNumberOfSplits(region, 0), 10u);
    EXPECT_EQ(splitter->GetNumberOfSplits(region, 50000), 2u);
    EXPECT_EQ(splitter->GetSplit(1, 0, region), 10u);
    EXPECT_EQ(region.GetIndex(1), 10);
    EXPECT_EQ(region.GetSize(1), 10u);
}

// The member rows serves as the extent of dimension 0, that is the length of a row, beside a fixed
// 100 in dimension 1. countOnly selects the counting call instead of the cutting one, and piece
// then goes unused.
struct FailureCase
{
    unsigned long rows;
    unsigned int piece;
    bool countOnly;
    const char* description;
    const char* location;
};

void PrintTo(const FailureCase& c, std::ostream* os)
{
    *os << c.location << " piece " << c.piece;
}

class SplitterFailures : public ::testing::TestWithParam<FailureCase>
{
};

TEST_P(SplitterFailures, ThrowsDescribedException)
{
    const FailureCase& c = GetParam();
    itk::NMImageRegionSplitterMaxSize::Pointer splitter = itk::NMImageRegionSplitterMaxSize::New();
    itk::ImageIORegion region = makeRegion({0, 0}, {c.rows, 100});
    try
    {
        if (c.countOnly)
        {
            splitter->GetNumberOfSplits(region, 10000);
        }
        else
        {
            splitter->GetSplit(c.piece, 10000, region);
        }
        // Reached only if the call returned; it records the failure and leaves the test.
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_STREQ(e.GetDescription(), c.description);
        // The location tells which of the two internal methods raised the exception, since both
        // can give the same description.
        EXPECT_STREQ(e.GetLocation(), c.location);
    }
}

// A row of 20000 pixels exceeds the limit of 10000 and rows are not cut, so both calls must fail.
// A row length of 1000 gives 10 pieces numbered 0 to 9, which makes 10 the first number out of
// range.
INSTANTIATE_TEST_SUITE_P(
    Errors, SplitterFailures,
    ::testing::Values(
        FailureCase{20000, 0, true, "Invalid maximum region size too small!", "GetNumberOfSplitsInternal"},
        FailureCase{20000, 0, false, "Invalid maximum region size too small!", "GetSplitInternal"},
        FailureCase{1000, 10, false, "The split region index is too high for the configured region size!",
                    "GetSplitInternal"}));

} // namespace
