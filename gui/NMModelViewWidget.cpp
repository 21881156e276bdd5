/*
 * Shows a model as a scene in a zoomable view and passes run and reset requests to a controller
 * that lives in a thread of its own. Requests leave as signals carrying a component name, so they
 * are queued and the interface stays responsive; the abort alone is called directly. A second
 * thread hosts a timer that is likewise started and stopped by signals. The last clicked item, a
 * process or an aggregate, is mapped to its component through its title, and the component named
 * "root" stands in when none applies. The destructor has to abort, quit and wait before the
 * controller may be deleted.
 */
#include "NMModelViewWidget.h"

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QGraphicsProxyWidget>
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
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "ORVANEMainWin.h"
#include "nmlog.h"

// Prefix of the messages logged here, so a line in the shared log can be traced to this widget.
const char* const NMModelViewWidget::ctx = "NMModelViewWidget";

// Builds the parts in dependency order: run thread, controller, root component, scene, view,
// header bar, timer thread. slotModelChanged uses the header widgets and the timer, so
// buildHeaderBar and startTimerThread must both have run before signalModelChanged is first
// emitted.
NMModelViewWidget::NMModelViewWidget(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    setAcceptDrops(true);
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();

    // a running model must never block the user interface
    mModelRunThread = new QThread(this);
    connect(this, &NMModelViewWidget::widgetIsExiting, mModelRunThread, &QThread::quit);
    mModelRunThread->start(QThread::InheritPriority);

    // Created without a parent because Qt refuses to move an object that has one to another
    // thread. The destructor therefore has to delete it by hand.
    mModelController = new NMModelController();
    mModelController->getLogger()->setHtmlMode(true);
    mModelController->moveToThread(mModelRunThread);

    mModelController->updateSettings(QStringLiteral("ORVANEPath"), NMGlobalHelper::getUserSetting(QStringLiteral("ORVANEPath")));
    mModelController->updateSettings(QStringLiteral("Workspace"), NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")));
    mModelController->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    // Reads the path back from the controller, so the updateSettings call for it has to come
    // first.
    NMProcessFactory::instance().setOrvanePath(mModelController->getSetting(QStringLiteral("ORVANEPath")).toString());
    mModelController->setLogProvOn();

    // The controller lives in the run thread, so these two connections are queued: the emit
    // returns at once and the slot runs over there. While a model is executing, a further request
    // waits in that thread's queue.
    connect(this, &NMModelViewWidget::requestModelExecution, mModelController, &NMModelController::executeModel);
    connect(this, &NMModelViewWidget::requestModelReset, mModelController, &NMModelController::resetComponent);
    // the abort must reach the controller while its thread is busy with the model
    connect(this, &NMModelViewWidget::requestModelAbortion, mModelController, &NMModelController::abortModel,
            Qt::DirectConnection);
    connect(mModelController, &NMModelController::signalIsControllerBusy, this,
            &NMModelViewWidget::reportIsModelControllerBusy);
    // The widget also works without a main window; log output is then not forwarded and later
    // settings changes do not reach the controller.
    if (mainWin != nullptr)
    {
        connect(mModelController->getLogger(), &NMLogger::sendLogMsg, mainWin, &ORVANEMainWin::appendHtmlMsg);
        connect(mainWin, &ORVANEMainWin::settingsUpdated, mModelController, &NMModelController::updateSettings);
    }

    auto* root = new NMSequentialIterComponent();
    // executeModel and resetModel look the top component up by exactly this name, so it must not
    // be changed here alone.
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the model view widget"));
    mModelController->addComponent(root);
    mRootComponent = root;

    mModelScene = new NMModelScene(this);
    // A fixed rectangle, from -50000 to 50000 on both axes, keeps the scrollable area from
    // depending on where items lie and leaves room to pan in all directions.
    mModelScene->setSceneRect(-50000, -50000, 100000, 100000);
    mModelScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    connect(this, &NMModelViewWidget::linkToolToggled, mModelScene, &NMModelScene::toggleLinkToolButton);
    connect(this, &NMModelViewWidget::selToolToggled, mModelScene, &NMModelScene::toggleSelToolButton);
    connect(this, &NMModelViewWidget::moveToolToggled, mModelScene, &NMModelScene::toggleMoveToolButton);
    connect(this, &NMModelViewWidget::zoomInToolToggled, mModelScene, &NMModelScene::toggleZoomInTool);
    connect(this, &NMModelViewWidget::zoomOutToolToggled, mModelScene, &NMModelScene::toggleZoomOutTool);
    connect(this, &NMModelViewWidget::unselectItems, mModelScene, &NMModelScene::unselectItems);
    connect(this, &NMModelViewWidget::idleMode, mModelScene, &NMModelScene::idleModeOn);
    // The scene's zoom requests end in the same method as the mouse wheel, so both scale by the
    // same step.
    connect(mModelScene, &NMModelScene::zoom, this, &NMModelViewWidget::zoom);

    mModelView = new QGraphicsView(mModelScene, this);
    mModelView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mModelView->setOptimizationFlag(QGraphicsView::DontAdjustForAntialiasing, false);
    mModelView->setDragMode(QGraphicsView::ScrollHandDrag);
    mModelView->setCursor(Qt::PointingHandCursor);
    mModelView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    mModelView->setMouseTracking(true);
    // Wheel, enter and leave events are delivered to the viewport and not to the view itself, so
    // the filter has to sit there. eventFilter reads the scene and view members, which are both
    // set by now.
    mModelView->viewport()->installEventFilter(this);
    mModelView->setInteractive(true);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    // The header rows go into the layout before the view so that they appear above it.
    buildHeaderBar(layout);
    layout->addWidget(mModelView);

    connect(this, &NMModelViewWidget::signalModelChanged, this, &NMModelViewWidget::slotModelChanged);

    startTimerThread();

    mTimeLine = new QTimeLine(1500, this);
    mTimeLine->setFrameRange(0, 100);
    // frames are whole numbers, the pan step takes them as a share
    connect(mTimeLine, &QTimeLine::frameChanged, this, &NMModelViewWidget::translateModelView);
}

// Adds three rows to the given layout and keeps pointers to the widgets whose state changes later.
// The others are held through their Qt parent and can be found by object name.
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
    fileRow->addWidget(mSaveModelBtn);
    fileRow->addWidget(saveAsBtn);
    fileRow->addWidget(mModelPathEdit);

    auto* configRow = new QHBoxLayout();
    configRow->addWidget(new QLabel(QStringLiteral("Model Config: "), this));
    mToolContext = new QComboBox(this);
    mToolContext->setObjectName(QStringLiteral("toolContextBox"));
    mToolContext->setEditable(false);
    mToolContext->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // slotModelChanged selects "None" again by its text. A box that is not editable ignores a text
    // missing from its list, so both spellings must agree.
    mToolContext->addItems({QStringLiteral("None"), QStringLiteral("Model's YAML")});
    mToolContext->setCurrentText(QStringLiteral("None"));
    mConfigPathEdit = new QLineEdit(this);
    mConfigPathEdit->setObjectName(QStringLiteral("configPathEdit"));
    mConfigPathEdit->setReadOnly(true);
    mConfigPathEdit->setPlaceholderText(tr("Model Configuration Source"));
    configRow->addWidget(mToolContext);
    configRow->addWidget(mConfigPathEdit);

    auto* searchRow = new QHBoxLayout();
    searchRow->addWidget(new QLabel(tr("Search Model: "), this));
    auto* searchEdit = new QLineEdit(this);
    searchEdit->setObjectName(QStringLiteral("searchModelEdit"));
    searchEdit->setPlaceholderText(QStringLiteral("Search for components or parameters"));
    searchRow->addWidget(searchEdit);

    layout->addLayout(fileRow);
    layout->addLayout(configRow);
    layout->addLayout(searchRow);
}

