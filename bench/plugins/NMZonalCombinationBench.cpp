// The processes SummarizeZones and UniqueCombination in model runs with 8 threads, beside the
// field's tools making the same output in the same run:
// (a) the statistics of a 10000 x 10000 float32 value raster over 1000 zones (an int32 raster of
//     rectangles), from image readers into a zone table, once without a writer and once with the
//     zone image and its table written by an image writer in its default pieces (a process that
//     is no sink runs for a sink), beside GRASS's r.univar zones= (on the rasters imported into a
//     GRASS database once) and otbcli_ZonalStatistics, which run first: the model runs give their
//     time against the tools' ("time/<tool>");
// (b) the unique combinations of three categorical 10000 x 10000 byte rasters (7, 5 and 9
//     classes in 50-pixel patches, Imagine files with their tables) into an image of
//     identifiers with its table and pyramid, beside GRASS's r.cross and a NumPy script that
//     makes the same (the combinations' codes, np.unique, the identifier image with its table and
//     the writer's pyramid levels); the model row prints its time against both ("time/<tool>");
// (c) streaming: on 8000 x 8000 inputs, each run in a child process of its own, the peak resident
//     memory of the zonal summary written with the smallest writer budget (StreamingSize 1) and of
//     the unique combination, against a plain reader -> writer copy of the zone image under the
//     same budget; the streamed summary's image and table against a run in one piece.
#include <chrono>
#include <fstream>
#include <functional>
#include <sstream>
#include <tuple>
#include <vector>

#include "itkMultiThreader.h"

#include "NMCategoryFiles.h"
#include "NMChildRun.h"
#include "NMDataComponent.h"
#include "nmOverviewLevels.h"
#include "NMPluginBenchSupport.h"
#include "NMSumZonesFilterWrapper.h"
#include "NMUniqueCombinationFilterWrapper.h"

namespace
{
constexpr int size = 10000;
constexpr double megapixels = size * 1e-6 * size;
constexpr int streamedSize = 8000;

/** The value and categorical rasters of NMCategoryFiles, and beside them the zones on their
 *  grid, written once by NumPy and GDAL. */
class NMZoneFiles : public NMCategoryFiles
{
public:
    explicit NMZoneFiles(int size) : NMCategoryFiles(size)
    {
        if (!categoriesOk())
        {
            return;
        }
        std::ofstream(file("make.py"))
            << "import numpy as np\n"
            << "from osgeo import gdal\n"
            << "n = " << size << "\n"
            << "ys, xs = np.indices((n, n), dtype=np.int32)\n"
            << "d = gdal.GetDriverByName('GTiff').Create('" << file("zones.tif") << "', n, n, 1, gdal.GDT_Int32)\n"
            << "d.SetGeoTransform((0, 1, 0, n, 0, -1))\n"
            << "d.GetRasterBand(1).WriteArray((ys // 400) * 40 + xs // 250)\n"
            << "d = None\n";
        mbZonesOk = std::system((std::string(NM_PYTHON) + " '" + file("make.py") + "'").c_str()) == 0;
    }

