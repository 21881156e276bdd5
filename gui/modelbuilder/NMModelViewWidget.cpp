/*
 * Builds the canvas on which a model is put together and keeps two pictures of it in step:
 * components registered by name with a controller, and graphics items in a scene that carry those
 * names as titles. Scene signals bring user actions to slots here, which update component and item
 * together and then emit signalModelChanged; that signal drives the save button and the auto-save
 * timer. Run and reset requests are queued to the controller on its own thread, and running,
 * resetting and linking are refused while a model runs. A second thread hosts the auto-save timer,
 * and the destructor ends both threads before the scene goes.
 */
#include "NMModelViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>

#include <QThread>
#include <QTime>
#include <QTimeLine>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>

#include "NMAggregateComponentItem.h"
#include "NMComponentEditor.h"
#include "NMComponentLinkItem.h"
#include "NMEditModelComponentDialog.h"
#include "NMModelComponentFactory.h"
#include "NMProcess.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelLayoutFile.h"
#include "NMModelScene.h"
#include "NMModelViewWidget_Internal.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "ORVANEMainWin.h"
#include "nmlog.h"

const char* const NMModelViewWidget::ctx = "NMModelViewWidget";

// The set-up order follows the dependencies: the controller needs a thread to move to, the scene
// is given the controller, and the view is built on the scene.
NMModelViewWidget::NMModelViewWidget(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    setAcceptDrops(true);
    // specified: the canvas finds the main window through the helper, for its log and settings
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();

    // a running model must never block the user interface
    mModelRunThread = new QThread(this);
    // The QThread object itself belongs to the thread that created it, so this quit runs at once
    // when the signal is emitted; the event loop inside the thread then ends as soon as it gets
    // control back.
    connect(this, &NMModelViewWidget::widgetIsExiting, mModelRunThread, &QThread::quit);
    mModelRunThread->start(QThread::InheritPriority);

    // The controller gets no parent because Qt refuses to move an object with a parent to another
    // thread. Its lifetime is therefore handled by hand, in the destructor.
    mModelController = new NMModelController();
    mModelController->getLogger()->setHtmlMode(true);
    mModelController->moveToThread(mModelRunThread);

    // The path has to be stored before the process factory is set up below, which reads it back
    // from the controller's settings.
    mModelController->updateSettings(QStringLiteral("ORVANEPath"), NMGlobalHelper::getUserSetting(QStringLiteral("ORVANEPath")));
    mModelController->updateSettings(QStringLiteral("Workspace"), NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")));
    mModelController->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    NMProcessFactory::instance().setOrvanePath(mModelController->getSetting(QStringLiteral("ORVANEPath")).toString());
    mModelController->setLogProvOn();

    // Since the controller lives in the run thread, these two connections are queued: emitting
    // returns at once, and the work starts when that thread's event loop picks it up. Requests are
    // handled one after the other in the order they were emitted.
    connect(this, &NMModelViewWidget::requestModelExecution, mModelController, &NMModelController::executeModel);
    connect(this, &NMModelViewWidget::requestModelReset, mModelController, &NMModelController::resetComponent);
    // the abort must reach the controller while its thread is busy with the model
    connect(this, &NMModelViewWidget::requestModelAbortion, mModelController, &NMModelController::abortModel,
            Qt::DirectConnection);
    connect(mModelController, &NMModelController::signalIsControllerBusy, this,
            &NMModelViewWidget::reportIsModelControllerBusy);
    if (mainWin != nullptr)
    {
        connect(mModelController->getLogger(), &NMLogger::sendLogMsg, mainWin, &ORVANEMainWin::appendHtmlMsg);
        connect(mainWin, &ORVANEMainWin::settingsUpdated, mModelController, &NMModelController::updateSettings);
    }

    // The object name matters: executeModel and resetModel look this component up as "root", while
    // creating and moving components use the mRootComponent pointer. Both routes have to lead to
    // the same object.
    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the model view widget"));
    mModelController->addComponent(root);
    mRootComponent = root;

    mModelScene = new NMModelScene(this);
    mModelScene->setSceneRect(-50000, -50000, 100000, 100000);
    // Without an index the scene searches its items linearly, but adding, moving and removing
    // items costs no index upkeep.
    mModelScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    mModelScene->setModelController(mModelController);
    connect(this, &NMModelViewWidget::linkToolToggled, mModelScene, &NMModelScene::toggleLinkToolButton);
    connect(this, &NMModelViewWidget::selToolToggled, mModelScene, &NMModelScene::toggleSelToolButton);
    connect(this, &NMModelViewWidget::moveToolToggled, mModelScene, &NMModelScene::toggleMoveToolButton);
    connect(this, &NMModelViewWidget::zoomInToolToggled, mModelScene, &NMModelScene::toggleZoomInTool);
    connect(this, &NMModelViewWidget::zoomOutToolToggled, mModelScene, &NMModelScene::toggleZoomOutTool);
    connect(this, &NMModelViewWidget::unselectItems, mModelScene, &NMModelScene::unselectItems);
    connect(this, &NMModelViewWidget::idleMode, mModelScene, &NMModelScene::idleModeOn);
    connect(mModelScene, &NMModelScene::zoom, this, &NMModelViewWidget::zoom);
    connect(mModelScene, &NMModelScene::processItemCreated, this, &NMModelViewWidget::createProcessComponent);
    connect(mModelScene, &NMModelScene::linkItemCreated, this, &NMModelViewWidget::linkProcessComponents);
    connect(mModelScene, &NMModelScene::signalItemMove, this, &NMModelViewWidget::moveComponents);
    connect(mModelScene, &NMModelScene::itemLeftClicked, this, &NMModelViewWidget::updateTreeEditor);
    connect(mModelScene, &NMModelScene::procAggregateCompDblClicked, this, &NMModelViewWidget::callEditComponentDialog);
    connect(mModelScene, &NMModelScene::rootComponentDblClicked, this, &NMModelViewWidget::editRootComponent);

    connect(mModelScene, &NMModelScene::signalModelFileDropped, this, &NMModelViewWidget::processModelFileDrop);
    connect(mModelScene, &NMModelScene::signalItemCopy, this, &NMModelViewWidget::copyComponents);
    connect(mModelScene, &NMModelScene::itemRightBtnClicked, this, &NMModelViewWidget::callItemContextMenu);
    connect(mModelScene, &NMModelScene::widgetTitleBarRightClicked, this, &NMModelViewWidget::callItemContextMenu);

    mModelView = new QGraphicsView(mModelScene, this);
    mModelView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mModelView->setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, false);
    mModelView->setDragMode(QGraphicsView::ScrollHandDrag);
    mModelView->setCursor(Qt::PointingHandCursor);
    mModelView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    mModelView->setMouseTracking(true);
    // Wheel, enter and leave events are delivered to the viewport rather than to the view, so the
    // filter has to sit there; eventFilter compares against the same object.
    mModelView->viewport()->installEventFilter(this);
    mModelView->setInteractive(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildHeaderBar(layout);
    layout->addWidget(mModelView);

    connect(this, &NMModelViewWidget::signalModelChanged, this, &NMModelViewWidget::slotModelChanged);

    startTimerThread();

    initItemContextMenu();

    // A pan lasts 1500 ms and counts frames from 0 to 100, which translateModelView reads as the
    // percentage of the way covered.
    mTimeLine = new QTimeLine(1500, this);
    mTimeLine->setFrameRange(0, 100);
    // frames are whole numbers, the pan step takes them as a share
    connect(mTimeLine, &QTimeLine::frameChanged, this, &NMModelViewWidget::translateModelView);
}

// Stacks three rows above the view: model file, configuration source and search. Save starts out
// disabled, and a change to the model or to a component's properties enables it.
void NMModelViewWidget::buildHeaderBar(QVBoxLayout* layout)
{
    auto* fileRow = new QHBoxLayout();
    fileRow->addWidget(new QLabel(QStringLiteral("Model File: "), this));
    mSaveModelBtn = new QPushButton(QIcon(QStringLiteral(":document-save.png")), QString(), this);
    mSaveModelBtn->setObjectName(QStringLiteral("saveModelButton"));
    mSaveModelBtn->setToolTip(tr("Save Model"));
    mSaveModelBtn->setEnabled(false);
    auto* saveAsBtn = new QPushButton(QIcon(QStringLiteral(":document-save-as.png")), QString(), this);
    saveAsBtn->setObjectName(QStringLiteral("saveModelAsButton"));
    saveAsBtn->setToolTip(tr("Save Model As ..."));
    mModelPathEdit = new QLineEdit(this);
    mModelPathEdit->setObjectName(QStringLiteral("modelPathEdit"));
    mModelPathEdit->setReadOnly(true);
    mModelPathEdit->setPlaceholderText(tr("ORVANE Model FileName"));
    connect(mSaveModelBtn, &QPushButton::pressed, this, &NMModelViewWidget::saveCurrentModel);
    connect(saveAsBtn, &QPushButton::pressed, this, &NMModelViewWidget::saveCurrentModelAs);
    fileRow->addWidget(mSaveModelBtn);
    fileRow->addWidget(saveAsBtn);
    fileRow->addWidget(mModelPathEdit);

    auto* configRow = new QHBoxLayout();
    configRow->addWidget(new QLabel(QStringLiteral("Model Config: "), this));
    mToolContext = new QComboBox(this);
    mToolContext->setObjectName(QStringLiteral("toolContextBox"));
    mToolContext->setEditable(false);
    mToolContext->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The entries and the initial choice are set before the change handler is connected, so
    // building the box does not call updateToolContext.
    mToolContext->addItems({QStringLiteral("None"), QStringLiteral("Model's YAML")});
    mToolContext->setCurrentText(QStringLiteral("None"));
    mConfigPathEdit = new QLineEdit(this);
    mConfigPathEdit->setObjectName(QStringLiteral("configPathEdit"));
    mConfigPathEdit->setReadOnly(true);
    mConfigPathEdit->setPlaceholderText(tr("Model Configuration Source"));
    // by index: removing an entry above the current one reports the same entry again
    connect(mToolContext, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int index) { updateToolContext(mToolContext->itemText(index)); });
    configRow->addWidget(mToolContext);
    configRow->addWidget(mConfigPathEdit);

    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(new QLabel(tr("Search Model: "), this));
    auto* searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchModelEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("Search for components or parameters"));
    searchRow->addWidget(searchEdit);
    connect(searchEdit, &QLineEdit::returnPressed, this, &NMModelViewWidget::searchModelComponent);

    layout->addLayout(fileRow);
    layout->addLayout(configRow);
    layout->addLayout(searchRow);
}

