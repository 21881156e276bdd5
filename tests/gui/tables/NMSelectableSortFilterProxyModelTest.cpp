// The sort-filter proxy over the attribute table model as the memory table window drives it:
// hiding rows, sorting, the filter of selected rows and the selection conversions.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <QDateTime>
#include <QLocale>
#include <QSignalSpy>
#include <QStandardItemModel>

#include "NMAttrTableTestSupport.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMSelectableSortFilterProxyModel.h"

using nmattrtest::COUNT;
using nmattrtest::ID;
using nmattrtest::NAME;
using nmattrtest::NMLogCollector;
using nmattrtest::NMParcelTableTest;
using nmattrtest::SHARE;
using nmattrtest::TableMaker;

namespace
{

using Rows = std::vector<int>;
using Ranges = std::vector<std::pair<int, int>>;

// Reduces a selection to (top, bottom) pairs in the order it holds them, so a comparison also
// checks how rows were merged into ranges and in which order the ranges come. Columns and the
// model are dropped; tests that care about those check right(), left() or model() themselves.
Ranges rangesOf(const QItemSelection& sel)
{
    Ranges r;
    for (const QItemSelectionRange& range : sel)
    {
        r.emplace_back(range.top(), range.bottom());
    }
    return r;
}

/*! A selection as the fast-track selection model holds one: ranges in the given order, whose
 *  indexes only carry row numbers (the proxy reads nothing else of them). */
QItemSelection selectionOf(const Ranges& ranges)
{
    // Ranges refer to their model by pointer, so the carrier is a static that lives as long as the
    // application object, its parent. Its 64 rows bound the row numbers a test can pass: 40 and 9
    // lie beyond the eight table rows, yet still give valid indexes here.
    static QStandardItemModel* const numbers = new QStandardItemModel(64, 1, qApp);
    QItemSelection sel;
    for (const auto& r : ranges)
    {
        // A negative row yields an invalid index, whose row() is -1, so {-1, 0} becomes a range
        // with top -1 and bottom 0. Nothing is merged or sorted, which lets tests pass overlapping
        // and unordered ranges.
        sel.append(QItemSelectionRange(numbers->index(r.first, 0), numbers->index(r.second, 0)));
    }
    return sel;
}

// Stacks the proxy on the model and the model on the base fixture's table, anew for each test and
// table type. As the base class depends on TTable, inherited members need this-> to be found.
template <class TTable>
class NMSortProxyTest : public NMParcelTableTest<TTable>
{
protected:
    void SetUp() override
    {
        // texts sort in the user's locale; the expected orders are English ones
        mLocale = QLocale();
        // Set before anything can sort, since localeAwareCompare results depend on the locale. The
        // former default is kept in mLocale, because setDefault acts on the whole process and
        // would leak into later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        NMParcelTableTest<TTable>::SetUp();
        mModel = std::make_unique<NMQtOtbAttributeTableModel>(this->mTable);
        mProxy = std::make_unique<NMSelectableSortFilterProxyModel>();
        // Ownership stays with mModel; the proxy works on a plain pointer, which is why TearDown
        // has to release the two in a fixed order.
        mProxy->setSourceModel(mModel.get());
    }

    void TearDown() override
    {
        // Taken down from the top: the proxy goes before the model it reads, the model before the
        // base class gives up the table, and the locale is put back last.
        mProxy.reset();
        mModel.reset();
        NMParcelTableTest<TTable>::TearDown();
        QLocale::setDefault(mLocale);
    }

    /*! The raw rows the proxy shows, top to bottom. */
    Rows shown() const
    {
        Rows r;
        for (int p = 0; p < mProxy->rowCount(); ++p)
        {
            // Each visible row is mapped back to its raw row, so the result reflects hiding,
            // sorting and filter together. With counts sorted ascending it starts 5, 1, 4.
            r.push_back(mProxy->mapToSource(mProxy->index(p, 0)).row());
        }
        return r;
    }

    /*! The raw rows in proxy order, filter aside. */
    Rows order() const
    {
        const bool on = mProxy->isFilterOn();
        mProxy->setFilterOn(false);
        Rows r = shown();
        mProxy->setFilterOn(on);
        return r;
    }

