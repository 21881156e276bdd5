/*
 * Checks three widgets on their own, without the main window: the stack of collapsible panels, the
 * find and replace dialog and the notifications log. The cases drive them as a user would, through
 * the buttons, text fields and context menu found among their children, and then look at the
 * layout or the text. The lookups go by child order or by visible label, so both are part of what
 * is tested.
 */
#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDate>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBrowser>
#include <QTextEdit>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "NMFindReplaceDialog.h"
#include "NMLogWidget.h"
#include "NMWidgetListView.h"

// ---------------------------------------------------------------------------------------------
// the panel stack

class NMWidgetListViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        for (const char* label : {"Map Layers", "Table &Objects", "Model Components", "User Models"})
        {
            // Plain labels serve as panels because they contain no push button, which keeps the
            // buttons found in the stack limited to its headers.
            auto* panel = new QLabel(QString::fromLatin1(label));
            mPanels << panel;
            mStack.addWidgetItem(panel, QString::fromLatin1(label));
        }
    }

    // Relies on the stack having one button per panel, created in the order of the panels. An
    // index out of range gives null.
    QPushButton* header(int idx) { return mStack.findChildren<QPushButton*>().value(idx); }
    // A closed panel is taken out of the layout, where indexOf then returns -1, and is not merely
    // hidden.
    bool inLayout(int idx) { return mStack.layout()->indexOf(mPanels.at(idx)) >= 0; }

    NMWidgetListView mStack;
    QList<QWidget*> mPanels;
};

TEST_F(NMWidgetListViewTest, PanelsByIndexAndLabel)
{
    // A null widget must be ignored, so the count stays at the four panels from SetUp.
    mStack.addWidgetItem(nullptr, QStringLiteral("nothing"));
    ASSERT_EQ(mStack.getWidgetItemCount(), 4);
    EXPECT_EQ(mStack.getWidgetItemName(1), "Table Objects") << "the mnemonic is not part of the name";
    EXPECT_EQ(mStack.getWidgetItemName(3), "User Models");
    EXPECT_TRUE(mStack.getWidgetItemName(4).isEmpty());
    EXPECT_TRUE(mStack.getWidgetItemName(-1).isEmpty());
    EXPECT_EQ(mStack.getWidgetItem(2), mPanels.at(2));
    EXPECT_EQ(mPanels.at(2)->parent(), &mStack);
    EXPECT_TRUE(mStack.isWidgetItemVisible(0));
    EXPECT_FALSE(mStack.isWidgetItemVisible(7));

    // Both calls with a bad index write to stderr, so they have to run between the start and the
    // end of the capture. The messages contain a source line number, and the text before and after
    // it is matched separately to leave that number open.
    testing::internal::CaptureStderr();
    EXPECT_EQ(mStack.getWidgetItem(4), nullptr);
    mStack.setWidgetItemVisible(5, false);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("WARNING - NMWidgetListView::getWidgetItem, l. "), std::string::npos) << err;
    EXPECT_NE(err.find(": Couldn't find a widget at index 4"), std::string::npos) << err;
    EXPECT_NE(err.find("ERROR - NMWidgetListView::setWidgetItemVisible, l. "), std::string::npos) << err;
    EXPECT_NE(err.find(": Index out of range!"), std::string::npos) << err;
    for (int idx = 0; idx < 4; ++idx)
    {
        EXPECT_TRUE(mStack.isWidgetItemVisible(idx)) << "a bad index changes nothing";
    }
}

TEST_F(NMWidgetListViewTest, ClosedPanelsLeaveTheLayoutAndComeBackUnderTheirHeader)
{
    // A child reports itself visible only while its window is shown, so without this the isVisible
    // checks on the panels could not succeed.
    mStack.show();
    header(1)->click();
    EXPECT_FALSE(mStack.isWidgetItemVisible(1));
    EXPECT_FALSE(mPanels.at(1)->isVisible());
    EXPECT_FALSE(inLayout(1));

    header(1)->click();
    EXPECT_TRUE(mStack.isWidgetItemVisible(1));
    EXPECT_TRUE(mPanels.at(1)->isVisible());
    // A reopened panel goes back directly below its own header and not to the end of the stack.
    EXPECT_EQ(mStack.layout()->indexOf(mPanels.at(1)), mStack.layout()->indexOf(header(1)) + 1);
}

