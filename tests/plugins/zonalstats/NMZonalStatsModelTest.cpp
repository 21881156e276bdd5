/*
 * Runs zonal statistics through whole models and checks the tables and images that come out. Test
 * rasters are written into a workspace, image readers pass them to the summary filter, and a
 * writer stores the zone image together with its table. Some tests build the model in the process,
 * others hand model text to the engine and look at its exit code and output. The first fixture
 * keeps the generated pixels in landCover and fields, so makeLandCover has to run before anything
 * compares against them; its reference statistics come from a NumPy script. The second fixture
 * repeats one write and read-back model for several key sets, image formats and table types.
 */
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "nmFilterTestSupport.h"

#include "NMImageReader.h"
#include "NMPluginTestSupport.h"
#include "NMSumZonesFilterWrapper.h"

namespace
{

// Land cover summarised per field, as a model file for the engine; the zones come first, but the
// names give the roles.
const char* const zoneModel = R"(<Model description="land cover summarised per field">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Subcomponents>ImageReader1 ImageReader2 SummarizeZones1 ImageWriter1</Subcomponents>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader1">
        <Property name="objectName"><string>ImageReader1</string></Property>
        <Property name="UserID"><string>zones</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/fields.tif</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageReader2">
        <Property name="objectName"><string>ImageReader2</string></Property>
        <Property name="UserID"><string>values</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/landcover.tif</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>uchar</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="SummarizeZones1">
        <Property name="objectName"><string>SummarizeZones1</string></Property>
        <Process name="NMSumZonesFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>uchar</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="IgnoreNodataValue"><stringlist><string>1</string></stringlist></Property>
            <Property name="NodataValue"><stringlist><string>0</string></stringlist></Property>
            <Property name="HaveMaxKeyRows"><stringlist><string>0</string></stringlist></Property>
            <Property name="ZoneTableFileName"><stringlist><string>$[ORVANE:Workspace]$/fields.ovd</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageWriter1">
        <Property name="objectName"><string>ImageWriter1</string></Property>
        <Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>SummarizeZones1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>int</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/fields_stats.img</string></stringlist></Property>
            <Property name="PyramidResamplingType"><string>NONE</string></Property>
            <Property name="WriteTable"><bool>true</bool></Property>
        </Process>
    </NMSequentialIterComponent>
</Model>
)";

/** The zone model with a kernel script over both the zones and the summary's zone image, whose
 *  sum the writer writes: the zone image has a second consumer in the same pipeline. */
