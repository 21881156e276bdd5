// The kernel script process MapKernelScript2, the band math process MapAlgebra and the
// JavaScript kernel JSMapKernelScript beside the field's tools making the same file (LZW tiles of
// 368 x 368, the writer's defaults) from a 6000 x 6000 float32 GeoTIFF of seeded uniform random
// values (uncompressed strips, as GDAL writes them), on all cores: (a) "a * 2 + 1" per pixel,
// beside gdal_calc.py and otbcli_BandMath; (b) a 3 x 3 window mean (the edge pixels repeated),
// beside a NumPy strip loop, otbcli_BandMathX's neighbourhood and GRASS's r.neighbors (its
// defaults: one thread, on the raster imported into a GRASS database once).
//
// First each model runs inside this process, the pipeline alone (five repetitions; the tools
// once each beside them). Then the same models, written as model files, run as whole engine
// processes, start-up included, in pairs with each tool: the engine, then the tool, five times,
// each pair giving one ratio, so that the machine's changing load meets both alike. The end
// prints, per row, the in-process median ratio to each tool, and the whole-run lines: median
// seconds, the median ratio of the pairs with its spread, the peak memory of the engine and of
// the tool, and the machine's mean load at the pairs' starts.
#include <algorithm>
#include <fstream>
#include <functional>
#include <map>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "NMKernelProcess.h"
#include "NMKernelScripts.h"
#include "NMPairedRuns.h"
#include "NMPluginBenchSupport.h"
#include "NMRATBandMathImageFilterWrapper.h"