    QLocale mLocale;
    std::unique_ptr<NMQtOtbAttributeTableModel> mModel;
    std::unique_ptr<NMSelectableSortFilterProxyModel> mProxy;
};

// Has to stand before the first TYPED_TEST of the suite; each of those is then instantiated once
// per type in TableTypes.
TYPED_TEST_SUITE(NMSortProxyTest, nmattrtest::TableTypes);

TEST(NMSortProxyWithoutSource, HasNothingAndRefusesEveryChange)
{
    NMSelectableSortFilterProxyModel p;
    EXPECT_EQ(p.rowCount(), 0);
    EXPECT_EQ(p.columnCount(), 0);
    EXPECT_EQ(p.sourceRowCount(), 0);
    EXPECT_FALSE(p.index(0, 0).isValid());
    EXPECT_FALSE(p.data(p.index(0, 0)).isValid());
    EXPECT_FALSE(p.headerData(0, Qt::Vertical).isValid());
    EXPECT_FALSE(p.setData(p.index(0, 0), 1));
    EXPECT_FALSE(p.setHeaderData(0, Qt::Horizontal, QStringLiteral("a"), Qt::DisplayRole));
    EXPECT_FALSE(p.insertColumns(0, QVariant::Int));
    EXPECT_FALSE(p.removeColumns(0, 1));
    EXPECT_TRUE(p.getSourceSelection(true).isEmpty());
    EXPECT_TRUE(p.swapRowSelection(QItemSelection(), true, true).isEmpty());
    // Created after the refused calls above, so it counts just what sort and hideSource emit
    // without a source.
    QSignalSpy layout(&p, &QAbstractItemModel::layoutChanged);
    p.sort(1, Qt::DescendingOrder);
    p.hideSource({1});
    EXPECT_EQ(layout.count(), 0);
}

TYPED_TEST(NMSortProxyTest, StartsAsTheIdentityAndShowsTheSourceValues)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    EXPECT_EQ(this->shown(), (Rows{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(p.columnCount(), 4);
    EXPECT_EQ(p.sourceRowCount(), 8);
    EXPECT_FALSE(p.isFilterOn());
    EXPECT_EQ(p.data(p.index(3, NAME)).toString(), QString::fromUtf8("\xc3\x89lm"));
    EXPECT_EQ(p.headerData(NAME, Qt::Horizontal).toString(), "name");
    EXPECT_EQ(p.headerData(5, Qt::Vertical), QVariant(5));
    // Row 8 and column 4 are each one past the end of the 8 by 4 table, the nearest values that
    // must be refused.
    EXPECT_FALSE(p.index(8, 0).isValid());
    EXPECT_FALSE(p.index(0, 4).isValid());
    EXPECT_EQ(p.parent(p.index(1, 1)), QModelIndex());
    EXPECT_EQ(p.rowCount(p.index(0, 0)), 0);
    EXPECT_EQ(p.flags(p.index(0, 0)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
    EXPECT_EQ(p.flags(QModelIndex()), Qt::NoItemFlags);
    // the sort that the proxy starts with is remembered: asking for it changes nothing
    QSignalSpy layout(&p, &QAbstractItemModel::layoutAboutToBeChanged);
    // The proxy begins with column 0 ascending as its remembered sort. Tests that need a real
    // first sort therefore choose another column or the descending order.
    p.sort(0, Qt::AscendingOrder);
    EXPECT_EQ(layout.count(), 0);
}

// One hideSource call followed by one showSource call. The field shown lists the raw rows left,
// top to bottom, and sourceSelection holds the same rows as runs: 0, 1, 3, 4, 6, 7 become {0, 1},
// {3, 4}, {6, 7}.
struct HideCase
{
    const char* label;
    QList<int> hide;
    QList<int> show;
    Rows shown;
    Ranges sourceSelection;
};

TYPED_TEST(NMSortProxyTest, HidingAndShowingRenumberTheRowsInSourceOrder)
{
    const HideCase cases[] = {
        {"two of eight", {2, 5}, {}, {0, 1, 3, 4, 6, 7}, {{0, 1}, {3, 4}, {6, 7}}},
        {"rows outside are ignored", {-1, 8, 3}, {}, {0, 1, 2, 4, 5, 6, 7}, {{0, 2}, {4, 7}}},
        {"one shown again", {2, 5}, {5, -1, 9}, {0, 1, 3, 4, 5, 6, 7}, {{0, 1}, {3, 7}}},
        {"showing a visible row", {2, 5}, {1}, {0, 1, 3, 4, 6, 7}, {{0, 1}, {3, 4}, {6, 7}}},
        {"all", {0, 1, 2, 3, 4, 5, 6, 7}, {}, {}, {}},
    };
    for (const HideCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Hidden rows stay hidden in a proxy, so each case gets a fresh one. The source model is
        // shared, since hiding does not alter it.
        this->mProxy = std::make_unique<NMSelectableSortFilterProxyModel>();
        NMSelectableSortFilterProxyModel& p = *this->mProxy;
        p.setSourceModel(this->mModel.get());
        // Leaves the source order first; without this the later check that hiding restores the
        // source order would pass even if the rows were never renumbered.
        p.sort(COUNT, Qt::DescendingOrder);
        QSignalSpy resets(&p, &QAbstractItemModel::modelReset);

        p.hideSource(c.hide);
        p.showSource(c.show);
        // hideSource resets the model once, even when some of its rows do not exist. showSource
        // with an empty list emits nothing, but with a list it resets again, even if that list
        // names only a row already visible.
        EXPECT_EQ(resets.count(), c.show.isEmpty() ? 1 : 2);
        // the order is the source order again
        EXPECT_EQ(this->shown(), c.shown);
        // Counts the rows that are not hidden, not the rows of the source model: 6 after hiding 2
        // and 5.
        EXPECT_EQ(p.sourceRowCount(), static_cast<int>(c.shown.size()));
        EXPECT_EQ(p.hasChildren(), !c.shown.empty());
        EXPECT_EQ(rangesOf(p.getSourceSelection(true)), c.sourceSelection);
        const QList<int>& raw2Source = p.getRaw2Source();
        // An ASSERT, because the loop below reads eight entries with at(), which must not run past
        // the end.
        ASSERT_EQ(raw2Source.size(), 8);
        for (int raw = 0; raw < 8; ++raw)
        {
            const auto at = std::find(c.shown.begin(), c.shown.end(), raw);
            // raw2Source has one entry per raw row, with -1 for a hidden one and otherwise its
            // position among the rows left. Hiding 2 and 5 gives 0, 1, -1, 2, 3, -1, 4, 5.
            const int expected = at == c.shown.end() ? -1 : static_cast<int>(at - c.shown.begin());
            EXPECT_EQ(raw2Source.at(raw), expected) << raw;
            // mapFromSource agrees with raw2Source here because the rows are back in source order;
            // after a sort the proxy row would follow the sort instead.
            const QModelIndex proxyIdx = p.mapFromSource(this->mModel->index(raw, NAME));
            EXPECT_EQ(proxyIdx.isValid() ? proxyIdx.row() : -1, expected) << raw;
        }
    }
}

TYPED_TEST(NMSortProxyTest, HidingKeepsTheRememberedSortAndTheFilterSwitch)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(COUNT, Qt::AscendingOrder);
    // The filter takes positions in the sorted order, not raw rows: positions 0 to 2 are the raw
    // rows 5, 1 and 4.
    p.addToFilter(selectionOf({{0, 2}}));
    p.setFilterOn(true);
    ASSERT_EQ(p.rowCount(), 3);

    // Hiding renumbers the rows, so positions collected for the filter would point at other rows.
    // The list is emptied while the switch stays on, which leaves no row visible until the filter
    // is switched off or filled again.
    p.hideSource({5});
    EXPECT_TRUE(p.isFilterOn());
    EXPECT_EQ(p.rowCount(), 0);   // the filter list is empty
    p.setFilterOn(false);
    EXPECT_EQ(this->shown(), (Rows{0, 1, 2, 3, 4, 6, 7}));
    // the same sort as before the hiding is taken as done already
    QSignalSpy layout(&p, &QAbstractItemModel::layoutAboutToBeChanged);
    // After a hide the rows stand in source order although the remembered sort is unchanged.
    // Asking for that same sort is skipped, so a caller who wants the rows sorted again has to
    // request a different column or order first.
    p.sort(COUNT, Qt::AscendingOrder);
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(this->shown(), (Rows{0, 1, 2, 3, 4, 6, 7}));
    p.sort(COUNT, Qt::DescendingOrder);
    EXPECT_EQ(this->shown(), (Rows{0, 7, 2, 6, 3, 4, 1}));
}

// The entry rows[i] is the raw row expected at proxy row i.
struct SortCase
{
    const char* label;
    int column;
    Qt::SortOrder order;
    Rows rows;
};

TYPED_TEST(NMSortProxyTest, SortsIntegersRealsAndTextsBothWays)
{
    // counts: 5e9, -3, 42, 7, 0, -9e9, 13, 100; names in English order:
    // alder, ash, beech, Birch, Elm (accented), maple, oak, Yew
    const SortCase cases[] = {
        {"64-bit integers ascending", COUNT, Qt::AscendingOrder, {5, 1, 4, 3, 6, 2, 7, 0}},
        {"64-bit integers descending", COUNT, Qt::DescendingOrder, {0, 7, 2, 6, 3, 4, 1, 5}},
        {"texts ascending", NAME, Qt::AscendingOrder, {5, 2, 4, 1, 3, 7, 0, 6}},
        {"texts descending", NAME, Qt::DescendingOrder, {6, 0, 7, 3, 1, 4, 2, 5}},
        {"ids descending", ID, Qt::DescendingOrder, {7, 6, 5, 4, 3, 2, 1, 0}},
    };
    // All cases share one proxy, so the list must not hold the same column and order twice in a
    // row, nor start with ids ascending: such a sort would be skipped and the signal counts would
    // be 0.
    for (const SortCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        NMSelectableSortFilterProxyModel& p = *this->mProxy;
        // Spies are made anew in each round, so the counts below cover a single case.
        QSignalSpy about(&p, &QAbstractItemModel::layoutAboutToBeChanged);
        QSignalSpy changed(&p, &QAbstractItemModel::layoutChanged);
        p.sort(c.column, c.order);
        EXPECT_EQ(this->shown(), c.rows);
        EXPECT_EQ(about.count(), 1);
        EXPECT_EQ(changed.count(), 1);
        // the same sort again emits nothing
        p.sort(c.column, c.order);
        EXPECT_EQ(about.count(), 1);
        // proxy rows and raw rows map both ways
        for (int pr = 0; pr < 8; ++pr)
        {
            // The inverse of what shown() has just checked. For counts ascending, raw row 5 maps
            // to proxy row 0 and raw row 0 to proxy row 7. The column plays no part in the row
            // mapping.
            EXPECT_EQ(p.mapFromSource(this->mModel->index(c.rows[pr], SHARE)).row(), pr);
        }
        // The vertical header numbers the proxy rows, so it stays 0 at the top whichever raw row
        // was sorted there.
        EXPECT_EQ(p.headerData(0, Qt::Vertical), QVariant(0));
    }
}

TYPED_TEST(NMSortProxyTest, TextsFollowTheLocaleAwareComparison)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        p.sort(NAME, order);
        for (int r = 1; r < p.rowCount(); ++r)
        {
            // Compares neighbours with Qt's own collation instead of a fixed list. The check is
            // strict, so it relies on the parcel names being distinct to that comparison; two
            // equal names would fail it in both directions.
            const int cmp = QString::localeAwareCompare(p.data(p.index(r - 1, NAME)).toString(),
                                                        p.data(p.index(r, NAME)).toString());
            EXPECT_TRUE(order == Qt::AscendingOrder ? cmp < 0 : cmp > 0) << r;
        }
    }
}

TEST(NMSortProxyTexts, LongAndSimilarTextsFollowTheLocaleAwareComparison)
{
    // A default-constructed QLocale takes the default in force at that moment, so it must be
    // created before setDefault. The checks in this test are EXPECTs, which do not leave early, so
    // the restoring line at the end is reached after a failed check too.
    const QLocale previous;
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // long common beginnings, prefixes of each other, case, accents, punctuation, digits, empty
    const QStringList texts = {
        QStringLiteral("Forest compartment 0012 north"), QStringLiteral("Forest compartment 0012 North"),
        QStringLiteral("Forest compartment 0012"),       QStringLiteral("forest compartment 0012 south"),
        QStringLiteral("Forest compartment 0012 n"),     QString::fromUtf8("Forest compartment 0012 nÃ¶rd"),
        QStringLiteral("Forest-compartment"),            QStringLiteral("Forest compartment 12"),
        QString(),                                       QString::fromUtf8("Ãpfel"),
        QStringLiteral("Apfel"),                         QStringLiteral("apfel"),
        QStringLiteral("Zebra"),                         QStringLiteral("10"),
        QStringLiteral("9"),                             QStringLiteral("Forest compartment 0012 north"),
    };
    // The list holds one text twice, first and last. The comparison below is on strings, not on
    // row numbers, so the two copies need not be told apart.
    QStandardItemModel model(texts.size(), 1);
    for (int r = 0; r < texts.size(); ++r)
    {
        model.setData(model.index(r, 0), texts[r]);
    }
    NMSelectableSortFilterProxyModel p;
    p.setSourceModel(&model);
    // the proxy starts as sorted by column 0 ascending, so it goes the other way first
    for (Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder})
    {
        p.sort(0, order);
        QStringList sorted;
        for (int r = 0; r < p.rowCount(); ++r)
        {
            sorted << p.data(p.index(r, 0)).toString();
        }
        QStringList expected = texts;
        // The expected order comes from a stable sort with the comparison turned round for
        // descending, not from reversing the list. Different texts that the collation treats as
        // equal thus keep their source order in both directions, and the proxy has to match that.
        std::stable_sort(expected.begin(), expected.end(), [order](const QString& a, const QString& b) {
            const int c = QString::localeAwareCompare(a, b);
            return order == Qt::AscendingOrder ? c < 0 : c > 0;
        });
        EXPECT_TRUE(sorted == expected) << sorted.join('|').toStdString() << "\n" << expected.join('|').toStdString();
    }
    QLocale::setDefault(previous);
}

TYPED_TEST(NMSortProxyTest, RealsWithNaNSortAroundThem)
{
    // SQLite keeps NaN as NULL, which reads as the nodata value: both leave the numbers in order
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    // Raw rows in ascending order of their share, with the values alongside. Rows 2 and 5 are left
    // out because they hold no ordinary number.
    const Rows numbers = {3, 7, 0, 1, 6, 4};   // -1, 0, 0.5, 2.25, 3.5, 10
    for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
    {
        p.sort(SHARE, order);
        Rows rows = this->shown();
        ASSERT_EQ(rows.size(), 8u);
        Rows sorted = rows;
        std::sort(sorted.begin(), sorted.end());
        // NaN compares false with any number, so a plain less-than is no valid ordering, and a
        // sort given one may misplace or repeat rows. Checking that the result is still a
        // permutation of 0 to 7 catches a lost or doubled row.
        EXPECT_EQ(sorted, (Rows{0, 1, 2, 3, 4, 5, 6, 7}));
        // Where rows 2 and 5 end up is deliberately not checked. remove_if keeps the others in
        // their relative order, so what remains can be compared directly with the expected
        // sequence.
        rows.erase(std::remove_if(rows.begin(), rows.end(), [](int r) { return r == 2 || r == 5; }), rows.end());
        Rows expected = numbers;
        if (order == Qt::DescendingOrder)
        {
            std::reverse(expected.begin(), expected.end());
        }
        EXPECT_EQ(rows, expected);
    }
}

TYPED_TEST(NMSortProxyTest, AnInvalidColumnWritesTheWarningAndChangesNothing)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(COUNT, Qt::DescendingOrder);
    const Rows before = this->shown();
    QSignalSpy layout(&p, &QAbstractItemModel::layoutAboutToBeChanged);

