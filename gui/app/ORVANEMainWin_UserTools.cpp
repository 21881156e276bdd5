// User tool bars, user models and user tools: finding and saving user models, loading them as
// tools onto the user's own tool bars, running them and showing what their models made.
#include <QDir>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QListWidgetItem>
#include <QMenu>
#include <QMessageBox>

#include "vtkRenderWindowInteractor.h"

#include "ModelComponentList.h"
#include "NMAbstractAction.h"
#include "NMDesktopSettings.h"
#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMIterableComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMLayer.h"
#include "NMListWidget.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelSerialiser.h"
#include "NMModelViewWidget.h"
#include "NMProcess.h"
#include "NMQVTKOpenGLWidget.h"
#include "NMSequentialIterComponent.h"
#include "NMToolBar.h"
#include "NMUserTools.h"
#include "NMVtkInteractorStyleImage.h"
#include "ORVANEMainWin.h"
#include "nmFileSystemName.h"
#include "otbSQLiteTable.h"
#include "ui_ORVANEMainWin.h"

namespace
{
const QString kToolBarsGroup = QStringLiteral("UserToolBars");
const QString kModelIcon = QStringLiteral(":model-icon.png");
const QString kRoot = QStringLiteral("root");

/*! The map's interactor style, when it is the program's own. */
NMVtkInteractorStyleImage* mapStyle(NMQVTKOpenGLWidget* widget)
{
    vtkRenderWindowInteractor* interactor = widget != nullptr ? widget->interactor() : nullptr;
    return interactor != nullptr ? NMVtkInteractorStyleImage::SafeDownCast(interactor->GetInteractorStyle()) : nullptr;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// user tool bars

NMToolBar* ORVANEMainWin::findUserToolBar(const QString& name) const
{
    const QList<NMToolBar*> bars = findChildren<NMToolBar*>();
    for (NMToolBar* bar : bars)
    {
        if (bar->objectName() == name)
        {
            return bar;
        }
    }
    return nullptr;
}

QMenu* ORVANEMainWin::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    if (menu == nullptr)
    {
        menu = new QMenu(this);
    }
    if (!mLastToolBar.isEmpty())
    {
        menu->addSeparator();
        QAction* remove = menu->addAction(QStringLiteral("%1 '%2'").arg(tr("Remove"), mLastToolBar));
        connect(remove, &QAction::triggered, this, &ORVANEMainWin::removeUserToolBar);
        menu->addSeparator();
        QAction* add = menu->addAction(QStringLiteral("Add User Tool ..."));
        connect(add, &QAction::triggered, this, &ORVANEMainWin::addUserModelToolToToolBar);
    }
    return menu;
}

void ORVANEMainWin::addUserToolBar()
{
    bool ok = false;
    const QString name =
        NMGlobalHelper::getText(this, QStringLiteral("Add Tool Bar"), QStringLiteral("Tool Bar Name:"), QString(), &ok);
    if (ok && !name.isEmpty())
    {
        createUserToolBar(name);
    }
}

void ORVANEMainWin::createUserToolBar(const QString& tbname, const QByteArray& ba)
{
    if (findUserToolBar(tbname) != nullptr)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("There is already a Tool Bar '%1'!").arg(tbname));
        return;
    }
    auto* bar = new NMToolBar(tbname, this);
    if (!ba.isEmpty())
    {
        bar->restoreGeometry(ba);
    }
    bar->setAllowedAreas(Qt::AllToolBarAreas);
    bar->setObjectName(tbname);
    bar->setOrientation(Qt::Horizontal);
    bar->setLogger(mLogger);
    addToolBar(Qt::TopToolBarArea, bar);
    // the name must be known before the context menu of the same press is built
    connect(bar, &NMToolBar::signalPopupMenu, this, &ORVANEMainWin::updateLastToolBar, Qt::DirectConnection);
}

void ORVANEMainWin::updateLastToolBar()
{
    mLastToolBar = sender() != nullptr ? sender()->objectName() : QString();
}

