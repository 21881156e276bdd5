/*
 * Keeps an aggregate's content, which is either one process or a linked chain of members, and
 * routes calls to whichever is present. The chain has no container: it starts at
 * mProcessChainStart and runs through the members' downstream links, so adding, inserting and
 * removing must keep both link directions and the start pointer consistent. Inputs and outputs go
 * through the process when there is one. Lookups by user identifier search the upstream inputs of
 * a process first and then move outward through the hosts, while lookups by object name stay below
 * the aggregate.
 */
#include "NMIterableComponent.h"

#include "NMModelController.h"
#include "NMProcess.h"
#include "otbAttributeTable.h"

NMIterableComponent::NMIterableComponent(QObject* parent) : NMModelComponent(parent)
{
    NMIterableComponent::initAttributes();
}

NMIterableComponent::~NMIterableComponent() = default;

void NMIterableComponent::initAttributes()
{
    NMModelComponent::initAttributes();
    mIterationStep = 1;
    mIterationStepRun = 1;
    mProcess = nullptr;
    mProcessChainStart = nullptr;
    mProcessChainPointer = nullptr;
}

// The call is virtual, so a member that is itself an aggregate passes the same difference on to
// its own chain, and the whole sub-tree shifts by an equal amount.
void NMIterableComponent::changeTimeLevel(int diff)
{
    NMModelComponent::changeTimeLevel(diff);
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        comp->changeTimeLevel(diff);
    }
}

void NMIterableComponent::setModelController(NMModelController* controller)
{
    NMModelComponent::setModelController(controller);
    if (mProcess != nullptr)
    {
        mProcess->setModelController(controller);
    }
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        comp->setModelController(controller);
    }
}

void NMIterableComponent::setLogger(NMLogger* logger)
{
    NMModelComponent::setLogger(logger);
    if (mProcess != nullptr)
    {
        mProcess->setLogger(logger);
    }
}

// Drops the chain by clearing its pointers; the former members are neither deleted nor unlinked
// here. A null process leaves the aggregate empty, and the change is announced in either case.
void NMIterableComponent::setProcess(NMProcess* proc)
{
    mProcess = proc;
    mProcessChainStart = nullptr;
    mProcessChainPointer = nullptr;
    if (proc != nullptr)
    {
        if (mLogger != nullptr)
        {
            proc->setLogger(mLogger);
        }
        // a QObject moves between threads only without a parent
        proc->setParent(nullptr);
        // Parent and child must live in the same thread, so the move has to happen before this
        // aggregate becomes the parent. Qt lets an object be moved only from the thread it
        // currently lives in, which limits where this method may be called with a process from
        // another thread.
        proc->moveToThread(thread());
        proc->setParent(this);
        proc->setModelController(mController);
    }
    emit NMModelComponentChanged();
}

// Completes a bare name with the current step: at step 3, "alpha" is looked up as "alpha:3". A
// spec that already has two parts, such as "alpha:2", passes through unchanged, and so does an
// empty one, which splits into no parts.
QVariant NMIterableComponent::getModelParameter(const QString& spec)
{
    if (spec.split(QLatin1Char(':'), Qt::SkipEmptyParts).size() == 1)
    {
        return NMModelComponent::getModelParameter(spec + QLatin1Char(':') + QString::number(getIterationStep()));
    }
    return NMModelComponent::getModelParameter(spec);
}

// Keeps its own copy even when a process is present, although getInputs then answers from the
// process. The address test allows a caller to pass mInputs itself, to hand the stored lists to
// the process again.
void NMIterableComponent::setInputs(const QList<QStringList>& inputs)
{
    if (&inputs != &mInputs)
    {
        mInputs = inputs;
    }
    if (mProcess != nullptr)
    {
        mProcess->setInputComponents(inputs);
    }
    // specified: announced also when the lists are unchanged
    emit NMModelComponentChanged();
}

QList<QStringList> NMIterableComponent::getInputs()
{
    return mProcess != nullptr ? mProcess->getInputComponents() : mInputs;
}