    // With four columns, 4 is the first index past the end and -1 the first below the start.
    for (int column : {4, -1})
    {
        ::testing::internal::CaptureStderr();
        p.sort(column, Qt::AscendingOrder);
        const std::string err = ::testing::internal::GetCapturedStderr();
        // rfind with position 0 can match only at the start, so this is a starts-with check. The
        // source line number that follows the prefix is left unchecked and may change freely.
        EXPECT_EQ(err.rfind("WARNING - ctxSelSortFilterProxy::sort, l. ", 0), 0u) << err;
        EXPECT_NE(err.find(": Invalid column specified! Abort sorting!\n"), std::string::npos) << err;
    }
    EXPECT_EQ(layout.count(), 0);
    EXPECT_EQ(this->shown(), before);
    // the remembered sort is still the last good one
    p.sort(COUNT, Qt::DescendingOrder);
    // Had a failed call overwritten the remembered column and order, this sort would count as new
    // and emit the signal.
    EXPECT_EQ(layout.count(), 0);

    // no visible row: nothing to test the column on
    p.hideSource({0, 1, 2, 3, 4, 5, 6, 7});
    ::testing::internal::CaptureStderr();
    // NAME is a valid column, yet the warning is the same: the column is judged by a cell of the
    // first visible row, and none is left.
    p.sort(NAME, Qt::AscendingOrder);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("Invalid column specified! Abort sorting!"),
              std::string::npos);
}