void ORVANEMainWin::removeUserToolBar()
{
    if (mLastToolBar.isEmpty())
    {
        return;
    }
    NMToolBar* bar = findUserToolBar(mLastToolBar);
    if (bar == nullptr)
    {
        mLastToolBar.clear();
        return;
    }

    // a running tool's controller goes with the bar: the bar stays whole until all runs ended
    const QList<NMAbstractAction*> tools = bar->findChildren<NMAbstractAction*>();
    for (const NMAbstractAction* tool : tools)
    {
        if (mUserTools->isRunning(tool))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Can't remove Tool Bar '%1' while its tool '%2' is still running!")
                                               .arg(bar->objectName(), tool->objectName()));
            return;
        }
    }
    for (NMAbstractAction* tool : tools)
    {
        removeUserTool(tool);
    }
    removeToolBar(bar);
    mLastToolBar.clear();

    NMDesktopSettings settings;
    settings.beginGroup(kToolBarsGroup);
    settings.remove(bar->objectName());
    settings.endGroup();

    delete bar;
}

// ---------------------------------------------------------------------------------------------
// user models

void ORVANEMainWin::scanUserModels()
{
    mUserTools->scanUserModels(mSettings.value(QStringLiteral("UserModels")).toString(), mUserModelListWidget,
                               mUserModelPath, mUserModels);
}

QString ORVANEMainWin::getUserModelPath(const QString& model) const
{
    return mUserModelPath.value(model);
}

void ORVANEMainWin::addModelToUserModelList(const QString& modelName)
{
    NMModelController* controller = NMGlobalHelper::getModelController();
    const NMModelComponent* comp = controller != nullptr ? controller->getComponent(modelName) : nullptr;
    QString name = modelName;
    if (comp != nullptr)
    {
        name = !comp->getUserID().isEmpty()        ? comp->getUserID()
               : !comp->getDescription().isEmpty() ? comp->getDescription()
                                                   : modelName;
    }

    // the name becomes a file name inside the folder of user models and nowhere else
    const QString folder = QFileInfo(mSettings.value(QStringLiteral("UserModels")).toString()).absoluteFilePath();
    const QString modelFolder = QStringLiteral("%1/%2").arg(folder, name);
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')) || name.contains(QLatin1String(".."))
        || QFileInfo(modelFolder).absolutePath() != folder)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Add User Model: '%1' can't be the name of a user model: it must "
                                                      "not hold '/', '\\' or '..'!")
                                           .arg(name));
        return;
    }

    QString modelFile = QStringLiteral("%1/%2.ovm").arg(folder, name);
    bool isNew = true;
    if (QFileInfo::exists(modelFile) || QFileInfo::exists(modelFolder))
    {
        if (NMGlobalHelper::question(this, QStringLiteral("Add User Model"),
                                     QStringLiteral("The model '%1' already exists! Do you want to override the model?").arg(name),
                                     QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
            != QMessageBox::Yes)
        {
            return;
        }
        if (QFileInfo(modelFolder).isDir())
        {
            modelFile = QStringLiteral("%1/%2.ovm").arg(modelFolder, name);
        }
        isNew = false;
    }

    if (QGraphicsItem* item = ui->modelViewWidget->getScene()->getComponentItem(modelName))
    {
        ui->modelViewWidget->exportItems({item}, modelFile, false);
    }
    if (isNew)
    {
        new QListWidgetItem(QIcon(kModelIcon), name, mUserModelListWidget);
        mUserModelPath.insert(name, QFileInfo(modelFile).absolutePath());
    }
}

