// The kernel script process MapKernelScript2 in model runs (image reader -> kernel script ->
// image writer) on a 10000 x 10000 float32 GeoTIFF with 8 threads (the window mean also on all
// cores): (a) "a * 2 + 1" per pixel and (b) a 3 x 3 window mean, beside the field's tools doing
// the same: gdal_calc.py and otbcli_BandMath for (a), otbcli_BandMathX's neighbourhood and
// GRASS's r.neighbors (its defaults: one thread, on the raster imported into a GRASS database
// once) for (b).
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include <gdal.h>

#include "NMBenchFiles.h"
#include "NMBenchTools.h"
#include "NMImageReader.h"
#include "NMModelController.h"
#include "NMProcessFactory.h"
#include "NMScriptableKernelFilter2Wrapper.h"
#include "NMSequentialIterComponent.h"
#include "NMStreamingImageFileWriterWrapper.h"

namespace
{
constexpr int size = 10000;
constexpr double megapixels = size * 1e-6 * size;

const NMBenchFiles& files()
{
    static const NMBenchFiles f(size);
    return f;
}

void runModel(benchmark::State& state, const QString& script, bool window, unsigned int threads = 8)
{
    if (!files().ok())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    NMProcessFactory& factory = NMProcessFactory::instance();
    factory.setOrvanePath(QStringLiteral(NM_BENCH_BIN_DIR));
    NMModelController ctrl;
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    ctrl.updateSettings(QStringLiteral("Workspace"), QString::fromStdString(files().file("")));
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    ctrl.addComponent(root);

    const auto add = [&](const QString& name, NMProcess* proc, const QStringList& inputs) {
        auto* comp = new NMSequentialIterComponent();
        comp->setObjectName(name);
        comp->setProcess(proc);
        if (!inputs.isEmpty())
        {
            comp->setInputs({inputs});
        }
        ctrl.addComponent(comp, root);
        return comp;
    };
    auto* reader = new NMImageReader();
    reader->setFileNames({QString::fromStdString(files().in())});
    add(QStringLiteral("ImageReader1"), reader, {})->setUserID(QStringLiteral("a"));

    auto* kernel = qobject_cast<NMScriptableKernelFilter2Wrapper*>(
        factory.createProcess(QStringLiteral("NMScriptableKernelFilter2Wrapper")));
    auto* writer = qobject_cast<NMStreamingImageFileWriterWrapper*>(
        factory.createProcess(QStringLiteral("NMStreamingImageFileWriterWrapper")));
    if (kernel == nullptr || writer == nullptr)
    {
        state.SkipWithError("plug-ins not found");
        return;
    }
    kernel->setKernelScript({script});
    kernel->setNodata({QStringLiteral("-9999")});
    kernel->setNumThreads(threads);
    if (window)
    {
        kernel->setRadius({{QStringLiteral("1"), QStringLiteral("1")}});
    }
    add(QStringLiteral("MapKernelScript2"), kernel, {QStringLiteral("ImageReader1")});
    writer->setFileNames({QString::fromStdString(files().file("model.tif"))});
    writer->setPyramidResamplingType(QStringLiteral("NONE"));
    add(QStringLiteral("ImageWriter1"), writer, {QStringLiteral("MapKernelScript2")});

    QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [&](const QString& msg) {
        if (msg.contains(QLatin1String("ERROR")))
        {
            state.SkipWithError(msg.toStdString().c_str());
        }
    });
    std::ostringstream runLines;
    std::streambuf* out = std::cout.rdbuf(runLines.rdbuf());
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
    }
    std::cout.rdbuf(out);
    reportMegapixels(state, megapixels);
}

void BM_A_ModelPixelFormula(benchmark::State& state)
{
    runModel(state, QStringLiteral("out = a * 2 + 1;"), false);
}

void BM_A_GdalCalc(benchmark::State& state)
{
    runTool(state, files().ok(), megapixels,
            "gdal_calc.py --quiet --overwrite --type Float32 -A '" + files().in() + "' --outfile '" +
                files().file("calc.tif") + "' --calc 'A * 2 + 1'");
}

void BM_A_OtbBandMath(benchmark::State& state)
{
    runTool(state, files().ok(), megapixels,
            "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8 otbcli_BandMath -il '" + files().in() + "' -out '" +
                files().file("bandmath.tif") + "' float -exp 'im1b1 * 2 + 1' > /dev/null");
}

const QString windowMeanScript =
    QStringLiteral("out = (kwinVal(a, 0, thid, addr) + kwinVal(a, 1, thid, addr) + kwinVal(a, 2, thid, addr) + "
                   "kwinVal(a, 3, thid, addr) + kwinVal(a, 4, thid, addr) + kwinVal(a, 5, thid, addr) + "
                   "kwinVal(a, 6, thid, addr) + kwinVal(a, 7, thid, addr) + kwinVal(a, 8, thid, addr)) / 9;");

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
    runModel(state,
             QStringLiteral("s = 0; for (i = 0; i < numPix; i = i + 1) { s = s + kwinVal(a, i, thid, addr); } "
                            "out = s / numPix;"),
             true);
}

void BM_B_OtbBandMathX(benchmark::State& state)
{
    runTool(state, files().ok(), megapixels,
            "ITK_GLOBAL_DEFAULT_NUMBER_OF_THREADS=8 otbcli_BandMathX -il '" + files().in() + "' -out '" +
                files().file("bandmathx.tif") + "' float -exp 'mean(im1b1N3x3)' > /dev/null");
}

void BM_B_GrassNeighbors(benchmark::State& state)
{
    const std::string mapset = files().file("grassdb/xy/PERMANENT");
    runTool(state, files().ok(), megapixels,
            "grass '" + mapset + "' --exec r.neighbors input=a output=mean method=average size=3 --overwrite --quiet "
            "> /dev/null 2>&1",
            "grass -c XY '" + files().file("grassdb/xy") + "' -e > /dev/null 2>&1 && grass '" + mapset +
                "' --exec r.in.gdal -o input='" + files().in() + "' output=a --quiet > /dev/null 2>&1 && grass '" +
                mapset + "' --exec g.region raster=a > /dev/null 2>&1");
}

BENCHMARK(BM_A_ModelPixelFormula)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_A_GdalCalc)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_A_OtbBandMath)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(BM_B_ModelWindowMean)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelWindowMeanAllCores)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_ModelWindowMeanLoop)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_OtbBandMathX)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_B_GrassNeighbors)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // the program registers the drivers, as the engine does
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
