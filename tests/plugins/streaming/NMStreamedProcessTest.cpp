// Every process that the image writer streams, run by the engine on a model file under a writer
// with the smallest budget (StreamingSize 1) and under a writer that writes one piece: the same
// image (and zone table), and the streamed run's peak memory well below the size of its inputs.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include <gdal_priv.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QString>

#include "nmFilterTestSupport.h"
#include "nmTableTestSupport.h"

namespace
{

/** One process under the writer: the model fragment of the component "Proc1" (empty for a plain
 *  copy of the value image), the pixel type it writes, and its zone table, if any. */
struct StreamedCase
{
    const char* name;
    const char* process;
    const char* outType;
    const char* table;
};

const char* const reader = R"(
    <NMSequentialIterComponent name="%1">
        <Property name="objectName"><string>%1</string></Property>
        <Property name="UserID"><string>%2</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/%2.tif</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>%3</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
        </Process>
    </NMSequentialIterComponent>)";

const char* const writer = R"(
    <NMSequentialIterComponent name="ImageWriter1">
        <Property name="objectName"><string>ImageWriter1</string></Property>
        <Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>%1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>%2</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>%2</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/out.tif</string></stringlist></Property>
            <Property name="PyramidResamplingType"><string>NONE</string></Property>
            <Property name="StreamingMethodType"><string>%3</string></Property>
            <Property name="StreamingSize"><int>%4</int></Property>
        </Process>
    </NMSequentialIterComponent>)";

const StreamedCase streamedCases[] = {
    {"Copy", "", "float", nullptr},
    {"SummarizeZones", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMSumZonesFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="IgnoreNodataValue"><stringlist><string>1</string></stringlist></Property>
            <Property name="NodataValue"><stringlist><string>-9999</string></stringlist></Property>
            <Property name="HaveMaxKeyRows"><stringlist><string>0</string></stringlist></Property>
            <Property name="ZoneTableFileName"><stringlist><string>$[ORVANE:Workspace]$/zones.ovd</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "int", "zones_1"},
    {"MapKernelScript2", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMScriptableKernelFilter2Wrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>1</string><string>1</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>
                s = 0;
                for (k = 0; k &lt; numPix; k = k + 1) { s = s + kwinVal(values, k, thid, addr); }
                mean = s / numPix;
            </string></stringlist></Property>
            <Property name="OutputVarName"><stringlist><string>mean</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr},
    {"TerrainAttributes", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMDEMSlopeAspectFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="TerrainAlgorithmType"><string>Horn</string></Property>
            <Property name="AttributeUnitType"><string>Degree</string></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr},
    {"CastImage", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMItkCastImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "int", nullptr},
};

/** The peak resident memory and exit code of one engine run. */
struct MeasuredRun
{
    int exitCode = -1;
    double peakMiB = 0;
};

class NMStreamedProcess : public nmtest::TempDirTest, public ::testing::WithParamInterface<StreamedCase>
{
protected:
    static constexpr int side = 3000;

    /** zones.tif (int32, 400 rectangles) and values.tif (float32, a smooth surface with some
     *  -9999) of side x side pixels in \a dir, written by GDAL's Python bindings. */
    void makeInputs(const std::string& dir, int n)
    {
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        std::ofstream(dir + "/make.py") << "import numpy as np\n"
                                        << "from osgeo import gdal\n"
                                        << "n = " << n << "\n"
                                        << "ys, xs = np.indices((n, n))\n"
                                        << "z = (ys * 20 // n) * 20 + xs * 20 // n\n"
                                        << "v = (np.sin(xs / 97.0) * 300 + np.cos(ys / 61.0) * 200 + xs * 0.01)\n"
                                        << "v[(xs * 7 + ys * 3) % 101 == 0] = -9999\n"
                                        << "for name, a, t in (('zones', z, gdal.GDT_Int32), ('values', v, "
                                           "gdal.GDT_Float32)):\n"
                                        << "    d = gdal.GetDriverByName('GTiff').Create('" << dir
                                        << "/' + name + '.tif', n, n, 1, t)\n"
                                        << "    d.SetGeoTransform((0, 1, 0, n, 0, -1))\n"
                                        << "    d.GetRasterBand(1).WriteArray(a)\n"
                                        << "    d = None\n";
        ASSERT_EQ(std::system((std::string(NM_PYTHON) + " '" + dir + "/make.py'").c_str()), 0);
    }

