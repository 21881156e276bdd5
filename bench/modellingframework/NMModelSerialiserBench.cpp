// Writing and reading a model file of 1000 components: the root, 333 aggregates and two
// data buffers in each, every buffer reading the one before it.
#include <memory>

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>

#include "NMDataComponent.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMSequentialIterComponent.h"

namespace
{
// Aggregates are numbered from 1 to this value in buildModel, so their buffers run from
// DataBuffer1 to DataBuffer666.
constexpr int kAggregates = 333;
// One root plus an aggregate and two buffers per step: 1 + 3 * 333 = 1000. readModel compares the
// count it reads with this, so a change to what buildModel adds must be made here too.
constexpr int kComponents = 1 + 3 * kAggregates;

// The controller keeps using the logger it is handed, and the caller owns that logger, so it has
// to outlive the controller. The name "root" is what buildModel later looks up.
std::unique_ptr<NMModelController> makeController(NMLogger* logger)
{
    auto ctrl = std::make_unique<NMModelController>();
    ctrl->setLogger(logger);
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    ctrl->addComponent(root);
    return ctrl;
}

void buildModel(NMModelController& ctrl)
{
    NMModelComponent* root = ctrl.getComponent(QStringLiteral("root"));
    // The first buffer has no predecessor, so the chain starts from its own name.
    QString previous = QStringLiteral("DataBuffer1");
    for (int a = 1; a <= kAggregates; ++a)
    {
        auto* aggr = new NMSequentialIterComponent();
        aggr->setObjectName(QStringLiteral("AggrComp%1").arg(a));
        aggr->setNumIterations(3);
        aggr->setDescription(QStringLiteral("aggregate %1").arg(a));
        ctrl.addComponent(aggr, root);
        for (int b = 0; b < 2; ++b)
        {
            auto* buffer = new NMDataComponent();
            // Two consecutive numbers per aggregate: a = 1 gives 1 and 2, a = 2 gives 3 and 4.
            buffer->setObjectName(QStringLiteral("DataBuffer%1").arg(2 * a - 1 + b));
            buffer->setInputs({{previous + QStringLiteral(":0")}});
            // The next input is built from the name the controller returns, not from the one set
            // above, so the chain follows the name under which the buffer was registered.
            previous = ctrl.addComponent(buffer, aggr);
        }
    }
}

QByteArray modelText(NMModelController& ctrl, NMModelSerialiser& serialiser)
{
    QDomDocument doc;
    QDomElement model = doc.createElement(QStringLiteral("Model"));
    model.setAttribute(QStringLiteral("description"), QStringLiteral("the one and only model element"));
    // The Model element has to be in the document before the loop, because serialiseComponent is
    // given the document alone.
    doc.appendChild(model);
    for (NMModelComponent* comp : ctrl.getRepository())
    {
        serialiser.serialiseComponent(comp, doc);
    }
    return doc.toByteArray(4);
}

struct NMBenchFixture
{
    // ctrl is built from the address of logger, which works because logger is declared first.
    // Destruction runs the other way: serialiser, then ctrl, then logger.
    NMBenchFixture() : ctrl(makeController(&logger))
    {
        buildModel(*ctrl);
        serialiser.setModelController(ctrl.get());
        serialiser.setLogger(&logger);
        fileName = dir.filePath(QStringLiteral("model.ovm"));
        // The file is closed when this local goes out of scope at the end of the constructor, so
        // the readers find it complete.
        QFile file(fileName);
        file.open(QIODevice::WriteOnly);
        file.write(modelText(*ctrl, serialiser));
    }

    NMLogger logger;
    std::unique_ptr<NMModelController> ctrl;
    NMModelSerialiser serialiser;
    QTemporaryDir dir;
    QString fileName;
};

NMBenchFixture& fixture()
{
    // Built on the first call, which both users make ahead of their timed loop, and then shared by
    // all benchmarks here.
    static NMBenchFixture f;
    return f;
}

// As the desktop program saves: every component into one document, then the file.
void BM_WriteModel(benchmark::State& state)
{
    NMBenchFixture& f = fixture();
    for (auto _ : state)
    {
        QFile file(f.fileName);
        // WriteOnly truncates, so each pass writes the whole file anew instead of adding to it.
        file.open(QIODevice::WriteOnly);
        file.write(modelText(*f.ctrl, f.serialiser));
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}
BENCHMARK(BM_WriteModel)->Unit(benchmark::kMillisecond);

/*! A controller holding only its root, and a serialiser on it. */
struct NMFreshModel
{
    explicit NMFreshModel(NMLogger* logger) : ctrl(makeController(logger))
    {
        serialiser.setModelController(ctrl.get());
        serialiser.setLogger(logger);
    }

    // The size covers the root as well, although the controller already holds one; a whole read
    // therefore gives 1000, not 999.
    int read(const QString& fileName) { return serialiser.parseComponent(fileName, nullptr, ctrl.get()).size(); }

    std::unique_ptr<NMModelController> ctrl;
    NMModelSerialiser serialiser;
};

/*! Times reading the model file into a fresh model, once more than \a readsBefore times. */
void readModel(benchmark::State& state, int readsBefore)
{
    NMBenchFixture& f = fixture();
    for (auto _ : state)
    {
        // Building the model and the earlier reads stay off the clock.
        state.PauseTiming();
        auto model = std::make_unique<NMFreshModel>(&f.logger);
        for (int r = 0; r < readsBefore; ++r)
        {
            model->read(f.fileName);
        }
        state.ResumeTiming();

        if (model->read(f.fileName) != kComponents)
        {
            state.SkipWithError("model not read whole");
        }

        // Tearing down 1000 or more components is not part of reading, so it is done with the
        // clock stopped. Timing resumes before the pass ends, as the next one starts by pausing
        // it.
        state.PauseTiming();
        model.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kComponents);
}

// As the engine loads: into a model that holds only its root.
void BM_ReadModel(benchmark::State& state)
{
    readModel(state, 0);
}
BENCHMARK(BM_ReadModel)->Unit(benchmark::kMillisecond);

// Reading the file a second time renames every component.
void BM_ReadModelWithClashingNames(benchmark::State& state)
{
    // The one untimed read takes all the names in the file, so the timed read of the same file
    // meets a clash for each of them.
    readModel(state, 1);
}
BENCHMARK(BM_ReadModelWithClashingNames)->Unit(benchmark::kMillisecond);
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
