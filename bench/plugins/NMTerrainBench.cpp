// The terrain processes in model runs on synthetic elevation models made here (rolling hills on a
// tilted plain, float32 GeoTIFF, 10 m cells): slope, and slope and aspect as two TerrainAttributes
// steps of one model, on 10000 x 10000 cells beside gdaldem and GRASS r.slope.aspect; RAMFlowAcc
// (MFD and Dinf) on 5000 x 5000 cells beside GRASS r.watershed; CostDistanceBuffer with a cost
// image and 5 sources on 5000 x 5000 cells beside GRASS r.cost. GRASS works in a location made
// once (the import is not timed). Rates are megapixels of the input per second of wall time.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include <gdal_priv.h>
#include <ogr_spatialref.h>

#include "NMCostDistanceBufferImageWrapper.h"
#include "NMDEMSlopeAspectFilterWrapper.h"
#include "NMFlowAccumulationFilterWrapper.h"
#include "NMPluginBenchSupport.h"

namespace
{

/** The files of one grid size: "dem.tif", for the cost runs "src.tif" (5 sources) and
 *  "cost.tif", and a GRASS location holding them, in a temporary folder. */
class TerrainFiles
{
public:
    explicit TerrainFiles(int size) : mSize(size)
    {
        mbOk = write("dem.tif", GDT_Float32, [](int x, int y) {
            return 200 + 0.02 * x + 0.015 * y + 40 * std::sin(x / 150.0) * std::cos(y / 110.0) +
                   10 * std::sin((x + y) / 37.0);
        });
        mbOk = mbOk && write("src.tif", GDT_Byte, [size](int x, int y) {
            for (int k = 0; k < 5; ++k)
            {
                if (x == size / 6 * (k + 1) && y == size / 7 * (k + 1))
                {
                    return 1.0;
                }
            }
            return 0.0;
        });
        mbOk = mbOk && write("cost.tif", GDT_Byte, [](int x, int y) {
            return 1 + std::floor(4.5 + 4.5 * std::sin(x / 90.0) * std::cos(y / 60.0));
        });
        // r.cost takes the sources as non-null cells
        const std::string grass = "grass -c '" + file("dem.tif") + "' -e '" + file("grass") + "' > /dev/null 2>&1 && " +
                                  inGrass("r.in.gdal -o input='" + file("dem.tif") + "' output=dem") + " && " +
                                  inGrass("r.in.gdal -o input='" + file("cost.tif") + "' output=cost") + " && " +
                                  inGrass("r.in.gdal -o input='" + file("src.tif") + "' output=src0") + " && " +
                                  inGrass("r.mapcalc expression='src = if(src0 > 0, 1, null())'");
        mbGrass = mbOk && std::system(grass.c_str()) == 0;
    }

    std::string file(const char* name) const { return mDir.filePath(QLatin1String(name)).toStdString(); }
    /** The command line that runs \a module in the location, quietly. */
    std::string inGrass(const std::string& module) const
    {
        return "grass '" + file("grass") + "/PERMANENT' --exec " + module + " --o --q > /dev/null 2>&1";
    }
    bool ok() const { return mbOk; }
    bool grassOk() const { return mbGrass; }
    double megapixels() const { return mSize * 1e-6 * mSize; }

private:
    template <class TFunc>
    bool write(const char* name, GDALDataType type, TFunc value)
    {
        GDALDriver* drv = GetGDALDriverManager()->GetDriverByName("GTiff");
        std::unique_ptr<GDALDataset> ds(drv->Create(file(name).c_str(), mSize, mSize, 1, type, nullptr));
        if (!ds)
        {
            return false;
        }
        double gt[6] = {400000, 10, 0, 5600000 + 10.0 * mSize, 0, -10};
        ds->SetGeoTransform(gt);
        // GRASS makes its location from the file's reference system
        OGRSpatialReference srs;
        srs.importFromEPSG(32632);
        ds->SetSpatialRef(&srs);
        std::vector<float> row(static_cast<std::size_t>(mSize));
        for (int y = 0; y < mSize; ++y)
        {
            for (int x = 0; x < mSize; ++x)
            {
                row[static_cast<std::size_t>(x)] = static_cast<float>(value(x, y));
            }
            if (ds->GetRasterBand(1)->RasterIO(GF_Write, 0, y, mSize, 1, row.data(), mSize, 1, GDT_Float32, 0, 0) !=
                CE_None)
            {
                return false;
            }
        }
        return true;
    }

