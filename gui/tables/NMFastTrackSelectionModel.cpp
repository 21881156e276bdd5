/*
 * Replaces or toggles selected rows by writing the ranges of Qt's private selection data directly,
 * instead of going through the select command. For an SQL table model it sets up a proxy over that
 * model and creates indexes from the proxy; for other models it uses the model itself. Both ways
 * of changing the selection discard the pending gesture, swap the ranges and then emit
 * selectionChanged themselves.
 */
#include "NMFastTrackSelectionModel.h"

#include <QSqlTableModel>

#include "NMFastTrackSelectionModelPrivate.h"
#include "NMSelSortSqlTableProxyModel.h"

NMFastTrackSelectionModel::NMFastTrackSelectionModel(QAbstractItemModel* model)
    : QItemSelectionModel(*new NMFastTrackSelectionModelPrivate, model), mSqlModel(nullptr), mProxyModel(nullptr)
{
    init();
}

NMFastTrackSelectionModel::NMFastTrackSelectionModel(QAbstractItemModel* model, QObject* parent)
    : QItemSelectionModel(*new NMFastTrackSelectionModelPrivate, model), mSqlModel(nullptr), mProxyModel(nullptr)
{
    // The base constructor that accepts the private object is given no parent, so it is set
    // separately.
    setParent(parent);
    init();
}

NMFastTrackSelectionModel::~NMFastTrackSelectionModel() = default;

void NMFastTrackSelectionModel::init()
{
    // The cast yields null for a model that is no SQL table, and mProxyModel then stays null,
    // which the other methods test for.
    mSqlModel = qobject_cast<QSqlTableModel*>(model());
    if (mSqlModel != nullptr)
    {
        mProxyModel = new NMSelSortSqlTableProxyModel(this);
        mProxyModel->setSourceModel(mSqlModel);
    }
}

const QAbstractItemModel* NMFastTrackSelectionModel::indexModel() const
{
    return mProxyModel != nullptr ? static_cast<const QAbstractItemModel*>(mProxyModel) : model();
}

QItemSelection NMFastTrackSelectionModel::getSelection() const
{
    Q_D(const NMFastTrackSelectionModel);
    return d->ranges;
}

void NMFastTrackSelectionModel::setSelection(const QItemSelection& newSel, bool expToRows)
{
    Q_D(NMFastTrackSelectionModel);
    // Drops a gesture in progress, which would otherwise still count on top of the new ranges.
    d->currentSelection.clear();
    d->currentCommand = NoUpdate;

    const QItemSelection previous = d->ranges;
    d->ranges.clear();
    const QAbstractItemModel* im = indexModel();
    if (expToRows && im != nullptr)
    {
        const int lastColumn = im->columnCount(QModelIndex()) - 1;
        for (const QItemSelectionRange& range : newSel)
        {
            // A range over rows 3 to 5 in column 2 of an eight-column table becomes rows 3 to 5,
            // columns 0 to 7.
            d->ranges.append(QItemSelectionRange(im->index(range.top(), 0), im->index(range.bottom(), lastColumn)));
        }
    }
    else
    {
        d->ranges = newSel;
    }
    // Passes the complete new and old ranges, not their difference: a row selected before and
    // after is in both.
    emit selectionChanged(d->ranges, previous);
}

void NMFastTrackSelectionModel::toggleRow(int row, int /*column*/, const QModelIndex& parent)
{
    Q_D(NMFastTrackSelectionModel);
    const QAbstractItemModel* im = indexModel();
    if (im == nullptr)
    {
        return;
    }
    // An SQL model may fetch its rows in portions, so its row count can be smaller than the table;
    // the proxy is asked for the number of records instead.
    const qint64 lastRow = mProxyModel != nullptr ? mProxyModel->getNumTableRecords() - 1 : model()->rowCount(parent) - 1;
    if (row < 0 || row > lastRow)
    {
        return;
    }

    // a selection gesture in progress (a drag in a view) counts as selected
    d->finalize();

    const int lastColumn = im->columnCount(parent) - 1;
    const auto wholeRows = [im, &parent, lastColumn](int top, int bottom) {
        return QItemSelectionRange(im->index(top, 0, parent), im->index(bottom, lastColumn, parent));
    };
    QItemSelection selection;
    bool bRowWasSelected = false;
    // Rebuilds the list without the row. Toggling row 4 splits a range 2 to 6 into 2 to 3 and 5 to
    // 6, toggling row 2 leaves 3 to 6, and a range not containing the row is kept as it is. Ranges
    // beyond the table are dropped.
    for (const QItemSelectionRange& range : qAsConst(d->ranges))
    {
        const int t = range.top();
        const int b = range.bottom();
        if (t < 0 || b < 0 || t > lastRow || b > lastRow)
        {
            continue;
        }
        if (t == b)
        {
            if (t == row)
            {
                bRowWasSelected = true;
            }
            else
            {
                selection.append(range);
            }
        }
        else if (row == t)
        {
            selection.append(wholeRows(row + 1, b));
            bRowWasSelected = true;
        }
        else if (row == b)
        {
            selection.append(wholeRows(t, row - 1));
            bRowWasSelected = true;
        }
        else if (t < row && row < b)
        {
            selection.append(wholeRows(t, row - 1));
            selection.append(wholeRows(row + 1, b));
            bRowWasSelected = true;
        }
        else
        {
            selection.append(range);
        }
    }
    // Only a row found in none of the ranges is added; otherwise leaving it out above was the
    // toggle.
    if (!bRowWasSelected)
    {
        selection.append(wholeRows(row, row));
    }

    d->currentSelection.clear();
    d->currentCommand = NoUpdate;
    const QItemSelection previous = d->ranges;
    d->ranges = selection;
    emit selectionChanged(d->ranges, previous);
}
