/*
 * Drives the attribute table window through mouse presses, menu entries and scripted dialogs, and
 * checks the result in the table, the item model, the sorted view and the files written. Two
 * selections are at work: the shared one holds rows of the model, and the window's own holds rows
 * of its sorted and filtered proxy. The rowidx column stores each row's model number, and the
 * helpers use it to translate from one to the other. Most tests name a column by a header press,
 * trigger a menu entry and answer its dialogs through run, which returns what was asked. A fresh
 * six-row table is built for each test.
 */
#include <functional>
#include <iterator>
#include <memory>
#include <set>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include "NMAddColumnDialog.h"
#include "NMDialogTestSupport.h"
#include "NMFastTrackSelectionModel.h"
#include "NMLogger.h"
#include "NMQtOtbAttributeTableModel.h"
#include "NMTableView.h"
#include "NMTableWindowTestSupport.h"
#include "otbRAMTable.h"

namespace
{

using nmdesktoptest::NMScriptedDialogs;
using otb::AttributeTable;
using Rows = std::set<int>;

// One row of the test table without its row number, which SetUp adds as the first column.
struct Parcel
{
    const char* name;
    double area;
    long long count;
};

// Six parcels: the areas and the names sort in different orders.
const Parcel kParcels[] = {{"forest", 12.5, 4}, {"crop", 3.0, 8},  {"meadow", 7.25, 15},
                           {"water", 1.0, 16},  {"urban", 9.0, 23}, {"heath", 5.5, 42}};

// Column indexes of the model, in the order of the AddColumn calls in SetUp. They also hold in the
// proxy, which the tests read with the same numbers.
enum Column
{
    ROWIDX = 0,
    NAME,
    AREA,
    COUNT
};

/*! What a dialog asked and how the test answers it. */
struct Asked
{
    // For a message box and an input dialog alike this is the window title, which is also the key
    // under which run looks up an answer.
    QString title;
    QString text; // a message box's text, an input's label
    QString value; // an input's initial text
};

class NMTableViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mTable = otb::RAMTable::New();
        // The columns are added before the rows, and SetValue further down takes the column first
        // and the row second.
        mTable->AddColumn("rowidx", AttributeTable::ATTYPE_INT);
        mTable->AddColumn("name", AttributeTable::ATTYPE_STRING);
        mTable->AddColumn("area", AttributeTable::ATTYPE_DOUBLE);
        mTable->AddColumn("count", AttributeTable::ATTYPE_INT);
        // SetValue is called with long long for the integer columns, so the counter has that type
        // as well.
        const long long n = static_cast<long long>(std::size(kParcels));
        mTable->AddRows(n);
        for (long long r = 0; r < n; ++r)
        {
            // A row's number is stored in the row itself, so it can be read back at whatever place
            // sorting puts it.
            mTable->SetValue(ROWIDX, r, r);
            mTable->SetValue(NAME, r, std::string(kParcels[r].name));
            mTable->SetValue(AREA, r, kParcels[r].area);
            mTable->SetValue(COUNT, r, kParcels[r].count);
        }
        // The model gets the bare pointer while mTable keeps its reference, so the table lasts as
        // long as the fixture.
        mModel = std::make_unique<NMQtOtbAttributeTableModel>(mTable.GetPointer());
        mShared = std::make_unique<NMFastTrackSelectionModel>(mModel.get());
        openView(NMTableView::NMTABVIEW_ATTRTABLE);
    }

    void TearDown() override
    {
        // The window uses the shared selection model, which in turn was built on the item model,
        // so they are taken down from the outside in.
        mView.reset();
        mShared.reset();
        mModel.reset();
    }

    void openView(NMTableView::ViewMode mode)
    {
        // The old window goes before the new one is built, so two windows are not attached to the
        // shared selection at the same time.
        mView.reset();
        mView = std::make_unique<NMTableView>(mModel.get(), mode);
        // The window is the logger's parent and deletes it. Opening another window therefore ends
        // the old logger, and mLogger must be set anew each time.
        mLogger = new NMLogger(mView.get());
        QObject::connect(mLogger, &NMLogger::sendLogMsg, [this](const QString& m) { mLog << m; });
        mView->setLogger(mLogger);
        mView->setSelectionModel(mShared.get());
        mView->resize(900, 400);
        mView->show();
        // Header positions and cell rectangles are used for mouse events, so the window has to be
        // on screen with its layout done. A failing ASSERT here leaves openView but not the test
        // that called it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView.get()));
    }

    QTableView* table() const { return mView->findChild<QTableView*>(); }
    // The window's own selection model is found by its object name, because mShared is of the same
    // class and a search by type could not say which one is meant.
    NMFastTrackSelectionModel* proxySelection() const
    {
        return mView->findChild<NMFastTrackSelectionModel*>(QStringLiteral("FastProxySelection"));
    }
    // This is the model behind the table view, whose row numbers change with sorting and hiding,
    // unlike those of mModel.
    QAbstractItemModel* proxy() const { return table()->model(); }
    QString counter() const { return mView->findChild<QStatusBar*>()->findChild<QLabel*>()->text(); }

    template <class W> W* widget(const QString& text) const
    {
        return nmtablewindowtest::widgetWithText<W>(mView.get(), text);
    }

    QMenu* columnMenu() const { return nmtablewindowtest::columnHeaderMenu(mView.get()); }

    /*! The header viewport point in the middle of the column showing model column \a column. */
    QPoint headerPos(int column) const
    {
        // Taking the middle of the section keeps the point away from the borders, where a press
        // neither sorts nor names a column.
        QHeaderView* header = table()->horizontalHeader();
        return QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
    }

    /*! Names \a column as the last pressed column with a right press (the menu is closed). */
    void pressColumn(int column)
    {
        // The window remembers the column of the last header press, and the menu entries act on
        // it. The menu that a right press opens is hidden again so that it does not take the mouse
        // events that follow.
        QTest::mousePress(table()->horizontalHeader()->viewport(), Qt::RightButton, Qt::NoModifier, headerPos(column));
        columnMenu()->hide();
    }

    /*! Runs the column menu entry \a entry on \a column, answering text and item inputs from
     *  \a answers by window title and every message box with \a button; returns what was asked. */
    QList<Asked> run(int column, const QString& entry, const QMap<QString, QString>& answers,
                     QMessageBox::StandardButton button = QMessageBox::Ok,
                     std::function<int(QDialog*)> other = nullptr)
    {
        // The press comes first because the entry reads the last pressed column when it is
        // triggered.
        pressColumn(column);
        QList<Asked> asked;
        NMScriptedDialogs dialogs;
        // The key "file" stands for the file dialog; without it the answer is an empty path.
        dialogs.fileAnswer = answers.value(QStringLiteral("file"));
        dialogs.onExec = [&](QDialog* d) {
            // Message boxes are looked at before input dialogs, and they all get the same button.
            // Other kinds of dialog go to the caller's handler, or are rejected when there is
            // none.
            if (auto* box = qobject_cast<QMessageBox*>(d))
            {
                asked << Asked{box->windowTitle(), box->text(), QString()};
                return int(button);
            }
            if (auto* input = qobject_cast<QInputDialog*>(d))
            {
                asked << Asked{input->windowTitle(), input->labelText(), input->textValue()};
                // An input with no answer under its title is still recorded and then cancelled, so
                // a test can check what was proposed without going through with it.
                if (!answers.contains(input->windowTitle()))
                {
                    return int(QDialog::Rejected);
                }
                // Setting the text serves both free text and a choice from a list, so callers
                // answer the two in the same way.
                input->setTextValue(answers.value(input->windowTitle()));
                return int(QDialog::Accepted);
            }
            return other ? other(d) : int(QDialog::Rejected);
        };
        QAction* action = nullptr;
        for (QAction* a : columnMenu()->actions())
        {
            if (a->text() == entry)
            {
                action = a;
            }
        }
        // An EXPECT and not an ASSERT, because an ASSERT cannot be used in a function that returns
        // a value. The null check after it keeps a missing entry from crashing the test.
        EXPECT_NE(action, nullptr) << entry.toStdString();
        if (action != nullptr)
        {
            // The dialogs are answered inside this call, so the list is complete when it returns.
            action->trigger();
        }
        return asked;
    }

    /*! A left press on the vertical header at the window's row \a row. */
    void pick(int row)
    {
        // The row is the one shown in the window, not the one in the model; after sorting, row 0
        // may be any parcel.
        QHeaderView* header = table()->verticalHeader();
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
    }

    // The columns and the order of the ranges are dropped: a row covered by several ranges counts
    // once. Tests that depend on order use lists instead.
    static Rows rowsOf(const QItemSelection& selection)
    {
        Rows rows;
        for (const QItemSelectionRange& range : selection)
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                rows.insert(row);
            }
        }
        return rows;
    }
    Rows shared() const { return rowsOf(mShared->getSelection()); }
    /*! The model rows that the window highlights. */
    Rows highlighted() const
    {
        Rows rows;
        for (int row : rowsOf(proxySelection()->selection()))
        {
            // Each highlighted proxy row is translated through its rowidx cell, so the result can
            // be compared directly with shared().
            rows.insert(proxy()->data(proxy()->index(row, ROWIDX)).toInt());
        }
        return rows;
    }
    /*! The model rows in the order the window shows them. */
    QList<int> shown() const
    {
        QList<int> rows;
        for (int row = 0; row < proxy()->rowCount(); ++row)
        {
            // After sorting by area the list starts with 3, because water with 1.0 is model row 3.
            rows << proxy()->data(proxy()->index(row, ROWIDX)).toInt();
        }
        return rows;
    }
    void select(const QList<int>& rows)
    {
        QItemSelection sel;
        for (int row : rows)
        {
            // Every row becomes a range of its own across all columns, in the order given. The
            // export test relies on that order.
            sel.select(mModel->index(row, 0), mModel->index(row, mModel->columnCount() - 1));
        }
        mShared->setSelection(sel, false);
    }
    QVariant value(int row, int column) const { return mModel->data(mModel->index(row, column)); }
    // An exact comparison, so that "Area" and "area" can be told apart after a join.
    int columnNamed(const QString& name) const
    {
        for (int c = 0; c < mModel->columnCount(); ++c)
        {
            if (mModel->headerData(c, Qt::Horizontal).toString() == name)
            {
                return c;
            }
        }
        return -1;
    }

    // The members are declared from the table outwards to the window. C++ destroys them in
    // reverse, so the order matches TearDown.
    otb::RAMTable::Pointer mTable;
    std::unique_ptr<NMQtOtbAttributeTableModel> mModel;
    std::unique_ptr<NMFastTrackSelectionModel> mShared;
    std::unique_ptr<NMTableView> mView;
    NMLogger* mLogger = nullptr;
    // The list is not emptied when a window is reopened, so tests look at its last entry.
    QStringList mLog;
};

