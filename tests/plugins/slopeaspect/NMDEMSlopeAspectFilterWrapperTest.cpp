/*
 * Tests the wrapper that puts otb::DEMSlopeAspectFilter into the process framework, from bare
 * object to complete model. The first tests look at a wrapper on its own: its registration,
 * defaults and the filter type it creates. The linking fixture then links one step and reads the
 * settings back from the filter and the provenance records. The model fixture runs reader, terrain
 * step and writer over GeoTIFFs, so its helpers must build the model before run() is called.
 * Reference images come from the gdaldem command line tool, and the comparison allows for its
 * single precision and its empty image edge.
 */
#include <cmath>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "otbDEMSlopeAspectFilter.h"
#include "otbImage.h"

#include "NMDEMSlopeAspectFilterWrapper.h"
#include "NMDEMSlopeAspectFilterWrapperFactory.h"
#include "NMImageReader.h"
#include "NMMfwException.h"
#include "NMPluginTestSupport.h"

namespace
{

TEST(NMSlopeAspectPlugin, IsLoadedFromTheLibFolderAsTerrainAttributes)
{
    // The last argument is false here, while the SQL processor's test, which calls its process a
    // sink, passes true.
    nmplugintest::expectPlugin<NMDEMSlopeAspectFilterWrapper, NMDEMSlopeAspectFilterWrapperFactory>(
        "libslopeaspectplugin.so", "NMDEMSlopeAspectFilterWrapper", "TerrainAttributes", false);
}

TEST(NMDEMSlopeAspectFilterWrapper, FreshProcessHasTheDefaults)
{
    NMDEMSlopeAspectFilterWrapper w;
    EXPECT_EQ(w.objectName(), QStringLiteral("NMDEMSlopeAspectFilterWrapper"));
    EXPECT_EQ(w.getTerrainAttributeType(), QStringLiteral("Slope"));
    EXPECT_EQ(w.getTerrainAlgorithmType(), QStringLiteral("Zevenbergen"));
    EXPECT_EQ(w.getAttributeUnitType(), QStringLiteral("Degree"));
    EXPECT_EQ(w.getTerrainAttributeEnum(), (QStringList{"Slope", "LS", "Wetness", "SedTransport"}));
    EXPECT_EQ(w.getTerrainAlgorithmEnum(), (QStringList{"Horn", "Zevenbergen"}));
    EXPECT_EQ(w.getAttributeUnitEnum(), (QStringList{"Dim.less", "Degree", "Percent", "Aspect"}));
    // The empty default is not a usable setting: AStepWithoutANumberForNodataFails shows that
    // linking refuses it, so a model has to give a number.
    EXPECT_TRUE(w.getNodata().isEmpty());
    EXPECT_EQ(w.getParameterHandling(), NMProcess::NM_USE_UP);
    EXPECT_FALSE(w.isInitialised());
    EXPECT_TRUE(w.getOutput(0).isNull());
    // Pairs each property name with the label a user sees for it. The loop prints the property
    // name on failure, as the line number is the same for all five.
    const std::pair<const char*, const char*> shown[] = {{"NMInputComponentType", "PixelType"},
                                                         {"TerrainAttributeType", "Attribute"},
                                                         {"AttributeUnitType", "Unit"},
                                                         {"TerrainAlgorithmType", "Algorithm"},
                                                         {"Nodata", "NodataValue"}};
    for (const auto& entry : shown)
    {
        EXPECT_EQ(w.getUserProperty(QLatin1String(entry.first)), QLatin1String(entry.second)) << entry.first;
    }
    // The output type has no label because it is not a choice: the output takes the input's pixel
    // type, which the next test checks.
    EXPECT_TRUE(w.getUserProperty(QStringLiteral("NMOutputComponentType")).isEmpty());
}

TEST(NMDEMSlopeAspectFilterWrapper, MakesAFilterPerPixelTypeAndDimensionAndNoneForOthers)
{
    // Collects the distinct filter types, so two combinations that ended up with the same filter
    // would show as a count below 30.
    std::set<std::string> made;
    // Walks the pixel type codes as consecutive integers. The expected total of 30 below rests on
    // ten codes from UCHAR to DOUBLE, so a code added between them changes that number.
    for (int code = otb::ImageIOBase::UCHAR; code <= otb::ImageIOBase::DOUBLE; ++code)
    {
        for (unsigned int dims = 1; dims <= 3; ++dims)
        {
            // A new wrapper per combination, so that no filter or setting of the turn before can
            // satisfy the checks.
            NMDEMSlopeAspectFilterWrapper w;
            w.setInputNMComponentType(nmplugintest::nmType(code));
            w.setInputNumDimensions(dims);
            w.instantiateObject();
            // Has to be fatal: typeid on a dereferenced null pointer throws std::bad_typeid, which
            // would hide the real failure.
            ASSERT_NE(w.getInternalProc(), nullptr);
            // Builds the demangled spelling of the type. For float and two dimensions d is "2u>",
            // image becomes "otb::Image<float, 2u>", and the filter is expected with that image as
            // both input and output. The blank before the last bracket belongs to the spelling
            // compared.
            const std::string d = std::to_string(dims) + "u>";
            const std::string image = "otb::Image<" + nmplugintest::pixelName(code) + ", " + d;
            // typeid is applied to the object, not to the pointer, so it reports the concrete
            // filter class behind the base pointer.
            EXPECT_EQ(nmplugintest::demangled(typeid(*w.getInternalProc())),
                      "otb::DEMSlopeAspectFilter<" + image + ", " + image + " >");
            made.insert(nmplugintest::demangled(typeid(*w.getInternalProc())));
            // the output has the input's type and counts
            QSharedPointer<NMItkDataObjectWrapper> out = w.getOutput(0);
            ASSERT_FALSE(out.isNull());
            EXPECT_EQ(out->getNMComponentType(), nmplugintest::nmType(code));
            EXPECT_EQ(out->getNumDimensions(), dims);
        }
    }
    // Ten pixel types times three dimensions.
    EXPECT_EQ(made.size(), 30u);

    // Four dimensions lie one past the loop's range, and the unknown pixel type lies outside its
    // codes. Neither may lead to a filter.
    NMDEMSlopeAspectFilterWrapper four;
    four.setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    four.setInputNumDimensions(4);
    nmplugintest::expectNoFilter(four, true);
    NMDEMSlopeAspectFilterWrapper none;
    none.setInputNMComponentType(NMItkDataObjectWrapper::NM_UNKNOWN);
    nmplugintest::expectNoFilter(none, false);
}

using FloatTerrain = otb::DEMSlopeAspectFilter<otb::Image<float, 2>, otb::Image<float, 2>>;

// Holds one terrain step in a model without readers or writers. The tests link it directly and
// look at the filter, so no pixel is computed here.
class NMDEMSlopeAspectLinking : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base class sets up the model that addProcess() puts the step into, so its SetUp()
        // has to come first.
        NMWriterModelTest::SetUp();
        proc = addProcess(QStringLiteral("TerrainAttributes1"), new NMDEMSlopeAspectFilterWrapper());
        proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    }

    // Gives the step's filter as TFilter, or null when there is no filter yet or it has another
    // type. The default matches the float pixels chosen in SetUp() and two dimensions, so a test
    // checks for null before reading from it.
    template <class TFilter = FloatTerrain>
    TFilter* filter() const
    {
        return dynamic_cast<TFilter*>(proc->getInternalProc());
    }

    // A plain pointer that the fixture does not delete. It is set anew in SetUp() for each test.
    NMDEMSlopeAspectFilterWrapper* proc = nullptr;
};

