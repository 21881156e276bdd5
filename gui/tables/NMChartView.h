#ifndef NMCHARTVIEW_H
#define NMCHARTVIEW_H

#include <QWidget>

#include "vtkSmartPointer.h"

class QVTKOpenGLNativeWidget;
class vtkContextView;
class vtkEventQtSlotConnect;
class vtkRenderWindow;
class NMLogger;

/*! \brief A window of its own for charts: a VTK widget whose render window draws a 2-D context
 *  view, into whose scene histograms and scatter plots are put.
 */
class NMChartView : public QWidget
{
    Q_OBJECT
public:
    explicit NMChartView(QWidget* parent = nullptr);
    ~NMChartView() override;

    vtkRenderWindow* getRenderWindow() const;
    vtkContextView* getContextView() const;
    void setLogger(NMLogger* logger) { mLogger = logger; }

private:
    NMLogger* mLogger = nullptr;
    QVTKOpenGLNativeWidget* mVTKView;
    vtkSmartPointer<vtkContextView> mContextView;
    vtkSmartPointer<vtkEventQtSlotConnect> mSlotConnect;

    Q_DISABLE_COPY(NMChartView)
};

#endif
