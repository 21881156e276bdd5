/*
 * Exercises the static helpers of NMGlobalHelper while no main window exists, from plain lookups
 * and row selections to modal dialogs, netCDF variable lists and SQLite attachments. Where a
 * helper opens a dialog, an NMScriptedDialogs object stands in for the user: the test sets its
 * callback or fixed answers first, calls the helper, then compares the result with what the dialog
 * was shown and told. The callback runs while the helper is still inside its call, so what it
 * records can be read as soon as the helper returns. Tables of cases drive the row selections and
 * the property search, each with a PrintTo that labels a failing case. Files and databases live in
 * temporary folders that go away with the test.
 */
#include <QColorDialog>
#include <QDir>
#include <QFile>
#include <QInputDialog>
#include <QItemSelectionModel>
#include <QLabel>
#include <QListView>
#include <QMessageBox>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QStandardItemModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMDialogTestSupport.h"
#include "NMFieldToolTestSupport.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMParamEdit.h"

using nmdesktoptest::NMScriptedDialogs;

// ---------------------------------------------------------------------------------------------
// without a main window every helper answers null or empty, and nothing is logged

TEST(NMGlobalHelperAlone, AnswersNullAndEmptyWithoutAMainWindow)
{
    EXPECT_EQ(NMGlobalHelper::getMainWindow(), nullptr);
    EXPECT_EQ(NMGlobalHelper::getModelController(), nullptr);
    EXPECT_EQ(NMGlobalHelper::getLogWidget(), nullptr);
    EXPECT_EQ(NMGlobalHelper::getRenderWindow(), nullptr);
    EXPECT_EQ(NMGlobalHelper::getVTKWidget(), nullptr);
    EXPECT_TRUE(NMGlobalHelper::getUserSettingsList().isEmpty());
    EXPECT_TRUE(NMGlobalHelper::getModelSettingsList().isEmpty());
    EXPECT_TRUE(NMGlobalHelper::getUserSetting(QStringLiteral("Workspace")).isEmpty());
    // These three calls return nothing to compare. They pass by coming back at all, although there
    // is no log widget to write to and no window to act on.
    NMGlobalHelper::appendLogMsg(QStringLiteral("nowhere"));
    NMGlobalHelper::startBusy();
    NMGlobalHelper::endBusy();

    // a window of another class under the main window's name is no main window
    QWidget impostor;
    // A parentless widget counts as a top-level window, so a search by object name alone would
    // find this one. The null expected below shows that the class has to match as well.
    impostor.setObjectName(QStringLiteral("ORVANEMainWin"));
    EXPECT_EQ(NMGlobalHelper::getMainWindow(), nullptr);
}

TEST(NMGlobalHelperAlone, LoggersWriteHtmlLines)
{
    QObject owner;
    // The owner becomes the logger's parent and deletes it when the test ends, so the test must
    // not delete it itself.
    NMLogger* logger = NMGlobalHelper::createLogger(&owner);
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->parent(), &owner);
    QString line;
    // The lambda writes to a local variable and the connection lasts as long as the logger, so
    // nothing may be logged once the variable has gone.
    QObject::connect(logger, &NMLogger::sendLogMsg, [&line](const QString& msg) { line = msg; });
    // The time stamp is handed in as text, which makes the whole line predictable. The "<" of the
    // message has to arrive as "&lt;", while the tags around the level stay real markup.
    logger->processLogMsg(QStringLiteral("10:00:00"), NMLogger::NM_LOG_INFO, QStringLiteral("a < b"), true);
    EXPECT_EQ(line, "10:00:00 <b>INFO</b>: a &lt; b <br>");
}

// ---------------------------------------------------------------------------------------------
// whole-row selections

struct RowsCase
{
    const char* label;
    // Row numbers as given to selectRows. The cases list them in ascending order; a row may appear
    // twice.
    QList<int> ids;
    // Expected first and last row of each range, both inclusive: the ids 3, 4, 5 give {3, 5}.
    std::vector<std::pair<int, int>> ranges;
};

