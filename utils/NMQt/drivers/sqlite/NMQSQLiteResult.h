#ifndef NMQSQLITERESULT_H
#define NMQSQLITERESULT_H

#include <memory>

#include <QCoreApplication>
#include <QMetaType>

#include "NMQSqlCachedResult.h"

struct sqlite3_stmt;
Q_DECLARE_OPAQUE_POINTER(sqlite3_stmt*)
Q_DECLARE_METATYPE(sqlite3_stmt*)

class NMQSQLiteDriver;
class NMQSQLiteDriverPrivate;
class NMQSQLiteResultPrivate;

/*! \brief One statement on an NMQSQLiteDriver connection: compiles a single SQL statement,
 *  binds positional values, steps it and hands its rows to the row cache, each value as its
 *  SQLite storage class gives it (integer as 64-bit integer, real as double, text as string,
 *  blob as byte array, NULL as a null string).
 *
 *  A text with a further statement after the first is refused: the SQL that users type into
 *  the table windows runs through here and must not smuggle in a second statement.
 */
class NMQSQLiteResult : public NMQSqlCachedResult
{
    Q_DECLARE_TR_FUNCTIONS(NMQSQLiteResult)
    friend class NMQSQLiteDriver;
    friend class NMQSQLiteResultPrivate;

public:
    explicit NMQSQLiteResult(const NMQSQLiteDriver* driver);
    ~NMQSQLiteResult() override;

    QVariant handle() const override;

protected:
    bool exec() override;
    bool prepare(const QString& query) override;
    bool reset(const QString& query) override;
    int size() override;
    int numRowsAffected() override;
    QSqlRecord record() const override;
    QVariant lastInsertId() const override;
    void detachFromResultSet() override;
    bool gotoNext(ValueCache& values, int index) override;

private:
    /*! Finalises the statement and forgets the connection; the driver calls it when it
     *  closes, and the result can be prepared again afterwards. */
    void finalizeStatement();
    static NMQSQLiteDriverPrivate* driverData(const QSqlDriver* driver);

    std::unique_ptr<NMQSQLiteResultPrivate> mPriv;
};

#endif
