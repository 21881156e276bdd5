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
#include "NMDesktopSettings.h"
#include "NMGlobalHelper.h"
#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMLayer.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcess.h"
#include "NMSequentialIterComponent.h"
#include "NMToolBar.h"
#include "nmFileSystemName.h"
#include "otbSQLiteTable.h"

namespace
{
const QString kModelIcon = QStringLiteral(":model-icon.png");
// loadTool() gives this name to the top component of each model; running and resetting a model
// both address it by that name.
const QString kRoot = QStringLiteral("root");
// Stored tools lie under this group, then under the bar's object name, then under the tool's
// object name; removeTool() and forgetToolBar() rely on that nesting.
const QString kToolBarsGroup = QStringLiteral("UserToolBars");
} // namespace

// The context object becomes the parent of each run's watcher and the receiver of its finished
// signal, so it has to outlive the runs for their bookkeeping to complete.
NMUserTools::NMUserTools(QObject* context, QMap<QString, NMAbstractAction*>& userActions,
                         TablesWritable tablesWritable, nmmainwin::LogFunction log)
    : mContext(context), mUserActions(userActions), mTablesWritable(std::move(tablesWritable)), mLog(std::move(log))
{
}

// Finds models in two layouts: a pair of files directly in the folder, or a subfolder that holds a
// pair of its own name. A model needs both its .ovg and its .ovm file to be listed; it enters
// userModels only if its tool table exists as well.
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
        // The entry list includes "." and "..", which are folders too. Their base is left empty so
        // that they end in the debug message and are not looked up as models.
        const bool dots = entry.fileName() == QLatin1String(".") || entry.fileName() == QLatin1String("..");
        // my.model.ovm with my.model.ovg is the model "my.model"
        const QString base = dots ? QString()
                             : entry.isDir() ? entry.fileName()
                                             : QFileInfo(NMGlobalHelper::getModelFilePairBase(entry.fileName())).fileName();
        // A folder entry "hills" in "/m" is checked as "/m/hills/hills.ovm", a file entry
        // "hills.ovm" as "/m/hills.ovm".
        const QString dir = entry.isDir() ? entry.absoluteFilePath() : folder.absolutePath();
        const QFileInfo layout(QStringLiteral("%1/%2.ovg").arg(dir, base));
        const QFileInfo model(QStringLiteral("%1/%2.ovm").arg(dir, base));
        const QFileInfo toolTable(QStringLiteral("%1/%2Tool.ovd").arg(dir, base));
        const bool backup = model.fileName().endsWith(QLatin1String("autosave.ovm"), Qt::CaseInsensitive);

        if (!base.isEmpty() && layout.exists() && model.exists() && !backup)
        {
            // The .ovg and the .ovm file of one pair are separate entries with the same base, so
            // the second one must not list the model again. The first entry found for a name sets
            // its path.
            if (!userModelPath.contains(base))
            {
                listUserModel(list, userModelPath, base, model.absolutePath());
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

void NMUserTools::listUserModel(QListWidget* list, QMap<QString, QString>& userModelPath, const QString& name,
                                const QString& folder)
{
    // Created with the list as its parent, the item adds itself to the list, which then owns it.
    new QListWidgetItem(QIcon(kModelIcon), name, list);
    userModelPath.insert(name, folder);
}

// Works out the name and file under which a model is to be stored. A component's user id comes
// first, then its description; modelName serves when there is no component or both are empty. The
// target may be partly filled when the user declines, so use it only after a true result.
bool NMUserTools::userModelTarget(const NMModelComponent* comp, const QString& modelName, const QString& folderName,
                                  const std::function<bool(const QString&)>& confirmOverride, UserModelTarget& target)
{
    QString name = modelName;
    if (comp != nullptr)
    {
        name = !comp->getUserID().isEmpty()        ? comp->getUserID()
               : !comp->getDescription().isEmpty() ? comp->getDescription()
                                                   : modelName;
    }

    // the name becomes a file name inside the folder of user models and nowhere else
    const QString folder = QFileInfo(folderName).absoluteFilePath();
    const QString modelFolder = QStringLiteral("%1/%2").arg(folder, name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || QFileInfo(modelFolder).absolutePath() != folder)
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Add User Model: '%1' can't be the name of a user model: it must "
                                                    "not hold '/', '\\' or '..'!")
                                         .arg(name));
        return false;
    }

    target.name = name;
    target.modelFile = QStringLiteral("%1/%2.ovm").arg(folder, name);
    target.isNew = true;
    // Either a model file or a folder of that name counts as existing, and only then is the user
    // asked. For "hills" in "/m" the file is "/m/hills.ovm", but "/m/hills/hills.ovm" if
    // "/m/hills" is a folder, so that the model in the folder is the one replaced.
    if (QFileInfo::exists(target.modelFile) || QFileInfo::exists(modelFolder))
    {
        if (!confirmOverride(name))
        {
            return false;
        }
        if (QFileInfo(modelFolder).isDir())
        {
            target.modelFile = QStringLiteral("%1/%2.ovm").arg(modelFolder, name);
        }
        target.isNew = false;
    }
    return true;
}