bool ORVANEMainWin::userModelListEvent(QObject* obj, QEvent* event)
{
    if (obj != mUserModelListWidget->viewport())
    {
        return false;
    }
    switch (event->type())
    {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    {
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!checkMimeDataForModelComponent(drag->mimeData()).isEmpty())
        {
            drag->acceptProposedAction();
        }
        return true;
    }
    case QEvent::Drop:
    {
        auto* drop = static_cast<QDropEvent*>(event);
        const QString name = checkMimeDataForModelComponent(drop->mimeData());
        if (!name.isEmpty())
        {
            addModelToUserModelList(name);
        }
        drop->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------
// loading and removing tools

void ORVANEMainWin::loadUserModelTool(const QString& modelPath, const QString& userModel, const QString& toolBarName)
{
    const QString toolTableName = QStringLiteral("%1Tool").arg(userModel);
    QString modelFolder = modelPath;
    QString toolDb = QStringLiteral("%1/%2.ovd").arg(modelFolder, toolTableName);
    const QString readToolTableError = QStringLiteral("Load User Tool: Couldn't read tool table for '%1'!").arg(userModel);
    if (!QFileInfo(toolDb).isReadable())
    {
        const QString subFolder = QStringLiteral("%1/%2").arg(modelPath, userModel);
        const QString subDb = QStringLiteral("%1/%2Tool.ovd").arg(subFolder, userModel);
        if (!QFileInfo(subDb).isReadable())
        {
            logMsg(NMLogger::NM_LOG_ERROR, readToolTableError);
            return;
        }
        modelFolder = subFolder;
        toolDb = subDb;
    }

    const QString modelFile = QStringLiteral("%1/%2.ovm").arg(modelFolder, userModel);
    if (!QFileInfo(modelFile).isReadable())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: Couldn't read tool's user model '%1'!").arg(modelFile));
        return;
    }

    otb::SQLiteTable::Pointer table = otb::SQLiteTable::New();
    table->SetUseSharedCache(false);
    if (!table->SetDbFileName(nmFileSystemName(toolDb)) || !table->openConnection())
    {
        logMsg(NMLogger::NM_LOG_ERROR, readToolTableError);
        return;
    }
    table->SetTableName(toolTableName.toStdString());
    table->PopulateTableAdmin();

    NMToolBar* bar = findUserToolBar(toolBarName);
    if (bar == nullptr)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: Couldn't find specified tool bar!"));
        return;
    }

    const std::string rawName = table->GetStrValue("AdminValue", "Admin = 'Name'");
    const QString toolName = QString::fromStdString(rawName);
    // without a name the tool could neither be told apart nor be saved with its bar
    if (toolName.isEmpty() || rawName == table->GetStrNodata())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Load User Tool: The tool table of '%1' names no tool!").arg(userModel));
        return;
    }
    table = nullptr;

    if (bar->findChild<NMAbstractAction*>(toolName) != nullptr)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("User Tool '%1' has already been loaded!").arg(toolName));
        return;
    }

    auto* tool = new NMModelAction(toolName, bar);
    tool->setObjectName(toolName);
    tool->setModelName(userModel);
    tool->setModelPath(modelFolder);
    tool->setLogger(mLogger);
    mExclusiveActions << tool;

    // a model in a folder of its own name lives in that folder's parent
    const int lastSlash = modelFolder.lastIndexOf(QLatin1Char('/'));
    const QString userModels = modelFolder.mid(lastSlash + 1) == userModel ? modelFolder.left(lastSlash) : modelFolder;
    tool->setCheckable(false);

    auto* controller = new NMModelController(tool);
    controller->setObjectName(toolName);
    controller->getLogger()->setHtmlMode(true);
    controller->updateSettings(QStringLiteral("UserModels"), userModels);
    controller->updateSettings(QStringLiteral("Workspace"), mSettings.value(QStringLiteral("Workspace")));
    controller->updateSettings(QStringLiteral("ORVANEPath"), mSettings.value(QStringLiteral("ORVANEPath")));

    connect(this, &ORVANEMainWin::settingsUpdated, tool, &NMAbstractAction::updateSettings);
    connect(controller->getLogger(), &NMLogger::sendLogMsg, this, &ORVANEMainWin::appendHtmlMsg);
    // the abort must reach the tool while its model runs on a pool thread
    connect(ui->modelViewWidget, &NMModelViewWidget::requestModelAbortion, tool, &NMModelAction::requestAbort,
            Qt::DirectConnection);
    connect(controller, &NMModelController::signalModelStarted, this, &ORVANEMainWin::showBusyStart);
    connect(controller, &NMModelController::signalModelStopped, this, &ORVANEMainWin::showBusyEnd);
    connect(controller, &NMModelController::signalModelStopped, this, &ORVANEMainWin::displayUserModelOutput);
    connect(tool, &NMAbstractAction::signalRemoveUserTool, this, &ORVANEMainWin::removeUserTool);
    tool->setModelController(controller);

    NMModelSerialiser serialiser;
    serialiser.setModelController(controller);
    serialiser.setLogger(mLogger);
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(kRoot);
    root->setDescription(QStringLiteral("Top level model component managed by the ModelController"));
    controller->addComponent(root, nullptr);
    serialiser.parseComponent(modelFile, nullptr, controller);

    tool->reloadUserConfig();
    if (tool->getTriggerCount() == 0)
    {
        tool->setTrigger(QString(), NMAbstractAction::NM_ACTION_TRIGGER_NIL);
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Load User Tool: No trigger parameters specified!"));
    }

    if (tool->isCheckable())
    {
        connect(tool, &QAction::triggered, this, &ORVANEMainWin::selectUserTool);
    }
    else
    {
        connect(tool, &QAction::triggered, this, &ORVANEMainWin::executeUserModel);
    }
    bar->addAction(tool);
    mUserActions.insert(toolName, tool);
}

