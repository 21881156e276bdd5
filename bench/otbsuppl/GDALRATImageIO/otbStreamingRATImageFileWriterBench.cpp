// Writing a 10000 x 10000 float32 image from a pipeline source through the streaming writer
// with a 64 MB budget, beside gdal_translate writing the same pixels with the same creation
// options (the GDAL image IO's GeoTIFF options). Each run happens in a child process, so that
// its peak resident memory is its own; the writer's time is also given relative to
// gdal_translate's in the same run.

#include <cstdlib>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <unistd.h>

#include "NMChildRun.h"
#include "gdal_alg.h"
#include "gdal_priv.h"
#include "itkImageRegionIteratorWithIndex.h"
#include "itkImageSource.h"
#include "otbImage.h"
#include "otbStreamingRATImageFileWriter.txx"

namespace
{

constexpr unsigned int kSize = 10000;
constexpr int kBudgetMB = 64;
// GDAL image IO's GeoTIFF options for one float band: 368 x 368 tiles (about 512 KiB), LZW
const std::vector<std::string> kCreationOptions = {"TILED=YES", "BLOCKXSIZE=368", "BLOCKYSIZE=368", "COMPRESS=LZW"};

typedef otb::Image<float, 2> ImageType;

float valueAt(long x, long y)
{
    // partly compressible, like a classified or smooth raster
    return static_cast<float>((x * 7 + y * 13) % 1021);
}

/** Computes valueAt over the requested region, in ITK's threads. */
class NMPatternSource : public itk::ImageSource<ImageType>
{
public:
    typedef NMPatternSource Self;
    typedef itk::SmartPointer<Self> Pointer;
    itkNewMacro(Self);
    itkTypeMacro(NMPatternSource, itk::ImageSource);

protected:
    NMPatternSource() = default;

    void GenerateOutputInformation() override
    {
        ImageType::RegionType region;
        region.SetSize(0, kSize);
        region.SetSize(1, kSize);
        this->GetOutput()->SetLargestPossibleRegion(region);
    }

    void ThreadedGenerateData(const ImageType::RegionType& region, itk::ThreadIdType) override
    {
        for (itk::ImageRegionIteratorWithIndex<ImageType> it(this->GetOutput(), region); !it.IsAtEnd(); ++it)
        {
            it.Set(valueAt(it.GetIndex()[0], it.GetIndex()[1]));
        }
    }
};

// named once, in the parent: children have other process ids
const std::string kBenchDir = std::string(std::getenv("TMPDIR") != nullptr ? std::getenv("TMPDIR") : "/tmp") +
                              "/orvane_writer_bench_" + std::to_string(getpid());

const std::string& benchDir()
{
    return kBenchDir;
}

/** Removes the 400 MB files when the program ends. */
struct BenchDirRemover
{
    ~BenchDirRemover() { std::system(("rm -rf '" + benchDir() + "'").c_str()); }
} benchDirRemover;

std::string sourceFile()
{
    return benchDir() + "/src.tif";
}

/** gdal_translate's input: the same pixels, uncompressed; made in a child process, so that the
 *  parent's memory stays small. */
void makeSourceFile()
{
    const std::string name = sourceFile();
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
    GDALDataset* ds = drv->Create(name.c_str(), kSize, kSize, 1, GDT_Float32, nullptr);
    std::vector<float> rows(static_cast<std::size_t>(kSize) * 500);
    for (unsigned int y0 = 0; y0 < kSize; y0 += 500)
    {
        for (unsigned int y = 0; y < 500; ++y)
        {
            for (unsigned int x = 0; x < kSize; ++x)
            {
                rows[static_cast<std::size_t>(y) * kSize + x] = valueAt(x, y0 + y);
            }
        }
        if (ds->GetRasterBand(1)->RasterIO(GF_Write, 0, y0, kSize, 500, rows.data(), kSize, 500, GDT_Float32, 0, 0) !=
            CE_None)
        {
            _exit(1);
        }
    }
    GDALClose(GDALDataset::ToHandle(ds));
}

void writeWithGdalTranslate(const std::string& out)
{
    std::vector<std::string> args = {"gdal_translate", "-q"};
    for (const std::string& o : kCreationOptions)
    {
        args.push_back("-co");
        args.push_back(o);
    }
    args.push_back(sourceFile());
    args.push_back(out);
    std::vector<char*> argv;
    for (std::string& a : args)
    {
        argv.push_back(&a[0]);
    }
    argv.push_back(nullptr);
    execvp("gdal_translate", argv.data());
    _exit(127);
}

void writeWithStreamingWriter(const std::string& out)
{
    NMPatternSource::Pointer source = NMPatternSource::New();
    otb::StreamingRATImageFileWriter<ImageType>::Pointer writer = otb::StreamingRATImageFileWriter<ImageType>::New();
    writer->SetInput(source->GetOutput());
    writer->SetFileNames({out});
    writer->SetStreamingSize(kBudgetMB);
    writer->SetResamplingType("NONE");
    try
    {
        writer->Update();
    }
    catch (const itk::ExceptionObject&)
    {
        _exit(1);
    }
}

int checksum(const std::string& file)
{
    GDALDataset* ds = GDALDataset::Open(file.c_str(), GDAL_OF_RASTER);
    if (ds == nullptr)
    {
        return -1;
    }
    const int sum = GDALChecksumImage(ds->GetRasterBand(1), 0, 0, kSize, kSize);
    GDALClose(GDALDataset::ToHandle(ds));
    return sum;
}

void BM_StreamingWriterBesideGdalTranslate(benchmark::State& state)
{
    GDALAllRegister();
    std::system(("mkdir -p '" + benchDir() + "'").c_str());
    if (!runInChild(makeSourceFile).ok)
    {
        state.SkipWithError("could not make the source file");
        return;
    }
    const std::string gdalOut = benchDir() + "/gdal_translate.tif";
    const std::string writerOut = benchDir() + "/writer.tif";
    struct rusage self;
    getrusage(RUSAGE_SELF, &self);
    NMChildRun gdal;
    NMChildRun writer;
    for (auto _ : state)
    {
        std::remove(gdalOut.c_str());
        std::remove(writerOut.c_str());
        gdal = runInChild([&] { writeWithGdalTranslate(gdalOut); });
        writer = runInChild([&] { writeWithStreamingWriter(writerOut); });
        if (!gdal.ok || !writer.ok)
        {
            state.SkipWithError("a run failed");
            return;
        }
        state.SetIterationTime(writer.seconds);
    }
    if (checksum(gdalOut) != checksum(writerOut))
    {
        state.SkipWithError("the two files hold different pixels");
        return;
    }
    const double megabytes = static_cast<double>(kSize) * kSize * sizeof(float) / (1024.0 * 1024.0);
    state.counters["writer_MBps"] = megabytes / writer.seconds;
    state.counters["gdal_translate_MBps"] = megabytes / gdal.seconds;
    state.counters["time_ratio_writer_to_gdal"] = writer.seconds / gdal.seconds;
    state.counters["writer_peak_RSS_MB"] = writer.peakMiB;
    state.counters["gdal_translate_peak_RSS_MB"] = gdal.peakMiB;
    state.counters["image_MB"] = megabytes;
    // a forked child starts with the parent's resident pages, which its peak includes
    state.counters["parent_RSS_MB_at_fork"] = self.ru_maxrss / 1024.0;
}

BENCHMARK(BM_StreamingWriterBesideGdalTranslate)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

} // namespace
