#include <algorithm>
#include <functional>

#include <QDesktopServices>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QMessageBox>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMDialogTestSupport.h"
#include "NMLogger.h"

using nmcanvastest::addGroup;
using nmcanvastest::addLink;
using nmcanvastest::addProcessItem;
using nmcanvastest::NMCanvasTest;
using nmcanvastest::overrideCursors;

// ---------------------------------------------------------------------------------------------
// the tools: mode, drag mode and cursors

struct ToolCase
{
    const char* label;
    std::function<void(NMModelScene*)> toggle;
    NMModelScene::InteractionMode mode;
    QGraphicsView::DragMode dragMode;
    Qt::CursorShape viewCursor;
    QList<Qt::CursorShape> overrides;
};

void PrintTo(const ToolCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMSceneTools : public NMCanvasTest, public ::testing::WithParamInterface<ToolCase>
{
};

TEST_P(NMSceneTools, EachToolSetsItsModeAndCursors)
{
    const ToolCase& c = GetParam();
    // a cursor the view never sets, so that "unchanged" shows
    view->setCursor(Qt::WaitCursor);
    c.toggle(scene);
    EXPECT_EQ(scene->getInteractionMode(), c.mode);
    EXPECT_EQ(view->dragMode(), c.dragMode);
    EXPECT_EQ(view->cursor().shape(), c.viewCursor);
    EXPECT_EQ(overrideCursors(), c.overrides);

    // switching the tool off keeps the mode and refreshes the cursors once more
    widget->getScene()->toggleLinkToolButton(false);
    EXPECT_EQ(scene->getInteractionMode(), c.mode);
    EXPECT_EQ(overrideCursors(), c.overrides);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, NMSceneTools,
    ::testing::Values(
        ToolCase{"Idle", [](NMModelScene* s) { s->idleModeOn(); }, NMModelScene::NMS_IDLE, QGraphicsView::ScrollHandDrag,
                 Qt::PointingHandCursor, {Qt::PointingHandCursor}},
        ToolCase{"Pan", [](NMModelScene* s) { s->toggleMoveToolButton(true); }, NMModelScene::NMS_MOVE,
                 QGraphicsView::ScrollHandDrag, Qt::WaitCursor, {Qt::OpenHandCursor}},
        ToolCase{"Link", [](NMModelScene* s) { s->toggleLinkToolButton(true); }, NMModelScene::NMS_LINK,
                 QGraphicsView::NoDrag, Qt::CrossCursor, {}},
        ToolCase{"Select", [](NMModelScene* s) { s->toggleSelToolButton(true); }, NMModelScene::NMS_SELECT,
                 QGraphicsView::NoDrag, Qt::ArrowCursor, {}},
        ToolCase{"ZoomIn", [](NMModelScene* s) { s->toggleZoomInTool(true); }, NMModelScene::NMS_ZOOM_IN,
                 QGraphicsView::NoDrag, Qt::CrossCursor, {}},
        ToolCase{"ZoomOut", [](NMModelScene* s) { s->toggleZoomOutTool(true); }, NMModelScene::NMS_ZOOM_OUT,
                 QGraphicsView::NoDrag, Qt::CrossCursor, {}}),
    [](const ::testing::TestParamInfo<ToolCase>& info) { return std::string(info.param.label); });

TEST_F(NMCanvasTest, TheWidgetsToolSignalsReachTheScene)
{
    emit widget->selToolToggled(true);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_SELECT);
    emit widget->linkToolToggled(true);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_LINK);
    emit widget->zoomInToolToggled(true);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_ZOOM_IN);
    emit widget->zoomOutToolToggled(true);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_ZOOM_OUT);
    emit widget->moveToolToggled(true);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_MOVE);
    emit widget->idleMode();
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_IDLE);
}

