#include "NMModelViewWidget.h"

#include <functional>

#include <QAction>
#include <QBuffer>
#include <QComboBox>
#include <QDomDocument>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QFileInfo>

#include <QFile>
#include <QFutureWatcher>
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

#include <QHash>
#include <QSet>
#include <QThread>
#include <QTime>
#include <QTimeLine>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtConcurrent>

#include "NMAggregateComponentItem.h"
#include "NMComponentEditor.h"
#include "NMComponentLinkItem.h"
#include "NMDataComponent.h"
#include "NMEditModelComponentDialog.h"
#include "NMModelComponentFactory.h"
#include "NMModelComponentIterator.h"
#include "NMModelSerialiser.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelLayeredLayout.h"
#include "NMModelLayoutFile.h"
#include "NMModelScene.h"
#include "NMModelViewWidget_Internal.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTableView.h"
#include "NMYamlModelConfig.h"
#include "ORVANEMainWin.h"
#include "nmlog.h"

const char* const NMModelViewWidget::ctx = "NMModelViewWidget";

NMModelViewWidget::NMModelViewWidget(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    setAcceptDrops(true);
    // specified: the canvas finds the main window through the helper, for its log and settings
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();

    // a running model must never block the user interface
    mModelRunThread = new QThread(this);
    connect(this, &NMModelViewWidget::widgetIsExiting, mModelRunThread, &QThread::quit);
    mModelRunThread->start(QThread::InheritPriority);

    mModelController = new NMModelController();
    mModelController->getLogger()->setHtmlMode(true);
    mModelController->moveToThread(mModelRunThread);

    mModelController->updateSettings(QStringLiteral("ORVANEPath"), NMGlobalHelper::getUserSetting(QStringLiteral("ORVANEPath")));
    mModelController->updateSettings(QStringLiteral("Workspace"), NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")));
    mModelController->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    NMProcessFactory::instance().setOrvanePath(mModelController->getSetting(QStringLiteral("ORVANEPath")).toString());
    mModelController->setLogProvOn();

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

    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the model view widget"));
    mModelController->addComponent(root);
    mRootComponent = root;

    mModelScene = new NMModelScene(this);
    mModelScene->setSceneRect(-50000, -50000, 100000, 100000);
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
    mModelView->viewport()->installEventFilter(this);
    mModelView->setInteractive(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    buildHeaderBar(layout);
    layout->addWidget(mModelView);

    connect(this, &NMModelViewWidget::signalModelChanged, this, &NMModelViewWidget::slotModelChanged);

    startTimerThread();

    initItemContextMenu();

    mTimeLine = new QTimeLine(1500, this);
    mTimeLine->setFrameRange(0, 100);
    // frames are whole numbers, the pan step takes them as a share
    connect(mTimeLine, &QTimeLine::frameChanged, this, &NMModelViewWidget::translateModelView);
}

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

void NMModelViewWidget::startTimerThread()
{
    mTimerThread = new QThread(this);
    connect(this, &NMModelViewWidget::widgetIsExiting, mTimerThread, &QThread::quit);
    mTimerThread->start(QThread::InheritPriority);

    mTimer = new QTimer();
    mTimer->setTimerType(Qt::VeryCoarseTimer);
    mTimer->setInterval(60000);
    // queued into the timer's thread
    connect(this, &NMModelViewWidget::signalSaveTimerStart, mTimer, QOverload<>::of(&QTimer::start));
    connect(this, &NMModelViewWidget::signalSaveTimerStop, mTimer, &QTimer::stop);
    connect(mTimer, &QTimer::timeout, this, &NMModelViewWidget::callAutoSaveModel);
    mTimer->moveToThread(mTimerThread);
    connect(mTimerThread, &QThread::finished, mTimer, &QObject::deleteLater);
}

NMModelViewWidget::~NMModelViewWidget()
{
    // the abort only sets flags, here and now; the run ends at its next check
    if (mbControllerIsBusy || mModelController->isModelRunning())
    {
        emit requestModelAbortion();
    }
    // both threads end once their event loops are reached again
    emit widgetIsExiting();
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
    mTimerThread->wait();

    // the scene's items go with it, the table views of the main window's table objects stay
    for (QGraphicsItem* item : allComponentItems())
    {
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            releaseTableView(static_cast<QGraphicsProxyWidget*>(item));
        }
    }
    // the hand the idle and pan modes show over the whole program goes with the canvas
    const NMModelScene::InteractionMode mode = mModelScene->getInteractionMode();
    if (mode == NMModelScene::NMS_IDLE || mode == NMModelScene::NMS_MOVE)
    {
        QGuiApplication::restoreOverrideCursor();
    }
}

void NMModelViewWidget::setLogger(NMLogger* logger)
{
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

NMModelComponent* NMModelViewWidget::componentFromItem(QGraphicsItem* item) const
{
    const QString title = getComponentItemTitle(item);
    return title.isEmpty() ? nullptr : mModelController->getComponent(title);
}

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
    mRunRequest = comp->objectName();
    emit requestModelExecution(comp->objectName());
}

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
    const bool fromMenu = action != nullptr && !mActionMap.key(action).isEmpty();
    NMModelComponent* comp = fromMenu && mLastItem != nullptr ? componentFromItem(mLastItem)
                                                                : mModelController->getComponent(QStringLiteral("root"));
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Failed to perform model reset!").arg(ctx));
        return;
    }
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
    while (mModelController->contains(name))
    {
        ++typeID;
        name = tr("%1%2").arg(procName).arg(typeID);
    }

    NMModelComponent* comp = nullptr;
    NMProcess* proc = nullptr;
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
            connectProcessItem(proc, procItem);
            host->setDescription(name);
            comp = host;
        }
    }
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Component creation failed! proc=%2 | comp=%3").arg(ctx).arg(0).arg(0));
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
    comp->setTimeLevel(host->getTimeLevel());
    procItem->setTimeLevel(host->getTimeLevel());

    mModelController->addComponent(comp, host);

    // the event loop repaints once for many new components
    mModelScene->invalidate();

    connect(comp, &NMModelComponent::nmChanged, this, &NMModelViewWidget::slotComponentChanged);
    emit signalModelChanged(comp->objectName());
}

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
    if (NMEditModelComponentDialog* dlg = mOpenEditors.value(comp))
    {
        dlg->update();
    }
}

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
            for (QGraphicsItem* up = hostItem != nullptr ? hostItem->parentItem() : nullptr; up != nullptr;
                 up = up->parentItem())
            {
                if (up == group)
                {
                    logWarning(QStringLiteral("Move Model Components: Cannot move components into itself!"));
                    return;
                }
            }
            isTopLevel = isTopLevel && !group->getModelChildren().contains(item);
        }
        if (isTopLevel)
        {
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
                if (sourceItem != nullptr && sourceItem->type() == NMProcessComponentItem::Type)
                {
                    auto* source = static_cast<NMProcessComponentItem*>(sourceItem);
                    auto* link = new NMComponentLinkItem(source, target, nullptr);
                    link->setZValue(mModelScene->getLinkZLevel());
                    link->setIsDynamic(isDynamic);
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

void NMModelViewWidget::slotModelChanged(const QString& /*itemName*/)
{
    if (!mModelScene->items().isEmpty())
    {
        mSaveModelBtn->setEnabled(true);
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
    area.setWidth(qMax<qreal>(600, area.width()));
    area.setHeight(qMax<qreal>(600, area.height()));
    area.moveCenter(centre);
    mModelView->fitInView(area, Qt::KeepAspectRatio);
    updateTreeEditor(name);
}

void NMModelViewWidget::zoomToComponent(const QUrl& url)
{
    const QString text = url.toString();
    if (text.startsWith(QLatin1Char('#')))
    {
        zoomToComponent(text.mid(1));
    }
}

void NMModelViewWidget::translateModelView(qreal chgval)
{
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
        zoom(angle.y() != 0 ? angle.y() : angle.x());
        const QPoint moved = mModelView->mapFromScene(scenePos) - pos;
        mModelView->horizontalScrollBar()->setValue(mModelView->horizontalScrollBar()->value() + moved.x());
        mModelView->verticalScrollBar()->setValue(mModelView->verticalScrollBar()->value() + moved.y());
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
        mTreeCompEditor = mainWin->getCompEditor();
        // the removal is announced after the component has left the registry, so the removal
        // of any component empties the sheet
        connect(mModelController, &NMModelController::componentRemoved, this, &NMModelViewWidget::updateTreeEditor);
        connect(mTreeCompEditor, &NMComponentEditor::signalPropertyChanged, this,
                &NMModelViewWidget::slotComponentChanged);
    }
    mTreeCompEditor->setObject(comp);
}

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

void NMModelViewWidget::closeRemovedComponentEditors()
{
    for (auto it = mOpenEditors.begin(); it != mOpenEditors.end();)
    {
        NMEditModelComponentDialog* dlg = it.value();
        if (mModelController->contains(dlg->windowTitle()))
        {
            ++it;
            continue;
        }
        // the component is gone: its window reports nothing more about it
        it = mOpenEditors.erase(it);
        disconnect(dlg, &NMEditModelComponentDialog::finishedEditing, this,
                   &NMModelViewWidget::removeObjFromOpenEditsList);
        dlg->close();
        dlg->deleteLater();
    }
}

// ------------------------------------------------------------------ layout stream, saving, loading

NMModelLayoutFile NMModelViewWidget::layoutFile()
{
    NMModelLayoutFile::Canvas canvas;
    canvas.scene = mModelScene;
    canvas.controller = mModelController;
    canvas.root = mRootComponent;
    canvas.logger = mLogger;
    canvas.logError = [this](const QString& msg) { logError(msg); };
    canvas.dialogParent = this;
    canvas.connectProcess = [this](NMProcess* proc, NMProcessComponentItem* item) { connectProcessItem(proc, item); };
    canvas.connectGroup = [this](NMIterableComponent* comp, NMAggregateComponentItem* group) {
        connectAggregateItem(comp, group);
    };
    canvas.embedTable = [this](const QString& name, const QPointF& pos) { return importTableView(name, pos); };
    canvas.dropTable = [this](QGraphicsProxyWidget* proxy) { deleteProxyWidget(proxy); };
    canvas.dropLink = [this](NMComponentLinkItem* link) { dropLink(link); };
    return NMModelLayoutFile(canvas, QString::fromLatin1(ctx));
}

void NMModelViewWidget::exportModel(QList<QGraphicsItem*> items, QIODevice& device, QDomDocument& doc, bool bSaveRoot)
{
    layoutFile().write(items, device, doc, bSaveRoot);
}

void NMModelViewWidget::exportComponent(QGraphicsItem* item, QDataStream& ovg, QDomDocument& doc,
                                        QList<NMComponentLinkItem*>& writtenLinks, QStringList& savecomps)
{
    layoutFile().writeItem(item, ovg, doc, writtenLinks, savecomps);
}

QGraphicsProxyWidget* NMModelViewWidget::importTableView(const QString& name, const QPointF& pos)
{
    auto* table = qobject_cast<NMParameterTable*>(mModelController->getComponent(name));
    if (table == nullptr)
    {
        return nullptr;
    }
    // specified: a parameter table's view is opened through the main window's import
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    NMSqlTableView* view =
        mainWin != nullptr
            ? mainWin->importTable(table->getFileName(), ORVANEMainWin::NM_TABVIEW_SCENE, true, table->getTableName())
            : nullptr;
    // a table whose file is not found (moved, or named relative to another folder) stays in the
    // model with its properties, so that the next save writes it back; one that is there but
    // does not open (open in this session already) goes
    if (view == nullptr && QFileInfo::exists(table->getFileName()))
    {
        return nullptr;
    }
    QGraphicsProxyWidget* proxy =
        view != nullptr ? mModelScene->embedTableView(view, name)
                        : mModelScene->embedMissingTable(
                              name, tr("The table '%1' of '%2' cannot be opened.\nIt stays in the model and is saved "
                                       "with it; correct its FileName to see it.")
                                        .arg(table->getTableName(), table->getFileName()));
    proxy->setPos(pos);
    return proxy;
}

void NMModelViewWidget::importModel(QDataStream& ovg, QMap<QString, QString> nameRegister, bool move)
{
    if (layoutFile().read(ovg, nameRegister, move ? &mLastScenePos : nullptr))
    {
        emit signalModelChanged(QString());
    }
}

bool NMModelViewWidget::exportItems(QList<QGraphicsItem*> items, QString filename, bool bSaveRoot)
{
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDomDocument doc;
    exportModel(items, layout, doc, bSaveRoot);
    layout.close();
    const QString failure =
        NMModelLayoutFile::writeModelFilePair(NMGlobalHelper::getModelFilePairBase(filename), doc.toByteArray(4), layout.data());
    if (!failure.isEmpty())
    {
        logError(ctx + failure);
        // the notifications may be hidden: the user learns that nothing was saved
        QMessageBox box(QMessageBox::Warning, tr("Save Model Component(s)"),
                        tr("The model was not saved:%1\nThe files saved before are unchanged.").arg(failure.mid(1)),
                        QMessageBox::Ok, this);
        NMGlobalHelper::execDialog(&box);
        return false;
    }
    return true;
}

bool NMModelViewWidget::confirmPairOverwrite(const QString& chosen, const QString& base)
{
    const QString chosenPath = QFileInfo(chosen).absoluteFilePath();
    QStringList others;
    for (const QString& file : {base + QStringLiteral(".ovm"), base + QStringLiteral(".ovg")})
    {
        if (file != chosenPath && QFileInfo::exists(file))
        {
            others << file;
        }
    }
    return others.isEmpty()
           || NMGlobalHelper::question(this, tr("Save Model Component(s)"),
                                       tr("%1 already exists.\nDo you want to replace it?").arg(others.join(QStringLiteral("\n"))),
                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
                  == QMessageBox::Yes;
}

void NMModelViewWidget::saveCurrentModel()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("Save Model"));
    if (mModelPathEdit->text().isEmpty())
    {
        saveCurrentModelAs();
        return;
    }
    // a failed save keeps the button, so the model is not taken for saved; the whole model goes
    // with the root's own properties (its iterations, its user ID)
    if (exportItems(mModelScene->items(), mModelPathEdit->text(), true))
    {
        mSaveModelBtn->setEnabled(false);
    }
}

void NMModelViewWidget::saveCurrentModelAs()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("Save Model As ..."));
    QString proposed = mModelPathEdit->text();
    if (proposed.isEmpty())
    {
        proposed = QStringLiteral("%1/model_%2.ovm")
                       .arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), NMGlobalHelper::getRandomString(5));
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(this, tr("Save Model Component(s)"), proposed,
                                                             tr("ORVANE Model Component Files (*.ovm *.ovg)"));
    if (fileName.isEmpty() || !confirmPairOverwrite(fileName, NMGlobalHelper::getModelFilePairBase(fileName)))
    {
        return;
    }
    if (exportItems(mModelScene->items(), fileName, true))
    {
        mModelPathEdit->setText(fileName);
        mSaveModelBtn->setEnabled(false);
    }
}

