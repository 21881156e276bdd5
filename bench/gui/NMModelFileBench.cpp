// Saving and loading a model of 1000 components (50 groups of 19 data buffers each) with 1000 links
// on the canvas offscreen, beside the serialiser alone writing and parsing the same components, in
// one run: exportItems (both files), loading the pair into an empty canvas, and the GUI-thread
// part of one auto-save. Goals: save within 1.5 times the serialiser's writing, load within 2
// times its parsing, the GUI-thread part of an auto-save under 50 ms.
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDomDocument>
#include <QFile>
#include <QLineEdit>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QThreadPool>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMDataComponent.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelSerialiser.h"
#include "NMModelViewWidget.h"
#include "NMProcessComponentItem.h"
#include "NMSequentialIterComponent.h"

namespace
{
// The sizes give 50 groups and 50 * 19 = 950 buffers, together 1000 components. The link loops in
// buildModel depend on them: the last extra link joins items[900] to items[902], so fewer than 903
// buffers would make it read past the end of the list.
constexpr int kGroups = 50;
constexpr int kPerGroup = 19;
constexpr int kRepeats = 5;

// The caller owns the canvas, and each call makes a new one. Events are processed before it is
// returned, so that the work of showing the window does not fall into a timed step.
std::unique_ptr<NMModelViewWidget> makeCanvas()
{
    auto widget = std::make_unique<NMModelViewWidget>();
    widget->resize(800, 600);
    widget->show();
    QApplication::processEvents();
    return widget;
}

/** The groups with their buffers, each buffer reading the one before; 1000 links: the chain and
 *  51 more, from every 18th buffer to the one after next. */
void buildModel(NMModelViewWidget& widget)
{
    NMModelController* ctrl = widget.getModelController();
    NMModelScene* scene = widget.getScene();
    NMModelComponent* root = ctrl->getComponent(QStringLiteral("root"));
    std::vector<NMProcessComponentItem*> items;
    for (int g = 0; g < kGroups; ++g)
    {
        auto* aggr = new NMSequentialIterComponent();
        aggr->setObjectName(QStringLiteral("AggrComp%1").arg(g + 1));
        aggr->setDescription(QStringLiteral("group %1").arg(g + 1));
        ctrl->addComponent(aggr, root);
        auto* group = new NMAggregateComponentItem();
        group->setTitle(aggr->objectName());
        scene->addItem(group);
        for (int b = 0; b < kPerGroup; ++b)
        {
            auto* buffer = new NMDataComponent();
            // The number runs on across groups, which keeps the names unique: the first buffer of
            // the second group is DataBuffer20. Names matter because inputs refer to other buffers
            // by them.
            buffer->setObjectName(QStringLiteral("DataBuffer%1").arg(items.size() + 1));
            if (!items.empty())
            {
                // The item's title equals its component's object name, so the title of the last
                // item names the buffer to read. The list is not cleared between groups, so
                // DataBuffer20 reads DataBuffer19 of the group before. Only the very first buffer
                // has no input.
                buffer->setInputs({{items.back()->getTitle()}});
            }
            ctrl->addComponent(buffer, aggr);
            auto* item = new NMProcessComponentItem(nullptr, scene);
            item->setTitle(buffer->objectName());
            item->setIsDataBufferItem(true);
            // Groups stand ten to a row and buffers five to a row, with integer division choosing
            // the row. For g = 12 and b = 7 this gives x = 2 * 1200 + 2 * 220 = 2840 and y = 1000
            // + 200 = 1200. A group's buffers span four rows, so neighbouring groups do not
            // overlap in position.
            item->setPos((g % 10) * 1200.0 + (b % 5) * 220.0, (g / 10) * 1000.0 + (b / 5) * 200.0);
            group->addToGroup(item);
            items.push_back(item);
        }
    }
    // A link has to be entered at both of its ends as well as in the scene; the link item's
    // constructor is given only the two items.
    const auto link = [scene](NMProcessComponentItem* from, NMProcessComponentItem* to) {
        auto* l = new NMComponentLinkItem(from, to, nullptr);
        from->addOutputLink(-1, l);
        to->addInputLink(-1, l);
        l->setZValue(scene->getLinkZLevel());
        scene->addItem(l);
    };
    // The chain over 950 buffers has 949 links, which the 51 below bring to 1000. Those skip one
    // buffer, so none repeats a link of the chain.
    for (std::size_t i = 1; i < items.size(); ++i)
    {
        link(items[i - 1], items[i]);
    }
    for (std::size_t k = 0; k < 51; ++k)
    {
        link(items[18 * k], items[18 * k + 2]);
    }
}

// Runs the step kRepeats times and returns the middle time, so that a single slow run does not
// count: 9, 5, 6, 5 and 7 ms give 6 ms. An odd number of repeats has one true middle value.
double medianMs(const std::function<void()>& run)
{
    std::vector<double> ms;
    for (int i = 0; i < kRepeats; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        run();
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

void BM_ModelFiles(benchmark::State& state)
{
    // Holds all files written here and is removed with them when the function ends, so it has to
    // outlive every save and load below.
    QTemporaryDir dir;
    for (auto _ : state)
    {
        auto widget = makeCanvas();
        buildModel(*widget);
        NMModelController* ctrl = widget->getModelController();
        int links = 0;
        for (QGraphicsItem* item : widget->getScene()->items())
        {
            // The scene's list also holds the groups and the buffer items, so links are picked out
            // by their item type.
            links += item->type() == NMComponentLinkItem::Type ? 1 : 0;
        }

        // the serialiser alone: every component's element, the text, the file
        NMModelSerialiser serialiser;
        serialiser.setModelController(ctrl);
        const QString alone = dir.filePath(QStringLiteral("alone.ovm"));
        // The document is built anew inside the timed step, so that each run pays for all elements
        // and none adds to those of the run before.
        const double serialiseMs = medianMs([&] {
            QDomDocument doc;
            QDomElement model = doc.createElement(QStringLiteral("Model"));
            doc.appendChild(model);
            for (NMModelComponent* comp : ctrl->getRepository())
            {
                // The root component is part of the repository but not of the model built above.
                // It is left out here, as it is from the component count reported below.
                if (comp->objectName() != QLatin1String("root"))
                {
                    serialiser.serialiseComponent(comp, doc);
                }
            }
            QSaveFile file(alone);
            file.open(QIODevice::WriteOnly | QIODevice::Text);
            file.write(doc.toByteArray(4));
            // QSaveFile writes to a temporary file and puts it in the place of the target only on
            // commit, so this step belongs to the measured cost of writing.
            file.commit();
        });
        const QString pair = dir.filePath(QStringLiteral("model.ovm"));
        // Besides being timed, this step leaves behind the pair that the parsing and loading below
        // read, so it has to come first.
        const double saveMs = medianMs([&] { widget->exportItems(widget->getScene()->items(), pair, false); });

        // parsing alone into an empty model, and loading the pair into an empty canvas
        std::vector<double> parseRuns;
        std::vector<double> loadRuns;
        for (int i = 0; i < kRepeats; ++i)
        {
            // Both targets are new in each repeat, so that nothing is loaded on top of an earlier
            // result. They are made before their clock starts and destroyed at the end of the
            // repeat, after both times are taken.
            auto other = makeCanvas();
            NMModelSerialiser reader;
            reader.setModelController(other->getModelController());
            auto start = std::chrono::steady_clock::now();
            reader.parseComponent(pair, nullptr, other->getModelController());
            parseRuns.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            auto canvas = makeCanvas();
            start = std::chrono::steady_clock::now();
            canvas->loadBenchItems(pair);
            loadRuns.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            if (i == 0)
            {
                state.counters["loaded_items"] = static_cast<double>(canvas->getScene()->items().size());
            }
        }
        // The two lists are sorted separately, so the two medians may come from different repeats.
        std::sort(parseRuns.begin(), parseRuns.end());
        std::sort(loadRuns.begin(), loadRuns.end());
        const double parseOnlyMs = parseRuns[kRepeats / 2];
        const double loadMs = loadRuns[kRepeats / 2];

        // the auto-save's own thread gets bytes; this is what the GUI thread spends
        widget->findChild<QLineEdit*>(QStringLiteral("modelPathEdit"))->setText(pair);
        const double autoSaveMs = medianMs([&] { widget->autoSaveCurrentModel(); });
        // Work still in the global thread pool is finished, and the events it posted are handled,
        // before the canvas and the temporary folder go away. Neither is part of the time taken
        // above.
        QThreadPool::globalInstance()->waitForDone();
        QApplication::processEvents();

        // The benchmark's own time, which is given in seconds, is that of exportItems alone. The
        // other measurements appear only as counters.
        state.SetIterationTime(saveMs / 1000.0);
        state.counters["components"] = static_cast<double>(ctrl->getRepository().size() - 1);
        state.counters["links"] = links;
        state.counters["serialise_ms"] = serialiseMs;
        state.counters["exportItems_ms"] = saveMs;
        state.counters["save_ratio"] = saveMs / serialiseMs;
        state.counters["parse_ms"] = parseOnlyMs;
        state.counters["load_ms"] = loadMs;
        state.counters["load_ratio"] = loadMs / parseOnlyMs;
        state.counters["autosave_gui_ms"] = autoSaveMs;
    }
}

// One iteration is enough because the function repeats each measurement itself; manual time keeps
// building the model and the canvases out of the result.
BENCHMARK(BM_ModelFiles)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    // Qt chooses its platform plugin when the application object is made, so the variable has to
    // be set before that. The application in turn has to exist before any benchmark creates a
    // widget.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
