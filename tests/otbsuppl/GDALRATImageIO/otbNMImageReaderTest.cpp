/*
 * Runs NMImageReader on small files written through GDAL and checks what reaches the output: pixel
 * values, geometry, bands, overviews, attribute tables, and the events sent to observers. The
 * fixture writes GeoTIFFs with values that differ by band, so a wrong band or order shows up in
 * the numbers. Most tests set the reader up, update it and compare the output. Others change a
 * setting on a reader that has already run, to see whether it reads again. Names that point to
 * folders, headers or NetCDF containers check how the reader settles on a file and an IO.
 */
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "itkMetaDataObject.h"
#include "nmGDALTestSupport.h"
#include "nmImageReaderTestSupport.h"
#include "ogr_spatialref.h"
#include "otbMetaDataKey.h"
#include "otbNetCDFIO.h"

using nmtest::DatasetPtr;
using nmtest::Float3Image;
using nmtest::FloatImage;
using nmtest::FloatVectorImage;
using nmtest::RGBImage;
using nmtest::UCharImage;
using otb::AttributeTable;
using otb::GDALRATImageIO;
using otb::NMImageReader;

namespace
{

class NMImageReaderTest : public nmtest::NMGDALTest
{
protected:
    /** A GeoTIFF of 3 x 2 pixels whose band b (from 1) holds \a values shifted by 10 * (b - 1);
     *  complex bands take the values as (real, imaginary) pairs. */
    std::string tif(const std::string& name, int bands, GDALDataType type, std::vector<double> values = {1, 2, 3, 4, 5, 6},
                    int cols = 3, int rows = 2)
    {
        // The number of values must fit the size: cols * rows for real types, twice that for
        // complex ones. With values {1, 2} and three bands, the bands hold 1, 2, then 11, 12, then
        // 21, 22.
        const std::string f = path(name);
        DatasetPtr ds = nmtest::create(f, "GTiff", cols, rows, bands, type);
        for (int b = 1; b <= bands; ++b)
        {
            std::vector<double> shifted = values;
            for (double& v : shifted)
            {
                // In complex bands both parts move: 3+4i in band 1 becomes 13+14i in band 2.
                v += 10.0 * (b - 1);
            }
            if (GDALDataTypeIsComplex(type))
            {
                GDALRasterBand* band = ds->GetRasterBand(b);
                // The buffer is described as CFloat64, so each two doubles are taken as one pixel,
                // and GDAL converts them to the type of the band.
                EXPECT_EQ(band->RasterIO(GF_Write, 0, 0, cols, rows, shifted.data(), cols, rows, GDT_CFloat64, 0, 0),
                          CE_None);
            }
            else
            {
                nmtest::fill(ds.get(), b, shifted);
            }
        }
        return f;
    }
};

// ------------------------------------------------------------------ pixel types and kinds

enum Kind
{
    UCHAR_SCALAR,
    FLOAT_SCALAR,
    UCHAR_RGB,
    FLOAT_VECTOR
};

// One file to write and the image type to read it into. The image is always 2 x 1 pixels.
struct PixelCase
{
    const char* name;
    GDALDataType fileType;
    int bands;
    // Values of band 1 only; the further bands follow from the shift of 10 per band. A complex
    // type needs four numbers for the two pixels.
    std::vector<double> band1;
    Kind kind;
    // Listed pixel by pixel, with all components of the first pixel before those of the second.
    std::vector<double> expected;
};

class NMImageReaderPixels : public NMImageReaderTest, public ::testing::WithParamInterface<PixelCase>
{
};

TEST_P(NMImageReaderPixels, FileValuesArriveInTheImageType)
{
    const PixelCase& c = GetParam();
    const std::string f = tif("img.tif", c.bands, c.fileType, c.band1, 2, 1);
    std::vector<double> got;
    switch (c.kind)
    {
    case UCHAR_SCALAR: got = nmtest::values(nmtest::read<UCharImage>(f)->GetOutput()); break;
    case FLOAT_SCALAR: got = nmtest::values(nmtest::read<FloatImage>(f)->GetOutput()); break;
    case UCHAR_RGB:
        got = nmtest::values(
            nmtest::readWith<RGBImage>(f, [](NMImageReader<RGBImage>* r) { r->RGBModeOn(); })->GetOutput());
        break;
    case FLOAT_VECTOR:
    {
        auto reader = nmtest::read<FloatVectorImage>(f);
        // With two pixels, the expected list is twice as long as a pixel has components. Two
        // complex bands, for example, give 4 components and 8 values.
        EXPECT_EQ(reader->GetOutput()->GetNumberOfComponentsPerPixel() * 2, c.expected.size());
        got = nmtest::values(reader->GetOutput());
        break;
    }
    }
    EXPECT_EQ(got, c.expected);
}

// A scalar image gets the magnitude of a complex pixel, so (3, 4) becomes 5 and (6, 8) becomes 10.
// A vector image gets the real and imaginary parts as separate components, band after band: 3, 4
// from band 1, then 13, 14 from band 2.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NMImageReaderPixels,
    ::testing::Values(
        PixelCase{"UCharIntoUChar", GDT_Byte, 1, {7, 250}, UCHAR_SCALAR, {7, 250}},
        PixelCase{"ThreeBandsIntoRGB", GDT_Byte, 3, {1, 2}, UCHAR_RGB, {1, 11, 21, 2, 12, 22}},
        PixelCase{"FloatBandsIntoVector", GDT_Float32, 2, {0.5, -1.25}, FLOAT_VECTOR, {0.5, 10.5, -1.25, 8.75}},
        PixelCase{"UCharIntoFloat", GDT_Byte, 1, {7, 250}, FLOAT_SCALAR, {7, 250}},
        PixelCase{"FourUCharBandsIntoFloatVector", GDT_Byte, 4, {1, 200}, FLOAT_VECTOR,
                  {1, 11, 21, 31, 200, 210, 220, 230}},
        PixelCase{"ComplexIntoMagnitude", GDT_CFloat32, 1, {3, 4, 6, 8}, FLOAT_SCALAR, {5, 10}},
        PixelCase{"ComplexIntegerIntoMagnitude", GDT_CInt16, 1, {6, 8, 3, 4}, FLOAT_SCALAR, {10, 5}},
        PixelCase{"ComplexIntoRealAndImaginary", GDT_CFloat32, 2, {3, 4, 6, 8}, FLOAT_VECTOR,
                  {3, 4, 13, 14, 6, 8, 16, 18}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// ------------------------------------------------------------------ names

TEST_F(NMImageReaderTest, HeaderNameReadsTheENVIImageBesideIt)
{
    // The ENVI driver puts the pixels into "scene" and the description into "scene.hdr"; the
    // reader is given the second name and has to find the first.
    DatasetPtr ds = nmtest::create(path("scene"), "ENVI", 2, 1, 1, GDT_Byte);
    nmtest::fill(ds.get(), 1, {4, 9});
    // Closing the dataset writes out the pixels and the header, which must be on disk before the
    // reader opens them.
    ds.reset();

    auto reader = nmtest::read<UCharImage>(path("scene.hdr"));
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{4, 9}));
    EXPECT_STREQ(reader->GetImageIO()->GetNameOfClass(), "GDALRATImageIO");
}

// a question mark is part of the file's name, not the start of reading options
TEST_F(NMImageReaderTest, NameWithAQuestionMarkReadsThatFile)
{
    // The file has one band, so a reader that took "&bands=2" as an option would miss the file or
    // ask for a band that is not there.
    tif("x?&bands=2.tif", 1, GDT_Byte);
    auto reader = nmtest::read<UCharImage>(path("x?&bands=2.tif"));
    EXPECT_EQ(std::string(reader->GetFileName()), path("x?&bands=2.tif"));
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(NMImageReaderTest, FolderNameReadsTheImageryFileInIt)
{
    ASSERT_EQ(mkdir(path("product").c_str(), 0755), 0);
    tif("product/IMAGERY.TIF", 1, GDT_Byte);
    // The folder is accepted with and without its trailing slash, and in both cases the reader's
    // file name is replaced by that of the image found inside.
    for (const std::string& folder : {path("product"), path("product/")})
    {
        auto reader = nmtest::read<UCharImage>(folder);
        EXPECT_EQ(std::string(reader->GetFileName()), path("product/IMAGERY.TIF")) << folder;
        EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{1, 2, 3, 4, 5, 6})) << folder;
    }
}

