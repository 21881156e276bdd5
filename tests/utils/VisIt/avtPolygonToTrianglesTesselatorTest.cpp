/*
 * Exercises the tessellator that turns polygon rings into triangle cells of a vtkPolyData while
 * numbering vertices in a shared vtkPoints. Mesh bundles the three objects, feeds rings through
 * the begin, add vertex, end and tessellate sequence, and measures the resulting area. Two
 * parameterised suites run tables of polygons and of vertex pairs, and the remaining tests cover
 * state that outlives one call: shared points, consumed rings, a failed polygon and the triangle
 * count. Expected values follow from the even-odd rule, where a region is filled when an odd
 * number of rings encloses it.
 */
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "avtPolygonToTrianglesTesselator.h"
#include "vtkCellArray.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

namespace
{
using Vertex = std::array<double, 3>;
using Ring = std::vector<Vertex>;

// The ring lies in the plane z = 0 and is left open, without repeating its first vertex. With ccw
// false the same vertices come in reverse, so the ring starts at (x0, y0 + size).
Ring square(double x0, double y0, double size, bool ccw = true)
{
    Ring r{{x0, y0, 0}, {x0 + size, y0, 0}, {x0 + size, y0 + size, 0}, {x0, y0 + size, 0}};
    return ccw ? r : Ring(r.rbegin(), r.rend());
}

/*! A tessellator writing into one poly data over one point set, as the map's filter uses it. */
struct Mesh
{
    Mesh()
    {
        // The poly data and the tessellator hold the same point set, so the vertex ids the
        // tessellator writes into cells are valid ids in pd.
        pd->SetPoints(points);
        // Initial room for 16 triangles at three point ids each.
        pd->AllocateExact(16, 48);
    }

    // Returns the triangles added by this call alone; calling it again appends to the same pd,
    // which the neighbour test relies on.
    int addPolygon(const std::vector<Ring>& rings)
    {
        for (const Ring& ring : rings)
        {
            tess.BeginContour();
            for (const Vertex& v : ring)
            {
                tess.AddContourVertex(v.data());
            }
            tess.EndContour();
        }
        return tess.Tessellate(pd);
    }

    // Half the cross product of two edges in x and y; z is ignored, and fabs makes the result
    // independent of the triangle's orientation.
    double triangleArea(vtkIdType cell) const
    {
        vtkIdType n;
        const vtkIdType* ids;
        pd->GetPolys()->GetCellAtId(cell, n, ids);
        double a[3], b[3], c[3];
        points->GetPoint(ids[0], a);
        points->GetPoint(ids[1], b);
        points->GetPoint(ids[2], c);
        return 0.5 * std::fabs((b[0] - a[0]) * (c[1] - a[1]) - (c[0] - a[0]) * (b[1] - a[1]));
    }

    // Overlapping triangles would be counted twice, so a match with the expected area speaks
    // against both gaps and overlaps.
    double totalArea() const
    {
        double sum = 0;
        for (vtkIdType i = 0; i < pd->GetNumberOfPolys(); ++i)
        {
            sum += triangleArea(i);
        }
        return sum;
    }

