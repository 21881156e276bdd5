#ifndef AVTPOLYGONTOTRIANGLESTESSELATOR_H
#define AVTPOLYGONTOTRIANGLESTESSELATOR_H

#include <cstdint>
#include <memory>
#include <vector>

#include "tesselator.h"

class vtkPoints;
class vtkPolyData;
class VertexManager;

/*! The kit's allocation callbacks: \a userData points to the 64-bit total of bytes requested. */
void* tess_std_alloc(void* userData, unsigned int size);
void tess_std_free(void* userData, void* ptr);

/*! \brief Triangulates planar polygons with holes under the odd winding rule into VTK
 *  triangles whose corners are points of the caller's point set, one point per distinct vertex
 *  (VertexManager) for the object's whole life.
 *
 *  One polygon: BeginContour, AddContourVertex for each vertex, EndContour, for the outer ring
 *  and each hole in any order and orientation; then Tessellate. Every tessellation consumes the
 *  rings given since the previous one, also when it fails.
 */
class avtPolygonToTrianglesTesselator
{
public:
    /*! \a pts stays the caller's, with every point added to it; throws std::bad_alloc when the
     *  kit's object cannot be made. */
    explicit avtPolygonToTrianglesTesselator(vtkPoints* pts);
    virtual ~avtPolygonToTrianglesTesselator();

    avtPolygonToTrianglesTesselator(const avtPolygonToTrianglesTesselator&) = delete;
    avtPolygonToTrianglesTesselator& operator=(const avtPolygonToTrianglesTesselator&) = delete;

    /*! The projection normal of every later tessellation; (0, 0, 1) after construction. */
    void SetNormal(double x, double y, double z);
    void SetNormal(const double* n);

    void BeginContour();
    /*! Registers the vertex with the point set at once, then appends it to the ring. */
    void AddContourVertex(const double* p);
    void AddContourVertex(double x, double y, double z);
    /*! Hands the ring to the kit, which joins its last vertex to the first. */
    void EndContour();

    int GetVertexId(const double* p);

    /*! The number of triangles of the pending rings; 0 when the kit fails or none is pending. */
    int Tessellate();
    /*! Tessellates and appends each triangle to \a pd as a triangle cell, in the kit's order;
     *  \a pd must use the point set the tessellator was made for. Returns the triangle count. */
    int Tessellate(vtkPolyData* pd);

    /*! The triangles of the last tessellation. */
    int GetNumberOfTriangles() const;
    /*! The point ids of triangle \a i (0 to GetNumberOfTriangles() - 1) of the last tessellation. */
    void GetTriangleIndices(int i, int& a, int& b, int& c) const;

private:
    /*! The point id of output vertex \a index of the last tessellation. */
    int GetOutputVertexId(const TESSreal* vertices, TESSindex index) const;

    double tessNorm[3];
    std::vector<double> verts;
    // The point ids of the ring being built, of the rings handed to the kit since the last
    // tessellation, and of the last tessellation's output vertices (-1 until looked up): the
    // kit's output starts with the ring vertices in the order they were added, so their
    // corners need no second lookup.
    std::vector<int> ringIds;
    std::vector<int> pendingIds;
    mutable std::vector<int> outputIds;
    std::int64_t tessMemAllocated = 0;
    std::unique_ptr<TESSalloc> tessMemAllocator;
    TESStesselator* tessObj = nullptr;
    std::unique_ptr<VertexManager> vertexManager;
    vtkPoints* xPoints;
};

#endif
