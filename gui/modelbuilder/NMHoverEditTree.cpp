/*
 * Shows a string list, nested up to three levels, as a tree and lets the user insert, delete and
 * drag its elements. The value in mModel is the master copy: an edit changes it through index
 * paths, and the tree items are then rebuilt from it. A path holds one zero-based index per level,
 * and its length compared with the value's nesting level tells a parameter from a list. After each
 * rebuild the nesting level is signalled first and then the item at the current path is selected
 * and reported as clicked, which keeps a connected editor in step. Item pointers do not survive a
 * rebuild, so only paths may be carried across one.
 */
#include "NMHoverEditTree.h"

#include <QAction>
#include <QDebug>
#include <QDragEnterEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>

namespace
{
using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

// Qt's item views use this MIME type for dragged items, so its presence marks a drag that began in
// an item view.
const QString kItemModelFormat = QStringLiteral("application/x-qabstractitemmodeldatalist");

/*! Inserts before (mode 1) or removes at (mode 0) \a pos of \a list; the inserted element is
 *  \a ins when it holds a \a typeName, else an empty one. */
template <class T>
void changeList(QList<T>& list, int pos, int mode, const QVariant& ins, const char* typeName)
{
    // An insert position equal to the size is valid and appends, whereas a removal needs an
    // existing element. Positions outside these ranges leave the list as it was.
    if (mode == 1 && pos >= 0 && pos <= list.size())
    {
        // The type name must match the element type of this list; otherwise ins is ignored and an
        // empty element goes in. The menu actions rely on this by passing an invalid QVariant.
        const bool useIns = ins.isValid() && qstrcmp(ins.typeName(), typeName) == 0;
        list.insert(pos, useIns ? ins.value<T>() : T());
    }
    else if (mode == 0 && pos >= 0 && pos < list.size())
    {
        list.removeAt(pos);
    }
}

// This checks an index against a size and does not search for an element.
bool contains(int size, int pos) { return pos >= 0 && pos < size; }
} // namespace

NMHoverEditTree::NMHoverEditTree(QWidget* parent) : QTreeWidget(parent)
{
    setDragDropMode(QAbstractItemView::DragDrop);
    setDropIndicatorShown(true);
    setDragDropOverwriteMode(false);
    setAcceptDrops(true);
    setMouseTracking(true);
    // This policy keeps Qt's default context menu handling out of the way; the menu is opened from
    // mousePressEvent() instead.
    setContextMenuPolicy(Qt::CustomContextMenu);
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("#Iteration")});

    // itemPressed is emitted while the base class handles the press, so path and item are current
    // before the context menu opens and before itemClicked arrives.
    connect(this, &QTreeWidget::itemPressed, this, &NMHoverEditTree::updateCurIndices);

    mContextMenu = new QMenu(this);
    mInsParamAction = mContextMenu->addAction(QStringLiteral("Insert parameter here"));
    mContextMenu->addSeparator();
    mAddListAction = mContextMenu->addAction(QStringLiteral("Add list"));
    mInsListAction = mContextMenu->addAction(QStringLiteral("Insert list here"));
    mContextMenu->addSeparator();
    mDelAction = mContextMenu->addAction(QStringLiteral("Delete"));
    connect(mInsParamAction, &QAction::triggered, this, &NMHoverEditTree::insertParameter);
    connect(mAddListAction, &QAction::triggered, this, &NMHoverEditTree::addList);
    connect(mInsListAction, &QAction::triggered, this, &NMHoverEditTree::insertList);
    connect(mDelAction, &QAction::triggered, this, &NMHoverEditTree::deleteItem);
}

// A valid value keeps the current path, so reloading the same property after an edit selects the
// same element again.
void NMHoverEditTree::setTreeModel(const QVariant& model)
{
    mLastPressedItem = nullptr;
    mModel = model;
    if (!model.isValid())
    {
        // the rebuild below reports the level, so it is the empty value's
        mCurIndices.clear();
        // updateTree() leaves the level alone for a type it does not know, and an invalid value is
        // such a type, so the old level would remain without this reset.
        mMaxLevel = 0;
    }
    updateTree();
}

