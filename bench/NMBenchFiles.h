#ifndef NMBENCHFILES_H
#define NMBENCHFILES_H

#include <cstdlib>
#include <string>

#include <QTemporaryDir>

/** \brief A float32 GeoTIFF "in.tif" of size x size pixels (north up, 1 m cells, the top-left
 *  corner at (0, size)) in a temporary folder that also takes the outputs; made once and read
 *  through once, so that it sits in the page cache. Its values are a gradient (no value repeats
 *  along a row; made by GDAL's own tools) or, Seeded, uniform random values in [0, 100) of a
 *  fixed seed, which compress as little as measured data do. */
class NMBenchFiles
{
public:
    enum class Values
    {
        Gradient,
        Seeded
    };

    explicit NMBenchFiles(int size, Values values = Values::Gradient) : mIn(file("in.tif")), mSide(size)
    {
        const std::string n = std::to_string(size);
        const std::string make =
            values == Values::Gradient
                ? "gdal_create -q -of GTiff -ot Float32 -bands 1 -outsize " + n + " " + n + " -a_ullr 0 " + n + " " + n +
                      " 0 '" + file("zero.tif") + "' && gdal_calc.py --quiet --type Float32 -A '" + file("zero.tif") +
                      "' --outfile '" + mIn + "' --calc 'A + arange(A.shape[1])'"
                : "/usr/bin/python3 -c 'import sys, numpy as np; from osgeo import gdal; n = int(sys.argv[1]); "
                  "a = np.random.default_rng(20260).random((n, n), dtype=np.float32) * 100; "
                  "d = gdal.GetDriverByName(\"GTiff\").Create(sys.argv[2], n, n, 1, gdal.GDT_Float32); "
                  "d.SetGeoTransform((0, 1, 0, n, 0, -1)); d.GetRasterBand(1).WriteArray(a); d = None' " +
                      n + " '" + mIn + "'";
        mbOk = std::system((make + " && cat '" + mIn + "' > /dev/null").c_str()) == 0;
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
