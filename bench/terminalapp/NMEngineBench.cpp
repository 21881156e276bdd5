// Whole processes, the command line a modeller types, on seeded data (NMBenchFiles): the
// engine computing "a * 2 + 1" file to file on a 10000 x 10000 float32 GeoTIFF (image reader ->
// kernel script with 8 threads -> image writer) beside otbcli_BandMath with 8 threads and
// gdal_calc.py; the engine's start-up on the same model over a 1 x 1 image beside otbcli_BandMath
// and gdal_translate on that image. Then a 1000 x 1000 cut out of the middle of the same GeoTIFF:
// the engine running image reader -> ExtractImageRegion -> image writer beside gdal_translate
// -srcwin and otbcli_ExtractROI; the cast of the 10000 x 10000 input to int32 beside
// gdal_translate -ot writing the same tiles; every pixel of a 1000 x 1000 float32 GeoTIFF as a row
// of an SQLite table (the image passing on to the writer) beside Python's sqlite3 executemany with
// GDAL copying the image; a 10000 x 10000 float32 GeoTIFF of uniform random values in [0, 1): the
// engine running RandomImage -> image writer beside gdal_calc.py drawing numpy's uniform values;
// the unique combination of three 10000 x 10000 categorical rasters beside NumPy's np.unique
// making the same image, table and pyramid; nearest-neighbour resampling of the 10000 x 10000
// input to 5000 x 5000 beside gdal_translate -outsize. Then the optimisation's start-up: the
// engine's --dudi run of the guide's 24 land-use plots beside lp_solve on the LP file the run
// writes. Then the optimisation of 10,000 plots: one run, and a batch of 16 perturbed runs on the
// thread pool, against 16 times the single run. Then
// the main road at the sizes of --sizes (6000 and 10000 by default): the kernel script with and
// without the writer's pyramid and the 3 x 3 window mean against the field's tools, and the
// mean's thread scaling. Each run is a child process, timed on the wall clock, and wait4 gives its
// peak resident memory; this program links no image library, so that its own pages, which a
// forked child starts with, stay below every child's peak. The rows named "...Vs<tool>" run the
// tool and the engine in turn, pair by pair, and print the median of the pairs' ratios
// (measurePaired); the others run the tools' rows before the engine's.
//
// Run: build/bench/orvaneengine_bench --benchmark_counters_tabular=true
// (one row: --benchmark_filter=StartUp; the road at one size: --sizes=6000).
#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "NMBenchFiles.h"
#include "NMCategoryFiles.h"
#include "NMChildRun.h"
#include "NMKernelScripts.h"
#include "NMNumPyMean.h"

extern char** environ;

namespace
{
constexpr int kSize = 10000;
constexpr int kStartUpSize = 1;
constexpr int kCutSize = 1000;

/** The model component \a name with the user id \a userId around its \a process element. The runs
 *  find their ends by the components' names, so they are named after their kinds. */
std::string component(const std::string& name, const std::string& userId, const std::string& process)
{
    return R"(    <NMSequentialIterComponent name=")" + name + R"(">
        <Property name="objectName"><string>)" +
           name + R"(</string></Property>
        <Property name="UserID"><string>)" +
           userId + R"(</string></Property>
        <Property name="Description"><string></string></Property>
        )" + process +
           R"(
    </NMSequentialIterComponent>
)";
}

/** A model file whose root \a id runs \a names (blank-separated, in this order) of \a components. */
std::string modelText(const std::string& id, const std::string& names, const std::string& components)
{
    return R"(<Model description="the one and only model element">
    <NMSequentialIterComponent name="root">
        <Property name="objectName"><string>root</string></Property>
        <Property name="UserID"><string>)" +
           id + R"(</string></Property>
        <Property name="Description"><string></string></Property>
        <Subcomponents>)" +
           names + R"(</Subcomponents>
    </NMSequentialIterComponent>
)" + components +
           "</Model>\n";
}

const std::string kReader = component("ImageReader1", "a", R"(<Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/in.tif</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumBands"><uint>1</uint></Property>
        </Process>)");

/** The image writer of \a input's output (pixel type \a type) into \a out in the workspace, with
 *  the pyramid \a pyramid; the writer's own tiling and compression. */
std::string writer(const std::string& input, const std::string& out, const std::string& pyramid = "NONE",
                   const std::string& type = "float")
{
    return component("ImageWriter1", "", R"(<Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>)" +
                                             input + R"(</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>)" + type + R"(</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>)" + type + R"(</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/)" +
                                             out + R"(</string></stringlist></Property>
            <Property name="PyramidResamplingType"><string>)" +
                                             pyramid + R"(</string></Property>
        </Process>)");
}

/** \a text as XML character data. */
std::string xmlText(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        out += c == '<' ? "&lt;" : c == '>' ? "&gt;" : c == '&' ? "&amp;" : std::string(1, c);
    }
    return out;
}

/** Image reader -> kernel script \a script over a window of \a radius cells each way on \a threads
 *  threads -> image writer into \a out with the pyramid \a pyramid. */
std::string kernelModel(const std::string& script, int radius, unsigned int threads, const std::string& pyramid,
                        const std::string& out)
{
    const std::string r = std::to_string(radius);
    return modelText("bench", "ImageReader1 MapKernelScript21 ImageWriter1",
                     kReader + component("MapKernelScript21", "out", R"(<Process name="NMScriptableKernelFilter2Wrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>)" + r + "</string><string>" + r +
                                                                R"(</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>)" + xmlText(script) + R"(</string></stringlist></Property>
            <Property name="OutputVarName"><stringlist><string>out</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
            <Property name="KernelShapeType"><string>RECTANGULAR</string></Property>
            <Property name="NumThreads"><uint>)" + std::to_string(threads) + R"(</uint></Property>
        </Process>)") + writer("MapKernelScript21", out, pyramid));
}

