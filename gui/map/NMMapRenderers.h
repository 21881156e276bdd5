#ifndef NMMAPRENDERERS_H
#define NMMAPRENDERERS_H

#include "vtkSmartPointer.h"

class QString;
class vtkGenericOpenGLRenderWindow;
class vtkImageWriter;
class vtkOrientationMarkerWidget;
class vtkRenderWindow;
class vtkRenderWindowInteractor;
class vtkRenderer;

/*! \brief The map view's VTK set-up: a stereo-capable render window of two layers, the
 *  background renderer that owns the map camera, the scale bar's renderer above it on the same
 *  camera, and the axes marker of the 3-D map.
 */
namespace nmmaprenderers
{
/*! A render window of two layers with alpha bit planes, no multi-sampling, stereo capable. */
vtkSmartPointer<vtkGenericOpenGLRenderWindow> makeRenderWindow();
/*! Layer 0: grey background, parallel projection. */
vtkSmartPointer<vtkRenderer> makeBackgroundRenderer();
/*! Layer 1 on \a background's camera, holding a hidden scale bar drawn for \a dpi. */
vtkSmartPointer<vtkRenderer> makeScaleRenderer(vtkRenderer* background, int dpi);
/*! The axes marker of \a interactor, disabled and not interactive. */
vtkSmartPointer<vtkOrientationMarkerWidget> makeOrientationMarker(vtkRenderWindowInteractor* interactor);
/*! The writer of a map image named \a fileName: PNG for ".png", JPEG for ".jpg" or "jpeg" (in
 *  any case); null for another ending. */
vtkSmartPointer<vtkImageWriter> imageWriterFor(const QString& fileName);
/*! Writes what \a renWin shows, magnified by \a factor, into \a fileName; false, writing
 *  nothing, when the file's ending names no image format. */
bool saveMapImage(vtkRenderWindow* renWin, int factor, const QString& fileName);
} // namespace nmmaprenderers

#endif
