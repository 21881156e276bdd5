/*
 * Renders polygon rings with a hole into a small window and checks the mean colours read back, so
 * that triangulation and colouring are judged by what is drawn. The scene fixture feeds the rings
 * to the mapper, and its region helpers render the window anew on each call before they average a
 * part of it. Tests that depend on an earlier frame call Render themselves before they change the
 * input or look at CurrentInput, which holds the triangulated copy once a frame is drawn. Two
 * tests without the fixture cover object lifetime and the printing of a lookup table.
 */
#include <array>
#include <iostream>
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
        // The parallel scale is half the view height in world units: 150 pixels cover 5 units,
        // hence 30 pixels per unit. Centred on (4.5, 2), the view spans x -0.5..9.5 and y
        // -0.5..4.5. The pixel regions below hold only for these numbers and this window size.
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

    // Expected channels run from 0 to 1 and measured ones from 0 to 255, so the expected side is
    // scaled; 3 steps of 255 are allowed for rounding.
    static void expectColour(const Colour& expected, const Colour& mean, const char* where)
    {
        for (int c = 0; c < 3; ++c)
        {
            EXPECT_NEAR(255 * expected[c], mean[c], 3.0) << where << ", channel " << c;
        }
    }

    // A pixel is (world + 0.5) * 30. The left bar of square A, x 0..1, covers pixels 15..45, and
    // 18..40 keeps clear of both edges. In the same way the hole covers 45..105, the gap between
    // the squares 135..165 and square B 165..285, and each region stays inside its own area.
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
    // the input stays the rings; what is drawn is their triangulated copy
    EXPECT_EQ(rings.GetPointer(), mapper->GetInput());
    vtkPolyData* tris = mapper->CurrentInput;
    ASSERT_NE(nullptr, tris);
    ASSERT_NE(rings.GetPointer(), tris);
    // A square with a square hole has 8 corners and splits into 8 triangles (corners + 2 per hole
    // - 2); square B adds 2.
    ASSERT_EQ(10, tris->GetNumberOfCells());
    auto* lut = vtkLookupTable::SafeDownCast(mapper->GetLookupTable());
    ASSERT_NE(nullptr, lut);
    // The table handed in had 3 entries, one per ring; after the render the mapper's table has 10,
    // one per triangle.
    EXPECT_EQ(tris->GetNumberOfCells(), lut->GetNumberOfColors());
}

TEST_F(PolygonScene, UnchangedRedrawTriangulatesNothing)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    vtkPolyData* tris = mapper->CurrentInput;
    // A new object or a later modification time would both show that the triangles were made
    // again, so the pointer and the time are compared after the redraws.
    const vtkMTimeType triangulated = tris->GetMTime();
    ::testing::internal::CaptureStdout();
    scene.window->Render();
    scene.window->Render();
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
    EXPECT_EQ(tris, mapper->CurrentInput);
    EXPECT_EQ(triangulated, tris->GetMTime());
}

TEST_F(PolygonScene, ANewTableColoursAgain)
{
    setRingColours({1, 0, 0}, {0, 0, 1});
    scene.window->Render();
    // The rings stay as they were, so the new table alone must make the mapper derive its triangle
    // colours again.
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
    // Points are stored ring by ring with 4 corners each, so ids 8..11 belong to ring 2. Its x
    // range 5..9 becomes 25..29, past the right edge of the view at 9.5.
    for (vtkIdType i = 8; i < 12; ++i)
    {
        double p[3];
        points->GetPoint(i, p);
        points->SetPoint(i, p[0] + 20, p[1], p[2]);
    }
    // SetPoint does not update the modification time, so without this call the moved corners would
    // go unnoticed.
    points->Modified();
    vtkNew<vtkUnsignedCharArray> noHoles;
    noHoles->SetName("nm_hole");
    for (int i = 0; i < 3; ++i)
    {
        noHoles->InsertNextValue(0);
    }
    // An array of the same name is replaced, so this takes the place of the fixture's "nm_hole".
    rings->GetCellData()->AddArray(noHoles);
    expectColour({1, 0, 0}, frame(), "frame");
    expectColour({1, 0, 0}, hole(), "former hole, now ring 1 of its own");
    expectColour({0, 0, 0}, squareB(), "where the second square was");
}