// GoogleTest finds this function through the argument's namespace, so it has to stay in the same
// namespace as the struct. Without it a failure would show the bytes of the case.
void PrintTo(const RowsCase& c, std::ostream* os)
{
    *os << c.label;
}

class NMSelectRows : public ::testing::TestWithParam<RowsCase>
{
};

TEST_P(NMSelectRows, ConsecutiveRowsBecomeOneRangeOverAllColumns)
{
    // The highest id in the cases is 10, so twelve rows hold them all; with four columns, a whole
    // row ends at column 3. The model is declared before the selection because the selection's
    // ranges point into it.
    QStandardItemModel model(12, 4);
    const QItemSelection selection = NMGlobalHelper::selectRows(&model, GetParam().ids);
    std::vector<std::pair<int, int>> ranges;
    for (const QItemSelectionRange& range : selection)
    {
        EXPECT_EQ(range.left(), 0);
        EXPECT_EQ(range.right(), 3);
        ranges.emplace_back(range.top(), range.bottom());
    }
    // Compares the order of the ranges too: {9, 10} ahead of {3, 5} would fail although the same
    // rows are selected.
    EXPECT_EQ(ranges, GetParam().ranges);
}

// The repeated row checks the merging at its edge: 7 followed by 7 must extend nothing and start
// nothing new, which leaves the single range {7, 7}. Rows 1, 3, 5 have gaps of one row and must
// not be joined.
INSTANTIATE_TEST_SUITE_P(
    Rows, NMSelectRows,
    ::testing::Values(RowsCase{"twoRuns", {3, 4, 5, 9, 10}, {{3, 5}, {9, 10}}},
                      RowsCase{"repeatedRow", {7, 7}, {{7, 7}}},
                      RowsCase{"singleRows", {1, 3, 5}, {{1, 1}, {3, 3}, {5, 5}}},
                      RowsCase{"oneRun", {0, 1, 2, 3}, {{0, 3}}}, RowsCase{"none", {}, {}}));

// The parameterised tests are registered as "Rows/NMSelectRows", so this plain test can use the
// same suite name without a clash of fixtures.
TEST(NMSelectRows, NullModelSelectsNothing)
{
    EXPECT_TRUE(NMGlobalHelper::selectRows(nullptr, {1, 2}).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// random identifiers, version, property search

TEST(NMRandomString, LengthAndAlphabet)
{
    // Zero and negative lengths both count as "no characters" and give an empty string.
    EXPECT_TRUE(NMGlobalHelper::getRandomString(0).isEmpty());
    EXPECT_TRUE(NMGlobalHelper::getRandomString(-3).isEmpty());
    // One character is the shortest result that shows the special rule for the first position: it
    // has to be a letter, never a digit or "_".
    const QString one = NMGlobalHelper::getRandomString(1);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one.at(0).isLetter()) << one.toStdString();

    // 20,000 characters after the first: "_" 1/7, upper case 6/35, lower case 8/35, digits 16/35
    const int n = 20000;
    // One character more than is counted, because the first follows its own rule and would distort
    // the shares. The loop starts at 1 and so looks at exactly n characters.
    const QString text = NMGlobalHelper::getRandomString(n + 1);
    ASSERT_EQ(text.size(), n + 1);
    EXPECT_TRUE(text.at(0).isLetter());
    int under = 0, upper = 0, lower = 0, digit = 0;
    for (int i = 1; i <= n; ++i)
    {
        const char c = text.at(i).toLatin1();
        // Each comparison adds 0 or 1. The four groups do not overlap, so their sum reaches n only
        // if no other character occurs; one outside Latin-1 becomes 0 and falls into none of them.
        under += c == '_';
        upper += c >= 'A' && c <= 'Z';
        lower += c >= 'a' && c <= 'z';
        digit += c >= '0' && c <= '9';
    }
    EXPECT_EQ(under + upper + lower + digit, n) << "only letters, digits and '_'";
    // The four shares, 5/35, 6/35, 8/35 and 16/35, add up to 1. If the characters are drawn
    // independently, the widest spread is that of the digits, with a standard deviation of about
    // 0.0035 at 20,000 draws. The tolerance of 0.02 is more than five times that, so a chance
    // failure is very unlikely.
    EXPECT_NEAR(under / double(n), 1.0 / 7, 0.02);
    EXPECT_NEAR(upper / double(n), 6.0 / 35, 0.02);
    EXPECT_NEAR(lower / double(n), 8.0 / 35, 0.02);
    EXPECT_NEAR(digit / double(n), 16.0 / 35, 0.02);
    // Two calls in quick succession must differ. A generator seeded afresh from a coarse clock in
    // each call would return the same text twice.
    EXPECT_NE(NMGlobalHelper::getRandomString(15), NMGlobalHelper::getRandomString(15));
}

TEST(NMGlobalHelperAlone, VersionNumber)
{
    EXPECT_DOUBLE_EQ(NMGlobalHelper::getORVANEVersion(), 0.966);
}

namespace
{
// Offers one property for each shape of value the search has to turn into text: a list, a list of
// lists, one level deeper, and a number. Q_OBJECT in a source file needs the moc output included
// at the end of that file, or the class does not link.
class NMSearchable : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList Names MEMBER mNames)
    Q_PROPERTY(QList<QStringList> Inputs MEMBER mInputs)
    Q_PROPERTY(QList<QList<QStringList>> Nested MEMBER mNested)
    Q_PROPERTY(int Count MEMBER mCount)

public:
    QStringList mNames;
    QList<QStringList> mInputs;
    QList<QList<QStringList>> mNested;
    int mCount = 0;
};
} // namespace

