/*
 * Exercises the write side of GDALRATImageIO by writing small rasters into test paths and checking
 * the results, mostly by reopening the files through GDAL itself, so that a matching error in the
 * IO's own reader can't hide one in its writer. A shared fixture configures an IO, hands it one
 * region and buffer at a time, and turns ITK exceptions into text that can be searched.
 * Parameterized suites cover tile sizes, component types and overview levels; the plain tests
 * cover copied formats, region placement, update mode, attribute tables, error messages and
 * georeferencing. The order matters throughout: configure, set the region, write, then close the
 * dataset before reopening it, except where a test checks that the data is on disk without a
 * close.
 */
#include <cstring>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

#include "itkMetaDataObject.h"
#include "nmGDALTestSupport.h"
#include "otbGDALRATImageIO.h"
#include "otbGeometryMetadata.h"
#include "otbMetaDataKey.h"
#include "otbRAMTable.h"

using nmtest::DatasetPtr;
using otb::GDALRATImageIO;
using otb::ImageIOBase;

namespace
{

// Shared base of the suites below. The parameterized ones add WithParamInterface to it, so they
// use the same helpers as the plain TEST_F cases.
class GDALRATImageIOWrite : public nmtest::NMGDALTest
{
protected:
    /** An IO set up as the streaming writer sets it up before the first Write. */
    GDALRATImageIO::Pointer writerFor(const std::string& file, unsigned long cols, unsigned long rows,
                                      unsigned int comps = 1, ImageIOBase::IOComponentType type = ImageIOBase::UCHAR,
                                      ImageIOBase::IOPixelType pixel = ImageIOBase::SCALAR)
    {
        GDALRATImageIO::Pointer io = GDALRATImageIO::New();
        // The file name reaches the IO through this call alone, as no SetFileName follows. An
        // unsupported name fails the expectation here but still returns an IO.
        EXPECT_TRUE(io->CanWriteFile(file.c_str())) << file;
        io->CanStreamWrite();
        // The number of dimensions has to be set before the per-axis calls, which index into
        // arrays sized by it.
        io->SetNumberOfDimensions(2);
        io->SetDimensions(0, cols);
        io->SetDimensions(1, rows);
        io->SetSpacing(0, 1.0);
        // Negative y spacing makes row 0 the northernmost row, the usual GDAL layout.
        io->SetSpacing(1, -1.0);
        // The origin is the centre of the first pixel, so half a pixel puts the raster's outer
        // corner at x = 0 and, with the negative spacing, y = 1.
        io->SetOrigin(0, 0.5);
        io->SetOrigin(1, 0.5);
        io->SetNumberOfComponents(comps);
        io->SetComponentType(type);
        io->SetPixelType(pixel);
        return io;
    }

    // Sets the region first because Write takes nothing but a pointer. The element type T is never
    // compared with the IO's component type, so callers must supply a buffer with enough bytes for
    // the region, or raw bytes already laid out in that type.
    template <class T>
    void write(GDALRATImageIO* io, const itk::ImageIORegion& r, const std::vector<T>& values)
    {
        io->SetIORegion(r);
        io->Write(values.data());
    }