void NMModelViewWidget::saveBenchItems()
{
    QList<QGraphicsItem*> items = mModelScene->selectedItems();
    bool saveRoot = false;
    QString proposed;
    if (items.isEmpty())
    {
        if (mLastItem != nullptr)
        {
            items << mLastItem;
            if (NMModelComponent* comp = componentFromItem(mLastItem))
            {
                proposed = comp->getUserID().isEmpty() ? comp->objectName() : comp->getUserID();
            }
        }
        else
        {
            items = mModelScene->items();
            saveRoot = true;
        }
    }
    if (items.isEmpty())
    {
        return;
    }
    const QString fileName = NMGlobalHelper::getSaveFileName(
        this, tr("Save Model Component(s)"),
        QStringLiteral("%1/%2").arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")), proposed),
        tr("ORVANE Model Component Files (*.ovm *.ovg)"));
    if (fileName.isEmpty() || !confirmPairOverwrite(fileName, NMGlobalHelper::getModelFilePairBase(fileName)))
    {
        return;
    }
    exportItems(items, fileName, saveRoot);
}

void NMModelViewWidget::loadBenchItems(QString fileName)
{
    if (modelIsRunning())
    {
        return;
    }
    if (fileName.isEmpty())
    {
        fileName = NMGlobalHelper::getOpenFileName(this, tr("Load ORVANE Model Component"), QStringLiteral("~"),
                                                   tr("ORVANE Model Component Files (*.ovm *.ovg)"));
        if (fileName.isEmpty())
        {
            return;
        }
    }
    // a file loaded into an empty canvas is the model; one added to an open model leaves the
    // open model's root as it is
    const bool asTheModel = mModelScene->items().isEmpty();
    if (asTheModel)
    {
        mModelPathEdit->setText(fileName);
    }
    // components only go into a group: a process's host holds nothing but its process
    auto* host = qobject_cast<NMIterableComponent*>(componentFromItem(mLastItem));
    if (host != nullptr && host->getProcess() != nullptr)
    {
        host = nullptr;
    }
    const QString base = NMGlobalHelper::getModelFilePairBase(fileName);
    NMModelSerialiser serialiser;
    serialiser.setModelController(mModelController);
    serialiser.setLogger(mLogger);
    serialiser.setTakeRootProperties(asTheModel);
    const QMap<QString, QString> nameRegister =
        serialiser.parseComponent(base + QStringLiteral(".ovm"), host, mModelController);

    QFile layout(base + QStringLiteral(".ovg"));
    const bool laidOut = layout.open(QIODevice::ReadOnly);
    if (laidOut)
    {
        QDataStream ovg(&layout);
        importModel(ovg, nameRegister, true);
    }
    else
    {
        logError(QStringLiteral("%1: unable to open file '%2'!").arg(ctx, layout.fileName()));
    }
    // a hand-written model has no layout: its components are shown all the same, so that it
    // can be edited and saved whole
    layOutComponentsWithoutItems(nameRegister, !laidOut);
}