// Without a process, the data goes to the first member of the chain, the entry of the pipeline. An
// aggregate with neither ignores the input.
void NMIterableComponent::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                      const QString& name)
{
    if (mProcess != nullptr)
    {
        mProcess->setNthInput(idx, input, name);
    }
    else if (mProcessChainStart != nullptr)
    {
        mProcessChainStart->setNthInput(idx, input, name);
    }
}

// Uses the process without a check, so callers must make sure that there is one. A null wrapper or
// one without a table is returned untouched.
QSharedPointer<NMItkDataObjectWrapper> NMIterableComponent::observeTable(QSharedPointer<NMItkDataObjectWrapper> output)
{
    if (!output.isNull() && output->getOTBTab().IsNotNull())
    {
        mProcess->observeLogEvents(output->getOTBTab());
    }
    return output;
}

QSharedPointer<NMItkDataObjectWrapper> NMIterableComponent::getOutput(unsigned int idx)
{
    // only a process component has outputs
    return mProcess != nullptr ? observeTable(mProcess->getOutput(idx)) : QSharedPointer<NMItkDataObjectWrapper>();
}

QSharedPointer<NMItkDataObjectWrapper> NMIterableComponent::getOutput(const QString& name)
{
    return mProcess != nullptr ? observeTable(mProcess->getOutput(name)) : QSharedPointer<NMItkDataObjectWrapper>();
}

QStringList NMIterableComponent::getOutputNames()
{
    return mProcess != nullptr ? mProcess->getOutputNames() : QStringList();
}

// Overwrites the running step as well as the first one, so a call while the model runs immediately
// changes what getIterationStep answers.
void NMIterableComponent::setIterationStep(unsigned int step)
{
    if (step == 0)
    {
        step = 1;
    }
    mIterationStep = step;
    mIterationStepRun = step;
    emit signalProgress(static_cast<float>(step));
}

unsigned int NMIterableComponent::getIterationStep() const
{
    if (mController != nullptr && mController->isModelRunning())
    {
        return mIterationStepRun;
    }
    return mIterationStep;
}

// Sets the cursor that getNextInternalComponent advances, so a walk has to begin here. There is
// one cursor per aggregate: two interleaved walks would move each other along, and changing the
// chain during a walk can end it early.
NMModelComponent* NMIterableComponent::getInternalStartComponent()
{
    if (mProcessChainStart != nullptr)
    {
        mProcessChainPointer = mProcessChainStart;
    }
    return mProcessChainStart;
}

// Returns null past the last member and stays null until a walk is started again.
NMModelComponent* NMIterableComponent::getNextInternalComponent()
{
    if (mProcessChainPointer != nullptr)
    {
        mProcessChainPointer = mProcessChainPointer->getDownstreamModelComponent();
    }
    return mProcessChainPointer;
}

NMModelComponent* NMIterableComponent::getLastInternalComponent() const
{
    NMModelComponent* last = mProcessChainStart;
    while (last != nullptr && last->getDownstreamModelComponent() != nullptr)
    {
        last = last->getDownstreamModelComponent();
    }
    return last;
}

NMModelComponentIterator NMIterableComponent::getComponentIterator()
{
    NMModelComponentIterator it;
    it.init(this);
    return it;
}

int NMIterableComponent::countComponents() const
{
    int count = 0;
    for (const NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        ++count;
    }
    return count;
}

// Appends at the end of the chain; an aggregate that holds a process takes no members. The
// component's downstream link is not touched, so it should arrive unlinked, the way
// removeModelComponent leaves it, or the chain would run on into its former neighbours.
void NMIterableComponent::addModelComponent(NMModelComponent* comp)
{
    if (comp == nullptr || mProcess != nullptr)
    {
        return;
    }

    // A member never enters below the time level of its host: with a host at level 2, a component
    // at level 0 is raised to 2, while one at level 3 keeps its level.
    if (comp->getTimeLevel() < mTimeLevel)
    {
        comp->setTimeLevel(mTimeLevel);
    }
    comp->setHostComponent(this);
    emit comp->nmChanged();

    NMModelComponent* last = getLastInternalComponent();
    if (last == nullptr)
    {
        mProcessChainStart = comp;
        return;
    }
    comp->setUpstreamModelComponent(last);
    last->setDownstreamModelComponent(comp);
    emit NMModelComponentChanged();
}