// Loads a model as a tool on the bar and returns it, or null with a log entry. Every check that
// can refuse comes before the tool is created, so a refused load leaves the bar and the registry
// as they were.
NMModelAction* NMUserTools::loadTool(const QString& modelPath, const QString& userModel, NMToolBar* bar,
                                     const QMap<QString, QVariant>& settings, NMLogger* logger, const ToolWiring& wire)
{
    const QString toolTableName = QStringLiteral("%1Tool").arg(userModel);
    QString modelFolder = modelPath;
    QString toolDb = QStringLiteral("%1/%2.ovd").arg(modelFolder, toolTableName);
    const QString readToolTableError = QStringLiteral("Load User Tool: Couldn't read tool table for '%1'!").arg(userModel);
    // The tool table is looked for in modelPath first, then in a subfolder named after the model:
    // "/m/hillsTool.ovd", then "/m/hills/hillsTool.ovd". modelFolder follows the place where it
    // was found, and the model file is expected in that same folder.
    if (!QFileInfo(toolDb).isReadable())
    {
        const QString subFolder = QStringLiteral("%1/%2").arg(modelPath, userModel);
        const QString subDb = QStringLiteral("%1/%2Tool.ovd").arg(subFolder, userModel);
        if (!QFileInfo(subDb).isReadable())
        {
            mLog(NMLogger::NM_LOG_ERROR, readToolTableError);
            return nullptr;
        }
        modelFolder = subFolder;
        toolDb = subDb;
    }

    const QString modelFile = QStringLiteral("%1/%2.ovm").arg(modelFolder, userModel);
    if (!QFileInfo(modelFile).isReadable())
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: Couldn't read tool's user model '%1'!").arg(modelFile));
        return nullptr;
    }

    otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
    table->SetUseSharedCache(false);
    if (!table->SetDbFileName(nmFileSystemName(toolDb)) || !table->openConnection())
    {
        mLog(NMLogger::NM_LOG_ERROR, readToolTableError);
        return nullptr;
    }
    table->SetTableName(toolTableName.toStdString());
    table->PopulateTableAdmin();

    if (bar == nullptr)
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: Couldn't find specified tool bar!"));
        return nullptr;
    }

    // The tool's name is the AdminValue of the row whose Admin is 'Name'. It can differ from the
    // model's name, which names the files.
    const std::string rawName = table->GetStrValue("AdminValue", "Admin = 'Name'");
    const QString toolName = QString::fromStdString(rawName);
    // without a name the tool could neither be told apart nor be saved with its bar
    if (toolName.isEmpty() || rawName == table->GetStrNodata())
    {
        mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: The tool table of '%1' names no tool!").arg(userModel));
        return nullptr;
    }
    // Drops this reference to the table before reloadUserConfig() opens the tool table for itself.
    table = nullptr;

    // The search by object name works because each tool loaded here is a child of its bar and
    // carries its tool name as object name.
    if (bar->findChild<NMAbstractAction*>(toolName) != nullptr)
    {
        mLog(NMLogger::NM_LOG_INFO, QStringLiteral("User Tool '%1' has already been loaded!").arg(toolName));
        return nullptr;
    }

    auto* tool = new NMModelAction(toolName, bar);
    tool->setObjectName(toolName);
    tool->setModelName(userModel);
    tool->setModelPath(modelFolder);
    tool->setLogger(logger);

    // a model in a folder of its own name lives in that folder's parent
    const int lastSlash = modelFolder.lastIndexOf(QLatin1Char('/'));
    // For the model "hills", "/m/hills" gives "/m", while "/m" ends in another name and stays
    // "/m".
    const QString userModels = modelFolder.mid(lastSlash + 1) == userModel ? modelFolder.left(lastSlash) : modelFolder;
    tool->setCheckable(false);

    auto* controller = new NMModelController(tool);
    // The controller must bear the same name as the tool: displayOutputs() receives just a
    // controller and finds its tool in the registry by this name.
    controller->setObjectName(toolName);
    controller->getLogger()->setHtmlMode(true);
    controller->updateSettings(QStringLiteral("UserModels"), userModels);
    controller->updateSettings(QStringLiteral("Workspace"), settings.value(QStringLiteral("Workspace")));
    controller->updateSettings(QStringLiteral("ORVANEPath"), settings.value(QStringLiteral("ORVANEPath")));
    // The caller makes its connections before the model is parsed and the inputs are read, so they
    // are in place for whatever those steps emit.
    wire(tool, controller);
    tool->setModelController(controller);

    NMModelSerialiser serialiser;
    serialiser.setModelController(controller);
    serialiser.setLogger(logger);
    // The root component has to be in the controller before the file is parsed: reloadModel(),
    // startRun() and the resets all look it up by name.
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(kRoot);
    root->setDescription(QStringLiteral("Top level model component managed by the ModelController"));
    controller->addComponent(root, nullptr);
    serialiser.parseComponent(modelFile, nullptr, controller);

    tool->reloadUserConfig();
    if (tool->getTriggerCount() == 0)
    {
        tool->setTrigger(QString(), NMAbstractAction::NM_ACTION_TRIGGER_NIL);
        mLog(NMLogger::NM_LOG_INFO, QStringLiteral("Load User Tool: No trigger parameters specified!"));
    }
    bar->addAction(tool);
    mUserActions.insert(toolName, tool);
    return tool;
}

