// The run of an aggregate: its execution sequence per time level and step, the linking and
// updating of the pipes, the provenance statements and the failure report.
#include "NMIterableComponent.h"

#include <algorithm>

#include <QDateTime>
#include <QTime>

#include <muParserError.h>

#include "itkMacro.h"

#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "nmlog.h"

const std::string NMIterableComponent::ctx = "NMIterableComponent";

namespace
{
QString updateId(const QString& name, unsigned int step)
{
    return QStringLiteral("nm:%1_Update-%2").arg(name).arg(step);
}

/*! The input list a component uses at \a step: the step's list, or the last one for later
 *  steps; a process component maps the position through its parameter policy. */
int inputListPosition(NMModelComponent* comp, int step, int numLists)
{
    // Needs numLists of at least 1, which the caller ensures by skipping components without
    // inputs. With 3 lists, step 4 gives position 2 and step -1 gives 0.
    const int pos = std::min(std::max(step, 0), numLists - 1);
    auto* aggr = qobject_cast<NMIterableComponent*>(comp);
    if (aggr != nullptr && aggr->getProcess() != nullptr)
    {
        return aggr->getProcess()->mapHostIndexToPolicyIndex(static_cast<unsigned short>(pos),
                                                             static_cast<unsigned short>(numLists));
    }
    return pos;
}

/*! The report of a failure below an aggregate; an inner aggregate's report arrives with its
 *  execution stack filled in and is passed on unchanged. */
NMMfwException updateFailure(NMMfwException::ExceptionType type, const std::string& description,
                             const std::string& source, const std::string& execStack, const std::string& stackLine)
{
    NMMfwException e(NMMfwException::Unspecified);
    e.setType(type);
    e.setDescription(description);
    // An empty stack means the failure was raised at this level, so the line of this level becomes
    // the stack; otherwise the innermost place is kept.
    e.setExecStackInfo(execStack.empty() ? stackLine : execStack);
    e.setSource(source);
    return e;
}
} // namespace

// Finds the names at which pipes end on one time level. Starting from all names there but the
// aggregate's own, it drops those that are neither buffers, inner aggregates nor sinks by name,
// then those that one of the remaining kinds reads at this step. A level missing from the map
// gives an empty list.
QStringList NMIterableComponent::findExecutableComponents(unsigned int timeLevel, int step)
{
    const QMap<QString, NMModelComponent*> levelComps = mMapTimeLevelComp.value(timeLevel);
    QStringList candidates = levelComps.keys();
    candidates.removeOne(objectName());
    QStringList dataBuffers;

    for (auto it = levelComps.cbegin(); it != levelComps.cend(); ++it)
    {
        const QString& name = it.key();
        NMModelComponent* comp = it.value();
        if (comp == this)
        {
            continue;
        }
        if (!name.startsWith(QLatin1String("DataBuffer")) && !name.startsWith(QLatin1String("AggrComp"))
            && !NMProcessFactory::instance().isSink(name))
        {
            // A component dropped here is not asked for its inputs, so being read only by such a
            // component does not stop a buffer from ending a pipe.
            candidates.removeOne(name);
            continue;
        }
        if (comp->inherits("NMDataComponent"))
        {
            dataBuffers << name;
        }

        const QList<QStringList> inputs = comp->getInputs();
        if (inputs.isEmpty())
        {
            continue;
        }
        // the input specification is compared whole, so one with an output index removes no name
        for (const QString& spec : inputs.at(inputListPosition(comp, step, inputs.size())))
        {
            candidates.removeOne(spec);
        }
    }
    // Buffers that read each other would all be struck out: if DataBuffer1 reads DataBuffer2 and
    // the reverse, no candidate is left and both are returned, so that they are still filled.
    return candidates.isEmpty() ? dataBuffers : candidates;
}