    QTemporaryDir mDir;
    int mSize;
    bool mbOk = false;
    bool mbGrass = false;
};

const TerrainFiles& big()
{
    static const TerrainFiles f(10000);
    return f;
}

const TerrainFiles& mid()
{
    static const TerrainFiles f(5000);
    return f;
}

/** One component of a benchmark model: its name, its process, its input component (none for a
 *  sink that reads files itself) and, for a process whose output is written, the file. */
struct Step
{
    QString name;
    NMProcess* proc;
    QString input;
    std::string out;
    // the writer in one piece, as it suits a process that computes the whole image at once
    bool onePiece = false;
};

/** Runs the model of the image reader "ImageReader1" (of "dem.tif", when the first step takes
 *  it) and \a steps once per iteration. */
void runModel(benchmark::State& state, const TerrainFiles& files, const std::vector<Step>& steps)
{
    if (!files.ok())
    {
        state.SkipWithError("making the input failed");
        return;
    }
    NMModelController ctrl;
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    NMSequentialIterComponent* root = nmbench::addRoot(ctrl);
    const auto add = [&](const QString& name, NMProcess* p, const QString& input) {
        nmbench::addComponent(ctrl, root, name, p, input.isEmpty() ? QStringList() : QStringList{input});
    };
    if (!steps.empty() && !steps.front().input.isEmpty())
    {
        auto* reader = new NMImageReader();
        reader->setFileNames({QString::fromStdString(files.file("dem.tif"))});
        add(QStringLiteral("ImageReader1"), reader, QString());
    }
    int n = 0;
    for (const Step& s : steps)
    {
        if (s.proc == nullptr)
        {
            state.SkipWithError("plug-ins not found");
            return;
        }
        add(s.name, s.proc, s.input);
        if (!s.out.empty())
        {
            auto* writer = nmbench::pluginProcess<NMStreamingImageFileWriterWrapper>("NMStreamingImageFileWriterWrapper");
            writer->setFileNames({QString::fromStdString(s.out)});
            writer->setPyramidResamplingType(QStringLiteral("NONE"));
            if (s.onePiece)
            {
                writer->setStreamingMethodType(QStringLiteral("NO_STREAMING"));
            }
            add(QStringLiteral("ImageWriter%1").arg(++n), writer, s.name);
        }
    }
    QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [&](const QString& msg) {
        if (msg.contains(QLatin1String("ERROR")))
        {
            state.SkipWithError(msg.toStdString().c_str());
        }
    });
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
    }
    nmbench::reportMegapixels(state, files.megapixels());
}

void runTool(benchmark::State& state, const TerrainFiles& files, const std::string& cmd, bool grass = false)
{
    if (!files.ok() || (grass && !files.grassOk()))
    {
        state.SkipWithError("making the input failed");
        return;
    }
    for (auto _ : state)
    {
        if (std::system(cmd.c_str()) != 0)
        {
            state.SkipWithError(cmd.c_str());
            break;
        }
    }
    nmbench::reportMegapixels(state, files.megapixels());
}

NMDEMSlopeAspectFilterWrapper* terrain(const char* unit)
{
    auto* t = nmbench::pluginProcess<NMDEMSlopeAspectFilterWrapper>("NMDEMSlopeAspectFilterWrapper");
    if (t != nullptr)
    {
        t->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
        t->setTerrainAlgorithmType(QStringLiteral("Horn"));
        t->setAttributeUnitType(QLatin1String(unit));
        t->setNodata({QStringLiteral("-9999")});
    }
    return t;
}

void BM_Slope_Model(benchmark::State& state)
{
    runModel(state, big(), {{QStringLiteral("TerrainAttributes1"), terrain("Degree"), QStringLiteral("ImageReader1"),
                             big().file("slope.tif")}});
}

void BM_Slope_Gdaldem(benchmark::State& state)
{
    runTool(state, big(), "gdaldem slope -q '" + big().file("dem.tif") + "' '" + big().file("gdal_slope.tif") + "'");
}

// the image writer compresses with LZW by default: gdaldem making the same output
void BM_Slope_GdaldemLZW(benchmark::State& state)
{
    runTool(state, big(),
            "gdaldem slope -q -co COMPRESS=LZW '" + big().file("dem.tif") + "' '" + big().file("gdal_slope.tif") + "'");
}