// ---------------------------------------------------------------------------------------------
// window, menus and counter

struct ModeCase
{
    // The mode goes to openView, and it also decides whether the vertical header with its row
    // presses is shown.
    NMTableView::ViewMode mode;
    QStringList menu; // "-" a separator
};

class NMTableViewModes : public NMTableViewTest, public ::testing::WithParamInterface<ModeCase>
{
};

TEST_P(NMTableViewModes, TitleMenuAndCounterOverTheRowsNotHidden)
{
    // SetUp has already opened a window in attribute table mode; this replaces it with one in the
    // mode under test.
    openView(GetParam().mode);
    EXPECT_EQ(mView->windowTitle(), QStringLiteral("Attributes"));
    QStringList menu;
    for (QAction* action : columnMenu()->actions())
    {
        menu << (action->isSeparator() ? QStringLiteral("-") : action->text());
    }
    EXPECT_EQ(menu, GetParam().menu);
    // The raster metadata mode has no row header, which leaves no place for the presses that
    // toggle rows.
    EXPECT_EQ(table()->verticalHeader()->isVisible(), GetParam().mode == NMTableView::NMTABVIEW_ATTRTABLE);

    EXPECT_EQ(counter(), QStringLiteral("0 of 6 records selected"));
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("Clear Selection"))->isEnabled());
    // Hiding two of six rows lowers the total to 4 while the number selected stays 0: the counter
    // measures against the rows that are not hidden.
    mView->hideSource({1, 4});
    EXPECT_EQ(counter(), QStringLiteral("0 of 4 records selected"));
    select({0, 2});
    EXPECT_EQ(counter(), QStringLiteral("2 of 4 records selected"));
    EXPECT_TRUE(widget<QPushButton>(QStringLiteral("Clear Selection"))->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, NMTableViewModes,
    ::testing::Values(ModeCase{NMTableView::NMTABVIEW_ATTRTABLE,
                               {"Select Attributes ...", "-", "Statistics ...", "Calculate Column ...",
                                "Normalise Attributes ...", "-", "Add Column ...", "Delete Column", "-", "Hide Column",
                                "Unhide Column ...", "-", "Join Attributes ...", "Export Table ..."}},
                      ModeCase{NMTableView::NMTABVIEW_RASMETADATA,
                               {"Select Attributes ...", "-", "Statistics ...", "-", "Hide Column",
                                "Unhide Column ...", "-", "Export Table ..."}}));

