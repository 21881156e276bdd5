/*
 * Tests the list of active window positions kept by NMConstShapedNeighborhoodIterator and the
 * pixels read through it, on a small image whose values encode their coordinates. The fixture lays
 * a 3 x 3 window over the image; its positions run from 0 at the lowest x and y, x fastest,
 * through 4 at the centre to 8. Tests change the list, then compare it directly or walk it from
 * Begin to End, and call GoToBegin before reading pixels.
 */
#include <vector>

#include <gtest/gtest.h>

#include "itkImage.h"
#include "itkNMConstShapedNeighborhoodIterator.txx"

namespace
{

typedef itk::Image<float, 2> ImageType;
typedef itk::NMConstShapedNeighborhoodIterator<ImageType> IteratorType;

// 4 x 3 image whose pixel at (x, y) holds 10 y + x
ImageType::Pointer MakeImage()
{
    ImageType::Pointer image = ImageType::New();
    ImageType::SizeType size = {{4, 3}};
    image->SetRegions(ImageType::RegionType(size));
    image->Allocate();
    for (long y = 0; y < 3; ++y)
    {
        for (long x = 0; x < 4; ++x)
        {
            const ImageType::IndexType idx = {{x, y}};
            image->SetPixel(idx, static_cast<float>(10 * y + x));
        }
    }
    return image;
}

// Walks the list as a caller's loop would, through the ConstIterator, and so checks Begin, End and
// the increment along with the order.
std::vector<unsigned long> Visit(const IteratorType& it)
{
    std::vector<unsigned long> seen;
    for (IteratorType::ConstIterator ci = it.Begin(); ci != it.End(); ++ci)
    {
        seen.push_back(ci.GetNeighborhoodIndex());
    }
    return seen;
}

class NMConstShapedNeighborhoodIteratorTest : public ::testing::Test
{
protected:
    // The image and the radius must be declared before mIt, because members are initialised in
    // declaration order and mIt is built from both.
    ImageType::Pointer mImage = MakeImage();
    IteratorType::SizeType mRadius = {{1, 1}};
    IteratorType mIt{mRadius, mImage.GetPointer(), mImage->GetLargestPossibleRegion()};
};

TEST_F(NMConstShapedNeighborhoodIteratorTest, ActiveListKeepsActivationOrderAndDuplicates)
{
    mIt.ActivateIndex(4);
    mIt.ActivateIndex(0);
    mIt.ActivateIndex(8);
    EXPECT_EQ(Visit(mIt), (std::vector<unsigned long>{4, 0, 8}));

    mIt.ActivateIndex(4);
    EXPECT_EQ(mIt.GetActiveIndexListSize(), 4u);
    // Removes only the first occurrence: 4, 0, 8, 4 becomes 0, 8, 4.
    mIt.DeactivateIndex(4);
    EXPECT_EQ(mIt.GetActiveIndexList(), (std::vector<unsigned long>{0, 8, 4}));
    // the centre counts as inactive once any occurrence is removed
    std::ostringstream printed;
    mIt.PrintSelf(printed, itk::Indent());
    EXPECT_NE(printed.str().find("m_ActiveIndexList = [0 8 4 ]  m_CenterIsActive = 0}"), std::string::npos)
        << printed.str();

    // Position 7 is not in the list, so nothing changes.
    mIt.DeactivateIndex(7);
    EXPECT_EQ(mIt.GetActiveIndexListSize(), 3u);
    mIt.ClearActiveList();
    EXPECT_TRUE(mIt.Begin() == mIt.End());
}

TEST_F(NMConstShapedNeighborhoodIteratorTest, ActivatedOffsetReadsItsPixel)
{
    mIt.GoToBegin();
    // Offset (1, 1) from the centre is position (1 + 1) + 3 * (1 + 1) = 8, and from pixel (0, 0)
    // it reaches pixel (1, 1), which holds 11.
    IteratorType::OffsetType right = {{1, 1}};
    mIt.ActivateOffset(right);
    EXPECT_EQ(mIt.GetActiveIndexList(), (std::vector<unsigned long>{8}));
    EXPECT_FLOAT_EQ(mIt.Begin().Get(), 11.0f);
}

TEST_F(NMConstShapedNeighborhoodIteratorTest, WholeWindowFollowsTheIteratorWithNeumannEdges)
{
    mIt.SetActiveIndexList({0, 1, 2, 3, 4, 5, 6, 7, 8});
    mIt.GoToBegin();
    // at (0, 0) the window leaves the image: outside pixels repeat the nearest edge pixel
    const std::vector<float> atOrigin{0, 0, 1, 0, 0, 1, 10, 10, 11};
    for (unsigned long n = 0; n < 9; ++n)
    {
        EXPECT_FLOAT_EQ(mIt.GetPixel(n), atOrigin[n]) << n;
    }
    // Now at (1, 0): columns 0 to 2 are inside, and only the row above the image is still filled
    // from row 0.
    ++mIt;
    const std::vector<float> atNext{0, 1, 2, 0, 1, 2, 10, 11, 12};
    for (unsigned long n = 0; n < 9; ++n)
    {
        EXPECT_FLOAT_EQ(mIt.GetPixel(n), atNext[n]) << n;
    }

    // a copy walks its own list
    IteratorType copy(mIt);
    copy.DeactivateIndex(0);
    EXPECT_EQ(mIt.GetActiveIndexListSize(), 9u);
    EXPECT_EQ(Visit(copy).size(), 8u);
    // The copy takes over the position as well as the list.
    EXPECT_EQ(copy.GetIndex(), mIt.GetIndex());
}

} // namespace
