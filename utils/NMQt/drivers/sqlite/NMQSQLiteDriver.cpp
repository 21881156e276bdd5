/*
 * Implements a Qt SQL driver on top of SQLite, with optional SpatiaLite support per connection.
 * Opening parses the connect options, creates the SpatiaLite cache if asked for, opens the handle
 * and then binds the cache to it; closing goes the opposite way, after finalizing the statements
 * of registered results. Transactions and schema queries run through ordinary QSqlQuery objects
 * built on this driver's own results. Identifier quoting and its reverse share one parser, so
 * names can be passed to the schema methods plain or already quoted.
 */
#include "NMQSQLiteDriver.h"

#include <sqlite3.h>
#include <spatialite.h>

#include <QCoreApplication>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QStringList>

#include "NMQSQLiteDriverPrivate.h"
#include "NMQSQLiteResult.h"

namespace
{

// Applies when the options give no timeout or one that is not an integer.
const int kDefaultBusyTimeoutMs = 5000;
const QLatin1String kBusyTimeoutOption("QSQLITE_BUSY_TIMEOUT=");

QString driverText(const char* text)
{
    // Using Qt's own context name lets these messages pick up the translations of Qt's SQL module.
    return QCoreApplication::translate("QSqlDriver", text);
}

/*! Splits a chain of double-quoted identifiers joined by dots into its plain parts (inner
 *  quotes doubled, as SQL writes them); false when \a text is anything else. */
bool splitQuotedChain(const QString& text, QStringList* parts)
{
    // For example, "main"."a""b" gives the parts main and a"b. On a false return the list may
    // already hold the parts read so far, so callers must ignore it.
    const QChar quote('"');
    const int n = text.size();
    int i = 0;
    while (true)
    {
        // Each part has to start with a quote. This also rejects empty text and a chain ending in
        // a dot, where i has reached n.
        if (i >= n || text.at(i) != quote)
        {
            return false;
        }
        ++i;
        QString part;
        while (true)
        {
            if (i >= n)
            {
                return false;
            }
            if (text.at(i) == quote)
            {
                // Two quotes in a row stand for one quote inside the name; a single one ends the
                // part.
                if (i + 1 < n && text.at(i + 1) == quote)
                {
                    part += quote;
                    i += 2;
                    continue;
                }
                ++i;
                break;
            }
            part += text.at(i++);
        }
        if (parts != nullptr)
        {
            parts->append(part);
        }
        if (i == n)
        {
            return true;
        }
        if (text.at(i) != QLatin1Char('.'))
        {
            return false;
        }
        ++i;
    }
}

/*! The value of a default that table_info reports as an SQL string literal. */
QString literalValue(const QString& value)
{
    // The length check keeps a lone quote, which both starts and ends the text, from being taken
    // for a literal. 'it''s' becomes it's, while a value such as 5 is returned as it is.
    if (value.size() >= 2 && value.startsWith(QLatin1Char('\'')) && value.endsWith(QLatin1Char('\'')))
    {
        return value.mid(1, value.size() - 2).replace(QLatin1String("''"), QLatin1String("'"));
    }
    return value;
}

} // namespace

// SQLite's message belongs to the handle, so this must run before the handle is closed. A null
// handle gives an empty database text.
QSqlError NMQSQLiteDriverPrivate::makeError(sqlite3* access, const QString& text, QSqlError::ErrorType type,
                                            int code)
{
    return QSqlError(text, access != nullptr ? QString::fromUtf8(sqlite3_errmsg(access)) : QString(), type,
                     QString::number(code));
}

// Matches whole type names without regard to case; only numeric is matched as a prefix, so
// numeric(10,2) is a double. Anything else, such as bigint or varchar(20), is reported as a
// string.
QVariant::Type NMQSQLiteDriverPrivate::fieldType(const QString& declType)
{
    const QString type = declType.toLower();
    if (type == QLatin1String("integer") || type == QLatin1String("int"))
    {
        return QVariant::Int;
    }
    if (type == QLatin1String("double") || type == QLatin1String("float") || type == QLatin1String("real") ||
        type.startsWith(QLatin1String("numeric")))
    {
        return QVariant::Double;
    }
    if (type == QLatin1String("blob"))
    {
        return QVariant::ByteArray;
    }
    if (type == QLatin1String("boolean") || type == QLatin1String("bool"))
    {
        return QVariant::Bool;
    }
    return QVariant::String;
}

