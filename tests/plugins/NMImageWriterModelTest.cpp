/*
 * Runs small models in which sources feed an image writer, then reopens the written files and
 * compares pixels, georeferencing, attribute tables, overviews and provenance records with what
 * was expected. A test adds its sources under names, adds the writer with those names as inputs,
 * sets the writer's properties and then calls run(), which returns the errors of the run. Results
 * are read back through GDAL or the NetCDF reader instead of being asked from the writer. The
 * parameterised fixtures derive from the common one and repeat a test for streaming methods,
 * refused choices, overview resampling and failed writes.
 */
#include <string>
#include <vector>

#include <QFile>

#include <gtest/gtest.h>

#include "otbNetCDFIO.h"

#include "NMPluginTestSupport.h"
#include "NMTestSourceProcess.h"

namespace
{
using nmplugintest::firstClass;
using nmplugintest::firstPixel;
using nmplugintest::makeGeoTIFF;
using nmplugintest::NMWriterModelTest;

class NMImageWriterModel : public NMWriterModelTest
{
protected:
    // The name given here is the one a writer's input list and the table specifications refer to,
    // so it has to be unique within a model.
    NMTestSourceProcess* addReader(const QString& name, const std::string& file)
    {
        auto* reader = new NMTestSourceProcess();
        reader->mFileName = QString::fromStdString(file);
        return addProcess(name, reader);
    }

    // The entries of values belong to the iteration steps: with {"1", "2", "3"} the first pixel is
    // 10000, 20000 and 30000 in steps 1 to 3, which tells the steps apart in the output files.
    NMTestSourceProcess* addPattern(const QString& name, unsigned int width, unsigned int height,
                                    const QStringList& values = {"1"})
    {
        auto* source = new NMTestSourceProcess(width, height);
        source->mValues = values;
        return addProcess(name, source);
    }

    // A file counts as present when GDAL can open it as a dataset, so a file that is on disk but
    // unreadable as a raster gives false.
    static bool exists(const std::string& file)
    {
        return nmtest::open(file) != nullptr;
    }
};

TEST_F(NMImageWriterModel, CopiesAGeoTIFFExactly)
{
    // Width and height differ, so an exchange of the two cannot pass the size checks below.
    const std::vector<double> values = makeGeoTIFF(path("in.tif"), 37, 23, "water");
    addReader(QStringLiteral("src"), path("in.tif"));
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")})->setFileNames({qpath("out.tif")});
    // Comparing the joined messages with an empty string, instead of testing the list for
    // emptiness, makes a failure print what went wrong in the run.
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    nmtest::DatasetPtr src = nmtest::open(path("in.tif"));
    nmtest::DatasetPtr dst = nmtest::open(path("out.tif"));
    ASSERT_NE(dst, nullptr);
    ASSERT_EQ(dst->GetRasterXSize(), 37);
    ASSERT_EQ(dst->GetRasterYSize(), 23);
    // The writer's pixel type is left at its default here, which is float.
    EXPECT_EQ(dst->GetRasterBand(1)->GetRasterDataType(), GDT_Float32);
    EXPECT_EQ(nmtest::pixels(dst.get(), 1), values);
    double gt[6];
    ASSERT_EQ(dst->GetGeoTransform(gt), CE_None);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_DOUBLE_EQ(gt[i], nmplugintest::geoTransform[i]) << "geo-transform entry " << i;
    }
    // The two references are compared by meaning, because equal coordinate systems can have
    // differing WKT texts.
    OGRSpatialReference srcSrs(src->GetProjectionRef());
    OGRSpatialReference dstSrs(dst->GetProjectionRef());
    EXPECT_TRUE(dstSrs.IsSame(&srcSrs)) << dst->GetProjectionRef();

    // GDAL's bands own these tables, so src and dst must stay open until the loops below are done.
    const GDALRasterAttributeTable* rat = dst->GetRasterBand(1)->GetDefaultRAT();
    const GDALRasterAttributeTable* srcRat = src->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    ASSERT_EQ(rat->GetRowCount(), srcRat->GetRowCount());
    ASSERT_EQ(rat->GetColumnCount(), srcRat->GetColumnCount());
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        EXPECT_STREQ(rat->GetNameOfCol(c), srcRat->GetNameOfCol(c));
        EXPECT_EQ(rat->GetTypeOfCol(c), srcRat->GetTypeOfCol(c));
        for (int r = 0; r < rat->GetRowCount(); ++r)
        {
            // Reading the cells as text lets one comparison serve integer, real and string columns
            // alike.
            EXPECT_STREQ(rat->GetValueAsString(r, c), srcRat->GetValueAsString(r, c)) << "row " << r << " col " << c;
        }
    }
}

