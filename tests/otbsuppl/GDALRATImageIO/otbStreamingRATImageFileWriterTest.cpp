/*
 * Drives the streaming image writer end to end: a source, usually a synthetic one, feeds the
 * pipeline, the writer stores the pieces it pulls in files of the test's folder, and these are
 * opened again through GDAL or the NetCDF reader and compared with the source. NMRecordingSource
 * computes a pixel from its index alone, so expectedValues can rebuild a file's content without
 * keeping the image. Its mPieces list shows which regions were pulled and in what order, while a
 * LogCollector attached to the writer yields the warnings and provenance records. The
 * parameterised suites run the same helpers over streaming methods, budgets, formats and failures.
 */
#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <set>
#include <thread>

#include "itkImageRegionIteratorWithIndex.h"
#include "itkImageSource.h"
#include "itkMetaDataObject.h"
#include "nmGDALTestSupport.h"
#include "ogr_spatialref.h"
#include "otbImage.h"
#include "otbImageFileReader.h"
#include "otbMetaDataKey.h"
#include "otbNetCDFIO.h"
#include "otbRAMTable.h"
#include "otbVectorImage.h"
#include "otbStreamingRATImageFileWriter.txx"

namespace
{

// Band b of a vector pixel holds the scalar value plus b.
template <class TPixel, unsigned int VDim>
void setBands(otb::Image<TPixel, VDim>*, unsigned int)
{
}
// Chosen by overload resolution for vector images, whose component count is a run-time property;
// the overload above does nothing, as a scalar image has one fixed band. The count has to be known
// before the pixel buffer is allocated.
template <class TPixel, unsigned int VDim>
void setBands(otb::VectorImage<TPixel, VDim>* image, unsigned int bands)
{
    image->SetNumberOfComponentsPerPixel(bands);
}
// Scalar case: the second argument is unused and merely lets the compiler deduce the pixel type,
// so that GenerateData can make the same call for scalar and vector images.
template <class TPixel>
TPixel pixelOf(double value, const TPixel&)
{
    return static_cast<TPixel>(value);
}
// Takes the number of components from an existing pixel of the image. A value of 7 and a pixel of
// three components give 7, 8, 9, so a mix-up of bands shows in the written file.
template <class TValue>
itk::VariableLengthVector<TValue> pixelOf(double value, const itk::VariableLengthVector<TValue>& like)
{
    itk::VariableLengthVector<TValue> pixel(like.GetSize());
    for (unsigned int b = 0; b < like.GetSize(); ++b)
    {
        pixel[b] = static_cast<TValue>(value + b);
    }
    return pixel;
}

/** Produces value (base + linear pixel index) mod modulo for whatever region is asked, and
 *  records each region it generates. */
template <class TImage>
class NMRecordingSource : public itk::ImageSource<TImage>
{
public:
    typedef NMRecordingSource Self;
    typedef itk::ImageSource<TImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef typename TImage::RegionType RegionType;
    typedef typename TImage::SizeType SizeType;
    typedef typename TImage::IndexType IndexType;

    itkNewMacro(Self);
    itkTypeMacro(NMRecordingSource, itk::ImageSource);

    void SetSize(const SizeType& size)
    {
        mRegion.SetSize(size);
        // Modified() raises the filter's time stamp; without it a source that has already run
        // could go on handing out pixels made with the old settings. The other setters call it for
        // the same reason.
        this->Modified();
    }
    void SetBase(double base)
    {
        mBase = base;
        this->Modified();
    }
    void SetModulo(double modulo)
    {
        mModulo = modulo;
        this->Modified();
    }
    /** Rows run southwards: the direction matrix flips the y axis (spacing stays positive). */
    void SetNorthUp(bool northUp)
    {
        mNorthUp = northUp;
        this->Modified();
    }
    void SetProjection(const std::string& wkt)
    {
        mProjection = wkt;
        this->Modified();
    }

    // Linear index with x running fastest, then y, then z: the stride starts at 1 and grows by the
    // extent of each dimension passed. With 30 columns and base 7, index (12, 11) gives 7 + 12 +
    // 11 * 30 = 349. The modulo is applied last, so it also bounds the base. SetSize must have
    // run, as the strides come from mRegion; no pixel buffer is needed, which lets tests ask for
    // values after the pipeline has finished.
    double ValueAt(const IndexType& idx) const
    {
        double linear = 0;
        double stride = 1;
        for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
        {
            linear += idx[d] * stride;
            stride *= mRegion.GetSize(d);
        }
        return std::fmod(mBase + linear, mModulo);
    }

    // Grows over successive updates, since the source itself does not empty it. A test that
    // updates twice either counts cumulatively or clears the list in between.
    std::vector<RegionType> mPieces;
    /** Called with the number of pieces generated so far, after each piece. */
    std::function<void(std::size_t)> mOnPiece;

protected:
    NMRecordingSource() = default;

    // Describes the grid without making pixels, so the writer can learn the extent and plan its
    // pieces before GenerateData runs.
    void GenerateOutputInformation() override
    {
        TImage* out = this->GetOutput();
        out->SetLargestPossibleRegion(mRegion);
        typename TImage::SpacingType spacing;
        typename TImage::PointType origin;
        for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
        {
            // Spacing is 2 in each dimension; the origin is 5001 in y and 301 in the others, a
            // third dimension included. WritesNetCDFTargetsInPieces expects these numbers back
            // from the file, so both places must change together.
            spacing[d] = 2.0;
            origin[d] = d == 1 ? 5001.0 : 301.0;
        }
        out->SetSpacing(spacing);
        out->SetOrigin(origin);
        typename TImage::DirectionType direction;
        direction.SetIdentity();
        direction[1][1] = mNorthUp ? -1.0 : 1.0;
        out->SetDirection(direction);
        // Three components for a vector image, no effect on a scalar one. It is done here, ahead
        // of Allocate() in GenerateData, because the buffer's size depends on it.
        setBands(out, 3);
        if (!mProjection.empty())
        {
            itk::EncapsulateMetaData<std::string>(out->GetMetaDataDictionary(), otb::MetaDataKey::ProjectionRefKey,
                                                  mProjection);
        }
    }

    // Fills exactly the region the consumer asked for and then records it. The callback comes
    // last, so a test that reacts to piece n finds it complete and already counted in mPieces.
    void GenerateData() override
    {
        TImage* out = this->GetOutput();
        // The buffer is cut down to the requested region, so it holds one piece and nothing else.
        // EachPieceIsWrittenFromTheInputsBufferInTheUpdatingThread relies on this: the start of
        // the piece is then the start of the image's buffer.
        out->SetBufferedRegion(out->GetRequestedRegion());
        out->Allocate();
        for (itk::ImageRegionIteratorWithIndex<TImage> it(out, out->GetRequestedRegion()); !it.IsAtEnd(); ++it)
        {
            // it.Get() serves as the pattern for the pixel's type and, for vector images, its
            // length; its value is not read.
            it.Set(pixelOf(ValueAt(it.GetIndex()), it.Get()));
        }
        mPieces.push_back(out->GetRequestedRegion());
        if (mOnPiece)
        {
            mOnPiece(mPieces.size());
        }
    }

private:
    RegionType mRegion;
    double mBase = 0;
    double mModulo = 1e9;
    bool mNorthUp = false;
    std::string mProjection;
};

typedef otb::Image<unsigned char, 2> ByteImage;
typedef otb::Image<float, 2> FloatImage;
typedef otb::Image<float, 3> FloatCube;
typedef otb::StreamingRATImageFileWriter<ByteImage> ByteWriter;
typedef otb::StreamingRATImageFileWriter<FloatImage> FloatWriter;
typedef otb::StreamingRATImageFileWriter<FloatCube> CubeWriter;
typedef NMRecordingSource<ByteImage> ByteSource;
typedef NMRecordingSource<FloatImage> FloatSource;

/** A GDAL IO that records, for each write, the thread that calls it and whether the pixels
 *  handed to it are the buffer of \a mImage. */
class NMWriteRecordingIO : public otb::GDALRATImageIO
{
public:
    typedef NMWriteRecordingIO Self;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);

    struct Call
    {
        std::thread::id thread;
        bool fromImageBuffer;
    };

    // Notes the call first and then lets the base class write, so a call is recorded even when the
    // write throws. mImage has to be set beforehand, as it is dereferenced here.
    void Write(const void* buffer) override
    {
        // The image's buffer pointer is fetched anew at each call, because the source allocates
        // again for each piece and an address remembered from an earlier piece could be stale.
        mCalls.push_back({std::this_thread::get_id(), buffer == mImage->GetBufferPointer()});
        otb::GDALRATImageIO::Write(buffer);
    }

    // Not owned: the test keeps the source, and with it this image, alive for as long as the
    // writer may call Write.
    const FloatImage* mImage = nullptr;
    std::vector<Call> mCalls;

protected:
    NMWriteRecordingIO() = default;
};

// Sets the first two dimensions of the size and no more, so it suits two-dimensional images; the
// tests with FloatCube fill in their size themselves. The default modulo of 1e9 lies far above the
// cell counts used here, so values do not repeat unless a test asks for it. Byte images need a
// modulo that keeps the values within 0 to 255, such as 251.
template <class TSource>
typename TSource::Pointer makeSource(unsigned long cols, unsigned long rows, double base = 0, double modulo = 1e9)
{
    typename TSource::Pointer src = TSource::New();
    typename TSource::SizeType size;
    size[0] = cols;
    size[1] = rows;
    src->SetSize(size);
    src->SetBase(base);
    src->SetModulo(modulo);
    return src;
}

