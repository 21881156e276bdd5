#include "QtTreePropertyBrowser.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPainter>
#include <QStyle>

#include "QtPropertyEditorDelegate.h"
#include "QtPropertyEditorView.h"
#include "QtTreePropertyBrowserPrivate.h"

namespace
{
//! The branch indicator that rows without value show in place of the view's decoration.
QIcon drawIndicatorIcon(const QPalette& palette, QStyle* style)
{
    QPixmap pix(14, 14);
    pix.fill(Qt::transparent);
    QStyleOption branchOption;
    branchOption.rect = QRect(2, 2, 9, 9);
    branchOption.palette = palette;
    branchOption.state = QStyle::State_Children;

    QPainter painter;
    painter.begin(&pix);
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branchOption, &painter);
    painter.end();
    QIcon icon(pix);
    icon.addPixmap(pix, QIcon::Selected, QIcon::Off);

    branchOption.state |= QStyle::State_Open;
    pix.fill(Qt::transparent);
    painter.begin(&pix);
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &branchOption, &painter);
    painter.end();
    icon.addPixmap(pix, QIcon::Normal, QIcon::On);
    icon.addPixmap(pix, QIcon::Selected, QIcon::On);
    return icon;
}
} // namespace

void QtTreePropertyBrowserPrivate::init(QWidget* parent)
{
    auto* layout = new QHBoxLayout(parent);
    layout->setContentsMargins(0, 0, 0, 0);
    m_treeWidget = new QtPropertyEditorView(parent);
    m_treeWidget->setEditorPrivate(this);
    m_treeWidget->setIconSize(QSize(18, 18));
    layout->addWidget(m_treeWidget);

    m_treeWidget->setColumnCount(2);
    m_treeWidget->setHeaderLabels({QCoreApplication::translate("QtTreePropertyBrowser", "Property"),
                                   QCoreApplication::translate("QtTreePropertyBrowser", "Value")});
    m_treeWidget->setAlternatingRowColors(true);
    // editing starts from the view's own key and mouse handling
    m_treeWidget->setEditTriggers(QAbstractItemView::EditKeyPressed);

    m_delegate = new QtPropertyEditorDelegate(parent);
    m_delegate->setEditorPrivate(this);
    m_treeWidget->setItemDelegate(m_delegate);
    m_treeWidget->header()->setSectionsMovable(false);
    m_treeWidget->header()->setSectionResizeMode(QHeaderView::Stretch);

    m_expandIcon = drawIndicatorIcon(q_ptr->palette(), q_ptr->style());

    QObject::connect(m_treeWidget, &QTreeView::collapsed, q_ptr, &QtTreePropertyBrowser::slotCollapsed);
    QObject::connect(m_treeWidget, &QTreeView::expanded, q_ptr, &QtTreePropertyBrowser::slotExpanded);
    QObject::connect(m_treeWidget, &QTreeWidget::currentItemChanged, q_ptr,
                     &QtTreePropertyBrowser::slotCurrentTreeItemChanged);
}

QColor QtTreePropertyBrowserPrivate::gridLineColor(const QStyleOptionViewItem& option)
{
    return QColor(static_cast<QRgb>(QApplication::style()->styleHint(QStyle::SH_Table_GridLineColor, &option)));
}

QWidget* QtTreePropertyBrowserPrivate::createEditor(QtProperty* property, QWidget* parent) const
{
    return q_ptr->createEditor(property, parent);
}

QtBrowserItem* QtTreePropertyBrowserPrivate::currentItem() const
{
    QTreeWidgetItem* treeItem = m_treeWidget->currentItem();
    return treeItem != nullptr ? m_itemToIndex.value(treeItem) : nullptr;
}

void QtTreePropertyBrowserPrivate::setCurrentItem(QtBrowserItem* browserItem, bool block)
{
    const bool blocked = block ? m_treeWidget->blockSignals(true) : false;
    m_treeWidget->setCurrentItem(browserItem != nullptr ? m_indexToItem.value(browserItem) : nullptr);
    if (block)
    {
        m_treeWidget->blockSignals(blocked);
    }
}

QtProperty* QtTreePropertyBrowserPrivate::indexToProperty(const QModelIndex& index) const
{
    QtBrowserItem* browserItem = indexToBrowserItem(index);
    return browserItem != nullptr ? browserItem->property() : nullptr;
}

