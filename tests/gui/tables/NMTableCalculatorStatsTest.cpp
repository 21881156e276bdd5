// The calculator's column statistics and the normalisation of columns into new real columns,
// over the same rows as its calculations.
#include <cmath>
#include <limits>
#include <vector>

#include "NMAttrTableTestSupport.h"
#include "NMCalcTestSupport.h"
#include "NMSelectableSortFilterProxyModel.h"

using nmattrtest::NMLogCollector;
using nmcalctest::NMCalcSqlTest;
using nmcalctest::NMCalcTest;
using nmcalctest::repeated;
using nmcalctest::sequence;
using otb::AttributeTable;

namespace
{

// With no row to count, calcColumnStats reports kMax as the minimum and -kMax as the maximum, a
// pair that no real column gives because the minimum lies above the maximum.
const double kMax = std::numeric_limits<double>::max();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

/*! Equal entry by entry, NaN matching NaN. */
void expectStats(const std::vector<double>& stats, const std::vector<double>& expected)
{
    // The size check comes first because the loop indexes stats by the length of expected. A
    // failing ASSERT leaves this helper alone, so the calling test goes on with its next line.
    ASSERT_EQ(stats.size(), expected.size());
    const char* const names[] = {"minimum", "maximum", "mean", "median", "deviation", "n", "sum"};
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        // NaN is unequal to itself, so EXPECT_DOUBLE_EQ would fail even where both sides hold NaN;
        // such entries need their own check.
        if (std::isnan(expected[i]))
        {
            EXPECT_TRUE(std::isnan(stats[i])) << names[i] << ": " << stats[i];
        }
        else
        {
            EXPECT_DOUBLE_EQ(stats[i], expected[i]) << names[i];
        }
    }
}

class NMCalcStatsTest : public NMCalcTest
{
protected:
    // The column is created as "v" and asked for as "V", so each case that goes through here also
    // relies on the lookup ignoring case.
    std::vector<double> statsOf(AttributeTable::TableColumnType type, const QVariantList& v)
    {
        open({{"v", type, v}});
        NMTableCalculator calc(mModel.get());
        return calc.calcColumnStats(QStringLiteral("V"));
    }
};

TEST_F(NMCalcStatsTest, SevenEntriesInTheirOrder)
{
    struct Case
    {
        AttributeTable::TableColumnType type;
        QVariantList values;
        std::vector<double> expected;
    };
    // The deviation divides by n - 1. For 1, 2, 3, 4 the mean is 2.5, the squared distances add up
    // to 5, and the square root of 5 / 3 is 1.29099. One value alone leaves 0 / 0, hence the NaN
    // for -7. An even count takes the mean of the two middle values as median, here of 2 and 3,
    // whatever order the rows come in.
    const Case cases[] = {
        {AttributeTable::ATTYPE_DOUBLE, {1.0, 2.0, 3.0, 4.0}, {1, 4, 2.5, 2.5, 1.2909944487358056, 4, 10}},
        {AttributeTable::ATTYPE_DOUBLE, {4.0, 1.0, 3.0, 2.0}, {1, 4, 2.5, 2.5, 1.2909944487358056, 4, 10}},
        {AttributeTable::ATTYPE_INT, {5, 1, 3}, {1, 5, 3, 3, 2, 3, 9}},
        {AttributeTable::ATTYPE_INT, {-7}, {-7, -7, -7, -7, kNaN, 1, -7}},
        // NaN is no value: left out of every entry
        {AttributeTable::ATTYPE_DOUBLE, {kNaN, 8.0, 2.0, kNaN}, {2, 8, 5, 5, std::sqrt(18.0), 2, 10}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.values.size());
        expectStats(statsOf(c.type, c.values), c.expected);
    }
}

