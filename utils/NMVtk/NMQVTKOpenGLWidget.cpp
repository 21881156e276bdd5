/*
 * Both constructors pass their arguments to VTK's widget and then call setUp(), so the two
 * settings hold whichever way the widget is created.
 */
#include "NMQVTKOpenGLWidget.h"

#include <QVariant>

NMQVTKOpenGLWidget::NMQVTKOpenGLWidget(QWidget* parent, Qt::WindowFlags f) : QVTKOpenGLNativeWidget(parent, f)
{
    setUp();
}

NMQVTKOpenGLWidget::NMQVTKOpenGLWidget(vtkGenericOpenGLRenderWindow* window, QWidget* parent, Qt::WindowFlags f)
    : QVTKOpenGLNativeWidget(window, parent, f)
{
    setUp();
}

void NMQVTKOpenGLWidget::setUp()
{
    setEnableHiDPI(true);
    setProperty("_kde_no_window_grab", true);
}
