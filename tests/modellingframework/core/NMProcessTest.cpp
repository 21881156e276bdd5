/*
 * Exercises a process through a subclass that runs a shift filter: how a step picks a position in
 * a parameter list, how parameter expressions are evaluated, which settings drop the filter, and
 * how the filter's events turn into Qt signals, log lines and provenance statements. Tests of
 * plain settings create the process on its own, while the others use a fixture in which a
 * controller holds an aggregate that holds the process. A run there needs a fixed order: register
 * the source component, name it as input, link, then update. Spies created or cleared after the
 * set-up keep its signals out of the counts.
 */
#include <QDateTime>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include "itkImageRegionConstIterator.h"
#include "itkNMLogEvent.h"
#include "itkNMTestShiftImageFilter.h"

#include "NMProcessTestFixture.h"

namespace
{
struct PolicyCase
{
    // An int rather than the enumeration, so that a case can also hold a number that is no
    // enumerator, such as 7 or -1.
    int policy;
    unsigned short step;
    unsigned short size;
    unsigned short expected;
};

class NMProcessPolicyIndex : public ::testing::TestWithParam<PolicyCase>
{
};

// NM_USE_UP stays on the last entry once the list is used up: step 5 of size 3 gives 2. NM_CYCLE
// and NM_SYNC_WITH_HOST take the remainder: 5 of 3 gives 2, 7 of 4 gives 3, and 65535 of 3 gives
// 0. Size 0 gives 0 under NM_USE_UP and NM_CYCLE, so an empty list causes neither a division by
// zero nor a wrap below zero.
TEST_P(NMProcessPolicyIndex, MapsStepToListPosition)
{
    const PolicyCase c = GetParam();
    NMTestShiftProcess proc;
    proc.setParameterHandling(static_cast<NMProcess::AdvanceParameter>(c.policy));
    EXPECT_EQ(proc.mapHostIndexToPolicyIndex(c.step, c.size), c.expected);
}

// a policy that is no enumerator always uses position 0
INSTANTIATE_TEST_SUITE_P(
    Policies, NMProcessPolicyIndex,
    ::testing::Values(PolicyCase{NMProcess::NM_USE_UP, 0, 3, 0}, PolicyCase{NMProcess::NM_USE_UP, 1, 3, 1},
                      PolicyCase{NMProcess::NM_USE_UP, 2, 3, 2}, PolicyCase{NMProcess::NM_USE_UP, 3, 3, 2},
                      PolicyCase{NMProcess::NM_USE_UP, 5, 3, 2}, PolicyCase{NMProcess::NM_USE_UP, 65535, 3, 2},
                      PolicyCase{NMProcess::NM_CYCLE, 0, 3, 0}, PolicyCase{NMProcess::NM_CYCLE, 2, 3, 2},
                      PolicyCase{NMProcess::NM_CYCLE, 3, 3, 0}, PolicyCase{NMProcess::NM_CYCLE, 5, 3, 2},
                      PolicyCase{NMProcess::NM_CYCLE, 65535, 3, 0}, PolicyCase{NMProcess::NM_CYCLE, 4, 1, 0},
                      PolicyCase{NMProcess::NM_SYNC_WITH_HOST, 3, 3, 0},
                      PolicyCase{NMProcess::NM_SYNC_WITH_HOST, 7, 4, 3}, PolicyCase{NMProcess::NM_USE_UP, 4, 0, 0},
                      PolicyCase{NMProcess::NM_CYCLE, 4, 0, 0}, PolicyCase{7, 0, 3, 0}, PolicyCase{7, 2, 3, 0},
                      PolicyCase{7, 5, 3, 0}, PolicyCase{-1, 1, 3, 0}, PolicyCase{3, 2, 4, 0}));

TEST(NMProcessPolicy, ValueOutsideTheEnumerationIsStoredAsGiven)
{
    for (const int value : {7, -1, 3})
    {
        NMTestShiftProcess proc;
        // Differs from all three values and is set before the spy exists, so the one signal
        // counted below belongs to the property write.
        proc.setParameterHandling(NMProcess::NM_CYCLE);
        QSignalSpy changed(&proc, &NMProcess::nmChanged);
        // through the property system, as a model file's value arrives
        EXPECT_TRUE(proc.setProperty("ParameterHandling", value)) << value;
        EXPECT_EQ(static_cast<int>(proc.getParameterHandling()), value);
        EXPECT_EQ(proc.property("ParameterHandling").toInt(), value);
        EXPECT_EQ(changed.count(), 1) << value;
        // Under the earlier NM_CYCLE, step 2 of size 3 would give 2, so 0 shows that the old
        // policy is no longer used.
        EXPECT_EQ(proc.mapHostIndexToPolicyIndex(2, 3), 0) << value;
    }
}

// getParameter per property type, with the expressions evaluated by the controller.
struct ParamCase
{
    const char* name;
    const char* property;
    QVariant value;
    QVariant expected; // invalid: the evaluation fails
};

// GoogleTest picks this overload up by argument type and prints the case's name in failure
// messages instead of the raw bytes of the struct.
void PrintTo(const ParamCase& c, std::ostream* os)
{
    *os << c.name;
}

// WithParamInterface instead of TestWithParam, because the fixture already derives from
// ::testing::Test and a second such base would be ambiguous.
class NMProcessGetParameter : public NMProcessFixture, public ::testing::WithParamInterface<ParamCase>
{
};

TEST_P(NMProcessGetParameter, EvaluatesForTheCurrentStep)
{
    const ParamCase& c = GetParam();
    // The setting that the TextWithSetting case refers to: its placeholder is replaced by this
    // path, giving "/data/ws/out.tif".
    ctrl.updateSettings(QStringLiteral("Workspace"), QStringLiteral("/data/ws"));
    ASSERT_TRUE(proc->setProperty(c.property, c.value));

    const QVariant result = proc->getParameter(QString::fromLatin1(c.property));
    // Validity is compared first because an invalid result means a failed evaluation, which has an
    // error text to check instead of a value.
    ASSERT_EQ(result.isValid(), c.expected.isValid());
    if (!c.expected.isValid())
    {
        EXPECT_TRUE(proc->getLastParameterError().startsWith(QLatin1String("ERROR"))) << proc->getLastParameterError().toStdString();
        return;
    }
    // QVariant equality may convert between types, so the type is checked separately: a number 6
    // must not pass for the text "6".
    EXPECT_EQ(result.userType(), c.expected.userType());
    EXPECT_EQ(result, c.expected);
    EXPECT_TRUE(proc->getLastParameterError().isEmpty());
}

// QVariant has no constructor for a list of string lists, hence fromValue; the typed parameter
// also lets the cases below write nested braces.
QVariant lists(const QList<QStringList>& l)
{
    return QVariant::fromValue(l);
}

// No iteration step is set, so the first entry of a list is used and "9" or "later" is ignored. In
// a list of lists, that step's texts are evaluated and then split at spaces outside quotes:
// "$[math:1+1]$ x" becomes "2 x" and then "2" and "x". An empty list gives a valid empty result,
// whereas a single bad expression makes the whole result invalid.
INSTANTIATE_TEST_SUITE_P(
    Types, NMProcessGetParameter,
    ::testing::Values(
        ParamCase{"TextWithSetting", "Label", QStringLiteral("$[ORVANE:Workspace]$/out.tif"),
                  QStringLiteral("/data/ws/out.tif")},
        ParamCase{"TextWithMath", "Label", QStringLiteral("$[math:2*3]$"), QStringLiteral("6")},
        ParamCase{"TextError", "Label", QStringLiteral("$[math:1 +* 2]$"), QVariant()},
        ParamCase{"ListFirstStep", "Shift", QStringList{QStringLiteral("$[math:1+1]$"), QStringLiteral("9")},
                  QStringLiteral("2")},
        ParamCase{"ListEmptyIsEmptyText", "Shift", QStringList(), QString()},
        ParamCase{"ListError", "Shift", QStringList{QStringLiteral("$[math:1 +* 2]$")}, QVariant()},
        ParamCase{"ListOfListsSplitsQuoted", "Groups",
                  lists({{QStringLiteral("a"), QStringLiteral("\"b c\" d")}}),
                  QStringList{QStringLiteral("a"), QStringLiteral("b c"), QStringLiteral("d")}},
        // the inserted quoted part is final: it is neither evaluated nor split again
        ParamCase{"ListOfListsKeepsInsertedQuotedWhole", "Groups", lists({{QStringLiteral("a \"b c\"")}}),
                  QStringList{QStringLiteral("a"), QStringLiteral("b c")}},
        ParamCase{"ListOfListsEvaluatesBeforeSplit", "Groups",
                  lists({{QStringLiteral("$[math:1+1]$ x")}, {QStringLiteral("later")}}),
                  QStringList{QStringLiteral("2"), QStringLiteral("x")}},
        ParamCase{"ListOfListsEmpty", "Groups", lists({}), QStringList()},
        ParamCase{"ListOfListsError", "Groups",
                  lists({{QStringLiteral("a"), QStringLiteral("$[math:1 +* 2]$")}}), QVariant()},
        ParamCase{"OtherTypeUnchanged", "Count", 42, 42},
        ParamCase{"EnumUnchanged", "ParameterHandling", QVariant::fromValue(NMProcess::NM_CYCLE),
                  QVariant::fromValue(NMProcess::NM_CYCLE)}),
    [](const ::testing::TestParamInfo<ParamCase>& info) { return std::string(info.param.name); });

// The input type is set before the spies are created, so the counts start at zero with the ULONG
// code in place. Writing a type that maps to the same code sends neither signal; the new output
// type sends each of them once.
TEST(NMProcessSettings, PixelTypesClearTheFilterOnlyWhenTheCodeChanges)
{
    NMTestShiftProcess proc;
    proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_ULONG);
    QSignalSpy changed(&proc, &NMProcess::NMProcessChanged);
    QSignalSpy nmChanged(&proc, &NMProcess::nmChanged);