// Gives the auto-save timer a thread of its own. The timer is controlled through signals alone,
// because a QTimer may only be started and stopped from the thread it lives in, and its timeout
// comes back to this widget as a queued call to callAutoSaveModel.
void NMModelViewWidget::startTimerThread()
{
    mTimerThread = new QThread(this);
    connect(this, &NMModelViewWidget::widgetIsExiting, mTimerThread, &QThread::quit);
    mTimerThread->start(QThread::InheritPriority);

    // No parent here either, or moveToThread below would be refused; the thread's finished signal
    // disposes of the timer instead.
    mTimer = new QTimer();
    // Whole-second accuracy is enough for an interval of 60000 ms, that is one minute.
    mTimer->setTimerType(Qt::VeryCoarseTimer);
    mTimer->setInterval(60000);
    // queued into the timer's thread
    connect(this, &NMModelViewWidget::signalSaveTimerStart, mTimer, QOverload<>::of(&QTimer::start));
    connect(this, &NMModelViewWidget::signalSaveTimerStop, mTimer, &QTimer::stop);
    connect(mTimer, &QTimer::timeout, this, &NMModelViewWidget::callAutoSaveModel);
    // The connections above may precede the move because Qt decides between a direct and a queued
    // call when a signal is emitted, not when it is connected.
    mTimer->moveToThread(mTimerThread);
    connect(mTimerThread, &QThread::finished, mTimer, &QObject::deleteLater);
}

