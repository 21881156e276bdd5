#include "QtPropertyEditorView.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "QtProperty.h"
#include "QtPropertyEditorDelegate.h"
#include "QtTreePropertyBrowserPrivate.h"

namespace
{
constexpr Qt::ItemFlags editableAndEnabled = Qt::ItemIsEditable | Qt::ItemIsEnabled;

bool isEditable(const QTreeWidgetItem* item) { return (item->flags() & editableAndEnabled) == editableAndEnabled; }

// a press this close to the left edge of a row without value acts on its expand icon
constexpr int expandIconWidth = 20;
} // namespace

QtPropertyEditorView::QtPropertyEditorView(QWidget* parent) : QTreeWidget(parent)
{
    connect(header(), &QHeaderView::sectionDoubleClicked, this, &QTreeView::resizeColumnToContents);
}

void QtPropertyEditorView::mousePressEvent(QMouseEvent* event)
{
    QTreeWidget::mousePressEvent(event);
    QTreeWidgetItem* item = itemAt(event->pos());
    if (item == nullptr)
    {
        return;
    }
    if (item != m_editorPrivate->editedItem() && event->button() == Qt::LeftButton
        && header()->logicalIndexAt(event->pos().x()) == 1 && isEditable(item))
    {
        editItem(item, 1);
    }
    else if (!m_editorPrivate->hasValue(item) && m_editorPrivate->markPropertiesWithoutValue() && !rootIsDecorated()
             && event->pos().x() + header()->offset() < expandIconWidth)
    {
        item->setExpanded(!item->isExpanded());
    }
}

void QtPropertyEditorView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key())
    {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Space:
        if (m_editorPrivate->editedItem() == nullptr)
        {
            const QTreeWidgetItem* item = currentItem();
            if (item != nullptr && item->columnCount() >= 2 && isEditable(item))
            {
                event->accept();
                QModelIndex index = currentIndex();
                if (index.column() == 0)
                {
                    index = index.sibling(index.row(), 1);
                    setCurrentIndex(index);
                }
                edit(index);
                return;
            }
        }
        else if (event->key() != Qt::Key_Space)
        {
            if (QtProperty* property = m_editorPrivate->indexToProperty(currentIndex()))
            {
                m_editorPrivate->m_delegate->closeEditor(property);
            }
        }
        break;
    default:
        break;
    }
    QTreeWidget::keyPressEvent(event);
}

void QtPropertyEditorView::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    QtProperty* property = m_editorPrivate->indexToProperty(index);
    const bool hasValue = property == nullptr || property->hasValue();
    if (!hasValue && m_editorPrivate->markPropertiesWithoutValue())
    {
        const QColor dark = option.palette.color(QPalette::Dark);
        painter->fillRect(option.rect, dark);
        opt.palette.setColor(QPalette::AlternateBase, dark);
    }
    else
    {
        const QColor color = m_editorPrivate->calculatedBackgroundColor(m_editorPrivate->indexToBrowserItem(index));
        if (color.isValid())
        {
            painter->fillRect(option.rect, color);
            opt.palette.setColor(QPalette::AlternateBase, color.lighter(112));
        }
    }
    QTreeWidget::drawRow(painter, opt, index);

    const QColor lineColor = QtTreePropertyBrowserPrivate::gridLineColor(opt);
    painter->save();
    painter->setPen(QPen(lineColor));
    painter->drawLine(opt.rect.x(), opt.rect.bottom(), opt.rect.right(), opt.rect.bottom());
    painter->restore();
}
