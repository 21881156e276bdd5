/*
 * Shows an SQL table in a chosen sort order, turns where clauses into row selections, and changes
 * the table's columns, records and values. Without a sort, proxy and source rows are the same;
 * with one, a mapping table in the database ties record keys to proxy rows. A selection is kept as
 * its clause, and its row ranges are worked out when a getter finds them marked stale. The
 * connection stays read-only between changes: a change such as insertColumn reopens it writable,
 * runs one transaction, reopens it read-only and selects the source model anew. Reopening ends
 * every running query, which decides the order of steps in many methods.
 */
#include "NMSelSortSqlTableProxyModel.h"

#include <limits>

#include <QMap>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTime>

#include <sqlite3.h>

#include "NMGlobalHelper.h"
#include "NMQSQLiteDriver.h"
#include "NMQSQLiteResult.h"
#include "NMSqlTableModel.h"
#include "otbSQLiteRebuild.h"

namespace
{

// The word READONLY in these options is what isReadOnly looks for. The writable options must not
// contain it, or the two modes could no longer be told apart.
const QString kReadOnlyOptions =
    QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI");
const QString kWritableOptions = QStringLiteral("QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_INIT_SPATIALITE;QSQLITE_OPEN_URI");

bool isReadOnly(const QSqlDatabase& db)
{
    // The mode is read from the connect options, not from the database file, so a connection that
    // was opened elsewhere without the read-only option counts as writable.
    return db.connectOptions().contains(QLatin1String("READONLY"));
}

bool isOpenIn(const QSqlDatabase& db, bool readOnly)
{
    // Lets the mode switches return early when nothing has to change, which spares the source
    // model's running query.
    return db.isValid() && db.isOpen() && isReadOnly(db) == readOnly;
}

/*! The SQLite connection behind \a db; null for another driver. */
sqlite3* connectionHandle(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    // The type name is compared first because the handle is a driver-specific pointer: that of
    // another driver must not be used as an SQLite connection.
    return handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0 ? qvariant_cast<sqlite3*>(handle) : nullptr;
}

// The declared type for a new column. Types without a case of their own, such as booleans, dates
// and unsigned 64-bit integers, become TEXT.
QString sqlType(QVariant::Type type)
{
    switch (type)
    {
    case QVariant::Int:
    case QVariant::LongLong:
        return QStringLiteral("INTEGER");
    case QVariant::Double:
        return QStringLiteral("REAL");
    default:
        return QStringLiteral("TEXT");
    }
}

} // namespace

const QString NMSelSortSqlTableProxyModel::ctx = QStringLiteral("NMSelSortSqlTableProxyModel");

// The mapping table's random name is drawn once per proxy, so each rebuild replaces the same
// table. Sort column -1 stands for unsorted, record count -1 for not counted yet, and smallest key
// 1 serves until getSourcePK has read the real one.
NMSelSortSqlTableProxyModel::NMSelSortSqlTableProxyModel(QObject* parent)
    : QAbstractProxyModel(parent), mLastColSort(-1, Qt::AscendingOrder), mLastFilter(QLatin1String("")),
      mTempTableName(getRandomString(15)), mLastSelCount(0), mUpdateProxySelection(false),
      mUpdateSourceSelection(false), mSourceModel(nullptr), mSourcePK(QLatin1String("")),
      mProxyPK(QLatin1String("")), mLastSelRecsOnly(false), mPKIsFstCol(true), mMinPKVal(1),
      mLogger(NMGlobalHelper::createLogger(this)), mbOwnsMappingTable(false), mRecordCount(-1), mCountedRowCount(-1)
{
}

// Drops nothing in the database. The mapping table is an ordinary table, so removeTempTables has
// to be called while the source model still exists.
NMSelSortSqlTableProxyModel::~NMSelSortSqlTableProxyModel() = default;

void NMSelSortSqlTableProxyModel::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    nmLogNow(mLogger, type, msg, true);
}

void NMSelSortSqlTableProxyModel::logError(const char* operation, const QString& rest) const
{
    // All three texts go in with one arg call, so a percent sign followed by a digit in an SQL
    // error is not taken for a placeholder. The rest brings its own separator.
    logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("%1::%2()%3").arg(ctx, QLatin1String(operation), rest));
}

QString NMSelSortSqlTableProxyModel::escapeTable(const QString& name) const
{
    // This and the helpers below use the source model without a check, so their callers must have
    // made sure that there is one.
    return mSourceModel->database().driver()->escapeIdentifier(name, QSqlDriver::TableName);
}

QString NMSelSortSqlTableProxyModel::escapeField(const QString& name) const
{
    return mSourceModel->database().driver()->escapeIdentifier(name, QSqlDriver::FieldName);
}

QString NMSelSortSqlTableProxyModel::escapedTable() const
{
    return escapeTable(mSourceModel->tableName());
}

// The table name for places that take it as a value, such as a bound parameter or the rebuild
// functions. Quotes would count as part of the name there; SQL text uses escapedTable instead.
QString NMSelSortSqlTableProxyModel::plainTableName() const
{
    // the model may hold the table name escaped
    const QSqlDriver* driver = mSourceModel->database().driver();
    const QString name = mSourceModel->tableName();
    return driver->isIdentifierEscaped(name, QSqlDriver::TableName) ? driver->stripDelimiters(name, QSqlDriver::TableName)
                                                                   : name;
}

QString NMSelSortSqlTableProxyModel::getRandomString(int len)
{
    return NMGlobalHelper::getRandomString(len);
}

// Runs the work between begin and commit. A false result rolls everything back and keeps the error
// text that the work has set. SQLite does not nest transactions, so the work must not call a
// method that comes back here, such as mapToSource or getNumTableRecords.
bool NMSelSortSqlTableProxyModel::runTransaction(const std::function<bool(QSqlQuery&, QString&)>& work,
                                                 QString& error) const
{
    QSqlDatabase db = mSourceModel->database();
    if (!db.transaction())
    {
        error = db.lastError().text();
        return false;
    }
    bool ok = false;
    {
        QSqlQuery query(db);
        // Rows are read once from first to last, so the driver need not keep them in memory.
        query.setForwardOnly(true);
        ok = work(query, error);
        // The statement is finished and the query destroyed before the commit or rollback, because
        // a statement still in progress can make SQLite refuse to end the transaction.
        query.finish();
        query.clear();
    }
    if (ok && db.commit())
    {
        return true;
    }
    // Reached with ok set only when the commit itself failed. Otherwise the error already holds
    // the reason given by the work, which must not be overwritten.
    if (ok)
    {
        error = db.lastError().text();
    }
    db.rollback();
    return false;
}