// An empty previousComp puts the component at the head of the chain; otherwise it goes directly
// behind the named member. If that name is not a direct member, the method returns before changing
// anything.
void NMIterableComponent::insertModelComponent(NMModelComponent* insertComp, const QString& previousComp)
{
    if (insertComp == nullptr || mProcess != nullptr)
    {
        return;
    }

    if (previousComp.isEmpty())
    {
        insertComp->setUpstreamModelComponent(nullptr);
        insertComp->setDownstreamModelComponent(mProcessChainStart);
        if (mProcessChainStart != nullptr)
        {
            mProcessChainStart->setUpstreamModelComponent(insertComp);
        }
        mProcessChainStart = insertComp;
    }
    else
    {
        NMModelComponent* prev = findModelComponent(previousComp);
        if (prev == nullptr)
        {
            return;
        }
        // The successor must be read before prev is relinked, or the rest of the chain would be
        // lost. Inserting X behind A in A, B gives A, X, B with both directions updated; behind
        // the last member there is no successor to update.
        NMModelComponent* next = prev->getDownstreamModelComponent();
        insertComp->setUpstreamModelComponent(prev);
        insertComp->setDownstreamModelComponent(next);
        if (next != nullptr)
        {
            next->setUpstreamModelComponent(insertComp);
        }
        prev->setDownstreamModelComponent(insertComp);
    }

    if (insertComp->getTimeLevel() < mTimeLevel)
    {
        insertComp->setTimeLevel(mTimeLevel);
    }
    insertComp->setHostComponent(this);
    emit insertComp->nmChanged();
    emit NMModelComponentChanged();
}

// Takes a direct member out of the chain without deleting it and returns it with its host and both
// links cleared, so it can be added elsewhere. An unknown name gives null and changes nothing.
NMModelComponent* NMIterableComponent::removeModelComponent(const QString& compName)
{
    NMModelComponent* comp = findModelComponent(compName);
    if (comp == nullptr)
    {
        return nullptr;
    }

    NMModelComponent* up = comp->getUpstreamModelComponent();
    NMModelComponent* down = comp->getDownstreamModelComponent();
    if (up != nullptr)
    {
        up->setDownstreamModelComponent(down);
    }
    else
    {
        mProcessChainStart = down;
    }
    if (down != nullptr)
    {
        down->setUpstreamModelComponent(up);
    }
    // The cursor may point at the removed member, so any walk in progress ends here.
    mProcessChainPointer = nullptr;

    comp->setHostComponent(nullptr);
    emit comp->nmChanged();
    comp->setUpstreamModelComponent(nullptr);
    comp->setDownstreamModelComponent(nullptr);
    emit NMModelComponentChanged();
    return comp;
}

// Deletes depth first: a nested aggregate destroys its own members before it is deleted itself. A
// process is left alone, since it is a Qt child of the aggregate and goes with it.
void NMIterableComponent::destroySubComponents(Repository& repo)
{
    if (mProcess == nullptr)
    {
        // The members are collected beforehand because the chain runs through their own links,
        // which can't be followed once a member has been deleted.
        QList<NMModelComponent*> members;
        for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
        {
            members << comp;
        }
        for (NMModelComponent* comp : members)
        {
            if (auto* aggr = qobject_cast<NMIterableComponent*>(comp))
            {
                aggr->destroySubComponents(repo);
            }
            // The name has to be read before the delete. Removing the entry keeps the repository
            // from holding a pointer to a destroyed component.
            repo.remove(comp->objectName());
            delete comp;
        }
    }
    mProcessChainStart = nullptr;
    mProcessChainPointer = nullptr;
}

// Searches direct members only, ignoring case, and does not descend into nested aggregates.
// Inserting and removing rely on this, since they may relink only this aggregate's own chain.
NMModelComponent* NMIterableComponent::findModelComponent(const QString& compName) const
{
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        if (comp->objectName().compare(compName, Qt::CaseInsensitive) == 0)
        {
            return comp;
        }
    }
    return nullptr;
}