TEST(NMSortProxyLarge, ManyEqualAndPresortedValuesSortWithoutFault)
{
    // 200,000 rows whose ids are presorted and whose counts take three values
    const int n = 200000;
    otb::RAMTable::Pointer t = otb::RAMTable::New();
    t->AddColumn("id", otb::AttributeTable::ATTYPE_INT);
    t->AddColumn("count", otb::AttributeTable::ATTYPE_INT);
    t->AddRows(n);
    // Fetched after AddRows, so the pointers refer to columns that already hold n values. The cast
    // relies on ATTYPE_INT columns storing long long, which static_cast cannot verify.
    auto* ids = static_cast<long long*>(t->GetColumnPointer(0));
    auto* counts = static_cast<long long*>(t->GetColumnPointer(1));
    for (int r = 0; r < n; ++r)
    {
        ids[r] = r;
        counts[r] = r % 3;
    }
    NMQtOtbAttributeTableModel model(t.GetPointer());
    NMSelectableSortFilterProxyModel p;
    p.setSourceModel(&model);

    p.sort(ID, Qt::DescendingOrder);
    // Presorted input turned round completely: id 199,999 comes first and id 0 last.
    EXPECT_EQ(p.mapToSource(p.index(0, 0)).row(), n - 1);
    EXPECT_EQ(p.mapToSource(p.index(n - 1, 0)).row(), 0);
    p.sort(COUNT, Qt::AscendingOrder);
    for (int r = 1; r < n; ++r)
    {
        // ASSERT rather than EXPECT, so that a broken order stops at the first bad pair instead of
        // reporting up to 199,999 of them.
        ASSERT_LE(p.data(p.index(r - 1, COUNT)).toLongLong(), p.data(p.index(r, COUNT)).toLongLong()) << r;
    }
    // 66,667 rows hold 0
    EXPECT_EQ(p.data(p.index(66666, COUNT)).toLongLong(), 0);
    // 200,000 is 3 * 66,666 + 2, so the values 0 and 1 occur 66,667 times and 2 once less. The
    // zeros fill proxy rows 0 to 66,666, and the next row is the first 1.
    EXPECT_EQ(p.data(p.index(66667, COUNT)).toLongLong(), 1);
}

