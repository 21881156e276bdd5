// Every process that the image writer streams, run by the engine on a model file under a writer
// with the smallest budget (StreamingSize 1) and under a writer that writes one piece: the same
// image (and zone table), and the streamed run's peak memory well below the size of its inputs.
// The unique combination writes its own result in pieces: its image and table must stand for the
// combinations of its inputs' categories one to one.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gdal_priv.h>
#include <gdal_rat.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDir>
#include <QString>

#include "nmFilterTestSupport.h"
#include "nmMemoryLimit.h"
#include "nmTableTestSupport.h"

namespace
{

/** The further input a process reads as "ImageReader3". */
enum class Further
{
    // The model gets no ImageReader3.
    None,
    /** bands.tif: the values and the zones as two float bands */
    Bands,
    /** classes.tif: seven categories in diagonal stripes, with a table, as is the zone image */
    Classes
};

/** One process under the writer: the model fragment of the component "Proc1" (empty for a plain
 *  copy of the value image; "@side@" stands for the inputs' side), the pixel type it writes, its
 *  zone table, if any, the further input it reads, the columns and rows it cuts off the image, and
 *  whether it writes out.tif itself instead of a writer (as "UniqueCombination1"), and the side of
 *  its inputs: large enough for several pieces, larger for a process whose own pieces are larger
 *  than the writer's smallest budget. */
struct StreamedCase
{
    const char* name;
    const char* process;
    const char* outType;
    const char* table;
    Further further;
    // Subtracted from both sides to get the expected size: ROI starts at pixel 6 and so writes
    // 2994 x 2994 of 3000 x 3000 pixels.
    int cut;
    // A sink gets no ImageWriter1, and its result is checked against its inputs, not against a
    // second run.
    bool sink;
    // At four bytes a pixel, 3000 gives 36 MB per input and 4000 gives 64 MB. The memory bound is
    // computed from this, so a smaller side brings it closer to the normal spread of a run.
    int side;
};

// Model fragment of one image reader. %1 is the component's name, %2 both its UserID and the base
// name of its file, %3 the pixel type and %4 the number of bands. The UserID is the name the
// scripts and expressions below use for the image, as in values[k], so renaming a file means
// changing them too.
const char* const reader = R"(
    <NMSequentialIterComponent name="%1">
        <Property name="objectName"><string>%1</string></Property>
        <Property name="UserID"><string>%2</string></Property>
        <Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/%2.tif</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>%3</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>%4</uint></Property>
        </Process>
    </NMSequentialIterComponent>)";

// Model fragment of the writer. %1 is the component it reads, %2 the pixel type on both sides, so
// nothing is converted, %3 the streaming method and %4 its budget. Pyramids are switched off, so
// the file holds just the image and no time or memory goes into overviews.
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

