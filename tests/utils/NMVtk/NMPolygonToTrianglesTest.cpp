/*
 * Feeds small sets of square rings to NMPolygonToTriangles and checks the triangles, the map from
 * triangle to source ring, the colours per triangle and the printed text. nmRings builds each
 * input from rings and their hole flags, and Triangulation runs the filter on it and holds the
 * mesh, the captured text and the VTK messages together. The expected counts follow from the
 * corners: a ring of n corners gives n - 2 triangles, and a hole adds its own corners plus 2.
 */
#include <algorithm>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include "NMPolygonToTriangles.h"
#include "NMVtkPolygonFixture.h"
#include "NMVtkTestSupport.h"
#include "vtkIntArray.h"
#include "vtkLongArray.h"
#include "vtkLookupTable.h"

namespace
{
// Runs the filter once, in the constructor. messages is declared before filter, so it is already
// capturing when the filter is built and stays in place until after the filter is destroyed.
struct Triangulation
{
    explicit Triangulation(vtkPolyData* input)
    {
        // The filter takes its own reference to the input, so callers can pass a temporary that is
        // gone once the constructor returns.
        filter->SetInputData(input);
        ::testing::internal::CaptureStdout();
        filter->Update();
        out = ::testing::internal::GetCapturedStdout();
    }

    vtkPolyData* output() { return filter->GetOutput(); }

    NMVtkMessageCapture messages;
    vtkNew<NMPolygonToTriangles> filter;
    std::string out;
};

TEST(NMPolygonToTriangles, HolesJoinTheRingBeforeThem)
{
    // rings 0 to 2 are one polygon with two holes, ring 3 stands alone
    auto input = nmRings({nmSquare(0, 0, 6), nmSquare(1, 1, 1), nmSquare(3, 3, 2), nmSquare(10, 0, 2)}, {0, 1, 1, 0});
    Triangulation run(input);
    vtkPolyData* tris = run.output();
    const std::vector<vtkIdType>& ids = run.filter->GetPolyIdMap();
    ASSERT_EQ(static_cast<std::size_t>(tris->GetNumberOfCells()), ids.size());
    // The set drops repeats: indices 0 and 1 must not occur, since every triangle of the holed
    // polygon carries 2.
    EXPECT_EQ(std::set<vtkIdType>({2, 3}), std::set<vtkIdType>(ids.begin(), ids.end()));
    // groups in input order: the polygon with holes carries its last hole's index, 2, and the
    // lone square's two triangles come last with 3
    EXPECT_EQ(2, ids.front());
    EXPECT_EQ(2, std::count(ids.begin(), ids.end(), 3));
    EXPECT_EQ(3, ids.back());
    EXPECT_EQ(16, tris->GetNumberOfPoints());

    auto* nmId = vtkLongArray::SafeDownCast(tris->GetCellData()->GetScalars());
    ASSERT_NE(nullptr, nmId);
    EXPECT_STREQ("nm_id", nmId->GetName());
    for (vtkIdType i = 0; i < tris->GetNumberOfCells(); ++i)
    {
        EXPECT_EQ(i, nmId->GetValue(i));
        EXPECT_EQ(VTK_TRIANGLE, tris->GetCellType(i));
    }
    EXPECT_EQ(1, tris->GetCellData()->GetNumberOfArrays());
    EXPECT_NE(std::string::npos, run.out.find("polys2tris: npolys: 4\n"));
    EXPECT_NE(std::string::npos, run.out.find("polys2tris: processing input polygons ... \n"));
    EXPECT_EQ(0, run.messages->count("ERR"));
}

TEST(NMPolygonToTriangles, InputColoursGiveOneColourPerTriangle)
{
    // a polygon with a hole and a lone square; the hole's own colour plays no part
    auto input = nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2), nmSquare(10, 0, 2)}, {0, 1, 0});
    vtkNew<vtkLookupTable> colours;
    colours->SetNumberOfTableValues(3);
    colours->SetTableValue(0, 1, 0, 0, 1);
    colours->SetTableValue(1, 0, 1, 0, 1);
    colours->SetTableValue(2, 0, 0, 1, 1);
    vtkNew<NMPolygonToTriangles> filter;
    EXPECT_EQ(nullptr, filter->GetOutputColors());
    filter->SetInputColors(colours);
    filter->SetInputData(input);
    ::testing::internal::CaptureStdout();
    filter->Update();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(std::string::npos, out.find("polys2tris: input colors: 3\n")) << out;

    vtkLookupTable* perTriangle = filter->GetOutputColors();
    ASSERT_NE(nullptr, perTriangle);
    const std::vector<vtkIdType> ids = filter->GetPolyIdMap();
    // The holed square has 8 corners and gives 8 triangles, the lone one gives 2. The check is
    // fatal because the loop below reads ids[0] to ids[9].
    ASSERT_EQ(10u, ids.size());
    EXPECT_EQ(10, perTriangle->GetNumberOfTableValues());
    // With 10 entries over 0 to 9, a triangle's nm_id picks its own entry: 3 lands at 3 * 10 / 9 =
    // 3.33, entry 3.
    EXPECT_EQ(0, perTriangle->GetTableRange()[0]);
    EXPECT_EQ(9, perTriangle->GetTableRange()[1]);
    for (vtkIdType t = 0; t < 10; ++t)
    {
        double rgba[4];
        perTriangle->GetTableValue(t, rgba);
        // Id 1 is the hole's index, yet the expected colour is red, entry 0 of the outer ring. For
        // a holed polygon the map's value is therefore not the index of its input colour.
        EXPECT_EQ(ids[t] == 1 ? 1.0 : 0.0, rgba[0]) << "triangle " << t;
        EXPECT_EQ(ids[t] == 2 ? 1.0 : 0.0, rgba[2]) << "triangle " << t;
        EXPECT_EQ(0.0, rgba[1]) << "triangle " << t;
    }
}

