/*
 * Drives a table window over small SQLite databases through synthetic mouse events, menu actions
 * and scripted dialogs, then compares selections, counter text, menus, signals and log output with
 * fixed expectations. A test first builds a database and its model with openModel(), then a window
 * with openView(), and from then on mostly acts as a user would. Results are read back from the
 * window's child widgets and from the model, chiefly as sets of record keys or row numbers. The
 * fixtures own view, model and, where used, the layer's selection model, and release them with the
 * view first.
 */
#include <memory>
#include <set>

#include <QAction>
#include <QCheckBox>
#include <QGraphicsRectItem>
#include <QGraphicsSceneMouseEvent>
#include <QHeaderView>
#include <QInputDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QProgressDialog>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QTableView>
#include <QTest>

#include "NMDialogTestSupport.h"
#include "NMFastTrackSelectionModel.h"
#include "NMLogger.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlProxyTestSupport.h"
#include "NMSqlTableModel.h"
#include "NMSqlTableView.h"
#include "NMTableCalculator.h"
#include "NMTableWindowTestSupport.h"

namespace
{

using nmdesktoptest::NMScriptedDialogs;
using nmsqltest::kReadOnly;
using Keys = std::set<qlonglong>;

// Eight zones with their bounding boxes; the areas are distinct, so that every sort order is one
// order. The keys start at %1.
std::string zonesSql(int firstKey)
{
    // The columns are numbered from here in the tests: 0 is rowidx, 1 name, 2 area, and 3 to 6 the
    // box. Reordering them breaks the literal column indices and the suggestions expected from the
    // query dialog.
    QString sql = QStringLiteral("CREATE TABLE zones (rowidx INTEGER PRIMARY KEY, name TEXT, area REAL, "
                                 "minXCoord REAL, maxXCoord REAL, minYCoord REAL, maxYCoord REAL);");
    // zonesWhere() holds the same eight numbers and works out the expected keys from them, so both
    // lists must change together.
    const double areas[] = {1.5, 7, 3, 9.5, 5, 6, 2, 12};
    for (int i = 0; i < 8; ++i)
    {
        // Zone i spans x from 10*i to 10*i+5 and y from -i to 100+i. Zone 2 is thus x 20 to 25, y
        // -2 to 102, and the zoom test depends on these numbers. With firstKey 1 its key is 3,
        // while its unsorted row is 2.
        sql += QStringLiteral("INSERT INTO zones VALUES (%1, 'zone %2', %3, %4, %5, %6, %7);")
                   .arg(firstKey + i)
                   .arg(i)
                   .arg(areas[i])
                   .arg(10 * i)
                   .arg(10 * i + 5)
                   .arg(-i)
                   .arg(100 + i);
    }
    return sql.toStdString();
}

// A table keyed by SQLite's row ids, without coordinates: the leading column repeats and holds a
// NULL, a name holds a quote, and the share may not be NULL.
const char* const kLanduseSql = "CREATE TABLE landuse (code INTEGER, name TEXT, share REAL NOT NULL);"
                                "INSERT INTO landuse VALUES (1, 'forest', 0.5);"
                                "INSERT INTO landuse VALUES (1, 'crop', 0.2);"
                                "INSERT INTO landuse VALUES (2, 'o''brien', 0.1);"
                                "INSERT INTO landuse VALUES (NULL, 'water', 0.2);"
                                "INSERT INTO landuse VALUES (3, 'urban', 0.0);";

// The base fixture for the window tests. Its lookups search the window's children at the moment of
// the call instead of caching pointers, so they stay right when a test opens another window.
class NMSqlTableViewTest : public nmsqltest::NMSqlConnectionTest
{
protected:
    void TearDown() override
    {
        // The view works on the model through a raw pointer, so it has to go first. The base class
        // cleans up last, when the model no longer uses the connection.
        mView.reset();
        mModel.reset();
        NMSqlConnectionTest::TearDown();
    }

    /*! The model of \a table in a new database made from \a sql, on a read-only connection. */
    void openModel(const std::string& sql, const QString& table)
    {
        mFile = path(table + QStringLiteral(".ovd"));
        // The ASSERT macros return from this helper alone, not from the calling test, and they
        // need a void function to do so. After a failure here the test body still runs on,
        // possibly with no model.
        ASSERT_TRUE(nmsqltest::makeDatabase(mFile, sql));
        QSqlDatabase db = connect(mFile, kReadOnly);
        ASSERT_TRUE(db.isOpen());
        // The model gets an already open connection. Tests that switch to editing later check the
        // connect options of mModel->database(), not this local handle.
        mModel = std::make_unique<NMSqlTableModel>(nullptr, db);
        mModel->setDatabaseName(mFile);
        mModel->setTable(table);
        ASSERT_TRUE(mModel->select());
    }

    /*! A shown window in \a mode over the model; mode 0 windows get the layer's constructor. */
    void openView(NMSqlTableView::ViewMode mode = NMSqlTableView::NMTABVIEW_STANDALONE)
    {
        // Assigning to mView destroys a window left from an earlier call, but only after the new
        // one has been built, so for a moment two windows share the model.
        mView = mode == NMSqlTableView::NMTABVIEW_ATTRTABLE
                    ? std::make_unique<NMSqlTableView>(mModel.get())
                    : std::make_unique<NMSqlTableView>(mModel.get(), mode);
        // The title is part of what is tested: the hint logged on a double click begins with
        // "zones: ".
        mView->setWindowTitle(QStringLiteral("zones"));
        // The logger is a child of the window and dies with it, so mLogger is valid only as long
        // as the current mView.
        mLogger = new NMLogger(mView.get());
        QObject::connect(mLogger, &NMLogger::sendLogMsg, &mLog, &nmsqltest::NMLogCollector::insertHtml);
        mView->setLogger(mLogger);
        // The width leaves free header space to the right of the last zones column, which the test
        // of presses beside the columns needs. The height keeps the rows picked by position within
        // reach.
        mView->resize(1200, 400);
        mView->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(mView.get()));
    }

