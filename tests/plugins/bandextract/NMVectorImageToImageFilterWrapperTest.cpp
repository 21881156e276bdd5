/*
 * Tests the band extraction process first on its own and then inside whole models. The stand-alone
 * tests look at plug-in loading, defaults, the filter made for each type pair and dimension, and
 * refused inputs. The model tests build a reader, the band extraction and a writer on a generated
 * GeoTIFF, run them step by step and compare the files written with what gdal_translate extracts.
 * Parameters must be set on the shared band process before the run, since each step picks its band
 * from that list.
 */
#include <set>
#include <string>
#include <vector>

#include <QRegularExpression>

#include <gtest/gtest.h>

#include "otbImage.h"
#include "otbVectorImage.h"

#include "NMImageReader.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"
#include "NMVectorImageToImageFilterWrapper.h"
#include "NMVectorImageToImageFilterWrapperFactory.h"

namespace
{
using Code = otb::ImageIOBase::IOComponentType;
using nmplugintest::demangled;
using nmplugintest::expectSameGrid;
using nmplugintest::nmType;
using nmplugintest::pixelName;
using nmplugintest::readGrid;

TEST(NMBandExtractPlugin, IsLoadedFromTheLibFolderAsExtractBand)
{
    nmplugintest::expectPlugin<NMVectorImageToImageFilterWrapper, NMVectorImageToImageFilterWrapperFactory>(
        "libbandextractplugin.so", "NMVectorImageToImageFilterWrapper", "ExtractBand", false);
}

TEST(NMVectorImageToImageFilterWrapper, FreshProcessHasTheDefaults)
{
    NMVectorImageToImageFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMVectorImageToImageFilterWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::USHORT);
    EXPECT_EQ(w.getOutputComponentType(), otb::ImageIOBase::USHORT);
    EXPECT_EQ(w.getOutputNumDimensions(), 2u);
    EXPECT_EQ(w.getInputNumBands(), 1u);
    EXPECT_EQ(w.getOutputNumBands(), 1u);
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_TRUE(w.getBand().isEmpty());
    // Property names on the left, the names shown to users on the right. InputNumBands is checked
    // separately below because it has no such name.
    const std::pair<const char*, const char*> shown[] = {{"NMInputComponentType", "InputPixelType"},
                                                         {"NMOutputComponentType", "OutputPixelType"},
                                                         {"OutputNumDimensions", "NumDimensions"},
                                                         {"Band", "Band"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("InputNumBands")).isEmpty());

    // The spy starts only after the default checks, so it counts just the two setBand calls that
    // follow.
    QSignalSpy changed(&w, &NMProcess::nmChanged);
    w.setBand({"3", "1"});
    w.setBand({"3", "1"});
    // a setter emits whether or not the value changed
    EXPECT_EQ(changed.count(), 2);
}

TEST(NMVectorImageToImageFilterWrapper, EveryTypePairAndDimensionMakesItsFilter)
{
    std::set<std::string> made;
    for (int in = otb::ImageIOBase::UCHAR; in <= otb::ImageIOBase::DOUBLE; ++in)
    {
        for (int out = otb::ImageIOBase::UCHAR; out <= otb::ImageIOBase::DOUBLE; ++out)
        {
            for (unsigned int dims = 1; dims <= 3; ++dims)
            {
                // A fresh process for each combination, so no filter or type setting carries over
                // from the pass before.
                NMVectorImageToImageFilterWrapper w;
                w.setInputNMComponentType(nmType(in));
                w.setOutputNMComponentType(nmType(out));
                w.setOutputNumDimensions(dims);
                w.instantiateObject();
                // Closes the inner image type; the outer template adds its own bracket after a
                // space. For unsigned char, float and 2 the expected name is
                // otb::NMVectorImageToImageFilter<otb::VectorImage<unsigned char, 2u>,
                // otb::Image<float, 2u> >.
                const std::string dim = ", " + std::to_string(dims) + "u>";
                EXPECT_EQ(demangled(typeid(*w.getInternalProc())), "otb::NMVectorImageToImageFilter<otb::VectorImage<"
                                                                       + pixelName(in) + dim + ", otb::Image<"
                                                                       + pixelName(out) + dim + " >");
                made.insert(demangled(typeid(*w.getInternalProc())));
                // The output wrapper must report the output code, not the input code; the two
                // differ in 270 of the 300 passes.
                EXPECT_EQ(w.getOutput(0)->getItkComponentType(), static_cast<Code>(out));
            }
        }
    }
    EXPECT_EQ(made.size(), 300u);
}

