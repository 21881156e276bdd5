#ifndef NMCATEGORYFILES_H
#define NMCATEGORYFILES_H

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "NMBenchFiles.h"

/** \brief The value raster of NMBenchFiles and, on its grid, three categorical byte rasters
 *  "c1", "c2" and "c3" of 7, 5 and 9 classes in 50-pixel patches drawn with a fixed seed, each
 *  as an Imagine file with its attribute table (".img") and as a GeoTIFF (".tif"); written once
 *  by Debian's NumPy and GDAL. */
class NMCategoryFiles : public NMBenchFiles
{
public:
    explicit NMCategoryFiles(int size) : NMBenchFiles(size)
    {
        if (!ok())
        {
            return;
        }
        std::ofstream(file("make_categories.py"))
            << "import numpy as np\n"
            << "from osgeo import gdal\n"
            << "n = " << size << "\n"
            << "rng = np.random.default_rng(9)\n"
            << "for name, k in (('c1', 7), ('c2', 5), ('c3', 9)):\n"
            << "    patches = rng.integers(0, k, (n // 50, n // 50), dtype=np.uint8)\n"
            << "    img = np.repeat(np.repeat(patches, 50, axis=0), 50, axis=1)\n"
            << "    for driver, ext in (('HFA', '.img'), ('GTiff', '.tif')):\n"
            << "        d = gdal.GetDriverByName(driver).Create('" << file("") << "/' + name + ext, n, n, 1, "
            << "gdal.GDT_Byte)\n"
            << "        d.SetGeoTransform((0, 1, 0, n, 0, -1))\n"
            << "        b = d.GetRasterBand(1)\n"
            << "        b.WriteArray(img)\n"
            << "        if driver == 'HFA':\n"
            << "            rat = gdal.RasterAttributeTable()\n"
            << "            rat.CreateColumn('Value', gdal.GFT_Integer, gdal.GFU_MinMax)\n"
            << "            rat.SetRowCount(k)\n"
            << "            for r in range(k):\n"
            << "                rat.SetValueAsInt(r, 0, r)\n"
            << "            b.SetDefaultRAT(rat)\n"
            << "        d = None\n";
        mbCategoriesOk = std::system(("/usr/bin/python3 '" + file("make_categories.py") + "'").c_str()) == 0;
    }

    bool categoriesOk() const { return mbCategoriesOk; }

    /** The unique combination's output made with NumPy and GDAL, a script of the arguments
     *  <output .img> <c1.img> <c2.img> <c3.img>: the combinations' codes with nodata 255, their
     *  identifiers by np.unique, the identifier image (unsigned 32-bit Imagine) with a table of
     *  each identifier's categories, and the pyramid levels \a factors by nearest neighbour. */
    std::string writeNumPyCombination(const std::vector<int>& factors) const
    {
        const std::string script = file("combine.py");
        std::ofstream py(script);
        py << "import sys\n"
           << "import numpy as np\n"
           << "from osgeo import gdal\n"
           << "srcs = [gdal.Open(f) for f in sys.argv[2:]]\n"
           << "ks = [s.GetRasterBand(1).GetDefaultRAT().GetRowCount() for s in srcs]\n"
           << "code = np.zeros((srcs[0].RasterYSize, srcs[0].RasterXSize), np.int32)\n"
           << "nodata = np.zeros(code.shape, bool)\n"
           << "stride = 1\n"
           << "for s, k in zip(srcs, ks):\n"
           << "    a = s.GetRasterBand(1).ReadAsArray()\n"
           << "    nodata |= a == 255\n"
           << "    code += a.astype(np.int32) * stride\n"
           << "    stride *= k\n"
           << "code[nodata] = -1\n"
           << "del nodata\n"
           << "u, ids = np.unique(code, return_inverse=True)\n"
           << "del code\n"
           << "if u[0] != -1:\n"
           << "    ids += 1\n"
           << "    u = np.concatenate(([-1], u))\n"
           << "dst = gdal.GetDriverByName('HFA').Create(sys.argv[1], srcs[0].RasterXSize, srcs[0].RasterYSize, 1, "
           << "gdal.GDT_UInt32)\n"
           << "dst.SetGeoTransform(srcs[0].GetGeoTransform())\n"
           << "band = dst.GetRasterBand(1)\n"
           << "band.WriteArray(ids.reshape(srcs[0].RasterYSize, srcs[0].RasterXSize).astype(np.uint32))\n"
           << "del ids\n"
           << "rat = gdal.RasterAttributeTable()\n"
           << "rat.SetRowCount(len(u))\n"
           << "r = u[1:]\n"
           << "for i, k in enumerate(ks):\n"
           << "    rat.CreateColumn('c%d' % (i + 1), gdal.GFT_Integer, gdal.GFU_Generic)\n"
           << "    rat.WriteArray(np.concatenate(([255], r % k)), i)\n"
           << "    r = r // k\n"
           << "band.SetDefaultRAT(rat)\n"
           << "dst.BuildOverviews('NEAREST', [";
        for (const int factor : factors)
        {
            py << factor << ", ";
        }
        py << "])\n"
           << "dst = None\n";
        return script;
    }

private:
    bool mbCategoriesOk = false;
};

#endif
