/*
 * Runs small pipelines of test readers, filters and writers through the model controller and
 * checks how an aggregate iterates, orders time levels, aborts, refuses recursion, reports
 * failures and records provenance. A test builds its members, may hook a callback into a test
 * process, starts the model, and then compares the recorded signals, the log and the counters kept
 * by the test processes. Signal recorders are connected at the start of a run, so iteration
 * settings and hooks must be in place before it.
 */
#include <vector>

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "NMConditionalIterComponent.h"
#include "NMExecTestModel.h"

/*! Runs the root through the controller and records the root's signals and the log. */
class NMAggregateRun : public NMExecTestModel
{
protected:
    void SetUp() override
    {
        NMExecTestModel::SetUp();
        QObject::connect(ctrl.getLogger(), &NMLogger::sendLogMsg, [this](const QString& line) { logs << line; });
    }

    // Connecting just before execution keeps signals raised while a test builds its model out of
    // events. Each call connects again, so after a second run() in one test the signals of that
    // run appear twice in events.
    void run()
    {
        QObject::connect(root, &NMIterableComponent::signalExecutionStarted, [this]() { events << "started"; });
        QObject::connect(root, &NMIterableComponent::signalExecutionStopped, [this]() { events << "stopped"; });
        // A whole float formats without decimals, so 3.0 becomes progress:3 and matches the text
        // progress() makes from an int.
        QObject::connect(root, &NMIterableComponent::signalProgress,
                         [this](float step) { events << QStringLiteral("progress:%1").arg(step); });
        ctrl.executeModel(QStringLiteral("root"));
    }

    /*! The message the controller logged for a failed run, or an empty text. */
    QString failure() const
    {
        for (const QString& line : logs)
        {
            const int at = line.indexOf(QLatin1String("Model Controller: EXCEPTION - "));
            if (at >= 0)
            {
                // The prefix "Model Controller: " is 18 characters long, so the result starts at
                // "EXCEPTION - ", as the expected messages do.
                return line.mid(at + 18).trimmed();
            }
        }
        return QString();
    }

    // Builds the expected contents of events: {1, 1} gives started, progress:1, progress:1,
    // stopped. The last number is the value sent as the run winds up, which in these tests equals
    // the step the run began with.
    static QStringList progress(const std::vector<int>& steps)
    {
        QStringList list(QStringLiteral("started"));
        for (int step : steps)
        {
            list << QStringLiteral("progress:%1").arg(step);
        }
        return list << QStringLiteral("stopped");
    }

    /*! ImageReader1 -> ImageWriter1 with the reader's pixel value step * 10. */
    NMTestSink* addChain()
    {
        // The formula counts steps from 1, so the first step yields 10.
        addProcess<NMTestSource>(QStringLiteral("ImageReader1"))->setProperty("Formula", "step * 10");
        return addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("ImageReader1"));
    }

    QStringList events;
    QStringList logs;
};

// One run of the reader and writer chain. linkedSteps counts from 0 while iterationStep and
// progress count from 1, so a start at step 3 is expected as linked step 2.
struct NMStepCase
{
    unsigned int iterationStep;
    unsigned int numIterations;
    const char* expression;
    QList<unsigned int> linkedSteps;
    std::vector<int> progress;
    // Differs from numIterations when the run stores a count evaluated from the expression.
    unsigned int numIterationsAfter;
};

class NMAggregateSteps : public NMAggregateRun, public ::testing::WithParamInterface<NMStepCase>
{
};

TEST_P(NMAggregateSteps, RunFromIterationStepOverNumIterations)
{
    const NMStepCase& c = GetParam();
    NMTestSink* sink = addChain();
    root->setIterationStep(c.iterationStep);
    root->setNumIterations(c.numIterations);
    // Splitting an empty text would give a list with one empty entry, so the expression is left
    // unset and the plain count applies.
    if (*c.expression != '\0')
    {
        root->setNumIterationsExpression(QString::fromLatin1(c.expression).split(QLatin1Char(',')));
    }

    run();
    EXPECT_EQ(failure(), QString());
    EXPECT_EQ(sink->linkedSteps, c.linkedSteps);
    QList<double> means;
    for (unsigned int step : c.linkedSteps)
    {
        // Linked step 2 is the third step, so the reader's formula must give 10.0 * (2 + 1) = 30.
        means << 10.0 * (step + 1);
    }
    EXPECT_EQ(sink->means, means);
    EXPECT_EQ(events, progress(c.progress));
    EXPECT_EQ(root->getNumIterations(), c.numIterationsAfter);
    // a fresh filter for every step
    auto* source = static_cast<NMTestProcess*>(processComp(QStringLiteral("ImageReader1"))->getProcess());
    EXPECT_EQ(source->instantiateCount, c.linkedSteps.size());
}