TEST_F(NMCalcStatsTest, OnlyTheFilteredRowsThatTheRawToSourceListLetsThroughCount)
{
    open({{"v", AttributeTable::ATTYPE_DOUBLE, {10.0, 20.0, 30.0, 40.0, 50.0, 60.0}}});
    NMSelectableSortFilterProxyModel proxy;
    proxy.setSourceModel(mModel.get());

    NMTableCalculator calc(mModel.get());
    // The filter covers rows 2 to 4 with both ends included, so 30, 40 and 50 count: the sum is
    // 120 and the deviation is the square root of 200 / 2, which is 10.
    calc.setRowFilter(QItemSelection(mModel->index(2, 0), mModel->index(4, 0)));
    expectStats(calc.calcColumnStats(QStringLiteral("v")), {30, 50, 40, 40, 10, 3, 120});

    // Source row 3 holds 40, which is also the mean. Without it the mean and median stay at 40,
    // while the deviation now divides 200 by 1 instead of 2.
    proxy.hideSource({3});
    // The calculator gets the address of the proxy's list, not a list of its own. The second
    // hideSource below therefore takes effect without another call here, and the proxy has to
    // outlive the calculator's runs.
    calc.setRaw2Source(&proxy.getRaw2Source());
    expectStats(calc.calcColumnStats(QStringLiteral("v")), {30, 50, 40, 40, std::sqrt(200.0), 2, 80});

    // no row left: the median is not read from the empty list
    proxy.hideSource({2, 4});
    // Rows 2 and 4 are hidden in addition to row 3, which empties the filter range. The result
    // still has seven entries, so a caller must look at n to tell this from real statistics; an
    // empty vector is kept for columns that cannot be used.
    expectStats(calc.calcColumnStats(QStringLiteral("v")), {kMax, -kMax, 0, kNaN, 0, 0, 0});
}

TEST_F(NMCalcStatsTest, AColumnThatIsMissingOrNotNumericHasNoStatistics)
{
    // The text cell holds "1", which would convert to a number, yet the column is refused: the
    // column's type decides, not its content.
    open({{"v", AttributeTable::ATTYPE_DOUBLE, {1.0}}, {"name", AttributeTable::ATTYPE_STRING, {"1"}}});
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    EXPECT_TRUE(calc.calcColumnStats(QStringLiteral("w")).empty());
    EXPECT_TRUE(calc.calcColumnStats(QStringLiteral("name")).empty());
    // The two refused calls log one message apiece, and the size is asserted before the entries
    // are indexed.
    ASSERT_EQ(log.mMsgs.size(), 2);
    EXPECT_TRUE(log.mMsgs[0].contains(QLatin1String("NMTableCalculator: Specified Column couldn't be found in the table!")));
    EXPECT_TRUE(log.mMsgs[1].contains(QLatin1String("NMTableCalculator: Data Type is not suitable for this kind of operation!")));
}

TEST_F(NMCalcStatsTest, BothPassesCountTheirRowsInOneProgressCounter)
{
    // Two passes over 800 rows make 1600 counted rows, so the mark of 1000 is crossed once, at the
    // 200th row of the second pass. A counter that began again with each pass would report
    // nothing.
    open({{"v", AttributeTable::ATTYPE_DOUBLE, sequence(800)}});
    NMTableCalculator calc(mModel.get());
    std::vector<int> progress;
    QObject::connect(&calc, &NMTableCalculator::signalProgress, [&](int n) { progress.push_back(n); });
    EXPECT_EQ(calc.calcColumnStats(QStringLiteral("v")).size(), 7);
    EXPECT_EQ(progress, std::vector<int>({1000}));

    // a cancel ends both passes; the first one had 1000 rows then
    open({{"v", AttributeTable::ATTYPE_DOUBLE, sequence(2500)}});
    NMTableCalculator cancelled(mModel.get());
    // The cancel request is made from inside the progress signal, while calcColumnStats is still
    // running, so the loop must look at it between rows.
    QObject::connect(&cancelled, &NMTableCalculator::signalProgress, &cancelled, &NMTableCalculator::cancelRequested);
    const std::vector<double> stats = cancelled.calcColumnStats(QStringLiteral("v"));
    // A cancelled run still returns its seven entries, worked out from the rows counted so far:
    // the values 0 to 999, whose sum is 499500.
    ASSERT_EQ(stats.size(), 7);
    EXPECT_EQ(stats[1], 999.0);
    EXPECT_EQ(stats[5], 1000.0);
    EXPECT_EQ(stats[6], 999.0 * 1000.0 / 2.0);
}