    // findChild() searches recursively and returns the first match, so this relies on the window's
    // main table being the first QTableView found.
    QTableView* table() const { return mView->findChild<QTableView*>(); }
    NMFastTrackSelectionModel* proxySelection() const
    {
        return mView->findChild<NMFastTrackSelectionModel*>(QStringLiteral("FastProxySelection"));
    }
    QStatusBar* statusBar() const { return mView->findChild<QStatusBar*>(); }
    // Reads the first label found in the status bar, which shows a text such as "4 of 8 records
    // selected".
    QString counter() const { return statusBar()->findChild<QLabel*>()->text(); }

    template <class W> W* widget(const QString& text) const
    {
        return nmtablewindowtest::widgetWithText<W>(mView.get(), text);
    }

    QMenu* columnMenu() const { return nmtablewindowtest::columnHeaderMenu(mView.get()); }
    QAction* menuEntry(const QString& text) const
    {
        // Compares the full text, dots included, and looks at the top level of the menu only. An
        // unknown text gives nullptr, and the callers dereference the result directly, so a
        // renamed entry crashes the test instead of failing an expectation.
        for (QAction* action : columnMenu()->actions())
        {
            if (action->text() == text)
            {
                return action;
            }
        }
        return nullptr;
    }

    /*! The keys of the records highlighted in the window. */
    Keys highlighted() const
    {
        Keys keys;
        // The selection consists of row ranges on the model, and each row is turned into the value
        // of its leading column. That value identifies a record in zones but not in landuse, where
        // codes repeat and a NULL reads as 0, so the landuse test compares rows instead.
        for (const QItemSelectionRange& range : proxySelection()->selection())
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                keys.insert(mModel->record(row).value(0).toLongLong());
            }
        }
        return keys;
    }

    /*! Rows of \a selection as a set. */
    static std::set<int> rowsOf(const QItemSelection& selection)
    {
        // The set merges ranges that overlap or cover the same rows in different columns, so a
        // test does not depend on how a selection is split up.
        std::set<int> rows;
        for (const QItemSelectionRange& range : selection)
        {
            for (int row = range.top(); row <= range.bottom(); ++row)
            {
                rows.insert(row);
            }
        }
        return rows;
    }

    /*! The keys of the zones for which \a area holds. */
    template <class P> Keys zonesWhere(int firstKey, P area) const
    {
        // Must match the areas in zonesSql(). For "greater than 5" the indices 1, 3, 5 and 7
        // qualify (7, 9.5, 6 and 12), which gives the keys 2, 4, 6 and 8 when firstKey is 1. Index
        // 4 has exactly 5 and stays out.
        const double areas[] = {1.5, 7, 3, 9.5, 5, 6, 2, 12};
        Keys keys;
        for (int i = 0; i < 8; ++i)
        {
            if (area(areas[i]))
            {
                keys.insert(firstKey + i);
            }
        }
        return keys;
    }

    /*! Answers the next text input with \a text and runs "Select Attributes ...". */
    void query(const QString& text)
    {
        NMScriptedDialogs dialogs;
        // Has to be installed before the action is triggered, because the handler answers the
        // dialog while trigger() is still running.
        dialogs.onExec = [&](QDialog* d) {
            auto* input = qobject_cast<QInputDialog*>(d);
            // Keeps the text the window proposed before it is overwritten below; that text shows
            // which column counts as clicked. A dialog that is not a text input empties
            // mSuggestion and is accepted as it is.
            mSuggestion = input ? input->textValue() : QString();
            if (input != nullptr)
            {
                input->setTextValue(text);
            }
            return int(QDialog::Accepted);
        };
        menuEntry(QStringLiteral("Select Attributes ..."))->trigger();
    }

    /*! A left press on the vertical header at table-model row \a row. */
    void pick(int row)
    {
        QHeaderView* header = table()->verticalHeader();
        // Aims at the middle of the row's header section, away from the borders where a header can
        // be resized. The position is relative to the viewport, so the row must be scrolled into
        // view. There is no release, since the window reacts to the press.
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(5, header->sectionViewportPosition(row) + header->sectionSize(row) / 2));
    }

    /*! The header viewport position at \a offset pixels into column \a column (negative: from
     *  its right border). */
    QPoint headerPos(int column, int offset) const
    {
        QHeaderView* header = table()->horizontalHeader();
        const int start = header->sectionViewportPosition(column);
        // Offset 0 counts from the left border. For a column starting at 100 with a width of 80,
        // offset 30 gives x = 130 and offset -3 gives x = 177.
        return QPoint(offset >= 0 ? start + offset : start + header->sectionSize(column) + offset, header->height() / 2);
    }

    QString mFile;
    // The text the last dialog answered by query() held when it opened, such as "area" in quotes
    // followed by an equals sign.
    QString mSuggestion;
    nmsqltest::NMLogCollector mLog;
    NMLogger* mLogger = nullptr;
    // Declared before mView, so that even without TearDown() the members would be destroyed in the
    // right order: the view first, then the model.
    std::unique_ptr<NMSqlTableModel> mModel;
    std::unique_ptr<NMSqlTableView> mView;
};

// ---------------------------------------------------------------------------------------------
// menus and status bar per mode

struct ModeCase
{
    // The mode is passed to openView(), so the attribute table case goes through the constructor
    // without a mode argument.
    NMSqlTableView::ViewMode mode;
    QStringList menu; // "-" a separator, "a > b" a submenu with one entry
    // Whether the status bar itself holds the two selection buttons and the check box. The widgets
    // exist in the window either way.
    bool selectionBar;
};

// Runs the same test body once per ModeCase, with a fresh database and window each time.
class NMSqlTableViewModes : public NMSqlTableViewTest, public ::testing::WithParamInterface<ModeCase>
{
};

