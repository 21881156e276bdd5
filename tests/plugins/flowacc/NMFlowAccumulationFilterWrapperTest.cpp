/*
 * Checks the flow accumulation process at three levels: the bare wrapper, one process linked
 * without running, and whole pipelines from GeoTIFF readers to a writer. The linking tests set
 * properties as text, link a step and look at what reached the typed filter, what provenance was
 * recorded or which error came back. The model tests write small rasters first, then add readers,
 * the process and the writer in that order, because the later components name the earlier ones as
 * inputs. Their results are compared with a catchment whose outlet value is known, or with the
 * same filter driven directly.
 */
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"
#include "otbFlowAccumulationFilter.h"
#include "otbImage.h"

#include "NMFlowAccumulationFilterWrapper.h"
#include "NMFlowAccumulationFilterWrapperFactory.h"
#include "NMImageReader.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"

namespace
{

using FloatFlowAcc = otb::FlowAccumulationFilter<otb::Image<float, 2>, otb::Image<float, 2>>;

TEST(NMFlowAccPlugin, IsLoadedFromTheLibFolderAsRAMFlowAcc)
{
    nmplugintest::expectPlugin<NMFlowAccumulationFilterWrapper, NMFlowAccumulationFilterWrapperFactory>(
        "libflowaccplugin.so", "NMFlowAccumulationFilterWrapper", "RAMFlowAcc", false);
}

TEST(NMFlowAccumulationFilterWrapper, FreshProcessHasTheDefaults)
{
    NMFlowAccumulationFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMFlowAccumulationFilterWrapper"));
    EXPECT_EQ(w.getInputComponentType(), otb::ImageIOBase::FLOAT);
    EXPECT_EQ(w.getInputNumDimensions(), 2u);
    EXPECT_EQ(w.getNodata(), QStringList{"0"});
    EXPECT_EQ(w.getAlgorithmType(), QStringLiteral("MFD"));
    EXPECT_EQ(w.getAlgorithmEnum(), (QStringList{"MFD", "Dinf", "MFDw"}));
    EXPECT_EQ(w.getFlowExponent(), QStringList{"4"});
    EXPECT_EQ(w.getFlowLengthType(), QStringLiteral("NO_FLOWLENGTH"));
    EXPECT_EQ(w.getFlowLengthEnum(), (QStringList{"NO_FLOWLENGTH", "DOWNSTREAM", "UPSTREAM"}));
    // Pairs a property's name with the name shown to the user. The two differ for some, such as
    // NMInputComponentType, which is shown as PixelType, so a renamed property breaks the lookup
    // in the loop below.
    const std::pair<const char*, const char*> shown[] = {{"NMInputComponentType", "PixelType"},
                                                         {"AlgorithmType", "Algorithm"},
                                                         {"FlowExponent", "FlowExponent"},
                                                         {"FlowLengthType", "FlowLength"},
                                                         {"Nodata", "Nodata"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // A property without a display name gives an empty text, which is how this test tells that the
    // number of dimensions is not offered to the user.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("InputNumDimensions")).isEmpty());
}

TEST(NMFlowAccumulationFilterWrapper, MakesAFilterPerPixelTypeAndDimensionAndNoneForOthers)
{
    // Collects the distinct run-time type names. A pixel type that fell through to another one's
    // filter would leave the set too small, even if a filter was made for it.
    std::set<std::string> made;
    for (int code = otb::ImageIOBase::UCHAR; code <= otb::ImageIOBase::DOUBLE; ++code)
    {
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            // A new wrapper per combination, so that no filter or setting of the previous type or
            // dimension can carry over.
            NMFlowAccumulationFilterWrapper w;
            w.setInputNMComponentType(nmplugintest::nmType(code));
            w.setInputNumDimensions(dims);
            w.setInputNumBands(3);
            w.instantiateObject();
            ASSERT_NE(w.getInternalProc(), nullptr);
            // Builds the name as the demangler prints it, for example otb::Image<float, 2u> for
            // float in two dimensions. The u suffix and the blank before the last bracket below
            // are part of the compared text.
            const std::string image = "otb::Image<" + nmplugintest::pixelName(code) + ", " + std::to_string(dims) + "u>";
            EXPECT_EQ(nmplugintest::demangled(typeid(*w.getInternalProc())),
                      "otb::FlowAccumulationFilter<" + image + ", " + image + " >");
            made.insert(nmplugintest::demangled(typeid(*w.getInternalProc())));
            QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
            ASSERT_FALSE(out.isNull());
            EXPECT_EQ(out->getNMComponentType(), nmplugintest::nmType(code));
            EXPECT_EQ(out->getNumDimensions(), dims);
            // The band count has no part in the filter's type, yet the output wrapper has to carry
            // on the 3 set on the input.
            EXPECT_EQ(out->getNumBands(), 3u);
        }
    }
    // Ten component types from UCHAR to DOUBLE times the dimensions 1, 2 and 3 give 30 different
    // filter classes.
    EXPECT_EQ(made.size(), 30u);

    // The two ways to ask for a filter that is not there are tried apart: a dimension beyond 3
    // with the default pixel type, and an unknown pixel type with the default dimension.
    NMFlowAccumulationFilterWrapper four;
    four.setInputNumDimensions(4);
    nmplugintest::expectNoFilter(four, true);
    NMFlowAccumulationFilterWrapper none;
    none.setInputNMComponentType(NMItkDataObjectWrapper::NM_UNKNOWN);
    nmplugintest::expectNoFilter(none, false);
}

// Links a single process without inputs, so that the tests see how properties turn into filter
// settings without reading or writing an image.
class NMFlowAccLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base fixture has to be set up first, since addProcess relies on what it prepares.
        NMWriterModelTest::SetUp();
        proc = addProcess(QStringLiteral("RAMFlowAcc1"), new NMFlowAccumulationFilterWrapper());
    }

