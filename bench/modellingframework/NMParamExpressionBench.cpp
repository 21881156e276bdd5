// Parameter expressions evaluated per second, as a model evaluates them for every
// parameter of every iteration step.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QStringList>

#include "NMModelController.h"
#include "NMSequentialIterComponent.h"

namespace
{
// Both overrides are empty, so the aggregates do no work of their own and serve as named holders
// of a step and a property for the expressions to look up.
class NMBenchAggregate : public NMSequentialIterComponent
{
public:
    explicit NMBenchAggregate(const QString& name) { setObjectName(name); }
    void linkComponents(unsigned int, const Repository&) override {}
    void update(const Repository&) override {}
};

/*! root at step 2 holds the aggregate Loop (step 1), which asks; Loop's
 *  NumIterationsExpression holds three texts. */
struct NMBenchModel
{
    NMBenchModel()
    {
        // The aggregates are handed to ctrl and not deleted here; root and loop are kept as plain
        // pointers for later calls.
        root = new NMBenchAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
        loop = new NMBenchAggregate(QStringLiteral("Loop"));
        ctrl.addComponent(loop, root);
        // Step 2 is what $[root]$ yields, and NestedThreeDeep relies on it to reach the third
        // text.
        root->setIterationStep(2);
        loop->setNumIterationsExpression({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    }

    void run(benchmark::State& state, const QString& text, const QString& expected)
    {
        QString result;
        for (auto _ : state)
        {
            result = ctrl.processStringParameter(loop, text);
            benchmark::DoNotOptimize(result);
        }
        // Compared once after the loop, so the check adds nothing to the measured time; it sees
        // the result of the last pass.
        if (result != expected)
        {
            state.SkipWithError(("unexpected result: " + result.left(80).toStdString()).c_str());
        }
        state.SetItemsProcessed(state.iterations());
    }

    NMModelController ctrl;
    NMBenchAggregate* root = nullptr;
    NMBenchAggregate* loop = nullptr;
};

void BM_Expression(benchmark::State& state, const QString& text, const QString& expected)
{
    // Each run gets its own model, set up before the timed loop starts.
    NMBenchModel model;
    model.run(state, text, expected);
}

QString longListItemCall()
{
    // The items run from item0 to item9999, and index 5000 is expected to give item5000, so this
    // function counts from zero.
    QStringList items;
    for (int i = 0; i < 10000; ++i)
    {
        items << QStringLiteral("item%1").arg(i);
    }
    return QStringLiteral("$[func:strListItem(%1, ;, 5000)]$").arg(items.join(QLatin1Char(';')));
}

// Here the index counts from one: 2 picks "b" out of a, b, c.
BENCHMARK_CAPTURE(BM_Expression, PropertyReference, QStringLiteral("$[Loop:NumIterationsExpression:2]$"),
                  QStringLiteral("b"));
// 3.5 * 2 + 1 = 8, and 8 / 4 = 2, expected as "2" without decimals.
BENCHMARK_CAPTURE(BM_Expression, MathFormula, QStringLiteral("$[math:(3.5*2+1)/4]$"), QStringLiteral("2"));
// Resolved from the inside out: $[root]$ gives 2, the sum gives 3, and the third text is "c".
BENCHMARK_CAPTURE(BM_Expression, NestedThreeDeep,
                  QStringLiteral("$[Loop:NumIterationsExpression:$[math:$[root]$+1]$]$"), QStringLiteral("c"));
BENCHMARK_CAPTURE(BM_Expression, FuncOverLongList, longListItemCall(), QStringLiteral("item5000"));
} // namespace

int main(int argc, char** argv)
{
    // components belong to the thread of an application object
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