// Shuts down in a fixed order: ask the run to abort, tell both threads to quit, wait for them, and
// only then let go of what they use. The scene is a child of this widget and is destroyed after
// this body, so anything that must outlive it has to be detached here.
NMModelViewWidget::~NMModelViewWidget()
{
    // the abort only sets flags, here and now; the run ends at its next check
    if (mbControllerIsBusy || mModelController->isModelRunning())
    {
        // The connection is direct, so abortModel has returned before the threads are told to
        // quit. A queued call would wait behind the very run it is meant to end.
        emit requestModelAbortion();
    }
    // both threads end once their event loops are reached again
    emit widgetIsExiting();
    // Once wait succeeds, no code runs in that thread any more and the controller can be deleted
    // from here. After 10000 ms without success it is left alive, because the run may still be
    // using it.
    if (mModelRunThread->wait(10000))
    {
        delete mModelController;
    }
    else
    {
        const QString msg = QStringLiteral("%1: The model run of '%2' did not stop within 10 s!").arg(ctx, mRunRequest);
        if (mLogger != nullptr)
        {
            logError(msg);
        }
        else
        {
            NMErr(ctx, << msg.toStdString());
        }
        // a thread that still runs must outlive its parent, which would otherwise end the
        // program; the controller stays with it
        mModelRunThread->setParent(nullptr);
    }
    // This thread only serves the timer, so the wait has no time limit. The timer is deleted as
    // the thread finishes.
    mTimerThread->wait();

    // the scene's items go with it, the table views of the main window's table objects stay
    for (QGraphicsItem* item : allComponentItems())
    {
        // A proxy widget owns the widget embedded in it and deletes it along with itself, so the
        // table views have to be released before the scene goes.
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            releaseTableView(static_cast<QGraphicsProxyWidget*>(item));
        }
    }
    // the hand the idle and pan modes show over the whole program goes with the canvas
    const NMModelScene::InteractionMode mode = mModelScene->getInteractionMode();
    // Override cursors form a stack shared by the whole program; one entry is taken off for the
    // mode that is active now.
    if (mode == NMModelScene::NMS_IDLE || mode == NMModelScene::NMS_MOVE)
    {
        QGuiApplication::restoreOverrideCursor();
    }
}

void NMModelViewWidget::setLogger(NMLogger* logger)
{
    // This logger takes the canvas's own messages and is handed on to the scene. The controller
    // writes to a logger of its own, which the constructor connects to the main window.
    mLogger = logger;
    mModelScene->setLogger(logger);
}

using nmcanvas::logLine;

void NMModelViewWidget::logError(const QString& msg) const
{
    logLine(mLogger, NMLogger::NM_LOG_ERROR, msg);
}

void NMModelViewWidget::logWarning(const QString& msg) const
{
    logLine(mLogger, NMLogger::NM_LOG_WARN, msg);
}

void NMModelViewWidget::logInfo(const QString& msg) const
{
    logLine(mLogger, NMLogger::NM_LOG_INFO, msg);
}

void NMModelViewWidget::addWidget(QWidget* w)
{
    mModelScene->addWidget(w, Qt::WindowFlags());
}

void NMModelViewWidget::addItem(QGraphicsItem* item)
{
    mModelScene->addItem(item);
}

QString NMModelViewWidget::getComponentItemTitle(QGraphicsItem* item) const
{
    return NMModelLayoutFile::itemName(item);
}

// The title is the link between the two pictures: the item's title has to equal the component's
// object name. Returns null for an item without a title, so callers have to check the result.
NMModelComponent* NMModelViewWidget::componentFromItem(QGraphicsItem* item) const
{
    const QString title = getComponentItemTitle(item);
    return title.isEmpty() ? nullptr : mModelController->getComponent(title);
}

// Guard for requests that must not overlap a run. Returns true after telling the user, and the
// caller then has to leave without changing anything; returns false straight away when nothing is
// running.
bool NMModelViewWidget::refuseWhileRunning(const QString& title, const QString& text)
{
    if (!mModelController->isModelRunning())
    {
        return false;
    }
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, this);
    NMGlobalHelper::execDialog(&box);
    return true;
}

// Picks what to run from how the slot was reached. The play button, or the lack of a last item,
// means the whole model from "root"; otherwise the component of mLastItem is run. The run itself
// happens later on the controller's thread, so returning from here says nothing about its outcome.
void NMModelViewWidget::executeModel()
{
    if (refuseWhileRunning(QStringLiteral("Execute Model Component"),
                           QStringLiteral("There's already a model running at the moment! Pleasetry again later!")))
    {
        return;
    }
    NMModelComponent* comp = nullptr;
    if ((sender() != nullptr && sender()->objectName() == QLatin1String("ModelPlayButton")) || mLastItem == nullptr)
    {
        comp = mModelController->getComponent(QStringLiteral("root"));
    }
    else
    {
        comp = componentFromItem(mLastItem);
    }
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Failed to perform model execution!").arg(ctx));
        return;
    }
    // Kept so that the destructor can name the request in its message if the run does not stop in
    // time.
    mRunRequest = comp->objectName();
    emit requestModelExecution(comp->objectName());
}

// Puts an item's display back to stopped. Items that are neither a process nor an aggregate have
// no such state and are passed over, as is null, which resetModel may hand in when the scene has
// no item for a name.
void NMModelViewWidget::markStopped(QGraphicsItem* item)
{
    if (item == nullptr)
    {
        return;
    }
    if (item->type() == NMProcessComponentItem::Type)
    {
        auto* procItem = static_cast<NMProcessComponentItem*>(item);
        procItem->reportExecutionStopped(procItem->getTitle());
    }
    else if (item->type() == NMAggregateComponentItem::Type)
    {
        static_cast<NMAggregateComponentItem*>(item)->slotExecutionStopped();
    }
}

