/*
 * Drives the column header menu of a table window in a real main window and checks what each
 * operation leaves in the database files. A test queues its answers first and then runs a menu
 * entry; the dialogs that open inside that call take the answers from the queue in order, and
 * message boxes are recorded on the way. Results are read back through a separate read-only
 * connection, so they show what was committed and not what the window holds. Session tables,
 * attached databases, the log and the exported files are checked in the same manner.
 */
#include <cmath>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QInputDialog>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QProcess>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStatusBar>
#include <QLabel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QComboBox>

#include <gtest/gtest.h>

#include "NMAddColumnDialog.h"
#include "NMDialogTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLogWidget.h"
#include "NMSelSortSqlTableProxyModel.h"
#include "NMSqlTableView.h"
#include "NMSqlTestSupport.h"
#include "NMTableWindowTestSupport.h"
#include "ORVANEMainWin.h"

namespace
{

using nmdesktoptest::NMScriptedDialogs;

// Ten zones: a real area and an integer population, both with NULLs; a name with a comma, one
// with a quote and one with a line break.
const char* const kZonesSql =
    "CREATE TABLE zones (rowidx INTEGER PRIMARY KEY, name TEXT, area REAL, pop INTEGER, code INTEGER);"
    "CREATE INDEX zones_code ON zones (code);"
    "INSERT INTO zones VALUES (1, 'north', 1.5, 10, 100);"
    "INSERT INTO zones VALUES (2, 'east, upper', 7.25, 3, 101);"
    "INSERT INTO zones VALUES (3, 'o''neil', NULL, 8, 102);"
    "INSERT INTO zones VALUES (4, 'south', 3, NULL, 103);"
    "INSERT INTO zones VALUES (5, 'two\nlines', 9.5, 1, 104);"
    "INSERT INTO zones VALUES (6, NULL, 5, 2, 105);"
    "INSERT INTO zones VALUES (7, 'west', 6.125, 7, 999);"
    "INSERT INTO zones VALUES (8, 'centre', 2, 4, 106);";

// the source of the joins: two codes of the zones match once, one code twice, one not at all
const char* const kLanduseSql = "CREATE TABLE landuse (lcode INTEGER, lu TEXT, share REAL);"
                                "INSERT INTO landuse VALUES (100, 'forest', 0.5);"
                                "INSERT INTO landuse VALUES (102, 'crop', 0.25);"
                                "INSERT INTO landuse VALUES (104, 'urban', 0.75);"
                                "INSERT INTO landuse VALUES (500, 'water', 1.0);";

// One recorded message box, kept in the order of showing so that tests can compare title and text
// after the run.
struct Message
{
    QString title;
    QString text;
};

/*! A main window with a session database in a temporary workspace, the zones table as a table
 *  object, and a second table database in a folder whose name holds a quote. */
class NMSqlTableOpsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(mTemp.isValid());
        mWin = std::make_unique<ORVANEMainWin>();
        const QString workspace = QDir(mTemp.path()).filePath(QStringLiteral("workspace"));
        ASSERT_TRUE(QDir().mkpath(workspace));
        // The workspace has to be set before the session database is created, so that the database
        // lands in the temporary folder.
        mWin->updateSettings(QStringLiteral("Workspace"), workspace);
        mWin->createNewSessionDb();
        ASSERT_FALSE(mWin->getSessionDbFileName().isEmpty());

        mZonesFile = QDir(mTemp.path()).filePath(QStringLiteral("zones.ovd"));
        ASSERT_TRUE(nmsqltest::makeDatabase(mZonesFile, kZonesSql));
        // The quote in the folder name breaks any statement that puts the path into SQL without
        // doubling it, for example when this database is attached for a join.
        const QString other = QDir(mTemp.path()).filePath(QStringLiteral("o'connor data"));
        ASSERT_TRUE(QDir().mkpath(other));
        mLanduseFile = QDir(other).filePath(QStringLiteral("landuse.ovd"));
        ASSERT_TRUE(nmsqltest::makeDatabase(mLanduseFile, kLanduseSql));