// Appends one pipe for each end component, with the end as its last name. Nothing is cleared
// first, so the caller passes an empty list to get the sequence of a single level.
void NMIterableComponent::createExecSequence(QList<QStringList>& execList, unsigned int timeLevel, int step)
{
    if (mController == nullptr)
    {
        return;
    }
    const QStringList ends = findExecutableComponents(timeLevel, step);
    for (const QString& end : ends)
    {
        NMModelComponent* comp = mController->getComponent(end);
        if (comp == nullptr)
        {
            continue;
        }
        QStringList pipe(end);
        // The walk may append branch pipes to execList while it fills this pipe. The pipe itself
        // is added only afterwards, so the branches it depends on stand before it and run first.
        comp->getUpstreamPipe(execList, pipe, step);
        execList << pipe;
    }
}

// Returns the index of the first pipe that holds the name at any place, or -1.
int NMIterableComponent::isInExecList(const QList<QStringList>& execList, const QString& compName)
{
    for (int i = 0; i < execList.size(); ++i)
    {
        if (execList.at(i).contains(compName))
        {
            return i;
        }
    }
    return -1;
}

// Unlike isInExecList, this counts only a name that ends a pipe and belongs to an aggregate
// holding a process; otherwise the result is -1.
int NMIterableComponent::isCompExecComp(const QList<QStringList>& execList, const QString& compName) const
{
    auto* aggr = mController != nullptr ? qobject_cast<NMIterableComponent*>(mController->getComponent(compName))
                                        : nullptr;
    if (aggr == nullptr || aggr->getProcess() == nullptr)
    {
        return -1;
    }
    for (int i = 0; i < execList.size(); ++i)
    {
        if (!execList.at(i).isEmpty() && execList.at(i).last() == compName)
        {
            return i;
        }
    }
    return -1;
}

// Returns the pipe index and a member index that keeps counting across pipes. With the pipes [A,
// B] and [C], looking for C gives {1, 2}, not {1, 0}; an absent name gives {-1, -1}.
std::vector<int> NMIterableComponent::findSourceComp(const QList<QStringList>& execList, const QString& compName)
{
    int member = 0;
    for (int i = 0; i < execList.size(); ++i)
    {
        for (const QString& name : execList.at(i))
        {
            if (name == compName)
            {
                return {i, member};
            }
            ++member;
        }
    }
    return {-1, -1};
}

// Finds the first component that reads compName at this step, with the member index counted across
// pipes as in findSourceComp. The step is not clamped here: a negative step, or one past the last
// input list, matches nothing. The input must equal the name exactly, so a specification with an
// output index does not match.
std::vector<int> NMIterableComponent::findTargetComp(const QList<QStringList>& execList, const QString& compName,
                                                     int step) const
{
    int member = 0;
    for (int i = 0; i < execList.size(); ++i)
    {
        for (const QString& name : execList.at(i))
        {
            NMModelComponent* comp = mController != nullptr ? mController->getComponent(name) : nullptr;
            if (comp != nullptr && step >= 0)
            {
                const QList<QStringList> inputs = comp->getInputs();
                if (step < inputs.size() && inputs.at(step).contains(compName))
                {
                    return {i, member};
                }
            }
            ++member;
        }
    }
    return {-1, -1};
}

void NMIterableComponent::linkComponents(unsigned int step, const Repository& repo)
{
    // The user ID is resolved for aggregates without a process too; for them this is all that
    // linking does.
    processUserID();
    if (mProcess != nullptr)
    {
        mProcess->linkInPipeline(step, repo);
    }
}

// Records this component and, if it sits on startLevel itself, its direct members on that level or
// above. Members of inner aggregates are not entered, since the walk follows just this aggregate's
// own chain; an inner aggregate builds its own map when it is updated.
void NMIterableComponent::mapTimeLevels(unsigned int startLevel,
                                        QMap<unsigned int, QMap<QString, NMModelComponent*>>& timeLevelMap)
{
    const auto ownLevel = static_cast<unsigned int>(mTimeLevel);
    if (ownLevel < startLevel)
    {
        return;
    }
    timeLevelMap[ownLevel].insert(objectName(), this);
    if (ownLevel != startLevel)
    {
        return;
    }
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        const auto level = static_cast<unsigned int>(comp->getTimeLevel());
        if (level >= startLevel)
        {
            timeLevelMap[level].insert(comp->objectName(), comp);
        }
    }
}