TEST(NMPolygonToTriangles, ARefusedRunKeepsThePreviousMap)
{
    vtkNew<NMPolygonToTriangles> filter;
    filter->SetInputData(nmRings({nmSquare(0, 0, 4)}, {0}));
    ::testing::internal::CaptureStdout();
    filter->Update();
    ::testing::internal::GetCapturedStdout();
    std::vector<vtkIdType> ids = filter->GetPolyIdMap();
    ASSERT_EQ(std::vector<vtkIdType>({0, 0}), ids);
    ids.clear();
    EXPECT_EQ(2u, filter->GetPolyIdMap().size()) << "the caller's copy is its own";

    NMVtkMessageCapture messages;
    // Passing false leaves the hole array out, which makes the filter refuse this input. Had the
    // run gone through, the map would hold four entries.
    filter->SetInputData(nmRings({nmSquare(0, 0, 4), nmSquare(5, 0, 4)}, {0, 0}, false));
    filter->Update();
    EXPECT_EQ(1, messages->count("No hole array defined!"));
    EXPECT_EQ(std::vector<vtkIdType>({0, 0}), filter->GetPolyIdMap());
}

TEST(NMPolygonToTriangles, ReportsTheListedPolygonsWithTheirPoints)
{
    auto input = nmRings({nmSquare(0, 0, 1), nmSquare(2, 0, 1), nmSquare(4, 0, 1)}, {0, 0, 0});
    vtkNew<NMPolygonToTriangles> filter;
    struct Listing
    {
        int first;
        int last;
        std::string expected;
    };
    const std::string cell1 = "\t1: (2,0,0) (3,0,0) (3,1,0) (2,1,0) \n";
    const std::string cell2 = "\t2: (4,0,0) (5,0,0) (5,1,0) (4,1,0) \n";
    // Polygon 0 is in none of the listings. A last index of -1 still lists polygon 2, the final
    // one.
    for (const Listing& l : {Listing{1, 2, "CELLS: \n" + cell1 + cell2 + "\n\n"},
                             Listing{2, -1, "CELLS: \n" + cell2 + "\n\n"}, Listing{1, 1, "CELLS: \n" + cell1 + "\n\n"}})
    {
        ::testing::internal::CaptureStdout();
        filter->reportTris(input, l.first, l.last);
        EXPECT_EQ(l.expected, ::testing::internal::GetCapturedStdout()) << l.first << " to " << l.last;
    }
    ::testing::internal::CaptureStdout();
    filter->reportTris(nullptr, 0, 1);
    EXPECT_EQ("", ::testing::internal::GetCapturedStdout());
}

