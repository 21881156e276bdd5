/*
 * Resamples one elevation model twice, with the filter and with the gdalwarp program, and compares
 * grid and pixels. The fixture writes the model as text, has gdal_translate turn it into a
 * GeoTIFF, and offers helpers to run a command in the test's folder, read a result and run the
 * filter. A test runs gdalwarp first, then asks the filter for the same cells and checks the grids
 * before the values. Both GDAL programs must be on the path.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "gdal.h"
#include "itkImageRegionConstIterator.h"
#include "otbImage.h"
#include "otbNMGridResampleImageFilter.txx"
#include "otbNMImageReader.h"
#include "otbNMImageReader.txx"

// The filter beside gdalwarp on the same elevation model: a GeoTIFF that gdal_translate makes
// from an ASCII grid, read as the models read it (positive spacing, y direction flipped).

namespace
{

typedef otb::Image<float, 2> FloatImage;
typedef otb::NMImageReader<FloatImage> Reader;
typedef otb::NMGridResampleImageFilter<FloatImage, FloatImage> Filter;

// Both counts divide by 3, so cells three times as large cover the same extent without a
// remainder. The north edge follows from the south one: 5800000 + 60*30 = 5801800.
const int kCols = 90;
const int kRows = 60;
const double kCell = 30;
const double kWest = 350000;
const double kNorth = 5800000 + kRows * kCell;

class GridResampleBesideGdalwarp : public ::testing::Test
{
protected:
    // GDAL can open no file before its drivers are registered; once for the whole suite is enough.
    static void SetUpTestSuite() { GDALAllRegister(); }

    // a folder per test, since CTest runs the cases side by side
    void SetUp() override
    {
        sFolder = std::filesystem::path(::testing::TempDir()) / "gridresample_gdalwarp" /
                  ::testing::UnitTest::GetInstance()->current_test_info()->name();
        // Files left by an earlier run would otherwise hide a command that wrote nothing.
        std::filesystem::remove_all(sFolder);
        std::filesystem::create_directories(sFolder);
        std::ofstream asc(sFolder / "dem.asc");
        // The header gives the outer corner of the lower left cell, not its centre. Its y is
        // literal text, because a double of that size would print as 5.8e+06 at the stream's
        // default six digits.
        asc << "ncols " << kCols << "\nnrows " << kRows << "\nxllcorner " << kWest << "\nyllcorner 5800000\ncellsize "
            << kCell << "\n";
        for (int r = 0; r < kRows; ++r)
        {
            for (int c = 0; c < kCols; ++c)
            {
                // Rows are written from the north downward. The stream rounds the values to six
                // digits, which does no harm, since filter and gdalwarp both start from the file
                // made of them.
                asc << 500 + 50 * std::sin(c / 7.0) + 30 * std::cos(r / 5.0) + 0.01 * c * r << (c + 1 < kCols ? " " : "\n");
            }
        }
        // Closing flushes the text to disk before another process reads it.
        asc.close();
        Run("gdal_translate -q -of GTiff -ot Float32 dem.asc dem.tif");
    }

    static void Run(const std::string& command)
    {
        // The command runs inside the folder, so callers can use bare file names; the quotes keep
        // a path with blanks together.
        const std::string line = "cd '" + sFolder.string() + "' && " + command;
        ASSERT_EQ(std::system(line.c_str()), 0) << line;
    }

    static FloatImage::Pointer Read(const std::string& name)
    {
        Reader::Pointer reader = Reader::New();
        reader->SetFileName((sFolder / name).string());
        reader->Update();
        return reader->GetOutput();
    }

    /** The DEM resampled by the filter onto the grid of the first pixel centre (x, y), the
     *  cell size and the size given. */
    static FloatImage::Pointer Resample(const std::string& method, double x, double y, double cell, unsigned long cols,
                                        unsigned long rows)
    {
        Reader::Pointer reader = Reader::New();
        reader->SetFileName((sFolder / "dem.tif").string());
        Filter::Pointer filter = Filter::New();
        // The reader has not run yet; the filter's Update pulls the data through it.
        filter->SetInput(reader->GetOutput());
        filter->SetInterpolationMethod(method);
        Filter::PointType origin;
        origin[0] = x;
        origin[1] = y;
        Filter::SpacingType spacing;
        spacing.Fill(cell);
        Filter::SizeType size = {{cols, rows}};
        filter->SetOutputOrigin(origin);
        filter->SetOutputSpacing(spacing);
        filter->SetOutputSize(size);
        filter->Update();
        return filter->GetOutput();
    }

    // Static because the static helpers use it; SetUp sets it anew for each test.
    static std::filesystem::path sFolder;
};

