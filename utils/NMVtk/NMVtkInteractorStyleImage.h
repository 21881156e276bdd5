#ifndef NMVTKINTERACTORSTYLEIMAGE_H
#define NMVTKINTERACTORSTYLEIMAGE_H

#include <string>

#include "vtkInteractorStyleImage.h"

class vtkUnsignedCharArray;

/*! \brief The mouse interaction of the 2-D map: a left drag zooms into a box, zooms out by
 *  the box's inverse or pans, depending on the mode, or (NM_INTERACT_MULTI) goes on to VTK's
 *  image style; the wheel zooms at three speeds (Ctrl, Ctrl+Shift, neither), except with Alt
 *  held, which steps through the z slices of a 3-D image instead.
 *
 *  The zoom box is drawn by inverting pixels of a copy of the window taken at the press, so
 *  the scene is not rendered while the box is dragged.
 */
class NMVtkInteractorStyleImage : public vtkInteractorStyleImage
{
public:
    enum NMVtkInteractorMode
    {
        NM_INTERACT_ZOOM_IN = 0,
        NM_INTERACT_ZOOM_OUT = 1,
        NM_INTERACT_PAN = 2,
        NM_INTERACT_MULTI = 3
    };

    static NMVtkInteractorStyleImage* New();
    vtkTypeMacro(NMVtkInteractorStyleImage, vtkInteractorStyleImage);

    void setNMInteractorMode(NMVtkInteractorMode mode) { mNMInteractorMode = mode; }
    NMVtkInteractorMode getNMInteractorMode() const { return mNMInteractorMode; }

    void setUserTool(const std::string& tool) { mUserTool = tool; }
    const std::string& getUserTool() const { return mUserTool; }

    /*! Event positions are used as the interactor reports them, whatever \a ratio is. */
    void setDevicePixelRatio(double ratio);

    void OnMouseMove() override;
    void OnLeftButtonDown() override;
    void OnLeftButtonUp() override;
    void OnMouseWheelForward() override;
    void OnMouseWheelBackward() override;

    /*! Draws the box from the press to the current position over the grabbed window. */
    void DrawRubberBand();
    /*! Zooms the box between press and release to fill the view (or the view into the box). */
    void Zoom() override;

protected:
    NMVtkInteractorStyleImage();
    ~NMVtkInteractorStyleImage() override;

private:
    NMVtkInteractorStyleImage(const NMVtkInteractorStyleImage&) = delete;
    void operator=(const NMVtkInteractorStyleImage&) = delete;

    /*! The event position, scaled by mDPR. */
    void eventPosition(int pos[2]) const;
    /*! The trackball's motion factor for a wheel step: 0.5 forward and 0.2 backward with Ctrl
     *  and Shift, 1 with Ctrl alone, 10 otherwise; it stays set after the step. */
    void setWheelMotionFactor(bool forward);

    int mStartPosition[2] = {0, 0};
    int mEndPosition[2] = {0, 0};
    int mMoving = 0;
    std::string mUserTool;
    vtkUnsignedCharArray* mPixelArray;
    NMVtkInteractorMode mNMInteractorMode = NM_INTERACT_PAN;
    double mDPR = 1.0;
};

#endif