    // NM_ULONGLONG is stored as the ULONG code already held
    proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_ULONGLONG);
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(nmChanged.count(), 0);
    EXPECT_EQ(proc.getInputComponentType(), otb::ImageIOBase::ULONG);

    proc.setOutputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    EXPECT_EQ(proc.getOutputComponentType(), otb::ImageIOBase::DOUBLE);
    EXPECT_EQ(proc.getOutputNMComponentType(), NMItkDataObjectWrapper::NM_DOUBLE);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(nmChanged.count(), 1);

    // A type without a pixel code is not kept under its own name but reads back as NM_UNKNOWN.
    proc.setInputNMComponentType(NMItkDataObjectWrapper::NM_STRING);
    EXPECT_EQ(proc.getInputNMComponentType(), NMItkDataObjectWrapper::NM_UNKNOWN);
}

TEST_F(NMProcessFixture, NewPixelTypeMakesANewFilterAndBandCountDoesNot)
{
    addSource(QStringLiteral("Reader"), makeImage(1.0f));
    proc->setInputComponents({{QStringLiteral("Reader")}});
    proc->linkInPipeline(0, repo());
    itk::ProcessObject* first = proc->getInternalProc();
    ASSERT_NE(first, nullptr);
    proc->update();

    // The band count does not affect the filter that is already there: it stays initialised, and
    // linking again leaves instantiateCount at 1.
    proc->setInputNumBands(3);
    EXPECT_TRUE(proc->isInitialised());
    proc->linkInPipeline(0, repo());
    EXPECT_EQ(proc->instantiateCount, 1);
    proc->update();

    // The filter is dropped by the setter itself, not by the next link, which only creates the
    // replacement and raises the count to 2.
    proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_DOUBLE);
    EXPECT_FALSE(proc->isInitialised());
    proc->linkInPipeline(0, repo());
    EXPECT_EQ(proc->instantiateCount, 2);
    EXPECT_TRUE(proc->isInitialised());
}

