/*
 * Cuts regions out of a small GeoTIFF with the streaming ROI process and compares the written
 * files with what gdal_translate cuts from the same input. SetUp writes the input and adds the
 * reader, a test adds cuts and writers that are linked by component name, and run() executes the
 * model and returns its errors. A region is given either by pixel index and size or by world
 * origin and length, where the origin is the centre of the first cell. The last test hands a model
 * file to the engine instead of building the model here.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "NMImageReader.h"
#include "NMPluginTestSupport.h"
#include "NMStreamingROIImageFilterWrapper.h"

namespace
{
using nmplugintest::expectSameGrid;
using nmplugintest::geoTransform;
using nmplugintest::Grid;
using nmplugintest::readGrid;

constexpr int cols = 30;
constexpr int rows = 20;

/** A model over a 30 x 20 Int16 GeoTIFF whose pixel (x, y) holds x + 100 y: the reader
 *  "ImageReader1", the cut and writers added by the tests. */
class NMROIModel : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        nmtest::DatasetPtr ds = nmtest::create(path("in.tif"), "GTiff", cols, rows, 1, GDT_Int16);
        std::vector<double> values;
        for (int y = 0; y < rows; ++y)
        {
            for (int x = 0; x < cols; ++x)
            {
                // As x stays below 100, a value names its pixel: 405 is column 5, row 4. A cut
                // shifted by one cell therefore cannot pass. The largest value, 29 + 1900 = 1929,
                // fits Int16.
                values.push_back(x + 100 * y);
            }
        }
        nmtest::fill(ds.get(), 1, values);
        // The cast is needed because SetGeoTransform takes a non-const pointer, although it just
        // reads the six numbers.
        ds->SetGeoTransform(const_cast<double*>(geoTransform));
        ds->SetProjection(nmplugintest::utmWkt().c_str());

        reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({qpath("in.tif")});
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    }

    NMStreamingROIImageFilterWrapper* addCut(const QString& name)
    {
        // The cut has no region yet. The caller sets one on the returned process before run(), and
        // gives a writer the same component name as its input.
        auto* roi = qobject_cast<NMStreamingROIImageFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMStreamingROIImageFilterWrapper")));
        EXPECT_NE(roi, nullptr);
        roi->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        addProcess(name, roi, {QStringLiteral("ImageReader1")});
        return roi;
    }

    void addShortWriter(const QString& name, const QString& input, const QStringList& files)
    {
        NMStreamingImageFileWriterWrapper* writer = addWriter(name, {input});
        writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
        writer->setFileNames(files);
    }

    /** What gdal_translate cuts out of the input with \a window ("-srcwin ..." or "-projwin ..."). */
    Grid translated(const std::string& window, const std::string& name)
    {
        const std::string out = path(name);
        // The quotes keep a path with spaces together as one shell argument. Calls within one test
        // use different names, so that no result overwrites another.
        nmtest::run("gdal_translate -q " + window + " '" + path("in.tif") + "' '" + out + "' 2>&1");
        return readGrid(out);
    }

    /** The log lines of level \a level ("WARN", "ERROR"). */
    QStringList logLines(const char* level) const
    {
        QStringList lines;
        for (const QList<QVariant>& args : logSpy)
        {
            if (args.at(0).toString().contains(QLatin1String(level)))
            {
                lines << args.at(0).toString();
            }
        }
        return lines;
    }

    NMImageReader* reader = nullptr;
};