// Runs the aggregate once: it maps the time levels afresh, hands the lowest and highest level to
// iterativeComponentUpdate and brackets the run with the started and stopped signals. The updating
// flag keeps a nested call from starting a second run.
void NMIterableComponent::update(const Repository& repo)
{
    if (mIsUpdating)
    {
        // a refused second run is a warning, as with data buffers, so the first run goes on
        if (mLogger != nullptr)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_WARN,
                     objectName() + QStringLiteral(": ") + objectName()
                         + QStringLiteral(" is already updating itself!"));
        }
        return;
    }

    mIsUpdating = true;
    emit signalExecutionStarted();
    if (mController == nullptr || mController->isModelAbortionRequested())
    {
        emit signalExecutionStopped();
        return;
    }

    mMapTimeLevelComp.clear();
    mapTimeLevels(static_cast<unsigned int>(mTimeLevel), mMapTimeLevelComp);
    // The map can't be empty here: mapTimeLevels was given the component's own level and has
    // entered the component itself, so firstKey and lastKey are valid and minLevel equals the own
    // level.
    const unsigned int minLevel = mMapTimeLevelComp.firstKey();
    const unsigned int maxLevel = mMapTimeLevelComp.lastKey();
    // A size of 1 means that the aggregate stands alone on its level, with no member to run there.
    // minLevel keeps its value, so the level may still be visited, but findExecutableComponents
    // then finds nothing on it.
    if (mMapTimeLevelComp.value(minLevel).size() < 2)
    {
        mMapTimeLevelComp.remove(minLevel);
    }

    iterativeComponentUpdate(repo, minLevel, maxLevel);

    // An exception skips these two lines; componentUpdateLogic therefore emits the signal and
    // clears the flag itself before it throws.
    emit signalExecutionStopped();
    mIsUpdating = false;
}

// Creates the process objects needed on one time level. A component holding a process on that
// level does so for itself; otherwise the chain is searched for member aggregates on the level
// that have no members of their own, and each is asked to do the same. Inner aggregates with
// members are left to their own run.
void NMIterableComponent::initialiseComponents(unsigned int timeLevel)
{
    if (mProcess != nullptr && static_cast<unsigned int>(mTimeLevel) == timeLevel)
    {
        auto* seq = qobject_cast<NMSequentialIterComponent*>(this);
        // A sequential component whose expression yields zero iterations for step 1 won't run, so
        // no process object is created for it.
        if (seq != nullptr && seq->evalNumIterationsExpression(1) == 0)
        {
            return;
        }
        mProcess->instantiateObject();
        mProcess->setLogger(mLogger);
        return;
    }

    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        if (aggr != nullptr && static_cast<unsigned int>(aggr->getTimeLevel()) == timeLevel
            && aggr->countComponents() == 0)
        {
            aggr->initialiseComponents(timeLevel);
        }
    }
}

// Puts the run state back to the configured iteration step. A process component passes the call to
// its process and stops there; an aggregate passes it on to each member, and so down through
// nested aggregates.
void NMIterableComponent::reset()
{
    mIsUpdating = false;
    mIterationStepRun = mIterationStep;
    if (mProcess != nullptr)
    {
        mProcess->reset();
        return;
    }
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        comp->reset();
    }
}