TEST_F(NMWidgetListViewTest, PanelsSetWhileTheStackIsHiddenKeepTheirPlace)
{
    // as the main window does while it is built: its panels are laid out before it is shown
    mStack.setWidgetItemVisible(3, false);
    mStack.show();
    for (int idx : {0, 1, 2})
    {
        EXPECT_TRUE(inLayout(idx)) << idx;
        EXPECT_TRUE(mPanels.at(idx)->isVisible()) << idx;
    }
    EXPECT_FALSE(inLayout(3));
    EXPECT_FALSE(mStack.isWidgetItemVisible(3));
    // an open panel sits below its header and above the next one
    EXPECT_LT(header(0)->geometry().bottom(), mPanels.at(0)->geometry().top() + 1);
    // QRect's bottom() is top + height - 1, so a neighbour that follows directly starts one above
    // it. The + 1 lets the two values be equal at most.
    EXPECT_LT(mPanels.at(0)->geometry().bottom(), header(1)->geometry().top() + 1);
}

// ---------------------------------------------------------------------------------------------
// find and replace

struct ReplaceCase
{
    const char* label;
    const char* text;
    const char* find;
    const char* replacement;
    bool regex;
    const char* result;
};

// GoogleTest calls this to describe a parameter, so a failing case shows its label instead of the
// bytes of the struct.
void PrintTo(const ReplaceCase& c, std::ostream* os)
{
    *os << c.label;
}

// Serves the parameterized cases and a plain TEST_F alike. The latter has no parameter, so it must
// not call GetParam, and neither may the helpers here.
class NMFindReplace : public ::testing::TestWithParam<ReplaceCase>
{
protected:
    // Field 0 is the text to find and field 1 the replacement, in the order in which the dialog
    // creates them. The edited QTextEdit is not a child of the dialog and is not counted.
    static QTextEdit* field(NMFindReplaceDialog& dialog, int idx) { return dialog.findChildren<QTextEdit*>().value(idx); }
    static QCheckBox* option(NMFindReplaceDialog& dialog, const char* text)
    {
        for (QCheckBox* box : dialog.findChildren<QCheckBox*>())
        {
            if (box->text() == QLatin1String(text))
            {
                return box;
            }
        }
        return nullptr;
    }
    static QPushButton* replaceButton(NMFindReplaceDialog& dialog)
    {
        for (QPushButton* button : dialog.findChildren<QPushButton*>())
        {
            if (button->text() == QLatin1String("Replace"))
            {
                return button;
            }
        }
        return nullptr;
    }
};

TEST_P(NMFindReplace, ReplacesEveryMatchInTheWholeText)
{
    const ReplaceCase& c = GetParam();
    QTextEdit edit;
    edit.setPlainText(QString::fromUtf8(c.text));
    NMFindReplaceDialog dialog(&edit);
    ASSERT_NE(option(dialog, "Use Regular Expression (PCRE)"), nullptr);
    option(dialog, "Use Regular Expression (PCRE)")->setChecked(c.regex);
    field(dialog, 0)->setPlainText(QString::fromUtf8(c.find));
    field(dialog, 1)->setPlainText(QString::fromUtf8(c.replacement));
    // A disabled button ignores click(), so the search text has to be set first, and this check
    // keeps a dead click from looking like a failed replacement.
    ASSERT_TRUE(replaceButton(dialog)->isEnabled());
    replaceButton(dialog)->click();
    EXPECT_EQ(edit.toPlainText().toStdString(), c.result);
}

// "literal" and "regexDot" use the same search text: as plain text a.b leaves aXb alone, as a
// pattern it matches it. In "backReference" \1 stands for the digits, so 12px turns into 12pt. A
// pattern that does not compile leaves the text unchanged.
INSTANTIATE_TEST_SUITE_P(
    Texts, NMFindReplace,
    ::testing::Values(ReplaceCase{"literal", "a.b a.b aXb", "a.b", "c", false, "c c aXb"},
                      ReplaceCase{"literalIsCaseSensitive", "Foo foo", "foo", "bar", false, "Foo bar"},
                      ReplaceCase{"backReference", "12px 3px", "(\\d+)px", "\\1pt", true, "12pt 3pt"},
                      ReplaceCase{"regexDot", "a.b aXb", "a.b", "c", true, "c c"},
                      ReplaceCase{"invalidPattern", "(a)", "(", "x", true, "(a)"}));

