#include "QtGroupBoxPropertyBrowser.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QTimer>

#include "QtProperty.h"

namespace
{
//! The widgets of one browser item; a plain row has a name label and an editor or value
//! label, a grouped row a group box whose grid holds its editor, a line and the children.
struct WidgetItem
{
    QWidget* widget = nullptr;
    QLabel* label = nullptr;
    QLabel* widgetLabel = nullptr;
    QGroupBox* groupBox = nullptr;
    QGridLayout* layout = nullptr;
    QFrame* line = nullptr;
    WidgetItem* parent = nullptr;
    QList<WidgetItem*> children;
};

//! A grouped row with an editor shows it in its first grid row, above a separator line.
bool hasHeader(const WidgetItem* item) { return item->widget != nullptr; }

void setUnderlined(QWidget* widget, bool underline)
{
    QFont font = widget->font();
    font.setUnderline(underline);
    widget->setFont(font);
}

void setTips(QWidget* widget, const QtProperty* property)
{
    widget->setToolTip(property->toolTip());
    widget->setStatusTip(property->statusTip());
    widget->setWhatsThis(property->whatsThis());
}

//! Moves every layout item that starts at \a fromRow or below by \a delta rows.
void shiftRows(QGridLayout* layout, int fromRow, int delta)
{
    QMap<QLayoutItem*, QRect> itemToPos;
    int index = 0;
    while (index < layout->count())
    {
        int r, c, rs, cs;
        layout->getItemPosition(index, &r, &c, &rs, &cs);
        if (r >= fromRow)
        {
            itemToPos[layout->takeAt(index)] = QRect(r + delta, c, rs, cs);
        }
        else
        {
            ++index;
        }
    }
    for (auto it = itemToPos.cbegin(); it != itemToPos.cend(); ++it)
    {
        const QRect& pos = it.value();
        layout->addItem(it.key(), pos.x(), pos.y(), pos.width(), pos.height());
    }
}

//! Makes room at \a row.
void insertRow(QGridLayout* layout, int row) { shiftRows(layout, row, 1); }
//! Closes the gap that \a row leaves.
void removeRow(QGridLayout* layout, int row) { shiftRows(layout, row + 1, -1); }
} // namespace

class QtGroupBoxPropertyBrowserPrivate
{
public:
    explicit QtGroupBoxPropertyBrowserPrivate(QtGroupBoxPropertyBrowser* browser) : q_ptr(browser) {}

    void init(QWidget* parent);
    void propertyInserted(QtBrowserItem* index, QtBrowserItem* afterIndex);
    void propertyRemoved(QtBrowserItem* index);
    void propertyChanged(QtBrowserItem* index) { updateItem(m_indexToItem.value(index)); }
    void slotUpdate();
    void slotEditorDestroyed(QObject* editor);

    //! Turns the plain row of \a item into a group box for its first sub-property.
    void makeGroup(WidgetItem* item);
    //! Dissolves the group box of \a item after its last sub-property left; the plain row is
    //! rebuilt by the deferred update.
    void dissolveGroup(WidgetItem* item);
    void updateItem(WidgetItem* item);

    QWidget* containerWidget(const WidgetItem* parent) const
    {
        return parent != nullptr ? static_cast<QWidget*>(parent->groupBox) : q_ptr;
    }
    QGridLayout* containerLayout(const WidgetItem* parent) const
    {
        return parent != nullptr ? parent->layout : m_mainLayout;
    }
    QList<WidgetItem*>& siblings(WidgetItem* parent) { return parent != nullptr ? parent->children : m_children; }
    //! The grid row of \a item in its container: its index among its siblings, below the
    //! header of its parent's group.
    int gridRow(WidgetItem* item)
    {
        WidgetItem* parent = item->parent;
        const int index = siblings(parent).indexOf(item);
        return parent != nullptr && hasHeader(parent) ? index + 2 : index;
    }

    QtGroupBoxPropertyBrowser* const q_ptr;
    QMap<QtBrowserItem*, WidgetItem*> m_indexToItem;
    QMap<WidgetItem*, QtBrowserItem*> m_itemToIndex;
    QMap<QWidget*, WidgetItem*> m_widgetToItem;
    QGridLayout* m_mainLayout = nullptr;
    QList<WidgetItem*> m_children;
    QList<WidgetItem*> m_recreateQueue;
};

void QtGroupBoxPropertyBrowserPrivate::init(QWidget* parent)
{
    m_mainLayout = new QGridLayout();
    parent->setLayout(m_mainLayout);
    m_mainLayout->setSizeConstraint(QLayout::SetMinAndMaxSize);
    // gathers the rows at the top
    m_mainLayout->addItem(new QSpacerItem(0, 0, QSizePolicy::Maximum, QSizePolicy::Expanding), 0, 0);
}

