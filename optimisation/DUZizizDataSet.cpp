/*
 * Forwards table reads, writes, row-wise access and transactions to one source object, chosen by
 * the setDataSet() overload that ran last. Binding clears the pointers of the other back ends,
 * sets its own and builds the source last; the source then works on this object's fields through a
 * reference. With no source, a call gives a neutral answer such as 0, -1, empty text or false.
 * holdsNumbers() and keyProblem() add logic of their own to what the source delivers, while the
 * cell functions convert bulk-read cells and need no bound table.
 */
#include "DUZizizDataSet.h"

#include <algorithm>
#include <cstdlib>

#include <QSqlDatabase>
#include <QSqlIndex>
#include <QSqlTableModel>

#include <vtkTable.h>

#include "DUZizizDataSources.h"
#include "NMOptimisationLog.h"

// Qt's SQLite driver passes a name that begins or ends with a quote through unchanged, and the
// names here come from settings files. SQLite reads a double-quoted name that is no column as
// a text literal, so a missing column would read as its own name; in grave accents it fails.
QString DUZizizDataSet::quoteIdentifier(const QString& name)
{
    // Doubling comes before wrapping, so the outer accents stay single: a`b becomes `a``b`.
    return QLatin1Char('`') + QString(name).replace(QLatin1Char('`'), QLatin1String("``")) + QLatin1Char('`');
}

DUZizizDataSet::DUZizizDataSet(QObject* parent)
    : QObject(parent), mType(NM_ROVEZ_DS_NONE), mVtkDS(nullptr), mSqlMod(nullptr), mProcObj(nullptr),
      mLogger(nullptr), mErrorCount(0)
{
}

// Defaulted here and not in the header, where DUZizizDataSource is only declared: the unique_ptr
// needs the complete type to delete it.
DUZizizDataSet::~DUZizizDataSet() = default;

// ====================================================================== binding

void DUZizizDataSet::setDataSet(vtkDataSet* vtkds)
{
    mOtbTab = nullptr;
    mSqlMod = nullptr;
    // Kept as a plain pointer that takes no reference, so the caller must keep the data set alive
    // while it is bound.
    mVtkDS = vtkds;
    mType = vtkds != nullptr ? NM_ROVEZ_DS_VTKDS : NM_ROVEZ_DS_NONE;
    mSource.reset(vtkds != nullptr ? new DUZizizVtkSource(*this) : nullptr);
}

void DUZizizDataSet::setDataSet(otb::AttributeTable::Pointer otbtab)
{
    mVtkDS = nullptr;
    mSqlMod = nullptr;
    // A counted pointer: the table stays alive at least as long as it is bound here.
    mOtbTab = otbtab;
    mType = otbtab.IsNotNull() ? NM_ROVEZ_DS_OTBTAB : NM_ROVEZ_DS_NONE;
    mSource.reset(otbtab.IsNotNull() ? new DUZizizOtbSource(*this) : nullptr);
}

void DUZizizDataSet::setDataSet(QSqlTableModel* sqlmod)
{
    mOtbTab = nullptr;
    mVtkDS = nullptr;
    mSqlMod = sqlmod;
    // the cache describes one table; another model brings another table
    mColTypes.clear();
    if (sqlmod == nullptr)
    {
        mType = NM_ROVEZ_DS_NONE;
        mSource.reset();
        return;
    }
    mTableName = sqlmod->tableName();
    // Reads mSqlMod, so it must follow the assignment above.
    mPrimaryKey = getNMPrimaryKey();
    mType = NM_ROVEZ_DS_QTSQL;
    mSource.reset(new DUZizizSqlSource(*this));
}

void DUZizizDataSet::reset()
{
    mOtbTab = nullptr;
    mVtkDS = nullptr;
    mSqlMod = nullptr;
    mLogger = nullptr;
    mTableName.clear();
    mType = NM_ROVEZ_DS_NONE;
    mSource.reset();
    mErrorCount = 0;
}

void DUZizizDataSet::logMsg(NMLogger::LogEventType type, const QString& msg) const
{
    if (type == NMLogger::NM_LOG_ERROR)
    {
        // Counted before the message is passed on, so errorCount() does not depend on a logger
        // being set. The counter is mutable because const methods log too.
        ++mErrorCount;
    }
    nmOptimisationLog(mProcObj, mLogger, type, msg);
}

// ====================================================================== values and columns

int DUZizizDataSet::getNumRecs()
{
    return mSource != nullptr ? mSource->numRecs() : 0;
}

bool DUZizizDataSet::hasColumn(const QString& columnName)
{
    // A negative index is the sign for a missing column, and it is also the answer while nothing
    // is bound.
    return getColumnIndex(columnName) >= 0;
}

int DUZizizDataSet::getColumnIndex(const QString& colName)
{
    return mSource != nullptr ? mSource->columnIndex(colName) : -1;
}

QString DUZizizDataSet::getColumnName(const int& idx)
{
    return mSource != nullptr ? mSource->columnName(idx) : QString();
}

