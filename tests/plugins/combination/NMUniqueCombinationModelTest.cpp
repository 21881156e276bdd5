/*
 * Runs whole models that combine category rasters into an image of identifiers, and checks the
 * files they leave. Each test writes its layers with writeCategories(), which also returns the
 * values it wrote, and then runs readers and sink either in this process through run() or from the
 * model text above the fixture through the engine program. expectUnits() compares the result with
 * those values, using the unique value table in the run folder to turn identifiers back into
 * categories. Further tests limit the size of files to see how a run behaves when it can't finish
 * writing.
 */
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"

#include "NMImageReader.h"
#include "NMPluginTestSupport.h"
#include "NMUniqueCombinationFilterWrapper.h"

namespace
{

// Soil and slope units, as a model file for the engine.
const char* const unitsModel = R"(<Model description="soil and slope units">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Subcomponents>ImageReader1 ImageReader2 UniqueCombination1</Subcomponents>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader1">
        <Property name="objectName"><string>ImageReader1</string></Property>
        <Property name="UserID"><string>soil</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/soil.img</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>uchar</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
            <Property name="RATType"><string>ATTABLE_TYPE_SQLITE</string></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader2">
        <Property name="objectName"><string>ImageReader2</string></Property>
        <Property name="UserID"><string>slope</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/slope.img</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>uchar</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
            <Property name="RATType"><string>ATTABLE_TYPE_SQLITE</string></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="UniqueCombination1">
        <Property name="objectName"><string>UniqueCombination1</string></Property>
        <Process name="NMUniqueCombinationFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>uchar</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>uint</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputImageFileName"><stringlist><string>$[ORVANE:Workspace]$/units.img</string></stringlist></Property>
            <Property name="InputNodata"><list_stringlist><stringlist><string>255 255</string></stringlist></list_stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
</Model>
)";

/** A model in a fresh workspace: image readers of categorical rasters with their tables and the
 *  sink from the plug-in. */