// Lists the scene's items together with the members of collapsed groups, which the scene's own
// list does not supply. Members of expanded groups are in the scene already and are not collected
// a second time. Resetting and the destructor rely on this to reach hidden items as well.
QList<QGraphicsItem*> NMModelViewWidget::allComponentItems() const
{
    QList<QGraphicsItem*> all;
    for (QGraphicsItem* item : mModelScene->items())
    {
        all << item;
        if (item->type() == NMAggregateComponentItem::Type)
        {
            auto* group = static_cast<NMAggregateComponentItem*>(item);
            if (group->isCollapsed())
            {
                group->getAllModelOffSprings(all);
            }
        }
    }
    return all;
}

void NMModelViewWidget::resetModel()
{
    if (refuseWhileRunning(QStringLiteral("Reset Model Component"),
                           QStringLiteral("You cannot reset a model component while a modelis running! Please try again later!")))
    {
        return;
    }

    // the item context menu's entry resets its item; every other request resets the root
    auto* action = qobject_cast<QAction*>(sender());
    // An action counts as a menu entry when it is registered in mActionMap; a lookup of an unknown
    // or null action yields an empty key. A reset triggered from elsewhere thus goes to the root
    // even if an item was clicked before.
    const bool fromMenu = action != nullptr && !mActionMap.key(action).isEmpty();
    NMModelComponent* comp = fromMenu && mLastItem != nullptr ? componentFromItem(mLastItem)
                                                                : mModelController->getComponent(QStringLiteral("root"));
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Failed to perform model reset!").arg(ctx));
        return;
    }
    // A reset of the root concerns the whole model, so all items are marked as stopped; otherwise
    // just the item of the chosen component is.
    if (comp == mRootComponent)
    {
        for (QGraphicsItem* item : allComponentItems())
        {
            markStopped(item);
        }
    }
    else
    {
        markStopped(mModelScene->getComponentItem(comp->objectName()));
    }
    emit requestModelReset(comp->objectName());
}

// ------------------------------------------------------------------ creating and linking

void NMModelViewWidget::createProcessComponent(NMProcessComponentItem* procItem, const QString& procName,
                                               QPointF scenePos)
{
    QString name = procName;
    int typeID = 0;
    // Names have to be unique because they are the key in the controller. With "DataBuffer" and
    // "DataBuffer1" taken, the loop goes from typeID 0 to 1 to 2 and ends with "DataBuffer2"; a
    // free name is used without a number and keeps typeID 0.
    while (mModelController->contains(name))
    {
        ++typeID;
        name = tr("%1%2").arg(procName).arg(typeID);
    }

    NMModelComponent* comp = nullptr;
    NMProcess* proc = nullptr;
    // These two are components in their own right, made by the component factory. Any other name
    // is taken as the alias of a process, which needs a sequential component around it as host.
    if (procName == QLatin1String("DataBuffer") || procName == QLatin1String("DataBufferReference"))
    {
        comp = NMModelComponentFactory::instance().createModelComponent(procName);
        if (comp != nullptr)
        {
            comp->setObjectName(name);
            connect(comp, &NMModelComponent::ComponentDescriptionChanged, procItem,
                    &NMProcessComponentItem::setDescription);
            connect(comp, &NMModelComponent::TimeLevelChanged, procItem, &NMProcessComponentItem::updateTimeLevel);
            comp->setDescription(name);
        }
    }
    else
    {
        proc = NMProcessFactory::instance().createProcessFromAlias(procName);
        if (proc != nullptr)
        {
            auto* host = new NMSequentialIterComponent();
            host->setObjectName(name);
            host->setProcess(proc);
            // connectProcessItem finds the host through the process's parent, so the process has
            // to be handed to the host first. Connecting before setDescription also lets the item
            // receive that change.
            connectProcessItem(proc, procItem);
            host->setDescription(name);
            comp = host;
        }
    }
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Component creation failed! proc=%2 | comp=%3").arg(ctx).arg(0).arg(0));
        // The item has not been placed yet, so nobody else disposes of it. The pointer is invalid
        // once this slot returns on this path.
        delete procItem;
        return;
    }

    procItem->setTypeID(typeID);
    procItem->setTitle(name);
    procItem->setDescription(name);

    // a drop onto a group, or onto a member of one, puts the component into that group
    QGraphicsItem* atPos = mModelScene->itemAt(scenePos, mModelView->transform());
    NMAggregateComponentItem* group = nullptr;
    if (atPos != nullptr && atPos->type() == NMAggregateComponentItem::Type)
    {
        group = static_cast<NMAggregateComponentItem*>(atPos);
    }
    else if (atPos != nullptr && atPos->type() == NMProcessComponentItem::Type && atPos->parentItem() != nullptr
             && atPos->parentItem()->type() == NMAggregateComponentItem::Type)
    {
        group = static_cast<NMAggregateComponentItem*>(atPos->parentItem());
    }
    NMModelComponent* host = group != nullptr ? mModelController->getComponent(group->getTitle()) : nullptr;
    // A group without a registered component cannot act as host. Resetting group as well keeps
    // both pictures in line: the item goes to the top level of the scene just as its component
    // goes under the root.
    if (host == nullptr)
    {
        host = mRootComponent;
        group = nullptr;
    }
    if (group != nullptr)
    {
        group->addToGroup(procItem);
    }
    else
    {
        mModelScene->addItem(procItem);
    }
    // A new component starts at its host's time level, and the item is given the same level so
    // that the display agrees with it.
    comp->setTimeLevel(host->getTimeLevel());
    procItem->setTimeLevel(host->getTimeLevel());

    mModelController->addComponent(comp, host);

    // the event loop repaints once for many new components
    mModelScene->invalidate();

    connect(comp, &NMModelComponent::nmChanged, this, &NMModelViewWidget::slotComponentChanged);
    emit signalModelChanged(comp->objectName());
}

// Takes a link out of use. Both end items forget it first so that neither keeps a pointer to it,
// then it leaves the scene. Deletion waits for the event loop, since the link may be the argument
// of a signal that is still being delivered, as when linkProcessComponents refuses it.
void NMModelViewWidget::dropLink(NMComponentLinkItem* link)
{
    link->sourceItem()->removeLink(link);
    link->targetItem()->removeLink(link);
    if (link->scene() == mModelScene)
    {
        mModelScene->removeItem(link);
    }
    link->deleteLater();
}