// Counts the ancestors, so a top-level item has level 0. Null gives 0 as well, and callers that
// must tell the two apart have to test for null themselves.
int NMHoverEditTree::itemLevel(const QTreeWidgetItem* item)
{
    int level = 0;
    for (const QTreeWidgetItem* p = item != nullptr ? item->parent() : nullptr; p != nullptr; p = p->parent())
    {
        ++level;
    }
    return level;
}

// Climbs from the item to the top and prepends each position, so the item labelled 2.3 gives [1,
// 2]. Null gives an empty path.
QList<int> NMHoverEditTree::itemIndices(QTreeWidgetItem* item) const
{
    QList<int> indices;
    while (item != nullptr)
    {
        QTreeWidgetItem* parent = item->parent();
        indices.prepend(parent != nullptr ? parent->indexOfChild(item) : indexOfTopLevelItem(item));
        item = parent;
    }
    return indices;
}

// The reverse of itemIndices(). An empty path or one with an index that does not exist gives null,
// so callers can pass a path that may be out of date.
QTreeWidgetItem* NMHoverEditTree::itemFromIndices(const QList<int>& indices) const
{
    QTreeWidgetItem* item = nullptr;
    for (int i = 0; i < indices.size(); ++i)
    {
        const int pos = indices.at(i);
        const int count = i == 0 ? topLevelItemCount() : item->childCount();
        if (!contains(count, pos))
        {
            return nullptr;
        }
        item = i == 0 ? topLevelItem(pos) : item->child(pos);
    }
    return item;
}

QString NMHoverEditTree::extractString(QTreeWidgetItem* item, int pos)
{
    if (item == nullptr)
    {
        return QString();
    }
    const QString text = item->text(0);
    // For the label "#2: abc" position 0 gives "#2" and any other gives "abc". Labels without a
    // value part, such as "List 1.2", are returned whole.
    const QStringList parts = text.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() < 2)
    {
        return text.simplified();
    }
    return (pos == 0 ? parts.at(0) : parts.at(1)).simplified();
}

// Inserts at (mode 1) or removes from (mode 0) the place named by the path. The value is copied
// out, changed and stored back, and the tree is not touched, so callers have to rebuild it. The
// length of the path picks the list to change: for a level 2 value [1] addresses the steps and [1,
// 0] the first parameter of the second step.
void NMHoverEditTree::changeStructure(const QList<int>& indices, int mode, QVariant ins)
{
    const QByteArray type = mModel.typeName();
    const int depth = indices.size();
    // Level and type must agree; a value of another type is left alone.
    if (mMaxLevel == 1 && type == "QStringList")
    {
        QStringList list = mModel.toStringList();
        if (depth == 1)
        {
            changeList(list, indices.at(0), mode, ins, "QString");
        }
        mModel = list;
    }
    else if (mMaxLevel == 2 && type == "QList<QStringList>")
    {
        NestedList list = mModel.value<NestedList>();
        if (depth == 1)
        {
            changeList(list, indices.at(0), mode, ins, "QStringList");
        }
        else if (depth == 2 && contains(list.size(), indices.at(0)))
        {
            // The outer index is checked first because operator[] must not be given an index
            // outside the list.
            changeList(list[indices.at(0)], indices.at(1), mode, ins, "QString");
        }
        mModel = QVariant::fromValue(list);
    }
    else if (mMaxLevel == 3 && type == "QList<QList<QStringList> >")
    {
        NestedList3 list = mModel.value<NestedList3>();
        if (depth == 1)
        {
            changeList(list, indices.at(0), mode, ins, "QList<QStringList>");
        }
        else if (depth >= 2 && contains(list.size(), indices.at(0)))
        {
            // A reference is needed here, since a copy of the step would take the change and leave
            // the list as it was.
            NestedList& step = list[indices.at(0)];
            if (depth == 2)
            {
                changeList(step, indices.at(1), mode, ins, "QStringList");
            }
            else if (depth == 3 && contains(step.size(), indices.at(1)))
            {
                changeList(step[indices.at(1)], indices.at(2), mode, ins, "QString");
            }
        }
        mModel = QVariant::fromValue(list);
    }
}