// Flattens a menu into comparable strings in display order. A submenu with several entries would
// give one string per entry and an empty one would vanish, so an expected list must be written
// accordingly.
QStringList menuTexts(const QMenu* menu)
{
    QStringList texts;
    for (const QAction* action : menu->actions())
    {
        // Separators are tested first, as they have no text worth comparing and would otherwise
        // end up as plain entries.
        if (action->isSeparator())
        {
            texts << QStringLiteral("-");
        }
        else if (action->menu() != nullptr)
        {
            for (const QAction* sub : action->menu()->actions())
            {
                texts << action->text() + QStringLiteral(" > ") + sub->text();
            }
        }
        else
        {
            texts << action->text();
        }
    }
    return texts;
}

TEST_P(NMSqlTableViewModes, MenuAndStatusBarFollowTheMode)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView(GetParam().mode);
    EXPECT_EQ(menuTexts(columnMenu()), GetParam().menu);

    QStringList bar;
    // Looks at direct children, in the order in which they were added. Other children, such as the
    // bar's layout, match neither cast and are skipped. The label is recorded by its class name
    // because its text changes with the selection.
    for (QObject* child : statusBar()->children())
    {
        if (auto* label = qobject_cast<QLabel*>(child))
        {
            bar << label->metaObject()->className();
        }
        else if (auto* button = qobject_cast<QAbstractButton*>(child))
        {
            bar << button->text();
        }
    }
    QStringList expected{QStringLiteral("QLabel"), QStringLiteral("Edit Cells")};
    if (GetParam().selectionBar)
    {
        expected << QStringLiteral("Clear Selection") << QStringLiteral("Swap Selection")
                 << QStringLiteral("Selected Records Only");
    }
    EXPECT_EQ(bar, expected);

    // a new window: nothing selected, nothing to act on
    EXPECT_EQ(counter(), QStringLiteral("0 of 8 records selected"));
    // These lookups cover the whole window and dereference the result, so the widgets must exist
    // even in the parameter table mode, whose status bar does not hold them.
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("Clear Selection"))->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("Swap Selection"))->isEnabled());
    EXPECT_FALSE(widget<QCheckBox>(QStringLiteral("Selected Records Only"))->isEnabled());
    EXPECT_FALSE(menuEntry(QStringLiteral("Zoom To Selection"))->isEnabled());
    // Records are picked on the vertical header, except in the raster metadata mode, where it is
    // hidden and rows are addressed by a right press on their cells.
    EXPECT_EQ(table()->verticalHeader()->isVisible(), GetParam().mode != NMSqlTableView::NMTABVIEW_RASMETADATA);
}

// Order and separators count in the comparison. Compared with the standalone list, this one lacks
// the two entries that add rows.
const QStringList kAttrMenu{"Select Attributes ...", "Arbitrary SQL Query ...", "-", "Statistics ...",
                            "Calculate Column ...", "Normalise Attributes ...", "-", "Graph Column > Scatter Plot ...",
                            "-", "Create Column Index", "Add Column ...", "Delete Column", "-", "Zoom To Selection",
                            "-", "Hide Column", "Unhide Column ...", "-", "Join Attributes ...", "Export Table ...",
                            "-", "Refresh Table View"};
// The shortest list: nothing in it calculates, adds or deletes columns, adds rows, or joins.
const QStringList kMetaMenu{"Select Attributes ...", "Arbitrary SQL Query ...", "-", "Statistics ...", "-",
                            "Zoom To Selection", "-", "Hide Column", "Unhide Column ...", "-", "Export Table ...",
                            "-", "Refresh Table View"};
// Has the entries that add rows, but neither the graph submenu nor the join.
const QStringList kParaMenu{"Select Attributes ...", "Arbitrary SQL Query ...", "-", "Statistics ...",
                            "Calculate Column ...", "Normalise Attributes ...", "-", "Create Column Index",
                            "Add Column ...", "Add Row", "Add Rows ...", "Delete Column", "-", "Zoom To Selection", "-",
                            "Hide Column", "Unhide Column ...", "-", "Export Table ...", "-", "Refresh Table View"};
// The fullest list; the entries of the other three modes all occur in it.
const QStringList kStandaloneMenu{"Select Attributes ...", "Arbitrary SQL Query ...", "-", "Statistics ...",
                                  "Calculate Column ...", "Normalise Attributes ...", "-",
                                  "Graph Column > Scatter Plot ...", "-", "Create Column Index", "Add Column ...",
                                  "Add Row", "Add Rows ...", "Delete Column", "-", "Zoom To Selection", "-",
                                  "Hide Column", "Unhide Column ...", "-", "Join Attributes ...", "Export Table ...",
                                  "-", "Refresh Table View"};

// The parameter table is the one case whose status bar is expected without the selection widgets.
INSTANTIATE_TEST_SUITE_P(Modes, NMSqlTableViewModes,
                         ::testing::Values(ModeCase{NMSqlTableView::NMTABVIEW_ATTRTABLE, kAttrMenu, true},
                                           ModeCase{NMSqlTableView::NMTABVIEW_RASMETADATA, kMetaMenu, true},
                                           ModeCase{NMSqlTableView::NMTABVIEW_PARATABLE, kParaMenu, false},
                                           ModeCase{NMSqlTableView::NMTABVIEW_STANDALONE, kStandaloneMenu, true}));

TEST_F(NMSqlTableViewTest, ClosingReportsOnlyLayerAndStandaloneWindows)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    // The number is how often tableViewClosed is expected for the mode. All three windows are
    // opened in turn on the same model, so closing or replacing one must leave the model usable.
    for (const auto& c : {std::make_pair(NMSqlTableView::NMTABVIEW_ATTRTABLE, 1),
                          std::make_pair(NMSqlTableView::NMTABVIEW_PARATABLE, 0),
                          std::make_pair(NMSqlTableView::NMTABVIEW_STANDALONE, 1)})
    {
        openView(c.first);
        QSignalSpy closed(mView.get(), &NMSqlTableView::tableViewClosed);
        mView->close();
        EXPECT_EQ(closed.count(), c.second) << c.first;
        EXPECT_FALSE(mView->isVisible());
    }
}

