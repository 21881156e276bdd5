#ifndef NMCANVASTESTSUPPORT_H
#define NMCANVASTESTSUPPORT_H

#include <memory>

#include <QApplication>
#include <QCursor>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QLineEdit>
#include <QList>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QPainter>
#include <QScrollBar>
#include <QStringList>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMLogger.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMProcessComponentItem.h"
#include "NMProcessFactory.h"

namespace nmcanvastest
{

/** The model file field of \a canvas's header bar. */
inline QLineEdit* modelField(NMModelViewWidget* canvas)
{
    return canvas->findChild<QLineEdit*>(QStringLiteral("modelPathEdit"));
}

/** A right click on \a item (null: on empty space) at \a scenePos, as the scene hands it to the
 *  canvas: the context menu opens with its entries set for the click and is closed again. */
inline void rightClick(NMModelViewWidget* canvas, QGraphicsItem* item, const QPointF& scenePos)
{
    QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMousePress);
    event.setButton(Qt::RightButton);
    event.setScenePos(scenePos);
    canvas->callItemContextMenu(&event, item);
    if (QWidget* menu = QApplication::activePopupWidget())
    {
        menu->close();
    }
}

/** Records the addresses that the desktop's URL handler is asked to open. */
class NMUrlRecorder : public QObject
{
    Q_OBJECT
public slots:
    void open(const QUrl& url) { opened << url; }

public:
    QList<QUrl> opened;
};

/** The shapes of the application's override cursors, top first; the stack is left as it was. */
inline QList<Qt::CursorShape> overrideCursors()
{
    QList<Qt::CursorShape> shapes;
    while (QGuiApplication::overrideCursor() != nullptr)
    {
        shapes << QGuiApplication::overrideCursor()->shape();
        QGuiApplication::restoreOverrideCursor();
    }
    for (int i = shapes.size() - 1; i >= 0; --i)
    {
        QGuiApplication::setOverrideCursor(shapes.at(i));
    }
    return shapes;
}

inline void clearOverrideCursors()
{
    while (QGuiApplication::overrideCursor() != nullptr)
    {
        QGuiApplication::restoreOverrideCursor();
    }
}

/** A process item titled and described \a title at \a pos, in \a group or on the top level. */
inline NMProcessComponentItem* addProcessItem(NMModelScene* scene, const QString& title, const QPointF& pos,
                                              NMAggregateComponentItem* group = nullptr)
{
    auto* item = new NMProcessComponentItem(nullptr, scene);
    item->setTitle(title);
    item->setDescription(title);
    item->setPos(pos);
    if (group != nullptr)
    {
        group->addToGroup(item);
    }
    else
    {
        scene->addItem(item);
    }
    scene->updateComponentItemFlags(item);
    return item;
}

/** A component of \a kind dropped at \a pos, handed to the canvas as the scene hands a palette
 *  drop; null when the canvas has deleted the item. */
inline QPointer<NMProcessComponentItem> dropComponent(NMModelScene* scene, const QString& kind, const QPointF& pos)
{
    auto* item = new NMProcessComponentItem(nullptr, scene);
    item->setTitle(kind);
    item->setDescription(kind);
    item->setPos(pos);
    if (kind == QLatin1String("DataBuffer") || kind == QLatin1String("DataBufferReference"))
    {
        item->setIsDataBufferItem(true);
    }
    QPointer<NMProcessComponentItem> guard(item);
    emit scene->processItemCreated(item, kind, pos);
    return guard;
}

/** Drops \a mime at \a pos with \a action and \a mods as the window system sends a drop;
 *  \a mime is deleted afterwards. */
inline void sendDrop(NMModelScene* scene, QMimeData* mime, const QPointF& pos, Qt::DropAction action = Qt::CopyAction,
                     Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QGraphicsSceneDragDropEvent event(QEvent::GraphicsSceneDrop);
    event.setScenePos(pos);
    event.setMimeData(mime);
    event.setProposedAction(action);
    event.setDropAction(action);
    event.setPossibleActions(Qt::CopyAction | Qt::MoveAction);
    event.setModifiers(mods);
    QApplication::sendEvent(scene, &event);
    delete mime;
}

/** A drop of the plain text \a text at \a pos. */
inline void dropText(NMModelScene* scene, const QString& text, const QPointF& pos)
{
    auto* mime = new QMimeData();
    mime->setText(text);
    sendDrop(scene, mime, pos);
}