        mView = mWin->createTableView(mZonesFile, QStringLiteral("zones"), QStringLiteral("zones"));
        ASSERT_NE(mView, nullptr);
        // The scripted dialogs come last, once the window and its table view exist. From here on a
        // dialog is answered by answer().
        mDialogs = std::make_unique<NMScriptedDialogs>();
        mDialogs->onExec = [this](QDialog* d) { return answer(d); };
    }

    void TearDown() override
    {
        // The callback captures this fixture, so it goes before the window and the members it
        // uses.
        mDialogs.reset();
        if (mWin)
        {
            mWin->removeAllObjects();
        }
        mWin.reset();
        // The settings are stored outside the temporary folder and would carry over into the next
        // test. Clearing them after the window is gone also removes what it may store while
        // closing.
        QSettings store(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        store.clear();
    }

    /*! The next scripted answer runs the dialog; without one it is cancelled. Message boxes
     *  are recorded and closed with OK unless an answer is queued for them. */
    int answer(QDialog* d)
    {
        if (auto* box = qobject_cast<QMessageBox*>(d))
        {
            mMessages.push_back({box->windowTitle(), box->text()});
            // A box without a Cancel button is a plain notice. It is closed without touching the
            // queue, so an answer queued for the dialog after it stays in place.
            if (!box->standardButtons().testFlag(QMessageBox::Cancel))
            {
                return QMessageBox::Ok;
            }
            // With a Cancel button the box is a question: an empty queue means Cancel, otherwise
            // the next answer is used, as for other dialogs.
            if (mAnswers.empty())
            {
                return QMessageBox::Cancel;
            }
        }
        if (mAnswers.empty())
        {
            return QDialog::Rejected;
        }
        // The answer is copied and taken off the queue before it runs, so a dialog opened from
        // within it would get the one after it.
        const auto next = mAnswers.front();
        mAnswers.pop_front();
        return next(d);
    }

    /*! Queues the text \a text for the next input dialog or multi-line input. */
    void answerText(const QString& text)
    {
        // The text is captured by value, because the answer runs long after this function has
        // returned. A dialog with neither kind of input is just accepted.
        mAnswers.push_back([text](QDialog* d) {
            if (auto* input = qobject_cast<QInputDialog*>(d))
            {
                input->setTextValue(text);
            }
            else if (auto* edit = d->findChild<QTextEdit*>())
            {
                edit->setPlainText(text);
            }
            return int(QDialog::Accepted);
        });
    }

    void answerInt(int value)
    {
        // The next dialog has to be an input dialog, as the cast is used without a test.
        mAnswers.push_back([value](QDialog* d) {
            qobject_cast<QInputDialog*>(d)->setIntValue(value);
            return int(QDialog::Accepted);
        });
    }

    /*! Queues the choice of \a items in the next multiple choice. */
    void answerItems(const QStringList& items)
    {
        mAnswers.push_back([items](QDialog* d) {
            auto* view = d->findChild<QListView*>();
            for (int r = 0; r < view->model()->rowCount(); ++r)
            {
                if (items.contains(view->model()->index(r, 0).data().toString()))
                {
                    // Select adds to the selection, so several rows can be chosen one after the
                    // other. They are picked in the order of the list and not of the items, and an
                    // item the list lacks is passed over.
                    view->selectionModel()->select(view->model()->index(r, 0), QItemSelectionModel::Select);
                }
            }
            return int(QDialog::Accepted);
        });
    }

    /*! Queues a new column \a name of the type at \a typeRow in the add-column dialog. */
    void answerColumn(const QString& name, int typeRow)
    {
        // The type rows are 0 for INTEGER, 1 for REAL and 2 for TEXT. The name goes into the first
        // line edit found in the dialog.
        mAnswers.push_back([name, typeRow](QDialog* d) {
            d->findChild<QLineEdit*>()->setText(name);
            d->findChild<QComboBox*>()->setCurrentIndex(typeRow);
            return int(QDialog::Accepted);
        });
    }

    // For questions that have a Cancel button; a notice with OK alone needs no answer.
    void answerOk()
    {
        mAnswers.push_back([](QDialog*) { return int(QMessageBox::Ok); });
    }

    /*! Names \a column as the clicked one: a right press on its header. */
    void clickColumn(NMSqlTableView* view, const QString& column)
    {
        auto* table = view->findChild<QTableView*>();
        QHeaderView* header = table->horizontalHeader();
        const int c = view->getColumnIndex(column);
        ASSERT_GE(c, 0) << column.toStdString();
        // A hidden section has no place on the header that could be pressed, so operations on
        // hidden columns cannot start here.
        ASSERT_FALSE(header->isSectionHidden(c));
        QTest::mousePress(header->viewport(), Qt::RightButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(c) + header->sectionSize(c) / 2, header->height() / 2));
        // The press has opened the menu and told the view which column is meant. The menu is
        // hidden again because its actions are triggered directly.
        nmtablewindowtest::columnHeaderMenu(view)->hide();
    }

    /*! Runs the entry \a text of the column header menu of \a view on \a column. */
    void run(NMSqlTableView* view, const QString& column, const QString& text)
    {
        clickColumn(view, column);
        QAction* entry = nullptr;
        QMenu* menu = nmtablewindowtest::columnHeaderMenu(view);
        for (QAction* action : menu->actions())
        {
            if (action->text() == text)
            {
                entry = action;
            }
            else if (action->menu() != nullptr && action->menu()->actions().first()->text() == text)
            {
                entry = action->menu()->actions().first();
            }
        }
        ASSERT_NE(entry, nullptr) << text.toStdString();
        // trigger() on a disabled action does nothing, so without this check a test that expects
        // no change would pass for the wrong reason.
        ASSERT_TRUE(entry->isEnabled()) << text.toStdString();
        // The operation runs to its end in here, dialogs included. Answers therefore have to be
        // queued before run() is called.
        entry->trigger();
    }

    /*! Selects the zones for which the condition \a where holds. */
    void select(const QString& where)
    {
        answerText(where);
        // The area column only serves to open the menu; the condition may name other columns. It
        // must not be hidden at this point.
        run(mView, QStringLiteral("area"), QStringLiteral("Select Attributes ..."));
        // A condition that matches nothing stops here, since later steps would then work on the
        // whole table instead of a selection.
        ASSERT_GT(mView->getSortFilter()->getSelCount(), 0);
    }

    /*! The result rows of \a sql on a read-only connection of its own to \a file. */
    std::vector<QVariantList> rows(const QString& file, const QString& sql)
    {
        std::vector<QVariantList> result;
        {
            // The connection and the query live in an inner block, because Qt requires both to be
            // gone before removeDatabase() is called for their name.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("look"));
            db.setDatabaseName(file);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            EXPECT_TRUE(db.open());
            QSqlQuery query(db);
            EXPECT_TRUE(query.exec(sql)) << sql.toStdString() << ": " << query.lastError().text().toStdString();
            while (query.next())
            {
                QVariantList row;
                for (int c = 0; c < query.record().count(); ++c)
                {
                    row << query.value(c);
                }
                result.push_back(row);
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("look"));
        return result;
    }

    QStringList columnTypes(const QString& file, const QString& table)
    {
        QStringList types;
        for (const QVariantList& row : rows(file, QStringLiteral("SELECT name, type FROM pragma_table_info('%1')").arg(table)))
        {
            types << row.at(0).toString() + QLatin1Char(' ') + row.at(1).toString();
        }
        return types;
    }

    QStringList sessionTables() { return QSqlDatabase::database(sessionCon()).tables(QSql::Tables); }
    // Gives the name of the connection the window itself uses for the session database, not a new
    // one.
    QString sessionCon() { return mWin->getDbConnection(mWin->getSessionDbFileName(), true, QString()); }
    QStringList attachedSchemas()
    {
        QStringList names;
        // Attached databases belong to one connection, so the window's own has to be asked; the
        // one made by rows() would not show them. Column 1 of the result is the schema name.
        QSqlQuery query(QSqlDatabase::database(sessionCon()));
        EXPECT_TRUE(query.exec(QStringLiteral("PRAGMA database_list")));
        while (query.next())
        {
            names << query.value(1).toString();
        }
        return names;
    }
    QStringList messageTexts() const
    {
        QStringList texts;
        for (const Message& m : mMessages)
        {
            texts << m.text;
        }
        return texts;
    }
    // The log widget is global and may hold lines from earlier steps, so tests look for a text in
    // it and do not compare the whole.
    static QString logText() { return NMGlobalHelper::getLogWidget()->toPlainText(); }

    QTemporaryDir mTemp;
    std::unique_ptr<ORVANEMainWin> mWin;
    std::unique_ptr<NMScriptedDialogs> mDialogs;
    // Answers not yet used, first in, first out. A test that leaves one here would hand it to the
    // next dialog.
    std::deque<std::function<int(QDialog*)>> mAnswers;
    std::vector<Message> mMessages;
    QString mZonesFile;
    QString mLanduseFile;
    // A plain pointer the fixture does not delete; the table window belongs to mWin and must not
    // be used after that is reset.
    NMSqlTableView* mView = nullptr;
};

