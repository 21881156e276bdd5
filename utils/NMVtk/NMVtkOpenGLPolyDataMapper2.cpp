#include "NMVtkOpenGLPolyDataMapper2.h"

#include <algorithm>
#include <iomanip>
#include <iostream>

#include "NMPolygonToTriangles.h"
#include "vtkLookupTable.h"
#include "vtkObjectFactory.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMVtkOpenGLPolyDataMapper2);

NMVtkOpenGLPolyDataMapper2::NMVtkOpenGLPolyDataMapper2() = default;

NMVtkOpenGLPolyDataMapper2::~NMVtkOpenGLPolyDataMapper2()
{
    // VTK's part outlives the triangulated copy it points to
    this->CurrentInput = nullptr;
}

void NMVtkOpenGLPolyDataMapper2::RenderPiece(vtkRenderer* ren, vtkActor* act)
{
    // VTK's own steps (it registers the graphics resources, which only its callback can do),
    // up to RenderPieceStart, where the triangulated copy takes the input's place
    this->UseLookupTableScalarRangeOn();
    vtkOpenGLPolyDataMapper::RenderPiece(ren, act);
}

void NMVtkOpenGLPolyDataMapper2::RenderPieceStart(vtkRenderer* ren, vtkActor* act)
{
    // the triangles and their colours are brought up to date before VTK builds its buffers
    updateTriangles(this->GetInput());
    this->CurrentInput = m_Tris;
    if (m_Tris->GetNumberOfCells() > 0 && needsColorMapping())
    {
        UpdateColorMapping();
    }
    vtkOpenGLPolyDataMapper::RenderPieceStart(ren, act);
}

void NMVtkOpenGLPolyDataMapper2::updateTriangles(vtkPolyData* input)
{
    if (m_Tris != nullptr && m_Tris->GetMTime() >= input->GetMTime())
    {
        return;
    }
    vtkNew<NMPolygonToTriangles> triangulation;
    triangulation->SetInputData(input);
    triangulation->Update();
    // a copy without the filter's pipeline, so that the filter goes now; it is newer than the
    // input also when the filter refused the rings, which are then not tried again until they
    // change
    m_Tris = vtkSmartPointer<vtkPolyData>::New();
    m_Tris->ShallowCopy(triangulation->GetOutput());
    if (m_Tris->GetPoints() == nullptr)
    {
        // refused rings: an empty point set, over which VTK draws nothing
        m_Tris->SetPoints(vtkSmartPointer<vtkPoints>::New());
    }
    TriIdsToPolyIds = triangulation->GetPolyIdMap();
}

void NMVtkOpenGLPolyDataMapper2::CreateDefaultLookupTable()
{
    vtkOpenGLPolyDataMapper::CreateDefaultLookupTable();
    mDefaultColors = this->LookupTable;
}

bool NMVtkOpenGLPolyDataMapper2::needsColorMapping() const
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
           (mPolygonColors->GetMTime() > LastColorChange || m_Tris->GetMTime() > LastColorChange ||
            mTriangleColors->GetNumberOfTableValues() != m_Tris->GetNumberOfCells());
}

void NMVtkOpenGLPolyDataMapper2::UpdateColorMapping()
{
    if (this->LookupTable != nullptr && this->LookupTable != mTriangleColors.GetPointer())
    {
        mPolygonColors = vtkLookupTable::SafeDownCast(this->LookupTable);
        mTriangleColors = nullptr;
    }
    if (TriIdsToPolyIds.empty() || mPolygonColors == nullptr)
    {
        return;
    }
    // the polygon table's real entries: VTK keeps at least two colours, also over one value
    const vtkIdType numEntries = mPolygonColors->GetTable()->GetNumberOfTuples();
    if (numEntries == 0)
    {
        return;
    }
    const auto n = static_cast<vtkIdType>(TriIdsToPolyIds.size());
    auto triangleColors = vtkSmartPointer<vtkLookupTable>::New();
    triangleColors->SetNumberOfTableValues(n);
    double rgba[4];
    for (vtkIdType i = 0; i < n; ++i)
    {
        mPolygonColors->GetTableValue(std::clamp<vtkIdType>(TriIdsToPolyIds[i], 0, numEntries - 1), rgba);
        triangleColors->SetTableValue(i, rgba);
    }
    mTriangleColors = triangleColors;
    this->SetLookupTable(triangleColors);
    LastColorChange = triangleColors->GetMTime();
}

void NMVtkOpenGLPolyDataMapper2::PrintLookupTable(vtkLookupTable* lut, const std::string& label)
{
    std::cout << label << std::endl;
    if (lut == nullptr)
    {
        return;
    }
    // the table's own entries: an unbuilt table counts colours it does not hold yet
    const vtkIdType numColors = std::min(lut->GetNumberOfColors(), lut->GetTable()->GetNumberOfTuples());
    // three digits for the listing only: the stream's later numbers keep their own precision
    const std::streamsize precision = std::cout.precision();
    double rgba[4];
    for (vtkIdType k = 0; k < numColors; ++k)
    {
        lut->GetTableValue(k, rgba);
        std::cout << "  " << k << "\t" << std::setprecision(3) << rgba[0] << " " << rgba[1] << " " << rgba[2] << " "
                  << rgba[3] << std::endl;
        if (rgba[3] == 0)
        {
            rgba[3] = 1;
        }
        lut->SetTableValue(k, rgba);
    }
    std::cout.precision(precision);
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