TEST_F(NMDEMSlopeAspectLinking, HandsOverAndRecordsTheStepsSettings)
{
    proc->setTerrainAttributeType(QStringLiteral("LS"));
    proc->setTerrainAlgorithmType(QStringLiteral("Horn"));
    proc->setAttributeUnitType(QStringLiteral("Percent"));
    proc->setNodata({"-9999"});
    // The lists are compared in order, so this also fixes the order in which the step records its
    // parameters. InputUserIDs is empty because the step was added without inputs.
    EXPECT_EQ(linkStep(proc), (QStringList{"nm:TerrainAttributeType=\"LS\"", "nm:TerrainAlgorithmType=\"Horn\"",
                                           "nm:AttributeUnitType=\"Percent\"", "nm:Nodata=\"-9999\"",
                                           "nm:InputUserIDs=\"\""}));
    ASSERT_NE(filter(), nullptr);
    EXPECT_STREQ(filter()->GetTerrainAttribute(), "LS");
    EXPECT_STREQ(filter()->GetTerrainAlgorithm(), "Horn");
    EXPECT_STREQ(filter()->GetAttributeUnit(), "Percent");
    // The setting is a text; the filter has to receive the number it spells.
    EXPECT_EQ(filter()->GetNodata(), -9999);
}

TEST_F(NMDEMSlopeAspectLinking, AStepWithoutANumberForNodataFails)
{
    // Three ways of having no number: no entry at all, a word, and an empty entry.
    for (const QStringList& nodata : {QStringList{}, QStringList{"none"}, QStringList{""}})
    {
        proc->setNodata(nodata);
        std::string diagnostics;
        EXPECT_EQ(nmplugintest::linkError(*proc, ctrl.getRepository(), NMMfwException::NMProcess_InvalidParameter,
                                          &diagnostics),
                  "Invalid value for 'Nodata'!")
            << nodata.join(QLatin1Char(',')).toStdString();
        // rfind() with position 0 tests for a prefix without searching the rest. The prefix stops
        // at "l. " because a source line number follows, which would change with edits to the
        // wrapper.
        EXPECT_EQ(diagnostics.rfind("ERROR - NMDEMSlopeAspectFilterWrapper_Internal::internalLinkParameters, l. ", 0),
                  0u)
            << diagnostics;
        EXPECT_NE(diagnostics.find(": Invalid value for 'Nodata'!"), std::string::npos);
        // Takes the refused link back before the next value is tried on the same step.
        proc->reset();
    }
    // the refusal names no component
    proc->setNodata({"none"});
    ::testing::internal::CaptureStderr();
    // Written out as try and catch because EXPECT_THROW would not hand over the exception, whose
    // source is to be read. ADD_FAILURE does not leave the test, so the captured stderr is
    // released below whether or not the expected exception came.
    try
    {
        proc->linkInPipeline(0, ctrl.getRepository());
        ADD_FAILURE() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getSource(), "");
    }
    ::testing::internal::GetCapturedStderr();
}

