/*
 * Checks a selection model that toggles whole rows, by comparing its ranges and the arguments of
 * its selectionChanged signal with plain row and column numbers. Tests start from a known
 * selection, attach a signal spy and then call toggleRow() or setSelection(). The first group
 * works on a standard item model of 10 rows and 3 columns. The second uses an SQL table model,
 * where the record count and not the fetched rows decides which rows exist, and where the
 * selection's indexes belong to a proxy of its own.
 */
#include <QSignalSpy>
#include <QStandardItemModel>

#include <gtest/gtest.h>

#include "NMFastTrackSelectionModel.h"
#include "NMSqlProxyTestSupport.h"

using nmsqltest::NMRange;
using nmsqltest::NMSqlProxyTest;
using nmsqltest::rangesOf;

namespace
{

QItemSelection selectionOf(const QAbstractItemModel& model, const std::vector<NMRange>& ranges)
{
    QItemSelection selection;
    for (const NMRange& r : ranges)
    {
        // A range is written as first row, last row, first column, last column, while an index
        // takes row and column. {2, 4, 0, 2} thus runs from index (2, 0) to index (4, 2).
        selection.append(QItemSelectionRange(model.index(r[0], r[2]), model.index(r[1], r[3])));
    }
    return selection;
}

/** One selectionChanged per change, whose arguments are the whole new and the whole previous
 *  selection. */
void expectOneChange(const QSignalSpy& spy, const std::vector<NMRange>& selected, const std::vector<NMRange>& deselected)
{
    // The assertion also guards the reads below, as spy.at(0) needs a recorded signal. It ends
    // this helper only, and the calling test goes on.
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(rangesOf(spy.at(0).at(0).value<QItemSelection>()), selected);
    EXPECT_EQ(rangesOf(spy.at(0).at(1).value<QItemSelection>()), deselected);
}

// The ranges are compared in order, so a case fixes where a new or split range stands in the list
// as well as what it covers.
struct ToggleCase
{
    const char* label;
    std::vector<NMRange> before;
    int row;
    std::vector<NMRange> after;
};

void PrintTo(const ToggleCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMFastTrackToggle : public ::testing::TestWithParam<ToggleCase>
{
protected:
    QStandardItemModel mItems{10, 3};
};

TEST_P(NMFastTrackToggle, ChangesTheRangesOfTheRow)
{
    const ToggleCase& c = GetParam();
    NMFastTrackSelectionModel selection(&mItems);
    selection.setSelection(selectionOf(mItems, c.before));
    // The spy is attached after the starting selection is set, so that change is not counted.
    QSignalSpy changed(&selection, &QItemSelectionModel::selectionChanged);
    // Column 2 is passed, but the expected ranges show that the row is toggled over its full
    // width.
    selection.toggleRow(c.row, 2, QModelIndex());
    expectOneChange(changed, c.after, c.before);
    EXPECT_EQ(rangesOf(selection.getSelection()), c.after);
}

// Toggling row 4 in rows 2 to 6 leaves 2 to 3 and 5 to 6 in the old range's place, with 8 to 9
// still behind them. A range of column 1 alone stays as it is when another row is toggled, but
// once it is split its pieces cover columns 0 to 2.
INSTANTIATE_TEST_SUITE_P(
    Steps, NMFastTrackToggle,
    ::testing::Values(ToggleCase{"unselected row goes last", {{2, 4, 0, 2}}, 7, {{2, 4, 0, 2}, {7, 7, 0, 2}}},
                      ToggleCase{"selected single row goes", {{2, 4, 0, 2}, {7, 7, 0, 2}}, 7, {{2, 4, 0, 2}}},
                      ToggleCase{"first row shortens", {{2, 4, 0, 2}}, 2, {{3, 4, 0, 2}}},
                      ToggleCase{"last row shortens", {{2, 4, 0, 2}}, 4, {{2, 3, 0, 2}}},
                      ToggleCase{"inner row splits, upper part first", {{2, 6, 0, 2}, {8, 9, 0, 2}}, 4,
                                 {{2, 3, 0, 2}, {5, 6, 0, 2}, {8, 9, 0, 2}}},
                      ToggleCase{"ranges apart keep their columns", {{2, 4, 1, 1}}, 7, {{2, 4, 1, 1}, {7, 7, 0, 2}}},
                      ToggleCase{"pieces span all columns", {{2, 4, 1, 1}}, 3, {{2, 2, 0, 2}, {4, 4, 0, 2}}},
                      ToggleCase{"first table row", {}, 0, {{0, 0, 0, 2}}},
                      ToggleCase{"last table row", {{0, 9, 0, 2}}, 9, {{0, 8, 0, 2}}}));

TEST(NMFastTrackSelectionModel, RowsOutsideTheTableChangeNothing)
{
    QStandardItemModel items(10, 3);
    NMFastTrackSelectionModel selection(&items);
    selection.setSelection(selectionOf(items, {{1, 2, 0, 2}}));
    QSignalSpy changed(&selection, &QItemSelectionModel::selectionChanged);
    // The valid rows are 0 to 9, so 10 and -1 are the nearest ones outside at either end.
    selection.toggleRow(10, 0, QModelIndex());
    selection.toggleRow(-1, 0, QModelIndex());
    EXPECT_EQ(changed.count(), 0);
    EXPECT_EQ(rangesOf(selection.getSelection()), (std::vector<NMRange>{{1, 2, 0, 2}}));
}

TEST(NMFastTrackSelectionModel, SetSelectionReplacesTheWholeSelection)
{
    QStandardItemModel items(10, 3);
    // Declared after the items, the owner is destroyed before them and takes the selection model
    // along while its source still exists.
    QObject owner;
    auto* selection = new NMFastTrackSelectionModel(&items, &owner);
    EXPECT_EQ(selection->parent(), &owner);
    const std::vector<NMRange> first{{1, 2, 1, 1}, {5, 5, 0, 0}};
    selection->setSelection(selectionOf(items, first));
    EXPECT_EQ(rangesOf(selection->getSelection()), first) << "taken as they are";

    QSignalSpy changed(selection, &QItemSelectionModel::selectionChanged);
    // With true as second argument the range of column 1 is widened to columns 0 to 2. The call
    // above leaves it out and keeps the columns as given.
    selection->setSelection(selectionOf(items, {{3, 4, 1, 1}}), true);
    expectOneChange(changed, {{3, 4, 0, 2}}, first);

    // expectOneChange() asks for exactly one signal, so the earlier one has to be cleared away.
    changed.clear();
    selection->setSelection(QItemSelection());
    expectOneChange(changed, {}, {{3, 4, 0, 2}});
    EXPECT_TRUE(selection->getSelection().isEmpty());
}

TEST(NMFastTrackSelectionModel, DraggedRowsAreMergedByAToggleAndDroppedBySetSelection)
{
    QStandardItemModel items(10, 3);
    NMFastTrackSelectionModel selection(&items);
    selection.setSelection(selectionOf(items, {{0, 0, 0, 2}}));

    // a drag in a view keeps its rows pending until the gesture ends
    selection.select(selectionOf(items, {{3, 5, 0, 2}}), QItemSelectionModel::Select | QItemSelectionModel::Current);
    // getSelection() leaves the pending rows out, whereas the base class's selection() already
    // counts them as a second range.
    EXPECT_EQ(rangesOf(selection.getSelection()), (std::vector<NMRange>{{0, 0, 0, 2}}));
    EXPECT_EQ(selection.selection().size(), 2);
    QSignalSpy changed(&selection, &QItemSelectionModel::selectionChanged);
    selection.toggleRow(4, 0, QModelIndex());
    // Row 4 lies in the pending range 3 to 5, so the toggle deselects it and leaves rows 3 and 5.
    // The previous selection in the signal includes the pending range too.
    expectOneChange(changed, {{0, 0, 0, 2}, {3, 3, 0, 2}, {5, 5, 0, 2}}, {{0, 0, 0, 2}, {3, 5, 0, 2}});
    EXPECT_EQ(selection.selection().size(), 3);

    selection.select(selectionOf(items, {{8, 9, 0, 2}}), QItemSelectionModel::Select | QItemSelectionModel::Current);
    // setSelection() discards the pending rows 8 to 9 instead of merging them. The toggle that
    // follows shows that they do not come back later.
    selection.setSelection(selectionOf(items, {{1, 1, 0, 2}}));
    EXPECT_EQ(rangesOf(selection.selection()), (std::vector<NMRange>{{1, 1, 0, 2}}));
    selection.toggleRow(2, 0, QModelIndex());
    EXPECT_EQ(rangesOf(selection.getSelection()), (std::vector<NMRange>{{1, 1, 0, 2}, {2, 2, 0, 2}}));
}

// Over an SQL table model the rows come from the record count, not from the rows fetched.
class NMFastTrackSqlSelection : public NMSqlProxyTest
{
protected:
    void openRecords(int count)
    {
        // The recursive query yields x from 1 to count, one record each, so table row n holds the
        // id n + 1.
        open("CREATE TABLE t (id INTEGER PRIMARY KEY, v REAL, s TEXT);"
             "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < " +
             std::to_string(count) + ") INSERT INTO t SELECT x, x * 0.5, 'r' || x FROM c;");
    }
};

TEST_F(NMFastTrackSqlSelection, RowsNotFetchedYetCanBeToggled)
{
    openRecords(1000);
    // Without this precondition the test would show nothing, because row 999 would already be
    // known to the model.
    ASSERT_LT(mModel->rowCount(), 1000);
    NMFastTrackSelectionModel selection(mModel.get());
    QSignalSpy changed(&selection, &QItemSelectionModel::selectionChanged);
    selection.toggleRow(999, 0, QModelIndex());
    expectOneChange(changed, {{999, 999, 0, 2}}, {});
    const QItemSelectionRange range = selection.getSelection().at(0);
    EXPECT_NE(range.model(), mModel.get()) << "indexes of the private proxy";
    EXPECT_TRUE(range.isValid());

    changed.clear();
    // Row 1000 is one past the last of 1000 records and is ignored. Row 999 is then toggled off
    // again.
    selection.toggleRow(1000, 0, QModelIndex());
    EXPECT_EQ(changed.count(), 0);
    selection.toggleRow(999, 0, QModelIndex());
    expectOneChange(changed, {}, {{999, 999, 0, 2}});
}

TEST_F(NMFastTrackSqlSelection, TogglesKeepTheRecordCountUntilTheModelChanges)
{
    openRecords(20);
    NMFastTrackSelectionModel selection(mModel.get());
    selection.toggleRow(5, 0, QModelIndex());
    // The table now has 26 records, so row 24 exists in the database. The selection still reckons
    // with the 20 it counted at the first toggle and ignores that row.
    change("INSERT INTO t (v) VALUES (1), (2), (3), (4), (5), (6)");
    selection.toggleRow(24, 0, QModelIndex());
    EXPECT_EQ(selection.getSelection().size(), 1) << "the count was not taken again";

    // Running the query again makes the model report a change, after which the count is taken
    // anew. Row 5 is gone from the result because the reset cleared it.
    ASSERT_TRUE(mModel->select());
    // selecting the model anew resets the base class's selection as well
    selection.toggleRow(24, 0, QModelIndex());
    EXPECT_EQ(rangesOf(selection.getSelection()), (std::vector<NMRange>{{24, 24, 0, 2}}));
}

TEST_F(NMFastTrackSqlSelection, DropsRangesBeyondTheRecords)
{
    openRecords(20);
    NMFastTrackSelectionModel selection(mModel.get());
    // the private proxy makes indexes for any row
    selection.toggleRow(3, 0, QModelIndex());
    QItemSelection ranges = selection.getSelection();
    // The proxy is not handed out directly, so it is reached through a range that a toggle has
    // made.
    const QAbstractItemModel* proxy = ranges.at(0).model();
    // With 20 records the last row is 19, so the range 15 to 25 begins inside the table and ends
    // beyond it.
    ranges.append(QItemSelectionRange(proxy->index(15, 0), proxy->index(25, 2)));
    selection.setSelection(ranges);
    // setSelection() accepts the overlong range. The next toggle drops it as a whole and does not
    // cut it down to rows 15 to 19.
    ASSERT_EQ(selection.getSelection().size(), 2);
    selection.toggleRow(10, 0, QModelIndex());
    EXPECT_EQ(rangesOf(selection.getSelection()), (std::vector<NMRange>{{3, 3, 0, 2}, {10, 10, 0, 2}}));
}

} // namespace