QString zonesReadTwiceModel()
{
    // QString::replace changes all matches, so each search text below has to be specific enough to
    // hit just the intended place. A search text that no longer matches the model above changes
    // nothing and raises no error.
    QString model = QString::fromUtf8(zoneModel);
    // Adds the new component to the root's list; the definition inserted further down would
    // otherwise belong to no parent.
    model.replace(QStringLiteral("SummarizeZones1 ImageWriter1"), QStringLiteral("SummarizeZones1 Both1 ImageWriter1"));
    // Points the writer at Both1. This has to come before the next replacement, because the Both1
    // component inserted there ends its own input list with the same text; done afterwards, Both1
    // would become its own input.
    model.replace(QStringLiteral("<string>SummarizeZones1</string></stringlist></list_stringlist>"),
                  QStringLiteral("<string>Both1</string></stringlist></list_stringlist>"));
    // Puts the Both1 definition in front of the writer by replacing the writer's opening tag with
    // the new component followed by that same tag.
    model.replace(QStringLiteral("    <NMSequentialIterComponent name=\"ImageWriter1\">"), QStringLiteral(R"(
    <NMSequentialIterComponent name="Both1">
        <Property name="objectName"><string>Both1</string></Property>
        <Process name="NMScriptableKernelFilter2Wrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>SummarizeZones1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>int</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="KernelScript"><stringlist><string>both = zones + summary;</string></stringlist></Property>
            <Property name="OutputVarName"><stringlist><string>both</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-1</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>
    <NMSequentialIterComponent name="ImageWriter1">)"));
    // The kernel script calls its inputs zones and summary. The reader already has the user ID
    // zones, but the summary component has none in the base model, so it gets one here.
    model.replace(QStringLiteral("<Property name=\"objectName\"><string>SummarizeZones1</string></Property>"),
                  QStringLiteral("<Property name=\"objectName\"><string>SummarizeZones1</string></Property>\n"
                                 "        <Property name=\"UserID\"><string>summary</string></Property>"));
    return model;
}

/** A model in a fresh workspace: image readers, the zonal summary from the plug-in, a writer. */
class NMZonalStatsModel : public nmplugintest::NMWriterModelTest
{
protected:
    void SetUp() override
    {
        // The base set-up goes first, since ctrl and qpath come from the base class. The setting
        // gives $[ORVANE:Workspace]$ in file names the same directory that the path helpers use.
        NMWriterModelTest::SetUp();
        ctrl.updateSettings(QStringLiteral("Workspace"), qpath(""));
    }

    /** A single-band GeoTIFF on the test grid with \a values row by row. */
    void writeRaster(const std::string& name, GDALDataType type, const std::vector<double>& values)
    {
        // The raster takes its size from cols and rows, so values must hold cols * rows entries,
        // the first row first.
        nmtest::DatasetPtr ds = nmtest::create(path(name), "GTiff", cols, rows, 1, type);
        // The cast is there because the shared transform is constant while the GDAL method takes a
        // plain pointer.
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        nmtest::fill(ds.get(), 1, values);
    }

    // Adds a reader component for a file in the workspace. The user ID is what gives the image its
    // role for the summary, values or zones, whatever its place in the input list.
    void addReader(const QString& name, const std::string& file, const QString& userID)
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({qpath(file)});
        addProcess(name, reader);
        // The ID belongs to the component and not to the reader process, so it can be set only
        // after addProcess has made a component of that name.
        ctrl.getComponent(name)->setUserID(userID);
    }

    // Creates the filter by its class name through the plug-in's factory instead of with new, so
    // the tests also cover that the factory knows it. The caller sets types and parameters on the
    // returned pointer before the run.
    NMSumZonesFilterWrapper* addSummary(const QStringList& inputs)
    {
        // qobject_cast gives null when the factory returns null or an object of another class.
        auto* summary = qobject_cast<NMSumZonesFilterWrapper*>(
            nmplugintest::processFactory().createProcess(QStringLiteral("NMSumZonesFilterWrapper")));
        // A method that returns a value can't use ASSERT_NE, which returns without one, so a null
        // pointer is reported here but doesn't end the method.
        EXPECT_NE(summary, nullptr);
        addProcess(QStringLiteral("SummarizeZones1"), summary, inputs);
        return summary;
    }

    /** A writer of the summary's zone image, with its table, to \a file. */
    void addZoneWriter(const std::string& file,
                       NMItkDataObjectWrapper::NMComponentType type = NMItkDataObjectWrapper::NM_INT)
    {
        // Input and output type are both set to the pixel type of the summary's zone image, so the
        // writer does no conversion. A test that changes the summary's output type has to pass the
        // same type here.
        NMStreamingImageFileWriterWrapper* writer = addWriter(QStringLiteral("ImageWriter1"), {"SummarizeZones1"});
        writer->setInputNMComponentType(type);
        writer->setOutputNMComponentType(type);
        writer->setFileNames({qpath(file)});
    }

    /** Land cover: classes 1 to 8 in patches, some pixels 0 (no data); fields: 30 irregular
     *  zones. Written as GeoTIFFs and as raw doubles for NumPy. */
    void makeLandCover()
    {
        // A fixed seed and plain calls of the generator, whose sequence the C++ standard lays
        // down, give the same pixels on each run. Adding or reordering calls of gen changes the
        // pixels that follow.
        std::mt19937 gen(23);
        landCover.resize(cols * rows);
        fields.resize(cols * rows);
        for (int y = 0; y < rows; ++y)
        {
            for (int x = 0; x < cols; ++x)
            {
                // Row-major index, the order that writeRaster and NumPy's reshape(rows, cols) both
                // expect.
                const std::size_t p = static_cast<std::size_t>(y) * cols + x;
                // Blocks 13 pixels wide and 9 high, bent by the x * y term. For x = 20, y = 10
                // this is 1 + 3 + 0 = 4.
                const int patch = (x / 13 + (y / 9) * 3 + (x * y) / 700) % 8;
                // About one pixel in 17 becomes 0. The others get the patch plus 1, and about one
                // in nine of them is moved by 3 classes: patch 4 gives class 5, or 8 when moved.
                // The second draw happens only for pixels that are not 0.
                landCover[p] = gen() % 17 == 0 ? 0 : 1 + (patch + (gen() % 9 == 0 ? 3 : 0)) % 8;
                // wavy field boundaries, keys 100 to 129 with gaps
                const int fx = (x + static_cast<int>(4 * std::sin(y / 7.0))) * 6 / cols;
                // The shift is cut to whole pixels and the division is in integers. For x = 80, y
                // = 50 the shifts are 3 and -2, so fx = 83 * 6 / 157 = 3, fy = 48 * 5 / 113 = 2
                // and the key is 100 + 2 * 6 + 3 = 115.
                const int fy = (y + static_cast<int>(3 * std::cos(x / 5.0))) * 5 / rows;
                // The limits catch shifts across the border: x = 156 moved by 3 gives 159 * 6 /
                // 157 = 6, which becomes 5 and so stays out of the next row's keys. fy can reach 5
                // too: x = 0, y = 110 gives 113 * 5 / 113 = 5 and key 130.
                fields[p] = 100 + std::min(5, std::max(0, fy)) * 6 + std::min(5, std::max(0, fx));
            }
        }
        writeRaster("landcover.tif", GDT_Byte, landCover);
        writeRaster("fields.tif", GDT_Int32, fields);
        // Bare doubles without a header, which np.fromfile reads with its default type; the shape
        // has to come from the script. The temporary stream is closed at the end of the statement,
        // so the file is complete before Python starts.
        std::ofstream(path("landcover.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(landCover.data()), landCover.size() * sizeof(double));
        std::ofstream(path("fields.bin"), std::ios::binary)
            .write(reinterpret_cast<const char*>(fields.data()), fields.size() * sizeof(double));
    }

    /** The statistics NumPy computes per zone: key, count, min, max, mean, std, sum, box. */
    std::vector<std::vector<double>> numpyStatistics(double nodata)
    {
        std::ostringstream script;
        // The mask m drops the nodata pixels, and a zone left without pixels gets no line.
        // np.unique sorts, so the lines come in ascending key order. s.std() divides by the count,
        // not the count minus one, and the box is in pixel indices with the maximum included. repr
        // writes enough digits to read the same double back.
        script << "import numpy as np\n"
               << "v = np.fromfile('" << path("landcover.bin") << "').reshape(" << rows << ", " << cols << ")\n"
               << "z = np.fromfile('" << path("fields.bin") << "').reshape(" << rows << ", " << cols << ")\n"
               << "ys, xs = np.indices(v.shape)\n"
               << "with open('" << path("numpy.csv") << "', 'w') as out:\n"
               << "    for k in np.unique(z):\n"
               << "        m = (z == k) & (v != " << nodata << ")\n"
               << "        if not m.any():\n"
               << "            continue\n"
               << "        s = v[m]\n"
               << "        out.write(','.join(repr(float(a)) for a in (k, s.size, s.min(), s.max(), s.mean(), "
                  "s.std(), s.sum(), xs[m].min(), ys[m].min(), xs[m].max(), ys[m].max())) + '\\n')\n";
        // The stream is a temporary, so the script is flushed and closed before the next statement
        // runs it.
        std::ofstream(path("stats.py")) << script.str();
        // If Python can't be started or fails, for instance because NumPy is not installed, the
        // status is not 0. The method then goes on and returns the lines it finds, possibly none.
        EXPECT_EQ(std::system((std::string(NM_PYTHON) + " '" + path("stats.py") + "'").c_str()), 0);
        std::vector<std::vector<double>> rowsOut;
        std::ifstream in(path("numpy.csv"));
        std::string line;
        while (std::getline(in, line))
        {
            std::vector<double> row;
            // This local stream hides the member fields, the zone keys, inside the loop.
            std::stringstream fields(line);
            std::string field;
            while (std::getline(fields, field, ','))
            {
                row.push_back(std::stod(field));
            }
            rowsOut.push_back(row);
        }
        return rowsOut;
    }

    /** Expects the zone table \a table in \a file to hold NumPy's statistics of the land cover
     *  per field, without the nodata value 0, row by row in key order. */
    void expectNumPyStatistics(const std::string& file, const std::string& table)
    {
        // The 0 passed here has to match the nodata value set on the filter, with ignoring
        // switched on.
        const std::vector<std::vector<double>> expected = numpyStatistics(0);
        // Guards against a hollow pass: two empty lists would agree. The ASSERT macros leave only
        // this method, so the calling test still goes on to its next statement.
        ASSERT_GE(expected.size(), 25u);
        const nmtest::TableRows t = nmtest::tableRows(path(file), table);
        ASSERT_EQ(t.rows.size(), expected.size());
        // Same order as the values in a line of the NumPy output; column c is compared with entry
        // c. The zone key is in rowidx, while zone_id is the running number of the row.
        const char* columns[] = {"rowidx", "count", "min", "max",  "mean", "stddev",
                                 "sum",    "minX",  "minY", "maxX", "maxY"};
        for (std::size_t r = 0; r < expected.size(); ++r)
        {
            // Rows are numbered from 0 in ascending key order: key 100 has zone_id 0, key 101 has
            // 1 if it is the next one present.
            EXPECT_EQ(t.at(r, "zone_id"), static_cast<double>(r));
            for (std::size_t c = 0; c < 11; ++c)
            {
                // The tolerance is relative for large values and absolute below 1: a sum of 5000
                // may differ by 5e-6, a minimum of 1 by 1e-9.
                EXPECT_NEAR(t.at(r, columns[c]), expected[r][c], 1e-9 * std::max(1.0, std::fabs(expected[r][c])))
                    << columns[c] << " of zone " << expected[r][0];
            }
        }
    }

    // 157 x 113 makes 17741 pixels, the total that the counts must reach when no pixel is left
    // out.
    const int cols = 157;
    const int rows = 113;
    // Both are filled by makeLandCover and empty before it; they serve as input and later as
    // expected values.
    std::vector<double> landCover;
    std::vector<double> fields;
};

TEST_F(NMZonalStatsModel, ZoneTableAgreesWithNumPyAndTravelsWithTheZoneImage)
{
    makeLandCover();
    addReader(QStringLiteral("ImageReader1"), "landcover.tif", QStringLiteral("values"));
    addReader(QStringLiteral("ImageReader2"), "fields.tif", QStringLiteral("zones"));
    // the zones come first: the names, not the order, give the roles
    NMSumZonesFilterWrapper* summary = addSummary({QStringLiteral("ImageReader2"), QStringLiteral("ImageReader1")});
    // The input type is that of the values image and the output type that of the zones, since the
    // zone image is passed on with its pixels unchanged.
    summary->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    summary->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);
    summary->setIgnoreNodataValue({"1"});
    summary->setNodataValue({"0"});
    summary->setHaveMaxKeyRows({"0"});
    summary->setZoneTableFileName({"$[ORVANE:Workspace]$/fields.ovd"});
    addZoneWriter("out.img");
    // The run's messages are joined into one string, so a failure prints them instead of just a
    // count. An empty string means that no error was reported.
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    // The table is named after its file, with _1 behind the base name.
    expectNumPyStatistics("fields.ovd", "fields_1");

    // the written zone image carries the zone table
    nmtest::DatasetPtr out = nmtest::open(path("out.img"));
    ASSERT_NE(out, nullptr);
    // Zone keys are small whole numbers, which doubles hold exactly, so the pixels can be compared
    // without a tolerance.
    EXPECT_EQ(nmtest::pixels(out.get(), 1), fields);
    const GDALRasterAttributeTable* rat = out->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    std::vector<std::string> names;
    for (int c = 0; c < rat->GetColumnCount(); ++c)
    {
        names.push_back(rat->GetNameOfCol(c));
    }
    EXPECT_NE(std::find(names.begin(), names.end(), "stddev"), names.end()) << ::testing::PrintToString(names);
    EXPECT_NE(std::find(names.begin(), names.end(), "maxY"), names.end());
}

TEST_F(NMZonalStatsModel, EveryStepWritesItsOwnTable)
{
    makeLandCover();
    addReader(QStringLiteral("ImageReader1"), "landcover.tif", QStringLiteral("values"));
    addReader(QStringLiteral("ImageReader2"), "fields.tif", QStringLiteral("zones"));
    NMSumZonesFilterWrapper* summary = addSummary({QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2")});
    summary->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    // One entry per step: the first step ignores the nodata pixels, the second does not.
    summary->setIgnoreNodataValue({"1", "0"});
    summary->setNodataValue({"0"});
    summary->setHaveMaxKeyRows({"0"});
    summary->setZoneTableFileName({"step1.ovd", "step2.ovd"});
    root->setNumIterations(2);
    addZoneWriter("out_$[root]$.img");
    ASSERT_EQ(run().join(QLatin1Char('\n')).toStdString(), "");

    // the second step counts the nodata pixels too
    double counted1 = 0;
    // Index 2 of a row is the zone's count. Summed over the zones it gives the number of pixels
    // that the step took in.
    double counted2 = 0;
    for (const auto& row : nmtest::tableRows(path("step1.ovd"), "step1_1").rows)
    {
        counted1 += row[2];
    }
    for (const auto& row : nmtest::tableRows(path("step2.ovd"), "step2_1").rows)
    {
        counted2 += row[2];
    }
    EXPECT_EQ(counted2, static_cast<double>(cols * rows));
    // The first step must have counted just the pixels that are not 0, the value that
    // makeLandCover uses for no data.
    EXPECT_EQ(counted1, static_cast<double>(std::count_if(landCover.begin(), landCover.end(),
                                                          [](double v) { return v != 0; })));
}

TEST_F(NMZonalStatsModel, AZoneImageOfAnotherPixelTypeFailsTheRunNamingIt)
{
    makeLandCover();
    addReader(QStringLiteral("ImageReader1"), "landcover.tif", QStringLiteral("values"));
    addReader(QStringLiteral("ImageReader2"), "fields.tif", QStringLiteral("zones"));
    NMSumZonesFilterWrapper* summary = addSummary({QStringLiteral("ImageReader1"), QStringLiteral("ImageReader2")});
    summary->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
    // fields.tif holds 32-bit integers, so asking for a short zone image can't match the zones
    // input. The writer is set to short as well, which leaves this mismatch as the one under test.
    summary->setOutputNMComponentType(NMItkDataObjectWrapper::NM_SHORT);
    summary->setIgnoreNodataValue({"1"});
    summary->setNodataValue({"0"});
    summary->setHaveMaxKeyRows({"0"});
    addZoneWriter("out.img", NMItkDataObjectWrapper::NM_SHORT);
    const QString errors = run().join(QLatin1Char('\n'));
    // Inputs are numbered from 0, so Input 1 is the second in the list, ImageReader2, and the text
    // in quotes is its user ID.
    EXPECT_TRUE(errors.contains(QStringLiteral("Input 1 ('zones') is no 2-dimensional image of short pixels")))
        << errors.toStdString();
    // The failed run must not leave an output image that could be taken for a result.
    EXPECT_EQ(nmtest::open(path("out.img")), nullptr);
}

TEST_F(NMZonalStatsModel, AModelFileRunsInTheEngine)
{
    makeLandCover();
    std::ofstream(path("example.ovm")) << zoneModel;
    // The workspace given on the command line takes the place of the setting made in SetUp, so the
    // model's files resolve to the directory where makeLandCover wrote.
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), qpath("example.ovm"), QStringLiteral("--workspace"), qpath("")}, qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // An exit code of 0 is not enough: an error message on either output stream fails the test
    // too.
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("ERROR"))) << r.err.toStdString();
    expectNumPyStatistics("fields.ovd", "fields_1");
    nmtest::DatasetPtr out = nmtest::open(path("fields_stats.img"));
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(nmtest::pixels(out.get(), 1), fields);
    ASSERT_NE(out->GetRasterBand(1)->GetDefaultRAT(), nullptr);
}