// Each entry's fragment is XML inside a raw string, so a "less than" in a script has to be written
// as an entity. Resample puts its first pixel centre at 0.75 where the input's is at 0.5, so
// values fall between input pixels and are really interpolated. ROI asks for the full side from
// index 6 on, which reaches past the image and is cut by 6. ExtractBand takes band 2, which
// makeInputs() fills with the zones. A new entry needs a name of letters and digits, as it becomes
// the test's name.
const StreamedCase streamedCases[] = {
    {"Copy", "", "float", nullptr, Further::None, 0, false, 3000},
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
     "int", "zones_1", Further::None, 0, false, 3000},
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
     "float", nullptr, Further::None, 0, false, 3000},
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
     "float", nullptr, Further::None, 0, false, 3000},
    {"CastImage", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMItkCastImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "int", nullptr, Further::None, 0, false, 3000},
    {"UniqueCombination", R"(
    <NMSequentialIterComponent name="UniqueCombination1">
        <Property name="objectName"><string>UniqueCombination1</string></Property>
        <Process name="NMUniqueCombinationFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>ImageReader3</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>int</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>uint</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputImageFileName"><stringlist><string>$[ORVANE:Workspace]$/out.tif</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "uint", nullptr, Further::Classes, 0, true, 4000},
    {"BandMath", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMRATBandMathImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="MapExpressions"><stringlist><string>values &lt; -9000 ? -9999 : values * 0.5 + idxX - idxY</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr, Further::None, 0, false, 3000},
    {"JSMapKernelScript", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMJSKernelFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>1</string><string>1</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>
                (function(info) {
                    var s = 0, n = 0;
                    for (var k = 0; k &lt; info.pixelCount; ++k) {
                        if (values[k] != -9999) { s += values[k]; ++n; }
                    }
                    return n &gt; 0 ? s / n : -9999;
                })
            </string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr, Further::None, 0, false, 3000},
    {"Resample", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMResampleImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="InterpolationMethod"><stringlist><string>Linear</string></stringlist></Property>
            <Property name="DefaultPixelValue"><stringlist><string>-9999</string></stringlist></Property>
            <Property name="OutputSpacing"><list_stringlist><stringlist><string>1</string><string>-1</string></stringlist></list_stringlist></Property>
            <Property name="OutputOrigin"><list_stringlist><stringlist><string>0.75</string><string>-0.75</string></stringlist></list_stringlist></Property>
            <Property name="Size"><list_stringlist><stringlist><string>@side@</string><string>@side@</string></stringlist></list_stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr, Further::None, 0, false, 3000},
    {"ROI", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMStreamingROIImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader2</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="ROIIndex"><list_stringlist><stringlist><string>6</string><string>6</string></stringlist></list_stringlist></Property>
            <Property name="ROISize"><list_stringlist><stringlist><string>@side@</string><string>@side@</string></stringlist></list_stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr, Further::None, 6, false, 3000},
    {"ExtractBand", R"(
    <NMSequentialIterComponent name="Proc1">
        <Property name="objectName"><string>Proc1</string></Property>
        <Process name="NMVectorImageToImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader3</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="Band"><stringlist><string>2</string></stringlist></Property>
        </Process>
    </NMSequentialIterComponent>)",
     "float", nullptr, Further::Bands, 0, false, 3000},
};

/** The peak resident memory and exit code of one engine run. */
struct MeasuredRun
{
    // Stays -1 when the process could not be started or ended by a signal, so a check for 0 fails
    // in these cases too.
    int exitCode = -1;
    double peakMiB = 0;
};