TEST(NMSortProxyValueTypes, EachVariantTypeComparesByItsOwnRule)
{
    // Three values, one per source row, and the raw rows in the order an ascending sort should
    // give.
    struct TypeCase
    {
        const char* label;
        QList<QVariant> values;
        Rows ascending;
    };
    const QDateTime t0(QDate(2020, 5, 1), QTime(12, 0));
    // The values are chosen so that a wrong rule shows. 4000000000 exceeds the signed 32-bit range
    // and would come first if read as an int, but is expected last. As texts, "10" < "200" < "9",
    // hence the rows 1, 2, 0 for the 64-bit unsigned case.
    const TypeCase cases[] = {
        {"Int", {QVariant(3), QVariant(-5), QVariant(100)}, {1, 0, 2}},
        {"UInt", {QVariant(4000000000U), QVariant(5U), QVariant(70U)}, {1, 2, 0}},
        {"DateTime", {QVariant(t0), QVariant(t0.addDays(-400)), QVariant(t0.addSecs(1))}, {1, 0, 2}},
        // unsigned 64-bit numbers compare as texts
        {"ULongLong", {QVariant(qulonglong(9)), QVariant(qulonglong(10)), QVariant(qulonglong(200))}, {1, 2, 0}},
        {"Bool", {QVariant(true), QVariant(false), QVariant(true)}, {1, 0, 2}},
    };
    for (const TypeCase& c : cases)
    {
        SCOPED_TRACE(c.label);
        QStandardItemModel model(3, 2);
        for (int r = 0; r < 3; ++r)
        {
            // The values go into column 1 because sorting column 0 ascending is what a new proxy
            // takes as done already, and the first round would then be skipped.
            model.setData(model.index(r, 1), c.values[r]);
            model.setData(model.index(r, 0), r);
        }
        NMSelectableSortFilterProxyModel p;
        p.setSourceModel(&model);
        for (Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder})
        {
            p.sort(1, order);
            Rows rows;
            for (int r = 0; r < 3; ++r)
            {
                rows.push_back(p.mapToSource(p.index(r, 0)).row());
            }
            Rows expected = c.ascending;
            // Bool is set apart because two of its three values are equal. Reversing 1, 0, 2 would
            // give 2, 0, 1, whereas the stable order for descending is 0, 2, 1.
            if (order == Qt::DescendingOrder && std::string(c.label) != "Bool")
            {
                std::reverse(expected.begin(), expected.end());
            }
            else if (order == Qt::DescendingOrder)
            {
                expected = {0, 2, 1};   // equal values keep the source order
            }
            EXPECT_EQ(rows, expected);
        }
    }
}

TEST(NMSortProxyValueTypes, AFirstCellWithoutValueAbortsTheSort)
{
    QStandardItemModel model(3, 1);
    // Row 0 stays empty while row 1 has a number. The sort takes the data type from the first
    // cell, so one valid value further down does not help.
    model.setData(model.index(1, 0), 4);
    NMSelectableSortFilterProxyModel p;
    p.setSourceModel(&model);
    ::testing::internal::CaptureStderr();
    // Descending, since ascending on column 0 would return early as the remembered sort and never
    // reach the type check.
    p.sort(0, Qt::DescendingOrder);
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("WARNING - ctxSelSortFilterProxy::sort, l. ", 0), 0u) << err;
    EXPECT_NE(err.find(": Invalid data type specified! Abort sorting!\n"), std::string::npos) << err;
    EXPECT_EQ(p.mapToSource(p.index(0, 0)).row(), 0);
}

