/*
 * Tests what GDALRATImageIO reports and delivers when it reads an image: the driver, component
 * type, bands, georeferencing, overviews and palette. Small files are written through GDAL with
 * pixel values computed from band and position, then read back as a list of doubles for
 * comparison. Settings such as the band map, RGB mode or RAT support are made before the image
 * information is read, because that step fixes the component count and pixel type, and regions are
 * read only afterwards. Names and files that the IO has to refuse are first shown to be readable
 * by GDAL where the refusal is the IO's own decision.
 */
#include <cmath>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include "itkMetaDataObject.h"
#include "nmGDALTestSupport.h"
#include "otbGDALRATImageIO.h"
#include "otbMetaDataKey.h"

using nmtest::DatasetPtr;
using otb::GDALRATImageIO;
using otb::ImageIOBase;

namespace
{

class GDALRATImageIORead : public nmtest::NMGDALTest
{
protected:
    // Only sets the file name and reads nothing yet, which leaves a test free to change settings
    // before it asks for the image information.
    GDALRATImageIO::Pointer ioFor(const std::string& file)
    {
        GDALRATImageIO::Pointer io = GDALRATImageIO::New();
        io->SetFileName(file);
        return io;
    }

    /** A 3-band Byte image whose bands hold the constants 1, 2 and 3. */
    std::string threeBands()
    {
        const std::string f = path("rgb.tif");
        DatasetPtr ds = nmtest::create(f, "GTiff", 4, 3, 3, GDT_Byte);
        for (int b = 1; b <= 3; ++b)
        {
            // Twelve values fill the 4 x 3 pixels. With one constant per band, a sample read back
            // names the band it came from.
            nmtest::fill(ds.get(), b, std::vector<double>(12, b));
        }
        return f;
    }

