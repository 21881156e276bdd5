/*
 * Drives the canvas widget's slots and signals directly and checks what it requests, logs and
 * shows, without running a model. The fixture cuts the execution and reset requests off from the
 * controller, so signal spies can read which component each request names. Its helpers set inner
 * state of the widget, such as the last item or the ends of a pan, and the tests then trigger the
 * slots that depend on it. Components go to the controller and items to the scene; the tests pair
 * them by giving both the same name, and leave an item without a component to reach the failure
 * paths.
 */
#include <memory>

#include <QAction>
#include <QComboBox>
#include <QDragEnterEvent>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QThread>
#include <QTimeLine>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMSequentialIterComponent.h"

using nmcanvastest::addGroup;
using nmcanvastest::addProcessItem;

/** A canvas whose test stands in for the item context menu and the focus-follow animation. */
class NMModelViewWidgetTest : public nmcanvastest::NMCanvasTest
{
protected:
    void SetUp() override
    {
        NMCanvasTest::SetUp();
        // Recording starts with the fixture, so the tests can expect exactly one line in the log
        // after a single failure.
        recordLog();
        ctrl = widget->getModelController();
        // these cases look at the requests only; the controller runs and resets nothing
        QObject::disconnect(widget.get(), &NMModelViewWidget::requestModelExecution, ctrl, nullptr);
        // A null slot removes every connection of this signal to the controller. Other receivers
        // stay connected, so the spies still see each request.
        QObject::disconnect(widget.get(), &NMModelViewWidget::requestModelReset, ctrl, nullptr);
    }

    void setLastItem(QGraphicsItem* item) { widget->mLastItem = item; }
    // insert() replaces an entry of the same name, so the test's action takes the place of a
    // "Reset" already in the map.
    void addMenuAction(const QString& name, QAction* action) { widget->mActionMap.insert(name, action); }
    void setPanEnds(const QPointF& from, const QPointF& to)
    {
        // These are the two ends between which translateModelView() moves the view, in scene
        // coordinates.
        widget->mOldCentre = from;
        widget->mNewCentre = to;
    }
    QTimeLine* timeLine() const { return widget->mTimeLine; }
    bool saveTimerActive() const { return widget->mTimer->isActive(); }

    /** A component of the controller below "root", with its item on the canvas. */
    NMProcessComponentItem* addComponent(const QString& name, const QPointF& pos)
    {
        // The component has no process: the tests here need only its name and its place below
        // "root". It must be registered under exactly the name the item carries, or lookups by the
        // item's title would miss it.
        auto* comp = new NMSequentialIterComponent();
        comp->setObjectName(name);
        EXPECT_EQ(ctrl->addComponent(comp, ctrl->getComponent(QStringLiteral("root"))), name);
        return addProcessItem(scene, name, pos);
    }

    // The middle of the viewport is a whole pixel, so the scene point can be off by a fraction of
    // a unit; the tests on panning allow for that with a tolerance.
    QPointF centre() const { return view->mapToScene(viewport()->rect().center()); }