// The summary's image goes on to Both1, and ImageReader1 feeds both the summary and Both1. The
// zone image must therefore still hold its pixels when the kernel script reads it.
TEST_F(NMZonalStatsModel, AZoneImageReadByAnotherProcessStaysForIt)
{
    makeLandCover();
    std::ofstream(path("both.ovm")) << zonesReadTwiceModel().toStdString();
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), qpath("both.ovm"), QStringLiteral("--workspace"), qpath("")}, qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("ERROR"))) << r.err.toStdString();
    expectNumPyStatistics("fields.ovd", "fields_1");
    nmtest::DatasetPtr out = nmtest::open(path("fields_stats.img"));
    ASSERT_NE(out, nullptr);
    std::vector<double> twice = fields;
    // The script adds the zones to the summary's copy of them, so key 115 has to come out as 230.
    // Lost or altered pixels in either input would break the doubling.
    for (double& v : twice)
    {
        v *= 2;
    }
    EXPECT_EQ(nmtest::pixels(out.get(), 1), twice);
}

// The zone table written with the zone image lines up with its pixel values: GDAL finds a key's
// record, and band math's table variables and a kernel script's tabVal read it back per pixel.
struct LineUpCase
{
    // Becomes the last part of the test's name, so it must be unique and made of letters, digits
    // and underscores.
    const char* name;
    /** The zone key of each of the 4 x 3 pixels, row by row. */
    std::vector<double> zones;
    // Kept as text because it goes straight into the model's HaveMaxKeyRows property.
    const char* haveMaxKeyRows;
    // Selects the format of the written zone image, and in the test the way a key's row is looked
    // up.
    const char* extension;
    /** How the written image's table is read back. */
    const char* ratType = "ATTABLE_TYPE_RAM";
};