    vtkNew<vtkPoints> points;
    vtkNew<vtkPolyData> pd;
    // Must stay declared after points, since members are initialised in declaration order and this
    // one is built from that point set.
    avtPolygonToTrianglesTesselator tess{points};
};

struct PolygonCase
{
    const char* name;
    std::vector<Ring> rings;
    double area;
    vtkIdType points;
    int triangles; // -1: the kit decides
};

// GoogleTest finds this overload by argument type and prints the case name instead of the raw
// bytes of the struct.
void PrintTo(const PolygonCase& c, std::ostream* os)
{
    *os << c.name;
}

class PolygonCases : public ::testing::TestWithParam<PolygonCase>
{
};

TEST_P(PolygonCases, CoverTheOddRegionsWithOnePointPerVertex)
{
    const PolygonCase& c = GetParam();
    Mesh mesh;
    const int n = mesh.addPolygon(c.rings);
    // The count returned for one call equals the total number of cells only because the mesh is
    // fresh.
    EXPECT_EQ(n, mesh.pd->GetNumberOfPolys());
    EXPECT_EQ(n, mesh.tess.GetNumberOfTriangles());
    if (c.triangles >= 0)
    {
        EXPECT_EQ(c.triangles, n);
    }
    EXPECT_EQ(c.points, mesh.points->GetNumberOfPoints());
    EXPECT_NEAR(c.area, mesh.totalArea(), 1e-9);
    for (vtkIdType i = 0; i < mesh.pd->GetNumberOfPolys(); ++i)
    {
        EXPECT_EQ(VTK_TRIANGLE, mesh.pd->GetCellType(i));
        EXPECT_GT(mesh.triangleArea(i), 0.0) << "triangle " << i;
    }
}

// Areas follow the even-odd rule: the island case gives 36 - 16 + 4 = 24. The overlapping holes
// cover 9 + 9 - 4 = 14 together, and their 2 by 2 overlap is filled again, so 36 - 14 + 4 = 26;
// their outlines cross at (4, 2) and (2, 4), which makes 12 + 2 = 14 points. A square with one
// hole needs 8 + 2 - 2 = 8 triangles.
INSTANTIATE_TEST_SUITE_P(
    Polygons, PolygonCases,
    ::testing::Values(
        PolygonCase{"SquareWithHoleBothCounterClockwise", {square(0, 0, 4), square(1, 1, 2)}, 12.0, 8, 8},
        PolygonCase{"SquareWithClockwiseHole", {square(0, 0, 4), square(1, 1, 2, false)}, 12.0, 8, 8},
        PolygonCase{"HoleGivenFirst", {square(1, 1, 2), square(0, 0, 4)}, 12.0, 8, 8},
        PolygonCase{"ClosedRingRepeatsItsFirstVertex",
                    {{{0, 0, 0}, {3, 0, 0}, {3, 2, 0}, {0, 2, 0}, {0, 0, 0}}}, 6.0, 4, 2},
        PolygonCase{"IslandInsideAHoleIsFilled", {square(0, 0, 6), square(1, 1, 4), square(2, 2, 2)}, 24.0, 12, -1},
        PolygonCase{"OverlappingHolesFillTheirOverlap", {square(0, 0, 6), square(1, 1, 3), square(2, 2, 3)}, 26.0,
                    14, -1},
        // the crossing of the two edges is a new point, numbered after the ring's four
        PolygonCase{"BowTie", {{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}, 2.0, 5, 2},
        PolygonCase{"RingsOfFewerThanThreeVertices", {{{0, 0, 0}, {1, 0, 0}}, {{5, 5, 0}}}, 0.0, 3, 0}),
    [](const ::testing::TestParamInfo<PolygonCase>& info) { return std::string(info.param.name); });

// The area alone cannot tell where the triangles lie, so this test also looks at each centroid: a
// triangle lying within the convex hole would have its centroid there.
TEST(avtPolygonToTrianglesTesselator, SquareWithHoleLeavesTheHoleEmpty)
{
    Mesh mesh;
    ASSERT_EQ(8, mesh.addPolygon({square(0, 0, 4), square(1, 1, 2)}));
    for (vtkIdType i = 0; i < mesh.pd->GetNumberOfPolys(); ++i)
    {
        vtkIdType n;
        const vtkIdType* ids;
        mesh.pd->GetPolys()->GetCellAtId(i, n, ids);
        double centre[2] = {0, 0};
        for (int k = 0; k < 3; ++k)
        {
            // GetPoint(id) returns a pointer to storage that the next such call may overwrite, so
            // each coordinate is used at once.
            centre[0] += mesh.points->GetPoint(ids[k])[0] / 3;
            centre[1] += mesh.points->GetPoint(ids[k])[1] / 3;
        }
        const bool inHole = centre[0] > 1 && centre[0] < 3 && centre[1] > 1 && centre[1] < 3;
        EXPECT_FALSE(inHole) << "triangle " << i << " at " << centre[0] << ", " << centre[1];
    }
}

TEST(avtPolygonToTrianglesTesselator, BowTieCrossingIsTheLastPoint)
{
    Mesh mesh;
    // The ring's vertices take ids 0 to 3, so the crossing of the two diagonals at (1, 1) gets id
    // 4.
    ASSERT_EQ(2, mesh.addPolygon({{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}}));
    ASSERT_EQ(5, mesh.points->GetNumberOfPoints());
    const double* crossing = mesh.points->GetPoint(4);
    EXPECT_NEAR(1.0, crossing[0], 1e-12);
    EXPECT_NEAR(1.0, crossing[1], 1e-12);
}

// Both squares have the vertices (1, 0) and (1, 1), so 4 + 4 - 2 = 6 points remain, although each
// polygon is tessellated on its own.
TEST(avtPolygonToTrianglesTesselator, NeighboursShareTheirCommonEdge)
{
    Mesh mesh;
    EXPECT_EQ(2, mesh.addPolygon({square(0, 0, 1)}));
    EXPECT_EQ(2, mesh.addPolygon({square(1, 0, 1)}));
    EXPECT_EQ(6, mesh.points->GetNumberOfPoints());
    EXPECT_EQ(4, mesh.pd->GetNumberOfPolys());
    EXPECT_NEAR(2.0, mesh.totalArea(), 1e-12);
}

TEST(avtPolygonToTrianglesTesselator, TessellateWithoutRingsAppendsNothing)
{
    Mesh mesh;
    EXPECT_EQ(0, mesh.tess.Tessellate(mesh.pd));
    EXPECT_EQ(2, mesh.addPolygon({square(0, 0, 1)}));
    // the rings were consumed by the first tessellation
    EXPECT_EQ(0, mesh.tess.Tessellate(mesh.pd));
    // The triangle count describes the latest call, while the poly data keeps the two cells of the
    // earlier one.
    EXPECT_EQ(0, mesh.tess.GetNumberOfTriangles());
    EXPECT_EQ(2, mesh.pd->GetNumberOfPolys());
}

TEST(avtPolygonToTrianglesTesselator, FailedPolygonNeverJoinsTheNext)
{
    Mesh mesh;
    // beyond the coordinate range the kit can sweep
    EXPECT_EQ(0, mesh.addPolygon({{{0, 0, 0}, {1e200, 0, 0}, {0, 1e200, 0}}}));
    EXPECT_EQ(3, mesh.points->GetNumberOfPoints()) << "ring vertices stay in the point set";
    EXPECT_EQ(2, mesh.addPolygon({square(0, 0, 1)}));
    // An area of 1 is the unit square alone, so no contour of the failed polygon was carried over.
    EXPECT_NEAR(1.0, mesh.totalArea(), 1e-12);
}

// Triangle i can be compared with cell i only because the poly data held no cells before this
// polygon.
TEST(avtPolygonToTrianglesTesselator, TriangleIndicesMatchTheAppendedCells)
{
    Mesh mesh;
    const int n = mesh.addPolygon({square(0, 0, 4), square(1, 1, 2)});
    for (int i = 0; i < n; ++i)
    {
        int a, b, c;
        mesh.tess.GetTriangleIndices(i, a, b, c);
        vtkIdType count;
        const vtkIdType* ids;
        mesh.pd->GetPolys()->GetCellAtId(i, count, ids);
        EXPECT_EQ(ids[0], a);
        EXPECT_EQ(ids[1], b);
        EXPECT_EQ(ids[2], c);
    }
    EXPECT_EQ(8, mesh.points->GetNumberOfPoints());
}

struct KeyCase
{
    const char* name;
    Vertex a;
    Vertex b;
    bool samePoint;
};

void PrintTo(const KeyCase& c, std::ostream* os)
{
    *os << c.name;
}

class VertexKeyCases : public ::testing::TestWithParam<KeyCase>
{
};

TEST_P(VertexKeyCases, VerticesAreTheSameWhenTheirThirteenDigitsAre)
{
    vtkNew<vtkPoints> points;
    // vtkPoints stores float by default; double is needed for the exact comparison of the stored
    // coordinate below and for values such as 1e300.
    points->SetDataTypeToDouble();
    avtPolygonToTrianglesTesselator tess(points);
    const int first = tess.GetVertexId(GetParam().a.data());
    const int second = tess.GetVertexId(GetParam().b.data());
    EXPECT_EQ(0, first);
    EXPECT_EQ(GetParam().samePoint, first == second);
    EXPECT_EQ(GetParam().samePoint ? 1 : 2, points->GetNumberOfPoints());
    // the first occurrence fixes the coordinates
    EXPECT_EQ(GetParam().a[0], points->GetPoint(0)[0]);
}

// Twelve decimals after the leading digit decide: 1 + 1e-13 still prints as 1.000000000000 and is
// the same point, while 1 + 1e-12 prints as 1.000000000001 and is a new one. Minus zero prints its
// sign, so it differs from zero although the two compare equal as numbers.
INSTANTIATE_TEST_SUITE_P(Keys, VertexKeyCases,
                         ::testing::Values(KeyCase{"ZeroAndMinusZero", {0.0, 0, 0}, {-0.0, 0, 0}, false},
                                           KeyCase{"BeyondThe13thDigit", {1.0, 2, 3}, {1.0000000000001, 2, 3}, true},
                                           KeyCase{"AtThe13thDigit", {1.0, 2, 3}, {1.000000000001, 2, 3}, false},
                                           KeyCase{"OtherZ", {1.0, 2, 3}, {1.0, 2, 3.5}, false},
                                           KeyCase{"ExtremeExponents", {1e300, -1e-300, 7}, {1e300, -1e-300, 7}, true}),
                         [](const ::testing::TestParamInfo<KeyCase>& info) { return std::string(info.param.name); });

// Neighbouring values around the 13th significant digit, over the magnitudes of map
// coordinates and beyond, are one point exactly when "%12.12e" prints them alike.
TEST(avtPolygonToTrianglesTesselator, VertexIdentityFollowsThePrintedDigits)
{
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    avtPolygonToTrianglesTesselator tess(points);
    std::mt19937_64 random(20240601);
    std::uniform_real_distribution<double> unit(1.0, 10.0);
    // A relative offset: one step of the last printed digit is 1e-12 of the power of ten, so the
    // shift reaches 0.2 steps for a leading value of 1 and almost 2 steps near 10.
    std::uniform_real_distribution<double> nearby(-2e-13, 2e-13);
    const auto printed = [](double x) {
        char text[64];
        std::snprintf(text, sizeof(text), "%12.12e", x);
        return std::string(text);
    };
    int differing = 0;
    for (int magnitude = -12; magnitude <= 22; ++magnitude)
    {
        for (int i = 0; i < 400; ++i)
        {
            const double a = (i % 2 ? -1 : 1) * unit(random) * std::pow(10.0, magnitude);
            // Every third pair uses the adjacent double towards zero, the smallest possible
            // difference; the others use the random offset.
            const double b = i % 3 ? a * (1 + nearby(random)) : std::nextafter(a, 0.0);
            const double va[3] = {a, 0, 0};
            const double vb[3] = {b, 0, 0};
            const bool same = tess.GetVertexId(va) == tess.GetVertexId(vb);
            ASSERT_EQ(printed(a) == printed(b), same) << printed(a) << " and " << printed(b);
            differing += same ? 0 : 1;
        }
    }
    // both outcomes occur often enough for the comparison to mean something
    EXPECT_GT(differing, 1000);
    // There are 35 magnitudes with 400 pairs each, 14000 in all, so this bound leaves more than
    // 1000 pairs that share a point.
    EXPECT_LT(differing, 13000);
}

// The allocator keeps its running total in the user data. Starting from 2147483647, adding 64 must
// give 2147483711, which 32 signed bits cannot hold; freeing leaves the total as it is.
TEST(avtPolygonToTrianglesTesselator, AllocationTotalDoesNotWrapAt32Bits)
{
    std::int64_t total = std::numeric_limits<std::int32_t>::max();
    void* p = tess_std_alloc(&total, 64);
    ASSERT_NE(nullptr, p);
    tess_std_free(&total, p);
    EXPECT_EQ(std::int64_t(std::numeric_limits<std::int32_t>::max()) + 64, total);
}
}