TEST_F(NMDEMSlopeAspectLinking, NodataIsUsedUpStepByStepAndTakesThePixelType)
{
    proc->setNodata({"0", "-9999"});
    // Runs one step more than the list has entries. Step 0 takes "0", step 1 takes "-9999", and
    // step 2 stays with the last entry instead of failing or starting over.
    for (unsigned int step = 0; step < 3; ++step)
    {
        // The model counts its iterations from 1, linkInPipeline() from 0.
        root->setIterationStep(step + 1);
        proc->linkInPipeline(step, ctrl.getRepository());
        const double expected = step == 0 ? 0 : -9999;
        EXPECT_EQ(filter()->GetNodata(), expected) << step;
        // The record has to show the value used in this step, not the whole list. The number is
        // formatted without decimals here, giving "0" and "-9999".
        EXPECT_TRUE(proc->getRunTimeParaProvN().contains(QStringLiteral("nm:Nodata=\"%1\"").arg(expected)));
        proc->reset();
    }

    auto* whole = addProcess(QStringLiteral("TerrainAttributes2"), new NMDEMSlopeAspectFilterWrapper());
    whole->setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    // With int pixels the filter's nodata value is an int as well, so 2.7 is cut to 2. The
    // provenance record keeps the text as the user gave it.
    whole->setNodata({"2.7"});
    whole->linkInPipeline(0, ctrl.getRepository());
    // The fixture's filter() reads from proc, so this second step needs its own cast, to the int
    // filter.
    auto* f = dynamic_cast<otb::DEMSlopeAspectFilter<otb::Image<int, 2>, otb::Image<int, 2>>*>(
        whole->getInternalProc());
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetNodata(), 2);
    EXPECT_TRUE(whole->getRunTimeParaProvN().contains(QStringLiteral("nm:Nodata=\"2.7\"")));
}

