/*
 * Opens the settings dialog of a test tool over a temporary tool table and works it through its
 * real widgets. The fixture loads the table into the tool before it opens the dialog, then waits
 * until the window is on screen. Helpers find a row by name, open its editor or press its "..."
 * button; edits travel from the editor to the tool's dynamic property and from there into the
 * table when the save button is pressed. The tests therefore compare three places: the sheet, the
 * tool and the table.
 */
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "NMAbstractAction.h"
#include "NMDialogTestSupport.h"
#include "NMUserToolTestSupport.h"
#include "QtTreePropertyBrowser.h"
#include "QtVariantProperty.h"

using nmdesktoptest::NMScriptedDialogs;
using nmtooltest::LogCollector;
using nmtooltest::TestTool;
using nmtooltest::ToolFolder;

namespace
{
class NMToolSettingsDialogTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.dir.isValid());
        // The extra column lists the choices of the input "kind", one per row: "low" and "high".
        // The value stored for "kind" below is "medium", which is neither, so the fallback to the
        // first choice can be tested.
        folder.create(QStringLiteral(", kindEnum TEXT"));
        folder.exec(QStringLiteral("INSERT INTO \"%1\" (kindEnum) VALUES ('low');"
                                   "INSERT INTO \"%1\" (kindEnum) VALUES ('high');"));
        // The order of these inserts is the order of rows that ShowsOneRowPerInput expects.
        folder.addInput(QStringLiteral("depth"), QStringLiteral("/old/depth.tif"), QStringLiteral("NM_ACTION_INPUT_OPEN_FILENAME"));
        folder.addInput(QStringLiteral("label"), QStringLiteral("hello"), QStringLiteral("NM_ACTION_INPUT_TEXT"));
        folder.addInput(QStringLiteral("flag"), QStringLiteral("YES"), QStringLiteral("NM_ACTION_INPUT_BOOLEAN"));
        folder.addInput(QStringLiteral("kind"), QStringLiteral("medium"), QStringLiteral("NM_ACTION_INPUT_ENUM"));
        folder.addInput(QStringLiteral("sel"), QStringLiteral("4"), QStringLiteral("NM_ACTION_INPUT_LAYER_SELECTION"));
        folder.addInput(QStringLiteral("box"), QStringLiteral("0 1 0 1"), QStringLiteral("NM_ACTION_INPUT_LAYER_SELBBOX"));
        tool = std::make_unique<TestTool>(folder, &log.logger);
        // The dialog takes its rows from what the tool has loaded, so the reload has to come
        // before callConfigDlg.
        tool->reloadUserConfig();
        tool->callConfigDlg();
        ASSERT_NE(tool->dialog(), nullptr);
        // The helpers below look for visible widgets, and a child is not visible until its window
        // has been shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(tool->dialog()));
    }

    QtTreePropertyBrowser* browser() const { return tool->dialog()->findChild<QtTreePropertyBrowser*>(); }

    // Searches the top-level items for an exact name and returns null when there is none. Fetch
    // the item again after an edit and don't keep it, because an edit rebuilds the sheet.
    QtBrowserItem* row(const QString& name) const
    {
        for (QtBrowserItem* item : browser()->topLevelItems())
        {
            if (item->property()->propertyName() == name)
            {
                return item;
            }
        }
        return nullptr;
    }

    QStringList rowNames() const
    {
        QStringList names;
        for (QtBrowserItem* item : browser()->topLevelItems())
        {
            names << item->property()->propertyName();
        }
        return names;
    }

    /** Opens the editor of row \a name and returns its visible widget of type T. */
    template <class T>
    T* editor(const QString& name)
    {
        QtBrowserItem* item = row(name);
        // Not an ASSERT, since those return without a value and can't be used in a function that
        // returns a pointer.
        EXPECT_NE(item, nullptr) << name.toStdString();
        if (item == nullptr)
        {
            return nullptr;
        }
        // Editing creates the editor widget; the events are processed so that it is shown before
        // the search below.
        browser()->editItem(item);
        QApplication::processEvents();
        for (T* widget : browser()->findChildren<T*>())
        {
            // Hidden widgets are found too, so the visibility test picks the editor that is open
            // now.
            if (widget->isVisible())
            {
                return widget;
            }
        }
        return nullptr;
    }

    // Opens the row's line editor first, since the "..." button appears together with it. Returns
    // false if there is no such editor or no visible button, which lets a test tell "nothing to
    // press" from "pressed without effect".
    bool pressAuxButton(const QString& name)
    {
        if (editor<QLineEdit>(name) == nullptr)
        {
            return false;
        }
        for (QPushButton* button : browser()->findChildren<QPushButton*>())
        {
            if (button->text() == QLatin1String("...") && button->isVisible())
            {
                button->click();
                QApplication::processEvents();
                return true;
            }
        }
        return false;
    }

    // The tool is declared last and so destroyed first, while the logger and the table it was
    // built on still exist.
    ToolFolder folder;
    LogCollector log;
    std::unique_ptr<TestTool> tool;
};

TEST_F(NMToolSettingsDialogTest, ShowsOneRowPerInput)
{
    EXPECT_EQ(rowNames(), (QStringList{QStringLiteral("depth"), QStringLiteral("label"), QStringLiteral("flag"),
                                       QStringLiteral("kind")}))
        << "selection inputs are not shown";
    EXPECT_EQ(row(QStringLiteral("flag"))->property()->valueText(), QStringLiteral("yes"));
    EXPECT_EQ(row(QStringLiteral("kind"))->property()->valueText(), QStringLiteral("low"))
        << "a value among none of the choices shows the first one";
    // The sheet shows "low", but opening it must not write that fallback into the tool.
    EXPECT_EQ(tool->property("kind").toString(), QStringLiteral("medium"));

    QStringList buttons;
    // Looking at direct children leaves out buttons that sit deeper, such as those inside the
    // property browser.
    for (QPushButton* button : tool->dialog()->findChildren<QPushButton*>(QString(), Qt::FindDirectChildrenOnly))
    {
        buttons << button->text();
    }
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("Save to Database"), QStringLiteral("Close")}));
}

