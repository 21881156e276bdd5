#ifndef NMSELSORTSQLTABLEPROXYMODEL_H
#define NMSELSORTSQLTABLEPROXYMODEL_H

#include <functional>

#include <QAbstractProxyModel>
#include <QItemSelection>
#include <QPair>
#include <QPointer>
#include <QSqlTableModel>

#include "NMLogger.h"

class QSqlQuery;
namespace otb
{
struct SQLiteRebuild;
}

/*! \brief Sorts, selects and changes the SQL table behind an SQL table model with SQL on the
 *  model's own connection; keeps a mapping table of the records in sort order in the table's
 *  database, the where clause of the current selection and that selection as row ranges.
 *
 *  Two row systems: a proxy row is a record's position in the current sort order (the rows the
 *  table window shows); a source row is the record's key minus the smallest key. The connection
 *  stays read-only between operations; an operation that writes opens it writable and ends by
 *  opening it read-only again, which selects the source model anew.
 */
class NMSelSortSqlTableProxyModel : public QAbstractProxyModel
{
    Q_OBJECT
public:
    explicit NMSelSortSqlTableProxyModel(QObject* parent = nullptr);
    ~NMSelSortSqlTableProxyModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    /*! Takes \a model only when it is an SQL table model, else the proxy has no source. */
    void setSourceModel(QAbstractItemModel* model) override;
    QModelIndex mapToSource(const QModelIndex& proxyIndex) const override;
    QModelIndex mapFromSource(const QModelIndex& sourceIndex) const override;

    /*! Selects the source model anew on its table, with the sort and the filter kept here. */
    void reloadSourceModel();

    bool openWriteModel();
    void openReadModel();

    /*! \a len random letters, digits and underscores, a letter first; null for \a len <= 0. */
    static QString getRandomString(int len);

    /*! The source table's key column: its primary key, else a column named "rowidx", else
     *  "rowid"; also reads the smallest key. */
    QString getSourcePK();
    qint64 getMinPKVal() const { return mMinPKVal; }

    /*! Drops the mapping table, when this proxy made one. */
    void removeTempTables();

    QString getFilter() const { return mLastFilter; }
    int getSortColumn() const { return mLastColSort.first; }
    Qt::SortOrder getSortOrder() const { return mLastColSort.second; }
    qint64 getSelCount() const { return mLastSelCount; }

    /*! Makes \a whereClause (without "where") the current selection; with \a showSelRecsOnly
     *  the source model shows the selected records only. An empty clause clears the selection. */
    bool selectRows(const QString& whereClause, bool showSelRecsOnly);
    void clearSelection();
    QItemSelection getProxySelection();
    QItemSelection getSourceSelection();
    QItemSelection getSelectAll();

    /*! The number of records of the whole source table; -1 without a source or on failure. The
     *  count is kept until the source model is selected anew or its row count or filter
     *  changes. */
    qint64 getNumTableRecords();

    bool insertColumn(const QString& name, const QVariant::Type& type);
    bool removeColumn(const QString& name);
    bool createColumnIndex(int column);

    /*! Sets the column to \a expression for the selected records (all records without a
     *  selection); the number of rows changed, 0 with \a error set on failure. */
    int updateData(int column, const QString& columnName, const QString& expression, QString& error);

    bool addRow() { return addRows(1); }
    /*! Appends \a count records with the keys following the largest one. */
    bool addRows(unsigned int count);

    /*! Adds the columns of \a sourceTable to the source table, matching \a targetField with
     *  \a sourceField (left outer join). Runs on the connection in the mode it is in. */
    bool joinTable(const QString& sourceTable, const QString& sourceField, const QString& targetField);

    /*! Adds \a columns of the table \a sourceTable in the database attached as \a schema to the
     *  source table: a record gets the values of each source record whose \a sourceField equals
     *  its \a targetField, NULL without one. The table keeps its key, declared types and
     *  indexes; a keyed table is left as it is when a source key that it matches repeats, a
     *  table without a key repeats its records. One transaction on the connection in the mode
     *  it is in; \a error tells why it failed. */
    bool joinColumns(const QString& targetField, const QString& schema, const QString& sourceTable,
                     const QString& sourceField, const QStringList& columns, QString& error);

protected:
    void resetSourceModel();
    void updateSourceModel(const QString& tableName);
    bool createMappingTable();
    bool updateSelection(QItemSelection& selection, bool proxyRows);

private:
    struct ColumnDefinition
    {
        QString name;
        QString type;
        bool notNull;
        QString defaultValue;
        int keyPosition;
    };

    QString escapeTable(const QString& name) const;
    QString escapeField(const QString& name) const;
    /*! The source table's name as the model holds it, escaped. */
    QString escapedTable() const;
    QString plainTableName() const;

    bool writeMappingTable();
    /*! Opens the connection read-only unless it is; selects the source model afterwards only
     *  with \a select, for operations that select it themselves. */
    void reopenReadOnly(bool select);
    /*! Ends the source model's statement, so that the table may be dropped or altered while the
     *  model keeps its columns until it is selected anew. */
    void releaseSourceStatement();
    /*! Selects the source model once with \a filter and the last sort. */
    bool selectSource(const QString& filter);
    void forgetSelection();

    bool columnDefinitions(QList<ColumnDefinition>& columns, QString& error) const;
    /*! Makes the table anew as \a rebuild says, with its key and indexes, on the model's
     *  connection. */
    bool rebuildTable(const otb::SQLiteRebuild& rebuild, QString& failedStep, QString& err) const;
    bool rebuildWithoutColumn(const QString& name, QString& failedStep, QString& error);
    bool keyToRow(qint64 key, int& row) const;

    /*! Runs \a statements as one transaction on the source connection; \a read sees the
     *  forward-only result of the last statement before the commit. On failure the transaction
     *  is rolled back and \a failed names the index of the failing statement (-1: the
     *  transaction itself). */
    bool runTransaction(const QStringList& statements, QString& error, int* failed = nullptr,
                        const std::function<void(QSqlQuery&)>& read = nullptr) const;
    bool runTransaction(const std::function<bool(QSqlQuery&, QString&)>& work, QString& error) const;

    void logMsg(NMLogger::LogEventType type, const QString& msg) const;
    void logError(const char* operation, const QString& rest) const;

    static const QString ctx;

    QPair<int, Qt::SortOrder> mLastColSort;
    QString mLastFilter;
    QString mTempTableName;
    qint64 mLastSelCount;
    bool mUpdateProxySelection;
    bool mUpdateSourceSelection;
    QItemSelection mProxySelection;
    QItemSelection mSourceSelection;
    QPointer<QSqlTableModel> mSourceModel;
    QString mSourcePK;
    QString mProxyPK;
    bool mLastSelRecsOnly;
    bool mPKIsFstCol;
    qint64 mMinPKVal;
    NMLogger* mLogger;

    // the mapping table is ours only once we created it: a table of the same name made by
    // anyone else is never dropped
    bool mbOwnsMappingTable;

    // the record count, and the source model's row count and filter it was counted with
    qint64 mRecordCount;
    int mCountedRowCount;
    QString mCountedFilter;

    Q_DISABLE_COPY(NMSelSortSqlTableProxyModel)
};

#endif