// Runs the statements in order and stops at the first that fails, whose position goes to failed.
// The position stays -1 when the transaction could not begin or commit, so callers must check it
// before using it as an index.
bool NMSelSortSqlTableProxyModel::runTransaction(const QStringList& statements, QString& error, int* failed,
                                                 const std::function<void(QSqlQuery&)>& read) const
{
    if (failed != nullptr)
    {
        *failed = -1;
    }
    return runTransaction(
        [&](QSqlQuery& query, QString& err) {
            for (int i = 0; i < statements.size(); ++i)
            {
                if (!query.exec(statements.at(i)))
                {
                    err = query.lastError().text();
                    if (failed != nullptr)
                    {
                        *failed = i;
                    }
                    return false;
                }
            }
            if (read)
            {
                // Sees the result of the last statement. It has to run here, inside the
                // transaction, because the query is cleared before the commit.
                read(query);
            }
            return true;
        },
        error);
}

// ---------------------------------------------------------------------------------------------
// source model and item model operations

void NMSelSortSqlTableProxyModel::setSourceModel(QAbstractItemModel* model)
{
    QSqlTableModel* previous = mSourceModel;
    // A model that is no QSqlTableModel gives null here, which leaves the proxy without a source:
    // it then reports no rows and its operations return early.
    mSourceModel = qobject_cast<QSqlTableModel*>(model);
    QAbstractProxyModel::setSourceModel(mSourceModel);
    if (previous != nullptr)
    {
        // Both directions are cut. Otherwise the old model would go on passing on this proxy's
        // signals, and its resets would still discard the record count of the new one.
        disconnect(this, nullptr, previous, nullptr);
        disconnect(previous, nullptr, this, nullptr);
    }
    mRecordCount = -1;
    if (mSourceModel == nullptr)
    {
        return;
    }

    // the changes the proxy announces reach the views on the source model
    connect(this, SIGNAL(rowsInserted(QModelIndex, int, int)), mSourceModel, SIGNAL(rowsInserted(QModelIndex, int, int)));
    connect(this, SIGNAL(columnsInserted(QModelIndex, int, int)), mSourceModel,
            SIGNAL(columnsInserted(QModelIndex, int, int)));
    connect(this, SIGNAL(dataChanged(QModelIndex, QModelIndex)), mSourceModel, SIGNAL(dataChanged(QModelIndex, QModelIndex)));
    connect(this, SIGNAL(rowsRemoved(QModelIndex, int, int)), mSourceModel, SIGNAL(rowsRemoved(QModelIndex, int, int)));
    connect(this, SIGNAL(columnsRemoved(QModelIndex, int, int)), mSourceModel,
            SIGNAL(columnsRemoved(QModelIndex, int, int)));
    // every select may find another table content
    connect(mSourceModel, &QAbstractItemModel::modelReset, this, [this]() { mRecordCount = -1; });

    // Reads the key's name and smallest value from the table, so the source model must have its
    // table set before it is handed over.
    mSourcePK = getSourcePK();
    mProxyPK = QStringLiteral("nm_proxy_id");
}

QModelIndex NMSelSortSqlTableProxyModel::index(int row, int column, const QModelIndex& /*parent*/) const
{
    // The row is not checked against rowCount. updateSelection relies on this when it builds
    // ranges over records that the source model may not have fetched yet.
    return createIndex(row, column, const_cast<NMSelSortSqlTableProxyModel*>(this));
}

QModelIndex NMSelSortSqlTableProxyModel::parent(const QModelIndex& /*index*/) const
{
    return QModelIndex();
}

int NMSelSortSqlTableProxyModel::rowCount(const QModelIndex& /*parent*/) const
{
    return mSourceModel ? mSourceModel->rowCount() : 0;
}

int NMSelSortSqlTableProxyModel::columnCount(const QModelIndex& /*parent*/) const
{
    return mSourceModel ? mSourceModel->columnCount() : 0;
}

QVariant NMSelSortSqlTableProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (!mSourceModel)
    {
        return QVariant();
    }
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
    {
        // Rows are numbered from 1 in the order shown, so the numbers do not move with the records
        // when the table is sorted.
        return section + 1;
    }
    return mSourceModel->headerData(section, orientation, role);
}

QVariant NMSelSortSqlTableProxyModel::data(const QModelIndex& index, int role) const
{
    if (!mSourceModel)
    {
        return QVariant();
    }
    return mSourceModel->data(mapToSource(index), role);
}

Qt::ItemFlags NMSelSortSqlTableProxyModel::flags(const QModelIndex& index) const
{
    if (index.row() >= 0 && index.column() >= 0 && index.model() != nullptr)
    {
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
    }
    return Qt::NoItemFlags;
}

void NMSelSortSqlTableProxyModel::resetSourceModel()
{
    if (mSourceModel)
    {
        // Takes the filter off the source model and applies the current sort again. The stored
        // clause and the selections made from it stay.
        selectSource(QString());
    }
}

void NMSelSortSqlTableProxyModel::updateSourceModel(const QString& tableName)
{
    if (!mSourceModel)
    {
        return;
    }
    // setTable resets the model's sort and filter, so both are set again afterwards and before the
    // select, which then runs once with all of it in place.
    mSourceModel->setTable(tableName);
    if (mLastColSort.first >= 0)
    {
        mSourceModel->setSort(mLastColSort.first, mLastColSort.second);
    }
    // The clause filters the model only while just the selected records are shown. Otherwise it
    // marks rows and the whole table stays visible.
    mSourceModel->setFilter(mLastSelRecsOnly ? mLastFilter : QString());
    mSourceModel->select();
    // The new table content may put the selected records on other rows, so both selections are
    // worked out again at the next request.
    mUpdateProxySelection = true;
    mUpdateSourceSelection = true;
}

void NMSelSortSqlTableProxyModel::reloadSourceModel()
{
    if (!mSourceModel)
    {
        return;
    }
    // Kept in a variable because clear() empties the model's table name as well.
    const QString tableName = mSourceModel->tableName();
    mSourceModel->clear();
    updateSourceModel(tableName);
}

bool NMSelSortSqlTableProxyModel::selectSource(const QString& filter)
{
    // a populated model selects itself again when its filter is set; without its statement it
    // waits for the one select below
    releaseSourceStatement();
    mSourceModel->setFilter(filter);
    if (mLastColSort.first >= 0)
    {
        mSourceModel->setSort(mLastColSort.first, mLastColSort.second);
    }
    // The result tells selectRows whether the database accepted the filter, so that it can go back
    // to the previous one.
    return mSourceModel->select();
}