QTreeWidgetItem* QtTreePropertyBrowserPrivate::indexToItem(const QModelIndex& index) const
{
    return m_treeWidget->indexToItem(index);
}

QtBrowserItem* QtTreePropertyBrowserPrivate::indexToBrowserItem(const QModelIndex& index) const
{
    return m_itemToIndex.value(indexToItem(index));
}

bool QtTreePropertyBrowserPrivate::lastColumn(int column) const
{
    return m_treeWidget->header()->visualIndex(column) == m_treeWidget->columnCount() - 1;
}

bool QtTreePropertyBrowserPrivate::hasValue(QTreeWidgetItem* item) const
{
    QtBrowserItem* browserItem = m_itemToIndex.value(item);
    return browserItem == nullptr || browserItem->property()->hasValue();
}

QTreeWidgetItem* QtTreePropertyBrowserPrivate::editedItem() const { return m_delegate->editedItem(); }

QColor QtTreePropertyBrowserPrivate::calculatedBackgroundColor(QtBrowserItem* item) const
{
    for (QtBrowserItem* i = item; i != nullptr; i = i->parent())
    {
        const auto color = m_indexToBackgroundColor.constFind(i);
        if (color != m_indexToBackgroundColor.constEnd())
        {
            return color.value();
        }
    }
    return QColor();
}

void QtTreePropertyBrowserPrivate::propertyInserted(QtBrowserItem* index, QtBrowserItem* afterIndex)
{
    QTreeWidgetItem* afterItem = m_indexToItem.value(afterIndex);
    QTreeWidgetItem* parentItem = m_indexToItem.value(index->parent());

    // an item without preceding row goes first
    QTreeWidgetItem* newItem = parentItem != nullptr ? new QTreeWidgetItem(parentItem, afterItem)
                                                     : new QTreeWidgetItem(m_treeWidget, afterItem);
    m_itemToIndex[newItem] = index;
    m_indexToItem[index] = newItem;

    newItem->setFlags(newItem->flags() | Qt::ItemIsEditable);
    newItem->setExpanded(true);
    updateItem(newItem);
}

void QtTreePropertyBrowserPrivate::propertyRemoved(QtBrowserItem* index)
{
    QTreeWidgetItem* item = m_indexToItem.value(index);
    if (m_treeWidget->currentItem() == item)
    {
        m_treeWidget->setCurrentItem(nullptr);
    }
    delete item;
    m_indexToItem.remove(index);
    m_itemToIndex.remove(item);
    m_indexToBackgroundColor.remove(index);
}

void QtTreePropertyBrowserPrivate::propertyChanged(QtBrowserItem* index)
{
    if (QTreeWidgetItem* item = m_indexToItem.value(index))
    {
        updateItem(item);
    }
}

void QtTreePropertyBrowserPrivate::updateRowsWithoutValue()
{
    for (auto it = m_itemToIndex.cbegin(); it != m_itemToIndex.cend(); ++it)
    {
        if (!it.value()->property()->hasValue())
        {
            updateItem(it.key());
        }
    }
}

void QtTreePropertyBrowserPrivate::updateItem(QTreeWidgetItem* item)
{
    QtProperty* property = m_itemToIndex.value(item)->property();
    QIcon expandIcon;
    if (property->hasValue())
    {
        const QString valueText = property->valueText();
        const QString toolTip = property->toolTip();
        item->setToolTip(1, toolTip.isEmpty() ? valueText : toolTip);
        item->setIcon(1, property->valueIcon());
        item->setText(1, valueText);
    }
    else if (m_markPropertiesWithoutValue && !m_treeWidget->rootIsDecorated())
    {
        expandIcon = m_expandIcon;
    }
    item->setIcon(0, expandIcon);
    item->setFirstColumnSpanned(!property->hasValue());
    item->setToolTip(0, property->propertyName());
    item->setStatusTip(0, property->statusTip());
    item->setWhatsThis(0, property->whatsThis());
    item->setText(0, property->propertyName());

    const bool wasEnabled = item->flags() & Qt::ItemIsEnabled;
    QTreeWidgetItem* parent = item->parent();
    const bool isEnabled = property->isEnabled() && (parent == nullptr || (parent->flags() & Qt::ItemIsEnabled));
    if (wasEnabled != isEnabled)
    {
        if (isEnabled)
        {
            enableItem(item);
        }
        else
        {
            disableItem(item);
        }
    }
    m_treeWidget->viewport()->update();
}