TEST_F(NMImageReaderTest, FolderWithoutImageEmptiesTheFileNameAndFailsInTheIO)
{
    ASSERT_EQ(mkdir(path("empty").c_str(), 0755), 0);
    // Creates an empty file, so that the folder has an entry but none that is an image.
    std::fclose(std::fopen(path("empty/readme.txt").c_str(), "w"));
    auto reader = NMImageReader<UCharImage>::New();
    reader->SetFileName(path("empty"));
    const std::string error = nmtest::updateError(reader.GetPointer());
    EXPECT_FALSE(error.empty());
    // The search found no image and left the name empty. The reader still went on to make its GDAL
    // IO, so the error comes after that step, unlike for a name that was empty from the start.
    EXPECT_EQ(std::string(reader->GetFileName()), std::string());
    EXPECT_STREQ(reader->GetImageIO()->GetNameOfClass(), "GDALRATImageIO");
}

TEST_F(NMImageReaderTest, NetCDFNamesGetANetCDFIOAndOthersAGDALIO)
{
    const std::string f = tif("plain.tif", 1, GDT_Byte);
    auto reader = NMImageReader<UCharImage>::New();
    reader->SetFileName(f);
    // Working out the output information is enough to make the reader choose its IO; no pixels are
    // needed.
    reader->UpdateOutputInformation();
    EXPECT_STREQ(reader->GetImageIO()->GetNameOfClass(), "GDALRATImageIO");

    // a NetCDF name replaces even a GDAL RAT IO; the NetCDF IO then fails on the missing file
    for (const std::string& name : {path("missing.nc"), path("missing.nc:/group/var")})
    {
        // A fresh GDAL IO goes in each round, so the NetCDFIO found afterwards was chosen for this
        // name and is not left over from the round before.
        reader->SetImageIO(GDALRATImageIO::New());
        reader->SetFileName(name);
        EXPECT_ANY_THROW(reader->Update());
        EXPECT_STREQ(reader->GetImageIO()->GetNameOfClass(), "NetCDFIO") << name;
    }
}