/** The example's elevation model (examples/make_dem.py, written by gdal_translate as float32
 *  GeoTIFF) through a model of reader, TerrainAttributes and writer. */
class NMDEMSlopeAspectModel : public nmplugintest::NMWriterModelTest
{
protected:
    // Makes dem.asc with the example's script, then the GeoTIFF that the readers and gdaldem
    // share. The workspace is the test's own folder. The paths are put in quotes because the
    // commands go through a shell.
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        ctrl.updateSettings(QStringLiteral("Workspace"), qpath(""));
        nmtest::run(std::string(NM_PYTHON) + " '" NM_EXAMPLES_DIR "/make_dem.py' '" + path("dem.asc") + "'");
        nmtest::run("gdal_translate -q -ot Float32 '" + path("dem.asc") + "' '" + path("dem.tif") + "'");
        // A fatal failure in SetUp() keeps GoogleTest from running the test body, so a missing
        // tool shows here and not as a row of later failures.
        ASSERT_TRUE(QFile::exists(qpath("dem.tif")));
    }

    // Adds a reader of a file in the test's folder. The UserID belongs to the component and not to
    // the process, so it can be set only after addProcess() has made the component.
    void addReader(const QString& name, const std::string& file, const QString& userID)
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({qpath(file)});
        addProcess(name, reader);
        ctrl.getComponent(name)->setUserID(userID);
    }

    // Creates the step through the factory, as the engine does by name, and not with new. The
    // returned pointer lets a test change settings before run(); float pixels and nodata -9999 are
    // the defaults here, which fit dem.tif.
    NMDEMSlopeAspectFilterWrapper* addTerrain(const QString& name, const QStringList& inputs)
    {
        auto* terrain = qobject_cast<NMDEMSlopeAspectFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMDEMSlopeAspectFilterWrapper")));
        EXPECT_NE(terrain, nullptr);
        terrain->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        terrain->setNodata({"-9999"});
        addProcess(name, terrain, inputs);
        return terrain;
    }

    // Input and output types are both float, so the writer does not convert and the file holds the
    // filter's values as they are.
    void addFloatWriter(const QString& name, const QString& input, const std::string& file)
    {
        NMStreamingImageFileWriterWrapper* writer = addWriter(name, {input});
        writer->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        writer->setFileNames({qpath(file)});
    }

    /** Expects \a ours to hold gdaldem's values of \a theirs away from the image's edge; aspect
     *  differences are taken around the circle. */
    void expectGdaldem(const std::string& ours, const std::string& theirs, bool aspect, double tolerance)
    {
        const nmplugintest::Grid a = nmplugintest::readGrid(path(ours));
        const nmplugintest::Grid b = nmplugintest::readGrid(path(theirs));
        ASSERT_EQ(a.cols, b.cols);
        ASSERT_EQ(a.rows, b.rows);
        // Guards against an empty or tiny grid, on which the loops below would compare little or
        // nothing and still pass.
        ASSERT_GT(a.cols, 100);
        // The six geotransform coefficients: the result has to lie at the same place and scale as
        // gdaldem's.
        for (int i = 0; i < 6; ++i)
        {
            EXPECT_DOUBLE_EQ(a.gt[i], b.gt[i]);
        }
        double worst = 0;
        // Leaves out the outermost rows and columns, where a 3 x 3 window reaches past the image
        // and gdaldem writes no value by default.
        for (int y = 1; y < a.rows - 1; ++y)
        {
            for (int x = 1; x < a.cols - 1; ++x)
            {
                const double va = a.values[y * a.cols + x];
                const double vb = b.values[y * a.cols + x];
                double diff = std::abs(va - vb);
                if (aspect)
                {
                    // gdaldem marks flat cells with a negative value, as they face no direction,
                    // so there is nothing to compare.
                    if (vb < 0)
                    {
                        continue; // gdaldem's flat cells
                    }
                    // Directions meet at north: 359 against 1 differs by 358 as numbers, and
                    // min(358, 360 - 358) gives the true 2 degrees.
                    diff = std::min(diff, 360 - diff);
                }
                // Keeps the largest difference, so a systematic deviation gives one message and
                // not one per pixel.
                worst = std::max(worst, diff);
            }
        }
        EXPECT_LT(worst, tolerance) << ours << " against " << theirs;
    }
};