void NMSelSortSqlTableProxyModel::releaseSourceStatement()
{
    // the model's query shares its result with this copy
    QSqlQuery query = mSourceModel->query();
    // Finishing the copy therefore ends the model's own statement. While that is open, SQLite
    // refuses to drop the table it reads from.
    query.finish();
}

// ---------------------------------------------------------------------------------------------
// connection modes, key and mapping table

bool NMSelSortSqlTableProxyModel::openWriteModel()
{
    if (!mSourceModel)
    {
        return false;
    }
    // Copies of a QSqlDatabase share one connection, so reopening this one changes the mode for
    // the source model too.
    QSqlDatabase db = mSourceModel->database();
    if (isOpenIn(db, false))
    {
        return true;
    }
    // Connect options take effect when a connection is opened, hence the close first. It ends all
    // queries of the connection: whatever the caller still needs from the source model's query
    // must be read before.
    db.close();
    db.setConnectOptions(kWritableOptions);
    if (db.open())
    {
        return true;
    }
    logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Failed opening write connection to the table: ") +
                                       db.lastError().text());
    // the table stays readable
    openReadModel();
    return false;
}

void NMSelSortSqlTableProxyModel::openReadModel()
{
    reopenReadOnly(true);
}

// Callers that set up and select the source model themselves pass false, which saves reading a
// large table twice. A connection that is already read-only is left alone and nothing is selected.
void NMSelSortSqlTableProxyModel::reopenReadOnly(bool select)
{
    if (!mSourceModel)
    {
        return;
    }
    QSqlDatabase db = mSourceModel->database();
    if (isOpenIn(db, true))
    {
        return;
    }
    db.close();
    db.setConnectOptions(kReadOnlyOptions);
    if (!db.open())
    {
        logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Failed opening a read-only connection to the table: ") +
                                           db.lastError().text());
        return;
    }
    if (select)
    {
        mSourceModel->select();
    }
}

// Takes the first field of the declared primary key, else a column named rowidx, else SQLite's own
// rowid. On the way it sets two members that others build on: whether the key is the first column,
// for addRows, and the smallest key, for all conversions between keys and rows.
QString NMSelSortSqlTableProxyModel::getSourcePK()
{
    if (!mSourceModel)
    {
        return QString();
    }
    QString key;
    const QSqlIndex primaryKey = mSourceModel->primaryKey();
    if (!primaryKey.isEmpty())
    {
        key = primaryKey.fieldName(0);
    }
    else
    {
        for (int c = 0; c < mSourceModel->columnCount() && key.isEmpty(); ++c)
        {
            if (mSourceModel->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString() == QLatin1String("rowidx"))
            {
                key = QStringLiteral("rowidx");
            }
        }
        if (key.isEmpty())
        {
            key = QStringLiteral("rowid");
        }
    }
    mPKIsFstCol =
        key.compare(mSourceModel->headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), Qt::CaseInsensitive) == 0;

    QSqlQuery query(mSourceModel->database());
    query.setForwardOnly(true);
    if (!query.exec(QStringLiteral("select min(%1) from %2").arg(escapeField(key), escapedTable())))
    {
        logError("getSourcePK", QStringLiteral(" : ") + query.lastError().text());
    }
    // an empty table keeps the smallest key that its first added record gets
    else if (query.next() && !query.value(0).isNull())
    {
        // The smallest key belongs to row 0. In a table whose keys start at 0 key 7 is row 7;
        // where they start at 1 it is row 6.
        mMinPKVal = query.value(0).toLongLong();
        logMsg(NMLogger::NM_LOG_DEBUG, ctx + QStringLiteral(": min PK value = ") + QString::number(mMinPKVal));
    }
    return key;
}

bool NMSelSortSqlTableProxyModel::columnDefinitions(QList<ColumnDefinition>& columns, QString& error) const
{
    QSqlQuery query(mSourceModel->database());
    query.setForwardOnly(true);
    if (!query.prepare(QStringLiteral("SELECT name, type, \"notnull\", dflt_value, pk FROM pragma_table_info(?)")))
    {
        error = query.lastError().text();
        return false;
    }
    query.addBindValue(plainTableName());
    if (!query.exec())
    {
        error = query.lastError().text();
        return false;
    }
    columns.clear();
    while (query.next())
    {
        // The last value is 0 for a column outside the primary key, else its position in the key
        // counted from 1.
        columns.append(ColumnDefinition{query.value(0).toString(), query.value(1).toString(), query.value(2).toInt() != 0,
                                        query.value(3).toString(), query.value(4).toInt()});
    }
    if (columns.isEmpty())
    {
        error = QStringLiteral("no such table: %1").arg(plainTableName());
        return false;
    }
    return true;
}

// Copies the source table, in the current sort order, into a table whose own integer key counts
// the records from 1: proxy row r is the record with id r + 1. The connection is left writable in
// the end, so callers switch it back, as createMappingTable and sort do.
bool NMSelSortSqlTableProxyModel::writeMappingTable()
{
    if (!openWriteModel())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("NMSelSortSqlTableProxyModel::createMappingTable() - openWriteModel failed!"));
        return false;
    }
    const QString mapping = escapeTable(mTempTableName);
    QString error;
    if (mbOwnsMappingTable)
    {
        // The new table reuses the name, so the old one has to go first.
        if (!runTransaction({QStringLiteral("drop table if exists %1").arg(mapping)}, error))
        {
            logError("createMappingTable", QStringLiteral(" - drop mapping table: ") + error);
            return false;
        }
        // Cleared at once: if a later step fails, the proxy must not claim a table that is gone.
        mbOwnsMappingTable = false;
    }

    QList<ColumnDefinition> columns;
    if (!columnDefinitions(columns, error))
    {
        logError("createMappingTable", QStringLiteral(" - fetching source table SQL: ") + error);
        return false;
    }
    // The key goes second, the other columns follow with their declared types. A key that is
    // not the first column is not copied twice, and "rowid" reads the record's row id.
    QStringList definitions{QStringLiteral("%1 integer primary key").arg(mProxyPK),
                            escapeField(mSourcePK) + QStringLiteral(" integer")};
    QStringList copied{escapeField(mSourcePK)};
    for (const ColumnDefinition& column : qAsConst(columns))
    {
        // SQLite ignores case in column names, so a key spelled differently must still be
        // recognised, or it would be defined twice.
        if (column.name.compare(mSourcePK, Qt::CaseInsensitive) != 0)
        {
            definitions << (escapeField(column.name) + QLatin1Char(' ') + column.type).trimmed();
            copied << escapeField(column.name);
        }
    }

    QString order;
    const QString sortColumn = mSourceModel->record().fieldName(mLastColSort.first);
    if (mLastColSort.first >= 0 && !sortColumn.isEmpty())
    {
        order = QStringLiteral("order by %1 %2")
                    .arg(escapeField(sortColumn),
                         mLastColSort.second == Qt::DescendingOrder ? QStringLiteral("DESC") : QStringLiteral("ASC"));
    }

    // made and filled in one step, so that no empty mapping table is left behind
    int failed = -1;
    const QString columnList = copied.join(QStringLiteral(", "));
    // For a table t with the columns rowidx, a and b, sorted by a descending, the second statement
    // copies rowidx, a, b from t ordered by a DESC. The record with the largest a is inserted
    // first and gets id 1, which is proxy row 0.
    if (!runTransaction({QStringLiteral("Create table %1 (%2)").arg(mapping, definitions.join(QStringLiteral(", "))),
                         QStringLiteral("Insert into %1 (%2) select %2 from %3 %4")
                             .arg(mapping, columnList, escapedTable(), order)},
                        error, &failed))
    {
        logError("createMappingTable", (failed == 1 ? QStringLiteral(" - populate mapping table: ")
                                                    : QStringLiteral(" - create new empty mapping table: ")) +
                                           error);
        return false;
    }
    mbOwnsMappingTable = true;
    return true;
}