struct SearchCase
{
    const char* term;
    // Names of the matching properties in the order they are reported. objectName, which QObject
    // itself declares, comes before those of the class.
    QStringList found;
};

void PrintTo(const SearchCase& c, std::ostream* os)
{
    *os << '"' << c.term << '"';
}

class NMSearchPropertyValues : public ::testing::TestWithParam<SearchCase>
{
};

TEST_P(NMSearchPropertyValues, FindsTheValueTextIgnoringCase)
{
    NMSearchable obj;
    // The term "foo" sits in the middle of this name, so a comparison of whole values or of their
    // beginnings would miss it.
    obj.setObjectName(QStringLiteral("xfoox"));
    obj.mNames = QStringList({QStringLiteral("north"), QStringLiteral("south")});
    // Becomes the text "a bFoo": a blank inside the first list, nothing between the lists. That is
    // why "a bFOO" is found and "b Foo" is not. In the same way the nested value below becomes
    // "deep erone".
    obj.mInputs = {{QStringLiteral("a"), QStringLiteral("b")}, {QStringLiteral("Foo")}};
    obj.mNested = {{{QStringLiteral("deep"), QStringLiteral("er")}}, {{QStringLiteral("one")}}};
    obj.mCount = 42;
    EXPECT_EQ(NMGlobalHelper::searchPropertyValues(&obj, QString::fromUtf8(GetParam().term)), GetParam().found);
}

// the lists of a step list follow each other without a separator; inner items are separated by
// single blanks
INSTANTIATE_TEST_SUITE_P(Terms, NMSearchPropertyValues,
                         ::testing::Values(SearchCase{"foo", {"objectName", "Inputs"}},
                                           SearchCase{"a bFOO", {"Inputs"}},
                                           SearchCase{"th so", {"Names"}},
                                           SearchCase{"deep erone", {"Nested"}},
                                           SearchCase{"42", {"Count"}},
                                           SearchCase{"b Foo", {}}));

