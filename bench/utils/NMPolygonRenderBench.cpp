// The vector layer's drawing, run under Xvfb (xvfb-run -a bench/polyrender_bench): the
// 100 000 polygons with one hole each of NMPolygonGrid.h (200 000 rings, one colour per
// polygon) drawn by NMVtkOpenGLPolyDataMapper2 in a 1000 x 800 window, beside VTK's stock
// OpenGL mapper drawing the same triangles, triangulated beforehand, with one colour per
// triangle as cell scalars. "First frame" makes a new mapper and renders once (for the
// layer's mapper that includes the triangulation); "redraw" renders the unchanged scene again.
// Every frame waits for the GL to finish.
#include <benchmark/benchmark.h>

#include "NMPolygonGrid.h"
#include "NMPolygonToTriangles.h"
#include "NMVtkOpenGLPolyDataMapper2.h"
#include "vtkActor.h"
#include "vtkCamera.h"
#include "vtkCellArray.h"
#include "vtkCellData.h"
#include "vtkLookupTable.h"
#include "vtkNew.h"
#include "vtkOpenGLPolyDataMapper.h"
#include "vtkPoints.h"
#include "vtkPolyData.h"
#include "vtkRenderWindow.h"
#include "vtkRenderer.h"
#include "vtkSmartPointer.h"
#include "vtkUnsignedCharArray.h"

namespace
{
using nmbench::numPolygons;

void colourOf(vtkIdType polygon, unsigned char rgba[4])
{
    rgba[0] = static_cast<unsigned char>(polygon * 37 % 256);
    rgba[1] = static_cast<unsigned char>(polygon * 101 % 256);
    rgba[2] = static_cast<unsigned char>(polygon * 53 % 256);
    rgba[3] = 255;
}

/*! The layer's rings, "nm_hole" and its per-ring colours (a hole has its polygon's colour). */
struct LayerData
{
    LayerData()
    {
        vtkNew<vtkPoints> points;
        points->SetDataTypeToDouble();
        vtkNew<vtkCellArray> polys;
        vtkNew<vtkUnsignedCharArray> hole;
        hole->SetName("nm_hole");
        lut->SetNumberOfTableValues(2 * numPolygons);
        double rings[2][24];
        for (int k = 0; k < numPolygons; ++k)
        {
            nmbench::cellRings(k, rings[0], rings[1]);
            unsigned char rgba[4];
            colourOf(k, rgba);
            for (int r = 0; r < 2; ++r)
            {
                polys->InsertNextCell(8);
                for (int i = 0; i < 8; ++i)
                {
                    polys->InsertCellPoint(points->InsertNextPoint(rings[r] + 3 * i));
                }
                hole->InsertNextValue(static_cast<unsigned char>(r));
                lut->SetTableValue(2 * k + r, rgba[0] / 255.0, rgba[1] / 255.0, rgba[2] / 255.0, 1.0);
            }
        }
        rings_->SetPoints(points);
        rings_->SetPolys(polys);
        rings_->GetCellData()->AddArray(hole);

        // the same triangles for the stock mapper, coloured per triangle
        vtkNew<NMPolygonToTriangles> triangulate;
        triangulate->SetInputData(rings_);
        triangulate->Update();
        triangles->ShallowCopy(triangulate->GetOutput());
        vtkNew<vtkUnsignedCharArray> colours;
        colours->SetNumberOfComponents(4);
        const std::vector<vtkIdType>& polyIds = triangulate->GetPolyIdMap();
        colours->SetNumberOfTuples(static_cast<vtkIdType>(polyIds.size()));
        for (vtkIdType t = 0; t < colours->GetNumberOfTuples(); ++t)
        {
            unsigned char rgba[4];
            colourOf(polyIds[t] / 2, rgba);
            colours->SetTypedTuple(t, rgba);
        }
        triangles->GetCellData()->SetScalars(colours);
    }

    vtkNew<vtkPolyData> rings_;
    vtkNew<vtkLookupTable> lut;
    vtkNew<vtkPolyData> triangles;
};

LayerData& data()
{
    static LayerData d;
    return d;
}

struct Scene
{
    Scene()
    {
        window->SetSize(1000, 800);
        window->SetMultiSamples(0);
        window->AddRenderer(renderer);
        renderer->GetActiveCamera()->ParallelProjectionOn();
    }

    void show(vtkPolyDataMapper* mapper)
    {
        actor->SetMapper(mapper);
        if (renderer->GetActors()->GetNumberOfItems() == 0)
        {
            renderer->AddActor(actor);
            renderer->ResetCamera();
        }
    }

    void frame()
    {
        window->Render();
        window->WaitForCompletion();
    }

    vtkNew<vtkRenderWindow> window;
    vtkNew<vtkRenderer> renderer;
    vtkNew<vtkActor> actor;
};

Scene& scene()
{
    static Scene s;
    return s;
}

vtkSmartPointer<vtkPolyDataMapper> layerMapper()
{
    auto mapper = vtkSmartPointer<NMVtkOpenGLPolyDataMapper2>::New();
    mapper->SetInputData(data().rings_);
    mapper->SetLookupTable(data().lut);
    return mapper;
}

vtkSmartPointer<vtkPolyDataMapper> stockMapper()
{
    auto mapper = vtkSmartPointer<vtkOpenGLPolyDataMapper>::New();
    mapper->SetInputData(data().triangles);
    mapper->SetColorModeToDirectScalars();
    mapper->SetScalarModeToUseCellData();
    return mapper;
}

void firstFrame(benchmark::State& state, vtkSmartPointer<vtkPolyDataMapper> (*make)())
{
    data();
    for (auto _ : state)
    {
        vtkSmartPointer<vtkPolyDataMapper> mapper = make();
        scene().show(mapper);
        scene().frame();
        state.PauseTiming();
        scene().actor->SetMapper(nullptr);
        mapper = nullptr;
        state.ResumeTiming();
    }
}

void redraw(benchmark::State& state, vtkSmartPointer<vtkPolyDataMapper> (*make)())
{
    data();
    vtkSmartPointer<vtkPolyDataMapper> mapper = make();
    scene().show(mapper);
    scene().frame();
    // what the mapper draws: the layer's mapper its triangulated copy, the stock one its input
    const auto drawnData = [&mapper] { return vtkOpenGLPolyDataMapper::SafeDownCast(mapper)->CurrentInput; };
    vtkPolyData* first = drawnData();
    const vtkMTimeType drawn = first->GetMTime();
    for (auto _ : state)
    {
        scene().frame();
    }
    state.counters["triangles"] = static_cast<double>(drawnData()->GetNumberOfCells());
    // a new triangulation would be another, newer copy
    state.counters["newTriangulation"] = drawnData() != first || drawnData()->GetMTime() != drawn ? 1 : 0;
    scene().actor->SetMapper(nullptr);
}

void BM_LayerFirstFrame(benchmark::State& state)
{
    firstFrame(state, layerMapper);
}
void BM_StockFirstFrame(benchmark::State& state)
{
    firstFrame(state, stockMapper);
}
void BM_LayerRedraw(benchmark::State& state)
{
    redraw(state, layerMapper);
}
void BM_StockRedraw(benchmark::State& state)
{
    redraw(state, stockMapper);
}
}

BENCHMARK(BM_LayerFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_StockFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->Repetitions(3);
BENCHMARK(BM_LayerRedraw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(3);
BENCHMARK(BM_StockRedraw)->Unit(benchmark::kMillisecond)->MinTime(2)->Repetitions(3);
BENCHMARK_MAIN();
