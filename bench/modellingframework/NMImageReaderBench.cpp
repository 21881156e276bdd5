// The image reader process: a 10000 x 10000 float32 GeoTIFF read through a model (reader into
// a data buffer that holds the image, counted afterwards) beside gdal_translate to GDAL's
// in-memory driver; and the peak memory of statistics and histogram of a 20000 x 20000
// float32 image, which the reader streams within its budget.
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QTemporaryDir>

#include "NMDataComponent.h"
#include "NMImageReader.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "cpl_conv.h"
#include "gdal.h"
#include "otbImage.h"

namespace
{

/** A temporary folder holding one float32 GeoTIFF of \a size x \a size, made once by GDAL's
 *  own tool, so that its buffers do not stay in this process's memory figures. */
class NMBenchImage
{
public:
    explicit NMBenchImage(int size) : mFile(mDir.filePath(QStringLiteral("bench.tif")).toStdString())
    {
        const std::string n = std::to_string(size);
        const std::string cmd = "gdal_create -q -of GTiff -co BIGTIFF=YES -ot Float32 -bands 1 -burn 7 -outsize " + n +
                                " " + n + " '" + mFile + "' && cat '" + mFile + "' > /dev/null";
        mbOk = std::system(cmd.c_str()) == 0;
    }

    const std::string& file() const { return mFile; }
    bool ok() const { return mbOk; }

private:
    QTemporaryDir mDir;
    std::string mFile;
    bool mbOk = false;
};

/** A memory figure of /proc/self/status in MB: "VmHWM" the peak resident memory since the
 *  last resetPeakMemory, "VmRSS" the resident memory now. */
double statusMB(const std::string& key)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
    {
        if (line.rfind(key + ":", 0) == 0)
        {
            return std::stod(line.substr(key.size() + 1)) / 1024.0;
        }
    }
    return -1;
}

void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void BM_ModelReadsImage(benchmark::State& state)
{
    static const NMBenchImage image(10000);
    if (!image.ok())
    {
        state.SkipWithError("gdal_create failed");
        return;
    }
    NMModelController ctrl;
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    ctrl.addComponent(root);
    auto* readerComp = new NMSequentialIterComponent();
    readerComp->setObjectName(QStringLiteral("ImageReader1"));
    auto* reader = new NMImageReader();
    reader->setFileNames({QString::fromStdString(image.file())});
    readerComp->setProcess(reader);
    ctrl.addComponent(readerComp, root);
    auto* buffer = new NMDataComponent();
    buffer->setObjectName(QStringLiteral("DataBuffer1"));
    buffer->setInputs({{QStringLiteral("ImageReader1")}});
    ctrl.addComponent(buffer, root);

    std::ostringstream runLines;
    std::streambuf* out = std::cout.rdbuf(runLines.rdbuf());
    double pixels = 0;
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
        QSharedPointer<NMItkDataObjectWrapper> img = buffer->getOutput(0);
        auto* data = img.isNull() ? nullptr : dynamic_cast<otb::Image<float, 2>*>(img->getDataObject());
        if (data == nullptr)
        {
            state.SkipWithError("the model delivered no float image");
            break;
        }
        pixels = static_cast<double>(data->GetBufferedRegion().GetNumberOfPixels());
    }
    std::cout.rdbuf(out);
    state.counters["pixels"] = pixels;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10000LL * 10000LL * 4);
}

void BM_GdalTranslateToMEM(benchmark::State& state)
{
    static const NMBenchImage image(10000);
    const std::string cmd = "gdal_translate -q -of MEM '" + image.file() + "' /dev/null";
    for (auto _ : state)
    {
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError("gdal_translate failed");
            break;
        }
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * 10000LL * 10000LL * 4);
}

void BM_StreamedStatistics(benchmark::State& state)
{
    static const NMBenchImage image(20000);
    if (!image.ok())
    {
        state.SkipWithError("gdal_create failed");
        return;
    }
    // GDAL's block cache is memory too; keep it small so the reader's own use shows
    CPLSetConfigOption("GDAL_CACHEMAX", "64");
    NMImageReader reader;
    reader.setFileName(QString::fromStdString(image.file()));
    reader.instantiateObject();
    const bool histogram = state.range(0) != 0;

    double before = 0;
    double peak = 0;
    double count = 0;
    for (auto _ : state)
    {
        before = statusMB("VmRSS");
        resetPeakMemory();
        if (histogram)
        {
            std::vector<double> bins;
            std::vector<int> freqs;
            reader.getImageHistogram(bins, freqs, 64, 0, 64, nullptr, nullptr);
            count = 0;
            for (int f : freqs)
            {
                count += f;
            }
        }
        else
        {
            count = reader.getImageStatistics(nullptr, nullptr).at(5);
        }
        peak = statusMB("VmHWM");
    }
    state.counters["pixels"] = count;
    state.counters["peak_MB_above_start"] = peak - before;
    state.counters["budget_MB"] = 512;
}

BENCHMARK(BM_StreamedStatistics)->ArgName("histogram")->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_ModelReadsImage)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GdalTranslateToMEM)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // components belong to the thread of an application object
    QCoreApplication app(argc, argv);
    // as the programs do before reading images
    GDALAllRegister();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