TEST_F(NMCanvasTest, EnteringStartsIdleModeAndLeavingItDropsEveryOverrideCursor)
{
    QSignalSpy activated(widget.get(), &NMModelViewWidget::modelViewActivated);
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_UNDEFINED);
    enter();
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_IDLE);
    ASSERT_EQ(activated.count(), 1);
    EXPECT_EQ(activated.at(0).at(0).value<QObject*>(), widget.get());
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    EXPECT_EQ(overrideCursors().size(), 2);
    leave();
    EXPECT_TRUE(overrideCursors().isEmpty());

    // entering again in another mode only refreshes its cursor
    scene->toggleMoveToolButton(true);
    enter();
    EXPECT_EQ(scene->getInteractionMode(), NMModelScene::NMS_MOVE);
    EXPECT_EQ(overrideCursors(), (QList<Qt::CursorShape>{Qt::OpenHandCursor}));
    EXPECT_EQ(activated.count(), 2);
}

TEST_F(NMCanvasTest, BeforeTheMouseFirstEntersALeftPressDoesNothing)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    QSignalSpy clicked(scene, &NMModelScene::itemLeftClicked);
    drag(QPointF(0, 0), QPointF(120, 80));
    EXPECT_EQ(a->pos(), QPointF(0, 0));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_TRUE(scene->selectedItems().isEmpty());
    EXPECT_EQ(scene->items().size(), 1);
}

// ---------------------------------------------------------------------------------------------
// idle mode

TEST_F(NMCanvasTest, IdleClicksNameTheirComponentAndItemsFollowTheMouse)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addProcessItem(scene, QStringLiteral("B"), QPointF(300, 0));
    NMAggregateComponentItem* group = addGroup(scene, QStringLiteral("G"), {b});
    enter();
    QSignalSpy clicked(scene, &NMModelScene::itemLeftClicked);
    click(QPointF(0, 0));
    click(QPointF(300, 0));
    click(QPointF(-300, -250));
    // the group's frame around B
    click(group->sceneBoundingRect().topLeft() + QPointF(3, 3));
    ASSERT_EQ(clicked.count(), 4);
    EXPECT_EQ(clicked.at(0).at(0).toString(), "A");
    EXPECT_EQ(clicked.at(1).at(0).toString(), "B");
    EXPECT_EQ(clicked.at(2).at(0).toString(), "root");
    EXPECT_EQ(clicked.at(3).at(0).toString(), "G");

    drag(QPointF(0, 0), QPointF(50, 40));
    EXPECT_EQ(a->pos(), QPointF(50, 40));
    // members move with their group
    drag(QPointF(300, 0), QPointF(300, 100));
    EXPECT_EQ(b->scenePos(), QPointF(300, 100));
    EXPECT_EQ(overrideCursors(), (QList<Qt::CursorShape>{Qt::PointingHandCursor}));
}

TEST_F(NMCanvasTest, ShiftCtrlDragPansOverItemsAndLeavesThemMovable)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    enter();
    const int h = view->horizontalScrollBar()->value();
    const int v = view->verticalScrollBar()->value();
    const Qt::KeyboardModifiers both = Qt::ShiftModifier | Qt::ControlModifier;
    press(QPointF(0, 0), both);
    EXPECT_EQ(overrideCursors().first(), Qt::ClosedHandCursor);
    // the view moves under the mouse, so the viewport positions are given directly
    const QPoint start = at(QPointF(0, 0));
    for (int i = 1; i <= 5; ++i)
    {
        const QPoint p = start + QPoint(20 * i, 10 * i);
        QMouseEvent move(QEvent::MouseMove, p, viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton, both);
        QApplication::sendEvent(viewport(), &move);
    }
    const QPoint end = start + QPoint(100, 50);
    QMouseEvent up(QEvent::MouseButtonRelease, end, viewport()->mapToGlobal(end), Qt::LeftButton, Qt::NoButton, both);
    QApplication::sendEvent(viewport(), &up);

    EXPECT_EQ(a->pos(), QPointF(0, 0));
    EXPECT_EQ(view->horizontalScrollBar()->value(), h - 100);
    EXPECT_EQ(view->verticalScrollBar()->value(), v - 50);
    EXPECT_TRUE(a->flags().testFlag(QGraphicsItem::ItemIsMovable));
    // both keys still held: the open hand on top
    EXPECT_EQ(overrideCursors().first(), Qt::OpenHandCursor);
}