// ---------------------------------------------------------------------------------------------
// selection

TEST_F(NMTableViewTest, SharedSelectionIsHighlightedAtItsSortedPlacesAndRowPressesToggleRawRows)
{
    // sorted by area: water, crop, heath, meadow, urban, forest
    QTest::mousePress(table()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(AREA));
    // The areas in this order are 1, 3, 5.5, 7.25, 9 and 12.5.
    ASSERT_EQ(shown(), (QList<int>{3, 1, 5, 2, 4, 0}));
    select({0, 3});
    EXPECT_EQ(highlighted(), (Rows{0, 3}));
    // The same two parcels seen as window rows: water stands first and forest last, so model rows
    // 3 and 0 become 0 and 5.
    EXPECT_EQ(rowsOf(proxySelection()->selection()), (Rows{0, 5}));

    QSignalSpy clicked(mView.get(), &NMTableView::notifyLastClickedRow);
    pick(1); // crop
    // A press adds the row to the selection instead of replacing it, and a second press on a
    // selected row takes it out again.
    EXPECT_EQ(shared(), (Rows{0, 1, 3}));
    EXPECT_EQ(highlighted(), (Rows{0, 1, 3}));
    pick(0); // water again
    EXPECT_EQ(shared(), (Rows{0, 1}));
    ASSERT_EQ(clicked.size(), 2);
    EXPECT_EQ(clicked.at(0).at(0).toLongLong(), 1);
    // The signal carries the model row. Water was pressed at window row 0 but is reported as 3.
    EXPECT_EQ(clicked.at(1).at(0).toLongLong(), 3);

    // below the last row nothing happens
    QHeaderView* header = table()->verticalHeader();
    // The point lies past the combined height of the rows, where the header has no section to
    // name.
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(5, header->length() + 10));
    EXPECT_EQ(clicked.size(), 2);
    EXPECT_EQ(shared(), (Rows{0, 1}));

    // not selectable: the selection goes, presses are still reported
    mView->setSelectable(false);
    EXPECT_TRUE(shared().empty());
    pick(2);
    EXPECT_TRUE(shared().empty());
    ASSERT_EQ(clicked.size(), 3);
    // Window row 2 is heath, model row 5. Listeners still get it although the selection no longer
    // changes.
    EXPECT_EQ(clicked.at(2).at(0).toLongLong(), 5);
}

