#ifndef NMQSQLITEDRIVERPRIVATE_H
#define NMQSQLITEDRIVERPRIVATE_H

#include <QSqlError>
#include <QVariant>
#include <QVector>
#include <QtSql/private/qsqldriver_p.h>

struct sqlite3;
class NMQSQLiteResult;

/*! \brief The private data of NMQSQLiteDriver: the connection handle and the results that
 *  live on it, whose statements the driver finalises when it closes; with the two rules the
 *  driver and its results share. */
class NMQSQLiteDriverPrivate : public QSqlDriverPrivate
{
public:
    NMQSQLiteDriverPrivate() : QSqlDriverPrivate(QSqlDriver::SQLite) {}

    /*! An error with SQLite's message on \a access as database text and \a code as number. */
    static QSqlError makeError(sqlite3* access, const QString& text, QSqlError::ErrorType type, int code);
    /*! The field type of a column declared with \a declType (any letter case). */
    static QVariant::Type fieldType(const QString& declType);

    sqlite3* access = nullptr;
    // not owned: a result adds itself when created and removes itself when destroyed
    QVector<NMQSQLiteResult*> results;
};

#endif
