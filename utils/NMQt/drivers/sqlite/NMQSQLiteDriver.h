#ifndef NMQSQLITEDRIVER_H
#define NMQSQLITEDRIVER_H

#include <QMetaType>
#include <QSqlDriver>

struct sqlite3;
Q_DECLARE_OPAQUE_POINTER(sqlite3*)
Q_DECLARE_METATYPE(sqlite3*)

class NMQSQLiteDriverPrivate;
class NMQSQLiteResult;

/*! \brief The Qt SQL driver of one table connection: an SQLite connection, optionally with
 *  SpatiaLite set up on it, and the statements run on it.
 *
 *  The driver is registered under no name: whoever opens a connection creates one with new
 *  and hands it to QSqlDatabase::addDatabase(driver, connectionName), and the connection owns
 *  it. Connect options (blanks ignored, pieces separated by ";"): "QSQLITE_BUSY_TIMEOUT=<ms>"
 *  (5000 by default), "QSQLITE_OPEN_READONLY", "QSQLITE_OPEN_URI",
 *  "QSQLITE_ENABLE_SHARED_CACHE" and "QSQLITE_INIT_SPATIALITE". Opening an open driver closes
 *  it first, so that one named connection can switch between read-only and writable.
 *
 *  Extension loading stays off on every connection: SQL typed by users or kept in files must
 *  not load libraries.
 */
class NMQSQLiteDriver : public QSqlDriver
{
    Q_OBJECT
    Q_DECLARE_PRIVATE(NMQSQLiteDriver)
    friend class NMQSQLiteResult;

public:
    explicit NMQSQLiteDriver(QObject* parent = nullptr);
    /*! Adopts an open SQLite connection; the driver closes it like its own. */
    NMQSQLiteDriver(sqlite3* connection, QObject* parent);
    ~NMQSQLiteDriver() override;

    /*! The SQLite connection handle; null while the driver is closed. */
    sqlite3* getConnectionPtr() const;

    bool beginTransaction() override;
    bool commitTransaction() override;
    bool rollbackTransaction() override;
    QStringList tables(QSql::TableType type) const override;
    QSqlIndex primaryIndex(const QString& tableName) const override;
    QSqlRecord record(const QString& tableName) const override;

    /*! Quotes a table or field name, a dotted name as a schema-qualified one ("a.b" gives
     *  "a"."b"). A name is passed unchanged only when it already is one or more quoted
     *  identifiers joined by dots, each inner quote doubled, so that names read from files
     *  never reach a statement as SQL. */
    QString escapeIdentifier(const QString& identifier, IdentifierType type) const override;
    bool isIdentifierEscaped(const QString& identifier, IdentifierType type) const override;
    /*! The plain name of an escaped identifier, its parts joined by dots. */
    QString stripDelimiters(const QString& identifier, IdentifierType type) const override;

    QVariant handle() const override;
    bool hasFeature(DriverFeature feature) const override;
    void close() override;
    QSqlResult* createResult() const override;
    bool open(const QString& db, const QString& user, const QString& password, const QString& host, int port,
              const QString& connectOptions) override;

private:
    bool runTransactionStatement(const QString& statement, const char* failure);
    QSqlIndex tableInfo(const QString& tableName, bool onlyPrimaryKey) const;
    void releaseSpatialite();

    void* mSpatialiteCache;
    bool mbSpatialiteSession;
};

#endif