bool NMSelSortSqlTableProxyModel::createMappingTable()
{
    const bool ok = writeMappingTable();
    // Runs after a failure too, so that callers get the connection back read-only and the source
    // model selected.
    openReadModel();
    return ok;
}

void NMSelSortSqlTableProxyModel::removeTempTables()
{
    // Without a mapping table of its own the proxy leaves the connection alone, so a needless call
    // costs no reopening.
    if (!mSourceModel || !mbOwnsMappingTable || !openWriteModel())
    {
        return;
    }
    {
        QSqlQuery query(mSourceModel->database());
        if (query.exec(QStringLiteral("drop table if exists %1").arg(escapeTable(mTempTableName))))
        {
            // Cleared only after a successful drop, so a later call tries again after a failure.
            mbOwnsMappingTable = false;
        }
        else
        {
            const auto* model = qobject_cast<const NMSqlTableModel*>(mSourceModel.data());
            logMsg(NMLogger::NM_LOG_ERROR,
                   QStringLiteral("Failed removing temp tables from '%1': %2")
                       .arg(model ? model->getDatabaseName() : mSourceModel->database().databaseName(),
                            query.lastError().text()));
        }
        query.finish();
    }
    // The query went out of scope with the block above, so no statement of this method is open
    // when the connection is closed here.
    openReadModel();
}

// ---------------------------------------------------------------------------------------------
// sorting and index mapping

void NMSelSortSqlTableProxyModel::sort(int column, Qt::SortOrder order)
{
    // Asking again for the current column and order does nothing, so a repeated call does not
    // bring changed values into order.
    if (!mSourceModel || (column == mLastColSort.first && order == mLastColSort.second))
    {
        return;
    }
    emit layoutAboutToBeChanged();
    mSourceModel->setSort(column, order);
    // Has to be stored before writeMappingTable runs, which takes its order from here.
    mLastColSort = qMakePair(column, order);
    mUpdateProxySelection = true;
    mUpdateSourceSelection = true;

    // The mapping table comes first: opening the connection writable ends the source model's
    // query anyway, and selecting a large table sorts all of it, so the model is selected once,
    // in its new order, when the connection is read-only again.
    writeMappingTable();
    reopenReadOnly(false);
    if (!mSourceModel->select())
    {
        logError("sort", QStringLiteral(" : failed sorting column #%1 \nTry indexing the column and try again.").arg(column));
    }
    emit layoutChanged();
}

// The inverse of row + smallest key, which holds for keys that run without gaps. With smallest key
// 1, key 12 is row 11. A key below the smallest gives a negative row and is refused, as is one
// beyond the range of int.
bool NMSelSortSqlTableProxyModel::keyToRow(qint64 key, int& row) const
{
    const qint64 r = key - mMinPKVal;
    if (r < 0 || r > std::numeric_limits<int>::max())
    {
        return false;
    }
    row = int(r);
    return true;
}

// Goes from row to key to mapping id to proxy row. With smallest key 1, source row 11 is key 12;
// if the mapping table lists that key under id 5, the proxy row is 4. While sorted, each call
// costs a query in its own transaction.
QModelIndex NMSelSortSqlTableProxyModel::mapFromSource(const QModelIndex& sourceIndex) const
{
    if (!mSourceModel)
    {
        return QModelIndex();
    }
    if (mLastColSort.first < 0)
    {
        return index(sourceIndex.row(), sourceIndex.column());
    }
    const QString sql = QStringLiteral("Select %1 from %2 where %3 = %4;")
                            .arg(escapeField(mProxyPK), escapeTable(mTempTableName), escapeField(mSourcePK),
                                 QString::number(sourceIndex.row() + mMinPKVal));
    logMsg(NMLogger::NM_LOG_DEBUG, ctx + QStringLiteral(": tv mapFromSource (srcIdx): ") + sql);
    qint64 proxyId = 0;
    QString error;
    if (!runTransaction({sql}, error, nullptr, [&proxyId](QSqlQuery& q) {
            if (q.next())
            {
                proxyId = q.value(0).toLongLong();
            }
        }))
    {
        logError("mapFromSource", QStringLiteral(" : ") + error);
        return QModelIndex();
    }
    // Mapping ids start at 1, so the initial 0 says that no record was found.
    if (proxyId < 1 || proxyId - 1 > std::numeric_limits<int>::max())
    {
        return QModelIndex();
    }
    logMsg(NMLogger::NM_LOG_DEBUG, ctx + QStringLiteral(": >> mapped proxyIdx + srcToProxy: "));
    return index(int(proxyId - 1), sourceIndex.column());
}