TEST_F(NMTableViewTest, SwapSkipsHiddenRowsAndSelectedRecordsOnlyFollowsTheMap)
{
    mView->hideSource({2});
    select({0, 1});
    // pressed() is the button's signal and is emitted directly, so what is connected to it runs
    // without a mouse event and before the next line.
    widget<QPushButton>(QStringLiteral("Swap Selection"))->pressed();
    // Of the visible rows 0, 1, 3, 4 and 5 the first two were selected. Row 2 was not selected
    // either, but it is hidden and must not be picked up by the swap.
    EXPECT_EQ(shared(), (Rows{3, 4, 5}));
    EXPECT_EQ(counter(), QStringLiteral("3 of 5 records selected"));

    QCheckBox* only = widget<QCheckBox>(QStringLiteral("Selected Records Only"));
    only->setChecked(true);
    EXPECT_EQ(shown(), (QList<int>{3, 4, 5}));
    // With nothing but selected records on show a highlight would mark every row, so the window's
    // own selection is empty while the shared one remains.
    EXPECT_TRUE(proxySelection()->selection().isEmpty());
    // the map changes the selection: the window follows
    select({0, 5});
    EXPECT_EQ(shown(), (QList<int>{0, 5}));
    widget<QPushButton>(QStringLiteral("Swap Selection"))->pressed();
    // The swap works on all rows that are not hidden, even though just 0 and 5 were on show.
    // Limited to the rows shown, it would have left nothing.
    EXPECT_EQ(shown(), (QList<int>{1, 3, 4}));

    only->setChecked(false);
    // Leaving the mode brings back the unselected rows but not row 2, which was hidden by
    // hideSource and stays so.
    EXPECT_EQ(shown(), (QList<int>{0, 1, 3, 4, 5}));
    EXPECT_EQ(highlighted(), (Rows{1, 3, 4}));

    widget<QPushButton>(QStringLiteral("Clear Selection"))->pressed();
    EXPECT_TRUE(shared().empty());
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(counter(), QStringLiteral("0 of 5 records selected"));
}

TEST_F(NMTableViewTest, HeaderPressesAlternateTheSortPerColumnButNotAtBorders)
{
    QWidget* viewport = table()->horizontalHeader()->viewport();
    // By name the rows are crop, forest, heath, meadow, urban and water.
    const QList<int> byName = {1, 0, 5, 2, 4, 3};
    // The presses build on one another. The second one on NAME turns the order round and the third
    // turns it back, while the first one on COUNT starts ascending again whatever NAME was left
    // at.
    const struct
    {
        int column;
        QList<int> order;
    } presses[] = {{NAME, byName},
                   {NAME, {3, 4, 2, 5, 0, 1}},
                   {NAME, byName},
                   {COUNT, {0, 1, 2, 3, 4, 5}},
                   {COUNT, {5, 4, 3, 2, 1, 0}}};
    for (const auto& press : presses)
    {
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, headerPos(press.column));
        EXPECT_EQ(shown(), press.order) << press.column;
    }
    // within five pixels of a border: neither sorting nor naming the column
    QHeaderView* header = table()->horizontalHeader();
    // Two pixels into the section is inside the border zone that is kept for resizing, so the
    // descending order by count must survive.
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier,
                      QPoint(header->sectionViewportPosition(AREA) + 2, header->height() / 2));
    EXPECT_EQ(shown(), (QList<int>{5, 4, 3, 2, 1, 0}));
    // beside the last column: no column named, so the query proposes none
    QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, QPoint(header->length() + 20, header->height() / 2));
    NMScriptedDialogs dialogs;
    QString proposed;
    // The first menu entry opens an input dialog straight away, so the cast needs no check.
    // Rejecting it leaves the selection alone.
    dialogs.onExec = [&](QDialog* d) {
        proposed = static_cast<QInputDialog*>(d)->textValue();
        return int(QDialog::Rejected);
    };
    columnMenu()->actions().first()->trigger();
    // The proposal is the column name followed by " == ", so an unnamed column leaves just the
    // operator.
    EXPECT_EQ(proposed, QStringLiteral(" == "));
}

TEST_F(NMTableViewTest, SelectionQueryUsesTheCalculatorAndKeepsTheSelectionOnARejectedQuery)
{
    QList<Asked> asked = run(AREA, QStringLiteral("Select Attributes ..."),
                             {{QStringLiteral("Selection Query"), QStringLiteral("area > 5 && count < 40")}});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Where Clause"));
    EXPECT_EQ(asked[0].value, QStringLiteral("area == "));
    // Heath has an area of 5.5 but a count of 42, so it fails the second condition; crop and water
    // fail the first.
    EXPECT_EQ(shared(), (Rows{0, 2, 4}));
    EXPECT_EQ(highlighted(), (Rows{0, 2, 4}));
    EXPECT_EQ(counter(), QStringLiteral("3 of 6 records selected"));

    // with a selection the query searches only the selected rows
    run(NAME, QStringLiteral("Select Attributes ..."), {{QStringLiteral("Selection Query"), QStringLiteral("count > 10")}});
    // Water with 16 and heath with 42 also match, but they were not selected before the query. It
    // narrows the selection and does not start over.
    EXPECT_EQ(shared(), (Rows{2, 4}));

    asked = run(NAME, QStringLiteral("Select Attributes ..."),
                {{QStringLiteral("Selection Query"), QStringLiteral("count +* 2")}});
    // The query dialog comes first, then the box that reports the failure.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].title, QStringLiteral("Selection Query Failed!"));
    EXPECT_EQ(asked[1].text, QStringLiteral("Invalid Query String!"));
    EXPECT_EQ(shared(), (Rows{2, 4}));
    ASSERT_FALSE(mLog.isEmpty());
    // The calculator's exception reaches the window, which logs it with the calculator's own
    // location and message behind its own prefix.
    EXPECT_TRUE(mLog.last().contains(QLatin1String("NMTableView: Calculation failed!NMTableCalculator: ")));

    // nothing matches: the selection empties
    run(NAME, QStringLiteral("Select Attributes ..."), {{QStringLiteral("Selection Query"), QStringLiteral("count > 100")}});
    EXPECT_TRUE(shared().empty());
}