// A window whose protected helpers the test calls as the window's own operations would.
class NMSqlTableViewHelpers : public NMSqlTableView
{
public:
    using NMSqlTableView::NMSqlTableView;
    using NMSqlTableView::cellEditorClosed;
    using NMSqlTableView::cleanupProgressDlg;
    using NMSqlTableView::prepareProgressDlg;
};

TEST_F(NMSqlTableViewTest, OffersItsDeclaredSignalsSlotsAndProgressHelpers)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    NMSqlTableViewHelpers view(mModel.get(), NMSqlTableView::NMTABVIEW_STANDALONE);
    const QMetaObject* meta = view.metaObject();
    // String lookups check the exact normalised signature and return -1 when it is unknown. A
    // connection made by such a string would fail at run time, not when compiling, so a changed
    // parameter type has to show up here.
    for (const char* signal : {"tableDataChanged(QStringList&,QStringList&)", "selectionChanged()"})
    {
        EXPECT_GE(meta->indexOfSignal(signal), 0) << signal;
    }
    for (const char* slot : {"test()", "cellEditorClosed(QWidget*,QAbstractItemDelegate::EndEditHint)"})
    {
        EXPECT_GE(meta->indexOfSlot(slot), 0) << slot;
    }

    NMLogger logger;
    // Lowers the threshold so that debug messages get through to mLog as well.
    logger.setLogLevel(NMLogger::NM_LOG_DEBUG);
    QObject::connect(&logger, &NMLogger::sendLogMsg, &mLog, &nmsqltest::NMLogCollector::insertHtml);
    view.setLogger(&logger);
    view.cellEditorClosed(nullptr, QAbstractItemDelegate::NoHint);
    EXPECT_TRUE(mLog.text().contains(QStringLiteral(".. going to back to read-only mode ... "))) << mLog.text().toStdString();

    // no progress window until a calculation asks for one; 0 stands for all records when none
    // is selected
    EXPECT_EQ(view.findChild<QProgressDialog*>(), nullptr);
    // Nothing is calculated in this test; the object merely serves as the sender of
    // signalProgress.
    NMTableCalculator calc(mModel.get());
    // A maximum of 0 is replaced by the record count, here 8, whereas the 20 passed further down
    // is taken as it is.
    view.prepareProgressDlg(&calc, QStringLiteral("Counting ..."), 0);
    auto* dialog = view.findChild<QProgressDialog*>();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->labelText(), QStringLiteral("Counting ..."));
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->maximum(), 8);
    emit calc.signalProgress(3);
    EXPECT_EQ(dialog->value(), 3);
    view.cleanupProgressDlg(&calc, 5);
    // Sets a value that differs from the 4 emitted next, so that a connection still in place would
    // show as 4 instead of 1.
    dialog->setValue(1);
    emit calc.signalProgress(4);
    EXPECT_EQ(dialog->value(), 1) << "the dialog no longer follows the calculator";
    // A second call has to reuse the dialog rather than create another. The old pointer therefore
    // stays valid, and its maximum changes from 8 to 20.
    view.prepareProgressDlg(&calc, QStringLiteral("Again ..."), 20);
    EXPECT_EQ(view.findChildren<QProgressDialog*>().size(), 1);
    EXPECT_EQ(dialog->maximum(), 20);
}

// ---------------------------------------------------------------------------------------------
// mouse handling

TEST_F(NMSqlTableViewTest, HeaderPressesSortAndNameTheColumnButNotAtBorders)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView();
    QHeaderView* header = table()->horizontalHeader();
    const int area = 2;

    // inside the column: it becomes the clicked column and is sorted
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(area, 30));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(area, 30));
    EXPECT_TRUE(header->isSortIndicatorShown());
    EXPECT_EQ(header->sortIndicatorSection(), area);
    EXPECT_EQ(mView->getSortFilter()->getSortColumn(), area);
    // The query is run for the text its dialog proposes; the condition only has to be a valid one.
    query(QStringLiteral("area > 5"));
    EXPECT_EQ(mSuggestion, QStringLiteral("\"area\" = "));

    // within 5 pixels of a border, of this column or the next: nothing changes
    for (const QPoint& pos : {headerPos(area + 1, 3), headerPos(area + 1, -3), headerPos(area + 2, 2)})
    {
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        QTest::mouseRelease(header->viewport(), Qt::LeftButton, Qt::NoModifier, pos);
        EXPECT_EQ(mView->getSortFilter()->getSortColumn(), area) << pos.x();
        query(QStringLiteral("area > 5"));
        EXPECT_EQ(mSuggestion, QStringLiteral("\"area\" = ")) << pos.x();
    }

    // a right press opens the column menu for the column under the pointer
    QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier, headerPos(1, 30));
    EXPECT_TRUE(columnMenu()->isVisible());
    // The menu opens without blocking the press, so it must be closed by hand before the next
    // events are sent. The right press has changed the clicked column but not the sort column,
    // which the next two checks tell apart.
    columnMenu()->close();
    EXPECT_EQ(mView->getSortFilter()->getSortColumn(), area);
    query(QStringLiteral("area > 5"));
    EXPECT_EQ(mSuggestion, QStringLiteral("\"name\" = "));

    // beside the last column: no clicked column any more
    const int last = mModel->columnCount() - 1;
    const QPoint beside(header->sectionViewportPosition(last) + header->sectionSize(last) + 20, header->height() / 2);
    // Without free space beside the last column the press would miss the header viewport and the
    // test would prove nothing.
    ASSERT_LT(beside.x(), header->viewport()->width());
    QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, beside);
    query(QStringLiteral("area > 5"));
    // With no clicked column the proposal has no name in front of the operator.
    EXPECT_EQ(mSuggestion, QStringLiteral(" = "));
}