// Builds its model as text, so that a case can vary the format, the table type and the row
// setting. The small static helpers each return a piece of XML, and model() joins them. Tags and
// quotes are not escaped, so the values passed in must be valid inside XML.
class NMZoneTableLineUp : public nmplugintest::NMWriterModelTest, public ::testing::WithParamInterface<LineUpCase>
{
protected:
    /** A component \a name (with \a userID when not empty) of the process \a process with the
     *  property elements \a properties. */
    static std::string component(const std::string& name, const std::string& userID, const std::string& process,
                                 const std::string& properties)
    {
        return "    <NMSequentialIterComponent name=\"" + name + "\">\n" +
               (userID.empty() ? "" : "        <Property name=\"UserID\"><string>" + userID + "</string></Property>\n") +
               "        <Process name=\"" + process + "\">\n" + properties + "        </Process>\n" +
               "    </NMSequentialIterComponent>\n";
    }
    static std::string aggregate(const std::string& name, const std::string& subcomponents)
    {
        return "    <NMSequentialIterComponent name=\"" + name + "\">\n        <Subcomponents>" + subcomponents +
               "</Subcomponents>\n    </NMSequentialIterComponent>\n";
    }
    // The element is the tag naming the value's type, such as bool or component_type; it encloses
    // the value inside the property.
    static std::string property(const std::string& name, const std::string& element, const std::string& value)
    {
        return "            <Property name=\"" + name + "\"><" + element + ">" + value + "</" + element +
               "></Property>\n";
    }
    static std::string strings(const std::string& name, const std::string& value)
    {
        return property(name, "stringlist", "<string>" + value + "</string>");
    }
    // Takes names already wrapped in string elements, as several inputs share the one inner list.
    static std::string inputs(const std::string& names)
    {
        return property("InputComponents", "list_stringlist", "<stringlist>" + names + "</stringlist>");
    }
    // The text in more is inserted as it is, so it has to consist of complete property elements.
    static std::string writer(const std::string& name, const std::string& input, const std::string& file,
                              const std::string& more = std::string())
    {
        return component(name, "", "NMStreamingImageFileWriterWrapper",
                         inputs("<string>" + input + "</string>") + more +
                             strings("FileNames", "$[ORVANE:Workspace]$/" + file));
    }