// ---------------------------------------------------------------------------------------------
// link mode

struct LinkCase
{
    const char* label;
    QPointF from;
    QPointF to;
    const char* source;  // nullptr: no link
    const char* target;
};

void PrintTo(const LinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMSceneLinks : public NMCanvasTest, public ::testing::WithParamInterface<LinkCase>
{
};

// A at (0, 0) and B at (300, 0) on the top level, C at (0, 300) inside the group G, an existing
// link from B to D at (600, 0), a label at (300, 300)
TEST_P(NMSceneLinks, OnlyAProcessItemToAnotherMakesALink)
{
    const LinkCase& c = GetParam();
    addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addProcessItem(scene, QStringLiteral("B"), QPointF(300, 0));
    NMProcessComponentItem* cItem = addProcessItem(scene, QStringLiteral("C"), QPointF(0, 300));
    NMProcessComponentItem* d = addProcessItem(scene, QStringLiteral("D"), QPointF(600, 0));
    addGroup(scene, QStringLiteral("G"), {cItem});
    addLink(scene, b, d);
    auto* label = new QGraphicsTextItem(QStringLiteral("a note"));
    label->setPos(300, 300);
    scene->addItem(label);
    paint();

    scene->toggleLinkToolButton(true);
    QList<NMComponentLinkItem*> created;
    QObject::connect(scene, &NMModelScene::linkItemCreated,
                     [&created](NMComponentLinkItem* link) { created << link; });
    const int before = scene->items().size();
    drag(c.from, c.to);

    if (c.source == nullptr)
    {
        EXPECT_TRUE(created.isEmpty());
        EXPECT_EQ(scene->items().size(), before);
        return;
    }
    ASSERT_EQ(created.size(), 1);
    NMComponentLinkItem* link = created.first();
    EXPECT_EQ(link->sourceItem()->getTitle(), c.source);
    EXPECT_EQ(link->targetItem()->getTitle(), c.target);
    EXPECT_EQ(link->zValue(), scene->getLinkZLevel());
    EXPECT_EQ(link->scene(), scene);
    EXPECT_EQ(link->parentItem(), nullptr);
    EXPECT_TRUE(link->sourceItem()->getOutputLinks().contains(link));
    EXPECT_TRUE(link->targetItem()->getInputLinks().contains(link));
    // the line drawn while linking is gone
    EXPECT_EQ(scene->items().size(), before + 1);
}

INSTANTIATE_TEST_SUITE_P(
    Ends, NMSceneLinks,
    ::testing::Values(LinkCase{"ToAnotherItem", {0, 0}, {300, 0}, "A", "B"},
                      LinkCase{"IntoAGroup", {0, 0}, {0, 300}, "A", "C"},
                      LinkCase{"OutOfAGroup", {0, 300}, {300, 0}, "C", "B"},
                      LinkCase{"ToItself", {0, 0}, {10, 10}, nullptr, nullptr},
                      LinkCase{"ToEmptySpace", {0, 0}, {-400, -300}, nullptr, nullptr},
                      LinkCase{"ToALabel", {0, 0}, {310, 305}, nullptr, nullptr},
                      LinkCase{"ToAGroupFrame", {0, 0}, {-45, 250}, nullptr, nullptr},
                      LinkCase{"ToALink", {0, 0}, {450, 0}, nullptr, nullptr},
                      LinkCase{"FromEmptySpace", {-400, -300}, {0, 0}, nullptr, nullptr}),
    [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.label); });

// ---------------------------------------------------------------------------------------------
// select mode

class NMSceneSelection : public NMCanvasTest
{
protected:
    void SetUp() override
    {
        NMCanvasTest::SetUp();
        a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
        b = addProcessItem(scene, QStringLiteral("B"), QPointF(200, 0));
        c = addProcessItem(scene, QStringLiteral("C"), QPointF(400, 0));
        enter();
        scene->toggleSelToolButton(true);
    }

