/*
 * Holds what all model components share: identity, time level, host and neighbours in the chain,
 * and input lists. It announces changes by signals, answers queries for parameters by name and
 * forwards ITK log events to the logger. Its largest part walks the inputs upstream, looking
 * components up through the controller, to build the pipes that an aggregate links and updates.
 */
#include "NMModelComponent.h"

#include <algorithm>
#include <typeinfo>

#include <QTime>

#include "itkCommand.h"
#include "itkNMLogEvent.h"

#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMMfwException.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMSequentialIterComponent.h"
#include "nmLogBridge.h"

NMModelComponent::NMModelComponent(QObject* parent) : QObject(parent)
{
    NMModelComponent::initAttributes();
}

NMModelComponent::~NMModelComponent() = default;

void NMModelComponent::initAttributes()
{
    mIsUpdating = false;
    mTimeLevel = 0;
    mHostComponent = nullptr;
    mUpComponent = nullptr;
    mDownComponent = nullptr;
    mLogger = nullptr;
}

void NMModelComponent::setUserID(const QString& userID)
{
    // specified: the unsimplified text is compared, so that padding alone is still announced
    if (userID == mUserID)
    {
        return;
    }
    const QString oldID = mUserID;
    mUserID = userID.simplified();
    emit NMModelComponentChanged();
    emit nmChanged();
    emit ComponentUserIDChanged(oldID, mUserID);
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMModelComponent::setDescription(QString descr)
{
    mDescription = descr;
    emit nmChanged();
    emit ComponentDescriptionChanged(descr);
}

void NMModelComponent::setTimeLevel(short level)
{
    int diff = level - mTimeLevel;
    // The lowest change allowed: down to the host's level, or to 0 without a host. With own level
    // 3 and host level 2, a request for 0 asks for -3 and is raised to -1, which gives level 2.
    const int floor = mHostComponent != nullptr ? mHostComponent->getTimeLevel() - mTimeLevel : -mTimeLevel;
    if (diff < floor)
    {
        diff = floor;
    }
    changeTimeLevel(diff);
}

void NMModelComponent::changeTimeLevel(int diff)
{
    short level = static_cast<short>(mTimeLevel + diff);
    if (level < 0)
    {
        level = 0;
    }
    mTimeLevel = level;
    emit TimeLevelChanged(mTimeLevel);
    emit nmChanged();
}

// Reads a property by a specification of the form name:index. The index counts from 1, defaults to
// 1 and stops at the last entry: index 5 on a list of 3 gives the third. Failures come back as
// text beginning with "ERROR", not as exceptions; an empty specification gives an invalid
// QVariant.
QVariant NMModelComponent::getModelParameter(const QString& spec)
{
    if (spec.isEmpty())
    {
        return QVariant();
    }

    const QStringList parts = spec.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    const QString name = parts.value(0);
    const QString idxText = parts.size() < 2 ? QStringLiteral("1") : parts.at(1);

    const QByteArray propName = name.toLatin1();
    const QObject* source = this;
    if (source->metaObject()->indexOfProperty(propName.constData()) < 0)
    {
        // an aggregate answers for the properties of the process it holds
        const auto* aggr = qobject_cast<const NMIterableComponent*>(this);
        source = aggr != nullptr ? aggr->getProcess() : nullptr;
        if (source == nullptr || source->metaObject()->indexOfProperty(propName.constData()) < 0)
        {
            return QStringLiteral("ERROR - invalid property: %1").arg(name);
        }
    }

    // The index is checked before the value is read, so a malformed one is an error even for a
    // property that is no list and would ignore it.
    bool ok = false;
    const int idx = idxText.toInt(&ok, 10);
    if (!ok)
    {
        return QStringLiteral("ERROR - invalid index: %1").arg(idxText);
    }
    if (idx < 1)
    {
        return QStringLiteral("ERROR - index '%1' is invalid!").arg(idx);
    }

    const QVariant value = source->property(propName.constData());
    if (value.userType() == QMetaType::QStringList)
    {
        const QStringList list = value.toStringList();
        if (list.isEmpty())
        {
            return QStringLiteral("ERROR - property '%1' is NULL!").arg(name);
        }
        return QVariant(list.at(std::min(idx, list.size()) - 1));
    }
    if (value.userType() == qMetaTypeId<QList<QStringList>>())
    {
        const QList<QStringList> lists = value.value<QList<QStringList>>();
        if (lists.isEmpty())
        {
            return QStringLiteral("ERROR - property '%1' is NULL!").arg(name);
        }
        return QVariant(lists.at(std::min(idx, lists.size()) - 1));
    }
    return value;
}

void NMModelComponent::processUserID()
{
    if (mController == nullptr)
    {
        return;
    }
    const QString id = mController->processStringParameter(this, mUserID);
    // A failed substitution is only logged, and the user ID stays as it was.
    if (id.startsWith(QLatin1String("ERROR")))
    {
        if (mLogger != nullptr)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, objectName() + QStringLiteral(":processUserID() failed! ") + id);
        }
        return;
    }
    setProperty("UserID", id);
}

void NMModelComponent::setInputs(const QList<QStringList>& inputs)
{
    if (&inputs != &mInputs)
    {
        mInputs = inputs;
    }
}

QList<QStringList> NMModelComponent::getInputs()
{
    return mInputs;
}