TEST_F(NMImageWriterModel, CopiesAGeoTIFFIntoANetCDFVariable)
{
    const std::vector<double> values = makeGeoTIFF(path("in.tif"), 37, 23, "water");
    addReader(QStringLiteral("src"), path("in.tif"));
    // The part after the colon names the variable within the NetCDF file; the reader below is
    // given the same combined form.
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")})->setFileNames({qpath("out.nc:lu")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const std::string spec = path("out.nc:lu");
    otb::NetCDFIO::Pointer io = otb::NetCDFIO::New();
    ASSERT_TRUE(io->CanReadFile(spec.c_str()));
    io->SetFileName(spec.c_str());
    io->ReadImageInformation();
    ASSERT_EQ(io->GetDimensions(0), 37u);
    ASSERT_EQ(io->GetDimensions(1), 23u);
    EXPECT_DOUBLE_EQ(io->GetSpacing(0), 30.0);
    EXPECT_DOUBLE_EQ(io->GetSpacing(1), -30.0);
    // Read() fills a raw buffer, so element type and count must fit the stored variable: 37 * 23 =
    // 851 floats. The region has to be set before the call, as it says what to read.
    std::vector<float> written(37 * 23);
    io->SetIORegion(nmtest::region(0, 0, 37, 23));
    io->Read(written.data());
    EXPECT_EQ(std::vector<double>(written.begin(), written.end()), values);
}