TEST(NMProcessSettings, ImgTypeSpecTakesTheWrapperDescription)
{
    NMTestShiftProcess proc;
    // Holds no data object; the component type, three dimensions and four bands alone are what the
    // process copies to its settings.
    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, nullptr, otb::ImageIOBase::SHORT, 3, 4);
    proc.setImgTypeSpec(wrapper);
    EXPECT_EQ(proc.getInputComponentType(), otb::ImageIOBase::SHORT);
    EXPECT_EQ(proc.getOutputComponentType(), otb::ImageIOBase::SHORT);
    EXPECT_EQ(proc.getInputNumDimensions(), 3u);
    EXPECT_EQ(proc.getOutputNumBands(), 4u);

    // A null wrapper is ignored, so the three dimensions taken above remain.
    proc.setInputImgTypeSpec(QSharedPointer<NMItkDataObjectWrapper>());
    EXPECT_EQ(proc.getInputNumDimensions(), 3u);
}

TEST(NMProcessSettings, RemoveInputComponentTakesTheFirstExactEntryOfTheFirstMatchingStep)
{
    NMTestShiftProcess proc;
    proc.setInputComponents({{QStringLiteral("reader")}, {QStringLiteral("Reader")}});
    QSignalSpy changed(&proc, &NMProcess::NMProcessChanged);
    QSignalSpy nmChanged(&proc, &NMProcess::nmChanged);
    // The first step holds the name only in another case, so nothing is removed there, and the
    // exact entry in the second step is left alone too. Both signals are sent although the lists
    // stay the same.
    proc.removeInputComponent(QStringLiteral("Reader"));
    EXPECT_EQ(proc.getInputComponents(),
              (QList<QStringList>{{QStringLiteral("reader")}, {QStringLiteral("Reader")}}));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(nmChanged.count(), 1);

    // Only one of the duplicates goes: the first step shrinks from a, Reader, Reader to a, Reader,
    // and the second step keeps its entry.
    proc.setInputComponents({{QStringLiteral("a"), QStringLiteral("Reader"), QStringLiteral("Reader")},
                             {QStringLiteral("Reader")}});
    proc.removeInputComponent(QStringLiteral("Reader"));
    EXPECT_EQ(proc.getInputComponents(),
              (QList<QStringList>{{QStringLiteral("a"), QStringLiteral("Reader")}, {QStringLiteral("Reader")}}));
}

