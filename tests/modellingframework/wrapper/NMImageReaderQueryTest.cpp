/*
 * Exercises the questions a map layer puts to an image reader that runs without a model: geometry,
 * overview levels, visible region, statistics, histogram, bands and z slices. Each test writes a
 * small GeoTIFF or NetCDF file with computable pixel values, opens it and compares the answers
 * with numbers worked out by hand. Options such as RGB mode are set before the reader is
 * initialised, while level, slice and band map can also change afterwards. Pixel checks run the
 * pipeline with Update() and then read the image buffer.
 */
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NMReaderTestSupport.h"
#include "NetCDFTestSupport.h"
#include "otbImage.h"

using nmtest::bufferValues;
using nmtest::makeTif;

namespace
{

// A map layer's reader: no model, a file name and instantiateObject.
class NMImageReaderQueryTest : public nmtest::NMGDALTest
{
protected:
    // The file name has to be set first, because instantiateObject() opens that file. Options that
    // shape the output, such as setRGBMode(), are set before this call.
    void open(const std::string& file)
    {
        reader.setFileName(QString::fromStdString(file));
        reader.instantiateObject();
        ASSERT_TRUE(reader.isInitialised());
    }

    /** 10 x 20 pixels, north up, upper-left corner (100, 201), band 1 holding 0 to 199. */
    std::string northUp(int bands = 1)
    {
        std::vector<double> values(200);
        std::iota(values.begin(), values.end(), 0.0);
        return makeTif(path("north.tif"), bands, GDT_Float32, values, 10, 20);
    }

    // TImage must match the reader's pixel type and dimension exactly, or the cast fails. The test
    // is then marked as failed and gets an empty list, so callers that use front() check the size
    // first where a mismatch could show.
    template <class TImage>
    std::vector<double> imageValues()
    {
        auto* img = dynamic_cast<TImage*>(reader.getItkImage());
        EXPECT_NE(img, nullptr);
        if (img == nullptr)
        {
            return {};
        }
        img->Update();
        return bufferValues<typename TImage::PixelType>(img);
    }

    NMImageReader reader;
};

TEST_F(NMImageReaderQueryTest, GeometryOfANorthUpImage)
{
    EXPECT_EQ(reader.getImageIOBase(), nullptr);
    open(northUp());
    ASSERT_NE(reader.getImageIOBase(), nullptr);

    double origin[3];
    double spacing[3];
    double ulc[3];
    double bbox[6];
    reader.getOrigin(origin);
    reader.getSignedSpacing(spacing);
    reader.getUpperLeftCorner(ulc);
    reader.getBBox(bbox);
    // The origin is the centre of the first pixel, half a pixel inside the corner: 100 + 0.5 and
    // 201 - 0.5. The box uses the outer edges instead, so y runs from 201 - 20 = 181 to 201.
    EXPECT_EQ(std::vector<double>(origin, origin + 3), (std::vector<double>{100.5, 200.5, 0}));
    EXPECT_EQ(std::vector<double>(spacing, spacing + 3), (std::vector<double>{1, -1, 0}));
    EXPECT_EQ(std::vector<double>(ulc, ulc + 3), (std::vector<double>{100, 201, 0}));
    EXPECT_EQ(std::vector<double>(bbox, bbox + 6), (std::vector<double>{100, 110, 181, 201, 0, 0}));

    // without overviews every level is the full resolution
    EXPECT_EQ(reader.getNumberOfOverviews(), 0);
    EXPECT_EQ(reader.getOverviewSize(-1), (std::vector<unsigned int>{10, 20}));
    EXPECT_EQ(reader.getOverviewSize(0), (std::vector<unsigned int>{10, 20}));
}

TEST_F(NMImageReaderQueryTest, OverviewLevelAndVisibleRegion)
{
    // Pixel (x, y) holds y * 64 + x, so a value tells which pixel it was read from.
    std::vector<double> values(64 * 64);
    std::iota(values.begin(), values.end(), 0.0);
    const std::string f = makeTif(path("ovv.tif"), 1, GDT_Float32, values, 64, 64);
    {
        // The inner block lets go of the dataset before the reader opens the same file.
        nmtest::DatasetPtr ds = nmtest::open(f, true);
        int levels[] = {2, 4};
        ASSERT_EQ(ds->BuildOverviews("NEAREST", 2, levels, 0, nullptr, nullptr, nullptr), CE_None);
    }
    open(f);
    ASSERT_EQ(reader.getNumberOfOverviews(), 2);
    // Level 0 is the factor 2 image of 32 x 32 and level 1 the factor 4 one, 64 / 4 = 16. Index 2
    // is past the last level and gives the full size.
    EXPECT_EQ(reader.getOverviewSize(1), (std::vector<unsigned int>{16, 16}));
    EXPECT_EQ(reader.getOverviewSize(2), (std::vector<unsigned int>{64, 64}));

    // The order is x start, x size, y start, y size: the region begins at (2, 3) and is 4 wide and
    // 5 high, counted in pixels of the chosen level.
    const int region[] = {2, 4, 3, 5};
    reader.setOverviewIdx(0, region);
    auto* img = dynamic_cast<otb::Image<float, 2>*>(reader.getItkImage());
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetIndex(0), 2);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetIndex(1), 3);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(0), 4u);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(1), 5u);
    double spacing[3];
    reader.getSignedSpacing(spacing);
    // One pixel of level 0 spans two of the image, so the spacing doubles, and y keeps its
    // negative sign.
    EXPECT_EQ(spacing[0], 2.0);
    EXPECT_EQ(spacing[1], -2.0);

    // pixel (2, 3) of level 0 is pixel (4, 6) of the image
    img->Update();
    // The buffer begins with the first pixel of the region, so the expected value is 388.
    EXPECT_EQ(bufferValues<float>(img).front(), 6 * 64 + 4);

    // A null region selects the whole level, 64 / 2 = 32 pixels wide. The image pointer fetched
    // earlier is still used: a level change updates the same image object.
    reader.setOverviewIdx(0, nullptr);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetIndex(0), 0);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(0), 32u);
    reader.setOverviewIdx(-1, nullptr);
    EXPECT_EQ(img->GetLargestPossibleRegion().GetSize(0), 64u);
}

