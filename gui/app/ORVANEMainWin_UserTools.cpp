// User tool bars, user models and user tools: finding and saving user models, loading them as
// tools onto the user's own tool bars, running them and showing what their models made.
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>

#include "ModelComponentList.h"
#include "NMAbstractAction.h"
#include "NMDataComponent.h"
#include "NMGlobalHelper.h"
#include "NMImageLayer.h"
#include "NMItkDataObjectWrapper.h"
#include "NMListWidget.h"
#include "NMMapPicking.h"
#include "NMModelAction.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMQVTKOpenGLWidget.h"
#include "NMVtkInteractorStyleImage.h"
#include "NMToolBar.h"
#include "NMUserTools.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"
#include "ui_ORVANEMainWin.h"

// ---------------------------------------------------------------------------------------------
// user tool bars

NMToolBar* ORVANEMainWin::findUserToolBar(const QString& name) const
{
    // Searches all descendants and returns the first match. createUserToolBar() refuses a name
    // already taken, so the bars it makes stay distinguishable; callers have to expect null for an
    // unknown name.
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

// Extends Qt's own menu of docks and tool bars by entries for the bar pressed last. They appear
// only when updateLastToolBar() has recorded a name.
QMenu* ORVANEMainWin::createPopupMenu()
{
    QMenu* menu = QMainWindow::createPopupMenu();
    // QMainWindow returns null when it has nothing to list, yet the entries below still need a
    // menu.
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
    // An empty name is turned away because an empty mLastToolBar means that no bar was pressed.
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
    // findUserToolBar(), the settings groups and Qt's saveState() all identify the bar by this
    // name, so it is set before the bar joins the window.
    bar->setObjectName(tbname);
    bar->setOrientation(Qt::Horizontal);
    bar->setLogger(mLogger);
    addToolBar(Qt::TopToolBarArea, bar);
    // the name must be known before the context menu of the same press is built
    connect(bar, &NMToolBar::signalPopupMenu, this, &ORVANEMainWin::updateLastToolBar, Qt::DirectConnection);
}

void ORVANEMainWin::updateLastToolBar()
{
    // The bar is known only as the signal's sender; called directly, this clears the name.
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
        // The recorded bar is gone, so the stale name is dropped and the context menu stops
        // offering it.
        mLastToolBar.clear();
        return;
    }

    // a running tool's controller goes with the bar: the bar stays whole until all runs ended
    const QList<NMAbstractAction*> tools = bar->findChildren<NMAbstractAction*>();
    // A pass of its own before anything is removed: with three tools and the third running, a
    // single loop would already have taken the first two off.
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

    // Needs the bar's name and so comes before the delete. writeSettings() removes no groups, so a
    // removed bar has to be forgotten here.
    NMUserTools::forgetToolBar(bar->objectName());

    // removeUserTool() has only scheduled the tools for deletion. Those still owned by the bar go
    // with it now, and Qt discards the pending events of a destroyed object.
    delete bar;
}

// ---------------------------------------------------------------------------------------------
// user models

void ORVANEMainWin::scanUserModels()
{
    // The folder comes from mSettings, so a caller has to store a new UserModels path first, as
    // readSettings() and updateSettings() do.
    mUserTools->scanUserModels(mSettings.value(QStringLiteral("UserModels")).toString(), mUserModelListWidget,
                               mUserModelPath, mUserModels);
}

QString ORVANEMainWin::getUserModelPath(const QString& model) const
{
    // An unknown model gives an empty string.
    return mUserModelPath.value(model);
}

