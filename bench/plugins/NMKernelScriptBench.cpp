// The kernel script process MapKernelScript2, the band math process MapAlgebra and the
// JavaScript kernel JSMapKernelScript in model runs (image reader -> process -> image writer) on
// a 10000 x 10000 float32 GeoTIFF on all cores, beside the field's tools making the same file
// (LZW tiles of 368 x 368, the writer's defaults): (a) "a * 2 + 1" per pixel, beside gdal_calc.py
// and otbcli_BandMath; (b) a 3 x 3 window mean (the edge pixels repeated), beside a NumPy strip
// loop, otbcli_BandMathX's neighbourhood and GRASS's r.neighbors (its defaults: one thread, on the
// raster imported into a GRASS database once). Every case runs five times; the end of the run
// prints each row's median ratio to its references and the peak memory of the benchmark and of
// the tools.
#include <algorithm>
#include <fstream>
#include <map>
#include <thread>
#include <vector>

#include <sys/resource.h>

#include <benchmark/benchmark.h>

#include "NMJSKernelFilterWrapper.h"
#include "NMKernelScripts.h"
#include "NMPluginBenchSupport.h"
#include "NMRATBandMathImageFilterWrapper.h"
#include "NMScriptableKernelFilter2Wrapper.h"

namespace
{
constexpr int size = 10000;
constexpr double megapixels = size * 1e-6 * size;
constexpr int runs = 5;

const NMBenchFiles& files() { return nmbench::files<size>(); }

unsigned int cores() { return std::thread::hardware_concurrency(); }

/** The writer's default GeoTIFF as creation options of the tools. */
const std::vector<std::string> creationOptions = {"TILED=YES", "BLOCKXSIZE=368", "BLOCKYSIZE=368", "COMPRESS=LZW",
                                                  "NUM_THREADS=ALL_CPUS"};

std::string gdalOptions()
{
    std::string text;
    for (const std::string& option : creationOptions)
    {
        text += " --co " + option;
    }
    return text;
}

std::string otbOut(const char* name)
{
    std::string text = files().file(name) + "?";
    for (const std::string& option : creationOptions)
    {
        text += "&gdal:co:" + option;
    }
    return "'" + text + "'";
}

void runModel(benchmark::State& state, const QString& script, bool window)
{
    auto* kernel =
        nmbench::pluginProcess<NMScriptableKernelFilter2Wrapper>("NMScriptableKernelFilter2Wrapper");
    if (kernel != nullptr)
    {
        kernel->setKernelScript({script});
        kernel->setNodata({QStringLiteral("-9999")});
        kernel->setNumThreads(cores());
        if (window)
        {
            kernel->setRadius({{QStringLiteral("1"), QStringLiteral("1")}});
        }
    }
    nmbench::runModel(state, files(), kernel, QStringLiteral("MapKernelScript2"), files().file("model.tif"),
                      megapixels);
}

void runTool(benchmark::State& state, const std::string& cmd, const std::string& setUp = "")
{
    nmbench::runTool(state, files(), cmd, megapixels, setUp);
}

void BM_A_ModelPixelFormula(benchmark::State& state)
{
    runModel(state, QStringLiteral("out = a * 2 + 1;"), false);
}

void BM_A_ModelBandMath(benchmark::State& state)
{
    auto* calc = nmbench::pluginProcess<NMRATBandMathImageFilterWrapper>("NMRATBandMathImageFilterWrapper");
    if (calc != nullptr)
    {
        calc->setMapExpressions({QStringLiteral("a * 2 + 1")});
    }
    nmbench::runModel(state, files(), calc, QStringLiteral("MapAlgebra"), files().file("model_bandmath.tif"),
                      megapixels);
}

void runJavaScript(benchmark::State& state, const char* script, bool window)
{
    auto* js = nmbench::pluginProcess<NMJSKernelFilterWrapper>("NMJSKernelFilterWrapper");
    if (js != nullptr)
    {
        js->setKernelScript({QLatin1String(script)});
        js->setNodata({QStringLiteral("-9999")});
        js->setNumThreads(cores());
        if (window)
        {
            js->setRadius({{QStringLiteral("1"), QStringLiteral("1")}});
        }
    }
    nmbench::runModel(state, files(), js, QStringLiteral("JSMapKernelScript"), files().file("model_js.tif"),
                      megapixels);
}

void BM_A_ModelJavaScriptPixelFormula(benchmark::State& state)
{
    runJavaScript(state, "(function(info) { return a * 2 + 1; })", false);
}

void BM_A_GdalCalc(benchmark::State& state)
{
    runTool(state, "gdal_calc.py --quiet --overwrite --type Float32 -A '" + files().in() + "' --outfile '" +
                       files().file("calc.tif") + "'" + gdalOptions() + " --calc 'A * 2 + 1'");
}

void BM_A_OtbBandMath(benchmark::State& state)
{
    runTool(state, "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=" + std::to_string(cores()) + " otbcli_BandMath -il '" +
                       files().in() + "' -out " + otbOut("bandmath.tif") + " float -exp 'im1b1 * 2 + 1' > /dev/null");
}

void BM_B_ModelWindowMean(benchmark::State& state)
{
    runModel(state, QString::fromLatin1(kWindowMeanNineCalls), true);
}

void BM_B_ModelWindowMeanLoop(benchmark::State& state)
{
    runModel(state, QString::fromLatin1(kWindowMeanLoop), true);
}

void BM_B_ModelJavaScriptWindowMean(benchmark::State& state)
{
    runJavaScript(state,
                  "(function(info) { return (a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7] + a[8]) / 9; })",
                  true);
}

/** The 3 x 3 mean in strips of one tile row with a row above and below, the edge repeated. */
void BM_B_NumPyWindowMean(benchmark::State& state)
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
    py.close();
    runTool(state, std::string(NM_PYTHON) + " '" + script + "' '" + files().in() + "' '" + files().file("numpy.tif") + "'");
}