void NMHoverEditTree::updateTree()
{
    clear();
    // clear() has just deleted the items, so the pointer would be dangling.
    mLastPressedItem = nullptr;
    setColumnCount(1);
    setHeaderLabels({QStringLiteral("#Iteration")});

    QList<QTreeWidgetItem*> steps;
    // This is set only for the very first element of the first list. If that list is empty,
    // nothing is selected by default, even when later lists have elements.
    QTreeWidgetItem* firstParam = nullptr;
    const QByteArray type = mModel.typeName();
    // The value -1 marks a type that is not handled here; mMaxLevel then keeps its former value.
    int level = -1;
    if (type == "QString")
    {
        level = 0;
    }
    else if (type == "QStringList")
    {
        level = 1;
        const QStringList list = mModel.toStringList();
        for (int s = 0; s < list.size(); ++s)
        {
            // Labels count from 1 while paths count from 0. simplified() folds line breaks and
            // runs of spaces, so a script of many lines still fits on one row; mModel keeps the
            // full text.
            steps << new QTreeWidgetItem({QStringLiteral("#%1: %2").arg(s + 1).arg(list.at(s).simplified())});
        }
        firstParam = steps.value(0, nullptr);
    }
    else if (type == "QList<QStringList>")
    {
        level = 2;
        const NestedList list = mModel.value<NestedList>();
        for (int s = 0; s < list.size(); ++s)
        {
            auto* step = new QTreeWidgetItem({QStringLiteral("#%1").arg(s + 1)});
            for (int e = 0; e < list.at(s).size(); ++e)
            {
                auto* param = new QTreeWidgetItem(
                    step, {QStringLiteral("%1.%2: %3").arg(s + 1).arg(e + 1).arg(list.at(s).at(e).simplified())});
                if (s == 0 && e == 0)
                {
                    firstParam = param;
                }
            }
            steps << step;
        }
    }
    else if (type == "QList<QList<QStringList> >")
    {
        level = 3;
        const NestedList3 list = mModel.value<NestedList3>();
        for (int s = 0; s < list.size(); ++s)
        {
            auto* step = new QTreeWidgetItem({QStringLiteral("#%1").arg(s + 1)});
            for (int l = 0; l < list.at(s).size(); ++l)
            {
                auto* sub = new QTreeWidgetItem(step, {QStringLiteral("List %1.%2").arg(s + 1).arg(l + 1)});
                const QStringList& elems = list.at(s).at(l);
                for (int e = 0; e < elems.size(); ++e)
                {
                    auto* param = new QTreeWidgetItem(
                        sub, {QStringLiteral("%1.%2.%3: %4").arg(s + 1).arg(l + 1).arg(e + 1).arg(elems.at(e).simplified())});
                    if (s == 0 && l == 0 && e == 0)
                    {
                        firstParam = param;
                    }
                }
            }
            steps << step;
        }
    }
    insertTopLevelItems(0, steps);

    if (level >= 0)
    {
        mMaxLevel = level;
    }
    // This has to come before the selection below, since a receiver needs the level to tell
    // whether the selected path names a parameter.
    emit maxTreeLevel(mMaxLevel);

    // A path from before the rebuild is looked up among the new items. If it no longer exists the
    // result is null and nothing gets selected.
    showoffItem(mCurIndices.isEmpty() ? firstParam : itemFromIndices(mCurIndices));
}

void NMHoverEditTree::showoffItem(QTreeWidgetItem* item)
{
    if (item == nullptr)
    {
        return;
    }
    for (QTreeWidgetItem* p = item; p != nullptr; p = p->parent())
    {
        p->setExpanded(true);
    }
    scrollToItem(item);
    setCurrentItem(item);
    // setCurrentItem() emits neither itemPressed nor itemClicked, so the path is updated by hand
    // and the click signal sent afterwards, in the order of a real click.
    updateCurIndices(item, 0);
    emit itemClicked(item, 0);
}