const std::string kModel = kernelModel("out = a * 2 + 1;", 0, 8, "NONE", "engine.tif");

// the cut: 1000 x 1000 cells from (4500, 4500)
const std::string kRoiModel = modelText("cut", "ImageReader1 ExtractImageRegion1 ImageWriter1",
                                        kReader + component("ExtractImageRegion1", "", R"(<Process name="NMStreamingROIImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="ROIIndex"><list_stringlist><stringlist><string>4500 4500</string></stringlist></list_stringlist></Property>
            <Property name="ROISize"><list_stringlist><stringlist><string>1000 1000</string></stringlist></list_stringlist></Property>
        </Process>)") + writer("ExtractImageRegion1", "engine_cut.tif"));

// uniform float values in [0, 1) over the size of the input
const std::string kRandomModel = modelText("noise", "RandomImage1 ImageWriter1",
                                           component("RandomImage1", "", R"(<Process name="NMRandomImageSourceWrapper">
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="ImageSize"><list_stringlist><stringlist><string>)" + std::to_string(kSize) + " " +
                                                                                     std::to_string(kSize) + R"(</string></stringlist></list_stringlist></Property>
            <Property name="MaxValue"><stringlist><string>1</string></stringlist></Property>
            <Property name="MinValue"><stringlist><string>0</string></stringlist></Property>
        </Process>)") + writer("RandomImage1", "engine_noise.tif"));

// the float input cast to int32
const std::string kCastModel = modelText("cast", "ImageReader1 CastImage1 ImageWriter1",
                                         kReader + component("CastImage1", "", R"(<Process name="NMItkCastImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>int</component_type></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
        </Process>)") + writer("CastImage1", "engine_cast.tif", "NONE", "int"));

constexpr int kTableSize = 1000;

// every pixel of the input as a row (x_id, y_id, val) of the table "pixels", the image passing on
// to the writer
const std::string kTableModel = modelText("table", "ImageReader1 Image2Table1 ImageWriter1",
                                          kReader + component("Image2Table1", "", R"(<Process name="NMImage2TableFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="TableFileName"><stringlist><string>$[ORVANE:Workspace]$/engine_rows.ovd</string></stringlist></Property>
            <Property name="TableName"><stringlist><string>pixels</string></stringlist></Property>
            <Property name="ImageVarName"><stringlist><string>val</string></stringlist></Property>
            <Property name="DimVarNames"><list_stringlist><stringlist><string>x</string><string>y</string></stringlist></list_stringlist></Property>
        </Process>)") + writer("Image2Table1", "engine_table.tif"));

/** The field's way of the same: GDAL reads the image, sqlite3's executemany inserts its rows in
 *  one transaction, and GDAL copies the image into the writer's LZW tiles. */
constexpr const char* kPythonTable = R"(import sqlite3
import sys
import numpy as np
from osgeo import gdal
src = gdal.Open(sys.argv[1])
a = src.GetRasterBand(1).ReadAsArray()
h, w = a.shape
ys, xs = np.indices((h, w))
db = sqlite3.connect(sys.argv[2])
db.execute('CREATE TABLE pixels (rowidx INTEGER PRIMARY KEY, x_id INTEGER, y_id INTEGER, val REAL)')
db.executemany('INSERT INTO pixels VALUES (?, ?, ?, ?)',
               zip(range(w * h), xs.ravel().tolist(), ys.ravel().tolist(), a.ravel().tolist()))
db.commit()
db.close()
gdal.GetDriverByName('GTiff').CreateCopy(sys.argv[3], src, options=['TILED=YES', 'COMPRESS=LZW', 'BLOCKXSIZE=368',
                                                                     'BLOCKYSIZE=368', 'NUM_THREADS=ALL_CPUS'])
)";

const NMBenchFiles& bigFiles()
{
    static const NMBenchFiles f(kSize);
    return f;
}

const NMBenchFiles& startUpFiles()
{
    static const NMBenchFiles f(kStartUpSize);
    return f;
}

struct NMToolFigures
{
    double seconds = 0;
    double peakMiB = 0;
};

// the tools' figures by task ("formula", "start-up", "cut", "cast", "table", "noise"), for the engine's ratios (the engine runs after them)
std::map<std::string, std::map<std::string, NMToolFigures>> toolFigures;

/** A command line made ready for its child: the argument and environment vectors are built
 *  before fork, so that the child only calls exec. */
class NMCommand
{
public:
    NMCommand(std::vector<std::string> args, const std::vector<std::string>& env)
        : mArgs(std::move(args)), mEnv(env)
    {
        for (const std::string& a : mArgs)
        {
            mLine += (mLine.empty() ? "" : " ") + a;
        }
        for (std::string& a : mArgs)
        {
            mArgv.push_back(&a[0]);
        }
        mArgv.push_back(nullptr);
        for (std::string& e : mEnv)
        {
            mEnvp.push_back(&e[0]);
        }
        for (char** e = environ; *e != nullptr; ++e)
        {
            mEnvp.push_back(*e);
        }
        mEnvp.push_back(nullptr);
    }

    /** One run with its standard output discarded, after removing \a out; not ok when the
     *  child exits with other than 0 or leaves no \a out. */
    NMChildRun run(const std::string& out) const
    {
        std::remove(out.c_str());
        NMChildRun run = runInChild([this] {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execvpe(mArgv[0], mArgv.data(), mEnvp.data());
            _exit(127);
        });
        run.ok = run.ok && QFileInfo::exists(QString::fromStdString(out));
        return run;
    }

    const std::string& line() const { return mLine; }

private:
    std::vector<std::string> mArgs;
    std::vector<std::string> mEnv;
    std::vector<char*> mArgv;
    std::vector<char*> mEnvp;
    std::string mLine;
};

/** Runs \a args as a child process per iteration, with \a env added to the environment and its
 *  standard output discarded, after removing \a out; fails when the child exits with other than
 *  0 or leaves no \a out. Returns the mean wall time and the highest peak memory. */
NMToolFigures measure(benchmark::State& state, bool inputOk, std::vector<std::string> args,
                      const std::vector<std::string>& env, const std::string& out)
{
    if (!inputOk)
    {
        state.SkipWithError("making the input failed");
        return {};
    }
    const NMCommand cmd(std::move(args), env);
    NMToolFigures figures;
    for (auto _ : state)
    {
        const NMChildRun run = cmd.run(out);
        if (!run.ok)
        {
            state.SkipWithError(("failed or no output file: " + cmd.line()).c_str());
            return {};
        }
        state.SetIterationTime(run.seconds);
        figures.seconds += run.seconds;
        figures.peakMiB = std::max(figures.peakMiB, run.peakMiB);
    }
    figures.seconds /= static_cast<double>(state.iterations());
    state.counters["peak MiB"] = figures.peakMiB;
    return figures;
}

/** The output \a pixels of a task per second (none for a task without pixels), and the load of
 *  the machine as the run ended. */
void reportRate(benchmark::State& state, double pixels, const NMToolFigures& figures)
{
    double load = 0;
    if (getloadavg(&load, 1) == 1)
    {
        state.counters["load"] = load;
    }
    if (figures.seconds > 0 && pixels > 0)
    {
        state.counters["Mpixel/s"] = pixels * 1e-6 / figures.seconds;
    }
}

/** The output pixels of \a task ("cut" or one over a whole \a files image). */
double taskPixels(const NMBenchFiles& files, const std::string& task)
{
    const double side = task == "cut" ? kCutSize : files.side();
    return side * side;
}

void measureTool(benchmark::State& state, const NMBenchFiles& files, const std::string& task, const std::string& name,
                 const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out)
{
    const NMToolFigures figures = measure(state, files.ok(), args, env, out);
    reportRate(state, taskPixels(files, task), figures);
    if (figures.seconds > 0)
    {
        toolFigures[task][name] = figures;
    }
}

/** A shell command line run as one child, so that its time and peak cover all its tools. */
std::vector<std::string> shell(const std::string& cmd)
{
    return {"sh", "-c", cmd};
}

/** The engine's command line running \a model in \a files' folder (written there as
 *  "model.ovm"), after the shell command \a before in the same child when one is given (the
 *  shell then gives its place to the engine). */
std::vector<std::string> engineArgs(const NMBenchFiles& files, const std::string& model, const std::string& before)
{
    const std::string modelFile = files.file("model.ovm");
    std::ofstream(modelFile) << model;
    std::vector<std::string> engine{NM_BENCH_BIN_DIR "/orvaneengine", "--model", modelFile, "--workspace", files.dir()};
    if (!before.empty())
    {
        engine = shell(before + " && exec '" + engine[0] + "' --model '" + modelFile + "' --workspace '" + files.dir() + "'");
    }
    return engine;
}

/** The engine running \a model in \a files' folder (engineArgs). */
NMToolFigures measureEngine(benchmark::State& state, const NMBenchFiles& files, const std::string& model,
                            const char* out, const std::string& before = "")
{
    return measure(state, files.ok(), engineArgs(files, model, before), {}, files.file(out));
}

/** The engine's run of \a task beside the tools' runs of it. */
NMToolFigures measureEngineTask(benchmark::State& state, const NMBenchFiles& files, const std::string& task,
                                const std::string& model, const char* out, const std::string& before = "")
{
    const NMToolFigures engine = measureEngine(state, files, model, out, before);
    reportRate(state, taskPixels(files, task), engine);
    if (engine.seconds <= 0)
    {
        return engine;
    }
    for (const auto& tool : toolFigures[task])
    {
        state.counters["time/" + tool.first] = engine.seconds / tool.second.seconds;
        state.counters["MiB/" + tool.first] = engine.peakMiB / tool.second.peakMiB;
    }
    return engine;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n == 0 ? 0 : n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

/** A tool's run of a task, for measurePaired: its name, its command line and environment, and
 *  the file it makes. */
struct NMToolRun
{
    std::string name;
    std::vector<std::string> args;
    std::vector<std::string> env;
    std::string out;
};

/** The tool \a tool and the engine's command line \a engine (making \a out) in turn, one pair
 *  per iteration, the tool first, both as whole processes, start-up included: pairing keeps each ratio fair while the machine's load drifts. The row's
 *  time is the engine's; its counters are the median over the pairs of the engine's time against
 *  the tool's ("time/<tool>"), the medians of both times ("s", "<tool> s"), both peaks of resident
 *  memory ("peak MiB", "<tool> peak MiB"), the output \a pixels per second of the engine and the
 *  load of the machine as the last pair ended. */
void measurePairedCommand(benchmark::State& state, double pixels, const NMToolRun& tool,
                          const std::vector<std::string>& engine, const std::string& out)
{
    const NMCommand toolCmd(tool.args, tool.env);
    const NMCommand engineCmd(engine, {});
    std::vector<double> ratios;
    std::vector<double> toolSeconds;
    std::vector<double> engineSeconds;
    double toolPeak = 0;
    double enginePeak = 0;
    for (auto _ : state)
    {
        const NMChildRun t = toolCmd.run(tool.out);
        const NMChildRun e = engineCmd.run(out);
        if (!t.ok || !e.ok)
        {
            state.SkipWithError(("failed or no output file: " + (t.ok ? engineCmd : toolCmd).line()).c_str());
            return;
        }
        state.SetIterationTime(e.seconds);
        ratios.push_back(e.seconds / t.seconds);
        toolSeconds.push_back(t.seconds);
        engineSeconds.push_back(e.seconds);
        toolPeak = std::max(toolPeak, t.peakMiB);
        enginePeak = std::max(enginePeak, e.peakMiB);
    }
    state.counters["time/" + tool.name] = median(ratios);
    state.counters["s"] = median(engineSeconds);
    state.counters[tool.name + " s"] = median(toolSeconds);
    state.counters["peak MiB"] = enginePeak;
    state.counters[tool.name + " peak MiB"] = toolPeak;
    reportRate(state, pixels, {median(engineSeconds), enginePeak});
}

/** measurePairedCommand with the engine running \a model in \a files' folder (engineArgs, making
 *  \a out there). */
void measurePaired(benchmark::State& state, const NMBenchFiles& files, double pixels, const NMToolRun& tool,
                   const std::string& model, const char* out, const std::string& before = "")
{
    if (!files.ok())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    measurePairedCommand(state, pixels, tool, engineArgs(files, model, before), files.file(out));
}

void BM_OtbBandMath(benchmark::State& state)
{
    measureTool(state, bigFiles(), "formula", "BandMath",
                {"otbcli_BandMath", "-il", bigFiles().in(), "-out", bigFiles().file("bandmath.tif"), "float", "-exp",
                 "im1b1 * 2 + 1"},
                {"ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8"}, bigFiles().file("bandmath.tif"));
}

void BM_GdalCalc(benchmark::State& state)
{
    measureTool(state, bigFiles(), "formula", "gdal_calc",
                {"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", bigFiles().in(), "--outfile",
                 bigFiles().file("calc.tif"), "--calc", "A * 2 + 1"},
                {}, bigFiles().file("calc.tif"));
}

void BM_Engine(benchmark::State& state)
{
    measureEngineTask(state, bigFiles(), "formula", kModel, "engine.tif");
}

/** The start-up: the engine's whole run of the kernel script model over a 1 x 1 image beside
 *  otbcli_BandMath and gdal_translate on that image. */
void BM_StartUpVsBandMath(benchmark::State& state)
{
    measurePaired(state, startUpFiles(), 1,
                  {"BandMath",
                   {"otbcli_BandMath", "-il", startUpFiles().in(), "-out", startUpFiles().file("bandmath.tif"), "float",
                    "-exp", "im1b1 * 2 + 1"},
                   {"ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8"},
                   startUpFiles().file("bandmath.tif")},
                  kModel, "engine.tif");
}

void BM_StartUpVsGdalTranslate(benchmark::State& state)
{
    measurePaired(state, startUpFiles(), 1,
                  {"gdal_translate",
                   {"gdal_translate", "-q", startUpFiles().in(), startUpFiles().file("translate.tif")},
                   {},
                   startUpFiles().file("translate.tif")},
                  kModel, "engine.tif");
}

BENCHMARK(BM_OtbBandMath)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_GdalCalc)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Engine)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_StartUpVsBandMath)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_StartUpVsGdalTranslate)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_GdalTranslateCut(benchmark::State& state)
{
    measureTool(state, bigFiles(), "cut", "gdal_translate",
                {"gdal_translate", "-q", "-srcwin", "4500", "4500", "1000", "1000", bigFiles().in(),
                 bigFiles().file("translate_cut.tif")},
                {}, bigFiles().file("translate_cut.tif"));
}