    bool zonesOk() const { return mbZonesOk; }

private:
    bool mbZonesOk = false;
};

const NMZoneFiles& files()
{
    static const NMZoneFiles f(size);
    return f;
}

typedef std::vector<std::tuple<std::string, NMItkDataObjectWrapper::NMComponentType, QString>> InputList;

/** The writer's settings in a model: its file (none: no writer), budget and method. */
struct WriterSettings
{
    std::string file;
    int streamingSize = 512;
    QString method = QStringLiteral("STRIPPED");
};

/** Builds the model in \a ctrl: readers of \a inputs (file, pixel type, UserID) of \a f
 *  feeding \a proc in the component \a name (no process: the writer copies the first input), and
 *  an image writer of the int output when \a writer names a file, else a data buffer of the
 *  output of a process that is no sink; false when a plug-in is missing. */
bool buildModel(NMModelController& ctrl, const NMZoneFiles& f, const QString& name, NMProcess* proc,
                const InputList& inputs, bool withTables, const WriterSettings& writer)
{
    itk::MultiThreader::SetGlobalDefaultNumberOfThreads(8);
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    ctrl.updateSettings(QStringLiteral("Workspace"), QString::fromStdString(f.file("")));
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    ctrl.addComponent(root);
    QStringList names;
    for (std::size_t i = 0; i < inputs.size(); ++i)
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({QString::fromStdString(f.file(std::get<0>(inputs[i]).c_str()))});
        reader->setOutputNMComponentType(std::get<1>(inputs[i]));
        if (withTables)
        {
            reader->setRATType(QStringLiteral("ATTABLE_TYPE_SQLITE"));
        }
        auto* comp = new NMSequentialIterComponent();
        names << QStringLiteral("ImageReader%1").arg(i + 1);
        comp->setObjectName(names.back());
        comp->setUserID(std::get<2>(inputs[i]));
        comp->setProcess(reader);
        ctrl.addComponent(comp, root);
    }
    if (proc != nullptr)
    {
        auto* comp = new NMSequentialIterComponent();
        // the name begins with the alias; a sink's makes the component a pipeline end
        comp->setObjectName(name);
        comp->setProcess(proc);
        comp->setInputs({names});
        ctrl.addComponent(comp, root);
    }
    if (writer.file.empty() && proc != nullptr && !NMProcessFactory::instance().isSink(name))
    {
        // without a writer a process that is no sink runs for a data buffer of its output
        auto* buffer = new NMDataComponent();
        buffer->setObjectName(QStringLiteral("DataBuffer1"));
        buffer->setInputs({{name}});
        ctrl.addComponent(buffer, root);
    }
    if (!writer.file.empty())
    {
        // a process that is no sink runs for the writer of its output
        auto* w = nmbench::pluginProcess<NMStreamingImageFileWriterWrapper>("NMStreamingImageFileWriterWrapper");
        if (w == nullptr)
        {
            return false;
        }
        w->setInputNMComponentType(NMItkDataObjectWrapper::NM_INT);
        w->setOutputNMComponentType(NMItkDataObjectWrapper::NM_INT);
        w->setFileNames({QString::fromStdString(f.file(writer.file.c_str()))});
        w->setPyramidResamplingType(QStringLiteral("NONE"));
        w->setStreamingSize(writer.streamingSize);
        w->setStreamingMethodType(writer.method);
        auto* sink = new NMSequentialIterComponent();
        sink->setObjectName(QStringLiteral("ImageWriter1"));
        sink->setProcess(w);
        sink->setInputs({{proc != nullptr ? name : names.front()}});
        ctrl.addComponent(sink, root);
    }
    return true;
}

/** A model in the benchmark folder (buildModel), a run per iteration, timed against the tools
 *  named in \a against. */
void runModel(benchmark::State& state, const QString& name, NMProcess* proc, const InputList& inputs, bool withTables,
              const std::string& writeTo = "", const std::vector<std::string>& against = {})
{
    NMModelController ctrl;
    if (!files().zonesOk() || proc == nullptr || !buildModel(ctrl, files(), name, proc, inputs, withTables, {writeTo}))
    {
        state.SkipWithError("making the input, the process or the writer failed");
        return;
    }
    QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [&](const QString& msg) {
        if (msg.contains(QLatin1String("ERROR")))
        {
            state.SkipWithError(msg.toStdString().c_str());
        }
    });
    std::ostringstream runLines;
    std::streambuf* out = std::cout.rdbuf(runLines.rdbuf());
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    std::cout.rdbuf(out);
    nmbench::reportMegapixels(state, megapixels);
    nmbench::reportRatios(state, elapsed.count() / static_cast<double>(state.iterations()), against);
}

/** Runs the command line \a cmd once per iteration, after \a setUp once, on the zone files; its
 *  time is kept under \a name when one is given. */
void runTool(benchmark::State& state, const std::string& cmd, const std::string& setUp = "",
             const std::string& name = "")
{
    if (!files().zonesOk())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    nmbench::runTool(state, files(), cmd, megapixels, setUp, name);
}

/** A GRASS database of its own in the benchmark folder with the rasters \a maps (file to map
 *  name) imported once, and the region set to the first. */
std::string grassSetUp(const std::string& mapset, const std::vector<std::pair<std::string, std::string>>& maps)
{
    std::string cmd = "rm -rf '" + files().file("grassdb") + "' && grass -c XY '" + files().file("grassdb/xy") +
                      "' -e > /dev/null 2>&1";
    for (const auto& map : maps)
    {
        cmd += " && grass '" + mapset + "' --exec r.in.gdal -o input='" + files().file(map.first.c_str()) +
               "' output=" + map.second + " --quiet > /dev/null 2>&1";
    }
    return cmd + " && grass '" + mapset + "' --exec g.region raster=" + maps.front().second + " > /dev/null 2>&1";
}

const std::vector<std::string> zoneTools = {"r.univar", "otbcli_ZonalStatistics"};

void BM_A_GrassUnivarZones(benchmark::State& state)
{
    const std::string mapset = files().file("grassdb/xy/PERMANENT");
    runTool(state,
            "grass '" + mapset + "' --exec r.univar -t map=v zones=z output='" + files().file("univar.csv") +
                "' --overwrite --quiet > /dev/null 2>&1",
            grassSetUp(mapset, {{"in.tif", "v"}, {"zones.tif", "z"}}), zoneTools[0]);
}