TEST(NMProcessSettings, TheBaseIgnoresTheParentAndAnAggregateTakesTheProcess)
{
    // the test process hands its parent to the base and sets none itself
    NMTestAggregate owner(QStringLiteral("Owner"));
    // Allocated on the heap because the aggregate that takes it below becomes its QObject parent
    // and deletes it with its other children.
    auto* proc = new NMTestShiftProcess(&owner);
    EXPECT_EQ(proc->parent(), nullptr);
    EXPECT_TRUE(owner.children().isEmpty());
    NMTestAggregate host(QStringLiteral("Host"));
    host.setProcess(proc);
    EXPECT_EQ(proc->parent(), &host);
}

// A shown name is translated to the property behind it. Any other text comes back unchanged,
// including one that differs only in case, so a caller may pass a real property name such as
// "Shift" as well.
TEST(NMProcessSettings, MapDisplayToPropertyNameNeedsAnExactShownName)
{
    NMTestShiftProcess proc;
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("InputPixelType")), QStringLiteral("NMInputComponentType"));
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("NumOutputBands")), QStringLiteral("OutputNumBands"));
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("numinputbands")), QStringLiteral("numinputbands"));
    EXPECT_EQ(proc.mapDisplayToPropertyName(QStringLiteral("Shift")), QStringLiteral("Shift"));
}

// The filter's events during a run, as the aggregate and the program see them.
class NMProcessEvents : public NMProcessFixture
{
protected:
    void SetUp() override
    {
        // Must come first, as it creates the process and the aggregate used in the lines below.
        NMProcessFixture::SetUp();
        addSource(QStringLiteral("Reader"), makeImage(1.0f));
        proc->setInputComponents({{QStringLiteral("Reader")}});
        // For tests that link without calling run(), such as the abort tests.
        proc->mShift = QStringList{QStringLiteral("2")};
    }