void NMHoverEditTree::updateCurIndices(QTreeWidgetItem* item, int /*col*/)
{
    // Path and pointer are set together, because deleting uses the path for the value and the
    // pointer for the item.
    mCurIndices = itemIndices(item);
    mLastPressedItem = item;
}

void NMHoverEditTree::mousePressEvent(QMouseEvent* event)
{
    // The base class goes first so that a right click selects the item under the mouse before the
    // menu is built for it.
    QTreeWidget::mousePressEvent(event);
    if (event->button() == Qt::RightButton)
    {
        callContextMenu(event->globalPos());
    }
}

void NMHoverEditTree::callContextMenu(const QPoint& globalPos)
{
    const int maxLevel = mMaxLevel;
    const int depth = mCurIndices.size();
    QTreeWidgetItem* selected = itemFromIndices(mCurIndices);
    const QString kind = depth == maxLevel ? QStringLiteral("parameter") : QStringLiteral("list");

    // A path as long as the nesting level names a parameter, and new lists cannot go inside or
    // next to one.
    if (depth == maxLevel)
    {
        mInsParamAction->setEnabled(true);
        mInsParamAction->setText(QStringLiteral("Insert parameter here"));
        if (maxLevel > 1)
        {
            mAddListAction->setEnabled(false);
            mInsListAction->setEnabled(false);
        }
    }
    else if (depth == maxLevel - 1 && selected != nullptr)
    {
        // The selection is a list that directly holds parameters, such as a step of a level 2
        // value. It can take another parameter at its end or get a new list in front of it.
        mInsParamAction->setEnabled(true);
        mInsParamAction->setText(QStringLiteral("Add parameter to %1").arg(extractString(selected, 0)));
        mAddListAction->setEnabled(false);
        mInsListAction->setEnabled(true);
    }
    else
    {
        // With nothing selected a parameter can be added only to a flat list, which is how an
        // empty one gets its first element.
        mInsParamAction->setEnabled(selected == nullptr && maxLevel == 1);
        if (maxLevel > 1)
        {
            mAddListAction->setEnabled(true);
            mAddListAction->setText(selected != nullptr ? QStringLiteral("Add list to %1").arg(extractString(selected, 0))
                                                        : QStringLiteral("Add list"));
            mInsListAction->setEnabled(selected != nullptr);
        }
    }

    if (selected != nullptr)
    {
        QTreeWidgetItem* pressed = mLastPressedItem != nullptr ? mLastPressedItem : selected;
        mDelAction->setEnabled(true);
        // The label part before the colon names the target, so an item "2.1: abc" gives "Delete
        // parameter 2.1".
        mDelAction->setText(QStringLiteral("Delete %1 %2").arg(kind, extractString(pressed, 0)));
    }
    else
    {
        mDelAction->setEnabled(false);
        mDelAction->setText(QStringLiteral("Delete"));
    }
    mContextMenu->popup(globalPos);
}

// The value changes first and the path is set before the rebuild, because updateTree() selects
// whatever the path points to: here the new empty element.
void NMHoverEditTree::insertAndShow(const QList<int>& indices)
{
    changeStructure(indices, 1, QVariant());
    mCurIndices = indices;
    updateTree();
}

void NMHoverEditTree::insertParameter()
{
    QList<int> indices = mCurIndices;
    if (mMaxLevel == indices.size() + 1)
    {
        // a list is selected: the new parameter goes to its end
        indices << (mLastPressedItem != nullptr ? mLastPressedItem->childCount() : 0);
    }
    // If a parameter was selected the path is unchanged, and the new one goes in front of it.
    insertAndShow(indices);
}

// The current path is used as it is, so the new list takes the place of the selected one and
// pushes it back by one.
void NMHoverEditTree::insertList() { insertAndShow(mCurIndices); }

