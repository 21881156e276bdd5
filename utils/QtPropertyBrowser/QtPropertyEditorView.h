#ifndef QTPROPERTYEDITORVIEW_H
#define QTPROPERTYEDITORVIEW_H

#include <QTreeWidget>

class QtTreePropertyBrowserPrivate;

/*! \brief The tree view of a tree browser: opens editors on Space, Return, Enter and clicks in
 *  the value column, and paints rows in the browser's background colours.
 */
class QtPropertyEditorView : public QTreeWidget
{
    Q_OBJECT
public:
    explicit QtPropertyEditorView(QWidget* parent = nullptr);

    void setEditorPrivate(QtTreePropertyBrowserPrivate* editorPrivate) { m_editorPrivate = editorPrivate; }
    QTreeWidgetItem* indexToItem(const QModelIndex& index) const { return itemFromIndex(index); }

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QtTreePropertyBrowserPrivate* m_editorPrivate = nullptr;
};

#endif // QTPROPERTYEDITORVIEW_H