// One text that is not among a property's choices, with the choices as the error message has to
// list them.
struct NMTerrainChoice
{
    const char* property;
    const char* value;
    const char* choices;
};

// GoogleTest finds this function by the argument's type and uses it to print the parameter.
// Without it the struct would appear as raw bytes.
void PrintTo(const NMTerrainChoice& c, std::ostream* os)
{
    *os << c.property << " " << c.value;
}

class NMDEMSlopeAspectNames : public NMDEMSlopeAspectModel, public ::testing::WithParamInterface<NMTerrainChoice>
{
};

TEST_P(NMDEMSlopeAspectNames, ATextOfNoChoiceFailsTheStepWithTheChoices)
{
    // the filter itself would compute Zevenbergen for any algorithm but "Horn", the plain
    // gradient for any unit it does not know
    const NMTerrainChoice c = GetParam();
    addReader(QStringLiteral("ImageReader1"), "dem.tif", QStringLiteral("FlowAcc"));
    addReader(QStringLiteral("ImageReader2"), "dem.tif", QStringLiteral("dem"));
    NMDEMSlopeAspectFilterWrapper* terrain =
        addTerrain(QStringLiteral("TerrainAttributes1"), {"ImageReader1", "ImageReader2"});
    // setProperty() returns true just for a property the class declares. A misspelt name would
    // otherwise create a dynamic property, and the step would run with its default.
    ASSERT_TRUE(terrain->setProperty(c.property, QString::fromLatin1(c.value)));
    addFloatWriter(QStringLiteral("ImageWriter1"), QStringLiteral("TerrainAttributes1"), "ours.tif");
    const QString errors = run().join(QLatin1Char('\n'));
    // The message has to name the step at fault, as a model may hold several of the same kind.
    EXPECT_TRUE(errors.contains(QStringLiteral("TerrainAttributes1")));
    EXPECT_TRUE(errors.contains(QStringLiteral("Invalid value '%1' for '%2'! It is one of: %3.")
                                    .arg(QLatin1String(c.value), QLatin1String(c.property), QLatin1String(c.choices))))
        << errors.toStdString();
    // The step fails before the writer has made a file, so no half result is left behind.
    EXPECT_FALSE(QFile::exists(qpath("ours.tif")));
}