// The first case starts at step 3 of 5, runs 3, 4 and 5, and then reports 3 again as the root
// returns to its start step. With the expression "3" the count of 1 is replaced by 3 and stays so
// after the run.
INSTANTIATE_TEST_SUITE_P(
    Counts, NMAggregateSteps,
    ::testing::Values(NMStepCase{3, 5, "", {2, 3, 4}, {3, 4, 5, 3}, 5},
                      NMStepCase{1, 1, "", {0}, {1, 1}, 1},
                      // beyond NumIterations: no step runs
                      NMStepCase{3, 2, "", {}, {3}, 2},
                      NMStepCase{1, 1, "3", {0, 1, 2}, {1, 2, 3, 1}, 3},
                      // 0 for step 2 ends the run after step 1 and is not stored
                      NMStepCase{1, 4, "4,0", {0}, {1, 1}, 4}));

// The chains are added from the lowest level up, so an order taken from insertion would come out
// reversed. Two iterations show that the descent through the levels finishes before the next step
// begins.
TEST_F(NMAggregateRun, TimeLevelsRunFromTheHighestDownInEveryStep)
{
    QStringList order;
    const char* names[] = {"Low", "Mid", "Top"};
    for (short level = 0; level < 3; ++level)
    {
        const QString name = QString::fromLatin1(names[level]);
        addProcess<NMTestSource>(QStringLiteral("Reader") + name);
        NMTestSink* sink = addProcess<NMTestSink>(QStringLiteral("ImageWriter") + name, QStringLiteral("Reader") + name);
        // name ends with the loop body and is captured by value; order is captured by reference
        // and outlives the run.
        sink->onUpdate = [&order, name]() { order << name; };
        ctrl.getComponent(QStringLiteral("Reader") + name)->setTimeLevel(level);
        ctrl.getComponent(QStringLiteral("ImageWriter") + name)->setTimeLevel(level);
    }
    root->setNumIterations(2);

    run();
    EXPECT_EQ(failure(), QString());
    EXPECT_EQ(order, QStringList({"Top", "Mid", "Low", "Top", "Mid", "Low"}));
}

TEST_F(NMAggregateRun, ProcessComponentRunsItsOwnIterations)
{
    NMTestSink* sink = addChain();
    // The count is set on the writer's own component and the root's is left untouched, so the
    // second update must come from the writer's loop.
    processComp(QStringLiteral("ImageWriter1"))->setNumIterations(2);
    run();
    EXPECT_EQ(failure(), QString());
    // linked by the root's pipe for the root's step, then for its own second iteration
    EXPECT_EQ(sink->updateCount, 2);
    EXPECT_EQ(sink->linkedSteps, QList<unsigned int>({0, 1}));
}

// The abort comes from the reader's link hook, in the middle of linking. Linking still goes
// through to the writer, which records step 0, but the pipe is not updated and steps 2 and 3 do
// not follow.
TEST_F(NMAggregateRun, AbortDuringLinkingStopsBeforeThePipeIsUpdated)
{
    NMTestSink* sink = addChain();
    auto* reader = qobject_cast<NMIterableComponent*>(ctrl.getComponent(QStringLiteral("ImageReader1")));
    static_cast<NMTestSource*>(reader->getProcess())->onLink = [this]() { ctrl.abortModel(); };
    root->setNumIterations(3);

    run();
    EXPECT_EQ(sink->updateCount, 0);
    EXPECT_EQ(sink->linkedSteps, QList<unsigned int>({0}));
    EXPECT_EQ(events, progress({1, 1}));
}