class NMUniqueCombinationModel : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        NMWriterModelTest::SetUp();
        // Both the file name expressions and runFolder() depend on this folder, which is also
        // where path() and qpath() put the layers.
        ctrl.updateSettings(QStringLiteral("Workspace"), qpath(""));
    }

    /** An Imagine file of \a classes categories in patches, with a table of their names. */
    std::vector<double> writeCategories(const std::string& name, int classes, unsigned int seed,
                                        GDALDataType type = GDT_Byte)
    {
        // The standard fixes this generator's sequence for a given seed, so a layer comes out the
        // same in each run of the tests.
        std::mt19937 gen(seed);
        // The cast comes before the multiplication, which is then done in std::size_t and not in
        // int.
        std::vector<double> values(static_cast<std::size_t>(cols) * rows);
        for (int y = 0; y < rows; ++y)
        {
            for (int x = 0; x < cols; ++x)
            {
                // Patches are 4 + seed wide and 3 + seed % 3 high. With seed 1 that is 5 by 4, so
                // x = 12, y = 9 lies in patch 12 / 5 + (9 / 4) * 5 = 2 + 10 = 12. Other seeds give
                // other patch sizes, so the patches of the layers cut across each other and form
                // many combinations.
                const int patch = x / (4 + static_cast<int>(seed)) + (y / (3 + static_cast<int>(seed % 3))) * 5;
                // About one pixel in ten moves on to the next category. The remainder keeps values
                // within 0 to classes - 1: patch 12 of 4 classes gives 0, or 1 for a moved pixel.
                values[static_cast<std::size_t>(y) * cols + x] = (patch + (gen() % 10 == 0 ? 1 : 0)) % classes;
            }
        }
        nmtest::DatasetPtr ds = nmtest::create(path(name), "HFA", cols, rows, 1, type);
        // The const_cast is needed because SetGeoTransform() takes a pointer to non-const values.
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        ds->SetProjection(nmplugintest::utmWkt().c_str());
        nmtest::fill(ds.get(), 1, values);
        GDALDefaultRasterAttributeTable rat;
        rat.CreateColumn("Value", GFT_Integer, GFU_MinMax);
        rat.CreateColumn("Name", GFT_String, GFU_Name);
        rat.SetRowCount(classes);
        for (int r = 0; r < classes; ++r)
        {
            // Row r describes category r, so row number and pixel value agree.
            rat.SetValue(r, 0, r);
            rat.SetValue(r, 1, ("class " + std::to_string(r)).c_str());
        }
        // Expected and not asserted, because an ASSERT macro can't be used in a function that
        // returns a value.
        EXPECT_EQ(ds->GetRasterBand(1)->SetDefaultRAT(&rat), CE_None);
        return values;
    }

    void addReader(const QString& name, const std::string& file, const QString& userID)
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({qpath(file)});
        // Has the reader keep the layer's table in an SQLite database next to the image, such as
        // soil.ovd for soil.img.
        reader->setRATType(QStringLiteral("ATTABLE_TYPE_SQLITE"));
        addProcess(name, reader);
        // The component exists only after addProcess(). Its user ID matters for the result: it
        // becomes the name of the layer's column in the tables that expectUnits() reads.
        ctrl.getComponent(name)->setUserID(userID);
    }

    NMUniqueCombinationFilterWrapper* addCombination(const QStringList& inputs)
    {
        // Made by the process factory from its name and not with new, so the tests use the class
        // as a model file would get it. The cast gives null when the factory has no such process.
        auto* sink = qobject_cast<NMUniqueCombinationFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMUniqueCombinationFilterWrapper")));
        EXPECT_NE(sink, nullptr);
        // The input type has to match the byte rasters that writeCategories() makes by default. A
        // caller may still replace the output type before the run.
        sink->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
        sink->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
        addProcess(QStringLiteral("UniqueCombination1"), sink, inputs);
        return sink;
    }

    /** The run folder the sink made in the workspace. */
    std::string runFolder() const
    {
        for (const auto& entry : std::filesystem::directory_iterator(path("")))
        {
            // rfind() with position 0 can match at the start of the name alone, so this tests for
            // a prefix without searching the rest.
            if (entry.is_directory() && entry.path().filename().string().rfind("UniqueCombination_", 0) == 0)
            {
                // Gives the first folder found, in an order that the file system decides, so the
                // workspace should hold a single run when this is used.
                return entry.path().string();
            }
        }
        return "";
    }

    /** Expects every pixel of the result image \a image to hold the identifier whose row of the
     *  run's unique value table gives the categories of \a layers at that pixel under their
     *  \a names, or 0 where a layer holds its \a nodata value; and one row per occurring
     *  combination besides the nodata row, named in the image's own table too. */
    void expectUnits(const std::string& image, const std::vector<std::vector<double>>& layers,
                     const std::vector<std::string>& names, const std::vector<double>& nodata)
    {
        nmtest::DatasetPtr ds = nmtest::open(path(image));
        ASSERT_NE(ds, nullptr);
        // One identifier per pixel, row by row. The layers use the same order, y * cols + x, so
        // one index p serves them all.
        const std::vector<double> ids = nmtest::pixels(ds.get(), 1);
        const std::string folder = runFolder();
        // An assertion in this helper ends the helper but not the test that called it.
        ASSERT_FALSE(folder.empty());
        std::string uvFile;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
        {
            if (entry.path().filename().string().rfind("uv_", 0) == 0)
            {
                uvFile = entry.path().string();
            }
        }
        // The table inside the database is named like the file without its extension.
        const nmtest::TableRows t = nmtest::tableRows(uvFile, std::filesystem::path(uvFile).stem().string());
        std::map<double, std::vector<double>> byId;
        for (std::size_t r = 0; r < t.rows.size(); ++r)
        {
            // Maps each identifier to its categories. The columns are read in the order of the
            // names, so position l of a tuple belongs to layer l.
            std::vector<double>& tuple = byId[t.at(r, "rowidx")];
            for (const std::string& name : names)
            {
                tuple.push_back(t.at(r, name.c_str()));
            }
        }
        std::set<std::vector<double>> tuples;
        for (std::size_t p = 0; p < ids.size(); ++p)
        {
            std::vector<double> tuple;
            bool missing = false;
            for (std::size_t l = 0; l < layers.size(); ++l)
            {
                tuple.push_back(layers[l][p]);
                // One layer without data is enough to make the whole pixel nodata. With nodata
                // {255, 255, 0}, a pixel of landuse 0 must get identifier 0 whatever its soil and
                // slope are.
                missing = missing || layers[l][p] == nodata[l];
            }
            if (missing)
            {
                EXPECT_EQ(ids[p], 0) << "pixel " << p;
                // Keeps nodata combinations out of the set, which would otherwise count them as
                // rows of their own below.
                continue;
            }
            tuples.insert(tuple);
            // An identifier missing from the table yields an empty tuple from operator[], so the
            // comparison fails and names the pixel. The entry this adds to the map doesn't matter,
            // since the rows are counted from the table.
            EXPECT_EQ(byId[ids[p]], tuple) << "pixel " << p;
        }
        // The set holds each occurring combination once; the one extra row is that of nodata. More
        // rows would mean combinations that occur nowhere, fewer would mean missing ones.
        EXPECT_EQ(t.rows.size(), tuples.size() + 1);

        // The table belongs to the band, so the dataset has to stay open while it is read.
        const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        std::vector<std::string> columns;
        for (int c = 0; c < rat->GetColumnCount(); ++c)
        {
            // All names are gathered first so that a failure can print them.
            columns.push_back(rat->GetNameOfCol(c));
        }
        for (const std::string& name : names)
        {
            EXPECT_NE(std::find(columns.begin(), columns.end(), name), columns.end())
                << ::testing::PrintToString(columns);
        }
    }

    // The size of the layers. A test that wants another size sets it before its first
    // writeCategories(), since all layers of a run must share one grid.
    int cols = 47;
    int rows = 31;
};