TEST(NMPolygonToTriangles, FirstRingIsOuterWhateverItsFlag)
{
    // Ring 0 has no ring before it to join, so it is taken as the outline and ring 1 as its hole:
    // 8 corners, 8 triangles.
    Triangulation run(nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2)}, {1, 1}));
    EXPECT_EQ(8, run.output()->GetNumberOfCells());
    EXPECT_EQ(8, run.output()->GetNumberOfPoints());
}

TEST(NMPolygonToTriangles, NeighboursShareCorners)
{
    Triangulation run(nmRings({nmSquare(0, 0, 1), nmSquare(1, 0, 1)}, {0, 0}));
    EXPECT_EQ(4, run.output()->GetNumberOfCells());
    // The squares meet along x = 1, where two corners of each coincide: 8 - 2 = 6 points.
    EXPECT_EQ(6, run.output()->GetNumberOfPoints());
}

TEST(NMPolygonToTriangles, VerticesKeepTheInputsPrecision)
{
    // In single precision 5000000.375 would become 5000000.5, as floats are 0.5 apart at that
    // size. Both numbers are exact in double, so plain equality works below.
    Triangulation run(nmRings({nmSquare(500000.125, 5000000.375, 1)}, {0}));
    ASSERT_EQ(VTK_DOUBLE, run.output()->GetPoints()->GetDataType());
    double p[3];
    run.output()->GetPoint(0, p);
    EXPECT_EQ(500000.125, p[0]);
    EXPECT_EQ(5000000.375, p[1]);
}

TEST(NMPolygonToTriangles, NoPolygonsGiveAnEmptyMesh)
{
    Triangulation run(nmRings({}, {}));
    EXPECT_EQ(0, run.output()->GetNumberOfCells());
    EXPECT_EQ(0, run.output()->GetNumberOfPoints());
    EXPECT_TRUE(run.filter->GetPolyIdMap().empty());
    EXPECT_NE(std::string::npos, run.out.find("polys2tris: npolys: 0\n"));
    EXPECT_EQ(0, run.messages->count("No hole array defined!"));
}

struct HoleArrayCase
{
    const char* name;
    int kind; // 0 none, 1 an integer array, 2 an array shorter than the polygons
};

void PrintTo(const HoleArrayCase& c, std::ostream* os)
{
    *os << c.name;
}

class NMPolygonToTrianglesHoleArray : public ::testing::TestWithParam<HoleArrayCase>
{
};

TEST_P(NMPolygonToTrianglesHoleArray, IsRefusedWithoutTriangles)
{
    // Two rings but a single flag: only kind 2 attaches this short array, kinds 0 and 1 start with
    // none.
    auto input = nmRings({nmSquare(0, 0, 4), nmSquare(1, 1, 2)}, {0}, GetParam().kind == 2);
    if (GetParam().kind == 1)
    {
        // Name, length and values are right here, so the integer type alone is the reason for the
        // refusal.
        vtkNew<vtkIntArray> hole;
        hole->SetName("nm_hole");
        hole->InsertNextValue(0);
        hole->InsertNextValue(1);
        input->GetCellData()->AddArray(hole);
    }
    Triangulation run(input);
    EXPECT_EQ(1, run.messages->count("No hole array defined!"));
    EXPECT_EQ(0, run.output()->GetNumberOfCells());
}

INSTANTIATE_TEST_SUITE_P(Refused, NMPolygonToTrianglesHoleArray,
                         ::testing::Values(HoleArrayCase{"Missing", 0}, HoleArrayCase{"IntegerTyped", 1},
                                           HoleArrayCase{"ShorterThanThePolygons", 2}),
                         [](const ::testing::TestParamInfo<HoleArrayCase>& info) {
                             return std::string(info.param.name);
                         });
}