void QtTreePropertyBrowserPrivate::disableItem(QTreeWidgetItem* item) const
{
    // every row is disabled by a flag of its own, so that enabling a parent restores only the
    // rows that enableItem picks; the tree widget would enable every row that it disabled along
    // with its parent
    item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
    m_delegate->closeEditor(m_itemToIndex.value(item)->property());
    for (int i = 0; i < item->childCount(); ++i)
    {
        disableItem(item->child(i));
    }
}

void QtTreePropertyBrowserPrivate::enableItem(QTreeWidgetItem* item) const
{
    item->setFlags(item->flags() | Qt::ItemIsEnabled);
    for (int i = 0; i < item->childCount(); ++i)
    {
        QTreeWidgetItem* child = item->child(i);
        if (m_itemToIndex.value(child)->property()->isEnabled())
        {
            enableItem(child);
        }
    }
}

void QtTreePropertyBrowserPrivate::slotCollapsed(const QModelIndex& index)
{
    if (QtBrowserItem* browserItem = indexToBrowserItem(index))
    {
        emit q_ptr->collapsed(browserItem);
    }
}

void QtTreePropertyBrowserPrivate::slotExpanded(const QModelIndex& index)
{
    if (QtBrowserItem* browserItem = indexToBrowserItem(index))
    {
        emit q_ptr->expanded(browserItem);
    }
}

void QtTreePropertyBrowserPrivate::slotCurrentBrowserItemChanged(QtBrowserItem* item)
{
    if (!m_browserChangedBlocked && item != currentItem())
    {
        setCurrentItem(item, true);
    }
}

void QtTreePropertyBrowserPrivate::slotCurrentTreeItemChanged(QTreeWidgetItem* newItem)
{
    QtBrowserItem* browserItem = newItem != nullptr ? m_itemToIndex.value(newItem) : nullptr;
    m_browserChangedBlocked = true;
    q_ptr->setCurrentItem(browserItem);
    m_browserChangedBlocked = false;
}

QtTreePropertyBrowser::QtTreePropertyBrowser(QWidget* parent)
    : QtAbstractPropertyBrowser(parent), d_ptr(std::make_unique<QtTreePropertyBrowserPrivate>(this))
{
    d_ptr->init(this);
    connect(this, &QtAbstractPropertyBrowser::currentItemChanged, this,
            &QtTreePropertyBrowser::slotCurrentBrowserItemChanged);
}

QtTreePropertyBrowser::~QtTreePropertyBrowser()
{
    // the view outlives this record as a child widget; its removal of rows must not call back
    disconnect(d_ptr->m_treeWidget, nullptr, this, nullptr);
}

int QtTreePropertyBrowser::indentation() const { return d_ptr->m_treeWidget->indentation(); }
void QtTreePropertyBrowser::setIndentation(int indentation) { d_ptr->m_treeWidget->setIndentation(indentation); }
bool QtTreePropertyBrowser::rootIsDecorated() const { return d_ptr->m_treeWidget->rootIsDecorated(); }

void QtTreePropertyBrowser::setRootIsDecorated(bool show)
{
    d_ptr->m_treeWidget->setRootIsDecorated(show);
    d_ptr->updateRowsWithoutValue();
}

bool QtTreePropertyBrowser::alternatingRowColors() const { return d_ptr->m_treeWidget->alternatingRowColors(); }

void QtTreePropertyBrowser::setAlternatingRowColors(bool enable)
{
    d_ptr->m_treeWidget->setAlternatingRowColors(enable);
}

bool QtTreePropertyBrowser::isHeaderVisible() const { return d_ptr->m_headerVisible; }

void QtTreePropertyBrowser::setHeaderVisible(bool visible)
{
    if (d_ptr->m_headerVisible == visible)
    {
        return;
    }
    d_ptr->m_headerVisible = visible;
    d_ptr->m_treeWidget->header()->setVisible(visible);
}

QtTreePropertyBrowser::ResizeMode QtTreePropertyBrowser::resizeMode() const { return d_ptr->m_resizeMode; }