void BM_A_OtbZonalStatistics(benchmark::State& state)
{
    runTool(state,
            "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8 otbcli_ZonalStatistics -in '" + files().in() +
                "' -inzone labelimage -inzone.labelimage.in '" + files().file("zones.tif") +
                "' -out xml -out.xml.filename '" + files().file("otbzones.xml") + "' > /dev/null 2>&1",
            "", zoneTools[1]);
}

/** The summary of the value raster over the zones into "zones.ovd", its zone image written to
 *  \a writeTo (none: no writer). */
void runSummary(benchmark::State& state, const std::string& writeTo)
{
    auto* summary = nmbench::pluginProcess<NMSumZonesFilterWrapper>("NMSumZonesFilterWrapper");
    if (summary != nullptr)
    {
        summary->setIgnoreNodataValue({"0"});
        summary->setNodataValue({"-9999"});
        summary->setHaveMaxKeyRows({"0"});
        summary->setZoneTableFileName({QString::fromStdString(files().file("zones.ovd"))});
    }
    runModel(state, QStringLiteral("SummarizeZones1"), summary,
             {{"in.tif", NMItkDataObjectWrapper::NM_FLOAT, QStringLiteral("values")},
              {"zones.tif", NMItkDataObjectWrapper::NM_INT, QStringLiteral("zones")}},
             false, writeTo, zoneTools);
}

void BM_A_ModelSummarizeZonesNoWriter(benchmark::State& state) { runSummary(state, ""); }

void BM_A_ModelSummarizeZones(benchmark::State& state) { runSummary(state, "zones_out.img"); }

void BM_B_GrassCross(benchmark::State& state)
{
    const std::string mapset = files().file("grassdb/xy/PERMANENT");
    runTool(state, "grass '" + mapset + "' --exec r.cross input=c1,c2,c3 output=cross --overwrite --quiet > /dev/null 2>&1",
            grassSetUp(mapset, {{"c1.tif", "c1"}, {"c2.tif", "c2"}, {"c3.tif", "c3"}}), "r.cross");
}

void BM_B_NumPyUniqueCombination(benchmark::State& state)
{
    const std::string script = files().writeNumPyCombination(otb::nmOverviewFactors(size, size));
    runTool(state, std::string(NM_PYTHON) + " '" + script + "' '" + files().file("numpy_units.img") + "' '" +
                       files().file("c1.img") + "' '" + files().file("c2.img") + "' '" + files().file("c3.img") + "'",
            "", "numpy");
}

void BM_B_ModelUniqueCombination(benchmark::State& state)
{
    auto* sink = nmbench::pluginProcess<NMUniqueCombinationFilterWrapper>("NMUniqueCombinationFilterWrapper");
    if (sink != nullptr)
    {
        sink->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
        sink->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
        sink->setOutputNumDimensions(2);
        sink->setInputNodata({{"255 255 255"}});
        sink->setOutputImageFileName({QString::fromStdString(files().file("units.img"))});
    }
    runModel(state, QStringLiteral("UniqueCombination1"), sink,
             {{"c1.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c1")},
              {"c2.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c2")},
              {"c3.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c3")}},
             true, "", {"r.cross", "numpy"});
}

const NMZoneFiles& streamedFiles()
{
    static const NMZoneFiles f(streamedSize);
    return f;
}

NMProcess* makeSummary(const NMZoneFiles& f, const char* table)
{
    auto* summary = nmbench::pluginProcess<NMSumZonesFilterWrapper>("NMSumZonesFilterWrapper");
    if (summary != nullptr)
    {
        summary->setIgnoreNodataValue({"0"});
        summary->setNodataValue({"-9999"});
        summary->setHaveMaxKeyRows({"0"});
        summary->setZoneTableFileName({QString::fromStdString(f.file(table))});
    }
    return summary;
}

/** Runs the model that \a build makes in a child process of its own. */
NMChildRun runModelInChild(const std::function<bool(NMModelController&)>& build)
{
    return runInChild([&] {
        NMModelController ctrl;
        if (!build(ctrl))
        {
            _exit(2);
        }
        bool failed = false;
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [&](const QString& msg) {
            failed = failed || msg.contains(QLatin1String("ERROR"));
        });
        std::ostringstream runLines;
        std::cout.rdbuf(runLines.rdbuf());
        ctrl.executeModel(QStringLiteral("root"));
        _exit(failed ? 1 : 0);
    });
}

long long fileBytes(const std::string& file)
{
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    return in ? static_cast<long long>(in.tellg()) : -1;
}

