// Per-step overhead of an aggregate run: the root runs 1000 iteration steps, each filling a
// data buffer from a process over a 2 x 2 image, with provenance off and on.
#include <iostream>
#include <sstream>

#include <benchmark/benchmark.h>

#include <QTemporaryDir>

#include "NMDataComponent.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"
#include "NMTestProcesses.h"

namespace
{
constexpr unsigned int kSteps = 1000;

void BM_AggregateStep(benchmark::State& state)
{
    const bool provenance = state.range(0) != 0;
    QTemporaryDir workspace;
    NMModelController ctrl;
    ctrl.getLogger()->setLogLevel(NMLogger::NM_LOG_ERROR);
    ctrl.updateSettings(QStringLiteral("Workspace"), workspace.path());
    ctrl.updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    if (provenance)
    {
        ctrl.setLogProvOn();
    }

    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setNumIterations(kSteps);
    ctrl.addComponent(root);

    auto* source = new NMTestSource();
    source->setProperty("Formula", QStringLiteral("1"));
    auto* reader = new NMSequentialIterComponent();
    reader->setObjectName(QStringLiteral("ImageReader1"));
    reader->setProcess(source);
    ctrl.addComponent(reader, root);

    auto* buffer = new NMDataComponent();
    buffer->setObjectName(QStringLiteral("DataBuffer1"));
    buffer->setInputs({{QStringLiteral("ImageReader1")}});
    ctrl.addComponent(buffer, root);

    // the run's duration line goes to standard output
    std::ostringstream runLines;
    std::streambuf* out = std::cout.rdbuf(runLines.rdbuf());
    for (auto _ : state)
    {
        ctrl.executeModel(QStringLiteral("root"));
    }
    std::cout.rdbuf(out);

    if (source->updateCount != static_cast<int>(kSteps * state.iterations()))
    {
        state.SkipWithError("the run did not update the process once per step");
    }
    // seconds per step, shown with an SI prefix (u: microseconds)
    state.counters["s/step"] =
        benchmark::Counter(kSteps, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_AggregateStep)->ArgName("provenance")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
} // namespace