// Most of the texts are near misses. "wetness", "SLOPE", "horn" and "percent" differ from a choice
// by case alone, so the comparison has to be exact; "ZevenbergenThorne" is gdaldem's name for the
// algorithm that is called Zevenbergen here.
INSTANTIATE_TEST_SUITE_P(
    Names, NMDEMSlopeAspectNames,
    ::testing::Values(NMTerrainChoice{"TerrainAttributeType", "wetness", "Slope, LS, Wetness, SedTransport"},
                      NMTerrainChoice{"TerrainAttributeType", "Bogus", "Slope, LS, Wetness, SedTransport"},
                      NMTerrainChoice{"TerrainAttributeType", "SLOPE", "Slope, LS, Wetness, SedTransport"},
                      NMTerrainChoice{"TerrainAlgorithmType", "horn", "Horn, Zevenbergen"},
                      NMTerrainChoice{"TerrainAlgorithmType", "ZevenbergenThorne", "Horn, Zevenbergen"},
                      NMTerrainChoice{"AttributeUnitType", "degrees", "Dim.less, Degree, Percent, Aspect"},
                      NMTerrainChoice{"AttributeUnitType", "percent", "Dim.less, Degree, Percent, Aspect"},
                      NMTerrainChoice{"AttributeUnitType", "Dimless", "Dim.less, Degree, Percent, Aspect"}),
    [](const ::testing::TestParamInfo<NMTerrainChoice>& info) {
        // Test names may hold only letters, digits and underscores, so the value stays out of the
        // name. The index keeps names apart that share a property, as in TerrainAttributeType_0
        // and TerrainAttributeType_1.
        return std::string(info.param.property) + "_" + std::to_string(info.index);
    });

TEST_F(NMDEMSlopeAspectModel, SlopeAndAspectAgreeWithGdaldem)
{
    // the elevation comes second; its UserID gives it the role
    addReader(QStringLiteral("ImageReader1"), "dem.tif", QStringLiteral("FlowAcc"));
    addReader(QStringLiteral("ImageReader2"), "dem.tif", QStringLiteral("dem"));
    // The wrapper's algorithm and unit beside the gdaldem call that computes the same. The
    // tolerances are in the unit of the result: degrees, or percent.
    struct Case
    {
        const char* algorithm;
        const char* unit;
        const char* gdaldem;
        // gdaldem works in single precision
        double tolerance;
    } cases[] = {{"Horn", "Degree", "slope", 2e-4},
                 {"Horn", "Percent", "slope -p", 1e-3},
                 {"Horn", "Aspect", "aspect", 1e-2},
                 {"Zevenbergen", "Degree", "slope -alg ZevenbergenThorne", 2e-4},
                 {"Zevenbergen", "Aspect", "aspect -alg ZevenbergenThorne", 1e-2}};
    int n = 0;
    for (const Case& c : cases)
    {
        // Numbers start at 1, so case 0 gets TerrainAttributes1, ImageWriter1, ours1.tif and
        // theirs1.tif.
        const QString step = QString::number(++n);
        NMDEMSlopeAspectFilterWrapper* terrain =
            addTerrain(QStringLiteral("TerrainAttributes") + step, {"ImageReader1", "ImageReader2"});
        terrain->setTerrainAlgorithmType(QLatin1String(c.algorithm));
        terrain->setAttributeUnitType(QLatin1String(c.unit));
        addFloatWriter(QStringLiteral("ImageWriter") + step, QStringLiteral("TerrainAttributes") + step,
                       "ours" + step.toStdString() + ".tif");
        // gdaldem runs at once, while our five steps are collected in one model and run together
        // below, sharing the two readers.
        nmtest::run(std::string("gdaldem ") + c.gdaldem + " -q '" + path("dem.tif") + "' '" +
                    path("theirs" + step.toStdString() + ".tif") + "'");
    }
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int i = 1; i <= n; ++i)
    {
        // Files count from 1 and the array from 0, hence the i - 1.
        const bool aspect = std::string(cases[i - 1].unit) == "Aspect";
        expectGdaldem("ours" + std::to_string(i) + ".tif", "theirs" + std::to_string(i) + ".tif", aspect,
                      cases[i - 1].tolerance);
    }
}

