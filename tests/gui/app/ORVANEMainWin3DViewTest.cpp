/*
 * Switches the main window's map between its flat, 3-D and stereo views and steps through the z
 * slices of a small NetCDF cube, checking camera, tools, interactor style and log after each step.
 * Input is sent as Qt key and wheel events straight to the map widget, and results are read back
 * from the VTK render window and the layer. Stereo depends on the 3-D view, so the tests enter 3-D
 * first and expect stereo to end with it. State carries over between the steps of a test, which
 * makes the order of the steps and table rows part of what is checked.
 */
#include <cmath>

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include "NMFieldToolTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMLogWidget.h"
#include "NMMapWindowTestSupport.h"
#include "NMVtkInteractorStyleImage.h"
#include "vtkCamera.h"
#include "vtkImageData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"
#include "vtkRendererCollection.h"

namespace
{

// The map's 3-D and stereo views and the z slices of 3-D images, in a shown main window.
class Map3DViewTest : public nmdesktoptest::NMMapWindowTest
{
protected:
    // The base fixture comes first because it provides the window whose children are looked up
    // here. A failed assertion in SetUp keeps the test body from running, so the tests can use the
    // three pointers unchecked.
    void SetUp() override
    {
        NMMapWindowTest::SetUp();
        bar = win->findChild<QToolBar*>(QStringLiteral("MainTools"));
        view3D = win->findChild<QAction*>(QStringLiteral("actionToggle3DSimpleMode"));
        stereo = win->findChild<QAction*>(QStringLiteral("actionToggle3DStereoMode"));
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(view3D, nullptr);
        ASSERT_NE(stereo, nullptr);
    }

    // Gives null for an unknown name, and callers use the result directly, so the names must match
    // the actions' object names.
    QAction* tool(const char* name) const { return bar->findChild<QAction*>(QString::fromLatin1(name)); }
    vtkCamera* camera() const { return win->getBkgRenderer()->GetActiveCamera(); }
    // Asks the interactor each time rather than keeping a pointer, because switching the view
    // replaces the style.
    vtkInteractorStyle* style() const
    {
        return vtkInteractorStyle::SafeDownCast(widget->interactor()->GetInteractorStyle());
    }
    /** Control+Alt (or \a modifiers) with \a key over the map. */
    void keyOverMap(int key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier | Qt::AltModifier)
    {
        QKeyEvent press(QEvent::KeyPress, key, modifiers);
        // sendEvent delivers the key before it returns and needs no keyboard focus, so the effect
        // can be checked on the next line.
        QApplication::sendEvent(widget, &press);
    }
    /** A wheel turn of \a angle (eighths of a degree) over the map's centre. */
    void wheelOverMap(QPoint angle, Qt::KeyboardModifiers modifiers)
    {
        // Qt counts wheel turns in eighths of a degree, so an ordinary notch of 15 degrees is an
        // angle of 120.
        const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
        QWheelEvent wheel(at, widget->mapToGlobal(at.toPoint()), QPoint(), angle, Qt::NoButton, modifiers,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(widget, &wheel);
    }
    QString log() const { return NMGlobalHelper::getLogWidget()->toPlainText(); }

    /** A selected NetCDF cube of 3 slices of 4 x 2 cells, in the format \a kind ("nc4",
     *  "classic"); every cell of slice z holds 10 z + 1. */
    NMImageLayer* addCube(const QString& kind = QStringLiteral("nc4"))
    {
        const QString file = dir.filePath(QStringLiteral("cube.nc"));
        QString errors;
        // NetCDF data lists the last dimension fastest, so the first eight values fill slice 0
        // with 1, the next eight slice 1 with 11 and the rest slice 2 with 21. The check is an
        // EXPECT because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_TRUE(nmdesktoptest::ncgen(file,
                                         QStringLiteral("netcdf cube {\ndimensions:\n  z = 3 ;\n  y = 2 ;\n  x = 4 ;\n"
                                                        "variables:\n  float cube(z, y, x) ;\ndata:\n  cube = "
                                                        "1, 1, 1, 1, 1, 1, 1, 1, 11, 11, 11, 11, 11, 11, 11, 11, "
                                                        "21, 21, 21, 21, 21, 21, 21, 21 ;\n}\n"),
                                         kind, &errors))
            << errors.toStdString();
        return loadSelectedImage(file);
    }
    /** The value the map shows of \a layer's first cell. */
    static double shownValue(NMImageLayer* layer)
    {
        auto* img = vtkImageData::SafeDownCast(layer->getDataSet());
        if (img == nullptr)
        {
            // No slice holds -1, so a missing image cannot pass for a real value.
            return -1;
        }
        const int* ext = img->GetExtent();
        // Reads the lower corner of the extent instead of index 0, as an image's extent need not
        // begin at zero.
        return img->GetScalarComponentAsDouble(ext[0], ext[2], ext[4], 0);
    }