// Each test makes its inputs in a folder of its own, writes a model file there and runs the engine
// on it as a separate process. A separate process is needed because peak memory is a figure of a
// whole process that does not go down again: runs inside the test program would hide one another.
class NMStreamedProcess : public nmtest::TempDirTest, public ::testing::WithParamInterface<StreamedCase>
{
protected:
    /** zones.tif (int32, 400 rectangles) and values.tif (float32, a smooth surface with some
     *  -9999) of n x n pixels in \a dir, and the case's further input, written by GDAL's Python
     *  bindings. */
    void makeInputs(const std::string& dir, int n)
    {
        const Further further = GetParam().further;
        // mkdir() fails on an existing folder, so each call needs a new one and no file of an
        // earlier run can be mistaken for a result.
        ASSERT_EQ(mkdir(dir.c_str(), 0755), 0);
        // The stream is a temporary that is closed at the end of this statement, so the script is
        // complete on disk before Python starts. The zones are 20 x 20 rectangles numbered 0 to
        // 399; with n = 3000 each is 150 pixels wide, and pixel (150, 0) is in zone 1. The surface
        // stays within some hundreds, far from -9999, which marks one pixel in 101 along a row.
        // The classes run from 0 to 6: the largest index sum, 3n - 3, times 7 and divided by 3n
        // stays below 7.
        std::ofstream(dir + "/make.py")
            << "import numpy as np\n"
            << "from osgeo import gdal\n"
            << "n = " << n << "\n"
            << "ys, xs = np.indices((n, n))\n"
            << "z = (ys * 20 // n) * 20 + xs * 20 // n\n"
            << "v = (np.sin(xs / 97.0) * 300 + np.cos(ys / 61.0) * 200 + xs * 0.01)\n"
            << "v[(xs * 7 + ys * 3) % 101 == 0] = -9999\n"
            << "def write(name, bands, t, classes):\n"
            << "    d = gdal.GetDriverByName('GTiff').Create('" << dir << "/' + name + '.tif', n, n, len(bands), t)\n"
            << "    d.SetGeoTransform((0, 1, 0, 0, 0, -1))\n"
            << "    for b, a in enumerate(bands):\n"
            << "        d.GetRasterBand(b + 1).WriteArray(a)\n"
            << "    if classes:\n"
            << "        rat = gdal.RasterAttributeTable()\n"
            << "        rat.CreateColumn('Value', gdal.GFT_Integer, gdal.GFU_MinMax)\n"
            << "        rat.SetRowCount(classes)\n"
            << "        for r in range(classes):\n"
            << "            rat.SetValueAsInt(r, 0, r)\n"
            << "        d.GetRasterBand(1).SetDefaultRAT(rat)\n"
            << "    d = None\n"
            << "categories = " << (further == Further::Classes ? "True" : "False") << "\n"
            << "write('zones', [z], gdal.GDT_Int32, 400 if categories else 0)\n"
            << "write('values', [v], gdal.GDT_Float32, 0)\n"
            << "if categories:\n"
            << "    write('classes', [(xs + 2 * ys) * 7 // (3 * n)], gdal.GDT_Byte, 7)\n"
            << (further == Further::Bands ? "write('bands', [v, z], gdal.GDT_Float32, 0)\n" : "");
        // Python ends with a code other than 0 on an uncaught error, so a failed script stops here
        // and not in the engine.
        ASSERT_EQ(std::system((std::string(NM_PYTHON) + " '" + dir + "/make.py'").c_str()), 0);
    }

