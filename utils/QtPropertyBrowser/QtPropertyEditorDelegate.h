#ifndef QTPROPERTYEDITORDELEGATE_H
#define QTPROPERTYEDITORDELEGATE_H

#include <QItemDelegate>
#include <QMap>

class QTreeWidgetItem;
class QtProperty;
class QtTreePropertyBrowserPrivate;

/*! \brief The item delegate of a tree browser: creates the value editors through the browser,
 *  places them over the value cell and paints the cells around them.
 *
 *  Editors read and write their manager directly, so no data passes through the model. At most
 *  one editor is tracked as the edited one.
 */
class QtPropertyEditorDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit QtPropertyEditorDelegate(QObject* parent = nullptr) : QItemDelegate(parent) {}

    void setEditorPrivate(QtTreePropertyBrowserPrivate* editorPrivate) { m_editorPrivate = editorPrivate; }
    QTreeWidgetItem* editedItem() const { return m_editedItem; }
    //! Schedules the open editor of \a property, if any, for deletion.
    void closeEditor(QtProperty* property);

    bool eventFilter(QObject* object, QEvent* event) override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override;
    void setEditorData(QWidget*, const QModelIndex&) const override {}
    void setModelData(QWidget*, QAbstractItemModel*, const QModelIndex&) const override {}
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                              const QModelIndex& index) const override;

protected:
    void drawDisplay(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                     const QString& text) const override;
    void drawDecoration(QPainter* painter, const QStyleOptionViewItem& option, const QRect& rect,
                        const QPixmap& pixmap) const override;

private slots:
    void slotEditorDestroyed(QObject* object);

private:
    // the item delegate's editor operations are const, yet they record the editor they make
    mutable QMap<QWidget*, QtProperty*> m_editorToProperty;
    mutable QMap<QtProperty*, QWidget*> m_propertyToEditor;
    QtTreePropertyBrowserPrivate* m_editorPrivate = nullptr;
    mutable QTreeWidgetItem* m_editedItem = nullptr;
    mutable QWidget* m_editedWidget = nullptr;
    mutable bool m_disablePainting = false;
};

#endif // QTPROPERTYEDITORDELEGATE_H
