// The resample process ResampleImage in model runs (image reader -> ResampleImage -> image
// writer): a 10000 x 10000 float32 GeoTIFF of 1 m cells to 5000 x 5000 cells of 2 m, nearest
// neighbour and linear, beside gdalwarp on all cores and gdal_translate -outsize making the same
// grid, each both in its own default file (plain stripes) and in the writer's (LZW tiles of 368 x
// 368, compressed on all cores). Rates are output megapixels per second; the model runs give their
// time against the tools' ("time/<tool>").
#include <string>

#include <benchmark/benchmark.h>

#include "NMPluginBenchSupport.h"
#include "NMResampleImageFilterWrapper.h"

namespace
{
constexpr int size = 10000;
constexpr int outSize = size / 2;
constexpr double megapixels = outSize * 1e-6 * outSize;

const NMBenchFiles& files() { return nmbench::files<size>(); }

// the file the image writer makes by default
const std::string lzwTiles =
    " -co TILED=YES -co BLOCKXSIZE=368 -co BLOCKYSIZE=368 -co COMPRESS=LZW -co NUM_THREADS=ALL_CPUS";
const std::string lzwTilesName = ", LZW tiles";

/** The model's run with \a method, reported against the tools' runs with \a toolMethod. */
void runModel(benchmark::State& state, const char* method, const std::string& toolMethod)
{
    auto* resample = nmbench::pluginProcess<NMResampleImageFilterWrapper>("NMResampleImageFilterWrapper");
    if (resample != nullptr)
    {
        resample->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setOutputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        resample->setInterpolationMethod({QLatin1String(method)});
        resample->setDefaultPixelValue({QStringLiteral("0")});
        resample->setOutputSpacing({{QStringLiteral("2"), QStringLiteral("2")}});
        // the centre of the first 2 m cell, in the reader's north-up geometry
        resample->setOutputOrigin({{QStringLiteral("1"), QString::number(size - 1)}});
        resample->setSize({{QString::number(outSize), QString::number(outSize)}});
    }
    nmbench::runModel(state, files(), resample, QStringLiteral("ResampleImage"), files().file("model.tif"),
                      megapixels,
                      {"gdalwarp " + toolMethod, "gdal_translate " + toolMethod,
                       "gdalwarp " + toolMethod + lzwTilesName, "gdal_translate " + toolMethod + lzwTilesName});
}

void runTool(benchmark::State& state, const std::string& cmd, const std::string& name)
{
    nmbench::runTool(state, files(), cmd + " > /dev/null", megapixels, "", name);
}

std::string gdalwarp(const char* method, const std::string& options = "")
{
    return "gdalwarp -q -overwrite -multi -wo NUM_THREADS=ALL_CPUS" + options + " -r " + std::string(method) + " -ts " +
           std::to_string(outSize) + " " + std::to_string(outSize) + " '" + files().in() + "' '" +
           files().file("warp.tif") + "'";
}

std::string gdalTranslate(const char* method, const std::string& options = "")
{
    return "gdal_translate -q" + options + " -r " + std::string(method) + " -outsize " + std::to_string(outSize) + " " +
           std::to_string(outSize) + " '" + files().in() + "' '" + files().file("translate.tif") + "'";
}

// the tools run first, so that each model run reports its time against theirs
void BM_Near_Gdalwarp(benchmark::State& state) { runTool(state, gdalwarp("near"), "gdalwarp near"); }
void BM_Near_GdalTranslate(benchmark::State& state)
{
    runTool(state, gdalTranslate("nearest"), "gdal_translate near");
}
void BM_Near_GdalwarpLzwTiles(benchmark::State& state)
{
    runTool(state, gdalwarp("near", lzwTiles), "gdalwarp near" + lzwTilesName);
}
void BM_Near_GdalTranslateLzwTiles(benchmark::State& state)
{
    runTool(state, gdalTranslate("nearest", lzwTiles), "gdal_translate near" + lzwTilesName);
}
void BM_Near_Model(benchmark::State& state) { runModel(state, "NearestNeighbour", "near"); }
void BM_Linear_Gdalwarp(benchmark::State& state) { runTool(state, gdalwarp("bilinear"), "gdalwarp linear"); }
void BM_Linear_GdalTranslate(benchmark::State& state)
{
    runTool(state, gdalTranslate("bilinear"), "gdal_translate linear");
}
void BM_Linear_GdalwarpLzwTiles(benchmark::State& state)
{
    runTool(state, gdalwarp("bilinear", lzwTiles), "gdalwarp linear" + lzwTilesName);
}
void BM_Linear_GdalTranslateLzwTiles(benchmark::State& state)
{
    runTool(state, gdalTranslate("bilinear", lzwTiles), "gdal_translate linear" + lzwTilesName);
}
void BM_Linear_Model(benchmark::State& state) { runModel(state, "Linear", "linear"); }

BENCHMARK(BM_Near_Gdalwarp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Near_GdalTranslate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Near_GdalwarpLzwTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Near_GdalTranslateLzwTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Near_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Linear_Gdalwarp)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Linear_GdalTranslate)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Linear_GdalwarpLzwTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Linear_GdalTranslateLzwTiles)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_Linear_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
} // namespace

NM_PLUGIN_BENCHMARK_MAIN()