    // Gives null when the internal filter is missing or has other pixel types. The cast fits
    // because the wrapper's defaults are float and two dimensions; a test that changes either
    // needs a cast of its own.
    FloatFlowAcc* filter() const { return dynamic_cast<FloatFlowAcc*>(proc->getInternalProc()); }

    NMFlowAccumulationFilterWrapper* proc = nullptr;
};

TEST_F(NMFlowAccLinking, AFreshComponentLinksWithTheDefaults)
{
    // The whole list is compared, so the order of the provenance entries and the absence of
    // further ones are checked along with the values.
    EXPECT_EQ(linkStep(proc), (QStringList{"nm:AlgorithmType=\"MFD\"", "nm:Nodata=\"0\"", "nm:FlowExponent=\"4\"",
                                           "nm:FlowLengthType=\"NO_FLOWLENGTH\""}));
    ASSERT_NE(filter(), nullptr);
    EXPECT_STREQ(filter()->GetFlowAccAlgorithm(), "MFD");
    EXPECT_EQ(filter()->Getnodata(), 0.0f);
    EXPECT_EQ(filter()->GetFlowExponent(), 4);
    EXPECT_FALSE(filter()->GetFlowLength());
}

TEST_F(NMFlowAccLinking, NamesAreSimplifiedAndSetTheFlowLengthMode)
{
    struct Case
    {
        const char* type;
        bool length;
        bool upstream;
    } cases[] = {{"UPSTREAM", true, false},
                 {" DOWNSTREAM ", true, true},
                 {"NO_FLOWLENGTH", false, true}};
    for (const Case& c : cases)
    {
        // The blanks around the name are deliberate: the filter must receive MFDw, and the
        // provenance must hold the trimmed text as well, because that is what was applied.
        proc->setAlgorithmType(QStringLiteral(" MFDw  "));
        proc->setFlowLengthType(QLatin1String(c.type));
        const QStringList prov = linkStep(proc);
        EXPECT_STREQ(filter()->GetFlowAccAlgorithm(), "MFDw");
        EXPECT_EQ(filter()->GetFlowLength(), c.length) << c.type;
        EXPECT_EQ(filter()->GetFlowLengthUpstream(), c.upstream) << c.type;
        EXPECT_TRUE(prov.contains(QStringLiteral("nm:FlowLengthType=\"%1\"").arg(QString(c.type).trimmed())));
        EXPECT_TRUE(prov.contains(QStringLiteral("nm:AlgorithmType=\"MFDw\"")));
        // Returns the process to its state before linking, so that the next case's names are
        // linked anew instead of meeting the filter of this one.
        proc->reset();
    }
}

