/*
 * Checks what happens when a process is linked into a pipeline: which upstream output each input
 * specification selects, which parameter value and input list a step uses, and what is recorded as
 * provenance. Source components note what is asked of them and the test process notes what it
 * receives, so both ends of a link can be compared. Error tests expect an exception with a certain
 * type, source and text, and a process that is not marked as linked. The last test covers the
 * aggregate that owns a process and passes settings, inputs and outputs through to it.
 */
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "NMMfwException.h"
#include "NMProcessTestFixture.h"

namespace
{
// Input specifications and the upstream output they select.
struct SpecCase
{
    const char* spec;
    int index;          // -1: asked by name
    const char* byName; // the name asked for, or the name handed to setNthInput
    // Empty in most cases; when set, it replaces the component name as the name handed over with
    // an output chosen by index.
    const char* userId;
};

// GoogleTest finds this function through the namespace of SpecCase and prints the specification
// instead of the raw bytes of the struct when a case fails.
void PrintTo(const SpecCase& c, std::ostream* os)
{
    *os << c.spec;
}

// The fixture is already a GoogleTest class, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class NMProcessInputSpec : public NMProcessFixture, public ::testing::WithParamInterface<SpecCase>
{
};

TEST_P(NMProcessInputSpec, SelectsTheUpstreamOutput)
{
    const SpecCase& c = GetParam();
    NMTestSourceComponent* reader = addSource(QStringLiteral("Reader"), makeImage(1.0f));
    // The source now has outputs at the indices 0 and 2 and one called Mask. Index 1 is left free.
    reader->outputs.insert(2, makeImage(2.0f));
    reader->namedOutputs.insert(QStringLiteral("Mask"), makeImage(3.0f));
    reader->setUserID(QString::fromLatin1(c.userId));
    proc->setInputComponents({{QString::fromLatin1(c.spec)}});

    proc->linkInPipeline(0, repo());

    // Exactly one request must reach the source, either by index or by name, and the other list
    // must stay empty.
    if (c.index >= 0)
    {
        EXPECT_EQ(reader->requestedIndices, QList<unsigned int>{static_cast<unsigned int>(c.index)});
        EXPECT_TRUE(reader->requestedNames.isEmpty());
    }
    else
    {
        EXPECT_TRUE(reader->requestedIndices.isEmpty());
        EXPECT_EQ(reader->requestedNames, QStringList{QString::fromLatin1(c.byName)});
    }
    ASSERT_EQ(proc->received.size(), 1);
    EXPECT_EQ(proc->received.at(0).kind, QStringLiteral("image"));
    EXPECT_EQ(proc->received.at(0).idx, 0u);
    EXPECT_EQ(proc->received.at(0).name, QString::fromLatin1(c.byName));
    EXPECT_EQ(reader->linkedSteps, QList<unsigned int>{0});
}

// "Reader:2" asks for index 2, and "Reader:Mask" asks by name because Mask is no number. An empty
// part after the colon and a second colon both fall back to output 0, so the 1 in "Reader:1:2" has
// no effect. The user ID "Input" replaces "Reader" as the name passed on, but not the requested
// name "Mask".
INSTANTIATE_TEST_SUITE_P(Forms, NMProcessInputSpec,
                         ::testing::Values(SpecCase{"Reader", 0, "Reader", ""}, SpecCase{"Reader:2", 2, "Reader", ""},
                                           SpecCase{"Reader:Mask", -1, "Mask", ""},
                                           SpecCase{"Reader:", 0, "Reader", ""},
                                           SpecCase{"Reader:1:2", 0, "Reader", ""},
                                           SpecCase{"Reader", 0, "Input", "Input"},
                                           SpecCase{"Reader:Mask", -1, "Mask", "Input"}));

TEST_F(NMProcessFixture, MissingUpstreamComponentRaisesInvalidInput)
{
    proc->setInputComponents({{QStringLiteral("Nope")}});
    try
    {
        proc->linkInPipeline(0, repo());
        // Ends the test at once if linking succeeds, so the checks in the handler cannot be passed
        // over unnoticed.
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidInput);
        EXPECT_EQ(e.getSource(), "AggrComp");
        EXPECT_EQ(e.getDescription(),
                  "AggrComp: The specified input component 'Nope' couldn't be found! Check the property settings.\n");
    }
    EXPECT_FALSE(proc->isLinked());
}

TEST_F(NMProcessFixture, ProcessOutsideAnAggregateCannotLink)
{
    // Has no parent aggregate. The exception's source is empty here, whereas errors of an embedded
    // process carry the aggregate's name.
    NMTestShiftProcess loose;
    try
    {
        loose.linkInPipeline(0, repo());
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedProcessObject);
        EXPECT_EQ(e.getSource(), "");
        EXPECT_EQ(e.getDescription(), "NMProcess Object not embedded in NMIterableComponent!");
    }
}