// The way back: proxy row 4 is mapping id 5, whose source key, say 12, gives source row 11 when
// the smallest key is 1. A row without a mapping record gives an invalid index.
QModelIndex NMSelSortSqlTableProxyModel::mapToSource(const QModelIndex& proxyIndex) const
{
    if (!mSourceModel)
    {
        return QModelIndex();
    }
    if (mLastColSort.first < 0)
    {
        return mSourceModel->index(proxyIndex.row(), proxyIndex.column());
    }
    // The row is widened before 1 is added, so the largest int row does not overflow.
    const QString sql = QStringLiteral("Select %1 from %2 where %3 = %4;")
                            .arg(escapeField(mSourcePK), escapeTable(mTempTableName), escapeField(mProxyPK),
                                 QString::number(qint64(proxyIndex.row()) + 1));
    logMsg(NMLogger::NM_LOG_DEBUG, ctx + QStringLiteral(": tv mapToSource (proxyIdx): ") + sql);
    QVariant key;
    QString error;
    if (!runTransaction({sql}, error, nullptr, [&key](QSqlQuery& q) {
            if (q.next())
            {
                key = q.value(0);
            }
        }))
    {
        logError("mapToSource", QStringLiteral(" : ") + error);
        return QModelIndex();
    }
    int row = -1;
    if (key.isNull() || !keyToRow(key.toLongLong(), row))
    {
        return QModelIndex();
    }
    return mSourceModel->index(row, proxyIndex.column());
}

// ---------------------------------------------------------------------------------------------
// selection and record count

bool NMSelSortSqlTableProxyModel::selectRows(const QString& whereClause, bool showSelRecsOnly)
{
    if (!mSourceModel)
    {
        return false;
    }
    const bool previousSelRecsOnly = mLastSelRecsOnly;
    mLastSelRecsOnly = showSelRecsOnly;
    // The source model is selected again if its filter is to be set, replaced or taken off. A
    // selection that merely marks rows leaves it untouched.
    if (showSelRecsOnly || previousSelRecsOnly)
    {
        emit layoutAboutToBeChanged();
        const QString previousFilter = mSourceModel->filter();
        if (!selectSource(showSelRecsOnly ? whereClause : QString()))
        {
            // back to the records shown before
            mLastSelRecsOnly = previousSelRecsOnly;
            selectSource(previousFilter);
            emit layoutChanged();
            return false;
        }
        emit layoutChanged();
    }
    // Stored only after the select went through, so a refused filter leaves the previous selection
    // in force.
    mLastFilter = whereClause;
    if (whereClause.isEmpty())
    {
        clearSelection();
    }
    else
    {
        mUpdateProxySelection = true;
        mUpdateSourceSelection = true;
    }
    return true;
}

// Touches the members alone and not the source model, so removeColumn can call it ahead of its own
// reload. The flags go down because empty selections are up to date for an empty clause.
void NMSelSortSqlTableProxyModel::forgetSelection()
{
    mLastFilter.clear();
    mProxySelection.clear();
    mSourceSelection.clear();
    mLastSelCount = 0;
    mUpdateProxySelection = false;
    mUpdateSourceSelection = false;
}

void NMSelSortSqlTableProxyModel::clearSelection()
{
    if (!mSourceModel)
    {
        return;
    }
    emit layoutAboutToBeChanged();
    // Also takes off a filter that showed the selected records only, so the whole table is visible
    // again.
    selectSource(QString());
    forgetSelection();
    emit layoutChanged();
}

// Runs the clause on the mapping table for proxy rows or on the source table for source rows. The
// mapping table carries the source's columns, so the same clause fits both. On failure the old
// selection and its stale mark stay, and the next request tries again.
bool NMSelSortSqlTableProxyModel::updateSelection(QItemSelection& selection, bool proxyRows)
{
    if (mLastFilter.isEmpty())
    {
        selection.clear();
        return true;
    }
    // only proxy rows need the mapping table
    if (proxyRows && (!mbOwnsMappingTable || !mSourceModel->database().tables().contains(mTempTableName)) &&
        !createMappingTable())
    {
        logError("updateSelection", QStringLiteral(" : Failed to create selection mapping table!"));
        return false;
    }

    const QString idColumn = escapeField(proxyRows ? mProxyPK : mSourcePK);
    const QString table = proxyRows ? escapeTable(mTempTableName) : escapedTable();
    // Turns an id into a row: mapping ids start at 1 and source keys at the smallest key.
    const qint64 offset = proxyRows ? -1 : -mMinPKVal;
    // The ascending order is essential: the loop below joins a row to the current range only if it
    // directly follows the previous one.
    const QString sql = QStringLiteral("select %1 from %2 where %3 order by %1 asc").arg(idColumn, table, mLastFilter);

    const int lastColumn = columnCount() - 1;
    QItemSelection ranges;
    qint64 count = 0;
    int top = -1;
    int bottom = -1;
    // Turns the current run into one range over all columns. It is called at each gap and once
    // after the last record; the first call finds no run open (-1) and adds nothing.
    const auto closeRun = [&]() {
        if (top >= 0 && bottom >= 0)
        {
            ranges.append(QItemSelectionRange(index(top, 0), index(bottom, lastColumn)));
            count += bottom - top + 1;
        }
    };
    // A large selection brings hundreds of thousands of keys: the driver compiles the statement
    // (one statement only), and its rows are stepped through on the SQLite statement itself,
    // without a QVariant per key.
    const auto read = [&](QSqlQuery& query, QString& err) {
        sqlite3_stmt* statement = nullptr;
        if (query.prepare(sql))
        {
            statement = qvariant_cast<sqlite3_stmt*>(query.result()->handle());
        }
        if (statement == nullptr)
        {
            err = query.lastError().text();
            return false;
        }
        int rc = SQLITE_ROW;
        while ((rc = sqlite3_step(statement)) == SQLITE_ROW)
        {
            const qint64 id = sqlite3_column_int64(statement, 0);
            const qint64 row = id + offset;
            // One key outside the row range fails the whole request, so no partial selection is
            // returned.
            if (row < 0 || row > std::numeric_limits<int>::max())
            {
                err = QStringLiteral("key %1 gives no table row").arg(id);
                return false;
            }
            // Mapping ids 3, 4, 5 and 9 are rows 2, 3, 4 and 8. The first three become one range,
            // row 8 a second, and the count is 4.
            if (top >= 0 && row == bottom + 1)
            {
                bottom = int(row);
                continue;
            }
            closeRun();
            top = bottom = int(row);
        }
        // Stepping also ends on errors such as a busy database. The ranges gathered so far are
        // then dropped, as the caller's selection is not assigned until all has succeeded.
        if (rc != SQLITE_DONE)
        {
            err = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(statement)));
            return false;
        }
        closeRun();
        return true;
    };
    QString error;
    if (!runTransaction(read, error))
    {
        logError("updateSelection", QStringLiteral(" : ") + error);
        return false;
    }
    selection = ranges;
    mLastSelCount = count;
    (proxyRows ? mUpdateProxySelection : mUpdateSourceSelection) = false;
    return true;
}

