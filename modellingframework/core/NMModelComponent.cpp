#include "NMModelComponent.h"

#include <typeinfo>

#include "itkCommand.h"
#include "itkNMLogEvent.h"

#include "NMIterableComponent.h"
#include "NMLogger.h"

NMModelComponent::NMModelComponent(QObject* parent) : QObject(nullptr)
{
    setParent(parent);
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

void NMModelComponent::setDescription(QString descr)
{
    mDescription = descr;
    emit nmChanged();
    emit ComponentDescriptionChanged(descr);
}

void NMModelComponent::setTimeLevel(short level)
{
    int diff = level - mTimeLevel;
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
    if (typeid(event) != typeid(itk::NMLogEvent) || mLogger == nullptr)
    {
        return;
    }

    const auto& logEvent = static_cast<const itk::NMLogEvent&>(event);
    const QString name = mUserID.isEmpty() ? objectName() : mUserID;
    mLogger->processLogMsg(QString::fromStdString(logEvent.getLogTime()),
                           static_cast<NMLogger::LogEventType>(logEvent.getLogType()),
                           QStringLiteral("%1: %2").arg(name, QString::fromStdString(logEvent.getLogMsg())));
}