namespace
{
constexpr int size = 6000;
constexpr double megapixels = size * 1e-6 * size;
constexpr int runs = 5;

const NMBenchFiles& files()
{
    static const NMBenchFiles f(size, NMBenchFiles::Values::Seeded);
    return f;
}

unsigned int cores() { return std::thread::hardware_concurrency(); }

/** The writer's default GeoTIFF as creation options of the tools. */
const std::vector<std::string> creationOptions = {"TILED=YES", "BLOCKXSIZE=368", "BLOCKYSIZE=368", "COMPRESS=LZW",
                                                  "NUM_THREADS=ALL_CPUS"};

/** A model of ours: the process of \a className configured by \a configure, and its component's
 *  name. */
struct NMModelCase
{
    const char* name;
    const char* className;
    const char* component;
    std::function<void(NMProcess*)> configure;
};

/** A kernel script or JavaScript kernel of \a script on all cores, over a 3 x 3 window or the
 *  centre pixel. */
void kernel(NMProcess* p, const char* script, bool window)
{
    auto* k = static_cast<NMKernelProcess*>(p);
    k->setKernelScript({QLatin1String(script)});
    k->setNodata({QStringLiteral("-9999")});
    k->setNumThreads(cores());
    if (window)
    {
        k->setRadius({{QStringLiteral("1"), QStringLiteral("1")}});
    }
}

const char* const kJavaScriptMean =
    "(function(info) { return (a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7] + a[8]) / 9; })";

const std::vector<NMModelCase>& modelCases()
{
    static const std::vector<NMModelCase> cases = {
        {"kernel script a*2+1 (MapKernelScript2)", "NMScriptableKernelFilter2Wrapper", "MapKernelScript2",
         [](NMProcess* p) { kernel(p, "out = a * 2 + 1;", false); }},
        {"band math a*2+1 (MapAlgebra)", "NMRATBandMathImageFilterWrapper", "MapAlgebra",
         [](NMProcess* p) {
             qobject_cast<NMRATBandMathImageFilterWrapper*>(p)->setMapExpressions({QStringLiteral("a * 2 + 1")});
         }},
        {"JavaScript kernel a*2+1 (JSMapKernelScript)", "NMJSKernelFilterWrapper", "JSMapKernelScript",
         [](NMProcess* p) { kernel(p, "(function(info) { return a * 2 + 1; })", false); }},
        {"kernel script 3x3 mean, nine kwinVal", "NMScriptableKernelFilter2Wrapper", "MapKernelScript2",
         [](NMProcess* p) { kernel(p, kWindowMeanNineCalls, true); }},
        {"kernel script 3x3 mean, loop over the window", "NMScriptableKernelFilter2Wrapper", "MapKernelScript2",
         [](NMProcess* p) { kernel(p, kWindowMeanLoop, true); }},
        {"JavaScript kernel 3x3 mean", "NMJSKernelFilterWrapper", "JSMapKernelScript",
         [](NMProcess* p) { kernel(p, kJavaScriptMean, true); }}};
    return cases;
}

/** A tool's command, its set-up (run once before its first run) and its output. */
struct NMToolCase
{
    const char* name;
    std::vector<std::string> argv;
    std::string setUp;
};

std::string otbOut(const char* name)
{
    std::string text = files().file(name) + "?";
    for (const std::string& option : creationOptions)
    {
        text += "&gdal:co:" + option;
    }
    return text;
}

std::vector<std::string> gdalCalc()
{
    std::vector<std::string> argv = {"gdal_calc.py", "--quiet", "--overwrite", "--type", "Float32", "-A", files().in(),
                                     "--outfile", files().file("calc.tif"), "--calc", "A * 2 + 1"};
    for (const std::string& option : creationOptions)
    {
        argv.insert(argv.end(), {"--co", option});
    }
    return argv;
}

/** The 3 x 3 mean in strips of one tile row with a row above and below, the edge repeated. */
std::string numPyScript()
{
    const std::string script = files().file("mean.py");
    std::ofstream py(script);
    py << "import sys\n"
       << "import numpy as np\n"
       << "from osgeo import gdal\n"
       << "src = gdal.Open(sys.argv[1])\n"
       << "band = src.GetRasterBand(1)\n"
       << "n, m = src.RasterXSize, src.RasterYSize\n"
       << "dst = gdal.GetDriverByName('GTiff').Create(sys.argv[2], n, m, 1, gdal.GDT_Float32, [";
    for (const std::string& option : creationOptions)
    {
        py << "'" << option << "', ";
    }
    py << "])\n"
       << "dst.SetGeoTransform(src.GetGeoTransform())\n"
       << "dst.SetProjection(src.GetProjection())\n"
       << "out = dst.GetRasterBand(1)\n"
       << "for y0 in range(0, m, 368):\n"
       << "    y1 = min(m, y0 + 368)\n"
       << "    a0, a1 = max(0, y0 - 1), min(m, y1 + 1)\n"
       << "    a = band.ReadAsArray(0, a0, n, a1 - a0).astype(np.float64)\n"
       << "    a = np.pad(a, ((1 if y0 == 0 else 0, 1 if y1 == m else 0), (1, 1)), mode='edge')\n"
       << "    s = sum(a[dy:dy + y1 - y0, dx:dx + n] for dy in range(3) for dx in range(3))\n"
       << "    out.WriteArray((s / 9).astype(np.float32), 0, y0)\n"
       << "dst = None\n";
    return script;
}

const std::string& grassMapset()
{
    static const std::string mapset = files().file("grassdb/xy/PERMANENT");
    return mapset;
}

const std::vector<NMToolCase>& formulaTools()
{
    static const std::vector<NMToolCase> tools = {
        {"otbcli_BandMath",
         {"env", "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=" + std::to_string(cores()), "otbcli_BandMath", "-il", files().in(),
          "-out", otbOut("bandmath.tif"), "float", "-exp", "im1b1 * 2 + 1"},
         ""},
        {"gdal_calc.py", gdalCalc(), ""}};
    return tools;
}

const std::vector<NMToolCase>& meanTools()
{
    static const std::vector<NMToolCase> tools = {
        {"NumPy", {NM_PYTHON, numPyScript(), files().in(), files().file("numpy.tif")}, ""},
        {"otbcli_BandMathX",
         {"env", "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=" + std::to_string(cores()), "otbcli_BandMathX", "-il",
          files().in(), "-out", otbOut("bandmathx.tif"), "float", "-exp", "mean(im1b1N3x3)"},
         ""},
        {"r.neighbors",
         {"grass", grassMapset(), "--exec", "r.neighbors", "input=a", "output=mean", "method=average", "size=3",
          "--overwrite", "--quiet"},
         "grass -c XY " + nmpairs::quoted(files().file("grassdb/xy")) + " -e > /dev/null 2>&1 && grass " +
             nmpairs::quoted(grassMapset()) + " --exec r.in.gdal -o input=" + nmpairs::quoted(files().in()) +
             " output=a --quiet > /dev/null 2>&1 && grass " + nmpairs::quoted(grassMapset()) +
             " --exec g.region raster=a > /dev/null 2>&1"}};
    return tools;
}

/** The tools beside model case \a i: the formula's for the first three, the mean's for the rest. */
const std::vector<NMToolCase>& toolsOf(std::size_t i) { return i < 3 ? formulaTools() : meanTools(); }

std::string shellLine(const std::vector<std::string>& argv)
{
    std::string cmd;
    for (const std::string& a : argv)
    {
        cmd += (cmd.empty() ? "" : " ") + nmpairs::quoted(a);
    }
    return cmd + " > /dev/null 2>&1";
}

bool setUpTool(const NMToolCase& tool)
{
    static std::map<std::string, bool> done;
    const auto found = done.find(tool.name);
    if (found != done.end())
    {
        return found->second;
    }
    return done[tool.name] = tool.setUp.empty() || std::system(tool.setUp.c_str()) == 0;
}

void runModelCase(benchmark::State& state, std::size_t i)
{
    const NMModelCase& c = modelCases()[i];
    NMProcess* proc = nmbench::pluginProcess<NMProcess>(c.className);
    if (proc != nullptr)
    {
        c.configure(proc);
    }
    nmbench::runModel(state, files(), proc, QLatin1String(c.component), files().file("model.tif"), megapixels);
}

void runToolCase(benchmark::State& state, const NMToolCase& tool)
{
    if (!setUpTool(tool))
    {
        state.SkipWithError(tool.setUp.c_str());
        return;
    }
    nmbench::runTool(state, files(), shellLine(tool.argv), megapixels);
}

/** The in-process benchmarks: "<model>" per model case, "<model> | <tool>" per tool of part (a)
 *  and (b) once. */
void registerInProcess()
{
    for (std::size_t i = 0; i < modelCases().size(); ++i)
    {
        benchmark::RegisterBenchmark(modelCases()[i].name, [i](benchmark::State& s) { runModelCase(s, i); })
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1)
            ->Repetitions(runs);
    }
    for (const std::vector<NMToolCase>* tools : {&formulaTools(), &meanTools()})
    {
        for (const NMToolCase& tool : *tools)
        {
            benchmark::RegisterBenchmark(tool.name, [&tool](benchmark::State& s) { runToolCase(s, tool); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Iterations(1)
                ->Repetitions(runs);
        }
    }
}

/** Keeps every run's wall time by benchmark, beside the usual console lines. */
class NMRatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& reports) override
    {
        for (const Run& run : reports)
        {
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
            {
                mSeconds[run.run_name.function_name].push_back(run.GetAdjustedRealTime() / 1000.0);
            }
        }
        ConsoleReporter::ReportRuns(reports);
    }

