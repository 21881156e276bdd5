/*
 * Presents a flat source model with rows hidden, sorted and filtered while the values stay in the
 * source: reads and writes go through integer maps. A view row passes through mFilter2Proxy when
 * the filter is on, then mProxy2Source, then mSource2Raw; mapFromSource walks the inverse maps
 * back. Hiding and showing mark rows in mRaw2Source and let resetMapping derive the other maps
 * from it, while sort permutes mProxy2Source and rebuilds its inverse. The filter list holds
 * positions in the sorted order, so hiding and showing clear it before they renumber. The
 * selection methods work on row numbers alone and share appendRuns, which expects ascending rows.
 */
#include "NMSelectableSortFilterProxyModel.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <type_traits>
#include <utility>
#include <vector>

#include <QCollator>
#include <QCollatorSortKey>
#include <QDateTime>
#include <QTime>
#include <private/qcollator_p.h>

#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "nmlog.h"

namespace
{

const char* const ctxSelSortFilterProxy = "ctxSelSortFilterProxy";

/*! Sorts \a rows (source rows) by the key that \a read gives for each of them, read once per
 *  row. Ties break by source row, so that equal values keep a repeatable order. */
template <class TKey, class TRead, class TLess>
void sortRowsByKey(QList<int>& rows, Qt::SortOrder order, TRead read, TLess less)
{
    // The keys are read up front because a sort compares each row many times, and a read may cost
    // a model lookup and a text conversion.
    std::vector<std::pair<TKey, int>> keyed;
    keyed.reserve(static_cast<std::size_t>(rows.size()));
    for (const int s : qAsConst(rows))
    {
        keyed.emplace_back(read(s), s);
    }
    if (order == Qt::AscendingOrder)
    {
        // The second half of the test applies only when neither key is less than the other. Values
        // 5, 7, 5 in rows 0, 1, 2 give the order 0, 2, 1.
        std::sort(keyed.begin(), keyed.end(), [&less](const std::pair<TKey, int>& a, const std::pair<TKey, int>& b) {
            return less(a.first, b.first) || (!less(b.first, a.first) && a.second < b.second);
        });
    }
    else
    {
        // Only the key comparison is turned round; ties still go by rising source row. The same
        // values 5, 7, 5 give 1, 0, 2 here, which reversing the ascending result would not.
        std::sort(keyed.begin(), keyed.end(), [&less](const std::pair<TKey, int>& a, const std::pair<TKey, int>& b) {
            return less(b.first, a.first) || (!less(a.first, b.first) && a.second < b.second);
        });
    }
    for (int i = 0; i < rows.size(); ++i)
    {
        rows[i] = keyed[static_cast<std::size_t>(i)].second;
    }
}

/*! The bytes of a collation sort key, which QCollatorSortKey keeps behind a protected member.
 *  Compared byte by byte they order texts as the key objects and localeAwareCompare do; sorting
 *  by the key objects themselves spends most of its time on their two heap blocks per key. */
class NMSortKeyBytes : public QCollatorSortKey
{
public:
    // Naming the member through this subclass satisfies the protected access, yet the resulting
    // pointer to member belongs to the base class, so it applies to a plain key object without a
    // cast. The returned reference lives only as long as the key's data.
    static const QByteArray& of(const QCollatorSortKey& key) { return (key.*(&NMSortKeyBytes::d))->m_key; }
};
static_assert(std::is_same<CollatorKeyType, QByteArray>::value,
              "texts sort by the bytes of the collation keys of a Qt built with ICU");

/*! A text's sort key in an arena shared by all rows; its first sixteen bytes, as two numbers,
 *  decide most comparisons without touching the arena. */
struct NMTextKey
{
    // The first byte of the key sits in the highest bits, so comparing the numbers equals
    // comparing the bytes from left to right.
    quint64 prefix[2];
    // Position of the whole key in the arena, first sixteen bytes included. An offset stays right
    // when the arena grows and moves its memory, where a pointer would not.
    std::size_t offset;
    std::size_t length;
};

/*! The collation keys of the texts of one sort, kept together in one arena. */
class NMTextKeys
{
public:
    // Appends the key of the text to the arena and returns its short form. The result has meaning
    // only together with this object, since less looks up the remaining bytes here.
    NMTextKey make(const QString& text)
    {
        // The key needs a name of its own: the bytes below are a reference into it and must last
        // until they are copied into the arena.
        const QCollatorSortKey key = mCollator.sortKey(text);
        const QByteArray& bytes = NMSortKeyBytes::of(key);
        NMTextKey k{{0, 0}, mArena.size(), static_cast<std::size_t>(bytes.size())};
        for (int b = 0; b < kPrefixBytes; ++b)
        {
            // Bytes 0 to 7 fill the first number and 8 to 15 the second, with zeros behind a short
            // key. The two bytes 2A 2C become 2A2C000000000000 in the first number and 0 in the
            // second. The cast to uchar keeps bytes above 7F from being sign-extended over the
            // bits already placed.
            quint64& p = k.prefix[b / 8];
            p = (p << 8) | (b < bytes.size() ? static_cast<uchar>(bytes.at(b)) : 0u);
        }
        mArena.insert(mArena.end(), bytes.constData(), bytes.constData() + bytes.size());
        return k;
    }

