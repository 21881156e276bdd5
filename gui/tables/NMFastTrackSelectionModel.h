#ifndef NMFASTTRACKSELECTIONMODEL_H
#define NMFASTTRACKSELECTIONMODEL_H

#include <QItemSelectionModel>

class QSqlTableModel;
class NMSelSortSqlTableProxyModel;
class NMFastTrackSelectionModelPrivate;

/*! \brief The row selection that a map layer and the table windows of its table share: it
 *  replaces a whole selection in one step and toggles single rows, and announces every change
 *  with one selectionChanged whose arguments are the complete new and previous selections.
 *
 *  Over an SQL table model the row bound and the indexes come from a private SQL proxy, which
 *  counts the records of the whole table, so rows the model has not fetched yet can be toggled.
 *  The model serves flat tables: its ranges lie under the root index.
 */
class NMFastTrackSelectionModel : public QItemSelectionModel
{
    Q_OBJECT
    Q_DECLARE_PRIVATE(NMFastTrackSelectionModel)
public:
    explicit NMFastTrackSelectionModel(QAbstractItemModel* model = nullptr);
    NMFastTrackSelectionModel(QAbstractItemModel* model, QObject* parent);
    ~NMFastTrackSelectionModel() override;

    /*! The committed ranges as they stand, without a pending selection gesture. */
    QItemSelection getSelection() const;

    /*! Replaces the selection by \a newSel; with \a expToRows every range is widened to whole
     *  rows. A pending selection gesture is dropped. */
    void setSelection(const QItemSelection& newSel, bool expToRows = false);

    /*! Selects \a row when it is not selected, else deselects it; whole rows are toggled, so
     *  \a column is not used. Rows outside the table change nothing. */
    void toggleRow(int row, int column, const QModelIndex& parent = QModelIndex());

private:
    void init();
    const QAbstractItemModel* indexModel() const;

    QSqlTableModel* mSqlModel;
    NMSelSortSqlTableProxyModel* mProxyModel;

    Q_DISABLE_COPY(NMFastTrackSelectionModel)
};

#endif
