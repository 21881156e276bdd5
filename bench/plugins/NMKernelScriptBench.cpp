// The kernel script process MapKernelScript2, the band math process MapAlgebra and the
// JavaScript kernel JSMapKernelScript in model runs (image reader -> process -> image writer) on
// a 10000 x 10000 float32 GeoTIFF with 8 threads (the window means also on all cores): (a)
// "a * 2 + 1" per pixel and (b) a 3 x 3 window mean, beside the field's tools doing the same:
// gdal_calc.py and otbcli_BandMath for (a), otbcli_BandMathX's neighbourhood and GRASS's
// r.neighbors (its defaults: one thread, on the raster imported into a GRASS database once) for
// (b).
#include <thread>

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

const NMBenchFiles& files() { return nmbench::files<size>(); }

void runModel(benchmark::State& state, const QString& script, bool window, unsigned int threads = 8)
{
    auto* kernel =
        nmbench::pluginProcess<NMScriptableKernelFilter2Wrapper>("NMScriptableKernelFilter2Wrapper");
    if (kernel != nullptr)
    {
        kernel->setKernelScript({script});
        kernel->setNodata({QStringLiteral("-9999")});
        kernel->setNumThreads(threads);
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

void runJavaScript(benchmark::State& state, const char* script, bool window, unsigned int threads = 8)
{
    auto* js = nmbench::pluginProcess<NMJSKernelFilterWrapper>("NMJSKernelFilterWrapper");
    if (js != nullptr)
    {
        js->setKernelScript({QLatin1String(script)});
        js->setNodata({QStringLiteral("-9999")});
        js->setNumThreads(threads);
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
                       files().file("calc.tif") + "' --calc 'A * 2 + 1'");
}

void BM_A_OtbBandMath(benchmark::State& state)
{
    runTool(state, "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8 otbcli_BandMath -il '" + files().in() + "' -out '" +
                       files().file("bandmath.tif") + "' float -exp 'im1b1 * 2 + 1' > /dev/null");
}

const QString windowMeanScript = QString::fromLatin1(kWindowMeanNineCalls);

void BM_B_ModelWindowMean(benchmark::State& state)
{
    runModel(state, windowMeanScript, true);
}

void BM_B_ModelWindowMeanAllCores(benchmark::State& state)
{
    runModel(state, windowMeanScript, true, std::thread::hardware_concurrency());
}

void BM_B_ModelWindowMeanLoop(benchmark::State& state)
{
    runModel(state, QString::fromLatin1(kWindowMeanLoop), true);
}

void BM_B_ModelJavaScriptWindowMeanAllCores(benchmark::State& state)
{
    runJavaScript(state,
                  "(function(info) { return (a[0] + a[1] + a[2] + a[3] + a[4] + a[5] + a[6] + a[7] + a[8]) / 9; })",
                  true, std::thread::hardware_concurrency());
}

void BM_B_OtbBandMathX(benchmark::State& state)
{
    runTool(state, "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8 otbcli_BandMathX -il '" + files().in() + "' -out '" +
                       files().file("bandmathx.tif") + "' float -exp 'mean(im1b1N3x3)' > /dev/null");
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

BENCHMARK(BM_A_ModelPixelFormula)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_A_ModelBandMath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_A_ModelJavaScriptPixelFormula)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_A_GdalCalc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_A_OtbBandMath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_B_ModelWindowMean)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelWindowMeanAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelJavaScriptWindowMeanAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelWindowMeanLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_OtbBandMathX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_GrassNeighbors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

NM_PLUGIN_BENCHMARK_MAIN()