TEST_F(NMProcessFixture, ImageAndTableInputsAreConnectedAndRecorded)
{
    QSharedPointer<NMItkDataObjectWrapper> both = makeImage(1.0f);
    // One wrapper now carries an image and a table, so a single input leads to two deliveries at
    // the same position.
    both->setOTBTab(otb::RAMTable::New().GetPointer());
    addSource(QStringLiteral("Reader"), both);
    addSource(QStringLiteral("Table"), makeTable());
    proc->setInputComponents({{QStringLiteral("Reader"), QStringLiteral("Table")}});

    proc->linkInPipeline(0, repo());

    // Three deliveries come from two inputs: image and table of Reader at position 0, then the
    // table of Table at position 1. The index is the input's position and not a counter for each
    // kind.
    ASSERT_EQ(proc->received.size(), 3);
    EXPECT_EQ(proc->received.at(0).kind, QStringLiteral("image"));
    EXPECT_EQ(proc->received.at(1).kind, QStringLiteral("table"));
    EXPECT_EQ(proc->received.at(1).idx, 0u);
    EXPECT_EQ(proc->received.at(1).data, both);
    EXPECT_EQ(proc->received.at(2).kind, QStringLiteral("table"));
    EXPECT_EQ(proc->received.at(2).idx, 1u);
    EXPECT_EQ(proc->getRunTimeParaProvN(),
              (QStringList{QStringLiteral("nm:InputImage-0=\"nm:Reader\""), QStringLiteral("nm:InputTable-0=\"nm:Reader\""),
                           QStringLiteral("nm:InputTable-1=\"nm:Table\"")}));
    // The data flow is recorded once for each upstream component: two statements, although three
    // objects were connected.
    EXPECT_EQ(provStatements(),
              (QStringList{QStringLiteral("wasInformedBy(nm:AggrComp_Update-1,nm:Reader_Update-1)\n"),
                           QStringLiteral("wasInformedBy(nm:AggrComp_Update-1,nm:Table_Update-1)\n")}));
    EXPECT_TRUE(proc->isLinked());
}

TEST_F(NMProcessFixture, ParametersAndInputsOfEachLinkingReplaceThePrevious)
{
    addSource(QStringLiteral("Reader"), makeImage(1.0f));
    proc->setInputComponents({{QStringLiteral("Reader")}});
    // One value for each step: step 1 uses "1", and step 2 evaluates the expression to 4.
    proc->mShift = QStringList{QStringLiteral("1"), QStringLiteral("$[math:2*2]$")};
    proc->linkInPipeline(0, repo());
    proc->update();
    aggr->setIterationStep(2);
    proc->linkInPipeline(0, repo());
    // Only the second linking is left in the list. Without clearing it, Shift and InputImage-0
    // would each appear twice.
    EXPECT_EQ(proc->getRunTimeParaProvN(),
              (QStringList{QStringLiteral("nm:Shift=\"4\""), QStringLiteral("nm:InputImage-0=\"nm:Reader\"")}));
}

TEST_F(NMProcessFixture, NullOrEmptyUpstreamOutputsRaiseUninitialisedDataObject)
{
    // Two different defects upstream: no wrapper at all, and a wrapper that holds neither an image
    // nor a table. They share the exception type but not the text.
    addSource(QStringLiteral("Null"), QSharedPointer<NMItkDataObjectWrapper>());
    addSource(QStringLiteral("Empty"), QSharedPointer<NMItkDataObjectWrapper>::create(nullptr));

    const auto linkError = [&](const QString& input) {
        proc->setInputComponents({{input}});
        try
        {
            proc->linkInPipeline(0, repo());
        }
        catch (const NMMfwException& e)
        {
            EXPECT_EQ(e.getType(), NMMfwException::NMProcess_UninitialisedDataObject);
            EXPECT_EQ(e.getSource(), "AggrComp");
            return e.getDescription();
        }
        // Both return statements must give the lambda the same type, hence the explicit
        // std::string instead of a plain literal.
        return std::string("no exception");
    };

    EXPECT_EQ(linkError(QStringLiteral("Null")), "Null::getOutput(0) has not been initialised!\n");
    // With a null output the linking stops before any data flow is recorded, unlike the case of
    // the empty wrapper below.
    EXPECT_TRUE(provStatements().isEmpty());
    EXPECT_EQ(linkError(QStringLiteral("Empty")),
              "Empty::getOutput(0)  yields an invalid DataObject and an invalid AttributeTable!\n");
    // the data flow is recorded before the failure is raised
    EXPECT_EQ(provStatements(), QStringList{QStringLiteral("wasInformedBy(nm:AggrComp_Update-1,nm:Empty_Update-1)\n")});
    EXPECT_FALSE(proc->isLinked());
}