void NMModelViewWidget::connectAggregateItem(NMIterableComponent* comp, NMAggregateComponentItem* group)
{
    connect(comp, &NMModelComponent::ComponentDescriptionChanged, group, &NMAggregateComponentItem::updateDescription);
    connect(comp, &NMModelComponent::TimeLevelChanged, group, &NMAggregateComponentItem::updateTimeLevel);
    connect(comp, &NMIterableComponent::signalExecutionStarted, group, &NMAggregateComponentItem::slotExecutionStarted);
    connect(comp, &NMIterableComponent::signalExecutionStopped, group, &NMAggregateComponentItem::slotExecutionStopped);
    // Iteration counts exist only in the sequential kind of iterable component; for other kinds
    // the cast gives null, and neither the count nor the progress is connected.
    if (auto* seq = qobject_cast<NMSequentialIterComponent*>(comp))
    {
        connect(seq, &NMSequentialIterComponent::NumIterationsChanged, group,
                &NMAggregateComponentItem::updateNumIterations);
        connect(seq, &NMIterableComponent::signalProgress, group, &NMAggregateComponentItem::slotProgress);
    }
    connect(comp, &NMIterableComponent::signalExecutionStarted, this, &NMModelViewWidget::focusExecComp);
}

void NMModelViewWidget::refreshEditor(NMModelComponent* comp)
{
    // A component without an open window yields null here, so calling this for any component is
    // harmless.
    if (NMEditModelComponentDialog* dlg = mOpenEditors.value(comp))
    {
        dlg->update();
    }
}

// Records a link drawn by the user as an input of the target component. If a model is running, the
// drawn link is removed again, as it would otherwise show an input the target does not have.
void NMModelViewWidget::linkProcessComponents(NMComponentLinkItem* link)
{
    // the run thread reads the inputs that recording the link writes
    if (refuseWhileRunning(QStringLiteral("Invalid user request!"),
                           QStringLiteral("You cannot link model components\nwhile a model is being executed! "
                                          "Please try again later!")))
    {
        logError(QStringLiteral("%1: You cannot link model components while there is a model running. "
                                "Please try again later!")
                     .arg(ctx));
        dropLink(link);
        return;
    }
    NMModelComponent* source = mModelController->getComponent(link->sourceItem()->getTitle());
    NMModelComponent* target = mModelController->getComponent(link->targetItem()->getTitle());
    if (target == nullptr)
    {
        return;
    }
    const QString sourceName = source != nullptr ? source->objectName() : link->sourceItem()->getTitle();
    QList<QStringList> inputs = target->getInputs();
    if (inputs.isEmpty())
    {
        // The source goes into the first input step. Linking C to a target with the steps {A}, {B}
        // gives {A, C}, {B}; a target without inputs gets the single step {C}.
        inputs << QStringList(sourceName);
    }
    else
    {
        inputs[0] << sourceName;
    }
    target->setInputs(inputs);
    emit signalModelChanged(link->targetItem()->getTitle());
    refreshEditor(target);
}

// Wires a process to its item, to the controller and to this widget. The host's signals are
// connected as well if the process already has an iterable component as parent; without one the
// method stops after the process's own signals.
void NMModelViewWidget::connectProcessItem(NMProcess* proc, NMProcessComponentItem* procItem)
{
    connect(proc, &NMProcess::signalInputChanged, this, &NMModelViewWidget::processProcInputChanged);
    connect(proc, &NMProcess::signalProgress, procItem, &NMProcessComponentItem::updateProgress);
    connect(proc, &NMProcess::signalExecutionStarted, procItem, &NMProcessComponentItem::reportExecutionStarted);
    connect(proc, &NMProcess::signalExecutionStopped, procItem, &NMProcessComponentItem::reportExecutionStopped);
    connect(proc, &NMProcess::signalExecutionStarted, mModelController, &NMModelController::reportExecutionStarted);
    connect(proc, &NMProcess::signalExecutionStopped, mModelController, &NMModelController::reportExecutionStopped);
    connect(mModelController, &NMModelController::signalExecutionStopped, procItem,
            &NMProcessComponentItem::reportExecutionStopped);

    auto* host = qobject_cast<NMIterableComponent*>(proc->parent());
    if (host == nullptr)
    {
        return;
    }
    connect(host, &NMModelComponent::ComponentDescriptionChanged, procItem, &NMProcessComponentItem::setDescription);
    connect(host, &NMModelComponent::TimeLevelChanged, procItem, &NMProcessComponentItem::updateTimeLevel);
    if (auto* seq = qobject_cast<NMSequentialIterComponent*>(host))
    {
        connect(seq, &NMSequentialIterComponent::NumIterationsExpressionChanged, this,
                &NMModelViewWidget::processNumIterExprChanges);
        connect(seq, &NMIterableComponent::signalExecutionStarted, this, &NMModelViewWidget::focusExecComp);
    }
}

// ------------------------------------------------------------------ moving