TEST_F(NMImageWriterModel, FileNameExpressionWritesOneFilePerStep)
{
    root->setNumIterations(3);
    addPattern(QStringLiteral("src"), 8, 6, {"1", "2", "3"});
    // The expression yields the root's iteration step, so the three steps write step_1.tif,
    // step_2.tif and step_3.tif instead of overwriting one file.
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")})
        ->setFileNames({qpath("step_$[root]$.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    for (int step = 1; step <= 3; ++step)
    {
        EXPECT_EQ(firstPixel(path("step_" + std::to_string(step) + ".tif")), step * 10000.0);
    }
    const QStringList generated = imageRecords(QStringLiteral("wasGeneratedBy("));
    // One generation record per step is expected, in step order: generated[0] belongs to
    // step_1.tif.
    ASSERT_EQ(generated.size(), 3) << generated.join(QLatin1Char('\n')).toStdString();
    for (int step = 1; step <= 3; ++step)
    {
        EXPECT_TRUE(generated[step - 1].contains(QStringLiteral("img:step_%1.tif").arg(step)))
            << generated[step - 1].toStdString();
    }
}

// One streaming method with the shape of pieces and the warning it should lead to.
struct PieceCase
{
    // Becomes part of the test's name, so it must be unique in the list and consist of letters,
    // digits or underscores.
    const char* label;
    const char* method;
    // Whether the pieces should span the whole image width. It is false even for STRIPPED, because
    // a full-width row of the file's tiles exceeds the budget.
    bool fullRows;
    bool warned; // the method is none of the listed ones: the image is written in tiles
};

class NMImageWriterPieces : public NMImageWriterModel, public ::testing::WithParamInterface<PieceCase>
{
};

TEST_P(NMImageWriterPieces, SmallBudgetWritesTheImageInPieces)
{
    const PieceCase& c = GetParam();
    const unsigned int width = 900;
    const unsigned int height = 700;
    NMTestSourceProcess* src = addPattern(QStringLiteral("src"), width, height);
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("big.tif")});
    // The budget is 1 MB, while the image needs 900 * 700 * 4 = 2520000 bytes, so it cannot go
    // through in one piece.
    w->setStreamingSize(1);
    w->setStreamingMethodType(QString::fromLatin1(c.method));
    w->setPyramidResamplingType(QStringLiteral("NONE"));
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    QStringList log;
    for (const QList<QVariant>& args : logSpy)
    {
        log << args.at(0).toString();
    }
    // The text has to match the writer's message word for word, including the method name as it
    // was entered.
    const QString warning = QStringLiteral("Unknown streaming method '%1' (one of: STRIPPED, TILED, NO_STREAMING): "
                                           "the image is written in tiles (TILED)!")
                                .arg(QString::fromLatin1(c.method));
    // The comparison works both ways: a listed method must not cause the warning, and an unlisted
    // one must.
    EXPECT_EQ(log.join(QLatin1Char('\n')).contains(warning), c.warned) << log.join(QLatin1Char('\n')).toStdString();

    const std::vector<NMTestImage::RegionType> pieces = src->pieces();
    // Two pieces of the largest size allowed below, 524288 pixels, could already hold the image's
    // 630000 pixels; asking for more than two demands a finer division.
    ASSERT_GT(pieces.size(), 2u);
    unsigned long long pixels = 0;
    for (const NMTestImage::RegionType& piece : pieces)
    {
        // 1 MB of float pixels, with the rounding of the strip or tile grid
        EXPECT_LE(piece.GetNumberOfPixels(), 2u * 262144u);
        EXPECT_EQ(piece.GetSize(0) == width, c.fullRows);
        // a row of the file's 368 x 368 tiles takes 1.3 MB: the pieces are runs of whole tiles
        for (unsigned int d = 0; d < 2; ++d)
        {
            const unsigned int extent = d == 0 ? width : height;
            EXPECT_EQ(piece.GetIndex(d) % 368, 0) << piece;
            // Tiles at the right and lower edge are cut off: the last column starts at 736 and is
            // 164 wide, the last row starts at 368 and is 332 high. Both end at the image extent
            // instead of on a multiple of 368.
            EXPECT_TRUE(piece.GetSize(d) % 368 == 0 || piece.GetIndex(d) + piece.GetSize(d) == extent) << piece;
        }
        pixels += piece.GetNumberOfPixels();
    }
    // The sum exceeds 630000 when pieces overlap and falls short when a part is never requested.
    EXPECT_EQ(pixels, static_cast<unsigned long long>(width) * height);

    nmtest::DatasetPtr ds = nmtest::open(path("big.tif"));
    ASSERT_NE(ds, nullptr);
    const std::vector<double> values = nmtest::pixels(ds.get(), 1);
    // The steps 97 and 89 share no factor with the tile size 368, so the samples fall on changing
    // positions within the tiles without comparing all pixels.
    for (unsigned int y = 0; y < height; y += 97)
    {
        for (unsigned int x = 0; x < width; x += 89)
        {
            ASSERT_EQ(values[y * width + x], NMTestPatternSource::ValueAt(1, width, x, y)) << x << ", " << y;
        }
    }
}

// A property, a value outside its enumeration and the message the run must report for it.
struct ChoiceCase
{
    const char* property;
    const char* value;
    const char* error;
};

class NMImageWriterChoices : public NMImageWriterModel, public ::testing::WithParamInterface<ChoiceCase>
{
};

// a misspelt choice once ran with the writer's default
TEST_P(NMImageWriterChoices, ValueOutsideItsEnumerationFailsTheStepAndWritesNothing)
{
    const ChoiceCase& c = GetParam();
    addPattern(QStringLiteral("src"), 30, 20);
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("out.tif")});
    // setProperty() returns true for a declared property that takes the value, so this catches a
    // wrong property name in the case list. The bad value is accepted here and refused during the
    // run.
    ASSERT_TRUE(w->setProperty(c.property, QString::fromLatin1(c.value)));
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String(c.error))) << errors.toStdString();
    EXPECT_EQ(nmtest::open(path("out.tif")), nullptr);
}

// The tests are named after the property, so a second case for the same property would need
// another naming scheme to stay unique.
INSTANTIATE_TEST_SUITE_P(
    Values, NMImageWriterChoices,
    ::testing::Values(ChoiceCase{"PyramidResamplingType", "min",
                                 "Invalid value 'min' for 'PyramidResamplingType'! It is one of: NONE, NEAREST, "
                                 "BILINEAR, CUBIC, CUBICSPLINE, LANCZOS, AVERAGE, RMS, AVERAGE_MAGPHASE, AVERAGE_MP, "
                                 "GAUSS, MODE."}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.property); });

// Method names are matched with regard to case: "tiled" is treated as unknown just as "STRIPED"
// is, and both still write the image in tiles.
INSTANTIATE_TEST_SUITE_P(Methods, NMImageWriterPieces,
                         ::testing::Values(PieceCase{"stripped", "STRIPPED", false, false},
                                           PieceCase{"tiled", "TILED", false, false},
                                           PieceCase{"lowerCaseTiled", "tiled", false, true},
                                           PieceCase{"misspelt", "STRIPED", false, true}),
                         [](const ::testing::TestParamInfo<PieceCase>& info) { return std::string(info.param.label); });

