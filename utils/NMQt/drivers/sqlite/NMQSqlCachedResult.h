#ifndef NMQSQLCACHEDRESULT_H
#define NMQSQLCACHEDRESULT_H

#include <memory>

#include <QSqlResult>
#include <QVariant>
#include <QVector>

class NMQSqlCachedResultPrivate;

/*! \brief The row cache under a statement result: keeps the rows fetched so far in one flat
 *  vector of values (only the current row when the result is forward-only) and serves
 *  positioning and value access from it.
 *
 *  A derived result supplies the rows through gotoNext(); everything QSqlQuery asks of a
 *  result's position is answered here.
 */
class NMQSqlCachedResult : public QSqlResult
{
public:
    typedef QVector<QVariant> ValueCache;

    ~NMQSqlCachedResult() override;

protected:
    explicit NMQSqlCachedResult(const QSqlDriver* driver);

    /*! Starts a new result set of \a colCount columns; the result's forward-only state is
     *  taken from now on. */
    void init(int colCount);
    /*! Drops the cached rows and the column count and moves before the first row. */
    void cleanup();
    /*! Moves before the first row and forgets the cached rows, keeping the room for them. */
    void clearValues();

    /*! Fetches the next row of the statement into \a values from \a index on; an \a index
     *  below zero skips the row without converting its values. False at the end of the rows
     *  or on an error (which the implementation records). */
    virtual bool gotoNext(ValueCache& values, int index) = 0;

    QVariant data(int i) override;
    bool isNull(int i) override;
    bool fetch(int i) override;
    bool fetchNext() override;
    bool fetchPrevious() override;
    bool fetchFirst() override;
    bool fetchLast() override;

    int colCount() const;

    void detachFromResultSet() override;
    void setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy) override;

private:
    bool cacheNext();
    int valueIndex(int column) const;

    std::unique_ptr<NMQSqlCachedResultPrivate> mPriv;

    Q_DISABLE_COPY(NMQSqlCachedResult)
};

#endif