TYPED_TEST(NMSortProxyTest, TheFilterShowsTheSelectedRowsOnly)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(COUNT, Qt::AscendingOrder);   // raw rows 5, 1, 4, 3, 6, 2, 7, 0
    QSignalSpy changed(&p, &QAbstractItemModel::layoutChanged);

    // Clearing a list that is empty already emits nothing, and likewise the second
    // setFilterOn(true) below.
    p.clearFilter();
    EXPECT_EQ(changed.count(), 0);
    p.setFilterOn(true);
    p.setFilterOn(true);
    EXPECT_EQ(changed.count(), 1);
    // A filter that is on with an empty list shows no rows; it does not mean that everything
    // passes.
    EXPECT_EQ(p.rowCount(), 0);

    // the window's ranges come ascending; these overlap, repeat and come in any order
    p.addToFilter(selectionOf({{5, 6}, {1, 1}, {5, 5}, {-1, 0}, {7, 8}}));
    EXPECT_EQ(changed.count(), 2);
    // Positions 1, 5 and 6 are the raw rows 1, 2 and 7; naming 5 twice adds it once. The ranges
    // {-1, 0} and {7, 8} reach outside the eight rows and are dropped whole, so positions 0 and 7
    // stay out as well.
    EXPECT_EQ(this->shown(), (Rows{1, 2, 7}));
    p.addToFilter(selectionOf({{4, 4}}));
    // Position 4, raw row 6, is counted in the full sorted order although just three rows are
    // visible. It takes its place between raw rows 1 and 2, because the filter keeps the sort
    // order and not the order of adding.
    EXPECT_EQ(this->shown(), (Rows{1, 6, 2, 7}));
    for (int r = 0; r < 4; ++r)
    {
        EXPECT_EQ(p.headerData(r, Qt::Vertical), QVariant(r));
    }
    EXPECT_EQ(p.mapFromSource(this->mModel->index(7, 0)).row(), 3);
    // Raw row 0 exists and is not hidden, but the filter leaves it out, so it has no proxy index.
    EXPECT_FALSE(p.mapFromSource(this->mModel->index(0, 0)).isValid());
    EXPECT_EQ(p.data(p.index(1, NAME)).toString(), "Yew");
    // Unlike rowCount, this ignores the filter; only hiding lowers it.
    EXPECT_EQ(p.sourceRowCount(), 8);

    p.removeFromFilter(selectionOf({{4, 5}}));
    // Positions 4 and 5 were the raw rows 6 and 2. Removal uses the same full-order positions as
    // adding, even with the filter on.
    EXPECT_EQ(this->shown(), (Rows{1, 7}));
    p.setFilterOn(false);
    EXPECT_EQ(this->shown(), (Rows{5, 1, 4, 3, 6, 2, 7, 0}));
    p.setFilterOn(true);
    p.clearFilter();
    EXPECT_EQ(p.rowCount(), 0);
}

TYPED_TEST(NMSortProxyTest, CellsAreReadAndWrittenThroughTheMaps)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(NAME, Qt::AscendingOrder);   // raw rows 5, 2, 4, 1, 3, 7, 0, 6
    p.addToFilter(selectionOf({{4, 4}}));
    p.setFilterOn(true);
    // proxy row 0 of the filter is the raw row at sort position 4
    const QModelIndex idx = p.index(0, COUNT);
    // Two steps lead to the raw row: the filter turns proxy row 0 into sort position 4, and the
    // sort turns position 4 into raw row 3.
    EXPECT_EQ(p.mapToSource(idx).row(), 3);
    QSignalSpy changed(&p, &QAbstractItemModel::dataChanged);
    ASSERT_TRUE(p.setData(idx, QVariant(qlonglong(-1))));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(this->mModel->data(this->mModel->index(3, COUNT)).toLongLong(), -1);
    // A bool is not accepted for the integer column, so the cell keeps the -1 written before, as
    // the read further down confirms.
    EXPECT_FALSE(p.setData(idx, QVariant(true)));

    // mapToRaw names why an index has no cell; mapToSource is silent
    NMLogCollector log(&p);
    EXPECT_EQ(p.data(idx).toLongLong(), -1);
    QItemSelection carrier;
    // Builds an index of the proxy itself without checking it against the filter, which gives a
    // row that p.index() would refuse.
    p.itemSelectionFromIndexList({5}, carrier, true);   // an index of row 5 beyond the one shown
    EXPECT_FALSE(p.mapToSource(carrier.at(0).topLeft()).isValid());
    EXPECT_TRUE(log.mMsgs.isEmpty());
    EXPECT_FALSE(p.setData(QModelIndex(), 5));
    // ASSERT guards the access to element 0 below. The single message comes from setData; neither
    // the read nor the failed mapToSource added one.
    ASSERT_EQ(log.mMsgs.size(), 1);
    EXPECT_TRUE(log.mMsgs[0].contains("NMSelectableSortFilterProxyModel: Invalid column: -1"))
        << log.mMsgs[0].toStdString();
    EXPECT_TRUE(log.mMsgs[0].contains("ERROR"));
}

TYPED_TEST(NMSortProxyTest, ColumnChangesAreAnnouncedWhereTheyHappen)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    QSignalSpy announced(&p, &QAbstractItemModel::columnsAboutToBeInserted);
    QSignalSpy inserted(&p, &QAbstractItemModel::columnsInserted);
    QSignalSpy headers(&p, &QAbstractItemModel::headerDataChanged);

    // the window passes 0; the column arrives at the end
    ASSERT_TRUE(p.insertColumns(0, QVariant::Double));
    ASSERT_EQ(announced.count(), 1);
    // The signal's arguments are parent, first and last. The first new column is 4 although 0 was
    // passed, since the column is appended to the four existing ones.
    EXPECT_EQ(announced.at(0).at(1).toInt(), 4);
    EXPECT_EQ(announced.at(0).at(2).toInt(), 4);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(p.columnCount(), 5);
    const bool named = p.setHeaderData(4, Qt::Horizontal, QStringLiteral("area"), Qt::DisplayRole);
    // Whether a column can be renamed depends on the table type, so the expectation comes from
    // TableMaker. headerDataChanged has to follow the outcome and stay silent on a refusal.
    EXPECT_EQ(named, TableMaker<TypeParam>::canRename);
    EXPECT_EQ(headers.count(), named ? 1 : 0);

    // refused: nothing announced
    EXPECT_FALSE(p.insertColumns(0, QVariant::Invalid));
    EXPECT_FALSE(p.insertColumns(0, QVariant::Bool));
    EXPECT_EQ(announced.count(), 1);

    // a column the window adds to the model directly (a join) is announced as well
    ASSERT_TRUE(this->mModel->insertColumns(0, QVariant::String));
    EXPECT_EQ(announced.count(), 2);
    // Index 5 also shows that the two refused inserts left the column count at 5.
    EXPECT_EQ(announced.at(1).at(1).toInt(), 5);

    QSignalSpy removed(&p, &QAbstractItemModel::columnsAboutToBeRemoved);
    ASSERT_TRUE(p.removeColumns(SHARE, 1));
    ASSERT_EQ(removed.count(), 1);
    EXPECT_EQ(removed.at(0).at(1).toInt(), SHARE);
    EXPECT_FALSE(p.removeColumns(9, 1));
    EXPECT_EQ(removed.count(), 1);
    // The columns behind a removed one move up, so the name column now answers at the old place of
    // the share.
    EXPECT_EQ(p.headerData(SHARE, Qt::Horizontal).toString(), "name");
}