TEST_F(PolygonScene, WithoutATableTrianglesTakeTheActorsColour)
{
    // No table is set here, so the green given to the actor in SetUp must show, and the hole must
    // still be cut out.
    expectColour({0, 1, 0}, frame(), "frame");
    expectColour({0, 0, 0}, hole(), "hole");
    expectColour({0, 1, 0}, squareB(), "second square");
}

TEST_F(PolygonScene, ATableTooShortIsReadWithinItsEntries)
{
    auto lut = vtkSmartPointer<vtkLookupTable>::New();
    // Square B is ring 2 but the table has the single entry 0; both squares must come out in that
    // one colour.
    lut->SetNumberOfTableValues(1);
    lut->SetTableValue(0, 0, 0, 1, 1);
    mapper->SetLookupTable(lut);
    expectColour({0, 0, 1}, frame(), "frame");
    expectColour({0, 0, 1}, squareB(), "second square");
}

TEST_F(PolygonScene, RefusedRingsAreReportedOnce)
{
    // The capture has to be in place before the first render, because the message is expected only
    // once.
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
    // Each pass renders again. The holes come as an int array instead of unsigned char, so nothing
    // is drawn, and the three frames together give one message.
    for (int i = 0; i < 3; ++i)
    {
        expectColour({0, 0, 0}, frame(), "frame");
    }
    EXPECT_EQ(1, messages->count("No hole array defined!"));
}

// The mapper keeps its triangulated copy itself, without the filter's pipeline; dropping the
// last reference of the layer frees both.
TEST(NMVtkOpenGLPolyDataMapper2Lifetime, TheLastReferenceFreesMapperAndTriangles)
{
    // Weak pointers add no reference and turn null when their object is destroyed, so they can be
    // tested after the block in which all owners live.
    vtkWeakPointer<NMVtkOpenGLPolyDataMapper2> mapper;
    vtkWeakPointer<vtkPolyData> tris;
    {
        NMRenderScene scene{60, 60};
        auto held = vtkSmartPointer<NMVtkOpenGLPolyDataMapper2>::New();
        held->SetInputData(nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2)}, {0, 1}));
        vtkNew<vtkActor> actor;
        actor->SetMapper(held);
        scene.renderer->AddActor(actor);
        ::testing::internal::CaptureStdout();
        scene.window->Render();
        ::testing::internal::GetCapturedStdout();
        tris = held->CurrentInput;
        ASSERT_NE(tris, nullptr);
        EXPECT_EQ(8, tris->GetNumberOfCells());
        mapper = held;
    }
    EXPECT_EQ(mapper, nullptr);
    EXPECT_EQ(tris, nullptr);
}

TEST(NMVtkOpenGLPolyDataMapper2, PrintsALookupTableAndMakesItsTransparentColoursOpaque)
{
    vtkNew<NMVtkOpenGLPolyDataMapper2> mapper;
    vtkNew<vtkLookupTable> lut;
    lut->SetNumberOfTableValues(2);
    lut->SetTableValue(0, 1, 0.5, 0.25, 0);
    lut->SetTableValue(1, 0.123456, 0, 1, 0.5);
    ::testing::internal::CaptureStdout();
    mapper->PrintLookupTable(lut, "polygons");
    std::cout << 0.1234567 << std::endl;
    // Colours are stored as bytes, so 0.5 becomes 128 / 255 = 0.502 and 0.123456 becomes 31 / 255
    // = 0.122. The listing shows alpha 0 for entry 0, the value before it is made opaque.
    EXPECT_EQ("polygons\n  0\t1 0.502 0.251 0\n  1\t0.122 0 1 0.502\n0.123457\n",
              ::testing::internal::GetCapturedStdout())
        << "the stream's precision is its own again after the listing";
    double rgba[4];
    lut->GetTableValue(0, rgba);
    EXPECT_EQ(1, rgba[3]);
    lut->GetTableValue(1, rgba);
    // Only the fully transparent entry was changed; a partly transparent one keeps its alpha, here
    // 128 / 255.
    EXPECT_NEAR(0.5, rgba[3], 0.01);

    vtkNew<vtkLookupTable> empty;
    empty->SetNumberOfTableValues(0);
    ::testing::internal::CaptureStdout();
    mapper->PrintLookupTable(empty, "none");
    EXPECT_EQ("none\n", ::testing::internal::GetCapturedStdout());
}
}
