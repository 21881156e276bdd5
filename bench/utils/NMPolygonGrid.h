#ifndef NMPOLYGONGRID_H
#define NMPOLYGONGRID_H

#include <cmath>

/*! The benchmark polygons: the square cells of a 400 x 250 grid of 10 m cells in projected
 *  coordinates, each with three vertices per side (shared with its neighbours) around an
 *  octagonal hole. */
namespace nmbench
{
constexpr int columns = 400;
constexpr int rows = 250;
constexpr int numPolygons = columns * rows;

/*! The outer ring (8 vertices) and the hole (8 vertices) of cell \a k, x y z each. */
inline void cellRings(int k, double outer[24], double hole[24])
{
    const double x0 = 10.0 * (k % columns) + 500000.0;
    const double y0 = 10.0 * (k / columns) + 5000000.0;
    const double corner[8][2] = {{0, 0}, {5, 0}, {10, 0}, {10, 5}, {10, 10}, {5, 10}, {0, 10}, {0, 5}};
    for (int i = 0; i < 8; ++i)
    {
        outer[3 * i] = x0 + corner[i][0];
        outer[3 * i + 1] = y0 + corner[i][1];
        outer[3 * i + 2] = 0.0;
        const double a = 2.0 * M_PI * i / 8;
        hole[3 * i] = x0 + 5.0 + 2.5 * std::cos(a);
        hole[3 * i + 1] = y0 + 5.0 + 2.5 * std::sin(a);
        hole[3 * i + 2] = 0.0;
    }
}
}

#endif