    // A new shift each time, so that the filter runs again rather than answering from its output.
    void run()
    {
        // The counter is raised before it is used, so the first run shifts by 2 and the second by
        // 3; on the source image of 1.0 that gives 3.0 and then 4.0.
        proc->mShift = QStringList{QString::number(++mRuns + 1)};
        proc->linkInPipeline(0, repo());
        proc->update();
    }

    // GoogleTest builds a new fixture object for each test, so the count starts at 0 every time.
    int mRuns = 0;

    // Reads the pixels of the buffered region in iteration order, 16 values for the 4 x 4 image.
    // The wrapper must hold an NMTestImage, since the cast result is used directly.
    static std::vector<float> pixels(QSharedPointer<NMItkDataObjectWrapper> out)
    {
        std::vector<float> values;
        auto* img = dynamic_cast<NMTestImage*>(out->getDataObject());
        for (itk::ImageRegionConstIterator<NMTestImage> it(img, img->GetBufferedRegion()); !it.IsAtEnd(); ++it)
        {
            values.push_back(it.Get());
        }
        return values;
    }
};

TEST_F(NMProcessEvents, StartProgressAndEndBecomeSignalsAndTheAuxTableIsKept)
{
    QSignalSpy startSpy(proc, &NMProcess::signalExecutionStarted);
    QSignalSpy stopSpy(proc, &NMProcess::signalExecutionStopped);
    QSignalSpy progressSpy(proc, &NMProcess::signalProgress);
    run();

    // Source value 1.0 plus shift 2 in each of the 16 pixels.
    EXPECT_EQ(pixels(proc->getOutput(0u)), std::vector<float>(16, 3.0f));
    ASSERT_EQ(startSpy.count(), 1);
    // Signals carry the object name of the aggregate that holds the process.
    EXPECT_EQ(startSpy.at(0).at(0).toString(), QStringLiteral("AggrComp"));
    ASSERT_EQ(stopSpy.count(), 1);
    EXPECT_EQ(stopSpy.at(0).at(0).toString(), QStringLiteral("AggrComp"));
    // Only a lower bound, because how often a filter reports progress depends on how it splits its
    // work.
    ASSERT_GE(progressSpy.count(), 3);
    QList<float> progress;
    for (const QList<QVariant>& args : progressSpy)
    {
        progress << args.at(0).toFloat();
    }
    // The display reaches 100 and is then set back, so the last value sent is 0 and not 100.
    EXPECT_TRUE(progress.contains(100.0f));
    EXPECT_EQ(progress.last(), 0.0f);
    EXPECT_GT(proc->getModifiedTime(), QDateTime::fromMSecsSinceEpoch(0));
    // A finished run leaves the process unlinked, which is why run() links again before each
    // update.
    EXPECT_FALSE(proc->isLinked());

    // the filter's table output is taken and cut from the pipeline, so it outlives the next run
    const otb::AttributeTable::Pointer aux = proc->auxTable();
    ASSERT_TRUE(aux.IsNotNull());
    // No source means that the table is cut from the filter, so a later update of the filter
    // cannot refill it.
    EXPECT_EQ(aux->GetSource().GetPointer(), nullptr);
    EXPECT_EQ(proc->getOutput(1u)->getOTBTab().GetPointer(), aux.GetPointer());
    run();
    EXPECT_NE(proc->auxTable(), nullptr);
    // The smart pointer still holds the first table, so the second cannot have been given the same
    // address and a different pointer proves a new table.
    EXPECT_NE(proc->auxTable(), aux.GetPointer());
}

TEST_F(NMProcessEvents, EndWithoutAuxOutputLeavesTheAuxTable)
{
    // With index -1 no output is taken as the table, so the pointer is still null after a complete
    // run.
    proc->setAuxDataIdx(-1);
    run();
    EXPECT_EQ(proc->auxTable(), nullptr);
}