    // Runs f and returns the text of the ITK exception it raises. When nothing is thrown, the
    // fixed text "no exception" makes a later search for the expected message fail. Exceptions of
    // other types pass through and fail the test.
    static std::string description(const std::function<void()>& f)
    {
        try
        {
            f();
        }
        catch (const itk::ExceptionObject& e)
        {
            return e.GetDescription();
        }
        return "no exception";
    }
};

// One expected tile size: block is the edge in pixels of a square tile for the given component
// type and band count.
struct BlockCase
{
    ImageIOBase::IOComponentType type;
    unsigned int bands;
    int block;
};

class GDALRATImageIOBlocks : public GDALRATImageIOWrite, public ::testing::WithParamInterface<BlockCase>
{
};

// The expected edges are the square root of 524288 bytes divided by the bytes per pixel, rounded
// up to a multiple of 16, which TIFF requires of tiles. One UCHAR band gives 724.1, hence 736;
// three FLOAT bands use 12 bytes per pixel and give 209.02, hence 224; one USHORT band gives
// exactly 512.
TEST_P(GDALRATImageIOBlocks, GeoTIFFTilesHoldAboutHalfAMebibyte)
{
    const BlockCase& c = GetParam();
    const std::string f = path("b.tif");
    // The image is far smaller than a tile, so the block size read back can't come from the
    // image's own dimensions.
    GDALRATImageIO::Pointer io = writerFor(f, 20, 10, c.bands, c.type, c.bands > 1 ? ImageIOBase::VECTOR : ImageIOBase::SCALAR);
    std::vector<double> values(200 * c.bands);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        // Values stay below 100, so they are exact in each tested type, including UCHAR.
        values[i] = static_cast<double>(i % 100);
    }
    // the buffer in the component type
    const GDALDataType gtype = c.type == ImageIOBase::UCHAR    ? GDT_Byte
                               : c.type == ImageIOBase::USHORT ? GDT_UInt16
                               : c.type == ImageIOBase::FLOAT  ? GDT_Float32
                                                               : GDT_Float64;
    std::vector<unsigned char> buf(values.size() * GDALGetDataTypeSizeBytes(gtype));
    // Reads doubles 8 bytes apart and packs them at the target type's size, so one list of values
    // serves all the cases.
    GDALCopyWords(values.data(), GDT_Float64, 8, buf.data(), gtype, GDALGetDataTypeSizeBytes(gtype),
                  static_cast<int>(values.size()));
    write(io.GetPointer(), nmtest::region(0, 0, 20, 10), buf);
    // Closing flushes the file; the checks below open it separately.
    io->CloseDataset();