    /** 1000 x 600 at spacing (10, -10) with one 500 x 300 overview level. */
    std::string withOverview()
    {
        const std::string f = path("ovv.tif");
        DatasetPtr ds = nmtest::create(f, "GTiff", 1000, 600, 1, GDT_UInt16);
        // GDAL's order: x of the upper left corner, pixel width, row rotation, y of the corner,
        // column rotation, pixel height, which is negative for north-up images.
        double gt[6] = {500000, 10, 0, 4000000, 0, -10};
        ds->SetGeoTransform(gt);
        std::vector<double> v(1000 * 600);
        for (std::size_t i = 0; i < v.size(); ++i)
        {
            // Column plus seven times row: column 10 in row 20 gives 150. The largest value, 999 +
            // 7 * 599 = 5192, fits the 16-bit band.
            v[i] = static_cast<double>((i % 1000) + 7 * (i / 1000));
        }
        nmtest::fill(ds.get(), 1, v);
        int factor = 2;
        // Factor 2 halves both sides to 500 x 300. Nearest neighbour keeps original pixel values
        // and does not average them.
        EXPECT_EQ(ds->BuildOverviews("NEAREST", 1, &factor, 0, nullptr, nullptr, nullptr), CE_None);
        return f;
    }
};

TEST_F(GDALRATImageIORead, ExtensionsChooseTheirDriverAndOthersAreRefused)
{
    struct Case
    {
        const char* name;
        const char* driver;
    };
    // Upper and lower case are mixed, as the letter case of the extension must not matter.
    const Case cases[] = {{"IMAGE.TIF", "GTiff"}, {"b.tiff", "GTiff"}, {"c.img", "HFA"},
                          {"d.IMG", "HFA"},       {"e.ntf", "NITF"},    {"f.pix", "PCIDSK"}};
    for (const Case& c : cases)
    {
        const std::string f = path(c.name);
        DatasetPtr ds = nmtest::create(f, c.driver, 8, 8, 1, GDT_Byte);
        // Closes the dataset so that the complete file is on disk before the IO looks at it.
        ds.reset();
        GDALRATImageIO::Pointer io = ioFor(f);
        ASSERT_TRUE(io->CanReadFile(f.c_str())) << c.name;
        io->ReadImageInformation();
        std::string driver;
        itk::ExposeMetaData<std::string>(io->GetMetaDataDictionary(), otb::MetaDataKey::DriverShortNameKey, driver);
        EXPECT_EQ(driver, c.driver) << c.name;
    }

    // a readable GeoTIFF under names that select no driver, or a driver GDAL lacks
    const std::string tif = path("x.tif");
    nmtest::create(tif, "GTiff", 8, 8, 1, GDT_Byte).reset();
    for (const char* other : {"x.tif.gz", "x_noext", "x.dat", "x.kea"})
    {
        // The content stays a valid GeoTIFF and only the name changes, so a refusal can come from
        // nothing but the name. The rename at the end of the loop restores the file for the next
        // name.
        ASSERT_EQ(std::rename(tif.c_str(), path(other).c_str()), 0);
        GDALRATImageIO::Pointer io = GDALRATImageIO::New();
        EXPECT_FALSE(io->CanReadFile(path(other).c_str())) << other;
        ASSERT_EQ(std::rename(path(other).c_str(), tif.c_str()), 0);
    }
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    EXPECT_FALSE(io->CanReadFile(nullptr));
    EXPECT_FALSE(io->CanReadFile(path("missing.tif").c_str()));
    // A refused file must not stay behind as the IO's file name; null and the empty string both
    // count as unset.
    EXPECT_TRUE(io->GetFileName() == nullptr || std::string(io->GetFileName()).empty());
}

// Only the extensions of the IO's table choose a driver: an ASCII grid and a SAGA grid, which
// GDAL itself reads, are neither read nor written here.
TEST_F(GDALRATImageIORead, GridsOfOtherExtensionsAreNeitherReadNorWritten)
{
    const std::string asc = path("dem.asc");
    // The stream is a temporary and closes at the end of the statement, so the grid is on disk for
    // the next line.
    std::ofstream(asc) << "ncols 2\nnrows 2\nxllcorner 0\nyllcorner 0\ncellsize 1\n1 2\n3 4\n";
    // Shows that GDAL reads the grid, which makes the refusal below the IO's own choice.
    ASSERT_NE(nmtest::open(asc), nullptr);
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    EXPECT_FALSE(io->CanReadFile(asc.c_str()));
    for (const char* out : {"out.asc", "out.sdat"})
    {
        EXPECT_FALSE(io->CanWriteFile(path(out).c_str())) << out;
        // A search backwards from position 0 can match only at the start, so this compares the
        // beginning of the message and leaves the rest of the extension list open.
        EXPECT_EQ(io->GetWriteRefusal().rfind("its extension names no GDAL format that is written here (hdr, img,", 0),
                  0u)
            << io->GetWriteRefusal();
    }
    EXPECT_EQ(GDALRATImageIO::ctx, "GDALRATImageIO");
    EXPECT_EQ(GDALRATImageIO::ctx, io->GetNameOfClass());
}

TEST_F(GDALRATImageIORead, NameForAnotherDriverIsNotOpened)
{
    // GDAL alone would read the caller's memory through this name
    std::vector<unsigned char> memory(16, 42);
    // Has to outlive the dataset opened on it, which uses these bytes in place and makes no copy.
    std::ostringstream name;
    // The address is written as a decimal number, and the name ends in .tif, so that a test of the
    // extension alone would take it for a GeoTIFF.
    name << "MEM:::DATAPOINTER=" << reinterpret_cast<std::uintptr_t>(memory.data())
         << ",PIXELS=4,LINES=4,BANDS=1,DATATYPE=Byte,x.tif";
    DatasetPtr unrestricted(GDALDataset::Open(name.str().c_str(), GDAL_OF_RASTER));
    // Without this check the refusal below would prove nothing, as GDAL might not know the name at
    // all.
    ASSERT_NE(unrestricted, nullptr);
    unrestricted.reset();

    GDALRATImageIO::Pointer io = ioFor(name.str());
    EXPECT_FALSE(io->CanReadFile(name.str().c_str()));
    // Reading the information is tried without regard to the refusal above, as a caller may skip
    // that question.
    EXPECT_THROW(io->ReadImageInformation(), itk::ExceptionObject);
}

struct TypeCase
{
    GDALDataType gdal;
    ImageIOBase::IOComponentType component;
    // Size of one component in bytes; for complex types it covers the real and the imaginary part,
    // so a pair of 16-bit integers counts 4.
    unsigned int bytes;
    ImageIOBase::IOPixelType pixel;
    // Value of the first pixel, for many types at the limit of the range. It must be exact as a
    // double, because the values are written and compared as doubles.
    double value;
};

class GDALRATImageIOTypes : public GDALRATImageIORead, public ::testing::WithParamInterface<TypeCase>
{
};

TEST_P(GDALRATImageIOTypes, BandTypeGivesComponentTypeAndValues)
{
    const TypeCase& c = GetParam();
    const std::string f = path("t.tif");
    {
        DatasetPtr ds = nmtest::create(f, "GTiff", 3, 2, 1, c.gdal);
        nmtest::fill(ds.get(), 1, {c.value, 1, 2, 3, 4, 5});
    }
    GDALRATImageIO::Pointer io = ioFor(f);
    io->ReadImageInformation();
    EXPECT_EQ(io->GetComponentType(), c.component);
    EXPECT_EQ(io->GetComponentSize(), c.bytes);
    EXPECT_EQ(io->GetPixelType(), c.pixel);
    EXPECT_EQ(io->GetNumberOfComponents(), 1u);
    // The region is read in the band's own type and handed back as doubles, with one number per
    // pixel for complex bands too.
    const std::vector<double> v = nmtest::readRegion(io, nmtest::region(0, 0, 3, 2), c.gdal);
    EXPECT_EQ(v, (std::vector<double>{c.value, 1, 2, 3, 4, 5}));
}

// The unsigned 64-bit value is 2^63 + 2048, beyond the signed range, and the signed one is -(2^40
// + 3); both are exact as doubles. A path through 32 bits would change either of them.
INSTANTIATE_TEST_SUITE_P(
    AllGDALTypes, GDALRATImageIOTypes,
    ::testing::Values(TypeCase{GDT_Byte, ImageIOBase::UCHAR, 1, ImageIOBase::SCALAR, 255},
                      TypeCase{GDT_UInt16, ImageIOBase::USHORT, 2, ImageIOBase::SCALAR, 65535},
                      TypeCase{GDT_Int16, ImageIOBase::SHORT, 2, ImageIOBase::SCALAR, -32768},
                      TypeCase{GDT_UInt32, ImageIOBase::UINT, 4, ImageIOBase::SCALAR, 4294967295.0},
                      TypeCase{GDT_Int32, ImageIOBase::INT, 4, ImageIOBase::SCALAR, -2147483648.0},
                      // beyond 32 bits: nothing may be cut
                      TypeCase{GDT_UInt64, ImageIOBase::ULONG, 8, ImageIOBase::SCALAR, 9223372036854777856.0},
                      TypeCase{GDT_Int64, ImageIOBase::LONG, 8, ImageIOBase::SCALAR, -1099511627779.0},
                      TypeCase{GDT_Float32, ImageIOBase::FLOAT, 4, ImageIOBase::SCALAR, 0.25},
                      TypeCase{GDT_Float64, ImageIOBase::DOUBLE, 8, ImageIOBase::SCALAR, 1e300},
                      TypeCase{GDT_CInt16, ImageIOBase::CSHORT, 4, ImageIOBase::COMPLEX, -7},
                      TypeCase{GDT_CInt32, ImageIOBase::CINT, 8, ImageIOBase::COMPLEX, 70000},
                      TypeCase{GDT_CFloat32, ImageIOBase::CFLOAT, 8, ImageIOBase::COMPLEX, 1.5},
                      TypeCase{GDT_CFloat64, ImageIOBase::CDOUBLE, 16, ImageIOBase::COMPLEX, 2.5}));

TEST_F(GDALRATImageIORead, MarkedByteBandReadsAsSignedChar)
{
    const std::string f = path("s.tif");
    // The creation option marks the band as signed although it is created as a byte band; the IO
    // has to notice the mark and report a signed type.
    nmtest::create(f, "GTiff", 2, 1, 1, GDT_Byte, {"PIXELTYPE=SIGNEDBYTE"}).reset();
    GDALRATImageIO::Pointer io = ioFor(f);
    nmtest::LogCollector log(io);
    ::testing::internal::CaptureStdout();
    // Runs with standard output captured, because the message is expected there exactly once and
    // in the log as well.
    io->ReadImageInformation();
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Got a hidden SIGNEDBYTE!\n");
    EXPECT_TRUE(log.has("Got a hidden SIGNEDBYTE!", itk::NMLogEvent::NM_LOG_DEBUG));
    EXPECT_EQ(io->GetComponentType(), ImageIOBase::CHAR);
    EXPECT_EQ(io->GetComponentSize(), 1u);
}

TEST_F(GDALRATImageIORead, ComplexBandsAsVectorImageGiveTwoComponentsPerBand)
{
    const std::string f = path("c.tif");
    nmtest::create(f, "GTiff", 2, 2, 3, GDT_CFloat32).reset();
    GDALRATImageIO::Pointer io = ioFor(f);
    // Must precede reading the information, where the component count is set: three complex bands
    // with two parts each give 6.
    io->SetIsVectorImage(true);
    io->ReadImageInformation();
    EXPECT_EQ(io->GetPixelType(), ImageIOBase::VECTOR);
    EXPECT_EQ(io->GetNumberOfComponents(), 6u);
}

struct BandCase
{
    bool rgb;
    // Bands counted from 1, in the order wanted; an empty map leaves the choice to the IO.
    std::vector<int> bandMap;
    ImageIOBase::IOPixelType pixel;
    // Since each band holds its own number, this is also the list of bands expected, and its
    // length is the component count.
    std::vector<double> firstPixel;
};

class GDALRATImageIOBands : public GDALRATImageIORead, public ::testing::WithParamInterface<BandCase>
{
};

TEST_P(GDALRATImageIOBands, BandMapAndRGBModeChooseBands)
{
    const BandCase& c = GetParam();
    GDALRATImageIO::Pointer io = ioFor(threeBands());
    io->SetRGBMode(c.rgb);
    io->SetBandMap(c.bandMap);
    io->ReadImageInformation();
    EXPECT_EQ(io->GetPixelType(), c.pixel);
    EXPECT_EQ(io->GetNumberOfComponents(), c.firstPixel.size());
    // Counts the bands of the file, whatever part of them the map selects.
    EXPECT_EQ(io->GetTotalNumberOfBands(), 3);
    const std::vector<double> v = nmtest::readRegion(io, nmtest::region(1, 1, 2, 2), GDT_Byte);
    std::vector<double> expected;
    for (int p = 0; p < 4; ++p)
    {
        // The bands are constant, so each of the four pixels repeats the first one, with its
        // components side by side.
        expected.insert(expected.end(), c.firstPixel.begin(), c.firstPixel.end());
    }
    EXPECT_EQ(v, expected);
}

// RGB mode needs three components, so places missing from the map are taken by the band of that
// place: {3} becomes 3, 2, 3 and {2, 1} becomes 2, 1, 3.
INSTANTIATE_TEST_SUITE_P(Settings, GDALRATImageIOBands,
                         ::testing::Values(BandCase{false, {}, ImageIOBase::VECTOR, {1, 2, 3}},
                                           BandCase{true, {}, ImageIOBase::RGB, {1, 2, 3}},
                                           BandCase{false, {2}, ImageIOBase::SCALAR, {2}},
                                           BandCase{false, {3, 1}, ImageIOBase::VECTOR, {3, 1}},
                                           BandCase{true, {3}, ImageIOBase::RGB, {3, 2, 3}},
                                           BandCase{true, {2, 1}, ImageIOBase::RGB, {2, 1, 3}}));

struct LayoutCase
{
    const char* name;
    std::vector<std::string> options;
};

class GDALRATImageIOLayouts : public GDALRATImageIORead, public ::testing::WithParamInterface<LayoutCase>
{
};

// uncompressed lines are read straight into the buffer, the rest through GDAL's blocks: every
// layout gives the same pixels of a window inside the image, in the band map's order
TEST_P(GDALRATImageIOLayouts, AWindowReadsTheSamePixelsFromEveryLayout)
{
    const int cols = 40;
    const int rows = 30;
    // Each pixel of a band has its own value, and bands 1 and 3 do not overlap: band 1 runs from
    // 400 to 1599, band 3 from 2400 to 3599. A shifted window or a swapped band therefore shows.
    const auto value = [&](int b, int x, int y) { return b * 1000.0 + y * cols + x - 600; };
    const std::string f = path("layout.tif");
    {
        DatasetPtr ds = nmtest::create(f, "GTiff", cols, rows, 3, GDT_Int16, GetParam().options);
        for (int b = 1; b <= 3; ++b)
        {
            std::vector<double> v;
            for (int y = 0; y < rows; ++y)
            {
                for (int x = 0; x < cols; ++x)
                {
                    v.push_back(value(b, x, y));
                }
            }
            nmtest::fill(ds.get(), b, v);
        }
    }
    GDALRATImageIO::Pointer io = ioFor(f);
    // The bands are asked for out of file order and one is left out, so copying whole interleaved
    // lines would give a wrong result.
    io->SetBandMap({3, 1});
    io->ReadImageInformation();
    std::vector<double> expected;
    // Columns 5 to 24 and rows 7 to 15, the window read below. It begins and ends inside the lines
    // and crosses the edge between 16-pixel tiles at column 16. Its first pixel is 2685 from band
    // 3, then 685 from band 1.
    for (int y = 7; y < 16; ++y)
    {
        for (int x = 5; x < 25; ++x)
        {
            expected.push_back(value(3, x, y));
            expected.push_back(value(1, x, y));
        }
    }
    EXPECT_EQ(nmtest::readRegion(io, nmtest::region(5, 7, 20, 9), GDT_Int16), expected);
}

// The five files differ in band order, byte order, tiling and compression only; the pixels written
// are the same.
INSTANTIATE_TEST_SUITE_P(
    Files, GDALRATImageIOLayouts,
    ::testing::Values(LayoutCase{"PixelInterleavedStripes", {}}, LayoutCase{"BandInterleaved", {"INTERLEAVE=BAND"}},
                      LayoutCase{"BigEndian", {"ENDIANNESS=BIG"}},
                      LayoutCase{"Tiles", {"TILED=YES", "BLOCKXSIZE=16", "BLOCKYSIZE=16"}},
                      LayoutCase{"Compressed", {"COMPRESS=LZW"}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

TEST_F(GDALRATImageIORead, GeoTransformGivesSignedSpacingAndPixelCentreOrigin)
{
    const std::string f = path("geo.tif");
    {
        DatasetPtr ds = nmtest::create(f, "GTiff", 1000, 600, 1, GDT_Byte);
        double gt[6] = {500000, 10, 0, 4000000, 0, -10};
        ds->SetGeoTransform(gt);
        OGRSpatialReference srs;
        srs.importFromEPSG(32633);
        ds->SetSpatialRef(&srs);
        ds->SetMetadataItem("SOURCE", "test run");
    }
    GDALRATImageIO::Pointer io = ioFor(f);
    io->ReadImageInformation();
    EXPECT_EQ(io->GetNumberOfDimensions(), 2u);
    EXPECT_EQ(io->GetDimensions(0), 1000u);
    EXPECT_EQ(io->GetDimensions(1), 600u);
    EXPECT_DOUBLE_EQ(io->GetSpacing(0), 10);
    EXPECT_DOUBLE_EQ(io->GetSpacing(1), -10);
    // The origin is the centre of the first pixel, half a spacing inside the corner: 500000 + 10 /
    // 2, and 4000000 - 10 / 2 for y. The upper left corner itself stays as in the geotransform.
    EXPECT_DOUBLE_EQ(io->GetOrigin(0), 500005);
    EXPECT_DOUBLE_EQ(io->GetOrigin(1), 3999995);
    EXPECT_EQ(io->GetUpperLeftCorner(), (std::vector<double>{500000, 4000000}));
    EXPECT_EQ(io->getLPR()[0], 1000u);
    EXPECT_EQ(io->getLPR()[1], 600u);

    const itk::MetaDataDictionary& dict = io->GetMetaDataDictionary();
    std::vector<double> gt, lr;
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::GeoTransformKey, gt));
    EXPECT_EQ(gt, (std::vector<double>{500000, 10, 0, 4000000, 0, -10}));
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::LowerRightCornerKey, lr));
    // The outer corner of the last pixel: 500000 + 1000 * 10 and 4000000 - 600 * 10.
    EXPECT_EQ(lr, (std::vector<double>{510000, 3994000}));
    std::string proj;
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::ProjectionRefKey, proj));
    EXPECT_NE(proj.find("UTM zone 33N"), std::string::npos);
    EXPECT_NE(proj.find('\n'), std::string::npos) << "pretty-printed WKT";

    bool found = false;
    // Metadata items are stored under a key with a running number. GDAL may add items of its own,
    // so the position is not assumed and the first ten are searched.
    for (int i = 0; i < 10; ++i)
    {
        std::string item;
        if (itk::ExposeMetaData(dict, std::string(otb::MetaDataKey::MetadataKey) + std::to_string(i), item))
        {
            found = found || item == "SOURCE=test run";
        }
    }
    EXPECT_TRUE(found);
}

