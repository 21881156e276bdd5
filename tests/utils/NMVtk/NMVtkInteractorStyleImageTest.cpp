/*
 * Drives NMVtkInteractorStyleImage with synthetic mouse and wheel events and reads the result off
 * the camera. MapInteraction sets a known view, event feeds one event through the interactor to
 * the style, and leftDrag strings press, move and release together. Panning is checked on the
 * camera's focal point, zooming on its parallel scale. The mode, the Alt key and the camera carry
 * over between events, so tests pick the mode before they drag, and the wheel test rereads the
 * scale at every step.
 */
#include <string>

#include <gtest/gtest.h>

#include "NMVtkInteractorStyleImage.h"
#include "NMVtkTestSupport.h"
#include "vtkCamera.h"
#include "vtkCommand.h"
#include "vtkRenderWindowInteractor.h"

namespace
{
using Mode = NMVtkInteractorStyleImage::NMVtkInteractorMode;

// A 1000 x 800 map with a parallel camera of scale 100 looking at the origin, driven by
// synthetic interactor events.
class MapInteraction : public ::testing::Test
{
protected:
    void SetUp() override
    {
        interactor->SetRenderWindow(scene.window);
        interactor->SetInteractorStyle(style);
        interactor->Initialize();
        camera()->ParallelProjectionOn();
        camera()->SetFocalPoint(0, 0, 0);
        camera()->SetPosition(0, 0, 1000);
        // Half the view height in world units: 200 units over 800 pixels gives the 4 pixels per
        // unit used in the tests.
        camera()->SetParallelScale(100);
        scene.window->Render();
    }

    vtkCamera* camera() { return scene.renderer->GetActiveCamera(); }

    void event(unsigned long id, int x, int y, int ctrl = 0, int shift = 0)
    {
        // Position and keys must be in place first, as the style reads them from the interactor
        // while InvokeEvent runs.
        interactor->SetEventInformation(x, y, ctrl, shift);
        interactor->InvokeEvent(id, nullptr);
    }

    void leftDrag(int x0, int y0, int x1, int y1)
    {
        event(vtkCommand::LeftButtonPressEvent, x0, y0);
        event(vtkCommand::MouseMoveEvent, x1, y1);
        event(vtkCommand::LeftButtonReleaseEvent, x1, y1);
    }

