#ifndef NMMAPPICKING_H
#define NMMAPPICKING_H

class QVTKOpenGLNativeWidget;
class vtkCell;
class vtkImageData;
class vtkPolyData;
class vtkRenderWindowInteractor;
class vtkRenderer;
class NMVtkInteractorStyleImage;

/*! \brief What a click or a move over the map points at: the world point under the mouse, the
 *  polygon ring holding it, the record a raster's pixel names, and the map's own interactor
 *  style.
 */
namespace nmmappicking
{
/*! The map's interactor style, or null while another style (3-D) is on. */
NMVtkInteractorStyleImage* mapStyle(QVTKOpenGLNativeWidget* widget);
/*! The world point under the event position of \a iren seen through \a renderer; its z is 0. */
void eventWorldPoint(vtkRenderer* renderer, vtkRenderWindowInteractor* iren, double world[4]);
/*! Whether the pixel \a index lies in the part of the image that \a img holds. */
bool inExtent(vtkImageData* img, const int* index);
/*! Whether \a pt lies inside the closed ring \a cell (crossings of a ray toward +x); sets the
 *  z of \a pt to 0. */
bool pointInPolygon2D(double* pt, vtkCell* cell);
/*! The last outer ring of \a pd holding \a world (hole rings are skipped, so a click in a hole
 *  picks the polygon around it); -1 when none holds it. */
long long polygonAt(vtkPolyData* pd, double* world);
/*! The record that the value of the first point array of \a img at \a index names; -1, with a
 *  warning on standard error, for a value type that names none. */
long long pixelRecord(vtkImageData* img, const int* index);
} // namespace nmmappicking

#endif