void ORVANEMainWin::addUserModelToolToToolBar()
{
    NMToolBar* bar = mLastToolBar.isEmpty() ? nullptr : findUserToolBar(mLastToolBar);
    if (bar == nullptr || mUserModels.isEmpty())
    {
        return;
    }
    bool ok = false;
    const QString choice = NMGlobalHelper::getItem(bar, QStringLiteral("Add User-Model Tool"),
                                                   QStringLiteral("Select User Model"), mUserModels, 0, false, &ok);
    if (ok && !choice.isEmpty())
    {
        loadUserModelTool(mSettings.value(QStringLiteral("UserModels")).toString(), choice, bar->objectName());
        ui->modelViewWidget->updateToolContextBox();
    }
}

const NMAbstractAction* ORVANEMainWin::getUserTool(const QString& name) const
{
    return mUserTools->getUserTool(name);
}

QStringList ORVANEMainWin::getUserToolsList() const
{
    return mUserTools->getUserToolsList();
}

void ORVANEMainWin::removeUserTool(NMAbstractAction* act)
{
    if (act == nullptr)
    {
        return;
    }
    if (auto* modelAction = qobject_cast<NMModelAction*>(act))
    {
        if (mUserTools->isRunning(act))
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Can't remove User Tool while model is still running!"));
            return;
        }
        if (modelAction->getModelController() != nullptr)
        {
            modelAction->getModelController()->resetComponent(kRoot);
        }
    }
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("Removing user tool '%1'").arg(act->text()));

    mExclusiveActions.removeOne(act);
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
    ui->modelViewWidget->updateToolContextBox();
    act->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// running tools

void ORVANEMainWin::executeUserModel()
{
    auto* tool = qobject_cast<NMModelAction*>(sender());
    if (tool == nullptr || tool->getModelController() == nullptr || mUserTools->refuseRunning(tool))
    {
        return;
    }
    mUserTools->startRun(tool->getModelController());
}