TEST_F(NMImageReaderTest, FolderNamedLikeNetCDFKeepsGDAL)
{
    // only a container name ending in ".nc" goes to the NetCDF IO
    ASSERT_EQ(mkdir(path("x.nc_old").c_str(), 0755), 0);
    // The path contains ".nc" in the folder's name, which a plain search for that text would
    // mistake for a NetCDF container.
    const std::string f = tif("x.nc_old/plain.tif", 1, GDT_Byte);
    auto reader = NMImageReader<UCharImage>::New();
    reader->SetFileName(f);
    reader->Update();
    EXPECT_STREQ(reader->GetImageIO()->GetNameOfClass(), "GDALRATImageIO");
    EXPECT_EQ(reader->GetOutput()->GetLargestPossibleRegion().GetSize(0), 3u);
}

TEST_F(NMImageReaderTest, EmptyNameThrowsBeforeAnyIOExists)
{
    auto reader = NMImageReader<UCharImage>::New();
    EXPECT_EQ(nmtest::updateError(reader.GetPointer()), "FileName must be specified");
    // The check of the name comes first, so the reader is left without an IO.
    EXPECT_EQ(reader->GetImageIO(), nullptr);
}

// ------------------------------------------------------------------ failures

TEST_F(NMImageReaderTest, MissingFileRaisesTheIOsErrorWithItsName)
{
    auto reader = NMImageReader<FloatImage>::New();
    reader->SetFileName(path("missing.tif"));
    const std::string error = nmtest::updateError(reader.GetPointer());
    EXPECT_NE(error.find("missing.tif"), std::string::npos) << error;
}