TEST_F(GDALRATImageIORead, ImageWithoutGeoTransformKeepsDefaults)
{
    const std::string f = path("plain.tif");
    nmtest::create(f, "GTiff", 5, 4, 1, GDT_Byte).reset();
    GDALRATImageIO::Pointer io = ioFor(f);
    io->ReadImageInformation();
    // With no geotransform in the file the spacing is 1 and -1, with the same sign for y as a
    // north-up image, and the origin is 0.5 on both axes.
    EXPECT_DOUBLE_EQ(io->GetSpacing(0), 1.0);
    EXPECT_DOUBLE_EQ(io->GetSpacing(1), -1.0);
    EXPECT_DOUBLE_EQ(io->GetOrigin(0), 0.5);
    EXPECT_DOUBLE_EQ(io->GetOrigin(1), 0.5);
}

TEST_F(GDALRATImageIORead, InformationIsReadOnce)
{
    const std::string f = path("once.tif");
    nmtest::create(f, "GTiff", 5, 4, 1, GDT_Byte).reset();
    GDALRATImageIO::Pointer io = ioFor(f);
    io->ReadImageInformation();
    // Replaces the file with one of another size, band count and type. The same IO must keep its
    // first answer; only a new IO would see the change.
    nmtest::create(f, "GTiff", 9, 9, 2, GDT_Float32).reset();
    io->ReadImageInformation();
    EXPECT_EQ(io->GetDimensions(0), 5u);
    EXPECT_EQ(io->GetComponentType(), ImageIOBase::UCHAR);
}