    DatasetPtr ds = nmtest::open(f);
    ASSERT_NE(ds, nullptr);
    int bx = 0, by = 0;
    ds->GetRasterBand(1)->GetBlockSize(&bx, &by);
    EXPECT_EQ(bx, c.block);
    EXPECT_EQ(by, c.block);
    EXPECT_STREQ(ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE"), "LZW");
    // pixel-interleaved buffer: component k of pixel p goes to band k + 1
    const std::vector<double> last = nmtest::pixels(ds.get(), static_cast<int>(c.bands));
    // Compares the last pixel of the last band. With three bands this is buffer index 199 * 3 + 2
    // = 599, so a writer that treated the buffer as band-sequential would still agree here only
    // because it is the final element in both layouts.
    EXPECT_EQ(last[199], values[199 * c.bands + c.bands - 1]);
}

INSTANTIATE_TEST_SUITE_P(BytesTimesBands, GDALRATImageIOBlocks,
                         ::testing::Values(BlockCase{ImageIOBase::UCHAR, 1, 736}, BlockCase{ImageIOBase::UCHAR, 3, 432},
                                           BlockCase{ImageIOBase::USHORT, 1, 512}, BlockCase{ImageIOBase::FLOAT, 1, 368},
                                           BlockCase{ImageIOBase::FLOAT, 3, 224}, BlockCase{ImageIOBase::DOUBLE, 1, 256},
                                           BlockCase{ImageIOBase::DOUBLE, 3, 160}));

// Pairs a component type with the GDAL band type expected in the file. The values are held as long
// long and narrowed to the band's width in the test.
struct RoundTripCase
{
    ImageIOBase::IOComponentType type;
    GDALDataType bandType;
    std::vector<long long> values;
};

class GDALRATImageIORoundTrip : public GDALRATImageIOWrite, public ::testing::WithParamInterface<RoundTripCase>
{
};

// Checks the stored band type through GDAL first, then the component type and the bytes through a
// fresh IO. Comparing bytes rather than converted numbers keeps a conversion in the test from
// masking a lost bit.
TEST_P(GDALRATImageIORoundTrip, ValuesComeBackUncut)
{
    const RoundTripCase& c = GetParam();
    const std::string f = path("rt.tif");
    const std::size_t n = c.values.size();
    GDALRATImageIO::Pointer io = writerFor(f, n, 1, 1, c.type);
    // the buffer in the component type; 64-bit values above 2^63 as their bit pattern
    const std::size_t bytes = GDALGetDataTypeSizeBytes(c.bandType);
    std::vector<unsigned char> buf(n * bytes);
    for (std::size_t i = 0; i < n; ++i)
    {
        const long long v = c.values[i];
        // Narrowing by value before the copy picks the right bytes on either byte order; copying
        // the first bytes of v would work on little-endian machines only.
        const signed char v8 = static_cast<signed char>(v);
        const int v32 = static_cast<int>(v);
        std::memcpy(&buf[i * bytes], bytes == 1 ? static_cast<const void*>(&v8)
                                     : bytes == 4 ? static_cast<const void*>(&v32)
                                                  : static_cast<const void*>(&v), bytes);
    }
    write(io.GetPointer(), nmtest::region(0, 0, n, 1), buf);
    io->CloseDataset();

    DatasetPtr ds = nmtest::open(f);
    EXPECT_EQ(ds->GetRasterBand(1)->GetRasterDataType(), c.bandType);
    // Releases GDAL's handle before the IO opens the same file.
    ds.reset();

    GDALRATImageIO::Pointer reader = GDALRATImageIO::New();
    reader->SetFileName(f);
    reader->ReadImageInformation();
    // For CHAR this shows that the sign survives: the band is plain GDT_Byte, where -5 is stored
    // as 251, so the band type alone can't tell CHAR from UCHAR.
    EXPECT_EQ(reader->GetComponentType(), c.type);
    std::vector<unsigned char> back(buf.size());
    reader->SetIORegion(nmtest::region(0, 0, n, 1));
    reader->Read(back.data());
    EXPECT_EQ(back, buf);
}

// The values sit where a narrower path would cut them: 4294967297 is 2^32 + 1 and would become 1
// in 32 bits, and 0x8000000000000800 lies above the signed 64-bit maximum. The CHAR and INT rows
// include both ends of their ranges.
INSTANTIATE_TEST_SUITE_P(
    Types, GDALRATImageIORoundTrip,
    ::testing::Values(RoundTripCase{ImageIOBase::LONG, GDT_Int64, {-1099511627779LL, 4294967297LL, 0}},
                      RoundTripCase{ImageIOBase::ULONG, GDT_UInt64, {static_cast<long long>(0x8000000000000800ULL), 4294967297LL}},
                      RoundTripCase{ImageIOBase::CHAR, GDT_Byte, {-5, 127, -128}},
                      RoundTripCase{ImageIOBase::INT, GDT_Int32, {-2147483648LL, 2147483647LL}}));

// PNG and JPEG drivers can only copy a finished dataset, so streaming is refused and a single
// Write has to deliver the whole image. The log shows the copy and the close both happening inside
// that Write, which is why the file is opened without CloseDataset.
TEST_F(GDALRATImageIOWrite, FormatsWithoutCreateAreCopiedWhole)
{
    const std::string f = path("out.png");
    GDALRATImageIO::Pointer io = writerFor(f, 3, 2);
    EXPECT_FALSE(io->CanStreamWrite());
    // Attached after the set-up, so the messages collected come from the write alone.
    nmtest::LogCollector log(io);
    ::testing::internal::CaptureStdout();
    write(io.GetPointer(), nmtest::region(0, 0, 3, 2), std::vector<unsigned char>{1, 2, 3, 4, 5, 6});
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "raw DS::copy\nraw DS::close\n");
    EXPECT_EQ(log.mMsgs, (std::vector<std::string>{"raw DS::copy", "raw DS::close"}));
    EXPECT_EQ(log.count(itk::NMLogEvent::NM_LOG_DEBUG), 2u);
    DatasetPtr ds = nmtest::open(f);
    ASSERT_NE(ds, nullptr);
    EXPECT_STREQ(ds->GetDriver()->GetDescription(), "PNG");
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), (std::vector<double>{1, 2, 3, 4, 5, 6}));

    GDALRATImageIO::Pointer jpeg = writerFor(path("out.jpg"), 3, 2);
    EXPECT_FALSE(jpeg->CanStreamWrite());
    // JPEG is lossy, so only the driver is checked and not the pixel values.
    write(jpeg.GetPointer(), nmtest::region(0, 0, 3, 2), std::vector<unsigned char>(6, 200));
    ds = nmtest::open(path("out.jpg"));
    ASSERT_NE(ds, nullptr);
    EXPECT_STREQ(ds->GetDriver()->GetDescription(), "JPEG");
}