// ---------------------------------------------------------------------------------------------
// columns

TEST_F(NMTableViewTest, AddColumnChecksNamesAndNamesTheColumnWhereItArrived)
{
    struct Case
    {
        const char* name;
        QStringList messages; // boxes before the dialog is asked again
        bool added;
    };
    // A leading digit, a hyphen and an empty text are refused as names. AREA clashes with area
    // because this check ignores case, although a join may add columns that differ in case alone.
    const Case cases[] = {
        {"1st", {"Name invalid!"}, false},
        {"a-b", {"Name invalid!"}, false},
        {"", {"Name invalid!"}, false},
        {"AREA", {"Column already exists!"}, false},
        {"_x1", {}, true},
    };
    for (const Case& c : cases)
    {
        const int before = mModel->columnCount();
        int runs = 0;
        QStringList messages;
        NMScriptedDialogs dialogs;
        dialogs.onExec = [&](QDialog* d) {
            // The same handler serves the name dialog and the boxes about bad names, so it has to
            // tell them apart by type.
            if (auto* box = qobject_cast<QMessageBox*>(d))
            {
                messages << box->text();
                return int(QMessageBox::Ok);
            }
            auto* dlg = qobject_cast<NMAddColumnDialog*>(d);
            // The lambda returns an int, which rules out an ASSERT; the null test below guards the
            // use of the pointer instead.
            EXPECT_NE(dlg, nullptr);
            // the second run is cancelled
            if (dlg == nullptr || ++runs > 1)
            {
                return int(QDialog::Rejected);
            }
            dlg->findChild<QLineEdit*>()->setText(QString::fromUtf8(c.name));
            // The second type in the list is the real one, as the column type check at the end
            // confirms.
            dlg->findChild<QComboBox*>()->setCurrentIndex(1);
            return int(QDialog::Accepted);
        };
        mView->addColumn();
        EXPECT_EQ(messages, c.messages) << c.name;
        // A refused name brings the dialog up a second time, where the test cancels it; an
        // accepted name needs one run.
        EXPECT_EQ(runs, c.added ? 1 : 2) << c.name;
        ASSERT_EQ(mModel->columnCount(), before + (c.added ? 1 : 0)) << c.name;
    }
    EXPECT_EQ(mModel->headerData(4, Qt::Horizontal).toString(), QStringLiteral("_x1"));
    // The name is checked in the proxy and the view as well, since a column is first inserted and
    // then named, and both steps have to reach them.
    EXPECT_EQ(proxy()->headerData(4, Qt::Horizontal).toString(), QStringLiteral("_x1"));
    EXPECT_EQ(table()->horizontalHeader()->count(), 5);
    EXPECT_EQ(mTable->GetColumnType(4), AttributeTable::ATTYPE_DOUBLE);
}

TEST_F(NMTableViewTest, DeleteHideAndUnhideColumns)
{
    QList<Asked> asked = run(COUNT, QStringLiteral("Delete Column"), {}, QMessageBox::Cancel);
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Delete Field 'count'?"));
    // The deletion waits for the answer to the box, so Cancel must leave all four columns in
    // place.
    EXPECT_EQ(mModel->columnCount(), 4);
    run(COUNT, QStringLiteral("Delete Column"), {}, QMessageBox::Ok);
    EXPECT_EQ(mModel->columnCount(), 3);
    EXPECT_EQ(columnNamed(QStringLiteral("count")), -1);

    run(AREA, QStringLiteral("Hide Column"), {});
    // The entry is run twice on the same column, and one unhide must still be enough: the last
    // list offers rowidx and no second area.
    run(AREA, QStringLiteral("Hide Column"), {});
    EXPECT_TRUE(table()->isColumnHidden(AREA));
    mView->hideAttribute(QStringLiteral("rowidx"));
    // a layer's own column is hidden but never offered
    ASSERT_TRUE(mModel->setHeaderData(NAME, Qt::Horizontal, QStringLiteral("nm_sel"), Qt::DisplayRole));
    mView->hideAttribute(QStringLiteral("nm_sel"));
    EXPECT_TRUE(table()->isColumnHidden(NAME));
    // The answer is the column's name as the list offers it, and the entry does not depend on
    // which column was pressed.
    asked = run(ROWIDX, QStringLiteral("Unhide Column ..."), {{QStringLiteral("Unhide Table Column"), QStringLiteral("area")}});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("Pick the column to unhide"));
    EXPECT_FALSE(table()->isColumnHidden(AREA));
    EXPECT_TRUE(table()->isColumnHidden(ROWIDX));
    QStringList offered;
    NMScriptedDialogs dialogs;
    dialogs.onExec = [&](QDialog* d) {
        // The offered names are read and the dialog is then rejected, so rowidx stays hidden.
        offered = static_cast<QInputDialog*>(d)->comboBoxItems();
        return int(QDialog::Rejected);
    };
    mView->callUnHideColumn();
    EXPECT_EQ(offered, QStringList{QStringLiteral("rowidx")});
}

