/*
 * Feeds rings to the tessellation kit and translates the corners of its triangles into point ids.
 * Ids are gathered per ring, joined to the pending list when the ring ends, and become the lookup
 * table for output vertices when Tessellate runs. Triangles are read from the kit's own arrays on
 * request, so they must be fetched before the next tessellation.
 */
#include "avtPolygonToTrianglesTesselator.h"

#include <cstdlib>
#include <new>

#include "VertexManager.h"
#include "vtkCellType.h"
#include "vtkPolyData.h"

// The total only grows, since tess_std_free is given no size to subtract.
void* tess_std_alloc(void* userData, unsigned int size)
{
    *static_cast<std::int64_t*>(userData) += size;
    return std::malloc(size);
}

void tess_std_free(void* /*userData*/, void* ptr)
{
    std::free(ptr);
}

avtPolygonToTrianglesTesselator::avtPolygonToTrianglesTesselator(vtkPoints* pts)
    : tessNorm{0.0, 0.0, 1.0}, tessMemAllocator(new TESSalloc()), vertexManager(new VertexManager(pts)),
      xPoints(pts)
{
    tessMemAllocator->memalloc = tess_std_alloc;
    tessMemAllocator->memrealloc = nullptr;
    tessMemAllocator->memfree = tess_std_free;
    // The kit keeps the address of a member, so this object must stay where it is.
    tessMemAllocator->userData = &tessMemAllocated;
    tessMemAllocator->extraVertices = 5000;

    tessObj = tessNewTess(tessMemAllocator.get());
    if (tessObj == nullptr)
    {
        throw std::bad_alloc();
    }
}

avtPolygonToTrianglesTesselator::~avtPolygonToTrianglesTesselator()
{
    // The kit frees its memory through the allocator, which is still alive here because members
    // are destroyed after this body.
    tessDeleteTess(tessObj);
}

void avtPolygonToTrianglesTesselator::SetNormal(double x, double y, double z)
{
    tessNorm[0] = x;
    tessNorm[1] = y;
    tessNorm[2] = z;
}

void avtPolygonToTrianglesTesselator::SetNormal(const double* n)
{
    SetNormal(n[0], n[1], n[2]);
}

// EndContour leaves the ring in place, so without this call the next ring would start with the old
// vertices. Pending rings are untouched.
void avtPolygonToTrianglesTesselator::BeginContour()
{
    verts.clear();
    ringIds.clear();
}

void avtPolygonToTrianglesTesselator::AddContourVertex(const double* p)
{
    ringIds.push_back(vertexManager->GetVertexId(p));
    verts.insert(verts.end(), p, p + 3);
}

void avtPolygonToTrianglesTesselator::AddContourVertex(double x, double y, double z)
{
    const double p[3] = {x, y, z};
    AddContourVertex(p);
}

void avtPolygonToTrianglesTesselator::EndContour()
{
    // The stride and the count assume three doubles per vertex.
    tessAddContour(tessObj, 3, verts.data(), 3 * sizeof(double), static_cast<int>(verts.size()) / 3);
    pendingIds.insert(pendingIds.end(), ringIds.begin(), ringIds.end());
}

int avtPolygonToTrianglesTesselator::GetVertexId(const double* p)
{
    return vertexManager->GetVertexId(p);
}

int avtPolygonToTrianglesTesselator::Tessellate()
{
    // the kit consumes the pending rings whatever the outcome
    outputIds.swap(pendingIds);
    pendingIds.clear();
    if (tessTesselate(tessObj, TESS_WINDING_ODD, TESS_POLYGONS, 3, 3, tessNorm) != 1)
    {
        return 0;
    }
    return tessGetElementCount(tessObj);
}

int avtPolygonToTrianglesTesselator::Tessellate(vtkPolyData* pd)
{
    const int n = Tessellate();
    // Reading a triangle may append points to the set, but it leaves the triangle count unchanged.
    for (int i = 0; i < n; ++i)
    {
        int a, b, c;
        GetTriangleIndices(i, a, b, c);
        const vtkIdType ids[3] = {a, b, c};
        pd->InsertNextCell(VTK_TRIANGLE, 3, ids);
    }
    return n;
}

int avtPolygonToTrianglesTesselator::GetNumberOfTriangles() const
{
    return tessGetElementCount(tessObj);
}

void avtPolygonToTrianglesTesselator::GetTriangleIndices(int i, int& a, int& b, int& c) const
{
    const TESSreal* vertices = tessGetVertices(tessObj);
    // Each element has three corners, as requested in Tessellate, so triangle 2 starts at corner
    // 6. The index is not checked.
    const TESSindex* corners = tessGetElements(tessObj) + 3 * i;
    a = GetOutputVertexId(vertices, corners[0]);
    b = GetOutputVertexId(vertices, corners[1]);
    c = GetOutputVertexId(vertices, corners[2]);
}

int avtPolygonToTrianglesTesselator::GetOutputVertexId(const TESSreal* vertices, TESSindex index) const
{
    const std::size_t k = static_cast<std::size_t>(index);
    // Vertices the kit adds, such as those at edge crossings, lie past the ring ids. With 7 ids
    // and index 8 the table grows to 9 entries; 8 is looked up by its coordinates and kept, while
    // 7 stays -1 until it is asked for.
    if (k >= outputIds.size())
    {
        outputIds.resize(k + 1, -1);
    }
    if (outputIds[k] < 0)
    {
        outputIds[k] = vertexManager->GetVertexId(vertices + 3 * k);
    }
    return outputIds[k];
}
