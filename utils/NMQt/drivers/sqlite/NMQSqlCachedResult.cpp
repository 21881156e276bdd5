/*
 * Keeps the rows of a forward-stepping statement so that a query can also move backwards and jump.
 * Rows lie one after another in a flat vector of values and are pulled from the subclass through
 * gotoNext only when asked for. A forward-only result holds just one row, which each new one
 * overwrites. The subclass calls init once it knows the column count, and clearValues before a
 * statement runs again.
 */
#include "NMQSqlCachedResult.h"

#include <QSqlError>

namespace
{
// a scrollable result starts with room for this many rows
const int kInitialRows = 128;
// growth of the value vector is capped, so that a large result does not double its memory
const int kMaxGrowth = 10000;
} // namespace

class NMQSqlCachedResultPrivate
{
public:
    void init(int count, bool fo)
    {
        // Must come first, since it resets the fields set below.
        cleanup();
        forwardOnly = fo;
        colCount = count;
        // With 3 columns a scrollable result starts with 384 values.
        cache.resize(forwardOnly ? count : kInitialRows * count);
    }

    void cleanup()
    {
        cache.clear();
        rowCacheEnd = 0;
        colCount = 0;
        forwardOnly = false;
        atEnd = false;
    }

    /*! The position in the cache at which the next row goes; a forward-only result reuses
     *  its one row. */
    int nextIndex()
    {
        if (forwardOnly)
        {
            return 0;
        }
        const int index = rowCacheEnd;
        while (index + colCount > cache.size())
        {
            // The cap counts values, not rows: 384 grows to 768, but 12288 only to 22288. Doubling
            // relies on init having sized the cache whenever there are columns.
            cache.resize(qMin(cache.size() * 2, cache.size() + kMaxGrowth));
        }
        rowCacheEnd += colCount;
        return index;
    }

    // Gives back the place reserved by nextIndex when no row came, so that cachedRows counts
    // filled rows only.
    void revertLast()
    {
        if (!forwardOnly)
        {
            rowCacheEnd -= colCount;
        }
    }

    // Stays 0 for a forward-only result, whose rowCacheEnd never moves.
    int cachedRows() const { return colCount > 0 ? rowCacheEnd / colCount : 0; }
    bool canSeek(int row) const { return !forwardOnly && row >= 0 && row < cachedRows(); }

    NMQSqlCachedResult::ValueCache cache;
    int rowCacheEnd = 0;
    int colCount = 0;
    bool forwardOnly = false;
    bool atEnd = false;
};

NMQSqlCachedResult::NMQSqlCachedResult(const QSqlDriver* driver)
    : QSqlResult(driver), mPriv(new NMQSqlCachedResultPrivate)
{
}

NMQSqlCachedResult::~NMQSqlCachedResult() = default;

void NMQSqlCachedResult::init(int colCount)
{
    mPriv->init(colCount, isForwardOnly());
}

void NMQSqlCachedResult::cleanup()
{
    setAt(QSql::BeforeFirstRow);
    setActive(false);
    mPriv->cleanup();
}

// Rewinds but keeps the vector and the column count, unlike cleanup.
void NMQSqlCachedResult::clearValues()
{
    setAt(QSql::BeforeFirstRow);
    mPriv->rowCacheEnd = 0;
    mPriv->atEnd = false;
}

int NMQSqlCachedResult::colCount() const
{
    return mPriv->colCount;
}

// With 3 columns, row 2 and column 1 give index 7. The result is -1 before the first row, after
// the last, or for a row not cached.
int NMQSqlCachedResult::valueIndex(int column) const
{
    if (column < 0 || column >= mPriv->colCount || at() < 0)
    {
        return -1;
    }
    if (mPriv->forwardOnly)
    {
        return column;
    }
    const int index = at() * mPriv->colCount + column;
    return index < mPriv->rowCacheEnd ? index : -1;
}

