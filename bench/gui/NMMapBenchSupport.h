#ifndef NMMAPBENCHSUPPORT_H
#define NMMAPBENCHSUPPORT_H

#include <algorithm>
#include <vector>

#include "vtkInteractorObserver.h"
#include "vtkRenderWindowInteractor.h"

#include "ORVANEMainWin.h"

// What the map benchmarks share: events at world points and the median of their timings.
namespace nmmapbench
{

/** The middle value of \a v, the upper one of an even count. */
inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

/** Places the next event of \a iren on the screen pixel nearest to the world point (\a x, \a y)
 *  of \a win's map and gives the world point of that pixel in \a world. */
inline void eventAtWorldPoint(const ORVANEMainWin& win, vtkRenderWindowInteractor* iren, double x, double y,
                              double world[4])
{
    double display[3];
    vtkInteractorObserver::ComputeWorldToDisplay(win.getBkgRenderer(), x, y, 0, display);
    const int px = static_cast<int>(display[0] + 0.5);
    const int py = static_cast<int>(display[1] + 0.5);
    iren->SetEventInformation(px, py, 0, 0);
    vtkInteractorObserver::ComputeDisplayToWorld(win.getBkgRenderer(), px, py, 0, world);
}

} // namespace nmmapbench

#endif
