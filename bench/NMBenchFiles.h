#ifndef NMBENCHFILES_H
#define NMBENCHFILES_H

#include <cstdlib>
#include <fstream>
#include <string>

#include <QTemporaryDir>

/** \brief A float32 GeoTIFF "in.tif" of size x size pixels in a temporary folder that also takes
 *  the outputs, with an empty image "zero.tif" of the same grid beside it. Its values are drawn
 *  uniformly from [0, 1000) by NumPy's generator with a fixed seed, so that every run of a bench
 *  reads the same pixels and neither the tools nor the engine profit from values that compress
 *  or repeat; the grid is UTM zone 33N (EPSG:32633), north up, 1 m cells, the top-left corner at
 *  (0, size), as a modeller's rasters carry a coordinate system. Made once with Debian's Python
 *  and GDAL in strips and read through once, so that it sits in the page cache. */
class NMBenchFiles
{
public:
    explicit NMBenchFiles(int size) : mIn(file("in.tif")), mSide(size)
    {
        const std::string script = file("make_input.py");
        std::ofstream(script) << R"(import sys
import numpy as np
from osgeo import gdal, osr
n = int(sys.argv[1])
srs = osr.SpatialReference()
srs.ImportFromEPSG(32633)
rng = np.random.default_rng(20240601)
for name, fill in ((sys.argv[2], True), (sys.argv[3], False)):
    d = gdal.GetDriverByName('GTiff').Create(name, n, n, 1, gdal.GDT_Float32)
    d.SetGeoTransform((0, 1, 0, n, 0, -1))
    d.SetProjection(srs.ExportToWkt())
    band = d.GetRasterBand(1)
    for y in range(0, n, 512):
        rows = min(512, n - y)
        band.WriteArray(rng.random((rows, n), dtype=np.float32) * 1000 if fill else
                        np.zeros((rows, n), np.float32), 0, y)
    d = None
)";
        const std::string cmd = "/usr/bin/python3 '" + script + "' " + std::to_string(size) + " '" + mIn + "' '" +
                                file("zero.tif") + "' && cat '" + mIn + "' > /dev/null";
        mbOk = std::system(cmd.c_str()) == 0;
    }

    std::string dir() const { return mDir.path().toStdString(); }
    std::string file(const char* name) const { return mDir.filePath(QLatin1String(name)).toStdString(); }
    const std::string& in() const { return mIn; }
    bool ok() const { return mbOk; }
    int side() const { return mSide; }

private:
    QTemporaryDir mDir;
    std::string mIn;
    int mSide;
    bool mbOk = false;
};

#endif
