#include "NMModelViewWidget.h"

#include <QEvent>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QThread>
#include <QUrl>
#include <QVBoxLayout>

#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"
#include "ORVANEMainWin.h"
#include "nmlog.h"

const char* const NMModelViewWidget::ctx = "NMModelViewWidget";

NMModelViewWidget::NMModelViewWidget(QWidget* parent, Qt::WindowFlags f) : QWidget(parent, f)
{
    setAcceptDrops(true);
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();

    // a running model must never block the user interface
    mModelRunThread = new QThread(this);
    connect(this, SIGNAL(widgetIsExiting()), mModelRunThread, SLOT(quit()));
    mModelRunThread->start(QThread::InheritPriority);

    mModelController = new NMModelController();
    mModelController->getLogger()->setHtmlMode(true);
    mModelController->moveToThread(mModelRunThread);

    mModelController->updateSettings(QStringLiteral("ORVANEPath"), NMGlobalHelper::getUserSetting(QStringLiteral("ORVANEPath")));
    mModelController->updateSettings(QStringLiteral("Workspace"), NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")));
    mModelController->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
    NMProcessFactory::instance().setOrvanePath(mModelController->getSetting(QStringLiteral("ORVANEPath")).toString());
    mModelController->setLogProvOn();

    connect(this, SIGNAL(requestModelExecution(QString)), mModelController, SLOT(executeModel(QString)));
    connect(this, SIGNAL(requestModelReset(QString)), mModelController, SLOT(resetComponent(QString)));
    // the abort must reach the controller while its thread is busy with the model
    connect(this, SIGNAL(requestModelAbortion()), mModelController, SLOT(abortModel()), Qt::DirectConnection);
    connect(mModelController, SIGNAL(signalIsControllerBusy(bool)), this, SLOT(reportIsModelControllerBusy(bool)));
    if (mainWin != nullptr)
    {
        connect(mModelController->getLogger(), SIGNAL(sendLogMsg(QString)), mainWin, SLOT(appendHtmlMsg(QString)));
        connect(mainWin, SIGNAL(settingsUpdated(QString,QVariant)), mModelController,
                SLOT(updateSettings(QString,QVariant)));
    }

    auto* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the model view widget"));
    mModelController->addComponent(root);
    mRootComponent = root;

    mModelScene = new QGraphicsScene(this);
    mModelScene->setSceneRect(-50000, -50000, 100000, 100000);
    mModelScene->setItemIndexMethod(QGraphicsScene::NoIndex);
    mModelView = new QGraphicsView(mModelScene, this);
    mModelView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    mModelView->setDragMode(QGraphicsView::ScrollHandDrag);
    mModelView->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    mModelView->viewport()->installEventFilter(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mModelView);
}

NMModelViewWidget::~NMModelViewWidget()
{
    emit requestModelAbortion();
    emit widgetIsExiting();
    // a process stuck in an external program must not hold the exit for ever
    if (mModelRunThread->wait(10000))
    {
        delete mModelController;
    }
    else
    {
        NMErr(ctx, << "The model did not stop within 10 s; its controller is left behind!");
    }
}

void NMModelViewWidget::executeModel()
{
    emit requestModelExecution(QStringLiteral("root"));
}

void NMModelViewWidget::resetModel()
{
    emit requestModelReset(QStringLiteral("root"));
}

void NMModelViewWidget::zoomToContent()
{
    mModelView->fitInView(mModelScene->itemsBoundingRect(), Qt::KeepAspectRatio);
}

void NMModelViewWidget::zoomToComponent(const QUrl& /*url*/)
{
    // the scene holds no component items yet
}

void NMModelViewWidget::updateToolContextBox()
{
    // there is no tool context choice without user tools
}

bool NMModelViewWidget::eventFilter(QObject* obj, QEvent* event)
{
    if (obj == mModelView->viewport() && event->type() == QEvent::Enter)
    {
        emit modelViewActivated(this);
    }
    return QWidget::eventFilter(obj, event);
}
