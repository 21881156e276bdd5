/*
 * Runs one SQL statement on an SQLite connection and feeds its rows to the row cache it derives
 * from. Preparing compiles the text; executing binds the values and already takes the first step;
 * the cache then asks for rows one at a time and gets that first row before the statement is
 * stepped further. Statement, column description and first row live in the private object here,
 * while cached rows and the cursor position belong to the base class, which has an mPriv of its
 * own. The driver lists its results, so that closing it can finalise their statements.
 */
#include "NMQSQLiteResult.h"

#include <sqlite3.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlField>
#include <QSqlRecord>

#include "NMQSQLiteDriver.h"
#include "NMQSQLiteDriverPrivate.h"

/*! \brief The private data of NMQSQLiteResult: the statement, its column description and the
 *  row that exec steps to ahead, so that a statement without result rows has run when exec
 *  returns. */
class NMQSQLiteResultPrivate
{
public:
    explicit NMQSQLiteResultPrivate(NMQSQLiteResult* result) : q(result) {}

    // Clearing the pointer makes a second call do nothing, and a null stmt is how exec and
    // fetchNext recognise that there is nothing to run.
    void finalize()
    {
        if (stmt != nullptr)
        {
            sqlite3_finalize(stmt);
            stmt = nullptr;
        }
    }

    // Returns to the state before a prepare, except that the connection handle stays. The base
    // class cleanup drops the cached rows and makes the result inactive.
    void cleanup()
    {
        finalize();
        rInf.clear();
        skippedStatus = false;
        skipRow = false;
        firstRow.clear();
        q->cleanup();
    }

    int bindValues(const QVector<QVariant>& values);
    void initColumns(bool emptyResultSet);
    void readRow(NMQSqlCachedResult::ValueCache& values, int index);
    bool fetchNext(NMQSqlCachedResult::ValueCache& values, int index, bool initialFetch);

    NMQSQLiteResult* q;
    sqlite3* access = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // What the step taken in exec returned: true if it found a row. Meaningful only while skipRow
    // is set.
    bool skippedStatus = false;
    // Set by exec's step and cleared by the next fetch, which then answers from firstRow and
    // skippedStatus without stepping.
    bool skipRow = false;
    // Empty until a step has described the columns; it stays empty for a statement without result
    // columns, which is how exec tells a select from other statements.
    QSqlRecord rInf;
    QVector<QVariant> firstRow;
};

namespace
{

// Gives a field type to a column that has no declared type, such as an expression. It only
// describes the field: readRow still delivers an integer as 64 bits, although the type here is
// Int.
QVariant::Type storageClassType(int storageClass)
{
    switch (storageClass)
    {
    case SQLITE_INTEGER:
        return QVariant::Int;
    case SQLITE_FLOAT:
        return QVariant::Double;
    case SQLITE_BLOB:
        return QVariant::ByteArray;
    case SQLITE_TEXT:
        return QVariant::String;
    default:
        return QVariant::Invalid;
    }
}

// the error of a result whose statement failed to compile or was finalised when its connection closed
QSqlError noQueryError()
{
    return QSqlError(NMQSQLiteResult::tr("Unable to fetch row"), NMQSQLiteResult::tr("No query"),
                     QSqlError::ConnectionError);
}

} // namespace