TEST_F(NMImageReaderTest, FileGoneBeforeThePixelsAreReadFailsTheRead)
{
    const std::string f = tif("gone.tif", 1, GDT_Byte);
    auto reader = NMImageReader<UCharImage>::New();
    reader->SetFileName(f);
    reader->UpdateOutputInformation();
    // The size and type are already known at this point, so the failure falls into the reading of
    // the pixels, where the reader raises its own message with the file name.
    std::remove(f.c_str());
    EXPECT_EQ(nmtest::updateError(reader.GetPointer()),
              "otbNMImageReader: ERROR - ORVANE failed to read the image file '" + f +
                  "'! Please make sure the filename points to valid, readable, and supported image file!");
}

TEST_F(NMImageReaderTest, AnotherFileOnTheSameReaderIsReadWithItsOwnGeometry)
{
    const std::string a = tif("a.tif", 1, GDT_Byte);
    // The second image is 1 x 4 after one of 3 x 2, so neither region contains the other and
    // leftover geometry cannot go unnoticed.
    const std::string b = tif("b.tif", 1, GDT_Byte, {1, 2, 3, 4}, 1, 4);
    auto reader = nmtest::read<UCharImage>(a);
    reader->SetFileName(b);
    // The output still requests the 3 x 2 region of the first file, which a plain Update would
    // keep although it reaches outside the new image. This call requests the whole new region
    // instead.
    reader->UpdateLargestPossibleRegion();
    const auto size = reader->GetOutput()->GetLargestPossibleRegion().GetSize();
    EXPECT_EQ(size[0], 1u);
    EXPECT_EQ(size[1], 4u);
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{1, 2, 3, 4}));
}

// ------------------------------------------------------------------ geometry