TEST_F(NMProcessEvents, OneObserverPerFilterHoweverOftenItIsLinked)
{
    QSignalSpy startSpy(proc, &NMProcess::signalExecutionStarted);
    QSignalSpy stopSpy(proc, &NMProcess::signalExecutionStopped);
    run();
    // Differs from the shifts 2 and 3 that run() uses, so this update really executes the filter.
    proc->mShift = QStringList{QStringLiteral("10")};
    proc->linkInPipeline(0, repo());
    proc->linkInPipeline(0, repo());
    proc->update();
    run();
    EXPECT_EQ(proc->instantiateCount, 1);
    // Three executions, four links, one filter. If each link added an observer, the runs would
    // report 1, 3 and 4 starts, 8 in all.
    EXPECT_EQ(startSpy.count(), 3);
    EXPECT_EQ(stopSpy.count(), 3);
}

TEST_F(NMProcessEvents, AbortStopsTheRunAndIsClearedAfterwards)
{
    QSignalSpy stopSpy(proc, &NMProcess::signalExecutionStopped);
    QSignalSpy progressSpy(proc, &NMProcess::signalProgress);
    proc->linkInPipeline(0, repo());
    // Requested after linking, because the filter must exist, and before the update, so the abort
    // does not depend on timing.
    proc->abortExecution();
    EXPECT_THROW(proc->update(), itk::ProcessAborted);

    ASSERT_EQ(stopSpy.count(), 1);
    EXPECT_EQ(stopSpy.at(0).at(0).toString(), QStringLiteral("AggrComp"));
    EXPECT_EQ(progressSpy.last().at(0).toFloat(), 0.0f);
    EXPECT_EQ(logLines(QStringLiteral("AggrComp: Process aborted!")).size(), 1);
    // A flag left set would outlast the aborted run; the complete run below relies on it being
    // cleared.
    EXPECT_FALSE(proc->getInternalProc()->GetAbortGenerateData());

    run();
    EXPECT_EQ(pixels(proc->getOutput(0u)), std::vector<float>(16, 3.0f));
    // Still the one line from the aborted run, so the second run was not reported as aborted.
    EXPECT_EQ(logLines(QStringLiteral("Process aborted!")).size(), 1);
}

TEST_F(NMProcessEvents, ControllerAbortReachesTheRunningProcess)
{
    bool aborted = false;
    // Runs inside executeModel, so the abort is requested while the controller is executing the
    // model, as it would be from a user's click.
    aggr->onUpdate = [&]() {
        proc->linkInPipeline(0, repo());
        // Tells the controller which component is running before it is asked to abort.
        ctrl.reportExecutionStarted(QStringLiteral("AggrComp"));
        ctrl.abortModel();
        try
        {
            proc->update();
        }
        catch (const itk::ProcessAborted&)
        {
            // Recorded here and checked after executeModel returns, so the test can tell an
            // aborted update from one that ran to its end.
            aborted = true;
        }
    };
    ctrl.executeModel(QStringLiteral("AggrComp"));
    EXPECT_TRUE(aborted);
    EXPECT_EQ(logLines(QStringLiteral("AggrComp: Process aborted!")).size(), 1);
}