TEST_F(NMCalcSqlTest, ACellThatIsNoNumberIsLoggedOncePerPassAndLeftOut)
{
    // the first cell is NULL, which does not make the real column a text column
    open("CREATE TABLE t (v REAL);"
         "INSERT INTO t VALUES (NULL), (5), ('abc'), (1), (3);");
    // SQLite keeps 'abc' as text in a REAL column because it cannot be turned into a number. Of
    // the five rows, 5, 1 and 3 are left to count.
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    expectStats(calc.calcColumnStats(QStringLiteral("v")), {1, 5, 3, 3, 2, 3, 9});
    const QString row0 = QStringLiteral("NMTableCalculator: Calc Column Stats for 'v': Disregarding invalid value at row 0!");
    const QString row2 = QStringLiteral("NMTableCalculator: Calc Column Stats for 'v': Disregarding invalid value at row 2!");
    // Two unusable cells in two passes make four messages, in the order row 0, row 2, row 0, row
    // 2.
    ASSERT_EQ(log.mMsgs.size(), 4);
    EXPECT_TRUE(log.mMsgs[0].contains(row0));
    EXPECT_TRUE(log.mMsgs[1].contains(row2));
    EXPECT_TRUE(log.mMsgs[2].contains(row0));
    EXPECT_TRUE(log.mMsgs[3].contains(row2));
}

/*! Columns a (0 to 10) and b (5 to 20) over six rows. */
class NMCalcNormaliseTest : public NMCalcTest
{
protected:
    void SetUp() override
    {
        // The three columns take the indexes 0 to 2, so the first normalised column is read back
        // at index 3.
        open({{"a", AttributeTable::ATTYPE_INT, {0, 2, 4, 6, 8, 10}},
              {"b", AttributeTable::ATTYPE_DOUBLE, {5.0, 8.0, 11.0, 14.0, 17.0, 20.0}},
              {"name", AttributeTable::ATTYPE_STRING, repeated(6, "x")}});
    }

    QStringList headers() const
    {
        QStringList h;
        for (int c = 0; c < mModel->columnCount(); ++c)
        {
            h << mModel->headerData(c, Qt::Horizontal).toString();
        }
        return h;
    }
};

TEST_F(NMCalcNormaliseTest, AllColumnsShareOneRangeAsBenefitOrCost)
{
    NMTableCalculator benefit(mModel.get());
    // The shared range runs from the 0 in a to the 20 in b. As a benefit a value becomes (x - min)
    // / (max - min): 2 in a gives 2 / 20 = 0.1, and 5 in b gives 5 / 20 = 0.25, so neither column
    // need reach both 0 and 1.
    EXPECT_EQ(benefit.normaliseColumns({"a", "b"}, false), QStringList({"a_N", "b_N"}));
    EXPECT_EQ(values(3), QVariantList({0.0, 0.1, 0.2, 0.3, 0.4, 0.5}));
    EXPECT_EQ(values(4), QVariantList({0.25, 0.4, 0.55, 0.7, 0.85, 1.0}));

    // the new names are built from the names passed in
    NMTableCalculator cost(mModel.get());
    // Alone, b has the range 5 to 20, and a cost turns it round as (max - x) / (max - min): 8
    // gives 12 / 15 = 0.8. The name B finds column b although the case differs, and B_N can stand
    // beside b_N.
    EXPECT_EQ(cost.normaliseColumns({"B"}, true), QStringList({"B_N"}));
    EXPECT_EQ(headers(), QStringList({"a", "b", "name", "a_N", "b_N", "B_N"}));
    EXPECT_EQ(values(5), QVariantList({1.0, 0.8, 0.6, 0.4, 0.2, 0.0}));
}