// Strings and byte arrays are bound without a copy: they stay alive in the bound values for as
// long as the statement may read them.
int NMQSQLiteResultPrivate::bindValues(const QVector<QVariant>& values)
{
    for (int i = 0; i < values.size(); ++i)
    {
        const QVariant& value = values.at(i);
        // SQLite numbers parameters from 1, so values.at(0) goes to parameter 1.
        const int pos = i + 1;
        int rc = SQLITE_OK;
        if (value.isNull())
        {
            rc = sqlite3_bind_null(stmt, pos);
        }
        else
        {
            switch (value.userType())
            {
            case QMetaType::Bool:
            case QMetaType::Int:
                rc = sqlite3_bind_int(stmt, pos, value.toInt());
                break;
            // An unsigned value such as 4000000000 does not fit a signed 32-bit integer, so it is
            // bound as 64 bits.
            case QMetaType::UInt:
            case QMetaType::LongLong:
                rc = sqlite3_bind_int64(stmt, pos, value.toLongLong());
                break;
            case QMetaType::Double:
                rc = sqlite3_bind_double(stmt, pos, value.toDouble());
                break;
            case QMetaType::QString:
            {
                const QString* text = static_cast<const QString*>(value.constData());
                // The length is in bytes, not characters: "abc" is passed as 6.
                rc = sqlite3_bind_text16(stmt, pos, text->utf16(), text->size() * int(sizeof(QChar)), SQLITE_STATIC);
                break;
            }
            case QMetaType::QByteArray:
            {
                const QByteArray* blob = static_cast<const QByteArray*>(value.constData());
                rc = sqlite3_bind_blob(stmt, pos, blob->constData(), blob->size(), SQLITE_STATIC);
                break;
            }
            default:
            {
                QString text;
                if (value.userType() == QMetaType::QTime)
                {
                    text = value.toTime().toString(QStringLiteral("hh:mm:ss.zzz"));
                }
                else if (value.userType() == QMetaType::QDateTime)
                {
                    // Milliseconds are kept, but no time zone is written: 2024-01-02T03:04:05.006.
                    text = value.toDateTime().toString(QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));
                }
                else
                {
                    text = value.toString();
                }
                // This text is a local that dies at the end of the block, so SQLite has to take
                // its own copy, unlike in the two cases above.
                rc = sqlite3_bind_text16(stmt, pos, text.utf16(), text.size() * int(sizeof(QChar)), SQLITE_TRANSIENT);
                break;
            }
            }
        }
        if (rc != SQLITE_OK)
        {
            return rc;
        }
    }
    return SQLITE_OK;
}

// Describes the columns and sizes the row cache for them. It runs after the first step, because
// the type of an undeclared column can only be taken from a row's value. With emptyResultSet there
// is no current row to ask, and such a column gets an invalid type.
void NMQSQLiteResultPrivate::initColumns(bool emptyResultSet)
{
    const int count = sqlite3_column_count(stmt);
    if (count <= 0)
    {
        // A statement such as an INSERT has no columns; rInf stays empty and the cache is not set
        // up.
        return;
    }
    q->init(count);
    for (int i = 0; i < count; ++i)
    {
        const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i)).remove(QLatin1Char('"'));
        const char* declType = sqlite3_column_decltype(stmt, i);
        // For "SELECT count(*)" there is no declared type, so the integer in the first row makes
        // the field Int.
        const QVariant::Type type =
            declType != nullptr && *declType != '\0'
                ? NMQSQLiteDriverPrivate::fieldType(QString::fromUtf8(declType))
                : storageClassType(emptyResultSet ? SQLITE_NULL : sqlite3_column_type(stmt, i));
        rInf.append(QSqlField(name, type, QString::fromUtf8(sqlite3_column_table_name(stmt, i))));
    }
}

// Writes the current row into values from index on; the caller must have made room for one value
// per column.
void NMQSQLiteResultPrivate::readRow(NMQSqlCachedResult::ValueCache& values, int index)
{
    const int count = rInf.count();
    for (int i = 0; i < count; ++i)
    {
        QVariant& value = values[index + i];
        switch (sqlite3_column_type(stmt, i))
        {
        case SQLITE_INTEGER:
            value = QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
            break;
        case SQLITE_FLOAT:
            // The precision policy applies to real values only: with a low-precision integer
            // policy 2.7 is delivered as 2.
            switch (q->numericalPrecisionPolicy())
            {
            case QSql::LowPrecisionInt32:
                value = QVariant(sqlite3_column_int(stmt, i));
                break;
            case QSql::LowPrecisionInt64:
                value = QVariant(qlonglong(sqlite3_column_int64(stmt, i)));
                break;
            default:
                value = QVariant(sqlite3_column_double(stmt, i));
                break;
            }
            break;
        case SQLITE_NULL:
            // A typed null: isNull() is true for it, yet it still converts to an empty string.
            value = QVariant(QVariant::String);
            break;
        case SQLITE_BLOB:
            value = QVariant(QByteArray(static_cast<const char*>(sqlite3_column_blob(stmt, i)),
                                        sqlite3_column_bytes(stmt, i)));
            break;
        default:
        {
            // the text as SQLite keeps it (UTF-8), converted once
            const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, i));
            value = QVariant(QString::fromUtf8(text, sqlite3_column_bytes(stmt, i)));
            break;
        }
        }
    }
}

