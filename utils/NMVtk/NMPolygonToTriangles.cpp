#include "NMPolygonToTriangles.h"

#include <iostream>

#include "avtPolygonToTrianglesTesselator.h"
#include "vtkCellArray.h"
#include "vtkCellArrayIterator.h"
#include "vtkCellData.h"
#include "vtkInformation.h"
#include "vtkInformationVector.h"
#include "vtkLongArray.h"
#include "vtkNew.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMPolygonToTriangles);

int NMPolygonToTriangles::RequestData(vtkInformation* /*request*/, vtkInformationVector** inputVector,
                                      vtkInformationVector* outputVector)
{
    PolyIds.clear();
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
    auto* holes = vtkUnsignedCharArray::SafeDownCast(input->GetCellData()->GetArray("nm_hole"));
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
        points->SetDataType(input->GetPoints()->GetDataType());
    }
    points->Allocate(6 * numCells, 1000);
    output->SetPoints(points);

    std::cout << "polys2tris: npolys: " << numPolys << std::endl;

    vtkNew<vtkLongArray> ids;
    ids->SetName("nm_id");
    ids->Allocate(6 * numCells, 1000);

    avtPolygonToTrianglesTesselator tess(points);
    tess.SetNormal(0, 0, 1);

    std::cout << "polys2tris: processing input polygons ... " << std::endl;
    auto ring = vtk::TakeSmartPointer(polys->NewIterator());
    ring->GoToFirstCell();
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
        if (this->GetAbortExecute())
        {
            break;
        }
        addRing();
        while (k < numPolys - 1 && holes->GetValue(k + 1) == 1)
        {
            addRing();
            ++k;
        }
        const int m = tess.Tessellate(output);
        for (int i = 0; i < m; ++i, ++t)
        {
            ids->InsertValue(t, t);
            PolyIds.push_back(k);
        }
        this->UpdateProgress(static_cast<float>(k) / static_cast<float>(numPolys));
    }

    ids->Squeeze();
    points->Squeeze();
    output->Squeeze();
    output->GetCellData()->SetScalars(ids);
    output->BuildCells();
    return 1;
}