// Sets up a one-minute timer in its own thread. A QTimer must be started and stopped in the thread
// it lives in, which is why other methods emit signalSaveTimerStart and signalSaveTimerStop and
// don't call the timer.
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
    // The connections above were made before the move but still queue, since Qt picks direct or
    // queued delivery at each emit. The timer has no parent, as the move requires.
    mTimer->moveToThread(mTimerThread);
    // Deferred deletions are still carried out as the thread finishes, so the timer is destroyed
    // in its own thread.
    connect(mTimerThread, &QThread::finished, mTimer, &QObject::deleteLater);
}

// The order matters: abort first so the run can return, then quit, then wait. Quitting alone would
// leave the thread busy until the model had finished by itself.
NMModelViewWidget::~NMModelViewWidget()
{
    // the abort only sets flags, here and now; the run ends at its next check
    if (mbControllerIsBusy || mModelController->isModelRunning())
    {
        emit requestModelAbortion();
    }
    // both threads end once their event loops are reached again
    emit widgetIsExiting();
    // Blocks the interface for at most 10000 ms. Deleting the controller is allowed only after a
    // successful wait, because until then its code may still be executing.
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
}

// The logger is shared with the scene and stays the property of the caller; it is not deleted
// here. Until it is set, logError drops its messages.
void NMModelViewWidget::setLogger(NMLogger* logger)
{
    mLogger = logger;
    mModelScene->setLogger(logger);
}

