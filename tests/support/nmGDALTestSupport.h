#ifndef nmGDALTestSupport_h
#define nmGDALTestSupport_h

// Fixtures for the GDAL image IO tests: images made with GDAL's own API in a fresh folder.

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/resource.h>

#include "gdal_priv.h"
#include "gdal_rat.h"
#include "nmTableTestSupport.h"
#include "otbGDALRATImageIO.h"

namespace nmtest
{

/** A fresh folder per test; GDAL drivers are registered as the programs do. */
class NMGDALTest : public TempDirTest
{
protected:
    static void SetUpTestSuite() { GDALAllRegister(); }
};

struct GDALCloser
{
    void operator()(GDALDataset* ds) const { GDALClose(GDALDataset::ToHandle(ds)); }
};
using DatasetPtr = std::unique_ptr<GDALDataset, GDALCloser>;

inline DatasetPtr create(const std::string& file, const char* driver, int cols, int rows, int bands,
                         GDALDataType type, std::vector<std::string> options = {})
{
    std::vector<const char*> opts;
    for (const auto& o : options)
    {
        opts.push_back(o.c_str());
    }
    opts.push_back(nullptr);
    GDALDriver* drv = GetGDALDriverManager()->GetDriverByName(driver);
    DatasetPtr ds(drv->Create(file.c_str(), cols, rows, bands, type, const_cast<char**>(opts.data())));
    EXPECT_NE(ds, nullptr) << CPLGetLastErrorMsg();
    return ds;
}

inline DatasetPtr open(const std::string& file, bool update = false)
{
    return DatasetPtr(GDALDataset::Open(file.c_str(), GDAL_OF_RASTER | (update ? GDAL_OF_UPDATE : 0)));
}

/** Fills band \a b with \a values (row-major, as doubles converted to the band type). */
inline void fill(GDALDataset* ds, int b, std::vector<double> values)
{
    GDALRasterBand* band = ds->GetRasterBand(b);
    ASSERT_EQ(band->RasterIO(GF_Write, 0, 0, band->GetXSize(), band->GetYSize(), values.data(), band->GetXSize(),
                             band->GetYSize(), GDT_Float64, 0, 0),
              CE_None);
}

/** All pixels of band \a b as doubles. */
inline std::vector<double> pixels(GDALDataset* ds, int b)
{
    GDALRasterBand* band = ds->GetRasterBand(b);
    std::vector<double> values(static_cast<std::size_t>(band->GetXSize()) * band->GetYSize());
    EXPECT_EQ(band->RasterIO(GF_Read, 0, 0, band->GetXSize(), band->GetYSize(), values.data(), band->GetXSize(),
                             band->GetYSize(), GDT_Float64, 0, 0),
              CE_None);
    return values;
}

/** Standard output of a command line (the GDAL tools check what we wrote). */
inline std::string run(const std::string& cmd)
{
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(cmd.c_str(), "r"), pclose);
    char buf[4096];
    std::size_t n;
    while (pipe && (n = fread(buf, 1, sizeof(buf), pipe.get())) > 0)
    {
        out.append(buf, n);
    }
    return out;
}

/** The classes of the values 1 to 5 in valueClassesGeoTIFF's table. */
inline const std::vector<std::string>& valueClassNames()
{
    static const std::vector<std::string> names = {"forest", "pasture", "crop", "water", "town"};
    return names;
}

/** Makes \a file with GDAL's Python bindings, as most GIS programs write such tables: a GeoTIFF
 *  of 5 x 1 pixels of 1 x 1 from (0, 1) holding 1 to 5, whose attribute table (beside it) has the
 *  rows 0 to 4 holding "Value" 1 to 5 (usage GFU_MinMax, GDAL's value column) and their
 *  "Class" (valueClassNames). */
inline void makeValueClassesGeoTIFF(const std::string& file)
{
    std::string classes;
    for (const std::string& name : valueClassNames())
    {
        classes += (classes.empty() ? "'" : ", '") + name + "'";
    }
    const std::string script = file + ".py";
    std::ofstream(script) << "from osgeo import gdal\n"
                             "import numpy as np\n"
                             "d = gdal.GetDriverByName('GTiff').Create('"
                          << file
                          << "', 5, 1, 1, gdal.GDT_Byte)\n"
                             "d.SetGeoTransform((0, 1, 0, 1, 0, -1))\n"
                             "d.GetRasterBand(1).WriteArray(np.array([[1, 2, 3, 4, 5]], dtype=np.uint8))\n"
                             "rat = gdal.RasterAttributeTable()\n"
                             "rat.CreateColumn('Value', gdal.GFT_Integer, gdal.GFU_MinMax)\n"
                             "rat.CreateColumn('Class', gdal.GFT_String, gdal.GFU_Name)\n"
                             "rat.SetRowCount(5)\n"
                             "for r, name in enumerate(["
                          << classes
                          << "]):\n"
                             "    rat.SetValueAsInt(r, 0, r + 1)\n"
                             "    rat.SetValueAsString(r, 1, name)\n"
                             "d.GetRasterBand(1).SetDefaultRAT(rat)\n"
                             "d = None\n";
    ASSERT_EQ(std::system(("/usr/bin/python3 '" + script + "'").c_str()), 0) << script;
}

inline itk::ImageIORegion region(long x, long y, unsigned long w, unsigned long h)
{
    itk::ImageIORegion r(2);
    r.SetIndex(0, x);
    r.SetIndex(1, y);
    r.SetSize(0, w);
    r.SetSize(1, h);
    return r;
}

/** Reads a region through \a io and hands back its values (all components) as doubles. */
inline std::vector<double> readRegion(otb::GDALRATImageIO* io, const itk::ImageIORegion& r, GDALDataType type)
{
    io->SetIORegion(r);
    const std::size_t n = r.GetNumberOfPixels() * io->GetNumberOfComponents();
    std::vector<unsigned char> buf(n * GDALGetDataTypeSizeBytes(type));
    io->Read(buf.data());
    std::vector<double> values(n);
    GDALCopyWords(buf.data(), type, GDALGetDataTypeSizeBytes(type), values.data(), GDT_Float64, sizeof(double),
                  static_cast<int>(n));
    return values;
}

/** Lets files of this process grow to \a bytes only, as a full disk would, while it lives. */
class FileSizeLimit
{
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &mOld);
        mOldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = mOld;
        limit.rlim_cur = bytes;
        mbSet = ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &mOld);
        std::signal(SIGXFSZ, mOldHandler);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;
    bool isSet() const { return mbSet; }

private:
    rlimit mOld{};
    void (*mOldHandler)(int) = nullptr;
    bool mbSet = false;
};

} // namespace nmtest

#endif