std::filesystem::path GridResampleBesideGdalwarp::sFolder;

void ExpectSameGrid(const FloatImage* ours, const FloatImage* gdal)
{
    ASSERT_EQ(ours->GetLargestPossibleRegion().GetSize(), gdal->GetLargestPossibleRegion().GetSize());
    for (unsigned int d = 0; d < 2; ++d)
    {
        EXPECT_DOUBLE_EQ(ours->GetOrigin()[d], gdal->GetOrigin()[d]) << d;
        EXPECT_DOUBLE_EQ(ours->GetSpacing()[d], gdal->GetSpacing()[d]) << d;
    }
    EXPECT_EQ(ours->GetDirection(), gdal->GetDirection());
}

TEST_F(GridResampleBesideGdalwarp, LinearAtHalfTheCellSizeAgreesWithBilinearAwayFromTheEdges)
{
    Run("gdalwarp -q -overwrite -tr 15 15 -r bilinear dem.tif bilinear.tif");
    FloatImage::Pointer gdal = Read("bilinear.tif");
    // Grids are given by the centre of the first pixel, so with 15 wide cells the origin lies 7.5
    // inward from the west and north edges.
    FloatImage::Pointer ours = Resample("Linear", kWest + 7.5, kNorth - 7.5, 15, 2 * kCols, 2 * kRows);
    ExpectSameGrid(ours, gdal);

    double largest = 0;
    // Two output pixels, one input cell, are left out on each side. The outermost centre lies 7.5
    // from the edge but the first input centre 15, so interpolation there lacks a neighbour.
    for (long y = 2; y < 2 * kRows - 2; ++y)
    {
        for (long x = 2; x < 2 * kCols - 2; ++x)
        {
            const FloatImage::IndexType i = {{x, y}};
            largest = std::max(largest, std::fabs(static_cast<double>(ours->GetPixel(i)) - gdal->GetPixel(i)));
        }
    }
    EXPECT_LT(largest, 1e-3);
}

TEST_F(GridResampleBesideGdalwarp, NearestNeighbourAtThreeTimesTheCellSizeEqualsNear)
{
    // output centres on the centres of every third input pixel
    Run("gdalwarp -q -overwrite -tr 90 90 -r near dem.tif near.tif");
    FloatImage::Pointer gdal = Read("near.tif");
    // The first centre, 45 from the edge, is that of input pixel 1 (30 + 15), the next, at 135,
    // that of pixel 4. No centre lies midway between two pixels, so rounding cannot make the
    // results differ.
    FloatImage::Pointer ours = Resample("NearestNeighbour", kWest + 45, kNorth - 45, 90, kCols / 3, kRows / 3);
    ExpectSameGrid(ours, gdal);

    itk::ImageRegionConstIterator<FloatImage> a(ours, ours->GetLargestPossibleRegion());
    itk::ImageRegionConstIterator<FloatImage> b(gdal, gdal->GetLargestPossibleRegion());
    long differing = 0;
    for (; !a.IsAtEnd(); ++a, ++b)
    {
        differing += a.Get() != b.Get() ? 1 : 0;
    }
    // Nearest neighbour copies values and computes none, so no tolerance is needed.
    EXPECT_EQ(differing, 0);
}

} // namespace