TEST_F(GDALRATImageIORead, FailuresRaiseWithGDALsMessage)
{
    GDALRATImageIO::Pointer missing = ioFor(path("missing.tif"));
    try
    {
        missing->ReadImageInformation();
        // Reached only if nothing was thrown; it fails the test and leaves it.
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        const std::string what = e.GetDescription();
        EXPECT_NE(what.find("missing.tif"), std::string::npos) << what;
        EXPECT_NE(what.find("No such file"), std::string::npos) << what;
    }

    const std::string f = path("small.tif");
    nmtest::create(f, "GTiff", 5, 4, 1, GDT_Byte).reset();
    GDALRATImageIO::Pointer io = ioFor(f);
    io->ReadImageInformation();
    std::vector<unsigned char> buf(100, 0);
    // Starts inside the 5 x 4 image but reaches past its right and lower edge. The buffer holds
    // the full 100 pixels asked for, so its size is not the reason for the failure.
    io->SetIORegion(nmtest::region(3, 0, 10, 10));
    EXPECT_THROW(io->Read(buf.data()), itk::ExceptionObject);
    // the IO is still usable for a valid region
    EXPECT_EQ(nmtest::readRegion(io, nmtest::region(0, 0, 5, 4), GDT_Byte), std::vector<double>(20, 0));
}