/** The values the source produces over its whole grid, row by row. */
template <class TSource>
std::vector<double> expectedValues(TSource* src, unsigned long cols, unsigned long rows)
{
    std::vector<double> values;
    typename TSource::IndexType idx;
    // The loops follow the order in which GDAL and the NetCDF reader deliver a band, rows outside
    // and columns inside, so the result compares directly with the pixels read back. Comparing
    // doubles for equality is sound for float images, as the whole numbers made here stay far
    // below 2^24 and are held exactly.
    for (idx[1] = 0; idx[1] < static_cast<long>(rows); ++idx[1])
    {
        for (idx[0] = 0; idx[0] < static_cast<long>(cols); ++idx[0])
        {
            values.push_back(src->ValueAt(idx));
        }
    }
    return values;
}

/** Counts the events of one kind that an object invokes. */
class EventCounter
{
public:
    // The command keeps the bare address of this counter, and nothing here removes the observer
    // again. The counter must therefore stay where it is and outlive the last event of its kind
    // that the object invokes.
    EventCounter(itk::Object* obj, const itk::EventObject& event)
    {
        mCommand = itk::CStyleCommand::New();
        mCommand->SetClientData(this);
        // The lambda captures nothing, so that it converts to the plain function pointer the
        // command takes; the counter reaches it through the client data instead.
        mCommand->SetCallback([](itk::Object*, const itk::EventObject&, void* self) {
            ++static_cast<EventCounter*>(self)->mCount;
        });
        obj->AddObserver(event, mCommand);
    }
    int mCount = 0;

private:
    itk::CStyleCommand::Pointer mCommand;
};

/** The provenance records among the collected events: (kind, args, attrs). */
struct ProvRecord
{
    itk::NMLogEvent::LogProvNType kind;
    std::vector<std::string> args;
    std::vector<std::string> attrs;
};

// The collector's lists are read at one common index, entry i of each describing the same event.
// Other log messages are skipped and the order of the remaining records is kept, which
// expectFileRecords relies on.
std::vector<ProvRecord> provenance(const nmtest::LogCollector& log)
{
    std::vector<ProvRecord> records;
    for (std::size_t i = 0; i < log.mTypes.size(); ++i)
    {
        if (log.mTypes[i] == itk::NMLogEvent::NM_LOG_PROVN)
        {
            records.push_back({log.mProvTypes[i], log.mArgs[i], log.mAttrs[i]});
        }
    }
    return records;
}

/** The two records that name one written file. */
void expectFileRecords(const std::vector<ProvRecord>& records, std::size_t at, const std::string& file,
                       const std::string& base, const std::string& format)
{
    // Guards the two accesses below. A failed ASSERT leaves this helper but not the test that
    // called it, so the caller carries on with its own checks.
    ASSERT_GE(records.size(), at + 2);
    // The generation record comes first and the entity record second, both under the file's base
    // name. For a second file the pair starts at index 2.
    EXPECT_EQ(records[at].kind, itk::NMLogEvent::NM_PROV_GENERATION);
    EXPECT_EQ(records[at].args, std::vector<std::string>{"img:" + base});
    EXPECT_TRUE(records[at].attrs.empty());
    EXPECT_EQ(records[at + 1].kind, itk::NMLogEvent::NM_PROV_ENTITY);
    EXPECT_EQ(records[at + 1].args, std::vector<std::string>{"img:" + base});
    // The values carry their own quotation marks, so a GeoTIFF gives nm:Format="tif" with the
    // quotes as part of the string. The format is the file's extension, not the name of the GDAL
    // driver.
    EXPECT_EQ(records[at + 1].attrs,
              (std::vector<std::string>{"nm:FileName=\"" + file + "\"", "nm:Format=\"" + format + "\""}));
}

std::string utmWkt()
{
    OGRSpatialReference srs;
    srs.importFromEPSG(32633);
    char* wkt = nullptr;
    srs.exportToWkt(&wkt);
    // The text belongs to GDAL's allocator, so it is copied into a string before CPLFree releases
    // it.
    std::string out(wkt);
    CPLFree(wkt);
    return out;
}

bool fileExists(const std::string& name)
{
    // Asks for existence alone, not for readability; a relative name is looked up in the working
    // directory.
    return access(name.c_str(), F_OK) == 0;
}

/** A writer of \a sources to \a names without overviews, its events collected in \a log. */
FloatWriter::Pointer makeWriter(const std::vector<FloatSource*>& sources, std::vector<std::string> names,
                                nmtest::LogCollector& log)
{
    FloatWriter::Pointer writer = FloatWriter::New();
    // The collector is attached before anything is configured, so warnings given by the setters
    // are caught too, such as the one SetUpdateRegion gives long before Update().
    log.observe(writer);
    for (unsigned int i = 0; i < sources.size(); ++i)
    {
        // The writer takes the output image, and an ITK image refers only weakly to the filter
        // that makes it. The caller has to hold its source pointers until the update is done.
        writer->SetInput(i, sources[i]->GetOutput());
    }
    writer->SetFileNames(std::move(names));
    // Keeps overview levels out of tests that are about something else. A test that wants them
    // must set its resampling type after this call.
    writer->SetResamplingType("NONE");
    return writer;
}

// Shared base of the parameterised fixtures below, so that they all have the test folder behind
// path() and whatever else NMGDALTest sets up.
class StreamingRATImageFileWriterTest : public nmtest::NMGDALTest
{
};

// ------------------------------------------------------------------ exact copies

TEST_F(StreamingRATImageFileWriterTest, CopiesAGeoTIFFWithItsTableExactly)
{
    const std::string in = path("in.tif");
    const std::string out = path("out.tif");
    const double gt[6] = {350000.0, 30.0, 0.0, 5800000.0, 0.0, -30.0};
    {
        // The surrounding block ends the dataset's life before the reader opens the file; GDAL may
        // hold pixels, georeferencing and table back until the dataset is closed.
        nmtest::DatasetPtr ds = nmtest::create(in, "GTiff", 37, 23, 1, GDT_Byte);
        std::vector<double> values(37 * 23);
        for (std::size_t i = 0; i < values.size(); ++i)
        {
            // The three values match the three table rows made below. As 37 leaves a remainder of
            // 1 when divided by 3, the rows start with 0, 1, 2, 0 and so on, and a file whose rows
            // were shifted by one would not compare equal.
            values[i] = static_cast<double>(i % 3);
        }
        nmtest::fill(ds.get(), 1, values);
        ds->SetGeoTransform(const_cast<double*>(gt));
        ds->SetProjection(utmWkt().c_str());
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_Generic);
        rat.CreateColumn("Class", GFT_String, GFU_Generic);
        rat.CreateColumn("Share", GFT_Real, GFU_Generic);
        const char* classes[] = {"water", "forest", "urban"};
        for (int r = 0; r < 3; ++r)
        {
            rat.SetValue(r, 0, r);
            rat.SetValue(r, 1, classes[r]);
            // 0.25, 0.5 and 0.75 have exact binary forms, so the comparison as strings further
            // down is not disturbed by rounding.
            rat.SetValue(r, 2, 0.25 * (r + 1));
        }
        ASSERT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
    }

    typedef otb::ImageFileReader<ByteImage> ReaderType;
    ReaderType::Pointer reader = ReaderType::New();
    // The test keeps its own pointer to the IO object because the table does not travel with the
    // image: it is read from this object after the reader has opened the file, and handed to the
    // writer separately.
    otb::GDALRATImageIO::Pointer readIO = otb::GDALRATImageIO::New();
    reader->SetImageIO(readIO);
    reader->SetFileName(in);
    reader->UpdateOutputInformation();
    // Bands count from 1 as in GDAL, whereas the writer's SetInputRAT below is given 0 for its
    // first input.
    otb::AttributeTable::Pointer table = readIO->ReadRAT(1);
    ASSERT_TRUE(table.IsNotNull());

    ByteWriter::Pointer writer = ByteWriter::New();
    nmtest::LogCollector log;
    log.observe(writer);
    writer->SetInput(reader->GetOutput());
    writer->SetFileNames({out});
    writer->SetInputRAT(table, 0);
    writer->Update();

    // The written file is compared with the input file as GDAL reads it, not with the literals
    // above, so whatever GDAL itself changes when storing a table affects both sides alike.
    nmtest::DatasetPtr src = nmtest::open(in);
    nmtest::DatasetPtr dst = nmtest::open(out);
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(dst->GetRasterXSize(), 37);
    ASSERT_EQ(dst->GetRasterYSize(), 23);
    EXPECT_EQ(dst->GetRasterBand(1)->GetRasterDataType(), GDT_Byte);
    EXPECT_EQ(nmtest::pixels(dst.get(), 1), nmtest::pixels(src.get(), 1));
    double written[6];
    ASSERT_EQ(dst->GetGeoTransform(written), CE_None);
    for (int i = 0; i < 6; ++i)
    {
        // EXPECT_DOUBLE_EQ allows a few units in the last place, unlike the pixels, which have to
        // be identical.
        EXPECT_DOUBLE_EQ(written[i], gt[i]) << "geo-transform entry " << i;
    }
    OGRSpatialReference srcSrs(src->GetProjectionRef());
    OGRSpatialReference dstSrs(dst->GetProjectionRef());
    // Compares the meaning of the two systems, because their WKT texts may differ in wording and
    // still describe the same one.
    EXPECT_TRUE(dstSrs.IsSame(&srcSrs)) << dst->GetProjectionRef();

    const GDALRasterAttributeTable* rat = dst->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    const GDALRasterAttributeTable* srcRat = src->GetRasterBand(1)->GetDefaultRAT();
    // Both counts are asserted before the loops, which use the written table's counts to index the
    // input's table as well.
    ASSERT_EQ(rat->GetColumnCount(), srcRat->GetColumnCount());
    ASSERT_EQ(rat->GetRowCount(), srcRat->GetRowCount());
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        EXPECT_STREQ(rat->GetNameOfCol(c), srcRat->GetNameOfCol(c));
        EXPECT_EQ(rat->GetTypeOfCol(c), srcRat->GetTypeOfCol(c));
        for (int r = 0; r < rat->GetRowCount(); ++r)
        {
            EXPECT_STREQ(rat->GetValueAsString(r, c), srcRat->GetValueAsString(r, c)) << "row " << r;
        }
    }

    const std::vector<ProvRecord> records = provenance(log);
    ASSERT_EQ(records.size(), 2u);
    expectFileRecords(records, 0, out, "out.tif", "tif");
}

