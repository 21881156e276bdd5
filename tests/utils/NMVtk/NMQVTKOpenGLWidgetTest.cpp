/*
 * Builds the widget with and without a caller's render window and checks that both have high-DPI
 * on and carry the no-window-grab property.
 */
#include <memory>

#include <QApplication>

#include <gtest/gtest.h>

#include "NMQVTKOpenGLWidget.h"
#include "vtkGenericOpenGLRenderWindow.h"
#include "vtkNew.h"

namespace
{
QApplication& application()
{
    // QApplication keeps references to argc and argv, so they must live as long as app; Qt also
    // needs it before any widget.
    static int argc = 1;
    static char name[] = "nmvtk_test";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

TEST(NMQVTKOpenGLWidget, HighDpiOnAndNoWindowGrab)
{
    application();
    vtkNew<vtkGenericOpenGLRenderWindow> window;
    std::unique_ptr<NMQVTKOpenGLWidget> widgets[] = {std::make_unique<NMQVTKOpenGLWidget>(),
                                                     std::make_unique<NMQVTKOpenGLWidget>(window.GetPointer())};
    for (const auto& w : widgets)
    {
        EXPECT_TRUE(w->enableHiDPI());
        const QVariant grab = w->property("_kde_no_window_grab");
        EXPECT_EQ(QVariant::Bool, grab.type());
        EXPECT_TRUE(grab.toBool());
    }
    EXPECT_EQ(window.GetPointer(), widgets[1]->renderWindow());
}
}