TEST_F(NMTableViewTest, CalculationIsRestrictedToTheSelectedRowsAndReportsErrors)
{
    select({1, 4});
    QList<Asked> asked = run(COUNT, QStringLiteral("Calculate Column ..."),
                             {{QStringLiteral("Calculate Column"), QStringLiteral("count * 2 + rowidx")}});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].text, QStringLiteral("count = "));
    // Row 1 gives 8 * 2 + 1 = 17 and row 4 gives 23 * 2 + 4 = 50. The other four are the original
    // counts.
    const long long expected[] = {4, 17, 15, 16, 50, 42};
    for (int r = 0; r < 6; ++r)
    {
        EXPECT_EQ(value(r, COUNT).toLongLong(), expected[r]) << r;
    }

    asked = run(COUNT, QStringLiteral("Calculate Column ..."),
                {{QStringLiteral("Calculate Column"), QStringLiteral("count +* 2")}});
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[1].title, QStringLiteral("Table Calculation Error"));
    EXPECT_TRUE(asked[1].text.startsWith(QLatin1String("NMTableCalculator: "))) << asked[1].text.toStdString();
    // The function fails before anything is written, so the value of the previous calculation is
    // still there.
    EXPECT_EQ(value(1, COUNT).toLongLong(), 17);
}

TEST_F(NMTableViewTest, CalculatedValuesReachTheViewAtTheirSortedPlaces)
{
    // sorted by area, the view's rows are not the table's
    proxy()->sort(AREA, Qt::AscendingOrder);
    struct Case
    {
        QList<int> selected;
        const char* function;
    };
    // No selection means the calculation covers the whole table, and since no count is 0 every
    // cell changes. With row 2 selected exactly one does.
    const Case cases[] = {{{}, "count * 10"}, {{2}, "count + 1"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.function);
        select(c.selected);
        // The spy is created after the selection is made, so it records what the calculation
        // announces and not what came before.
        QSignalSpy changed(proxy(), &QAbstractItemModel::dataChanged);
        // Values are kept by window row. The rows are sorted by area and the calculation writes to
        // count, so a row keeps its place and can be compared with itself.
        QMap<int, QVariant> before;
        for (int row = 0; row < proxy()->rowCount(); ++row)
        {
            before.insert(row, proxy()->data(proxy()->index(row, COUNT)));
        }
        run(COUNT, QStringLiteral("Calculate Column ..."), {{QStringLiteral("Calculate Column"), QString::fromLatin1(c.function)}});
        // every cell of the view whose value changed was announced to it, so it is drawn anew
        int altered = 0;
        for (int row = 0; row < proxy()->rowCount(); ++row)
        {
            const QModelIndex cell = proxy()->index(row, COUNT);
            const int raw = proxy()->data(proxy()->index(row, ROWIDX)).toInt();
            EXPECT_EQ(proxy()->data(cell), value(raw, COUNT)) << row;
            // Cells with an unchanged value are passed over; whether they are announced as well is
            // left open.
            if (proxy()->data(cell) == before.value(row))
            {
                continue;
            }
            ++altered;
            bool announced = false;
            for (const QList<QVariant>& args : qAsConst(changed))
            {
                const QModelIndex first = args.at(0).toModelIndex();
                const QModelIndex last = args.at(1).toModelIndex();
                // It is enough that one of the announced rectangles covers the cell. They are
                // given in proxy rows, so a range in model rows that was passed on untranslated
                // would miss it.
                announced = announced || (first.row() <= row && row <= last.row() && first.column() <= COUNT
                                          && COUNT <= last.column());
            }
            EXPECT_TRUE(announced) << row;
        }
        // The count guards the loop above, which would pass without a single check if the
        // calculation had changed nothing.
        EXPECT_EQ(altered, c.selected.isEmpty() ? proxy()->rowCount() : c.selected.size());
    }
}

