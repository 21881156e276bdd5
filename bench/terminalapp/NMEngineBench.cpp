// Whole processes computing "a * 2 + 1" file to file on a 10000 x 10000 float32 GeoTIFF: the
// engine running a model file (image reader -> kernel script with 8 threads -> image writer)
// beside otbcli_BandMath with 8 threads and gdal_calc.py, and the engine's start-up on the same
// model over a 16 x 16 image. Then a 1000 x 1000 cut out of the middle of the same GeoTIFF: the
// engine running image reader -> ExtractImageRegion -> image writer beside gdal_translate -srcwin
// and otbcli_ExtractROI; and a 10000 x 10000 float32 GeoTIFF of uniform random values in [0, 1):
// the engine running RandomImage -> image writer beside gdal_calc.py drawing numpy's uniform
// values. Then the optimisation of 10,000 plots: one run, and a batch of 16 perturbed runs on the
// thread pool, against 16 times the single run. Each run is a child process, timed on the wall
// clock, and wait4 gives its peak resident memory; this program links no image library, so that
// its own pages, which a forked child starts with, stay below every child's peak.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QThread>

#include "NMBenchFiles.h"
#include "NMChildRun.h"

extern char** environ;

namespace
{
constexpr int kSize = 10000;
constexpr int kStartUpSize = 16;
constexpr int kCutSize = 1000;
constexpr double kStartUpGoalSeconds = 0.2;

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

/** The float image writer of \a input's output into \a out in the workspace. */
std::string writer(const std::string& input, const std::string& out)
{
    return component("ImageWriter1", "", R"(<Process name="NMStreamingImageFileWriterWrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>)" +
                                             input + R"(</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="FileNames"><stringlist><string>$[ORVANE:Workspace]$/)" +
                                             out + R"(</string></stringlist></Property>
            <Property name="PyramidResamplingType"><string>NONE</string></Property>
        </Process>)");
}