TEST(NMSortProxySelections, IndexListsBecomeOneRangePerRun)
{
    QStandardItemModel model(12, 3);
    NMSelectableSortFilterProxyModel p;
    p.setSourceModel(&model);

    QItemSelection sel;
    p.itemSelectionFromIndexList({}, sel, true);
    EXPECT_TRUE(sel.isEmpty());
    // Consecutive rows join into one range, and a gap starts the next: 1, 2, 3 | 7, 8 | 10. The
    // flag true keeps the ranges to column 0.
    p.itemSelectionFromIndexList({1, 2, 3, 7, 8, 10}, sel, true);
    EXPECT_EQ(rangesOf(sel), (Ranges{{1, 3}, {7, 8}, {10, 10}}));
    for (const QItemSelectionRange& r : sel)
    {
        EXPECT_EQ(r.left(), 0);
        EXPECT_EQ(r.right(), 0);
        EXPECT_EQ(r.model(), &p);
    }
    // appended after what the selection holds, spanning all columns
    p.itemSelectionFromIndexList({4, 5}, sel, false);
    // Rows 4 and 5 follow directly on the existing range {1, 3}, yet become a fourth range: what
    // the selection held before is not merged or replaced.
    ASSERT_EQ(sel.size(), 4);
    EXPECT_EQ(sel.at(3).top(), 4);
    EXPECT_EQ(sel.at(3).bottom(), 5);
    EXPECT_EQ(sel.at(3).right(), 2);
}

TYPED_TEST(NMSortProxyTest, SelectionsConvertBetweenRawAndProxyRows)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(COUNT, Qt::DescendingOrder);   // raw rows 0, 7, 2, 6, 3, 4, 1, 5
    p.hideSource({2});
    // Hiding row 2 put the rows in source order but kept COUNT descending as the remembered sort,
    // so the opposite order is asked for to make the proxy sort again.
    p.sort(COUNT, Qt::AscendingOrder);   // raw rows 5, 1, 4, 3, 6, 7, 0
    ASSERT_EQ(this->shown(), (Rows{5, 1, 4, 3, 6, 7, 0}));

    // raw rows 5 to 6 and 0, and in another selection also 2 (hidden) and 40 (none)
    const QItemSelection source = selectionOf({{5, 6}, {0, 0}});
    const QItemSelection withOutside = selectionOf({{40, 40}, {5, 6}, {2, 2}, {0, 0}});
    const QItemSelection fromSource = p.mapRowSelectionFromSource(withOutside, false);
    // Raw rows 5, 6 and 0 stand at proxy rows 0, 4 and 6. The result is ascending whatever the
    // order of the input, and adjacent raw rows may fall apart into separate ranges. Rows 2 and 40
    // vanish without effect.
    EXPECT_EQ(rangesOf(fromSource), (Ranges{{0, 0}, {4, 4}, {6, 6}}));
    // With false the ranges span all four columns, while mapSelectionFromSource stays in column 0.
    EXPECT_EQ(fromSource.at(0).right(), 3);
    EXPECT_EQ(rangesOf(p.mapSelectionFromSource(source)), (Ranges{{0, 0}, {4, 4}, {6, 6}}));
    EXPECT_EQ(p.mapSelectionFromSource(source).at(0).right(), 0);
    EXPECT_TRUE(p.mapRowSelectionFromSource(QItemSelection(), true).isEmpty());

    // proxy rows 1 to 3 and 6 are the raw rows 1, 4, 3 and 0
    const QItemSelection proxySel = selectionOf({{6, 6}, {1, 3}});
    // The raw rows 1, 4, 3 and 0 are sorted and joined into runs, giving {0, 1} and {3, 4}.
    EXPECT_EQ(rangesOf(p.mapSelectionToSource(proxySel)), (Ranges{{0, 1}, {3, 4}}));
    EXPECT_TRUE(p.mapSelectionToSource(QItemSelection()).isEmpty());

    // the filter does not change what the conversions mean
    p.addToFilter(selectionOf({{2, 2}}));
    p.setFilterOn(true);
    // The conversions work on positions in the full sorted order, the same ones addToFilter takes.
    // That is why a mapped selection can be handed to the filter whether it is on or off.
    EXPECT_EQ(rangesOf(p.mapSelectionFromSource(source)), (Ranges{{0, 0}, {4, 4}, {6, 6}}));
    EXPECT_EQ(rangesOf(p.mapSelectionToSource(proxySel)), (Ranges{{0, 1}, {3, 4}}));
}

