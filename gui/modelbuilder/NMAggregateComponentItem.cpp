/*
 * Draws a group of model items as a shaded box with a header and folds it into an icon and back.
 * While unfolded, the members are child items of the group; folding takes them off the scene into
 * mHiddenItems and points the process and group items among them back here, so walks through
 * getModelChildren and getModelParent work in both states. The progress and update slots store a
 * value and request a repaint; paint then derives the header layout anew from boundingRect.
 * Whatever alters that rectangle has to call prepareGeometryChange first. The stream operator
 * writes a layout record that names the members.
 */
#include "NMAggregateComponentItem.h"

#include <QFontMetricsF>
#include <QGraphicsProxyWidget>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QRandomGenerator>

#include "NMModelScene.h"
#include "NMProcessComponentItem.h"

NMAggregateComponentItem::NMAggregateComponentItem(QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsItemGroup(nullptr), mCollapsedPix(QStringLiteral(":model-icon.png")),
      mTitle(objectName()), mFont(QStringLiteral("Arial"), 11)
{
    QRandomGenerator* random = QRandomGenerator::global();
    mColor = QColor(random->bounded(256), random->bounded(256), random->bounded(256), 255);
    setParentItem(parent);
}

NMAggregateComponentItem::~NMAggregateComponentItem()
{
    // a hidden table leaves the list as it goes
    qDeleteAll(takeHiddenItems());
}

QList<QGraphicsItem*> NMAggregateComponentItem::takeHiddenItems()
{
    QList<QGraphicsItem*> hidden;
    // The member list is emptied before the caller deletes anything. The destroyed handler of a
    // hidden table removes its entry from mHiddenItems, so deleting straight from that list would
    // change it during the walk.
    hidden.swap(mHiddenItems);
    return hidden;
}

void NMAggregateComponentItem::setColor(const QColor& color)
{
    mColor = color;
    update();
}

void NMAggregateComponentItem::setFont(const QFont& font)
{
    prepareGeometryChange();
    mFont = font;
    update();
}

void NMAggregateComponentItem::setFontPtSize(int pts)
{
    QFont font = mFont;
    font.setPointSize(pts);
    setFont(font);
}

QRectF NMAggregateComponentItem::boundingRect() const
{
    QRectF base = mIsCollapsed ? mIconRect : childrenBoundingRect();
    const QFontMetricsF fm(mFont);
    const qreal fh = fm.height();
    const qreal minWidth = fh + smallGap + fm.horizontalAdvance(QString::number(mTimeLevel)) + bigGap + fh + smallGap
                           + fm.horizontalAdvance(QString::number(mNumIterations)) + bigGap
                           + fm.horizontalAdvance(mDescription);
    // Widening is shared between both sides so that the centre stays: a base from 0 to 100 with a
    // minimum width of 160 becomes -30 to 130. setLeft alters the width too, but the difference is
    // worked out from the old one, and setWidth then fixes the right edge.
    if (base.width() < minWidth)
    {
        base.setLeft(base.left() - (minWidth - base.width()) / 2);
        base.setWidth(minWidth);
    }
    // With the default margins the icon's rectangle from -32 to 32 becomes -82 to 75 in height.
    // The top margin exceeds the bottom one by 7, so the box's centre lies 3.5 above the centre of
    // its content, folded or not.
    return base.adjusted(-dx1, -dy1, dx2, dy2);
}

NMAggregateComponentItem* NMAggregateComponentItem::getModelParent() const
{
    // A folded group sets this pointer on its process and group items, which have no parent item
    // while off the scene. Unfolding resets it to null, and the parent item decides again.
    if (mModelParent != nullptr)
    {
        return mModelParent;
    }
    QGraphicsItem* parent = parentItem();
    return parent != nullptr && parent->type() == Type ? static_cast<NMAggregateComponentItem*>(parent) : nullptr;
}

QList<QGraphicsItem*> NMAggregateComponentItem::getModelChildren() const
{
    return mHiddenItems.isEmpty() ? childItems() : mHiddenItems;
}

void NMAggregateComponentItem::getAllModelOffSprings(QList<QGraphicsItem*>& offspring) const
{
    for (QGraphicsItem* child : getModelChildren())
    {
        offspring << child;
        if (child->type() == Type)
        {
            static_cast<NMAggregateComponentItem*>(child)->getAllModelOffSprings(offspring);
        }
    }
}

void NMAggregateComponentItem::getAncestors(QList<NMAggregateComponentItem*>& ancestors) const
{
    for (NMAggregateComponentItem* p = getModelParent(); p != nullptr; p = p->getModelParent())
    {
        ancestors << p;
    }
}

void NMAggregateComponentItem::getEldestCollapsedAncestor(NMAggregateComponentItem*& eldest) const
{
    // The walk goes on to the top and a collapsed group overwrites the previous find, so the
    // outermost wins: with a folded parent, an open grandparent and a folded group above that,
    // eldest ends as the last.
    for (NMAggregateComponentItem* p = getModelParent(); p != nullptr; p = p->getModelParent())
    {
        if (p->isCollapsed())
        {
            eldest = p;
        }
    }
}

bool NMAggregateComponentItem::containsComponent(const QString& name) const
{
    for (QGraphicsItem* child : getModelChildren())
    {
        if (child->type() == NMProcessComponentItem::Type
            && static_cast<NMProcessComponentItem*>(child)->getTitle() == name)
        {
            return true;
        }
        if (child->type() == Type)
        {
            auto* group = static_cast<NMAggregateComponentItem*>(child);
            if (group->getTitle() == name || group->containsComponent(name))
            {
                return true;
            }
        }
    }
    return false;
}

void NMAggregateComponentItem::updateDescription(const QString& descr)
{
    if (descr == mDescription)
    {
        return;
    }
    // the header's minimum width follows its texts
    prepareGeometryChange();
    mDescription = descr;
    update();
}

void NMAggregateComponentItem::updateTimeLevel(short level)
{
    if (level == mTimeLevel)
    {
        return;
    }
    prepareGeometryChange();
    mTimeLevel = level;
    update();
}

void NMAggregateComponentItem::updateNumIterations(unsigned int iter)
{
    if (iter == mNumIterations)
    {
        return;
    }
    prepareGeometryChange();
    mNumIterations = iter;
    // A group past its last iteration is painted without the fill: at progress 5, lowering the
    // number to 3 makes it inactive and raising it to 5 makes it active again. slotProgress
    // applies the same test, so the two may be called in either order.
    mIsActive = mProgress <= static_cast<float>(iter);
    update();
}

void NMAggregateComponentItem::slotProgress(float progress)
{
    mProgress = progress;
    mIsActive = progress <= static_cast<float>(mNumIterations);
    update();
}

void NMAggregateComponentItem::slotExecutionStarted()
{
    mIsExecuting = true;
    update();
}

void NMAggregateComponentItem::slotExecutionStopped()
{
    mIsExecuting = false;
    update();
}

// Folding hands the members from the group to mHiddenItems and unfolding hands them back; in
// between this item owns them, and its destructor deletes them. Folding expects an open group, as
// it refills the list from the child items.
void NMAggregateComponentItem::collapse(bool bCollapse)
{
    QGraphicsScene* scene = this->scene();
    prepareGeometryChange();
    if (bCollapse)
    {
        // The icon is drawn around the group's origin, so the origin moves to the middle of the
        // members. Being children, they shift along with it; unfolding ends in relocate, which
        // moves them by one common vector, so just their mutual distances matter here.
        setPos(mapToParent(childrenBoundingRect().center()));
        mHiddenItems.clear();
        mIconRect = QRectF(-32 * dpr, -32 * dpr, 64 * dpr, 64 * dpr);
        for (QGraphicsItem* child : childItems())
        {
            mHiddenItems << child;
            // off the scene an item's position is its scene position, which unfolding restores
            const QPointF scenePos = child->scenePos();
            removeFromGroup(child);
            if (scene != nullptr)
            {
                scene->removeItem(child);
            }
            // removeFromGroup hands the child to the group's own parent if there is one, so that
            // link must be cut as well. The local position then counts as a scene position, hence
            // the setPos with the point noted before.
            child->setParentItem(nullptr);
            child->setPos(scenePos);
            if (child->type() == NMProcessComponentItem::Type)
            {
                // Without this the member would have no way up to its group while it has no parent
                // item, and getEldestCollapsedAncestor would miss the group.
                static_cast<NMProcessComponentItem*>(child)->setModelParent(this);
            }
            else if (child->type() == Type)
            {
                static_cast<NMAggregateComponentItem*>(child)->setModelParent(this);
            }
            else if (child->type() == QGraphicsProxyWidget::Type)
            {
                // a table goes with its table view, which its table object may close while hidden
                connect(static_cast<QGraphicsProxyWidget*>(child), &QObject::destroyed, this,
                        [this, child] { mHiddenItems.removeOne(child); });
            }
        }
        mIsCollapsed = true;
    }
    else
    {
        // Taken while the flag still says collapsed, so this is the centre of the icon's box,
        // wherever the group was moved meanwhile.
        const QPointF centre = mapToParent(boundingRect().center());
        auto* modelScene = qobject_cast<NMModelScene*>(scene);
        for (QGraphicsItem* item : qAsConst(mHiddenItems))
        {
            if (modelScene != nullptr)
            {
                modelScene->updateComponentItemFlags(item);
            }
            // addToGroup keeps the item's scene position, which is the one noted on folding. The
            // members return with their old mutual distances, though not yet at the group's
            // present place.
            addToGroup(item);
            if (item->type() == NMProcessComponentItem::Type)
            {
                static_cast<NMProcessComponentItem*>(item)->setModelParent(nullptr);
            }
            else if (item->type() == Type)
            {
                static_cast<NMAggregateComponentItem*>(item)->setModelParent(nullptr);
            }
        }
        // List and flag are reset before relocate, which would otherwise just set the position of
        // a collapsed group. The handlers connected for tables stay connected and find nothing in
        // the empty list.
        mHiddenItems.clear();
        mIsCollapsed = false;
        relocate(centre);
    }
    update();
    if (scene != nullptr)
    {
        scene->update();
    }
}

void NMAggregateComponentItem::relocate(const QPointF& target)
{
    prepareGeometryChange();
    if (mIsCollapsed)
    {
        setPos(target);
        return;
    }
    QGraphicsItem* parent = parentItem();
    const QPointF newCentre = parent != nullptr ? parent->mapToScene(target) : target;
    const QPointF oldCentre = sceneBoundingRect().center();
    const QList<QGraphicsItem*> children = getModelChildren();
    // New scene positions are worked out before the group moves, as setPos takes the children
    // along. The origin ends at the new centre and the local positions make up for it: with the
    // centre going from (50, 40) to (150, 40) in a group without a parent, a child at scene (30,
    // 20) goes to (130, 20), which is (-20, -20) in the group.
    QList<QPointF> scenePositions;
    for (QGraphicsItem* child : children)
    {
        scenePositions << child->scenePos() - oldCentre + newCentre;
    }
    setPos(parent != nullptr ? parent->mapFromScene(newCentre) : newCentre);
    for (int i = 0; i < children.size(); ++i)
    {
        children.at(i)->setPos(mapFromScene(scenePositions.at(i)));
        children.at(i)->update();
    }
}

QString NMAggregateComponentItem::iterationText() const
{
    return mIsExecuting ? QStringLiteral("%1 of %2").arg(mProgress).arg(mNumIterations)
                        : QStringLiteral("%1").arg(mNumIterations);
}

// The header is laid out from left to right, later rectangles starting where earlier ones end:
// clock, time level, iteration symbol, number, description. The order of the statements is
// therefore fixed, and paint has to call this before it draws.
void NMAggregateComponentItem::preparePainting(const QRectF& bounds)
{
    const QFontMetricsF fm(mFont);
    const qreal fh = fm.height();

    mItemBnd = QRectF(bounds.x() + dx1, bounds.y() + dy1, bounds.width() - dx1 - dx2, bounds.height() - dy1 - dy2);
    // The header strip lies in the top margin: with the default fields it starts 12 below the
    // box's edge and ends at 37, while the members begin at 50.
    mDash = QRectF(mItemBnd.x(), bounds.y() + 12 * dpr, mItemBnd.width(), 25 * dpr);

    mClockRect = QRectF(mItemBnd.x() + smallGap, mDash.y() + 2 * bigGap, 0.6 * fh, 0.6 * fh);
    NMProcessComponentItem::clockHands(mClockRect, mPointer1, mPointer2);

    const qreal levelWidth = fm.horizontalAdvance(QString::number(mTimeLevel));
    mTimeLevelRect = QRectF(mClockRect.right() + smallGap, mDash.y() + bigGap, levelWidth, fh);

    mIterSymbolRect = QRectF(mTimeLevelRect.x() + levelWidth + bigGap + headBase / 2, mDash.y() + 2 * bigGap, 0.6 * fh,
                             0.6 * fh);
    const qreal cx = mIterSymbolRect.center().x();
    const qreal top = mIterSymbolRect.top();
    const qreal bottom = mIterSymbolRect.bottom();
    const qreal q = 0.15 * fh;
    const qreal h = headBase;
    mHeadTopTop = QLineF(cx, top, cx - q, top - h + 1);
    mHeadTopBottom = QLineF(cx, top, cx - q + 1, top + h + 0.25);
    mHeadBottomTop = QLineF(cx, bottom, cx + q - 1, bottom - h - 0.25);
    mHeadBottomBottom = QLineF(cx, bottom, cx + q, bottom + h - 1.25);

    mNumIterRect = QRectF(mIterSymbolRect.right() + smallGap, mDash.y() + bigGap,
                          fm.horizontalAdvance(iterationText()), fh);

    const qreal descrWidth = fm.horizontalAdvance(mDescription);
    const qreal left = mNumIterRect.right() + bigGap;
    const qreal space = mItemBnd.right() - smallGap - left;
    mDescrRect = QRectF(left + (space - descrWidth) / 2, mDash.y() + bigGap, descrWidth, fh);
}

void NMAggregateComponentItem::paintShading(QPainter* painter, const QRect& box) const
{
    const int l = box.left();
    const int t = box.top();
    const int r = box.right();
    const int b = box.bottom();
    const int w = r - l - 16;
    const int h = b - t - 16;

    QGradientStops stops;
    const struct
    {
        qreal at;
        int darker;
    } shades[] = {{0, 0}, {0.5, 20}, {0.75, 50}, {0.85, 80}, {1.0, 100}};
    // The stops go from the plain colour inside to the darkest at the rim. Subtraction ends at 0:
    // a red part of 60 becomes 60, 40, 10, 0 and 0.
    for (const auto& shade : shades)
    {
        stops << QGradientStop(shade.at, QColor(qMax(0, mColor.red() - shade.darker), qMax(0, mColor.green() - shade.darker),
                                                qMax(0, mColor.blue() - shade.darker), 200));
    }

    painter->setPen(Qt::NoPen);
    const struct
    {
        QPoint box;
        QPointF centre;
        int startAngle;
    } corners[] = {{QPoint(l, t), QPointF(l + 9, t + 9), 90},
                   {QPoint(r - 16, t), QPointF(r - 8, t + 9), 0},
                   {QPoint(l, b - 16), QPointF(l + 9, b - 9), 180},
                   {QPoint(r - 16, b - 16), QPointF(r - 8, b - 9), 270}};
    for (const auto& corner : corners)
    {
        QRadialGradient gradient(corner.centre, 9, corner.centre);
        gradient.setStops(stops);
        painter->setBrush(gradient);
        // drawPie counts in sixteenths of a degree, anticlockwise from three o'clock, so a start
        // of 90 covers the upper left quarter.
        painter->drawPie(QRect(corner.box, QSize(16, 16)), corner.startAngle * 16, 90 * 16);
    }

    const struct
    {
        QRect band;
        QPointF from;
        QPointF to;
    } edges[] = {{QRect(QPoint(l + 8, t), QPoint(r - 9, t + 7)), QPointF(l + w / 2.0, t + 8), QPointF(l + w / 2.0, t)},
                 {QRect(QPoint(l, t + 8), QPoint(l + 7, b - 9)), QPointF(l + 8, t + h / 2.0), QPointF(l, t + h / 2.0)},
                 {QRect(QPoint(l + 8, b - 8), QPoint(r - 9, b - 1)), QPointF(l + w / 2.0, b - 9), QPointF(l + w / 2.0, b)},
                 {QRect(QPoint(r - 8, t + 8), QPoint(r - 1, b - 9)), QPointF(r - 9, t + h / 2.0), QPointF(r, t + h / 2.0)}};
    for (const auto& edge : edges)
    {
        QLinearGradient gradient(edge.from, edge.to);
        gradient.setStops(stops);
        painter->fillRect(edge.band, gradient);
    }
}

void NMAggregateComponentItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/)
{
    const QRectF bounds = boundingRect();
    preparePainting(bounds);
    painter->setCompositionMode(QPainter::CompositionMode_SourceOver);
    const QRect box(QPoint(qRound(bounds.left()), qRound(bounds.top())),
                    QPoint(qRound(bounds.right()), qRound(bounds.bottom())));

    if (mIsActive)
    {
        painter->setPen(Qt::NoPen);
        painter->setBrush(QColor(mColor.red(), mColor.green(), mColor.blue(), 200));
        painter->drawRoundedRect(bounds.adjusted(0.25, 0.25, -0.25, -0.25), 8, 8);
    }
    paintShading(painter, box);

    painter->setPen(Qt::NoPen);
    painter->setBrush(mIsExecuting ? QColor(255, 240, 240) : QColor(255, 255, 255));
    painter->drawRoundedRect(QRectF(box.left() + 10, box.top() + 12, bounds.width() - 20, mDash.height()), 5, 5);
    painter->setPen(QPen(QBrush(mIsExecuting ? Qt::darkRed : Qt::darkGray), 1));
    painter->setBrush(Qt::NoBrush);
    painter->drawRoundedRect(mDash, 5, 5);

    NMProcessComponentItem::paintTimeLevel(painter, mFont, 0.8, mClockRect, mPointer1, mPointer2, mTimeLevelRect,
                                           mTimeLevel);

    painter->setPen(QPen(QBrush(Qt::black), 0.8));
    painter->drawEllipse(mIterSymbolRect);
    for (const QLineF& line : {mHeadTopTop, mHeadTopBottom, mHeadBottomTop, mHeadBottomBottom})
    {
        painter->drawLine(line);
    }

    painter->setPen(QPen(QBrush(Qt::black), 2));
    // With 0 iterations the symbol stands without a number.
    if (mNumIterations != 0)
    {
        painter->drawText(mNumIterRect, Qt::AlignLeft, iterationText());
    }
    painter->drawText(mDescrRect, Qt::AlignCenter, mDescription);

    if (mIsCollapsed)
    {
        painter->drawPixmap(mIconRect.toRect(), mCollapsedPix);
    }

    if (mIsExecuting || isSelected())
    {
        painter->setPen(QPen(QBrush(Qt::red), mIsExecuting ? 4 : 2));
        QPainterPath outline;
        outline.addRoundedRect(bounds.adjusted(3, 3, -3, -3), 5, 5);
        painter->drawPolygon(outline.toFillPolygon());
    }
}

