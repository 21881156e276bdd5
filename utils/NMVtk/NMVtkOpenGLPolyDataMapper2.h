#ifndef NMVTKOPENGLPOLYDATAMAPPER2_H
#define NMVTKOPENGLPOLYDATAMAPPER2_H

#include <string>
#include <vector>

#include "vtkOpenGLPolyDataMapper.h"
#include "vtkSmartPointer.h"
#include "vtkWeakPointer.h"

class vtkLookupTable;

/*! \brief VTK's OpenGL poly data mapper for vector layers: it draws polygons with holes filled
 *  and their holes open, by drawing the triangles of NMPolygonToTriangles instead of the
 *  input's rings, each triangle in the colour that the layer's lookup table (one entry per
 *  input ring) gives its polygon.
 *
 *  The input stays the layer's rings; the mapper draws its triangulated copy (m_Tris, VTK's
 *  current input), made again at a draw when the rings are newer than it. The per-triangle
 *  table, which becomes the mapper's lookup table and its colour array, is derived again when
 *  the layer's table or the triangulation is newer than it. Without a lookup table of the
 *  layer's, or with scalar visibility off, triangles take the actor's colour.
 *
 *  The base is VTK's OpenGL mapper itself: the drawing (shaders, buffers, selection) lives
 *  there, and neither its shader sources nor its graphics resource callback are part of VTK's
 *  installed headers; so VTK's RenderPiece runs, and the copy takes the input's place when
 *  VTK starts drawing.
 */
class NMVtkOpenGLPolyDataMapper2 : public vtkOpenGLPolyDataMapper
{
public:
    static NMVtkOpenGLPolyDataMapper2* New();
    vtkTypeMacro(NMVtkOpenGLPolyDataMapper2, vtkOpenGLPolyDataMapper);

    /*! VTK's draw, with the lookup table's own range. */
    void RenderPiece(vtkRenderer* ren, vtkActor* act) override;
    /*! Triangulates the input again when it is newer than the triangulated copy, derives the
     *  colours again when needed and lets VTK draw the copy instead of the input. */
    void RenderPieceStart(vtkRenderer* ren, vtkActor* act) override;

    /*! Derives the per-triangle table from the layer's polygon table; called when drawing. */
    void UpdateColorMapping();

    /*! Prints \a label and the colours of \a lut on standard output, and makes the fully
     *  transparent ones opaque. */
    void PrintLookupTable(vtkLookupTable* lut, const std::string& label);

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

private:
    NMVtkOpenGLPolyDataMapper2(const NMVtkOpenGLPolyDataMapper2&) = delete;
    void operator=(const NMVtkOpenGLPolyDataMapper2&) = delete;

    /*! Triangulates the input again when it is newer than the triangulated copy. */
    void updateTriangles(vtkPolyData* input);
    bool needsColorMapping() const;

    //! per triangle of m_Tris, the ring index whose colour it takes
    std::vector<vtkIdType> TriIdsToPolyIds;
    vtkMTimeType LastColorChange = 0;
    vtkSmartPointer<vtkPolyData> m_Tris;
    // the table the layer set (one colour per ring), kept to derive again after a new
    // triangulation, and the table derived from it (one colour per triangle)
    vtkSmartPointer<vtkLookupTable> mPolygonColors;
    vtkSmartPointer<vtkLookupTable> mTriangleColors;
    vtkWeakPointer<vtkScalarsToColors> mDefaultColors;
};

#endif