TEST_F(NMImageWriterModel, UpdateRegionChangesOnlyThatRegionOfTheFile)
{
    {
        // The inner block closes the dataset, which flushes it to disk before the writer opens the
        // same file. The value -1 marks pixels the writer has not touched.
        nmtest::DatasetPtr ds = nmtest::create(path("upd.tif"), "GTiff", 30, 30, 1, GDT_Float32);
        nmtest::fill(ds.get(), 1, std::vector<double>(900, -1.0));
    }
    addPattern(QStringLiteral("src"), 30, 30);
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("upd.tif")});
    w->setUpdateMode(true);
    w->setForcedLargestPossibleRegion({0, 0, 30, 30, 0, 0});
    // Two-dimensional regions hold the start followed by the size: start (10, 5) and size 20 x 15
    // cover columns 10 to 29 and rows 5 to 19.
    w->setUpdateRegion({10, 5, 20, 15, 0, 0});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    nmtest::DatasetPtr ds = nmtest::open(path("upd.tif"));
    const std::vector<double> values = nmtest::pixels(ds.get(), 1);
    for (unsigned int y = 0; y < 30; ++y)
    {
        for (unsigned int x = 0; x < 30; ++x)
        {
            // No upper limit for x is needed, since 10 + 20 = 30 is the image width.
            const bool inside = x >= 10 && y >= 5 && y < 20;
            ASSERT_EQ(values[y * 30 + x], inside ? NMTestPatternSource::ValueAt(1, 30, x, y) : -1.0) << x << ", " << y;
        }
    }
}

struct OverviewCase
{
    const char* resampling;
    bool overviews;
};

class NMImageWriterOverviews : public NMImageWriterModel, public ::testing::WithParamInterface<OverviewCase>
{
};

TEST_P(NMImageWriterOverviews, OverviewsAreBuiltWhenAsked)
{
    addPattern(QStringLiteral("src"), 1000, 1000);
    NMStreamingImageFileWriterWrapper* w = addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")});
    w->setFileNames({qpath("ovv.tif")});
    w->setPyramidResamplingType(QString::fromLatin1(GetParam().resampling));
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    nmtest::DatasetPtr ds = nmtest::open(path("ovv.tif"));
    ASSERT_NE(ds, nullptr);
    // Just the presence of overviews is compared, not how many levels there are.
    EXPECT_EQ(ds->GetRasterBand(1)->GetOverviewCount() > 0, GetParam().overviews);
}

// Unlike the streaming method, the resampling name is taken in any of these spellings: "none" and
// "Lanczos" work despite their case, and "near" works although the enumeration lists NEAREST.
INSTANTIATE_TEST_SUITE_P(Resampling, NMImageWriterOverviews,
                         ::testing::Values(OverviewCase{"NONE", false}, OverviewCase{"none", false},
                                           OverviewCase{"AVERAGE", true}, OverviewCase{"nearest", true},
                                           OverviewCase{"BILINEAR", true}, OverviewCase{"Lanczos", true},
                                           OverviewCase{"near", true}),
                         [](const ::testing::TestParamInfo<OverviewCase>& info) {
                             return std::string(info.param.resampling);
                         });

