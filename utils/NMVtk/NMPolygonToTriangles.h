#ifndef NMPOLYGONTOTRIANGLES_H
#define NMPOLYGONTOTRIANGLES_H

#include <vector>

#include "vtkPolyDataAlgorithm.h"

/*! \brief Triangulates the polygon rings of a vector layer, each outer ring together with the
 *  hole rings that follow it (cell array "nm_hole", 1 for a hole), so that holes stay open.
 *
 *  The output holds the triangles (cell scalars "nm_id": the triangle's own index) over one
 *  point per distinct vertex; PolyIds gives, per triangle, the polygon index of the last ring
 *  of its group, by which the polygon mapper colours it.
 */
class NMPolygonToTriangles : public vtkPolyDataAlgorithm
{
public:
    static NMPolygonToTriangles* New();
    vtkTypeMacro(NMPolygonToTriangles, vtkPolyDataAlgorithm);

    /*! Per output triangle, the polygon index of the last ring of its group (last run). */
    const std::vector<vtkIdType>& GetPolyIdMap() const { return PolyIds; }

protected:
    NMPolygonToTriangles() = default;
    ~NMPolygonToTriangles() override = default;

    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

private:
    NMPolygonToTriangles(const NMPolygonToTriangles&) = delete;
    void operator=(const NMPolygonToTriangles&) = delete;

    std::vector<vtkIdType> PolyIds;
};

#endif