    NMRenderScene scene{1000, 800};
    vtkNew<vtkRenderWindowInteractor> interactor;
    vtkNew<NMVtkInteractorStyleImage> style;
};

struct BoxCase
{
    const char* name;
    Mode mode;
    int dx;
    int dy;
    double factor; // the parallel scale is divided by it
};

void PrintTo(const BoxCase& c, std::ostream* os)
{
    *os << c.name;
}

class MapBoxZoom : public MapInteraction, public ::testing::WithParamInterface<BoxCase>
{
};

TEST_P(MapBoxZoom, ScalesTheViewByTheBoxAndCentresIt)
{
    const BoxCase& c = GetParam();
    // The box is split as dx / 2 and (dx + 1) / 2 around its centre, so an odd width keeps its
    // full size.
    style->setNMInteractorMode(c.mode);
    // the box's centre lies 100 pixels right of and 50 above the view's centre: 25 and 12.5
    // world units at 4 pixels per unit
    leftDrag(600 - c.dx / 2, 450 - c.dy / 2, 600 + (c.dx + 1) / 2, 450 + (c.dy + 1) / 2);
    // The smaller of the two window-to-box ratios wins: for 100 x 50 that is 1000 / 100 = 10
    // against 800 / 50 = 16, so the scale becomes 10, or 1000 when zooming out.
    EXPECT_NEAR(100.0 / c.factor, camera()->GetParallelScale(), 1e-9);
    double focal[3];
    camera()->GetFocalPoint(focal);
    EXPECT_NEAR(25.0, focal[0], 0.5);
    EXPECT_NEAR(12.5, focal[1], 0.5);
}

// 80 x 80 gives 12.5 across and 10 down, so the height decides. A box of height 0 has no usable
// vertical ratio, leaving 1000 / 200 = 5 from the width.
INSTANTIATE_TEST_SUITE_P(Boxes, MapBoxZoom,
                         ::testing::Values(BoxCase{"ZoomInWidthWins", Mode::NM_INTERACT_ZOOM_IN, 100, 50, 10.0},
                                           BoxCase{"ZoomOutWidthWins", Mode::NM_INTERACT_ZOOM_OUT, 100, 50, 0.1},
                                           BoxCase{"SquareBoxUsesTheHeight", Mode::NM_INTERACT_ZOOM_IN, 80, 80, 10.0},
                                           BoxCase{"FlatBoxStillZooms", Mode::NM_INTERACT_ZOOM_IN, 200, 0, 5.0}),
                         [](const ::testing::TestParamInfo<BoxCase>& info) { return std::string(info.param.name); });

TEST_F(MapInteraction, ClickWithoutMovingDoesNotZoom)
{
    style->setNMInteractorMode(Mode::NM_INTERACT_ZOOM_IN);
    // Press and release fall on one pixel with no move between, so there is no box to zoom to.
    event(vtkCommand::LeftButtonPressEvent, 300, 300);
    event(vtkCommand::LeftButtonReleaseEvent, 300, 300);
    EXPECT_EQ(100.0, camera()->GetParallelScale());
    // the click ended the drag: a later release after a move without a press zooms nothing
    event(vtkCommand::MouseMoveEvent, 500, 500);
    event(vtkCommand::LeftButtonReleaseEvent, 500, 500);
    EXPECT_EQ(100.0, camera()->GetParallelScale());
}

TEST_F(MapInteraction, DevicePixelRatioLeavesPositionsUnscaled)
{
    style->setDevicePixelRatio(2.0);
    style->setNMInteractorMode(Mode::NM_INTERACT_ZOOM_IN);
    // The box is 100 x 50, as in the first box case, and must give the same scale 10. Positions
    // doubled by the ratio would give 20, halved ones 5.
    leftDrag(550, 425, 650, 475);
    EXPECT_NEAR(10.0, camera()->GetParallelScale(), 1e-9);
}

TEST_F(MapInteraction, LeftDragPansOnlyInPanMode)
{
    double before[3], after[3];
    camera()->GetFocalPoint(before);
    style->setNMInteractorMode(Mode::NM_INTERACT_MULTI);
    leftDrag(500, 400, 600, 400);
    camera()->GetFocalPoint(after);
    EXPECT_EQ(before[0], after[0]);

    style->setNMInteractorMode(Mode::NM_INTERACT_PAN);
    leftDrag(500, 400, 600, 400);
    camera()->GetFocalPoint(after);
    // the map follows the mouse: 100 pixels right at 4 pixels per unit moves the view left
    EXPECT_NEAR(before[0] - 25.0, after[0], 0.5);
    EXPECT_EQ(100.0, camera()->GetParallelScale());
}

TEST_F(MapInteraction, MiddleDragNeverPans)
{
    double before[3], after[3];
    camera()->GetFocalPoint(before);
    for (const Mode mode : {Mode::NM_INTERACT_PAN, Mode::NM_INTERACT_MULTI, Mode::NM_INTERACT_ZOOM_IN})
    {
        style->setNMInteractorMode(mode);
        event(vtkCommand::MiddleButtonPressEvent, 500, 400);
        event(vtkCommand::MouseMoveEvent, 650, 300);
        event(vtkCommand::MiddleButtonReleaseEvent, 650, 300);
        camera()->GetFocalPoint(after);
        EXPECT_EQ(before[0], after[0]) << "mode " << mode;
        EXPECT_EQ(before[1], after[1]) << "mode " << mode;
    }
}

TEST_F(MapInteraction, WheelSpeedFollowsTheModifierKeys)
{
    struct Step
    {
        unsigned long event;
        int ctrl;
        int shift;
        double factor;
    };
    const Step steps[] = {{vtkCommand::MouseWheelForwardEvent, 1, 1, 0.5},
                          {vtkCommand::MouseWheelBackwardEvent, 1, 1, 0.2},
                          {vtkCommand::MouseWheelForwardEvent, 1, 0, 1.0},
                          {vtkCommand::MouseWheelBackwardEvent, 0, 1, 10.0},
                          {vtkCommand::MouseWheelForwardEvent, 0, 0, 10.0}};
    for (const Step& s : steps)
    {
        const double scale = camera()->GetParallelScale();
        event(s.event, 500, 400, s.ctrl, s.shift);
        EXPECT_EQ(s.factor, style->GetMotionFactor());
        // one wheel step dollies by 1.1 to the power of 0.2 times the factor
        const double zoom = std::pow(1.1, 0.2 * s.factor);
        const bool forward = s.event == vtkCommand::MouseWheelForwardEvent;
        // At factor 10 the zoom is 1.1 squared, 1.21, so a forward step takes a scale of 121 to
        // 100.
        EXPECT_NEAR(forward ? scale / zoom : scale * zoom, camera()->GetParallelScale(), 1e-9);
    }
}

TEST_F(MapInteraction, AltWheelLeavesTheViewToTheZSlices)
{
    // with Alt the wheel steps through the z slices of a 3-D image, whatever else is held
    interactor->SetAltKey(1);
    const double scale = camera()->GetParallelScale();
    for (unsigned long id : {vtkCommand::MouseWheelForwardEvent, vtkCommand::MouseWheelBackwardEvent})
    {
        for (int ctrl : {0, 1})
        {
            // One value serves for both keys: neither held, then Ctrl and Shift together. Alt is
            // not among the arguments and stays set.
            event(id, 500, 400, ctrl, ctrl);
            EXPECT_EQ(scale, camera()->GetParallelScale()) << id << " ctrl " << ctrl;
        }
    }
    // Without Alt the same wheel step zooms in again, which shows that Alt held the view still.
    interactor->SetAltKey(0);
    event(vtkCommand::MouseWheelForwardEvent, 500, 400);
    EXPECT_LT(camera()->GetParallelScale(), scale);
}

} // namespace