    bool less(const NMTextKey& a, const NMTextKey& b) const
    {
        if (a.prefix[0] != b.prefix[0])
        {
            return a.prefix[0] < b.prefix[0];
        }
        if (a.prefix[1] != b.prefix[1])
        {
            return a.prefix[1] < b.prefix[1];
        }
        // The first sixteen bytes are equal from here on, padding included, so only what lies
        // behind them can still differ.
        const std::size_t common = std::min(a.length, b.length);
        if (common > kPrefixBytes)
        {
            const int c = std::memcmp(mArena.data() + a.offset + kPrefixBytes, mArena.data() + b.offset + kPrefixBytes,
                                      common - kPrefixBytes);
            if (c != 0)
            {
                return c < 0;
            }
        }
        // One key is the start of the other, or they differ only by padding: the bytes 01 and 01
        // 00 have equal prefixes, and the lengths 1 and 2 put the shorter first. Equal lengths
        // mean equal keys, and the source row decides.
        return a.length < b.length;
    }

private:
    static constexpr int kPrefixBytes = 16;
    // One collator makes all keys of a sort, as sort keys are comparable only when they come from
    // the same collation settings.
    const QCollator mCollator;
    std::vector<char> mArena;
};

/*! NaN compares with nothing; placing it above every number keeps the order strict. */
bool doubleLess(double a, double b)
{
    // With a plain a < b a NaN would seem equal to every number while those numbers differ among
    // themselves, and std::sort requires a consistent order. Here 1 < NaN holds, NaN < 1 does not,
    // and two NaNs are equal.
    return std::isnan(b) ? !std::isnan(a) : a < b;
}

} // namespace

NMSelectableSortFilterProxyModel::NMSelectableSortFilterProxyModel(QObject* parent)
    : QAbstractProxyModel(parent),
      mLogger(NMGlobalHelper::createLogger(this)),
      mbFilterOn(false),
      mSortOrder(Qt::AscendingOrder),
      mSortColumn(0)
{
}

// ---------------------------------------------------------------------------- the model

QModelIndex NMSelectableSortFilterProxyModel::index(int row, int column, const QModelIndex& parent) const
{
    // The limit is the filtered row count while the filter is on, so an index that was valid
    // before can be refused after the filter changes.
    if (parent.isValid() || row < 0 || row >= rowCount() || column < 0 || column >= columnCount())
    {
        return QModelIndex();
    }
    return createIndex(row, column);
}

QModelIndex NMSelectableSortFilterProxyModel::parent(const QModelIndex&) const
{
    return QModelIndex();
}