TEST_F(StreamingRATImageFileWriterTest, WritesNetCDFTargetsInPieces)
{
    const std::string out = path("lu.nc");
    // 700 x 600 floats take 1,680,000 bytes, more than the budget of 1 MB set below, so the image
    // cannot pass in one piece.
    FloatSource::Pointer src = makeSource<FloatSource>(700, 600);
    src->SetNorthUp(true);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {out}, log);
    writer->SetStreamingSize(1);
    writer->Update();
    EXPECT_GT(src->mPieces.size(), 1u);

    otb::NetCDFIO::Pointer io = otb::NetCDFIO::New();
    ASSERT_TRUE(io->CanReadFile(out.c_str()));
    io->SetFileName(out.c_str());
    io->ReadImageInformation();
    ASSERT_EQ(io->GetNumberOfDimensions(), 2u);
    ASSERT_EQ(io->GetDimensions(0), 700u);
    ASSERT_EQ(io->GetDimensions(1), 600u);
    for (unsigned int d = 0; d < 2; ++d)
    {
        // The flipped y axis of the source comes back as a negative spacing with an unchanged
        // origin: the file states the direction of its rows in the sign of the step.
        EXPECT_DOUBLE_EQ(io->GetSpacing(d), d == 0 ? 2.0 : -2.0);
        EXPECT_DOUBLE_EQ(io->GetOrigin(d), d == 0 ? 301.0 : 5001.0);
    }
    itk::ImageIORegion whole = nmtest::region(0, 0, 700, 600);
    std::vector<float> values(700 * 600);
    io->SetIORegion(whole);
    io->Read(values.data());
    const std::vector<double> expected = expectedValues(src.GetPointer(), 700, 600);
    // One comparison covers the order of the pieces too: a piece stored at the wrong offset would
    // move its values away from their linear index.
    EXPECT_EQ(std::vector<double>(values.begin(), values.end()), expected);

    const std::vector<ProvRecord> records = provenance(log);
    ASSERT_EQ(records.size(), 2u);
    expectFileRecords(records, 0, out, "lu.nc", "nc");
}

TEST_F(StreamingRATImageFileWriterTest, WritesThreeDimensionalImagesToNetCDF)
{
    const std::string out = path("cube.nc");
    typedef NMRecordingSource<FloatCube> CubeSource;
    // Built by hand, as makeSource leaves the third extent unset.
    CubeSource::Pointer src = CubeSource::New();
    CubeSource::SizeType size = {{20, 15, 4}};
    src->SetSize(size);
    src->SetNorthUp(true);
    CubeWriter::Pointer writer = CubeWriter::New();
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({out});
    writer->SetResamplingType("NONE");
    writer->Update();

    otb::NetCDFIO::Pointer io = otb::NetCDFIO::New();
    ASSERT_TRUE(io->CanReadFile(out.c_str()));
    io->SetFileName(out.c_str());
    io->ReadImageInformation();
    ASSERT_EQ(io->GetNumberOfDimensions(), 3u);
    ASSERT_EQ(io->GetDimensions(2), 4u);
    // The region has to be given its three dimensions explicitly, and the buffer below must hold
    // 20 * 15 * 4 = 1200 values to take all of it.
    itk::ImageIORegion whole(3);
    for (unsigned int d = 0; d < 3; ++d)
    {
        whole.SetSize(d, size[d]);
        whole.SetIndex(d, 0);
    }
    std::vector<float> values(20 * 15 * 4);
    io->SetIORegion(whole);
    io->Read(values.data());
    CubeSource::IndexType idx;
    std::size_t i = 0;
    for (idx[2] = 0; idx[2] < 4; ++idx[2])
    {
        for (idx[1] = 0; idx[1] < 15; ++idx[1])
        {
            // i runs in step with the three indices, x fastest and layers slowest: index (3, 2, 1)
            // is value 3 + 2 * 20 + 1 * 300 = 343. Layers stored in another order would fail at
            // once.
            for (idx[0] = 0; idx[0] < 20; ++idx[0], ++i)
            {
                // ASSERT stops at the first wrong pixel rather than reporting each of the 1200.
                ASSERT_EQ(values[i], src->ValueAt(idx)) << "pixel " << i;
            }
        }
    }
}

TEST_F(StreamingRATImageFileWriterTest, ThreeDimensionalImagesAreNotCutToTheirFirstLayerInGeoTIFF)
{
    typedef NMRecordingSource<FloatCube> CubeSource;
    CubeSource::Pointer src = CubeSource::New();
    CubeSource::SizeType size = {{20, 15, 4}};
    src->SetSize(size);
    CubeWriter::Pointer writer = CubeWriter::New();
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({path("cube.tif")});
    try
    {
        writer->Update();
        // Reached when Update() returns normally. FAIL leaves the test by a return, not by an
        // exception, so the handler below does not see it.
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_NE(std::string(e.GetDescription())
                      .find("would keep only the first of 4 layers of the 3-dimensional image, as GDAL's formats "
                            "hold two dimensions; write it to a NetCDF file (.nc) instead."),
                  std::string::npos)
            << e.GetDescription();
    }
    // The refusal has to come before the source is asked for pixels and before a file is created,
    // so nothing half written is left behind.
    EXPECT_TRUE(src->mPieces.empty());
    EXPECT_FALSE(fileExists(path("cube.tif")));

    // a single layer loses nothing
    CubeSource::Pointer layer = CubeSource::New();
    // The same size with its layer count reduced from 4 to 1: the refusal depends on layers that
    // would be lost, not on the image type having three dimensions.
    size[2] = 1;
    layer->SetSize(size);
    CubeWriter::Pointer layerWriter = CubeWriter::New();
    layerWriter->SetInput(layer->GetOutput());
    layerWriter->SetFileNames({path("layer.tif")});
    layerWriter->Update();
    nmtest::DatasetPtr ds = nmtest::open(path("layer.tif"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(ds->GetRasterXSize(), 20);
    EXPECT_EQ(ds->GetRasterYSize(), 15);
}

// ------------------------------------------------------------------ nodata

typedef otb::Image<short, 2> ShortImage;

/** An Int16 DEM as the field's tools make it: an ASCII grid with a nodata value, translated to
 *  GeoTIFF by gdal_translate. */
std::string demFromGdalTranslate(const std::string& folder)
{
    const std::string asc = folder + "/dem_src.asc";
    // The stream is a temporary that closes at the end of this statement, so the text is on disk
    // before gdal_translate starts. The grid holds two nodata cells and two real zeros, which a
    // writer taking 0 for nodata would confuse.
    std::ofstream(asc) << "ncols 4\nnrows 3\nxllcorner 500000\nyllcorner 4000000\ncellsize 30\n"
                          "NODATA_value -32768\n1 2 3 -32768\n0 0 5 6\n-32768 8 9 10\n";
    const std::string tif = folder + "/dem.tif";
    // Needs gdal_translate on the search path; the quotes let the folder's name contain spaces.
    // EXPECT is used because ASSERT would need a function that returns nothing.
    EXPECT_EQ(std::system(("gdal_translate -q -ot Int16 '" + asc + "' '" + tif + "'").c_str()), 0);
    return tif;
}

// The parameter pairs the output file's name with the GDAL driver expected to have written it.
class StreamingRATImageFileWriterNodata : public StreamingRATImageFileWriterTest,
                                          public ::testing::WithParamInterface<std::pair<const char*, const char*>>
{
};

// A copy that lost the flag would hand -32768 to the next tool as an elevation.
TEST_P(StreamingRATImageFileWriterNodata, ReaderToWriterKeepsTheBandsNodataValue)
{
    const std::string in = demFromGdalTranslate(path(""));
    const std::string out = path(GetParam().first);
    typedef otb::ImageFileReader<ShortImage> ReaderType;
    ReaderType::Pointer reader = ReaderType::New();
    reader->SetImageIO(otb::GDALRATImageIO::New());
    reader->SetFileName(in);
    otb::StreamingRATImageFileWriter<ShortImage>::Pointer writer = otb::StreamingRATImageFileWriter<ShortImage>::New();
    writer->SetInput(reader->GetOutput());
    writer->SetFileNames({out});
    writer->Update();

    nmtest::DatasetPtr src = nmtest::open(in);
    nmtest::DatasetPtr dst = nmtest::open(out);
    ASSERT_NE(dst, nullptr);
    // Makes sure the extension really picked the format under test, since otherwise the nodata
    // check could pass for the wrong driver.
    EXPECT_STREQ(dst->GetDriver()->GetDescription(), GetParam().second);
    // Starts as FALSE, so the test fails if GetNoDataValue does not report a value.
    // BandsWithoutNodataGetNone starts from TRUE for the opposite reason.
    int has = FALSE;
    const double nodata = dst->GetRasterBand(1)->GetNoDataValue(&has);
    EXPECT_TRUE(has);
    EXPECT_EQ(nodata, -32768.0);
    // The nodata cells are compared as ordinary pixels as well: the flag must be carried over
    // without the values beneath it changing.
    EXPECT_EQ(nmtest::pixels(dst.get(), 1), nmtest::pixels(src.get(), 1));
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamingRATImageFileWriterNodata,
                         ::testing::Values(std::make_pair("out.tif", "GTiff"), std::make_pair("out.img", "HFA")),
                         [](const ::testing::TestParamInfo<std::pair<const char*, const char*>>& info) {
                             // The name becomes part of the test's name, where googletest accepts
                             // letters, digits and underscores; the file names with their dots
                             // would not do.
                             return std::string(info.param.second);
                         });

TEST_F(StreamingRATImageFileWriterTest, BandsWithoutNodataGetNone)
{
    FloatSource::Pointer src = makeSource<FloatSource>(40, 30);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("plain.tif")}, log);
    writer->Update();
    nmtest::DatasetPtr ds = nmtest::open(path("plain.tif"));
    // Starts as TRUE, so that the band has to deny a nodata value actively for the test to pass.
    int has = TRUE;
    ds->GetRasterBand(1)->GetNoDataValue(&has);
    EXPECT_FALSE(has);
}