// ---------------------------------------------------------------------------------------------
// columns and rows

struct NameCase
{
    const char* name;
    // The texts of the message boxes in the order they are shown.
    QStringList messages;
};

class NMSqlTableOpsNames : public NMSqlTableOpsTest, public ::testing::WithParamInterface<NameCase>
{
};

TEST_P(NMSqlTableOpsNames, RefusedNamesAreToldAndTheDialogReturns)
{
    answerColumn(QString::fromLatin1(GetParam().name), 0);
    // the second showing is cancelled
    run(mView, QStringLiteral("area"), QStringLiteral("Add Column ..."));
    EXPECT_EQ(messageTexts(), GetParam().messages);
    // The dialog is shown with the bad name and again after the notice, and the notice counts as
    // well: 2 + 1 = 3. The second showing finds the queue empty and is rejected.
    EXPECT_EQ(mDialogs->execCount, 2 + int(GetParam().messages.size()));
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).size(), 5);
}

// AREA is refused although the table has area, because SQLite compares column names without regard
// to case.
INSTANTIATE_TEST_SUITE_P(Names, NMSqlTableOpsNames,
                         ::testing::Values(NameCase{"2abc", {"Name invalid!"}}, NameCase{"AREA", {"Column already exists!"}},
                                           NameCase{"", {"Name invalid!"}}, NameCase{"a b", {"Name invalid!"}}));

TEST_F(NMSqlTableOpsTest, NewColumnsGetTheirSqlTypes)
{
    const QStringList names{"n_int", "n_real", "n_text"};
    for (int t = 0; t < 3; ++t)
    {
        // The loop index is both the position of the name and the type row in the dialog.
        answerColumn(names.at(t), t);
        run(mView, QStringLiteral("area"), QStringLiteral("Add Column ..."));
    }
    EXPECT_TRUE(mMessages.empty());
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).mid(5),
              QStringList({"n_int INTEGER", "n_real REAL", "n_text TEXT"}));
    // The five old columns take 0 to 4 and the new ones 5 to 7. The lookup ignores case: N_TEXT
    // finds n_text.
    EXPECT_EQ(mView->getColumnIndex(QStringLiteral("N_TEXT")), 7);
}

