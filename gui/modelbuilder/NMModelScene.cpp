/*
 * Turns the mouse, key, wheel and drag events of the model canvas into actions that depend on the
 * current mode, mMode. A left press starts a link line, a rubber band, a pan or an item drag;
 * moves update it, and the release finishes it and clears the temporary items and lists. Most
 * results leave as signals carrying items, names or positions, while parameter tables are
 * registered with mController here and embedded as proxy widgets. Modes are enforced through the
 * items' movable and selectable flags, so the mode switch, the selection code and every newly made
 * item have to agree on those flags.
 */
#include "NMModelScene.h"

#include <QDesktopServices>
#include <QDrag>
#include <QFileInfo>
#include <QGraphicsSceneDragDropEvent>
#include <QInputDialog>
#include <QMimeData>
#include <QGraphicsLineItem>
#include <QGraphicsProxyWidget>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSceneWheelEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMessageBox>
#include <QTime>
#include <QUrl>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMDragTexts.h"
#include "NMIterableComponent.h"
#include "NMModelController.h"
#include "NMMfwException.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMProcessComponentItem.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "ORVANEMainWin.h"
#include "nmTableFileSuffixes.h"

namespace
{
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

// Both keys together mean panning in idle mode, whereas one of them alone starts an item drag, so
// the callers need this test to tell the two apart.
bool bothShiftAndCtrl(Qt::KeyboardModifiers mods)
{
    return mods.testFlag(Qt::ShiftModifier) && mods.testFlag(Qt::ControlModifier);
}

bool carriesTextOrUrls(const QMimeData* mime)
{
    return mime->hasFormat(QStringLiteral("text/plain")) || mime->hasUrls();
}

QString number(qreal value)
{
    // The shortest form that still reads back as the same value: 0.1 gives "0.1", and 123456.78
    // keeps its decimals, which the default six digits would round to 123457.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}
} // namespace

NMModelScene::NMModelScene(QObject* parent) : QGraphicsScene(parent)
{
}

QGraphicsView* NMModelScene::view() const
{
    // Only the first view counts for transforms, cursors and zooming. A scene without a view gives
    // null, so each caller either tests for that or falls back to an identity transform.
    const QList<QGraphicsView*> all = views();
    return all.isEmpty() ? nullptr : all.first();
}

QGraphicsItem* NMModelScene::itemAtPoint(const QPointF& pos) const
{
    QGraphicsView* v = view();
    // The view's transform matters for items that ignore transformations, because their extent in
    // the scene depends on the zoom.
    return itemAt(pos, v != nullptr ? v->transform() : QTransform());
}

void NMModelScene::logError(const QString& msg) const
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, NMLogger::NM_LOG_ERROR, msg, true);
    }
}

// ------------------------------------------------------------------ modes, flags and cursors

void NMModelScene::setProcCompMoveability(bool moveable)
{
    for (QGraphicsItem* item : items())
    {
        // The flag is set on every item of the scene, links and labels included. For embedded
        // tables the selectable flag follows it, and Qt deselects an item that loses this flag, so
        // passing false also drops selected tables from the selection.
        item->setFlag(QGraphicsItem::ItemIsMovable, moveable);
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
        // Selected items are left out because Qt deselects an item as soon as its selectable flag
        // is taken away. Outside select mode a selected item can therefore still carry the flag,
        // until unselectItems() removes it.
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
        if (item->type() == NMComponentLinkItem::Type)
        {
            item->setFlag(QGraphicsItem::ItemIsSelectable, selectable);
        }
    }
}