/** A 5 x 5 elevation model with one cell without data, as an ASCII grid turned into a GeoTIFF
 *  of \a type by gdal_translate, which tags its nodata value \a nodata. */
void writeHoleyDEM(const std::string& asc, const std::string& tif, const char* type, const char* nodata)
{
    std::ofstream grid(asc);
    // The grid's first line of values is the northern row. The gap is the second value of the
    // second line, which is column 1, row 1 of the image.
    grid << "ncols 5\nnrows 5\nxllcorner 0\nyllcorner 0\ncellsize 10\nNODATA_value " << nodata << "\n"
         << "10 11 13 16 20\n12 " << nodata << " 15 18 23\n15 16 18 21 26\n19 20 22 25 30\n24 25 27 30 35\n";
    // Flushes the text to disk before another process reads it.
    grid.close();
    nmtest::run(std::string("gdal_translate -q -ot ") + type + " '" + asc + "' '" + tif + "'");
}

/** The nodata value of band 1 of \a file; NaN without one. */
double nodataOf(const std::string& file)
{
    nmtest::DatasetPtr ds = nmtest::open(file);
    int has = 0;
    // An unopened file leaves has at 0, so it gives NaN just as a band without a nodata value
    // does. NaN equals nothing, itself included, so an EXPECT_EQ on it fails.
    const double value = ds != nullptr ? ds->GetRasterBand(1)->GetNoDataValue(&has) : 0.0;
    return has != 0 ? value : std::nan("");
}

