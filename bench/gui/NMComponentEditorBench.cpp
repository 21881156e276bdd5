// The component property sheet offscreen, in tree form as the main window shows it:
// - a rebuild (setObject) of the sheet of an aggregate whose process shows 40 properties of list,
//   text, number and check box rows; goal under 100 ms;
// - a 1000-step run (2 ms of work per step) in the controller's own thread while the sheet shows
//   a component that changes at every step, a small one (argument 0) or the aggregate above
//   (argument 1), with a 10 ms timer in the GUI thread: how late the timer fires at worst, and
//   how many rebuilds the 1000 change signals caused; goal never more than 100 ms late.
// No tool of the field does either, so there is no ratio.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QMetaProperty>
#include <QThread>
#include <QTimer>

#include "NMComponentEditor.h"
#include "NMModelController.h"
#include "NMModelViewWidget.h"
#include "NMOffscreenBenchMain.h"
#include "NMProcess.h"
#include "NMSequentialIterComponent.h"
#include "NMTestComponents.h"

/*! A process without a filter showing 40 properties, 38 of its own and the two pixel types:
 *  per-step lists, lists of lists, texts, a choice, counts, numbers and switches. */
class NMBenchProcess : public NMProcess
{
    Q_OBJECT
    Q_PROPERTY(QStringList L01 MEMBER mL01)
    Q_PROPERTY(QStringList L02 MEMBER mL02)
    Q_PROPERTY(QStringList L03 MEMBER mL03)
    Q_PROPERTY(QStringList L04 MEMBER mL04)
    Q_PROPERTY(QStringList L05 MEMBER mL05)
    Q_PROPERTY(QStringList L06 MEMBER mL06)
    Q_PROPERTY(QStringList L07 MEMBER mL07)
    Q_PROPERTY(QStringList L08 MEMBER mL08)
    Q_PROPERTY(QStringList L09 MEMBER mL09)
    Q_PROPERTY(QStringList L10 MEMBER mL10)
    Q_PROPERTY(QList<QStringList> N01 MEMBER mN01)
    Q_PROPERTY(QList<QStringList> N02 MEMBER mN02)
    Q_PROPERTY(QList<QStringList> N03 MEMBER mN03)
    Q_PROPERTY(QList<QStringList> N04 MEMBER mN04)
    Q_PROPERTY(QList<QStringList> N05 MEMBER mN05)
    Q_PROPERTY(QList<QStringList> N06 MEMBER mN06)
    Q_PROPERTY(QList<QStringList> N07 MEMBER mN07)
    Q_PROPERTY(QList<QStringList> N08 MEMBER mN08)
    Q_PROPERTY(QList<QStringList> N09 MEMBER mN09)
    Q_PROPERTY(QList<QStringList> N10 MEMBER mN10)
    Q_PROPERTY(QString T01 MEMBER mT01)
    Q_PROPERTY(QString T02 MEMBER mT02)
    Q_PROPERTY(QString T03 MEMBER mT03)
    Q_PROPERTY(QString T04 MEMBER mT04)
    Q_PROPERTY(QString T05 MEMBER mT05)
    Q_PROPERTY(QString T06 MEMBER mT06)
    Q_PROPERTY(QString ShapeType MEMBER mShapeType)
    Q_PROPERTY(QStringList ShapeEnum MEMBER mShapeEnum)
    Q_PROPERTY(uint U01 MEMBER mU01)
    Q_PROPERTY(uint U02 MEMBER mU02)
    Q_PROPERTY(uint U03 MEMBER mU03)
    Q_PROPERTY(uint U04 MEMBER mU04)
    Q_PROPERTY(uint U05 READ getU05)
    Q_PROPERTY(double D01 MEMBER mD01)
    Q_PROPERTY(double D02 MEMBER mD02)
    Q_PROPERTY(float F01 MEMBER mF01)
    Q_PROPERTY(float F02 MEMBER mF02)
    Q_PROPERTY(bool B01 MEMBER mB01)
    Q_PROPERTY(bool B02 MEMBER mB02)

public:
    NMBenchProcess()
    {
        setObjectName(QStringLiteral("NMBenchProcess"));
        // every property of its own class is shown, the framework's own under two display names
        mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
        mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
        const QMetaObject* meta = metaObject();
        for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        {
            const QString name = QLatin1String(meta->property(i).name());
            if (!name.endsWith(QLatin1String("Enum")))
            {
                mUserProperties.insert(name, name);
            }
        }
        const QStringList steps = {QStringLiteral("$[Reader:FileNames:1]$"), QStringLiteral("out = a * 2;")};
        for (QStringList* l : {&mL01, &mL02, &mL03, &mL04, &mL05, &mL06, &mL07, &mL08, &mL09, &mL10})
        {
            *l = steps;
        }
        for (QList<QStringList>* n : {&mN01, &mN02, &mN03, &mN04, &mN05, &mN06, &mN07, &mN08, &mN09, &mN10})
        {
            *n = {steps, steps, {QStringLiteral("1"), QStringLiteral("1")}};
        }
    }

    void setNthInput(unsigned int, QSharedPointer<NMItkDataObjectWrapper>, const QString&) override {}
    QSharedPointer<NMItkDataObjectWrapper> getOutput(unsigned int) override
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    void instantiateObject() override { mbIsInitialised = true; }

