// The model builder canvas offscreen with 1000 process items in 50 groups of 20 and 1000 links
// (a chain through each group and one link from each group to the next): a full repaint of the
// whole model into an image, one pan step of 20 pixels with the repaint it causes, a selection
// band drawn over everything, zooming to the content, and collapsing and unfolding every group.
// No other tool draws such a canvas, so the goals are absolute: the repaint under 100 ms, the
// pan step under 16 ms, the band under 50 ms. Each measurement counts its fastest of five runs.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMProcessComponentItem.h"

namespace
{

const int kGroups = 50;
const int kMembers = 20;
const int kRuns = 5;

/** The canvas with its model of groups, items and links, shown offscreen at 1600 x 1000. */
class NMBenchCanvas
{
public:
    NMBenchCanvas()
    {
        mWidget.resize(1600, 1000);
        mWidget.show();
        mScene = mWidget.getScene();
        mView = mScene->views().first();
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), mView->viewport()->mapToGlobal(QPoint(10, 10)));
        QApplication::sendEvent(mView->viewport(), &enter);

        QList<NMProcessComponentItem*> firsts;
        QList<NMProcessComponentItem*> lasts;
        for (int g = 0; g < kGroups; ++g)
        {
            const QPointF origin((g % 10) * 1000, (g / 10) * 900);
            auto* group = new NMAggregateComponentItem(nullptr);
            group->setTitle(QStringLiteral("Group%1").arg(g));
            group->updateDescription(QStringLiteral("group of twenty processes"));
            mScene->addItem(group);
            NMProcessComponentItem* previous = nullptr;
            for (int m = 0; m < kMembers; ++m)
            {
                auto* item = new NMProcessComponentItem(nullptr, mScene);
                const QString title = QStringLiteral("MapKernelScript%1").arg(g * kMembers + m);
                item->setTitle(title);
                item->setDescription(title);
                item->setTypeID(g * kMembers + m);
                item->setPos(origin + QPointF((m % 5) * 180, (m / 5) * 180));
                group->addToGroup(item);
                mScene->updateComponentItemFlags(item);
                if (previous != nullptr)
                {
                    link(previous, item);
                }
                previous = item;
                if (m == 0)
                {
                    firsts << item;
                }
            }
            lasts << previous;
            mScene->updateComponentItemFlags(group);
            mGroups << group;
        }
        for (int g = 0; g < kGroups; ++g)
        {
            link(lasts.at(g), firsts.at((g + 1) % kGroups));
        }
        mWidget.zoomToContent();
        QApplication::processEvents();
    }

    NMModelViewWidget& widget() { return mWidget; }
    NMModelScene* scene() const { return mScene; }
    QGraphicsView* view() const { return mView; }
    const QList<NMAggregateComponentItem*>& groups() const { return mGroups; }

    /** Sends a mouse event at a viewport point, as the window system would. */
    void mouse(QEvent::Type type, const QPoint& pos, Qt::MouseButton button, Qt::MouseButtons buttons) const
    {
        QMouseEvent event(type, pos, mView->viewport()->mapToGlobal(pos), button, buttons, Qt::NoModifier);
        QApplication::sendEvent(mView->viewport(), &event);
    }

private:
    void link(NMProcessComponentItem* source, NMProcessComponentItem* target)
    {
        auto* item = new NMComponentLinkItem(source, target, nullptr);
        source->addOutputLink(-1, item);
        target->addInputLink(-1, item);
        item->setZValue(mScene->getLinkZLevel());
        mScene->addItem(item);
    }

    NMModelViewWidget mWidget;
    NMModelScene* mScene = nullptr;
    QGraphicsView* mView = nullptr;
    QList<NMAggregateComponentItem*> mGroups;
};

// made and destroyed in main, while the application lives
NMBenchCanvas* gCanvas = nullptr;

NMBenchCanvas& canvas()
{
    return *gCanvas;
}