TEST_F(NMCalcNormaliseTest, TheRangeAndTheValuesComeFromTheProcessedRowsOnly)
{
    NMSelectableSortFilterProxyModel proxy;
    proxy.setSourceModel(mModel.get());
    proxy.hideSource({4});
    NMTableCalculator calc(mModel.get());
    // The filter takes rows 1 to 4 and the proxy hides row 4, which leaves 2, 4 and 6 in a; 4
    // becomes (4 - 2) / 4 = 0.5.
    calc.setRowFilter(QItemSelection(mModel->index(1, 0), mModel->index(4, 0)));
    calc.setRaw2Source(&proxy.getRaw2Source());
    EXPECT_EQ(calc.normaliseColumns({"a"}, false), QStringList({"a_N"}));
    // rows 1 to 3: a from 2 to 6; the other rows keep the new column's nodata value
    const QVariantList v = values(3);
    EXPECT_EQ(v.mid(1, 3), QVariantList({0.0, 0.5, 1.0}));
    const QVariant nodata(mTable->GetDblNodata());
    // Row 0 and row 5 lie outside the filter and row 4 is hidden, so none of them gets a value.
    EXPECT_EQ(v[0], nodata);
    EXPECT_EQ(v[4], nodata);
    EXPECT_EQ(v[5], nodata);
}

TEST_F(NMCalcNormaliseTest, ANameThatIsNoNumericColumnAddsNoColumn)
{
    // In the first list a is a usable column and c does not exist. The header check after the loop
    // shows that a_N is not added on the way to the failure either.
    for (const QStringList& names : {QStringList({"a", "c"}), QStringList({"name"})})
    {
        NMTableCalculator calc(mModel.get());
        NMLogCollector log(&calc);
        EXPECT_TRUE(calc.normaliseColumns(names, false).isEmpty());
        ASSERT_EQ(log.mMsgs.size(), 1);
        EXPECT_TRUE(log.mMsgs[0].contains(QStringLiteral("NMTableCalculator: Could't find any numeric array '%1'!<br>")
                                              .arg(names.last())))
            << log.mMsgs[0].toStdString();
    }
    EXPECT_EQ(headers(), QStringList({"a", "b", "name"}));
}

TEST_F(NMCalcNormaliseTest, WhenTheSecondOfThreeColumnsCannotBeAddedTheFirstIsRemovedAgain)
{
    // the item model names a new column Col_<n+1>, so that an existing Col_5 refuses the second
    open({{"a", AttributeTable::ATTYPE_INT, {0, 10}},
          {"b", AttributeTable::ATTYPE_DOUBLE, {5.0, 20.0}},
          {"c", AttributeTable::ATTYPE_DOUBLE, {1.0, 2.0}},
          {"Col_5", AttributeTable::ATTYPE_DOUBLE, {0.0, 0.0}}});
    NMTableCalculator calc(mModel.get());
    NMLogCollector log(&calc);
    EXPECT_TRUE(calc.normaliseColumns({"a", "b", "c"}, false).isEmpty());
    // The headers are back to the four that the table opened with, so no scaled column from before
    // the refusal stays behind.
    EXPECT_EQ(headers(), QStringList({"a", "b", "c", "Col_5"}));
    ASSERT_EQ(log.mMsgs.size(), 1);
    EXPECT_TRUE(log.mMsgs[0].contains(QLatin1String("NMTableCalculator: Failed to add a column to the model!")));
}

// a table in SQLite keeps the name Col_5 that the item model gives the new column
class NMCalcSqliteNormaliseTest : public nmattrtest::NMParcelTableTest<otb::SQLiteTable>
{
};

TEST_F(NMCalcSqliteNormaliseTest, ANewColumnThatCannotBeNamedIsRemovedAgain)
{
    NMQtOtbAttributeTableModel model(mTable);
    NMTableCalculator calc(&model);
    NMLogCollector log(&calc);
    EXPECT_TRUE(calc.normaliseColumns({"count"}, false).isEmpty());
    ASSERT_EQ(log.mMsgs.size(), 1);
    EXPECT_TRUE(log.mMsgs[0].contains(QLatin1String("NMTableCalculator: Failed to set name for column 'count_N'!")));
    EXPECT_EQ(model.columnCount(), 4);
    // The table is asked as well as the model, since a column dropped from the model alone would
    // still be in the database. ColumnExists gives an index, and -1 for a name that is not there.
    EXPECT_EQ(mTable->ColumnExists("Col_5"), -1);
}

} // namespace