    /** Writes the case's model over inputs of n x n pixels into \a dir and runs it there with the
     *  engine. */
    MeasuredRun runModel(const std::string& dir, int n, const char* method, int budget)
    {
        const StreamedCase& c = GetParam();
        // The plain copy has no process of its own, so the writer reads the value image directly.
        const bool copy = c.process[0] == '\0';
        // The names the root component lists as its parts. It grows together with the model text,
        // and a fragment added to one has to be named in the other.
        QString components = QStringLiteral("ImageReader1 ImageReader2");
        // The four texts are filled in by one call, which replaces the places in a single pass, so
        // a percent sign inside one of the texts would not be taken for another place.
        QString model = QString::fromLatin1(reader).arg(QStringLiteral("ImageReader1"), QStringLiteral("zones"),
                                                        QStringLiteral("int"), QStringLiteral("1"));
        model += QString::fromLatin1(reader).arg(QStringLiteral("ImageReader2"), QStringLiteral("values"),
                                                 QStringLiteral("float"), QStringLiteral("1"));
        // The two kinds of third reader differ in file, type and band count. classes.tif holds
        // bytes but is read as int, because the unique combination takes int for both of its
        // inputs.
        if (c.further != Further::None)
        {
            const bool bands = c.further == Further::Bands;
            components += QStringLiteral(" ImageReader3");
            model += QString::fromLatin1(reader).arg(
                QStringLiteral("ImageReader3"), bands ? QStringLiteral("bands") : QStringLiteral("classes"),
                bands ? QStringLiteral("float") : QStringLiteral("int"), bands ? QStringLiteral("2") : QStringLiteral("1"));
        }
        if (!copy)
        {
            // a sink's component name begins with its kind
            components += c.sink ? QStringLiteral(" UniqueCombination1") : QStringLiteral(" Proc1");
            // Resample and ROI give their output size in the model, so it has to follow the size
            // of the inputs: 64 in the small run and the full side in the others.
            model += QString::fromLatin1(c.process).replace(QStringLiteral("@side@"), QString::number(n));
        }
        // A sink writes out.tif itself; a writer beside it would be a second one on the same file.
        if (!c.sink)
        {
            components += QStringLiteral(" ImageWriter1");
            // The budget is a number and so takes a call of its own, which fills the lowest place
            // still open. That is %4 once the three texts are in.
            model += QString::fromLatin1(writer)
                         .arg(copy ? QStringLiteral("ImageReader2") : QStringLiteral("Proc1"),
                              QLatin1String(c.outType), QLatin1String(method))
                         .arg(budget);
        }
        // The frame is filled in first and the fragments are joined on afterwards, so the frame's
        // arg() does not search them for places.
        model = QStringLiteral("<Model description=\"streamed\">\n    <NMSequentialIterComponent name=\"root\">\n"
                               "        <Property name=\"objectName\"><string>root</string></Property>\n"
                               "        <Subcomponents>%1</Subcomponents>\n"
                               "    </NMSequentialIterComponent>")
                    .arg(components) +
                model + QStringLiteral("\n</Model>\n");
        std::ofstream(dir + "/model.ovm") << model.toStdString();

        // Gives the engine an empty home of its own: no settings of the user's account affect the
        // result, and none are changed by the run.
        QDir(QString::fromStdString(dir)).mkpath(QStringLiteral("home/.config"));
        MeasuredRun run;
        // The child changes its environment and then becomes the engine, so the variables set
        // there do not reach the test program or later runs.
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
            // Reached only if execl() failed. _exit() ends the child at once without running the
            // test program's exit handlers or flushing its buffers a second time, and the code 127
            // fails the caller's check.
            _exit(127);
        }
        int status = 0;
        struct rusage usage;
        // wait4() gives the resource usage of this one child. getrusage() for all children would
        // give the largest peak of all runs so far, and a small run after a large one could not be
        // told apart. The usage is filled in only when the call succeeds, so it is not read
        // outside this branch.
        if (pid > 0 && wait4(pid, &status, 0, &usage) == pid)
        {
            run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            // Linux gives ru_maxrss in kibibytes, so dividing by 1024 makes it MiB.
            run.peakMiB = usage.ru_maxrss / 1024.0;
        }
        return run;
    }

    // Reads band 1 as doubles, which hold the int, uint and float pixels written here exactly, so
    // results can be compared for equality. A file that does not open gives an empty list and a
    // failure; callers check the size before they index.
    static std::vector<double> pixels(const std::string& file)
    {
        std::vector<double> values;
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen(file.c_str(), GA_ReadOnly));
        EXPECT_NE(ds, nullptr) << file;
        if (ds != nullptr)
        {
            const int cols = ds->GetRasterXSize();
            const int rows = ds->GetRasterYSize();
            // Widened before the multiplication, so the product is not computed as an int.
            values.resize(static_cast<std::size_t>(cols) * rows);
            EXPECT_EQ(ds->GetRasterBand(1)->RasterIO(GF_Read, 0, 0, cols, rows, values.data(), cols, rows,
                                                     GDT_Float64, 0, 0),
                      CE_None);
            GDALClose(ds);
        }
        return values;
    }

    /** Expects every pixel of \a dir's out.tif (\a side x \a side) to hold an identifier whose row
     *  of the image's table gives the zone and class of the inputs there, one identifier per
     *  combination. */
    static void expectCombinations(const std::string& dir, int side)
    {
        const std::vector<double> ids = pixels(dir + "/out.tif");
        const std::vector<double> zones = pixels(dir + "/zones.tif");
        const std::vector<double> classes = pixels(dir + "/classes.tif");
        // The loop below uses one index for all three images, so it needs the result to have the
        // inputs' size.
        ASSERT_EQ(ids.size(), static_cast<std::size_t>(side) * side);
        GDALDataset* ds = static_cast<GDALDataset*>(GDALOpen((dir + "/out.tif").c_str(), GA_ReadOnly));
        ASSERT_NE(ds, nullptr);
        // The table belongs to the dataset, so the dataset stays open until the last use of rat.
        const GDALRasterAttributeTable* rat = ds->GetRasterBand(1)->GetDefaultRAT();
        ASSERT_NE(rat, nullptr);
        int zoneCol = -1;
        int classCol = -1;
        // Looks the columns up by name, which is the UserID of the input they come from, and so
        // does not depend on their order. A column that is not found stays at -1 and stops the
        // test below.
        for (int col = 0; col < rat->GetColumnCount(); ++col)
        {
            zoneCol = std::string(rat->GetNameOfCol(col)) == "zones" ? col : zoneCol;
            classCol = std::string(rat->GetNameOfCol(col)) == "classes" ? col : classCol;
        }
        ASSERT_GE(zoneCol, 0);
        ASSERT_GE(classCol, 0);
        // The identifier first seen for each combination of zone and class.
        std::map<std::pair<int, int>, double> idOf;
        std::size_t wrong = 0;
        for (std::size_t p = 0; p < ids.size(); ++p)
        {
            const std::pair<int, int> combination(static_cast<int>(zones[p]), static_cast<int>(classes[p]));
            // The identifier is at the same time the number of its row in the table.
            const int row = static_cast<int>(ids[p]);
            // Row 0 is not accepted as a combination, so identifiers start at 1. The range is
            // checked first, which keeps the table from being asked for a row it does not have.
            const bool decoded = row > 0 && row < rat->GetRowCount() &&
                                 rat->GetValueAsInt(row, zoneCol) == combination.first &&
                                 rat->GetValueAsInt(row, classCol) == combination.second;
            // emplace() stores the identifier if the combination is new and otherwise leaves the
            // first one in place, and both ways gives back the stored one. If zone 5 and class 2
            // first had 7 and a later pixel has 9, the stored 7 differs and the pixel counts as
            // wrong. Counting gives one message where 16 million pixels could each give their own.
            wrong += !decoded || idOf.emplace(combination, ids[p]).first->second != ids[p] ? 1 : 0;
        }
        EXPECT_EQ(wrong, 0u) << "pixels whose identifier does not stand for their combination";
        // The loop above shows that a combination has one identifier; this shows the reverse, that
        // no identifier serves two combinations. With fewer distinct identifiers than entries, two
        // of them would have to share one.
        std::set<double> distinct;
        for (const auto& entry : idOf)
        {
            distinct.insert(entry.second);
        }
        EXPECT_EQ(distinct.size(), idOf.size()) << "combinations sharing an identifier";
        GDALClose(ds);
    }
};

