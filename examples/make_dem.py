#!/usr/bin/env python3
"""Writes the example's digital elevation model: 200 x 150 cells of 25 m, a tilted plain with
rolling hills, as an ASCII grid that gdal_translate turns into a float32 GeoTIFF."""
import math
import sys

COLS, ROWS, CELL = 200, 150, 25.0
XLL, YLL = 500000.0, 5700000.0


def elevation(col, row):
    return 100.0 + 1.5 * col + 2.0 * (ROWS - 1 - row) + 60.0 * math.sin(col / 9.0) * math.cos(row / 7.0)


def main(path):
    with open(path, "w") as f:
        f.write(f"ncols {COLS}\nnrows {ROWS}\nxllcorner {XLL}\nyllcorner {YLL}\ncellsize {CELL}\n")
        for row in range(ROWS):
            f.write(" ".join(f"{elevation(col, row):.3f}" for col in range(COLS)) + "\n")


if __name__ == "__main__":
    main(sys.argv[1])