    /** Summarises the zones (as 8-bit pixels) into zones.<ext> with its table, then reads the
     *  image back and writes each pixel's zone count through band math and a kernel script. */
    std::string model() const
    {
        const std::string image = std::string("zones.") + GetParam().extension;
        const std::string uchar = "uchar";
        // AggrComp2 reads from disk the image that AggrComp1 writes, so the two can't swap places.
        // The count is fetched in two ways: by column name in z__count, and by column index 2 in
        // the tabVal call. A change to the table's column order would break the second.
        return "<Model>\n" + aggregate("root", "AggrComp1 AggrComp2") +
               aggregate("AggrComp1", "ImageReader1 ImageReader2 SummarizeZones1 ImageWriter1") +
               aggregate("AggrComp2", "ImageReader3 MapAlgebra1 ImageWriter2 MapKernelScript21 ImageWriter3") +
               component("ImageReader1", "zones", "NMImageReader",
                         strings("FileNames", "$[ORVANE:Workspace]$/keys.tif") +
                             property("NMOutputComponentType", "component_type", uchar)) +
               component("ImageReader2", "values", "NMImageReader", strings("FileNames", "$[ORVANE:Workspace]$/values.tif")) +
               component("SummarizeZones1", "", "NMSumZonesFilterWrapper",
                         inputs("<string>ImageReader1</string><string>ImageReader2</string>") +
                             property("NMInputComponentType", "component_type", "float") +
                             property("NMOutputComponentType", "component_type", uchar) +
                             strings("IgnoreNodataValue", "0") + strings("NodataValue", "-9999") +
                             strings("HaveMaxKeyRows", GetParam().haveMaxKeyRows) +
                             strings("ZoneTableFileName", "$[ORVANE:Workspace]$/zonetable.ovd")) +
               writer("ImageWriter1", "SummarizeZones1", image,
                      property("NMInputComponentType", "component_type", uchar) +
                          property("NMOutputComponentType", "component_type", uchar) +
                          property("WriteTable", "bool", "true")) +
               component("ImageReader3", "z", "NMImageReader",
                         strings("FileNames", "$[ORVANE:Workspace]$/" + image) +
                             property("NMOutputComponentType", "component_type", "float") +
                             property("RATType", "string", GetParam().ratType)) +
               component("MapAlgebra1", "", "NMRATBandMathImageFilterWrapper",
                         inputs("<string>ImageReader3</string>") + strings("MapExpressions", "z__count")) +
               writer("ImageWriter2", "MapAlgebra1", "bandmath.tif") +
               component("MapKernelScript21", "", "NMScriptableKernelFilter2Wrapper",
                         inputs("<string>ImageReader3</string>") +
                             strings("KernelScript", "out = tabVal(z_t, 2, z, addr);") +
                             strings("OutputVarName", "out") + strings("Nodata", "-1")) +
               writer("ImageWriter3", "MapKernelScript21", "tabval.tif") + "</Model>\n";
    }