QItemSelection NMSelSortSqlTableProxyModel::getProxySelection()
{
    // Repeated calls return the stored ranges without a query. When the update fails, the caller
    // gets the ranges of the last successful one.
    if (mUpdateProxySelection)
    {
        updateSelection(mProxySelection, true);
    }
    return mProxySelection;
}

QItemSelection NMSelSortSqlTableProxyModel::getSourceSelection()
{
    if (mUpdateSourceSelection)
    {
        updateSelection(mSourceSelection, false);
    }
    return mSourceSelection;
}

QItemSelection NMSelSortSqlTableProxyModel::getSelectAll()
{
    QItemSelection all;
    const qint64 records = getNumTableRecords();
    if (records > 0)
    {
        // Built from the number of records, not from the rows fetched so far: 5 records end at row
        // 4. The count is capped before the cast, so the last row stays within int.
        const int lastRow = int(qMin<qint64>(records, std::numeric_limits<int>::max()) - 1);
        all.append(QItemSelectionRange(createIndex(0, 0), createIndex(lastRow, mSourceModel->columnCount() - 1)));
    }
    return all;
}

// Counts the whole table whatever the model's filter is, and returns -1 without a source model or
// when the query fails.
qint64 NMSelSortSqlTableProxyModel::getNumTableRecords()
{
    if (!mSourceModel)
    {
        return -1;
    }
    const int rows = mSourceModel->rowCount();
    const QString filter = mSourceModel->filter();
    // The stored count serves until the source model is reset, or until its number of rows or its
    // filter differs from when the count was made. Fetching more rows thus leads to a new count.
    if (mRecordCount >= 0 && rows == mCountedRowCount && filter == mCountedFilter)
    {
        return mRecordCount;
    }
    // every record counts, also one whose first column is NULL
    qint64 count = -1;
    QString error;
    if (!runTransaction({QStringLiteral("Select count(*) from %1").arg(escapedTable())}, error, nullptr,
                        [&count](QSqlQuery& q) {
                            if (q.next())
                            {
                                count = q.value(0).toLongLong();
                            }
                        }))
    {
        logError("getNumTableRecords", QStringLiteral(" : ") + error);
        return -1;
    }
    mRecordCount = count;
    mCountedRowCount = rows;
    mCountedFilter = filter;
    return count;
}

// ---------------------------------------------------------------------------------------------
// columns, rows, values and joins

bool NMSelSortSqlTableProxyModel::insertColumn(const QString& name, const QVariant::Type& type)
{
    if (!mSourceModel || name.isEmpty() || type == QVariant::Invalid || !openWriteModel())
    {
        return false;
    }
    // SQLite adds a column after the existing ones, so the old column count is the index of the
    // new column.
    const int position = mSourceModel->columnCount();
    releaseSourceStatement();
    QString error;
    if (!runTransaction({QStringLiteral("Alter table %1 add column %2 %3").arg(escapedTable(), escapeField(name), sqlType(type))},
                        error))
    {
        logError("insertColumn", QStringLiteral(" : ") + error);
        openReadModel();
        return false;
    }
    // Announced only after the table has been altered, so a failure needs no announcement taken
    // back. The source model picks up the new column between the begin and end calls.
    beginInsertColumns(QModelIndex(), position, position);
    reopenReadOnly(false);
    updateSourceModel(mSourceModel->tableName());
    endInsertColumns();
    return true;
}

// The rebuild works on the SQLite connection itself, not through the query it is given. As that is
// the connection which holds the transaction, a step that fails is rolled back with those before
// it.
bool NMSelSortSqlTableProxyModel::rebuildWithoutColumn(const QString& name, QString& failedStep, QString& error)
{
    return runTransaction(
        [&](QSqlQuery&, QString& err) {
            sqlite3* db = connectionHandle(mSourceModel->database());
            std::string step;
            std::string reason;
            const bool ok = db != nullptr && otb::RemoveSQLiteColumn(db, plainTableName().toStdString(),
                                                                     name.toStdString(), step, reason);
            failedStep = QString::fromStdString(step);
            err = db != nullptr ? QString::fromStdString(reason) : QStringLiteral("the table is no SQLite table");
            return ok;
        },
        error);
}

// Begins no transaction here. Call it from within runTransaction, as joinColumns does, so that a
// failed rebuild is undone.
bool NMSelSortSqlTableProxyModel::rebuildTable(const otb::SQLiteRebuild& rebuild, QString& failedStep,
                                               QString& err) const
{
    sqlite3* db = connectionHandle(mSourceModel->database());
    if (db == nullptr)
    {
        err = QStringLiteral("the table is no SQLite table");
        return false;
    }
    std::string step;
    std::string reason;
    const bool ok = otb::RebuildSQLiteTable(db, plainTableName().toStdString(), rebuild, step, reason);
    failedStep = QString::fromStdString(step);
    err = QString::fromStdString(reason);
    return ok;
}