void BM_OtbExtractROI(benchmark::State& state)
{
    measureTool(state, bigFiles(), "cut", "ExtractROI",
                {"otbcli_ExtractROI", "-in", bigFiles().in(), "-out", bigFiles().file("extractroi_cut.tif"), "float",
                 "-startx", "4500", "-starty", "4500", "-sizex", "1000", "-sizey", "1000"},
                {}, bigFiles().file("extractroi_cut.tif"));
}

void BM_EngineCut(benchmark::State& state)
{
    measureEngineTask(state, bigFiles(), "cut", kRoiModel, "engine_cut.tif");
}

BENCHMARK(BM_GdalTranslateCut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OtbExtractROI)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EngineCut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

const NMBenchFiles& tableFiles()
{
    static const NMBenchFiles f(kTableSize);
    return f;
}

void BM_GdalTranslateCast(benchmark::State& state)
{
    measureTool(state, bigFiles(), "cast", "gdal_translate",
                {"gdal_translate", "-q", "-ot", "Int32", "-co", "TILED=YES", "-co", "BLOCKXSIZE=368", "-co",
                 "BLOCKYSIZE=368", "-co", "COMPRESS=LZW", "-co", "NUM_THREADS=ALL_CPUS", bigFiles().in(),
                 bigFiles().file("translate_cast.tif")},
                {}, bigFiles().file("translate_cast.tif"));
}