// The forced region asks for 30 x 20 = 600 pixels while the buffer holds 6. Copying the whole grid
// would read past the buffer, so the write must raise and leave nothing at the path that GDAL can
// open.
TEST_F(GDALRATImageIOWrite, ForcedRegionBeyondTheBufferIsRefusedForCopiedFormats)
{
    GDALRATImageIO::Pointer io = writerFor(path("big.png"), 3, 2);
    io->SetForcedLPR(nmtest::region(0, 0, 30, 20));
    const std::string what = description([&] {
        write(io.GetPointer(), nmtest::region(0, 0, 3, 2), std::vector<unsigned char>(6, 1));
    });
    EXPECT_NE(what.find("forced region"), std::string::npos) << what;
    EXPECT_EQ(nmtest::open(path("big.png")), nullptr);
}

// An ENVI image is a pair of files. Given out.hdr, the pixels go to "out" and the header to
// out.hdr, and the header's name must work for reading too.
TEST_F(GDALRATImageIOWrite, ENVIFilesAreNamedByTheirDataFile)
{
    const std::string hdr = path("out.hdr");
    // Signed 16-bit values with negatives also show that the header records the right data type.
    GDALRATImageIO::Pointer io = writerFor(hdr, 2, 2, 1, ImageIOBase::SHORT);
    write(io.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<short>{-1, 2, -3, 4});
    io->CloseDataset();
    EXPECT_TRUE(std::ifstream(path("out")).good());
    EXPECT_TRUE(std::ifstream(hdr).good());

    // and read back under the same name
    GDALRATImageIO::Pointer reader = GDALRATImageIO::New();
    ASSERT_TRUE(reader->CanReadFile(hdr.c_str()));
    reader->SetFileName(hdr);
    reader->ReadImageInformation();
    EXPECT_EQ(nmtest::readRegion(reader, nmtest::region(0, 0, 2, 2), GDT_Int16), (std::vector<double>{-1, 2, -3, 4}));
}

TEST_F(GDALRATImageIOWrite, RegionsLandWhereTheyBelong)
{
    // region by region, as the streaming writer does
    const std::string strips = path("strips.tif");
    GDALRATImageIO::Pointer io = writerFor(strips, 4, 4);
    write(io.GetPointer(), nmtest::region(0, 0, 4, 2), std::vector<unsigned char>(8, 1));
    write(io.GetPointer(), nmtest::region(0, 2, 4, 2), std::vector<unsigned char>(8, 2));
    io->CloseDataset();
    std::vector<double> expected(8, 1);
    // resize fills only the new elements, so the first 8 stay 1 and the next 8 become 2, matching
    // the two strips.
    expected.resize(16, 2);
    EXPECT_EQ(nmtest::pixels(nmtest::open(strips).get(), 1), expected);

    // a forced region is the file's grid: the region keeps its place in it
    const std::string forced = path("forced.tif");
    io = writerFor(forced, 4, 2);
    // The file takes the forced 4 x 4 size although the image is 4 x 2. The region at row 2
    // therefore fills rows 2 and 3, and rows 0 and 1 read back as 0.
    io->SetForcedLPR(nmtest::region(0, 0, 4, 4));
    write(io.GetPointer(), nmtest::region(0, 2, 4, 2), std::vector<unsigned char>(8, 9));
    io->CloseDataset();
    expected.assign(8, 0);
    expected.resize(16, 9);
    EXPECT_EQ(nmtest::pixels(nmtest::open(forced).get(), 1), expected);

    // without one, a region of the image's full size goes to the origin
    const std::string shifted = path("shifted.tif");
    io = writerFor(shifted, 4, 2);
    // The file has just 2 rows, so a region kept at row 2 would fall outside it. Its size equals
    // the image's, which is what lets it move to the origin.
    write(io.GetPointer(), nmtest::region(0, 2, 4, 2), std::vector<unsigned char>(8, 5));
    io->CloseDataset();
    EXPECT_EQ(nmtest::pixels(nmtest::open(shifted).get(), 1), std::vector<double>(8, 5));
}

