#ifndef NMNUMPYMEAN_H
#define NMNUMPYMEAN_H

/** The 3 x 3 window mean of a float32 image as a NumPy strip loop, the field's way of computing
 *  it: strips of 368 rows (the image writer's tile side for float32) with one row more each way,
 *  the edges repeated outwards, the nine shifted views summed in double precision in the
 *  window's order, written as the image writer writes by default (LZW tiles of 368 x 368,
 *  compressed on all cores). Its arguments: the input file and the output file. */
constexpr const char* kNumPyWindowMean = R"(import sys
import numpy as np
from osgeo import gdal
src = gdal.Open(sys.argv[1])
band = src.GetRasterBand(1)
w, h = src.RasterXSize, src.RasterYSize
dst = gdal.GetDriverByName('GTiff').Create(sys.argv[2], w, h, 1, gdal.GDT_Float32,
    ['TILED=YES', 'BLOCKXSIZE=368', 'BLOCKYSIZE=368', 'COMPRESS=LZW', 'NUM_THREADS=ALL_CPUS'])
dst.SetGeoTransform(src.GetGeoTransform())
dst.SetProjection(src.GetProjection())
out = dst.GetRasterBand(1)
for y0 in range(0, h, 368):
    y1 = min(h, y0 + 368)
    a0, a1 = max(0, y0 - 1), min(h, y1 + 1)
    a = np.pad(band.ReadAsArray(0, a0, w, a1 - a0).astype(np.float64),
               ((1 - (y0 - a0), 1 - (a1 - y1)), (1, 1)), mode='edge')
    s = sum(a[dy:dy + y1 - y0, dx:dx + w] for dy in range(3) for dx in range(3))
    out.WriteArray((s / 9).astype(np.float32), 0, y0)
dst = None
)";

#endif