// Serves both exec, with initialFetch set and firstRow as target, and gotoNext, with the cache as
// target. A negative index moves on by one row without reading its values. False means either the
// end of the rows or a failure; only the last error tells them apart.
bool NMQSQLiteResultPrivate::fetchNext(NMQSqlCachedResult::ValueCache& values, int index, bool initialFetch)
{
    if (skipRow)
    {
        // the row stepped to ahead during exec is handed out first
        skipRow = false;
        if (index >= 0)
        {
            for (int i = 0; i < firstRow.size(); ++i)
            {
                values[index + i] = firstRow.at(i);
            }
        }
        // Also answers false for a statement that finished in exec. Stepping it again would run it
        // a second time, so an INSERT would insert twice.
        return skippedStatus;
    }
    skipRow = initialFetch;
    if (stmt == nullptr)
    {
        q->setLastError(noQueryError());
        return false;
    }
    if (initialFetch)
    {
        firstRow.clear();
        // readRow assigns by index, so firstRow needs its full width before the step.
        firstRow.resize(sqlite3_column_count(stmt));
    }
    const int rc = sqlite3_step(stmt);
    switch (rc)
    {
    case SQLITE_ROW:
        if (rInf.isEmpty())
        {
            initColumns(false);
        }
        if (index >= 0)
        {
            readRow(values, index);
        }
        return true;
    case SQLITE_DONE:
        if (rInf.isEmpty())
        {
            initColumns(true);
        }
        // releases the statement's read lock as soon as the rows are through
        sqlite3_reset(stmt);
        return false;
    case SQLITE_ERROR:
    case SQLITE_CONSTRAINT:
        // the reset reports the statement's own error code and message
        q->setLastError(NMQSQLiteDriverPrivate::makeError(access, NMQSQLiteResult::tr("Unable to fetch row"),
                                                          QSqlError::ConnectionError, sqlite3_reset(stmt)));
        return false;
    default:
        // Here the error is built from the step's code before the reset, while the connection
        // still holds the message of that step.
        q->setLastError(NMQSQLiteDriverPrivate::makeError(access, NMQSQLiteResult::tr("Unable to fetch row"),
                                                          QSqlError::ConnectionError, rc));
        sqlite3_reset(stmt);
        return false;
    }
}

// The const is cast away because results add and remove themselves in the driver's list. Gives
// null once the driver is gone.
NMQSQLiteDriverPrivate* NMQSQLiteResult::driverData(const QSqlDriver* driver)
{
    return driver != nullptr ? const_cast<NMQSQLiteDriver*>(static_cast<const NMQSQLiteDriver*>(driver))->d_func()
                             : nullptr;
}

// The driver must not be null, as its private data is used at once.
NMQSQLiteResult::NMQSQLiteResult(const NMQSQLiteDriver* driver)
    : NMQSqlCachedResult(driver), mPriv(new NMQSQLiteResultPrivate(this))
{
    NMQSQLiteDriverPrivate* dd = driverData(driver);
    mPriv->access = dd->access;
    dd->results.append(this);
}

NMQSQLiteResult::~NMQSQLiteResult()
{
    // the connection may be gone before the query that held this result
    if (NMQSQLiteDriverPrivate* dd = driverData(driver()))
    {
        dd->results.removeOne(this);
    }
    mPriv->finalize();
}

// Rows already cached stay in place, but exec and further stepping report "No query" until a new
// prepare.
void NMQSQLiteResult::finalizeStatement()
{
    mPriv->finalize();
    mPriv->access = nullptr;
}

QVariant NMQSQLiteResult::handle() const
{
    return QVariant::fromValue(mPriv->stmt);
}