TEST_F(NMImageReaderTest, FlatFileInAVolumeGetsAUnitThirdAxis)
{
    const std::string f = tif("flat.tif", 1, GDT_Float32);
    auto reader = nmtest::read<Float3Image>(f);
    Float3Image* out = reader->GetOutput();
    // A file with two axes fills the third with one layer of spacing 1. Its origin is the centre
    // of that layer, 0 + 1 / 2 = 0.5, and the direction matrix keeps the axis apart from the other
    // two.
    EXPECT_EQ(out->GetLargestPossibleRegion().GetSize()[2], 1u);
    EXPECT_DOUBLE_EQ(out->GetSpacing()[2], 1.0);
    EXPECT_DOUBLE_EQ(out->GetOrigin()[2], 0.5);
    EXPECT_DOUBLE_EQ(out->GetDirection()[0][2], 0.0);
    EXPECT_DOUBLE_EQ(out->GetDirection()[1][2], 0.0);
    EXPECT_DOUBLE_EQ(out->GetDirection()[2][2], 1.0);
    EXPECT_DOUBLE_EQ(out->GetDirection()[2][1], 0.0);
    EXPECT_EQ(nmtest::values(out), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(NMImageReaderTest, NorthUpSpacingBecomesAFlippedAxisAndGeoReferencingReachesTheOutput)
{
    const std::string f = tif("geo.tif", 1, GDT_Byte);
    {
        DatasetPtr ds = nmtest::open(f, true);
        // The upper left corner is (100, 500), pixels are 30 wide, and rows run downwards by 30.
        // The output's origin is the centre of the first pixel: 100 + 15 = 115 and 500 - 15 = 485.
        // The spacing is kept positive, so the minus sign moves into the direction of the second
        // axis.
        double gt[6] = {100, 30, 0, 500, 0, -30};
        ASSERT_EQ(ds->SetGeoTransform(gt), CE_None);
        OGRSpatialReference srs;
        srs.importFromEPSG(32633);
        char* wkt = nullptr;
        srs.exportToWkt(&wkt);
        ASSERT_EQ(ds->SetProjection(wkt), CE_None);
        // exportToWkt allocates the text and leaves it to the caller to free.
        CPLFree(wkt);
    }
    auto reader = nmtest::read<UCharImage>(f);
    UCharImage* out = reader->GetOutput();
    EXPECT_DOUBLE_EQ(out->GetSpacing()[0], 30.0);
    EXPECT_DOUBLE_EQ(out->GetSpacing()[1], 30.0);
    EXPECT_DOUBLE_EQ(out->GetDirection()[0][0], 1.0);
    EXPECT_DOUBLE_EQ(out->GetDirection()[1][1], -1.0);
    EXPECT_DOUBLE_EQ(out->GetOrigin()[0], 115.0);
    EXPECT_DOUBLE_EQ(out->GetOrigin()[1], 485.0);
    // the IO the filter made for itself reports its corner from the next run on
    EXPECT_TRUE(reader->GetUpperLeftCorner().empty());
    // Nothing has changed since the read, so without this mark the next call would not work out
    // the information again and the corner would stay empty.
    reader->Modified();
    reader->UpdateOutputInformation();
    EXPECT_EQ(reader->GetUpperLeftCorner(), (std::vector<double>{100, 500}));

    std::string dictProjection;
    itk::ExposeMetaData<std::string>(out->GetMetaDataDictionary(), otb::MetaDataKey::ProjectionRefKey, dictProjection);
    EXPECT_NE(dictProjection.find("UTM zone 33N"), std::string::npos);
    EXPECT_NE(out->GetProjectionRef().find("UTM zone 33N"), std::string::npos) << out->GetProjectionRef();
    // One entry for the one band of the file.
    EXPECT_EQ(out->GetImageMetadata().Bands.size(), 1u);
}

TEST_F(NMImageReaderTest, UserRegionIsTheLargestPossibleRegionAndReadsThatWindow)
{
    const std::string f = tif("big.tif", 1, GDT_Byte, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}, 4, 4);
    auto reader = NMImageReader<UCharImage>::New();
    reader->SetFileName(f);
    // This region lies wholly outside the 4 x 4 image. It is reported as given, because only the
    // information is updated here and no pixel is read.
    const UCharImage::RegionType beyond({{100, 200}}, {{50, 60}});
    reader->SetUserLargestPossibleRegion(beyond);
    reader->UseUserLargestPossibleRegionOn();
    reader->UpdateOutputInformation();
    EXPECT_EQ(reader->GetOutput()->GetLargestPossibleRegion(), beyond);

    // Each pixel holds 4 * row + column. The window starts at column 1, row 2 and is 2 x 2, so it
    // gives 9, 10 from row 2 and 13, 14 from row 3.
    reader->SetUserLargestPossibleRegion(UCharImage::RegionType({{1, 2}}, {{2, 2}}));
    reader->Update();
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{9, 10, 13, 14}));

    reader->UseUserLargestPossibleRegionOff();
    // With the user region off, the largest region is again that of the file, 4 * 4 = 16 pixels.
    reader->UpdateLargestPossibleRegion();
    EXPECT_EQ(reader->GetOutput()->GetLargestPossibleRegion().GetNumberOfPixels(), 16u);
}

// ------------------------------------------------------------------ bands and overviews

TEST_F(NMImageReaderTest, BandMapOfAnInstalledIOPicksAndOrdersTheBands)
{
    const std::string f = tif("three.tif", 3, GDT_Float32, {1, 2}, 2, 1);
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    io->SetFileName(f);
    // Band numbers count from 1 and the order matters: component 0 comes from band 3 and component
    // 1 from band 1. The first pixel is therefore 1 + 20 = 21 and 1, the second 22 and 2.
    io->SetBandMap({3, 1});
    auto reader = nmtest::readWith<FloatVectorImage>(f, [&](NMImageReader<FloatVectorImage>* r) { r->SetImageIO(io); });
    EXPECT_EQ(reader->GetImageIO(), io.GetPointer());
    EXPECT_EQ(reader->GetOutput()->GetNumberOfComponentsPerPixel(), 2u);
    EXPECT_EQ(nmtest::values(reader->GetOutput()), (std::vector<double>{21, 1, 22, 2}));
}