TEST_F(NMProcessFixture, AggregateWithoutIterationsIsSkippedAndLaterInputsKeepTheirPositions)
{
    auto* loop = new NMTestAggregate(QStringLiteral("Loop"));
    ctrl.addComponent(loop);
    // Evaluates to zero iterations, so the aggregate would produce nothing to connect.
    loop->setNumIterationsExpression({QStringLiteral("0")});
    addSource(QStringLiteral("Reader"), makeImage(1.0f));
    proc->setInputComponents({{QStringLiteral("Loop"), QStringLiteral("Reader")}});

    proc->linkInPipeline(0, repo());

    EXPECT_EQ(logLines(QStringLiteral("'Loop' skipped as input for this run!")).size(), 1);
    ASSERT_EQ(proc->received.size(), 1);
    // Reader keeps position 1 although nothing arrives at position 0. Moving it up would hand its
    // image to the wrong input of the process.
    EXPECT_EQ(proc->received.at(0).idx, 1u);
    EXPECT_EQ(proc->getRunTimeParaProvN(), QStringList{QStringLiteral("nm:InputImage-1=\"nm:Reader\"")});
    EXPECT_EQ(provStatements().size(), 1);
}

// Which step a linking serves and which input list it takes.
struct StepCase
{
    const char* name;
    NMProcess::AdvanceParameter policy;
    unsigned int hostStep;
    unsigned int outerStep; // 0: the aggregate has no host
    // Expected zero-based index; the steps of the hosts count from 1.
    unsigned int stepIndex;
    const char* input;
};

class NMProcessLinkStep : public NMProcessFixture, public ::testing::WithParamInterface<StepCase>
{
};

TEST_P(NMProcessLinkStep, FollowsTheHostAndThePolicy)
{
    const StepCase& c = GetParam();
    addSource(QStringLiteral("First"), makeImage(1.0f));
    addSource(QStringLiteral("Second"), makeImage(2.0f));
    if (c.outerStep > 0)
    {
        auto* outer = new NMTestAggregate(QStringLiteral("Outer"));
        ctrl.addComponent(outer);
        // Nests the aggregate only when an outer step is given, so that the other cases run
        // without a host above it.
        outer->addModelComponent(aggr);
        outer->setIterationStep(c.outerStep);
    }
    aggr->setIterationStep(c.hostStep);
    proc->setParameterHandling(c.policy);
    proc->setInputComponents({{QStringLiteral("First")}, {QStringLiteral("Second")}});

    // the step argument is not used: the host decides
    proc->linkInPipeline(7, repo());

    EXPECT_EQ(proc->stepIndex(), c.stepIndex);
    ASSERT_EQ(proc->received.size(), 1);
    EXPECT_EQ(proc->received.at(0).name, QString::fromLatin1(c.input));
    // once linked, the process's own step replaces the one asked for
    EXPECT_EQ(proc->mapHostIndexToPolicyIndex(0, 100), c.stepIndex);
}

// There are two input lists. Step 3 gives index 2, which is past the end: using up stays at the
// last list, Second, while cycling takes 2 modulo 2 = 0, First. In its first iteration the
// aggregate follows the outer host, so outer step 2 gives index 1 and Second. From a later
// iteration on its own step counts: step 3 gives index 2 again, whatever the outer step is.
INSTANTIATE_TEST_SUITE_P(
    Steps, NMProcessLinkStep,
    ::testing::Values(StepCase{"FirstStep", NMProcess::NM_USE_UP, 1, 0, 0, "First"},
                      StepCase{"UseUpKeepsTheLastList", NMProcess::NM_USE_UP, 3, 0, 2, "Second"},
                      StepCase{"CycleReturnsToTheFirstList", NMProcess::NM_CYCLE, 3, 0, 2, "First"},
                      StepCase{"FirstIterationFollowsTheOuterHost", NMProcess::NM_USE_UP, 1, 2, 1, "Second"},
                      StepCase{"LaterIterationKeepsItsOwnStep", NMProcess::NM_CYCLE, 3, 2, 2, "First"}),
    [](const ::testing::TestParamInfo<StepCase>& info) { return std::string(info.param.name); });