// Update mode must change the addressed pixels and nothing else: neither the other pixels nor the
// file's geotransform, which differs on purpose from the origin and spacing that writerFor sets.
TEST_F(GDALRATImageIOWrite, UpdateModeWritesIntoTheExistingFile)
{
    const std::string f = path("existing.tif");
    {
        DatasetPtr ds = nmtest::create(f, "GTiff", 4, 4, 1, GDT_Float32);
        nmtest::fill(ds.get(), 1, std::vector<double>(16, 7));
        double gt[6] = {100, 2, 0, 200, 0, -2};
        ds->SetGeoTransform(gt);
    }
    // the caller's buffer type differs from the file's: GDAL converts
    GDALRATImageIO::Pointer io = writerFor(f, 4, 4, 1, ImageIOBase::UCHAR);
    io->SetImageUpdateMode(true);
    write(io.GetPointer(), nmtest::region(0, 2, 4, 1), std::vector<unsigned char>(4, 1));
    // Columns 1 and 2 of row 3 are flat indexes 13 and 14. Column 0 and column 3 keep the 7 from
    // the fill.
    write(io.GetPointer(), nmtest::region(1, 3, 2, 1), std::vector<unsigned char>(2, 3));

    // Opened while the IO still exists and without CloseDataset, so each write in update mode has
    // to reach the disk by itself.
    DatasetPtr ds = nmtest::open(f);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1),
              (std::vector<double>{7, 7, 7, 7, 7, 7, 7, 7, 1, 1, 1, 1, 7, 3, 3, 7}));
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_EQ(gt[0], 100);
    EXPECT_EQ(gt[1], 2);
}

// The file doesn't exist at first, so the first Write in update mode also creates it. The table is
// handed over once and changed between the writes; the second region must pick up the new value.
TEST_F(GDALRATImageIOWrite, UpdateModeRewritesTheTablesAfterEveryRegion)
{
    const std::string f = path("upd.img");
    otb::RAMTable::Pointer tab = otb::RAMTable::New();
    tab->AddColumn("Value", otb::AttributeTable::ATTYPE_INT);
    tab->AddRows(2);
    // SetValue takes column, row, value, whereas GDAL's GetValueAsInt below takes row, then
    // column.
    tab->SetValue(0, 0, 10LL);
    tab->SetValue(0, 1, 11LL);

    GDALRATImageIO::Pointer io = writerFor(f, 4, 2);
    io->SetImageUpdateMode(true);
    io->setRasterAttributeTable(tab.GetPointer(), 1);
    write(io.GetPointer(), nmtest::region(0, 0, 4, 1), std::vector<unsigned char>(4, 1));
    {
        DatasetPtr ds = nmtest::open(f);
        GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        EXPECT_EQ(rat->GetValueAsInt(1, 0), 11);
        EXPECT_STREQ(ds->GetRasterBand(1)->GetMetadataItem("LAYER_TYPE"), "thematic");
    }
    tab->SetValue(0, 1, 12LL);
    write(io.GetPointer(), nmtest::region(0, 1, 4, 1), std::vector<unsigned char>(4, 1));
    DatasetPtr ds = nmtest::open(f);
    EXPECT_EQ(ds->GetRasterBand(1)->GetDefaultRAT()->GetValueAsInt(1, 0), 12);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), std::vector<double>(8, 1));
}

// An image size and the widths expected for its overview levels, largest first; an empty list
// means that no level is built.
struct OverviewCase
{
    int cols;
    int rows;
    std::vector<int> levelWidths;
};

class GDALRATImageIOOverviews : public GDALRATImageIOWrite, public ::testing::WithParamInterface<OverviewCase>
{
};