void BM_C_StreamedMemory(benchmark::State& state)
{
    const NMZoneFiles& f = streamedFiles();
    if (!f.zonesOk())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    const InputList zoneInputs = {{"in.tif", NMItkDataObjectWrapper::NM_FLOAT, QStringLiteral("values")},
                                  {"zones.tif", NMItkDataObjectWrapper::NM_INT, QStringLiteral("zones")}};
    const InputList copyInput = {{"zones.tif", NMItkDataObjectWrapper::NM_INT, QStringLiteral("zones")}};
    const QString summary = QStringLiteral("SummarizeZones1");
    NMChildRun copy, copyWhole, zonal, zonalWhole, combination;
    for (auto _ : state)
    {
        copy = runModelInChild(
            [&](NMModelController& c) { return buildModel(c, f, {}, nullptr, copyInput, false, {"copy.tif", 1}); });
        copyWhole = runModelInChild([&](NMModelController& c) {
            return buildModel(c, f, {}, nullptr, copyInput, false, {"copy_whole.tif", 4096, "NO_STREAMING"});
        });
        zonal = runModelInChild([&](NMModelController& c) {
            return buildModel(c, f, summary, makeSummary(f, "streamed.ovd"), zoneInputs, false, {"zones_streamed.tif", 1});
        });
        zonalWhole = runModelInChild([&](NMModelController& c) {
            return buildModel(c, f, summary, makeSummary(f, "whole.ovd"), zoneInputs, false,
                              {"zones_whole.tif", 4096, "NO_STREAMING"});
        });
        combination = runModelInChild([&](NMModelController& c) {
            auto* sink = nmbench::pluginProcess<NMUniqueCombinationFilterWrapper>("NMUniqueCombinationFilterWrapper");
            if (sink == nullptr)
            {
                return false;
            }
            sink->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
            sink->setOutputNMComponentType(NMItkDataObjectWrapper::NM_UINT);
            sink->setOutputNumDimensions(2);
            sink->setInputNodata({{"255 255 255"}});
            sink->setOutputImageFileName({QString::fromStdString(f.file("units.img"))});
            return buildModel(c, f, QStringLiteral("UniqueCombination1"), sink,
                              {{"c1.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c1")},
                               {"c2.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c2")},
                               {"c3.img", NMItkDataObjectWrapper::NM_UCHAR, QStringLiteral("c3")}},
                              true, {});
        });
    }
    for (const NMChildRun* run : {&copy, &copyWhole, &zonal, &zonalWhole, &combination})
    {
        if (!run->ok)
        {
            state.SkipWithError("a model run failed");
            return;
        }
    }
    // the streamed summary against the one in one piece: the same zone image and table
    std::ofstream(f.file("same.py"))
        << "import sqlite3, sys\n"
        << "import numpy as np\n"
        << "from osgeo import gdal\n"
        << "a = gdal.Open('" << f.file("zones_streamed.tif") << "').ReadAsArray()\n"
        << "b = gdal.Open('" << f.file("zones_whole.tif") << "').ReadAsArray()\n"
        << "rows = [sqlite3.connect('" << f.file("") << "/' + n + '.ovd').execute('SELECT * FROM ' + n + '_1 "
        << "ORDER BY 1').fetchall() for n in ('streamed', 'whole')]\n"
        << "same = np.array_equal(a, b) and len(rows[0]) == len(rows[1]) and all(np.allclose(x, y, rtol=1e-9, "
        << "equal_nan=True) for x, y in zip(rows[0], rows[1]))\n"
        << "sys.exit(0 if same else 1)\n";
    const bool same = std::system((std::string(NM_PYTHON) + " '" + f.file("same.py") + "'").c_str()) == 0;

    state.counters["same"] = same ? 1 : 0;
    state.counters["copy MiB"] = copy.peakMiB;
    state.counters["zonal MiB"] = zonal.peakMiB;
    state.counters["zonal/copy"] = zonal.peakMiB / copy.peakMiB;
    state.counters["whole MiB"] = zonalWhole.peakMiB;
    state.counters["combo MiB"] = combination.peakMiB;
    state.counters["combo/copy"] = combination.peakMiB / copy.peakMiB;
    state.counters["copy bytes"] =
        static_cast<double>(fileBytes(f.file("copy.tif"))) / static_cast<double>(fileBytes(f.file("copy_whole.tif")));
    state.counters["zonal s"] = zonal.seconds;
    state.counters["zonal/whole s"] = zonal.seconds / zonalWhole.seconds;
}

// the tools run first, so that the model runs report their time against theirs
BENCHMARK(BM_A_GrassUnivarZones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_A_OtbZonalStatistics)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_A_ModelSummarizeZonesNoWriter)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_A_ModelSummarizeZones)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
// the tools before the model, which reports its time against theirs
BENCHMARK(BM_B_GrassCross)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_NumPyUniqueCombination)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelUniqueCombination)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_C_StreamedMemory)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

NM_PLUGIN_BENCHMARK_MAIN()
