#ifndef QTTREEPROPERTYBROWSERPRIVATE_H
#define QTTREEPROPERTYBROWSERPRIVATE_H

#include <QColor>
#include <QIcon>
#include <QMap>

#include "QtTreePropertyBrowser.h"

class QModelIndex;
class QStyleOptionViewItem;
class QTreeWidgetItem;
class QtPropertyEditorView;
class QtPropertyEditorDelegate;

/*! \brief The state of a tree browser, shared by the browser, its view and its delegate: the
 *  rows of the browser items, their colours and the settings of the view.
 */
class QtTreePropertyBrowserPrivate
{
public:
    explicit QtTreePropertyBrowserPrivate(QtTreePropertyBrowser* browser) : q_ptr(browser) {}

    void init(QWidget* parent);

    void propertyInserted(QtBrowserItem* index, QtBrowserItem* afterIndex);
    void propertyRemoved(QtBrowserItem* index);
    void propertyChanged(QtBrowserItem* index);
    QWidget* createEditor(QtProperty* property, QWidget* parent) const;

    QtProperty* indexToProperty(const QModelIndex& index) const;
    QTreeWidgetItem* indexToItem(const QModelIndex& index) const;
    QtBrowserItem* indexToBrowserItem(const QModelIndex& index) const;
    bool lastColumn(int column) const;
    bool hasValue(QTreeWidgetItem* item) const;
    QTreeWidgetItem* editedItem() const;
    QColor calculatedBackgroundColor(QtBrowserItem* item) const;
    bool markPropertiesWithoutValue() const { return m_markPropertiesWithoutValue; }
    //! The colour in which the application style draws the grid lines of tables.
    static QColor gridLineColor(const QStyleOptionViewItem& option);

    //! Refreshes the rows whose property has no value, after a setting they depend on changed.
    void updateRowsWithoutValue();
    void updateItem(QTreeWidgetItem* item);
    void enableItem(QTreeWidgetItem* item) const;
    void disableItem(QTreeWidgetItem* item) const;

    QtBrowserItem* currentItem() const;
    void setCurrentItem(QtBrowserItem* browserItem, bool block);

    void slotCollapsed(const QModelIndex& index);
    void slotExpanded(const QModelIndex& index);
    void slotCurrentBrowserItemChanged(QtBrowserItem* item);
    void slotCurrentTreeItemChanged(QTreeWidgetItem* newItem);

    QtTreePropertyBrowser* const q_ptr;
    QMap<QtBrowserItem*, QTreeWidgetItem*> m_indexToItem;
    QMap<QTreeWidgetItem*, QtBrowserItem*> m_itemToIndex;
    QMap<QtBrowserItem*, QColor> m_indexToBackgroundColor;
    QtPropertyEditorView* m_treeWidget = nullptr;
    bool m_headerVisible = true;
    QtTreePropertyBrowser::ResizeMode m_resizeMode = QtTreePropertyBrowser::Stretch;
    QtPropertyEditorDelegate* m_delegate = nullptr;
    bool m_markPropertiesWithoutValue = false;
    bool m_browserChangedBlocked = false;
    QIcon m_expandIcon;
};

#endif // QTTREEPROPERTYBROWSERPRIVATE_H