// Takes the tool out of the registry and, if its parent is a tool bar, out of the bar and the
// stored settings. It does not delete the action; true tells the caller that the tool is no longer
// registered.
bool NMUserTools::removeTool(NMAbstractAction* act)
{
    if (act == nullptr)
    {
        return false;
    }
    if (auto* modelAction = qobject_cast<NMModelAction*>(act))
    {
        // This has to come before the reset below, which would otherwise change components that a
        // run is using.
        if (isRunning(act))
        {
            mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("Can't remove User Tool while model is still running!"));
            return false;
        }
        if (modelAction->getModelController() != nullptr)
        {
            modelAction->getModelController()->resetComponent(kRoot);
        }
    }
    mLog(NMLogger::NM_LOG_DEBUG, QStringLiteral("Removing user tool '%1'").arg(act->text()));

    // The registry and the stored settings are keyed by object name, not by the text shown on the
    // bar.
    mUserActions.remove(act->objectName());
    auto* bar = qobject_cast<NMToolBar*>(act->parent());
    if (bar != nullptr)
    {
        bar->removeAction(act);
        NMDesktopSettings settings;
        settings.beginGroup(kToolBarsGroup);
        settings.beginGroup(bar->objectName());
        settings.remove(act->objectName());
        settings.endGroup();
        settings.endGroup();
    }
    return true;
}

// Gives null for a name that is not registered.
const NMAbstractAction* NMUserTools::getUserTool(const QString& name) const
{
    return mUserActions.value(name, nullptr);
}

QStringList NMUserTools::getUserToolsList() const
{
    // the map's keys are in ascending text order
    return mUserActions.keys();
}

