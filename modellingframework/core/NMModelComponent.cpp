#include "NMModelComponent.h"

#include <algorithm>
#include <typeinfo>

#include <QTime>

#include "itkCommand.h"
#include "itkNMLogEvent.h"

#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMModelController.h"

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
        return QStringLiteral("ERROR - invalid property: %1").arg(name);
    }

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
    if (id.startsWith(QLatin1String("ERROR")))
    {
        if (mLogger != nullptr)
        {
            mLogger->processLogMsg(QTime::currentTime().toString(Qt::TextDate), NMLogger::NM_LOG_ERROR,
                                   objectName() + QStringLiteral(":processUserID() failed! ") + id);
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