TEST(NMVectorImageToImageFilterWrapper, ASingleBandImageIsRefusedAndUnsupportedTypesMakeNoFilter)
{
    NMVectorImageToImageFilterWrapper w;
    w.instantiateObject();
    // Pixel type and dimension match the process defaults (ushort, 2), so the only reason left for
    // a refusal is that this is an otb::Image and not an otb::VectorImage.
    auto image = otb::Image<unsigned short, 2>::New();
    const auto wrapped =
        QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image.GetPointer(), otb::ImageIOBase::USHORT, 2, 1);
    try
    {
        w.setNthInput(0, wrapped, QStringLiteral("one"));
        // Reached only if setNthInput accepts the image; without it the test would pass when
        // nothing is thrown.
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getDescription(), "Input 0 ('one') is no 2-dimensional multi-band image of ushort pixels, which "
                                      "ExtractBand takes!");
    }
    EXPECT_TRUE(w.getOutput(1).isNull());

    NMVectorImageToImageFilterWrapper fourDims;
    // One more than the largest dimension count that has a filter.
    fourDims.setOutputNumDimensions(4);
    nmplugintest::expectNoFilter(fourDims, true);
}

// ------------------------------------------------------------------ models

constexpr int cols = 6;
constexpr int rows = 4;

/** A model over a three-band UInt16 GeoTIFF (band b's pixel i holds 1000 b + i): the reader
 *  "ImageReader1", "ExtractBand1" and a writer of its output. */
class NMBandExtractModel : public nmplugintest::NMWriterModelTest
{
protected:
    // The base SetUp has to come first, as it creates the root component to which addProcess
    // attaches the others.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        nmtest::DatasetPtr ds = nmtest::create(path("bands.tif"), "GTiff", cols, rows, 3, GDT_UInt16);
        for (int b = 1; b <= 3; ++b)
        {
            std::vector<double> values;
            for (int i = 0; i < cols * rows; ++i)
            {
                // With 6 x 4 pixels i runs from 0 to 23, so the bands hold 1000 to 1023, 2000 to
                // 2023 and 3000 to 3023. The ranges do not overlap, so a pixel taken from the
                // wrong band is noticed, and all values fit into UInt16.
                values.push_back(1000 * b + i);
            }
            nmtest::fill(ds.get(), b, values);
        }
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        // Closes the dataset, so that the pixels and the geotransform are on disk before the
        // reader or gdal_translate opens the file.
        ds.reset();

        auto* reader = addProcess(QStringLiteral("ImageReader1"), new NMImageReader());
        reader->setFileNames({qpath("bands.tif")});
        // Has to agree with the input type of the band extraction, which stays at its ushort
        // default in these models. The three bands set next make the reader deliver a multi-band
        // image.
        reader->setOutputNMComponentType(NMItkDataObjectWrapper::NM_USHORT);
        reader->setOutputNumBands(3);
        band = qobject_cast<NMVectorImageToImageFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMVectorImageToImageFilterWrapper")));
        // A fatal failure in SetUp keeps the test body from running, so the tests can use band
        // without a null check.
        ASSERT_NE(band, nullptr);
        addProcess(QStringLiteral("ExtractBand1"), band, {QStringLiteral("ImageReader1")});
    }

    void addWriter(const QStringList& files, NMItkDataObjectWrapper::NMComponentType type)
    {
        // The qualified name is needed because this overload hides the one of the base class. The
        // writer's type has to be the output type of the band extraction, so callers that change
        // one must change the other.
        NMStreamingImageFileWriterWrapper* writer =
            NMWriterModelTest::addWriter(QStringLiteral("ImageWriter1"), {QStringLiteral("ExtractBand1")});
        writer->setInputNMComponentType(type);
        writer->setOutputNMComponentType(type);
        writer->setFileNames(files);
    }

    /** Band \a b of the input as gdal_translate takes it out. */
    nmplugintest::Grid translated(int b)
    {
        // The band number in the file name keeps the extracts of different bands apart.
        const std::string out = path("gdal_b" + std::to_string(b) + ".tif");
        nmtest::run("gdal_translate -q -b " + std::to_string(b) + " '" + path("bands.tif") + "' '" + out + "' 2>&1");
        return readGrid(out);
    }

    /** Runs the model; its error lines, with what it wrote to the standard error stream. */
    QString runErrors()
    {
        ::testing::internal::CaptureStderr();
        const QStringList errors = run();
        ::testing::internal::GetCapturedStderr();
        // An empty string means that the run logged no error line.
        return errors.join(QLatin1Char('\n'));
    }

    NMVectorImageToImageFilterWrapper* band = nullptr;
};