// Levels halve the image while both sides stay above 256. 4096 x 3000 gives 2048 x 1500, 1024 x
// 750 and 512 x 375, and stops before 256 x 188. 511 x 2000 gets none, since its first level would
// already be only about 256 wide.
TEST_P(GDALRATImageIOOverviews, LevelsStopAt256Pixels)
{
    const OverviewCase& c = GetParam();
    const std::string f = path("o.tif");
    // Sparse files leave unwritten blocks out, which keeps the large cases cheap. The reset closes
    // the dataset so that its header is on disk before the IO opens it.
    nmtest::create(f, "GTiff", c.cols, c.rows, 1, GDT_Byte, {"SPARSE_OK=TRUE", "TILED=YES"}).reset();
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    io->SetFileName(f);
    io->ReadImageInformation();
    nmtest::LogCollector log;
    log.observe(io);
    io->BuildOverviews("AVERAGE");
    EXPECT_TRUE(log.mMsgs.empty());
    ASSERT_EQ(io->GetNbOverviews(), static_cast<int>(c.levelWidths.size()));
    for (std::size_t i = 0; i < c.levelWidths.size(); ++i)
    {
        EXPECT_EQ(io->GetOverviewSize(static_cast<int>(i))[0], static_cast<unsigned int>(c.levelWidths[i]));
    }
    io->CloseDataset();
    // Counted again through GDAL after the close, to show that the levels are stored in the file
    // and not just known to the IO.
    EXPECT_EQ(nmtest::open(f)->GetRasterBand(1)->GetOverviewCount(), static_cast<int>(c.levelWidths.size()));
}

INSTANTIATE_TEST_SUITE_P(Sizes, GDALRATImageIOOverviews,
                         ::testing::Values(OverviewCase{1000, 600, {500}}, OverviewCase{4096, 3000, {2048, 1024, 512}},
                                           OverviewCase{511, 2000, {}}));

// A failed overview build must not throw, since an exception here would fail the test. It is
// reported as a log message instead, and "NONE" is a valid request that does nothing and logs
// nothing.
TEST_F(GDALRATImageIOWrite, OverviewFailuresAreWarnings)
{
    const std::string f = path("o.tif");
    nmtest::create(f, "GTiff", 1000, 600, 1, GDT_Byte, {"SPARSE_OK=TRUE"}).reset();
    GDALRATImageIO::Pointer io = GDALRATImageIO::New();
    io->SetFileName(f);
    nmtest::LogCollector log;
    log.observe(io);

    // ReadImageInformation hasn't been called, so BuildOverviews must open the file from its name
    // alone.
    io->BuildOverviews("NONE");
    EXPECT_TRUE(log.mMsgs.empty());
    EXPECT_EQ(nmtest::open(f)->GetRasterBand(1)->GetOverviewCount(), 0);

    io->BuildOverviews("NO_SUCH_METHOD");
    EXPECT_TRUE(log.has("NO_SUCH_METHOD", itk::NMLogEvent::NM_LOG_WARN)) << log.mMsgs.size();

    GDALRATImageIO::Pointer missing = GDALRATImageIO::New();
    missing->SetFileName(path("missing.tif"));
    nmtest::LogCollector missingLog;
    missingLog.observe(missing);
    missing->BuildOverviews("NEAREST");
    ASSERT_EQ(missingLog.mMsgs.size(), 1u);
    // rfind with position 0 tests for a prefix: the message must begin with this text, and GDAL's
    // own reason follows it.
    EXPECT_EQ(missingLog.mMsgs[0].rfind("Failed opening dataset for overview generation!", 0), 0u) << missingLog.mMsgs[0];
    EXPECT_NE(missingLog.mMsgs[0].find("missing.tif"), std::string::npos) << "GDAL's reason";
}

