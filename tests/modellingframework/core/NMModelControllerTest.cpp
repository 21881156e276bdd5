/*
 * Drives the model controller with small test components, first as a registry and then as the
 * runner of models. Registry tests add, rename, look up and remove components below an aggregate
 * called root. Execution tests call executeModel() and use the component's onUpdate callback to
 * act in the middle of a run: to throw, abort, start another run or request deletions. The fixture
 * gathers the logger's lines in a list, which is the main evidence for refused calls and failed
 * runs. The duration printed to standard output is captured separately.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <mutex>
#include <new>
#include <stdexcept>
#include <thread>

#include <QPointer>
#include <QRegularExpression>
#include <QSignalSpy>

#include <muParserError.h>

#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMTestComponents.h"

class NMControllerTest : public ::testing::Test
{
protected:
    NMControllerTest()
    {
        // Connected without a receiver object, the lambda runs in the thread that logs. Some tests
        // run models in other threads, hence the lock.
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [this](const QString& line) {
            std::lock_guard<std::mutex> lock(mLinesMutex);
            mLines << line;
        });
        // Added without a host, this aggregate is the root component, which removeComponent()
        // refuses to delete. The controller becomes its parent, so the fixture does not delete it.
        root = new NMTestAggregate(QStringLiteral("root"));
        ctrl.addComponent(root);
    }

    // Registers a new component under root unless another host is given. The returned pointer
    // belongs to the controller and dangles once the component is removed. A name already taken is
    // changed on adding.
    template <class T = NMTestComponent>
    T* add(const QString& name, NMModelComponent* host = nullptr)
    {
        auto* comp = new T(name);
        ctrl.addComponent(comp, host != nullptr ? host : root);
        return comp;
    }

    // Returns a copy made under the lock, so callers can walk through it while other threads go on
    // logging.
    QStringList lines()
    {
        std::lock_guard<std::mutex> lock(mLinesMutex);
        return mLines;
    }

    int countLines(const QString& part)
    {
        int n = 0;
        for (const QString& l : lines())
        {
            n += l.contains(part) ? 1 : 0;
        }
        return n;
    }

    std::string runCapturingStdout(const QString& name)
    {
        ::testing::internal::CaptureStdout();
        ctrl.executeModel(name);
        return ::testing::internal::GetCapturedStdout();
    }

    NMModelController ctrl;
    NMTestAggregate* root = nullptr;

private:
    std::mutex mLinesMutex;
    QStringList mLines;
};

// ------------------------------------------------------------------ registry

TEST_F(NMControllerTest, UniqueNamesCountOn)
{
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader"), root), QStringLiteral("Reader"));
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader"), root), QStringLiteral("Reader1"));
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader"), root), QStringLiteral("Reader2"));
    // A trailing number is counted on, not extended: "Reader1" is taken, as is "Reader2", so the
    // result is "Reader3" and not "Reader11".
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader1"), root), QStringLiteral("Reader3"));
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader12"), root), QStringLiteral("Reader12"));
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("Reader12"), root), QStringLiteral("Reader13"));
    EXPECT_EQ(ctrl.getComponent("Reader13")->objectName(), QStringLiteral("Reader13"));
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("A%2"), root), QStringLiteral("A%2"));
    // The percent sign belongs to the name and must not act as a place marker; the 2 is a trailing
    // number like any other and counts on to 3.
    EXPECT_EQ(ctrl.addComponent(new NMTestComponent("A%2"), root), QStringLiteral("A%3"));
}

TEST_F(NMControllerTest, UniqueNamesEndForDigitsOnlyAndEmptyNames)
{
    // These names have no stem in front of a number. The search for a free name still has to end:
    // "5" gets digits appended, giving "51" and "52", and the empty name gives "1" and "2". With
    // root that makes seven entries.
    for (const char* name : {"5", "5", "5", "", "", ""})
    {
        ctrl.addComponent(new NMTestComponent(QString::fromLatin1(name)), root);
    }
    EXPECT_TRUE(ctrl.contains("5"));
    EXPECT_TRUE(ctrl.contains("51"));
    EXPECT_TRUE(ctrl.contains("52"));
    EXPECT_TRUE(ctrl.contains(""));
    EXPECT_TRUE(ctrl.contains("1"));
    EXPECT_TRUE(ctrl.contains("2"));
    EXPECT_EQ(ctrl.getRepository().size(), 7);
}

TEST_F(NMControllerTest, AddRefusesNullAndDuplicates)
{
    EXPECT_EQ(ctrl.addComponent(nullptr), QStringLiteral("failed"));
    auto* comp = add(QStringLiteral("Reader"));
    // The new name is free, so the refusal that follows shows that duplicates are recognised by
    // the object and not by its name.
    comp->setObjectName(QStringLiteral("Renamed"));
    EXPECT_EQ(ctrl.addComponent(comp, root), QStringLiteral("failed"));
    EXPECT_EQ(countLines(" ERROR: NMModelController: cannot add NULL component to model! \n"), 1);
    EXPECT_EQ(countLines(" ERROR: NMModelController: model component already present in repository! \n"), 1);
}

TEST_F(NMControllerTest, AddHandsOverOwnershipLoggerAndController)
{
    auto* comp = add(QStringLiteral("Reader"));
    EXPECT_EQ(comp->parent(), &ctrl);
    EXPECT_EQ(comp->getLogger(), ctrl.getLogger());
    EXPECT_EQ(comp->getModelController(), &ctrl);
    EXPECT_EQ(comp->getHostComponent(), root);

    auto* loose = new NMTestAggregate(QStringLiteral("Loose"));
    // The host given is a plain component and no aggregate, so Loose is registered but stays
    // without a host.
    ctrl.addComponent(loose, comp);
    EXPECT_EQ(loose->getHostComponent(), nullptr);
    EXPECT_EQ(ctrl.identifyRootComponent(), loose);
}

TEST_F(NMControllerTest, UserIdMapFollowsChanges)
{
    auto* a = add(QStringLiteral("A"));
    auto* b = add(QStringLiteral("B"));
    // One entry per component, here root, A and B, even though the IDs are equal.
    EXPECT_EQ(ctrl.getUserIDs(), QStringList({"", "", ""}));

    a->setUserID(QStringLiteral("input"));
    b->setUserID(QStringLiteral("input"));
    EXPECT_EQ(ctrl.getComponents(QStringLiteral("input")).size(), 2);
    EXPECT_TRUE(ctrl.getComponents(QStringLiteral("Input")).isEmpty());

    // The change has to move the component from its old ID to the new one; a leftover entry would
    // still be found under "input".
    b->setUserID(QStringLiteral("mask"));
    EXPECT_EQ(ctrl.getComponents(QStringLiteral("input")), QList<NMModelComponent*>({a}));
    EXPECT_EQ(ctrl.getComponents(QStringLiteral("mask")), QList<NMModelComponent*>({b}));

    EXPECT_TRUE(ctrl.removeComponent(QStringLiteral("A")));
    EXPECT_TRUE(ctrl.getComponents(QStringLiteral("input")).isEmpty());
}

TEST_F(NMControllerTest, RemoveRefusesRootAndDeletesSubTree)
{
    auto* aggr = add<NMTestAggregate>(QStringLiteral("AggrComp"));
    // QPointer turns null when its object is destroyed, which tells real deletion apart from mere
    // removal out of the repository.
    QPointer<NMModelComponent> a = add(QStringLiteral("A"), aggr);
    QPointer<NMModelComponent> aggrGuard = aggr;
    QSignalSpy removed(&ctrl, &NMModelController::componentRemoved);

    EXPECT_FALSE(ctrl.removeComponent(QStringLiteral("root")));
    EXPECT_EQ(countLines(" ERROR: You cannot remove the root model componet! \n"), 1);
    EXPECT_FALSE(ctrl.removeComponent(QStringLiteral("nobody")));

    EXPECT_TRUE(ctrl.removeComponent(QStringLiteral("AggrComp")));
    EXPECT_TRUE(a.isNull());
    EXPECT_TRUE(aggrGuard.isNull());
    EXPECT_EQ(ctrl.getRepository().keys(), QStringList({"root"}));
    // The whole subtree goes with a single signal, naming the component the call was made for.
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("AggrComp"));
    EXPECT_EQ(root->countComponents(), 0);
}

TEST_F(NMControllerTest, InputSpecsAndOutputs)
{
    auto* reader = add(QStringLiteral("Reader"));
    EXPECT_EQ(ctrl.getComponentNameFromInputSpec("Reader:1"), QStringLiteral("Reader"));
    EXPECT_EQ(ctrl.getComponentNameFromInputSpec(":1"), QString());
    EXPECT_EQ(ctrl.getComponentNameFromInputSpec("Reader"), QStringLiteral("Reader"));

    ctrl.getOutputFromSource("Reader:x");
    EXPECT_EQ(countLines(" ERROR: NMModelController: failed to interpret input source parameter'Reader:x' \n"), 1);
    ctrl.getOutputFromSource("Reader");
    ctrl.getOutputFromSource("Reader:2");
    ctrl.getOutputFromSource("Reader:1:2");
    ctrl.getOutputFromSource("Nobody:1");
    ctrl.getOutputFromSource("");
    // Shows what reached Reader: no index asks for output 0, "Reader:2" for output 2, and the
    // three-part "Reader:1:2" for output 0 again. "Reader:x" ended with the error above, and the
    // last two specs do not lead to Reader.
    EXPECT_EQ(reader->requestedOutputs, QList<unsigned int>({0, 2, 0}));
}

TEST_F(NMControllerTest, PropertyListLeadsWithObjectName)
{
    const QStringList props = ctrl.getPropertyList(root);
    EXPECT_EQ(props, QStringList({"objectName", "UserID", "Description", "TimeLevel", "Inputs", "IterationStep",
                                  "NumIterations", "NumIterationsExpression"}));
}

TEST(NMModelController, SetLoggerDeletesOnlyItsOwnLogger)
{
    NMModelController ctrl;
    QPointer<NMLogger> own = ctrl.getLogger();
    NMLogger callers;
    ctrl.setLogger(&callers);
    // The controller deletes the logger it created itself when another takes its place. Loggers
    // passed in stay with the caller, which is why the second one survives its replacement and is
    // deleted by the test.
    EXPECT_TRUE(own.isNull());
    EXPECT_EQ(ctrl.getLogger(), &callers);

    auto* second = new NMLogger;
    QPointer<NMLogger> secondGuard = second;
    ctrl.setLogger(second);
    EXPECT_EQ(ctrl.getLogger(), second);
    ctrl.setLogger(&callers);
    EXPECT_FALSE(secondGuard.isNull());
    delete second;

    auto* comp = new NMTestComponent(QStringLiteral("C"));
    ctrl.addComponent(comp);
    EXPECT_EQ(comp->getLogger(), &callers);
}

// ------------------------------------------------------------------ execution

TEST_F(NMControllerTest, RunResetsUpdatesSignalsAndReportsDuration)
{
    auto* comp = add(QStringLiteral("Work"));
    comp->setUserID(QStringLiteral("job"));
    QStringList order;
    QObject::connect(&ctrl, &NMModelController::signalModelStarted, [&] { order << "started"; });
    QObject::connect(&ctrl, &NMModelController::signalModelStopped, [&] { order << "stopped"; });
    QObject::connect(&ctrl, &NMModelController::signalIsControllerBusy,
                     [&](bool busy) { order << (busy ? "busy" : "idle"); });
    bool runningInside = false;
    comp->onUpdate = [&] {
        order << "update";
        runningInside = ctrl.isModelRunning();
    };

    const std::string out = runCapturingStdout(QStringLiteral("Work"));

    EXPECT_EQ(comp->resetCount, 1);
    EXPECT_TRUE(runningInside);
    EXPECT_FALSE(ctrl.isModelRunning());
    // "busy" is not expected: signalIsControllerBusy comes once, with false, after the stop
    // signal.
    EXPECT_EQ(order, QStringList({"started", "update", "stopped", "idle"}));
    // the run's duration goes to standard output, followed by an empty line, and to the log
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Model run took \\(min:sec\\): 0:[0-9.e-]+\n\n$"))
                    .match(QString::fromStdString(out))
                    .hasMatch())
        << out;
    const QStringList l = lines();
    // Exactly three lines. The reset line names the component by object name, the execution line
    // by its user ID "job".
    ASSERT_EQ(l.size(), 3);
    EXPECT_TRUE(l[0].endsWith(" INFO: ModelController: Resetting component 'Work' \n"));
    EXPECT_TRUE(l[1].endsWith(" INFO: Model Controller: Executing model job ... \n"));
    const QRegularExpression completed(
        QStringLiteral(" INFO: Model Controller: Model completed in \\(min:sec\\): 0:[0-9.e-]+ \n$"));
    EXPECT_TRUE(completed.match(l[2]).hasMatch()) << l[2].toStdString();
}

TEST_F(NMControllerTest, UnknownComponentIsReported)
{
    QSignalSpy started(&ctrl, &NMModelController::signalModelStarted);
    ctrl.executeModel(QStringLiteral("Nobody"));
    ctrl.resetComponent(QStringLiteral("Nobody"));
    // One line from each of the two calls, and no started signal for a run that did not take
    // place.
    EXPECT_EQ(countLines(" ERROR: NMModelController: couldn't find 'Nobody'! \n"), 2);
    EXPECT_EQ(started.count(), 0);
}

TEST_F(NMControllerTest, SecondRunAndResetAreRefusedWhileRunning)
{
    auto* outer = add(QStringLiteral("Outer"));
    auto* inner = add(QStringLiteral("Inner"));
    // Both calls are made from inside the running update, so the controller must refuse them
    // without touching Inner. The refused run is logged as information, the refused reset as an
    // error.
    outer->onUpdate = [&] {
        ctrl.executeModel(QStringLiteral("Inner"));
        ctrl.resetComponent(QStringLiteral("Inner"));
    };
    runCapturingStdout(QStringLiteral("Outer"));
    EXPECT_EQ(inner->updateCount, 0);
    EXPECT_EQ(inner->resetCount, 0);
    EXPECT_EQ(countLines(" INFO: Model Controller: Cannot execute Inner! There is already a model running! \n"), 1);
    EXPECT_EQ(countLines(" ERROR: ModelController: Cannot reset 'Inner' while a model is running! \n"), 1);
}

TEST_F(NMControllerTest, RunsFromTwoThreadsCannotOverlap)
{
    auto* comp = add(QStringLiteral("Slow"));
    std::promise<void> entered;
    std::promise<void> release;
    std::shared_future<void> released = release.get_future().share();
    std::atomic<int> inside{0};
    comp->onUpdate = [&] {
        // Only the first entry signals and waits. If a second run got in, calling set_value()
        // again would throw, so it just raises the counter and the check on inside fails.
        if (inside.fetch_add(1) == 0)
        {
            entered.set_value();
            released.wait();
        }
    };

    std::thread first([&] { ctrl.executeModel(QStringLiteral("Slow")); });
    entered.get_future().wait();
    std::thread second([&] { ctrl.executeModel(QStringLiteral("Slow")); });
    // The second run must return while the first is still held inside its update. Releasing the
    // first before this join could let the second start after it, and nothing would be refused.
    second.join();
    release.set_value();
    first.join();

    EXPECT_EQ(inside.load(), 1);
    EXPECT_EQ(countLines("Cannot execute Slow! There is already a model running!"), 1);
    EXPECT_FALSE(ctrl.isModelRunning());
}

enum class NMThrowKind
{
    Framework,
    Standard,
    Parser,
    Other,
    Memory
};

struct ThrowCase
{
    NMThrowKind kind;
    // Text expected after "Model Controller: " in the error line.
    const char* logged;
};

void PrintTo(const ThrowCase& c, std::ostream* os)
{
    *os << "kind " << static_cast<int>(c.kind);
}

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would bring in a second Test base.
class NMControllerFailures : public NMControllerTest, public ::testing::WithParamInterface<ThrowCase>
{
};

TEST_P(NMControllerFailures, CaughtOnceLoggedAndRunFinished)
{
    auto* comp = add(QStringLiteral("Fails"));
    const NMThrowKind kind = GetParam().kind;
    comp->onUpdate = [kind] {
        switch (kind)
        {
        case NMThrowKind::Framework:
        {
            NMMfwException e(NMMfwException::NMProcess_InvalidInput);
            e.setSource("X");
            e.setDescription("no input");
            throw e;
        }
        case NMThrowKind::Standard: throw std::runtime_error("disk full");
        case NMThrowKind::Parser: throw mu::ParserError("Unexpected end of formula");
        // An int carries no message, so a fixed text is expected in the log.
        case NMThrowKind::Other: throw 42;
        // bad_alloc is itself a std::exception. To log its own text, its handler has to come
        // before the general one.
        case NMThrowKind::Memory: throw std::bad_alloc();
        }
    };
    QSignalSpy stopped(&ctrl, &NMModelController::signalModelStopped);
    QSignalSpy idle(&ctrl, &NMModelController::signalIsControllerBusy);

    const std::string out = runCapturingStdout(QStringLiteral("Fails"));

    EXPECT_EQ(countLines(QStringLiteral(" ERROR: Model Controller: %1 \n").arg(GetParam().logged)), 1);
    // A failed run must close like a successful one: one stop signal, one idle signal, and the
    // duration both printed and logged.
    EXPECT_EQ(stopped.count(), 1);
    EXPECT_EQ(idle.count(), 1);
    EXPECT_EQ(out.rfind("Model run took (min:sec): ", 0), 0u) << out;
    EXPECT_EQ(countLines(QStringLiteral(" INFO: Model Controller: Model completed in (min:sec): ")), 1);
    EXPECT_FALSE(ctrl.isModelRunning());

    // idle again: the next run goes ahead
    comp->onUpdate = nullptr;
    runCapturingStdout(QStringLiteral("Fails"));
    // The failed run counts as an update too, hence 2.
    EXPECT_EQ(comp->updateCount, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, NMControllerFailures,
    ::testing::Values(ThrowCase{NMThrowKind::Framework, "EXCEPTION - X: NMProcess: Invalid input. no input"},
                      ThrowCase{NMThrowKind::Standard, "disk full"},
                      ThrowCase{NMThrowKind::Parser, "Unexpected end of formula"},
                      ThrowCase{NMThrowKind::Other, "The model run failed with an unknown error!"},
                      ThrowCase{NMThrowKind::Memory, "The model run needs more memory than the process may have!"}));

TEST_F(NMControllerTest, AbortSetsFlagOnlyWhileRunningAndPopsTheStack)
{
    // Aborting while idle must not leave a flag behind that would affect the next run.
    ctrl.abortModel();
    EXPECT_FALSE(ctrl.isModelAbortionRequested());

    auto* comp = add(QStringLiteral("Work"));
    bool flagSeen = false;
    comp->onUpdate = [&] {
        ctrl.reportExecutionStarted(QStringLiteral("AggrComp1"));
        ctrl.reportExecutionStarted(QStringLiteral("AggrComp2"));
        EXPECT_FALSE(ctrl.isModelAbortionRequested());
        std::thread gui([&] { ctrl.abortModel(); });
        // Joining here makes sure the abort has happened before the flag is read, still within the
        // run.
        gui.join();
        flagSeen = ctrl.isModelAbortionRequested();
    };
    QSignalSpy stopped(&ctrl, &NMModelController::signalExecutionStopped);
    runCapturingStdout(QStringLiteral("Work"));

    EXPECT_TRUE(flagSeen);
    EXPECT_FALSE(ctrl.isModelAbortionRequested());
    // the abort took the top name off the stack; the rest is reported at the end
    ASSERT_EQ(stopped.count(), 1);
    EXPECT_EQ(stopped.at(0).at(0).toString(), QStringLiteral("AggrComp1"));
}

TEST_F(NMControllerTest, ExecutionStackIsEmptiedTopFirst)
{
    auto* comp = add(QStringLiteral("Work"));
    comp->onUpdate = [&] {
        for (const char* name : {"A1", "A2", "A3", "A2", "A4"})
        {
            ctrl.reportExecutionStarted(QString::fromLatin1(name));
        }
        // A2 is on the stack twice, and the lower entry is taken out without a signal. This leaves
        // A1, A3, A2, A4, which the end of the run reports from the top down. The unknown name
        // "absent" changes nothing.
        ctrl.reportExecutionStopped(QStringLiteral("A2"));
        ctrl.reportExecutionStopped(QStringLiteral("absent"));
    };
    QSignalSpy stopped(&ctrl, &NMModelController::signalExecutionStopped);
    runCapturingStdout(QStringLiteral("Work"));

    QStringList names;
    for (const QList<QVariant>& args : stopped)
    {
        names << args.at(0).toString();
    }
    EXPECT_EQ(names, QStringList({"A4", "A2", "A3", "A1"}));
}

TEST_F(NMControllerTest, DeleteLaterWaitsForTheEndOfTheRun)
{
    auto* work = add(QStringLiteral("Work"));
    add(QStringLiteral("B"));
    add(QStringLiteral("C"));
    bool stillThere = false;
    work->onUpdate = [&] {
        // A running model may still use these components, so during a run the names are merely
        // noted. They are deleted at its end in the order given, C before B.
        ctrl.deleteLater(QStringList({"C", "B"}));
        stillThere = ctrl.contains("B") && ctrl.contains("C");
    };
    QSignalSpy removed(&ctrl, &NMModelController::componentRemoved);
    runCapturingStdout(QStringLiteral("Work"));

    EXPECT_TRUE(stillThere);
    ASSERT_EQ(removed.count(), 2);
    EXPECT_EQ(removed.at(0).at(0).toString(), QStringLiteral("C"));
    EXPECT_EQ(removed.at(1).at(0).toString(), QStringLiteral("B"));
    EXPECT_FALSE(ctrl.contains("B"));

    // With no model running the deletion takes place at once.
    ctrl.deleteLater(QStringList({"Work"}));
    EXPECT_FALSE(ctrl.contains("Work"));
}

struct DurationCase
{
    qint64 msec;
    const char* text;
};

void PrintTo(const DurationCase& c, std::ostream* os)
{
    *os << c.msec << " ms";
}

class NMRunDuration : public ::testing::TestWithParam<DurationCase>
{
};

TEST_P(NMRunDuration, MinutesAndThreeSignificantDigits)
{
    EXPECT_EQ(NMModelController::formatRunDuration(GetParam().msec), QString::fromLatin1(GetParam().text));
}

// Whole minutes are split off before the seconds are rounded to three significant digits, with
// trailing zeros dropped. So 62500 ms is one minute and 2.5 s, 12345 ms becomes 12.3 s, and 59999
// ms rounds up to "0:60" without carrying over into the minutes.
INSTANTIATE_TEST_SUITE_P(Durations, NMRunDuration,
                         ::testing::Values(DurationCase{59999, "0:60"}, DurationCase{62500, "1:2.5"},
                                           DurationCase{12345, "0:12.3"}, DurationCase{0, "0:0"},
                                           DurationCase{180000, "3:0"}));