void NMModelViewWidget::layOutComponentsWithoutItems(const QMap<QString, QString>& nameRegister, bool move)
{
    QSet<QString> imported;
    for (const QString& name : nameRegister)
    {
        if (name != QLatin1String("root"))
        {
            imported.insert(name);
        }
    }
    // the imported components without an item, in execution order; the members of a collapsed
    // group are off the scene and stay with their group
    QList<NMLayoutNode> nodes;
    const std::function<void(NMIterableComponent*)> visit = [&](NMIterableComponent* aggr) {
        for (NMModelComponentIterator it = aggr->getComponentIterator(); !it.isAtEnd(); ++it)
        {
            NMModelComponent* comp = *it;
            auto* sub = qobject_cast<NMIterableComponent*>(comp);
            NMProcess* proc = sub != nullptr ? sub->getProcess() : nullptr;
            const bool group = sub != nullptr && proc == nullptr;
            QGraphicsItem* item = mModelScene->getComponentItem(comp->objectName());
            if (imported.contains(comp->objectName()) && item == nullptr)
            {
                NMLayoutNode node;
                node.name = comp->objectName();
                node.host = aggr->objectName();
                node.isGroup = group;
                for (const QStringList& step : proc != nullptr ? proc->getInputComponents() : comp->getInputs())
                {
                    for (const QString& spec : step)
                    {
                        node.sources << spec.section(QLatin1Char(':'), 0, 0);
                    }
                }
                nodes << node;
            }
            const bool hidden = item != nullptr && item->type() == NMAggregateComponentItem::Type
                                && static_cast<NMAggregateComponentItem*>(item)->isCollapsed();
            if (group && !hidden)
            {
                visit(sub);
            }
        }
    };
    visit(mRootComponent);
    if (nodes.isEmpty())
    {
        return;
    }

    const QRectF taken = mModelScene->itemsBoundingRect();
    const QPointF origin = taken.isEmpty() ? QPointF(0, 0) : QPointF(taken.left(), taken.bottom() + 100);
    const QHash<QString, QPointF> positions = nmLayeredPositions(nodes, origin);
    QSet<QString> groups;
    QMap<QString, QString> identity;
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        identity.insert(node.name, node.name);
        if (node.isGroup)
        {
            groups.insert(node.name);
        }
    }

    // the items are made by the layout reader from a layout stream of their own
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDataStream ovg(&layout);
    NMModelLayoutFile::writeHeader(ovg);
    const QColor groupColour = NMAggregateComponentItem().getColor();
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        const QPointF pos = positions.value(node.name);
        NMModelComponent* comp = mModelController->getComponent(node.name);
        if (node.isGroup)
        {
            QStringList members;
            for (const NMLayoutNode& other : qAsConst(nodes))
            {
                if (other.host == node.name)
                {
                    members << other.name;
                }
            }
            NMModelLayoutFile::writeGroupRecord(ovg, node.name, pos, groupColour, members);
        }
        else if (qobject_cast<NMParameterTable*>(comp) != nullptr)
        {
            // a table in a group is placed from the group's corner
            const QPointF corner = groups.contains(node.host) ? positions.value(node.host) : QPointF(0, 0);
            NMModelLayoutFile::writeTableRecord(ovg, node.name, pos - corner);
        }
        else
        {
            NMModelLayoutFile::writeProcessRecord(ovg, node.name, pos, qobject_cast<NMDataComponent*>(comp) != nullptr);
        }
    }
    layout.close();
    layout.open(QIODevice::ReadOnly);
    QDataStream generated(&layout);
    importModel(generated, identity, move);

    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        QGraphicsItem* item = mModelScene->getComponentItem(node.name);
        auto* sub = qobject_cast<NMIterableComponent*>(mModelController->getComponent(node.name));
        NMModelComponent* comp = mModelController->getComponent(node.name);
        if (item == nullptr || item->type() != NMProcessComponentItem::Type || comp == nullptr)
        {
            continue;
        }
        NMProcess* proc = sub != nullptr ? sub->getProcess() : nullptr;
        linkItemInputs(static_cast<NMProcessComponentItem*>(item),
                       proc != nullptr ? proc->getInputComponents() : comp->getInputs());
    }
    // a generated member whose group came with the layout joins that group
    for (const NMLayoutNode& node : qAsConst(nodes))
    {
        QGraphicsItem* item = mModelScene->getComponentItem(node.name);
        QGraphicsItem* hostItem = groups.contains(node.host) ? nullptr : mModelScene->getComponentItem(node.host);
        if (item != nullptr && item->parentItem() == nullptr && hostItem != nullptr
            && hostItem->type() == NMAggregateComponentItem::Type)
        {
            static_cast<NMAggregateComponentItem*>(hostItem)->addToGroup(item);
        }
    }
}