TEST_F(NMSqlTableViewTest, VerticalHeaderTogglesRecordsAndCellsSelectNothing)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView();
    QSignalSpy clicked(mView.get(), &NMSqlTableView::notifyLastClickedRow);

    pick(2);
    EXPECT_EQ(highlighted(), Keys({3}));
    EXPECT_EQ(counter(), QStringLiteral("1 of 8 records selected"));
    ASSERT_EQ(clicked.count(), 1);
    // The signal carries the record's key: the press was on row 2, and the value is 3 because the
    // keys start at 1.
    EXPECT_EQ(clicked.at(0).at(0).toLongLong(), 3);
    EXPECT_TRUE(widget<QPushButton>(QStringLiteral("Clear Selection"))->isEnabled());
    EXPECT_TRUE(menuEntry(QStringLiteral("Zoom To Selection"))->isEnabled());

    // a right press on the header and presses and drags on cells change nothing
    QHeaderView* vertical = table()->verticalHeader();
    QTest::mousePress(vertical->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(5, vertical->sectionViewportPosition(4) + 5));
    QWidget* cells = table()->viewport();
    // The press, drag and release run over rows 5 to 7, which an ordinary item view would select.
    // Record 3 must remain the whole selection.
    const QPoint cell(table()->columnViewportPosition(1) + 10, table()->rowViewportPosition(5) + 5);
    QTest::mousePress(cells, Qt::LeftButton, Qt::NoModifier, cell);
    QTest::mouseMove(cells, QPoint(cell.x(), table()->rowViewportPosition(7) + 5));
    QTest::mouseRelease(cells, Qt::LeftButton, Qt::NoModifier, QPoint(cell.x(), table()->rowViewportPosition(7) + 5));
    QTest::mousePress(cells, Qt::RightButton, Qt::NoModifier, cell);
    EXPECT_EQ(highlighted(), Keys({3}));
    EXPECT_EQ(counter(), QStringLiteral("1 of 8 records selected"));

    // The same row again takes the record out, so picking works as a toggle.
    pick(2);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(counter(), QStringLiteral("0 of 8 records selected"));
}

TEST_F(NMSqlTableViewTest, DoubleClickEditsOnlyWithEditCells)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView(NMSqlTableView::NMTABVIEW_ATTRTABLE);
    QWidget* cells = table()->viewport();
    const QPoint cell(table()->columnViewportPosition(1) + 10, table()->rowViewportPosition(1) + 5);

    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_TRUE(mLog.text().contains(QStringLiteral("zones: Click the 'Edit Cells' button to enable cell editing!")))
        << mLog.text().toStdString();
    // An open cell editor is a child of the table's viewport, so a QLineEdit found there means
    // that editing has begun.
    EXPECT_TRUE(cells->findChildren<QLineEdit*>().isEmpty());

    QPushButton* edit = widget<QPushButton>(QStringLiteral("Edit Cells"));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_EQ(edit->text(), QStringLiteral("Stop Editing"));
    // Entering edit mode drops the read-only option from the model's connection. Without that, an
    // editor could open but its changes could not be written.
    EXPECT_FALSE(mModel->database().connectOptions().contains(QLatin1String("READONLY")));
    QTest::mouseDClick(cells, Qt::LeftButton, Qt::NoModifier, cell);
    EXPECT_FALSE(cells->findChildren<QLineEdit*>().isEmpty());
}

TEST_F(NMSqlTableViewTest, CanvasEventsReachTheCellsAndTheHeader)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView(NMSqlTableView::NMTABVIEW_PARATABLE);
    QWidget* cells = table()->viewport();
    const QPoint cell(table()->columnViewportPosition(1) + 10, table()->rowViewportPosition(2) + 5);

    QGraphicsSceneMouseEvent dblClick(QEvent::GraphicsSceneMouseDoubleClick);
    // The handler gets a scene event, not a widget event, and finds the cell from the screen
    // position. Row 2 must therefore be given in global coordinates.
    dblClick.setScreenPos(cells->mapToGlobal(cell));
    mView->processParaTableDblClick(&dblClick);
    EXPECT_TRUE(mLog.text().contains(QStringLiteral("zones: Click the 'Edit Cells' button to enable cell editing!")));

    // a right press on any other item than the window's proxy widget is not the window's
    QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
    QGraphicsRectItem other;
    mView->processParaTableRightClick(&press, &other);
    EXPECT_FALSE(columnMenu()->isVisible());
    // The window is not embedded in a scene here and so has no proxy widget. A null item must not
    // be taken as a match for that missing proxy.
    mView->processParaTableRightClick(&press, nullptr);
    EXPECT_FALSE(columnMenu()->isVisible());
}