void BM_EngineCast(benchmark::State& state)
{
    measureEngineTask(state, bigFiles(), "cast", kCastModel, "engine_cast.tif");
}

BENCHMARK(BM_GdalTranslateCast)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_EngineCast)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);

void BM_TableVsPythonSqlite(benchmark::State& state)
{
    const std::string script = tableFiles().file("table.py");
    std::ofstream(script) << kPythonTable;
    const std::string db = tableFiles().file("python_rows.ovd");
    // Debian's interpreter, which has Debian's numpy and GDAL bindings; a new database per run,
    // for the engine as for the tool
    measurePaired(state, tableFiles(), kTableSize * kTableSize,
                  {"python+sqlite3",
                   shell("rm -f '" + db + "' && /usr/bin/python3 '" + script + "' '" + tableFiles().in() + "' '" + db +
                         "' '" + tableFiles().file("python_table.tif") + "'"),
                   {},
                   tableFiles().file("python_table.tif")},
                  kTableModel, "engine_table.tif", "rm -f '" + tableFiles().file("engine_rows.ovd") + "'");
}

BENCHMARK(BM_TableVsPythonSqlite)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

void BM_GdalCalcNoise(benchmark::State& state)
{
    measureTool(state, bigFiles(), "noise", "gdal_calc",
                {"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", bigFiles().file("zero.tif"),
                 "--outfile", bigFiles().file("calc_noise.tif"), "--calc", "random.uniform(0, 1, A.shape)"},
                {}, bigFiles().file("calc_noise.tif"));
}