TEST_F(NMROIModel, CutsByPixelsAndByWorldCoordinatesAsGdalTranslateDoes)
{
    NMStreamingROIImageFilterWrapper* byIndex = addCut(QStringLiteral("ExtractImageRegion1"));
    byIndex->setROIIndex({{"5", "4"}});
    byIndex->setROISize({{"12", "9"}});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion1"), {qpath("index.tif")});
    NMStreamingROIImageFilterWrapper* byOrigin = addCut(QStringLiteral("ExtractImageRegion2"));
    // the centre of cell (5, 4), twelve cells east and nine south
    byOrigin->setROIOrigin({{"350165", "5799865"}});
    // The origin is 350000 + 5 * 30 + 15 east and 5800000 - 4 * 30 - 15 north. The lengths count
    // whole cells, 360 / 30 = 12 and 270 / 30 = 9, although they are measured from a centre.
    byOrigin->setROILength({{"360", "270"}});
    addShortWriter(QStringLiteral("ImageWriter2"), QStringLiteral("ExtractImageRegion2"), {qpath("origin.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    const Grid expected = translated("-srcwin 5 4 12 9", "gdal.tif");
    expectSameGrid(readGrid(path("index.tif")), expected);
    expectSameGrid(readGrid(path("origin.tif")), expected);
    EXPECT_EQ(expected.values.front(), 5 + 100 * 4);
    // Unlike the ROI origin, -projwin takes outer corners: 350150 is 15 m west of the centre
    // 350165, and 350510 is 360 m further east.
    EXPECT_EQ(translated("-projwin 350150 5799880 350510 5799610", "projwin.tif").values, expected.values);
}

TEST_F(NMROIModel, EachStepCutsItsOwnRegion)
{
    root->setNumIterations(3);
    NMStreamingROIImageFilterWrapper* roi = addCut(QStringLiteral("ExtractImageRegion1"));
    // two steps by world coordinates, then one by pixels
    roi->setROIOrigin({{"350015", "5799985"}, {"350315", "5799685"}});
    roi->setROILength({{"60", "90"}, {"150", "30"}});
    // A size of 0 leaves steps 1 and 2 to the world coordinates: 350315 is column 10 and 5799685
    // row 10, with 150 / 30 = 5 columns and 30 / 30 = 1 row. Step 3 has a pixel size, and that
    // region is cut although the world lists hold just two entries.
    roi->setROIIndex({{"0", "0"}, {"0", "0"}, {"25", "18"}});
    roi->setROISize({{"0", "0"}, {"0", "0"}, {"3", "2"}});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion1"),
                   {qpath("step1.tif"), qpath("step2.tif"), qpath("step3.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    expectSameGrid(readGrid(path("step1.tif")), translated("-srcwin 0 0 2 3", "gdal1.tif"));
    expectSameGrid(readGrid(path("step2.tif")), translated("-srcwin 10 10 5 1", "gdal2.tif"));
    expectSameGrid(readGrid(path("step3.tif")), translated("-srcwin 25 18 3 2", "gdal3.tif"));
}

TEST_F(NMROIModel, AStepWhoseRegionHasNoCellWritesNothing)
{
    root->setNumIterations(2);
    NMStreamingROIImageFilterWrapper* roi = addCut(QStringLiteral("ExtractImageRegion1"));
    // This one origin serves both steps, so the length alone makes step 2 fail: 10 / 30 of a cell
    // rounds to 0 columns.
    roi->setROIOrigin({{"350015", "5799985"}});
    // the second step's length covers less than half a cell
    roi->setROILength({{"60", "90"}, {"10", "90"}});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion1"),
                   {qpath("step1.tif"), qpath("step2.tif")});
    ::testing::internal::CaptureStderr();
    const QString errors = run().join(QLatin1Char('\n'));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(errors.contains(QStringLiteral("ExtractImageRegion1: The specified ROI is invalid!"))) << errors.toStdString();
    // The failure of step 2 must leave the file of step 1 in place and readable.
    EXPECT_NE(nmtest::open(path("step1.tif")), nullptr);
    EXPECT_EQ(nmtest::open(path("step2.tif")), nullptr);
}

TEST_F(NMROIModel, ARegionBeyondTheEdgeIsCroppedWithAWarningPerDimension)
{
    NMStreamingROIImageFilterWrapper* roi = addCut(QStringLiteral("ExtractImageRegion1"));
    roi->setROIIndex({{"25", "15"}});
    // Columns 25 to 34 and rows 15 to 24 are asked for, but the image ends at column 29 and row
    // 19, which leaves 5 x 5. Cropping is a warning and not an error, so run() reports nothing.
    roi->setROISize({{"10", "10"}});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion1"), {qpath("edge.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    expectSameGrid(readGrid(path("edge.tif")), translated("-srcwin 25 15 5 5", "gdal.tif"));
    const QStringList warnings = logLines("WARN");
    ASSERT_EQ(warnings.size(), 2) << warnings.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(warnings[0].contains(QStringLiteral("Cropped requested input region size (0: 5)")));
    EXPECT_TRUE(warnings[1].contains(QStringLiteral("Cropped requested input region size (1: 5)")));
}

TEST_F(NMROIModel, AnOriginOutsideTheImageFailsTheRunWithTheFiltersMessage)
{
    NMStreamingROIImageFilterWrapper* roi = addCut(QStringLiteral("ExtractImageRegion1"));
    // 349000 lies 1000 m west of the image's edge at 350000. A region that starts inside and
    // reaches too far is cropped, but one that starts outside is an error.
    roi->setROIOrigin({{"349000", "5799985"}});
    roi->setROILength({{"60", "60"}});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion1"), {qpath("none.tif")});
    ::testing::internal::CaptureStderr();
    const QString errors = run().join(QLatin1Char('\n'));
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(errors.contains(QStringLiteral("Input origin is outside the input image region!"))) << errors.toStdString();
    EXPECT_EQ(nmtest::open(path("none.tif")), nullptr);
}

TEST_F(NMROIModel, TheDesktopCutsWithoutTheFactory)
{
    // as the desktop program saves the visible part of a layer: the process made directly, its
    // types taken from the layer's image, in an aggregate of the name it gives
    auto* roi = new NMStreamingROIImageFilterWrapper();
    roi->setROIIndex({{"2", "3"}});
    roi->setROISize({{"4", "5"}});
    // This takes the place of setInputNMComponentType in addCut: the wrapper is made with null
    // pointers and serves to pass on the image type, here short to match the reader's output.
    roi->setImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, otb::ImageIOBase::SHORT, 2, 1));
    addProcess(QStringLiteral("ExtractImageRegion"), roi, {QStringLiteral("ImageReader1")});
    addShortWriter(QStringLiteral("ImageWriter1"), QStringLiteral("ExtractImageRegion"), {qpath("visible.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    expectSameGrid(readGrid(path("visible.tif")), translated("-srcwin 2 3 4 5", "gdal.tif"));
}

TEST_F(NMROIModel, TheEngineRunsAModelFileOfTwoCuts)
{
    const QString model = QStringLiteral(NM_TEST_SOURCE_DIR "/roi_cut.ovm");
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), model, QStringLiteral("--workspace"), qpath(""), QStringLiteral("--logfile"),
         qpath("cut.log")},
        qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QString text = nmplugintest::fileText(qpath("cut.log"));
    // A crop is logged as a warning, so the log may hold the message checked below and still has
    // to be free of errors.
    EXPECT_FALSE(text.contains(QStringLiteral(" ERROR: "))) << text.toStdString();
    // the second cut reaches ten cells beyond the east edge
    EXPECT_TRUE(text.contains(QStringLiteral("Cropped requested input region size (0: 10)"))) << text.toStdString();

    expectSameGrid(readGrid(path("by_index.tif")), translated("-srcwin 5 4 12 9", "gdal1.tif"));
    // Columns 20 to 29 are what remains of the second cut, up to the east edge, while its 15 rows
    // from row 3 fit inside the 20.
    expectSameGrid(readGrid(path("by_origin.tif")), translated("-srcwin 20 3 10 15", "gdal2.tif"));
}

} // namespace