TEST_F(NMSqlTableViewTest, RasterMetadataRowsOpenTheLayerMenu)
{
    openModel("CREATE TABLE rasters (oid INTEGER PRIMARY KEY, coll_name TEXT, covername TEXT);"
              "INSERT INTO rasters VALUES (4, 'dem', 'elevation');"
              "INSERT INTO rasters VALUES (9, 'lu', 'landuse');",
              QStringLiteral("rasters"));
    openView(NMSqlTableView::NMTABVIEW_RASMETADATA);
    QSignalSpy clicked(mView.get(), &NMSqlTableView::notifyLastClickedRow);
    QSignalSpy load(mView.get(), &NMSqlTableView::notifyLoadRasLayer);
    QSignalSpy remove(mView.get(), &NMSqlTableView::notifyDeleteRasLayer);

    QTest::mousePress(table()->viewport(), Qt::RightButton, Qt::NoModifier,
                      QPoint(table()->columnViewportPosition(1) + 10, table()->rowViewportPosition(1) + 5));
    ASSERT_EQ(clicked.count(), 1);
    // In this mode the signal carries the row number: 1 for the second record, although its oid is
    // 9.
    EXPECT_EQ(clicked.at(0).at(0).toLongLong(), 1);
    QMenu* layerMenu = nullptr;
    // The layer menu has no name to search for, so it is recognised as the menu that is visible
    // after the press.
    for (QMenu* menu : mView->findChildren<QMenu*>())
    {
        if (menu->isVisible())
        {
            layerMenu = menu;
        }
    }
    ASSERT_NE(layerMenu, nullptr);
    ASSERT_EQ(layerMenu->actions().size(), 2);
    // Triggering actions from code does not close the menu, so both can be tried on the same one.
    // The first asks for loading, the second for deletion.
    layerMenu->actions().at(0)->trigger();
    layerMenu->actions().at(1)->trigger();
    layerMenu->close();
    ASSERT_EQ(load.count(), 1);
    // The image is named by coll_name and oid joined with a colon, "lu:9" for the second record,
    // and covername follows as a separate argument.
    EXPECT_EQ(load.at(0).at(0).toString(), QStringLiteral("lu:9"));
    EXPECT_EQ(load.at(0).at(1).toString(), QStringLiteral("landuse"));
    ASSERT_EQ(remove.count(), 1);
    EXPECT_EQ(remove.at(0).at(0).toString(), QStringLiteral("lu:9"));
    // double clicks never edit in this mode, and say nothing
    QTest::mouseDClick(table()->viewport(), Qt::LeftButton, Qt::NoModifier,
                       QPoint(table()->columnViewportPosition(1) + 10, table()->rowViewportPosition(1) + 5));
    EXPECT_FALSE(mLog.text().contains(QStringLiteral("Edit Cells")));
}

TEST_F(NMSqlTableViewTest, ScrollingToTheEndFetchesManyRowsAtOnce)
{
    // The recursive query produces x from 1 to 5000, far more than the model fetches at first. The
    // assertion on the row count below makes sure that rows are in fact still missing before the
    // scroll.
    openModel("CREATE TABLE big (id INTEGER PRIMARY KEY, v REAL);"
              "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 5000) "
              "INSERT INTO big SELECT x, x * 0.5 FROM c;",
              QStringLiteral("big"));
    openView();
    const int fetched = mModel->rowCount();
    ASSERT_LT(fetched, 5000);
    QScrollBar* bar = table()->verticalScrollBar();
    // A single jump to the end has to bring in the remaining rows. Fetching one more batch would
    // leave the count below 5000.
    bar->setValue(bar->maximum());
    EXPECT_EQ(mModel->rowCount(), 5000);
    EXPECT_EQ(counter(), QStringLiteral("0 of 5000 records selected"));
}

// ---------------------------------------------------------------------------------------------
// cell editing

TEST_F(NMSqlTableViewTest, EditsAreKeptWhenTheyCannotBeSaved)
{
    openModel(kLanduseSql, QStringLiteral("landuse"));
    openView(NMSqlTableView::NMTABVIEW_ATTRTABLE);
    QPushButton* edit = widget<QPushButton>(QStringLiteral("Edit Cells"));
    QTest::mouseClick(edit, Qt::LeftButton);
    ASSERT_TRUE(edit->isChecked());

    // share may not be NULL: saving fails, the message names the reason, the edit waits
    ASSERT_TRUE(mModel->setData(mModel->index(1, 2), QVariant(QVariant::Double)));
    QString message;
    {
        NMScriptedDialogs dialogs;
        dialogs.onExec = [&](QDialog* d) {
            if (auto* box = qobject_cast<QMessageBox*>(d))
            {
                message = box->text();
            }
            return int(QDialog::Accepted);
        };
        QTest::mouseClick(edit, Qt::LeftButton);
        // Exactly one message is expected. The scope ends the scripted dialogs before the
        // corrected edit is saved, where none should appear.
        EXPECT_EQ(dialogs.execCount, 1);
    }
    EXPECT_TRUE(message.contains(QStringLiteral("NOT NULL"))) << message.toStdString();
    EXPECT_TRUE(edit->isChecked());
    EXPECT_EQ(edit->text(), QStringLiteral("Stop Editing"));
    EXPECT_TRUE(mModel->isDirty(mModel->index(1, 2)));

    // corrected, the edit is saved and the table is read-only again
    ASSERT_TRUE(mModel->setData(mModel->index(1, 2), 0.25));
    QTest::mouseClick(edit, Qt::LeftButton);
    EXPECT_FALSE(edit->isChecked());
    EXPECT_EQ(edit->text(), QStringLiteral("Edit Cells"));
    EXPECT_TRUE(mModel->database().connectOptions().contains(QLatin1String("READONLY")));
    // Reads through a connection of its own, so the value must really be in the file and not just
    // in the model's cache. Row 1 of the model was inserted second and hence has rowid 2.
    QSqlDatabase look = connect(mFile, QStringLiteral("QSQLITE_OPEN_READONLY"));
    QSqlQuery q(look);
    ASSERT_TRUE(q.exec(QStringLiteral("select share from landuse where rowid = 2")) && q.next());
    EXPECT_DOUBLE_EQ(q.value(0).toDouble(), 0.25);
}

// ---------------------------------------------------------------------------------------------
// selection