TEST_F(NMTableViewTest, NormaliseAddsScaledColumns)
{
    // The blanks around the name are cut off before the column is looked up, and the new name is
    // built from what remains.
    run(AREA, QStringLiteral("Normalise Attributes ..."),
        {{QStringLiteral("Normalise Fields"), QStringLiteral("  area  ")},
         {QStringLiteral("Normalisation Mode"), QStringLiteral("Benefit Criterion")}});
    const int col = columnNamed(QStringLiteral("area_N"));
    ASSERT_GE(col, 0);
    EXPECT_DOUBLE_EQ(value(0, col).toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(value(3, col).toDouble(), 0.0);
    // Areas run from 1 to 12.5, so crop with 3 becomes (3 - 1) / 11.5.
    EXPECT_DOUBLE_EQ(value(1, col).toDouble(), 2.0 / 11.5);
}

TEST_F(NMTableViewTest, StatisticsOfTheSelectedRowsInSevenLines)
{
    select({0, 1, 3});
    QList<Asked> asked = run(AREA, QStringLiteral("Statistics ..."), {});
    ASSERT_EQ(asked.size(), 1);
    EXPECT_EQ(asked[0].title, QStringLiteral("area"));
    // The areas are 12.5, 3 and 1. Their squared distances from 5.5 add up to 75.5, and the square
    // root of 75.5 / 2 is 6.1441. The box puts the sum before the sample size, the other way round
    // from the vector that the calculator returns.
    EXPECT_EQ(asked[0].text, QStringLiteral("Minimum: 1.0000\nMaximum: 12.5000\nMean: 5.5000\nMedian: 3.0000\n"
                                            "Std.Dev.: 6.1441\nSum: 16.5000\nSample Size: 3"));
    // a column without numbers: no box
    asked = run(NAME, QStringLiteral("Statistics ..."), {});
    EXPECT_TRUE(asked.isEmpty());
}

// ---------------------------------------------------------------------------------------------
// joins and export

class NMTableViewFileTest : public NMTableViewTest
{
protected:
    QString writeFile(const QString& name, const QByteArray& content)
    {
        // The file is closed when f goes out of scope, so its content is on disk by the time the
        // caller passes the path on.
        const QString file = mDir.filePath(name);
        QFile f(file);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
        return file;
    }
    QByteArray readFile(const QString& file)
    {
        QFile f(file);
        // A file that cannot be opened reads as empty, which a comparison with expected content
        // then reports.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QList<Asked> join(const QString& file, const QString& target, const QString& source,
                      std::function<void()> duringFirstSet = nullptr)
    {
        QMetaObject::Connection cancel;
        if (duringFirstSet)
        {
            // The callback runs at every dataChanged of the model, not just the first, so it has
            // to decide for itself when to act.
            cancel = QObject::connect(mModel.get(), &QAbstractItemModel::dataChanged, duringFirstSet);
        }
        QList<Asked> asked = run(NAME, QStringLiteral("Join Attributes ..."),
                                 {{QStringLiteral("file"), file},
                                  {QStringLiteral("Select Target Join Field"), target},
                                  {QStringLiteral("Select Source Join Field"), source}});
        // The callback refers to locals of the test and must not outlive the join. When none was
        // given, the connection is empty and disconnecting it does nothing.
        QObject::disconnect(cancel);
        return asked;
    }
    QTemporaryDir mDir;
};

TEST_F(NMTableViewFileTest, JoinByKeyLastRowWinsExactNamesSkippedTextKeysMatchNumbers)
{
    // The key "0.0" is text but has to meet row 0. Key 3 comes twice, key 7 has no row to go to,
    // and key 4 brings an empty Area and a quote that is not closed.
    const QString file = writeFile(QStringLiteral("src.csv"), "key,Area,area,owner,\"note\",empty\n"
                                                              "0.0,1.5,99,'smith',\"a, b\",\n"
                                                              "3,2.5,99,jones,x,\n"
                                                              "3,3.5,99,'o''neill',\"say \"\"hi\"\"\",\n"
                                                              "7,4.5,99,nobody,y,\n"
                                                              "4,,99,'ends\",z,\n");
    const QList<Asked> asked = join(file, QStringLiteral("rowidx"), QStringLiteral("key"));
    // Exactly two questions and no message box: the unmatched key 7 passes without a complaint.
    ASSERT_EQ(asked.size(), 2);
    EXPECT_EQ(asked[0].title, QStringLiteral("Select Target Join Field"));
    EXPECT_EQ(asked[1].title, QStringLiteral("Select Source Join Field"));
    // "area" exists; "Area" differs in case and is added; "empty" has no value
    EXPECT_EQ(mModel->columnCount(), 7);
    const int area2 = columnNamed(QStringLiteral("Area"));
    const int owner = columnNamed(QStringLiteral("owner"));
    const int note = columnNamed(QStringLiteral("note"));
    // The indexes are asserted before use because columnNamed gives -1 for a column that did not
    // arrive.
    ASSERT_GE(area2, 0);
    ASSERT_GE(owner, 0);
    ASSERT_GE(note, 0);
    // The column is numeric although its last line has no value: empty fields do not turn it into
    // text.
    EXPECT_EQ(mTable->GetColumnType(area2), AttributeTable::ATTYPE_DOUBLE);
    EXPECT_EQ(mTable->GetColumnType(owner), AttributeTable::ATTYPE_STRING);
    EXPECT_DOUBLE_EQ(value(0, area2).toDouble(), 1.5);
    EXPECT_EQ(value(0, owner).toString(), QStringLiteral("smith"));
    EXPECT_EQ(value(0, note).toString(), QStringLiteral("a, b"));
    // The later of the two lines with key 3 wins, with 3.5 over 2.5 and the later owner and note
    // along with it.
    EXPECT_DOUBLE_EQ(value(3, area2).toDouble(), 3.5);
    // Quotes doubled inside a quoted field stand for one, with single and double quotes alike.
    EXPECT_EQ(value(3, owner).toString(), QStringLiteral("o'neill"));
    EXPECT_EQ(value(3, note).toString(), QStringLiteral("say \"hi\""));
    // a quote that is never closed stays
    EXPECT_EQ(value(4, owner).toString(), QStringLiteral("'ends\""));
    // area of the target untouched
    EXPECT_DOUBLE_EQ(value(3, AREA).toDouble(), 1.0);
}

TEST_F(NMTableViewFileTest, AJoinSourceColumnTakesItsTypeFromItsFirstValueAndACancelKeepsTheRowsDone)
{
    // The fields are separated by tabs, and the first value of late is empty, so the type has to
    // come from the 7 in the second line.
    const QString file = writeFile(QStringLiteral("src.csv"), "id\tlate\n0\t\n1\t7\n2\t8\n3\t9\n");
    // The window creates its progress dialog ahead of time, so the test can get hold of it before
    // the join starts.
    QProgressDialog* progress = mView->findChild<QProgressDialog*>();
    ASSERT_NE(progress, nullptr);
    join(file, QStringLiteral("rowidx"), QStringLiteral("id"), [&] {
        // The column count is tested first, because column 4 exists only once the join has added
        // it. The value 7 then shows that row 1 is done.
        if (mModel->columnCount() == 5 && value(1, 4).toLongLong() == 7)
        {
            progress->cancel();
        }
    });
    ASSERT_EQ(mModel->columnCount(), 5);
    EXPECT_EQ(mTable->GetColumnType(4), AttributeTable::ATTYPE_INT);
    EXPECT_EQ(value(1, 4).toLongLong(), 7);
    // cancelled after row 1: row 2 keeps the new cell's value
    EXPECT_NE(value(2, 4).toLongLong(), 8);
}

TEST_F(NMTableViewFileTest, ExportWritesSelectedOrVisibleRowsAndJoinsBackToItsOwnValues)
{
    mView->setWindowTitle(QStringLiteral("Attributes of parcels"));
    // An apostrophe, double quotes and a line break in one cell cover what the export must quote
    // and the join must read back.
    ASSERT_TRUE(mModel->setData(mModel->index(2, NAME), QStringLiteral("o'brien, \"jr\"\nfarm")));
    // sorted and partly hidden: the file keeps the model order
    QTest::mousePress(table()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(AREA));
    mView->hideSource({4});
    // The suffix in capitals checks that it is recognised in any case.
    const QString all = mDir.filePath(QStringLiteral("all.TXT"));
    QList<Asked> asked;
    {
        NMScriptedDialogs dialogs;
        dialogs.fileAnswer = all;
        mView->exportTable();
        ASSERT_EQ(dialogs.fileRequests.size(), 1);
        EXPECT_EQ(dialogs.fileRequests[0].caption, QStringLiteral("Export Table"));
        // The proposed name is the last word of the window title, placed in the home folder.
        EXPECT_EQ(dialogs.fileRequests[0].dir, QDir::homePath() + QStringLiteral("/parcels.csv"));
    }
    // Row 4 is hidden and left out, and the others follow the model although the window is sorted
    // by area. The apostrophe is doubled while the double quotes stay as they are, because texts
    // are enclosed in single quotes.
    EXPECT_EQ(readFile(all), QByteArray("\"rowidx\",\"name\",\"area\",\"count\"\n"
                                        "0,'forest',12.5,4\n"
                                        "1,'crop',3,8\n"
                                        "2,'o''brien, \"jr\"\nfarm',7.25,15\n"
                                        "3,'water',1,16\n"
                                        "5,'heath',5.5,42\n"));
    // the selection in its range order
    select({5, 1});
    const QString sel = mDir.filePath(QStringLiteral("sel.csv"));
    {
        NMScriptedDialogs dialogs;
        dialogs.fileAnswer = sel;
        mView->exportTable();
    }
    // The rows come in the order in which the ranges were selected, 5 before 1, and the unselected
    // rows are left out.
    EXPECT_EQ(readFile(sel), QByteArray("\"rowidx\",\"name\",\"area\",\"count\"\n5,'heath',5.5,42\n1,'crop',3,8\n"));
    // any other suffix writes nothing
    const QString dat = mDir.filePath(QStringLiteral("all.dat"));
    {
        NMScriptedDialogs dialogs;
        dialogs.fileAnswer = dat;
        mView->exportTable();
    }
    EXPECT_FALSE(QFile::exists(dat));
    // a folder that does not exist
    {
        NMScriptedDialogs dialogs;
        dialogs.fileAnswer = mDir.filePath(QStringLiteral("no/such.csv"));
        QStringList boxes;
        dialogs.onExec = [&](QDialog* d) {
            boxes << static_cast<QMessageBox*>(d)->text();
            return int(QMessageBox::Ok);
        };
        mView->exportTable();
        // The failure is reported in one box that names the full path.
        EXPECT_EQ(boxes, QStringList{QStringLiteral("Couldn't create file '") + mDir.filePath(QStringLiteral("no/such.csv")) +
                                     QStringLiteral("'!")});
    }

    // the export joins back by its key to exactly its own values
    mShared->clearSelection();
    // The join skips a column whose name the table already has. Renaming the old column lets the
    // name column from the file arrive as a new one beside it.
    ASSERT_TRUE(mModel->setHeaderData(NAME, Qt::Horizontal, QStringLiteral("label"), Qt::DisplayRole));
    join(all, QStringLiteral("rowidx"), QStringLiteral("rowidx"));
    const int name = columnNamed(QStringLiteral("name"));
    ASSERT_GE(name, 0);
    // Row 4 was hidden during the export, so the file holds nothing to compare it with. Row 2
    // carries the text with quotes and a line break through both directions.
    for (int r : {0, 1, 2, 3, 5})
    {
        EXPECT_EQ(value(r, name), value(r, NAME)) << r;
    }
}

TEST_F(NMTableViewTest, ADoubleClickEditsAnIntegerCell)
{
    // The first press sorts by count ascending and the second turns it round, which brings the
    // highest count to the top.
    QTest::mousePress(table()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(COUNT));
    QTest::mousePress(table()->horizontalHeader()->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(COUNT));
    // the first shown row is heath (42)
    const QRect cell = table()->visualRect(proxy()->index(0, COUNT));
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QWidget* editor = nullptr;
    // An open cell editor is a direct child of the viewport, so the search does not go deeper into
    // the editor's own parts.
    for (QWidget* w : table()->viewport()->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly))
    {
        editor = w->isVisible() ? w : editor;
    }
    ASSERT_NE(editor, nullptr);
    // The old content is selected first, so that the typed digits replace 42 instead of being
    // added to it.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("99"));
    QTest::keyClick(editor, Qt::Key_Return);
    // the delegate commits in a queued call
    QApplication::processEvents();
    // The edit was made in the window's first row and must arrive in model row 5.
    EXPECT_EQ(value(5, COUNT).toLongLong(), 99);
}

} // namespace