    NMProcessComponentItem* a = nullptr;
    NMProcessComponentItem* b = nullptr;
    NMProcessComponentItem* c = nullptr;
};

TEST_F(NMSceneSelection, TheBandSelectsOnlyItemsWhollyInsideIt)
{
    // A whole, B cut in half
    press(QPointF(-60, -60));
    moveHeld(QPointF(100, 30));
    moveHeld(QPointF(200, 80));
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(b->isSelected());
    // shrinking the band deselects nothing
    moveHeld(QPointF(-50, -50));
    release(QPointF(-50, -50));
    EXPECT_TRUE(a->isSelected());
    EXPECT_FALSE(c->isSelected());
    // the band is gone
    EXPECT_EQ(scene->items().size(), 3);

    // a new band without Ctrl starts a new selection
    drag(QPointF(140, -60), QPointF(460, 80));
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(c->isSelected());
}

TEST_F(NMSceneSelection, CtrlClickTogglesAndTheSelectionSurvivesAChangeOfTool)
{
    click(QPointF(0, 0), Qt::ControlModifier);
    click(QPointF(200, 0), Qt::ControlModifier);
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(b->isSelected());
    click(QPointF(200, 0), Qt::ControlModifier);
    EXPECT_FALSE(b->isSelected());
    // Ctrl on the background changes nothing
    click(QPointF(-300, 200), Qt::ControlModifier);
    EXPECT_TRUE(a->isSelected());

    scene->idleModeOn();
    EXPECT_TRUE(a->isSelected());
    EXPECT_TRUE(a->flags().testFlag(QGraphicsItem::ItemIsSelectable));
    EXPECT_FALSE(b->flags().testFlag(QGraphicsItem::ItemIsSelectable));
    // a click on the background in idle mode keeps the selection
    click(QPointF(-300, 200));
    EXPECT_TRUE(a->isSelected());
    // Ctrl-click in idle mode toggles one item
    click(QPointF(400, 0), Qt::ControlModifier);
    EXPECT_TRUE(c->isSelected());
    EXPECT_TRUE(a->isSelected());
    click(QPointF(0, 0), Qt::ControlModifier);
    EXPECT_FALSE(a->isSelected());
    EXPECT_TRUE(c->isSelected());

    // a select-mode Ctrl-click after idle clicks toggles only its own item
    scene->toggleSelToolButton(true);
    click(QPointF(200, 0), Qt::ControlModifier);
    EXPECT_TRUE(b->isSelected());
    EXPECT_TRUE(c->isSelected());
    EXPECT_FALSE(a->isSelected());

    emit widget->unselectItems();
    EXPECT_TRUE(scene->selectedItems().isEmpty());
}

// ---------------------------------------------------------------------------------------------
// zoom bands

TEST_F(NMCanvasTest, ZoomOutBandShowsTheViewsExtentPerBandExtent)
{
    // the viewport shows 400 x 300 scene units
    view->resetTransform();
    view->scale(viewport()->width() / 400.0, viewport()->height() / 300.0);
    view->centerOn(0, 0);
    const QRectF before = shown();
    ASSERT_NEAR(before.width(), 400, 2);
    ASSERT_NEAR(before.height(), 300, 2);
    enter();
    scene->toggleZoomOutTool(true);
    drag(QPointF(50, 50), QPointF(150, 100));
    const QRectF after = shown();
    EXPECT_GE(after.width(), 1600);
    EXPECT_LT(after.width(), 1700);
    EXPECT_NEAR(after.center().x(), 100, 2);
    EXPECT_NEAR(after.center().y(), 75, 2);
    // the band is gone
    EXPECT_TRUE(scene->items().isEmpty());
}

TEST_F(NMCanvasTest, ZoomInBandFitsTheView)
{
    enter();
    scene->toggleZoomInTool(true);
    drag(QPointF(-100, -50), QPointF(100, 100));
    const QRectF after = shown();
    EXPECT_TRUE(after.contains(QRectF(-100, -50, 200, 150)));
    // one side of the band fills the view
    EXPECT_LT(std::min(after.width() / 200, after.height() / 150), 1.05);
}