// Each IO passes the set-up or is altered after it, so the errors appear at Write. Each check
// looks for part of the message, because the full description may carry more text.
TEST_F(GDALRATImageIOWrite, SetUpFailuresRaise)
{
    GDALRATImageIO::Pointer empty = writerFor(path("e.tif"), 0, 0);
    // The vector has one element so that Write gets a real pointer and the zero dimensions are
    // what it objects to.
    EXPECT_NE(description([&] { write(empty.GetPointer(), nmtest::region(0, 0, 0, 0), std::vector<char>(1)); })
                  .find("Dimensions are not defined."),
              std::string::npos);

    GDALRATImageIO::Pointer complex = writerFor(path("c.tif"), 2, 2, 1, ImageIOBase::FLOAT, ImageIOBase::COMPLEX);
    EXPECT_NE(description([&] { write(complex.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<float>(4)); })
                  .find("This complex type is not defined :complex"),
              std::string::npos);

    GDALRATImageIO::Pointer dat = GDALRATImageIO::New();
    EXPECT_FALSE(dat->CanWriteFile(path("out.dat").c_str()));
    EXPECT_FALSE(dat->CanWriteFile(path("out.kea").c_str()));
    dat = writerFor(path("x.tif"), 2, 2);
    // Renamed after CanWriteFile accepted x.tif, so Write has to recognise the unsupported
    // extension itself.
    dat->SetFileName(path("out.dat"));
    EXPECT_NE(description([&] { write(dat.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<char>(4)); })
                  .find("GDAL Writing failed : the image file name '" + path("out.dat") + "' is not recognized by GDAL."),
              std::string::npos);

    // GDAL's reason travels with the exception
    GDALRATImageIO::Pointer nodir = writerFor(path("no/such/dir.tif"), 2, 2);
    const std::string what =
        description([&] { write(nodir.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<char>(4)); });
    EXPECT_NE(what.find("Impossible to create the image file name"), std::string::npos) << what;
    EXPECT_NE(what.find("No such file or directory"), std::string::npos) << what;

    GDALRATImageIO::Pointer outside = writerFor(path("o.tif"), 2, 2);
    // A 1 x 1 region isn't the size of the 2 x 2 image, so it isn't moved to the origin and GDAL
    // rejects its position.
    EXPECT_NE(description([&] { write(outside.GetPointer(), nmtest::region(5, 5, 1, 1), std::vector<char>(1)); })
                  .find("Failed writing 1 x 1 pixels at (5, 5)"),
              std::string::npos);
}

// Checks that pixel-centre origins become GDAL's corner-based geotransform, and that metadata and
// projection are carried over.
TEST_F(GDALRATImageIOWrite, GeoReferencingComesFromTheDictionary)
{
    const std::string plain = path("plain.tif");
    GDALRATImageIO::Pointer io = writerFor(plain, 2, 2);
    itk::MetaDataDictionary& dict = io->GetMetaDataDictionary();
    // an identity-free grid without projection drops GCPs
    itk::EncapsulateMetaData<unsigned int>(dict, otb::MetaDataKey::GCPCountKey, 1);
    itk::EncapsulateMetaData<otb::GCP>(dict, std::string(otb::MetaDataKey::GCPParametersKey) + "0",
                                       otb::GCP("1", "", 0, 0, 10, 20, 0));
    // The name ends at the first "=", so the value keeps the second one. An entry without "="
    // serves as both name and value.
    itk::EncapsulateMetaData<std::string>(dict, std::string(otb::MetaDataKey::MetadataKey) + "0", "FOO=bar=baz");
    itk::EncapsulateMetaData<std::string>(dict, std::string(otb::MetaDataKey::MetadataKey) + "1", "LONELY");
    write(io.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<char>(4));
    io->CloseDataset();
    DatasetPtr ds = nmtest::open(plain);
    double gt[6];
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{0, 1, 0, 1, 0, -1}));
    EXPECT_EQ(ds->GetGCPCount(), 0);
    EXPECT_STREQ(ds->GetMetadataItem("FOO"), "bar=baz");
    EXPECT_STREQ(ds->GetMetadataItem("LONELY"), "LONELY");

    const std::string geo = path("geo.tif");
    io = writerFor(geo, 2, 2);
    // Pixel centres: the corner is 500005 - 10 / 2 = 500000 in x and 3999995 + 10 / 2 = 4000000 in
    // y.
    io->SetOrigin(0, 500005);
    io->SetOrigin(1, 3999995);
    io->SetSpacing(0, 10);
    io->SetSpacing(1, -10);
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    itk::EncapsulateMetaData<std::string>(io->GetMetaDataDictionary(), otb::MetaDataKey::ProjectionRefKey, wkt);
    // exportToWkt allocates the text and the caller must free it. The dictionary holds a
    // std::string copy, so freeing it before the write does no harm.
    CPLFree(wkt);
    write(io.GetPointer(), nmtest::region(0, 0, 2, 2), std::vector<char>(4));
    io->CloseDataset();
    ds = nmtest::open(geo);
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    EXPECT_EQ(std::vector<double>(gt, gt + 6), (std::vector<double>{500000, 10, 0, 4000000, 0, -10}));
    ASSERT_NE(ds->GetSpatialRef(), nullptr);
    EXPECT_EQ(std::string(ds->GetSpatialRef()->GetAuthorityCode(nullptr)), "32633");
}

} // namespace
