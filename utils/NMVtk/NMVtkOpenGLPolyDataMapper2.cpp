#include "NMVtkOpenGLPolyDataMapper2.h"

#include <algorithm>

#include "NMPolygonToTriangles.h"
#include "vtkGarbageCollector.h"
#include "vtkLookupTable.h"
#include "vtkObjectFactory.h"
#include "vtkPolyData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMVtkOpenGLPolyDataMapper2);

NMVtkOpenGLPolyDataMapper2::NMVtkOpenGLPolyDataMapper2() : mTriangulation(vtkSmartPointer<NMPolygonToTriangles>::New())
{
}

NMVtkOpenGLPolyDataMapper2::~NMVtkOpenGLPolyDataMapper2() = default;

void NMVtkOpenGLPolyDataMapper2::SetInputConnection(int port, vtkAlgorithmOutput* input)
{
    mTriangulation->SetInputConnection(0, input);
    vtkOpenGLPolyDataMapper::SetInputConnection(port, input != nullptr ? mTriangulation->GetOutputPort() : nullptr);
}

void NMVtkOpenGLPolyDataMapper2::ReportReferences(vtkGarbageCollector* collector)
{
    this->Superclass::ReportReferences(collector);
    // the triangulation's output is the mapper's input, so the two reference each other through
    // the pipeline: the collector frees them together only when it sees this reference too
    vtkGarbageCollectorReport(collector, mTriangulation, "Triangulation");
}

void NMVtkOpenGLPolyDataMapper2::RenderPiece(vtkRenderer* ren, vtkActor* act)
{
    if (ren->GetRenderWindow()->CheckAbortStatus())
    {
        return;
    }
    // bring the triangles up to date first, so that their colours can be derived before VTK
    // builds its buffers; VTK's own update in RenderPiece then finds nothing to do
    vtkAlgorithm* triangulation = this->GetNumberOfInputConnections(0) > 0 ? this->GetInputAlgorithm() : nullptr;
    if (triangulation != nullptr && !this->Static)
    {
        triangulation->Update();
    }
    vtkPolyData* tris = this->GetInput();
    if (tris != nullptr && tris->GetNumberOfCells() > 0 && needsColorMapping(tris))
    {
        UpdateColorMapping();
    }
    this->UseLookupTableScalarRangeOn();
    vtkOpenGLPolyDataMapper::RenderPiece(ren, act);
}

void NMVtkOpenGLPolyDataMapper2::CreateDefaultLookupTable()
{
    vtkOpenGLPolyDataMapper::CreateDefaultLookupTable();
    mDefaultColors = this->LookupTable;
}

bool NMVtkOpenGLPolyDataMapper2::needsColorMapping(vtkPolyData* tris) const
{
    if (this->LookupTable == nullptr || this->LookupTable == mDefaultColors.GetPointer())
    {
        return false;
    }
    if (this->LookupTable != mTriangleColors.GetPointer())
    {
        return true; // the layer set a table of its own
    }
    return mPolygonColors != nullptr &&
           (mPolygonColors->GetMTime() > LastColorChange || tris->GetMTime() > LastColorChange ||
            mTriangleColors->GetNumberOfTableValues() != tris->GetNumberOfCells());
}

void NMVtkOpenGLPolyDataMapper2::UpdateColorMapping()
{
    if (this->LookupTable != nullptr && this->LookupTable != mTriangleColors.GetPointer())
    {
        mPolygonColors = vtkLookupTable::SafeDownCast(this->LookupTable);
        mTriangleColors = nullptr;
    }
    const std::vector<vtkIdType>& polyIds = mTriangulation->GetPolyIdMap();
    if (polyIds.empty() || mPolygonColors == nullptr)
    {
        return;
    }
    // the polygon table's real entries: VTK keeps at least two colours, also over one value
    const vtkIdType numEntries = mPolygonColors->GetTable()->GetNumberOfTuples();
    if (numEntries == 0)
    {
        return;
    }
    const vtkIdType n = static_cast<vtkIdType>(polyIds.size());
    auto triangleColors = vtkSmartPointer<vtkLookupTable>::New();
    triangleColors->SetNumberOfTableValues(n);
    double rgba[4];
    for (vtkIdType i = 0; i < n; ++i)
    {
        mPolygonColors->GetTableValue(std::clamp<vtkIdType>(polyIds[i], 0, numEntries - 1), rgba);
        triangleColors->SetTableValue(i, rgba);
    }
    mTriangleColors = triangleColors;
    this->SetLookupTable(triangleColors);
    LastColorChange = triangleColors->GetMTime();
}

void NMVtkOpenGLPolyDataMapper2::BuildBufferObjects(vtkRenderer* ren, vtkActor* act)
{
    if (this->CurrentInput == nullptr)
    {
        return;
    }
    // entry i colours triangle i, so the table is used only while it has one entry per triangle
    vtkUnsignedCharArray* colors = nullptr;
    if (this->ScalarVisibility && mTriangleColors != nullptr && this->LookupTable == mTriangleColors.GetPointer() &&
        mTriangleColors->GetTable()->GetNumberOfTuples() == this->CurrentInput->GetNumberOfCells())
    {
        colors = mTriangleColors->GetTable();
    }
    if (colors != this->Colors)
    {
        if (colors != nullptr)
        {
            colors->Register(this);
        }
        if (this->Colors != nullptr)
        {
            this->Colors->UnRegister(this);
        }
        this->Colors = colors;
    }
    vtkOpenGLPolyDataMapper::BuildBufferObjects(ren, act);
}

vtkUnsignedCharArray* NMVtkOpenGLPolyDataMapper2::MapScalars(vtkDataSet* /*input*/, double /*alpha*/, int& cellFlag)
{
    cellFlag = 1;
    return this->Colors;
}