TEST(NMSearchPropertyValues, NullObjectOrEmptyTermFindsNothing)
{
    // The name is the very term searched for, so the object does have something to find. An empty
    // term is contained in every text, and without its own check it would report every property.
    QObject obj;
    obj.setObjectName(QStringLiteral("x"));
    EXPECT_TRUE(NMGlobalHelper::searchPropertyValues(nullptr, QStringLiteral("x")).isEmpty());
    EXPECT_TRUE(NMGlobalHelper::searchPropertyValues(&obj, QString()).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// the dialogs, answered through the seam

TEST(NMDialogSeam, QuestionTextItemAndColourAreAnsweredThroughIt)
{
    // Dialogs opened by the helpers go to onExec instead of waiting for a user, and the number it
    // returns is taken as the dialog's result. execCount counts them.
    NMScriptedDialogs dialogs;
    QString asked;
    dialogs.onExec = [&asked](QDialog* dialog) {
        asked = dialog->windowTitle();
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
        {
            EXPECT_EQ(box->text(), "Really?");
            // Answering Yes would work even if the buttons passed in had been ignored, so the
            // presence of No is checked separately.
            EXPECT_NE(box->button(QMessageBox::No), nullptr);
            // The results are converted to int because a lambda's return type is deduced, and the
            // button and dialog codes are different enums.
            return int(QMessageBox::Yes);
        }
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            // getText and getItem both arrive as a QInputDialog. Only getItem fills the list of
            // items, so an empty list tells the two apart.
            if (input->comboBoxItems().isEmpty())
            {
                EXPECT_EQ(input->textValue(), "draft");
                input->setTextValue(QStringLiteral("final"));
            }
            else
            {
                EXPECT_EQ(input->textValue(), "b") << "the current item is preselected";
                // Index 1 of the call is "b". Changing it to "c" shows that the result is read
                // from the dialog afterwards and not from the arguments.
                input->setTextValue(QStringLiteral("c"));
            }
            return int(QDialog::Accepted);
        }
        if (auto* colours = qobject_cast<QColorDialog*>(dialog))
        {
            EXPECT_EQ(colours->currentColor(), QColor(Qt::red));
            colours->setCurrentColor(Qt::blue);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };

    EXPECT_EQ(NMGlobalHelper::question(nullptr, QStringLiteral("Ask"), QStringLiteral("Really?"),
                                       QMessageBox::Yes | QMessageBox::No),
              QMessageBox::Yes);
    EXPECT_EQ(asked, "Ask");
    // Starts as false, so a true after the call must have been written by the helper.
    bool ok = false;
    EXPECT_EQ(NMGlobalHelper::getText(nullptr, QStringLiteral("Name"), QStringLiteral("Name:"), QStringLiteral("draft"), &ok),
              "final");
    EXPECT_TRUE(ok);
    EXPECT_EQ(NMGlobalHelper::getItem(nullptr, QStringLiteral("Pick"), QStringLiteral("Pick:"), {"a", "b", "c"}, 1, false, &ok),
              "c");
    EXPECT_TRUE(ok);
    EXPECT_EQ(NMGlobalHelper::getColour(Qt::red, nullptr, QStringLiteral("Colour")), QColor(Qt::blue));
    // Question, text, item and colour: one dialog for each call, none opened twice.
    EXPECT_EQ(dialogs.execCount, 4);

    // The flag is still true from getItem, so the false expected below must come from the
    // cancelled call. A cancelled text is empty, not the default "draft", and a cancelled colour
    // is invalid, not the red it started with.
    dialogs.onExec = [](QDialog*) { return int(QDialog::Rejected); };
    EXPECT_TRUE(NMGlobalHelper::getText(nullptr, QStringLiteral("Name"), QString(), QStringLiteral("draft"), &ok).isEmpty());
    EXPECT_FALSE(ok);
    EXPECT_FALSE(NMGlobalHelper::getColour(Qt::red, nullptr, QStringLiteral("Colour")).isValid());

    // onExec still rejects at this point, yet the answers below come back: folder and file choices
    // are answered from these two fields, and what was asked is kept in the request lists.
    dialogs.folderAnswer = QStringLiteral("/data");
    dialogs.fileAnswer = QStringLiteral("/data/f.ovd");
    EXPECT_EQ(NMGlobalHelper::getExistingDirectory(nullptr, QStringLiteral("Where"), QStringLiteral("/tmp")), "/data");
    EXPECT_EQ(NMGlobalHelper::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("~"), QStringLiteral("*.ovd")),
              "/data/f.ovd");
    EXPECT_EQ(NMGlobalHelper::getOpenFileName(nullptr, QStringLiteral("Open"), QStringLiteral("~"), QString()), "/data/f.ovd");
    // Fatal on purpose, since at(0) on an empty list would abort the whole program.
    ASSERT_EQ(dialogs.folderRequests.size(), 1);
    EXPECT_EQ(dialogs.folderRequests.at(0).caption, "Where");
    EXPECT_EQ(dialogs.folderRequests.at(0).dir, "/tmp");
    ASSERT_EQ(dialogs.fileRequests.size(), 2);
    // Requests are kept in call order, the save dialog first and the open dialog second; the flag
    // tells the kinds apart.
    EXPECT_TRUE(dialogs.fileRequests.at(0).save);
    EXPECT_EQ(dialogs.fileRequests.at(0).filter, "*.ovd");
    EXPECT_FALSE(dialogs.fileRequests.at(1).save);
    // the dialogs start in the home folder for "~", which they would take for a folder's name
    EXPECT_EQ(dialogs.fileRequests.at(0).dir, QDir::homePath());
    EXPECT_EQ(dialogs.fileRequests.at(1).dir, QDir::homePath());
    NMGlobalHelper::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("~/maps/a.tif"), QString());
    EXPECT_EQ(dialogs.fileRequests.last().dir, QDir::homePath() + QStringLiteral("/maps/a.tif"));
    // Only "~" alone or "~/" at the start means the home folder. "~maps" is an ordinary name and
    // has to be passed on unchanged.
    NMGlobalHelper::getSaveFileName(nullptr, QStringLiteral("Save"), QStringLiteral("~maps"), QString());
    EXPECT_EQ(dialogs.fileRequests.last().dir, QStringLiteral("~maps"));
}