// Does the work of one iteration step. A component with a process links and updates that process;
// an aggregate runs its pipes from the highest time level down to the lowest. Every failure caught
// ends in one place that logs it and throws it on as an NMMfwException. The step counts from 0,
// while reports show it from 1.
void NMIterableComponent::componentUpdateLogic(const Repository& repo, unsigned int minLevel, unsigned int maxLevel,
                                               unsigned int step)
{
    if (mController == nullptr || mController->isModelAbortionRequested())
    {
        return;
    }

    NMLogger* provLog = mController->getLogger();
    const QString timeFormat = mController->getSetting(QStringLiteral("TimeFormat")).toString();
    const QString agent = QStringLiteral("nm:") + objectName();
    auto logProv = [provLog](NMLogger::NMProvConcept concept, const QStringList& args, QStringList attrs = {})
    {
        // Provenance is optional: without a controller logger the statements are dropped and the
        // run goes on.
        if (provLog != nullptr)
        {
            provLog->logProvN(concept, args, attrs);
        }
    };

    // where a failure happened: a process aggregate itself; otherwise the host of the member
    // linked last that has one
    // specified: an aggregate without a process has no place name before such a member is linked
    QString placeName = mProcess != nullptr ? objectName() : QString();
    unsigned int hostStep = getIterationStep();
    QString compName = QStringLiteral("NULL-Comp");
    auto stackLine = [&]()
    {
        // Built only when a handler calls it; the captures by reference make it show the place
        // reached last. With step 2 the text ends in "step #3". The four values are filled in by
        // one arg() call, so a percent sign in a name is not taken for a placeholder.
        return QStringLiteral("%1 step #%2: %3 step #%4")
            .arg(placeName, QString::number(hostStep), compName, QString::number(step + 1))
            .toStdString();
    };

    // Declared outside the try block so that the handlers only fill it in, and the logging and the
    // throw below are shared by all of them.
    NMMfwException failure(NMMfwException::Unspecified);
    try
    {
        if (mProcess != nullptr)
        {
            compName = mProcess->objectName();
            // A process component is reported under its host's iteration step, or 1 without a
            // host. The activity name is built from the same step, so it equals the one a host
            // writes for its member: component Slope in host step 3 gives "nm:Slope_Update-3" in
            // both places.
            hostStep = mHostComponent != nullptr ? mHostComponent->getIterationStep() : 1;
            if (!mProcess->isInitialised())
            {
                mProcess->instantiateObject();
            }
            mProcess->setLogger(mLogger);

            const QString activity = updateId(objectName(), hostStep);
            const QString hostActivity =
                mHostComponent != nullptr ? updateId(mHostComponent->objectName(), hostStep) : QStringLiteral("-");
            // Taken before linking, so the recorded duration includes it. The start statement
            // itself is written after linking: a failed link leaves no start, and a failed update
            // leaves a start without an end.
            const QString startTime = QDateTime::currentDateTime().toString(timeFormat);
            mProcess->linkInPipeline(step, repo);
            logProv(NMLogger::NM_PROV_START, {activity, QStringLiteral("-"), hostActivity, startTime});
            mProcess->update();
            logProv(NMLogger::NM_PROV_END, {activity, QStringLiteral("-"), hostActivity,
                                            QDateTime::currentDateTime().toString(timeFormat)});
            return;
        }

        const unsigned int ownStep = getIterationStep();
        const QString activity = updateId(objectName(), ownStep);
        logProv(NMLogger::NM_PROV_ACTIVITY, {activity, QStringLiteral("-"), QStringLiteral("-")});
        logProv(NMLogger::NM_PROV_ASSOCIATION, {activity, agent, QStringLiteral("-")});

        bool executedAny = false;
        // Counts down without an unsigned wrap even when minLevel is 0: with maxLevel 2 the body
        // sees 2, 1 and 0, because the comparison uses the value before the decrement.
        for (unsigned int level = maxLevel + 1; level-- > minLevel;)
        {
            if (mController->isModelAbortionRequested())
            {
                return;
            }
            // Comes before the execution sequence and the linking, which work with the process
            // objects of this level.
            initialiseComponents(level);
            QList<QStringList> execList;
            createExecSequence(execList, level, static_cast<int>(step));
            executedAny = executedAny || !execList.isEmpty();

            for (const QStringList& pipe : qAsConst(execList))
            {
                // After the linking loop this points to the last name of the pipe, the component
                // to update. No pipe is empty, as each is started with its end component.
                NMModelComponent* comp = nullptr;
                for (const QString& name : pipe)
                {
                    comp = mController->getComponent(name);
                    if (comp == nullptr)
                    {
                        compName = QStringLiteral("NULL-Comp");
                        NMMfwException e(NMMfwException::NMModelController_UnregisteredModelComponent);
                        e.setSource(name.toStdString());
                        e.setDescription((QStringLiteral("'") + name + QStringLiteral("'")).toStdString());
                        throw e;
                    }
                    compName = comp->objectName();
                    comp->linkComponents(step, repo);
                    // A member without a host leaves the place of the previous member standing, so
                    // a later failure still names an aggregate.
                    if (NMIterableComponent* host = comp->getHostComponent())
                    {
                        placeName = host->objectName();
                        hostStep = host->getIterationStep();
                    }

                    const QString memberAgent = QStringLiteral("nm:") + name;
                    const QString memberActivity = updateId(name, ownStep);
                    auto* aggr = qobject_cast<NMIterableComponent*>(comp);
                    logProv(NMLogger::NM_PROV_AGENT, {memberAgent}, mController->getProvNAttributes(comp));
                    logProv(NMLogger::NM_PROV_DELEGATION, {memberAgent, agent, QStringLiteral("-")});
                    logProv(NMLogger::NM_PROV_ACTIVITY, {memberActivity, QStringLiteral("-"), QStringLiteral("-")},
                            aggr != nullptr && aggr->getProcess() != nullptr ? aggr->getProcess()->getRunTimeParaProvN()
                                                                             : QStringList());
                    logProv(NMLogger::NM_PROV_ASSOCIATION, {memberActivity, memberAgent, QStringLiteral("-")});
                }

                // Linking can take a while, so the abort request is checked once more before the
                // costly update.
                if (mController->isModelAbortionRequested())
                {
                    return;
                }
                // Only the end of the pipe is updated; the members before it were linked to it and
                // are run by its demand for data.
                comp->update(repo);

                // Resets just the processes, not the components, whose reset() would also put the
                // iteration step back. A failed update skips this loop.
                for (const QString& name : pipe)
                {
                    auto* aggr = qobject_cast<NMIterableComponent*>(mController->getComponent(name));
                    if (aggr != nullptr && aggr->getProcess() != nullptr)
                    {
                        aggr->getProcess()->reset();
                    }
                }
            }
        }
        // an inner aggregate's members may be pulled by pipes outside it; the top one runs
        // nothing only when no component can end a pipe
        if (!executedAny && mHostComponent == nullptr && countComponents() > 0)
        {
            NMMfwException e(NMMfwException::NMModelComponent_InvalidParameter);
            e.setSource(objectName().toStdString());
            e.setDescription(QStringLiteral("Nothing to execute in '%1': a pipeline ends at a component whose name "
                                            "begins with a sink's name (%2), \"DataBuffer\" or \"AggrComp\", and "
                                            "no component's name does!")
                                 .arg(objectName(), NMProcessFactory::instance().sinks().join(QStringLiteral(", ")))
                                 .toStdString());
            throw e;
        }
        // A successful run ends here; the code after the handlers is reached only with a failure
        // filled in.
        return;
    }
    catch (const mu::ParserError& pe)
    {
        // The parser's error type does not derive from std::exception and needs a handler of its
        // own. The ITK and framework types do derive from it, so their handlers must stand before
        // the general one.
        failure = updateFailure(NMMfwException::NMProcess_ExecutionError,
                                QStringLiteral("\nMessage:    %1\nFormula:    %2\nToken:      %3\nPosition:   %4\n\n")
                                    .arg(QString::fromStdString(pe.GetMsg()), QString::fromStdString(pe.GetExpr()),
                                         QString::fromStdString(pe.GetToken()), QString::number(pe.GetPos()))
                                    .toStdString(),
                                placeName.toStdString(), std::string(), stackLine());
    }
    catch (const itk::ExceptionObject& ie)
    {
        failure = updateFailure(NMMfwException::Unspecified, ie.GetDescription(), placeName.toStdString(),
                                std::string(), stackLine());
    }
    catch (const NMMfwException& me)
    {
        // A source and stack set further down win over the local ones. When a failure climbs
        // through several aggregates, the report still names the place where it began.
        failure = updateFailure(me.getType(), me.getDescription(),
                                me.getSource().empty() ? placeName.toStdString() : me.getSource(),
                                me.getExecStackInfo(), stackLine());
    }
    catch (const std::exception& se)
    {
        failure = updateFailure(NMMfwException::Unspecified, se.what(), std::string(), std::string(), stackLine());
    }

    // specified: every aggregate the failure passes writes its diagnostic line
    NMErr(ctx, << failure.what());
    emit signalExecutionStopped();
    mIsUpdating = false;
    // A host aggregate that is running this component catches this as an NMMfwException in its own
    // componentUpdateLogic, finds the stack filled in and passes it on.
    throw failure;
}