    //! Read once per rebuild of a sheet that shows the process.
    uint getU05() const
    {
        ++reads;
        return mU05;
    }
    void advance()
    {
        ++mU05;
        emit nmChanged();
    }
    mutable std::atomic<int> reads{0};

private:
    QStringList mL01, mL02, mL03, mL04, mL05, mL06, mL07, mL08, mL09, mL10;
    QList<QStringList> mN01, mN02, mN03, mN04, mN05, mN06, mN07, mN08, mN09, mN10;
    QString mT01, mT02, mT03, mT04, mT05, mT06;
    QString mShapeType = QStringLiteral("CIRCULAR");
    QStringList mShapeEnum = {QStringLiteral("RECTANGULAR"), QStringLiteral("CIRCULAR")};
    uint mU01 = 0, mU02 = 1, mU03 = 2, mU04 = 3;
    std::atomic<uint> mU05{4};
    double mD01 = 0.5, mD02 = -1.5;
    float mF01 = 2.5F, mF02 = 0.0F;
    bool mB01 = true, mB02 = false;
};

/*! A component that counts how often its step is read, which the sheet does once per rebuild. */
class NMStepComponent : public NMTestComponent
{
    Q_OBJECT
    Q_PROPERTY(uint Step READ getStep)

public:
    explicit NMStepComponent(const QString& name) : NMTestComponent(name) {}
    uint getStep() const
    {
        ++reads;
        return mStep;
    }
    void advance()
    {
        ++mStep;
        emit nmChanged();
    }
    mutable std::atomic<int> reads{0};

private:
    std::atomic<uint> mStep{0};
};

namespace
{

/*! The canvas, whose controller runs in its own thread with "root", and a sheet in tree mode. */
struct NMSheetBench
{
    NMSheetBench()
    {
        canvas = std::make_unique<NMModelViewWidget>();
        controller = canvas->getModelController();
        sheet = std::make_unique<NMComponentEditor>(nullptr, NMComponentEditor::NM_COMPEDITOR_TREE);
        sheet->resize(500, 900);
        sheet->show();
        QApplication::processEvents();
    }

    void inModel(const std::function<void()>& change)
    {
        QMetaObject::invokeMethod(controller, change, Qt::BlockingQueuedConnection);
    }
    NMModelComponent* root() const { return controller->getComponent(QStringLiteral("root")); }

    std::unique_ptr<NMModelViewWidget> canvas;
    NMModelController* controller = nullptr;
    std::unique_ptr<NMComponentEditor> sheet;
};

void BM_SetObjectFortyProcessRows(benchmark::State& state)
{
    NMSheetBench bench;
    NMSequentialIterComponent* host = nullptr;
    bench.inModel([&] {
        host = new NMSequentialIterComponent();
        host->setObjectName(QStringLiteral("Bench"));
        host->setProcess(new NMBenchProcess());
        bench.controller->addComponent(host, bench.root());
    });

    std::vector<double> ms;
    for (auto _ : state)
    {
        const auto start = std::chrono::steady_clock::now();
        bench.sheet->setObject(host);
        const double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        state.SetIterationTime(took / 1000.0);
        ms.push_back(took);
        // the browser lays the rows out in the event loop
        QApplication::processEvents();
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["max_ms"] = ms.back();
}

void BM_RunWithSheetShown(benchmark::State& state)
{
    for (auto _ : state)
    {
        NMSheetBench bench;
        // the shown component: a small one, or an aggregate whose process shows 40 rows
        const bool large = state.range(0) == 1;
        NMStepComponent* step = nullptr;
        NMSequentialIterComponent* host = nullptr;
        NMBenchProcess* proc = nullptr;
        bench.inModel([&] {
            auto* loop = new NMTestAggregate(QStringLiteral("Loop"));
            bench.controller->addComponent(loop, bench.root());
            step = new NMStepComponent(QStringLiteral("Step"));
            bench.controller->addComponent(step, loop);
            host = new NMSequentialIterComponent();
            host->setObjectName(QStringLiteral("Host"));
            proc = new NMBenchProcess();
            host->setProcess(proc);
            bench.controller->addComponent(host, bench.root());
            // each step's work, then its change
            loop->onUpdate = [loop, step, proc, large] {
                for (unsigned int i = 1; i <= 1000; ++i)
                {
                    loop->setIterationStep(i);
                    QThread::usleep(2000);
                    if (large)
                    {
                        proc->advance();
                    }
                    else
                    {
                        step->advance();
                    }
                }
            };
        });
        auto reads = [&] { return large ? proc->reads.load() : step->reads.load(); };
        bench.sheet->setObject(large ? static_cast<QObject*>(host) : step);
        const int readsBefore = reads();

        QElapsedTimer clock;
        qint64 last = 0;
        qint64 worstLate = 0;
        QTimer timer;
        timer.setTimerType(Qt::PreciseTimer);
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [&] {
            const qint64 now = clock.elapsed();
            worstLate = std::max(worstLate, now - last - 10);
            last = now;
        });

        clock.start();
        timer.start();
        QMetaObject::invokeMethod(bench.controller, [&] { bench.controller->executeModel(QStringLiteral("Loop")); });
        while (!bench.controller->isModelRunning() && clock.elapsed() < 5000)
        {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        while (bench.controller->isModelRunning())
        {
            QApplication::processEvents(QEventLoop::AllEvents, 5);
        }
        const qint64 runMs = clock.elapsed();
        QApplication::processEvents();
        timer.stop();

        state.SetIterationTime(static_cast<double>(runMs) / 1000.0);
        state.counters["timer_worst_late_ms"] = static_cast<double>(worstLate);
        state.counters["rebuilds"] = static_cast<double>(reads() - readsBefore);
    }
}

BENCHMARK(BM_SetObjectFortyProcessRows)->UseManualTime()->Iterations(50)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RunWithSheetShown)->Arg(0)->Arg(1)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return NMRunOffscreenBenchmarks(argc, argv);
}

#include "NMComponentEditorBench.moc"
