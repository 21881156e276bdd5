#ifndef NMTABLEWINDOWSUPPORT_H
#define NMTABLEWINDOWSUPPORT_H

#include <QHeaderView>
#include <QMap>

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
