/*
 * Turns polygon rings into triangles by feeding each outer ring, with the hole rings behind it, to
 * one tessellator that appends to the output poly data. RequestData checks its input first, then
 * walks the polygon cells once, keeping the ring iterator, the polygon index and the triangle
 * counter in step. Two per-triangle lists grow together: PolyIds, which outlives the run, and a
 * local list of outer rings, from which the colour table is filled at the end. Input colours
 * therefore have to be set before the run that should use them.
 */
#include "NMPolygonToTriangles.h"

#include <iostream>

#include "avtPolygonToTrianglesTesselator.h"
#include "nmFeatureColumns.h"
#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkCellData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkLongArray.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMPolygonToTriangles);

NMPolygonToTriangles::NMPolygonToTriangles() = default;

NMPolygonToTriangles::~NMPolygonToTriangles() = default;

void NMPolygonToTriangles::SetInputColors(vtkLookupTable* colors) { InputColors = colors; }

vtkLookupTable* NMPolygonToTriangles::GetOutputColors() const { return OutputColors; }

// Numbers the polygon cells from 0 by walking them in order, skipping those before the range. A
// range that reaches past the end stops with the cells, and one without polygons prints only the
// heading.
void NMPolygonToTriangles::reportTris(vtkPolyData* pd, int first, int last)
{
    if (pd == nullptr)
    {
        return;
    }
    vtkCellArray* polys = pd->GetPolys();
    const vtkIdType numPolys = polys != nullptr ? polys->GetNumberOfCells() : 0;
    const vtkIdType from = first < 0 ? 0 : first;
    // the last polygon is listed too, also by default
    const vtkIdType to = last < 0 ? numPolys - 1 : last;
    std::cout << "CELLS: " << std::endl;
    if (polys != nullptr)
    {
        auto cell = vtk::TakeSmartPointer(polys->NewIterator());
        vtkIdType i = 0;
        for (cell->GoToFirstCell(); !cell->IsDoneWithTraversal() && i <= to; cell->GoToNextCell(), ++i)
        {
            if (i < from)
            {
                continue;
            }
            vtkIdType n;
            const vtkIdType* pts;
            cell->GetCurrentCell(n, pts);
            std::cout << "\t" << i << ": ";
            double p[3];
            for (vtkIdType k = 0; k < n; ++k)
            {
                pd->GetPoint(pts[k], p);
                std::cout << "(" << p[0] << "," << p[1] << "," << p[2] << ") ";
            }
            std::cout << std::endl;
        }
    }
    std::cout << std::endl << std::endl;
}