TEST_P(NMStreamedProcess, GivesTheUnstreamedResultInPiecesWithLittleMemory)
{
    // The drivers have to be registered in the test program as well, because pixels() and
    // expectCombinations() open the files here and not in the engine.
    GDALAllRegister();
    const StreamedCase& c = GetParam();
    // the engine's own memory: the same model on inputs of a few pieces
    makeInputs(path("small"), 64);
    // Same model, method and budget as the streamed run, so the difference of their peaks is what
    // the size of the image adds. Libraries, the script engines and the thread pool are in both
    // figures and cancel out.
    const MeasuredRun small = runModel(path("small"), 64, "STRIPPED", 1);
    ASSERT_EQ(small.exitCode, 0);

    const int side = c.side;
    makeInputs(path("streamed"), side);
    // StreamingSize 1 is the smallest budget, which makes the writer ask for as many pieces as it
    // can and so shows errors at their borders, as for kernels that need neighbours from the next
    // piece.
    const MeasuredRun streamed = runModel(path("streamed"), side, "STRIPPED", 1);
    ASSERT_EQ(streamed.exitCode, 0);
    // Stays at its defaults for a sink, so the message at the end then shows 0 MiB for the run in
    // one piece.
    MeasuredRun whole;
    if (c.sink)
    {
        // its passes always write in pieces; the identifiers follow the order the threads meet
        // the combinations, so the result is checked against the inputs instead of another run
        expectCombinations(path("streamed"), c.side);
    }
    else
    {
        ASSERT_EQ(mkdir(path("whole").c_str(), 0755), 0);
        // Links the streamed run's inputs into the second folder, so both runs read the same files
        // and large images are not written twice. bands.tif exists for ExtractBand alone, hence
        // the test for the file. classes.tif is not listed, as the one case that uses it is a sink
        // and does not come here; another case with classes would need it.
        for (const char* file : {"zones.tif", "values.tif", "bands.tif"})
        {
            if (!nmtest::fileExists(path(std::string("streamed/") + file)))
            {
                continue;
            }
            ASSERT_EQ(symlink(path(std::string("streamed/") + file).c_str(), path(std::string("whole/") + file).c_str()),
                      0);
        }
        // The reference: NO_STREAMING makes the writer ask for the whole image at once.
        whole = runModel(path("whole"), side, "NO_STREAMING", 4096);
        ASSERT_EQ(whole.exitCode, 0);

        const std::vector<double> expected = pixels(path("whole/out.tif"));
        // Shows that the reference itself is complete before it is compared: two empty or equally
        // short images would otherwise count as equal.
        ASSERT_EQ(expected.size(), static_cast<std::size_t>(side - c.cut) * (side - c.cut));
        // Compares for exact equality, since cutting the image into pieces must not change a
        // pixel. The comparison is made inside EXPECT_TRUE so that a failure does not print
        // millions of values.
        EXPECT_TRUE(pixels(path("streamed/out.tif")) == expected) << c.name << ": the streamed image differs";
    }
    // Reads the table of the run in one piece, so a case with a table cannot be a sink, for which
    // that run does not take place.
    if (c.table != nullptr)
    {
        const nmtest::TableRows one = nmtest::tableRows(path("whole/zones.ovd"), c.table);
        const nmtest::TableRows pieces = nmtest::tableRows(path("streamed/zones.ovd"), c.table);
        // One row for each of the 20 x 20 zones. Rows are then compared by position, so both runs
        // have to give them in the same order.
        ASSERT_EQ(one.rows.size(), 400u);
        ASSERT_EQ(pieces.rows.size(), one.rows.size());
        for (std::size_t r = 0; r < one.rows.size(); ++r)
        {
            for (std::size_t col = 0; col < one.columns.size(); ++col)
            {
                // Sums built up piece by piece add the values in another order and may round
                // differently, so the tables get a relative tolerance where the pixels get none. A
                // sum of 5,000,000 may differ by 0.005, and values below 1 by 1e-9, which keeps
                // the tolerance from shrinking to nothing at 0.
                EXPECT_NEAR(pieces.rows[r][col], one.rows[r][col], 1e-9 * std::max(1.0, std::fabs(one.rows[r][col])))
                    << one.columns[col] << " of row " << r;
            }
        }
    }

#if defined(NM_ADDRESS_SANITIZER)
    // AddressSanitizer's allocator keeps what was freed in quarantine and pads every block: the
    // engine's peak measures the sanitizer, not the pipeline. The pixels and tables are checked
    // above all the same.
    GTEST_SKIP() << "the memory bound is not checked under AddressSanitizer";
#endif
    // two inputs of 36 MB each (or one of two bands; 64 MB each for the unique combination) are read; streamed, the run holds a few
    // pieces of them (and the threads' windows), never as much as one whole input
    const double inputMiB = 2.0 * side * side * 4 / 1048576.0;
    // For a side of 3000 the two inputs come to 68.7 MiB, so the growth has to stay below 34.3
    // MiB, the size of one input; for 4000 the bound is 61 MiB. A process that asks for its whole
    // input in spite of the streaming holds at least one image and goes over it.
    EXPECT_LT(streamed.peakMiB - small.peakMiB, inputMiB / 2)
        << c.name << ": " << streamed.peakMiB << " MiB streamed, " << small.peakMiB << " MiB on small inputs, "
        << whole.peakMiB << " MiB in one piece";
}

// Takes the cases from the table, so a new process is covered by adding an entry. The case's name
// becomes part of the test's name and can be used to run it alone.
INSTANTIATE_TEST_SUITE_P(Processes, NMStreamedProcess, ::testing::ValuesIn(streamedCases),
                         [](const ::testing::TestParamInfo<StreamedCase>& info) { return std::string(info.param.name); });

} // namespace