TEST_F(NMFlowAccLinking, TextsOfNoChoiceFailTheStepWithTheChoices)
{
    // the filter would route nothing for another algorithm and compute the accumulation for
    // another flow length
    struct Case
    {
        const char* property;
        const char* value;
        const char* choices;
    } cases[] = {{"AlgorithmType", "mfd", "MFD, Dinf, MFDw"},
                 {"AlgorithmType", "D8", "MFD, Dinf, MFDw"},
                 {"FlowLengthType", "upstream", "NO_FLOWLENGTH, DOWNSTREAM, UPSTREAM"},
                 {"FlowLengthType", "Downstream", "NO_FLOWLENGTH, DOWNSTREAM, UPSTREAM"},
                 {"FlowLengthType", "NONE", "NO_FLOWLENGTH, DOWNSTREAM, UPSTREAM"}};
    for (const Case& c : cases)
    {
        // Both properties go back to valid names before a case sets its bad one. Otherwise the D8
        // left by the second case would still fail the link when the third case is about
        // FlowLengthType.
        proc->setAlgorithmType(QStringLiteral("MFD"));
        proc->setFlowLengthType(QStringLiteral("NO_FLOWLENGTH"));
        // QObject::setProperty returns true only for a declared property. A misspelt name would
        // become a dynamic property and the link would succeed for the wrong reason, hence the
        // assertion.
        ASSERT_TRUE(proc->setProperty(c.property, QString::fromLatin1(c.value)));
        // The three texts are put in by one arg call, so a value that itself held a percent sign
        // and a digit would not be replaced a second time.
        EXPECT_EQ(linkParameterError(proc), QStringLiteral("Invalid value '%1' for '%2'! It is one of: %3.")
                                                .arg(QLatin1String(c.value), QLatin1String(c.property),
                                                     QLatin1String(c.choices))
                                                .toStdString());
        proc->reset();
    }
}

TEST_F(NMFlowAccLinking, NumbersThatDoNotConvertFailTheStep)
{
    // The exponent is a whole number, so 2.5 has to be refused and not cut down to 2.
    proc->setFlowExponent({"2.5"});
    EXPECT_EQ(linkParameterError(proc), "Invalid value for 'FlowExponent'!");
    proc->reset();
    // The exponent is made valid again first; with 2.5 still in place the error could name
    // FlowExponent and the nodata text would go untested.
    proc->setFlowExponent({"2"});
    proc->setNodata({"low"});
    EXPECT_EQ(linkParameterError(proc), "Invalid value for 'Nodata'!");
}

TEST_F(NMFlowAccLinking, PerStepListsAreUsedUp)
{
    // Two entries for three steps: step 0 takes 0, step 1 takes -9999, and step 2, which has no
    // entry of its own, stays with the last one.
    proc->setNodata({"0", "-9999"});
    for (unsigned int step = 0; step < 3; ++step)
    {
        // The iteration step of the root counts from 1 while the step handed to linkInPipeline
        // counts from 0, so the two are kept one apart.
        root->setIterationStep(step + 1);
        proc->linkInPipeline(step, ctrl.getRepository());
        EXPECT_EQ(filter()->Getnodata(), step == 0 ? 0.0f : -9999.0f) << step;
        proc->reset();
    }
}

/** Readers of an elevation and a weight raster, the flow accumulation and a writer. */
class NMFlowAccModel : public nmplugintest::NMWriterModelTest
{
protected:
    // Writes one Float32 band in row order and expects cols * rows values, that is 1200. The
    // dataset is released at the end of the method, so the file is complete before a reader opens
    // it.
    void writeRaster(const std::string& name, const std::vector<double>& values)
    {
        nmtest::DatasetPtr ds = nmtest::create(path(name), "GTiff", cols, rows, 1, GDT_Float32);
        // The cast is there because the GDAL call takes a pointer to non-const doubles, while the
        // shared geotransform is a constant.
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        nmtest::fill(ds.get(), 1, values);
    }