TEST_F(NMProcessFixture, ParameterErrorFailsTheStepInsteadOfReusingThePreviousValue)
{
    addSource(QStringLiteral("Reader"), makeImage(1.0f));
    proc->setInputComponents({{QStringLiteral("Reader")}});
    // The second value cannot be evaluated. The first step uses "1" and must succeed, so the
    // failure belongs to step 2 alone.
    proc->mShift = QStringList{QStringLiteral("1"), QStringLiteral("$[math:1 +* 2]$")};
    proc->linkInPipeline(0, repo());
    proc->update();
    EXPECT_TRUE(proc->getLastParameterError().isEmpty());
    // Remembered to show that the failing step connects nothing: the count must be unchanged
    // afterwards.
    const int inputsBefore = proc->received.size();

    aggr->setIterationStep(2);
    try
    {
        proc->linkInPipeline(0, repo());
        FAIL() << "no exception";
    }
    catch (const NMMfwException& e)
    {
        EXPECT_EQ(e.getType(), NMMfwException::NMProcess_InvalidParameter);
        EXPECT_EQ(e.getSource(), "AggrComp");
        // The same error text must be available from the process and be contained in the
        // exception's description, together with the name of the parameter.
        const QString error = proc->getLastParameterError();
        EXPECT_TRUE(error.startsWith(QLatin1String("ERROR"))) << error.toStdString();
        EXPECT_NE(e.getDescription().find("'Shift'"), std::string::npos) << e.getDescription();
        EXPECT_NE(e.getDescription().find(error.toStdString()), std::string::npos) << e.getDescription();
    }
    EXPECT_FALSE(proc->isLinked());
    EXPECT_EQ(proc->received.size(), inputsBefore);
}

TEST(NMIterableComponentProcess, SetProcessAdoptsItAndPassesObjectsOn)
{
    NMModelController ctrl;
    auto* aggr = new NMTestAggregate(QStringLiteral("AggrComp"));
    ctrl.addComponent(aggr);
    auto* member = new NMTestComponent(QStringLiteral("Member"));
    ctrl.addComponent(member, aggr);
    // The member is counted as long as the aggregate has no process. After setProcess the count is
    // 0, yet the member still names the aggregate as its host.
    ASSERT_EQ(aggr->countComponents(), 1);

    QSignalSpy changed(aggr, &NMModelComponent::NMModelComponentChanged);
    auto* proc = new NMTestShiftProcess();
    // The aggregate becomes the QObject parent and thus deletes the process with itself. Logger
    // and controller are handed on at once, and the later calls show that replacing them, even by
    // null, reaches the process too.
    aggr->setProcess(proc);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(aggr->getProcess(), proc);
    EXPECT_EQ(proc->parent(), aggr);
    EXPECT_EQ(proc->getLogger(), ctrl.getLogger());
    EXPECT_EQ(proc->getModelController(), &ctrl);
    EXPECT_EQ(aggr->countComponents(), 0);
    EXPECT_EQ(member->getHostComponent(), aggr);

    NMLogger other;
    aggr->setLogger(&other);
    EXPECT_EQ(proc->getLogger(), &other);
    aggr->setModelController(nullptr);
    EXPECT_EQ(proc->getModelController(), nullptr);

    const QList<QStringList> inputs{{QStringLiteral("Reader")}};
    QSignalSpy inputChanged(proc, &NMProcess::signalInputChanged);
    aggr->setInputs(inputs);
    EXPECT_EQ(proc->getInputComponents(), inputs);
    EXPECT_EQ(inputChanged.count(), 1);
    // The opposite direction: a change made directly at the process is visible through the
    // aggregate's getter and its Inputs property, so the two cannot hold different lists.
    proc->setInputComponents({{QStringLiteral("Other")}});
    EXPECT_EQ(aggr->getInputs(), (QList<QStringList>{{QStringLiteral("Other")}}));
    EXPECT_EQ(aggr->property("Inputs").value<QList<QStringList>>(), (QList<QStringList>{{QStringLiteral("Other")}}));

    auto input = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr);
    // With a process set, the data goes to the process under the same index, and the member
    // component receives nothing.
    aggr->setNthInput(2, input, QStringLiteral("in"));
    ASSERT_EQ(proc->received.size(), 1);
    EXPECT_EQ(proc->received.at(0).idx, 2u);
    EXPECT_TRUE(member->receivedInputs.isEmpty());

    EXPECT_TRUE(aggr->getOutput(0u).isNull());
    // The returned value is ignored; the name noted by the process shows that the request was
    // passed on.
    aggr->getOutput(QStringLiteral("x"));
    EXPECT_EQ(proc->requestedOutputNames, QStringList{QStringLiteral("x")});

    EXPECT_TRUE(aggr->getOutputNames().isEmpty());
    // The component type is set before the object is instantiated. Output names are empty until
    // then and come from the process afterwards.
    proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    proc->instantiateObject();
    EXPECT_EQ(aggr->getOutputNames().size(), 2);
    EXPECT_TRUE(aggr->getOutputNames().contains(QStringLiteral("Primary")));
}
} // namespace