TEST_F(NMToolSettingsDialogTest, EditsReachTheToolThroughEachNewSheet)
{
    auto* flag = editor<QComboBox>(QStringLiteral("flag"));
    ASSERT_NE(flag, nullptr);
    // The stored "YES" is shown as the first choice, so index 1 is a real change, to "no"; setting
    // the current index again would emit nothing.
    flag->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(tool->property("flag").toString(), QStringLiteral("no"));

    // the sheet was rebuilt; its new editors still reach the tool
    auto* label = editor<QLineEdit>(QStringLiteral("label"));
    ASSERT_NE(label, nullptr);
    label->setText(QStringLiteral("renamed"));
    // setText does not count as typing and emits no editingFinished; the Return key commits the
    // text.
    QTest::keyClick(label, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(tool->property("label").toString(), QStringLiteral("renamed"));

    auto* kind = editor<QComboBox>(QStringLiteral("kind"));
    ASSERT_NE(kind, nullptr);
    kind->setCurrentIndex(1);
    QApplication::processEvents();
    EXPECT_EQ(tool->property("kind").toString(), QStringLiteral("high"));
    // The earlier edits are checked again here, since each sheet built after an edit has to carry
    // them over.
    EXPECT_EQ(tool->property("flag").toString(), QStringLiteral("no"));
    EXPECT_EQ(row(QStringLiteral("label"))->property()->valueText(), QStringLiteral("renamed"));

    // edits stay unsaved until "Save to Database"
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'flag'")), QStringLiteral("YES"));
    for (QPushButton* button : tool->dialog()->findChildren<QPushButton*>())
    {
        if (button->text() == QLatin1String("Save to Database"))
        {
            // The save button also closes the dialog, but the dialog object stays and can still be
            // asked whether it is visible.
            button->click();
        }
    }
    EXPECT_FALSE(tool->dialog()->isVisible());
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'flag'")), QStringLiteral("no"));
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'kind'")), QStringLiteral("high"));
}

// By default a QDialog closes on Escape, and Return presses a default button. Both are tried here,
// on the dialog itself and on a button that could react by itself.
TEST_F(NMToolSettingsDialogTest, ReturnAndEscapeNeitherSaveNorClose)
{
    // Changes the tool without going through an editor, so that a save set off by a key would show
    // up as "unsaved" in the table.
    tool->setProperty("label", QStringLiteral("unsaved"));
    QPushButton* close = nullptr;
    for (QPushButton* button : tool->dialog()->findChildren<QPushButton*>())
    {
        if (button->text() == QLatin1String("Close"))
        {
            close = button;
        }
    }
    ASSERT_NE(close, nullptr);
    // The casts give both entries one type, which the braced list needs. Close comes second
    // because a push button in a dialog can take Return as a click.
    for (QWidget* target : {static_cast<QWidget*>(tool->dialog()), static_cast<QWidget*>(close)})
    {
        for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter, Qt::Key_Escape})
        {
            QTest::keyClick(target, key);
            QApplication::processEvents();
            EXPECT_TRUE(tool->dialog()->isVisible()) << target->metaObject()->className() << " " << key;
        }
    }
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'label'")), QStringLiteral("hello"));
    close->click();
    EXPECT_FALSE(tool->dialog()->isVisible());
    // Closing discards the edit: the table still holds its first value.
    EXPECT_EQ(folder.value(QStringLiteral("InputValue"), QStringLiteral("Input = 'label'")), QStringLiteral("hello"));
}

TEST_F(NMToolSettingsDialogTest, ChoosersByInputType)
{
    NMScriptedDialogs dialogs;
    // The blank in the name shows that the path arrives whole. No file is created, as the scripted
    // chooser just hands the text back.
    const QString chosen = QDir(folder.path()).absoluteFilePath(QStringLiteral("new depth.tif"));
    dialogs.fileAnswer = chosen;
    dialogs.folderAnswer = folder.path();

    // A text input has the "..." button as well, but pressing it must open nothing and leave the
    // value alone.
    ASSERT_TRUE(pressAuxButton(QStringLiteral("label")));
    EXPECT_TRUE(dialogs.fileRequests.isEmpty());
    EXPECT_TRUE(dialogs.folderRequests.isEmpty());
    EXPECT_EQ(tool->property("label").toString(), QStringLiteral("hello"));

    ASSERT_TRUE(pressAuxButton(QStringLiteral("depth")));
    ASSERT_EQ(dialogs.fileRequests.size(), 1);
    EXPECT_EQ(dialogs.fileRequests.first().caption, QStringLiteral("Select Input File ..."));
    EXPECT_FALSE(dialogs.fileRequests.first().save);
    EXPECT_EQ(tool->property("depth").toString(), chosen);
    EXPECT_EQ(row(QStringLiteral("depth"))->property()->valueText(), chosen);

    // a cancelled chooser changes nothing
    dialogs.fileAnswer.clear();
    ASSERT_TRUE(pressAuxButton(QStringLiteral("depth")));
    // An empty answer stands for a cancelled chooser. The count of 2 shows that it was opened, so
    // the unchanged value is not due to a press that did nothing.
    EXPECT_EQ(dialogs.fileRequests.size(), 2);
    EXPECT_EQ(tool->property("depth").toString(), chosen);
}

} // namespace