int NMSelectableSortFilterProxyModel::rowCount(const QModelIndex& parent) const
{
    if (mSourceModel.isNull() || parent.isValid())
    {
        return 0;
    }
    // With the filter on and its list empty the proxy has no rows; an empty filter does not mean
    // that everything passes.
    return mbFilterOn ? mFilter2Proxy.size() : mProxy2Source.size();
}

int NMSelectableSortFilterProxyModel::columnCount(const QModelIndex& parent) const
{
    if (mSourceModel.isNull() || parent.isValid())
    {
        return 0;
    }
    return mSourceModel->columnCount();
}

bool NMSelectableSortFilterProxyModel::hasChildren(const QModelIndex& parent) const
{
    // the source's answer would count hidden and filtered rows
    return !parent.isValid() && rowCount() > 0 && columnCount() > 0;
}

QVariant NMSelectableSortFilterProxyModel::data(const QModelIndex& index, int role) const
{
    if (mSourceModel.isNull())
    {
        return QVariant();
    }
    // A position out of range is logged by mapToRaw, and the source is then asked with an invalid
    // index.
    return mSourceModel->data(mapToRaw(index), role);
}

bool NMSelectableSortFilterProxyModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (mSourceModel.isNull())
    {
        return false;
    }
    // The source announces the write from within its setData, and the handler connected in
    // setSourceModel would pass that on as well. The flag silences it, so that the view hears of
    // this cell once, through the signal below.
    mbWritingSource = true;
    const bool written = mSourceModel->setData(mapToRaw(index), value, role);
    mbWritingSource = false;
    if (written)
    {
        emit dataChanged(index, index);
    }
    return written;
}

QVariant NMSelectableSortFilterProxyModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (mSourceModel.isNull())
    {
        return QVariant();
    }
    // rows are numbered as shown, whatever the order and the filter
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
    {
        return section;
    }
    return mSourceModel->headerData(section, orientation, role);
}

bool NMSelectableSortFilterProxyModel::setHeaderData(int section, Qt::Orientation orientation,
                                                     const QVariant& value, int role)
{
    if (mSourceModel.isNull() || !mSourceModel->setHeaderData(section, orientation, value, role))
    {
        return false;
    }
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

bool NMSelectableSortFilterProxyModel::insertColumns(int column, int count, const QModelIndex& parent)
{
    if (mSourceModel.isNull() || parent.isValid())
    {
        return false;
    }
    // No begin or end call belongs here: the source's own signals trigger them through the
    // connections made in setSourceModel, and calling them here too would announce the change
    // twice.
    return mSourceModel->insertColumns(column, count, QModelIndex());
}

bool NMSelectableSortFilterProxyModel::removeColumns(int column, int count, const QModelIndex& parent)
{
    if (mSourceModel.isNull() || parent.isValid())
    {
        return false;
    }
    return mSourceModel->removeColumns(column, count, QModelIndex());
}

Qt::ItemFlags NMSelectableSortFilterProxyModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return Qt::NoItemFlags;
    }
    // The source's flags are not consulted. A view may therefore open an editor on any valid cell,
    // and a source that refuses the value shows it only by setData returning false.
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

