/*
 * Forwards data and table requests to another data component that it looks up lazily by name.
 * Linking, updating and parameter queries call updateDataSource while no buffer is held, whereas
 * getOutput and setNthInput work only with one already resolved. An update links the reference's
 * own input first, then fetches from that input, and the result travels through setNthInput into
 * the referenced buffer. The weak pointer to that buffer is the shared state: reset clears it, and
 * the next request resolves it again.
 */
#include "NMDataRefComponent.h"

#include <QTime>

#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMParameterTable.h"

const std::string NMDataRefComponent::ctx = "NMDataRefComponent";

NMDataRefComponent::NMDataRefComponent(QObject* parent) : NMDataComponent(parent)
{
    NMDataRefComponent::initAttributes();
}

NMDataRefComponent::~NMDataRefComponent()
{
    NMDataRefComponent::reset();
}

// Forgets the buffer without emptying it, unlike reset. The constructor relies on this method, so
// it must not need any earlier state.
void NMDataRefComponent::initAttributes()
{
    NMModelComponent::initAttributes();
    mDataComponentName.clear();
    mDataComponent = nullptr;
    mbLinked = false;
    mInputCompName.clear();
    mInputOutputIdx = 0;
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMDataRefComponent::setDataComponentName(const QString& name)
{
    mDataComponentName = name;
    emit nmChanged();
}

void NMDataRefComponent::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg, true);
    }
}

// Only logs and answers false, so callers turn an unresolved source into a silent return instead
// of an exception.
bool NMDataRefComponent::checkResolved() const
{
    if (mDataComponent.isNull())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QString::fromStdString(ctx) + QStringLiteral(" - source data component is NULL!"));
        return false;
    }
    return true;
}

// Starts with reset, so calling this while a buffer is still referenced also empties that buffer,
// unless it is a parameter table. Any failure leaves the pointer null, which callers detect
// through checkResolved or a null test.
void NMDataRefComponent::updateDataSource()
{
    this->reset();

    const QString cls = QString::fromStdString(ctx);
    const QString notFound = cls + QStringLiteral(": Specified source component '%1' couldn't be found is not a "
                                                  "DataBuffer (NMDataComponent)!")
                                       .arg(mDataComponentName);
    if (mController == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, notFound);
        return;
    }

    if (NMModelComponent* comp = mController->getComponent(mDataComponentName))
    {
        // An object name may denote any subclass of the data component, including parameter tables
        // and other references. A name that matches some other type ends the search here, without
        // a try by UserID.
        auto* buffer = qobject_cast<NMDataComponent*>(comp);
        if (buffer == nullptr)
        {
            logMsg(NMLogger::NM_LOG_ERROR, notFound);
            return;
        }
        // a chain of references that leads back here would forward every request forever
        for (auto* ref = qobject_cast<NMDataRefComponent*>(buffer); ref != nullptr;
             ref = qobject_cast<NMDataRefComponent*>(ref->mDataComponent.data()))
        {
            if (ref == this)
            {
                logMsg(NMLogger::NM_LOG_ERROR,
                       cls + QStringLiteral(": Source component '%1' refers back to this reference!").arg(mDataComponentName));
                return;
            }
        }
        // Storing the pointer only after the walk keeps resolved references free of cycles, and so
        // guarantees that the walk itself ends: at a plain buffer or at a reference not yet
        // resolved.
        mDataComponent = buffer;
        logMsg(NMLogger::NM_LOG_WARN, cls + QStringLiteral(": Source component identified by component name rather than "
                                                           "UserID, which is subject to change, if this model component "
                                                           "is imported into a different model!"));
        return;
    }

    // parameter tables and other references do not count as buffers by UserID
    QList<NMDataComponent*> buffers;
    for (NMModelComponent* comp : mController->getComponents(mDataComponentName))
    {
        // Comparing the exact class name shuts out subclasses, which qobject_cast would let
        // through. It also makes the static_cast below valid.
        if (qstrcmp(comp->metaObject()->className(), "NMDataComponent") == 0)
        {
            buffers << static_cast<NMDataComponent*>(comp);
        }
    }
    if (buffers.isEmpty())
    {
        logMsg(NMLogger::NM_LOG_ERROR, notFound);
    }
    else if (buffers.size() > 1)
    {
        logMsg(NMLogger::NM_LOG_ERROR, cls + QStringLiteral(": The UserID of the source NMDataComponent is not unique!"));
    }
    else
    {
        mDataComponent = buffers.first();
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMDataRefComponent::getOutput(unsigned int idx)
{
    return mDataComponent.isNull() ? QSharedPointer<NMItkDataObjectWrapper>() : mDataComponent->getOutput(idx);
}

QSharedPointer<NMItkDataObjectWrapper> NMDataRefComponent::getOutput(const QString& name)
{
    return mDataComponent.isNull() ? QSharedPointer<NMItkDataObjectWrapper>() : mDataComponent->getOutput(name);
}

void NMDataRefComponent::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> inputImg,
                                     const QString& name)
{
    if (checkResolved())
    {
        mDataComponent->setNthInput(idx, inputImg, name);
    }
}

