/*
 * Ties a user tool to the controller that runs its model. Input changes and program settings leave
 * the tool as updatedActionParameter, which setModelController() connects to the controller's
 * settings. Reconfiguring, reloading and removing change what a run works on, so they ask
 * refuseWhileRunning() before touching anything. reloadModel() ends in reloadUserConfig(), so new
 * components are followed by a new reading of the inputs.
 */
#include "NMModelAction.h"

#include <QFileInfo>

#include "NMIterableComponent.h"
#include "NMModelComponentIterator.h"
#include "NMModelSerialiser.h"

NMModelAction::NMModelAction(QObject* parent) : NMAbstractAction(parent), mModelController(nullptr) {}

NMModelAction::NMModelAction(const QString& text, QObject* parent)
    : NMAbstractAction(text, parent), mModelController(nullptr)
{
}

NMModelAction::NMModelAction(const QIcon& icon, const QString& text, QObject* parent)
    : NMAbstractAction(icon, text, parent), mModelController(nullptr)
{
}

void NMModelAction::setModelController(NMModelController* ctrl)
{
    // Null is accepted and leaves the tool without a controller; the other methods here test for
    // that before they use it.
    mModelController = ctrl;
    if (ctrl != nullptr)
    {
        connect(this, &NMAbstractAction::updatedActionParameter, ctrl, &NMModelController::updateSettings);
    }
}

void NMModelAction::updateSettings(const QString& key, QVariant value)
{
    // the tool keeps the folder of user models it was loaded from
    if (key != QLatin1String("UserModels"))
    {
        emit updatedActionParameter(key, value);
    }
}

void NMModelAction::settingsFeeder(QtProperty* prop, const QStringList& valList)
{
    const QString startDir = mModelController != nullptr
                                 ? mModelController->getSetting(QStringLiteral("Workspace")).toString()
                                 : QString();
    chooseInputPath(prop, valList, startDir);
}

// Without a controller no model can run, so nothing is refused and nothing is logged.
bool NMModelAction::refuseWhileRunning(const QString& what) const
{
    if (mModelController == nullptr || !mModelController->isModelRunning())
    {
        return false;
    }
    log(NMLogger::NM_LOG_ERROR, QStringLiteral("%1: The model cannot be %2 while being executed!").arg(mModelName, what));
    return true;
}

void NMModelAction::reloadUserConfig()
{
    if (refuseWhileRunning(QStringLiteral("reconfigured")))
    {
        return;
    }
    // The table is opened before the settings are cleared: if it cannot be opened, the model keeps
    // the settings it has.
    otb::SQLiteTable::Pointer tab = openConfigTable();
    if (tab.IsNull())
    {
        return;
    }
    if (mModelController != nullptr)
    {
        mModelController->clearModelSettings();
    }
    readToolTable(tab, true);
}

void NMModelAction::reloadModel()
{
    if (mModelController == nullptr || refuseWhileRunning(QStringLiteral("reloaded")))
    {
        return;
    }
    if (auto* root = qobject_cast<NMIterableComponent*>(mModelController->getComponent(QStringLiteral("root"))))
    {
        // The names are gathered first because removeComponent() changes the very tree the
        // iterator walks.
        QStringList names;
        for (NMModelComponentIterator it = root->getComponentIterator(); !it.isAtEnd(); ++it)
        {
            names << (*it)->objectName();
        }
        for (const QString& name : qAsConst(names))
        {
            mModelController->removeComponent(name);
        }
    }

    const QString fileName = QStringLiteral("%1/%2.ovm").arg(mModelPath, mModelName);
    const QFileInfo info(fileName);
    if (info.exists() && info.isReadable())
    {
        NMModelSerialiser serialiser;
        serialiser.setModelController(mModelController);
        serialiser.setLogger(mLogger);
        serialiser.parseComponent(fileName, nullptr, mModelController);
    }
    reloadUserConfig();
    log(NMLogger::NM_LOG_INFO, QStringLiteral("%1: Model reloaded from '%2'").arg(mModelName, fileName));
}

// Does nothing while the model is idle, so NMUserTools::finishRuns() can call it on each model
// tool without asking first.
void NMModelAction::requestAbort()
{
    if (mModelController == nullptr || !mModelController->isModelRunning())
    {
        return;
    }
    mModelController->abortModel();
    log(NMLogger::NM_LOG_INFO, QStringLiteral("%1: Model abortion requested by user!").arg(mModelName));
}

void NMModelAction::requestRemoveTool()
{
    if (refuseWhileRunning(QStringLiteral("removed")))
    {
        return;
    }
    // The components are reset before the signal goes out, while the tool and its controller are
    // still in place; a receiver may go on to remove the tool.
    resetUserModel();
    emit signalRemoveUserTool(this);
}

void NMModelAction::resetUserModel()
{
    if (mModelController != nullptr)
    {
        mModelController->resetComponent(QStringLiteral("root"));
    }
}