// ------------------------------------------------------------------ streaming

struct StreamingCase
{
    // Matched with regard to case: the lower-case forms "tiled" and "stripped" count as unknown
    // names.
    const char* method;
    // The streaming budget in units of 1024 * 1024 bytes. NO_STREAMING yields one piece whatever
    // stands here.
    int megabytes;
    // Whether the pieces span all columns. It is compared for equality, so false means that no
    // piece may be as wide as the image.
    bool fullWidthPieces;
    bool onePiece;
    bool warned = false; // a method of none of the three names streams in tiles, with a warning
};

class StreamingRATImageFileWriterPieces : public StreamingRATImageFileWriterTest,
                                          public ::testing::WithParamInterface<StreamingCase>
{
};

TEST_P(StreamingRATImageFileWriterPieces, PiecesStayWithinTheBudgetAndCoverTheImageOnce)
{
    const StreamingCase c = GetParam();
    const unsigned long cols = 1000;
    const unsigned long rows = 800;
    // 1000 x 800 floats take 3,200,000 bytes: well within 512 MB, but a little over three times 1
    // MB.
    FloatSource::Pointer src = makeSource<FloatSource>(cols, rows);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("big.tif")}, log);
    writer->SetStreamingMethod(c.method);
    writer->SetStreamingSize(c.megabytes);
    writer->Update();
    // Checked in both directions: an unknown name must give the warning and a known one must not.
    EXPECT_EQ(log.has("Unknown streaming method '" + std::string(c.method) + "'", itk::NMLogEvent::NM_LOG_WARN),
              c.warned);

    if (c.onePiece)
    {
        ASSERT_EQ(src->mPieces.size(), 1u);
    }
    else
    {
        // 3,200,000 bytes divided by 1,048,576 is about 3.05, so fewer than four pieces could not
        // keep to a budget of 1 MB.
        EXPECT_GE(src->mPieces.size(), 4u);
    }
    // One counter per pixel, raised for each piece that contains it.
    std::vector<int> covered(cols * rows, 0);
    for (const FloatSource::RegionType& piece : src->mPieces)
    {
        if (!c.onePiece)
        {
            // the piece in the pipeline, which is written from there; a piece is one of the
            // file's 368 x 368 tiles at the least
            EXPECT_LE(piece.GetNumberOfPixels() * sizeof(float),
                      std::max(c.megabytes * 1024ul * 1024ul, 368ul * 368ul * sizeof(float)));
        }
        // With 1 MB even STRIPPED gives no full-width pieces: one row of 368-pixel tiles takes
        // 1000 * 368 * 4 = 1,472,000 bytes, over the budget, so the row itself is divided.
        EXPECT_EQ(piece.GetSize(0) == cols, c.fullWidthPieces) << piece;
        for (long y = piece.GetIndex(1); y < piece.GetIndex(1) + static_cast<long>(piece.GetSize(1)); ++y)
        {
            for (long x = piece.GetIndex(0); x < piece.GetIndex(0) + static_cast<long>(piece.GetSize(0)); ++x)
            {
                ++covered[y * cols + x];
            }
        }
    }
    // Counting the ones finds gaps and overlaps together, as a pixel left out has 0 and a pixel
    // pulled twice has 2.
    EXPECT_EQ(std::count(covered.begin(), covered.end(), 1), static_cast<long>(covered.size()));

    nmtest::DatasetPtr ds = nmtest::open(path("big.tif"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), expectedValues(src.GetPointer(), cols, rows));
}

// Covers a budget larger than the image, one smaller than it for both streaming methods,
// NO_STREAMING with a budget it must disregard, and two names in the wrong case that fall back to
// tiles.
INSTANTIATE_TEST_SUITE_P(
    Methods, StreamingRATImageFileWriterPieces,
    ::testing::Values(StreamingCase{"STRIPPED", 512, true, true}, StreamingCase{"STRIPPED", 1, false, false},
                      StreamingCase{"TILED", 1, false, false}, StreamingCase{"NO_STREAMING", 1, true, true},
                      StreamingCase{"tiled", 1, false, false, true}, StreamingCase{"stripped", 1, false, false, true}));

/** Band 1 of \a file and each of its overview levels, as (columns, rows, pixels). */
struct NMLevel
{
    int cols;
    int rows;
    std::vector<double> values;
    // Exact comparison of size and values without a tolerance: overview levels have to agree to
    // the last bit.
    bool operator==(const NMLevel& o) const { return cols == o.cols && rows == o.rows && values == o.values; }
};

// Element 0 is the image itself and element i the overview i - 1, so the length is the number of
// levels plus one. A file that cannot be opened fails the test and yields an empty list, which
// makes the callers' size checks fail as well.
std::vector<NMLevel> levels(const std::string& file)
{
    std::vector<NMLevel> out;
    nmtest::DatasetPtr ds = nmtest::open(file);
    EXPECT_NE(ds, nullptr) << file;
    if (ds == nullptr)
    {
        return out;
    }
    GDALRasterBand* band = ds->GetRasterBand(1);
    // Starts at -1 to take the full-resolution band in the same loop as its overviews.
    for (int i = -1; i < band->GetOverviewCount(); ++i)
    {
        GDALRasterBand* level = i < 0 ? band : band->GetOverview(i);
        NMLevel l{level->GetXSize(), level->GetYSize(), {}};
        // Widened before multiplying, so that the product is not computed in int.
        l.values.resize(static_cast<std::size_t>(l.cols) * l.rows);
        // Window and buffer have the same size, so GDAL copies the level as stored and does not
        // resample it; the two zeros at the end ask for tightly packed values.
        EXPECT_EQ(level->RasterIO(GF_Read, 0, 0, l.cols, l.rows, l.values.data(), l.cols, l.rows, GDT_Float64, 0, 0),
                  CE_None);
        out.push_back(std::move(l));
    }
    return out;
}

// Opening at the end makes the first position the file's size. -1 stands for a file that could not
// be opened, which keeps it apart from an empty one.
long long fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : -1;
}

/** How \a file's band 1 is stored: its blocks and compression. */
std::string layout(const std::string& file)
{
    // The result is one string, such as "64 x 64 none", so two files compare in a single check and
    // a mismatch can be read directly from the failure message.
    nmtest::DatasetPtr ds = nmtest::open(file);
    if (ds == nullptr)
    {
        return "missing";
    }
    int bx = 0;
    int by = 0;
    ds->GetRasterBand(1)->GetBlockSize(&bx, &by);
    const char* compression = ds->GetMetadataItem("COMPRESSION", "IMAGE_STRUCTURE");
    return std::to_string(bx) + " x " + std::to_string(by) + " " + (compression != nullptr ? compression : "none");
}

struct SplitCase
{
    // Passed on to SetStreamingMethod for the file written in pieces; the reference file is made
    // with NO_STREAMING.
    const char* method;
    int megabytes;
    /** Whether the pieces are expected to be whole rows of the file's tiles, else runs of whole
     *  tiles along a row. */
    bool alongTileRows;
    const char* extension;
    /** The side of the file's blocks. */
    unsigned long tileSide;
};

// googletest finds this function by argument-dependent lookup and uses it to name the case in its
// output instead of dumping the struct's bytes.
void PrintTo(const SplitCase& c, std::ostream* os)
{
    *os << c.method << " " << c.megabytes << " MB ." << c.extension;
}

class StreamingRATImageFileWriterSplit : public StreamingRATImageFileWriterTest,
                                         public ::testing::WithParamInterface<SplitCase>
{
};