TEST_F(NMSqlTableOpsTest, TheKeyIsNeverDeletedAndHiddenColumnsStayHidden)
{
    // The key is given in upper case to show that the refusal does not depend on its spelling.
    run(mView, QStringLiteral("ROWIDX"), QStringLiteral("Delete Column"));
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].title, QStringLiteral("Delete Column"));
    EXPECT_EQ(mMessages[0].text, QStringLiteral("The primary key cannot be deleted!"));

    // a cancelled question changes nothing
    run(mView, QStringLiteral("area"), QStringLiteral("Delete Column"));
    // The queue is empty, so the question is answered with Cancel.
    EXPECT_EQ(mMessages.back().text, QStringLiteral("Delete Field 'area'?"));
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).size(), 5);

    // Both columns are hidden before the deletion. Without the area, code moves from index 4 to 3,
    // so the hidden state has to follow the name and not the index.
    run(mView, QStringLiteral("name"), QStringLiteral("Hide Column"));
    run(mView, QStringLiteral("code"), QStringLiteral("Hide Column"));
    answerOk();
    run(mView, QStringLiteral("area"), QStringLiteral("Delete Column"));
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")),
              QStringList({"rowidx INTEGER", "name TEXT", "pop INTEGER", "code INTEGER"}));
    QHeaderView* header = mView->findChild<QTableView*>()->horizontalHeader();
    QStringList hidden;
    for (int c = 0; c < mView->getModel()->columnCount(); ++c)
    {
        if (header->isSectionHidden(c))
        {
            hidden << mView->getModel()->headerData(c, Qt::Horizontal).toString();
        }
    }
    EXPECT_EQ(hidden, QStringList({"name", "code"}));
    // the index on the kept column is kept
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'zones_code'"))[0][0], 1);
}

TEST_F(NMSqlTableOpsTest, InternalColumnsAreHiddenButNeverOfferedForUnhiding)
{
    const QString file = QDir(mTemp.path()).filePath(QStringLiteral("layer.ovd"));
    ASSERT_TRUE(nmsqltest::makeDatabase(file, "CREATE TABLE layer (nm_id INTEGER PRIMARY KEY, nm_hole INTEGER, value REAL);"
                                              "INSERT INTO layer VALUES (0, 0, 1.5);"));
    NMSqlTableView* view = mWin->createTableView(file, QStringLiteral("layer"), QStringLiteral("layer"));
    ASSERT_NE(view, nullptr);
    // nothing hidden: nothing asked
    run(view, QStringLiteral("value"), QStringLiteral("Unhide Column ..."));
    EXPECT_EQ(mDialogs->execCount, 0);

    // The columns are hidden one by one, each through its own header while it can still be
    // pressed.
    for (const QString column : {"nm_id", "nm_hole", "value"})
    {
        run(view, column, QStringLiteral("Hide Column"));
    }
    QHeaderView* header = view->findChild<QTableView*>()->horizontalHeader();
    EXPECT_TRUE(header->isSectionHidden(0) && header->isSectionHidden(1) && header->isSectionHidden(2));
    QStringList offered;
    // The list offered is kept for the check below. It is captured by reference, which holds
    // because the answer runs before the test ends.
    mAnswers.push_back([&offered](QDialog* d) {
        auto* input = qobject_cast<QInputDialog*>(d);
        offered = input->comboBoxItems();
        input->setTextValue(QStringLiteral("value"));
        return int(QDialog::Accepted);
    });
    // All sections are hidden, so there is no header left for run() to press and the operation is
    // called directly.
    view->callUnHideColumn();
    EXPECT_EQ(offered, QStringList({"value"}));
    EXPECT_FALSE(header->isSectionHidden(2));
    EXPECT_TRUE(header->isSectionHidden(0));
}

TEST_F(NMSqlTableOpsTest, AddedRowsCountWithTheSelectionKept)
{
    select(QStringLiteral("area > 6"));
    // The selection holds the areas 7.25, 9.5 and 6.125. Three rows and then a single one get the
    // keys 9 to 12, and the counter must still show 3 selected, now of 12.
    answerInt(3);
    run(mView, QStringLiteral("area"), QStringLiteral("Add Rows ..."));
    run(mView, QStringLiteral("area"), QStringLiteral("Add Row"));
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT group_concat(rowidx) FROM zones WHERE rowidx > 8"))[0][0],
              QStringLiteral("9,10,11,12"));
    const QString counter = mView->findChild<QStatusBar*>()->findChild<QLabel*>()->text();
    EXPECT_EQ(counter, QStringLiteral("3 of 12 records selected"));
}

// ---------------------------------------------------------------------------------------------
// values and statistics

TEST_F(NMSqlTableOpsTest, CalculationChangesOnlyTheSelectedRecords)
{
    select(QStringLiteral("area > 6"));
    // The records 2, 5 and 7 are selected, so 3, 1 and 7 become 300, 100 and 700. The rest keep
    // their values, and the NULL of record 4 stays NULL, shown as N.
    answerText(QStringLiteral("pop * 100"));
    run(mView, QStringLiteral("pop"), QStringLiteral("Calculate Column ..."));
    EXPECT_TRUE(mMessages.empty());
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT group_concat(ifnull(pop, 'N')) FROM zones"))[0][0],
              QStringLiteral("10,300,8,N,100,2,700,4"));

    // a where clause of its own beside a selection is refused, the column unchanged
    answerText(QStringLiteral("1 where rowidx = 1"));
    // The selection is still in force, so a second condition would have to be combined with it.
    // Record 1 keeps its 10.
    run(mView, QStringLiteral("pop"), QStringLiteral("Calculate Column ..."));
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].title, QStringLiteral("Calculate Column"));
    EXPECT_EQ(mMessages[0].text, QStringLiteral("Double where clause! Please clear the current selection  before using a "
                                                "where clause in your update statement!"));
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT pop FROM zones WHERE rowidx = 1"))[0][0], 10);
}

