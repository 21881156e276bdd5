#include <array>
#include <string>

#include <gtest/gtest.h>

#include "NMVtkOpenGLPolyDataMapper2.h"
#include "NMVtkPolygonFixture.h"
#include "NMVtkTestSupport.h"
#include "vtkActor.h"
#include "vtkCamera.h"
#include "vtkIntArray.h"
#include "vtkLookupTable.h"
#include "vtkProperty.h"
#include "vtkWeakPointer.h"

namespace
{
using Colour = std::array<double, 3>;

// Square A (0..4) with a hole (1..3) and square B (5..9), drawn 30 pixels per world unit in a
// 300 x 150 window whose lower left corner is world (-0.5, -0.5).
class PolygonScene : public ::testing::Test
{
protected:
    void SetUp() override
    {
        rings = nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2), nmSquare(5, 0, 4)}, {0, 1, 0});
        mapper->SetInputData(rings);
        actor->SetMapper(mapper);
        actor->GetProperty()->SetColor(0, 1, 0);
        scene.renderer->AddActor(actor);
        scene.renderer->SetBackground(0, 0, 0);
        vtkCamera* cam = scene.renderer->GetActiveCamera();
        cam->ParallelProjectionOn();
        cam->SetFocalPoint(4.5, 2, 0);
        cam->SetPosition(4.5, 2, 10);
        cam->SetParallelScale(2.5);
        scene.renderer->ResetCameraClippingRange(-1, 10, -1, 5, -1, 1);
    }

    /*! Red for rings 0 and 1, blue for ring 2, as the vector layer colours its rings. */
    void setRingColours(const Colour& a, const Colour& b)
    {
        auto lut = vtkSmartPointer<vtkLookupTable>::New();
        lut->SetNumberOfTableValues(3);
        lut->SetTableValue(0, a[0], a[1], a[2], 1);
        lut->SetTableValue(1, a[0], a[1], a[2], 1);
        lut->SetTableValue(2, b[0], b[1], b[2], 1);
        mapper->SetLookupTable(lut);
    }

    static void expectColour(const Colour& expected, const Colour& mean, const char* where)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(255 * expected[c], mean[c], 3.0) << where << ", channel " << c;
        }
    }

    Colour frame() { return scene.meanColour(18, 18, 40, 130); }
    Colour hole() { return scene.meanColour(50, 50, 100, 100); }
    Colour squareB() { return scene.meanColour(170, 20, 280, 130); }
    Colour background() { return scene.meanColour(140, 20, 160, 130); }

    NMRenderScene scene{300, 150};
    vtkSmartPointer<vtkPolyData> rings;
    vtkNew<NMVtkOpenGLPolyDataMapper2> mapper;
    vtkNew<vtkActor> actor;
};

TEST_F(PolygonScene, RingsTakeTheirPolygonsColourAndHolesStayOpen)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    expectColour({1, 0, 0}, frame(), "frame");
    expectColour({0, 0, 0}, hole(), "hole");
    expectColour({0, 0, 1}, squareB(), "second square");
    expectColour({0, 0, 0}, background(), "between the squares");
}

TEST_F(PolygonScene, DrawsFromAPerTriangleTable)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    vtkPolyData* tris = mapper->GetInput();
    ASSERT_NE(nullptr, tris);
    ASSERT_EQ(10, tris->GetNumberOfCells());
    auto* lut = vtkLookupTable::SafeDownCast(mapper->GetLookupTable());
    ASSERT_NE(nullptr, lut);
    EXPECT_EQ(tris->GetNumberOfCells(), lut->GetNumberOfColors());
}

TEST_F(PolygonScene, UnchangedRedrawTriangulatesNothing)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    const vtkMTimeType triangulated = mapper->GetInput()->GetMTime();
    ::testing::internal::CaptureStdout();
    scene.window->Render();
    scene.window->Render();
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(triangulated, mapper->GetInput()->GetMTime());
}

TEST_F(PolygonScene, ANewTableColoursAgain)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    setRingColours({1, 1, 0}, {1, 0, 1});
    expectColour({1, 1, 0}, frame(), "frame");
    expectColour({1, 0, 1}, squareB(), "second square");
}

TEST_F(PolygonScene, ChangedRingsAreTriangulatedAndColouredAgain)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    // the hole fills up and square B moves out of the view; the colours are derived anew
    vtkPoints* points = rings->GetPoints();
    for (vtkIdType i = 8; i < 12; ++i)
    {
        double p[3];
        points->GetPoint(i, p);
        points->SetPoint(i, p[0] + 20, p[1], p[2]);
    }
    points->Modified();
    vtkNew<vtkUnsignedCharArray> noHoles;
    noHoles->SetName("nm_hole");
    for (int i = 0; i < 3; ++i)
    {
        noHoles->InsertNextValue(0);
    }
    rings->GetCellData()->AddArray(noHoles);
    expectColour({1, 0, 0}, frame(), "frame");
    expectColour({1, 0, 0}, hole(), "former hole, now ring 1 of its own");
    expectColour({0, 0, 0}, squareB(), "where the second square was");
}

TEST_F(PolygonScene, WithoutATableTrianglesTakeTheActorsColour)
{
    expectColour({0, 1, 0}, frame(), "frame");
    expectColour({0, 0, 0}, hole(), "hole");
    expectColour({0, 1, 0}, squareB(), "second square");
}

TEST_F(PolygonScene, ATableTooShortIsReadWithinItsEntries)
{
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    lut->SetNumberOfTableValues(1);
    lut->SetTableValue(0, 0, 0, 1, 1);
    mapper->SetLookupTable(lut);
    expectColour({0, 0, 1}, frame(), "frame");
    expectColour({0, 0, 1}, squareB(), "second square");
}

TEST_F(PolygonScene, RefusedRingsAreReportedOnce)
{
    NMVtkMessageCapture messages;
    vtkNew<vtkIntArray> intHoles;
    intHoles->SetName("nm_hole");
    for (int i = 0; i < 3; ++i)
    {
        intHoles->InsertNextValue(0);
    }
    rings->GetCellData()->RemoveArray("nm_hole");
    rings->GetCellData()->AddArray(intHoles);
    setRingColours({1, 0, 0}, {0, 0, 1});
    for (int i = 0; i < 3; ++i)
    {
        expectColour({0, 0, 0}, frame(), "frame");
    }
    EXPECT_EQ(1, messages->count("No hole array defined!"));
}

// The mapper draws its own triangulation's output, so the two reference each other through the
// pipeline; dropping the last reference of the layer must still free both.
TEST(NMVtkOpenGLPolyDataMapper2Lifetime, TheLastReferenceFreesMapperAndTriangulation)
{
    vtkWeakPointer<NMVtkOpenGLPolyDataMapper2> mapper;
    vtkWeakPointer<vtkAlgorithm> triangulation;
    {
        auto held = vtkSmartPointer<NMVtkOpenGLPolyDataMapper2>::New();
        held->SetInputData(nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2)}, {0, 1}));
        triangulation = held->GetInputAlgorithm();
        ASSERT_NE(triangulation, nullptr);
        triangulation->Update();
        EXPECT_GT(held->GetInput()->GetNumberOfCells(), 0);
        mapper = held;
    }
    EXPECT_EQ(mapper, nullptr);
    EXPECT_EQ(triangulation, nullptr);
}
}
