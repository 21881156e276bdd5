/*
 * Turns left drags and wheel steps into camera changes. A press stores the start position, finds
 * the renderer and, in the zoom modes, copies the window's pixels; moves then pan or redraw the
 * box over that copy, and the release ends the pan or calls Zoom(). mMoving links the three: it is
 * set at the end of a press that found a renderer, and without it moves and the box zoom are
 * skipped. The mode is read afresh at each event, not stored at the press.
 */
#include "NMVtkInteractorStyleImage.h"

#include <algorithm>
#include <cstdlib>

#include "vtkCamera.h"
#include "vtkCommand.h"
#include "vtkObjectFactory.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

vtkStandardNewMacro(NMVtkInteractorStyleImage);

NMVtkInteractorStyleImage::NMVtkInteractorStyleImage() : mPixelArray(vtkUnsignedCharArray::New())
{
    // VTK's StartPan does nothing while a state is set: the first pan skips VTK's start of an
    // interaction, and its release ends the state as usual
    this->State = VTKIS_PAN;
}

NMVtkInteractorStyleImage::~NMVtkInteractorStyleImage()
{
    // Gives up the reference that New() returned in the constructor.
    mPixelArray->Delete();
}

void NMVtkInteractorStyleImage::setDevicePixelRatio(double /*ratio*/)
{
    // the Qt widget already reports positions in device pixels
    mDPR = 1.0;
}

void NMVtkInteractorStyleImage::eventPosition(int pos[2]) const
{
    const int* p = this->Interactor->GetEventPosition();
    pos[0] = static_cast<int>(p[0] * mDPR);
    pos[1] = static_cast<int>(p[1] * mDPR);
}

void NMVtkInteractorStyleImage::OnLeftButtonDown()
{
    int p[2];
    eventPosition(p);
    mStartPosition[0] = mEndPosition[0] = p[0];
    mStartPosition[1] = mEndPosition[1] = p[1];
    this->FindPokedRenderer(p[0], p[1]);
    // Leaving here does not set mMoving, so a press that finds no renderer starts no drag.
    if (this->CurrentRenderer == nullptr)
    {
        return;
    }
    switch (mNMInteractorMode)
    {
    case NM_INTERACT_PAN: this->StartPan(); break;
    case NM_INTERACT_ZOOM_IN:
    case NM_INTERACT_ZOOM_OUT:
        if (this->Interactor != nullptr)
        {
            vtkRenderWindow* win = this->Interactor->GetRenderWindow();
            const int* size = win->GetSize();
            // The array is sized for three bytes per window pixel, so its tuple count also records
            // the size at the press: 800 by 600 gives 480000 tuples, which DrawRubberBand()
            // checks.
            mPixelArray->Initialize();
            mPixelArray->SetNumberOfComponents(3);
            mPixelArray->SetNumberOfTuples(static_cast<vtkIdType>(size[0]) * size[1]);
            win->GetPixelData(0, 0, size[0] - 1, size[1] - 1, 1, mPixelArray);
        }
        break;
    case NM_INTERACT_MULTI: vtkInteractorStyleImage::OnLeftButtonDown(); break;
    }
    mMoving = 1;
}

void NMVtkInteractorStyleImage::OnMouseMove()
{
    int p[2];
    eventPosition(p);
    mEndPosition[0] = p[0];
    mEndPosition[1] = p[1];
    if (mMoving != 1 || this->Interactor == nullptr)
    {
        return;
    }
    switch (mNMInteractorMode)
    {
    case NM_INTERACT_PAN:
        // Pan() works on CurrentRenderer, so the renderer is looked up before it at each move.
        this->FindPokedRenderer(p[0], p[1]);
        this->Pan();
        this->InvokeEvent(vtkCommand::InteractionEvent, nullptr);
        break;
    case NM_INTERACT_ZOOM_IN:
    case NM_INTERACT_ZOOM_OUT: DrawRubberBand(); break;
    case NM_INTERACT_MULTI: break;
    }
}

void NMVtkInteractorStyleImage::OnLeftButtonUp()
{
    int p[2];
    eventPosition(p);
    mEndPosition[0] = p[0];
    mEndPosition[1] = p[1];
    switch (mNMInteractorMode)
    {
    case NM_INTERACT_PAN: this->EndPan(); break;
    case NM_INTERACT_MULTI: vtkInteractorStyleImage::OnLeftButtonUp(); break;
    case NM_INTERACT_ZOOM_IN:
    case NM_INTERACT_ZOOM_OUT:
        // A click without motion must not zoom. The test also ensures that the box has at least
        // one side above zero, which Zoom() relies on when it divides by the longer side.
        if (this->Interactor != nullptr && mMoving == 1 &&
            (mEndPosition[0] != mStartPosition[0] || mEndPosition[1] != mStartPosition[1]))
        {
            Zoom();
        }
        break;
    }
    mMoving = 0;
}

void NMVtkInteractorStyleImage::setWheelMotionFactor(bool forward)
{
    const bool ctrl = this->Interactor->GetControlKey() != 0;
    const bool shift = this->Interactor->GetShiftKey() != 0;
    // VTK's trackball style raises 1.1 to a fifth of the motion factor, given its default wheel
    // factor of 1: a factor of 10 scales the view by 1.1 squared, or 1.21, per step, and a factor
    // of 1 by about 1.02.
    double factor = ctrl ? 1.0 : 10.0;
    if (ctrl && shift)
    {
        factor = forward ? 0.5 : 0.2;
    }
    this->SetMotionFactor(factor); // marks the style modified only on a change
}

