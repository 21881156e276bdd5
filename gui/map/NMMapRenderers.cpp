#include "NMMapRenderers.h"

#include <QString>

#include "vtkAxesActor.h"
#include "vtkCamera.h"
#include "vtkGenericOpenGLRenderWindow.h"
#include "vtkJPEGWriter.h"
#include "vtkNew.h"
#include "vtkOrientationMarkerWidget.h"
#include "vtkPNGWriter.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkTextProperty.h"
#include "vtkWindowToImageFilter.h"

#include "NMVtkMapScale.h"

namespace nmmaprenderers
{
vtkSmartPointer<vtkGenericOpenGLRenderWindow> makeRenderWindow()
{
    auto renWin = vtkSmartPointer<vtkGenericOpenGLRenderWindow>::New();
    renWin->SetStereoCapableWindow(1);
    renWin->SetStereoType(VTK_STEREO_CRYSTAL_EYES);
    renWin->SetAlphaBitPlanes(1);
    renWin->SetMultiSamples(0);
    renWin->SetNumberOfLayers(2);
    return renWin;
}

vtkSmartPointer<vtkRenderer> makeBackgroundRenderer()
{
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->SetLayer(0);
    renderer->GetActiveCamera()->ParallelProjectionOn();
    renderer->SetBackground(0.7, 0.7, 0.7);
    return renderer;
}

vtkSmartPointer<vtkRenderer> makeScaleRenderer(vtkRenderer* background, int dpi)
{
    // the scale bar follows the map camera
    auto renderer = vtkSmartPointer<vtkRenderer>::New();
    renderer->SetActiveCamera(background->GetActiveCamera());
    renderer->SetLayer(1);

    vtkNew<NMVtkMapScale> scale;
    scale->AllAxesOff();
    scale->SetLabelModeToXYCoordinates();
    scale->LegendVisibilityOff();
    scale->GetLegendTitleProperty()->SetFontSize(12);
    scale->GetLegendTitleProperty()->ItalicOff();
    scale->GetLegendLabelProperty()->SetFontSize(10);
    scale->GetLegendLabelProperty()->ItalicOff();
    scale->VisibilityOn();
    renderer->AddViewProp(scale);
    scale->mDPI = dpi;
    return renderer;
}

vtkSmartPointer<vtkOrientationMarkerWidget> makeOrientationMarker(vtkRenderWindowInteractor* interactor)
{
    vtkNew<vtkAxesActor> axes;
    axes->SetShaftType(vtkAxesActor::LINE_SHAFT);
    axes->SetXAxisLabelText("X");
    axes->SetYAxisLabelText("Y");
    axes->SetZAxisLabelText("Z");
    axes->SetTotalLength(10, 10, 10);
    axes->SetOrigin(0, 0, 0);

    auto marker = vtkSmartPointer<vtkOrientationMarkerWidget>::New();
    marker->SetOrientationMarker(axes);
    marker->SetInteractor(interactor);
    marker->SetViewport(0, 0, 0.2, 0.2);
    // VTK changes the interaction of an enabled marker only; it stays off when the 3-D mode
    // enables the marker again
    marker->SetEnabled(1);
    marker->InteractiveOff();
    marker->SetEnabled(0);
    return marker;
}

vtkSmartPointer<vtkImageWriter> imageWriterFor(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QLatin1String(".jpg")) || lower.endsWith(QLatin1String("jpeg")))
    {
        return vtkSmartPointer<vtkJPEGWriter>::New();
    }
    if (lower.endsWith(QLatin1String(".png")))
    {
        return vtkSmartPointer<vtkPNGWriter>::New();
    }
    return nullptr;
}

bool saveMapImage(vtkRenderWindow* renWin, int factor, const QString& fileName)
{
    vtkSmartPointer<vtkImageWriter> writer = imageWriterFor(fileName);
    if (writer == nullptr)
    {
        return false;
    }
    auto grab = vtkSmartPointer<vtkWindowToImageFilter>::New();
    grab->SetInput(renWin);
    grab->SetScale(factor, factor);
    grab->FixBoundaryOn();
    writer->SetInputConnection(grab->GetOutputPort());
    writer->SetFileName(fileName.toUtf8().constData());
    writer->Write();
    return true;
}
} // namespace nmmaprenderers
