#ifndef nmOverviewLevels_h
#define nmOverviewLevels_h

#include <algorithm>
#include <vector>

namespace otb
{

/** The reduction factors of the overview levels built for an image of \a columns by \a rows
 *  pixels: halvings that stop before the smaller side would fall below 256 pixels. An image
 *  smaller than 512 pixels on a side gets none. */
inline std::vector<int> nmOverviewFactors(double columns, double rows)
{
    const double m = std::min(columns, rows);
    std::vector<int> factors;
    for (int f = 2; m / f >= 256; f *= 2)
    {
        factors.push_back(f);
    }
    return factors;
}

} // namespace otb

#endif