// Adds the chosen columns of a table in the given schema, matched by key. Unlike insertColumn it
// neither opens the connection writable nor selects the source model again: the caller has to do
// the first before and the second after.
bool NMSelSortSqlTableProxyModel::joinColumns(const QString& targetField, const QString& schema,
                                              const QString& sourceTable, const QString& sourceField,
                                              const QStringList& columns, QString& error)
{
    if (!mSourceModel || columns.isEmpty())
    {
        return false;
    }
    const QString source = escapeTable(schema) + QLatin1Char('.') + escapeTable(sourceTable);
    const QString target = escapeField(targetField);
    const QString key = escapeField(sourceField);
    releaseSourceStatement();
    QString failedStep;
    const bool ok = runTransaction(
        [&](QSqlQuery& query, QString& err) {
            // the source's own declared types
            QMap<QString, QString> types;
            if (!query.prepare(QStringLiteral("SELECT name, type FROM pragma_table_info(?, ?)")))
            {
                err = query.lastError().text();
                return false;
            }
            const QSqlDriver* driver = mSourceModel->database().driver();
            query.addBindValue(driver->isIdentifierEscaped(sourceTable, QSqlDriver::TableName)
                                   ? driver->stripDelimiters(sourceTable, QSqlDriver::TableName)
                                   : sourceTable);
            query.addBindValue(schema);
            if (!query.exec())
            {
                err = query.lastError().text();
                return false;
            }
            while (query.next())
            {
                types.insert(query.value(0).toString(), query.value(1).toString());
            }

            otb::SQLiteRebuild rebuild;
            // A left join yields a target record once for each matching source record, so a key
            // that occurs twice in the source repeats the record.
            rebuild.repeatsRows = true;
            QStringList selected;
            for (const QString& column : columns)
            {
                rebuild.added.emplace_back(column.toStdString(), types.value(column).toStdString());
                rebuild.addedValues.push_back((QStringLiteral("s.") + escapeField(column)).toStdString());
                selected << escapeField(column);
            }
            // The join condition reads the key from the subquery, so it must be in there even if
            // it is not to be added, but once only, or its name would be ambiguous.
            if (!columns.contains(sourceField))
            {
                selected << key;
            }
            // Joining columns a and b by key id gives a FROM part like: target AS t LEFT OUTER
            // JOIN (SELECT a, b, id FROM source) AS s ON t.k = s.id. Target records without a
            // match stay, with NULL in the added columns.
            rebuild.from = QStringLiteral("%1 AS t LEFT OUTER JOIN (SELECT %2 FROM %3) AS s ON t.%4 = s.%5")
                               .arg(escapedTable(), selected.join(QStringLiteral(", ")), source, target, key)
                               .toStdString();

            // Ends the column query before the table is rebuilt, so that no open statement is in
            // the way. The same query object serves the key check below.
            query.finish();
            if (rebuildTable(rebuild, failedStep, err))
            {
                return true;
            }
            err = failedStep + err;
            // a keyed table holds each record once, which a matching key that the source repeats
            // would break: that key is named
            QString keyError;
            // A separate error text, so that trouble in this follow-up check does not replace the
            // reason for the failed rebuild.
            QList<ColumnDefinition> definitions;
            bool keyed = false;
            if (columnDefinitions(definitions, keyError))
            {
                for (const ColumnDefinition& column : qAsConst(definitions))
                {
                    keyed = keyed || column.keyPosition > 0;
                }
            }
            // Only keys that occur in the target are looked at, since a repeated source key
            // without a match never enters the join. One such key is enough for the message.
            if (keyed && query.exec(QStringLiteral("SELECT s.%1 FROM %2 AS s WHERE s.%1 IN (SELECT %3 FROM %4) "
                                                   "GROUP BY s.%1 HAVING count(*) > 1 LIMIT 1")
                                        .arg(key, source, target, escapedTable())) &&
                query.next())
            {
                err = QStringLiteral("the source table holds the key %1 = '%2' more than once!")
                          .arg(sourceField, query.value(0).toString());
            }
            return false;
        },
        error);
    return ok;
}

bool NMSelSortSqlTableProxyModel::removeColumn(const QString& name)
{
    if (!mSourceModel || name.isEmpty())
    {
        return false;
    }
    const QSqlRecord record = mSourceModel->record();
    const int position = record.indexOf(name);
    if (position < 0 || !openWriteModel())
    {
        return false;
    }
    // indexOf ignores case, so the name is taken from the record in the table's own spelling for
    // the rebuild and for the search in the clause.
    const QString column = record.fieldName(position);
    releaseSourceStatement();
    QString failedStep;
    QString error;
    if (!rebuildWithoutColumn(column, failedStep, error))
    {
        logError("removeColumn", QStringLiteral(" - ") + failedStep + error);
        openReadModel();
        return false;
    }

    beginRemoveColumns(QModelIndex(), position, position);
    reopenReadOnly(false);
    // Must be settled before the reload further down, which sorts by this index. Removing the sort
    // column ends the sort; with sort column 4, removing column 2 makes it 3.
    if (mLastColSort.first == position)
    {
        mLastColSort.first = -1;
    }
    else if (mLastColSort.first > position)
    {
        --mLastColSort.first;
    }
    // A clause on a column that is gone would fail, so the selection is dropped. The test is for
    // the bare text: removing a column id also drops a clause on width.
    if (mLastFilter.contains(column, Qt::CaseInsensitive))
    {
        forgetSelection();
    }
    updateSourceModel(escapedTable());
    endRemoveColumns();
    return true;
}

bool NMSelSortSqlTableProxyModel::createColumnIndex(int column)
{
    if (!mSourceModel)
    {
        return false;
    }
    // Read while the model is still set up, because clear() below empties its record. An index
    // outside the table gives an empty name, which ends the method here.
    const QString name = mSourceModel->record().fieldName(column);
    if (name.isEmpty() || !openWriteModel())
    {
        return false;
    }
    // The index for a column area is called area_idx. If an index of that name exists already, the
    // statement does nothing and counts as success.
    const QString sql = QStringLiteral("Create index if not exists %1 on %2 (%3)")
                            .arg(escapeField(name + QStringLiteral("_idx")), escapedTable(), escapeField(name));
    logMsg(NMLogger::NM_LOG_DEBUG, ctx + QStringLiteral(": idx creation query: ") + sql + QStringLiteral(" on ") + name);
    const QString tableName = mSourceModel->tableName();
    // Ends the model's query and forgets its table, which is why the name was saved above and why
    // the model is set up again even when the index could not be made.
    mSourceModel->clear();
    QString error;
    const bool ok = runTransaction({sql}, error);
    if (!ok)
    {
        logError("createColumnIndex", QStringLiteral(" : ") + error);
    }
    reopenReadOnly(false);
    updateSourceModel(tableName);
    return ok;
}

// Sets the column to the expression in the selected records, or in all records when nothing is
// selected. It returns the number of records changed; 0 can also mean failure, in which case the
// error text says more where one was set.
int NMSelSortSqlTableProxyModel::updateData(int column, const QString& columnName, const QString& expression,
                                            QString& error)
{
    if (!mSourceModel || columnName.isEmpty() || expression.isEmpty())
    {
        return 0;
    }
    QString whereClause;
    if (!mLastFilter.isEmpty())
    {
        // Matches the whole word only, so a column called somewhere passes. The selection's clause
        // is appended to the expression, and a statement can hold just one where clause of its
        // own.
        static const QRegularExpression ownWhere(QStringLiteral("\\bwhere\\b"), QRegularExpression::CaseInsensitiveOption);
        if (expression.contains(ownWhere))
        {
            error = QStringLiteral("Double where clause! Please clear the current selection  before using a where "
                                   "clause in your update statement!");
            return 0;
        }
        whereClause = QStringLiteral("where ") + mLastFilter;
    }
    if (!openWriteModel())
    {
        return 0;
    }

    QSqlDatabase db = mSourceModel->database();
    // Attached databases belong to the open connection and are lost when it closes, so they are
    // attached after the switch to writable and before the update that refers to them.
    NMGlobalHelper::attachMultipleDbs(db, NMGlobalHelper::identifyExternalDbs(db, expression));

    int changed = 0;
    QString dbError;
    const bool ok = runTransaction(
        {QStringLiteral("update %1 set %2 = %3 %4").arg(escapedTable(), escapeField(columnName), expression, whereClause)},
        dbError, nullptr, [&changed](QSqlQuery& q) { changed = q.numRowsAffected(); });
    // Selects the source model again, so the views find the new values when dataChanged reaches
    // them.
    openReadModel();
    if (!ok)
    {
        error = QStringLiteral("%1::%2() : %3").arg(ctx, QStringLiteral("updateData"), dbError);
        return 0;
    }
    // the selected records may be anywhere in the column
    const int rows = rowCount();
    if (rows > 0)
    {
        emit dataChanged(index(0, column), index(rows - 1, column));
    }
    return changed;
}