void BM_EngineNoise(benchmark::State& state)
{
    measureEngineTask(state, bigFiles(), "noise", kRandomModel, "engine_noise.tif");
}

BENCHMARK(BM_GdalCalcNoise)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_EngineNoise)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

/** The overview factors the image writer builds at \a size: halving until the side would fall
 *  below 256 pixels. */
std::vector<std::string> pyramidFactors(int size)
{
    std::vector<std::string> factors;
    for (int f = 2; size / f >= 256; f *= 2)
    {
        factors.push_back(std::to_string(f));
    }
    return factors;
}

// ------------------------------------------------------------------ combination and resampling
/** The reader "ImageReader<n>" of the categorical raster \a name (".img", with its table). */
std::string categoryReader(int n, const std::string& name)
{
    return component("ImageReader" + std::to_string(n), name, R"(<Process name="NMImageReader">
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/)" + name + R"(.img</string></stringlist></Property>
            <Property name="NMOutputComponentType"><component_type>uchar</component_type></Property>
            <Property name="RATType"><string>ATTABLE_TYPE_SQLITE</string></Property>
        </Process>)");
}

// the unique combinations of c1, c2 and c3 into "engine_units.img" with its table and pyramid
const std::string kCombinationModel = modelText(
    "units", "ImageReader1 ImageReader2 ImageReader3 UniqueCombination1",
    categoryReader(1, "c1") + categoryReader(2, "c2") + categoryReader(3, "c3") +
        component("UniqueCombination1", "", R"(<Process name="NMUniqueCombinationFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string><string>ImageReader2</string><string>ImageReader3</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>uchar</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>uint</component_type></Property>
            <Property name="OutputImageFileName"><stringlist><string>$[ORVANE:Workspace]$/engine_units.img</string></stringlist></Property>
            <Property name="InputNodata"><list_stringlist><stringlist><string>255 255 255</string></stringlist></list_stringlist></Property>
        </Process>)"));

const NMCategoryFiles& categoryFiles()
{
    static const NMCategoryFiles f(kSize);
    return f;
}

/** The unique combination of three 10000 x 10000 categorical rasters, paired with NumPy making
 *  the same image, table and pyramid (np.unique). */
void BM_CombinationVsNumPy(benchmark::State& state)
{
    const NMCategoryFiles& files = categoryFiles();
    if (!files.categoriesOk())
    {
        state.SkipWithError("making the categorical rasters failed");
        return;
    }
    std::vector<int> factors;
    for (const std::string& f : pyramidFactors(kSize))
    {
        factors.push_back(std::stoi(f));
    }
    const std::string script = files.writeNumPyCombination(factors);
    measurePaired(state, files, static_cast<double>(kSize) * kSize,
                  {"numpy",
                   {"/usr/bin/python3", script, files.file("numpy_units.img"), files.file("c1.img"),
                    files.file("c2.img"), files.file("c3.img")},
                   {},
                   files.file("numpy_units.img")},
                  kCombinationModel, "engine_units.img");
}

constexpr int kResampledSize = kSize / 2;

// nearest-neighbour resampling of the input to 2 m cells over the same extent, written with the
// writer's tiles and compression
const std::string kResampleModel = modelText("resample", "ImageReader1 ResampleImage1 ImageWriter1",
                                             kReader + component("ResampleImage1", "", R"(<Process name="NMResampleImageFilterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InterpolationMethod"><stringlist><string>NearestNeighbour</string></stringlist></Property>
            <Property name="DefaultPixelValue"><stringlist><string>0</string></stringlist></Property>
            <Property name="OutputSpacing"><list_stringlist><stringlist><string>2</string><string>2</string></stringlist></list_stringlist></Property>
            <Property name="OutputOrigin"><list_stringlist><stringlist><string>1</string><string>)" +
                                                                                std::to_string(kSize - 1) + R"(</string></stringlist></list_stringlist></Property>
            <Property name="Size"><list_stringlist><stringlist><string>)" + std::to_string(kResampledSize) + "</string><string>" +
                                                                                std::to_string(kResampledSize) + R"(</string></stringlist></list_stringlist></Property>
        </Process>)") + writer("ResampleImage1", "engine_resampled.tif"));

/** Nearest-neighbour resampling of the 10000 x 10000 input to 5000 x 5000, paired with
 *  gdal_translate -outsize writing the same LZW tiles on all cores. */