    void addReader(const QString& name, const std::string& file)
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({qpath(file)});
        addProcess(name, reader);
    }

    const int cols = 40;
    const int rows = 30;
};

class NMFlowAccNames : public NMFlowAccModel, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(NMFlowAccNames, AnAlgorithmOfNoKnownNameFailsTheStepWithTheAlgorithmsThereAre)
{
    // A flat raster is enough here, as the run is expected to fail on the algorithm's name and no
    // routed value is looked at.
    writeRaster("dem.tif", std::vector<double>(static_cast<std::size_t>(cols * rows), 5.0));
    addReader(QStringLiteral("MyDEM"), "dem.tif");
    auto* acc = qobject_cast<NMFlowAccumulationFilterWrapper*>(
        nmplugintest::processFactory().createProcess(QStringLiteral("NMFlowAccumulationFilterWrapper")));
    ASSERT_NE(acc, nullptr);
    // The bad name is set before the process joins the model, the way a stored model would bring
    // it, and the error is then looked for among those of a complete run.
    acc->setAlgorithmType(QLatin1String(GetParam()));
    addProcess(QStringLiteral("RAMFlowAcc1"), acc, {"MyDEM"});
    NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {"RAMFlowAcc1"});
    writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setFileNames({qpath("acc.tif")});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QStringLiteral("Invalid value '%1' for 'AlgorithmType'! It is one of: MFD, Dinf, MFDw.")
                                    .arg(QLatin1String(GetParam()))))
        << errors.toStdString();
    // The failure has to come before the writer creates its file; an output left behind could be
    // mistaken for a result.
    EXPECT_FALSE(QFile::exists(qpath("acc.tif")));
}

// Two of the names differ from a valid one in case alone, which shows that the comparison is
// case-sensitive.
INSTANTIATE_TEST_SUITE_P(Names, NMFlowAccNames, ::testing::Values("dinf", "Bogus", "mfdw"));