    QToolBar* bar = nullptr;
    QAction* view3D = nullptr;
    QAction* stereo = nullptr;
    QTemporaryDir dir;
};

TEST_F(Map3DViewTest, TheThreeDViewTurnsTheMapAndLeavingItLooksStraightDownWithThePanTool)
{
    NMImageLayer* layer = addCube();
    ASSERT_NE(layer, nullptr);
    // Records each emission with its argument, so that one switch of the view can be checked to
    // announce itself exactly once.
    QSignalSpy modes(win.get(), SIGNAL(signalIsIn3DMode(bool)));
    // A tool is active beforehand so that the later check shows the 3-D view releasing it.
    tool("zoomInAction")->setChecked(true);
    vtkRenderWindow* renWin = win->getRenderWindow();
    const int renderers = renWin->GetRenderers()->GetNumberOfItems();
    EXPECT_FALSE(stereo->isEnabled());
    // Scale and distance are taken before the switch, since the expected view angle derives from
    // them. The parallel scale is half the visible height, which seen from the camera's distance
    // spans atan(scale / distance) on either side of the axis. A scale equal to the distance would
    // thus give about 90 degrees. The tolerance below is tight enough to tell 3.141 from a more
    // exact pi.
    const double scale = camera()->GetParallelScale();
    const double distance = camera()->GetDistance();

    view3D->trigger();
    EXPECT_STREQ(style()->GetClassName(), "vtkInteractorStyleTrackballCamera");
    EXPECT_FALSE(camera()->GetParallelProjection());
    // the perspective opens on the width the parallel view showed
    EXPECT_NEAR(camera()->GetViewAngle(), 2 * std::atan(scale / distance) * 180 / 3.141, 1e-9);
    for (const char* name : {"zoomInAction", "zoomOutAction", "panAction", "selAction", "linkAction"})
    {
        EXPECT_FALSE(tool(name)->isChecked()) << name;
    }
    for (const char* name : {"zoomInAction", "zoomOutAction", "panAction"})
    {
        EXPECT_FALSE(tool(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(stereo->isEnabled());
    EXPECT_FALSE(stereo->isChecked());
    EXPECT_TRUE(view3D->isChecked());
    EXPECT_EQ(renWin->GetRenderers()->GetNumberOfItems(), renderers + 1) << "the coordinate axes marker";
    EXPECT_TRUE(layer->isIn3DMode());
    // Has to be an ASSERT, because last() on an empty list is not allowed.
    ASSERT_EQ(modes.count(), 1);
    EXPECT_TRUE(modes.last().at(0).toBool());

    // the user turns the map about
    camera()->Azimuth(30);
    // Azimuth and Elevation move the camera around the focal point, so it is now off the vertical
    // while its distance is unchanged.
    camera()->Elevation(40);
    double focal[3];
    camera()->GetFocalPoint(focal);
    const double turned = camera()->GetDistance();

    view3D->trigger();
    auto* mapStyle = NMVtkInteractorStyleImage::SafeDownCast(style());
    ASSERT_NE(mapStyle, nullptr);
    EXPECT_EQ(mapStyle->getNMInteractorMode(), NMVtkInteractorStyleImage::NM_INTERACT_PAN);
    EXPECT_TRUE(camera()->GetParallelProjection());
    double pos[3];
    camera()->GetPosition(pos);
    double up[3];
    camera()->GetViewUp(up);
    for (int i = 0; i < 3; ++i)
    {
        // The camera must stand straight above the focal point at the distance it had when turned,
        // with y pointing up. A focal point of 2, 1, 0 and a distance of 10 expect the position 2,
        // 1, 10. The tolerance grows with the distance, as rounding errors do.
        EXPECT_NEAR(pos[i], focal[i] + (i == 2 ? turned : 0), 1e-6 * turned) << i;
        EXPECT_NEAR(up[i], i == 1 ? 1 : 0, 1e-9) << i;
    }
    EXPECT_TRUE(tool("panAction")->isChecked());
    for (const char* name : {"zoomInAction", "zoomOutAction", "panAction"})
    {
        EXPECT_TRUE(tool(name)->isEnabled()) << name;
    }
    EXPECT_FALSE(stereo->isEnabled());
    EXPECT_FALSE(view3D->isChecked());
    EXPECT_EQ(renWin->GetRenderers()->GetNumberOfItems(), renderers);
    EXPECT_FALSE(layer->isIn3DMode());
    ASSERT_EQ(modes.count(), 2);
    EXPECT_FALSE(modes.last().at(0).toBool());
}

TEST_F(Map3DViewTest, StereoKeysPickTheStereoTypeOnlyInTheStereoThreeDView)
{
    vtkRenderWindow* renWin = win->getRenderWindow();
    // The type set at the start is the reference for the key presses that must have no effect.
    const int initial = renWin->GetStereoType();
    keyOverMap(Qt::Key_U);
    // Called directly because the stereo action is disabled on the flat map, and triggering a
    // disabled action does nothing.
    win->toggle3DStereoMode();
    EXPECT_EQ(renWin->GetStereoType(), initial) << "no stereo keys on the 2-D map";
    EXPECT_FALSE(renWin->GetStereoRender()) << "no stereo view of the 2-D map";

    view3D->trigger();
    keyOverMap(Qt::Key_U);
    EXPECT_EQ(renWin->GetStereoType(), initial) << "no stereo keys while stereo is off";
    stereo->trigger();
    EXPECT_TRUE(renWin->GetStereoRender());
    EXPECT_TRUE(stereo->isChecked());

    struct Case
    {
        int key;
        Qt::KeyboardModifiers modifiers;
        int type;
        const char* message; // null: the key changes nothing
    };
    // The rows run in order on one window. The seventh leaves the type at checkerboard, which is
    // why the last three, with a modifier missing or an unassigned key, expect that same type.
    const Qt::KeyboardModifiers ctrlAlt = Qt::ControlModifier | Qt::AltModifier;
    const Case cases[] = {{Qt::Key_Y, ctrlAlt, VTK_STEREO_ANAGLYPH, "Anaglyph"},
                          {Qt::Key_I, ctrlAlt, VTK_STEREO_INTERLACED, "Interlaced"},
                          {Qt::Key_B, ctrlAlt, VTK_STEREO_RED_BLUE, "Red-Blue"},
                          {Qt::Key_G, ctrlAlt, VTK_STEREO_SPLITVIEWPORT_HORIZONTAL, "Split Viewport Horizontal"},
                          {Qt::Key_D, ctrlAlt, VTK_STEREO_DRESDEN, "Dresden"},
                          {Qt::Key_C, ctrlAlt, VTK_STEREO_CRYSTAL_EYES, "Crystal Eye"},
                          {Qt::Key_U, ctrlAlt, VTK_STEREO_CHECKERBOARD, "Checkerboard"},
                          {Qt::Key_Y, Qt::ControlModifier, VTK_STEREO_CHECKERBOARD, nullptr},
                          {Qt::Key_Y, Qt::AltModifier, VTK_STEREO_CHECKERBOARD, nullptr},
                          {Qt::Key_X, ctrlAlt, VTK_STEREO_CHECKERBOARD, nullptr}};
    for (const Case& c : cases)
    {
        // The log keeps the messages of earlier rows, so a silent key shows as an unchanged count
        // rather than as missing text.
        const int lines = log().count(QStringLiteral("Stereo mode switched to"));
        keyOverMap(c.key, c.modifiers);
        EXPECT_EQ(renWin->GetStereoType(), c.type) << c.key;
        if (c.message != nullptr)
        {
            EXPECT_TRUE(log().trimmed().endsWith(QStringLiteral("Stereo mode switched to %1").arg(c.message)))
                << log().right(80).toStdString();
        }
        else
        {
            EXPECT_EQ(log().count(QStringLiteral("Stereo mode switched to")), lines) << c.key;
        }
    }

    // leaving the 3-D view leaves stereo too
    view3D->trigger();
    EXPECT_FALSE(renWin->GetStereoRender());
    EXPECT_FALSE(stereo->isChecked());
    EXPECT_FALSE(stereo->isEnabled());
    keyOverMap(Qt::Key_Y);
    // The key is ignored on the flat map again: the type stays at checkerboard instead of turning
    // to anaglyph.
    EXPECT_EQ(renWin->GetStereoType(), VTK_STEREO_CHECKERBOARD);

    // and coming back starts without it
    view3D->trigger();
    EXPECT_FALSE(renWin->GetStereoRender());
    EXPECT_FALSE(stereo->isChecked());
}

class Map3DSliceTest : public Map3DViewTest, public ::testing::WithParamInterface<const char*>
{
};

TEST_P(Map3DSliceTest, AltWheelStepsOneSlicePerNotchWithoutZooming)
{
    NMImageLayer* layer = addCube(QString::fromLatin1(GetParam()));
    ASSERT_NE(layer, nullptr);
    // Stepping makes sense only if the file was read as a 3-D image, so the test stops here
    // otherwise.
    ASSERT_EQ(layer->getNumDimensions(), 3u);
    EXPECT_EQ(shownValue(layer), 1);

    struct Case
    {
        QPoint angle;
        int slice;
    };
    // X11 delivers a vertical wheel as a horizontal one while Alt is held
    const Case cases[] = {{{0, 120}, 1},  {{0, 60}, 1}, {{120, 0}, 2},   {{0, 120}, 2},
                          {{0, -120}, 1}, {{0, -60}, 1}, {{0, -360}, 0}, {{0, -120}, 0}};
    // The slice carries over from row to row. Half a notch, 60, does not step, and turns past
    // either end stay at slice 2 or 0, even the three notches of -360 from slice 1.
    for (const Case& c : cases)
    {
        const double scale = camera()->GetParallelScale();
        wheelOverMap(c.angle, Qt::AltModifier);
        EXPECT_EQ(layer->getZSliceIndex(), c.slice) << c.angle.x() << ", " << c.angle.y();
        // Checks the displayed data as well as the index, so slice 2 must really show 21.
        EXPECT_EQ(shownValue(layer), 10 * c.slice + 1) << c.angle.x() << ", " << c.angle.y();
        EXPECT_EQ(camera()->GetParallelScale(), scale) << "Alt+wheel does not zoom";
    }

    // without Alt the wheel zooms and keeps the slice
    const double scale = camera()->GetParallelScale();
    wheelOverMap({0, 120}, Qt::NoModifier);
    EXPECT_NE(camera()->GetParallelScale(), scale);
    // The slice is 0 before this turn, and the same turn with Alt would have moved it to 1.
    EXPECT_EQ(layer->getZSliceIndex(), 0);
}

// Runs the slice test once per file format; the string is handed to addCube as its kind.
INSTANTIATE_TEST_SUITE_P(NetCDFKinds, Map3DSliceTest, ::testing::Values("nc4", "classic"));

} // namespace