TEST_F(NMImageReaderTest, OverviewLevelsAreSelectedAndBuilt)
{
    const std::string f = tif("ovv.tif", 1, GDT_Byte, std::vector<double>(512 * 512, 3), 512, 512);
    auto reader = NMImageReader<UCharImage>::New();
    // The time stamp is taken before any IO exists. Changing the level from -1 to 0 must then
    // leave it alone, yet the level has to be remembered for the IO made later.
    const auto start = reader->GetMTime();
    reader->SetOverviewIdx(-1);
    reader->SetOverviewIdx(0);
    EXPECT_EQ(reader->GetMTime(), start) << "without an IO only the level is stored";
    EXPECT_EQ(reader->GetOverviewIdx(), 0);

    reader->SetFileName(f);
    reader->Update();
    // Level 0 was asked for, but a file without overviews is read at full size and raises no
    // error.
    EXPECT_EQ(reader->GetOutput()->GetLargestPossibleRegion().GetSize()[0], 512u) << "the file has no overviews yet";
    reader->BuildOverviews("NEAREST");

    // A new reader opens the file after the overviews were built, with the level set before its IO
    // exists.
    auto levels = NMImageReader<UCharImage>::New();
    levels->SetFileName(f);
    levels->SetOverviewIdx(0);
    levels->Update();
    UCharImage* out = levels->GetOutput();
    // Level 0 is the first reduced image, not the full one: 512 / 2 = 256 pixels a side. The
    // spacing doubles from 1 to 2, so the image still covers the same ground.
    EXPECT_EQ(out->GetLargestPossibleRegion().GetSize()[0], 256u);
    EXPECT_EQ(out->GetLargestPossibleRegion().GetSize()[1], 256u);
    EXPECT_DOUBLE_EQ(out->GetSpacing()[0], 2.0);
    EXPECT_EQ(nmtest::values(out)[0], 3.0);

    // Now the reader has an IO, so a change of level must lead to a new read; -1 stands for full
    // resolution, 512 pixels.
    levels->SetOverviewIdx(-1);
    levels->Update();
    EXPECT_EQ(levels->GetOutput()->GetLargestPossibleRegion().GetSize()[0], 512u);
}

TEST_F(NMImageReaderTest, ZSliceOfAGDALImageIsOnlyStored)
{
    const std::string f = tif("flat.tif", 1, GDT_Byte);
    auto reader = nmtest::read<UCharImage>(f);
    const auto before = reader->GetMTime();
    // A GDAL image has no slices to choose from, so the number is kept but the reader is not
    // marked as changed and would not read again for it.
    reader->SetZSliceIdx(4);
    EXPECT_EQ(reader->GetZSliceIdx(), 4);
    EXPECT_EQ(reader->GetMTime(), before);
}

// ------------------------------------------------------------------ attribute tables

TEST_F(NMImageReaderTest, TableOfBandOneIsServedAndOtherBandsAreNot)
{
    const std::string f = path("classes.img");
    {
        // The inner scope closes the dataset, which puts the tables into the file before a reader
        // opens it.
        DatasetPtr ds = nmtest::create(f, "HFA", 2, 2, 2, GDT_Int32);
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_Generic);
        rat.SetRowCount(3);
        for (int r = 0; r < 3; ++r)
        {
            rat.SetValue(r, 0, r * 10);
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
        // Band 2 has a table as well, so the null expected for it below means that the reader does
        // not serve it, not that the file lacks one.
        ASSERT_EQ(ds->GetRasterBand(2)->SetDefaultRAT(&rat), CE_None);
    }

    // a reader choosing its own IO reads band 1's table with it; an installed IO on request
    const std::vector<std::function<void(NMImageReader<UCharImage>*)>> setups = {
        [](NMImageReader<UCharImage>*) {},
        [&](NMImageReader<UCharImage>* r) {
            GDALRATImageIO::Pointer io = GDALRATImageIO::New();
            io->SetFileName(f);
            r->SetImageIO(io);
        }};
    for (const auto& setup : setups)
    {
        auto reader = nmtest::readWith<UCharImage>(f, setup);
        AttributeTable::Pointer table = reader->GetAttributeTable(1);
        ASSERT_NE(table.GetPointer(), nullptr);
        EXPECT_EQ(table->GetBandNumber(), 1);
        EXPECT_EQ(table->GetNumRows(), 3);
        EXPECT_EQ(reader->GetAttributeTable(2).GetPointer(), nullptr);
        // A second request hands back the same table object instead of reading the table again.
        EXPECT_EQ(reader->GetAttributeTable(1).GetPointer(), table.GetPointer());
    }
}

