#ifndef NMBENCHFILES_H
#define NMBENCHFILES_H

#include <cstdlib>
#include <string>

#include <QTemporaryDir>

/** \brief A float32 GeoTIFF "in.tif" of size x size pixels (a gradient, so that no value repeats
 *  along a row; north up, 1 m cells, the top-left corner at (0, size)) in a temporary folder that
 *  also takes the outputs; made once by GDAL's own tools and read through once, so that it sits
 *  in the page cache. */
class NMBenchFiles
{
public:
    explicit NMBenchFiles(int size) : mIn(file("in.tif")), mSide(size)
    {
        const std::string n = std::to_string(size);
        const std::string cmd = "gdal_create -q -of GTiff -ot Float32 -bands 1 -outsize " + n + " " + n +
                                " -a_ullr 0 " + n + " " + n + " 0 '" + file("zero.tif") +
                                "' && gdal_calc.py --quiet --type Float32 -A '" + file("zero.tif") + "' --outfile '" +
                                mIn + "' --calc 'A + arange(A.shape[1])' && cat '" + mIn + "' > /dev/null";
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