NMQSQLiteDriver::NMQSQLiteDriver(QObject* parent)
    : QSqlDriver(*new NMQSQLiteDriverPrivate, parent), mSpatialiteCache(nullptr), mbSpatialiteSession(false)
{
}

// Takes over a connection that is already open. The driver then owns it: close(), which the
// destructor also calls, closes the handle.
NMQSQLiteDriver::NMQSQLiteDriver(sqlite3* connection, QObject* parent) : NMQSQLiteDriver(parent)
{
    Q_D(NMQSQLiteDriver);
    d->access = connection;
    setOpen(true);
    setOpenError(false);
}

NMQSQLiteDriver::~NMQSQLiteDriver()
{
    close();
}

sqlite3* NMQSQLiteDriver::getConnectionPtr() const
{
    Q_D(const NMQSQLiteDriver);
    return d->access;
}

QVariant NMQSQLiteDriver::handle() const
{
    Q_D(const NMQSQLiteDriver);
    return QVariant::fromValue(d->access);
}

bool NMQSQLiteDriver::hasFeature(DriverFeature feature) const
{
    // Features not listed are reported as unsupported. NamedPlaceholders is one of them, so Qt
    // rewrites named placeholders to positional ones before preparing.
    switch (feature)
    {
    case Transactions:
    case BLOB:
    case Unicode:
    case PreparedQueries:
    case PositionalPlaceholders:
    case LastInsertId:
    case SimpleLocking:
    case LowPrecisionNumbers:
    case FinishQuery:
        return true;
    default:
        return false;
    }
}

bool NMQSQLiteDriver::open(const QString& db, const QString& /*user*/, const QString& /*password*/,
                           const QString& /*host*/, int /*port*/, const QString& connectOptions)
{
    Q_D(NMQSQLiteDriver);
    if (isOpen())
    {
        close();
    }

    int busyTimeout = kDefaultBusyTimeoutMs;
    bool readOnly = false;
    bool uri = false;
    bool sharedCache = false;
    bool spatialite = false;
    QString options;
    // Dropping all white space first lets "QSQLITE_BUSY_TIMEOUT = 100" match the option prefix,
    // which includes the equals sign.
    for (const QChar c : connectOptions)
    {
        if (!c.isSpace())
        {
            options += c;
        }
    }
    // Unknown options are ignored, and when the timeout is given more than once the last valid
    // number wins.
    for (const QString& option : options.split(QLatin1Char(';'), Qt::SkipEmptyParts))
    {
        if (option.startsWith(kBusyTimeoutOption))
        {
            bool ok = false;
            const int timeout = option.midRef(kBusyTimeoutOption.size()).toInt(&ok);
            if (ok)
            {
                busyTimeout = timeout;
            }
        }
        else if (option == QLatin1String("QSQLITE_OPEN_READONLY"))
        {
            readOnly = true;
        }
        else if (option == QLatin1String("QSQLITE_OPEN_URI"))
        {
            uri = true;
        }
        else if (option == QLatin1String("QSQLITE_ENABLE_SHARED_CACHE"))
        {
            sharedCache = true;
        }
        else if (option == QLatin1String("QSQLITE_INIT_SPATIALITE"))
        {
            spatialite = true;
        }
    }

    // Common exit for every failure while opening. It returns false so that callers can return its
    // result directly, and it copes with a handle or cache that was never created.
    const auto fail = [this, d](const QSqlError& error) {
        // the handle goes first: SpatiaLite's cache may be released only once no connection uses it
        if (d->access != nullptr)
        {
            sqlite3_close(d->access);
            d->access = nullptr;
        }
        releaseSpatialite();
        setLastError(error);
        setOpen(false);
        setOpenError(true);
        return false;
    };

    if (spatialite)
    {
        // Allocated before the database is opened, because spatialite_init_ex below needs both the
        // cache and the open handle.
        mSpatialiteCache = spatialite_alloc_connection();
        if (mSpatialiteCache == nullptr)
        {
            return fail(QSqlError(driverText("Error opening database"), QStringLiteral("out of memory"),
                                  QSqlError::ConnectionError, QStringLiteral("-1")));
        }
    }

    // Without the read-only option a missing database file is created; with it, opening a missing
    // file fails.
    int flags = readOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (uri)
    {
        flags |= SQLITE_OPEN_URI;
    }
    // the cache mode belongs to this connection alone: the process-wide switch would also
    // change every connection opened after it, ours or not
    flags |= sharedCache ? SQLITE_OPEN_SHAREDCACHE : SQLITE_OPEN_PRIVATECACHE;

    // SQLite usually sets the handle even when opening fails. The message is read from it while
    // the argument of fail is built, before fail closes it.
    if (sqlite3_open_v2(db.toUtf8().constData(), &d->access, flags, nullptr) != SQLITE_OK)
    {
        return fail(NMQSQLiteDriverPrivate::makeError(d->access, driverText("Error opening database"),
                                                      QSqlError::ConnectionError, -1));
    }
    sqlite3_busy_timeout(d->access, busyTimeout);
    if (spatialite)
    {
        spatialite_init_ex(d->access, mSpatialiteCache, 0);
        mbSpatialiteSession = true;
    }
    setOpen(true);
    setOpenError(false);
    return true;
}

