/*
 * Builds small polygon inputs in the form the mapper tests need: nmSquare gives the corners of one
 * ring, and nmRings turns a list of rings into poly data with one cell per ring.
 */
#ifndef NMVTKPOLYGONFIXTURE_H
#define NMVTKPOLYGONFIXTURE_H

#include <array>
#include <vector>

#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

using NMRing = std::vector<std::array<double, 2>>;

/* Corners run counter-clockwise from the lower left, and the first is not repeated at the end. */
inline NMRing nmSquare(double x0, double y0, double size)
{
    return {{x0, y0}, {x0 + size, y0}, {x0 + size, y0 + size}, {x0, y0 + size}};
}

/*! A vector layer's poly data: one polygon cell per ring, in order, with "nm_hole" (1 for a
 *  hole ring) when \a withHoles, over double-precision points. */
inline vtkSmartPointer<vtkPolyData> nmRings(const std::vector<NMRing>& rings, const std::vector<int>& holes,
                                            bool withHoles = true)
{
    auto pd = vtkSmartPointer<vtkPolyData>::New();
    vtkNew<vtkPoints> points;
    /* Set before the first insertion, since vtkPoints stores floats by default. */
    points->SetDataTypeToDouble();
    vtkNew<vtkCellArray> polys;
    for (const NMRing& ring : rings)
    {
        polys->InsertNextCell(static_cast<int>(ring.size()));
        for (const auto& p : ring)
        {
            /* Rings share no points: three squares give ids 0..3, 4..7 and 8..11, which tests rely
               on to move a single ring. */
            polys->InsertCellPoint(points->InsertNextPoint(p[0], p[1], 0.0));
        }
    }
    pd->SetPoints(points);
    pd->SetPolys(polys);
    if (withHoles)
    {
        vtkNew<vtkUnsignedCharArray> hole;
        hole->SetName("nm_hole");
        /* The flags are matched to the cells by position, so holes needs one entry per ring;
           without withHoles it is not read. */
        for (const int h : holes)
        {
            hole->InsertNextValue(static_cast<unsigned char>(h));
        }
        pd->GetCellData()->AddArray(hole);
    }
    return pd;
}

#endif