void NMVtkInteractorStyleImage::OnMouseWheelForward()
{
    // With Alt held the step leaves both the camera and the motion factor as they were.
    if (this->Interactor->GetAltKey() != 0)
    {
        return;
    }
    setWheelMotionFactor(true);
    vtkInteractorStyleTrackballCamera::OnMouseWheelForward();
}

void NMVtkInteractorStyleImage::OnMouseWheelBackward()
{
    if (this->Interactor->GetAltKey() != 0)
    {
        return;
    }
    setWheelMotionFactor(false);
    vtkInteractorStyleTrackballCamera::OnMouseWheelBackward();
}

void NMVtkInteractorStyleImage::DrawRubberBand()
{
    vtkRenderWindow* win = this->Interactor->GetRenderWindow();
    const int* size = win->GetSize();
    const int w = size[0];
    const int h = size[1];
    // The end is kept inside the window because it becomes a pixel index below; a drag past the
    // right edge of an 800 pixel wide window stops at 799.
    mEndPosition[0] = std::clamp(mEndPosition[0], 0, w - 1);
    mEndPosition[1] = std::clamp(mEndPosition[1], 0, h - 1);
    // The copy is indexed with the present width and height, so another size could read and write
    // beyond its end.
    if (mPixelArray->GetNumberOfTuples() != static_cast<vtkIdType>(w) * h)
    {
        return; // the window changed size since the grab
    }

    auto frame = vtkSmartPointer<vtkUnsignedCharArray>::New();
    // Each move starts from a fresh copy of the grab, so the box of the previous move vanishes and
    // mPixelArray stays unmarked for the next one.
    frame->DeepCopy(mPixelArray);
    unsigned char* pixels = frame->GetPointer(0);
    const int minX = std::min(mStartPosition[0], mEndPosition[0]);
    const int maxX = std::max(mStartPosition[0], mEndPosition[0]);
    const int minY = std::min(mStartPosition[1], mEndPosition[1]);
    const int maxY = std::max(mStartPosition[1], mEndPosition[1]);
    const auto invert = [pixels, w](int x, int y) {
        // Pixels lie row by row, three bytes each: with a width of 800, pixel (10, 2) starts at
        // byte 3 * 1610 = 4830.
        unsigned char* px = pixels + 3 * (static_cast<vtkIdType>(y) * w + x);
        px[0] = static_cast<unsigned char>(~px[0]);
        px[1] = static_cast<unsigned char>(~px[1]);
        px[2] = static_cast<unsigned char>(~px[2]);
    };
    for (int x = minX; x <= maxX; ++x)
    {
        invert(x, minY);
        invert(x, maxY);
    }
    // The rows minY and maxY are left out because the loop above has already inverted the corners,
    // and a second inversion would restore them.
    for (int y = minY + 1; y < maxY; ++y)
    {
        invert(minX, y);
        invert(maxX, y);
    }
    win->SetPixelData(0, 0, w - 1, h - 1, frame, 1);
    win->Frame();
}

void NMVtkInteractorStyleImage::Zoom()
{
    vtkRenderer* ren = this->CurrentRenderer;
    if (ren == nullptr)
    {
        return;
    }
    const int width = std::abs(mEndPosition[0] - mStartPosition[0]);
    const int height = std::abs(mEndPosition[1] - mStartPosition[1]);
    const int* size = ren->GetSize();
    const int* origin = ren->GetOrigin();

    const auto toWorld = [ren](double x, double y, double world[3]) {
        ren->SetDisplayPoint(x, y, 0);
        ren->DisplayToView();
        ren->ViewToWorld();
        double p[4];
        ren->GetWorldPoint(p);
        for (int i = 0; i < 3; ++i)
        {
            world[i] = p[i] / p[3];
        }
    };
    // Both centres are converted before the camera moves, since the conversion goes through the
    // active camera. The renderer's origin is added for the view's centre because display
    // positions count from the window's corner, not the viewport's.
    double boxCentre[3], viewCentre[3];
    toWorld(std::min(mStartPosition[0], mEndPosition[0]) + 0.5 * width,
            std::min(mStartPosition[1], mEndPosition[1]) + 0.5 * height, boxCentre);
    toWorld(origin[0] + 0.5 * size[0], origin[1] + 0.5 * size[1], viewCentre);

    vtkCamera* cam = ren->GetActiveCamera();
    double pos[3], focal[3];
    cam->GetPosition(pos);
    cam->GetFocalPoint(focal);
    // Position and focal point shift by the same vector, which keeps the viewing direction and
    // distance; under parallel projection the box centre thus lands in the middle of the view.
    for (int i = 0; i < 3; ++i)
    {
        pos[i] += boxCentre[i] - viewCentre[i];
        focal[i] += boxCentre[i] - viewCentre[i];
    }
    cam->SetPosition(pos);
    cam->SetFocalPoint(focal);

    const bool zoomIn = mNMInteractorMode == NM_INTERACT_ZOOM_IN;
    double factor;
    // The longer side of the box sets the factor. In an 800 by 600 view a box of 200 by 100 gives
    // 800 / 200 = 4 to zoom in and 200 / 800 = 0.25 to zoom out. On a tie the height is used.
    if (width > height)
    {
        factor = zoomIn ? double(size[0]) / width : double(width) / size[0];
    }
    else
    {
        factor = zoomIn ? double(size[1]) / height : double(height) / size[1];
    }
    this->Dolly(factor);
    this->Interactor->Render();
}