void QtGroupBoxPropertyBrowserPrivate::makeGroup(WidgetItem* item)
{
    m_recreateQueue.removeAll(item);
    QWidget* container = containerWidget(item->parent);
    QGridLayout* containerGrid = containerLayout(item->parent);
    const int row = gridRow(item);

    item->groupBox = new QGroupBox(container);
    item->layout = new QGridLayout();
    item->groupBox->setLayout(item->layout);
    if (item->label != nullptr)
    {
        containerGrid->removeWidget(item->label);
        delete item->label;
        item->label = nullptr;
    }
    if (item->widget != nullptr)
    {
        containerGrid->removeWidget(item->widget);
        item->widget->setParent(item->groupBox);
        item->layout->addWidget(item->widget, 0, 0, 1, 2);
        // a group that dissolved and forms again hid the editor on the way
        item->widget->show();
        item->line = new QFrame(item->groupBox);
        item->line->setFrameShape(QFrame::HLine);
        item->line->setFrameShadow(QFrame::Sunken);
        item->layout->addWidget(item->line, 1, 0, 1, 2);
    }
    else if (item->widgetLabel != nullptr)
    {
        containerGrid->removeWidget(item->widgetLabel);
        delete item->widgetLabel;
        item->widgetLabel = nullptr;
    }
    containerGrid->addWidget(item->groupBox, row, 0, 1, 2);
    updateItem(item);
}

void QtGroupBoxPropertyBrowserPrivate::dissolveGroup(WidgetItem* item)
{
    QWidget* container = containerWidget(item->parent);
    if (item->widget != nullptr)
    {
        // the editor survives in the container, hidden, until the row is rebuilt
        item->widget->hide();
        item->widget->setParent(container);
    }
    containerLayout(item->parent)->removeWidget(item->groupBox);
    delete item->groupBox;
    item->groupBox = nullptr;
    item->line = nullptr;
    item->layout = nullptr;
    if (!m_recreateQueue.contains(item))
    {
        m_recreateQueue.append(item);
    }
    QTimer::singleShot(0, q_ptr, &QtGroupBoxPropertyBrowser::slotUpdate);
}

void QtGroupBoxPropertyBrowserPrivate::propertyInserted(QtBrowserItem* index, QtBrowserItem* afterIndex)
{
    WidgetItem* afterItem = m_indexToItem.value(afterIndex);
    WidgetItem* parentItem = m_indexToItem.value(index->parent());

    auto* newItem = new WidgetItem();
    newItem->parent = parentItem;
    QList<WidgetItem*>& siblingItems = siblings(parentItem);
    siblingItems.insert(siblingItems.indexOf(afterItem) + 1, newItem);
    const int row = gridRow(newItem);

    if (parentItem != nullptr && parentItem->groupBox == nullptr)
    {
        makeGroup(parentItem);
    }
    QWidget* container = containerWidget(parentItem);
    QGridLayout* layout = containerLayout(parentItem);

    newItem->label = new QLabel(container);
    newItem->label->setSizePolicy(QSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed));
    layout->setSizeConstraint(QLayout::SetMinAndMaxSize);

    newItem->widget = q_ptr->createEditor(index->property(), container);
    if (newItem->widget != nullptr)
    {
        newItem->widget->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding));
        newItem->widget->installEventFilter(q_ptr);
        QObject::connect(newItem->widget, &QObject::destroyed, q_ptr, &QtGroupBoxPropertyBrowser::slotEditorDestroyed);
        m_widgetToItem[newItem->widget] = newItem;
    }
    else
    {
        newItem->widgetLabel = new QLabel(container);
        newItem->widgetLabel->setSizePolicy(QSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed));
        newItem->widgetLabel->setTextFormat(Qt::PlainText);
    }

    insertRow(layout, row);
    layout->addWidget(newItem->widget != nullptr ? newItem->widget : newItem->widgetLabel, row, 1);
    layout->addWidget(newItem->label, row, 0);

    m_itemToIndex[newItem] = index;
    m_indexToItem[index] = newItem;
    updateItem(newItem);
}

void QtGroupBoxPropertyBrowserPrivate::propertyRemoved(QtBrowserItem* index)
{
    WidgetItem* item = m_indexToItem.take(index);
    m_itemToIndex.remove(item);

    WidgetItem* parentItem = item->parent;
    const int row = gridRow(item);
    siblings(parentItem).removeAll(item);

    delete item->widget;
    delete item->label;
    delete item->widgetLabel;
    delete item->groupBox;

    if (parentItem == nullptr)
    {
        removeRow(m_mainLayout, row);
    }
    else if (!parentItem->children.isEmpty())
    {
        removeRow(parentItem->layout, row);
    }
    else
    {
        dissolveGroup(parentItem);
    }
    m_recreateQueue.removeAll(item);
    delete item;
}