void BM_ResampleVsGdalTranslate(benchmark::State& state)
{
    const std::string n = std::to_string(kResampledSize);
    measurePaired(state, bigFiles(), static_cast<double>(kResampledSize) * kResampledSize,
                  {"gdal_translate",
                   {"gdal_translate", "-q", "-r", "near", "-outsize", n, n, "-co", "TILED=YES", "-co", "BLOCKXSIZE=368",
                    "-co", "BLOCKYSIZE=368", "-co", "COMPRESS=LZW", "-co", "NUM_THREADS=ALL_CPUS", bigFiles().in(),
                    bigFiles().file("translate_resampled.tif")},
                   {},
                   bigFiles().file("translate_resampled.tif")},
                  kResampleModel, "engine_resampled.tif");
}

BENCHMARK(BM_CombinationVsNumPy)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_ResampleVsGdalTranslate)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(5);

// ------------------------------------------------------------------ the main road at several sizes
// (a) "a * 2 + 1" with the writer's defaults (LZW tiles, nearest-neighbour pyramid) against
// otbcli_BandMath writing LZW tiles and gdaladdo adding the same levels, both on all cores;
// (b) the same without a pyramid against BandMath alone; (c) the 3 x 3 window mean in its
// nine-call and its loop form against a NumPy strip loop writing LZW tiles and GRASS's
// r.neighbors (on the raster imported into a GRASS database beforehand); (d) the nine-call mean
// on 1, 2, 4, 8 and all threads, its speed-up over one thread. The sizes are chosen with
// --sizes=6000,10000.

/** The input of the runs at \a size; the 10000 x 10000 one is shared with the runs above. */
const NMBenchFiles& filesOf(int size)
{
    if (size == kSize)
    {
        return bigFiles();
    }
    static std::map<int, std::unique_ptr<NMBenchFiles>> files;
    std::unique_ptr<NMBenchFiles>& f = files[size];
    if (!f)
    {
        f.reset(new NMBenchFiles(size));
    }
    return *f;
}

std::string roadTask(char part, int size)
{
    return std::string(1, part) + std::to_string(size);
}

unsigned int allThreads()
{
    return static_cast<unsigned int>(std::max(1, QThread::idealThreadCount()));
}

/** otbcli_BandMath computing "a * 2 + 1" into LZW tiles on all cores at \a size, with gdaladdo
 *  adding the writer's overview levels by nearest neighbour on all cores when \a pyramid is set. */
NMToolRun roadBandMathRun(int size, bool pyramid)
{
    const NMBenchFiles& files = filesOf(size);
    const std::string out = files.file("bandmath_lzw.tif");
    std::string cmd = "otbcli_BandMath -il '" + files.in() + "' -out '" + out +
                      "?&gdal:co:COMPRESS=LZW&gdal:co:TILED=YES&gdal:co:NUM_THREADS=ALL_CPUS' float -exp "
                      "'im1b1 * 2 + 1' > /dev/null";
    if (pyramid)
    {
        cmd += " && GDAL_NUM_THREADS=ALL_CPUS gdaladdo -q -r nearest '" + out + "'";
        for (const std::string& f : pyramidFactors(size))
        {
            cmd += " " + f;
        }
    }
    return {pyramid ? "BandMath+gdaladdo" : "BandMath", shell(cmd), {}, out};
}

void roadBandMath(benchmark::State& state, int size)
{
    const NMToolRun tool = roadBandMathRun(size, false);
    measureTool(state, filesOf(size), roadTask('b', size), tool.name, tool.args, tool.env, tool.out);
}

void roadFormula(benchmark::State& state, int size)
{
    measureEngineTask(state, filesOf(size), roadTask('b', size),
                      kernelModel("out = a * 2 + 1;", 0, allThreads(), "NONE", "road.tif"), "road.tif");
}

/** The default output: "a * 2 + 1" written with the writer's defaults (LZW tiles, the
 *  nearest-neighbour pyramid), paired with BandMath and gdaladdo making the same file. */
void roadDefaultOutput(benchmark::State& state, int size)
{
    measurePaired(state, filesOf(size), static_cast<double>(size) * size, roadBandMathRun(size, true),
                  kernelModel("out = a * 2 + 1;", 0, allThreads(), "NEAREST", "road.tif"), "road.tif");
}

void roadNumPy(benchmark::State& state, int size)
{
    const NMBenchFiles& files = filesOf(size);
    const std::string script = files.file("mean.py");
    std::ofstream(script) << kNumPyWindowMean;
    // Debian's interpreter, which has Debian's numpy and GDAL bindings
    measureTool(state, files, roadTask('c', size), "numpy",
                {"/usr/bin/python3", script, files.in(), files.file("numpy_mean.tif")}, {},
                files.file("numpy_mean.tif"));
}

void roadGrass(benchmark::State& state, int size)
{
    const NMBenchFiles& files = filesOf(size);
    const std::string db = files.file("grassdb/xy");
    const std::string mapset = db + "/PERMANENT";
    if (std::system("command -v grass > /dev/null") != 0)
    {
        state.SkipWithError("GRASS is not installed");
        return;
    }
    if (!QFileInfo::exists(QString::fromStdString(mapset + "/cell/a")) &&
        std::system(("grass -c XY '" + db + "' -e > /dev/null 2>&1 && grass '" + mapset +
                     "' --exec r.in.gdal -o input='" + files.in() + "' output=a --quiet > /dev/null 2>&1 && grass '" +
                     mapset + "' --exec g.region raster=a > /dev/null 2>&1")
                        .c_str()) != 0)
    {
        state.SkipWithError("importing the raster into GRASS failed");
        return;
    }
    measureTool(state, files, roadTask('c', size), "r.neighbors",
                shell("grass '" + mapset +
                      "' --exec r.neighbors input=a output=mean method=average size=3 --overwrite --quiet "
                      "> /dev/null 2>&1"),
                {}, mapset + "/cell/mean");
}