// Top sits on level 1 and runs first; its callback aborts the model. Low carries the same hook, so
// it would show up in order if its level, or the second step, still ran.
TEST_F(NMAggregateRun, AbortDuringAnUpdateRunsNoFurtherLevelOrStep)
{
    QStringList order;
    for (const char* name : {"Low", "Top"})
    {
        const QString n = QString::fromLatin1(name);
        addProcess<NMTestSource>(QStringLiteral("Reader") + n);
        NMTestSink* sink = addProcess<NMTestSink>(QStringLiteral("ImageWriter") + n, QStringLiteral("Reader") + n);
        sink->onUpdate = [this, &order, n]()
        {
            order << n;
            ctrl.abortModel();
        };
    }
    ctrl.getComponent(QStringLiteral("ReaderTop"))->setTimeLevel(1);
    ctrl.getComponent(QStringLiteral("ImageWriterTop"))->setTimeLevel(1);
    root->setNumIterations(2);

    run();
    EXPECT_EQ(order, QStringList({"Top"}));
    EXPECT_EQ(events, progress({1, 1}));
}

// The writer's callback calls update() on the root while the root is still inside its own update.
// The inner call must return after a warning, without signals of its own and without a second pass
// over the pipe.
TEST_F(NMAggregateRun, RecursiveUpdateIsRefusedWithAWarning)
{
    NMTestSink* sink = addChain();
    sink->onUpdate = [this]() { root->update(ctrl.getRepository()); };
    run();
    EXPECT_EQ(events, progress({1, 1}));
    EXPECT_EQ(sink->updateCount, 1);
    EXPECT_TRUE(logs.filter(QStringLiteral("WARNING: root: root is already updating itself!")).size() == 1) << logs.join("").toStdString();
}

// The conditional component is executed by name in place of the root, so run() and events are not
// used and its signals get their own recorders. Started and stopped must still be sent although
// the writer inside is never updated.
TEST_F(NMAggregateRun, ConditionalAggregateRunsNothing)
{
    auto* conditional = new NMConditionalIterComponent();
    conditional->setObjectName(QStringLiteral("AggrComp1"));
    ASSERT_EQ(ctrl.addComponent(conditional, root), QStringLiteral("AggrComp1"));
    addProcess<NMTestSource>(QStringLiteral("ImageReader1"), QString(), conditional);
    NMTestSink* sink = addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("ImageReader1"), conditional);

    QStringList conditionalEvents;
    QObject::connect(conditional, &NMIterableComponent::signalExecutionStarted, [&]() { conditionalEvents << "started"; });
    QObject::connect(conditional, &NMIterableComponent::signalExecutionStopped, [&]() { conditionalEvents << "stopped"; });
    ctrl.executeModel(QStringLiteral("AggrComp1"));
    EXPECT_EQ(failure(), QString());
    EXPECT_EQ(conditionalEvents, QStringList({"started", "stopped"}));
    EXPECT_EQ(sink->updateCount, 0);
}

// The test resets nothing between the runs; both must start again at step 1, which gives a mean of
// 10 each time. events is not compared because the second run() doubles its entries.
TEST_F(NMAggregateRun, ResetAllowsTheNextRun)
{
    NMTestSink* sink = addChain();
    run();
    run();
    EXPECT_EQ(sink->means, QList<double>({10.0, 10.0}));
}

struct NMFailureCase
{
    const char* title;
    // Takes the base fixture because NMAggregateFailures is declared further down; builders that
    // need its helpers cast to it.
    std::function<void(NMAggregateRun*)> build;
    // the controller's log line after "Model Controller: "
    const char* message;
    // the aggregates the failure passes on its way to the controller
    int diagnostics;
};

void PrintTo(const NMFailureCase& c, std::ostream* os)
{
    *os << c.title;
}

// The using declarations make the model-building helpers public for the builder lambdas, which are
// not members. The static_cast in those lambdas is valid because the test passes an object derived
// from this class.
class NMAggregateFailures : public NMAggregateRun, public ::testing::WithParamInterface<NMFailureCase>
{
public:
    using NMAggregateRun::addAggregate;
    using NMAggregateRun::addProcess;
    using NMAggregateRun::ctrl;
};