// A map layer without overviews asks its reader for them: a GeoTIFF gets GDAL's levels, a
// NetCDF variable the overview group of its file, and both are read as levels at once.
TEST_F(NMImageReaderQueryTest, OverviewsAreBuiltForAGDALFileAndForANetCDFVariable)
{
    const std::string tif = makeTif(path("build.tif"), 1, GDT_Byte, std::vector<double>(600 * 520, 7.0), 600, 520);
    const std::string nc = path("build.nc");
    // ncgen leaves the unwritten pixels at the fill value
    nctest::ncgen(nc, "netcdf build {\n"
                      "dimensions:\n  y = 520 ;\n  x = 600 ;\n"
                      "variables:\n  ubyte build(y, x) ;\n    build:_FillValue = 7UB ;\n}\n");
    // Both files describe the same 600 x 520 image filled with 7, so one set of expectations
    // serves both formats.
    for (const std::string& file : {tif, nc})
    {
        NMImageReader layer;
        layer.setFileName(QString::fromStdString(file));
        layer.instantiateObject();
        ASSERT_TRUE(layer.isInitialised()) << file;
        ASSERT_EQ(layer.getNumberOfOverviews(), 0) << file;
        layer.buildOverviews("NEAREST");
        ASSERT_EQ(layer.getNumberOfOverviews(), 1) << file;
        // The one level built halves each side: 600 / 2 = 300 and 520 / 2 = 260.
        EXPECT_EQ(layer.getOverviewSize(0), (std::vector<unsigned int>{300, 260})) << file;

        layer.setOverviewIdx(0, nullptr);
        auto* img = dynamic_cast<otb::Image<unsigned char, 2>*>(layer.getItkImage());
        ASSERT_NE(img, nullptr) << file;
        img->Update();
        const std::vector<double> level = bufferValues<unsigned char>(img);
        // In a constant image each overview pixel is 7, whichever source pixel it was taken from.
        EXPECT_EQ(level, std::vector<double>(300 * 260, 7.0)) << file;
    }
}

TEST_F(NMImageReaderQueryTest, StatisticsOfTheImageOrARegion)
{
    open(northUp());
    // Two null pointers select the whole image. The result holds minimum, maximum and mean in
    // places 0 to 2, the standard deviation in 4 and the pixel count in 5.
    const std::vector<double> all = reader.getImageStatistics(nullptr, nullptr);
    ASSERT_EQ(all.size(), 7u);
    // 0 to 199: mean 99.5, unbiased standard deviation sqrt(200 * 201 / 12)
    EXPECT_EQ(all[0], 0);
    EXPECT_EQ(all[1], 199);
    EXPECT_DOUBLE_EQ(all[2], 99.5);
    EXPECT_EQ(all[3], -9999);
    EXPECT_NEAR(all[4], std::sqrt(200.0 * 201.0 / 12.0), 1e-9);
    EXPECT_EQ(all[5], 200);
    EXPECT_EQ(all[6], -9999);

    // columns 2 to 4 of rows 1 and 2: 12 to 14 and 22 to 24
    const int index[] = {2, 1};
    const int size[] = {3, 2};
    // Index and size are given as column, then row. The six values add up to 108, which gives the
    // mean of 18.
    const std::vector<double> part = reader.getImageStatistics(index, size);
    EXPECT_EQ(part[0], 12);
    EXPECT_EQ(part[1], 24);
    EXPECT_DOUBLE_EQ(part[2], 18);
    EXPECT_EQ(part[5], 6);
}