// Resolving the buffer must come first, because the check for existing data further down asks that
// buffer. With inputs configured, the base class does the linking; without them, the buffer has to
// hold data already or an exception is thrown.
void NMDataRefComponent::linkComponents(unsigned int step, const Repository& repo)
{
    if (mDataComponent.isNull())
    {
        updateDataSource();
    }
    if (!checkResolved())
    {
        return;
    }
    if (mbLinked || !mInputs.isEmpty())
    {
        NMDataComponent::linkComponents(step, repo);
        return;
    }

    processUserID();
    // without inputs the reference serves what the buffer already holds
    if (mDataComponent->getOutput(0).isNull())
    {
        NMMfwException e(NMMfwException::NMDataComponent_InvalidParameter);
        e.setSource(objectName().toStdString());
        e.setDescription("List of input specs is empty!");
        throw e;
    }
    mbLinked = true;
}

void NMDataRefComponent::fetchData(NMModelComponent* comp)
{
    if (checkResolved())
    {
        // the buffer's fetch hands the data to this reference's setNthInput, which stores it there
        NMDataComponent::fetchData(comp);
    }
}

void NMDataRefComponent::update(const Repository& /*repo*/)
{
    if (mDataComponent.isNull())
    {
        updateDataSource();
    }
    if (!checkResolved())
    {
        return;
    }
    // Fetching can update the input component in turn, so inputs leading back to this reference
    // end here with a warning instead of recursing.
    if (mIsUpdating)
    {
        logMsg(NMLogger::NM_LOG_WARN, QStringLiteral("%1: %1 is already updating itself!").arg(objectName()));
        return;
    }

    mIsUpdating = true;
    if (!mbLinked)
    {
        // The host counts iteration steps from 1 while linking counts from 0, so a host at step 3
        // links step 2. The host's setIterationStep raises 0 to 1, which keeps this unsigned
        // subtraction from wrapping around.
        const unsigned int step = mHostComponent != nullptr ? mHostComponent->getIterationStep() - 1 : 0;
        this->linkComponents(step, mController != nullptr ? mController->getRepository() : Repository());
    }
    if (NMModelComponent* inputComp = mController != nullptr ? mController->getComponent(mInputCompName) : nullptr)
    {
        fetchData(inputComp);
    }
    mIsUpdating = false;
}

void NMDataRefComponent::reset()
{
    // a parameter table loads its table once, so a run must not take it away
    if (!mDataComponent.isNull() && !mDataComponent->mDataWrapper.isNull()
        && qobject_cast<NMParameterTable*>(mDataComponent.data()) == nullptr)
    {
        // Calls releaseData rather than reset on the buffer, so the buffer loses its data but
        // keeps its own link to its input. Its signal is emitted on its behalf to tell its
        // listeners about the loss.
        mDataComponent->releaseData();
        emit mDataComponent->NMDataComponentChanged();
    }
    mIsUpdating = false;
    mDataComponent = nullptr;
    mbLinked = false;
    mInputCompName.clear();
    mInputOutputIdx = 0;
    emit NMDataComponentChanged();
}

// Passes a null source when the lookup fails, in which case the request is answered without a
// table. Each such request tries the lookup again, so a buffer added later is picked up.
QVariant NMDataRefComponent::getModelParameter(const QString& paramSpec)
{
    if (mDataComponent.isNull())
    {
        updateDataSource();
    }
    return tableParameter(paramSpec, mDataComponent.data(), false);
}
