// Copying a 10000 x 10000 float32 GeoTIFF region by region through the GDAL image IO, as the
// streaming writer does, beside gdal_translate copying the same file with the same creation
// options. Each IO run reports its time relative to gdal_translate's run of the same source.

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <unistd.h>

#include "gdal_priv.h"
#include "otbGDALRATImageIO.h"

namespace
{

constexpr int kSize = 10000;
// a piece of 40 MB, about what the writer's default budget gives a float image
constexpr int kStripRows = 1024;
constexpr int kTileSide = 3200;

enum SourceLayout
{
    STRIPED = 0,
    TILED = 1
};

std::string benchDir()
{
    const char* tmp = std::getenv("TMPDIR");
    return std::string(tmp != nullptr ? tmp : "/tmp") + "/orvane_gdalio_bench_" + std::to_string(getpid());
}

/** Removes the 400 MB files when the program ends. */
struct BenchDirRemover
{
    ~BenchDirRemover() { std::system(("rm -rf '" + benchDir() + "'").c_str()); }
} benchDirRemover;

std::string sourceName(int layout)
{
    return benchDir() + (layout == TILED ? "/src_tiled.tif" : "/src_striped.tif");
}

/** Makes the source file once per layout: uncompressed, with values that LZW compresses partly. */
void ensureSource(int layout)
{
    static std::map<int, bool> made;
    if (made[layout])
    {
        return;
    }
    GDALAllRegister();
    std::system(("mkdir -p '" + benchDir() + "'").c_str());
    const char* tiled[] = {"TILED=YES", "BLOCKXSIZE=256", "BLOCKYSIZE=256", nullptr};
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = drv->Create(sourceName(layout).c_str(), kSize, kSize, 1, GDT_Float32,
                                  layout == TILED ? const_cast<char**>(tiled) : nullptr);
    std::vector<float> row(kSize);
    for (int y = 0; y < kSize; ++y)
    {
        for (int x = 0; x < kSize; ++x)
        {
            row[x] = static_cast<float>(((x / 7) ^ (y / 5)) & 0xff) + 0.25f * static_cast<float>(x % 4);
        }
        if (ds->GetRasterBand(1)->RasterIO(GF_Write, 0, y, kSize, 1, row.data(), kSize, 1, GDT_Float32, 0, 0) !=
            CE_None)
        {
            std::abort();
        }
    }
    GDALClose(ds);
    made[layout] = true;
}

std::map<int, double>& translateSeconds()
{
    static std::map<int, double> seconds;
    return seconds;
}

void BM_GdalTranslate(benchmark::State& state)
{
    const int layout = static_cast<int>(state.range(0));
    ensureSource(layout);
    // the creation options the IO uses for a 4-byte single-band image
    const std::string cmd = "gdal_translate -q -co TILED=YES -co BLOCKXSIZE=368 -co BLOCKYSIZE=368 -co COMPRESS=LZW '" +
                            sourceName(layout) + "' '" + benchDir() + "/translated.tif'";
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError("gdal_translate failed");
            return;
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    translateSeconds()[layout] = seconds / state.iterations();
}

void BM_GDALRATImageIOCopy(benchmark::State& state)
{
    const int layout = static_cast<int>(state.range(0));
    ensureSource(layout);
    const std::string target = benchDir() + "/io_copy.tif";
    std::vector<float> buffer;
    double seconds = 0;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        otb::GDALRATImageIO::Pointer in = otb::GDALRATImageIO::New();
        in->SetFileName(sourceName(layout));
        in->ReadImageInformation();

        otb::GDALRATImageIO::Pointer out = otb::GDALRATImageIO::New();
        out->CanWriteFile(target.c_str());
        out->CanStreamWrite();
        out->SetNumberOfDimensions(2);
        out->SetDimensions(0, kSize);
        out->SetDimensions(1, kSize);
        out->SetSpacing(0, in->GetSpacing(0));
        out->SetSpacing(1, in->GetSpacing(1));
        out->SetOrigin(0, in->GetOrigin(0));
        out->SetOrigin(1, in->GetOrigin(1));
        out->SetNumberOfComponents(1);
        out->SetComponentType(otb::ImageIOBase::FLOAT);

        // strips over a striped source, square pieces over a tiled one, as the writer streams
        const int w = layout == TILED ? kTileSide : kSize;
        const int h = layout == TILED ? kTileSide : kStripRows;
        for (int y = 0; y < kSize; y += h)
        {
            for (int x = 0; x < kSize; x += w)
            {
                itk::ImageIORegion r(2);
                r.SetIndex(0, x);
                r.SetIndex(1, y);
                r.SetSize(0, std::min(w, kSize - x));
                r.SetSize(1, std::min(h, kSize - y));
                buffer.resize(r.GetNumberOfPixels());
                in->SetIORegion(r);
                in->Read(buffer.data());
                out->SetIORegion(r);
                out->Write(buffer.data());
            }
        }
        out->CloseDataset();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    state.counters["MB/s"] = benchmark::Counter(4.0 * kSize * kSize / 1e6 * state.iterations(),
                                                benchmark::Counter::kIsRate);
    const auto ref = translateSeconds().find(layout);
    if (ref != translateSeconds().end() && ref->second > 0)
    {
        state.counters["ratio_to_gdal_translate"] = seconds / state.iterations() / ref->second;
    }
}

} // namespace

// gdal_translate first: the IO runs compare with its time for the same source
BENCHMARK(BM_GdalTranslate)->Arg(STRIPED)->Arg(TILED)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
BENCHMARK(BM_GDALRATImageIOCopy)->Arg(STRIPED)->Arg(TILED)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);