TEST(NMDialogSeam, MultiLineInputReturnsTheEditedTextOrNull)
{
    NMScriptedDialogs dialogs;
    dialogs.onExec = [](QDialog* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "SQL");
        EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
        auto* edit = dialog->findChild<NMParamEdit*>();
        EXPECT_NE(edit, nullptr);
        // ASSERT_NE cannot be used in a lambda that returns a value, because it expands to a bare
        // return. The check is therefore repeated by hand before the pointer is used.
        if (edit == nullptr)
        {
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(edit->toPlainText(), "select *\nfrom t");
        edit->setPlainText(QStringLiteral("select 1"));
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(NMGlobalHelper::getMultiLineInput(QStringLiteral("SQL"), QStringLiteral("select *\nfrom t")), "select 1");

    dialogs.onExec = [](QDialog*) { return int(QDialog::Rejected); };
    const QString cancelled = NMGlobalHelper::getMultiLineInput(QStringLiteral("SQL"), QStringLiteral("x"));
    // Stricter than a check for emptiness: an empty but non-null string would fail, so null is
    // what marks a cancelled input.
    EXPECT_TRUE(cancelled.isNull());
}

TEST(NMDialogSeam, MultiItemSelectionReturnsTheSelectedItems)
{
    NMScriptedDialogs dialogs;
    // A cancelled dialog would give an empty list as well. Only the count on the next line shows
    // that none was opened.
    EXPECT_TRUE(NMGlobalHelper::getMultiItemSelection(QStringLiteral("Pick"), QStringLiteral("Columns"), {}).isEmpty());
    EXPECT_EQ(dialogs.execCount, 0) << "nothing to choose, nothing asked";

    dialogs.onExec = [](QDialog* dialog) {
        EXPECT_NE(dialog->findChild<QLabel*>(), nullptr);
        EXPECT_EQ(dialog->findChild<QLabel*>()->text(), "Columns");
        auto* view = dialog->findChild<QListView*>();
        EXPECT_NE(view, nullptr);
        if (view == nullptr)
        {
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(view->selectionMode(), QAbstractItemView::MultiSelection);
        // Select adds to the selection, so both rows stay chosen: row 2 is "value" and row 0 is
        // "area". They are picked in reverse to keep the order of clicks apart from the order of
        // the list.
        for (int row : {2, 0})
        {
            view->selectionModel()->select(view->model()->index(row, 0), QItemSelectionModel::Select);
        }
        return int(QDialog::Accepted);
    };
    QStringList chosen = NMGlobalHelper::getMultiItemSelection(QStringLiteral("Pick"), QStringLiteral("Columns"),
                                                               {"area", "name", "value"});
    // The order in which the items come back is not part of what is checked, so it is levelled out
    // first.
    chosen.sort();
    EXPECT_EQ(chosen, QStringList({"area", "value"}));

    dialogs.onExec = [](QDialog*) { return int(QDialog::Rejected); };
    EXPECT_TRUE(NMGlobalHelper::getMultiItemSelection(QStringLiteral("Pick"), QStringLiteral("Columns"), {"a"}).isEmpty());
}

// ---------------------------------------------------------------------------------------------
// the NetCDF variable choice, on files made by ncgen

class NMNetCDFVarPath : public ::testing::Test
{
protected:
    /** A netCDF file made by ncgen from \a cdl in the format \a kind ("nc4", "classic"). */
    QString makeFile(const QString& cdl, const QString& kind)
    {
        // The format is also the file name, so two files of one format in the same test would
        // share a path.
        const QString ncFile = mDir.filePath(QStringLiteral("%1.nc").arg(kind));
        QString errors;
        // A fatal check is impossible in a method that returns a value. After a failure the path
        // is still returned and the test goes on.
        EXPECT_TRUE(nmdesktoptest::ncgen(ncFile, cdl, kind, &errors)) << errors.toStdString();
        return ncFile;
    }

    // Has to be declared before mDir, which is initialised from its path. The folder is deleted
    // with the fixture.
    QTemporaryDir mTemp;
    QDir mDir{mTemp.path()};
};

TEST_F(NMNetCDFVarPath, ListsVariablesWithoutCoordinatesAndOverviews)
{
    // x and y share their names with dimensions and are left out as coordinates. The excluded text
    // removes the v in OVERVIEWS_1 by its group and overviews_u by its own name. Three variables
    // remain. The group sub uses x and y from the root and adds only z.
    const QString nc = makeFile(QStringLiteral(R"(netcdf groups {
dimensions:
    x = 3 ;
    y = 2 ;
variables:
    double x(x) ;
    double y(y) ;
    int v(y, x) ;
    int after(x) ;
group: OVERVIEWS_1 {
  variables:
    int v(y, x) ;
  }
group: sub {
  dimensions:
    z = 4 ;
  variables:
    float u(z, y, x) ;
    float overviews_u(y, x) ;
  }
})"),
                                QStringLiteral("nc4"));

    NMScriptedDialogs dialogs;
    QStringList offered;
    dialogs.onExec = [&offered](QDialog* dialog) {
        auto* input = qobject_cast<QInputDialog*>(dialog);
        EXPECT_NE(input, nullptr);
        if (input == nullptr)
        {
            return int(QDialog::Rejected);
        }
        EXPECT_EQ(input->windowTitle(), "NcVars...");
        EXPECT_EQ(input->labelText(), "Pick a variable to display");
        EXPECT_FALSE(input->isComboBoxEditable());
        EXPECT_EQ(input->textValue(), input->comboBoxItems().value(0)) << "the first entry is preselected";
        offered = input->comboBoxItems();
        // value() gives an empty string where at() would abort, so a list that is too short fails
        // in the comparisons below.
        input->setTextValue(offered.value(2));
        return int(QDialog::Accepted);
    };
    // The result is the whole label, sizes included, not the bare path. Dimensions appear in the
    // reverse of their declared order: u(z, y, x) is labelled x, y, z.
    EXPECT_EQ(NMGlobalHelper::getNetCDFVarPathInput(nc, QStringLiteral("OVERVIEWS_")), "/sub/u (x: 3, y: 2, z: 4)");
    // variables in name order, then the sub-groups; the exclusion ignores case
    EXPECT_EQ(offered, QStringList({"/after (x: 3)", "/v (x: 3, y: 2)", "/sub/u (x: 3, y: 2, z: 4)"}));

    // Cancelling does not give an empty string but a text with the prefix "ERROR - ", the same one
    // that unreadable files produce.
    dialogs.onExec = [](QDialog*) { return int(QDialog::Rejected); };
    EXPECT_EQ(NMGlobalHelper::getNetCDFVarPathInput(nc, QStringLiteral("OVERVIEWS_")),
              "ERROR - Well, you canceled it - not much I can do about that!");
}

TEST_F(NMNetCDFVarPath, ClassicFileListsItsRootVariable)
{
    const QString nc = makeFile(QStringLiteral(R"(netcdf flat {
dimensions:
    x = 5 ;
    y = 4 ;
variables:
    float x(x) ;
    float y(y) ;
    short v(y, x) ;
})"),
                                QStringLiteral("classic"));
    QStringList offered;
    NMScriptedDialogs dialogs;
    dialogs.onExec = [&offered](QDialog* dialog) {
        offered = static_cast<QInputDialog*>(dialog)->comboBoxItems();
        // Accepts without choosing anything, so the result is the entry that was preselected.
        return int(QDialog::Accepted);
    };
    EXPECT_EQ(NMGlobalHelper::getNetCDFVarPathInput(nc, QStringLiteral("OVERVIEWS_")), "/v (x: 5, y: 4)");
    EXPECT_EQ(offered, QStringList({"/v (x: 5, y: 4)"}));
}