TYPED_TEST(NMSortProxyTest, SwappingGivesTheVisibleRowsNotCovered)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    // six raw rows, none hidden
    const std::vector<nmattrtest::Row> rows(nmattrtest::parcels().begin(), nmattrtest::parcels().begin() + 6);
    NMQtOtbAttributeTableModel six(TableMaker<otb::RAMTable>::make("", rows));
    NMSelectableSortFilterProxyModel p6;
    p6.setSourceModel(&six);
    EXPECT_EQ(rangesOf(p6.swapRowSelection(selectionOf({{2, 3}}), true, true)), (Ranges{{0, 1}, {4, 5}}));
    // The last argument set to false widens the ranges to all columns, here up to column 3.
    EXPECT_EQ(p6.swapRowSelection(selectionOf({{2, 3}}), true, false).at(0).right(), 3);

    // rows toggled one by one: 5, then 1, then 3, the newest last
    const QItemSelection toggled = selectionOf({{5, 5}, {1, 1}, {3, 3}});
    const QItemSelection inverse = p.swapRowSelection(toggled, true, true);
    EXPECT_EQ(rangesOf(inverse), (Ranges{{0, 0}, {2, 2}, {4, 4}, {6, 7}}));
    for (int raw = 0; raw < 8; ++raw)
    {
        const bool selected = raw == 5 || raw == 1 || raw == 3;
        // The proxy is still unsorted, so proxy row and raw row are the same number and the raw
        // row can be used for the index.
        EXPECT_NE(inverse.contains(p.index(raw, 0)), selected) << raw;
    }

    // hidden rows are in neither the selection nor its inverse
    p.hideSource({2, 6});
    // Hidden rows also split the runs: with 2 and 6 gone, the inverse of an empty selection is {0,
    // 1}, {3, 5}, {7, 7}, not one range.
    EXPECT_EQ(rangesOf(p.swapRowSelection(toggled, true, true)), (Ranges{{0, 0}, {4, 4}, {7, 7}}));
    EXPECT_EQ(rangesOf(p.swapRowSelection(QItemSelection(), true, true)), (Ranges{{0, 1}, {3, 5}, {7, 7}}));
    // proxy rows: six rows are shown
    EXPECT_EQ(rangesOf(p.swapRowSelection(selectionOf({{4, 9}, {0, 1}}), false, true)), (Ranges{{2, 3}}));
}

TYPED_TEST(NMSortProxyTest, HiddenRowsNeverAppearInAnyConversion)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    p.sort(NAME, Qt::DescendingOrder);
    p.hideSource({2, 5});
    // Sorting after the hide makes proxy rows differ from raw rows, so mixing up the two
    // numberings would show in the results.
    p.sort(SHARE, Qt::AscendingOrder);
    const QItemSelection allRaw = selectionOf({{0, 7}});
    const QItemSelection allProxy = selectionOf({{0, 5}});

    // Spreads the ranges into single rows, so the checks below depend on which rows are covered
    // and in which order, not on how they are grouped.
    auto rowsOf = [](const QItemSelection& sel) {
        Rows r;
        for (const QItemSelectionRange& range : sel)
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                r.push_back(row);
            }
        }
        return r;
    };
    const Rows visibleRaw = {0, 1, 3, 4, 6, 7};
    EXPECT_EQ(rowsOf(p.getSourceSelection(true)), visibleRaw);
    EXPECT_EQ(rowsOf(p.mapSelectionToSource(allProxy)), visibleRaw);
    EXPECT_EQ(rowsOf(p.swapRowSelection(QItemSelection(), true, true)), visibleRaw);
    EXPECT_EQ(rowsOf(p.mapRowSelectionFromSource(allRaw, true)), (Rows{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(rowsOf(p.swapRowSelection(QItemSelection(), false, true)), (Rows{0, 1, 2, 3, 4, 5}));
    EXPECT_TRUE(p.swapRowSelection(allRaw, true, true).isEmpty());
}

TYPED_TEST(NMSortProxyTest, ModelTesterFindsNoFaultWhileTheWindowWorks)
{
    NMSelectableSortFilterProxyModel& p = *this->mProxy;
    {
        // Sits in its own block so that the tester has finished and been destroyed before faults()
        // is read.
        NMModelTesterRun tester(&p);
        p.sort(COUNT, Qt::DescendingOrder);
        p.sort(NAME, Qt::AscendingOrder);
        p.sort(SHARE, Qt::DescendingOrder);
        ASSERT_TRUE(p.insertColumns(0, QVariant::LongLong));
        ASSERT_TRUE(p.insertColumns(0, QVariant::String));
        EXPECT_FALSE(p.insertColumns(0, QVariant::Invalid));
        // The result is not checked, because some table types refuse to rename. Column 5 is the
        // text column from the second insert, so the next line can store a string in it.
        p.setHeaderData(5, Qt::Horizontal, QStringLiteral("note"), Qt::DisplayRole);
        ASSERT_TRUE(p.setData(p.index(2, 5), QStringLiteral("seen")));
        ASSERT_TRUE(this->mModel->insertColumns(0, QVariant::Double));
        p.notifyLayoutUpdate();
        ASSERT_TRUE(p.removeColumns(1, 1));
        p.hideSource({2, 5});
        // the window's "Selected Records Only": filter off, clear, add, filter on
        p.setFilterOn(false);
        p.clearFilter();
        // addToFilter expects positions in the sorted order, so the raw rows the window knows have
        // to be mapped first; passed directly, they would pick other rows once the table is
        // sorted.
        p.addToFilter(p.mapRowSelectionFromSource(selectionOf({{0, 1}, {6, 7}}), true));
        p.setFilterOn(true);
        // Sorts while the filter is on, where both the list and the visible rows have to be
        // rearranged. The position 3 added next refers to the new order.
        p.sort(ID, Qt::DescendingOrder);
        p.addToFilter(selectionOf({{3, 3}}));
        p.setFilterOn(false);
        p.clearFilter();
        p.showSource({5});
        ASSERT_TRUE(p.removeColumns(p.columnCount() - 1, 1));
    }
    EXPECT_TRUE(NMModelTesterRun::faults().isEmpty()) << NMModelTesterRun::faults().join('\n').toStdString();
}

} // namespace