/** The fastest of the runs of \a step in milliseconds. */
double fastest(const std::function<void()>& step)
{
    double best = 1e300;
    for (int run = 0; run < kRuns; ++run)
    {
        const auto start = std::chrono::steady_clock::now();
        step();
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        best = std::min(best, took.count());
    }
    return best;
}

void report(benchmark::State& state, double ms, const char* label)
{
    for (auto _ : state)
    {
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["ms"] = ms;
    state.SetLabel(label);
}

void BM_FullRepaint(benchmark::State& state)
{
    NMBenchCanvas& c = canvas();
    c.widget().zoomToContent();
    QImage image(c.view()->viewport()->size(), QImage::Format_ARGB32_Premultiplied);
    const double ms = fastest([&] {
        image.fill(Qt::white);
        QPainter painter(&image);
        c.view()->render(&painter);
    });
    report(state, ms, "every item and link visible; goal: under 100 ms");
}

void BM_PanStep(benchmark::State& state)
{
    NMBenchCanvas& c = canvas();
    c.widget().zoomToContent();
    QApplication::processEvents();
    // the pan tool's hand drag: the view scrolls and paints what came into sight
    c.scene()->toggleMoveToolButton(true);
    const QPoint centre = c.view()->viewport()->rect().center();
    c.mouse(QEvent::MouseButtonPress, centre, Qt::LeftButton, Qt::LeftButton);
    QPoint at = centre;
    int direction = 1;
    const int before = c.view()->horizontalScrollBar()->value();
    const double ms = fastest([&] {
        at += QPoint(20 * direction, 0);
        direction = -direction;
        c.mouse(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton);
        QApplication::processEvents();
    });
    const bool panned = c.view()->horizontalScrollBar()->value() != before;
    c.mouse(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton);
    c.scene()->idleModeOn();

    // idle mode repaints the whole scene at every mouse move, so that links follow moving items
    const double full = fastest([&] { c.view()->viewport()->repaint(); });
    state.counters["full_repaint_ms"] = full;
    report(state, ms, panned ? "pan tool, 20 pixels with everything visible, painted; goal: under 16 ms" : "DID NOT PAN");
}

void BM_SelectionBand(benchmark::State& state)
{
    NMBenchCanvas& c = canvas();
    c.widget().zoomToContent();
    c.scene()->toggleSelToolButton(true);
    const QRect all = c.view()->viewport()->rect();
    const double ms = fastest([&] {
        c.mouse(QEvent::MouseButtonPress, all.topLeft(), Qt::LeftButton, Qt::LeftButton);
        c.mouse(QEvent::MouseMove, all.bottomRight(), Qt::NoButton, Qt::LeftButton);
        c.mouse(QEvent::MouseButtonRelease, all.bottomRight(), Qt::LeftButton, Qt::NoButton);
    });
    const bool allSelected = c.scene()->selectedItems().size() >= kGroups * (kMembers + 1);
    c.scene()->idleModeOn();
    report(state, ms, allSelected ? "press, one move and release over all; goal: under 50 ms" : "NOT ALL SELECTED");
}

void BM_ZoomToContent(benchmark::State& state)
{
    NMBenchCanvas& c = canvas();
    const double ms = fastest([&] {
        c.widget().zoomIn();
        c.widget().zoomToContent();
    });
    report(state, ms, "one zoom step back and the fit to every item");
}

void BM_CollapseAndUnfold(benchmark::State& state)
{
    NMBenchCanvas& c = canvas();
    const double ms = fastest([&] {
        for (NMAggregateComponentItem* group : c.groups())
        {
            group->collapse(true);
        }
        for (NMAggregateComponentItem* group : c.groups())
        {
            group->collapse(false);
        }
    });
    report(state, ms, "all 50 groups collapsed, then all unfolded");
}

BENCHMARK(BM_FullRepaint)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PanStep)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SelectionBand)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZoomToContent)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CollapseAndUnfold)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    auto bench = std::make_unique<NMBenchCanvas>();
    gCanvas = bench.get();
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
