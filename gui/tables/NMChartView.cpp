/*
 * Creates one VTK render window and shares it between the Qt widget that shows it and the context
 * view that draws the charts.
 */
#include "NMChartView.h"

#include <QVBoxLayout>

#include "QVTKOpenGLNativeWidget.h"
#include "vtkAutoInit.h"
#include "vtkContextView.h"
#include "vtkEventQtSlotConnect.h"
#include "vtkGenericOpenGLRenderWindow.h"
#include "vtkRenderWindowInteractor.h"

// the charts draw through the OpenGL context device, which its module registers
VTK_MODULE_INIT(vtkRenderingContextOpenGL2);

NMChartView::NMChartView(QWidget* parent) : QWidget(parent)
{
    setWindowFlags(windowFlags() | Qt::Window);
    const qreal ratio = devicePixelRatioF();
    setGeometry(x(), y(), static_cast<int>(600 * ratio), static_cast<int>(500 * ratio));

    vtkNew<vtkGenericOpenGLRenderWindow> renWin;
    mVTKView = new QVTKOpenGLNativeWidget(renWin, this);
    mVTKView->setEnableHiDPI(true);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mVTKView);

    mContextView = vtkSmartPointer<vtkContextView>::New();
    mContextView->SetRenderWindow(renWin);
    // The interactor belongs to the same render window, so input on the widget reaches the chart
    // scene.
    mContextView->SetInteractor(renWin->GetInteractor());
}

NMChartView::~NMChartView()
{
    // Members are destroyed before child widgets, so without this the context view would be
    // released while the widget still exists.
    delete mVTKView;
}

vtkRenderWindow* NMChartView::getRenderWindow() const
{
    return mVTKView->renderWindow();
}

vtkContextView* NMChartView::getContextView() const
{
    return mContextView;
}