void NMQSQLiteDriver::close()
{
    Q_D(NMQSQLiteDriver);
    if (!isOpen())
    {
        return;
    }
    // sqlite3_close refuses to close a connection that still has unfinalized statements, so those
    // of the registered results go first.
    for (NMQSQLiteResult* result : qAsConst(d->results))
    {
        result->finalizeStatement();
    }
    if (sqlite3_close(d->access) != SQLITE_OK)
    {
        setLastError(NMQSQLiteDriverPrivate::makeError(d->access, driverText("Error closing database"),
                                                       QSqlError::ConnectionError, -1));
    }
    d->access = nullptr;
    setOpen(false);
    setOpenError(false);
    releaseSpatialite();
}

// Must follow the closing of the handle that uses the cache. Clearing the pointer makes a repeated
// call, or one without SpatiaLite, do nothing but reset the flag.
void NMQSQLiteDriver::releaseSpatialite()
{
    if (mSpatialiteCache != nullptr)
    {
        spatialite_cleanup_ex(mSpatialiteCache);
    }
    mSpatialiteCache = nullptr;
    mbSpatialiteSession = false;
}

QSqlResult* NMQSQLiteDriver::createResult() const
{
    // The caller owns the result; the QSqlQuery objects in this file take it over and delete it.
    return new NMQSQLiteResult(this);
}

// The failure text arrives untranslated, only marked by QT_TRANSLATE_NOOP in the callers, and is
// translated here when it is needed. SQLite's own message is kept as the database text.
bool NMQSQLiteDriver::runTransactionStatement(const QString& statement, const char* failure)
{
    if (!isOpen() || isOpenError())
    {
        return false;
    }
    QSqlQuery query(createResult());
    if (!query.exec(statement))
    {
        setLastError(QSqlError(driverText(failure), query.lastError().databaseText(), QSqlError::TransactionError));
        return false;
    }
    return true;
}

bool NMQSQLiteDriver::beginTransaction()
{
    return runTransactionStatement(QStringLiteral("BEGIN"), QT_TRANSLATE_NOOP("QSqlDriver", "Unable to begin transaction"));
}

bool NMQSQLiteDriver::commitTransaction()
{
    return runTransactionStatement(QStringLiteral("COMMIT"),
                                   QT_TRANSLATE_NOOP("QSqlDriver", "Unable to commit transaction"));
}

bool NMQSQLiteDriver::rollbackTransaction()
{
    return runTransactionStatement(QStringLiteral("ROLLBACK"),
                                   QT_TRANSLATE_NOOP("QSqlDriver", "Unable to rollback transaction"));
}