TEST_F(GDALRATImageIORead, OverviewLevelChangesSizeAndSpacing)
{
    GDALRATImageIO::Pointer io = ioFor(withOverview());
    // Overviews are not known until the image information has been read, so the count is 0
    // although the file has one.
    EXPECT_EQ(io->GetNbOverviews(), 0);
    io->SetOverviewIdx(0); // unknown before the information is read
    EXPECT_EQ(io->GetOverviewIdx(), -1);
    // Index -1 stands for the full image. Setting it here also reads the information, after which
    // the level can be chosen.
    io->SetOverviewIdx(-1); // reads the information
    ASSERT_EQ(io->GetNbOverviews(), 1);
    EXPECT_EQ(io->GetOverviewSize(0), (std::vector<unsigned int>{500, 300}));
    // An index outside the levels gives an empty size; -1, valid as a setting, has no overview
    // size either.
    EXPECT_TRUE(io->GetOverviewSize(1).empty());
    EXPECT_TRUE(io->GetOverviewSize(-1).empty());

    io->SetOverviewIdx(0);
    EXPECT_EQ(io->GetDimensions(0), 500u);
    EXPECT_EQ(io->GetDimensions(1), 300u);
    // The level covers the same ground with half the pixels: 10 * 1000 / 500 = 20.
    EXPECT_DOUBLE_EQ(io->GetSpacing(0), 20);
    EXPECT_DOUBLE_EQ(io->GetSpacing(1), -20);
    // Invalid indices are ignored, so level 0 and its size stay in force; 1 is the first index
    // past the only level.
    for (int ignored : {-2, 1})
    {
        io->SetOverviewIdx(ignored);
        EXPECT_EQ(io->GetOverviewIdx(), 0);
        EXPECT_EQ(io->GetDimensions(0), 500u);
    }

    // the level's pixels as GDAL's own overview band holds them
    DatasetPtr ds = nmtest::open(path("ovv.tif"));
    GDALRasterBand* ovv = ds->GetRasterBand(1)->GetOverview(0);
    std::vector<double> expected(200 * 100);
    // Reads the overview band directly, as reference values that do not depend on the IO. The two
    // zeros at the end mean tightly packed pixels and lines.
    ASSERT_EQ(ovv->RasterIO(GF_Read, 100, 50, 200, 100, expected.data(), 200, 100, GDT_Float64, 0, 0), CE_None);
    EXPECT_EQ(nmtest::readRegion(io, nmtest::region(100, 50, 200, 100), GDT_UInt16), expected);

    // Going back must restore size and spacing in full and not leave values scaled for the level.
    io->SetOverviewIdx(-1);
    EXPECT_EQ(io->GetDimensions(0), 1000u);
    EXPECT_EQ(io->GetDimensions(1), 600u);
    EXPECT_DOUBLE_EQ(io->GetSpacing(0), 10);
    EXPECT_DOUBLE_EQ(io->GetSpacing(1), -10);
    const std::vector<double> full = nmtest::readRegion(io, nmtest::region(10, 20, 3, 1), GDT_UInt16);
    // Column plus 7 * 20, the full-resolution values of row 20; pixels still taken from the
    // overview would differ.
    EXPECT_EQ(full, (std::vector<double>{10 + 140, 11 + 140, 12 + 140}));
}