TEST_F(NMCanvasTest, AClickWithoutABandZoomsNothing)
{
    enter();
    view->scale(2, 2);
    const QTransform before = view->transform();
    const std::function<void()> tools[] = {[this] { scene->toggleZoomInTool(true); },
                                           [this] { scene->toggleZoomOutTool(true); }};
    for (const auto& chooseTool : tools)
    {
        chooseTool();
        click(QPointF(10, 10));
        EXPECT_EQ(view->transform(), before);
        EXPECT_TRUE(scene->items().isEmpty());
    }
}

// ---------------------------------------------------------------------------------------------
// right and double clicks

TEST_F(NMCanvasTest, RightClicksNameTheLinkTheItemOrNothing)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addProcessItem(scene, QStringLiteral("B"), QPointF(300, 0));
    NMComponentLinkItem* link = addLink(scene, a, b);
    paint();
    QList<QGraphicsItem*> hits;
    QObject::connect(scene, &NMModelScene::itemRightBtnClicked,
                     [&hits](QGraphicsSceneMouseEvent*, QGraphicsItem* item) { hits << item; });
    // right clicks work before the mouse has entered
    const QList<QPointF> points = {QPointF(0, 0), QPointF(150, 0), QPointF(150, 6), QPointF(-300, 200)};
    for (const QPointF& p : points)
    {
        press(p, Qt::NoModifier, Qt::RightButton);
        release(p, Qt::NoModifier, Qt::RightButton);
    }
    EXPECT_EQ(hits, (QList<QGraphicsItem*>{a, link, link, nullptr}));
}