TEST_F(NMProcessEvents, LogEventsBecomeLogLinesAndAnErrorStopsTheDisplay)
{
    // Log lines start with the user ID, while the signals go on carrying the object name
    // "AggrComp"; different values keep the two apart.
    aggr->setUserID(QStringLiteral("Input"));
    run();
    // Created after the run, so its own stop signal and progress values are not counted.
    QSignalSpy stopSpy(proc, &NMProcess::signalExecutionStopped);
    QSignalSpy progressSpy(proc, &NMProcess::signalProgress);
    itk::ProcessObject* filter = proc->getInternalProc();

    const itk::NMLogEvent warn("careful", itk::NMLogEvent::NM_LOG_WARN);
    filter->InvokeEvent(warn);
    const QStringList warnLines = logLines(QStringLiteral("Input: careful"));
    ASSERT_EQ(warnLines.size(), 1);
    // The line uses the time stored in the event, not the time of logging, followed by the level.
    EXPECT_TRUE(warnLines.first().startsWith(QString::fromStdString(warn.getLogTime()) + QStringLiteral(" WARN")))
        << warnLines.first().toStdString();
    EXPECT_EQ(stopSpy.count(), 0);

    // Set by hand to show that an error event also clears a pending abort, besides sending the
    // stop signal and progress 0.
    filter->AbortGenerateDataOn();
    filter->InvokeEvent(itk::NMLogEvent("broken", itk::NMLogEvent::NM_LOG_ERROR));
    EXPECT_EQ(logLines(QStringLiteral("Input: broken")).size(), 1);
    ASSERT_EQ(stopSpy.count(), 1);
    EXPECT_EQ(stopSpy.at(0).at(0).toString(), QStringLiteral("AggrComp"));
    EXPECT_EQ(progressSpy.last().at(0).toFloat(), 0.0f);
    EXPECT_FALSE(filter->GetAbortGenerateData());
}

TEST_F(NMProcessEvents, AnErrorLoggedWhileTheRunIsStoppedDoesNotStopItAgain)
{
    aggr->setUserID(QStringLiteral("Input"));
    run();
    QSignalSpy stopSpy(proc, &NMProcess::signalExecutionStopped);
    // SetErrorsOnReset belongs to the concrete test filter, so the base pointer is not enough.
    auto* filter = dynamic_cast<itk::NMTestShiftImageFilter<NMTestImage>*>(proc->getInternalProc());
    ASSERT_NE(filter, nullptr);
    // were each error to stop the run again, every one of them would be logged
    filter->SetErrorsOnReset(20);
    // Each error sent here must give one stop and one "cleanup failed" line, although the filter
    // could raise 20. The second round shows that whatever holds back nested stops is lifted once
    // a stop is over.
    for (int stops = 1; stops <= 2; ++stops)
    {
        filter->InvokeEvent(itk::NMLogEvent("broken", itk::NMLogEvent::NM_LOG_ERROR));
        EXPECT_EQ(stopSpy.count(), stops);
        EXPECT_EQ(logLines(QStringLiteral("Input: broken")).size(), stops);
        EXPECT_EQ(logLines(QStringLiteral("Input: cleanup failed")).size(), stops);
    }
}

// Whatever left the process without a filter, its update says so in one text and throws nothing.
TEST_F(NMProcessEvents, UpdateWithoutFilterLogsThatTheProcessObjectIsNotInitialised)
{
    const QString text = QStringLiteral("AggrComp: Update failed! Either the process object is not initialised or "
                                        "itk::ProcessObject is NULL and ::update() is not re-implemented!");
    // NM_STRING has no pixel code, so the link below creates no filter.
    proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_STRING);
    proc->linkInPipeline(0, repo());
    EXPECT_FALSE(proc->isInitialised());
    EXPECT_NO_THROW(proc->update());
    EXPECT_EQ(logLines(text).size(), 1);
    EXPECT_FALSE(proc->isLinked());

    proc->setInputNMComponentType(NMItkDataObjectWrapper::NM_FLOAT);
    // A second way to end up without a filter: the pixel type is valid again, but none is made for
    // four output dimensions.
    proc->setOutputNumDimensions(4);
    EXPECT_NO_THROW(proc->linkInPipeline(0, repo()));
    EXPECT_EQ(proc->getInternalProc(), nullptr);
    EXPECT_NO_THROW(proc->update());
    // Counts both rounds: one line for the pixel type, one for the dimensions.
    EXPECT_EQ(logLines(text).size(), 2);
    EXPECT_TRUE(logLines(QStringLiteral("dimensions")).isEmpty());
}

