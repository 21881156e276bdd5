// The user tools behind the window's tool bars: finding user models, the registry of loaded
// tools, feeding map picks into their inputs and running their models.
#include "NMUserTools.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QIcon>
#include <QListWidget>
#include <QtConcurrent>

#include "NMAbstractAction.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMModelAction.h"
#include "NMModelController.h"

namespace
{
const QString kModelIcon = QStringLiteral(":model-icon.png");
const QString kRoot = QStringLiteral("root");
} // namespace

NMUserTools::NMUserTools(QObject* context, QMap<QString, NMAbstractAction*>& userActions,
                         TablesWritable tablesWritable, nmmainwin::LogFunction log)
    : mContext(context), mUserActions(userActions), mTablesWritable(std::move(tablesWritable)), mLog(std::move(log))
{
}

void NMUserTools::scanUserModels(const QString& folderName, QListWidget* list, QMap<QString, QString>& userModelPath,
                                 QStringList& userModels)
{
    list->clear();
    userModelPath.clear();
    userModels.clear();

    const QDir folder(QFileInfo(folderName).absoluteFilePath());
    const QFileInfoList entries = folder.entryInfoList(QDir::AllEntries, QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
    {
        const bool dots = entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String("..");
        // my.model.ovm with my.model.ovg is the model "my.model"
        const QString base = dots ? QString()
                             : entry.isDir() ? entry.fileName()
                                             : QFileInfo(NMGlobalHelper::getModelFilePairBase(entry.fileName())).fileName();
        const QString dir = entry.isDir() ? entry.absoluteFilePath() : folder.absolutePath();
        const QFileInfo layout(QStringLiteral("%1/%2.ovg").arg(dir, base));
        const QFileInfo model(QStringLiteral("%1/%2.ovm").arg(dir, base));
        const QFileInfo toolTable(QStringLiteral("%1/%2Tool.ovd").arg(dir, base));
        const bool backup = model.fileName().endsWith(QLatin1String("autosave.ovm"), Qt::CaseInsensitive);

        if (!base.isEmpty() && layout.exists() && model.exists() && !backup)
        {
            if (!userModelPath.contains(base))
            {
                new QListWidgetItem(QIcon(kModelIcon), base, list);
                userModelPath.insert(base, model.absolutePath());
            }
            if (toolTable.exists())
            {
                userModels << base;
            }
        }
        else if (dir.isEmpty() || base.isEmpty())
        {
            mLog(NMLogger::NM_LOG_DEBUG, QStringLiteral("No valid user model specified!"));
        }
        else
        {
            mLog(NMLogger::NM_LOG_DEBUG,
                 QStringLiteral("Scanning User Models: ") + entry.absoluteFilePath()
                     + (backup ? QStringLiteral(" is an automatic backup copy we don't consider here!")
                               : QStringLiteral(" is not a ORVANE model!")));
        }
    }
}

const NMAbstractAction* NMUserTools::getUserTool(const QString& name) const
{
    return mUserActions.value(name, nullptr);
}

QStringList NMUserTools::getUserToolsList() const
{
    // the map's keys are in ascending text order
    return mUserActions.keys();
}

bool NMUserTools::isRunning(const NMAbstractAction* act) const
{
    const auto* modelAction = qobject_cast<const NMModelAction*>(act);
    NMModelController* controller = modelAction != nullptr ? modelAction->getModelController() : nullptr;
    if (controller == nullptr)
    {
        return false;
    }
    return controller->isModelRunning() || !mRuns.keys(controller).isEmpty();
}

bool NMUserTools::refuseRunning(const NMAbstractAction* act)
{
    // also a run that waits for a pool thread counts: it would start after the current one
    if (!isRunning(act))
    {
        return false;
    }
    mLog(NMLogger::NM_LOG_INFO, act->objectName() + QStringLiteral(" is already running - try again once its finished!"));
    return true;
}

void NMUserTools::startRun(NMModelController* ctrl)
{
    // the tables are writable from the first run's start to the last run's end
    if (mRuns.isEmpty())
    {
        mTablesWritable(true);
    }
    auto* watcher = new QFutureWatcher<void>(mContext);
    mRuns.insert(watcher, ctrl);
    QObject::connect(watcher, &QFutureWatcher<void>::finished, mContext, [this, watcher] {
        mRuns.remove(watcher);
        watcher->deleteLater();
        if (mRuns.isEmpty())
        {
            mTablesWritable(false);
        }
    });
    watcher->setFuture(QtConcurrent::run([ctrl] { ctrl->executeModel(kRoot); }));
}

void NMUserTools::finishRuns()
{
    for (NMAbstractAction* tool : qAsConst(mUserActions))
    {
        if (auto* modelAction = qobject_cast<NMModelAction*>(tool))
        {
            modelAction->requestAbort();
        }
    }
    const QList<QObject*> runs = mRuns.keys();
    for (QObject* run : runs)
    {
        static_cast<QFutureWatcher<void>*>(run)->waitForFinished();
    }
}

void NMUserTools::feedSelection(const NMLayer* layer)
{
    if (mUserActions.isEmpty())
    {
        return;
    }
    NMAbstractAction* tool = mUserActions.first();
    for (const QByteArray& property : tool->dynamicPropertyNames())
    {
        const QString name = QString::fromUtf8(property);
        switch (tool->getInputType(name))
        {
        case NMAbstractAction::NM_ACTION_INPUT_LAYER_SELECTION:
        {
            int row = -1;
            if (layer != nullptr && !layer->getSelection().isEmpty())
            {
                row = layer->getSelection().first().top();
            }
            tool->updateActionParameter(name, row, NMAbstractAction::NM_ACTION_INPUT_LAYER_SELECTION);
            break;
        }
        case NMAbstractAction::NM_ACTION_INPUT_LAYER_SELBBOX:
            if (layer != nullptr)
            {
                const double* box = layer->getSelectionBBox();
                const QString text = QStringLiteral("%1 %2 %3 %4")
                                         .arg(box[0], 0, 'g', 6)
                                         .arg(box[1], 0, 'g', 6)
                                         .arg(box[2], 0, 'g', 6)
                                         .arg(box[3], 0, 'g', 6);
                tool->updateActionParameter(name, text, NMAbstractAction::NM_ACTION_INPUT_LAYER_SELBBOX);
            }
            break;
        default:
            break;
        }
    }
}

void NMUserTools::runPickedTool(const QString& toolName, long long cellId)
{
    auto* tool = qobject_cast<NMModelAction*>(mUserActions.value(toolName, nullptr));
    if (tool == nullptr)
    {
        return;
    }
    const QString key = tool->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_ID);
    if (key.isEmpty())
    {
        return;
    }
    NMModelController* controller = tool->getModelController();
    if (controller != nullptr && !refuseRunning(tool))
    {
        controller->updateSettings(key, QVariant::fromValue<qlonglong>(cellId));
        startRun(controller);
    }
}