void ORVANEMainWin::addModelToUserModelList(const QString& modelName)
{
    NMModelController* controller = NMGlobalHelper::getModelController();
    const NMModelComponent* comp = controller != nullptr ? controller->getComponent(modelName) : nullptr;
    // Passed as a callback, so NMUserTools can ask before overriding without knowing the window.
    // Anything but Yes counts as no, and No is the default button.
    const auto confirmOverride = [this](const QString& name) {
        return NMGlobalHelper::question(this, QStringLiteral("Add User Model"),
                                        QStringLiteral("The model '%1' already exists! Do you want to override the model?")
                                            .arg(name),
                                        QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
               == QMessageBox::Yes;
    };
    NMUserTools::UserModelTarget target;
    // False ends the whole action here: nothing is exported and the list stays as it is.
    if (!mUserTools->userModelTarget(comp, modelName, mSettings.value(QStringLiteral("UserModels")).toString(),
                                     confirmOverride, target))
    {
        return;
    }
    if (QGraphicsItem* item = ui->modelViewWidget->getScene()->getComponentItem(modelName))
    {
        ui->modelViewWidget->exportItems({item}, target.modelFile, false);
    }
    // An overridden model is listed already; adding it again would show it twice.
    if (target.isNew)
    {
        NMUserTools::listUserModel(mUserModelListWidget, mUserModelPath, target.name,
                                   QFileInfo(target.modelFile).absolutePath());
    }
}

// Follows the event filter convention: true consumes the event, false lets it go on to the list.
// Drag and drop events of an item view arrive at its viewport, hence the comparison with that and
// not with the list itself.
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
        // QDragEnterEvent derives from QDragMoveEvent, so one cast serves both cases.
        auto* drag = static_cast<QDragMoveEvent*>(event);
        if (!checkMimeDataForModelComponent(drag->mimeData()).isEmpty())
        {
            drag->acceptProposedAction();
        }
        // Consumed even when the data is no model component, so the list's own drag handling does
        // not get to accept it.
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
    // Ties a new tool and its controller to the window; loadTool() receives it as a callback. Qt
    // calls slots in the order of their connection, so on signalModelStopped showBusyEnd() is
    // connected ahead of displayUserModelOutput() and the busy display ends before results are
    // shown.
    const auto wire = [this](NMModelAction* tool, NMModelController* controller) {
        connect(this, &ORVANEMainWin::settingsUpdated, tool, &NMAbstractAction::updateSettings);
        connect(controller->getLogger(), &NMLogger::sendLogMsg, this, &ORVANEMainWin::appendHtmlMsg);
        // the abort must reach the tool while its model runs on a pool thread
        connect(ui->modelViewWidget, &NMModelViewWidget::requestModelAbortion, tool, &NMModelAction::requestAbort,
                Qt::DirectConnection);
        connect(controller, &NMModelController::signalModelStarted, this, &ORVANEMainWin::showBusyStart);
        connect(controller, &NMModelController::signalModelStopped, this, &ORVANEMainWin::showBusyEnd);
        connect(controller, &NMModelController::signalModelStopped, this, &ORVANEMainWin::displayUserModelOutput);
        connect(tool, &NMAbstractAction::signalRemoveUserTool, this, &ORVANEMainWin::removeUserTool);
    };
    NMModelAction* tool =
        mUserTools->loadTool(modelPath, userModel, findUserToolBar(toolBarName), mSettings, mLogger, wire);
    // Null means that no tool was made, so there is nothing to register or connect.
    if (tool == nullptr)
    {
        return;
    }
    // The list holds plain pointers, so removeUserTool() has to take the tool out again before it
    // is deleted.
    mExclusiveActions << tool;
    // A checkable tool is a map mode: triggering it only arms it, and processUserPickAction() runs
    // it later. Any other tool runs its model as soon as it is triggered.
    if (tool->isCheckable())
    {
        connect(tool, &QAction::triggered, this, &ORVANEMainWin::selectUserTool);
    }
    else
    {
        connect(tool, &QAction::triggered, this, &ORVANEMainWin::executeUserModel);
    }
}

void ORVANEMainWin::addUserModelToolToToolBar()
{
    NMToolBar* bar = mLastToolBar.isEmpty() ? nullptr : findUserToolBar(mLastToolBar);
    // The bar may have been removed since the name was recorded, and without scanned models there
    // would be nothing to choose from.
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
    // On refusal the tool stays registered and alive.
    if (!mUserTools->removeTool(act))
    {
        return;
    }
    mExclusiveActions.removeOne(act);
    ui->modelViewWidget->updateToolContextBox();
    // Deletion waits for the event loop because this slot can be running on the tool's own
    // signalRemoveUserTool; deleting at once would destroy the sender in the middle of its signal.
    act->deleteLater();
}