TEST_F(NMImageWriterModel, SeveralInputsWriteSeveralFilesWithTheirTablesInOneUpdate)
{
    // The class names differ so that a table ending up in the wrong file shows.
    makeGeoTIFF(path("a.tif"), 12, 9, "lake");
    makeGeoTIFF(path("b.tif"), 12, 9, "sea");
    addReader(QStringLiteral("srcA"), path("a.tif"));
    addReader(QStringLiteral("srcB"), path("b.tif"));
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("srcA"), QStringLiteral("srcB")})
        ->setFileNames({qpath("outA.tif"), qpath("outB.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    EXPECT_EQ(firstClass(path("outA.tif")), "lake");
    EXPECT_EQ(firstClass(path("outB.tif")), "sea");

    const QStringList entities = imageRecords(QStringLiteral("entity("));
    ASSERT_EQ(entities.size(), 2) << entities.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(entities[0].contains(QStringLiteral("img:outA.tif")));
    EXPECT_TRUE(entities[1].contains(QStringLiteral("img:outB.tif")));
}

TEST_F(NMImageWriterModel, TableSpecificationsGiveTheTablesByInput)
{
    makeGeoTIFF(path("a.tif"), 12, 9, "lake");
    makeGeoTIFF(path("b.tif"), 12, 9, "sea");
    addReader(QStringLiteral("srcA"), path("a.tif"));
    addReader(QStringLiteral("srcB"), path("b.tif"));
    NMStreamingImageFileWriterWrapper* w =
        addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("srcA"), QStringLiteral("srcB")});
    w->setFileNames({qpath("outA.tif"), qpath("outB.tif")});
    // Specifications go by input position. The first names no component, so outA.tif gets no
    // table; the second gives outB.tif the table of srcA although its pixels come from srcB.
    w->setInputTables({QStringLiteral("nobody"), QStringLiteral("srcA")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    EXPECT_EQ(firstClass(path("outA.tif")), "");
    EXPECT_EQ(firstClass(path("outB.tif")), "lake");
}

TEST_F(NMImageWriterModel, ProvenanceNamesOnlyTheFilesWritten)
{
    makeGeoTIFF(path("a.tif"), 12, 9, "lake");
    addReader(QStringLiteral("srcA"), path("a.tif"));
    addPattern(QStringLiteral("srcB"), 12, 9);
    // The name DO_NOT_WRITE leaves the second input unwritten, and the provenance must then hold
    // neither an entity nor a generation record for it.
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("srcA"), QStringLiteral("srcB")})
        ->setFileNames({qpath("outA.tif"), QStringLiteral("DO_NOT_WRITE")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    EXPECT_TRUE(exists(path("outA.tif")));
    const QStringList entities = imageRecords(QStringLiteral("entity("));
    ASSERT_EQ(entities.size(), 1) << entities.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(entities[0].contains(QStringLiteral("img:outA.tif")));
    EXPECT_TRUE(entities[0].contains(QStringLiteral("nm:FileName=\"%1\"").arg(qpath("outA.tif"))));
    EXPECT_EQ(imageRecords(QStringLiteral("wasGeneratedBy(")).size(), 1);
}

TEST_F(NMImageWriterModel, NameEvaluatingToAnErrorStopsTheRunAndKeepsThePreviousFile)
{
    root->setNumIterations(2);
    addPattern(QStringLiteral("src"), 8, 6, {"1", "2"});
    // With one input the names are used step by step: step 1 writes s1.tif, and step 2 reaches an
    // expression that refers to no existing component.
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")})
        ->setFileNames({qpath("s1.tif"), QStringLiteral("$[Nobody:Names:1]$")});
    ::testing::internal::CaptureStderr();
    const QStringList errors = run();
    ::testing::internal::GetCapturedStderr();
    ASSERT_FALSE(errors.isEmpty());
    EXPECT_TRUE(errors.join(QLatin1Char(' ')).contains(QLatin1String("FileNames"))) << errors.join(' ').toStdString();
    // 10000 is the pixel value of step 1. A value of 20000 would mean that step 2 had written over
    // the earlier file.
    EXPECT_EQ(firstPixel(path("s1.tif")), 10000.0);
    EXPECT_EQ(imageRecords(QStringLiteral("entity(")).size(), 1);
}

struct FailedWriteCase
{
    const char* label;
    bool fileBefore;
};

class NMImageWriterFailedWrite : public NMImageWriterModel, public ::testing::WithParamInterface<FailedWriteCase>
{
};

// a write beyond the file size limit fails as one on a full disk does
TEST_P(NMImageWriterFailedWrite, RemovesTheFileItCreatedAndKeepsOneThatWasThere)
{
    if (GetParam().fileBefore)
    {
        // The file closes at the end of this block, so its text is on disk before the run starts.
        QFile before(qpath("full.tif"));
        ASSERT_TRUE(before.open(QIODevice::WriteOnly));
        before.write("an earlier result");
    }
    // The pixels take 400 * 300 * 4 = 480000 bytes; the image has to be large enough to run into
    // the size limit.
    addPattern(QStringLiteral("src"), 400, 300, {"1"});
    addWriter(QStringLiteral("ImageWriter"), {QStringLiteral("src")})->setFileNames({qpath("full.tif")});
    const QStringList errors = runOnAFullDisk();
    // This is the system's message for a write past the file size limit, so it shows that the
    // cause of the failure reaches the user.
    EXPECT_TRUE(errors.join(QLatin1Char(' ')).contains(QLatin1String("File too large"))) << errors.join(' ').toStdString();
    // The file must be there after the run exactly when it was there before; its content is not
    // compared.
    EXPECT_EQ(QFile::exists(qpath("full.tif")), GetParam().fileBefore);
    EXPECT_FALSE(QFile::exists(qpath("full.tif.aux.xml")));
}

INSTANTIATE_TEST_SUITE_P(Files, NMImageWriterFailedWrite,
                         ::testing::Values(FailedWriteCase{"created", false}, FailedWriteCase{"there", true}),
                         [](const ::testing::TestParamInfo<FailedWriteCase>& info) {
                             return std::string(info.param.label);
                         });
} // namespace