DUZizizDataSet::DUZizizDataSetDataType DUZizizDataSet::getColumnType(const QString& colname)
{
    // Text is also the answer with nothing bound, so this type alone does not prove that the
    // column exists.
    return mSource != nullptr ? mSource->columnType(colname) : NM_ROVEZ_DATATYPE_STRING;
}

double DUZizizDataSet::getDblValue(const QString& columnName, int row)
{
    // 0.0 can be a stored value as well as the answer for no table; hasColumn() and
    // getDataSetType() help to tell them apart.
    return mSource != nullptr ? mSource->dblValue(columnName, row) : 0.0;
}

int DUZizizDataSet::getIntValue(const QString& columnName, int row)
{
    return mSource != nullptr ? mSource->intValue(columnName, row) : 0;
}

QString DUZizizDataSet::getStrValue(const QString& columnName, int row)
{
    return mSource != nullptr ? mSource->strValue(columnName, row) : QString();
}

double DUZizizDataSet::getDblValue(int col, int row)
{
    return mSource != nullptr ? mSource->dblValue(col, row) : 0.0;
}

int DUZizizDataSet::getIntValue(int col, int row)
{
    return mSource != nullptr ? mSource->intValue(col, row) : 0;
}

QString DUZizizDataSet::getStrValue(int col, int row)
{
    return mSource != nullptr ? mSource->strValue(col, row) : QString();
}

void DUZizizDataSet::setIntValue(const QString& colname, int row, int value)
{
    // With no table bound the value is dropped, and the void return does not tell the caller.
    if (mSource != nullptr)
    {
        mSource->setIntValue(colname, row, value);
    }
}

void DUZizizDataSet::setDblValue(const QString& colname, int row, double value)
{
    if (mSource != nullptr)
    {
        mSource->setDblValue(colname, row, value);
    }
}

void DUZizizDataSet::setStrValue(const QString& colname, int row, const QString& value)
{
    if (mSource != nullptr)
    {
        mSource->setStrValue(colname, row, value);
    }
}

void DUZizizDataSet::addColumn(const QString& colName, DUZizizDataSetDataType type)
{
    if (mSource != nullptr)
    {
        mSource->addColumn(colName, type);
    }
}

bool DUZizizDataSet::holdsNumbers(const QString& column, const QVector<int>& rows, int& row, QString& value)
{
    if (mSource == nullptr)
    {
        // With no table there is nothing to object to; row and value stay as the caller passed
        // them.
        return true;
    }
    // The source lists only cells that may fail, so a row missing from the list counts as holding
    // a number.
    for (const DUZizizDataSource::Cell& cell : mSource->cellsToCheck(column))
    {
        // The binary search relies on rows being ascending; in an unsorted list a row could be
        // missed and its cell go unchecked.
        if (!std::binary_search(rows.cbegin(), rows.cend(), cell.first))
        {
            continue;
        }
        bool number = false;
        if (!cell.second.isNull())
        {
            // The whole text must be a number: " 12.5 " passes, while "12 m" and an empty text
            // fail. A null text skips the conversion and so fails too.
            cell.second.trimmed().toDouble(&number);
        }
        if (!number)
        {
            // Cells arrive in ascending row order, so the first failure is also the lowest row.
            row = cell.first;
            value = cell.second;
            return false;
        }
    }
    return true;
}

QString DUZizizDataSet::keyProblem()
{
    const QString column = mSource != nullptr ? mSource->keyColumn() : QString();
    if (column.isEmpty())
    {
        return QString();
    }
    const QString pk = quoteIdentifier(column);
    // With n records, no NULL, no repeat and whole-number keys all within 0 to n-1, each key must
    // occur exactly once; the three queries below test these conditions in turn.
    const int n = getNumRecs();
    QString key;
    // NULL is tested first because the range comparison below is never true for it, and GROUP BY
    // would gather several NULLs into one group and report them as a repeated key.
    if (mSource->firstKey(QStringLiteral("WHERE %1 IS NULL").arg(pk), key))
    {
        return QStringLiteral("the key column '%1' holds no value (NULL) in a record!").arg(column);
    }
    if (mSource->firstKey(QStringLiteral("GROUP BY %1 HAVING count(*) > 1 ORDER BY %1").arg(pk), key))
    {
        return QStringLiteral("the key column '%1' holds %2 in more than one record!").arg(column, key);
    }
    // With 3 records and the keys 1, 2, 3, key 3 is reported because 3 >= 3; that 0 is missing
    // needs no query of its own. The ordering puts the lowest offending key first.
    if (mSource->firstKey(QStringLiteral("WHERE %1 < 0 OR %1 >= %2 ORDER BY %1").arg(pk).arg(n), key))
    {
        return QStringLiteral("the key column '%1' holds %2: the %3 records need the keys 0 to %4, once each!")
            .arg(column, key)
            .arg(n)
            .arg(n - 1);
    }
    return QString();
}

otb::SQLiteTable* DUZizizDataSet::getSQLiteTable() const
{
    return mSource != nullptr ? mSource->sqliteTable() : nullptr;
}

// ====================================================================== SQL model helpers