// Writes the same image twice, once whole as the reference and once in pieces, and requires equal
// layout, pixels and overview levels. On the way it checks that no piece cuts a block of the file,
// which is what lets the two files match in size.
TEST_P(StreamingRATImageFileWriterSplit, SplitWritesGiveTheSamePixelsAndLevelsAsOnePiece)
{
    const SplitCase c = GetParam();
    // 12 MB of float32, in GeoTIFF tiles of 368 x 368 more than one 4 MB piece of whole tile
    // rows; a budget that holds a row of blocks twice but not a 4 MB piece still writes whole
    // rows of them (an Imagine file's rows of 64 x 64 blocks take 384 KB)
    const unsigned long cols = 1500;
    const unsigned long rows = 2000;
    const unsigned long tileSide = c.tileSide;
    const std::string onePath = path(std::string("one.") + c.extension);
    const std::string splitPath = path(std::string("split.") + c.extension);

    // The modulo makes the values wrap inside the image: they start at 3 and are back at 0 after
    // 1,000,000 of the 3,000,000 cells. The second source gets the same arguments and so the same
    // pixels.
    FloatSource::Pointer whole = makeSource<FloatSource>(cols, rows, 3, 1000003);
    nmtest::LogCollector log;
    FloatWriter::Pointer one = makeWriter({whole.GetPointer()}, {onePath}, log);
    one->SetResamplingType("NEAREST");
    one->SetStreamingMethod("NO_STREAMING");
    one->Update();
    // Without this the reference might itself have been written in pieces, and the comparison
    // would prove nothing.
    ASSERT_EQ(whole->mPieces.size(), 1u);

    FloatSource::Pointer split = makeSource<FloatSource>(cols, rows, 3, 1000003);
    FloatWriter::Pointer pieces = makeWriter({split.GetPointer()}, {splitPath}, log);
    pieces->SetResamplingType("NEAREST");
    pieces->SetStreamingMethod(c.method);
    pieces->SetStreamingSize(c.megabytes);
    pieces->Update();
    ASSERT_GT(split->mPieces.size(), 1u);
    bool alongTileRows = true;
    for (const FloatSource::RegionType& piece : split->mPieces)
    {
        // no piece cuts a tile: every tile is written once
        for (unsigned int d = 0; d < 2; ++d)
        {
            const unsigned long extent = d == 0 ? cols : rows;
            EXPECT_EQ(piece.GetIndex(d) % tileSide, 0u) << piece;
            // A piece may end inside a block where the image ends and nowhere else. In x, 1500 = 4
            // * 368 + 28, so the last tile column has 28 pixels; in y, 2000 = 5 * 368 + 160.
            EXPECT_TRUE(piece.GetSize(d) % tileSide == 0 || piece.GetIndex(d) + piece.GetSize(d) == extent) << piece;
        }
        // Stays true if all the pieces are as wide as the image, so a single narrower piece makes
        // it false.
        alongTileRows = alongTileRows && piece.GetSize(0) == cols;
    }
    EXPECT_EQ(alongTileRows, c.alongTileRows);
    // tiles written again would be appended to the file
    EXPECT_LE(fileBytes(splitPath), fileBytes(onePath) * 3 / 2);

    EXPECT_EQ(layout(splitPath), layout(onePath));
    const std::vector<NMLevel> expected = levels(onePath);
    ASSERT_EQ(expected.size(), 3u); // the image and its levels 1:2 and 1:4
    // Ties the reference to the source, so that the two files cannot agree merely by being wrong
    // in the same way.
    EXPECT_EQ(expected[0].values, expectedValues(whole.GetPointer(), cols, rows));
    const std::vector<NMLevel> written = levels(splitPath);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // The result of == is checked rather than the levels themselves, since a mismatch would
        // otherwise try to print millions of values.
        EXPECT_TRUE(written[i] == expected[i]) << "level " << i;
    }
}

// A row of 368-pixel tiles takes 1500 * 368 * 4 = 2,208,000 bytes. 5 MB holds it twice, so whole
// rows are written; 1 MB does not hold it once, so the rows are divided. With 64-pixel blocks a
// row takes 384,000 bytes and whole rows fit even into 1 MB.
INSTANTIATE_TEST_SUITE_P(Methods, StreamingRATImageFileWriterSplit,
                         ::testing::Values(SplitCase{"STRIPPED", 5, true, "tif", 368},
                                           SplitCase{"STRIPPED", 1, false, "tif", 368},
                                           SplitCase{"TILED", 1, false, "tif", 368},
                                           SplitCase{"STRIPPED", 1, true, "img", 64}));

class StreamingRATImageFileWriterPyramid : public StreamingRATImageFileWriterTest,
                                           public ::testing::WithParamInterface<const char*>
{
};

// GDAL's own BuildOverviews serves as the reference: the levels the writer produces must have the
// same sizes and the same values, whichever resampling method is used.
TEST_P(StreamingRATImageFileWriterPyramid, LevelsEqualThoseGDALBuildsOfTheSameFileOnOneThread)
{
    const char* method = GetParam();
    // values repeat every 251 cells so that the modal and averaged levels see ties and runs
    FloatSource::Pointer src = makeSource<FloatSource>(1100, 1030, 0, 251);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("pyramid.tif")}, log);
    writer->SetResamplingType(method);
    writer->Update();

    FloatSource::Pointer plain = makeSource<FloatSource>(1100, 1030, 0, 251);
    // makeWriter leaves the resampling at NONE, so this file has no levels until GDAL adds them
    // below.
    makeWriter({plain.GetPointer()}, {path("gdal.tif")}, log)->Update();
    {
        // Declared before the dataset, so it is destroyed after it and the setting holds until the
        // levels are stored. The last argument makes it override a value that is already set.
        CPLConfigOptionSetter oneThread("GDAL_NUM_THREADS", "1", false);
        nmtest::DatasetPtr ds = nmtest::open(path("gdal.tif"), true);
        ASSERT_NE(ds, nullptr);
        int factors[] = {2, 4};
        // A band count of 0 with a null list means all bands of the file.
        ASSERT_EQ(ds->BuildOverviews(method, 2, factors, 0, nullptr, GDALDummyProgress, nullptr, nullptr), CE_None);
    }

    const std::vector<NMLevel> expected = levels(path("gdal.tif"));
    const std::vector<NMLevel> written = levels(path("pyramid.tif"));
    ASSERT_EQ(written.size(), 3u);
    ASSERT_EQ(expected.size(), 3u);
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // Sizes are compared before the values, as they show rounding differences at once: 1030
        // rows do not divide evenly by 4.
        EXPECT_EQ(written[i].cols, expected[i].cols) << "level " << i;
        EXPECT_EQ(written[i].rows, expected[i].rows) << "level " << i;
        EXPECT_TRUE(written[i].values == expected[i].values) << "level " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Resampling, StreamingRATImageFileWriterPyramid,
                         ::testing::Values("NEAREST", "GAUSS", "CUBIC", "AVERAGE", "MODE"));

// Fills a file with a marker value, updates a part of it and checks each pixel: new values inside
// the region, the marker outside.
TEST_F(StreamingRATImageFileWriterTest, UpdateRegionChangesOnlyThatRegionOfTheExistingFile)
{
    const std::string file = path("upd.tif");
    {
        nmtest::DatasetPtr ds = nmtest::create(file, "GTiff", 30, 30, 1, GDT_Float32);
        // -1 cannot come from the source, whose values start at 7, so each pixel tells whether it
        // was written again.
        nmtest::fill(ds.get(), 1, std::vector<double>(900, -1.0));
    }
    FloatSource::Pointer src = makeSource<FloatSource>(30, 30, 7);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {file}, log);
    writer->SetUpdateMode(true);
    // Must precede SetUpdateRegion, which checks its region against this one when it is called.
    writer->SetForcedLargestPossibleRegion(nmtest::region(0, 0, 30, 30));
    // Columns and rows 10 to 29: the region touches the lower right corner of the grid exactly and
    // still counts as fitting.
    writer->SetUpdateRegion(nmtest::region(10, 10, 20, 20));
    EXPECT_FALSE(log.has("does not fit", itk::NMLogEvent::NM_LOG_WARN));
    writer->Update();

    for (const FloatSource::RegionType& piece : src->mPieces)
    {
        // The pipeline, too, should work on nothing outside the update region, not merely the file
        // be left alone there.
        EXPECT_GE(piece.GetIndex(0), 10);
        EXPECT_GE(piece.GetIndex(1), 10);
    }
    nmtest::DatasetPtr ds = nmtest::open(file);
    ASSERT_EQ(ds->GetRasterXSize(), 30);
    const std::vector<double> values = nmtest::pixels(ds.get(), 1);
    const std::vector<double> expected = expectedValues(src.GetPointer(), 30, 30);
    for (int y = 0; y < 30; ++y)
    {
        for (int x = 0; x < 30; ++x)
        {
            // At x = 12, y = 11 the source's value 7 + 12 + 330 = 349 is expected; at x = 9 in the
            // same row it is still -1.
            const double want = (x >= 10 && y >= 10) ? expected[y * 30 + x] : -1.0;
            ASSERT_EQ(values[y * 30 + x], want) << "at " << x << ", " << y;
        }
    }
}

struct UpdateRegionCase
{
    // Signed, so that a region starting left of the image can be expressed.
    long x, y;
    unsigned long w, h;
    bool accepted;
};

class StreamingRATImageFileWriterUpdateRegion : public StreamingRATImageFileWriterTest,
                                                public ::testing::WithParamInterface<UpdateRegionCase>
{
};

