/*
 * Turns mouse, wheel and key events on the model canvas into what the current tool does: select,
 * move, link, zoom or pan. The tool slots go through switchMode, which sets mode, item flags and
 * cursor together. A gesture begins in mousePressEvent, is followed by mouseMoveEvent and ends in
 * mouseReleaseEvent; the three share the press position, the link line, the rubber band and the
 * saved selection. Clicks go out as signals that name the component, while links are built here.
 * Text labels follow their own small state machine in eventFilter.
 */
#include "NMModelScene.h"

#include <QDesktopServices>
#include <QGraphicsLineItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLocale>
#include <QMessageBox>
#include <QTime>
#include <QUrl>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMProcessComponentItem.h"
#include "ORVANEMainWin.h"

namespace
{
// A match on type() is what permits the static_cast to the item's class in the functions below.
bool isProcessItem(const QGraphicsItem* item)
{
    return item != nullptr && item->type() == NMProcessComponentItem::Type;
}

bool isAggregateItem(const QGraphicsItem* item)
{
    return item != nullptr && item->type() == NMAggregateComponentItem::Type;
}

/*! The title of a process or group item; empty for any other item. */
QString titleOf(const QGraphicsItem* item)
{
    if (isProcessItem(item))
    {
        return static_cast<const NMProcessComponentItem*>(item)->getTitle();
    }
    if (isAggregateItem(item))
    {
        return static_cast<const NMAggregateComponentItem*>(item)->getTitle();
    }
    return QString();
}

bool bothShiftAndCtrl(Qt::KeyboardModifiers mods)
{
    return mods.testFlag(Qt::ShiftModifier) && mods.testFlag(Qt::ControlModifier);
}

QString number(qreal value)
{
    // The shortest digits that read back as the same value: 0.1 is shown as 0.1 and not with a
    // tail of rounding digits.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

NMModelScene::NMModelScene(QObject* parent) : QGraphicsScene(parent)
{
}

QGraphicsView* NMModelScene::view() const
{
    const QList<QGraphicsView*> all = views();
    // Where several views show the scene the first one counts; null means that no view shows it.
    return all.isEmpty() ? nullptr : all.first();
}

QGraphicsItem* NMModelScene::itemAtPoint(const QPointF& pos) const
{
    QGraphicsView* v = view();
    // The view's transform matters for items that ignore transformations; without a view the
    // identity takes its place.
    return itemAt(pos, v != nullptr ? v->transform() : QTransform());
}

void NMModelScene::logError(const QString& msg) const
{
    // Without a logger the message is dropped.
    if (mLogger != nullptr)
    {
        mLogger->processLogMsg(QTime::currentTime().toString(Qt::TextDate), NMLogger::NM_LOG_ERROR, msg, true);
    }
}

// ------------------------------------------------------------------ modes, flags and cursors

void NMModelScene::setProcCompMoveability(bool moveable)
{
    // items() also returns child items, so the members of groups are covered too.
    for (QGraphicsItem* item : items())
    {
        item->setFlag(QGraphicsItem::ItemIsMovable, moveable);
        // A table widget gains or loses selectability along with its movability. In switchMode a
        // later call of setProcCompSelectability overrules this for unselected items, except in
        // the pan tool.
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            item->setFlag(QGraphicsItem::ItemIsSelectable, moveable);
        }
    }
}

void NMModelScene::setProcCompSelectability(bool selectable)
{
    for (QGraphicsItem* item : items())
    {
        // Qt deselects an item that loses ItemIsSelectable. Selected items are therefore left
        // alone, which keeps the selection through a change of tool.
        if (!item->isSelected())
        {
            item->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
        }
    }
}

void NMModelScene::setLinkCompSelectability(bool selectable)
{
    for (QGraphicsItem* item : items())
    {
        // Selected links are not spared here: switching the flag off also deselects them.
        if (item->type() == NMComponentLinkItem::Type)
        {
            item->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
        }
    }
}

// The common path of all tool slots. With \a on false the mode and the item flags stay as they
// are; only the band, if asked for, and the cursor are dealt with. The mode changes with the next
// call that has \a on set.
void NMModelScene::switchMode(bool on, InteractionMode mode, bool removeBand)
{
    if (removeBand)
    {
        removeRubberBand();
    }
    if (on)
    {
        mMode = mode;
        setProcCompMoveability(mode == NMS_IDLE);
        // the pan tool leaves the items' selectability as it is
        if (mode != NMS_MOVE)
        {
            setProcCompSelectability(mode == NMS_SELECT);
        }
        // Must come after setProcCompSelectability, which runs over all items and would leave
        // unselected links selectable in NMS_SELECT.
        setLinkCompSelectability(false);
    }
    updateCursor();
}

void NMModelScene::idleModeOn()
{
    switchMode(true, NMS_IDLE, false);
}

void NMModelScene::toggleLinkToolButton(bool linkmode)
{
    switchMode(linkmode, NMS_LINK, false);
}

void NMModelScene::toggleSelToolButton(bool selmode)
{
    // Selecting and both zoom tools draw the same rubber band, so one left over from the previous
    // tool is removed first.
    switchMode(selmode, NMS_SELECT, true);
}

void NMModelScene::toggleMoveToolButton(bool movemode)
{
    switchMode(movemode, NMS_MOVE, false);
    invalidate();
}

void NMModelScene::toggleZoomInTool(bool zin)
{
    switchMode(zin, NMS_ZOOM_IN, true);
}

void NMModelScene::toggleZoomOutTool(bool zout)
{
    switchMode(zout, NMS_ZOOM_OUT, true);
}

// Gives a single item the flags of the current mode, without running over the whole scene as
// switchMode does. Unlike setProcCompSelectability it does not spare a selected item, which is
// deselected outside NMS_SELECT.
void NMModelScene::updateComponentItemFlags(QGraphicsItem* item)
{
    if (item == nullptr)
    {
        return;
    }
    item->setFlag(QGraphicsItem::ItemIsSelectable, mMode == NMS_SELECT);
    item->setFlag(QGraphicsItem::ItemIsMovable, mMode == NMS_IDLE || mMode == NMS_UNDEFINED);
}

void NMModelScene::updateCursor()
{
    QGraphicsView* v = view();
    if (mMode == NMS_UNDEFINED)
    {
        return;
    }
    const bool panning = mMode == NMS_IDLE || mMode == NMS_MOVE;
    if (v != nullptr)
    {
        // In ScrollHandDrag the view pans only when the scene leaves the press unaccepted, so in
        // idle mode an item under the pointer can still be dragged.
        v->setDragMode(panning ? QGraphicsView::ScrollHandDrag : QGraphicsView::NoDrag);
        if (mMode == NMS_IDLE)
        {
            v->setCursor(Qt::PointingHandCursor);
        }
        else if (mMode == NMS_SELECT)
        {
            v->setCursor(Qt::ArrowCursor);
        }
        else if (!panning)
        {
            v->setCursor(Qt::CrossCursor);
        }
    }
    // Qt stacks override cursors, and one on the stack hides the view's own cursor. One is taken
    // off before the next goes on; the tools that do not pan rely on the view's cursor set above.
    QGuiApplication::restoreOverrideCursor();
    if (panning)
    {
        QGuiApplication::setOverrideCursor(mMode == NMS_IDLE ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    }
}

void NMModelScene::unselectItems()
{
    mTempSelection.clear();
    // Outside the selection tool the items carry the selectable flag only to hold a selection that
    // was kept or restored, so the flag goes with it.
    if (mMode != NMS_SELECT)
    {
        for (QGraphicsItem* item : selectedItems())
        {
            item->setSelected(false);
            item->setFlag(QGraphicsItem::ItemIsSelectable, false);
        }
    }
    clearSelection();
}

void NMModelScene::removeRubberBand()
{
    // Deleting a graphics item also takes it out of its scene, and deleting null does nothing, so
    // this can be called with or without a band.
    delete mRubberBand;
    mRubberBand = nullptr;
}

// ------------------------------------------------------------------ lookups

QGraphicsProxyWidget* NMModelScene::getWidgetAt(const QPointF& pos) const
{
    for (QGraphicsItem* item : items(Qt::DescendingOrder))
    {
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            auto* proxy = static_cast<QGraphicsProxyWidget*>(item);
            // The window frame includes the title bar, which lies outside the widget's own
            // rectangle. It is given in item coordinates and must be mapped before it is compared
            // with a scene position.
            if (proxy->mapRectToScene(proxy->windowFrameRect()).contains(pos))
            {
                return proxy;
            }
        }
    }
    return nullptr;
}

NMComponentLinkItem* NMModelScene::getLinkItem(QPointF pos) const
{
    QGraphicsItem* item = itemAtPoint(pos);
    if (item != nullptr && item->type() == NMComponentLinkItem::Type)
    {
        return static_cast<NMComponentLinkItem*>(item);
    }
    // Links are thin, so a miss is followed by a search in a square around the point. With a
    // tolerance of 10, a click at (100, 50) searches from (95, 45) to (105, 55); the topmost link
    // that touches the square is taken, even below other items.
    const qreal half = mLinkHitTolerance / 2;
    const QRectF square(pos.x() - half, pos.y() - half, mLinkHitTolerance, mLinkHitTolerance);
    QGraphicsView* v = view();
    for (QGraphicsItem* near : items(square, Qt::IntersectsItemShape, Qt::DescendingOrder,
                                     v != nullptr ? v->transform() : QTransform()))
    {
        if (near->type() == NMComponentLinkItem::Type)
        {
            return static_cast<NMComponentLinkItem*>(near);
        }
    }
    return nullptr;
}

QGraphicsItem* NMModelScene::getComponentItem(const QString& name) const
{
    for (QGraphicsItem* item : items(Qt::DescendingOrder))
    {
        // Tables are known by their object name, process and group items by their title. The type
        // check keeps an empty name from matching items without a title, such as links.
        const bool named = item->type() == QGraphicsProxyWidget::Type
                               ? static_cast<QGraphicsProxyWidget*>(item)->objectName() == name
                               : (isProcessItem(item) || isAggregateItem(item)) && titleOf(item) == name;
        if (named)
        {
            return item;
        }
    }
    return nullptr;
}

// ------------------------------------------------------------------ mouse and keys

void NMModelScene::mousePressEvent(QGraphicsSceneMouseEvent* event)
{
    mMousePos = event->scenePos();
    mDragItemList.clear();
    QGraphicsItem* item = itemAtPoint(mMousePos);
    const Qt::KeyboardModifiers mods = event->modifiers();

    if (event->button() == Qt::RightButton)
    {
        if (QGraphicsProxyWidget* table = getWidgetAt(mMousePos))
        {
            const QRectF frame = table->mapRectToScene(table->windowFrameRect());
            const QRectF contents = table->mapRectToScene(table->contentsRect());
            // getWidgetAt has already placed the point within the frame, so this test separates
            // the table's contents from its title bar and border.
            if (frame.intersected(contents).contains(mMousePos))
            {
                // the table view opens its own column menu
                QMetaObject::invokeMethod(table->widget(), "processParaTableRightClick", Qt::DirectConnection,
                                          Q_ARG(QGraphicsSceneMouseEvent*, event), Q_ARG(QGraphicsItem*, table));
            }
            else
            {
                emit widgetTitleBarRightClicked(event, table);
            }
        }
        else
        {
            NMComponentLinkItem* link = getLinkItem(mMousePos);
            // A link within the hit tolerance goes before the item exactly under the pointer, so a
            // right click on a component close to a link reports the link. Both may be null, which
            // reports the empty canvas.
            emit itemRightBtnClicked(event, link != nullptr ? link : item);
        }
        event->accept();
        return;
    }
    if (event->button() != Qt::LeftButton)
    {
        QGraphicsScene::mousePressEvent(event);
        return;
    }

    switch (mMode)
    {
    case NMS_LINK:
        // The line starts with no length; mouseMoveEvent drags its end along and releaseLink()
        // deletes it.
        mLinkLine = new QGraphicsLineItem(QLineF(mMousePos, mMousePos));
        mLinkLine->setPen(QPen(QBrush(Qt::darkGray), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
        addItem(mLinkLine);
        event->accept();
        return;
    case NMS_SELECT:
    case NMS_ZOOM_IN:
    case NMS_ZOOM_OUT:
        mRubberBandOrigin = mMousePos;
        if (mRubberBand == nullptr)
        {
            mRubberBand = new QGraphicsRectItem(nullptr);
            // A pen of width 0 is cosmetic: the outline stays one pixel wide at every zoom.
            mRubberBand->setPen(QPen(QBrush(Qt::darkGray), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            mRubberBand->setRect(mRubberBand->mapRectFromScene(QRectF(mRubberBandOrigin, QSizeF(-1, -1))));
            addItem(mRubberBand);
        }
        if (mMode == NMS_SELECT)
        {
            // Ctrl keeps the present selection and notes the item under the pointer, which the
            // release toggles if the band stayed tiny. Without Ctrl the selection starts afresh.
            if (mods.testFlag(Qt::ControlModifier))
            {
                if (item != nullptr)
                {
                    mTempSelection << item;
                }
            }
            else
            {
                clearSelection();
                mTempSelection.clear();
            }
        }
        event->accept();
        return;
    case NMS_UNDEFINED:
        event->accept();
        return;
    case NMS_IDLE:
    case NMS_MOVE:
        break;
    }

    // Only NMS_IDLE and NMS_MOVE get this far. The selection is saved before the base class sees
    // the press, as that can clear it; the release puts it back and then applies mToggleSelection.
    mToggleSelection.clear();
    mTempSelection = selectedItems();
    QGraphicsProxyWidget* table = getWidgetAt(mMousePos);
    if (mMode == NMS_MOVE)
    {
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        // Kept in screen coordinates because the scene moves along with the pointer during a pan:
        // the scene position hardly changes, while the screen position tells a pan from a click.
        mDragStartPos = event->screenPos();
    }
    else if (bothShiftAndCtrl(mods))
    {
        // items neither move nor select now, so the view's hand takes the drag and pans
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        // Tells mouseReleaseEvent to make the items movable again.
        mbIdleMove = true;
        setProcCompMoveability(false);
        return;
    }

    if (table != nullptr)
    {
        // The item is only noted here and toggled on release, once the base class has finished
        // with the selection.
        if (mods.testFlag(Qt::ControlModifier))
        {
            mToggleSelection << table;
        }
        // The signal carries the name that getComponentItem() would find: the object name of a
        // table or the title of a component. A click on empty canvas sends "root" instead.
        emit itemLeftClicked(table->objectName());
    }
    else if (item != nullptr && mods.testFlag(Qt::ControlModifier))
    {
        mToggleSelection << item;
    }

    if (isProcessItem(item) || isAggregateItem(item))
    {
        emit itemLeftClicked(titleOf(item));
    }
    else if (table == nullptr && item == nullptr)
    {
        emit itemLeftClicked(QStringLiteral("root"));
    }
    QGraphicsScene::mousePressEvent(event);
}

void NMModelScene::reportCoordinates(const QPointF& scenePos, QGraphicsItem* item) const
{
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (win == nullptr)
    {
        return;
    }
    QString frame = QStringLiteral("Scene");
    QPointF local = scenePos;
    // A process item within a group stands for its group, so the position is given in the group's
    // coordinates.
    if (isProcessItem(item) && item->parentItem() != nullptr)
    {
        item = item->parentItem();
    }
    if (isAggregateItem(item))
    {
        frame = titleOf(item);
        // For an unrotated, unscaled group at (100, 50), the scene position (130, 70) becomes (30,
        // 20).
        local = item->mapFromScene(scenePos);
    }
    // All five values go into one arg() call, which replaces them in a single pass; a title that
    // itself contains "%1" is therefore left intact.
    win->updateCoordLabel(QStringLiteral("Scene Position - X: %1 Y: %2 || %3 Position - X: %4 Y: %5")
                              .arg(number(scenePos.x()), number(scenePos.y()), frame, number(local.x()),
                                   number(local.y())));
}

void NMModelScene::mouseMoveEvent(QGraphicsSceneMouseEvent* event)
{
    mMousePos = event->scenePos();
    reportCoordinates(mMousePos, itemAtPoint(mMousePos));

    switch (mMode)
    {
    case NMS_LINK:
        if (mLinkLine != nullptr)
        {
            mLinkLine->setLine(QLineF(mLinkLine->line().p1(), mMousePos));
        }
        event->accept();
        return;
    case NMS_SELECT:
    case NMS_ZOOM_IN:
    case NMS_ZOOM_OUT:
        if (mRubberBand != nullptr)
        {
            // A drag up or to the left gives a negative size, which normalized() turns round: from
            // (50, 50) to (20, 30) becomes a band at (20, 30), 30 wide and 20 high.
            mRubberBand->setRect(mRubberBand->mapRectFromScene(QRectF(mRubberBandOrigin, mMousePos).normalized()));
            if (mMode == NMS_SELECT)
            {
                // Only items wholly inside the band are selected, and one that the band leaves
                // again stays selected. Items without the selectable flag, such as the band
                // itself, ignore the call.
                for (QGraphicsItem* inside : items(mRubberBand->sceneBoundingRect(), Qt::ContainsItemShape))
                {
                    inside->setSelected(true);
                }
            }
        }
        event->accept();
        return;
    case NMS_UNDEFINED:
        event->accept();
        return;
    case NMS_MOVE:
        break;
    case NMS_IDLE:
        // links follow their moving ends only on a repaint of the whole scene
        invalidate();
        break;
    }
    QGraphicsScene::mouseMoveEvent(event);
}

void NMModelScene::mouseReleaseEvent(QGraphicsSceneMouseEvent* event)
{
    mMousePos = event->scenePos();
    const Qt::KeyboardModifiers mods = event->modifiers();

    switch (mMode)
    {
    case NMS_IDLE:
    case NMS_MOVE:
    {
        QGuiApplication::restoreOverrideCursor();
        QGraphicsItem* item = itemAtPoint(mMousePos);
        if (mMode == NMS_MOVE)
        {
            // a click that did not pan names the component
            if (mDragStartPos.toPoint() == event->screenPos() && (isProcessItem(item) || isAggregateItem(item)))
            {
                emit itemLeftClicked(titleOf(item));
            }
        }
        else
        {
            // Ends the pan begun with Shift and Ctrl, for which the press had locked the items in
            // place.
            if (mbIdleMove)
            {
                mbIdleMove = false;
                setProcCompMoveability(true);
            }
            QGuiApplication::setOverrideCursor(bothShiftAndCtrl(mods) ? Qt::OpenHandCursor : Qt::PointingHandCursor);
            if (item != nullptr && item->type() == QGraphicsTextItem::Type)
            {
                static_cast<QGraphicsTextItem*>(item)->setTextInteractionFlags(Qt::TextEditorInteraction);
            }
            mDragItemList.clear();
        }
        QGraphicsScene::mouseReleaseEvent(event);

        // the press handling of the base class cleared the selection that the press saved
        for (QGraphicsItem* saved : qAsConst(mTempSelection))
        {
            // setSelected() has no effect on an item that is not selectable, so the flag must be
            // set first.
            saved->setFlag(QGraphicsItem::ItemIsSelectable, true);
            saved->setSelected(true);
        }
        for (QGraphicsItem* toggled : qAsConst(mToggleSelection))
        {
            // Read after the saved selection is back: Ctrl on an item of that selection takes it
            // out, Ctrl on an unselected one adds it. The flag follows the new state, so a
            // deselected item cannot be selected by a plain click.
            const bool select = !toggled->isSelected();
            toggled->setFlag(QGraphicsItem::ItemIsSelectable, select);
            toggled->setSelected(select);
        }
        mTempSelection.clear();
        return;
    }
    case NMS_LINK:
        if (mLinkLine != nullptr)
        {
            releaseLink();
        }
        break;
    case NMS_SELECT:
        if (mRubberBand != nullptr)
        {
            const QRectF band = QRectF(mRubberBandOrigin, mMousePos).normalized();
            // With Ctrl, a band under 5 scene units both ways counts as a click: 3 by 4 toggles
            // the noted item, while 3 by 40 keeps what the moves selected.
            if (band.width() < 5 && band.height() < 5 && mods.testFlag(Qt::ControlModifier))
            {
                for (QGraphicsItem* item : qAsConst(mTempSelection))
                {
                    item->setSelected(!item->isSelected());
                }
            }
            mTempSelection.clear();
            removeRubberBand();
        }
        break;
    case NMS_ZOOM_IN:
        if (mRubberBand != nullptr)
        {
            // Must be read before removeRubberBand() deletes the band.
            const QRectF band = mRubberBand->sceneBoundingRect();
            // a click without a drag leaves a band without extent, which zooms nothing
            if (band.width() > 0 && band.height() > 0 && view() != nullptr)
            {
                view()->fitInView(band, Qt::KeepAspectRatio);
            }
            removeRubberBand();
        }
        break;
    case NMS_ZOOM_OUT:
        if (mRubberBand != nullptr)
        {
            releaseZoomOut();
            removeRubberBand();
        }
        break;
    case NMS_UNDEFINED:
        break;
    }
    event->accept();
}

// Ends a link drag. A link comes about only when the topmost items at both ends of the line are
// two different process items; otherwise the line just vanishes. The caller makes sure that
// mLinkLine is not null.
void NMModelScene::releaseLink()
{
    const QLineF line = mLinkLine->line();
    QGraphicsView* v = view();
    const QTransform transform = v != nullptr ? v->transform() : QTransform();
    QList<QGraphicsItem*> from = items(line.p1(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform);
    QList<QGraphicsItem*> to = items(line.p2(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform);
    for (QList<QGraphicsItem*>* list : {&from, &to})
    {
        // The drawn line touches both of its end points and can be the topmost hit itself, so it
        // is skipped to reach the component below.
        if (!list->isEmpty() && list->first() == mLinkLine)
        {
            list->removeFirst();
        }
    }
    // removeItem() hands ownership from the scene to the caller, hence the delete that follows.
    // The pointer is reset so that later moves and releases see no line.
    removeItem(mLinkLine);
    delete mLinkLine;
    mLinkLine = nullptr;

    if (from.isEmpty() || to.isEmpty() || from.first() == to.first() || !isProcessItem(from.first())
        || !isProcessItem(to.first()))
    {
        return;
    }
    auto* source = static_cast<NMProcessComponentItem*>(from.first());
    auto* target = static_cast<NMProcessComponentItem*>(to.first());
    auto* link = new NMComponentLinkItem(source, target, nullptr);
    // Both ends are told of the link before it enters the scene and before the signal goes out, so
    // a receiver finds it fully connected.
    source->addOutputLink(-1, link);
    target->addInputLink(-1, link);
    link->setZValue(mLinkZLevel);
    addItem(link);
    invalidate();
    emit linkItemCreated(link);
}

void NMModelScene::releaseZoomOut()
{
    QGraphicsView* v = view();
    const QRectF band = mRubberBand->sceneBoundingRect();
    // a click without a drag leaves a band without extent, which zooms nothing
    if (v == nullptr || band.width() <= 0 || band.height() <= 0)
    {
        return;
    }
    // The part of the scene now visible, in scene coordinates; the rectangle grows from here.
    QRectF shown = v->mapToScene(v->viewport()->rect()).boundingRect();
    if (band.width() > band.height())
    {
        // The longer side of the band sets the factor: with 800 units visible and a band 200 wide,
        // the new width is 800 * 800 / 200 = 3200, four times as much. A smaller band thus zooms
        // out further. The test above rules out a division by zero.
        shown.setWidth(shown.width() * shown.width() / band.width());
    }
    else
    {
        shown.setHeight(shown.height() * shown.height() / band.height());
    }
    // Centred only after the resize, because setWidth() and setHeight() keep the top left corner
    // and would shift the centre.
    shown.moveCenter(band.center());
    v->fitInView(shown, Qt::KeepAspectRatio);
}

void NMModelScene::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event)
{
    mMousePos = event->scenePos();
    if (event->button() != Qt::LeftButton)
    {
        QGraphicsScene::mouseDoubleClickEvent(event);
        return;
    }
    QGraphicsItem* item = itemAtPoint(mMousePos);
    // Each kind of target gets its own reaction: empty canvas stands for the root component, a
    // table passes on the event, a component its title, and a label becomes editable. Links and
    // other items do nothing.
    if (item == nullptr)
    {
        emit rootComponentDblClicked();
    }
    else if (item->type() == QGraphicsProxyWidget::Type)
    {
        emit itemDblClicked(event);
    }
    else if (isProcessItem(item) || isAggregateItem(item))
    {
        emit procAggregateCompDblClicked(titleOf(item));
    }
    else if (item->type() == QGraphicsTextItem::Type)
    {
        static_cast<QGraphicsTextItem*>(item)->setTextInteractionFlags(Qt::TextEditorInteraction);
    }
    event->accept();
}

void NMModelScene::wheelEvent(QGraphicsSceneWheelEvent* event)
{
    mMousePos = event->scenePos();
    // The scene does not scale itself but leaves that to the receiver of the signal. Accepting the
    // event keeps the view from scrolling as well.
    emit zoom(event->delta());
    event->accept();
}

void NMModelScene::keyPressEvent(QKeyEvent* keyEvent)
{
    // The open hand announces that a drag would now pan, as mousePressEvent tests for the same two
    // keys.
    if (mMode == NMS_IDLE && bothShiftAndCtrl(keyEvent->modifiers()))
    {
        QGuiApplication::setOverrideCursor(Qt::OpenHandCursor);
        mbIdleOpenHand = true;
    }
    // The base class hands the key to the item with the focus, such as a label being edited.
    QGraphicsScene::keyPressEvent(keyEvent);
}

void NMModelScene::keyReleaseEvent(QKeyEvent* keyEvent)
{
    const Qt::KeyboardModifiers mods = keyEvent->modifiers();
    // The pointing hand returns only when both keys are up; letting go of Shift while Ctrl is
    // still down keeps the open hand.
    if (mMode == NMS_IDLE && mbIdleOpenHand && !mods.testFlag(Qt::ShiftModifier)
        && !mods.testFlag(Qt::ControlModifier))
    {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        mbIdleOpenHand = false;
    }
    QGraphicsScene::keyReleaseEvent(keyEvent);
}

// ------------------------------------------------------------------ text labels

bool NMModelScene::eventFilter(QObject* watched, QEvent* event)
{
    // Anything but a text label goes to the base class unchanged.
    auto* label = qobject_cast<QGraphicsTextItem*>(watched);
    if (label == nullptr)
    {
        return QGraphicsScene::eventFilter(watched, event);
    }

    // mDragTextState follows the label's gesture: 0 at rest, 1 pressed, 2 moved, 3 open for
    // editing, 4 and 5 after a press with Shift or Ctrl. A plain click runs 0, 1, 3 and opens the
    // editor; a drag runs 0, 1, 2, 0 and moves the label.
    switch (event->type())
    {
    case QEvent::GraphicsSceneMousePress:
    {
        const Qt::KeyboardModifiers mods = static_cast<QGraphicsSceneMouseEvent*>(event)->modifiers();
        const bool shift = mods.testFlag(Qt::ShiftModifier);
        const bool ctrl = mods.testFlag(Qt::ControlModifier);
        // Exactly one of the two keys must be held, since both together mean panning. Shift opens
        // the label's text as a link; with either key the press is swallowed and does not reach
        // the label.
        if (mDragTextState == 0 && shift != ctrl)
        {
            mDragTextState = shift ? 4 : 5;
            label->setTextInteractionFlags(Qt::NoTextInteraction);
            if (shift)
            {
                openLabelLink(label->toPlainText());
            }
            return true;
        }
        // While the label is being edited a press keeps the editor on, so it can place the text
        // cursor.
        if (mDragTextState != 3)
        {
            mDragTextState = 1;
            // With text interaction off, a drag moves the label instead of marking its text.
            label->setTextInteractionFlags(Qt::NoTextInteraction);
        }
        return false;
    }
    case QEvent::GraphicsSceneMouseMove:
        mDragTextState = 2;
        return false;
    case QEvent::GraphicsSceneMouseRelease:
        if (mDragTextState == 1)
        {
            // The press was not followed by a move, so it was a click: the label takes the focus
            // and accepts typing.
            label->setTextInteractionFlags(Qt::TextEditorInteraction);
            label->setFocus(Qt::OtherFocusReason);
            mDragTextState = 3;
        }
        else
        {
            mDragTextState = 0;
        }
        return false;
    default:
        return false;
    }
}

void NMModelScene::openLabelLink(const QString& text)
{
    // labels come with layout files that others share: only web addresses are opened, and only
    // after the user has seen where they lead
    const QUrl url(text.trimmed(), QUrl::TolerantMode);
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    // Text without a scheme is refused as well, since the tolerant parser corrects small mistakes
    // but does not add "http".
    if (!url.isValid() || !web || url.host().isEmpty())
    {
        logError(QStringLiteral("Text label is not a valid URL!"));
        return;
    }
    QWidget* parent = view();
    // The address is displayed without any password it contains, and an answer other than Yes
    // opens nothing.
    if (NMGlobalHelper::question(parent, QStringLiteral("Open Link"),
                                 QStringLiteral("Open this address in the web browser?\n\n%1").arg(url.toDisplayString()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
    {
        QDesktopServices::openUrl(url);
    }
}