    template <class T>
    T* child(const char* name) const
    {
        // The search includes children of children. A miss is recorded as a failure but still
        // returns null, so callers check their pointers with ASSERT before using them.
        T* found = widget->findChild<T*>(QLatin1String(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    NMModelController* ctrl = nullptr;
};

// ---------------------------------------------------------------------------------------------
// construction

TEST_F(NMModelViewWidgetTest, TheControllerRunsInItsOwnThreadWithRootAndSettings)
{
    // thread() tells where the controller's queued slots run, and a thread other than the widget's
    // is what keeps a run off the GUI thread.
    QThread* runThread = ctrl->thread();
    EXPECT_NE(runThread, widget->thread());
    EXPECT_TRUE(runThread->isRunning());
    // As a child of the canvas the thread object is deleted together with it.
    EXPECT_EQ(runThread->parent(), widget.get());

    NMModelComponent* root = ctrl->getComponent(QStringLiteral("root"));
    ASSERT_NE(root, nullptr);
    EXPECT_NE(qobject_cast<NMSequentialIterComponent*>(root), nullptr);
    // The root component has to live in the same thread as the controller that runs it.
    EXPECT_EQ(root->thread(), runThread);
    EXPECT_EQ(root->getDescription(), "Top level model component managed by the model view widget");

    // without a main window the user settings are empty, but set
    for (const char* key : {"ORVANEPath", "Workspace"})
    {
        // Both checks are needed: a setting that does not exist gives an invalid QVariant, whose
        // toString() is "" as well.
        EXPECT_TRUE(ctrl->getSetting(QLatin1String(key)).isValid()) << key;
        EXPECT_EQ(ctrl->getSetting(QLatin1String(key)).toString(), "") << key;
    }
    EXPECT_EQ(ctrl->getSetting(QStringLiteral("TimeFormat")).toString(), "yyyy-MM-ddThh:mm:ss.zzz");
    EXPECT_TRUE(ctrl->isLogProvOn());

    // The scene reaches 50000 units to each side of its origin, so items at negative positions, as
    // used further down, lie within it.
    EXPECT_EQ(scene->sceneRect(), QRectF(-50000, -50000, 100000, 100000));
    // Without an index Qt searches the items one by one, but has no tree to keep up to date when
    // they move.
    EXPECT_EQ(scene->itemIndexMethod(), QGraphicsScene::NoIndex);
    EXPECT_EQ(scene->parent(), widget.get());
    EXPECT_EQ(view->dragMode(), QGraphicsView::ScrollHandDrag);
    EXPECT_TRUE(view->renderHints().testFlag(QPainter::Antialiasing));
    EXPECT_TRUE(view->renderHints().testFlag(QPainter::SmoothPixmapTransform));
    EXPECT_TRUE(view->hasMouseTracking());
    EXPECT_TRUE(widget->acceptDrops());
}

TEST(NMModelViewWidgetCursor, ACanvasTakesItsHandCursorWithItWhenItGoes)
{
    // The override cursor belongs to the whole application. If another test had left one behind,
    // the checks for null below would say nothing about this canvas.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    // Two ways to get a hand cursor are tried, each with a canvas of its own: idle mode of the
    // scene and the move tool.
    for (const bool pan : {false, true})
    {
        auto canvas = std::make_unique<NMModelViewWidget>();
        if (pan)
        {
            emit canvas->moveToolToggled(true);
        }
        else
        {
            canvas->getScene()->idleModeOn();
        }
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr) << pan;
        canvas.reset();
        // Override cursors form a stack and this returns its top, so one that the canvas pushed
        // and did not take back would still show here.
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << pan;
    }
}

TEST_F(NMModelViewWidgetTest, TheHeaderBarShowsFileConfigurationAndSearch)
{
    auto* save = child<QPushButton>("saveModelButton");
    auto* saveAs = child<QPushButton>("saveModelAsButton");
    auto* path = child<QLineEdit>("modelPathEdit");
    auto* config = child<QLineEdit>("configPathEdit");
    auto* context = child<QComboBox>("toolContextBox");
    auto* search = child<QLineEdit>("searchModelEdit");
    ASSERT_TRUE(save && saveAs && path && config && context && search);
    // The canvas holds no items yet, so there is nothing to save; the save button is enabled by
    // the first change that leaves an item on it.
    EXPECT_FALSE(save->isEnabled());
    EXPECT_EQ(save->toolTip(), "Save Model");
    EXPECT_EQ(saveAs->toolTip(), "Save Model As ...");
    EXPECT_FALSE(save->icon().isNull());
    EXPECT_FALSE(saveAs->icon().isNull());
    EXPECT_TRUE(path->isReadOnly());
    EXPECT_EQ(path->placeholderText(), "ORVANE Model FileName");
    EXPECT_TRUE(config->isReadOnly());
    EXPECT_EQ(config->placeholderText(), "Model Configuration Source");
    EXPECT_FALSE(context->isEditable());
    EXPECT_EQ(context->count(), 2);
    EXPECT_EQ(context->itemText(0), "None");
    EXPECT_EQ(context->itemText(1), "Model's YAML");
    EXPECT_EQ(context->currentText(), "None");
    EXPECT_EQ(search->placeholderText(), "Search for components or parameters");

    QStringList labels;
    // The texts are compared as a complete list in the order found, so another label anywhere
    // below the canvas would fail the test too.
    for (QLabel* label : widget->findChildren<QLabel*>())
    {
        labels << label->text();
    }
    EXPECT_EQ(labels, (QStringList{"Model File: ", "Model Config: ", "Search Model: "}));
}

// ---------------------------------------------------------------------------------------------
// items and components

TEST_F(NMModelViewWidgetTest, ItemsMapToTheComponentsTheyStandFor)
{
    NMProcessComponentItem* a = addComponent(QStringLiteral("A"), QPointF(0, 0));
    auto* groupComp = new NMSequentialIterComponent();
    groupComp->setObjectName(QStringLiteral("G"));
    ctrl->addComponent(groupComp, ctrl->getComponent(QStringLiteral("root")));
    // The group item takes the name of a component that was registered before it, and item A
    // becomes its child; A must still map to its own component.
    NMAggregateComponentItem* group = addGroup(scene, QStringLiteral("G"), {a});
    auto* tableComp = new NMSequentialIterComponent();
    tableComp->setObjectName(QStringLiteral("ParameterTable"));
    ctrl->addComponent(tableComp, ctrl->getComponent(QStringLiteral("root")));
    auto* table = new QWidget();
    widget->addWidget(table);
    // A widget has a proxy only once it is embedded in a scene, so a proxy here shows that
    // addWidget() did so.
    QGraphicsProxyWidget* proxy = table->graphicsProxyWidget();
    ASSERT_NE(proxy, nullptr);
    // For an embedded widget the title comes from the proxy's object name, which therefore has to
    // equal the component's name.
    proxy->setObjectName(QStringLiteral("ParameterTable"));
    // The label's text equals the name of a real component, yet it must give neither a title nor a
    // component: the text of a plain item is no title.
    auto* label = new QGraphicsTextItem(QStringLiteral("A"));
    widget->addItem(label);
    // This item has a title but no component, so the two lookups must differ for it:
    // "Unregistered" and null.
    NMProcessComponentItem* stranger = addProcessItem(scene, QStringLiteral("Unregistered"), QPointF(500, 0));

    const struct
    {
        QGraphicsItem* item;
        const char* title;
        NMModelComponent* comp;
    } cases[] = {{a, "A", ctrl->getComponent(QStringLiteral("A"))},
                 {group, "G", groupComp},
                 {proxy, "ParameterTable", tableComp},
                 {label, "", nullptr},
                 {stranger, "Unregistered", nullptr},
                 {nullptr, "", nullptr}};
    for (const auto& c : cases)
    {
        EXPECT_EQ(widget->getComponentItemTitle(c.item), c.title);
        EXPECT_EQ(widget->componentFromItem(c.item), c.comp) << c.title;
    }
    // Having no component does not keep an item off the canvas; addItem() has still put the label
    // into the scene.
    EXPECT_EQ(label->scene(), scene);
}

TEST_F(NMModelViewWidgetTest, TheSaveButtonAndTimerFollowWhetherTheCanvasHoldsItems)
{
    auto* save = child<QPushButton>("saveModelButton");
    auto* path = child<QLineEdit>("modelPathEdit");
    auto* context = child<QComboBox>("toolContextBox");
    QSignalSpy starts(widget.get(), &NMModelViewWidget::signalSaveTimerStart);
    QSignalSpy stops(widget.get(), &NMModelViewWidget::signalSaveTimerStop);

    // The item is added before the signal is sent, because the canvas then looks at whether the
    // scene holds items.
    addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    emit widget->signalModelChanged(QStringLiteral("A"));
    EXPECT_TRUE(save->isEnabled());
    EXPECT_EQ(starts.count(), 1);
    // the start is queued into the timer's thread
    EXPECT_TRUE(QTest::qWaitFor([this] { return saveTimerActive(); }, 5000));
    addProcessItem(scene, QStringLiteral("B"), QPointF(200, 0));
    emit widget->signalModelChanged(QStringLiteral("B"));
    // Only the step from an empty to a filled canvas starts the timer; a second item leaves the
    // count at 1.
    EXPECT_EQ(starts.count(), 1);

    path->setText(QStringLiteral("/tmp/model.ovm"));
    context->setCurrentIndex(1);
    scene->clear();
    // The name sent here belongs to an item that is already gone. What counts is the empty scene,
    // which stops the timer, disables saving, clears the path and sets the context back to "None".
    emit widget->signalModelChanged(QStringLiteral("B"));
    EXPECT_EQ(stops.count(), 1);
    EXPECT_FALSE(save->isEnabled());
    EXPECT_TRUE(path->text().isEmpty());
    EXPECT_EQ(context->currentText(), "None");
    EXPECT_TRUE(QTest::qWaitFor([this] { return !saveTimerActive(); }, 5000));

    widget->slotComponentChanged();
    // A change reported through this slot enables saving even though the scene is still empty.
    EXPECT_TRUE(save->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// execution and reset requests

TEST_F(NMModelViewWidgetTest, ThePlayButtonRunsTheRootOtherRequestsTheLastItem)
{
    NMProcessComponentItem* a = addComponent(QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* stranger = addProcessItem(scene, QStringLiteral("Unregistered"), QPointF(300, 0));
    QSignalSpy runs(widget.get(), &NMModelViewWidget::requestModelExecution);
    QAction play(nullptr);
    // This object name is what makes executeModel() choose the root; the second action has none
    // and is treated like a menu entry.
    play.setObjectName(QStringLiteral("ModelPlayButton"));
    QObject::connect(&play, &QAction::triggered, widget.get(), &NMModelViewWidget::executeModel);
    QAction menuEntry(nullptr);
    QObject::connect(&menuEntry, &QAction::triggered, widget.get(), &NMModelViewWidget::executeModel);

    setLastItem(a);
    // The last item is A at this point, and the play button must still request "root".
    play.trigger();
    menuEntry.trigger();
    // Without a last item a menu request falls back to the root, which gives the third "root"
    // below.
    setLastItem(nullptr);
    menuEntry.trigger();
    ASSERT_EQ(runs.count(), 3);
    EXPECT_EQ(runs.at(0).at(0).toString(), "root");
    EXPECT_EQ(runs.at(1).at(0).toString(), "A");
    EXPECT_EQ(runs.at(2).at(0).toString(), "root");

    setLastItem(stranger);
    menuEntry.trigger();
    // An item without a component sends no request at all and does not fall back to the root; the
    // failure is only logged.
    EXPECT_EQ(runs.count(), 3);
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.first().contains(QLatin1String("NMModelViewWidget: Failed to perform model execution!")));
}

TEST_F(NMModelViewWidgetTest, ResettingTheRootClearsEveryItemsRunningState)
{
    NMProcessComponentItem* a = addComponent(QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addComponent(QStringLiteral("B"), QPointF(300, 0));
    NMProcessComponentItem* hidden = addComponent(QStringLiteral("H"), QPointF(0, 300));
    NMAggregateComponentItem* group = addGroup(scene, QStringLiteral("G"), {b});
    NMAggregateComponentItem* collapsed = addGroup(scene, QStringLiteral("C"), {hidden});
    // Collapsed before anything is marked as running, so the reset also has to reach an item
    // inside a collapsed group.
    collapsed->collapse(true);
    for (NMProcessComponentItem* item : {a, b, hidden})
    {
        // Nothing runs in these tests, so the running state is set by hand; without it the checks
        // after the reset would hold from the start.
        item->reportExecutionStarted(item->getTitle());
    }
    group->slotExecutionStarted();
    collapsed->slotExecutionStarted();
    QSignalSpy resets(widget.get(), &NMModelViewWidget::requestModelReset);

    // This action is not in the widget's action map, so it counts as the tool bar's button: the
    // request names "root" although A is the last item.
    QAction toolBarReset(nullptr);
    QObject::connect(&toolBarReset, &QAction::triggered, widget.get(), &NMModelViewWidget::resetModel);
    setLastItem(a);
    toolBarReset.trigger();
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(0).toString(), "root");
    for (NMProcessComponentItem* item : {a, b, hidden})
    {
        EXPECT_FALSE(item->isExecuting()) << item->getTitle().toStdString();
    }
    EXPECT_FALSE(group->isExecuting());
    EXPECT_FALSE(collapsed->isExecuting());
}

TEST_F(NMModelViewWidgetTest, TheContextMenusResetResetsItsItemOnly)
{
    NMProcessComponentItem* a = addComponent(QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addComponent(QStringLiteral("B"), QPointF(300, 0));
    NMProcessComponentItem* stranger = addProcessItem(scene, QStringLiteral("Unregistered"), QPointF(600, 0));
    a->reportExecutionStarted(QStringLiteral("A"));
    b->reportExecutionStarted(QStringLiteral("B"));
    QSignalSpy resets(widget.get(), &NMModelViewWidget::requestModelReset);
    QAction entry(nullptr);
    // Being the map's "Reset" entry is what makes resetModel() act on the last item instead of the
    // root.
    addMenuAction(QStringLiteral("Reset"), &entry);
    QObject::connect(&entry, &QAction::triggered, widget.get(), &NMModelViewWidget::resetModel);

    setLastItem(b);
    entry.trigger();
    ASSERT_EQ(resets.count(), 1);
    EXPECT_EQ(resets.at(0).at(0).toString(), "B");
    EXPECT_FALSE(b->isExecuting());
    // A was marked as running as well and has to stay so, which shows that the reset did not
    // spread beyond B.
    EXPECT_TRUE(a->isExecuting());

    setLastItem(stranger);
    entry.trigger();
    // The count stays at 1: for an item without a component nothing is requested, neither for it
    // nor for the root.
    EXPECT_EQ(resets.count(), 1);
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.first().contains(QLatin1String("NMModelViewWidget: Failed to perform model reset!")));
}

// ---------------------------------------------------------------------------------------------
// zoom and the pan animation

TEST_F(NMModelViewWidgetTest, ZoomStepsScaleByTheFactorOrItsInverse)
{
    // Only the sign of the argument matters, not its size: 1 and 3 both scale by 1.075, while 0
    // and -120 both scale by its inverse, about 0.93. Zero therefore zooms out.
    const struct
    {
        void (*step)(NMModelViewWidget*);
        double scale;
    } cases[] = {{[](NMModelViewWidget* w) { w->zoom(1); }, 1.075},
                 {[](NMModelViewWidget* w) { w->zoom(3); }, 1.075},
                 {[](NMModelViewWidget* w) { w->zoom(0); }, 1 / 1.075},
                 {[](NMModelViewWidget* w) { w->zoom(-120); }, 1 / 1.075},
                 {[](NMModelViewWidget* w) { w->zoomIn(); }, 1.075},
                 {[](NMModelViewWidget* w) { w->zoomOut(); }, 1 / 1.075}};
    for (const auto& c : cases)
    {
        // Each step multiplies the present scale, so every case starts from the identity; two
        // steps in a row would give 1.075 * 1.075 = 1.155625.
        view->resetTransform();
        c.step(widget.get());
        EXPECT_NEAR(view->transform().m11(), c.scale, 1e-12);
        EXPECT_NEAR(view->transform().m22(), c.scale, 1e-12);
    }
}

TEST_F(NMModelViewWidgetTest, ZoomingToAComponentShowsAtLeast600Units)
{
    NMProcessComponentItem* a = addComponent(QStringLiteral("A"), QPointF(2000, 1000));
    addComponent(QStringLiteral("B"), QPointF(-3000, 0));
    const QPointF itemCentre = a->sceneBoundingRect().center();

    widget->zoomToComponent(QStringLiteral("A"));
    const QRectF area = shown();
    // The square reaches 300 units from the item's centre to each side and must be visible in
    // full, however small the item is.
    EXPECT_TRUE(area.contains(QRectF(itemCentre - QPointF(300, 300), QSizeF(600, 600))));
    // The upper bound belongs to the check above: the shorter side has to fit the 600 units
    // closely, or a view zoomed far out would pass as well.
    EXPECT_LT(std::min(area.width(), area.height()), 620);
    EXPECT_NEAR(area.center().x(), itemCentre.x(), 2);
    EXPECT_NEAR(area.center().y(), itemCentre.y(), 2);

    // names no item carries and addresses without "#" change nothing
    const QTransform transform = view->transform();
    const QPointF before = centre();
    widget->zoomToComponent(QStringLiteral("Nothing"));
    widget->zoomToComponent(QUrl(QStringLiteral("B")));
    // A fragment that names an existing item is not enough: with a host in front of it the address
    // is ignored. Only the bare "#B" further down moves the view.
    widget->zoomToComponent(QUrl(QStringLiteral("https://example.org/#B")));
    EXPECT_EQ(view->transform(), transform);
    EXPECT_EQ(centre(), before);

    widget->zoomToComponent(QUrl(QStringLiteral("#B")));
    EXPECT_NEAR(centre().x(), -3000 - 5, 10);

    // A and B lie about 5000 units apart, so showing both means zooming out from the single item
    // displayed before.
    widget->zoomToContent();
    EXPECT_TRUE(shown().contains(scene->itemsBoundingRect()));
}

TEST_F(NMModelViewWidgetTest, ThePanAnimationMovesTheViewFromTheOldToTheNewCentre)
{
    setPanEnds(QPointF(0, 0), QPointF(1000, -500));
    // The argument is a percentage of the way: 50 on the path from (0, 0) to (1000, -500) gives
    // (500, -250).
    widget->translateModelView(50);
    EXPECT_NEAR(centre().x(), 500, 1.5);
    EXPECT_NEAR(centre().y(), -250, 1.5);

    // the time line's whole frames drive the pan step
    QTimeLine* line = timeLine();
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->duration(), 1500);
    EXPECT_EQ(line->startFrame(), 0);
    EXPECT_EQ(line->endFrame(), 100);
    // The time line reports a frame only when it changes, so it is first put at frame 0; the jump
    // to 1500 ms then certainly delivers frame 100, the end of the path.
    line->setCurrentTime(0);
    line->setCurrentTime(1500);
    EXPECT_NEAR(centre().x(), 1000, 1.5);
    EXPECT_NEAR(centre().y(), -500, 1.5);
    line->setCurrentTime(750);
    // The expected position is taken from the frame the time line reports, so it does not depend
    // on the easing curve; frame 50 would mean x = 500.
    EXPECT_NEAR(centre().x(), 1000.0 * line->currentFrame() / 100, 1.5);
}

TEST_F(NMModelViewWidgetTest, DragsOfTextAreWelcome)
{
    // Both cases carry the same bytes, so it is the format alone that decides about acceptance,
    // not the content.
    const struct
    {
        const char* format;
        bool accepted;
    } cases[] = {{"text/plain", true}, {"application/x-qt-image", false}};
    for (const auto& c : cases)
    {
        QMimeData mime;
        mime.setData(QLatin1String(c.format), QByteArray("_NMProcCompList_:DataBuffer"));
        QDragEnterEvent enterEvent(QPoint(10, 10), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        // Cleared beforehand, so that an accepted event can only be the work of the widget's
        // handler.
        enterEvent.setAccepted(false);
        QApplication::sendEvent(widget.get(), &enterEvent);
        EXPECT_EQ(enterEvent.isAccepted(), c.accepted) << c.format;
        // Moves are checked separately, because Qt sends them as events of their own while the
        // drag goes on, and each carries its own answer.
        QDragMoveEvent moveEvent(QPoint(12, 12), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        moveEvent.setAccepted(false);
        QApplication::sendEvent(widget.get(), &moveEvent);
        EXPECT_EQ(moveEvent.isAccepted(), c.accepted) << c.format;
    }
}