void NMModelViewWidget::logError(const QString& msg) const
{
    if (mLogger != nullptr)
    {
        mLogger->processLogMsg(QTime::currentTime().toString(Qt::TextDate), NMLogger::NM_LOG_ERROR, msg, true);
    }
}

void NMModelViewWidget::addWidget(QWidget* w)
{
    mModelScene->addWidget(w, Qt::WindowFlags());
}

void NMModelViewWidget::addItem(QGraphicsItem* item)
{
    mModelScene->addItem(item);
}

// The type number decides the cast, so each case must name the class it casts to. Null and other
// item types give an empty title, which componentFromItem turns into a null component.
QString NMModelViewWidget::getComponentItemTitle(QGraphicsItem* item) const
{
    if (item == nullptr)
    {
        return QString();
    }
    switch (item->type())
    {
    case NMProcessComponentItem::Type:
        return static_cast<NMProcessComponentItem*>(item)->getTitle();
    case NMAggregateComponentItem::Type:
        return static_cast<NMAggregateComponentItem*>(item)->getTitle();
    case QGraphicsProxyWidget::Type:
        return static_cast<QGraphicsProxyWidget*>(item)->objectName();
    default:
        return QString();
    }
}

// Relies on an item's title being the name under which the controller knows the component. The
// result can be null, so callers must check it.
NMModelComponent* NMModelViewWidget::componentFromItem(QGraphicsItem* item) const
{
    const QString title = getComponentItemTitle(item);
    return title.isEmpty() ? nullptr : mModelController->getComponent(title);
}

// Returns true if a model is running, after telling the user; the caller must then drop its
// request.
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
    // The play button runs the whole model, and so does a call with no item remembered. Otherwise
    // the component of the last item is run. sender() is null on a plain call, hence the check
    // before its name is read.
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
    // Remembered so that the destructor can name the run if it doesn't stop in time.
    mRunRequest = comp->objectName();
    emit requestModelExecution(comp->objectName());
}

// Accepts null, since a component may have no item in the scene, and leaves other item types
// alone.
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