void NMHoverEditTree::addList()
{
    // One index more than the current path addresses the inside of the selected list: [0] with two
    // children becomes [0, 2], behind its last child.
    insertAndShow(mCurIndices + QList<int>{mLastPressedItem != nullptr ? mLastPressedItem->childCount() : 0});
}

void NMHoverEditTree::deleteItem()
{
    if (mLastPressedItem == nullptr)
    {
        return;
    }
    changeStructure(mCurIndices, 0, QVariant());
    // The parent's path must be read before the item is deleted. For a top-level item it is empty,
    // and the rebuild then selects the first parameter.
    mCurIndices = itemIndices(mLastPressedItem->parent());
    delete mLastPressedItem;
    mLastPressedItem = nullptr;
    updateTree();
}

// ------------------------------------------------------------------ drag and drop

const QObject* NMHoverEditTree::dragSource(const QDropEvent* event) const { return event->source(); }

bool NMHoverEditTree::isInternalDrag(const QDropEvent* event) const
{
    const QObject* source = dragSource(event);
    // The source is null for drags from other applications. The object name must be the one the
    // edit window gives its tree, and the MIME type shows that items are being dragged.
    return source != nullptr && source->objectName() == QLatin1String("treeWidget") &&
           event->mimeData()->hasFormat(kItemModelFormat);
}

bool NMHoverEditTree::isExternalText(const QMimeData* data)
{
    return data->hasFormat(QStringLiteral("text/uri-list")) || data->hasFormat(QStringLiteral("text/plain"));
}

void NMHoverEditTree::dragEnterEvent(QDragEnterEvent* event)
{
    if (isInternalDrag(event))
    {
        QTreeWidget::dragEnterEvent(event);
    }
    else if (isExternalText(event->mimeData()))
    {
        event->acceptProposedAction();
    }
    else
    {
        event->ignore();
    }
}

void NMHoverEditTree::dragMoveEvent(QDragMoveEvent* event)
{
    // The base class runs first for its drop indicator and scrolling; its decision to accept is
    // then replaced by the one made below.
    QTreeWidget::dragMoveEvent(event);
    bool accept = false;
    if (isInternalDrag(event))
    {
        const QTreeWidgetItem* target = itemAt(event->pos());
        const int dragLevel = itemLevel(mLastPressedItem);
        if (target != nullptr)
        {
            const int level = itemLevel(target);
            const QString dragText = mLastPressedItem != nullptr ? mLastPressedItem->text(0) : QString();
            // An item may land beside one of its own level or on one a level higher, which then
            // takes it as a child: a parameter can go onto a step, but a step cannot go onto a
            // parameter. Labels begin with their position and are therefore unique, so equal text
            // means the item is over itself.
            accept = (level == dragLevel || level == dragLevel - 1) && target->text(0) != dragText;
        }
        else
        {
            // The empty area accepts only top-level items. The null test matters because
            // itemLevel() gives 0 for null too.
            accept = mLastPressedItem != nullptr && dragLevel == 0;
        }
    }
    else
    {
        accept = isExternalText(event->mimeData());
    }

    if (accept)
    {
        event->acceptProposedAction();
    }
    else
    {
        event->ignore();
    }
}

void NMHoverEditTree::dragLeaveEvent(QDragLeaveEvent* event) { event->ignore(); }

// Returns a copy of the element with the type that belongs to its depth, which changeList() later
// checks by name. A path that fits no level gives an invalid value.
QVariant NMHoverEditTree::elementAt(const QList<int>& indices) const
{
    const int depth = indices.size();
    const auto at = [&](int i) { return indices.at(i); };
    switch (mMaxLevel)
    {
    case 1:
        if (depth == 1)
        {
            return mModel.toStringList().value(at(0));
        }
        break;
    case 2:
    {
        const NestedList list = mModel.value<NestedList>();
        if (depth == 1)
        {
            return list.value(at(0));
        }
        if (depth == 2)
        {
            return list.value(at(0)).value(at(1));
        }
        break;
    }
    case 3:
    {
        const NestedList3 list = mModel.value<NestedList3>();
        if (depth == 1)
        {
            return QVariant::fromValue(list.value(at(0)));
        }
        if (depth == 2)
        {
            return list.value(at(0)).value(at(1));
        }
        if (depth == 3)
        {
            return list.value(at(0)).value(at(1)).value(at(2));
        }
        break;
    }
    default:
        break;
    }
    return QVariant();
}

