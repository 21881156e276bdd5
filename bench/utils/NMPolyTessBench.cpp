// 100 000 polygons with one hole each (NMPolygonGrid.h) triangulated by libpolytess
// into one poly data, beside the same rings through the GLU tessellator alone (triangle corner
// indices collected, no point set), in one run. Peak memory of each is measured in a child
// process of its own, less the peak of an idle child.
#include <cstdint>
#include <vector>

#include <benchmark/benchmark.h>

#include <GL/glu.h>

#include "NMChildRun.h"
#include "NMPolygonGrid.h"
#include "avtPolygonToTrianglesTesselator.h"
#include "vtkNew.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"

namespace
{
using nmbench::cellRings;
using nmbench::numPolygons;

std::int64_t tessellateAll()
{
    // reserved as the map's polygon filter does, from the number of rings n: 6n points, 2n cells
    const vtkIdType n = 2 * numPolygons;
    vtkNew<vtkPoints> points;
    points->SetDataTypeToDouble();
    points->Allocate(6 * n, 1000);
    vtkNew<vtkPolyData> pd;
    pd->SetPoints(points);
    pd->AllocateExact(2 * n, 2 * n);
    avtPolygonToTrianglesTesselator tess(points);
    std::int64_t triangles = 0;
    double outer[24], hole[24];
    for (int k = 0; k < numPolygons; ++k)
    {
        cellRings(k, outer, hole);
        for (const double* ring : {outer, hole})
        {
            tess.BeginContour();
            for (int i = 0; i < 8; ++i)
            {
                tess.AddContourVertex(ring + 3 * i);
            }
            tess.EndContour();
        }
        triangles += tess.Tessellate(pd);
    }
    return triangles;
}

struct GluRun
{
    std::vector<std::intptr_t> corners;
    std::vector<double> combined;
};

void GLAPIENTRY gluVertex(void* vertex, void* data)
{
    static_cast<GluRun*>(data)->corners.push_back(reinterpret_cast<std::intptr_t>(vertex));
}
void GLAPIENTRY gluEdgeFlag(GLboolean, void*) {}
void GLAPIENTRY gluCombine(GLdouble coords[3], void*[4], GLfloat[4], void** out, void* data)
{
    auto* run = static_cast<GluRun*>(data);
    *out = reinterpret_cast<void*>(static_cast<std::intptr_t>(16 + run->combined.size() / 3));
    run->combined.insert(run->combined.end(), coords, coords + 3);
}

std::int64_t gluAll()
{
    GLUtesselator* glu = gluNewTess();
    gluTessCallback(glu, GLU_TESS_VERTEX_DATA, reinterpret_cast<_GLUfuncptr>(gluVertex));
    gluTessCallback(glu, GLU_TESS_EDGE_FLAG_DATA, reinterpret_cast<_GLUfuncptr>(gluEdgeFlag));
    gluTessCallback(glu, GLU_TESS_COMBINE_DATA, reinterpret_cast<_GLUfuncptr>(gluCombine));
    gluTessProperty(glu, GLU_TESS_WINDING_RULE, GLU_TESS_WINDING_ODD);
    gluTessNormal(glu, 0, 0, 1);
    GluRun run;
    std::int64_t triangles = 0;
    double rings[48];
    for (int k = 0; k < numPolygons; ++k)
    {
        cellRings(k, rings, rings + 24);
        run.corners.clear();
        run.combined.clear();
        gluTessBeginPolygon(glu, &run);
        for (int r = 0; r < 2; ++r)
        {
            gluTessBeginContour(glu);
            for (int i = 0; i < 8; ++i)
            {
                gluTessVertex(glu, rings + 24 * r + 3 * i, reinterpret_cast<void*>(std::intptr_t(8 * r + i)));
            }
            gluTessEndContour(glu);
        }
        gluTessEndPolygon(glu);
        triangles += static_cast<std::int64_t>(run.corners.size() / 3);
    }
    gluDeleteTess(glu);
    return triangles;
}

void run(benchmark::State& state, std::int64_t (*work)())
{
    std::int64_t triangles = 0;
    for (auto _ : state)
    {
        triangles = work();
        benchmark::DoNotOptimize(triangles);
    }
    state.counters["triangles"] = static_cast<double>(triangles);
    state.counters["triangles/s"] = benchmark::Counter(static_cast<double>(triangles * state.iterations()),
                                                       benchmark::Counter::kIsRate);
    // the child's peak less that of a child doing nothing: the memory the work itself needs
    const NMChildRun idle = runInChild([] {});
    const NMChildRun child = runInChild([work] { work(); });
    state.counters["peakMiB"] = child.ok && idle.ok ? child.peakMiB - idle.peakMiB : -1;
}

void BM_PolyTess(benchmark::State& state)
{
    run(state, tessellateAll);
}

void BM_GLUAlone(benchmark::State& state)
{
    run(state, gluAll);
}
}

BENCHMARK(BM_PolyTess)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK(BM_GLUAlone)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(5);
BENCHMARK_MAIN();
