#ifndef NMCOMPONENTLISTITEMDELEGATE_H
#define NMCOMPONENTLISTITEMDELEGATE_H

#include <QPoint>
#include <QStyledItemDelegate>

/*! \brief The item delegate of the map's layer tree: it paints the colour-ramp row with its
 *  bounds and the two-column legend setting rows, and edits the value and description field,
 *  the colour ramp, the bounds and the bands of an RGB legend in place.
 *
 *  It reads the layer of every index from the model's layer role.
 */
class NMComponentListItemDelegate : public QStyledItemDelegate
{
    Q_OBJECT
public:
    explicit NMComponentListItemDelegate(QObject* parent = nullptr);

    /*! Where the last double click hit the view's viewport: it picks the bound a ramp row edits. */
    void setLastMousePos(const QPoint& pos) { mLastMousePos = pos; }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

private:
    QPoint mLastMousePos;
};

#endif