TEST_F(NMDEMSlopeAspectModel, AWindowThatReachesNodataIsTheProcesssNodataAsInGdaldem)
{
    // the cell at column 1, row 1 has no data: every window of columns and rows 0 to 2 holds it
    const auto reaches = [](int x, int y) { return x <= 2 && y <= 2; };
    struct Case
    {
        const char* type;
        NMItkDataObjectWrapper::NMComponentType pixel;
        const char* inputNodata;
        const char* algorithm;
        const char* unit;
        const char* gdaldem;
        // gdaldem works in single precision; integer images truncate
        double tolerance;
    } cases[] = {{"Float32", NMItkDataObjectWrapper::NM_FLOAT, "-9999", "Horn", "Degree", "slope", 2e-4},
                 {"Float32", NMItkDataObjectWrapper::NM_FLOAT, "-9999", "Horn", "Aspect", "aspect", 1e-3},
                 {"Float32", NMItkDataObjectWrapper::NM_FLOAT, "-9999", "Zevenbergen", "Percent",
                  "slope -p -alg ZevenbergenThorne", 1e-3},
                 {"Float32", NMItkDataObjectWrapper::NM_FLOAT, "-9999", "Zevenbergen", "Aspect",
                  "aspect -alg ZevenbergenThorne", 1e-3},
                 {"Int16", NMItkDataObjectWrapper::NM_SHORT, "-32768", "Horn", "Degree", "slope", 1}};
    int n = 0;
    for (const Case& c : cases)
    {
        const std::string step = std::to_string(++n);
        writeHoleyDEM(path("dem" + step + ".asc"), path("dem" + step + ".tif"), c.type, c.inputNodata);
        // Checks the precondition of the whole case: without the tag on the input, the gap would
        // be taken for an elevation.
        ASSERT_EQ(nodataOf(path("dem" + step + ".tif")), std::stod(c.inputNodata));
        const QString reader = QStringLiteral("ImageReader") + QString::fromStdString(step);
        addReader(reader, "dem" + step + ".tif", QStringLiteral("dem"));
        NMDEMSlopeAspectFilterWrapper* terrain =
            addTerrain(QStringLiteral("TerrainAttributes") + QString::fromStdString(step), {reader});
        terrain->setInputNMComponentType(c.pixel);
        // Differs on purpose from the input's nodata value, to show which of the two the output
        // holds. No slope or aspect is negative, so -1 cannot be mistaken for a result.
        terrain->setNodata({"-1"});
        terrain->setTerrainAlgorithmType(QLatin1String(c.algorithm));
        terrain->setAttributeUnitType(QLatin1String(c.unit));
        NMStreamingImageFileWriterWrapper* writer =
            addWriter(QStringLiteral("ImageWriter") + QString::fromStdString(step),
                      {QStringLiteral("TerrainAttributes") + QString::fromStdString(step)});
        // The writer has to take the type the step delivers, which is short in the last case and
        // float in the others.
        writer->setInputNMComponentType(c.pixel);
        writer->setOutputNMComponentType(c.pixel);
        writer->setFileNames({qpath("ours" + step + ".tif")});
        nmtest::run(std::string("gdaldem ") + c.gdaldem + " -q '" + path("dem" + step + ".tif") + "' '" +
                    path("theirs" + step + ".tif") + "'");
    }
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    for (int i = 1; i <= n; ++i)
    {
        const Case& c = cases[i - 1];
        const std::string ours = path("ours" + std::to_string(i) + ".tif");
        const std::string theirs = path("theirs" + std::to_string(i) + ".tif");
        // Adds the case to the messages below, which otherwise give just the cell.
        SCOPED_TRACE(c.gdaldem + std::string(" ") + c.type);
        // the written band says which value its cells without data hold
        EXPECT_EQ(nodataOf(ours), -1.0);
        const double gdalNodata = nodataOf(theirs);
        const nmplugintest::Grid a = nmplugintest::readGrid(ours);
        const nmplugintest::Grid b = nmplugintest::readGrid(theirs);
        // The loops index 5 x 5 values directly, so a grid of another size must end the test here.
        ASSERT_EQ(a.values.size(), 25u);
        ASSERT_EQ(b.values.size(), 25u);
        for (int y = 0; y < 5; ++y)
        {
            for (int x = 0; x < 5; ++x)
            {
                const double va = a.values[y * 5 + x];
                const double vb = b.values[y * 5 + x];
                // Nine cells, columns and rows 0 to 2, have to be -1 and the other sixteen must
                // not be. Cell (2, 2) still touches the gap with its window of columns and rows 1
                // to 3; cell (3, 2) begins at column 2 and does not. The image's edge is included,
                // as our filter gives values there.
                EXPECT_EQ(va == -1.0, reaches(x, y)) << x << ", " << y << ": " << va;
                // gdaldem leaves the image's edge without data; inside, its cells without data
                // are ours, and its values ours
                if (x == 0 || y == 0 || x == 4 || y == 4)
                {
                    continue;
                }
                // Of the nine inner cells four are without data in both images, which leaves five
                // values to compare.
                EXPECT_EQ(vb == gdalNodata, va == -1.0) << x << ", " << y;
                if (vb != gdalNodata)
                {
                    // For Int16 the tolerance is 1 because cutting off the decimals moves a value
                    // by less than that: 45.9 becomes 45.
                    EXPECT_NEAR(va, vb, c.tolerance) << x << ", " << y;
                }
            }
        }
    }
}

TEST_F(NMDEMSlopeAspectModel, AnInputOfAnotherPixelTypeFailsTheStep)
{
    addReader(QStringLiteral("ImageReader1"), "dem.tif", QStringLiteral("dem"));
    NMDEMSlopeAspectFilterWrapper* terrain = addTerrain(QStringLiteral("TerrainAttributes1"), {"ImageReader1"});
    // The reader delivers the float pixels of dem.tif, while this step is set to int. The mismatch
    // has to end in an error, as the filter would otherwise receive an image of a type it was not
    // made for.
    terrain->setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    addFloatWriter(QStringLiteral("ImageWriter1"), QStringLiteral("TerrainAttributes1"), "out.tif");
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QLatin1String("which TerrainAttributes takes!"))) << errors.toStdString();
    EXPECT_FALSE(QFile::exists(qpath("out.tif")));
}

} // namespace
