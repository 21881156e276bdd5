/*
 * Draws the arrow between two model items in the link's own coordinates. For both painting and
 * bounds, an end hidden in a collapsed group is replaced by the icon of the outermost such group.
 * Painting intersects the line between the two anchors with both outlines, builds shaft and head
 * from the crossings, and stores the result in mPath, which hit tests read later through shape().
 * The setters swap an end or the dynamic flag.
 */
#include "NMComponentLinkItem.h"

#include <QPainter>
#include <QtMath>

#include "NMAggregateComponentItem.h"
#include "NMProcessComponentItem.h"

namespace
{
/*! The outermost collapsed group that hides \a item, or null. */
NMAggregateComponentItem* outermostCollapsed(const NMProcessComponentItem* item)
{
    NMAggregateComponentItem* parent = item->getModelParent();
    if (parent == nullptr)
    {
        return nullptr;
    }
    // The search starts with the direct parent if that is collapsed, otherwise with null, and
    // hands this candidate on so that a collapsed group further up can take its place.
    NMAggregateComponentItem* candidate = parent->isCollapsed() ? parent : nullptr;
    parent->getEldestCollapsedAncestor(candidate);
    return candidate;
}

/*! The first point, in edge order, where an edge of \a outline crosses \a line within both;
 *  (0, 0) when none does. */
QPointF crossing(const QPolygonF& outline, const QLineF& line)
{
    // a closed outline's last edge has no length and crosses nothing
    const int n = outline.size();
    for (int i = 0; i < n; ++i)
    {
        // The modulo joins the last point back to the first, so an outline given without a
        // repeated end point is still closed: with four points, the edge for i = 3 runs from point
        // 3 to point 0.
        const QLineF edge(outline.at(i), outline.at((i + 1) % n));
        QPointF point;
        if (edge.intersects(line, &point) == QLineF::BoundedIntersection)
        {
            return point;
        }
    }
    return QPointF(0, 0);
}
} // namespace

// Both items must be non-null, since boundingRect() and paint() dereference them unchecked. The
// link only refers to them and does not delete them.
NMComponentLinkItem::NMComponentLinkItem(NMProcessComponentItem* sourceItem, NMProcessComponentItem* targetItem,
                                         QGraphicsItem* parent)
    : QObject(nullptr), QGraphicsPathItem(parent), mSourceItem(sourceItem), mTargetItem(targetItem)
{
}

void NMComponentLinkItem::setSourceItem(const NMProcessComponentItem* item)
{
    // Null is ignored and the previous end stays, so an end that was valid once is never cleared.
    if (item != nullptr)
    {
        mSourceItem = const_cast<NMProcessComponentItem*>(item);
    }
}

void NMComponentLinkItem::setTargetItem(const NMProcessComponentItem* item)
{
    if (item != nullptr)
    {
        mTargetItem = const_cast<NMProcessComponentItem*>(item);
    }
}

void NMComponentLinkItem::setIsDynamic(bool dynamic)
{
    if (dynamic != mIsDynamic)
    {
        mIsDynamic = dynamic;
        // The flag affects only line style and fill, not geometry, so a repaint is enough.
        update();
    }
}

QRectF NMComponentLinkItem::boundingRect() const
{
    QRectF bounds;
    for (const NMProcessComponentItem* end : {mSourceItem, mTargetItem})
    {
        if (const NMAggregateComponentItem* collapsed = outermostCollapsed(end))
        {
            bounds |= mapRectFromItem(collapsed, collapsed->iconRect());
        }
        else
        {
            bounds |= mapRectFromItem(end, end->boundingRect());
        }
    }
    return bounds;
}

void NMComponentLinkItem::visibleEnd(NMProcessComponentItem* item, QPolygonF& outline, QPointF& anchor,
                                     NMAggregateComponentItem*& collapsed) const
{
    // The group is handed back as well, so that paint() can tell whether both ends are hidden in
    // the same one.
    collapsed = outermostCollapsed(item);
    if (collapsed != nullptr)
    {
        outline = mapFromItem(collapsed, QPolygonF(collapsed->iconRect()));
        anchor = mapFromItem(collapsed, QPointF(0, 0));
    }
    else
    {
        outline = mapFromItem(item, item->getShapeAsPolygon());
        anchor = mapFromItem(item, QPointF(0, 0));
    }
}

void NMComponentLinkItem::paint(QPainter* painter, const QStyleOptionGraphicsItem* /*option*/, QWidget* /*widget*/)
{
    // Touching or overlapping items leave no gap for an arrow; mPath then keeps its last painted
    // shape.
    if (mSourceItem->collidesWithItem(mTargetItem, Qt::IntersectsItemShape))
    {
        return;
    }

    QPolygonF targetOutline;
    QPolygonF sourceOutline;
    QPointF target;
    QPointF source;
    NMAggregateComponentItem* targetGroup = nullptr;
    NMAggregateComponentItem* sourceGroup = nullptr;
    visibleEnd(mTargetItem, targetOutline, target, targetGroup);
    visibleEnd(mSourceItem, sourceOutline, source, sourceGroup);
    // Both ends lie inside one collapsed icon, so there is nothing to connect on the canvas.
    if (targetGroup != nullptr && targetGroup == sourceGroup)
    {
        return;
    }

    const QLineF centreLine(source, target);
    const QPointF tip = crossing(targetOutline, centreLine);
    const QPointF start = crossing(sourceOutline, centreLine);

    // the head's base lies mHeadSize back from the tip, perpendicular to the centre line
    const qreal back = QLineF(tip, source).length();
    // With source (0, 0) and tip (100, 0), back is 100 and base is (90, 0); the corners become
    // (90, -5) and (90, 5). If tip and source coincide, the division is avoided, len is 0 and the
    // head stays empty.
    const QPointF base = back > 0 ? tip + (source - tip) * (mHeadSize / back) : source;
    const QPointF d = tip - base;
    const qreal len = qSqrt(d.x() * d.x() + d.y() * d.y());
    QPolygonF head;
    if (len > 0)
    {
        const QPointF corner1 = base + (mHeadSize / 2.0) * QPointF(d.y(), -d.x()) / len;
        const QPointF corner2 = base - (corner1 - base);
        head << tip << corner1 << corner2 << tip;
    }

    QPainterPath shaft(start);
    // The shaft ends at the head's base rather than the tip, so it does not show through the white
    // head of a dynamic link.
    shaft.lineTo(base);

    const QColor grey(80, 80, 80);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(QBrush(grey), 1.8, mIsDynamic ? Qt::DashLine : Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->drawPath(shaft);

    // The pen is set again so that the head's border stays solid even when the shaft is dashed.
    painter->setPen(QPen(QBrush(grey), 1.8, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin));
    painter->setBrush(mIsDynamic ? QColor(255, 255, 255) : grey);
    painter->drawPolygon(head, Qt::OddEvenFill);

    mPath = shaft;
    mPath.addPolygon(head);
}

QDataStream& operator<<(QDataStream& data, const NMComponentLinkItem& link)
{
    // a reader appends a link whose places in the items' lists are unknown
    data << qint32(-1) << link.sourceItem()->getTitle() << qint32(-1) << link.targetItem()->getTitle()
         << link.getIsDynamic();
    return data;
}