TEST_P(StreamingRATImageFileWriterUpdateRegion, RegionsOutsideTheForcedRegionAreRefused)
{
    const UpdateRegionCase c = GetParam();
    FloatSource::Pointer src = makeSource<FloatSource>(30, 30);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("r.tif")}, log);
    writer->SetForcedLargestPossibleRegion(nmtest::region(0, 0, 30, 30));
    writer->SetUpdateRegion(nmtest::region(c.x, c.y, c.w, c.h));
    // Asked before Update(), as the check belongs to the setter. An accepted region must leave no
    // such warning.
    EXPECT_EQ(log.has("The provided update region does not fit into the configured 'forced largest "
                      "possible region'!",
                      itk::NMLogEvent::NM_LOG_WARN),
              !c.accepted);
    writer->Update();
    ASSERT_EQ(src->mPieces.size(), 1u);
    // a refused region leaves the whole image to be written
    EXPECT_EQ(src->mPieces[0].GetNumberOfPixels(), c.accepted ? c.w * c.h : 900u);
}

// The cases sit on the border: 10 + 20 = 30 just fits, 10 + 21 = 31 is one column too far, 31 rows
// are one too many, and -1 starts one column too early.
INSTANTIATE_TEST_SUITE_P(Regions, StreamingRATImageFileWriterUpdateRegion,
                         ::testing::Values(UpdateRegionCase{10, 10, 20, 20, true}, UpdateRegionCase{10, 10, 21, 20, false},
                                           UpdateRegionCase{0, 0, 30, 31, false}, UpdateRegionCase{-1, 0, 5, 5, false}));

class StreamingRATImageFileWriterOverviews : public StreamingRATImageFileWriterTest,
                                             public ::testing::WithParamInterface<std::pair<const char*, int>>
{
};

TEST_P(StreamingRATImageFileWriterOverviews, LevelsAreBuiltWhenAsked)
{
    ByteSource::Pointer src = makeSource<ByteSource>(600, 520, 0, 251);
    ByteWriter::Pointer writer = ByteWriter::New();
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({path("ovv.tif")});
    writer->SetResamplingType(GetParam().first);
    writer->Update();
    nmtest::DatasetPtr ds = nmtest::open(path("ovv.tif"));
    ASSERT_NE(ds, nullptr);
    // The parameter holds the number of levels expected, not counting the image: one for 600 x 520
    // pixels with a resampling method, none with NONE. The larger images of the pyramid tests get
    // two.
    EXPECT_EQ(ds->GetRasterBand(1)->GetOverviewCount(), GetParam().second);
}

INSTANTIATE_TEST_SUITE_P(Resampling, StreamingRATImageFileWriterOverviews,
                         ::testing::Values(std::make_pair("NEAREST", 1), std::make_pair("AVERAGE", 1),
                                           std::make_pair("NONE", 0)));

TEST_F(StreamingRATImageFileWriterTest, VectorImagesWriteOneBandPerComponent)
{
    typedef otb::VectorImage<unsigned char, 2> VectorImage;
    typedef NMRecordingSource<VectorImage> VectorSource;
    // A modulo of 200 leaves room for the band offset: the largest value is 199 + 2 = 201, which
    // still fits into an unsigned char.
    VectorSource::Pointer src = makeSource<VectorSource>(60, 45, 0, 200);
    otb::StreamingRATImageFileWriter<VectorImage>::Pointer writer = otb::StreamingRATImageFileWriter<VectorImage>::New();
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({path("rgb.tif")});
    writer->SetWriteGeomFile(true);
    writer->Update();

    nmtest::DatasetPtr ds = nmtest::open(path("rgb.tif"));
    ASSERT_NE(ds, nullptr);
    ASSERT_EQ(ds->GetRasterCount(), 3);
    const std::vector<double> base = expectedValues(src.GetPointer(), 60, 45);
    for (int b = 1; b <= 3; ++b)
    {
        std::vector<double> want(base);
        for (double& v : want)
        {
            // Band b holds the scalar value plus b - 1, because the components count from 0 in
            // pixelOf and the bands from 1 in GDAL.
            v += b - 1;
        }
        EXPECT_EQ(nmtest::pixels(ds.get(), b), want) << "band " << b;
    }
    // The geometry file replaces the image's extension instead of being appended to it.
    EXPECT_TRUE(fileExists(path("rgb.geom")));
}

// ------------------------------------------------------------------ several inputs

TEST_F(StreamingRATImageFileWriterTest, SeveralInputsFromIndependentBranchesWriteSeveralFiles)
{
    // The bases 0 and 5000 keep the two images apart, so files written from the wrong input would
    // not compare equal.
    FloatSource::Pointer first = makeSource<FloatSource>(700, 600, 0);
    FloatSource::Pointer second = makeSource<FloatSource>(700, 600, 5000);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer =
        makeWriter({first.GetPointer(), second.GetPointer()}, {path("a.tif"), path("b.img")}, log);
    // One input takes 1,680,000 bytes and would fit into 2 MB alone; together they take 3,360,000.
    // Expecting more than one piece below means that the budget has to serve both inputs.
    writer->SetStreamingSize(2);
    writer->Update();

    EXPECT_GT(first->mPieces.size(), 1u);
    // Both inputs are pulled with the same regions in the same order, though their files have
    // different formats and block sizes.
    EXPECT_EQ(second->mPieces, first->mPieces);
    nmtest::DatasetPtr a = nmtest::open(path("a.tif"));
    nmtest::DatasetPtr b = nmtest::open(path("b.img"));
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(nmtest::pixels(a.get(), 1), expectedValues(first.GetPointer(), 700, 600));
    EXPECT_EQ(nmtest::pixels(b.get(), 1), expectedValues(second.GetPointer(), 700, 600));

    const std::vector<ProvRecord> records = provenance(log);
    // Two records per file, in the order of the inputs.
    ASSERT_EQ(records.size(), 4u);
    expectFileRecords(records, 0, path("a.tif"), "a.tif", "tif");
    expectFileRecords(records, 2, path("b.img"), "b.img", "img");
}

// the writer copies no pixels and starts no thread: each piece goes to the file from the
// input's own buffer, in the thread that updates the pipeline
TEST_F(StreamingRATImageFileWriterTest, EachPieceIsWrittenFromTheInputsBufferInTheUpdatingThread)
{
    FloatSource::Pointer src = makeSource<FloatSource>(1000, 800);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("direct.tif")}, log);
    NMWriteRecordingIO::Pointer io = NMWriteRecordingIO::New();
    // Set before Update(), as the recording IO compares each buffer with this image's.
    io->mImage = src->GetOutput();
    writer->SetImageIO(io);
    writer->SetStreamingSize(1);
    writer->Update();

    EXPECT_GE(io->mCalls.size(), 4u);
    // One write for one generated piece: pieces are neither split up nor gathered before they
    // reach the IO.
    EXPECT_EQ(io->mCalls.size(), src->mPieces.size());
    for (std::size_t i = 0; i < io->mCalls.size(); ++i)
    {
        EXPECT_EQ(io->mCalls[i].thread, std::this_thread::get_id()) << "piece " << i;
        EXPECT_TRUE(io->mCalls[i].fromImageBuffer) << "piece " << i;
    }
    nmtest::DatasetPtr ds = nmtest::open(path("direct.tif"));
    ASSERT_NE(ds, nullptr);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), expectedValues(src.GetPointer(), 1000, 800));
}

TEST_F(StreamingRATImageFileWriterTest, ImagesHeldWholeInMemoryAreCutToEachPiece)
{
    FloatSource::Pointer first = makeSource<FloatSource>(700, 600, 0);
    FloatSource::Pointer second = makeSource<FloatSource>(700, 600, 3000);
    // Run without a writer, the source fills its whole extent in one go.
    second->Update();
    FloatImage::Pointer inMemory = second->GetOutput();
    // After this the image has no source to ask for a piece and keeps its full buffer, so the
    // writer has to cut the pieces out itself. The smart pointer taken above keeps the image
    // alive, since the source gets a fresh output in its place.
    inMemory->DisconnectPipeline();
    FloatWriter::Pointer writer = FloatWriter::New();
    writer->SetInput(0, first->GetOutput());
    writer->SetInput(1, inMemory);
    writer->SetFileNames({path("m0.tif"), path("m1.tif")});
    writer->SetStreamingSize(2);
    writer->SetResamplingType("NONE");
    writer->Update();

    EXPECT_GT(first->mPieces.size(), 1u);
    nmtest::DatasetPtr ds = nmtest::open(path("m1.tif"));
    ASSERT_NE(ds, nullptr);
    // The source no longer owns that image but can still give the expected values, which ValueAt
    // computes from the size and base.
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), expectedValues(second.GetPointer(), 700, 600));
}

TEST_F(StreamingRATImageFileWriterTest, UnwrittenInputsAreStillPulledButNotRecorded)
{
    FloatSource::Pointer first = makeSource<FloatSource>(50, 40);
    FloatSource::Pointer second = makeSource<FloatSource>(50, 40, 1);
    nmtest::LogCollector log;
    // DO_NOT_WRITE stands in the place of a file name and keeps the list as long as the inputs, so
    // the second input still takes part in the update.
    FloatWriter::Pointer writer = makeWriter({first.GetPointer(), second.GetPointer()}, {path("only.tif"), "DO_NOT_WRITE"}, log);
    writer->Update();

    EXPECT_TRUE(fileExists(path("only.tif")));
    EXPECT_FALSE(fileExists("DO_NOT_WRITE"));
    // The skipped input went through the same regions, so side effects of its branch of the
    // pipeline still take place.
    EXPECT_EQ(second->mPieces, first->mPieces);
    const std::vector<ProvRecord> records = provenance(log);
    ASSERT_EQ(records.size(), 2u);
    expectFileRecords(records, 0, path("only.tif"), "only.tif", "tif");
}