void NMModelViewWidget::moveComponents(const QList<QGraphicsItem*>& moveList, const QPointF& source,
                                       const QPointF& target)
{
    QGraphicsItem* hostItem = mModelScene->itemAt(target, mModelView->transform());

    // What has to be noted before an item is detached: its distance from the grab point in scene
    // coordinates, and the group it came from. Neither can be read from the item once it has left
    // its parent.
    struct Moved
    {
        QGraphicsItem* item;
        QPointF offset;
        NMAggregateComponentItem* oldGroup;
    };
    QList<Moved> topLevel;
    for (QGraphicsItem* item : moveList)
    {
        bool isTopLevel = true;
        for (QGraphicsItem* other : moveList)
        {
            if (other->type() != NMAggregateComponentItem::Type)
            {
                continue;
            }
            auto* group = static_cast<NMAggregateComponentItem*>(other);
            // Refuses a drop onto something inside a group that is itself being moved, since the
            // group would end up within itself. The walk starts at the parent of the item under
            // the mouse, so dropping a group directly onto itself gets through and is treated
            // below as a plain shift.
            for (QGraphicsItem* up = hostItem != nullptr ? hostItem->parentItem() : nullptr; up != nullptr;
                 up = up->parentItem())
            {
                if (up == group)
                {
                    logWarning(QStringLiteral("Move Model Components: Cannot move components into itself!"));
                    return;
                }
            }
            // A member travels with its group. When group G and its member P are both in the list,
            // only G is moved, and P keeps its place inside it.
            isTopLevel = isTopLevel && !group->getModelChildren().contains(item);
        }
        if (isTopLevel)
        {
            // A group is measured by the centre of its bounds and any other item by its position,
            // matching what relocate and setPos are given in the last pass.
            const QPointF at = item->type() == NMAggregateComponentItem::Type ? item->sceneBoundingRect().center()
                                                                               : item->scenePos();
            QGraphicsItem* parent = item->parentItem();
            auto* oldGroup = parent != nullptr && parent->type() == NMAggregateComponentItem::Type
                                 ? static_cast<NMAggregateComponentItem*>(parent)
                                 : nullptr;
            topLevel << Moved{item, at - source, oldGroup};
        }
    }

    NMAggregateComponentItem* hostGroup = nullptr;
    NMIterableComponent* host = nullptr;
    if (hostItem == nullptr)
    {
        host = mRootComponent;
    }
    else if (hostItem->type() == NMProcessComponentItem::Type)
    {
        logError(QStringLiteral("%1: Can't drop anything on a process component!\n").arg(ctx));
        return;
    }
    else if (hostItem->type() == QGraphicsTextItem::Type)
    {
        logError(QStringLiteral("%1: Can't drop anything on a text label!\n").arg(ctx));
        return;
    }
    else if (hostItem->type() == NMAggregateComponentItem::Type)
    {
        hostGroup = static_cast<NMAggregateComponentItem*>(hostItem);
        host = qobject_cast<NMIterableComponent*>(componentFromItem(hostItem));
    }
    // Also reached when the item under the mouse is of some other type, or when the group there
    // has no iterable component behind it.
    if (host == nullptr)
    {
        logError(QStringLiteral("%1: Couldn't find a suitable new host to move to!").arg(ctx));
        return;
    }

    for (const Moved& moved : qAsConst(topLevel))
    {
        NMModelComponent* comp = componentFromItem(moved.item);
        NMIterableComponent* oldHost = comp != nullptr ? comp->getHostComponent() : nullptr;
        // an aggregate is never put into itself
        if (oldHost != nullptr && oldHost->objectName() != host->objectName()
            && host->objectName() != comp->objectName())
        {
            oldHost->removeModelComponent(comp->objectName());
            host->addModelComponent(comp);
        }
        if (moved.oldGroup != nullptr)
        {
            moved.oldGroup->removeFromGroup(moved.item);
        }
        mModelScene->removeItem(moved.item);
    }

    for (const Moved& moved : qAsConst(topLevel))
    {
        // With the item at (100, 50), grabbed at (110, 60) and dropped at (300, 200), the offset
        // is (-10, -10) and the new scene position (290, 190). The item keeps its place relative
        // to the mouse, and several items keep their arrangement.
        const QPointF to = target + moved.offset;
        const bool isGroup = moved.item->type() == NMAggregateComponentItem::Type;
        // an aggregate dropped onto itself stays in its group and moves by the drag distance
        const bool ontoItself = isGroup && hostGroup == moved.item;
        NMAggregateComponentItem* group = ontoItself ? moved.oldGroup : hostGroup;
        if (group != nullptr)
        {
            group->addToGroup(moved.item);
        }
        else
        {
            mModelScene->addItem(moved.item);
        }
        // The position of an item counts from its parent, so the scene point has to be converted
        // for a group; at the top level both are the same.
        const QPointF local = group != nullptr ? group->mapFromScene(to) : to;
        if (isGroup)
        {
            static_cast<NMAggregateComponentItem*>(moved.item)->relocate(local);
        }
        else
        {
            moved.item->setPos(local);
        }
    }

    mModelScene->invalidate();
    mModelScene->clearDragItems();
    emit signalModelChanged(hostGroup != nullptr ? hostGroup->getTitle() : QStringLiteral("root"));
}

// ------------------------------------------------------------------ input changes

QStringList NMModelViewWidget::dynamicInputs(const QList<QStringList>& inputs)
{
    QStringList dynamic;
    for (const QStringList& step : inputs)
    {
        for (const QString& spec : step)
        {
            for (const QStringList& other : inputs)
            {
                if (!other.contains(spec))
                {
                    dynamic << spec;
                    break;
                }
            }
        }
    }
    return dynamic;
}

// Works out from the sender whose inputs changed: the process's parent is its host component,
// whose name is also the title of the item. A direct call has no sender and does nothing.
void NMModelViewWidget::processProcInputChanged(QList<QStringList> inputs)
{
    auto* proc = qobject_cast<NMProcess*>(sender());
    if (proc == nullptr || proc->parent() == nullptr)
    {
        return;
    }
    QGraphicsItem* item = mModelScene->getComponentItem(proc->parent()->objectName());
    if (item == nullptr || item->type() != NMProcessComponentItem::Type)
    {
        return;
    }
    linkItemInputs(static_cast<NMProcessComponentItem*>(item), inputs);
}