// Unlike findModelComponent, this descends into nested aggregates and compares names with case.
// Identity is decided by object name, not by pointer.
bool NMIterableComponent::isSubComponent(NMModelComponent* comp) const
{
    if (comp == nullptr)
    {
        return false;
    }
    for (NMModelComponent* member = mProcessChainStart; member != nullptr; member = member->getDownstreamModelComponent())
    {
        if (member->objectName() == comp->objectName())
        {
            return true;
        }
        const auto* aggr = qobject_cast<const NMIterableComponent*>(member);
        if (aggr != nullptr && aggr->isSubComponent(comp))
        {
            return true;
        }
    }
    return false;
}

// A negative timeLevel accepts members of any level; otherwise the member must lie strictly above
// it. With timeLevel 2, a member at level 3 matches and one at level 2 does not. The first match
// in chain order wins.
NMModelComponent* NMIterableComponent::findComponentByUserId(const QString& userId, int timeLevel) const
{
    for (NMModelComponent* comp = mProcessChainStart; comp != nullptr; comp = comp->getDownstreamModelComponent())
    {
        if (comp->getUserID().compare(userId, Qt::CaseInsensitive) == 0
            && (timeLevel < 0 || comp->getTimeLevel() > timeLevel))
        {
            return comp;
        }
    }
    return nullptr;
}

void NMIterableComponent::getUpstreamPipelineComponents(QStringList& upstrPipeComps)
{
    QList<NMIterableComponent*> visiting;
    collectUpstreamPipelineComponents(upstrPipeComps, visiting);
}

// Appends each resolvable input after whatever lies upstream of it: if this component takes B and
// B takes C, the list becomes C, B. The visiting list holds just the current path, not everything
// seen, so an input reached along two branches is listed twice. In a cycle, the component that
// began the search can appear in the list itself.
void NMIterableComponent::collectUpstreamPipelineComponents(QStringList& upstrPipeComps,
                                                            QList<NMIterableComponent*>& visiting)
{
    if (mController == nullptr)
    {
        return;
    }

    // inputs may form a cycle through aggregates; an aggregate already on the path is not
    // entered again
    visiting << this;
    const QList<QStringList> inputs = getInputs();
    for (const QStringList& stepInputs : inputs)
    {
        for (const QString& spec : stepInputs)
        {
            NMModelComponent* comp = mController->getComponent(spec);
            if (comp == nullptr)
            {
                continue;
            }
            auto* aggr = qobject_cast<NMIterableComponent*>(comp);
            if (aggr != nullptr && !visiting.contains(aggr))
            {
                aggr->collectUpstreamPipelineComponents(upstrPipeComps, visiting);
            }
            upstrPipeComps << spec;
        }
    }
    visiting.removeLast();
}

// Widens the search in stages and returns the first match: this component, then for a process its
// upstream inputs, then its host's members, then the members of the hosts further out. An
// aggregate without a process skips the input stage and begins with its own direct members.
NMModelComponent* NMIterableComponent::findUpstreamComponentByUserId(const QString& userId)
{
    if (mUserID.compare(userId, Qt::CaseInsensitive) == 0)
    {
        return this;
    }

    NMIterableComponent* searchFrom = this;
    if (mProcess != nullptr)
    {
        QStringList upstream;
        getUpstreamPipelineComponents(upstream);
        for (const QString& name : upstream)
        {
            // No controller test is needed here, because without a controller the collected list
            // is empty and the loop body does not run.
            NMModelComponent* comp = mController->getComponent(name);
            if (comp != nullptr && comp->getUserID().compare(userId, Qt::CaseInsensitive) == 0)
            {
                return comp;
            }
        }

        if (mHostComponent == nullptr)
        {
            return nullptr;
        }
        // Among its siblings, a process component sees only those on a higher time level than its
        // own; siblings on its own level count only if they were found as inputs above.
        if (NMModelComponent* comp = mHostComponent->findComponentByUserId(userId, mTimeLevel))
        {
            return comp;
        }
        // The host's members have just been searched with the level limit, so the unrestricted
        // search starts one host further out; otherwise it would return the siblings excluded
        // above.
        searchFrom = mHostComponent->getHostComponent();
    }

    for (; searchFrom != nullptr; searchFrom = searchFrom->getHostComponent())
    {
        if (NMModelComponent* comp = searchFrom->findComponentByUserId(userId, -1))
        {
            return comp;
        }
    }
    return nullptr;
}