TEST_F(NMFlowAccModel, AClippedCatchmentIsRoutedInsideAndWrittenWithItsNodata)
{
    // a diamond of 25 cells falling to its bottom tip, clipped out of a 9 x 9 GeoTIFF whose
    // cells outside hold its nodata value, far below the catchment
    std::vector<double> z(81, -32768);
    // Fills the cells whose steps from the centre (4, 4) add up to at most 3. The rows 1 to 7 hold
    // 1, 3, 5, 7, 5, 3 and 1 of them, 25 in total.
    for (int y = 0; y < 9; ++y)
    {
        for (int x = 0; x < 9; ++x)
        {
            if (std::abs(x - 4) + std::abs(y - 4) <= 3)
            {
                // The height drops by 2 per row downwards and by 1 per column towards the middle.
                // The top (4, 1) is 22, its lower neighbour 20 and the bottom tip (4, 7) is 10,
                // the lowest cell, so the diamond drains to that one outlet.
                z[y * 9 + x] = 10 + std::abs(x - 4) + 2.0 * (7 - y);
            }
        }
    }
    {
        // The block ends the dataset's life before the reader is added, so that pixels and nodata
        // value are in the file by then.
        nmtest::DatasetPtr ds = nmtest::create(path("dem.tif"), "GTiff", 9, 9, 1, GDT_Float32);
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        ds->GetRasterBand(1)->SetNoDataValue(-32768);
        nmtest::fill(ds.get(), 1, z);
    }
    addReader(QStringLiteral("MyDEM"), "dem.tif");
    auto* acc = qobject_cast<NMFlowAccumulationFilterWrapper*>(
        nmplugintest::processFactory().createProcess(QStringLiteral("NMFlowAccumulationFilterWrapper")));
    ASSERT_NE(acc, nullptr);
    // The output's nodata differs from the input's -32768 on purpose: the test can then tell a
    // cell marked by the filter from an input value that was passed through.
    acc->setNodata({"-1"});
    addProcess(QStringLiteral("RAMFlowAcc1"), acc, {"MyDEM"});
    NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {"RAMFlowAcc1"});
    writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setFileNames({qpath("acc.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    nmtest::DatasetPtr out = nmtest::open(path("acc.tif"));
    ASSERT_NE(out, nullptr);
    int has = 0;
    EXPECT_EQ(out->GetRasterBand(1)->GetNoDataValue(&has), -1.0);
    EXPECT_EQ(has, 1);
    const std::vector<double> values = nmtest::pixels(out.get(), 1);
    for (std::size_t i = 0; i < values.size(); ++i)
    {
        if (z[i] == -32768)
        {
            EXPECT_EQ(values[i], -1.0) << i;
        }
        else
        {
            // A cell inside counts itself, so 1 is the least it can hold. The outlet at index 7 *
            // 9 + 4 = 67 is compared with a tolerance, because fractions of flow are added up on
            // the way there.
            EXPECT_GE(values[i], 1.0) << i;
        }
    }
    // the outlet gathers every cell of the catchment and nothing flows out of it
    EXPECT_NEAR(values[7 * 9 + 4], 25.0, 1e-4);
}

TEST_F(NMFlowAccModel, NamedInputsTakeTheirRolesAndTheWriterGetsTheAccumulation)
{
    // a valley along the middle row, falling to the right; weights between 0.5 and 1
    std::vector<double> dem(cols * rows);
    for (int y = 0; y < rows; ++y)
    {
        for (int x = 0; x < cols; ++x)
        {
            // The valley floor is row 15. It falls from 500 at column 0 to 422 at column 39, and a
            // cell in row 0 lies 45 higher than the floor of its column.
            dem[y * cols + x] = 500 - 2.0 * x + 3.0 * std::abs(y - rows / 2);
        }
    }
    writeRaster("dem.tif", dem);
    std::vector<double> weights(cols * rows);
    for (std::size_t i = 0; i < weights.size(); ++i)
    {
        // Gives 0.5, 0.75 and 1 in turn. The weights are nowhere near the elevations, so swapped
        // inputs would show in the result.
        weights[i] = 0.5 + 0.25 * static_cast<double>(i % 3);
    }
    writeRaster("weights.tif", weights);
    // the elevation comes second; its component's name gives it the role
    addReader(QStringLiteral("Weights"), "weights.tif");
    addReader(QStringLiteral("MyDEM"), "dem.tif");
    auto* acc = qobject_cast<NMFlowAccumulationFilterWrapper*>(
        nmplugintest::processFactory().createProcess(QStringLiteral("NMFlowAccumulationFilterWrapper")));
    ASSERT_NE(acc, nullptr);
    acc->setAlgorithmType(QStringLiteral("Dinf"));
    // The input order is the reverse of what the filter takes: by position the weights would
    // become the elevation.
    addProcess(QStringLiteral("RAMFlowAcc1"), acc, {"Weights", "MyDEM"});
    NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {"RAMFlowAcc1"});
    writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    writer->setFileNames({qpath("acc.tif")});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    // the same as the filter with the elevation first and the weights second
    using FloatImage = otb::Image<float, 2>;
    // The direct run has the elevation at index 0 and the weights at index 1, the roles that the
    // wrapper has to work out from the component names.
    FloatImage::Pointer demImage = nmtest::makeImage2D<FloatImage>(cols, rows, dem);
    FloatImage::Pointer weightImage = nmtest::makeImage2D<FloatImage>(cols, rows, weights);
    // Images made in memory lack the grid of the GeoTIFFs, so the cell size is set by hand on
    // both; slopes depend on it.
    const double spacing[2] = {30, 30};
    demImage->SetSpacing(spacing);
    weightImage->SetSpacing(spacing);
    FloatFlowAcc::Pointer f = FloatFlowAcc::New();
    f->SetFlowAccAlgorithm("Dinf");
    f->SetInput(0, demImage);
    f->SetInput(1, weightImage);
    f->Update();
    const nmplugintest::Grid out = nmplugintest::readGrid(path("acc.tif"));
    // Compared without a tolerance: both runs apply the same filter to the same float values, so a
    // difference points to the wiring.
    EXPECT_EQ(out.values, nmtest::pixelsOf(f->GetOutput()));
}

} // namespace