void NMModelComponent::ProcessLogEvent(itk::Object* /*obj*/, const itk::EventObject& event)
{
    // Compares the exact type, so events of a derived class are ignored too; this is what makes
    // the static_cast below valid.
    if (typeid(event) != typeid(itk::NMLogEvent) || mLogger == nullptr)
    {
        return;
    }

    const auto& logEvent = static_cast<const itk::NMLogEvent&>(event);
    const QString name = mUserID.isEmpty() ? objectName() : mUserID;
    mLogger->processLogMsg(QString::fromStdString(logEvent.getLogTime()),
                           NMLogLevelOf(logEvent.getLogType()),
                           QStringLiteral("%1: %2").arg(name, QString::fromStdString(logEvent.getLogMsg())));
}

// The caller passes a pipe that already holds this component's name; upstream names are put in
// front of it, and branch pipes are added to hydra.
void NMModelComponent::getUpstreamPipe(QList<QStringList>& hydra, QStringList& upstreamPipe, int step)
{
    QStringList path;
    walkUpstreamPipe(hydra, upstreamPipe, step, path);
}

void NMModelComponent::walkUpstreamPipe(QList<QStringList>& hydra, QStringList& pipe, int step, QStringList& path)
{
    const QList<QStringList> inputs = getInputs();
    if (inputs.isEmpty() || mController == nullptr)
    {
        return;
    }

    auto* self = qobject_cast<NMIterableComponent*>(this);
    NMProcess* proc = self != nullptr ? self->getProcess() : nullptr;
    // Without a process, a later step uses the last list: with 2 lists, step 5 reads position 1,
    // and a negative step reads 0.
    int pos = 0;
    if (proc != nullptr)
    {
        pos = proc->mapHostIndexToPolicyIndex(static_cast<unsigned short>(std::max(step, 0)),
                                              static_cast<unsigned short>(inputs.size()));
    }
    else if (step > 0)
    {
        pos = std::min(step, static_cast<int>(inputs.size()) - 1);
    }
    const QStringList& specs = inputs.at(pos);
    if (specs.isEmpty())
    {
        return;
    }

    const QString host = mHostComponent != nullptr ? mHostComponent->objectName() : QString();
    // The path holds the components between the start of the walk and this one. It is pushed after
    // the early returns and popped at the end, so both stay paired.
    path << objectName();
    for (const QString& spec : specs)
    {
        const QString name = mController->getComponentNameFromInputSpec(spec);
        NMModelComponent* up = mController->getComponent(name);
        // data components cut the walk: a buffer is filled by a pipe of its own
        if (up == nullptr || up->inherits("NMDataComponent"))
        {
            continue;
        }
        // Must come before the pipe check. A name on the path is its own ancestor and thus a
        // cycle, and it is often in the pipe as well, where it would be skipped silently. A name
        // only in the pipe was reached by another route, which is legal.
        if (path.contains(name))
        {
            NMMfwException e(NMMfwException::NMModelComponent_InvalidParameter);
            e.setSource(objectName().toStdString());
            e.setDescription(QStringLiteral("Cyclic inputs: '%1' is upstream of itself!").arg(name).toStdString());
            throw e;
        }
        if (pipe.contains(name))
        {
            continue;
        }

        auto* upAggr = qobject_cast<NMIterableComponent*>(up);
        const QString upHost = up->getHostComponent() != nullptr ? up->getHostComponent()->objectName() : QString();
        int upStep = step;
        // Across hosts, the aggregate's own members are skipped and another aggregate is read at
        // its own iteration: step 3, counted from 1, becomes 2. Under the same host, only
        // components on the same time level join the pipe.
        if (host != upHost)
        {
            if (self != nullptr && self->isSubComponent(up))
            {
                continue;
            }
            if (upAggr != nullptr)
            {
                upStep = static_cast<int>(upAggr->getIterationStep()) - 1;
            }
        }
        else if (up->getTimeLevel() != mTimeLevel)
        {
            continue;
        }

        if (upAggr != nullptr)
        {
            auto* seq = qobject_cast<NMSequentialIterComponent*>(upAggr);
            // With zero iterations the component won't run, so neither it nor anything upstream of
            // it enters the pipe.
            if (seq != nullptr && seq->evalNumIterationsExpression(static_cast<unsigned int>(upStep + 1)) == 0)
            {
                continue;
            }
            if (NMProcess* upProc = upAggr->getProcess())
            {
                if (upProc->getInternalProc() == nullptr)
                {
                    upProc->instantiateObject();
                }
                pipe.prepend(name);
                up->walkUpstreamPipe(hydra, pipe, upStep, path);
                continue;
            }
        }

        // a component without a process ends the pipe and is run by a branch pipe of its own
        pipe.prepend(name);
        // One branch per component is enough, however many pipes read it. The branch is appended
        // after its own walk, so the branches it needs stand before it in hydra.
        const bool hasBranch = std::any_of(hydra.cbegin(), hydra.cend(),
                                           [&name](const QStringList& p) { return !p.isEmpty() && p.last() == name; });
        if (!up->getInputs().isEmpty() && !hasBranch)
        {
            QStringList branch(name);
            up->walkUpstreamPipe(hydra, branch, upStep, path);
            hydra << branch;
        }
    }
    path.removeLast();
}