void QtGroupBoxPropertyBrowserPrivate::slotUpdate()
{
    for (WidgetItem* item : qAsConst(m_recreateQueue))
    {
        QWidget* container = containerWidget(item->parent);
        QGridLayout* layout = containerLayout(item->parent);
        const int row = gridRow(item);

        if (item->widget != nullptr)
        {
            if (item->widget->parentWidget() != container)
            {
                item->widget->setParent(container);
            }
            layout->addWidget(item->widget, row, 1);
            item->widget->show();
        }
        else
        {
            item->widgetLabel = new QLabel(container);
            item->widgetLabel->setSizePolicy(QSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed));
            item->widgetLabel->setTextFormat(Qt::PlainText);
            layout->addWidget(item->widgetLabel, row, 1);
        }
        item->label = new QLabel(container);
        item->label->setSizePolicy(QSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed));
        layout->addWidget(item->label, row, 0);
        updateItem(item);
    }
    m_recreateQueue.clear();
}

void QtGroupBoxPropertyBrowserPrivate::slotEditorDestroyed(QObject* editor)
{
    // the editor is half destroyed: it is found by its address alone
    for (auto it = m_widgetToItem.begin(); it != m_widgetToItem.end(); ++it)
    {
        if (static_cast<QObject*>(it.key()) == editor)
        {
            it.value()->widget = nullptr;
            m_widgetToItem.erase(it);
            return;
        }
    }
}

void QtGroupBoxPropertyBrowserPrivate::updateItem(WidgetItem* item)
{
    const QtProperty* property = m_itemToIndex.value(item)->property();
    if (item->groupBox != nullptr)
    {
        setUnderlined(item->groupBox, property->isModified());
        item->groupBox->setTitle(property->propertyName());
        setTips(item->groupBox, property);
        item->groupBox->setEnabled(property->isEnabled());
    }
    if (item->label != nullptr)
    {
        setUnderlined(item->label, property->isModified());
        item->label->setText(property->propertyName());
        setTips(item->label, property);
        item->label->setEnabled(property->isEnabled());
    }
    if (item->widgetLabel != nullptr)
    {
        setUnderlined(item->widgetLabel, false);
        item->widgetLabel->setText(property->valueText());
        item->widgetLabel->setToolTip(property->valueText());
        item->widgetLabel->setEnabled(property->isEnabled());
    }
    if (item->widget != nullptr)
    {
        setUnderlined(item->widget, false);
        item->widget->setEnabled(property->isEnabled());
        item->widget->setToolTip(property->valueText());
    }
}

QtGroupBoxPropertyBrowser::QtGroupBoxPropertyBrowser(QWidget* parent)
    : QtAbstractPropertyBrowser(parent), d_ptr(std::make_unique<QtGroupBoxPropertyBrowserPrivate>(this))
{
    d_ptr->init(this);
}

QtGroupBoxPropertyBrowser::~QtGroupBoxPropertyBrowser()
{
    // the editors go with the child widgets, after this record
    for (auto it = d_ptr->m_widgetToItem.cbegin(); it != d_ptr->m_widgetToItem.cend(); ++it)
    {
        disconnect(it.key(), &QObject::destroyed, this, &QtGroupBoxPropertyBrowser::slotEditorDestroyed);
    }
    for (auto it = d_ptr->m_itemToIndex.cbegin(); it != d_ptr->m_itemToIndex.cend(); ++it)
    {
        delete it.key();
    }
}

bool QtGroupBoxPropertyBrowser::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && object->isWidgetType())
    {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter)
        {
            static_cast<QWidget*>(object)->clearFocus();
        }
    }
    return QtAbstractPropertyBrowser::eventFilter(object, event);
}

void QtGroupBoxPropertyBrowser::itemInserted(QtBrowserItem* item, QtBrowserItem* afterItem)
{
    d_ptr->propertyInserted(item, afterItem);
}

void QtGroupBoxPropertyBrowser::itemRemoved(QtBrowserItem* item) { d_ptr->propertyRemoved(item); }
void QtGroupBoxPropertyBrowser::itemChanged(QtBrowserItem* item) { d_ptr->propertyChanged(item); }
void QtGroupBoxPropertyBrowser::slotUpdate() { d_ptr->slotUpdate(); }
void QtGroupBoxPropertyBrowser::slotEditorDestroyed() { d_ptr->slotEditorDestroyed(sender()); }