const std::string kModel = modelText("bench", "ImageReader1 MapKernelScript21 ImageWriter1",
                                     kReader + component("MapKernelScript21", "out", R"(<Process name="NMScriptableKernelFilter2Wrapper">
            <Property name="InputComponents"><list_stringlist><stringlist><string>ImageReader1</string></stringlist></list_stringlist></Property>
            <Property name="NMInputComponentType"><component_type>float</component_type></Property>
            <Property name="NMOutputComponentType"><component_type>float</component_type></Property>
            <Property name="InputNumDimensions"><uint>2</uint></Property>
            <Property name="OutputNumDimensions"><uint>2</uint></Property>
            <Property name="Radius"><list_stringlist><stringlist><string>0</string><string>0</string></stringlist></list_stringlist></Property>
            <Property name="KernelScript"><stringlist><string>out = a * 2 + 1;</string></stringlist></Property>
            <Property name="OutputVarName"><stringlist><string>out</string></stringlist></Property>
            <Property name="Nodata"><stringlist><string>-9999</string></stringlist></Property>
            <Property name="KernelShapeType"><string>RECTANGULAR</string></Property>
            <Property name="NumThreads"><uint>8</uint></Property>
        </Process>)") + writer("MapKernelScript21", "engine.tif"));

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

// the tools' figures by task ("formula", "cut", "noise"), for the engine's ratios (the engine runs after them)
std::map<std::string, std::map<std::string, NMToolFigures>> toolFigures;

/** Runs \a args as a child process per iteration, with \a env added to the environment and its
 *  standard output discarded, after removing \a out; fails when the child exits with other than
 *  0 or leaves no \a out. Returns the mean wall time and the highest peak memory. */
NMToolFigures measure(benchmark::State& state, bool inputOk, std::vector<std::string> args,
                      const std::vector<std::string>& env, const std::string& out)
{
    std::string cmd;
    for (const std::string& a : args)
    {
        cmd += (cmd.empty() ? "" : " ") + a;
    }
    if (!inputOk)
    {
        state.SkipWithError("making the input failed");
        return {};
    }
    // argument and environment vectors are built before fork: the child only calls exec
    std::vector<char*> argv;
    for (std::string& a : args)
    {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    std::vector<std::string> envStore = env;
    std::vector<char*> envp;
    for (std::string& e : envStore)
    {
        envp.push_back(&e[0]);
    }
    for (char** e = environ; *e != nullptr; ++e)
    {
        envp.push_back(*e);
    }
    envp.push_back(nullptr);

    NMToolFigures figures;
    for (auto _ : state)
    {
        std::remove(out.c_str());
        const NMChildRun run = runInChild([&] {
            const int null = open("/dev/null", O_WRONLY);
            dup2(null, STDOUT_FILENO);
            execvpe(argv[0], argv.data(), envp.data());
            _exit(127);
        });
        if (!run.ok || !QFileInfo::exists(QString::fromStdString(out)))
        {
            state.SkipWithError(((run.ok ? "no output file: " : "failed: ") + cmd).c_str());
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

/** The output pixels of a task per second. */
void reportRate(benchmark::State& state, const std::string& task, const NMToolFigures& figures)
{
    const double pixels = task == "cut" ? double(kCutSize) * kCutSize : double(kSize) * kSize;
    if (figures.seconds > 0)
    {
        state.counters["Mpixel/s"] = pixels * 1e-6 / figures.seconds;
    }
}

void measureTool(benchmark::State& state, const std::string& task, const std::string& name,
                 const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out)
{
    const NMToolFigures figures = measure(state, bigFiles().ok(), args, env, out);
    reportRate(state, task, figures);
    if (figures.seconds > 0)
    {
        toolFigures[task][name] = figures;
    }
}

NMToolFigures measureEngine(benchmark::State& state, const NMBenchFiles& files, const std::string& model,
                            const char* out)
{
    const std::string modelFile = files.file("model.ovm");
    std::ofstream(modelFile) << model;
    return measure(state, files.ok(), {NM_BENCH_BIN_DIR "/orvaneengine", "--model", modelFile, "--workspace", files.dir()}, {},
                   files.file(out));
}

/** The engine's run of \a task beside the tools' runs of it. */
void measureEngineTask(benchmark::State& state, const std::string& task, const std::string& model, const char* out)
{
    const NMToolFigures engine = measureEngine(state, bigFiles(), model, out);
    reportRate(state, task, engine);
    if (engine.seconds <= 0)
    {
        return;
    }
    for (const auto& tool : toolFigures[task])
    {
        state.counters["time/" + tool.first] = engine.seconds / tool.second.seconds;
        state.counters["MiB/" + tool.first] = engine.peakMiB / tool.second.peakMiB;
    }
}

void BM_OtbBandMath(benchmark::State& state)
{
    measureTool(state, "formula", "BandMath",
                {"otbcli_BandMath", "-il", bigFiles().in(), "-out", bigFiles().file("bandmath.tif"), "float", "-exp",
                 "im1b1 * 2 + 1"},
                {"ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8"}, bigFiles().file("bandmath.tif"));
}

void BM_GdalCalc(benchmark::State& state)
{
    measureTool(state, "formula", "gdal_calc",
                {"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", bigFiles().in(), "--outfile",
                 bigFiles().file("calc.tif"), "--calc", "A * 2 + 1"},
                {}, bigFiles().file("calc.tif"));
}

void BM_Engine(benchmark::State& state)
{
    measureEngineTask(state, "formula", kModel, "engine.tif");
}

void BM_EngineStartUp(benchmark::State& state)
{
    const NMToolFigures engine = measureEngine(state, startUpFiles(), kModel, "engine.tif");
    if (engine.seconds > 0)
    {
        state.SetLabel(engine.seconds <= kStartUpGoalSeconds ? "within the 0.2 s goal" : "over the 0.2 s goal");
    }
}

BENCHMARK(BM_OtbBandMath)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_GdalCalc)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_Engine)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_EngineStartUp)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(10);

void BM_GdalTranslateCut(benchmark::State& state)
{
    measureTool(state, "cut", "gdal_translate",
                {"gdal_translate", "-q", "-srcwin", "4500", "4500", "1000", "1000", bigFiles().in(),
                 bigFiles().file("translate_cut.tif")},
                {}, bigFiles().file("translate_cut.tif"));
}

void BM_OtbExtractROI(benchmark::State& state)
{
    measureTool(state, "cut", "ExtractROI",
                {"otbcli_ExtractROI", "-in", bigFiles().in(), "-out", bigFiles().file("extractroi_cut.tif"), "float",
                 "-startx", "4500", "-starty", "4500", "-sizex", "1000", "-sizey", "1000"},
                {}, bigFiles().file("extractroi_cut.tif"));
}

void BM_EngineCut(benchmark::State& state)
{
    measureEngineTask(state, "cut", kRoiModel, "engine_cut.tif");
}

BENCHMARK(BM_GdalTranslateCut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_OtbExtractROI)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_EngineCut)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_GdalCalcNoise(benchmark::State& state)
{
    measureTool(state, "noise", "gdal_calc",
                {"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", bigFiles().file("zero.tif"),
                 "--outfile", bigFiles().file("calc_noise.tif"), "--calc", "random.uniform(0, 1, A.shape)"},
                {}, bigFiles().file("calc_noise.tif"));
}

void BM_EngineNoise(benchmark::State& state)
{
    measureEngineTask(state, "noise", kRandomModel, "engine_noise.tif");
}

BENCHMARK(BM_GdalCalcNoise)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_EngineNoise)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);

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

BENCHMARK(BM_OptimisationSingleRun)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_OptimisationBatch)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(2);
} // namespace

int main(int argc, char** argv)
{
    // QTemporaryDir takes its folder from the application's name
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
