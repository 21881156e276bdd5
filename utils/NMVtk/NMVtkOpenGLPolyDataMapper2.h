#ifndef NMVTKOPENGLPOLYDATAMAPPER2_H
#define NMVTKOPENGLPOLYDATAMAPPER2_H

#include <vector>

#include "vtkOpenGLPolyDataMapper.h"
#include "vtkSmartPointer.h"
#include "vtkWeakPointer.h"

class NMPolygonToTriangles;
class vtkLookupTable;

/*! \brief VTK's OpenGL poly data mapper for vector layers: it draws polygons with holes filled
 *  and their holes open, by drawing the triangles of NMPolygonToTriangles instead of the
 *  input's rings, each triangle in the colour that the layer's lookup table (one entry per
 *  input ring) gives its polygon.
 *
 *  The layer's rings go into the mapper's own triangulation filter, whose output is what the
 *  mapper draws (and what GetInput returns), so VTK's pipeline triangulates again only when
 *  the rings change. The per-triangle table, which becomes the mapper's lookup table and its
 *  colour array, is derived again only when the layer's table or the triangulation is newer
 *  than it. Without a lookup table, or with scalar visibility off, triangles take the actor's
 *  colour.
 */
class NMVtkOpenGLPolyDataMapper2 : public vtkOpenGLPolyDataMapper
{
public:
    static NMVtkOpenGLPolyDataMapper2* New();
    vtkTypeMacro(NMVtkOpenGLPolyDataMapper2, vtkOpenGLPolyDataMapper);

    using vtkOpenGLPolyDataMapper::SetInputConnection;
    /*! Connects \a input (the layer's rings) to the triangulation, and the triangulation to
     *  the mapper; SetInputData comes here too. */
    void SetInputConnection(int port, vtkAlgorithmOutput* input) override;

    void RenderPiece(vtkRenderer* ren, vtkActor* act) override;

    /*! Derives the per-triangle table from the layer's polygon table; called when drawing. */
    void UpdateColorMapping();

    using vtkOpenGLPolyDataMapper::MapScalars;
    /*! Maps nothing: the colours were chosen per triangle when the buffers were built. */
    vtkUnsignedCharArray* MapScalars(vtkDataSet* input, double alpha, int& cellFlag) override;

protected:
    NMVtkOpenGLPolyDataMapper2();
    ~NMVtkOpenGLPolyDataMapper2() override;

    /*! VTK's buffer build, with the per-triangle table's colours (or none) as the colour array. */
    void BuildBufferObjects(vtkRenderer* ren, vtkActor* act) override;

    /*! VTK's default table, remembered: asked for while drawing, it is no layer's colours. */
    void CreateDefaultLookupTable() override;

    /*! Reports the triangulation to VTK's garbage collector besides what VTK's mapper holds. */
    void ReportReferences(vtkGarbageCollector* collector) override;

private:
    NMVtkOpenGLPolyDataMapper2(const NMVtkOpenGLPolyDataMapper2&) = delete;
    void operator=(const NMVtkOpenGLPolyDataMapper2&) = delete;

    bool needsColorMapping(vtkPolyData* tris) const;

    vtkSmartPointer<NMPolygonToTriangles> mTriangulation;
    vtkMTimeType LastColorChange = 0;
    // the table the layer set (one colour per ring), kept to derive again after a new
    // triangulation, and the table derived from it (one colour per triangle)
    vtkSmartPointer<vtkLookupTable> mPolygonColors;
    vtkSmartPointer<vtkLookupTable> mTriangleColors;
    vtkWeakPointer<vtkScalarsToColors> mDefaultColors;
};

#endif