// the nine-call mean's figures on one thread by size, for the speed-ups (the one-thread run is first)
std::map<int, NMToolFigures> oneThreadMean;

void roadMean(benchmark::State& state, int size, const char* script, unsigned int threads)
{
    const NMToolFigures engine = measureEngineTask(state, filesOf(size), roadTask('c', size),
                                                   kernelModel(script, 1, threads, "NONE", "mean.tif"), "mean.tif");
    state.counters["threads"] = threads;
    if (script != kWindowMeanNineCalls || engine.seconds <= 0)
    {
        return;
    }
    if (threads == 1)
    {
        oneThreadMean[size] = engine;
    }
    else if (oneThreadMean.count(size) != 0)
    {
        state.counters["speed-up"] = oneThreadMean[size].seconds / engine.seconds;
    }
}

/** Registers the runs above at each of \a sizes, the tools of a part before the engine. */
void registerRoad(const std::vector<int>& sizes)
{
    for (const int n : sizes)
    {
        const std::string at = "/" + std::to_string(n);
        const auto add = [](const std::string& name, std::function<void(benchmark::State&)> run, int iterations) {
            benchmark::RegisterBenchmark(name.c_str(), std::move(run))
                ->Unit(benchmark::kSecond)
                ->UseManualTime()
                ->Iterations(iterations);
        };
        add("A_EngineVsBandMathGdaladdo" + at, [n](benchmark::State& s) { roadDefaultOutput(s, n); }, 5);
        add("B_BandMath" + at, [n](benchmark::State& s) { roadBandMath(s, n); }, 2);
        add("B_Engine" + at, [n](benchmark::State& s) { roadFormula(s, n); }, 2);
        add("C_NumPy" + at, [n](benchmark::State& s) { roadNumPy(s, n); }, 2);
        add("C_GrassNeighbors" + at, [n](benchmark::State& s) { roadGrass(s, n); }, 1);
        add("C_EngineNineCalls" + at, [n](benchmark::State& s) { roadMean(s, n, kWindowMeanNineCalls, allThreads()); },
            2);
        add("C_EngineLoop" + at, [n](benchmark::State& s) { roadMean(s, n, kWindowMeanLoop, allThreads()); }, 2);
        for (const unsigned int t : {1u, 2u, 4u, 8u, allThreads()})
        {
            add("D_EngineNineCalls" + at + "/threads:" + std::to_string(t),
                [n, t](benchmark::State& s) { roadMean(s, n, kWindowMeanNineCalls, t); }, 1);
        }
    }
}

/** The sizes of --sizes=N,M,... (removed from the arguments); 6000 and 10000 without it. */
std::vector<int> takeSizes(int& argc, char** argv)
{
    std::vector<int> sizes{6000, 10000};
    const std::string flag = "--sizes=";
    for (int i = 1; i < argc; ++i)
    {
        const std::string arg = argv[i];
        if (arg.compare(0, flag.size(), flag) != 0)
        {
            continue;
        }
        sizes.clear();
        std::stringstream list(arg.substr(flag.size()));
        for (std::string item; std::getline(list, item, ',');)
        {
            const int n = std::atoi(item.c_str());
            if (n > 0)
            {
                sizes.push_back(n);
            }
        }
        std::copy(argv + i + 1, argv + argc + 1, argv + i);
        --argc;
        break;
    }
    return sizes;
}

/** 10,000 plots of three land uses with the profit and cost of each option per hectare, in the
 *  table database "plots.ovd" made by the sqlite3 tool, and the settings of their optimisation:
 *  "single.ovs" for one run, "batch.ovs" for 16 runs perturbing the crop profits by 10 %. */
class NMOptimisationFiles
{
public:
    NMOptimisationFiles()
    {
        std::mt19937 random(7);
        std::uniform_real_distribution<double> area(1, 12);
        std::uniform_real_distribution<double> value(50, 400);
        const char* const uses[] = {"crop", "forest", "pasture"};
        {
            std::ofstream sql(file("plots.sql"));
            sql << "CREATE TABLE plots (rowidx INTEGER PRIMARY KEY, area REAL, landuse TEXT, profit_crop REAL, "
                   "profit_forest REAL, profit_pasture REAL, cost_crop REAL, cost_forest REAL, cost_pasture REAL);\n"
                   "BEGIN;\n";
            for (int r = 0; r < kPlots; ++r)
            {
                sql << "INSERT INTO plots VALUES (" << r << ", " << area(random) << ", '" << uses[r % 3] << "'";
                for (int v = 0; v < 6; ++v)
                {
                    sql << ", " << value(random);
                }
                sql << ");\n";
            }
            sql << "COMMIT;\n";
        }
        const std::string settings = "<PROBLEM>\nCRITERION_LAYER=plots\nLAND_USE_FIELD=landuse\nAREA_FIELD=area\n"
                                     "DVTYPE=DVTYPE_CONTINUOUS\n<PROBLEM_END>\n"
                                     "<CRITERIA>\nNUM_OPTIONS=3\nOPTIONS=crop forest pasture\n"
                                     "CRI_1=profit profit_crop profit_forest profit_pasture\n"
                                     "CRI_2=cost cost_crop cost_forest cost_pasture\n"
                                     "EVAL_1=cost cost_crop cost_forest cost_pasture\n"
                                     "EVAL_2=profit profit_crop profit_forest profit_pasture\n<CRITERIA_END>\n"
                                     "<OBJECTIVES>\nAGGR_METHOD=WSUM\nOBJ_1=max profit\n<OBJECTIVES_END>\n"
                                     "<AREAL_CONSTRAINTS>\nAREAL_CONS_1=crop <= 30 percent_of_total\n"
                                     "AREAL_CONS_2=forest >= 25 percent_of_total\n<AREAL_CONSTRAINTS_END>\n"
                                     "<BATCH_SETTINGS>\nDATAPATH=" + dir() + "\nTIMEOUT=600\n";
        std::ofstream(file("single.ovs")) << settings << "<BATCH_SETTINGS_END>\n";
        std::ofstream(file("batch.ovs")) << settings << "PERTURB=profit:crop\nUNCERTAINTIES=10\nREPETITIONS="
                                         << kBatchRuns << "\n<BATCH_SETTINGS_END>\n";
        mbOk = std::system(("sqlite3 '" + file("plots.ovd") + "' < '" + file("plots.sql") + "'").c_str()) == 0;
    }

