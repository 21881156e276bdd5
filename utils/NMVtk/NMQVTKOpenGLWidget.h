#ifndef NMQVTKOPENGLWIDGET_H
#define NMQVTKOPENGLWIDGET_H

#include "QVTKOpenGLNativeWidget.h"

/*! \brief The map view's widget: VTK's native Qt OpenGL widget with high-DPI support on and
 *  without the window grab some desktops take on a drag ("_kde_no_window_grab").
 */
class NMQVTKOpenGLWidget : public QVTKOpenGLNativeWidget
{
    Q_OBJECT
public:
    explicit NMQVTKOpenGLWidget(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    NMQVTKOpenGLWidget(vtkGenericOpenGLRenderWindow* window, QWidget* parent = nullptr,
                       Qt::WindowFlags f = Qt::WindowFlags());
    ~NMQVTKOpenGLWidget() override = default;

private:
    void setUp();

    Q_DISABLE_COPY(NMQVTKOpenGLWidget)
};

#endif
