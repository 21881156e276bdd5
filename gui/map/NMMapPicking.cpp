// What a click or a move over the map points at.
#include "NMMapPicking.h"

#include <algorithm>
#include <iostream>

#include "nmFeatureColumns.h"
#include "NMVtkInteractorStyleImage.h"
#include "QVTKOpenGLNativeWidget.h"
#include "vtkCell.h"
#include "vtkCellData.h"
#include "vtkDataArray.h"
#include "vtkImageData.h"
#include "vtkInteractorObserver.h"
#include "vtkPointData.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"

namespace nmmappicking
{
NMVtkInteractorStyleImage* mapStyle(QVTKOpenGLNativeWidget* widget)
{
    vtkRenderWindowInteractor* iren = widget != nullptr ? widget->interactor() : nullptr;
    return iren != nullptr ? NMVtkInteractorStyleImage::SafeDownCast(iren->GetInteractorStyle()) : nullptr;
}

void eventWorldPoint(vtkRenderer* renderer, vtkRenderWindowInteractor* iren, double world[4])
{
    const int* pos = iren->GetEventPosition();
    vtkInteractorObserver::ComputeDisplayToWorld(renderer, pos[0], pos[1], 0, world);
    world[2] = 0;
}

bool inExtent(vtkImageData* img, const int* index)
{
    const int* ext = img->GetExtent();
    for (int d = 0; d < 3; ++d)
    {
        if (index[d] < ext[2 * d] || index[d] > ext[2 * d + 1])
        {
            return false;
        }
    }
    return true;
}

bool pointInPolygon2D(double* pt, vtkCell* cell)
{
    pt[2] = 0;
    vtkPoints* points = cell != nullptr ? cell->GetPoints() : nullptr;
    if (points == nullptr || points->GetNumberOfPoints() < 2)
    {
        return false;
    }
    double bounds[6];
    cell->GetBounds(bounds);
    if (pt[0] < bounds[0] || pt[0] > bounds[1] || pt[1] < bounds[2] || pt[1] > bounds[3])
    {
        return false;
    }
    // a ray from pt towards +x. An edge through pt itself counts with both its ends, so a point
    // on a vertex crosses both edges meeting there; farther along the ray each edge spans the
    // half-open range [lower y, upper y), so a ray through a vertex crosses the two edges there
    // once, or twice when both lie on one side of it. A horizontal edge never counts.
    bool inside = false;
    double a[3];
    double b[3];
    points->GetPoint(0, a);
    for (vtkIdType i = 1; i < points->GetNumberOfPoints(); ++i)
    {
        points->GetPoint(i, b);
        if (a[1] != b[1] && pt[1] >= std::min(a[1], b[1]) && pt[1] <= std::max(a[1], b[1]))
        {
            // exact at the ends, so that a point on a vertex meets it
            const double x = pt[1] == b[1] ? b[0] : a[0] + (pt[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1]);
            if (x == pt[0] || (x > pt[0] && (a[1] > pt[1]) != (b[1] > pt[1])))
            {
                inside = !inside;
            }
        }
        std::copy(b, b + 3, a);
    }
    return inside;
}

long long polygonAt(vtkPolyData* pd, double* world)
{
    long long cellId = -1;
    vtkDataArray* holes = pd->GetCellData()->GetArray(nmHoleColumn);
    for (vtkIdType c = 0; c < pd->GetNumberOfCells(); ++c)
    {
        if (holes != nullptr && holes->GetTuple1(c) != 0)
        {
            continue;
        }
        // the outer ring contains its holes: a click in a hole picks the polygon around it
        if (pointInPolygon2D(world, pd->GetCell(c)))
        {
            cellId = c;
        }
    }
    return cellId;
}

long long pixelRecord(vtkImageData* img, const int* index)
{
    vtkDataArray* values = img->GetPointData()->GetArray(0);
    long long cellId = -1;
    const vtkIdType at = img->ComputePointId(const_cast<int*>(index)) * values->GetNumberOfComponents();
    switch (values->GetDataType())
    {
        vtkTemplateMacro(cellId = static_cast<long long>(static_cast<VTK_TT*>(values->GetVoidPointer(0))[at]));
    default:
        std::cerr << "ORVANEMainWin::pickObject: Scalar pointer type not supported!" << std::endl;
        break;
    }
    return cellId;
}
} // namespace nmmappicking
