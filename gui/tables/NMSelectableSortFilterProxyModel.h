#ifndef NMSELECTABLESORTFILTERPROXYMODEL_H
#define NMSELECTABLESORTFILTERPROXYMODEL_H

#include <QAbstractProxyModel>
#include <QItemSelection>
#include <QList>
#include <QPointer>

class NMLogger;

/*! \brief A sorting, row-hiding and row-filtering proxy over a flat in-memory model that
 *  keeps plain integer maps between four row spaces and converts row selections between them.
 *
 *  Raw rows are the source model's rows; source rows number the raw rows that are not
 *  hidden; proxy rows are source rows in sort order; with the filter on, the proxy shows the
 *  proxy rows of its filter list. The maps follow hiding and showing, not row changes of the
 *  source. Column changes of the source are announced as the proxy's own.
 *
 *  Selections built here are made of this proxy's indexes whose rows carry raw rows (source
 *  selections) or proxy rows (proxy selections); receivers use only their row numbers.
 */
class NMSelectableSortFilterProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit NMSelectableSortFilterProxyModel(QObject* parent = nullptr);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& idx) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    bool hasChildren(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    /*! Passed to the source; the source announces where the column really arrives. */
    bool insertColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int column, int count, const QModelIndex& parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    void setSourceModel(QAbstractItemModel* sourceModel) override;

    QModelIndex mapToSource(const QModelIndex& proxyIdx) const override;
    QModelIndex mapFromSource(const QModelIndex& srcIdx) const override;
    QItemSelection mapSelectionToSource(const QItemSelection& proxySelection) const override;
    QItemSelection mapSelectionFromSource(const QItemSelection& sourceSelection) const override;

    /*! The number of raw rows that are not hidden. */
    int sourceRowCount() const;
    /*! For callers that changed the source's columns behind the proxy. */
    void notifyLayoutUpdate();
    void setDynamicSortFilter(bool) {}
    /*! Per raw row its source row, or -1 for a hidden row. */
    const QList<int>& getRaw2Source() const { return mRaw2Source; }

    void hideSource(const QList<int>& rows);
    void showSource(const QList<int>& rows);
    void setFilterOn(bool yesno);
    bool isFilterOn() const { return mbFilterOn; }
    void addToFilter(const QItemSelection& proxySel);
    void removeFromFilter(const QItemSelection& srcSel);
    void clearFilter();

    /*! Appends one range per run of consecutive rows of the ascending \a list; with \a rowsonly
     *  a range covers column 0, else all columns. */
    void itemSelectionFromIndexList(const QList<int>& list, QItemSelection& isel, bool rowsonly) const;
    /*! The raw rows that are not hidden. */
    QItemSelection getSourceSelection(bool rowsonly) const;
    /*! The proxy rows of the raw rows in \a sourceSelection, in sort order and unfiltered. */
    QItemSelection mapRowSelectionFromSource(const QItemSelection& sourceSelection, bool rowsonly) const;
    /*! The visible rows (raw rows with \a bSourceSelection, else proxy rows) that \a selection
     *  does not cover. */
    QItemSelection swapRowSelection(const QItemSelection& selection, bool bSourceSelection, bool rowsonly) const;

protected:
    /*! Renumbers the source rows after hiding or showing; the order becomes the source order. */
    void resetMapping();
    /*! mapToSource that logs why an index has no source. */
    QModelIndex mapToRaw(const QModelIndex& idx) const;

private:
    QModelIndex rawIndex(const QModelIndex& idx, bool logInvalid) const;
    /*! Orders mProxy2Source by the source's display values in \a column, read once per row. */
    void sortProxyRows(int column, Qt::SortOrder order);
    template <class TIter>
    void appendRuns(TIter begin, TIter end, QItemSelection& isel, bool rowsonly) const;

    NMLogger* mLogger;
    QPointer<QAbstractItemModel> mSourceModel;
    QList<int> mRaw2Source;
    QList<int> mSource2Raw;
    QList<int> mProxy2Source;
    QList<int> mSource2Proxy;
    QList<int> mFilter2Proxy;
    bool mbFilterOn;
    // true while setData writes through the source: its own announcement is the one passed on
    bool mbWritingSource = false;
    Qt::SortOrder mSortOrder;
    int mSortColumn;

    Q_DISABLE_COPY(NMSelectableSortFilterProxyModel)
};

#endif
