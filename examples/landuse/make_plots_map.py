#!/usr/bin/env python3
"""Writes the map of the 24 plots of plots.sql: a 6 x 4 grid of 100 m cells whose values are
the plot numbers, as an ASCII grid with the plots as its raster attribute table (in the grid's
.aux.xml), which gdal_translate carries over into a GeoTIFF."""
import re
import sys
from xml.sax.saxutils import escape

COLS, ROWS, CELL = 6, 4, 100.0
XLL, YLL = 500000.0, 5700000.0


def read_plots(sql_path):
    """The column names and types of the table plots and its rows, as plots.sql defines them."""
    text = open(sql_path).read()
    columns = re.search(r"CREATE TABLE plots \((.*?)\);", text, re.S).group(1)
    names, types = [], []
    for column in columns.split(","):
        name, kind = column.split()[:2]
        names.append(name)
        types.append({"INTEGER": 0, "REAL": 1}.get(kind, 2))
    rows = [re.findall(r"'[^']*'|[^,\s]+", values)
            for values in re.findall(r"INSERT INTO plots VALUES \((.*?)\);", text)]
    return names, types, [[v.strip("'") for v in row] for row in rows]


def main(sql_path, grid_path):
    names, types, rows = read_plots(sql_path)
    with open(grid_path, "w") as f:
        f.write(f"ncols {COLS}\nnrows {ROWS}\nxllcorner {XLL}\nyllcorner {YLL}\ncellsize {CELL}\n")
        for r in range(ROWS):
            f.write(" ".join(str(r * COLS + c) for c in range(COLS)) + "\n")
    with open(grid_path + ".aux.xml", "w") as f:
        f.write("<PAMDataset>\n  <PAMRasterBand band=\"1\">\n    <GDALRasterAttributeTable>\n")
        for i, (name, kind) in enumerate(zip(names, types)):
            f.write(f"      <FieldDefn index=\"{i}\"><Name>{name}</Name><Type>{kind}</Type>"
                    f"<Usage>0</Usage></FieldDefn>\n")
        for i, row in enumerate(rows):
            cells = "".join(f"<F>{escape(v)}</F>" for v in row)
            f.write(f"      <Row index=\"{i}\">{cells}</Row>\n")
        f.write("    </GDALRasterAttributeTable>\n  </PAMRasterBand>\n</PAMDataset>\n")


if __name__ == "__main__":
    main(sys.argv[1], sys.argv[2])