    /** Writes the case's model into \a dir and runs it there with the engine. */
    MeasuredRun runModel(const std::string& dir, const char* method, int budget)
    {
        const StreamedCase& c = GetParam();
        const bool copy = c.process[0] == '\0';
        QString model = QStringLiteral("<Model description=\"streamed\">\n    <NMSequentialIterComponent name=\"root\">\n"
                                       "        <Property name=\"objectName\"><string>root</string></Property>\n"
                                       "        <Subcomponents>ImageReader1 ImageReader2 %1ImageWriter1</Subcomponents>\n"
                                       "    </NMSequentialIterComponent>")
                            .arg(copy ? QString() : QStringLiteral("Proc1 "));
        model += QString::fromLatin1(reader).arg(QStringLiteral("ImageReader1"), QStringLiteral("zones"),
                                                 QStringLiteral("int"));
        model += QString::fromLatin1(reader).arg(QStringLiteral("ImageReader2"), QStringLiteral("values"),
                                                 QStringLiteral("float"));
        model += QString::fromLatin1(c.process);
        model += QString::fromLatin1(writer)
                     .arg(copy ? QStringLiteral("ImageReader2") : QStringLiteral("Proc1"), QLatin1String(c.outType),
                          QLatin1String(method))
                     .arg(budget);
        model += QStringLiteral("\n</Model>\n");
        std::ofstream(dir + "/model.ovm") << model.toStdString();

        QDir(QString::fromStdString(dir)).mkpath(QStringLiteral("home/.config"));
        MeasuredRun run;
        const pid_t pid = fork();
        if (pid == 0)
        {
            setenv("HOME", (dir + "/home").c_str(), 1);
            setenv("XDG_CONFIG_HOME", (dir + "/home/.config").c_str(), 1);
            // the readers' block cache would grow with the image: the pipeline's memory is measured
            setenv("GDAL_CACHEMAX", "8", 1);
            const std::string modelFile = dir + "/model.ovm";
            execl(NM_ENGINE_PATH, NM_ENGINE_PATH, "--model", modelFile.c_str(), "--workspace", dir.c_str(),
                  static_cast<char*>(nullptr));
            _exit(127);
        }
        int status = 0;
        struct rusage usage;
        if (pid > 0 && wait4(pid, &status, 0, &usage) == pid)
        {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            run.peakMiB = usage.ru_maxrss / 1024.0;
        }
        return run;
    }

    static std::vector<double> pixels(const std::string& file)
    {
        std::vector<double> values;
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(file.c_str(), GA_ReadOnly));
        EXPECT_NE(ds, nullptr) << file;
        if (ds != nullptr)
        {
            const int cols = ds->GetRasterXSize();
            const int rows = ds->GetRasterYSize();
            values.resize(static_cast<std::size_t>(cols) * rows);
            EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, values.data(), cols, rows,
                                                     GDT_Float64, 0, 0),
                      CE_None);
            GDALClose(ds);
        }
        return values;
    }
};

TEST_P(NMStreamedProcess, GivesTheUnstreamedResultInPiecesWithLittleMemory)
{
    GDALAllRegister();
    const StreamedCase& c = GetParam();
    // the engine's own memory: the same model on inputs of a few pieces
    makeInputs(path("small"), 64);
    const MeasuredRun small = runModel(path("small"), "STRIPPED", 1);
    ASSERT_EQ(small.exitCode, 0);

    makeInputs(path("streamed"), side);
    ASSERT_EQ(mkdir(path("whole").c_str(), 0755), 0);
    for (const char* file : {"zones.tif", "values.tif"})
    {
        ASSERT_EQ(symlink(path(std::string("streamed/") + file).c_str(), path(std::string("whole/") + file).c_str()), 0);
    }
    const MeasuredRun streamed = runModel(path("streamed"), "STRIPPED", 1);
    ASSERT_EQ(streamed.exitCode, 0);
    const MeasuredRun whole = runModel(path("whole"), "NO_STREAMING", 4096);
    ASSERT_EQ(whole.exitCode, 0);

    const std::vector<double> expected = pixels(path("whole/out.tif"));
    ASSERT_EQ(expected.size(), static_cast<std::size_t>(side) * side);
    EXPECT_TRUE(pixels(path("streamed/out.tif")) == expected) << c.name << ": the streamed image differs";
    if (c.table != nullptr)
    {
        const nmtest::TableRows one = nmtest::tableRows(path("whole/zones.ovd"), c.table);
        const nmtest::TableRows pieces = nmtest::tableRows(path("streamed/zones.ovd"), c.table);
        ASSERT_EQ(one.rows.size(), 400u);
        ASSERT_EQ(pieces.rows.size(), one.rows.size());
        for (std::size_t r = 0; r < one.rows.size(); ++r)
        {
            for (std::size_t col = 0; col < one.columns.size(); ++col)
            {
                EXPECT_NEAR(pieces.rows[r][col], one.rows[r][col], 1e-9 * std::max(1.0, std::fabs(one.rows[r][col])))
                    << one.columns[col] << " of row " << r;
            }
        }
    }

    // two inputs of 36 MB each are read; streamed, the run holds a few pieces of them (and the
    // threads' windows), never as much as one whole input
    const double inputMiB = 2.0 * side * side * 4 / 1048576.0;
    EXPECT_LT(streamed.peakMiB - small.peakMiB, inputMiB / 2)
        << c.name << ": " << streamed.peakMiB << " MiB streamed, " << small.peakMiB << " MiB on small inputs, "
        << whole.peakMiB << " MiB in one piece";
}

INSTANTIATE_TEST_SUITE_P(Processes, NMStreamedProcess, ::testing::ValuesIn(streamedCases),
                         [](const ::testing::TestParamInfo<StreamedCase>& info) { return std::string(info.param.name); });

} // namespace
