#ifndef NMCOMPONENTLINKITEM_H
#define NMCOMPONENTLINKITEM_H

#include <QDataStream>
#include <QGraphicsPathItem>
#include <QObject>
#include <QPainterPath>

class NMAggregateComponentItem;
class NMProcessComponentItem;

/*! \brief The arrow of one input on the canvas, from the outline of the upstream item to the
 *  outline of the downstream one (or the icon of the outermost collapsed group that hides an
 *  end); dashed with an open head when the input is dynamic. It keeps the outline it painted
 *  last as its shape for hit tests.
 */
class NMComponentLinkItem : public QObject, public QGraphicsPathItem
{
    Q_OBJECT
    Q_INTERFACES(QGraphicsItem)

public:
    enum
    {
        Type = QGraphicsItem::UserType + 30
    };

    NMComponentLinkItem(NMProcessComponentItem* sourceItem, NMProcessComponentItem* targetItem,
                        QGraphicsItem* parent = nullptr);

    int type() const override { return Type; }
    QPainterPath shape() const override { return mPath; }
    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;

    NMProcessComponentItem* sourceItem() const { return mSourceItem; }
    NMProcessComponentItem* targetItem() const { return mTargetItem; }
    void setSourceItem(const NMProcessComponentItem* item);
    void setTargetItem(const NMProcessComponentItem* item);
    void setIsDynamic(bool dynamic);
    bool getIsDynamic() const { return mIsDynamic; }

private:
    /*! The visible end of \a item: the outline and anchor in this link's coordinates. */
    void visibleEnd(NMProcessComponentItem* item, QPolygonF& outline, QPointF& anchor,
                    NMAggregateComponentItem*& collapsed) const;

    NMProcessComponentItem* mSourceItem;
    NMProcessComponentItem* mTargetItem;
    double mHeadSize = 10;
    QPainterPath mPath;
    bool mIsDynamic = false;

    Q_DISABLE_COPY(NMComponentLinkItem)
};

/*! The link's layout record: no output index, the source's title, no input index, the target's
 *  title and the dynamic flag. */
QDataStream& operator<<(QDataStream& data, const NMComponentLinkItem& link);

#endif