void ORVANEMainWin::selectUserTool(bool toggled)
{
    auto* tool = qobject_cast<QAction*>(sender());
    if (tool == nullptr)
    {
        return;
    }
    tool->setChecked(toggled);
    if (NMVtkInteractorStyleImage* style = mapStyle(ui->qvtkWidget))
    {
        if (toggled)
        {
            style->setNMInteractorMode(NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
            style->setUserTool(tool->objectName().toStdString());
        }
        else
        {
            style->setUserTool(std::string());
        }
    }
    updateExclusiveActions(tool->objectName(), toggled);
}

void ORVANEMainWin::processUserPickAction(long long cellId, bool bSelection)
{
    if (bSelection)
    {
        mUserTools->feedSelection(mLayerList->getSelectedLayer());
    }
    else if (const NMVtkInteractorStyleImage* style = mapStyle(ui->qvtkWidget))
    {
        mUserTools->runPickedTool(QString::fromStdString(style->getUserTool()), cellId);
    }
}

void ORVANEMainWin::displayUserModelOutput()
{
    auto* controller = qobject_cast<NMModelController*>(sender());
    if (controller == nullptr)
    {
        return;
    }
    NMAbstractAction* tool = mUserActions.value(controller->objectName(), nullptr);
    if (tool == nullptr)
    {
        logMsg(NMLogger::NM_LOG_DEBUG,
               QStringLiteral("displayUserModelOutput(): Couldn't find user model '%1'!").arg(controller->objectName()));
        return;
    }

    const NMAbstractAction::NMOutputMap outputs = tool->getOutputs();
    for (auto output = outputs.cbegin(); output != outputs.cend(); ++output)
    {
        const QString invalid = QStringLiteral("%1: Invalid output component '%2'!").arg(tool->objectName(), output.key());
        NMModelComponent* comp = controller->getComponent(output.key());
        if (comp == nullptr)
        {
            const QList<NMModelComponent*> byUserId = controller->getComponents(output.key());
            comp = byUserId.isEmpty() ? nullptr : byUserId.first();
        }
        const auto* aggregate = qobject_cast<NMIterableComponent*>(comp);
        NMProcess* process = aggregate != nullptr ? aggregate->getProcess() : nullptr;
        const bool buffer = comp != nullptr && comp->objectName().startsWith(QLatin1String("DataBuffer"));
        if (!buffer && process == nullptr)
        {
            logMsg(NMLogger::NM_LOG_ERROR, invalid);
            continue;
        }

        if (output.value() == NMAbstractAction::NM_ACTION_DISPLAY_FILENAME)
        {
            // a data buffer holds no file of its own
            if (process == nullptr)
            {
                logMsg(NMLogger::NM_LOG_ERROR, invalid);
                continue;
            }
            const QVariant fileNames = process->getParameter(QStringLiteral("FileNames"));
            const QVariant fileName = process->getParameter(QStringLiteral("FileName"));
            const QVariant tableName = process->getParameter(QStringLiteral("TableName"));
            if (fileNames.isValid())
            {
                const QStringList files = fileNames.toStringList();
                if (!files.isEmpty())
                {
                    loadImageLayer(files.first());
                }
            }
            else if (fileName.isValid() && tableName.isValid())
            {
                importTable(fileName.toString(), NM_TABVIEW_STANDALONE, false, tableName.toString());
            }
            else
            {
                logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("%1: Failed to display output table!").arg(tool->objectName()));
            }
        }
        else
        {
            const QSharedPointer<NMItkDataObjectWrapper> data = comp->getOutput(0);
            if (data.isNull())
            {
                continue;
            }
            if (data->getDataObject() != nullptr)
            {
                showUserModelImage(output.key(), comp, data);
                continue;
            }
            auto* table = dynamic_cast<otb::SQLiteTable*>(data->getOTBTab().GetPointer());
            if (table != nullptr && !table->GetDbFileName().empty())
            {
                createTableView(table);
            }
        }
    }
    controller->resetComponent(kRoot);
}

void ORVANEMainWin::showUserModelImage(const QString& name, NMModelComponent* comp,
                                       const QSharedPointer<NMItkDataObjectWrapper>& image)
{
    auto* layer = new NMImageLayer(getRenderWindow(), nullptr, this);
    layer->setObjectName(name);
    layer->setLogger(mLogger);
    connectImageLayerProcSignals(layer);
    layer->setImage(image);
    if (layer->getRenderer() == nullptr)
    {
        // an image the map cannot show makes no layer
        delete layer;
        return;
    }
    // the layer follows the buffer through later runs
    if (auto* buffer = qobject_cast<NMDataComponent*>(comp))
    {
        connect(buffer, &NMDataComponent::NMDataComponentChanged, layer, &NMImageLayer::updateSourceBuffer);
    }
}

void ORVANEMainWin::updateUserModelTriggerParameters(NMAbstractAction* uact)
{
    if (uact == nullptr)
    {
        return;
    }
    const QString fileKey = uact->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_FILENAME);
    const NMLayer* layer = mLayerList->getSelectedLayer();
    if (!fileKey.isEmpty() && uact->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_COLUMN).isEmpty()
        && uact->getTriggerKey(NMAbstractAction::NM_ACTION_TRIGGER_TABLENAME).isEmpty() && layer != nullptr)
    {
        uact->setProperty(fileKey.toUtf8().constData(), layer->getFileName());
    }
}