int NMPolygonToTriangles::RequestData(vtkInformation* /*request*/, vtkInformationVector** inputVector,
                                      vtkInformationVector* outputVector)
{
    vtkPolyData* input = vtkPolyData::GetData(inputVector[0]);
    vtkPolyData* output = vtkPolyData::GetData(outputVector);
    if (input == nullptr || output == nullptr)
    {
        vtkErrorMacro(<< "No input or output defined!");
        return 0;
    }
    vtkCellArray* polys = input->GetPolys();
    if (polys == nullptr)
    {
        vtkErrorMacro(<< "No input polygons defined!");
        return 0;
    }
    // rings without points have no vertices to read
    const vtkIdType numPolys = input->GetPoints() != nullptr ? polys->GetNumberOfCells() : 0;
    // holes are read by polygon index, so an array that ends early is as good as none
    auto* holes = vtkUnsignedCharArray::SafeDownCast(input->GetCellData()->GetArray(nmHoleColumn));
    // The cast yields null for an array of another type, so the flags must be unsigned char. Input
    // without points needs the array too, but of any length, since numPolys is then 0.
    if (holes == nullptr || holes->GetNumberOfValues() < numPolys)
    {
        vtkErrorMacro(<< "No hole array defined!");
        return 0;
    }

    const vtkIdType numCells = input->GetNumberOfCells();
    output->AllocateExact(2 * numCells, 2 * numCells);
    vtkNew<vtkPoints> points;
    // the vertices keep the input's precision: float would round map coordinates to decimetres
    if (input->GetPoints() != nullptr)
    {
        // This has to precede the allocation and the first point, because a change of type
        // replaces the underlying data array.
        points->SetDataType(input->GetPoints()->GetDataType());
    }
    points->Allocate(6 * numCells, 1000);
    output->SetPoints(points);

    std::cout << "polys2tris: npolys: " << numPolys << std::endl;

    vtkNew<vtkLongArray> ids;
    ids->SetName(nmIdColumn);
    ids->Allocate(6 * numCells, 1000);

    if (InputColors != nullptr)
    {
        std::cout << "polys2tris: input colors: " << InputColors->GetNumberOfColors() << std::endl;
        // Each run with input colours makes a new table, so a pointer taken from GetOutputColors
        // earlier does not follow later runs.
        OutputColors = vtkSmartPointer<vtkLookupTable>::New();
    }
    // per triangle, the index of its group's outer ring, whose colour it takes
    std::vector<vtkIdType> outerRings;

    avtPolygonToTrianglesTesselator tess(points);
    tess.SetNormal(0, 0, 1);

    std::cout << "polys2tris: processing input polygons ... " << std::endl;
    // a refused run keeps the map of the previous one
    PolyIds.clear();
    auto ring = vtk::TakeSmartPointer(polys->NewIterator());
    ring->GoToFirstCell();
    // Feeds the iterator's current ring to the tessellator as one contour and moves on by one
    // cell. Each call must be matched by one step of k, or the hole flags would be read for the
    // wrong ring.
    const auto addRing = [&] {
        vtkIdType n;
        const vtkIdType* pts;
        ring->GetCurrentCell(n, pts);
        tess.BeginContour();
        double p[3];
        for (vtkIdType i = 0; i < n; ++i)
        {
            input->GetPoint(pts[i], p);
            tess.AddContourVertex(p);
        }
        tess.EndContour();
        ring->GoToNextCell();
    };

    long t = 0;
    for (vtkIdType k = 0; k < numPolys; ++k)
    {
        // Stopping here still runs the closing steps, so the triangles made so far keep matching
        // ids, map entries and colours.
        if (this->GetAbortExecute())
        {
            break;
        }
        const vtkIdType outer = k;
        addRing();
        // The first ring of a group is taken as outer without looking at its flag. With flags 0,
        // 1, 1, 0 the first group covers rings 0 to 2 and leaves k at 2, so its triangles get 2 in
        // PolyIds and 0 in outerRings; the second group is ring 3 alone.
        while (k < numPolys - 1 && holes->GetValue(k + 1) == 1)
        {
            addRing();
            ++k;
        }
        const int m = tess.Tessellate(output);
        for (int i = 0; i < m; ++i, ++t)
        {
            // t runs on across the groups: if the first gives 5 triangles, the second starts at id
            // 5.
            ids->InsertValue(t, t);
            PolyIds.push_back(k);
            outerRings.push_back(outer);
        }
        this->UpdateProgress(static_cast<float>(k) / static_cast<float>(numPolys));
    }

    ids->Squeeze();
    points->Squeeze();
    output->Squeeze();
    output->GetCellData()->SetScalars(ids);
    output->BuildCells();

    if (InputColors != nullptr)
    {
        vtkNew<vtkUnsignedCharArray> table;
        table->SetNumberOfComponents(4);
        OutputColors->SetTable(table);
        const auto n = static_cast<vtkIdType>(outerRings.size());
        OutputColors->SetNumberOfTableValues(n);
        // an empty range would be refused as a bad one
        if (n > 0)
        {
            // With 10 triangles the range is 0 to 9, so the scalar of triangle i selects table
            // entry i.
            OutputColors->SetTableRange(0, static_cast<double>(n - 1));
        }
        double rgba[4];
        for (vtkIdType i = 0; i < n; ++i)
        {
            InputColors->GetTableValue(outerRings[static_cast<std::size_t>(i)], rgba);
            OutputColors->SetTableValue(i, rgba);
        }
    }
    return 1;
}
