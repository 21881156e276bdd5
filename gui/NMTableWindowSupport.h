#ifndef NMTABLEWINDOWSUPPORT_H
#define NMTABLEWINDOWSUPPORT_H

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QMap>
#include <QMenu>
#include <QMouseEvent>

/*! \brief What the table windows share in reading presses on their column header. */
namespace nmtablewindow
{

/*! A header press beside all columns. */
constexpr int kNoColumn = -1;
/*! A header press within five pixels of a column border, where it resizes the column. */
constexpr int kAtBorder = -2;

/*! The column under a press at \a x of the horizontal \a header's viewport, or kNoColumn or
 *  kAtBorder. */
inline int pressedColumn(const QHeaderView* header, int x)
{
    const int column = header->logicalIndexAt(x);
    if (column < 0)
    {
        return kNoColumn;
    }
    if (header->logicalIndexAt(x - 5) != column || header->logicalIndexAt(x + 5) != column)
    {
        return kAtBorder;
    }
    return column;
}

/*! A press \a me on the horizontal \a header's viewport: beside all columns it empties
 *  \a lastClicked; on a column (not at its border) it names it in \a lastClicked as \a model
 *  heads it, and the right button opens \a menu (popup, not exec: the window's operations run
 *  from the menu's actions), the left one calls \a sort with the column. */
template <class TSort>
void headerPressed(const QHeaderView* header, const QMouseEvent* me, const QAbstractItemModel* model,
                   QString& lastClicked, QMenu* menu, TSort sort)
{
    const int column = pressedColumn(header, me->pos().x());
    if (column == kNoColumn)
    {
        lastClicked.clear();
    }
    if (column < 0)
    {
        return;
    }
    lastClicked = model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    if (me->button() == Qt::RightButton)
    {
        menu->popup(me->globalPos());
    }
    else if (me->button() == Qt::LeftButton)
    {
        sort(column);
    }
}

/*! The order of the next sort of \a column: ascending at its first sort and after a descending
 *  one, else descending; the order is recorded in \a ascending. */
inline Qt::SortOrder nextSortOrder(QMap<int, bool>& ascending, int column)
{
    const auto last = ascending.constFind(column);
    const bool asc = last == ascending.constEnd() || !last.value();
    ascending[column] = asc;
    return asc ? Qt::AscendingOrder : Qt::DescendingOrder;
}

} // namespace nmtablewindow

#endif