TEST_F(NMSqlTableOpsTest, NormalisingFillsRealColumnsFromTheCommonRange)
{
    select(QStringLiteral("rowidx <= 4"));
    // cost mode over area and pop of the records 1 to 4: range 1.5 .. 10
    answerText(QStringLiteral(" area  pop "));
    // The first answer names the fields, the second the mode. The extra blanks around and between
    // the names must not count as fields.
    answerText(QStringLiteral("Cost Criterion"));
    mView->normalise();
    EXPECT_TRUE(columnTypes(mZonesFile, QStringLiteral("zones")).endsWith(QStringLiteral("pop_N REAL")));
    const std::vector<QVariantList> values =
        rows(mZonesFile, QStringLiteral("SELECT area_N, pop_N FROM zones ORDER BY rowidx"));
    // The best cost is the lowest value: 1.5 gives (10 - 1.5) / 8.5 = 1 and 10 gives 0. Both
    // columns share this one range, so a population of 8 gives 2 / 8.5, about 0.235.
    const auto cost = [](double v) { return (10 - v) / 8.5; };
    EXPECT_DOUBLE_EQ(values[0][0].toDouble(), cost(1.5));
    EXPECT_DOUBLE_EQ(values[1][0].toDouble(), cost(7.25));
    // A NULL input stays NULL in the new column and is not taken as 0.
    EXPECT_TRUE(values[2][0].isNull());
    EXPECT_DOUBLE_EQ(values[0][1].toDouble(), cost(10));
    EXPECT_DOUBLE_EQ(values[2][1].toDouble(), cost(8));
    // records outside the selection are not processed
    EXPECT_TRUE(values[4][0].isNull() && values[4][1].isNull());
}

struct StatsCase
{
    const char* column;
    const char* where; // empty: no selection
};

class NMSqlTableOpsStats : public NMSqlTableOpsTest, public ::testing::WithParamInterface<StatsCase>
{
};

TEST_P(NMSqlTableOpsStats, StatisticsTablesHoldThePopulationValues)
{
    const QString column = QString::fromLatin1(GetParam().column);
    const QString where = QString::fromLatin1(GetParam().where);
    if (!where.isEmpty())
    {
        select(where);
    }
    // the expected values, computed here from the values themselves
    std::vector<double> values;
    // NULLs are left out here, so the count expected is the number of values and not of records.
    // The condition stands in brackets to keep an OR inside it from escaping the NULL test.
    for (const QVariantList& row :
         rows(mZonesFile, QStringLiteral("SELECT %1 FROM zones WHERE %1 IS NOT NULL%2")
                              .arg(column, where.isEmpty() ? QString() : QStringLiteral(" AND (%1)").arg(where))))
    {
        values.push_back(row[0].toDouble());
    }
    ASSERT_GE(values.size(), 2u);
    double sum = 0;
    for (double v : values)
    {
        sum += v;
    }
    const double mean = sum / values.size();
    double squares = 0;
    for (double v : values)
    {
        squares += (v - mean) * (v - mean);
    }
    // Divided by n and not by n - 1. For pop < 5 the values are 3, 1, 2 and 4: the mean is 2.5,
    // the squares add up to 5, and the deviation is the root of 5 / 4, about 1.118.
    const double deviation = std::sqrt(squares / values.size());

    const QString base = QStringLiteral("zones_%1_stats").arg(column);
    // The statistics are run three times on the same column. A name already taken must lead to a
    // new table with a number, starting at 2, and not replace the earlier one.
    const QStringList names{base, base + QStringLiteral("_2"), base + QStringLiteral("_3")};
    for (const QString& name : names)
    {
        run(mView, column, QStringLiteral("Statistics ..."));
        // The message is streamed only when the assertion fails, so the first element exists
        // whenever it is read.
        ASSERT_TRUE(mMessages.empty()) << mMessages[0].text.toStdString();
        ASSERT_TRUE(mWin->getTableList().contains(name)) << name.toStdString();
    }
    // No database may stay attached to the session after the runs, or the next attachment could
    // clash with it.
    EXPECT_EQ(attachedSchemas(), QStringList({"main"}));
    for (const QString& name : names)
    {
        const std::vector<QVariantList> stats = rows(
            mWin->getSessionDbFileName(), QStringLiteral("SELECT count, minimum, maximum, mean, stddev, sum FROM %1").arg(name));
        ASSERT_EQ(stats.size(), 1u);
        EXPECT_EQ(stats[0][0].toInt(), int(values.size()));
        EXPECT_DOUBLE_EQ(stats[0][1].toDouble(), *std::min_element(values.begin(), values.end()));
        EXPECT_DOUBLE_EQ(stats[0][2].toDouble(), *std::max_element(values.begin(), values.end()));
        // Mean and deviation may differ in the last digits when they are computed by another
        // formula, hence the tolerance; minimum, maximum and sum are compared more closely.
        EXPECT_NEAR(stats[0][3].toDouble(), mean, 1e-12);
        EXPECT_NEAR(stats[0][4].toDouble(), deviation, 1e-12);
        EXPECT_DOUBLE_EQ(stats[0][5].toDouble(), sum);
    }
}

INSTANTIATE_TEST_SUITE_P(Columns, NMSqlTableOpsStats,
                         ::testing::Values(StatsCase{"area", ""}, StatsCase{"pop", ""}, StatsCase{"area", "rowidx > 3"},
                                           StatsCase{"pop", "pop < 5"}));