// Shared by all tool buttons. With on false the mode and the flags stay as they are and only the
// cursor is refreshed, so a tool is left by switching another mode on. removeBand drops a band
// that an interrupted drag left on the canvas.
void NMModelScene::switchMode(bool on, InteractionMode mode, bool removeBand)
{
    if (removeBand)
    {
        removeRubberBand();
    }
    if (on)
    {
        mMode = mode;
        // This must run before the selectability call. It makes tables unselectable whenever the
        // mode is not idle, so in select mode the reverse order would leave every table out of
        // reach of the rubber band.
        setProcCompMoveability(mode == NMS_IDLE);
        // the pan tool leaves the items' selectability as it is
        if (mode != NMS_MOVE)
        {
            setProcCompSelectability(mode == NMS_SELECT);
        }
        // Runs last because the general call above has just made links selectable in select mode
        // as well. A link that was still selected loses its selection here.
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

// Gives an item added after the last mode switch the flags that the mode calls for: selectable
// only in select mode, movable in idle mode and while no mode has been set. Code that puts a new
// item on the canvas has to call this, since switchMode() only reaches items that exist at that
// moment.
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
        // With ScrollHandDrag the view pans on a left drag that no item takes. That is why panning
        // in idle mode first makes the items immovable, and why the rubber band and link modes
        // need NoDrag.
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
    // Override cursors form a stack and take precedence over the view's own cursor. One entry is
    // taken off before another is pushed, and for the select, link and zoom modes none is pushed,
    // so that the cursor set on the view can show.
    QGuiApplication::restoreOverrideCursor();
    if (panning)
    {
        QGuiApplication::setOverrideCursor(mMode == NMS_IDLE ? Qt::PointingHandCursor : Qt::OpenHandCursor);
    }
}

void NMModelScene::unselectItems()
{
    mTempSelection.clear();
    if (mMode != NMS_SELECT)
    {
        // Outside select mode only items selected with Ctrl or restored by a release hold the
        // selectable flag for themselves, so it is taken back together with the selection.
        // selectedItems() returns a copy, so the loop may change the selection while it runs.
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
    // Deleting the item also takes it off the scene, and deleting null does nothing, so this may
    // be called at any time. The pointer has to become null because press, move and release use it
    // to tell whether a band is being drawn.
    delete mRubberBand;
    mRubberBand = nullptr;
}

// ------------------------------------------------------------------ lookups

QGraphicsProxyWidget* NMModelScene::getWidgetAt(const QPointF& pos) const
{
    // Goes from the topmost item down and tests the whole window frame, title bar included, so a
    // table is found even when another kind of item lies above it at that point. Overlapping
    // tables resolve to the upper one.
    for (QGraphicsItem* item : items(Qt::DescendingOrder))
    {
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            auto* proxy = static_cast<QGraphicsProxyWidget*>(item);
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
    // A link is a thin target, so after an exact miss a square centred on the point is searched.
    // With a tolerance of 10, a click at (100, 50) searches from (95, 45) to (105, 55). The
    // topmost link touching the square wins, even if some other item lies exactly under the
    // pointer.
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
        // Tables are known by the proxy's object name, processes and groups by their title. The
        // type test keeps labels and links out: titleOf() is empty for them, so an empty name
        // would otherwise match the first of them.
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
    // Looked up before a link line or rubber band is added below, so it can never be one of these
    // helper items.
    QGraphicsItem* item = itemAtPoint(mMousePos);
    const Qt::KeyboardModifiers mods = event->modifiers();

    if (event->button() == Qt::RightButton)
    {
        // The right button acts the same way in every mode. A table is looked for first, then a
        // link near the pointer, then the item exactly under it; on empty canvas the signal
        // carries null.
        if (QGraphicsProxyWidget* table = getWidgetAt(mMousePos))
        {
            const QRectF frame = table->mapRectToScene(table->windowFrameRect());
            const QRectF contents = table->mapRectToScene(table->contentsRect());
            // a table that could not be opened has no column menu: its frame's menu serves
            const bool view = qobject_cast<NMSqlTableView*>(table->widget()) != nullptr;
            // The slot is called by name, so its name and argument types have to match the strings
            // here exactly; the compiler will not notice a renamed slot. The direct connection
            // runs it at once, while the event still exists.
            if (view && frame.intersected(contents).contains(mMousePos))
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
        // The line starts with no length and grows with the mouse moves. The scene holds it until
        // releaseLink() takes it off and deletes it.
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
            // Pen width 0 is cosmetic: the line stays one pixel wide at any zoom and adds nothing
            // to the bounding rectangle that the zoom tools measure.
            mRubberBand->setPen(QPen(QBrush(Qt::darkGray), 0, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            // The negative size makes the rectangle invalid, so until the first mouse move the
            // band has no extent, and the release can tell a plain click from a drag.
            mRubberBand->setRect(mRubberBand->mapRectFromScene(QRectF(mRubberBandOrigin, QSizeF(-1, -1))));
            addItem(mRubberBand);
        }
        if (mMode == NMS_SELECT)
        {
            // With Ctrl the selection stays and the pressed item is only remembered, since it is
            // not known yet whether a click or a drag follows; the release toggles it if it was a
            // click. Without Ctrl every press starts a new selection.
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

    mToggleSelection.clear();
    // The base class may clear the selection on a press, so it is copied here and put back on
    // release. Ctrl-clicked items go into mToggleSelection and are flipped only after that.
    mTempSelection = selectedItems();
    QGraphicsProxyWidget* table = getWidgetAt(mMousePos);
    if (mMode == NMS_MOVE)
    {
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        // Screen coordinates, unlike the scene coordinates that startItemDrag() keeps in the same
        // field. While the view pans, the scene point under the pointer stays the same, so only
        // the screen position can show whether the mouse moved.
        mDragStartPos = event->screenPos();
    }
    else if (bothShiftAndCtrl(mods))
    {
        // items neither move nor select now, so the view's hand takes the drag and pans
        QGuiApplication::setOverrideCursor(Qt::ClosedHandCursor);
        mbIdleMove = true;
        // Making the tables immovable also deselects them, which is why mTempSelection was filled
        // before this. mbIdleMove tells the move handler not to start an item drag and the release
        // to make the items movable again.
        setProcCompMoveability(false);
        return;
    }

    if (table != nullptr)
    {
        if (mods.testFlag(Qt::ControlModifier))
        {
            mToggleSelection << table;
        }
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
        // An empty spot stands for the model's root component. A click on a label or a link
        // reports no name at all.
        emit itemLeftClicked(QStringLiteral("root"));
    }
    QGraphicsScene::mousePressEvent(event);
}

void NMModelScene::reportCoordinates(const QPointF& scenePos, QGraphicsItem* item) const
{
    // specified: the coordinates go to the main window's label when there is a main window
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (win == nullptr)
    {
        return;
    }
    QString frame = QStringLiteral("Scene");
    QPointF local = scenePos;
    // A process inside a group reports the position within that group. For a group at (100, 50),
    // neither scaled nor rotated, a pointer at (130, 70) shows as (30, 20) under the group's
    // title. Over anything else the scene position appears twice.
    if (isProcessItem(item) && item->parentItem() != nullptr)
    {
        item = item->parentItem();
    }
    if (isAggregateItem(item))
    {
        frame = titleOf(item);
        local = item->mapFromScene(scenePos);
    }
    // The five texts go into one arg() call, which fills all places in a single pass. In chained
    // calls a group title containing something like "%4" would be taken for a place to fill.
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
            // normalized() lets the band be drawn in any direction: from (50, 50) to (20, 10) it
            // becomes a rectangle at (20, 10), 30 wide and 40 high.
            mRubberBand->setRect(mRubberBand->mapRectFromScene(QRectF(mRubberBandOrigin, mMousePos).normalized()));
            if (mMode == NMS_SELECT)
            {
                // Items are only added here: one that the band enclosed stays selected when the
                // band shrinks again. Links are not affected, because setSelected(true) does
                // nothing on an item that is not selectable.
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
        // One modifier is enough to start a drag, and a table takes precedence over whatever else
        // lies at the point. When startItemDrag() refuses, the move ends here, so the base class
        // does not shift the item instead.
        if (event->buttons().testFlag(Qt::LeftButton) && !mbIdleMove
            && (event->modifiers() & (Qt::ControlModifier | Qt::ShiftModifier)) != 0)
        {
            QGraphicsItem* table = getWidgetAt(mMousePos);
            QGraphicsItem* item = table != nullptr ? table : itemAtPoint(mMousePos);
            if (item != nullptr && !startItemDrag(event, item, table != nullptr))
            {
                return;
            }
        }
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
        // The base class has to finish first, because its own release handling may still change
        // the selection that is restored below.
        QGraphicsScene::mouseReleaseEvent(event);

        // the press handling of the base class cleared the selection that the press saved
        for (QGraphicsItem* saved : qAsConst(mTempSelection))
        {
            // The flag comes first, since Qt ignores setSelected(true) on an item that is not
            // selectable, and in idle mode most items are not.
            saved->setFlag(QGraphicsItem::ItemIsSelectable, true);
            saved->setSelected(true);
        }
        for (QGraphicsItem* toggled : qAsConst(mToggleSelection))
        {
            // Read after the saved selection is back. An item that was selected before a
            // Ctrl-click is thus selected again by the loop above and then switched off here,
            // while an unselected one is switched on. Clearing the flag along with the selection
            // keeps the rule that only selected items are selectable in idle mode.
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
            // A band under 5 scene units in both directions counts as a click. With Ctrl it
            // toggles the item remembered by the press; a band of 30 by 3 is a drag and keeps what
            // the moves selected.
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

// Ends a link drag. A link comes about only if the topmost items at the two ends, leaving out the
// drawn line, are two different process items; otherwise just the line disappears.
void NMModelScene::releaseLink()
{
    const QLineF line = mLinkLine->line();
    QGraphicsView* v = view();
    const QTransform transform = v != nullptr ? v->transform() : QTransform();
    QList<QGraphicsItem*> from = items(line.p1(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform);
    QList<QGraphicsItem*> to = items(line.p2(), Qt::IntersectsItemShape, Qt::DescendingOrder, transform);
    for (QList<QGraphicsItem*>* list : {&from, &to})
    {
        // The drawn line covers both of its own ends and would hide the items below it from the
        // tests that follow.
        if (!list->isEmpty() && list->first() == mLinkLine)
        {
            list->removeFirst();
        }
    }
    // removeItem() hands the line back from the scene to the caller, who then has to delete it.
    // The pointer becomes null so that later moves and releases in link mode do nothing.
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
    // Both items know the link before it enters the scene and before the signal goes out, so a
    // receiver finds it fully attached.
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
    QRectF shown = v->mapToScene(v->viewport()->rect()).boundingRect();
    // The area shown now is to shrink to the size of the band. With 800 units visible and a band
    // 200 wide, the new width is 800 * 800 / 200 = 3200, so the old 800 fill a quarter of the
    // view, just as the band did. Only the band's longer side is used; fitInView() keeps the
    // proportions.
    if (band.width() > band.height())
    {
        shown.setWidth(shown.width() * shown.width() / band.width());
    }
    else
    {
        shown.setHeight(shown.height() * shown.height() / band.height());
    }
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
    if (item == nullptr)
    {
        emit rootComponentDblClicked();
    }
    else if (item->type() == QGraphicsProxyWidget::Type)
    {
        // The signal names no table. embedTableView() connects it to each table view, so all of
        // them receive every double click on a table.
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
    emit zoom(event->delta());
    // Neither the base class nor the view's scrolling gets the event: the wheel zooms even over an
    // embedded table. The zoom itself is left to the receivers of the signal.
    event->accept();
}

void NMModelScene::keyPressEvent(QKeyEvent* keyEvent)
{
    if (mMode == NMS_IDLE && bothShiftAndCtrl(keyEvent->modifiers()))
    {
        QGuiApplication::setOverrideCursor(Qt::OpenHandCursor);
        mbIdleOpenHand = true;
    }
    QGraphicsScene::keyPressEvent(keyEvent);
}

void NMModelScene::keyReleaseEvent(QKeyEvent* keyEvent)
{
    const Qt::KeyboardModifiers mods = keyEvent->modifiers();
    // The hand changes back only when both keys are up. Releasing Shift while Ctrl is still held
    // leaves the open hand, and mbIdleOpenHand limits this to a hand that keyPressEvent() has set.
    if (mMode == NMS_IDLE && mbIdleOpenHand && !mods.testFlag(Qt::ShiftModifier)
        && !mods.testFlag(Qt::ControlModifier))
    {
        QGuiApplication::setOverrideCursor(Qt::PointingHandCursor);
        mbIdleOpenHand = false;
    }
    QGraphicsScene::keyReleaseEvent(keyEvent);
}

// ------------------------------------------------------------------ drag and drop

void NMModelScene::dragEnterEvent(QGraphicsSceneDragDropEvent* event)
{
    mMousePos = event->scenePos();
    const QMimeData* mime = event->mimeData();
    if (!carriesTextOrUrls(mime))
    {
        return;
    }
    QString fileName;
    for (const QUrl& url : mime->urls())
    {
        // Any local file is let in, whatever its type, and dropEvent() sorts out what can be done
        // with it. Plain text needs one of the known prefixes followed by a colon. Since the base
        // class is not called, embedded widgets and other items do not see the drag.
        if (url.isLocalFile())
        {
            fileName = url.toLocalFile();
        }
    }
    const QString text = mime->text();
    const QString colon = QStringLiteral(":");
    bool known = !fileName.isEmpty();
    for (const QLatin1String& prefix : {NMDragTexts::ProcCompList, NMDragTexts::ModelScene,
                                        NMDragTexts::ModelComponentList, NMDragTexts::UserModelList})
    {
        known = known || text.startsWith(prefix + colon);
    }
    if (known)
    {
        event->acceptProposedAction();
    }
}

void NMModelScene::dragMoveEvent(QGraphicsSceneDragDropEvent* event)
{
    mMousePos = event->scenePos();
    if (carriesTextOrUrls(event->mimeData()))
    {
        event->acceptProposedAction();
    }
}

void NMModelScene::dragLeaveEvent(QGraphicsSceneDragDropEvent* event)
{
    mMousePos = event->scenePos();
    const QMimeData* mime = event->mimeData();
    if (mime->hasFormat(QStringLiteral("text/plain")) && mime->text().startsWith(NMDragTexts::ModelScene)
        && mDragItemList.size() == 1)
    {
        // the main window reads the name of the one item that left the canvas from the drag's
        // own data, which the event only points to
        const_cast<QMimeData*>(mime)->setText(
            QStringLiteral("%1:%2").arg(NMDragTexts::ModelScene, titleOf(mDragItemList.first())));
        event->accept();
    }
    // a drag that comes back drops no items
    mDragItemList.clear();
}

bool NMModelScene::startItemDrag(QGraphicsSceneMouseEvent* event, QGraphicsItem* item, bool isTable)
{
    mDragStartPos = event->scenePos();
    // The whole selection is dragged if there is one, otherwise only the item under the pointer.
    // The list stays in this scene: the drag's text carries no more than the number of items, and
    // dropEvent() takes the items themselves from mDragItemList.
    mDragItemList = selectedItems();
    if (mDragItemList.isEmpty())
    {
        mDragItemList << item;
    }
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (!mods.testFlag(Qt::ShiftModifier) && mods.testFlag(Qt::ControlModifier) && isTable)
    {
        QMessageBox box(QMessageBox::Information, QStringLiteral("Copy Item"),
                        QStringLiteral("Sorry, ORVANE doesn't support (deep) copying parameter tables!"),
                        QMessageBox::Ok, qobject_cast<QWidget*>(parent()));
        NMGlobalHelper::execDialog(&box);
        return false;
    }

    auto* drag = new QDrag(this);
    auto* mime = new QMimeData();
    mime->setText(QStringLiteral("%1:%2").arg(NMDragTexts::ModelScene).arg(mDragItemList.size()));
    drag->setMimeData(mime);
    if (QGraphicsView* v = view())
    {
        QRectF area;
        for (QGraphicsItem* dragged : qAsConst(mDragItemList))
        {
            // Uniting with the empty starting rectangle gives the first item's rectangle
            // unchanged, so the origin of the scene is not drawn into the picture.
            area = area.united(dragged->mapRectToScene(dragged->boundingRect()));
        }
        const QRect shown = v->mapFromScene(area).boundingRect();
        // specified: the drag picture is sized by the main window's device pixel ratio
        ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
        // 32 pixels at a ratio of 1, 64 at a ratio of 2. Without a main window the ratio is taken
        // as 1.
        const int side = static_cast<int>((win != nullptr ? win->devicePixelRatioF() : 1.0) * 32);
        drag->setPixmap(v->viewport()->grab(shown).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    // Shift proposes a move and Ctrl a copy. dropEvent() reads the action that results and chooses
    // its signal by it.
    NMGlobalHelper::execDrag(drag, Qt::CopyAction | Qt::MoveAction,
                             mods.testFlag(Qt::ShiftModifier) ? Qt::MoveAction : Qt::CopyAction);
    invalidate();
    return true;
}

bool NMModelScene::refuseDropWhileRunning() const
{
    // Without a controller no model can be running, so the drop goes ahead.
    if (mController == nullptr || !mController->isModelRunning())
    {
        return false;
    }
    QMessageBox box(QMessageBox::Information, QStringLiteral("Invalid user request!"),
                    QStringLiteral("You cannot create new model components\nwhile a model is being executed! "
                                   "Please try again later!"),
                    QMessageBox::Ok);
    NMGlobalHelper::execDialog(&box);
    logError(QStringLiteral("%1: You cannot create new model components while there is a model running. "
                            "Please try again later!")
                 .arg(QLatin1String(metaObject()->className())));
    return true;
}

void NMModelScene::dropEvent(QGraphicsSceneDragDropEvent* event)
{
    mMousePos = event->scenePos();
    const QMimeData* mime = event->mimeData();
    if (!carriesTextOrUrls(mime))
    {
        return;
    }
    // Splitting an empty text still gives one empty part, so first() always exists. The payload is
    // the part between the first and the second colon.
    const QStringList parts = mime->text().split(QLatin1Char(':'));
    const QString prefix = parts.first();
    const QString payload = parts.size() > 1 ? parts.at(1) : QString();
    if (refuseDropWhileRunning())
    {
        return;
    }
    // This also sets the drop action to the proposed one, which the copy and move branches below
    // read, so it has to come before them. A drop refused because of a running model is not
    // accepted at all.
    event->acceptProposedAction();

    if (prefix == NMDragTexts::ModelScene)
    {
        if (event->dropAction() == Qt::CopyAction)
        {
            // Receivers get the start and the end of the drag: from (10, 10) to (60, 40) the items
            // are to end up 50 to the right and 30 down. The list is cleared right after, so a
            // receiver has to use it during the signal or keep a copy.
            emit signalItemCopy(mDragItemList, mDragStartPos, mMousePos);
        }
        else if (event->dropAction() == Qt::MoveAction)
        {
            emit signalItemMove(mDragItemList, mDragStartPos, mMousePos);
        }
        mDragItemList.clear();
        if (QGuiApplication::overrideCursor() != nullptr
            && QGuiApplication::overrideCursor()->shape() == Qt::ClosedHandCursor)
        {
            QGuiApplication::restoreOverrideCursor();
        }
    }
    else if (prefix == NMDragTexts::ProcCompList)
    {
        dropComponentKind(payload);
    }
    else if (prefix == NMDragTexts::UserModelList)
    {
        dropUserModel(payload);
    }
    else if (mime->hasUrls())
    {
        dropFiles(mime->urls(), event->modifiers());
    }
}

void NMModelScene::dropComponentKind(const QString& kind)
{
    QGraphicsItem* atPos = itemAtPoint(mMousePos);
    auto* group = isAggregateItem(atPos) ? static_cast<NMAggregateComponentItem*>(atPos) : nullptr;
    if (kind == QLatin1String("TextLabel"))
    {
        auto* label = new QGraphicsTextItem(group);
        // Editing and link opening on a label work through eventFilter(), which sees a label's
        // events only when it is installed like this.
        label->installEventFilter(this);
        label->setHtml(QStringLiteral("<b>Text Label</b>"));
        label->setTextInteractionFlags(Qt::NoTextInteraction);
        if (group != nullptr)
        {
            group->addToGroup(label);
            // Positions are relative to the parent item, hence the mapping into the group; a label
            // outside any group uses the scene position as it is.
            label->setPos(group->mapFromScene(mMousePos));
        }
        else
        {
            addItem(label);
            label->setPos(mMousePos);
        }
        updateComponentItemFlags(label);
        return;
    }
    if (kind == QLatin1String("ParameterTable"))
    {
        NMModelComponent* host = nullptr;
        if (group != nullptr && mController != nullptr)
        {
            host = mController->getComponent(group->getTitle());
        }
        else if (isProcessItem(atPos) && mController != nullptr)
        {
            // Dropped on a process, the table joins the component that hosts the process and not
            // the process itself. If no host is found, addParameterTable() falls back to the root.
            NMModelComponent* comp = mController->getComponent(titleOf(atPos));
            host = comp != nullptr ? comp->getHostComponent() : nullptr;
        }
        // specified: the main window asks for the new table's database and creates the table
        ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
        if (win != nullptr)
        {
            addParameterTable(win->openCreateTable(ORVANEMainWin::NM_TABVIEW_SCENE, false), group, host);
        }
        return;
    }
    // Every other kind becomes a process item titled with the kind's name. The component behind it
    // is not made here: that is up to the receiver of processItemCreated.
    auto* item = new NMProcessComponentItem(nullptr, this);
    item->setTitle(kind);
    item->setDescription(kind);
    item->setPos(mMousePos);
    if (kind == QLatin1String("DataBuffer") || kind == QLatin1String("DataBufferReference"))
    {
        item->setIsDataBufferItem(true);
    }
    updateComponentItemFlags(item);
    emit processItemCreated(item, kind, mMousePos);
}

// Tries three uses in turn: a model file, a table file, and finally a file name property of the
// process under the pointer. The first two look at the first file only; the last one can take them
// all.
void NMModelScene::dropFiles(const QList<QUrl>& urls, Qt::KeyboardModifiers mods)
{
    QGraphicsItem* atPos = itemAtPoint(mMousePos);
    const QString fileName = urls.first().isLocalFile() ? urls.first().toLocalFile() : QString();
    for (const char* ending : {"ovg", "ovm", "yaml", "yml"})
    {
        if (fileName.endsWith(QLatin1String(ending)))
        {
            // A name with a model ending ends the search even if no such file exists, so it never
            // lands in a process property.
            if (QFileInfo(fileName).isFile())
            {
                emit signalModelFileDropped(fileName, mMousePos);
            }
            return;
        }
    }
    if (dropTableFile(fileName, atPos))
    {
        return;
    }
    if (!isProcessItem(atPos) || mController == nullptr)
    {
        return;
    }
    auto* host = qobject_cast<NMIterableComponent*>(mController->getComponent(titleOf(atPos)));
    NMProcess* proc = host != nullptr ? host->getProcess() : nullptr;
    if (proc == nullptr)
    {
        return;
    }
    QStringList candidates;
    for (const QString& name : mController->getPropertyList(proc))
    {
        // Any property with "FileName" in its name, in whatever case, is a possible target. The
        // user is asked only when there is more than one, and cancelling leaves the process
        // unchanged.
        if (name.contains(QLatin1String("FileName"), Qt::CaseInsensitive))
        {
            candidates << name;
        }
    }
    if (candidates.isEmpty())
    {
        return;
    }
    QStringList files;
    for (const QUrl& url : urls)
    {
        files << url.toLocalFile();
    }
    QString target = candidates.first();
    if (candidates.size() > 1)
    {
        QInputDialog dialog;
        dialog.setWindowTitle(QStringLiteral("Set Filenames"));
        dialog.setLabelText(QStringLiteral("Select target property:"));
        dialog.setComboBoxItems(candidates);
        dialog.setComboBoxEditable(false);
        dialog.setTextValue(candidates.first());
        if (NMGlobalHelper::execDialog(&dialog) != QDialog::Accepted)
        {
            return;
        }
        target = dialog.textValue();
    }

    // The property's current type decides how the files are stored. A string takes the first file
    // only. A string list is replaced, or extended when Ctrl is held. A list of string lists
    // always gains one entry holding all dropped files: two entries and a drop of three files give
    // three entries, the last with three names.
    const QVariant current = proc->property(target.toLatin1().constData());
    QVariant value;
    if (current.type() == QVariant::String)
    {
        if (files.isEmpty())
        {
            return;
        }
        value = files.first();
    }
    else if (current.type() == QVariant::StringList)
    {
        value = mods.testFlag(Qt::ControlModifier) ? current.toStringList() + files : files;
    }
    else if (QString::fromLatin1(current.typeName()).compare(QLatin1String("QList<QStringList>"), Qt::CaseInsensitive)
             == 0)
    {
        value = QVariant::fromValue(current.value<QList<QStringList>>() << files);
    }
    else
    {
        return;
    }
    proc->setProperty(target.toLatin1().constData(), value);
}

void NMModelScene::dropUserModel(const QString& name)
{
    // specified: the main window knows the folders of the user models
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    const QString folder = win != nullptr ? win->getUserModelPath(name) : QString();
    if (folder.isEmpty())
    {
        // a model the main window does not list has no file to load
        logError(QStringLiteral("%1: Unknown user model '%2'!").arg(QLatin1String(metaObject()->className()), name));
        return;
    }
    // From here on a user model takes the same way as a model file dropped from outside.
    emit signalModelFileDropped(QStringLiteral("%1/%2.ovm").arg(folder, name), mMousePos);
}

// The result tells whether the file was dealt with, not whether a table was added. It is true even
// when the user declines or there is no main window, so that dropFiles() does not go on to offer
// the same file to a process property.
bool NMModelScene::dropTableFile(const QString& fileName, QGraphicsItem* atPos)
{
    const QStringList& dbSuffixes = nmDatabaseSuffixes();
    static const QStringList tableSuffixes = dbSuffixes + nmOtherTableSuffixes();
    const QString suffix = QFileInfo(fileName).suffix();
    if (!tableSuffixes.contains(suffix, Qt::CaseInsensitive))
    {
        return false;
    }
    auto* group = isAggregateItem(atPos) ? static_cast<NMAggregateComponentItem*>(atPos) : nullptr;
    NMModelComponent* host =
        group != nullptr && mController != nullptr ? mController->getComponent(group->getTitle()) : nullptr;
    // specified: the main window asks, picks the table of a database and imports it
    ORVANEMainWin* win = NMGlobalHelper::getMainWindow();
    if (win == nullptr
        || NMGlobalHelper::question(win, QStringLiteral("Add table to model?"),
                                    QStringLiteral("Do you really want to add this table to the model?"),
                                    QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
               != QMessageBox::Yes)
    {
        return true;
    }
    QString tableName;
    if (dbSuffixes.contains(suffix, Qt::CaseInsensitive))
    {
        // A database can hold several tables, so one has to be chosen; an empty name means none
        // was. For other table files the name passed on stays empty.
        tableName = win->selectSqliteTable(fileName);
        if (tableName.isEmpty())
        {
            return true;
        }
    }
    addParameterTable(win->importTable(fileName, ORVANEMainWin::NM_TABVIEW_SCENE, true, tableName), group, host);
    return true;
}

// ------------------------------------------------------------------ parameter tables

namespace
{
QGraphicsProxyWidget* embedFramed(NMModelScene* scene, QWidget* widget, const QString& name)
{
    // The window flags give the proxy a frame with a title bar. The frame is the area
    // getWidgetAt() tests, and its title bar is where the right click opens the frame's menu
    // instead of the column menu.
    QGraphicsProxyWidget* proxy = scene->addWidget(widget, Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint);
    // Lookups, clicks and the layout file know a table by this object name, so it has to be the
    // name of the table's component.
    proxy->setObjectName(name);
    scene->updateComponentItemFlags(proxy);
    return proxy;
}
} // namespace

QGraphicsProxyWidget* NMModelScene::embedTableView(NMSqlTableView* tv, const QString& name)
{
    QGraphicsProxyWidget* proxy = embedFramed(this, tv, name);
    // A unique connection means that embedding the same view again does not make it react twice to
    // a double click.
    connect(this, &NMModelScene::itemDblClicked, tv, &NMSqlTableView::processParaTableDblClick,
            Qt::UniqueConnection);
    return proxy;
}

QGraphicsProxyWidget* NMModelScene::embedMissingTable(const QString& name, const QString& note)
{
    // Stands in for a table that could not be opened. It has the same frame and object name as a
    // real one, so it can be found, clicked and saved by name.
    auto* label = new QLabel(note);
    label->setWindowTitle(name);
    label->setWordWrap(true);
    label->setMargin(8);
    return embedFramed(this, label, name);
}

void NMModelScene::addParameterTable(NMSqlTableView* tv, NMAggregateComponentItem* ai, NMModelComponent* host)
{
    if (tv == nullptr || mController == nullptr)
    {
        return;
    }
    const auto* model = qobject_cast<const NMSqlTableModel*>(tv->getModel());
    const QString dbFileName = model != nullptr ? model->getDatabaseName() : QString();
    // Takes the name out of its quotes: "abc" in quotes splits into an empty part, abc and another
    // empty part. Skipping empty parts makes abc the first one, and a name without quotes passes
    // unchanged.
    const QStringList parts = tv->getModel()->tableName().split(QLatin1Char('"'), Qt::SkipEmptyParts);
    const QString name = parts.isEmpty() ? QString() : parts.first();

    // the controller adopts the component into its own thread
    auto* table = new NMParameterTable();
    table->setLogger(mController->getLogger());
    table->setModelController(mController);
    table->setTableName(name);
    try
    {
        table->setFileName(dbFileName);
    }
    catch (const NMMfwException& e)
    {
        logError(QStringLiteral("%1: %2").arg(QLatin1String(metaObject()->className()), QString::fromUtf8(e.what())));
        // The controller has not taken the component over yet, so it still belongs to this method
        // and has to be deleted here. Nothing was registered or embedded by then.
        delete table;
        return;
    }
    table->setUserID(name);
    table->setDescription(name);
    if (host == nullptr)
    {
        host = mController->getComponent(QStringLiteral("root"));
    }
    if (host != nullptr)
    {
        // The table takes over the time level of its host, which is why the fallback to the root
        // comes first.
        table->setTimeLevel(host->getTimeLevel());
    }
    // The controller returns the name under which it registered the component. The view is
    // embedded under that name and not under the table's own, so that lookups by name reach the
    // right component.
    const QString registered = mController->addComponent(table, host);

    QGraphicsProxyWidget* proxy = embedTableView(tv, registered);
    if (ai != nullptr)
    {
        ai->addToGroup(proxy);
    }
    // Set after joining the group, because the position then counts in the group's coordinates.
    proxy->setPos(ai != nullptr ? ai->mapFromScene(mMousePos) : mMousePos);
}

// ------------------------------------------------------------------ text labels

bool NMModelScene::eventFilter(QObject* watched, QEvent* event)
{
    // The filter handles labels only; all else goes to the base class. One mDragTextState serves
    // all labels: 0 is at rest, 1 pressed, 2 moved, 3 being edited, 4 pressed with Shift and 5
    // with Ctrl.
    auto* label = qobject_cast<QGraphicsTextItem*>(watched);
    if (label == nullptr)
    {
        return QGraphicsScene::eventFilter(watched, event);
    }

    switch (event->type())
    {
    case QEvent::GraphicsSceneMousePress:
    {
        const Qt::KeyboardModifiers mods = static_cast<QGraphicsSceneMouseEvent*>(event)->modifiers();
        const bool shift = mods.testFlag(Qt::ShiftModifier);
        const bool ctrl = mods.testFlag(Qt::ControlModifier);
        // Exactly one of the two keys has to be down, and the label at rest. Returning true keeps
        // the press from the label, so it neither moves nor enters editing; the following release
        // sets the state back to 0.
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
        // During editing the press goes through untouched, so it can place the text cursor.
        // Otherwise editing is switched off first, so that a drag moves the label instead of
        // marking text.
        if (mDragTextState != 3)
        {
            mDragTextState = 1;
            label->setTextInteractionFlags(Qt::NoTextInteraction);
        }
        return false;
    }
    case QEvent::GraphicsSceneMouseMove:
        // Any move between press and release turns the click into a drag, and the release then
        // does not open the editor.
        mDragTextState = 2;
        return false;
    case QEvent::GraphicsSceneMouseRelease:
        // A click without a move runs through states 0, 1 and 3 and ends in editing with the
        // keyboard focus on the label. From every other state the release goes back to 0.
        if (mDragTextState == 1)
        {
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
    // QUrl stores the scheme in lower case, so "HTTP" passes too. A host name typed without a
    // scheme has an empty one and is refused.
    const bool web = url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https");
    if (!url.isValid() || !web || url.host().isEmpty())
    {
        logError(QStringLiteral("Text label is not a valid URL!"));
        return;
    }
    QWidget* parent = view();
    // No is the default button, so pressing Enter by habit does not open the address.
    if (NMGlobalHelper::question(parent, QStringLiteral("Open Link"),
                                 QStringLiteral("Open this address in the web browser?\n\n%1").arg(url.toDisplayString()),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
        == QMessageBox::Yes)
    {
        QDesktopServices::openUrl(url);
    }
}

QDataStream& operator<<(QDataStream& data, const QGraphicsTextItem& label)
{
    // The order of the fields is the file format and has to stay the same as in the reading
    // operator. Only plain text with one font and one colour is kept, not formatting inside the
    // label's HTML. The position is that in the scene, also for a label inside a group.
    data << label.toPlainText() << label.font() << label.defaultTextColor() << label.scenePos();
    return data;
}

QDataStream& operator>>(QDataStream& data, QGraphicsTextItem& label)
{
    QString text;
    QFont font;
    QColor colour;
    QPointF pos;
    data >> text >> font >> colour >> pos;
    label.setPlainText(text);
    label.setFont(font);
    label.setDefaultTextColor(colour);
    // The value read is a scene position, but setPos() counts from the parent, so the label should
    // be read before it joins a group. A short read shows only in the stream's status, which the
    // caller has to check.
    label.setPos(pos);
    return data;
}