// A run counts from startRun() until its finished handler has removed it from mRuns, which
// includes the time it waits for a pool thread and the controller does not yet report it. Null and
// tools that are not model tools give false.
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

// Runs the model on a pool thread and returns at once. The caller must pass a controller that is
// not null and has no run pending, as runPickedTool() does. If runs A and B overlap, A's start
// makes the tables writable, B's start and A's end change nothing, and B's end makes them
// read-only again.
void NMUserTools::startRun(NMModelController* ctrl)
{
    // the tables are writable from the first run's start to the last run's end
    if (mRuns.isEmpty())
    {
        mTablesWritable(true);
    }
    auto* watcher = new QFutureWatcher<void>(mContext);
    mRuns.insert(watcher, ctrl);
    // The handler is called on the thread of mContext and not on the pool thread that ran the
    // model. The watcher is still emitting its signal at that point, hence deleteLater() and not
    // delete.
    QObject::connect(watcher, &QFutureWatcher<void>::finished, mContext, [this, watcher] {
        mRuns.remove(watcher);
        watcher->deleteLater();
        if (mRuns.isEmpty())
        {
            mTablesWritable(false);
        }
    });
    // The future is set last: a short run could otherwise finish before the connection exists, and
    // its entry would stay in mRuns.
    watcher->setFuture(QtConcurrent::run([ctrl] { ctrl->executeModel(kRoot); }));
}

// Asks all tools to stop before waiting for the first one, so that the models wind down side by
// side and not one after another.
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
        // The keys of mRuns are the watchers that startRun() put there, which makes the cast
        // valid. Waiting does not empty mRuns; the finished handlers do that when their events are
        // delivered.
        static_cast<QFutureWatcher<void>*>(run)->waitForFinished();
    }
}

void NMUserTools::feedSelection(const NMLayer* layer)
{
    // first() must not be called on an empty map. Otherwise it gives the tool whose name sorts
    // lowest.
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
            // A row of -1 stands for no layer or no selection. For a first range covering rows 7
            // to 9 the input becomes 7; further ranges are not looked at.
            int row = -1;
            if (layer != nullptr && !layer->getSelection().isEmpty())
            {
                row = layer->getSelection().first().top();
            }
            tool->updateActionParameter(name, row, NMAbstractAction::NM_ACTION_INPUT_LAYER_SELECTION);
            break;
        }
        case NMAbstractAction::NM_ACTION_INPUT_LAYER_SELBBOX:
            // Unlike the selected row, the box input keeps its last value when there is no layer.
            if (layer != nullptr)
            {
                const double* box = layer->getSelectionBBox();
                // The text holds the four numbers in the box's own order with up to six
                // significant digits: 0, 12.5, 3 and 40 give "0 12.5 3 40".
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

// Puts the picked cell's id into the setting named by the tool's ID trigger and starts the model:
// with the key "zone" and cell 42, the setting "zone" is 42 for this run. Unknown tools and tools
// without such a trigger are passed over silently.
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
    // The running test stands before the new setting, so that a pick during a run does not change
    // a value the model may still read.
    if (controller != nullptr && !refuseRunning(tool))
    {
        controller->updateSettings(key, QVariant::fromValue<qlonglong>(cellId));
        startRun(controller);
    }
}

// Clears what is stored under the bar's name as a whole, where removeTool() takes out a single
// tool's entry.
void NMUserTools::forgetToolBar(const QString& barName)
{
    NMDesktopSettings settings;
    settings.beginGroup(kToolBarsGroup);
    settings.remove(barName);
    settings.endGroup();
}

// Writes the layer's file name into the input with the FILENAME trigger, but only if the tool has
// neither a COLUMN nor a TABLENAME trigger. In all other cases, a null layer among them, the input
// stays as it is.
void NMUserTools::updateTriggerParameters(NMAbstractAction* act, const NMLayer* layer)
{
    if (act == nullptr)
    {
        return;
    }
    const QString fileKey = act->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_FILENAME);
    if (!fileKey.isEmpty() && act->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_COLUMN).isEmpty()
        && act->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_TABLENAME).isEmpty() && layer != nullptr)
    {
        // The name is encoded as UTF-8 because the readers of dynamicPropertyNames() decode it
        // that way; another encoding would split a name with special characters into two
        // properties.
        act->setProperty(fileKey.toUtf8().constData(), layer->getFileName());
    }
}