TEST_F(NMSqlTableOpsTest, IntegerColumnsHaveARealVariance)
{
    // 1 and 2 in integer arithmetic would give a negative variance
    select(QStringLiteral("pop in (1, 2)"));
    run(mView, QStringLiteral("pop"), QStringLiteral("Statistics ..."));
    // The second selection replaces the first, which leaves the single value 3 with a deviation of
    // exactly 0.
    select(QStringLiteral("pop = 3"));
    run(mView, QStringLiteral("pop"), QStringLiteral("Statistics ..."));
    ASSERT_TRUE(mMessages.empty());
    // For 1 and 2 the mean of the squares is 2.5 and the square of the mean 2.25, so the variance
    // is 0.25 and the deviation 0.5. Integer division would cut 5 / 2 to 2 and give -0.25, which
    // has no real root.
    EXPECT_DOUBLE_EQ(rows(mWin->getSessionDbFileName(), QStringLiteral("SELECT stddev FROM zones_pop_stats"))[0][0].toDouble(),
                     0.5);
    EXPECT_EQ(rows(mWin->getSessionDbFileName(), QStringLiteral("SELECT stddev FROM zones_pop_stats_2"))[0][0].toDouble(),
              0.0);
}

// ---------------------------------------------------------------------------------------------
// user queries

TEST_F(NMSqlTableOpsTest, UserQueriesBecomeNumberedSessionTables)
{
    answerText(QStringLiteral("select name, area from zones where area > 6"));
    run(mView, QStringLiteral("area"), QStringLiteral("Arbitrary SQL Query ..."));
    answerText(QStringLiteral("select count(*) as n from zones"));
    run(mView, QStringLiteral("area"), QStringLiteral("Arbitrary SQL Query ..."));
    ASSERT_TRUE(mMessages.empty()) << mMessages[0].text.toStdString();
    EXPECT_TRUE(mWin->getTableList().contains(QStringLiteral("query")));
    // The first result is called query and the second query_1, so the numbers start at 1 here,
    // while the statistics tables start at 2.
    EXPECT_TRUE(mWin->getTableList().contains(QStringLiteral("query_1")));
    EXPECT_EQ(rows(mWin->getSessionDbFileName(), QStringLiteral("SELECT group_concat(name) FROM query"))[0][0],
              QStringLiteral("east, upper,two\nlines,west"));
    EXPECT_EQ(rows(mWin->getSessionDbFileName(), QStringLiteral("SELECT n FROM query_1"))[0][0], 8);
}

TEST_F(NMSqlTableOpsTest, AQueryReachesAnotherTableDatabaseForItsRunOnly)
{
    // The landuse table has to be open as a table object before the query can use its plain name,
    // although it lies in another file.
    ASSERT_NE(mWin->createTableView(mLanduseFile, QStringLiteral("landuse"), QStringLiteral("landuse")), nullptr);
    answerText(QStringLiteral("select z.name, l.lu from zones z join landuse l on z.code = l.lcode"));
    run(mView, QStringLiteral("area"), QStringLiteral("Arbitrary SQL Query ..."));
    ASSERT_TRUE(mMessages.empty()) << mMessages[0].text.toStdString();
    // The codes 100, 102 and 104 match; 500 has no zone and the other zones have no land use, so
    // an inner join leaves three rows.
    EXPECT_EQ(rows(mWin->getSessionDbFileName(), QStringLiteral("SELECT group_concat(lu) FROM query"))[0][0],
              QStringLiteral("forest,crop,urban"));
    EXPECT_EQ(attachedSchemas(), QStringList({"main"}));
}

TEST_F(NMSqlTableOpsTest, AStatementThatIsNotASelectFailsAndChangesNothing)
{
    const QStringList before = sessionTables();
    answerText(QStringLiteral("update zones set pop = 0"));
    run(mView, QStringLiteral("area"), QStringLiteral("Arbitrary SQL Query ..."));
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].title, QStringLiteral("User Query"));
    // The update must not run and then fail: the text is refused as SQL by the parser, before a
    // record is touched.
    EXPECT_TRUE(mMessages[0].text.contains(QStringLiteral("syntax error"))) << mMessages[0].text.toStdString();
    EXPECT_TRUE(mMessages[0].text.endsWith(QLatin1Char('\n')));
    EXPECT_EQ(sessionTables(), before);
    EXPECT_FALSE(mWin->getTableList().contains(QStringLiteral("query")));
    // 35 is the sum of the original populations 10, 3, 8, 1, 2, 7 and 4, with the NULL left out; a
    // run of the update would give 0.
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT sum(pop) FROM zones"))[0][0], 35);
}

// ---------------------------------------------------------------------------------------------
// joins

class NMSqlTableOpsJoin : public NMSqlTableOpsTest
{
protected:
    /*! Joins \a columns of the table object \a source to \a view, \a targetField matching
     *  \a sourceField. */
    void join(NMSqlTableView* view, const QString& source, const QString& targetField, const QString& sourceField,
              const QStringList& columns)
    {
        // The answers follow the order in which the join asks: source table, target field, source
        // field, then the columns. Another order would put a text into the wrong dialog.
        answerText(source);
        answerText(targetField);
        answerText(sourceField);
        answerItems(columns);
        run(view, targetField, QStringLiteral("Join Attributes ..."));
    }

