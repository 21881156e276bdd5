#ifndef NMPOLYGONTOTRIANGLES_H
#define NMPOLYGONTOTRIANGLES_H

#include <vector>

#include "vtkPolyDataAlgorithm.h"
#include "vtkSmartPointer.h"

class vtkLookupTable;

/*! \brief Triangulates the polygon rings of a vector layer, each outer ring together with the
 *  hole rings that follow it (cell array "nm_hole", 1 for a hole), so that holes stay open.
 *
 *  The output holds the triangles (cell scalars "nm_id": the triangle's own index) over one
 *  point per distinct vertex; PolyIds gives, per triangle, the polygon index of the last ring
 *  of its group, by which the polygon mapper colours it. With input colours (one per ring),
 *  a run also gives one colour per triangle, that of its group's outer ring.
 */
class NMPolygonToTriangles : public vtkPolyDataAlgorithm
{
public:
    static NMPolygonToTriangles* New();
    vtkTypeMacro(NMPolygonToTriangles, vtkPolyDataAlgorithm);

    /*! Per output triangle, the polygon index of the last ring of its group (last run that
     *  got as far as triangulating; a refused run leaves the previous map). */
    std::vector<vtkIdType> GetPolyIdMap() const { return PolyIds; }

    /*! Colours by polygon index, for the colours by triangle of the next run. */
    void SetInputColors(vtkLookupTable* colors);
    /*! One colour per triangle of the last run, that of the triangle's outer ring; null unless
     *  input colours were set before it. */
    vtkLookupTable* GetOutputColors() const;

    /*! Lists the polygons of \a pd from index \a first to \a last, both included (a negative
     *  \a first counts as 0, a negative \a last as the last polygon), with their points, on
     *  standard output. */
    void reportTris(vtkPolyData* pd, int first = -1, int last = -1);

protected:
    NMPolygonToTriangles();
    ~NMPolygonToTriangles() override;

    int RequestData(vtkInformation* request, vtkInformationVector** inputVector,
                    vtkInformationVector* outputVector) override;

private:
    NMPolygonToTriangles(const NMPolygonToTriangles&) = delete;
    void operator=(const NMPolygonToTriangles&) = delete;

    vtkSmartPointer<vtkLookupTable> InputColors;
    vtkSmartPointer<vtkLookupTable> OutputColors;
    std::vector<vtkIdType> PolyIds;
};

#endif