TEST_F(NMImageReaderTest, ATableThatCannotBeCopiedIntoItsDatabaseIsMissingWithTheCause)
{
    const std::string f = path("classes.img");
    {
        DatasetPtr ds = nmtest::create(f, "HFA", 2, 2, 1, GDT_Int32);
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_Generic);
        rat.CreateColumn("Name", GFT_String, GFU_Name);
        // Each name has more than 33 characters, so the names alone take over 660,000 bytes, about
        // ten times the 64 KiB the database may grow to.
        rat.SetRowCount(20000);
        for (int r = 0; r < 20000; ++r)
        {
            rat.SetValue(r, 0, r);
            rat.SetValue(r, 1, ("a class with a long name, number " + std::to_string(r)).c_str());
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    }

    // the disk fills while the table is copied: the reader's observers learn why it is missing
    nmtest::LogCollector log;
    // Declared outside the scope of the limit so that the result can be checked after it.
    AttributeTable::Pointer table;
    {
        // The image and its table were written before this point, so the limit meets only the
        // copy.
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        auto reader = NMImageReader<UCharImage>::New();
        log.observe(reader);
        reader->SetFileName(f);
        // With this type the table is copied into an SQLite database named after the image,
        // "classes.ovd", and that is the file that outgrows the limit.
        reader->SetRATType(AttributeTable::ATTABLE_TYPE_SQLITE);
        // Update is never called here; asking for the table is enough to make the reader open the
        // file and copy it.
        table = reader->GetAttributeTable(1);
    }
    EXPECT_EQ(table.GetPointer(), nullptr);
    // The missing table is a warning and not an exception, and its text names the band, the
    // database and the SQLite cause.
    EXPECT_TRUE(log.has("Failed copying the attribute table of band 1 into '" + path("classes.ovd") +
                            "': Commit failed! SQLite3 ERROR #10: disk I/O error",
                        itk::NMLogEvent::NM_LOG_WARN))
        << ::testing::PrintToString(log.messages());
}

// ------------------------------------------------------------------ provenance

TEST_F(NMImageReaderTest, EveryReadAnnouncesTheImageAsEntityAndUsage)
{
    ASSERT_EQ(mkdir(path("data").c_str(), 0755), 0);
    tif("data/landuse.tif", 1, GDT_Byte);
    auto reader = NMImageReader<UCharImage>::New();
    nmtest::LogCollector log;
    log.observe(reader);
    // The name is relative on purpose: the FileName attribute must repeat it as it was set, while
    // the image name keeps only the part after the last slash and the format is the extension.
    reader->SetFileName("data/landuse.tif");
    reader->Update();

    // One read sends two events in a fixed order, first the entity with its attributes, then the
    // usage, which refers to it by name and has no attributes.
    ASSERT_EQ(log.mTypes.size(), 2u);
    EXPECT_EQ(log.mTypes[0], itk::NMLogEvent::NM_LOG_PROVN);
    EXPECT_EQ(log.mProvTypes[0], itk::NMLogEvent::NM_PROV_ENTITY);
    EXPECT_EQ(log.mArgs[0], (std::vector<std::string>{"img:landuse.tif"}));
    EXPECT_EQ(log.mAttrs[0], (std::vector<std::string>{"nm:FileName=\"data/landuse.tif\"", "nm:Format=\"tif\""}));
    EXPECT_EQ(log.mTypes[1], itk::NMLogEvent::NM_LOG_PROVN);
    EXPECT_EQ(log.mProvTypes[1], itk::NMLogEvent::NM_PROV_USAGE);
    EXPECT_EQ(log.mArgs[1], (std::vector<std::string>{"img:landuse.tif"}));
    EXPECT_TRUE(log.mAttrs[1].empty());

    // Marking the reader as changed forces a second read, which sends its own pair of events: 2 +
    // 2 = 4.
    reader->Modified();
    reader->Update();
    EXPECT_EQ(log.mTypes.size(), 4u);
}

} // namespace