    /** The median wall time of \a name in seconds, 0 when it did not run. */
    double median(const std::string& name) const
    {
        const auto found = mSeconds.find(name);
        return found == mSeconds.end() ? 0 : nmpairs::median(found->second);
    }

private:
    std::map<std::string, std::vector<double>> mSeconds;
};

void printInProcess(const NMRatioReporter& reporter)
{
    std::printf("\nin this process (the pipeline alone): median of %d runs, %u threads, %d x %d float32; ratio = ours "
                "/ tool\n",
                runs, cores(), size, size);
    for (std::size_t i = 0; i < modelCases().size(); ++i)
    {
        const double ours = reporter.median(modelCases()[i].name);
        if (ours <= 0)
        {
            continue;
        }
        std::printf("%-46s %7.2f s", modelCases()[i].name, ours);
        for (const NMToolCase& tool : toolsOf(i))
        {
            const double theirs = reporter.median(tool.name);
            std::printf("   %s %.2f s ratio %.2f", tool.name, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
        std::printf("\n");
    }
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    std::printf("peak resident memory of this process (the model runs): %.0f MiB\n", self.ru_maxrss / 1024.0);
}

/** Every model case as a whole engine run in pairs with each of its tools. */
void printWholeRuns()
{
    std::printf("\nwhole processes, start-up included: %d pairs (engine, tool) each; median seconds, median ratio "
                "(min-max) = engine / tool, peak memory engine / tool, mean load\n",
                runs);
    const std::string result = files().file("run.txt");
    for (std::size_t i = 0; i < modelCases().size(); ++i)
    {
        const NMModelCase& c = modelCases()[i];
        NMProcess* proc = nmbench::pluginProcess<NMProcess>(c.className);
        if (proc != nullptr)
        {
            c.configure(proc);
        }
        const std::string model = files().file("model.ovm");
        if (!nmbench::writeModel(files(), proc, QLatin1String(c.component), files().file("engine.tif"), model))
        {
            std::printf("%-44s plug-ins not found\n", c.name);
            continue;
        }
        const std::vector<std::string> engine = {NM_BENCH_BIN_DIR "/orvaneengine", "--model", model, "--workspace",
                                                 files().dir()};
        for (const NMToolCase& tool : toolsOf(i))
        {
            if (!setUpTool(tool))
            {
                std::printf("%-44s vs %-16s set-up failed\n", c.name, tool.name);
                continue;
            }
            nmpairs::print(c.name, tool.name, nmpairs::measure(NM_BENCH_LAUNCHER, result, engine, tool.argv, runs));
        }
    }
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    GDALAllRegister();
    if (!files().ok())
    {
        std::fprintf(stderr, "making the input failed\n");
        return 1;
    }
    registerInProcess();
    benchmark::Initialize(&argc, argv);
    NMRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printInProcess(reporter);
    printWholeRuns();
    return 0;
}