TEST_F(NMNetCDFVarPath, UnreadableFilesAreReportedWithoutADialog)
{
    NMScriptedDialogs dialogs;
    const QString text = mDir.filePath(QStringLiteral("plain.nc"));
    QFile out(text);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("not a netCDF file\n");
    // The text may sit in the buffer until the file is closed, and the helper must find it on
    // disk.
    out.close();
    for (const QString& file : {mDir.filePath(QStringLiteral("missing.nc")), text})
    {
        const QString result = NMGlobalHelper::getNetCDFVarPathInput(file, QStringLiteral("OVERVIEWS_"));
        EXPECT_TRUE(result.startsWith(QLatin1String("ERROR - "))) << result.toStdString();
    }
    EXPECT_EQ(dialogs.execCount, 0);
}

// ---------------------------------------------------------------------------------------------
// table databases without a main window

TEST(NMAttachDatabaseAlone, RunsNothingForMissingFilesOrClosedConnections)
{
    // Declared outside the inner block so that the folder outlives the connection to the file in
    // it.
    QTemporaryDir temp;
    const QString target = QDir(temp.path()).filePath(QStringLiteral("target.ovd"));
    {
        // The handle and the query have to be gone before removeDatabase, otherwise Qt warns that
        // the connection is still in use. The block ends their lives in time.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("attachAlone"));
        db.setDatabaseName(target);
        ASSERT_TRUE(db.open());
        const QString missing = QDir(temp.path()).filePath(QStringLiteral("missing.ovd"));
        EXPECT_FALSE(NMGlobalHelper::attachDatabase(db, missing, QStringLiteral("missing")));
        EXPECT_FALSE(QFile::exists(missing)) << "SQLite would have created the file";
        QSqlQuery query(db);
        ASSERT_TRUE(query.exec(QStringLiteral("select count(*) from pragma_database_list")));
        ASSERT_TRUE(query.next());
        // A new connection lists only "main". A second row would mean that the missing file had
        // been attached after all.
        EXPECT_EQ(query.value(0).toInt(), 1);
        // Ends the running select, so that no open statement is left when the connection is
        // closed.
        query.finish();
        // An empty list counts as success, since there is nothing to detach.
        EXPECT_TRUE(NMGlobalHelper::detachMultipleDbs(db, {}));
        EXPECT_TRUE(NMGlobalHelper::identifyExternalDbs(db, QStringLiteral("select * from t")).isEmpty());
        // With the connection closed no SQL can be run, and both calls below must report that as
        // false. The first names a file in an existing folder, so its path alone is no reason to
        // fail.
        db.close();
        EXPECT_FALSE(NMGlobalHelper::attachMultipleDbs(db, {target}));
        EXPECT_FALSE(NMGlobalHelper::detachDatabase(db, QStringLiteral("x")));
    }
    QSqlDatabase::removeDatabase(QStringLiteral("attachAlone"));
}

#include "NMGlobalHelperTest.moc"