void NMModelViewWidget::processModelFileDrop(QString fileName, QPointF scenePos)
{
    mLastScenePos = scenePos;
    const QString suffix = QFileInfo(fileName).suffix();
    if (suffix.compare(QLatin1String("ovm"), Qt::CaseInsensitive) == 0
        || suffix.compare(QLatin1String("ovg"), Qt::CaseInsensitive) == 0)
    {
        loadBenchItems(fileName);
    }
    else if (suffix.compare(QLatin1String("yaml"), Qt::CaseInsensitive) == 0
             || suffix.compare(QLatin1String("yml"), Qt::CaseInsensitive) == 0)
    {
        const QString yamlFileEntry = QStringLiteral("YAML File");
        if (mToolContext->findText(yamlFileEntry, Qt::MatchExactly) < 0)
        {
            mToolContext->addItem(yamlFileEntry);
        }
        mToolContext->setCurrentText(yamlFileEntry);
        mModelController->clearModelSettings();
        loadYAMLSettings(fileName);
    }
}

void NMModelViewWidget::callAutoSaveModel()
{
    logLine(mLogger, NMLogger::NM_LOG_DEBUG, QStringLiteral("callAutoSaveModel - called!"));
    autoSaveCurrentModel();
}

void NMModelViewWidget::autoSaveCurrentModel()
{
    if (mModelController->isModelRunning() || mModelScene->items().isEmpty())
    {
        return;
    }
    const QString modelFile = mModelPathEdit->text();
    if (!modelFile.isEmpty())
    {
        QString base = NMGlobalHelper::getModelFilePairBase(modelFile);
        if (!base.endsWith(QLatin1String("_autosave")))
        {
            base += QStringLiteral("_autosave");
        }
        mAutoSaveName = base + QStringLiteral(".ovm");
    }
    else if (mAutoSaveName.isEmpty())
    {
        mAutoSaveName = QStringLiteral("%1/model_%2_autosave.ovm")
                            .arg(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")),
                                 NMGlobalHelper::getRandomString(5));
    }

    // the scene and the components are read here, in their own thread; the task gets bytes
    QBuffer layout;
    layout.open(QIODevice::WriteOnly);
    QDomDocument doc;
    exportModel(mModelScene->items(), layout, doc, true);
    layout.close();
    const QString base = NMGlobalHelper::getModelFilePairBase(mAutoSaveName);
    const QByteArray model = doc.toByteArray(4);
    const QByteArray layoutBytes = layout.data();

    auto* watcher = new QFutureWatcher<QString>(this);
    connect(watcher, &QFutureWatcher<QString>::finished, this, [this, watcher] {
        if (!watcher->result().isEmpty())
        {
            logError(ctx + watcher->result());
        }
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run([base, model, layoutBytes] {
        return NMModelLayoutFile::writeModelFilePair(base, model, layoutBytes);
    }));
}