// Brings the links drawn into an item in line with its input list: outdated links are dropped
// first, then existing ones are updated and absent ones created.
void NMModelViewWidget::linkItemInputs(NMProcessComponentItem* target, const QList<QStringList>& inputs)
{
    const QStringList dynamic = dynamicInputs(inputs);

    // every source named in some step keeps or gets a link, dynamic when some step lacks it;
    // a source named in no step loses its link, dynamic or not
    QStringList named;
    for (const QStringList& step : qAsConst(inputs))
    {
        for (const QString& spec : step)
        {
            // An entry is a component name, optionally followed by more parts after a colon: "A:0"
            // leads to the source "A". An empty entry, or one made of colons alone, leaves no
            // parts and is skipped.
            const QStringList parts = spec.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (!parts.isEmpty())
            {
                named << parts.first();
            }
        }
    }
    for (NMComponentLinkItem* link : target->getInputLinks())
    {
        if (!named.contains(link->sourceItem()->getTitle()))
        {
            dropLink(link);
        }
    }

    for (const QStringList& step : qAsConst(inputs))
    {
        for (const QString& spec : step)
        {
            const QStringList parts = spec.split(QLatin1Char(':'), Qt::SkipEmptyParts);
            if (parts.isEmpty())
            {
                continue;
            }
            const QString sourceName = parts.first();
            const bool isDynamic = dynamic.contains(spec);
            const int index = target->getInputLinkIndex(sourceName);
            if (index >= 0)
            {
                target->getInputLinks().at(index)->setIsDynamic(isDynamic);
            }
            else
            {
                QGraphicsItem* sourceItem = mModelScene->getComponentItem(sourceName);
                // A name without a process item on the canvas gets no link; the input itself
                // remains in the component.
                if (sourceItem != nullptr && sourceItem->type() == NMProcessComponentItem::Type)
                {
                    auto* source = static_cast<NMProcessComponentItem*>(sourceItem);
                    auto* link = new NMComponentLinkItem(source, target, nullptr);
                    link->setZValue(mModelScene->getLinkZLevel());
                    link->setIsDynamic(isDynamic);
                    // Both ends record the link, which is what dropLink undoes later.
                    source->addOutputLink(-1, link);
                    target->addInputLink(-1, link);
                    mModelScene->addItem(link);
                }
            }
        }
    }
}

void NMModelViewWidget::processNumIterExprChanges()
{
    auto* aggr = qobject_cast<NMSequentialIterComponent*>(sender());
    if (aggr == nullptr)
    {
        return;
    }
    // A single non-empty expression is enough: the list {"", "n+1"} makes all output links
    // dynamic, while an empty list or nothing but empty strings makes them static again.
    bool isDynamic = false;
    for (const QString& expr : aggr->getNumIterationsExpression())
    {
        isDynamic = isDynamic || !expr.isEmpty();
    }
    QGraphicsItem* item = mModelScene->getComponentItem(aggr->objectName());
    if (item == nullptr || item->type() != NMProcessComponentItem::Type)
    {
        return;
    }
    for (NMComponentLinkItem* link : static_cast<NMProcessComponentItem*>(item)->getOutputLinks())
    {
        link->setIsDynamic(isDynamic);
    }
}

void NMModelViewWidget::slotComponentChanged()
{
    mSaveModelBtn->setEnabled(true);
}

// Reacts to each structural change. With items on the canvas, saving is offered and the auto-save
// timer runs; once the canvas is empty, the timer, the auto-save name, the configuration choice
// and the file name go back to their starting state.
void NMModelViewWidget::slotModelChanged(const QString& /*itemName*/)
{
    if (!mModelScene->items().isEmpty())
    {
        mSaveModelBtn->setEnabled(true);
        // Starting a running timer would begin its minute afresh, so frequent edits could put off
        // the auto-save again and again.
        if (!mTimer->isActive())
        {
            emit signalSaveTimerStart();
        }
    }
    else
    {
        emit signalSaveTimerStop();
        mAutoSaveName.clear();
        mToolContext->setCurrentText(QStringLiteral("None"));
        mModelPathEdit->clear();
        mSaveModelBtn->setEnabled(false);
    }
}

// ------------------------------------------------------------------ zooming, scrolling and drops

void NMModelViewWidget::zoom(int delta)
{
    // The size of the delta has no influence, just whether it is at least 1. One step in and one
    // step out cancel each other because the factors are reciprocal.
    const qreal factor = delta >= 1 ? mScaleFactor : 1 / mScaleFactor;
    mModelView->scale(factor, factor);
}

void NMModelViewWidget::zoomToContent()
{
    mModelView->fitInView(mModelScene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void NMModelViewWidget::zoomToComponent(const QString& name)
{
    QGraphicsItem* item = mModelScene->getComponentItem(name);
    if (item == nullptr)
    {
        return;
    }
    QRectF area = item->sceneBoundingRect();
    const QPointF centre = area.center();
    // Small items are shown with some surroundings instead of filling the view: 200 by 100 becomes
    // 600 by 600, while 300 by 800 becomes 600 by 800. Changing the width and height keeps the top
    // left corner, hence the recentring afterwards.
    area.setWidth(qMax<qreal>(600, area.width()));
    area.setHeight(qMax<qreal>(600, area.height()));
    area.moveCenter(centre);
    mModelView->fitInView(area, Qt::KeepAspectRatio);
    updateTreeEditor(name);
}

void NMModelViewWidget::zoomToComponent(const QUrl& url)
{
    const QString text = url.toString();
    // Accepts links of the form "#name", where the part after the hash is the component's name;
    // other links are ignored.
    if (text.startsWith(QLatin1Char('#')))
    {
        zoomToComponent(text.mid(1));
    }
}

void NMModelViewWidget::translateModelView(qreal chgval)
{
    // Linear step between the two centres: a value of 25 gives the point a quarter of the way, 0
    // the old centre and 100 the new one.
    mModelView->centerOn(mOldCentre + (mNewCentre - mOldCentre) * chgval / 100.0);
}

bool NMModelViewWidget::eventFilter(QObject* obj, QEvent* event)
{
    if (obj != mModelView->viewport())
    {
        return QWidget::eventFilter(obj, event);
    }
    switch (event->type())
    {
    case QEvent::Wheel:
    {
        // the scene point under the mouse stays under the mouse
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint pos = wheel->position().toPoint();
        const QPointF scenePos = mModelView->mapToScene(pos);
        // the delta of the wheel that turned, as a single-wheel mouse reports it
        const QPoint angle = wheel->angleDelta();
        // The zoom shifts what lies under the mouse, and the scroll bars make up for it. If the
        // point at (200, 100) lands at (250, 125), moved is (50, 25), and scrolling by that amount
        // brings it back.
        zoom(angle.y() != 0 ? angle.y() : angle.x());
        const QPoint moved = mModelView->mapFromScene(scenePos) - pos;
        mModelView->horizontalScrollBar()->setValue(mModelView->horizontalScrollBar()->value() + moved.x());
        mModelView->verticalScrollBar()->setValue(mModelView->verticalScrollBar()->value() + moved.y());
        // Reports the event as handled; otherwise the view would scroll in addition to zooming.
        return true;
    }
    case QEvent::Enter:
        if (mModelScene->getInteractionMode() == NMModelScene::NMS_UNDEFINED)
        {
            mModelScene->idleModeOn();
        }
        else
        {
            mModelScene->updateCursor();
        }
        emit modelViewActivated(this);
        return false;
    case QEvent::Leave:
        if (mModelScene->getInteractionMode() == NMModelScene::NMS_IDLE)
        {
            // An override cursor applies to the whole program, so the idle hand must not stay on
            // when the mouse leaves the canvas. The next enter event has the scene set its cursor
            // again.
            while (QGuiApplication::overrideCursor() != nullptr)
            {
                QGuiApplication::restoreOverrideCursor();
            }
        }
        return false;
    default:
        return false;
    }
}

void NMModelViewWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
    {
        event->acceptProposedAction();
    }
}

// Qt asks again while the drag moves across the widget, so the same test as on entry is repeated
// here.
void NMModelViewWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/plain")))
    {
        event->acceptProposedAction();
    }
}