TEST_F(StreamingRATImageFileWriterTest, InputsBeyondTheFileNamesAreIgnoredWithAWarning)
{
    FloatSource::Pointer first = makeSource<FloatSource>(50, 40);
    FloatSource::Pointer second = makeSource<FloatSource>(50, 40, 1);
    nmtest::LogCollector log;
    // Here the second name is absent altogether, in contrast to DO_NOT_WRITE, and the second input
    // is then not pulled at all.
    FloatWriter::Pointer writer = makeWriter({first.GetPointer(), second.GetPointer()}, {path("one.tif")}, log);
    writer->Update();

    EXPECT_TRUE(log.has("Only 1 of 2 images are going to written! Provide a filename for  each input image "
                        "to write all inputs!",
                        itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_EQ(writer->GetNumberOfOutputs(), 1u);
    EXPECT_TRUE(second->mPieces.empty());
    EXPECT_EQ(provenance(log).size(), 2u);
}

TEST_F(StreamingRATImageFileWriterTest, InputsOfAnotherExtentAreRefused)
{
    FloatSource::Pointer first = makeSource<FloatSource>(50, 40);
    FloatSource::Pointer second = makeSource<FloatSource>(60, 40);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer =
        makeWriter({first.GetPointer(), second.GetPointer()}, {path("x.tif"), path("y.tif")}, log);
    try
    {
        writer->Update();
        FAIL() << "inputs of different size were written together";
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_NE(std::string(e.GetDescription()).find("Input 1 has another extent than input 0"), std::string::npos)
            << e.GetDescription();
    }
    // The extents are compared before the first piece is requested, so the mismatch costs no
    // computation.
    EXPECT_TRUE(first->mPieces.empty());
}

TEST_F(StreamingRATImageFileWriterTest, EmptyInputSlotsAreRefusedBeforeAnyFileIsMade)
{
    FloatSource::Pointer first = makeSource<FloatSource>(50, 40);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer =
        makeWriter({first.GetPointer()}, {path("e0.tif"), path("e1.tif"), path("e2.tif")}, log);
    // Fills slot 2 and skips slot 1, while three names are given. The gap in the middle must be
    // found although the first and last inputs are valid.
    writer->SetInput(2, first->GetOutput());
    try
    {
        writer->Update();
        FAIL() << "an empty input slot was accepted";
    }
    catch (const itk::ExceptionObject& e)
    {
        EXPECT_NE(std::string(e.GetDescription()).find("Input 1 is not set or is not an image of the writer's type"),
                  std::string::npos)
            << e.GetDescription();
    }
    EXPECT_FALSE(fileExists(path("e0.tif")));
    EXPECT_TRUE(first->mPieces.empty());
}

// ------------------------------------------------------------------ runs without pixels

TEST_F(StreamingRATImageFileWriterTest, StreamingOnlyRunsPullThePipelineAndWriteNothing)
{
    FloatSource::Pointer src = makeSource<FloatSource>(1000, 800);
    nmtest::LogCollector log;
    // No file names are needed as long as the image is not written; with writing switched on, an
    // empty list is one of the failures tested further down.
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {}, log);
    writer->SetWriteImage(false);
    writer->SetStreamingSize(1);
    for (int run = 1; run <= 2; ++run)
    {
        // Marks the source as changed, so that the second update has something new to pull.
        src->Modified();
        writer->Update();
        // The list keeps growing over both runs, hence at least 4 pieces after the first and 8
        // after the second.
        EXPECT_GE(src->mPieces.size(), 4u * run) << "run " << run;
    }
    EXPECT_TRUE(provenance(log).empty());
}

TEST_F(StreamingRATImageFileWriterTest, WithoutPixelsOnlyTheTableIsWritten)
{
    const std::string file = path("tab.img");
    {
        nmtest::DatasetPtr ds = nmtest::create(file, "HFA", 40, 30, 1, GDT_Byte);
        // The existing pixels are all 2, while the source would give 0 to 250. The check below for
        // 1200 times 2 shows that no pixel was replaced.
        nmtest::fill(ds.get(), 1, std::vector<double>(1200, 2.0));
    }
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    table->AddColumn("Code", otb::AttributeTable::ATTYPE_INT);
    table->AddRows(3);
    for (long long r = 0; r < 3; ++r)
    {
        table->SetValue(0, r, 10 * r);
    }
    ByteSource::Pointer src = makeSource<ByteSource>(40, 30, 0, 251);
    ByteWriter::Pointer writer = ByteWriter::New();
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({file});
    writer->SetInputRAT(table, 0);
    writer->SetWriteImage(false);
    writer->Update();

    // The pipeline still runs once although its pixels go nowhere.
    EXPECT_EQ(src->mPieces.size(), 1u);
    nmtest::DatasetPtr ds = nmtest::open(file);
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), std::vector<double>(1200, 2.0));
    const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    // At least three rows, not exactly three, since the format may keep a longer table than it was
    // given.
    ASSERT_GE(rat->GetRowCount(), 3);
    int code = -1;
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        // Looks the column up by name, because the stored table may hold further columns or
        // another order. The initial -1 remains if there is none, which the ASSERT below catches
        // before it is used as an index.
        code = std::string(rat->GetNameOfCol(c)) == "Code" ? c : code;
    }
    ASSERT_GE(code, 0);
    // Row 2 was given 10 * 2 = 20.
    EXPECT_EQ(rat->GetValueAsInt(2, code), 20);
    EXPECT_EQ(ds->GetRasterBand(1)->GetOverviewCount(), 0);
}

// ------------------------------------------------------------------ failures and abort

struct FailureCase
{
    // The list may be empty, which is a case of its own.
    std::vector<std::string> names;
    const char* message;
};

class StreamingRATImageFileWriterFailures : public StreamingRATImageFileWriterTest,
                                            public ::testing::WithParamInterface<FailureCase>
{
};

TEST_P(StreamingRATImageFileWriterFailures, FailWithTheToolkitsMessageAndRunAgainAfterwards)
{
    FloatSource::Pointer src = makeSource<FloatSource>(40, 30);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, GetParam().names, log);
    try
    {
        writer->Update();
        FAIL() << "no exception";
    }
    catch (const itk::ExceptionObject& e)
    {
        const std::string desc = e.GetDescription();
        // rfind with position 0 can match at the very start alone, so this is a test for a prefix.
        // After the bracket ITK puts the object's address, which differs from run to run; the next
        // check therefore resumes at the closing bracket.
        EXPECT_EQ(desc.rfind("itk::ERROR: StreamingRATImageFileWriter(", 0), 0u) << desc;
        EXPECT_NE(desc.find(std::string("): ") + GetParam().message), std::string::npos) << desc;
    }
    // A target that cannot be written is found before the pipeline computes anything, and no
    // record claims a file.
    EXPECT_TRUE(src->mPieces.empty());
    EXPECT_TRUE(provenance(log).empty());

    // the updating mark was given back, so the corrected writer runs
    writer->SetFileNames({path("fine.tif")});
    writer->Update();
    EXPECT_EQ(src->mPieces.size(), 1u);
    EXPECT_TRUE(fileExists(path("fine.tif")));
}

// The messages are compared as parts of the description, so a text may stop early, as at the
// opening bracket of the format list; the .vrt case spells that list out. The last case has a
// valid extension but a folder that does not exist, so it fails when the file is created.
INSTANTIATE_TEST_SUITE_P(
    Names, StreamingRATImageFileWriterFailures,
    ::testing::Values(
        FailureCase{{},
                    "No filename provided! Please specify a filename for each input image you want to write! Abort."},
        FailureCase{{"/tmp/x.kea"},
                    "GDAL cannot write the specified file '/tmp/x.kea!Make sure you've got write access to the "
                    "specified location and have installed any potentially required GDAL plugins, e.g.  KEA! "
                    "Reason: the GDAL driver KEA that its extension names is not installed."},
        FailureCase{{"/tmp/noextension"},
                    "GDAL cannot write the specified file '/tmp/noextension!Make sure you've got write access to the "
                    "specified location and have installed any potentially required GDAL plugins, e.g.  KEA! "
                    "Reason: its extension names no GDAL format that is written here ("},
        FailureCase{{"/tmp/mosaic.vrt"},
                    "GDAL cannot write the specified file '/tmp/mosaic.vrt!Make sure you've got write access to the "
                    "specified location and have installed any potentially required GDAL plugins, e.g.  KEA! "
                    "Reason: its extension names no GDAL format that is written here (hdr, img, jpeg, jpg, lbl, "
                    "ntf, pix, png, tif, tiff; NetCDF: nc)."},
        FailureCase{{"/no/such/folder/x.nc"}, "Failed to create image file '/no/such/folder/x.nc'!"}));

class StreamingRATImageFileWriterFullDisk : public StreamingRATImageFileWriterTest,
                                           public ::testing::WithParamInterface<int>
{
};

TEST_P(StreamingRATImageFileWriterFullDisk, FailsTheUpdate)
{
    // in one piece nothing is read back that could fail later; in several, the blocks of
    // earlier pieces are stored while later ones are written
    FloatSource::Pointer src = makeSource<FloatSource>(1000, 800);
    nmtest::LogCollector log;
    FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {path("full.tif")}, log);
    // 512 MB lets the image pass as one piece, 1 MB divides it; the two are the suite's
    // parameters.
    writer->SetStreamingSize(GetParam());
    {
        // 64 KB against 3,200,000 bytes of pixels: the limit is hit well before the file is
        // complete. The block around it lifts the limit again before the checks that follow.
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        try
        {
            writer->Update();
            // Unlike FAIL this does not leave the test, so the check on the records below runs in
            // either case.
            ADD_FAILURE() << "writing beyond the disk's space succeeded";
        }
        catch (const itk::ExceptionObject& e)
        {
            EXPECT_NE(std::string(e.GetDescription()).find("Failed writing"), std::string::npos)
                << e.GetDescription();
        }
    }
    EXPECT_TRUE(provenance(log).empty());
}