// 16-bit indices above 255 must pick their own colour
class GDALRATImageIOPalette : public GDALRATImageIORead
{
protected:
    std::string palette()
    {
        const std::string f = path("pal.tif");
        DatasetPtr ds = nmtest::create(f, "GTiff", 2, 1, 1, GDT_UInt16);
        GDALColorTable ct;
        const GDALColorEntry e0 = {10, 20, 30, 255};
        // Index 300 cut to 8 bits would be 44, which has no colour set here, so a lookup through a
        // byte cannot give 40, 50, 60.
        const GDALColorEntry e300 = {40, 50, 60, 255};
        ct.SetColorEntry(0, &e0);
        ct.SetColorEntry(300, &e300);
        ds->GetRasterBand(1)->SetColorTable(&ct);
        ds->GetRasterBand(1)->SetColorInterpretation(GCI_PaletteIndex);
        nmtest::fill(ds.get(), 1, {0, 300});
        return f;
    }
};

TEST_F(GDALRATImageIOPalette, PaletteIsExpandedToRGBAWithoutRATSupport)
{
    GDALRATImageIO::Pointer io = ioFor(palette());
    io->ReadImageInformation();
    EXPECT_EQ(io->GetPixelType(), ImageIOBase::VECTOR);
    ASSERT_EQ(io->GetNumberOfComponents(), 4u);
    // Two pixels with four components each: the colours of entries 0 and 300 take the place of the
    // indices.
    EXPECT_EQ(nmtest::readRegion(io, nmtest::region(0, 0, 2, 1), GDT_UInt16),
              (std::vector<double>{10, 20, 30, 255, 40, 50, 60, 255}));
}