    void writeGrid(const std::string& name, GDALDataType type, const std::vector<double>& values)
    {
        // The grid is fixed at 4 columns by 3 rows, so values needs 12 entries, as do the zones of
        // a case.
        nmtest::DatasetPtr ds = nmtest::create(path(name), "GTiff", 4, 3, 1, type);
        ds->SetGeoTransform(const_cast<double*>(nmplugintest::geoTransform));
        nmtest::fill(ds.get(), 1, values);
    }
};

TEST_P(NMZoneTableLineUp, EveryReaderFindsThePixelsZoneRecord)
{
    const LineUpCase& c = GetParam();
    writeGrid("keys.tif", GDT_Byte, c.zones);
    // The values themselves don't matter, as only the counts are checked. None of them equals the
    // model's nodata value -9999.
    writeGrid("values.tif", GDT_Float32, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    std::ofstream(path("lineup.ovm")) << model();
    const nmplugintest::NMEngineRun r = nmplugintest::runEngine(
        {QStringLiteral("--model"), qpath("lineup.ovm"), QStringLiteral("--workspace"), qpath("")}, qpath("home"));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_FALSE((r.out + r.err).contains(QStringLiteral("ERROR"))) << r.err.toStdString();

    // A new map entry starts at 0, so this counts the pixels per key. For the keys 1, 2 and 3 of
    // the first case the counts are 3, 4 and 5.
    std::map<double, double> counts;
    for (double z : c.zones)
    {
        ++counts[z];
    }
    std::vector<double> expected;
    for (double z : c.zones)
    {
        // The expected image holds the count of its zone at each pixel: the first row 1, 1, 2, 2
        // becomes 3, 3, 4, 4.
        expected.push_back(counts[z]);
    }

    // GDAL: the row of a value (GeoTIFF's value column), or in HFA the row of that number
    const std::string image = path(std::string("zones.") + c.extension);
    nmtest::DatasetPtr ds = nmtest::open(image);
    ASSERT_NE(ds, nullptr);
    GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
    ASSERT_NE(rat, nullptr);
    int countCol = -1;
    for (int col = 0; col < rat->GetColumnCount(); ++col)
    {
        // Stays at -1 when the table has no such column, which the assertion after the loop
        // catches.
        countCol = std::string(rat->GetNameOfCol(col)) == "count" ? col : countCol;
    }
    ASSERT_GE(countCol, 0);
    const bool hfa = std::string(c.extension) == "img";
    for (const auto& zone : counts)
    {
        // In an img file key 5 must sit in row 5, even when the zones are just 0, 2 and 5. For
        // GeoTIFF the row is searched by value, and GetRowOfValue gives -1 when there is none.
        const int row = hfa ? static_cast<int>(zone.first) : rat->GetRowOfValue(zone.first);
        ASSERT_GE(row, 0) << zone.first;
        // Column 0 must hold the key itself, which shows that the row found really belongs to this
        // zone.
        EXPECT_EQ(rat->GetValueAsInt(row, 0), zone.first);
        EXPECT_EQ(rat->GetValueAsInt(row, countCol), zone.second) << "zone " << zone.first;
    }
    // Both read-back paths must give the same image. Taking the key as a plain row position would
    // show here: with keys 1 to 3 stored from row 0, key 1 would fetch the count 4 of key 2
    // instead of 3.
    EXPECT_EQ(nmtest::pixels(nmtest::open(path("bandmath.tif")).get(), 1), expected);
    EXPECT_EQ(nmtest::pixels(nmtest::open(path("tabval.tif")).get(), 1), expected);
}

// Eight cases combine the two key sets with both formats and both row settings; two more read the
// table back through SQLite. Keys from 1 differ from their position by one, and keys 0, 2 and 5 by
// a varying amount, so a constant offset can't satisfy both sets.
INSTANTIATE_TEST_SUITE_P(
    Zones, NMZoneTableLineUp,
    ::testing::Values(LineUpCase{"from1_tif", {1, 1, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3}, "0", "tif"},
                      LineUpCase{"from1_img", {1, 1, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3}, "0", "img"},
                      LineUpCase{"from1_fillers_tif", {1, 1, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3}, "1", "tif"},
                      LineUpCase{"from1_fillers_img", {1, 1, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3}, "1", "img"},
                      LineUpCase{"gaps_tif", {0, 0, 2, 2, 0, 2, 2, 5, 5, 5, 5, 5}, "0", "tif"},
                      LineUpCase{"gaps_img", {0, 0, 2, 2, 0, 2, 2, 5, 5, 5, 5, 5}, "0", "img"},
                      LineUpCase{"gaps_fillers_tif", {0, 0, 2, 2, 0, 2, 2, 5, 5, 5, 5, 5}, "1", "tif"},
                      LineUpCase{"gaps_fillers_img", {0, 0, 2, 2, 0, 2, 2, 5, 5, 5, 5, 5}, "1", "img"},
                      LineUpCase{"from1_tif_sqlite", {1, 1, 2, 2, 1, 2, 2, 3, 3, 3, 3, 3}, "0", "tif",
                                 "ATTABLE_TYPE_SQLITE"},
                      LineUpCase{"gaps_img_sqlite", {0, 0, 2, 2, 0, 2, 2, 5, 5, 5, 5, 5}, "0", "img",
                                 "ATTABLE_TYPE_SQLITE"}),
    [](const ::testing::TestParamInfo<LineUpCase>& info) { return std::string(info.param.name); });

} // namespace