// The base class is not called for an internal drop, since it would move the widget's items and
// leave mModel behind. The value is changed by path and the tree is rebuilt from it.
void NMHoverEditTree::dropEvent(QDropEvent* event)
{
    if (!isInternalDrag(event))
    {
        const QMimeData* data = event->mimeData();
        if (isExternalText(data))
        {
            qDebug() << "formats: " << data->formats();
            qDebug() << "mdata.text: " << data->text();
        }
        return;
    }

    const QPoint pos = event->posF().toPoint();
    QTreeWidgetItem* target = itemAt(pos);
    if (target == nullptr && topLevelItemCount() > 0)
    {
        // A drop below the last item refers to the last top-level item, and the edge test below
        // then turns that into a position behind it.
        target = topLevelItem(topLevelItemCount() - 1);
    }
    const Qt::DropAction action = event->proposedAction();

    QList<int> drop = itemIndices(target);
    if (drop.isEmpty())
    {
        return;
    }
    // The lowest pixels of a row mean "after this item" and the rest of it "before". The last
    // index may thus be one past the end, which an insertion accepts as appending.
    if (pos.y() >= visualItemRect(target).bottom() - 2)
    {
        ++drop.last();
    }

    const int dragDepth = mCurIndices.size();
    const int targetDepth = drop.size();
    const int dropDepth = dragDepth == targetDepth + 1 ? targetDepth : targetDepth - 1;
    if (dropDepth > 0 && dragDepth > targetDepth)
    {
        // the target stands for the parent: the element goes to the end of its children
        const QTreeWidgetItem* parent = itemFromIndices(drop.mid(0, dropDepth));
        if (parent == nullptr)
        {
            return;
        }
        // A parameter dragged from [0, 1] onto step [2] with four parameters gets the path [2, 4].
        drop << parent->childCount();
    }
    // the element only ever lands at its own depth; a move never removes what was not inserted
    if (drop.size() != dragDepth)
    {
        return;
    }

    // The copy goes in before the original is removed, so mCurIndices still addresses the dragged
    // element when elementAt() reads it.
    changeStructure(drop, 1, elementAt(mCurIndices));

    if (action == Qt::MoveAction)
    {
        QList<int> source = mCurIndices;
        const int shared = qMin(source.size(), drop.size());
        int diff = 0;
        // Finds the first level at which the two paths part; positions shift only if that is the
        // last level, where both lie in the same list.
        while (diff < shared && source.at(diff) == drop.at(diff))
        {
            ++diff;
        }
        if (diff == shared || (diff == drop.size() - 1 && drop.at(diff) <= source.at(diff)))
        {
            // the insertion went before the dragged element, in the same list
            ++source[qMin(diff, shared - 1)];
        }
        // In A B C D, moving C from 2 to 0 first gives C A B C D, so the source index had to grow
        // to 3 for the old C to be removed. With a copy action this step is skipped and both
        // elements stay.
        changeStructure(source, 0, QVariant());

        // removing an earlier sibling moves the dropped element up by one
        const int last = source.size() - 1;
        if (drop.mid(0, last) == source.mid(0, last) && drop.at(last) > source.at(last))
        {
            // Moving A from 0 to 2 in A B C D gives A B A C D, then B A C D once the first A is
            // gone, so the moved element sits at 1.
            --drop[last];
        }
    }

    // The path now names the element at its new place, so the rebuild selects it and reports it as
    // clicked.
    mCurIndices = drop;
    updateTree();
}