TEST_F(GDALRATImageIOPalette, PaletteGoesToTheDictionaryWithRATSupport)
{
    GDALRATImageIO::Pointer io = ioFor(palette());
    // Has to be set before the information is read, since it decides between four colour
    // components and one index.
    io->SetRATSupport(true);
    io->ReadImageInformation();
    EXPECT_EQ(io->GetPixelType(), ImageIOBase::SCALAR);
    ASSERT_EQ(io->GetNumberOfComponents(), 1u);
    // The indices come back unchanged, and the colours are found in the dictionary instead.
    EXPECT_EQ(nmtest::readRegion(io, nmtest::region(0, 0, 2, 1), GDT_UInt16), (std::vector<double>{0, 300}));

    const itk::MetaDataDictionary& dict = io->GetMetaDataDictionary();
    unsigned int count = 0;
    std::vector<std::vector<double>> entries;
    std::string name;
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::ColorEntryCountKey, count));
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::ColorEntryAsRGBKey, entries));
    ASSERT_TRUE(itk::ExposeMetaData(dict, otb::MetaDataKey::ColorTableNameKey, name));
    // GeoTIFF keeps a full 16-bit palette
    EXPECT_EQ(count, 65536u);
    ASSERT_EQ(entries.size(), 65536u);
    // The position in the list is the pixel value, so entry 300 is the colour of the second pixel,
    // alpha included.
    EXPECT_EQ(entries[300], (std::vector<double>{40, 50, 60, 255}));
    EXPECT_EQ(name, "RGB");
}

} // namespace