INSTANTIATE_TEST_SUITE_P(Pieces, StreamingRATImageFileWriterFullDisk, ::testing::Values(512, 1));

struct FillingCase
{
    // Used as the test's name, because the extension alone occurs twice in the list of cases.
    const char* label;
    const char* extension;
    const char* resampling;
};

class StreamingRATImageFileWriterFilling : public StreamingRATImageFileWriterTest,
                                           public ::testing::WithParamInterface<FillingCase>
{
protected:
    /** Writes the source's 1000 x 800 pixels to \a name, the file allowed to grow to \a limit
     *  bytes (0: no limit); the failure's description, or "" when the update succeeded. */
    std::string write(const std::string& name, rlim_t limit)
    {
        // Starts from nothing each time, so blocks or levels of an earlier run cannot make an
        // incomplete file look whole.
        std::remove(name.c_str());
        FloatSource::Pointer src = makeSource<FloatSource>(1000, 800, 7, 1000003);
        nmtest::LogCollector log;
        FloatWriter::Pointer writer = makeWriter({src.GetPointer()}, {name}, log);
        writer->SetResamplingType(GetParam().resampling);
        // Held by a pointer so that it can stay unset when there is no limit. It is declared after
        // the writer and so is destroyed before it, which lifts the limit on each way out of the
        // function.
        std::unique_ptr<nmtest::FileSizeLimit> full;
        if (limit > 0)
        {
            full = std::make_unique<nmtest::FileSizeLimit>(limit);
            EXPECT_TRUE(full->isSet());
        }
        try
        {
            writer->Update();
        }
        catch (const itk::ExceptionObject& e)
        {
            // ITK's exceptions alone are turned into a result; one of another type would leave
            // this function and fail the test.
            return e.GetDescription();
        }
        return std::string();
    }

    /** The image and its overview levels as they are read back. */
    std::vector<NMLevel> content(const std::string& name)
    {
        // NetCDF files are read by variable below; the other formats carry their levels as GDAL
        // overviews.
        if (GetParam().extension != std::string("nc"))
        {
            return levels(name);
        }
        std::vector<NMLevel> out;
        // The image is a variable named after the file, and its first level lies in a group of its
        // own. Reading stops at the first one missing, so the list's length tells how many there
        // are.
        for (const std::string& variable : {std::string("fill"), std::string("/OVERVIEWS_fill/fill_ovv_1")})
        {
            // A missing level variable is normal for the NONE cases, so GDAL's error message about
            // it is silenced.
            CPLErrorHandlerPusher quiet(CPLQuietErrorHandler);
            nmtest::DatasetPtr ds = nmtest::open("NETCDF:\"" + name + "\":" + variable);
            if (ds == nullptr)
            {
                break;
            }
            NMLevel l{ds->GetRasterXSize(), ds->GetRasterYSize(), nmtest::pixels(ds.get(), 1)};
            out.push_back(std::move(l));
        }
        return out;
    }
};

// Wherever the disk runs full, the update fails naming the file or the file is whole, its
// levels included; never is a file with pixels or levels missing reported as written (an
// Imagine file lost its last blocks without a word, a NetCDF file that could no longer be
// opened took no pixels, and levels that could not be stored were a warning).
TEST_P(StreamingRATImageFileWriterFilling, FailsNamingTheFileOrWritesItWhole)
{
    const std::string name = path(std::string("fill.") + GetParam().extension);
    // The run without a limit supplies both the content to compare with and the size from which
    // the limits are derived.
    ASSERT_EQ(write(name, 0), "");
    const std::vector<NMLevel> whole = content(name);
    ASSERT_EQ(whole.size(), GetParam().resampling == std::string("NONE") ? 1u : 2u);
    const long long bytes = fileBytes(name);
    int failures = 0;
    // The steps lie closer together towards the end, where little is missing and a loss is the
    // easiest to overlook.
    for (int permille : {1, 50, 200, 400, 600, 800, 850, 900, 920, 940, 950, 960, 970, 980, 990, 995, 999})
    {
        // For a file of 3,200,000 bytes, 995 permille gives 3,184,000 and 1 permille gives 3,200,
        // which is raised to 4096.
        const rlim_t limit = static_cast<rlim_t>(std::max(4096LL, bytes * permille / 1000));
        const std::string error = write(name, limit);
        if (!error.empty())
        {
            ++failures;
            EXPECT_NE(error.find(name), std::string::npos) << permille << ": " << error;
            continue;
        }
        const std::vector<NMLevel> written = content(name);
        EXPECT_TRUE(written == whole) << "reported as written within " << limit << " of " << bytes << " bytes";
    }
    // Had no limit caused a failure, the loop would have compared nothing but complete files and
    // shown nothing about a full disk.
    EXPECT_GT(failures, 0);
}

INSTANTIATE_TEST_SUITE_P(Formats, StreamingRATImageFileWriterFilling,
                         ::testing::Values(FillingCase{"tif", "tif", "NONE"}, FillingCase{"tifLevels", "tif", "NEAREST"},
                                           FillingCase{"img", "img", "NONE"}, FillingCase{"imgLevels", "img", "NEAREST"},
                                           FillingCase{"nc", "nc", "NONE"},
                                           FillingCase{"ncLevels", "nc", "NEAREST"}),
                         [](const ::testing::TestParamInfo<FillingCase>& info) { return std::string(info.param.label); });

// An abort during piece 3 stops the loop before the next piece, quietly: the table and the
// levels are still written, the end event and the records follow, the progress stays below 1.
TEST_F(StreamingRATImageFileWriterTest, AbortStopsQuietlyBeforeTheNextPieceAndStillWritesTableAndLevels)
{
    FloatSource::Pointer src = makeSource<FloatSource>(1000, 800);
    FloatWriter::Pointer writer = FloatWriter::New();
    nmtest::LogCollector log;
    log.observe(writer);
    EventCounter aborts(writer, itk::AbortEvent());
    EventCounter ends(writer, itk::EndEvent());
    // Runs inside the source while the writer is still waiting for piece 3, so the flag is raised
    // before that piece is written.
    src->mOnPiece = [&](std::size_t n) {
        if (n == 3)
        {
            writer->AbortGenerateDataOn();
        }
    };
    otb::RAMTable::Pointer table = otb::RAMTable::New();
    table->AddColumn("Code", otb::AttributeTable::ATTYPE_INT);
    table->AddRows(3);
    for (long long r = 0; r < 3; ++r)
    {
        table->SetValue(0, r, 10 * r);
    }
    writer->SetInput(src->GetOutput());
    writer->SetFileNames({path("abort.tif")});
    writer->SetInputRAT(table, 0);
    writer->SetResamplingType("NEAREST");
    writer->SetStreamingSize(1);
    EXPECT_NO_THROW(writer->Update());
    EXPECT_EQ(src->mPieces.size(), 3u);
    // No abort event is expected although the abort was requested; the end event is sent as in a
    // complete run.
    EXPECT_EQ(aborts.mCount, 0);
    EXPECT_EQ(ends.mCount, 1);
    EXPECT_LT(writer->GetProgress(), 1.0f);
    expectFileRecords(provenance(log), 0, path("abort.tif"), "abort.tif", "tif");
    {
        nmtest::DatasetPtr ds = nmtest::open(path("abort.tif"));
        ASSERT_NE(ds, nullptr);
        EXPECT_GT(ds->GetRasterBand(1)->GetOverviewCount(), 0);
        const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        ASSERT_GE(rat->GetRowCount(), 3);
        // the pieces before the abort hold the source's rows
        const std::vector<double> written = nmtest::pixels(ds.get(), 1);
        const std::vector<double> expected = expectedValues(src.GetPointer(), 1000, 800);
        // The count is applied to whole image rows, not to the piece's own shape. If the first
        // piece is a tile of 368 x 368 = 135,424 pixels, the comparison reaches into row 135,
        // still within the first row of tiles, which three pieces of 368, 368 and 264 columns fill
        // completely.
        const std::size_t piece0 = src->mPieces[0].GetNumberOfPixels();
        ASSERT_GT(piece0, 0u);
        EXPECT_TRUE(std::equal(expected.begin(), expected.begin() + static_cast<long>(piece0), written.begin()));
    }

    // a retry runs the whole write again
    src->mOnPiece = nullptr;
    // Emptied so that the count below belongs to the retry alone.
    src->mPieces.clear();
    writer->Update();
    EXPECT_GE(src->mPieces.size(), 4u);
    EXPECT_FLOAT_EQ(writer->GetProgress(), 1.0f);
    // The counter and the log were not reset: two end events and four records are the sums of both
    // runs.
    EXPECT_EQ(ends.mCount, 2);
    EXPECT_EQ(provenance(log).size(), 4u);
    nmtest::DatasetPtr ds = nmtest::open(path("abort.tif"));
    EXPECT_EQ(nmtest::pixels(ds.get(), 1), expectedValues(src.GetPointer(), 1000, 800));
}

} // namespace