TEST_F(NMProcessEvents, TablesHandedOutReportThroughTheProcessOnceAndOutliveIt)
{
    run();
    QSharedPointer<NMItkDataObjectWrapper> first = aggr->getOutput(1u);
    QSharedPointer<NMItkDataObjectWrapper> second = aggr->getOutput(1u);
    otb::AttributeTable::Pointer table = first->getOTBTab();
    ASSERT_TRUE(table.IsNotNull());
    // Both wrappers share one table, so an observer added at each request would log the event
    // below twice.
    ASSERT_EQ(second->getOTBTab().GetPointer(), table.GetPointer());

    table->InvokeEvent(itk::NMLogEvent("row missing", itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_EQ(logLines(QStringLiteral("AggrComp: row missing")).size(), 1);

    // a table kept by a later component must not call into a deleted process
    aggr->setProcess(nullptr);
    // Deleted by hand only after the aggregate has let go of it. The smart pointer keeps the table
    // alive, so the next event is raised with the process gone.
    delete proc;
    proc = nullptr;
    table->InvokeEvent(itk::NMLogEvent("after", itk::NMLogEvent::NM_LOG_WARN));
    EXPECT_TRUE(logLines(QStringLiteral("after")).isEmpty());
}

// Provenance events raised by the filter, with the activity of the host's step and the time.
struct ProvCase
{
    const char* name;
    itk::NMLogEvent::LogProvNType type;
    const char* expected; // %1: the time
};

// Raises events directly on a linked filter, without running it, and compares the whole statement
// text.
class NMProcessProvenance : public NMProcessFixture, public ::testing::WithParamInterface<ProvCase>
{
};

TEST_P(NMProcessProvenance, BuildsTheStatement)
{
    auto* root = new NMTestAggregate(QStringLiteral("root"));
    ctrl.addComponent(root);
    root->addModelComponent(aggr);
    // The step in the activity name comes from the aggregate around the host: step 3 here gives
    // AggrComp_Update-3.
    root->setIterationStep(3);
    // Cut down to the year, so the time in the statement equals the one computed below even if the
    // clock moves on in between.
    ctrl.updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy"));
    addSource(QStringLiteral("Reader"), makeImage(1.0f));
    proc->setInputComponents({{QStringLiteral("Reader")}});
    // Creates the filter that the event is raised on.
    proc->linkInPipeline(0, repo());
    // Drops statements sent during the set-up, so exactly one is expected.
    provSpy.clear();

    const ProvCase& c = GetParam();
    proc->getInternalProc()->InvokeEvent(itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, c.type, {"img:a.tif"},
                                                         {"nm:FileName=\"a.tif\""}));
    ASSERT_EQ(provStatements().size(), 1);
    // Expected texts without %1 pass through arg() unchanged, so all cases can share this line.
    EXPECT_EQ(provStatements().first(),
              QString::fromLatin1(c.expected).arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy"))));
}

// Generation names the entity first and the activity second, usage the other way round; both carry
// the time. Derivation has two dashes in place of further arguments. Entity and membership name no
// activity and no time, only the given arguments and attributes.
INSTANTIATE_TEST_SUITE_P(
    Types, NMProcessProvenance,
    ::testing::Values(
        ProvCase{"Entity", itk::NMLogEvent::NM_PROV_ENTITY, "entity(img:a.tif,[nm:FileName=\"a.tif\"])\n"},
        ProvCase{"Generation", itk::NMLogEvent::NM_PROV_GENERATION,
                 "wasGeneratedBy(img:a.tif,nm:AggrComp_Update-3,%1,[nm:FileName=\"a.tif\"])\n"},
        ProvCase{"Usage", itk::NMLogEvent::NM_PROV_USAGE,
                 "used(nm:AggrComp_Update-3,img:a.tif,%1,[nm:FileName=\"a.tif\"])\n"},
        ProvCase{"Derivation", itk::NMLogEvent::NM_PROV_DERIVATION,
                 "wasDerivedFrom(img:a.tif,nm:AggrComp_Update-3,-,-,[nm:FileName=\"a.tif\"])\n"},
        ProvCase{"Other", itk::NMLogEvent::NM_PROV_MEMBERSHIP, "hadMember(img:a.tif,[nm:FileName=\"a.tif\"])\n"}),
    [](const ::testing::TestParamInfo<ProvCase>& info) { return std::string(info.param.name); });
} // namespace