// Checks a failure from three sides: the controller logs one exception with the expected
// beginning, each aggregate it passes writes one line to stderr, and the root still sends stopped
// exactly once, as its last signal.
TEST_P(NMAggregateFailures, ReachTheControllerAsOneException)
{
    GetParam().build(this);
    ::testing::internal::CaptureStderr();
    run();
    const QString stderrText = QString::fromStdString(::testing::internal::GetCapturedStderr());
    const QString message = QString::fromLatin1(GetParam().message);

    EXPECT_TRUE(failure().startsWith(message)) << failure().toStdString();
    EXPECT_EQ(logs.filter(QStringLiteral("Model Controller: EXCEPTION - ")).size(), 1) << logs.join('\n').toStdString();
    // every aggregate on the way writes one line, which carries the message
    const QStringList diagnostics =
        stderrText.split(QLatin1Char('\n')).filter(QRegularExpression(QStringLiteral("^ERROR - ")));
    ASSERT_EQ(diagnostics.size(), GetParam().diagnostics) << stderrText.toStdString();
    const QRegularExpression diagnostic(QStringLiteral("^ERROR - NMIterableComponent::componentUpdateLogic, l\\. \\d+: "));
    // stderr has been split into lines but a message may span several, so a diagnostic can be
    // searched for the first line alone. The parser error, for example, is cut before "Message:".
    const QString firstLine = message.section(QLatin1Char('\n'), 0, 0);
    for (const QString& line : diagnostics)
    {
        EXPECT_TRUE(diagnostic.match(line).hasMatch()) << line.toStdString();
        EXPECT_TRUE(line.contains(firstLine)) << line.toStdString();
    }
    EXPECT_EQ(events.first(), QStringLiteral("started"));
    EXPECT_EQ(events.last(), QStringLiteral("stopped"));
    EXPECT_EQ(events.count(QStringLiteral("stopped")), 1);
}

// One diagnostic is expected when the failure arises while the root handles its own pipe. Two are
// expected when it first passes a process component or a nested aggregate and then the root.
INSTANTIATE_TEST_SUITE_P(
    Kinds, NMAggregateFailures,
    ::testing::Values(
        NMFailureCase{"unregistered pipe member",
                      [](NMAggregateRun* t)
                      {
                          auto* f = static_cast<NMAggregateFailures*>(t);
                          // The hook runs while the pipe is being linked, so Filter1 is a member
                          // when the run begins and is gone when its turn comes.
                          f->addProcess<NMTestSource>(QStringLiteral("ImageReader1"))->onLink = [f]()
                          { f->ctrl.removeComponent(QStringLiteral("Filter1")); };
                          f->addProcess<NMTestFilter>(QStringLiteral("Filter1"), QStringLiteral("ImageReader1"));
                          f->addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("Filter1"));
                      },
                      "EXCEPTION - Filter1: NMModelController: Specified component is not registered. "
                      "root step #1: NULL-Comp step #1. 'Filter1'",
                      1},
        NMFailureCase{"parser error while linking",
                      [](NMAggregateRun* t)
                      {
                          auto* f = static_cast<NMAggregateFailures*>(t);
                          f->addProcess<NMTestSource>(QStringLiteral("ImageReader1"))->setProperty("Formula", "1 +* 2");
                          f->addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("ImageReader1"));
                      },
                      // no member with a host is linked yet, so the failure has no place
                      "EXCEPTION - NMProcess: Execution error.  step #1: ImageReader1 step #1. \n"
                      "Message:    ",
                      1},
        NMFailureCase{"filter exception in a process component",
                      [](NMAggregateRun* t)
                      {
                          static_cast<NMAggregateFailures*>(t)->addProcess<NMTestSink>(QStringLiteral("ImageWriter1"));
                      },
                      "EXCEPTION - ImageWriter1: Unspecified problem. ImageWriter1 step #1: NMTestSink step #1. ",
                      2},
        NMFailureCase{"filter that fails while the writer pulls it",
                      [](NMAggregateRun* t)
                      {
                          auto* f = static_cast<NMAggregateFailures*>(t);
                          f->addProcess<NMTestSource>(QStringLiteral("ImageReader1"));
                          f->addProcess<NMTestFilter>(QStringLiteral("Filter1"), QStringLiteral("ImageReader1"));
                          // Script1 fails, but the message names ImageWriter1, the component being
                          // updated; the filter's own text comes at the end.
                          f->addProcess<NMTestFailingFilter>(QStringLiteral("Script1"), QStringLiteral("Filter1"));
                          f->addProcess<NMTestSink>(QStringLiteral("ImageWriter1"), QStringLiteral("Script1"));
                      },
                      "EXCEPTION - ImageWriter1: Unspecified problem. ImageWriter1 step #1: NMTestSink step #1. the "
                      "filter failed",
                      2},
        NMFailureCase{"failure in a nested aggregate at its second step",
                      [](NMAggregateRun* t)
                      {
                          auto* f = static_cast<NMAggregateFailures*>(t);
                          NMExecAggregate* inner = f->addAggregate(QStringLiteral("AggrComp1"));
                          inner->setNumIterations(2);
                          f->addProcess<NMTestSource>(QStringLiteral("ImageReader2"), QString(), inner);
                          // The input list gives ImageReader2 for the first step and Nothing for
                          // the second, so step 1 passes and the missing name is met at step 2.
                          f->addProcess<NMTestFilter>(QStringLiteral("Filter2"), QStringLiteral("ImageReader2|Nothing"),
                                                      inner);
                          f->addProcess<NMTestSink>(QStringLiteral("ImageWriter2"), QStringLiteral("Filter2"), inner);
                      },
                      // the failing member is the first of its pipe: the failure has no place yet
                      "EXCEPTION - Filter2: NMProcess: Invalid input.  step #2: Filter2 step #2. Filter2: The "
                      "specified input component 'Nothing' couldn't be found!",
                      2}));

