// Image layer: building overviews beside gdaladdo, and the time to the first frame of a large
// raster beside gdal_translate making an image of the same screen size. A small program under
// xvfb-run -a (the map draws with OpenGL):
//   xvfb-run -a -s "-screen 0 1400x1100x24" build/bench/imagelayer_bench [side]
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <QApplication>

#include "cpl_conv.h"
#include "gdal_priv.h"
#include "vtkCamera.h"
#include "vtkImageData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSmartPointer.h"

#include "NMBenchFiles.h"
#include "NMImageLayer.h"
#include "NMImageReader.h"

namespace
{
using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

/*! Seconds that a shell command takes; negative when it fails. */
double timed(const std::string& cmd)
{
    const Clock::time_point start = Clock::now();
    const int rc = std::system(cmd.c_str());
    return rc == 0 ? seconds(start) : -1;
}

long peakKiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

/*! The reader's own overview build over a copy of the input. */
double readerOverviews(const std::string& file)
{
    NMImageReader reader;
    reader.setFileName(QString::fromStdString(file));
    reader.instantiateObject();
    if (!reader.isInitialised())
    {
        return -1;
    }
    const Clock::time_point start = Clock::now();
    reader.buildOverviews("NEAREST");
    return seconds(start);
}
} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // GDAL as the desktop program sets it up
    GDALAllRegister();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");
    const int side = argc > 1 ? std::atoi(argv[1]) : 10000;
    const NMBenchFiles files(side);
    if (!files.ok())
    {
        std::fprintf(stderr, "could not make the input raster\n");
        return 1;
    }
    const std::string in = files.in();
    const std::string a = files.file("a.tif");
    const std::string b = files.file("b.tif");
    std::system(("cp '" + in + "' '" + a + "' && cp '" + in + "' '" + b + "'").c_str());

    // (a) overviews: the reader builds halving levels down to 256 pixels, gdaladdo the same levels
    std::string levels;
    for (int f = 2; side / f >= 256; f *= 2)
    {
        levels += " " + std::to_string(f);
    }
    const double ours = readerOverviews(a);
    const double gdal = timed("gdaladdo -q -r nearest '" + b + "'" + levels);
    std::printf("overviews (levels%s): layer reader %.3f s, gdaladdo -r nearest %.3f s, ratio %.2f\n",
                levels.c_str(), ours, gdal, gdal > 0 ? ours / gdal : 0.0);

    // (b) first frame at 1280 x 1024 of the whole image, overviews present
    auto renWin = vtkSmartPointer<vtkRenderWindow>::New();
    renWin->SetSize(1280, 1024);
    const long before = peakKiB();
    auto ren = vtkSmartPointer<vtkRenderer>::New();
    renWin->AddRenderer(ren);
    vtkCamera* cam = ren->GetActiveCamera();
    cam->ParallelProjectionOn();
    cam->SetFocalPoint(side / 2.0, side / 2.0, 0);
    cam->SetPosition(side / 2.0, side / 2.0, 1000);
    cam->SetParallelScale(side / 2.0);
    const Clock::time_point start = Clock::now();
    NMImageLayer layer(renWin, ren);
    layer.setObjectName(QStringLiteral("bench"));
    layer.setFileName(QString::fromStdString(a));
    const double opened = seconds(start);
    layer.setVisible(true);
    ren->ResetCameraClippingRange();
    renWin->Render();
    const double firstFrame = seconds(start);
    std::printf("first frame: opening the file %.3f s, first render %.3f s\n", opened, firstFrame - opened);
    const double translate =
        timed("gdal_translate -q -outsize 1280 1024 '" + a + "' '" + files.file("screen.tif") + "'");
    vtkImageData* shown = layer.getVTKImage();
    std::printf("first frame: layer %.3f s (level %d, %lld pixels read), gdal_translate -outsize %.3f s, "
                "ratio %.2f\n",
                firstFrame, layer.getOverviewIndex(), shown != nullptr ? (long long)shown->GetNumberOfPoints() : 0LL,
                translate, translate > 0 ? firstFrame / translate : 0.0);

    // (c) pans and zooms read about a screen of pixels; a render without movement reads nothing
    const vtkMTimeType unchanged = shown != nullptr ? shown->GetMTime() : 0;
    const Clock::time_point still = Clock::now();
    renWin->Render();
    std::printf("render without movement: %.4f s, image %s\n", seconds(still),
                shown != nullptr && shown->GetMTime() == unchanged ? "not re-read" : "re-read");
    const double scales[] = {side / 8.0, side / 40.0, side / 200.0};
    for (double scale : scales)
    {
        cam->SetParallelScale(scale);
        cam->SetFocalPoint(side / 3.0, side / 3.0, 0);
        cam->SetPosition(side / 3.0, side / 3.0, 1000);
        ren->ResetCameraClippingRange();
        const Clock::time_point t = Clock::now();
        renWin->Render();
        std::printf("zoom to %.0f units: %.3f s, level %d, %lld pixels read for a %d-pixel screen\n", 2 * scale,
                    seconds(t), layer.getOverviewIndex(),
                    shown != nullptr ? (long long)layer.getVTKImage()->GetNumberOfPoints() : 0LL, 1280 * 1024);
    }
    std::printf("peak memory: %ld MiB before the layer, %ld MiB after (image %lld MiB as float32)\n",
                before / 1024, peakKiB() / 1024, (long long)side * side * 4 / (1024 * 1024));
    return 0;
}
