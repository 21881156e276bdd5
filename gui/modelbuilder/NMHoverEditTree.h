#ifndef NMHOVEREDITTREE_H
#define NMHOVEREDITTREE_H

#include <QList>
#include <QTreeWidget>
#include <QVariant>

class QAction;
class QMenu;

/*! \brief The nested value of one parameter as a tree: one top-level item per iteration step,
 *  below it lists and parameter texts.
 *
 *  The tree holds its own copy of the value; the context menu and drag and drop change that
 *  copy, after which the items are rebuilt from it. The parameter edit window reads the copy
 *  back (getTreeModel) when the user applies.
 */
class NMHoverEditTree : public QTreeWidget
{
    Q_OBJECT
public:
    explicit NMHoverEditTree(QWidget* parent = nullptr);

    void setTreeModel(const QVariant& model);
    QVariant getTreeModel() const { return mModel; }
    QList<int> getCurrentIndices() const { return mCurIndices; }
    void clearCurrentIndices() { mCurIndices.clear(); }

    static int itemLevel(const QTreeWidgetItem* item);
    QList<int> itemIndices(QTreeWidgetItem* item) const;
    QTreeWidgetItem* itemFromIndices(const QList<int>& indices) const;
    static QString extractString(QTreeWidgetItem* item, int pos);

    /*! Mode 1 inserts \a ins (or an empty element of the addressed list's kind) before the
     *  last position of \a indices, mode 0 removes the element there. */
    void changeStructure(const QList<int>& indices, int mode, QVariant ins);
    void updateTree();
    void showoffItem(QTreeWidgetItem* item);
    void callContextMenu(const QPoint& globalPos);

signals:
    void maxTreeLevel(int level);

protected slots:
    void updateCurIndices(QTreeWidgetItem* item, int col);
    void deleteItem();
    void insertParameter();
    void insertList();
    void addList();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    /*! The object that started the drag of \a event (the tree's own drags come from an object
     *  named "treeWidget"). */
    virtual const QObject* dragSource(const QDropEvent* event) const;

private:
    /*! The element of mModel at \a indices, typed by its depth; invalid when there is none. */
    QVariant elementAt(const QList<int>& indices) const;
    /*! Inserts an empty element at \a indices, makes that the current path and rebuilds. */
    void insertAndShow(const QList<int>& indices);
    bool isInternalDrag(const QDropEvent* event) const;
    static bool isExternalText(const QMimeData* data);

    QVariant mModel;
    int mMaxLevel = 0;
    QList<int> mCurIndices;
    QTreeWidgetItem* mLastPressedItem = nullptr;

    QMenu* mContextMenu;
    QAction* mDelAction;
    QAction* mInsParamAction;
    QAction* mInsListAction;
    QAction* mAddListAction;

    friend class NMHoverEditTreeTest;

    Q_DISABLE_COPY(NMHoverEditTree)
};

#endif