TEST_F(NMUniqueCombinationModel, ThreeLayersBecomeAnImageOfIdentifiersWithTheirTable)
{
    const std::vector<double> soil = writeCategories("soil.img", 4, 1);
    const std::vector<double> slope = writeCategories("slope.img", 3, 2);
    const std::vector<double> landuse = writeCategories("landuse.img", 6, 3);
    addReader(QStringLiteral("ImageReader1"), "soil.img", QStringLiteral("soil"));
    addReader(QStringLiteral("ImageReader2"), "slope.img", QStringLiteral("slope"));
    addReader(QStringLiteral("ImageReader3"), "landuse.img", QStringLiteral("landuse"));
    NMUniqueCombinationFilterWrapper* sink = addCombination(
        {QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2"), QStringLiteral("ImageReader3")});
    // One text with a value per layer. Landuse does contain 0, so this run has nodata pixels; the
    // categories of soil and slope stay far below 255.
    sink->setInputNodata({{"255 255 0"}});
    sink->setOutputImageFileName({"$[ORVANE:Workspace]$/units.img"});
    // run() gives the errors of the run. Comparing their joined text with an empty one prints them
    // when the run fails.
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    expectUnits("units.img", {soil, slope, landuse}, {"soil", "slope", "landuse"}, {255, 255, 0});
}

/** The identifier type of a run and the class counts of its three layers. */
struct NMUnitsCase
{
    const char* name;
    // The highest number of combinations is 4 * 3 * 6 = 72 in the first case below and 3 * 4 * 15
    // = 180 in the second. With the nodata row that makes 181, which still fits the 256 values of
    // uchar.
    NMItkDataObjectWrapper::NMComponentType identifiers;
    int classes[3];
};

// Adds the parameter through WithParamInterface because the model fixture is already a test class;
// TestWithParam would bring in a second test base.
class NMUniqueCombinationGrid : public NMUniqueCombinationModel, public ::testing::WithParamInterface<NMUnitsCase>
{
};

// the identifiers are written through a NetCDF image of codes, which keeps no coordinate system
TEST_P(NMUniqueCombinationGrid, TheResultLiesOnTheLayersGridInTheirCoordinateSystem)
{
    const NMUnitsCase& c = GetParam();
    const std::vector<double> soil = writeCategories("soil.img", c.classes[0], 1);
    const std::vector<double> slope = writeCategories("slope.img", c.classes[1], 2);
    const std::vector<double> landuse = writeCategories("landuse.img", c.classes[2], 3);
    addReader(QStringLiteral("ImageReader1"), "soil.img", QStringLiteral("soil"));
    addReader(QStringLiteral("ImageReader2"), "slope.img", QStringLiteral("slope"));
    addReader(QStringLiteral("ImageReader3"), "landuse.img", QStringLiteral("landuse"));
    NMUniqueCombinationFilterWrapper* sink = addCombination(
        {QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2"), QStringLiteral("ImageReader3")});
    // Replaces the uint that addCombination() has set, and so has to come before the run.
    sink->setOutputNMComponentType(c.identifiers);
    // No category reaches 255, so no pixel counts as nodata here and each one is looked up in the
    // unique value table.
    sink->setInputNodata({{"255"}});
    sink->setOutputImageFileName({"$[ORVANE:Workspace]$/units.img"});
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");
    expectUnits("units.img", {soil, slope, landuse}, {"soil", "slope", "landuse"}, {255, 255, 255});

    // Opened again on its own, as the dataset that expectUnits() opened is gone by now.
    nmtest::DatasetPtr ds = nmtest::open(path("units.img"));
    ASSERT_NE(ds, nullptr);
    double gt[6] = {};
    ASSERT_EQ(ds->GetGeoTransform(gt), CE_None);
    // Compared for exact equality: the six numbers must come through the run unchanged.
    EXPECT_EQ(std::vector<double>(gt, gt + 6),
              std::vector<double>(nmplugintest::geoTransform, nmplugintest::geoTransform + 6));
    OGRSpatialReference srs;
    ASSERT_EQ(srs.importFromWkt(ds->GetProjectionRef()), OGRERR_NONE) << ds->GetProjectionRef();
    // A null pointer here means that the coordinate system names no authority. It is ruled out
    // first, so that the comparison below has a code to compare.
    ASSERT_NE(srs.GetAuthorityCode(nullptr), nullptr) << ds->GetProjectionRef();
    // The code of the coordinate system that writeCategories() gave the layers, as text.
    EXPECT_STREQ(srs.GetAuthorityCode(nullptr), "32633");
}

INSTANTIATE_TEST_SUITE_P(Passes, NMUniqueCombinationGrid,
                         ::testing::Values(NMUnitsCase{"OnePass", NMItkDataObjectWrapper::NM_UINT, {4, 3, 6}},
                                           NMUnitsCase{"TwoPasses", NMItkDataObjectWrapper::NM_UCHAR, {3, 4, 15}}),
                         [](const ::testing::TestParamInfo<NMUnitsCase>& info) {
                             // The case's name becomes the end of the test's name, so it may hold
                             // only letters, digits and underscores and must differ from the
                             // others.
                             return std::string(info.param.name);
                         });

TEST_F(NMUniqueCombinationModel, ALayerOfAnotherPixelTypeFailsTheRunNamingIt)
{
    writeCategories("soil.img", 4, 1);
    // The reader passes on 16-bit pixels while the sink takes uchar. The first layer fits, so the
    // error has to name input 1 and its user ID.
    writeCategories("slope.img", 3, 2, GDT_UInt16);
    addReader(QStringLiteral("ImageReader1"), "soil.img", QStringLiteral("soil"));
    addReader(QStringLiteral("ImageReader2"), "slope.img", QStringLiteral("slope"));
    NMUniqueCombinationFilterWrapper* sink =
        addCombination({QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2")});
    sink->setOutputImageFileName({qpath("units.img")});
    const QString errors = run().join(QLatin1Char('\n'));
    EXPECT_TRUE(errors.contains(QStringLiteral("Input 1 ('slope') is no 2-dimensional image of uchar pixels")))
        << errors.toStdString();
    // The refused run must not leave a result image that can be opened.
    EXPECT_EQ(nmtest::open(path("units.img")), nullptr);
}

TEST_F(NMUniqueCombinationModel, ALayerWhoseTableCannotBeWrittenFailsTheRunNamingTheWrite)
{
    // the soil table is larger than the disk has room for when it is copied into its database
    writeCategories("soil.img", 20000, 1);
    writeCategories("slope.img", 3, 2);
    addReader(QStringLiteral("ImageReader1"), "soil.img", QStringLiteral("soil"));
    addReader(QStringLiteral("ImageReader2"), "slope.img", QStringLiteral("slope"));
    NMUniqueCombinationFilterWrapper* sink =
        addCombination({QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2")});
    sink->setOutputImageFileName({qpath("units.img")});
    QStringList errors;
    {
        // Limits files to 64 KiB within this block alone. The layers are written before it, so the
        // limit applies to what the run writes.
        nmtest::FileSizeLimit full(64 * 1024);
        ASSERT_TRUE(full.isSet());
        errors = run();
    }
    QStringList log;
    // The errors returned by run() need only exist; the exact cause is looked for in the log,
    // whose text is the first argument of each recorded signal.
    for (const QList<QVariant>& args : logSpy)
    {
        log << args.at(0).toString();
    }
    EXPECT_FALSE(errors.isEmpty());
    // The placeholder %1 stands for the database of the soil layer, so the message has to name the
    // file that couldn't be written.
    EXPECT_TRUE(log.join(QLatin1Char('\n'))
                    .contains(QStringLiteral("Failed copying the attribute table of band 1 into '%1': Commit "
                                             "failed! SQLite3 ERROR #10: disk I/O error")
                                  .arg(qpath("soil.ovd"))))
        << log.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(nmtest::open(path("units.img")), nullptr);
}

TEST_F(NMUniqueCombinationModel, AModelFileRunsInTheEngine)
{
    const std::vector<double> soil = writeCategories("soil.img", 4, 1);
    const std::vector<double> slope = writeCategories("slope.img", 3, 2);
    // The stream is a temporary that closes at the end of this statement, so the model is
    // completely on disk before the engine reads it.
    std::ofstream(path("example.ovm")) << unitsModel;
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), qpath("example.ovm"), QStringLiteral("--workspace"), qpath("")}, qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // The exit code alone isn't enough: an error that was printed but didn't end the run counts as
    // a failure too.
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("ERROR"))) << r.err.toStdString();
    expectUnits("units.img", {soil, slope}, {"soil", "slope"}, {255, 255});
}

// Wherever the disk runs full, the engine's run fails naming a file of the workspace and leaves
// no result image, or the result holds every identifier (an Imagine result once lost the pixels
// of its last blocks and the run ended with exit code 0; a failed one was left to open as a
// result).
TEST_F(NMUniqueCombinationModel, ARunOnAFillingDiskFailsNamingTheFileOrWritesTheWholeResult)
{
    // 1.2 million pixels instead of 1457, set before the layers are written.
    cols = 1200;
    rows = 1000;
    writeCategories("soil.img", 20, 1);
    writeCategories("slope.img", 7, 2);
    std::ofstream(path("example.ovm")) << unitsModel;
    const QStringList args{QStringLiteral("--model"), qpath("example.ovm"), QStringLiteral("--workspace"), qpath("")};
    // Removes the result, its side file and the tables, so that a run can't pass on what an
    // earlier one left behind. remove() doesn't mind a file that isn't there. Run folders are not
    // removed, which is why expectUnits(), with its search for one folder, wouldn't fit the runs
    // below.
    const auto clean = [&] {
        std::filesystem::remove(path("units.img"));
        std::filesystem::remove(path("units.img.aux.xml"));
        for (const char* table : {"soil.ovd", "slope.ovd", "units.ovd"})
        {
            std::filesystem::remove(path(table));
        }
    };
    // This run without a limit provides the two references of the test: the file size from which
    // the limits are derived, and the pixels that a complete result has.
    ASSERT_EQ(nmplugintest::runEngine(args, qpath("home")).exitCode, 0);
    const long long bytes = static_cast<long long>(std::filesystem::file_size(path("units.img")));
    std::vector<double> whole;
    {
        nmtest::DatasetPtr ds = nmtest::open(path("units.img"));
        ASSERT_NE(ds, nullptr);
        whole = nmtest::pixels(ds.get(), 1);
    }
    int failures = 0;
    // Shares of the full image size in thousandths. For an image of 5,000,000 bytes, 950 gives a
    // limit of 4,750,000. The steps lie closer towards the end, where just the last blocks of the
    // image no longer fit.
    for (int permille : {200, 500, 700, 800, 900, 950, 980, 995})
    {
        clean();
        // Declared outside the inner block, so that the outcome is examined after the limit is
        // lifted.
        nmplugintest::NMEngineRun r;
        {
            // The product is formed in long long before the division, so it neither overflows an
            // int nor loses the fraction early.
            nmtest::FileSizeLimit full(static_cast<rlim_t>(bytes * permille / 1000));
            ASSERT_TRUE(full.isSet());
            r = nmplugintest::runEngine(args, qpath("home"));
        }
        const QString said = r.out + r.err;
        if (r.exitCode != 0)
        {
            ++failures;
            // A failed run has to say so and name a path within the workspace, so that the user
            // can tell which file was affected.
            EXPECT_TRUE(said.contains(QStringLiteral("ERROR")) && said.contains(qpath(""))) << said.toStdString();
            EXPECT_FALSE(std::filesystem::exists(path("units.img"))) << "left within " << permille << " permille";
            // The side file has to go as well, or it would attach itself to a later image of the
            // same name.
            EXPECT_FALSE(std::filesystem::exists(path("units.img.aux.xml"))) << permille;
            // A failed run has no image to compare.
            continue;
        }
        nmtest::DatasetPtr ds = nmtest::open(path("units.img"));
        ASSERT_NE(ds, nullptr) << permille;
        // An exit code of 0 obliges the run to have written all pixels. Comparing them directly
        // relies on equal layers giving equal identifiers in each run.
        EXPECT_TRUE(nmtest::pixels(ds.get(), 1) == whole) << "exit code 0 within " << permille << " permille";
    }
    // At least one limit must have made a run fail. Otherwise the loop would have tested nothing
    // but successful runs.
    EXPECT_GT(failures, 0);
}

} // namespace