TEST_F(NMFindReplace, SelectedTextOnlyAndTheReplaceButton)
{
    QTextEdit edit;
    edit.setPlainText(QStringLiteral("one two one"));
    NMFindReplaceDialog dialog(&edit);
    EXPECT_FALSE(replaceButton(dialog)->isEnabled()) << "nothing to find";
    field(dialog, 0)->setPlainText(QStringLiteral("one"));
    EXPECT_TRUE(replaceButton(dialog)->isEnabled());
    field(dialog, 1)->setPlainText(QStringLiteral("1"));
    option(dialog, "Selected Text")->setChecked(true);

    QTextCursor cursor = edit.textCursor();
    // Positions 4 to 11 select "two one", so only the second "one" is replaced and the first,
    // outside the selection, stays.
    cursor.setPosition(4);
    cursor.setPosition(11, QTextCursor::KeepAnchor);
    edit.setTextCursor(cursor);
    dialog.findreplace();
    EXPECT_EQ(edit.toPlainText(), "one two 1");

    // with nothing selected the empty selection gives nothing at the cursor
    cursor.setPosition(0);
    edit.setTextCursor(cursor);
    dialog.findreplace();
    EXPECT_EQ(edit.toPlainText(), "one two 1");

    field(dialog, 0)->clear();
    EXPECT_FALSE(replaceButton(dialog)->isEnabled());
}

// ---------------------------------------------------------------------------------------------
// the notifications log without a model

TEST(NMLogWidgetAlone, HeaderLineAndClear)
{
    NMLogWidget log;
    // The title line carries the current date in Qt's default text form. It is compared as a
    // prefix because the rest of the line is not fixed here.
    const QString header = QStringLiteral("ORVANE GUI - %1, ").arg(QDate::currentDate().toString());
    EXPECT_TRUE(log.toPlainText().startsWith(header)) << log.toPlainText().toStdString();
    EXPECT_EQ(log.toPlainText().count(QLatin1Char('\n')), 1) << "the header and one line break";

    log.insertHtml(QStringLiteral("10:00:00 <b>INFO</b>: Running X: done <br>"));
    EXPECT_TRUE(log.toPlainText().contains(QLatin1String("Running X: done")));

    // the context menu's one entry clears the log
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(5, 5));
    // A scroll area gets its context menu events through the viewport. The menu has to open
    // without blocking, since sendEvent must return before the entry can be triggered.
    QApplication::sendEvent(log.viewport(), &event);
    QMenu* menu = log.findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().at(0)->text(), "Clear");
    menu->actions().at(0)->trigger();
    menu->close();
    // Clearing writes the header again, so the log ends up as it was when new, with its one line
    // break.
    EXPECT_TRUE(log.toPlainText().startsWith(header));
    EXPECT_FALSE(log.toPlainText().contains(QLatin1String("Running")));
    EXPECT_EQ(log.toPlainText().count(QLatin1Char('\n')), 1);
}

TEST(NMLogWidgetAlone, LoadsNothingThatAMessageNames)
{
    QTemporaryDir temp;
    const QString png = QDir(temp.path()).filePath(QStringLiteral("x.png"));
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(png));
    const QString html = QStringLiteral("<img src=\"%1\">").arg(QUrl::fromLocalFile(png).toString());

    // Asking the document for the resource makes the browser try to load it. The answer may be an
    // image or raw bytes, and either one counts as loaded.
    auto imageData = [&png](QTextBrowser& browser) {
        const QVariant res = browser.document()->resource(QTextDocument::ImageResource, QUrl::fromLocalFile(png));
        return !qvariant_cast<QImage>(res).isNull() || !res.toByteArray().isEmpty();
    };

    // a plain browser reads the file
    QTextBrowser plain;
    plain.insertHtml(html);
    // This is the control: it shows that the file can be read and that imageData notices it.
    // Without it, a false result for the log would prove nothing.
    ASSERT_TRUE(imageData(plain));

    NMLogWidget log;
    log.insertHtml(html);
    EXPECT_FALSE(imageData(log));
}