bool NMSelSortSqlTableProxyModel::addRows(unsigned int count)
{
    if (!mSourceModel)
    {
        return false;
    }
    if (count == 0)
    {
        return true;
    }
    // New records are numbered in the key column if that comes first, else in the first column,
    // provided its values are not of a text, character, boolean or binary type.
    QString keyColumn = mSourcePK;
    if (!mPKIsFstCol)
    {
        // read before the connection is opened anew, which ends the model's query
        switch (mSourceModel->data(mSourceModel->index(0, 0)).type())
        {
        case QVariant::String:
        case QVariant::Bool:
        case QVariant::Char:
        case QVariant::ByteArray:
            logMsg(NMLogger::NM_LOG_ERROR, ctx + QStringLiteral(": Failed to add rows! Please double check primary key!"));
            return false;
        default:
            keyColumn = mSourceModel->record().fieldName(0);
            break;
        }
    }
    if (!openWriteModel())
    {
        return false;
    }

    const QString table = escapedTable();
    qint64 largest = 0;
    {
        QSqlQuery query(mSourceModel->database());
        query.setForwardOnly(true);
        if (!query.exec(QStringLiteral("SELECT max(%1) from %2").arg(escapeField(keyColumn), table)))
        {
            logError("addRows", QStringLiteral(" - select max index value: ") + query.lastError().text());
            query.finish();
            openReadModel();
            return false;
        }
        if (query.next())
        {
            // An empty table gives NULL, which reads as 0, so its first record gets number 1, the
            // smallest key that the proxy assumes for such a table.
            largest = query.value(0).toLongLong();
        }
        query.finish();
    }

    QVariantList keys;
    keys.reserve(int(count));
    for (unsigned int i = 1; i <= count; ++i)
    {
        // The numbers go on from the largest one: with 7 as the largest and 3 records to add, they
        // are 8, 9 and 10.
        keys << qlonglong(largest + i);
    }
    QString error;
    const bool ok = runTransaction(
        [&](QSqlQuery& query, QString& err) {
            // Sets the number alone; the other columns get their declared default or NULL.
            if (!query.prepare(QStringLiteral("INSERT INTO %1 (%2) VALUES (?)").arg(table, escapeField(keyColumn))))
            {
                err = query.lastError().text();
                return false;
            }
            // Binding a list makes execBatch run the statement once for each number. All of them
            // share one transaction, so either every record is added or none.
            query.addBindValue(keys);
            if (!query.execBatch())
            {
                err = query.lastError().text();
                return false;
            }
            return true;
        },
        error);
    if (!ok)
    {
        logError("addRows", QStringLiteral(" - insert rows: ") + error);
        openReadModel();
        return false;
    }
    const QString tableName = mSourceModel->tableName();
    reopenReadOnly(false);
    updateSourceModel(tableName);
    return true;
}

// Replaces the target table by its left join with the source table, taking all columns of both. It
// does not switch the connection itself, so it must be writable when this is called.
bool NMSelSortSqlTableProxyModel::joinTable(const QString& sourceTable, const QString& sourceField,
                                            const QString& targetField)
{
    if (!mSourceModel)
    {
        return false;
    }
    const int position = mSourceModel->columnCount();
    const QString target = escapedTable();
    // Random names keep the two working tables from clashing with tables of the database or with
    // those of an earlier join on this connection.
    const QString source = escapeTable(getRandomString(5));
    const QString joined = escapeTable(getRandomString(5));
    // The order matters: the target is dropped only once the joined copy holds its records, and is
    // then made again under its old name from that copy.
    const QStringList statements{
        QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2").arg(source, escapeTable(sourceTable)),
        QStringLiteral("CREATE INDEX IF NOT EXISTS %1 on %2 (%3)")
            .arg(escapeField(sourceField + QStringLiteral("_idx")), source, escapeField(sourceField)),
        QStringLiteral("CREATE TEMP TABLE %1 AS SELECT * FROM %2 LEFT OUTER JOIN %3  ON %2.%4 = %3.%5")
            .arg(joined, target, source, escapeField(targetField), escapeField(sourceField)),
        QStringLiteral("DROP TABLE %1").arg(target),
        QStringLiteral("CREATE TABLE %1 AS SELECT * FROM %2").arg(target, joined)};
    // One label for each statement, in the same order, because the position of the failed
    // statement picks the label. A new statement needs its label at the same place.
    const QStringList labels{QStringLiteral(" - create temp table: "), QStringLiteral(" - create index: "),
                             QStringLiteral(" - create temp joined table: "),
                             QStringLiteral(" - drop original target table: "),
                             QStringLiteral(" - create joined target table: ")};

    // the target is rebuilt in one transaction: a failed step leaves it as it was
    releaseSourceStatement();
    QString error;
    int failed = -1;
    if (!runTransaction(statements, error, &failed))
    {
        if (failed == 0 || failed == 1)
        {
            logMsg(NMLogger::NM_LOG_DEBUG, ctx + (failed == 0 ? QStringLiteral(":  last query:\n")
                                                              : QStringLiteral(": last query:\n")) +
                                               statements.at(failed));
        }
        logError("joinTable", (failed >= 0 ? labels.at(failed) : QStringLiteral(" : ")) + error);
        // The model's statement was ended before the transaction, so it is selected again to show
        // the unchanged table.
        mSourceModel->select();
        return false;
    }

    const int joinedCount = mSourceModel->database().record(target).count();
    // Qt's insertion announcement needs at least one column. When a join takes a table from 4 to 7
    // columns, the columns 4 to 6 are announced.
    const bool added = joinedCount > position;
    if (added)
    {
        beginInsertColumns(QModelIndex(), position, joinedCount - 1);
    }
    // Sets the table anew and does not just select it, so that the model reads the changed list of
    // columns.
    updateSourceModel(target);
    if (added)
    {
        endInsertColumns();
    }
    return true;
}