    /*! Runs \a sql on \a file from a connection of its own. */
    void change(const QString& file, const QString& sql)
    {
        {
            // Opened without the read-only option so that it can write. As in rows(), the inner
            // block ends the use of the connection before its name is removed.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("change"));
            db.setDatabaseName(file);
            ASSERT_TRUE(db.open());
            QSqlQuery query(db);
            ASSERT_TRUE(query.exec(sql)) << query.lastError().text().toStdString();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("change"));
    }

    // The table must be open as an object before join() can name it as the source. It can also be
    // the target itself, through the view returned.
    NMSqlTableView* openLanduse()
    {
        return mWin->createTableView(mLanduseFile, QStringLiteral("landuse"), QStringLiteral("landuse"));
    }
};

TEST_F(NMSqlTableOpsJoin, EveryTargetRowStaysWithNullWhereNothingMatches)
{
    ASSERT_NE(openLanduse(), nullptr);
    // lcode is not among the chosen columns, so it serves the match but does not appear in the
    // result.
    join(mView, QStringLiteral("landuse"), QStringLiteral("code"), QStringLiteral("lcode"), {"lu", "share"});
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")),
              QStringList({"rowidx INTEGER", "name TEXT", "area REAL", "pop INTEGER", "code INTEGER", "lu TEXT",
                           "share REAL"}));
    // Zones 1, 3 and 5 carry the codes 100, 102 and 104. The others keep their row with a NULL,
    // and code 500 of the source adds no row.
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT group_concat(rowidx || ':' || ifnull(lu, 'N')) FROM zones"))[0][0],
              QStringLiteral("1:forest,2:N,3:crop,4:N,5:urban,6:N,7:N,8:N"));
    // the key and the index are kept, and the window shows the new columns
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT pk FROM pragma_table_info('zones') WHERE name = 'rowidx'"))[0][0], 1);
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT count(*) FROM sqlite_master WHERE name = 'zones_code'"))[0][0], 1);
    EXPECT_EQ(mView->getColumnIndex(QStringLiteral("share")), 6);
    EXPECT_EQ(mView->getModel()->rowCount(), 8);
}

TEST_F(NMSqlTableOpsJoin, TheSourceJoinColumnIsAddedOnlyWhenChosen)
{
    ASSERT_NE(openLanduse(), nullptr);
    // The columns arrive in the order of the source table, lcode before share, although they are
    // named here the other way round.
    join(mView, QStringLiteral("landuse"), QStringLiteral("code"), QStringLiteral("lcode"), {"share", "lcode"});
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).mid(5), QStringList({"lcode INTEGER", "share REAL"}));
    // count() skips NULLs, so 3 is the number of zones that found a match.
    EXPECT_EQ(rows(mZonesFile, QStringLiteral("SELECT count(lcode) FROM zones"))[0][0], 3);

    // a column of a name the table has cannot come twice: the table stays as it was
    join(mView, QStringLiteral("landuse"), QStringLiteral("code"), QStringLiteral("lcode"), {"share"});
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).size(), 7);
    EXPECT_TRUE(logText().contains(QStringLiteral("NMSqlTableView::joinFields() - failed re-creating original target table!")));
}

TEST_F(NMSqlTableOpsJoin, AKeyedTargetRefusesARepeatedSourceKeyAndAnUnkeyedOneRepeatsRows)
{
    // Done before the window opens, so the table is read with code 102 in it twice.
    change(mLanduseFile, QStringLiteral("INSERT INTO landuse VALUES (102, 'grass', 0.5)"));
    NMSqlTableView* landuse = openLanduse();
    ASSERT_NE(landuse, nullptr);
    join(mView, QStringLiteral("landuse"), QStringLiteral("code"), QStringLiteral("lcode"), {"lu"});
    // Zone 3 would need two rows with the same rowidx, which the key forbids. The join is refused
    // as a whole, and the log names the repeated code.
    EXPECT_EQ(columnTypes(mZonesFile, QStringLiteral("zones")).size(), 5);
    EXPECT_TRUE(logText().contains(QStringLiteral("lcode = '102'"))) << logText().toStdString();

    // the landuse table has no key: its one record of code 100 meets two tags
    const QString file = QDir(mTemp.path()).filePath(QStringLiteral("tags.ovd"));
    ASSERT_TRUE(nmsqltest::makeDatabase(file, "CREATE TABLE tags (code INTEGER, tag TEXT);"
                                              "INSERT INTO tags VALUES (100, 'a');"
                                              "INSERT INTO tags VALUES (100, 'b');"));
    ASSERT_NE(mWin->createTableView(file, QStringLiteral("tags"), QStringLiteral("tags")), nullptr);
    join(landuse, QStringLiteral("tags"), QStringLiteral("lcode"), QStringLiteral("code"), {"tag"});
    // The record of code 100 appears once per tag, so five records become six. The row added above
    // comes last, as it was inserted last.
    EXPECT_EQ(rows(mLanduseFile, QStringLiteral("SELECT group_concat(lcode || ':' || ifnull(tag, 'N')) FROM landuse"))[0][0],
              QStringLiteral("100:a,100:b,102:N,104:N,500:N,102:N"));
    EXPECT_EQ(landuse->getModel()->rowCount(), 6);
}