// Starts from the scene's items and adds the offspring of collapsed groups. The loop walks a
// separate list, so appending to the result doesn't disturb it. Items that are not components are
// included too; markStopped passes over them.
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
    // key() yields an empty string for an action that is not in the map. A reset from a button or
    // an unlisted action therefore goes to the root, even if an item was clicked before.
    const bool fromMenu = action != nullptr && !mActionMap.key(action).isEmpty();
    NMModelComponent* comp = fromMenu && mLastItem != nullptr ? componentFromItem(mLastItem)
                                                                : mModelController->getComponent(QStringLiteral("root"));
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: Failed to perform model reset!").arg(ctx));
        return;
    }
    // Resetting the root affects the whole model, so all items are marked as stopped; otherwise
    // just the component's own item is. The marks are set right away, while the reset itself is
    // queued to the controller's thread.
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

void NMModelViewWidget::slotComponentChanged()
{
    mSaveModelBtn->setEnabled(true);
}

// Whether the scene holds items decides: with items the model can be saved and the timer runs,
// without them the header returns to its initial state and the timer stops.
void NMModelViewWidget::slotModelChanged(const QString& /*itemName*/)
{
    if (!mModelScene->items().isEmpty())
    {
        mSaveModelBtn->setEnabled(true);
        // Starting a running timer would begin its interval anew. With a change every 30 s, the 60
        // s interval would then never elapse.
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

void NMModelViewWidget::updateToolContextBox()
{
    // there is no tool context choice without user tools
}

// Only the sign of the delta counts, not its size: 120 and 240 both enlarge by one step, -120
// shrinks by one.
void NMModelViewWidget::zoom(int delta)
{
    const qreal factor = delta >= 1 ? mScaleFactor : 1 / mScaleFactor;
    mModelView->scale(factor, factor);
}

void NMModelViewWidget::zoomToContent()
{
    // Fits the items' bounds and not the scene rectangle, which is 100000 units wide and would
    // make the model tiny.
    mModelView->fitInView(mModelScene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void NMModelViewWidget::zoomToComponent(const QString& name)
{
    QGraphicsItem* item = mModelScene->getComponentItem(name);
    if (item == nullptr)
    {
        return;
    }
    // Small items are shown within at least 600 by 600 units, so they don't fill the view. Setting
    // the size moves only the right and bottom edges, so the centre has to be restored: a 200 by
    // 100 item centred at (50, 50) starts at (-50, 0), grows to a centre of (250, 300) and is
    // moved back to (50, 50).
    QRectF area = item->sceneBoundingRect();
    const QPointF centre = area.center();
    area.setWidth(qMax<qreal>(600, area.width()));
    area.setHeight(qMax<qreal>(600, area.height()));
    area.moveCenter(centre);
    mModelView->fitInView(area, Qt::KeepAspectRatio);
}

// Takes links of the form "#name": "#abc" zooms to the component "abc". Other addresses are
// ignored.
void NMModelViewWidget::zoomToComponent(const QUrl& url)
{
    const QString text = url.toString();
    if (text.startsWith(QLatin1Char('#')))
    {
        zoomToComponent(text.mid(1));
    }
}

// Expects a share from 0 to 100, as the time line delivers over 1.5 s. Going from (0, 0) to (200,
// 100), the value 25 centres the view on (50, 25).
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
        // Scaling shifts the remembered scene point. If the mouse is at (300, 200) and the point
        // now maps to (330, 220), the scroll bars advance by 30 and 20, which brings it back under
        // the mouse.
        const QPoint moved = mModelView->mapFromScene(scenePos) - pos;
        mModelView->horizontalScrollBar()->setValue(mModelView->horizontalScrollBar()->value() + moved.x());
        mModelView->verticalScrollBar()->setValue(mModelView->verticalScrollBar()->value() + moved.y());
        // Consumes the event; otherwise the view would also scroll by the wheel.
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
            // Override cursors form a stack for the whole application, so a single restore could
            // leave an older one showing outside the view. In other modes the tool's cursor is
            // kept.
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

// A drag that is not accepted here gets no move events. Plain text is the one format let through,
// and dragMoveEvent applies the same test.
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