// Shows each output of a finished model through the display callbacks. An output that cannot be
// shown is skipped and the remaining ones still get their turn.
void NMUserTools::displayOutputs(NMModelController* controller, const OutputDisplay& display)
{
    if (controller == nullptr)
    {
        return;
    }
    NMAbstractAction* tool = mUserActions.value(controller->objectName(), nullptr);
    if (tool == nullptr)
    {
        mLog(NMLogger::NM_LOG_DEBUG,
             QStringLiteral("displayUserModelOutput(): Couldn't find user model '%1'!").arg(controller->objectName()));
        return;
    }

    const NMAbstractAction::NMOutputMap outputs = tool->getOutputs();
    for (auto output = outputs.cbegin(); output != outputs.cend(); ++output)
    {
        const QString invalid = QStringLiteral("%1: Invalid output component '%2'!").arg(tool->objectName(), output.key());
        // An output may be named by component name or by user id. The component name is tried
        // first; of several components sharing a user id the first is taken.
        NMModelComponent* comp = controller->getComponent(output.key());
        if (comp == nullptr)
        {
            const QList<NMModelComponent*> byUserId = controller->getComponents(output.key());
            comp = byUserId.isEmpty() ? nullptr : byUserId.first();
        }
        const auto* aggregate = qobject_cast<NMIterableComponent*>(comp);
        NMProcess* process = aggregate != nullptr ? aggregate->getProcess() : nullptr;
        const bool buffer = comp != nullptr && comp->objectName().startsWith(QLatin1String("DataBuffer"));
        // A component called "DataBuffer3", say, passes without a process; any other needs one. A
        // missing component fails both tests, so comp is not null from here on.
        if (!buffer && process == nullptr)
        {
            mLog(NMLogger::NM_LOG_ERROR, invalid);
            continue;
        }

        if (output.value() == NMAbstractAction::NM_ACTION_DISPLAY_FILENAME)
        {
            // a data buffer holds no file of its own
            if (process == nullptr)
            {
                mLog(NMLogger::NM_LOG_ERROR, invalid);
                continue;
            }
            const QVariant fileNames = process->getParameter(QStringLiteral("FileNames"));
            const QVariant fileName = process->getParameter(QStringLiteral("FileName"));
            const QVariant tableName = process->getParameter(QStringLiteral("TableName"));
            // A FileNames parameter takes precedence over the FileName and TableName pair. Just
            // its first file is loaded, and an empty list shows nothing and logs nothing.
            if (fileNames.isValid())
            {
                const QStringList files = fileNames.toStringList();
                if (!files.isEmpty())
                {
                    display.loadImage(files.first());
                }
            }
            else if (fileName.isValid() && tableName.isValid())
            {
                display.importTable(fileName.toString(), tableName.toString());
            }
            else
            {
                mLog(NMLogger::NM_LOG_ERROR, QStringLiteral("%1: Failed to display output table!").arg(tool->objectName()));
            }
        }
        else
        {
            // An output without data is passed over silently. Otherwise a data object is shown as
            // an image, and a table is tried only when there is none.
            const QSharedPointer<NMItkDataObjectWrapper> data = comp->getOutput(0);
            if (data.isNull())
            {
                continue;
            }
            if (data->getDataObject() != nullptr)
            {
                display.showImage(output.key(), comp, data);
                continue;
            }
            auto* table = dynamic_cast<otb::SQLiteTable*>(data->getOTBTab().GetPointer());
            // A table without a database file name is not shown.
            if (table != nullptr && !table->GetDbFileName().empty())
            {
                display.showTable(table);
            }
        }
    }
    // The reset waits until all outputs have been handed over, since it acts on the components
    // whose data the loop reads.
    controller->resetComponent(kRoot);
}