QVariant NMQSqlCachedResult::data(int i)
{
    const int index = valueIndex(i);
    return index < 0 ? QVariant() : mPriv->cache.at(index);
}

bool NMQSqlCachedResult::isNull(int i)
{
    const int index = valueIndex(i);
    return index < 0 || mPriv->cache.at(index).isNull();
}

// A new row goes behind the cached ones while the position just rises by one, so a scrollable
// result must stand on its last cached row here.
bool NMQSqlCachedResult::cacheNext()
{
    if (mPriv->atEnd)
    {
        // gotoNext is not called again after the end, as stepping a finished statement would start
        // it anew.
        return false;
    }
    const int index = mPriv->nextIndex();
    if (!gotoNext(mPriv->cache, index))
    {
        mPriv->revertLast();
        mPriv->atEnd = true;
        if (lastError().isValid())
        {
            // Lets fetchLast tell a failure from the normal end, which leaves the position on the
            // last row.
            setAt(QSql::AfterLastRow);
        }
        return false;
    }
    setAt(at() + 1);
    return true;
}

bool NMQSqlCachedResult::fetch(int i)
{
    if (!isActive() || i < 0)
    {
        return false;
    }
    if (at() == i)
    {
        return true;
    }
    if (mPriv->forwardOnly)
    {
        // rows behind the current one are gone; rows before the wanted one are stepped over
        // without converting their values
        if (i < at())
        {
            return false;
        }
        // From before the first row, fetch(3) steps over rows 0 to 2 here and cacheNext reads row
        // 3.
        while (at() < i - 1)
        {
            if (mPriv->atEnd || !gotoNext(mPriv->cache, -1))
            {
                mPriv->atEnd = true;
                return false;
            }
            setAt(at() + 1);
        }
        return cacheNext();
    }
    if (mPriv->canSeek(i))
    {
        setAt(i);
        return true;
    }
    if (mPriv->cachedRows() > 0)
    {
        // With 5 rows cached, fetch(7) continues from row 4 and loads rows 5, 6 and 7.
        setAt(mPriv->cachedRows() - 1);
    }
    while (at() < i)
    {
        if (!cacheNext())
        {
            return false;
        }
    }
    return true;
}

bool NMQSqlCachedResult::fetchNext()
{
    if (mPriv->canSeek(at() + 1))
    {
        setAt(at() + 1);
        return true;
    }
    return cacheNext();
}

bool NMQSqlCachedResult::fetchPrevious()
{
    // On row 0 this asks for row -1, which fetch refuses.
    return fetch(at() - 1);
}

bool NMQSqlCachedResult::fetchFirst()
{
    if (mPriv->forwardOnly && at() != QSql::BeforeFirstRow)
    {
        return false;
    }
    if (mPriv->canSeek(0))
    {
        setAt(0);
        return true;
    }
    return cacheNext();
}

bool NMQSqlCachedResult::fetchLast()
{
    if (mPriv->forwardOnly)
    {
        if (mPriv->atEnd)
        {
            return false;
        }
        // every row passes through the one cached row, so the last stays there
        while (cacheNext())
        {
        }
        return at() >= 0;
    }
    if (mPriv->cachedRows() > 0)
    {
        setAt(mPriv->cachedRows() - 1);
    }
    // Loads all remaining rows into memory, as only then is the last one known.
    while (cacheNext())
    {
    }
    // After a failed step the call fails even though earlier rows are cached.
    if (at() == QSql::AfterLastRow || mPriv->cachedRows() == 0)
    {
        return false;
    }
    setAt(mPriv->cachedRows() - 1);
    return true;
}

void NMQSqlCachedResult::detachFromResultSet()
{
    cleanup();
}

void NMQSqlCachedResult::setNumericalPrecisionPolicy(QSql::NumericalPrecisionPolicy policy)
{
    QSqlResult::setNumericalPrecisionPolicy(policy);
    // Cached values were converted under the old policy, so they are dropped and the statement has
    // to be executed again.
    cleanup();
}