void BM_SlopeAspect_GdaldemLZW(benchmark::State& state)
{
    runTool(state, big(),
            "gdaldem slope -q -co COMPRESS=LZW '" + big().file("dem.tif") + "' '" + big().file("gdal_slope.tif") +
                "' && gdaldem aspect -q -co COMPRESS=LZW '" + big().file("dem.tif") + "' '" +
                big().file("gdal_aspect.tif") + "'");
}

void BM_SlopeAspect_Model(benchmark::State& state)
{
    runModel(state, big(),
             {{QStringLiteral("TerrainAttributes1"), terrain("Degree"), QStringLiteral("ImageReader1"),
               big().file("slope.tif")},
              {QStringLiteral("TerrainAttributes2"), terrain("Aspect"), QStringLiteral("ImageReader1"),
               big().file("aspect.tif")}});
}

void BM_SlopeAspect_Gdaldem(benchmark::State& state)
{
    runTool(state, big(),
            "gdaldem slope -q '" + big().file("dem.tif") + "' '" + big().file("gdal_slope.tif") +
                "' && gdaldem aspect -q '" + big().file("dem.tif") + "' '" + big().file("gdal_aspect.tif") + "'");
}

void BM_SlopeAspect_GrassSlopeAspect(benchmark::State& state)
{
    runTool(state, big(), big().inGrass("r.slope.aspect elevation=dem slope=slope aspect=aspect"), true);
}

void BM_Slope_GrassSlopeAspect(benchmark::State& state)
{
    runTool(state, big(), big().inGrass("r.slope.aspect elevation=dem slope=slope"), true);
}

void runFlowAcc(benchmark::State& state, const char* algorithm, bool onePiece)
{
    auto* acc = nmbench::pluginProcess<NMFlowAccumulationFilterWrapper>("NMFlowAccumulationFilterWrapper");
    if (acc != nullptr)
    {
        acc->setAlgorithmType(QLatin1String(algorithm));
    }
    runModel(state, mid(),
             {{QStringLiteral("RAMFlowAcc1"), acc, QStringLiteral("ImageReader1"), mid().file("acc.tif"), onePiece}});
}

// the writer's default streaming, and the writer in one piece
void BM_FlowAccMFD_Model(benchmark::State& state) { runFlowAcc(state, "MFD", false); }
void BM_FlowAccMFD_ModelOnePiece(benchmark::State& state) { runFlowAcc(state, "MFD", true); }
void BM_FlowAccDinf_ModelOnePiece(benchmark::State& state) { runFlowAcc(state, "Dinf", true); }

void BM_FlowAcc_GrassWatershed(benchmark::State& state)
{
    runTool(state, mid(), mid().inGrass("r.watershed elevation=dem accumulation=acc"), true);
}

void BM_CostDistance_Model(benchmark::State& state)
{
    auto* cost = nmbench::pluginProcess<NMCostDistanceBufferImageWrapper>("NMCostDistanceBufferImageWrapper");
    if (cost != nullptr)
    {
        cost->setInputNMComponentType(NMItkDataObjectWrapper::NM_UCHAR);
        cost->setInputImageFileName({QString::fromStdString(mid().file("src.tif"))});
        cost->setCostImageFileName({QString::fromStdString(mid().file("cost.tif"))});
        cost->setOutputImageFileName({QString::fromStdString(mid().file("costdist.tif"))});
        // like r.cost, which charges steps of 1 and 1.414 cells whatever the cell size
        cost->setUseImageSpacing(false);
    }
    runModel(state, mid(), {{QStringLiteral("CostDistanceBuffer1"), cost, QString(), std::string()}});
}

void BM_CostDistance_GrassCost(benchmark::State& state)
{
    runTool(state, mid(), mid().inGrass("r.cost input=cost output=costdist start_raster=src"), true);
}

BENCHMARK(BM_Slope_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Slope_Gdaldem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Slope_GdaldemLZW)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_Slope_GrassSlopeAspect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SlopeAspect_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SlopeAspect_Gdaldem)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SlopeAspect_GdaldemLZW)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_SlopeAspect_GrassSlopeAspect)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FlowAccMFD_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FlowAccMFD_ModelOnePiece)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FlowAccDinf_ModelOnePiece)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_FlowAcc_GrassWatershed)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CostDistance_Model)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(BM_CostDistance_GrassCost)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
} // namespace

NM_PLUGIN_BENCHMARK_MAIN()
