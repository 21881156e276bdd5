#include "QtPropertyEditorDelegate.h"

#include <QFocusEvent>
#include <QPainter>
#include <QTreeWidgetItem>

#include "QtProperty.h"
#include "QtTreePropertyBrowserPrivate.h"

void QtPropertyEditorDelegate::closeEditor(QtProperty* property)
{
    if (QWidget* editor = m_propertyToEditor.value(property, nullptr))
    {
        editor->deleteLater();
    }
}

bool QtPropertyEditorDelegate::eventFilter(QObject* object, QEvent* event)
{
    // the editor stays open while another window, a pop-up for example, is active
    if (event->type() == QEvent::FocusOut
        && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason)
    {
        return false;
    }
    return QItemDelegate::eventFilter(object, event);
}

void QtPropertyEditorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                     const QModelIndex& index) const
{
    QtProperty* property = m_editorPrivate->indexToProperty(index);
    const bool hasValue = property == nullptr || property->hasValue();

    QStyleOptionViewItem opt = option;
    if ((index.column() == 0 || !hasValue) && property != nullptr && property->isModified())
    {
        opt.font.setBold(true);
        opt.fontMetrics = QFontMetrics(opt.font);
    }

    QColor fill;
    if (!hasValue && m_editorPrivate->markPropertiesWithoutValue())
    {
        fill = opt.palette.color(QPalette::Dark);
        opt.palette.setColor(QPalette::Text, opt.palette.color(QPalette::BrightText));
    }
    else
    {
        fill = m_editorPrivate->calculatedBackgroundColor(m_editorPrivate->indexToBrowserItem(index));
        if (fill.isValid() && (opt.features & QStyleOptionViewItem::Alternate))
        {
            fill = fill.lighter(112);
        }
    }
    if (fill.isValid())
    {
        painter->fillRect(option.rect, fill);
    }
    opt.state &= ~QStyle::State_HasFocus;

    // the open editor covers the value cell
    if (index.column() == 1 && m_editedItem != nullptr && m_editedItem == m_editorPrivate->indexToItem(index))
    {
        m_disablePainting = true;
    }
    QItemDelegate::paint(painter, opt, index);
    m_disablePainting = false;

    opt.palette.setCurrentColorGroup(QPalette::Active);
    const QColor lineColor = QtTreePropertyBrowserPrivate::gridLineColor(opt);
    if (!m_editorPrivate->lastColumn(index.column()) && hasValue)
    {
        painter->save();
        painter->setPen(QPen(lineColor));
        const int right = option.direction == Qt::LeftToRight ? option.rect.right() : option.rect.left();
        painter->drawLine(right, option.rect.y(), right, option.rect.bottom());
        painter->restore();
    }
}

QSize QtPropertyEditorDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    return QItemDelegate::sizeHint(option, index) + QSize(3, 4);
}

QWidget* QtPropertyEditorDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem&,
                                                const QModelIndex& index) const
{
    if (index.column() != 1)
    {
        return nullptr;
    }
    QtProperty* property = m_editorPrivate->indexToProperty(index);
    QTreeWidgetItem* item = m_editorPrivate->indexToItem(index);
    if (property == nullptr || item == nullptr || !(item->flags() & Qt::ItemIsEnabled))
    {
        return nullptr;
    }
    QWidget* editor = m_editorPrivate->createEditor(property, parent);
    if (editor != nullptr)
    {
        editor->setAutoFillBackground(true);
        editor->installEventFilter(const_cast<QtPropertyEditorDelegate*>(this));
        connect(editor, &QObject::destroyed, this, &QtPropertyEditorDelegate::slotEditorDestroyed);
        m_propertyToEditor[property] = editor;
        m_editorToProperty[editor] = property;
        m_editedItem = item;
        m_editedWidget = editor;
    }
    return editor;
}

void QtPropertyEditorDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                    const QModelIndex&) const
{
    editor->setGeometry(option.rect.adjusted(0, 0, 0, -1));
}

void QtPropertyEditorDelegate::drawDisplay(QPainter* painter, const QStyleOptionViewItem& option,
                                           const QRect& rect, const QString& text) const
{
    if (!m_disablePainting)
    {
        QItemDelegate::drawDisplay(painter, option, rect, text);
    }
}

void QtPropertyEditorDelegate::drawDecoration(QPainter* painter, const QStyleOptionViewItem& option,
                                              const QRect& rect, const QPixmap& pixmap) const
{
    if (!m_disablePainting)
    {
        QItemDelegate::drawDecoration(painter, option, rect, pixmap);
    }
}

void QtPropertyEditorDelegate::slotEditorDestroyed(QObject* object)
{
    // the editor is half destroyed: it is found by its address alone
    for (auto it = m_editorToProperty.begin(); it != m_editorToProperty.end(); ++it)
    {
        if (static_cast<QObject*>(it.key()) != object)
        {
            continue;
        }
        QWidget* editor = it.key();
        if (m_propertyToEditor.value(it.value()) == editor)
        {
            m_propertyToEditor.remove(it.value());
        }
        m_editorToProperty.erase(it);
        if (m_editedWidget == editor)
        {
            m_editedWidget = nullptr;
            m_editedItem = nullptr;
        }
        return;
    }
}
