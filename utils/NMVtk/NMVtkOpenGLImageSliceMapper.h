#ifndef NMVTKOPENGLIMAGESLICEMAPPER_H
#define NMVTKOPENGLIMAGESLICEMAPPER_H

#include "vtkOpenGLImageSliceMapper.h"

class NMVtkSliceLayer;
class vtkUnsignedCharArray;

/*! \brief VTK's OpenGL image slice mapper bound to a raster layer: before each render the
 *  layer updates the visible region and level, then sets the legend's scalars or, for an RGB
 *  legend, the composite (drawn with the colour pass on); then VTK draws.
 */
class NMVtkOpenGLImageSliceMapper : public vtkOpenGLImageSliceMapper
{
public:
    static NMVtkOpenGLImageSliceMapper* New();
    vtkTypeMacro(NMVtkOpenGLImageSliceMapper, vtkOpenGLImageSliceMapper);

    /*! The layer drawn for; not owned (the layer owns the mapper). Null draws as VTK does. */
    void SetNMLayer(NMVtkSliceLayer* layer) { mLayer = layer; }

    /*! The whole extent the mapper believes its data to have; marks nothing modified. */
    void SetDataWholeExtent(const int extent[6]);

    void Render(vtkRenderer* ren, vtkImageSlice* prop) override;

    /*! The RGBA bytes last mapped into the texture of the actor that draws the slice; null
     *  when that actor has no texture. */
    vtkUnsignedCharArray* GetTexture() const;

protected:
    NMVtkOpenGLImageSliceMapper() = default;
    ~NMVtkOpenGLImageSliceMapper() override = default;

private:
    NMVtkOpenGLImageSliceMapper(const NMVtkOpenGLImageSliceMapper&) = delete;
    void operator=(const NMVtkOpenGLImageSliceMapper&) = delete;

    NMVtkSliceLayer* mLayer = nullptr;
};

#endif