    std::string dir() const { return mDir.path().toStdString(); }
    std::string file(const char* name) const { return mDir.filePath(QLatin1String(name)).toStdString(); }
    bool ok() const { return mbOk; }

    static constexpr int kPlots = 10000;
    static constexpr int kBatchRuns = 16;

private:
    QTemporaryDir mDir;
    bool mbOk = false;
};

const NMOptimisationFiles& optimisationFiles()
{
    static const NMOptimisationFiles f;
    return f;
}

// the single run's figures, for the batch's ratios (the batch runs after it)
NMToolFigures singleOptimisation;

NMToolFigures measureOptimisation(benchmark::State& state, const char* settings, const std::string& out)
{
    const NMOptimisationFiles& files = optimisationFiles();
    return measure(state, files.ok(), {NM_BENCH_BIN_DIR "/orvaneengine", "--dudi", files.file(settings)}, {}, out);
}

void BM_OptimisationSingleRun(benchmark::State& state)
{
    singleOptimisation =
        measureOptimisation(state, "single.ovs", optimisationFiles().file("opt_tab/tab_single.csv"));
}

void BM_OptimisationBatch(benchmark::State& state)
{
    const std::string last = "tab_plots_p10-" + std::to_string(NMOptimisationFiles::kBatchRuns) + ".csv";
    const NMToolFigures batch = measureOptimisation(state, "batch.ovs", optimisationFiles().file(last.c_str()));
    state.counters["threads"] = QThread::idealThreadCount();
    if (batch.seconds > 0 && singleOptimisation.seconds > 0)
    {
        // the batch's wall time against its runs made one after another
        state.counters["speed-up"] = NMOptimisationFiles::kBatchRuns * singleOptimisation.seconds / batch.seconds;
        state.counters["MiB/single"] = batch.peakMiB / singleOptimisation.peakMiB;
    }
}

/** The land-use example of the modeller's guide (examples/landuse: 24 plots) in a folder of its
 *  own, its database made from its SQL file, and the LP file one engine run of it writes, copied
 *  for lp_solve. */
class NMLandUseExample
{
public:
    NMLandUseExample()
    {
        const QString examples = QStringLiteral(NM_BENCH_EXAMPLES_DIR "/landuse/");
        std::ifstream in((examples + QStringLiteral("landuse.ovs")).toStdString());
        std::ofstream settings(file("landuse.ovs"));
        // the example reads its data from the folder it runs in; here that is this folder
        for (std::string line; std::getline(in, line);)
        {
            settings << (line == "DATAPATH=." ? "DATAPATH=" + dir() : line) << "\n";
        }
        settings.close();
        mbOk = in.eof() && settings
               && std::system(("sqlite3 '" + file("plots.ovd") + "' < '"
                               + (examples + QStringLiteral("plots.sql")).toStdString() + "'")
                                  .c_str())
                      == 0
               && std::system(
                      ("'" NM_BENCH_BIN_DIR "/orvaneengine' --dudi '" + file("landuse.ovs") + "' > /dev/null").c_str())
                      == 0
               && QFile::copy(QString::fromStdString(file("opt_lp/lp_landuse.lp")),
                              QString::fromStdString(file("landuse.lp")));
    }

    std::string file(const char* name) const { return mDir.filePath(QLatin1String(name)).toStdString(); }
    std::string dir() const { return mDir.path().toStdString(); }
    bool ok() const { return mbOk; }

private:
    QTemporaryDir mDir;
    bool mbOk = false;
};

/** The start-up of an optimisation: the engine's whole --dudi run of the land-use example beside
 *  lp_solve solving the LP file the run writes (and writing it back, as its output). */
void BM_DudiStartUpVsLpSolve(benchmark::State& state)
{
    static const NMLandUseExample example;
    if (!example.ok())
    {
        state.SkipWithError("making the land-use example failed");
        return;
    }
    measurePairedCommand(state, 0,
                         {"lp_solve",
                          {"lp_solve", "-S1", example.file("landuse.lp"), "-wlp", example.file("lp_solve.lp")},
                          {},
                          example.file("lp_solve.lp")},
                         {NM_BENCH_BIN_DIR "/orvaneengine", "--dudi", example.file("landuse.ovs")},
                         example.file("opt_tab/tab_landuse.csv"));
}

BENCHMARK(BM_DudiStartUpVsLpSolve)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
BENCHMARK(BM_OptimisationSingleRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_OptimisationBatch)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    // QTemporaryDir takes its folder from the application's name
    QCoreApplication app(argc, argv);
    registerRoad(takeSizes(argc, argv));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