TEST_F(NMSqlTableOpsJoin, AFailedLastStatementLeavesTheTableIntact)
{
    // the unique index cannot be made again over the repeated rows
    change(mLanduseFile, QStringLiteral("CREATE UNIQUE INDEX landuse_lu ON landuse (lu)"));
    const QString file = QDir(mTemp.path()).filePath(QStringLiteral("tags.ovd"));
    ASSERT_TRUE(nmsqltest::makeDatabase(file, "CREATE TABLE tags (code INTEGER, tag TEXT);"
                                              "INSERT INTO tags VALUES (100, 'a');"
                                              "INSERT INTO tags VALUES (100, 'b');"));
    ASSERT_NE(mWin->createTableView(file, QStringLiteral("tags"), QStringLiteral("tags")), nullptr);
    NMSqlTableView* landuse = openLanduse();
    ASSERT_NE(landuse, nullptr);
    join(landuse, QStringLiteral("tags"), QStringLiteral("lcode"), QStringLiteral("code"), {"tag"});
    // Both tags belong to code 100, so forest would appear twice and the unique index on lu fails.
    // This happens after the rows are copied, which is why the checks below look for a complete
    // way back.
    EXPECT_TRUE(logText().contains(QStringLiteral("UNIQUE constraint failed"))) << logText().toStdString();
    EXPECT_EQ(columnTypes(mLanduseFile, QStringLiteral("landuse")), QStringList({"lcode INTEGER", "lu TEXT", "share REAL"}));
    EXPECT_EQ(rows(mLanduseFile, QStringLiteral("SELECT count(*) FROM landuse"))[0][0], 4);
    // The table and its index are the two entries. A helper table left behind by the join would
    // make it three.
    EXPECT_EQ(rows(mLanduseFile, QStringLiteral("SELECT count(*) FROM sqlite_master"))[0][0], 2);
    EXPECT_EQ(landuse->getModel()->rowCount(), 4);
}

// ---------------------------------------------------------------------------------------------
// export

TEST_F(NMSqlTableOpsTest, ExportWritesTheSelectedRowsOrAllInAFormThatReadsBack)
{
    const QString selected = QDir(mTemp.path()).filePath(QStringLiteral("selected.CSV"));
    const QString all = QDir(mTemp.path()).filePath(QStringLiteral("all.txt"));
    const QString other = QDir(mTemp.path()).filePath(QStringLiteral("all.dat"));

    // The ending decides whether a file is written: .dat gives neither a file nor a message, while
    // .txt and .CSV in capitals are accepted below.
    mDialogs->fileAnswer = other;
    run(mView, QStringLiteral("area"), QStringLiteral("Export Table ..."));
    EXPECT_FALSE(QFile::exists(other));
    EXPECT_TRUE(mMessages.empty());
    ASSERT_EQ(mDialogs->fileRequests.size(), 1);
    EXPECT_EQ(mDialogs->fileRequests[0].dir, qEnvironmentVariable("HOME") + QStringLiteral("/zones.csv"));

    mDialogs->fileAnswer = all;
    // Exported before anything is selected, so this file holds all eight records. The next one is
    // limited by the selection.
    run(mView, QStringLiteral("area"), QStringLiteral("Export Table ..."));
    select(QStringLiteral("rowidx in (2, 3, 6)"));
    mDialogs->fileAnswer = selected;
    run(mView, QStringLiteral("area"), QStringLiteral("Export Table ..."));
    EXPECT_TRUE(mMessages.empty());

    QFile file(selected);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The header is in double quotes and text values in single ones, with a quote inside doubled.
    // Numbers stand bare, and a NULL becomes a pair of quotes in text and number columns alike.
    EXPECT_EQ(file.readAll(), QByteArray("\"rowidx\",\"name\",\"area\",\"pop\",\"code\"\n"
                                         "2,'east, upper',7.25,3,101\n"
                                         "3,'o''neil','',8,102\n"
                                         "6,'',5,2,105\n"));

    // a reader that honours the quotes gets every text back
    QProcess python;
    // Needs python3 on the path. The reader is told to use the single quote, and newline='' leaves
    // the line break inside a value to the csv module. The header row is skipped because its
    // double quotes stay part of the names.
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv,sys; rows=list(csv.reader(open(sys.argv[1], newline=''), quotechar=\"'\")); "
                                 "print(len(rows)); print(repr([r[1] for r in rows[1:]]))"),
                  all});
    ASSERT_TRUE(python.waitForFinished(30000));
    // Nine rows are the header and eight records, though one record spans two lines of the file.
    // The NULL name comes back as an empty text, so the two cannot be told apart in the export.
    EXPECT_EQ(QString::fromUtf8(python.readAllStandardOutput()),
              QStringLiteral("9\n['north', 'east, upper', \"o'neil\", 'south', 'two\\nlines', '', 'west', 'centre']\n"));
}

TEST_F(NMSqlTableOpsTest, AFileThatCannotBeCreatedIsTold)
{
    // The ending is an accepted one, so the missing folders are the reason for the failure, and
    // the message has to name the full path.
    const QString missing = QDir(mTemp.path()).filePath(QStringLiteral("no/such/folder/x.csv"));
    mDialogs->fileAnswer = missing;
    run(mView, QStringLiteral("area"), QStringLiteral("Export Table ..."));
    ASSERT_EQ(mMessages.size(), 1u);
    EXPECT_EQ(mMessages[0].title, QStringLiteral("Export Table"));
    EXPECT_EQ(mMessages[0].text, QStringLiteral("Couldn't create file '%1'!").arg(missing));
}

} // namespace