// ---------------------------------------------------------------------------------------------
// running tools

void ORVANEMainWin::executeUserModel()
{
    auto* tool = qobject_cast<NMModelAction*>(sender());
    // The order matters: the cast gives null for a sender that is no model tool, and both null
    // tests have to pass before refuseRunning() gets the tool.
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
    // The map may have no such interactor style; the mode and the tool name are then skipped,
    // while the exclusive actions below are still updated.
    if (NMVtkInteractorStyleImage* style = nmmappicking::mapStyle(ui->qvtkWidget))
    {
        if (toggled)
        {
            style->setNMInteractorMode(NMVtkInteractorStyleImage::NM_INTERACT_MULTI);
            // The style carries the armed tool by name. processUserPickAction() reads it back when
            // a cell is picked, so object names have to stay unique among the tools.
            style->setUserTool(tool->objectName().toStdString());
        }
        else
        {
            // Clears the name, so that later picks no longer refer to this tool; the interactor
            // mode is left as it is.
            style->setUserTool(std::string());
        }
    }
    updateExclusiveActions(tool->objectName(), toggled);
}

void ORVANEMainWin::processUserPickAction(long long cellId, bool bSelection)
{
    // A selection is handed on as the selected layer and cellId plays no part. A pick goes to the
    // armed tool with the cell's id, and does nothing when the map has no matching style.
    if (bSelection)
    {
        mUserTools->feedSelection(mLayerList->getSelectedLayer());
    }
    else if (const NMVtkInteractorStyleImage* style = nmmappicking::mapStyle(ui->qvtkWidget))
    {
        mUserTools->runPickedTool(QString::fromStdString(style->getUserTool()), cellId);
    }
}

void ORVANEMainWin::displayUserModelOutput()
{
    // NMUserTools goes through the outputs of the controller that sent the signal, and these
    // callbacks do the showing in the window. They capture this, and the object lives on the
    // stack, so it serves for this call only.
    NMUserTools::OutputDisplay display;
    display.loadImage = [this](const QString& fileName) { loadImageLayer(fileName); };
    display.importTable = [this](const QString& fileName, const QString& tableName) {
        importTable(fileName, NM_TABVIEW_STANDALONE, false, tableName);
    };
    display.showImage = [this](const QString& name, NMModelComponent* comp,
                               const QSharedPointer<NMItkDataObjectWrapper>& image) {
        showUserModelImage(name, comp, image);
    };
    display.showTable = [this](otb::SQLiteTable* table) { createTableView(table); };
    mUserTools->displayOutputs(qobject_cast<NMModelController*>(sender()), display);
}

void ORVANEMainWin::showUserModelImage(const QString& name, NMModelComponent* comp,
                                       const QSharedPointer<NMItkDataObjectWrapper>& image)
{
    // Name, logger and signal connections are in place before setImage(), so that messages and
    // signals raised while the image is set already reach the window.
    auto* layer = new NMImageLayer(getRenderWindow(), nullptr, this);
    layer->setObjectName(name);
    layer->setLogger(mLogger);
    connectImageLayerProcSignals(layer);
    layer->setImage(image);
    // A missing renderer after setImage() is how a failure shows.
    if (layer->getRenderer() == nullptr)
    {
        // an image the map cannot show makes no layer
        delete layer;
        return;
    }
    // the layer follows the buffer through later runs
    if (auto* buffer = qobject_cast<NMDataComponent*>(comp))
    {
        // Qt cuts this connection when either the buffer or the layer is destroyed, so neither has
        // to know of the other's end. A component of another type gives a layer that stays with
        // this one image.
        connect(buffer, &NMDataComponent::NMDataComponentChanged, layer, &NMImageLayer::updateSourceBuffer);
    }
}

void ORVANEMainWin::updateUserModelTriggerParameters(NMAbstractAction* uact)
{
    NMUserTools::updateTriggerParameters(uact, mLayerList->getSelectedLayer());
}