void NMSelectableSortFilterProxyModel::setSourceModel(QAbstractItemModel* sourceModel)
{
    // Setting the current source again leaves the maps, and with them hidden rows and sort order,
    // untouched.
    if (sourceModel == nullptr || sourceModel == mSourceModel)
    {
        return;
    }

    // The reset spans the change of source and the rebuilding of the maps, so that views do not
    // read the new model through the old row numbers.
    beginResetModel();
    if (!mSourceModel.isNull())
    {
        // Without this the old source would go on announcing changes through the proxy. The
        // lambdas below are dropped as well, because they were connected with this object as their
        // context.
        disconnect(mSourceModel, nullptr, this, nullptr);
    }
    // the base class answers buddy, itemData, span and the like through the source
    QAbstractProxyModel::setSourceModel(sourceModel);
    mSourceModel = sourceModel;

    const int n = sourceModel->rowCount();
    mRaw2Source.clear();
    mRaw2Source.reserve(n);
    for (int i = 0; i < n; ++i)
    {
        mRaw2Source.append(i);
    }
    // With nothing hidden or sorted, raw, source and proxy rows coincide, so all four maps start
    // as the identity.
    mSource2Raw = mRaw2Source;
    mProxy2Source = mRaw2Source;
    mSource2Proxy = mRaw2Source;
    mFilter2Proxy.clear();

    // Columns map one to one, so the source's own announcements of column changes are the
    // proxy's: they name the real position and come only when the change happens.
    connect(sourceModel, &QAbstractItemModel::columnsAboutToBeInserted, this,
            [this](const QModelIndex& parent, int first, int last) {
                // The proxy shows top-level cells only, so changes below a parent must not open an
                // insertion. The matching end handler makes the same test, which keeps begin and
                // end paired.
                if (!parent.isValid())
                {
                    beginInsertColumns(QModelIndex(), first, last);
                }
            });
    connect(sourceModel, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
        {
            endInsertColumns();
        }
    });
    connect(sourceModel, &QAbstractItemModel::columnsAboutToBeRemoved, this,
            [this](const QModelIndex& parent, int first, int last) {
                if (!parent.isValid())
                {
                    beginRemoveColumns(QModelIndex(), first, last);
                }
            });
    connect(sourceModel, &QAbstractItemModel::columnsRemoved, this, [this](const QModelIndex& parent) {
        if (!parent.isValid())
        {
            endRemoveColumns();
        }
    });
    // changed values of the source show at once: a row is passed on at its place in the view,
    // several rows as their columns over all rows, since the view may have spread them anywhere
    connect(sourceModel, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& topLeft, const QModelIndex& bottomRight, const QVector<int>& roles) {
                // Without rows the last row would be -1 and the signal below would carry invalid
                // indexes.
                if (mbWritingSource || topLeft.parent().isValid() || rowCount() == 0)
                {
                    return;
                }
                if (topLeft.row() == bottomRight.row())
                {
                    const QModelIndex first = mapFromSource(topLeft);
                    const QModelIndex last = mapFromSource(bottomRight);
                    // A hidden row, or one that the filter leaves out, has no place in the view
                    // and needs no signal.
                    if (first.isValid() && last.isValid())
                    {
                        emit dataChanged(first, last, roles);
                    }
                    return;
                }
                emit dataChanged(index(0, topLeft.column()), index(rowCount() - 1, bottomRight.column()), roles);
            });
    // a reset of the source is passed on; the maps stay as they are
    connect(sourceModel, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(sourceModel, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    endResetModel();
}

int NMSelectableSortFilterProxyModel::sourceRowCount() const
{
    return mSourceModel.isNull() ? 0 : mSource2Proxy.size();
}

void NMSelectableSortFilterProxyModel::notifyLayoutUpdate()
{
    emit layoutChanged();
}

// ---------------------------------------------------------------------------- index mapping

QModelIndex NMSelectableSortFilterProxyModel::rawIndex(const QModelIndex& idx, bool logInvalid) const
{
    // Takes four raw rows with row 1 hidden: mSource2Raw is 0, 2, 3. If sorting made mProxy2Source
    // 1, 2, 0 and the filter holds 0, 2, view row 1 becomes proxy row 2, source row 0 and raw row
    // 0.
    if (mSourceModel.isNull())
    {
        return QModelIndex();
    }
    auto refuse = [this, logInvalid](const QString& what, int number) {
        if (logInvalid)
        {
            nmLogNow(mLogger, NMLogger::NM_LOG_ERROR,
                     QStringLiteral("NMSelectableSortFilterProxyModel: %1: %2").arg(what).arg(number));
        }
        return QModelIndex();
    };
    const int column = idx.column();
    if (column < 0 || column >= mSourceModel->columnCount())
    {
        return refuse(QStringLiteral("Invalid column"), column);
    }
    int p = idx.row();
    if (p < 0 || p >= rowCount())
    {
        return refuse(QStringLiteral("Invalid row"), p);
    }
    if (mbFilterOn)
    {
        p = mFilter2Proxy.at(p);
    }
    return mSourceModel->index(mSource2Raw.at(mProxy2Source.at(p)), column);
}

QModelIndex NMSelectableSortFilterProxyModel::mapToSource(const QModelIndex& proxyIdx) const
{
    // Quiet, because Qt itself may map an invalid index, for which an invalid result is the normal
    // answer.
    return rawIndex(proxyIdx, false);
}

QModelIndex NMSelectableSortFilterProxyModel::mapToRaw(const QModelIndex& idx) const
{
    return rawIndex(idx, true);
}

QModelIndex NMSelectableSortFilterProxyModel::mapFromSource(const QModelIndex& srcIdx) const
{
    if (mSourceModel.isNull())
    {
        return QModelIndex();
    }
    const int column = srcIdx.column();
    const int row = srcIdx.row();
    if (column < 0 || column >= mSourceModel->columnCount() || row < 0 || row >= mRaw2Source.size())
    {
        return QModelIndex();
    }
    // Hidden rows carry -1, which must not be used as a position in mSource2Proxy.
    const int s = mRaw2Source.at(row);
    if (s < 0)
    {
        return QModelIndex();
    }
    int p = mSource2Proxy.at(s);
    if (mbFilterOn)
    {
        // A linear search, which gives -1 for a row outside the filter; index then turns that into
        // an invalid index.
        p = mFilter2Proxy.indexOf(p);
    }
    return index(p, column);
}

// ---------------------------------------------------------------------------- hiding and sorting

void NMSelectableSortFilterProxyModel::resetMapping()
{
    // Takes from mRaw2Source only which rows are hidden and numbers the others afresh without
    // gaps. The entries 0, -1, 2, 3 become 0, -1, 1, 2 and mSource2Raw becomes 0, 2, 3. Callers
    // clear the filter first, since its positions refer to the order that is dropped here.
    beginResetModel();
    mSource2Raw.clear();
    mProxy2Source.clear();
    mSource2Proxy.clear();
    int k = 0;
    for (int i = 0; i < mRaw2Source.size(); ++i)
    {
        if (mRaw2Source.at(i) == -1)
        {
            continue;
        }
        mRaw2Source[i] = k;
        mSource2Raw.append(i);
        mProxy2Source.append(k);
        mSource2Proxy.append(k);
        ++k;
    }
    endResetModel();
}

void NMSelectableSortFilterProxyModel::hideSource(const QList<int>& rows)
{
    if (mSourceModel.isNull())
    {
        return;
    }
    for (const int r : rows)
    {
        if (r >= 0 && r < mRaw2Source.size())
        {
            // Only a mark for now; the entries behind it keep their old numbers until resetMapping
            // runs. Hiding a row twice changes nothing.
            mRaw2Source[r] = -1;
        }
    }
    // the filter goes first: it names proxy rows that the renumbering may take away, and the
    // views read the proxy again inside the reset
    clearFilter();
    resetMapping();
}

void NMSelectableSortFilterProxyModel::showSource(const QList<int>& rows)
{
    if (mSourceModel.isNull() || rows.isEmpty())
    {
        return;
    }
    for (const int r : rows)
    {
        // any entry other than -1 marks a visible row; resetMapping renumbers them
        if (r >= 0 && r < mRaw2Source.size() && mRaw2Source.at(r) == -1)
        {
            mRaw2Source[r] = r;
        }
    }
    clearFilter();
    resetMapping();
}

void NMSelectableSortFilterProxyModel::sort(int column, Qt::SortOrder order)
{
    if (mSourceModel.isNull() || (column == mSortColumn && order == mSortOrder))
    {
        return;
    }

    // the row at the first position tells whether the column exists and has values
    const QModelIndex first = mProxy2Source.isEmpty()
                                  ? QModelIndex()
                                  : mSourceModel->index(mSource2Raw.at(mProxy2Source.at(0)), column);
    if (!first.isValid())
    {
        NMWarn(ctxSelSortFilterProxy, << "Invalid column specified! Abort sorting!");
        return;
    }
    if (!mSourceModel->data(first, Qt::DisplayRole).isValid())
    {
        NMWarn(ctxSelSortFilterProxy, << "Invalid data type specified! Abort sorting!");
        return;
    }

    // Noted only after the checks have passed, so an aborted sort can be asked for again and is
    // not taken for the current order.
    mSortColumn = column;
    mSortOrder = order;
    emit layoutAboutToBeChanged();
    sortProxyRows(column, order);
    for (int i = 0; i < mProxy2Source.size(); ++i)
    {
        // Rebuilds the inverse that mapFromSource and the selection methods read: with
        // mProxy2Source 2, 0, 1 it becomes 1, 2, 0.
        mSource2Proxy[mProxy2Source.at(i)] = i;
    }
    emit layoutChanged();
}

void NMSelectableSortFilterProxyModel::sortProxyRows(int column, Qt::SortOrder order)
{
    auto value = [this, column](int s) {
        return mSourceModel->data(mSourceModel->index(mSource2Raw.at(s), column), Qt::DisplayRole);
    };
    // The first row's type picks the comparison for the whole column, as the values of one
    // column share their type; texts, unsigned 64-bit numbers, dates and booleans compare as
    // texts in the user's locale.
    const std::less<qint64> intLess;
    // Reading the first row needs a list that is not empty, which sort has checked before calling.
    switch (value(mProxy2Source.at(0)).type())
    {
    case QVariant::Int:
        sortRowsByKey<qint64>(mProxy2Source, order, [&](int s) { return qint64(value(s).toInt()); }, intLess);
        break;
    case QVariant::UInt:
        // A 32-bit unsigned number fits whole into qint64: 4294967295 stays positive and sorts
        // above every smaller value.
        sortRowsByKey<qint64>(mProxy2Source, order, [&](int s) { return qint64(value(s).toUInt()); }, intLess);
        break;
    case QVariant::LongLong:
        sortRowsByKey<qint64>(mProxy2Source, order, [&](int s) { return value(s).toLongLong(); }, intLess);
        break;
    case QVariant::Double:
        sortRowsByKey<double>(mProxy2Source, order, [&](int s) { return value(s).toDouble(); }, doubleLess);
        break;
    case QVariant::DateTime:
        sortRowsByKey<qint64>(
            mProxy2Source, order,
            [&](int s) {
                const QDateTime t = value(s).toDateTime();
                // Invalid dates get the smallest number and so gather at the top in ascending and
                // at the bottom in descending order.
                return t.isValid() ? t.toMSecsSinceEpoch() : LLONG_MIN;
            },
            intLess);
        break;
    default:
    {
        // Declared outside the call because both lambdas refer to it: reading fills its arena, and
        // comparing needs that arena until the sort has ended.
        NMTextKeys keys;
        sortRowsByKey<NMTextKey>(
            mProxy2Source, order, [&](int s) { return keys.make(value(s).toString()); },
            [&keys](const NMTextKey& a, const NMTextKey& b) { return keys.less(a, b); });
        break;
    }
    }
}

// ---------------------------------------------------------------------------- the filter

void NMSelectableSortFilterProxyModel::setFilterOn(bool yesno)
{
    if (yesno != mbFilterOn)
    {
        // Only the way rows are looked up changes. The list survives while the filter is off and
        // applies again when it is switched back on.
        mbFilterOn = yesno;
        emit layoutChanged();
    }
}

void NMSelectableSortFilterProxyModel::addToFilter(const QItemSelection& proxySel)
{
    if (mSourceModel.isNull() || proxySel.isEmpty())
    {
        return;
    }

    emit layoutAboutToBeChanged();
    // The ranges may come in any order and overlap; the filter keeps each proxy row once, in
    // ascending order, together with the rows it held before.
    const int n = mProxy2Source.size();
    std::vector<char> inFilter(static_cast<std::size_t>(n), 0);
    for (const int p : qAsConst(mFilter2Proxy))
    {
        // Stays within the vector because filter entries lie below the number of proxy rows;
        // whatever renumbers those rows has emptied the list first.
        inFilter[static_cast<std::size_t>(p)] = 1;
    }
    for (const QItemSelectionRange& range : proxySel)
    {
        // A range that reaches outside the proxy rows is skipped whole, not cut to fit.
        if (range.top() < 0 || range.bottom() >= n)
        {
            continue;
        }
        // The bottom row belongs to the range while std::fill stops before its end, hence the + 1.
        // With the filter at 1, 4, the ranges 3 to 4 and 0 to 0 make it 0, 1, 3, 4.
        std::fill(inFilter.begin() + range.top(), inFilter.begin() + range.bottom() + 1, 1);
    }
    mFilter2Proxy.clear();
    for (int p = 0; p < n; ++p)
    {
        if (inFilter[static_cast<std::size_t>(p)] != 0)
        {
            mFilter2Proxy.append(p);
        }
    }
    emit layoutChanged();
}

void NMSelectableSortFilterProxyModel::removeFromFilter(const QItemSelection& srcSel)
{
    if (mSourceModel.isNull())
    {
        return;
    }

    emit layoutAboutToBeChanged();
    const int n = mProxy2Source.size();
    // The ranges are compared with the filter's entries, so their rows count as positions in the
    // sorted order, not as rows of the filtered view.
    std::vector<char> removed(static_cast<std::size_t>(n), 0);
    for (const QItemSelectionRange& range : srcSel)
    {
        if (range.top() < 0 || range.bottom() >= n)
        {
            continue;
        }
        std::fill(removed.begin() + range.top(), removed.begin() + range.bottom() + 1, 1);
    }
    QList<int> kept;
    for (const int p : qAsConst(mFilter2Proxy))
    {
        if (removed[static_cast<std::size_t>(p)] == 0)
        {
            // Copying in the old sequence keeps the list ascending.
            kept.append(p);
        }
    }
    mFilter2Proxy.swap(kept);
    emit layoutChanged();
}

void NMSelectableSortFilterProxyModel::clearFilter()
{
    if (mFilter2Proxy.isEmpty())
    {
        return;
    }
    mFilter2Proxy.clear();
    // While the filter is off its list does not affect what is shown, so there is nothing to
    // announce.
    if (mbFilterOn)
    {
        emit layoutChanged();
    }
}

// ---------------------------------------------------------------------------- selections

template <class TIter>
void NMSelectableSortFilterProxyModel::appendRuns(TIter begin, TIter end, QItemSelection& isel, bool rowsonly) const
{
    // The lower bound keeps the column at 0 when the source has no columns.
    const int lastColumn = rowsonly ? 0 : std::max(0, columnCount() - 1);
    for (TIter it = begin; it != end;)
    {
        const int top = *it;
        int bottom = top;
        // The rows 3, 4, 5, 9 give the ranges 3 to 5 and 9 to 9. A step back or a repeated row
        // ends the run and starts a new range, so callers sort first.
        for (++it; it != end && *it == bottom + 1; ++it)
        {
            bottom = *it;
        }
        // the rows may lie beyond this proxy's rows: they number raw rows or sort positions
        isel.append(QItemSelectionRange(createIndex(top, 0), createIndex(bottom, lastColumn)));
    }
}

void NMSelectableSortFilterProxyModel::itemSelectionFromIndexList(const QList<int>& list, QItemSelection& isel,
                                                                  bool rowsonly) const
{
    appendRuns(list.cbegin(), list.cend(), isel, rowsonly);
}

QItemSelection NMSelectableSortFilterProxyModel::getSourceSelection(bool rowsonly) const
{
    QItemSelection sel;
    if (!mSourceModel.isNull())
    {
        // No sorting needed: this map rises by construction. With row 1 of four hidden, the ranges
        // are 0 to 0 and 2 to 3.
        appendRuns(mSource2Raw.cbegin(), mSource2Raw.cend(), sel, rowsonly);
    }
    return sel;
}

QItemSelection NMSelectableSortFilterProxyModel::mapRowSelectionFromSource(const QItemSelection& sourceSelection,
                                                                           bool rowsonly) const
{
    QItemSelection sel;
    if (mSourceModel.isNull())
    {
        return sel;
    }
    std::vector<int> rows;
    for (const QItemSelectionRange& range : sourceSelection)
    {
        // Ranges are cut to the known raw rows, so one that starts below 0 or runs past the end
        // still contributes its valid part.
        const int last = std::min(range.bottom(), mRaw2Source.size() - 1);
        for (int raw = std::max(range.top(), 0); raw <= last; ++raw)
        {
            const int s = mRaw2Source.at(raw);
            if (s >= 0)
            {
                rows.push_back(mSource2Proxy.at(s));
            }
        }
    }
    // Neighbouring raw rows can be scattered by the sort order, so the positions must be put in
    // order before runs are formed.
    std::sort(rows.begin(), rows.end());
    appendRuns(rows.cbegin(), rows.cend(), sel, rowsonly);
    return sel;
}

QItemSelection NMSelectableSortFilterProxyModel::mapSelectionFromSource(const QItemSelection& sourceSelection) const
{
    return mapRowSelectionFromSource(sourceSelection, true);
}

QItemSelection NMSelectableSortFilterProxyModel::mapSelectionToSource(const QItemSelection& proxySelection) const
{
    QItemSelection sel;
    if (mSourceModel.isNull())
    {
        return sel;
    }
    std::vector<int> rows;
    for (const QItemSelectionRange& range : proxySelection)
    {
        const int last = std::min(range.bottom(), mProxy2Source.size() - 1);
        for (int p = std::max(range.top(), 0); p <= last; ++p)
        {
            // The filter list plays no part: the rows are taken as sort positions even while the
            // filter is on.
            rows.push_back(mSource2Raw.at(mProxy2Source.at(p)));
        }
    }
    std::sort(rows.begin(), rows.end());
    appendRuns(rows.cbegin(), rows.cend(), sel, true);
    return sel;
}

QItemSelection NMSelectableSortFilterProxyModel::swapRowSelection(const QItemSelection& selection,
                                                                  bool bSourceSelection, bool rowsonly) const
{
    QItemSelection sel;
    if (mSourceModel.isNull())
    {
        return sel;
    }
    // Marking the covered rows takes the ranges in any order: a selection built by toggling
    // rows ends with the newest row, wherever it lies.
    const int n = bSourceSelection ? mRaw2Source.size() : mSource2Proxy.size();
    std::vector<char> covered(static_cast<std::size_t>(n), 0);
    for (const QItemSelectionRange& range : selection)
    {
        const int top = std::max(range.top(), 0);
        const int bottom = std::min(range.bottom(), n - 1);
        if (top <= bottom)
        {
            std::fill(covered.begin() + top, covered.begin() + bottom + 1, 1);
        }
    }
    std::vector<int> rows;
    for (int r = 0; r < n; ++r)
    {
        // Hidden raw rows are left out even though nothing covers them. With five raw rows, row 3
        // hidden and row 1 selected, the result is 0, 2 and 4. An empty selection yields every
        // visible row.
        if (covered[static_cast<std::size_t>(r)] == 0 && (!bSourceSelection || mRaw2Source.at(r) >= 0))
        {
            rows.push_back(r);
        }
    }
    appendRuns(rows.cbegin(), rows.cend(), sel, rowsonly);
    return sel;
}
