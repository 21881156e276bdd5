// Building a model of 1000 kernel script components and 999 links on the canvas offscreen,
// through the slots that palette drops and drawn links reach: each component created at its own
// spot, each linked to the one before. Goal: under 1 ms per component on average, and the last
// 100 components no slower to create than the first 100 by more than their share of the model.
#include <chrono>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>

#include "NMComponentLinkItem.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMOffscreenBenchMain.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"

namespace
{

const int kComponents = 1000;

void BM_BuildModel(benchmark::State& state)
{
    for (auto _ : state)
    {
        auto widget = std::make_unique<NMModelViewWidget>();
        widget->resize(800, 600);
        widget->show();
        QApplication::processEvents();
        NMModelScene* scene = widget->getScene();
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));

        using clock = std::chrono::steady_clock;
        std::vector<double> ms;
        NMProcessComponentItem* previous = nullptr;
        const auto all = clock::now();
        for (int i = 0; i < kComponents; ++i)
        {
            const QPointF at((i % 40) * 250.0, (i / 40) * 200.0);
            const auto start = clock::now();
            auto* item = new NMProcessComponentItem(nullptr, scene);
            item->setTitle(QStringLiteral("MapKernelScript2"));
            item->setPos(at);
            emit scene->processItemCreated(item, QStringLiteral("MapKernelScript2"), at);
            if (previous != nullptr)
            {
                auto* link = new NMComponentLinkItem(previous, item, nullptr);
                previous->addOutputLink(-1, link);
                item->addInputLink(-1, link);
                link->setZValue(scene->getLinkZLevel());
                scene->addItem(link);
                emit scene->linkItemCreated(link);
            }
            ms.push_back(std::chrono::duration<double, std::milli>(clock::now() - start).count());
            previous = item;
        }
        const double total = std::chrono::duration<double, std::milli>(clock::now() - all).count();
        // the repaint left to the event loop
        const auto paint = clock::now();
        QApplication::processEvents();
        state.SetIterationTime(total / 1000.0);

        double first = 0;
        double last = 0;
        for (int i = 0; i < 100; ++i)
        {
            first += ms[i];
            last += ms[kComponents - 100 + i];
        }
        state.counters["ms_per_component"] = total / kComponents;
        state.counters["first100_ms"] = first;
        state.counters["last100_ms"] = last;
        state.counters["last_over_first"] = last / first;
        state.counters["repaint_ms"] = std::chrono::duration<double, std::milli>(clock::now() - paint).count();
        state.counters["links"] = static_cast<double>(scene->items().size() - kComponents);
    }
}

BENCHMARK(BM_BuildModel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return NMRunOffscreenBenchmarks(argc, argv);
}