TEST_F(NMCanvasTest, DoubleClicksNameTheRootTheComponentOrEditTheLabel)
{
    addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    auto* label = new QGraphicsTextItem(QStringLiteral("a note"));
    label->setPos(200, 200);
    scene->addItem(label);
    QSignalSpy root(scene, &NMModelScene::rootComponentDblClicked);
    QSignalSpy comp(scene, &NMModelScene::procAggregateCompDblClicked);
    for (const QPointF& p : {QPointF(-300, -200), QPointF(0, 0), QPointF(210, 205)})
    {
        mouse(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    }
    EXPECT_EQ(root.count(), 1);
    ASSERT_EQ(comp.count(), 1);
    EXPECT_EQ(comp.at(0).at(0).toString(), "A");
    EXPECT_EQ(label->textInteractionFlags(), Qt::TextEditorInteraction);
}

TEST_F(NMCanvasTest, TheWheelZoomsAroundTheMouse)
{
    addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    const QPoint pos = at(QPointF(150, 100));
    // the last turn is of a horizontal wheel, which zooms as the vertical one does
    for (const QPoint& delta : {QPoint(0, 120), QPoint(0, 120), QPoint(0, -120), QPoint(0, 360), QPoint(120, 0)})
    {
        const QPointF under = view->mapToScene(pos);
        QWheelEvent wheel(pos, viewport()->mapToGlobal(pos), QPoint(), delta, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport(), &wheel);
        EXPECT_NEAR(view->mapToScene(pos).x(), under.x(), 1.5 / view->transform().m11());
        EXPECT_NEAR(view->mapToScene(pos).y(), under.y(), 1.5 / view->transform().m22());
    }
    EXPECT_NEAR(view->transform().m11(), 1.075 * 1.075 * 1.075, 1e-9);
}

// ---------------------------------------------------------------------------------------------
// text labels: a click edits, a drag moves, Shift+click opens a web address

class NMSceneLabels : public NMCanvasTest
{
protected:
    void SetUp() override
    {
        NMCanvasTest::SetUp();
        recordLog();
        QDesktopServices::setUrlHandler(QStringLiteral("https"), &opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("http"), &opener, "open");
        QDesktopServices::setUrlHandler(QStringLiteral("file"), &opener, "open");
        enter();
    }
    void TearDown() override
    {
        for (const char* scheme : {"https", "http", "file"})
        {
            QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
        }
        NMCanvasTest::TearDown();
    }

    QGraphicsTextItem* label(const QString& text)
    {
        auto* item = new QGraphicsTextItem(text);
        item->setPos(0, 0);
        scene->addItem(item);
        scene->updateComponentItemFlags(item);
        item->installEventFilter(scene);
        return item;
    }

    nmcanvastest::NMUrlRecorder opener;
};

TEST_F(NMSceneLabels, AClickEditsADragMoves)
{
    QGraphicsTextItem* note = label(QStringLiteral("a note"));
    drag(QPointF(10, 8), QPointF(60, 48));
    EXPECT_EQ(note->pos(), QPointF(50, 40));
    EXPECT_EQ(scene->focusItem(), nullptr);

    click(QPointF(60, 48));
    EXPECT_EQ(note->textInteractionFlags(), Qt::TextEditorInteraction);
    EXPECT_EQ(scene->focusItem(), note);
    // a press inside the label being edited keeps the editing
    click(QPointF(62, 48));
    EXPECT_EQ(note->textInteractionFlags(), Qt::TextEditorInteraction);
    EXPECT_TRUE(opener.opened.isEmpty());
}

struct LabelLinkCase
{
    const char* label;
    const char* text;
    bool asked;
    const char* opened;  // nullptr: refused
};

void PrintTo(const LabelLinkCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMSceneLabelLinks : public NMSceneLabels, public ::testing::WithParamInterface<LabelLinkCase>
{
};

TEST_P(NMSceneLabelLinks, OnlyWebAddressesOpenAndOnlyAfterTheQuestion)
{
    const LabelLinkCase& c = GetParam();
    label(QLatin1String(c.text));
    nmdesktoptest::NMScriptedDialogs dialogs;
    QString asked;
    dialogs.onExec = [&asked](QDialog* dialog) {
        asked = static_cast<QMessageBox*>(dialog)->text();
        return int(QMessageBox::Yes);
    };
    click(QPointF(10, 8), Qt::ShiftModifier);

    EXPECT_EQ(dialogs.execCount, c.asked ? 1 : 0);
    if (c.opened == nullptr)
    {
        EXPECT_TRUE(opener.opened.isEmpty());
        ASSERT_EQ(logLines.size(), 1);
        EXPECT_TRUE(logLines.first().contains(QLatin1String("ERROR")));
        EXPECT_TRUE(logLines.first().contains(QLatin1String("Text label is not a valid URL!")));
        return;
    }
    EXPECT_TRUE(asked.contains(QLatin1String(c.opened))) << asked.toStdString();
    EXPECT_EQ(opener.opened, (QList<QUrl>{QUrl(QLatin1String(c.opened))}));
    EXPECT_TRUE(logLines.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Texts, NMSceneLabelLinks,
    ::testing::Values(LabelLinkCase{"Https", "https://example.org/model/notes", true, "https://example.org/model/notes"},
                      LabelLinkCase{"HttpWithSpaces", "  http://example.org/a  ", true, "http://example.org/a"},
                      LabelLinkCase{"FilePath", "/home/user/Downloads/run.sh", false, nullptr},
                      LabelLinkCase{"FileUrl", "file:///usr/share/applications/x.desktop", false, nullptr},
                      LabelLinkCase{"OtherScheme", "ftp://example.org/data", false, nullptr},
                      LabelLinkCase{"PlainWords", "a note on the model", false, nullptr}),
    [](const ::testing::TestParamInfo<LabelLinkCase>& info) { return std::string(info.param.label); });

TEST_F(NMSceneLabels, ADeclinedQuestionOpensNothing)
{
    label(QStringLiteral("https://example.org"));
    nmdesktoptest::NMScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog*) { return int(QMessageBox::No); };
    click(QPointF(10, 8), Qt::ShiftModifier);
    EXPECT_EQ(dialogs.execCount, 1);
    EXPECT_TRUE(opener.opened.isEmpty());
}