TEST_F(NMSqlTableViewTest, QuerySwapPickAndClear)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView();
    const Keys big = zonesWhere(1, [](double a) { return a > 5; });
    // Written as a negation so that the two sets complement each other: keys 2, 4, 6, 8 against 1,
    // 3, 5, 7, with the area of exactly 5 in the second.
    const Keys small = zonesWhere(1, [](double a) { return !(a > 5); });

    query(QStringLiteral("area > 5"));
    EXPECT_EQ(highlighted(), big);
    EXPECT_EQ(counter(), QStringLiteral("4 of 8 records selected"));

    QTest::mousePress(widget<QPushButton>(QStringLiteral("Swap Selection")), Qt::LeftButton);
    EXPECT_EQ(highlighted(), small);
    // Swapping twice must lead back to the original query result, so the swap may not lose the
    // condition.
    QTest::mousePress(widget<QPushButton>(QStringLiteral("Swap Selection")), Qt::LeftButton);
    EXPECT_EQ(highlighted(), big);

    // a pick replaces the query by that one record; picking it again empties the selection
    pick(0);
    EXPECT_EQ(highlighted(), Keys({1}));
    pick(4);
    // Once picking has started, further picks add up: row 4 brings in key 5, and the next press on
    // it takes just that key out again.
    EXPECT_EQ(highlighted(), Keys({1, 5}));
    pick(4);
    EXPECT_EQ(highlighted(), Keys({1}));
    // swapped picks: all records but the picked one
    QTest::mousePress(widget<QPushButton>(QStringLiteral("Swap Selection")), Qt::LeftButton);
    EXPECT_EQ(highlighted(), Keys({2, 3, 4, 5, 6, 7, 8}));

    // a query matching nothing clears everything, the query included
    query(QStringLiteral("area > 100"));
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(counter(), QStringLiteral("0 of 8 records selected"));
    EXPECT_TRUE(mView->getSortFilter()->getFilter().isEmpty());
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("Clear Selection"))->isEnabled());

    query(QStringLiteral("area < 3"));
    EXPECT_EQ(highlighted(), Keys({1, 7}));
    QTest::mousePress(widget<QPushButton>(QStringLiteral("Clear Selection")), Qt::LeftButton);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(counter(), QStringLiteral("0 of 8 records selected"));
}

TEST_F(NMSqlTableViewTest, SelectedRecordsOnlyShowsThemUnhighlighted)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView();
    query(QStringLiteral("area > 5"));
    QCheckBox* only = widget<QCheckBox>(QStringLiteral("Selected Records Only"));
    ASSERT_TRUE(only->isEnabled());
    // The model itself is filtered now, so its row count falls to 4. The counter must go on naming
    // the full 8 records as the total.
    only->setChecked(true);

    Keys shown;
    for (int row = 0; row < mModel->rowCount(); ++row)
    {
        shown.insert(mModel->record(row).value(0).toLongLong());
    }
    EXPECT_EQ(shown, zonesWhere(1, [](double a) { return a > 5; }));
    EXPECT_TRUE(proxySelection()->selection().isEmpty());
    EXPECT_EQ(counter(), QStringLiteral("4 of 8 records selected"));
    // picking is off meanwhile
    pick(0);
    EXPECT_EQ(mModel->rowCount(), 4);
    EXPECT_EQ(counter(), QStringLiteral("4 of 8 records selected"));

    only->setChecked(false);
    EXPECT_EQ(mModel->rowCount(), 8);
    // The selection outlives the filtered display, and its highlighting comes back together with
    // the other rows.
    EXPECT_EQ(highlighted(), zonesWhere(1, [](double a) { return a > 5; }));
}

TEST_F(NMSqlTableViewTest, SortingKeepsTheSelectionOnItsRecords)
{
    openModel(zonesSql(1), QStringLiteral("zones"));
    openView();
    query(QStringLiteral("area > 5"));
    const Keys big = zonesWhere(1, [](double a) { return a > 5; });
    QHeaderView* header = table()->horizontalHeader();

    for (const Qt::SortOrder order : {Qt::AscendingOrder, Qt::DescendingOrder, Qt::AscendingOrder})
    {
        // The first press sorts ascending, and a further press on the same column reverses the
        // order.
        QTest::mousePress(header->viewport(), Qt::LeftButton, Qt::NoModifier, headerPos(2, 30));
        EXPECT_EQ(header->sortIndicatorOrder(), order);
        // The start values lie outside the areas, which run from 1.5 to 12, so the first row
        // passes as well. The strict comparison works because no area occurs twice.
        double previous = order == Qt::AscendingOrder ? -1 : 1000;
        for (int row = 0; row < mModel->rowCount(); ++row)
        {
            const double area = mModel->record(row).value(2).toDouble();
            EXPECT_TRUE(order == Qt::AscendingOrder ? area > previous : area < previous) << row;
            previous = area;
        }
        // the highlighted rows moved with their records
        EXPECT_EQ(highlighted(), big) << order;
        EXPECT_EQ(counter(), QStringLiteral("4 of 8 records selected"));
    }
}