void BM_B_OtbBandMathX(benchmark::State& state)
{
    runTool(state, "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=" + std::to_string(cores()) + " otbcli_BandMathX -il '" +
                       files().in() + "' -out " + otbOut("bandmathx.tif") +
                       " float -exp 'mean(im1b1N3x3)' > /dev/null");
}

void BM_B_GrassNeighbors(benchmark::State& state)
{
    const std::string mapset = files().file("grassdb/xy/PERMANENT");
    runTool(state,
            "grass '" + mapset + "' --exec r.neighbors input=a output=mean method=average size=3 --overwrite --quiet "
            "> /dev/null 2>&1",
            "grass -c XY '" + files().file("grassdb/xy") + "' -e > /dev/null 2>&1 && grass '" + mapset +
                "' --exec r.in.gdal -o input='" + files().in() + "' output=a --quiet > /dev/null 2>&1 && grass '" +
                mapset + "' --exec g.region raster=a > /dev/null 2>&1");
}

#define NM_KERNEL_BENCHMARK(fn) \
    BENCHMARK(fn)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1)->Repetitions(runs)

NM_KERNEL_BENCHMARK(BM_A_ModelPixelFormula);
NM_KERNEL_BENCHMARK(BM_A_ModelBandMath);
NM_KERNEL_BENCHMARK(BM_A_ModelJavaScriptPixelFormula);
NM_KERNEL_BENCHMARK(BM_A_GdalCalc);
NM_KERNEL_BENCHMARK(BM_A_OtbBandMath);
NM_KERNEL_BENCHMARK(BM_B_ModelWindowMean);
NM_KERNEL_BENCHMARK(BM_B_ModelWindowMeanLoop);
NM_KERNEL_BENCHMARK(BM_B_ModelJavaScriptWindowMean);
NM_KERNEL_BENCHMARK(BM_B_NumPyWindowMean);
NM_KERNEL_BENCHMARK(BM_B_OtbBandMathX);
NM_KERNEL_BENCHMARK(BM_B_GrassNeighbors);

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
        if (found == mSeconds.end() || found->second.empty())
        {
            return 0;
        }
        std::vector<double> s = found->second;
        std::nth_element(s.begin(), s.begin() + static_cast<long>(s.size() / 2), s.end());
        return s[s.size() / 2];
    }

private:
    std::map<std::string, std::vector<double>> mSeconds;
};

/** One row of the summary: our case against its references. */
struct NMRatioRow
{
    const char* label;
    const char* ours;
    std::vector<const char*> references;
};

void printRatios(const NMRatioReporter& reporter)
{
    const NMRatioRow rows[] = {
        {"kernel script a*2+1 (MapKernelScript2)", "BM_A_ModelPixelFormula", {"BM_A_OtbBandMath", "BM_A_GdalCalc"}},
        {"band math a*2+1 (MapAlgebra)", "BM_A_ModelBandMath", {"BM_A_OtbBandMath", "BM_A_GdalCalc"}},
        {"JavaScript kernel a*2+1 (JSMapKernelScript)",
         "BM_A_ModelJavaScriptPixelFormula",
         {"BM_A_OtbBandMath", "BM_A_GdalCalc"}},
        {"kernel script 3x3 mean, loop over the window",
         "BM_B_ModelWindowMeanLoop",
         {"BM_B_NumPyWindowMean", "BM_B_OtbBandMathX", "BM_B_GrassNeighbors"}},
        {"kernel script 3x3 mean, nine kwinVal",
         "BM_B_ModelWindowMean",
         {"BM_B_NumPyWindowMean", "BM_B_OtbBandMathX", "BM_B_GrassNeighbors"}},
        {"JavaScript kernel 3x3 mean",
         "BM_B_ModelJavaScriptWindowMean",
         {"BM_B_NumPyWindowMean", "BM_B_OtbBandMathX", "BM_B_GrassNeighbors"}},
    };
    std::printf("\nmedian of %d runs, %u threads, %d x %d float32; ratio = ours / reference\n", runs, cores(), size,
                size);
    for (const NMRatioRow& row : rows)
    {
        const double ours = reporter.median(row.ours);
        std::printf("%-46s %7.2f s", row.label, ours);
        for (const char* reference : row.references)
        {
            const double theirs = reporter.median(reference);
            std::printf("   %s %.2f s ratio %.2f", reference + 5, theirs, theirs > 0 ? ours / theirs : 0.0);
        }
        std::printf("\n");
    }
    rusage self{};
    rusage children{};
    getrusage(RUSAGE_SELF, &self);
    getrusage(RUSAGE_CHILDREN, &children);
    std::printf("peak resident memory: benchmark (the model runs) %.0f MiB, largest tool %.0f MiB\n",
                self.ru_maxrss / 1024.0, children.ru_maxrss / 1024.0);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    NMRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printRatios(reporter);
    return 0;
}