QDataStream& operator<<(QDataStream& data, const NMAggregateComponentItem& item)
{
    // only the members a reader can place are counted
    QList<QGraphicsItem*> children;
    for (QGraphicsItem* child : item.getModelChildren())
    {
        const int type = child->type();
        if (type == NMProcessComponentItem::Type || type == NMAggregateComponentItem::Type
            || type == QGraphicsProxyWidget::Type || type == QGraphicsTextItem::Type)
        {
            children << child;
        }
    }
    // The count precedes the names so that a reader knows how many entries follow, which is why
    // the children are filtered first. qint32 fixes its width in the stream.
    data << item.getTitle() << item.scenePos() << item.getColor() << item.isCollapsed() << qint32(children.size());
    for (QGraphicsItem* child : qAsConst(children))
    {
        switch (child->type())
        {
        case NMProcessComponentItem::Type:
            data << static_cast<NMProcessComponentItem*>(child)->getTitle();
            break;
        case NMAggregateComponentItem::Type:
            // A nested group is written by title alone; its own members are not part of this
            // record.
            data << static_cast<NMAggregateComponentItem*>(child)->getTitle();
            break;
        case QGraphicsProxyWidget::Type:
            data << static_cast<QGraphicsProxyWidget*>(child)->objectName();
            break;
        default:
            // The fixed tag stands where the other kinds have their name, and tells a reader that
            // a label record follows.
            data << QStringLiteral("TextLabel") << *static_cast<QGraphicsTextItem*>(child);
            break;
        }
    }
    return data;
}