TEST_F(NMBandExtractModel, EachStepTakesItsBandAsGdalTranslateDoes)
{
    // One step more than there are bands in the list, to see what happens once the list runs out.
    // The parameter handling stays at its default, NM_USE_UP.
    root->setNumIterations(4);
    band->setBand({"3", "1", "2"});
    addWriter({qpath("s1.tif"), qpath("s2.tif"), qpath("s3.tif"), qpath("s4.tif")}, NMItkDataObjectWrapper::NM_USHORT);
    // Stops here after a failed run, as the files compared below might then not exist.
    ASSERT_EQ(runErrors().toStdString(), "");
    expectSameGrid(readGrid(path("s1.tif")), translated(3));
    expectSameGrid(readGrid(path("s2.tif")), translated(1));
    expectSameGrid(readGrid(path("s3.tif")), translated(2));
    // the last band is kept for later steps
    expectSameGrid(readGrid(path("s4.tif")), translated(2));

    // the band of every step in the provenance of its activity
    QStringList bands;
    // Takes the attribute up to its closing quote, for example nm:Band="3" out of a longer
    // statement.
    const QRegularExpression bandAttr(QStringLiteral("nm:Band=\"[^\"]*\""));
    for (const QList<QVariant>& args : provSpy)
    {
        const QString stmt = args.at(0).toString();
        if (stmt.startsWith(QLatin1String("activity(")) && stmt.contains(QLatin1String("ExtractBand1")))
        {
            const QRegularExpressionMatch m = bandAttr.match(stmt);
            if (m.hasMatch())
            {
                bands << m.captured(0);
            }
        }
    }
    // The spy keeps the statements in the order they were sent, so the list also checks the order
    // of the steps.
    EXPECT_EQ(bands, (QStringList{"nm:Band=\"3\"", "nm:Band=\"1\"", "nm:Band=\"2\"", "nm:Band=\"2\""}));
}

TEST_F(NMBandExtractModel, UnderCyclingTheFourthStepTakesTheFirstBandNumberAgain)
{
    root->setNumIterations(4);
    // The fourth step has index 3, and 3 modulo the list length 3 is 0, which leads back to the
    // first entry, band 3.
    band->setParameterHandling(NMProcess::NM_CYCLE);
    band->setBand({"3", "1", "2"});
    band->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    addWriter({qpath("s1.tif"), qpath("s2.tif"), qpath("s3.tif"), qpath("s4.tif")}, NMItkDataObjectWrapper::NM_FLOAT);
    ASSERT_EQ(runErrors().toStdString(), "");
    // the band's values unchanged as floats
    EXPECT_EQ(readGrid(path("s4.tif")).values, translated(3).values);
}

struct BandErrorCase
{
    const char* label;
    QStringList band;
    const char* error;
};

// The model fixture is already a gtest fixture, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class NMBandExtractErrors : public NMBandExtractModel, public ::testing::WithParamInterface<BandErrorCase>
{
};

TEST_P(NMBandExtractErrors, FailTheRunWithTheirMessage)
{
    band->setBand(GetParam().band);
    addWriter({qpath("out.tif")}, NMItkDataObjectWrapper::NM_USHORT);
    const QString errors = runErrors();
    // Looks for the message as a part of the text, since a logged line holds more than the
    // message.
    EXPECT_TRUE(errors.contains(QLatin1String(GetParam().error))) << errors.toStdString();
}

// Text that is no non-negative whole number fails as an invalid value, while a proper number
// outside 1 to 3 fails the bounds check. So -1 and 0 get different messages, and 4 is the first
// index past the three bands.
INSTANTIATE_TEST_SUITE_P(
    Cases, NMBandExtractErrors,
    ::testing::Values(BandErrorCase{"Empty", {}, "Invalid value for 'Band'!"},
                      BandErrorCase{"Negative", {"-1"}, "Invalid value for 'Band'!"},
                      BandErrorCase{"Fraction", {"2.5"}, "Invalid value for 'Band'!"},
                      BandErrorCase{"BeyondTheBands", {"4"}, "Specified (1-based) band index is out of bounds!"},
                      BandErrorCase{"Zero", {"0"}, "Specified (1-based) band index is out of bounds!"}),
    [](const ::testing::TestParamInfo<BandErrorCase>& info) { return std::string(info.param.label); });

} // namespace