TEST_F(NMImageReaderQueryTest, HistogramBinsAndCounts)
{
    open(northUp());
    // The vectors start with an entry of their own to show that the call replaces their contents
    // and doesn't append.
    std::vector<double> bins{42};
    std::vector<int> freqs{42};
    reader.getImageHistogram(bins, freqs, 4, 0, 200, nullptr, nullptr);
    // Four bins over 0 to 200 are 50 wide, and bins receives their centres: 25 for 0 to 50, and so
    // on. The values 0 to 199 put 50 pixels in each.
    EXPECT_EQ(bins, (std::vector<double>{25, 75, 125, 175}));
    EXPECT_EQ(freqs, (std::vector<int>{50, 50, 50, 50}));

    const int index[] = {0, 0};
    const int size[] = {10, 1};
    // The region is the first row, with values 0 to 9; two bins of width 5 take five each.
    reader.getImageHistogram(bins, freqs, 2, 0, 10, index, size);
    EXPECT_EQ(bins, (std::vector<double>{2.5, 7.5}));
    EXPECT_EQ(freqs, (std::vector<int>{5, 5}));
}

TEST_F(NMImageReaderQueryTest, StatisticsAndHistogramNeedOneBand)
{
    reader.setRGBMode(true);
    open(northUp(3));
    // With three bands there is still a list of seven entries, but each is -9999, so the size
    // alone doesn't tell that statistics were computed.
    EXPECT_EQ(reader.getImageStatistics(nullptr, nullptr), std::vector<double>(7, -9999));
    std::vector<double> bins{1};
    std::vector<int> freqs{1};
    reader.getImageHistogram(bins, freqs, 64, 0, 255, nullptr, nullptr);
    EXPECT_TRUE(bins.empty());
    EXPECT_TRUE(freqs.empty());
}

TEST_F(NMImageReaderQueryTest, BandMapOfAReaderNotInitialisedIsAppliedByTheNextInitialise)
{
    const std::string f = northUp(3);
    // Band numbers count from 1. The first pixel is 10 in band 2 and 20 in band 3, which shows
    // below which band was read.
    reader.setBandMap({2});
    reader.setFileName(QString::fromStdString(f));
    ASSERT_TRUE(reader.initialise());
    EXPECT_EQ(reader.getOutputNumBands(), 1u);
    const std::vector<double> values = imageValues<otb::Image<float, 2>>();
    ASSERT_FALSE(values.empty());
    EXPECT_EQ(values.front(), 10);

    // on an initialised reader the bands read change at once, the layout stays
    reader.setBandMap({3});
    EXPECT_EQ((imageValues<otb::Image<float, 2>>().front()), 20);
    EXPECT_EQ(reader.getOutputNumBands(), 1u);
}

TEST_F(NMImageReaderQueryTest, ZSliceOfANetCDFCube)
{
    const std::string f = path("cube.nc");
    nctest::ncgen(f, "netcdf cube {\n"
                     "dimensions:\n  z = 3 ;\n  y = 2 ;\n  x = 2 ;\n"
                     "variables:\n  float cube(z, y, x) ;\n"
                     "data:\n  cube = 1, 1, 1, 1, 11, 11, 11, 11, 21, 21, 21, 21 ;\n}\n");
    open(f);
    ASSERT_EQ(reader.getOutputNumDimensions(), 3u);
    double bbox[6];
    reader.getBBox(bbox);
    // The z extent spans all three layers, one spacing each, and not just the distance between the
    // first and last centre.
    EXPECT_EQ(bbox[5] - bbox[4], 3 * reader.getImageIOBase()->GetSpacing(2));

    // the layer at z 2 of the visible region comes from the selected slice, the first one included
    const int region[] = {0, 2, 0, 2, 2, 1};
    for (int slice : {0, 1})
    {
        reader.setZSliceIdx(slice);
        reader.setOverviewIdx(-1, region);
        const std::vector<double> values = imageValues<otb::Image<float, 3>>();
        ASSERT_EQ(values.size(), 4u);
        // Slice 0 gives 1 and slice 1 gives 11. The file's own layer 2 holds 21, so a reader that
        // ignored the slice would fail here.
        EXPECT_EQ(values.front(), 10 * slice + 1) << slice;
    }
}

TEST_F(NMImageReaderQueryTest, ZSliceOfAGDALImageChangesNothing)
{
    open(northUp());
    reader.setZSliceIdx(1);
    const std::vector<double> values = imageValues<otb::Image<float, 2>>();
    ASSERT_EQ(values.size(), 200u);
    // The last of the 10 * 20 pixels still holds 199, so the selected slice has not shifted what
    // is read.
    EXPECT_EQ(values[199], 199);
}

} // namespace