QStringList NMQSQLiteDriver::tables(QSql::TableType type) const
{
    QStringList names;
    if (!isOpen())
    {
        return names;
    }
    QString condition;
    // The type is a set of flags. If neither tables nor views are asked for, the condition stays
    // empty and no query runs.
    if ((type & QSql::Tables) && (type & QSql::Views))
    {
        condition = QStringLiteral("type='table' OR type='view'");
    }
    else if (type & QSql::Tables)
    {
        condition = QStringLiteral("type='table'");
    }
    else if (type & QSql::Views)
    {
        condition = QStringLiteral("type='view'");
    }
    if (!condition.isEmpty())
    {
        QSqlQuery query(createResult());
        query.setForwardOnly(true);
        // A single arg call fills both places of %1, so ordinary and temporary objects are
        // filtered alike.
        if (query.exec(QStringLiteral("SELECT name FROM sqlite_master WHERE %1 "
                                      "UNION ALL SELECT name FROM sqlite_temp_master WHERE %1")
                           .arg(condition)))
        {
            while (query.next())
            {
                names.append(query.value(0).toString());
            }
        }
    }
    if (type & QSql::SystemTables)
    {
        names.append(QStringLiteral("sqlite_master"));
    }
    return names;
}

QSqlIndex NMQSQLiteDriver::tableInfo(const QString& tableName, bool onlyPrimaryKey) const
{
    QSqlIndex fields;
    if (!isOpen())
    {
        return fields;
    }
    const QString name = isIdentifierEscaped(tableName, TableName) ? stripDelimiters(tableName, TableName) : tableName;
    // schema.table is split at the first dot; both parts go into the pragma quoted
    QString schema;
    QString table = name;
    const int dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
    {
        schema = escapeIdentifier(name.left(dot), TableName) + QLatin1Char('.');
        table = name.mid(dot + 1);
    }
    QSqlQuery query(createResult());
    query.setForwardOnly(true);
    // Passing both values to one arg call fills them in a single pass, so a percent sign in a name
    // is not taken for a placeholder.
    if (!query.exec(QStringLiteral("PRAGMA %1table_info (%2)").arg(schema, escapeIdentifier(table, TableName))))
    {
        return fields;
    }
    while (query.next())
    {
        // Column 5 holds the column's position within the primary key, counted from 1, and 0
        // outside it; testing for non-zero therefore finds every column of a composite key.
        const bool isKey = query.value(5).toInt() != 0;
        if (onlyPrimaryKey && !isKey)
        {
            continue;
        }
        const QString declType = query.value(2).toString().toLower();
        QSqlField field(query.value(1).toString(), NMQSQLiteDriverPrivate::fieldType(declType), table);
        // only a key declared "integer" is SQLite's row id, which SQLite fills itself
        field.setAutoValue(isKey && declType == QLatin1String("integer"));
        field.setRequired(query.value(3).toInt() != 0);
        field.setDefaultValue(literalValue(query.value(4).toString()));
        fields.append(field);
    }
    return fields;
}

QSqlRecord NMQSQLiteDriver::record(const QString& tableName) const
{
    return tableInfo(tableName, false);
}

// The key columns come in the order of the table's columns; a table without a primary key gives an
// empty index.
QSqlIndex NMQSQLiteDriver::primaryIndex(const QString& tableName) const
{
    return tableInfo(tableName, true);
}

QString NMQSQLiteDriver::escapeIdentifier(const QString& identifier, IdentifierType type) const
{
    // Returning quoted names unchanged makes it harmless to escape a name twice.
    if (identifier.isEmpty() || isIdentifierEscaped(identifier, type))
    {
        return identifier;
    }
    QString escaped = identifier;
    // The order matters: inner quotes are doubled before any delimiters are added, or the
    // delimiters would be doubled too. For a"b.c the steps give a""b.c, then "a""b.c", then
    // "a""b"."c".
    escaped.replace(QLatin1Char('"'), QLatin1String("\"\""));
    escaped.prepend(QLatin1Char('"')).append(QLatin1Char('"'));
    escaped.replace(QLatin1Char('.'), QLatin1String("\".\""));
    return escaped;
}

bool NMQSQLiteDriver::isIdentifierEscaped(const QString& identifier, IdentifierType /*type*/) const
{
    return splitQuotedChain(identifier, nullptr);
}

QString NMQSQLiteDriver::stripDelimiters(const QString& identifier, IdentifierType /*type*/) const
{
    QStringList parts;
    // Text that is not a complete quoted chain comes back unchanged, and any parts collected up to
    // that point are dropped.
    return splitQuotedChain(identifier, &parts) ? parts.join(QLatin1Char('.')) : identifier;
}