// ------------------------------------------------------------------ component editors

void NMModelViewWidget::updateTreeEditor(const QString& name)
{
    if (name.isEmpty())
    {
        return;
    }
    NMModelComponent* comp = mModelController->getComponent(name);
    if (comp == nullptr)
    {
        if (mTreeCompEditor != nullptr)
        {
            mTreeCompEditor->setObject(nullptr);
        }
        return;
    }
    if (mTreeCompEditor == nullptr)
    {
        // specified: the property sheet is the main window's, reached through the helper on first use
        ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
        if (mainWin == nullptr || mainWin->getCompEditor() == nullptr)
        {
            logError(QStringLiteral("%1: Couldn't get hold of main application window!").arg(ctx));
            return;
        }
        // The sheet stays the main window's property and is just remembered here. As this branch
        // is skipped once the pointer is set, the two connections below are made a single time.
        mTreeCompEditor = mainWin->getCompEditor();
        // the removal is announced after the component has left the registry, so the removal
        // of any component empties the sheet
        connect(mModelController, &NMModelController::componentRemoved, this, &NMModelViewWidget::updateTreeEditor);
        connect(mTreeCompEditor, &NMComponentEditor::signalPropertyChanged, this,
                &NMModelViewWidget::slotComponentChanged);
    }
    mTreeCompEditor->setObject(comp);
}

// Called when an editor window reports that editing has ended. The window is taken off the list,
// so the next request for that component opens a new one. The property sheet is cleared and hidden
// only if the component is null or no longer registered.
void NMModelViewWidget::removeObjFromOpenEditsList(QObject* obj)
{
    auto* comp = qobject_cast<NMModelComponent*>(obj);
    if (comp != nullptr)
    {
        // the window reports from inside its own close handling, so it goes once that returned
        if (NMEditModelComponentDialog* dlg = mOpenEditors.take(comp))
        {
            dlg->deleteLater();
        }
    }
    if (mTreeCompEditor != nullptr && (comp == nullptr || !mModelController->contains(comp->objectName())))
    {
        mTreeCompEditor->setObject(nullptr);
        mTreeCompEditor->clear();
        mTreeCompEditor->hide();
    }
}

// Opens an editor window for a component, or brings its existing one to the front; mOpenEditors
// holds at most one window per component. Names beginning with "ParameterTable" are left out
// without a message, whereas an unknown name is logged.
void NMModelViewWidget::callEditComponentDialog(const QString& name)
{
    if (name.isEmpty() || name.startsWith(QLatin1String("ParameterTable")))
    {
        return;
    }
    NMModelComponent* comp = mModelController->getComponent(name);
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: component '%2' couldn't be found!").arg(ctx, name));
        return;
    }
    if (NMEditModelComponentDialog* open = mOpenEditors.value(comp))
    {
        open->raise();
        open->activateWindow();
        return;
    }
    // This line runs for each window that is opened. The unique connection keeps the slot from
    // being called several times for one removal.
    connect(mModelController, &NMModelController::componentRemoved, this,
            &NMModelViewWidget::closeRemovedComponentEditors, Qt::UniqueConnection);

    auto* dlg = new NMEditModelComponentDialog(nullptr);
    mOpenEditors.insert(comp, dlg);
    connect(dlg, &NMEditModelComponentDialog::finishedEditing, this, &NMModelViewWidget::removeObjFromOpenEditsList);
    // the windows have no parent, so they go with the canvas
    connect(this, &NMModelViewWidget::widgetIsExiting, dlg, [dlg] { delete dlg; });
    dlg->setObject(comp);
    dlg->show();
}

void NMModelViewWidget::editRootComponent()
{
    if (mRootComponent != nullptr)
    {
        callEditComponentDialog(mRootComponent->objectName());
    }
}

// Closes the windows of components that have left the registry, after any removal.
void NMModelViewWidget::closeRemovedComponentEditors()
{
    for (auto it = mOpenEditors.begin(); it != mOpenEditors.end();)
    {
        NMEditModelComponentDialog* dlg = it.value();
        // The window title serves as the component's name. The map key is not used for this,
        // because it may point to a component that has already been deleted. Titles therefore have
        // to stay equal to the component names.
        if (mModelController->contains(dlg->windowTitle()))
        {
            ++it;
            continue;
        }
        // the component is gone: its window reports nothing more about it
        it = mOpenEditors.erase(it);
        disconnect(dlg, &NMEditModelComponentDialog::finishedEditing, this,
                   &NMModelViewWidget::removeObjFromOpenEditsList);
        // With the signal disconnected, closing the window no longer leads into
        // removeObjFromOpenEditsList, which would read the component.
        dlg->close();
        dlg->deleteLater();
    }
}