bool NMQSQLiteResult::prepare(const QString& query)
{
    const NMQSQLiteDriverPrivate* dd = driverData(driver());
    if (dd == nullptr || !driver()->isOpen() || driver()->isOpenError())
    {
        return false;
    }
    mPriv->cleanup();
    setSelect(false);
    // the result may outlive a reopening of its connection, so it compiles on today's handle
    mPriv->access = dd->access;

    const void* tail = nullptr;
    // The byte length includes the terminating zero: "SELECT 1" has 8 characters and is passed as
    // 18 bytes. Blank text compiles to a null statement without an error, which exec then reports.
    const int rc = sqlite3_prepare16_v2(mPriv->access, query.constData(), (query.size() + 1) * int(sizeof(QChar)),
                                        &mPriv->stmt, &tail);
    if (rc != SQLITE_OK)
    {
        setLastError(
            NMQSQLiteDriverPrivate::makeError(mPriv->access, tr("Unable to execute statement"), QSqlError::StatementError, rc));
        mPriv->finalize();
        return false;
    }
    // SQLite leaves tail behind the first statement. For "SELECT 1; DROP TABLE t" 9 characters are
    // consumed and the rest is not blank, so the text is refused; "SELECT 1; " passes. A comment
    // after the semicolon is refused as well.
    const int consumed = tail != nullptr ? int(static_cast<const QChar*>(tail) - query.constData()) : query.size();
    if (!query.midRef(consumed).trimmed().isEmpty())
    {
        setLastError(NMQSQLiteDriverPrivate::makeError(mPriv->access, tr("Unable to execute multiple statements at a time"),
                                                       QSqlError::StatementError, SQLITE_MISUSE));
        mPriv->finalize();
        return false;
    }
    return true;
}

bool NMQSQLiteResult::exec()
{
    const QVector<QVariant>& values = boundValues();

    mPriv->skippedStatus = false;
    mPriv->skipRow = false;
    mPriv->rInf.clear();
    clearValues();
    // An error left from an earlier run would make the check after the first step fail this one.
    setLastError(QSqlError());
    if (mPriv->stmt == nullptr)
    {
        setLastError(noQueryError());
        return false;
    }

    // A statement must be reset before values can be bound to it again.
    int rc = sqlite3_reset(mPriv->stmt);
    if (rc != SQLITE_OK)
    {
        setLastError(
            NMQSQLiteDriverPrivate::makeError(mPriv->access, tr("Unable to reset statement"), QSqlError::StatementError, rc));
        mPriv->finalize();
        return false;
    }
    // SQLite reports the highest parameter number, so "a = ?1 OR b = ?1" takes one value. The
    // statement is kept on a mismatch and can run again with the right number of values.
    if (sqlite3_bind_parameter_count(mPriv->stmt) != values.size())
    {
        setLastError(QSqlError(tr("Parameter count mismatch"), QString(), QSqlError::StatementError));
        return false;
    }
    rc = mPriv->bindValues(values);
    if (rc != SQLITE_OK)
    {
        setLastError(
            NMQSQLiteDriverPrivate::makeError(mPriv->access, tr("Unable to bind parameters"), QSqlError::StatementError, rc));
        mPriv->finalize();
        return false;
    }

    mPriv->skippedStatus = mPriv->fetchNext(mPriv->firstRow, 0, true);
    if (lastError().isValid())
    {
        setSelect(false);
        setActive(false);
        return false;
    }
    // A select without rows has its columns described too, so it still counts as a select.
    setSelect(!mPriv->rInf.isEmpty());
    setActive(true);
    return true;
}

bool NMQSQLiteResult::reset(const QString& query)
{
    return prepare(query) && exec();
}

bool NMQSQLiteResult::gotoNext(ValueCache& values, int index)
{
    return mPriv->fetchNext(values, index, false);
}

int NMQSQLiteResult::size()
{
    // SQLite does not know the number of rows before all are stepped through.
    return -1;
}

int NMQSQLiteResult::numRowsAffected()
{
    // The count belongs to the connection: it is that of its latest INSERT, UPDATE or DELETE, even
    // if another result ran it.
    return mPriv->access != nullptr ? sqlite3_changes(mPriv->access) : -1;
}

QSqlRecord NMQSQLiteResult::record() const
{
    return isActive() && isSelect() ? mPriv->rInf : QSqlRecord();
}

QVariant NMQSQLiteResult::lastInsertId() const
{
    if (isActive() && mPriv->access != nullptr)
    {
        // Also kept per connection; 0 stands for no insert so far and gives an invalid variant.
        const qint64 id = sqlite3_last_insert_rowid(mPriv->access);
        if (id != 0)
        {
            return id;
        }
    }
    return QVariant();
}

// Resetting ends the read on the database while the statement stays compiled, so exec can run it
// again without a new prepare.
void NMQSQLiteResult::detachFromResultSet()
{
    if (mPriv->stmt != nullptr)
    {
        sqlite3_reset(mPriv->stmt);
    }
    NMQSqlCachedResult::detachFromResultSet();
}