TEST_F(NMAggregateRun, ProvenanceRecordsTheRun)
{
    QTemporaryDir workspace;
    ASSERT_TRUE(workspace.isValid());
    // A fresh temporary workspace ensures that the one file found below comes from this run.
    ctrl.updateSettings(QStringLiteral("Workspace"), workspace.path());
    ctrl.updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    ctrl.setLogProvOn();
    addChain();
    run();
    ASSERT_EQ(failure(), QString());

    const QStringList files = QDir(workspace.path()).entryList({QStringLiteral("*.provn")});
    ASSERT_EQ(files.size(), 1);
    QFile file(QDir(workspace.path()).filePath(files.first()));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));

    // Line beginnings that must appear in this order. They leave out what varies: the started and
    // ended lines stop after two digits of the year. nm:Value is 10 because step * 10 is evaluated
    // at step 1.
    const QStringList expected = {
        "\tactivity(nm:root_Update-1,-,-)",
        "\twasAssociatedWith(nm:root_Update-1,nm:root,-,[prov:role=\"operator\"])",
        "\tagent(nm:ImageReader1,[prov:type='prov:SoftwareAgent',nm:objectName=\"ImageReader1\"",
        "\tactedOnBehalfOf(nm:ImageReader1,nm:root,-,[prov:type=\"delegation\"])",
        "\tactivity(nm:ImageReader1_Update-1,-,-,[nm:Value=\"10\"])",
        "\twasAssociatedWith(nm:ImageReader1_Update-1,nm:ImageReader1,-,[prov:role=\"operator\"])",
        "\tagent(nm:ImageWriter1,",
        "\tactedOnBehalfOf(nm:ImageWriter1,nm:root,-,[prov:type=\"delegation\"])",
        "\tactivity(nm:ImageWriter1_Update-1,-,-,[nm:InputImage-0=\"nm:ImageReader1\"])",
        "\twasStartedBy(nm:ImageWriter1_Update-1,-,nm:root_Update-1,20",
        "\twasEndedBy(nm:ImageWriter1_Update-1,-,nm:root_Update-1,20",
    };
    // The search resumes after each match, so one line cannot satisfy two entries and an entry
    // that comes too early counts as missing; unrelated lines in between are skipped.
    int from = 0;
    for (const QString& prefix : expected)
    {
        int at = from;
        while (at < lines.size() && !lines.at(at).startsWith(prefix))
        {
            ++at;
        }
        ASSERT_LT(at, lines.size()) << "missing in order: " << prefix.toStdString() << "\n"
                                    << lines.join("\n").toStdString();
        from = at + 1;
    }
}