TEST_F(NMSqlTableViewTest, RowidTablesPickByLeadingColumnsNullsIncluded)
{
    openModel(kLanduseSql, QStringLiteral("landuse"));
    openView();
    // The table declares no primary key, so SQLite's implicit row id has to serve as one.
    ASSERT_EQ(mView->getSortFilter()->getSourcePK(), QStringLiteral("rowid"));
    // rows 0 and 1 share their code; row 2 holds a quote; row 3 a NULL code
    for (int row : {1, 2, 3})
    {
        pick(row);
    }
    // Picking row 1 must not take row 0 along, which has the same code. The NULL in row 3 needs
    // its own test in SQL, since comparing with "= NULL" matches nothing.
    EXPECT_EQ(rowsOf(mView->getSelection()), std::set<int>({1, 2, 3}));
    EXPECT_EQ(counter(), QStringLiteral("3 of 5 records selected"));
    EXPECT_FALSE(mLog.text().contains(QStringLiteral("toggleRow"))) << mLog.text().toStdString();
    // no coordinates: nothing to zoom to
    EXPECT_FALSE(menuEntry(QStringLiteral("Zoom To Selection"))->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// the selection shared with a layer

class NMSqlTableViewShared : public NMSqlTableViewTest, public ::testing::WithParamInterface<int>
{
protected:
    void TearDown() override
    {
        // The window refers to the layer's selection model, and that one to the table model, so
        // they are released in this order. The base version resets the view again, which does
        // nothing on an empty pointer.
        mView.reset();
        mLayer.reset();
        NMSqlTableViewTest::TearDown();
    }

    /*! A layer's window on zones keyed from \a firstKey, sharing the layer's selection model. */
    void openLayerWindow(int firstKey)
    {
        openModel(zonesSql(firstKey), QStringLiteral("zones"));
        // Belongs to the fixture, not to the window, as a layer's own selection model would. It
        // must exist before it is handed over below.
        mLayer = std::make_unique<NMFastTrackSelectionModel>(mModel.get());
        openView(NMSqlTableView::NMTABVIEW_ATTRTABLE);
        mView->setSelectionModel(mLayer.get());
    }

    std::unique_ptr<NMFastTrackSelectionModel> mLayer;
};

TEST_P(NMSqlTableViewShared, FollowsTheLayersSelectionBothWays)
{
    const int firstKey = GetParam();
    openLayerWindow(firstKey);
    NMFastTrackSelectionModel& layer = *mLayer;
    const int last = mModel->columnCount() - 1;

    // the map selects rows 3 and 4 and row 6
    QItemSelection fromMap(mModel->index(3, 0), mModel->index(4, last));
    fromMap.select(mModel->index(6, 0), mModel->index(6, last));
    layer.setSelection(fromMap, false);
    EXPECT_EQ(highlighted(), Keys({firstKey + 3, firstKey + 4, firstKey + 6}));
    EXPECT_EQ(rowsOf(layer.getSelection()), std::set<int>({3, 4, 6}));
    EXPECT_EQ(counter(), QStringLiteral("3 of 8 records selected"));

    // a run of map rows becomes one key range, not one number per key
    QItemSelection run(mModel->index(0, 0), mModel->index(5, last));
    layer.setSelection(run, false);
    EXPECT_EQ(highlighted(), Keys({firstKey, firstKey + 1, firstKey + 2, firstKey + 3, firstKey + 4, firstKey + 5}));
    // With firstKey 1, rows 0 to 5 become a range from 1 to 6. The text is compared literally, so
    // quotes and parentheses matter.
    EXPECT_EQ(mView->getSortFilter()->getFilter(),
              QStringLiteral("(\"rowidx\" between %1 and %2)").arg(firstKey).arg(firstKey + 5));
    EXPECT_EQ(rowsOf(layer.getSelection()), std::set<int>({0, 1, 2, 3, 4, 5}));

    // the window's query reaches the layer as rows
    query(QStringLiteral("area > 5"));
    std::set<int> rows;
    for (qlonglong key : zonesWhere(firstKey, [](double a) { return a > 5; }))
    {
        // Subtracting firstKey turns a key back into a row, which holds as long as the table is
        // not sorted. The result is 1, 3, 5, 7 for both parameters.
        rows.insert(int(key - firstKey));
    }
    EXPECT_EQ(rowsOf(layer.getSelection()), rows);

    // the map empties its selection: the window follows
    layer.setSelection(QItemSelection(), false);
    EXPECT_TRUE(highlighted().empty());
    EXPECT_EQ(counter(), QStringLiteral("0 of 8 records selected"));
}

TEST_P(NMSqlTableViewShared, ZoomAndSelectability)
{
    const int firstKey = GetParam();
    openLayerWindow(firstKey);
    NMFastTrackSelectionModel& layer = *mLayer;

    std::vector<double> box;
    QObject::connect(mView.get(), &NMSqlTableView::zoomToTableCoords,
                     [&box](double* b) { box.assign(b, b + 6); });
    pick(2);
    pick(5);
    QAction* zoom = menuEntry(QStringLiteral("Zoom To Selection"));
    ASSERT_TRUE(zoom->isEnabled());
    zoom->trigger();
    // The order is min x, max x, min y, max y, then two zeros. Zones 2 and 5 together span x from
    // 20 to 55 and y from -5 to 105.
    EXPECT_EQ(box, std::vector<double>({20, 55, -5, 105, 0, 0}));

    // swapped, the zoom goes to the records shown as selected
    QTest::mousePress(widget<QPushButton>(QStringLiteral("Swap Selection")), Qt::LeftButton);
    zoom->trigger();
    // Zones 0, 1, 3, 4, 6 and 7 remain; zone 0 sets the left edge at 0, and zone 7 the rest with
    // 75, -7 and 107.
    EXPECT_EQ(box, std::vector<double>({0, 75, -7, 107, 0, 0}));

    QSignalSpy changed(&layer, &QItemSelectionModel::selectionChanged);
    mView->setSelectable(false);
    // The shared selection is emptied in one step, so listeners on the layer are told once.
    // Repeating the call changes nothing and must send no further signal.
    EXPECT_EQ(changed.count(), 1);
    EXPECT_TRUE(layer.getSelection().isEmpty());
    // The swap was still active at this point. It has to be reset as well, or the emptied
    // selection would show as all records.
    EXPECT_TRUE(highlighted().empty());
    EXPECT_FALSE(menuEntry(QStringLiteral("Select Attributes ..."))->isEnabled());
    EXPECT_FALSE(widget<QPushButton>(QStringLiteral("Swap Selection"))->isEnabled());
    mView->setSelectable(false);
    EXPECT_EQ(changed.count(), 1);
    // the vertical header picks nothing now
    pick(1);
    EXPECT_TRUE(layer.getSelection().isEmpty());
}

// With keys from 0, row and key are equal; with keys from 1 they differ by one. Code that mixes up
// the two can pass the first run but not the second.
INSTANTIATE_TEST_SUITE_P(FirstKeys, NMSqlTableViewShared, ::testing::Values(0, 1));

} // namespace