void QtTreePropertyBrowser::setResizeMode(ResizeMode mode)
{
    if (d_ptr->m_resizeMode == mode)
    {
        return;
    }
    d_ptr->m_resizeMode = mode;
    QHeaderView::ResizeMode headerMode = QHeaderView::Stretch;
    switch (mode)
    {
    case Interactive:
        headerMode = QHeaderView::Interactive;
        break;
    case Fixed:
        headerMode = QHeaderView::Fixed;
        break;
    case ResizeToContents:
        headerMode = QHeaderView::ResizeToContents;
        break;
    case Stretch:
        break;
    }
    d_ptr->m_treeWidget->header()->setSectionResizeMode(headerMode);
}

int QtTreePropertyBrowser::splitterPosition() const { return d_ptr->m_treeWidget->header()->sectionSize(0); }

void QtTreePropertyBrowser::setSplitterPosition(int position)
{
    d_ptr->m_treeWidget->header()->resizeSection(0, position);
}

void QtTreePropertyBrowser::setExpanded(QtBrowserItem* item, bool expanded)
{
    if (QTreeWidgetItem* treeItem = d_ptr->m_indexToItem.value(item))
    {
        treeItem->setExpanded(expanded);
    }
}

bool QtTreePropertyBrowser::isExpanded(QtBrowserItem* item) const
{
    QTreeWidgetItem* treeItem = d_ptr->m_indexToItem.value(item);
    return treeItem != nullptr && treeItem->isExpanded();
}

bool QtTreePropertyBrowser::isItemVisible(QtBrowserItem* item) const
{
    QTreeWidgetItem* treeItem = d_ptr->m_indexToItem.value(item);
    return treeItem != nullptr && !treeItem->isHidden();
}

void QtTreePropertyBrowser::setItemVisible(QtBrowserItem* item, bool visible)
{
    if (QTreeWidgetItem* treeItem = d_ptr->m_indexToItem.value(item))
    {
        treeItem->setHidden(!visible);
    }
}

void QtTreePropertyBrowser::setBackgroundColor(QtBrowserItem* item, const QColor& color)
{
    if (!d_ptr->m_indexToItem.contains(item))
    {
        return;
    }
    if (color.isValid())
    {
        d_ptr->m_indexToBackgroundColor[item] = color;
    }
    else
    {
        d_ptr->m_indexToBackgroundColor.remove(item);
    }
    d_ptr->m_treeWidget->viewport()->update();
}

QColor QtTreePropertyBrowser::backgroundColor(QtBrowserItem* item) const
{
    return d_ptr->m_indexToBackgroundColor.value(item);
}

QColor QtTreePropertyBrowser::calculatedBackgroundColor(QtBrowserItem* item) const
{
    return d_ptr->calculatedBackgroundColor(item);
}

void QtTreePropertyBrowser::setPropertiesWithoutValueMarked(bool mark)
{
    if (d_ptr->m_markPropertiesWithoutValue == mark)
    {
        return;
    }
    d_ptr->m_markPropertiesWithoutValue = mark;
    d_ptr->updateRowsWithoutValue();
    d_ptr->m_treeWidget->viewport()->update();
}

bool QtTreePropertyBrowser::propertiesWithoutValueMarked() const { return d_ptr->m_markPropertiesWithoutValue; }

void QtTreePropertyBrowser::editItem(QtBrowserItem* item)
{
    if (QTreeWidgetItem* treeItem = d_ptr->m_indexToItem.value(item))
    {
        d_ptr->m_treeWidget->setCurrentItem(treeItem, 1);
        d_ptr->m_treeWidget->editItem(treeItem, 1);
    }
}

void QtTreePropertyBrowser::itemInserted(QtBrowserItem* item, QtBrowserItem* afterItem)
{
    d_ptr->propertyInserted(item, afterItem);
}

void QtTreePropertyBrowser::itemRemoved(QtBrowserItem* item) { d_ptr->propertyRemoved(item); }
void QtTreePropertyBrowser::itemChanged(QtBrowserItem* item) { d_ptr->propertyChanged(item); }
void QtTreePropertyBrowser::slotCollapsed(const QModelIndex& index) { d_ptr->slotCollapsed(index); }
void QtTreePropertyBrowser::slotExpanded(const QModelIndex& index) { d_ptr->slotExpanded(index); }

void QtTreePropertyBrowser::slotCurrentBrowserItemChanged(QtBrowserItem* item)
{
    d_ptr->slotCurrentBrowserItemChanged(item);
}

void QtTreePropertyBrowser::slotCurrentTreeItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    d_ptr->slotCurrentTreeItemChanged(current);
}