/** A group titled \a title holding \a members, inside \a parent or on the top level. */
inline NMAggregateComponentItem* addGroup(NMModelScene* scene, const QString& title,
                                          const QList<QGraphicsItem*>& members,
                                          NMAggregateComponentItem* parent = nullptr)
{
    auto* group = new NMAggregateComponentItem(parent);
    group->setTitle(title);
    if (parent == nullptr)
    {
        scene->addItem(group);
    }
    for (QGraphicsItem* member : members)
    {
        group->addToGroup(member);
    }
    scene->updateComponentItemFlags(group);
    return group;
}

/** A link from \a source to \a target entered in both items' lists, as the scene makes one. */
inline NMComponentLinkItem* addLink(NMModelScene* scene, NMProcessComponentItem* source,
                                    NMProcessComponentItem* target)
{
    auto* link = new NMComponentLinkItem(source, target, nullptr);
    source->addOutputLink(-1, link);
    target->addInputLink(-1, link);
    link->setZValue(scene->getLinkZLevel());
    scene->addItem(link);
    return link;
}

/** A canvas without a main window, shown offscreen at 800 x 600 with the view at scale 1 and
 *  the scene point (0, 0) in its centre. */
class NMCanvasTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        clearOverrideCursors();
        widget = std::make_unique<NMModelViewWidget>();
        widget->resize(800, 600);
        widget->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.get()));
        scene = widget->getScene();
        view = scene->views().first();
        view->centerOn(0, 0);
    }

    void TearDown() override
    {
        widget.reset();
        clearOverrideCursors();
    }

    QWidget* viewport() const { return view->viewport(); }

    /** The viewport point that shows \a scenePos. */
    QPoint at(const QPointF& scenePos) const { return view->mapFromScene(scenePos); }

    /** Sends a mouse event to the viewport, as the window system would. */
    void mouse(QEvent::Type type, const QPointF& scenePos, Qt::MouseButton button, Qt::MouseButtons buttons,
               Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        const QPoint pos = at(scenePos);
        QMouseEvent event(type, pos, viewport()->mapToGlobal(pos), button, buttons, mods);
        QApplication::sendEvent(viewport(), &event);
    }

    void press(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier,
               Qt::MouseButton button = Qt::LeftButton) const
    {
        mouse(QEvent::MouseButtonPress, p, button, button, mods);
    }
    void moveHeld(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        mouse(QEvent::MouseMove, p, Qt::NoButton, Qt::LeftButton, mods);
    }
    void release(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier,
                 Qt::MouseButton button = Qt::LeftButton) const
    {
        mouse(QEvent::MouseButtonRelease, p, button, Qt::NoButton, mods);
    }
    /** A press, a move in five steps and a release. */
    void drag(const QPointF& from, const QPointF& to, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        press(from, mods);
        for (int i = 1; i <= 5; ++i)
        {
            moveHeld(from + (to - from) * i / 5.0, mods);
        }
        release(to, mods);
    }
    void click(const QPointF& p, Qt::KeyboardModifiers mods = Qt::NoModifier) const
    {
        press(p, mods);
        release(p, mods);
    }

    /** The mouse enters the view, which turns the canvas to idle mode the first time. */
    void enter() const
    {
        const QPoint pos = viewport()->rect().center();
        QEnterEvent event(pos, pos, viewport()->mapToGlobal(pos));
        QApplication::sendEvent(viewport(), &event);
    }
    void leave() const
    {
        QEvent event(QEvent::Leave);
        QApplication::sendEvent(viewport(), &event);
    }

    /** The scene rectangle that the viewport shows. */
    QRectF shown() const { return view->mapToScene(viewport()->rect()).boundingRect(); }

    /** Paints the view once, so that links compute their outlines. */
    void paint() const { viewport()->grab(); }

    /** Gives the canvas a logger whose lines are kept in logLines. */
    void recordLog()
    {
        logger = new NMLogger(widget.get());
        widget->setLogger(logger);
        QObject::connect(logger, &NMLogger::sendLogMsg, [this](const QString& line) { logLines << line; });
    }

    std::unique_ptr<NMModelViewWidget> widget;
    NMLogger* logger = nullptr;
    QStringList logLines;
    NMModelScene* scene = nullptr;
    QGraphicsView* view = nullptr;
};

/** A canvas whose log is kept and whose process factory loads the plug-ins of the build. */
class NMPluginCanvasTest : public NMCanvasTest
{
protected:
    void SetUp() override
    {
        NMCanvasTest::SetUp();
        recordLog();
        ctrl = widget->getModelController();
        NMProcessFactory::instance().setOrvanePath(QStringLiteral(NM_PLUGIN_BIN_DIR));
    }

    NMModelController* ctrl = nullptr;
};

} // namespace nmcanvastest

#endif