QString DUZizizDataSet::sqlTable() const
{
    return quoteIdentifier(mTableName);
}

QString DUZizizDataSet::getNMPrimaryKey() const
{
    if (mSqlMod == nullptr)
    {
        return QString();
    }
    const QSqlIndex pk = mSqlMod->primaryKey();
    if (pk.count() > 0 && !pk.fieldName(0).isEmpty())
    {
        // Of a key made of several columns only the first is used, as rows are addressed by a
        // single integer.
        return pk.fieldName(0);
    }
    // A table that declares no key is addressed by its first column, named by the model's header
    // text.
    return mSqlMod->headerData(0, Qt::Horizontal).toString();
}

// Here row is a value of the key column, not a position in the model. The result is an invalid
// QVariant when the query fails or no record has that key.
QVariant DUZizizDataSet::getQSqlTableValue(const QString& column, int row) const
{
    if (mSqlMod == nullptr)
    {
        return QVariant();
    }
    // the names taken when the model was bound: inside a transaction the model is cleared
    // and knows neither its table nor its key
    QSqlQuery q(mSqlMod->database());
    QVariant value;
    if (q.exec(QStringLiteral("SELECT %1 from %2 where %3 = %4")
                   .arg(quoteIdentifier(column), sqlTable(), quoteIdentifier(mPrimaryKey))
                   .arg(row)) &&
        q.next())
    {
        value = q.value(0);
    }
    // The value is copied out before this call, which ends the statement and discards its result.
    q.finish();
    return value;
}

// ====================================================================== row-wise access

bool DUZizizDataSet::prepareRowGet(const QStringList& colnames)
{
    return mSource != nullptr && mSource->prepareRowGet(colnames);
}

bool DUZizizDataSet::getRowValues(QVariantList& values, const int& row)
{
    return mSource != nullptr && mSource->getRowValues(values, row);
}

bool DUZizizDataSet::prepareRowUpdate(const QStringList& colnames, bool bInsert)
{
    // Updates have their own column list and query, apart from those for reads, so preparing one
    // kind need not replace the other.
    return mSource != nullptr && mSource->prepareRowUpdate(colnames, bInsert);
}

bool DUZizizDataSet::updateRow(const QVariantList& values, const int& row)
{
    return mSource != nullptr && mSource->updateRow(values, row);
}

// ====================================================================== transactions

bool DUZizizDataSet::beginTransaction()
{
    // False can mean a failed start, no bound table or a VTK data set, which has no transactions.
    return mSource != nullptr && mSource->beginTransaction();
}

bool DUZizizDataSet::endTransaction()
{
    return mSource != nullptr && mSource->endTransaction();
}

void DUZizizDataSet::rollBack()
{
    // Of the sources, only the one for the SQL model overrides rollBack(); for the others the base
    // version does nothing.
    if (mSource != nullptr)
    {
        mSource->rollBack();
    }
}

// ====================================================================== export

vtkSmartPointer<vtkTable> DUZizizDataSet::getDataSetAsVtkTable()
{
    return mSource != nullptr ? mSource->asVtkTable() : nullptr;
}

// ====================================================================== bulk cells

double DUZizizDataSet::cellDouble(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return static_cast<double>(cell.ival);
    case otb::AttributeTable::ATTYPE_DOUBLE:
        return cell.dval;
    case otb::AttributeTable::ATTYPE_STRING:
        // strtod reads the leading number and ignores the rest: "3.5 m" gives 3.5 and "abc" gives
        // 0. The null test is needed because strtod must not get a null pointer.
        return cell.tval != nullptr ? std::strtod(cell.tval, nullptr) : 0.0;
    default:
        return 0.0;
    }
}

long long DUZizizDataSet::cellInt(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return cell.ival;
    case otb::AttributeTable::ATTYPE_DOUBLE:
        // The cast cuts towards zero, 2.9 to 2 and -2.9 to -2, and needs a value within the range
        // of long long.
        return static_cast<long long>(cell.dval);
    case otb::AttributeTable::ATTYPE_STRING:
        // Parsing stops at the first character that is no decimal digit: "12.7" gives 12, and
        // "1e3" gives 1 where cellDouble() gives 1000.
        return cell.tval != nullptr ? std::strtoll(cell.tval, nullptr, 10) : 0;
    default:
        return 0;
    }
}

QString DUZizizDataSet::cellText(const otb::AttributeTable::ColumnValue& cell)
{
    switch (cell.type)
    {
    case otb::AttributeTable::ATTYPE_INT:
        return QString::number(cell.ival);
    case otb::AttributeTable::ATTYPE_DOUBLE:
        // Fifteen significant digits keep 0.1 as "0.1"; a value such as 1/3 is shortened and does
        // not read back as exactly the same double.
        return QString::number(cell.dval, 'g', 15);
    case otb::AttributeTable::ATTYPE_STRING:
        // A null pointer gives a null text, while a stored empty string gives an empty text that
        // is not null.
        return cell.tval != nullptr ? QString::fromUtf8(cell.tval) : QString();
    default:
        return QString();
    }
}
