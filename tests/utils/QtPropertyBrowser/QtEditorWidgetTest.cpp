/*
 * Drives the editor widgets and helpers of the property browser with synthetic keys, clicks and
 * context menu events, then compares the values, texts and signals that follow. Signal spies count
 * emissions, so a test can tell a change made by the user from one made through a setter. Dialogs
 * and context menus hold their caller in an event loop of their own; the code that answers them is
 * therefore queued with a zero timer before the call that opens them. Key tests place an editor
 * inside a recording parent to learn whether a key was consumed or passed upwards.
 */
#include <QAction>
#include <QCheckBox>
#include <QColorDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include "QtBoolEdit.h"
#include "QtCharEdit.h"
#include "QtColorEditWidget.h"
#include "QtCursorDatabase.h"
#include "QtFontEditWidget.h"
#include "QtKeySequenceEdit.h"
#include "QtPropertyBrowserUtils.h"

namespace
{
// A parent that writes down the keys that reach it.
class KeyWitness : public QWidget
{
public:
    // Key codes in order of arrival. The override leaves out the base class call, so the event
    // stays accepted and travels no further up.
    QList<int> keys;

protected:
    void keyPressEvent(QKeyEvent* event) override { keys << event->key(); }
};

//! Closes the modal dialog that the next click opens, from the event loop it runs.
template <class Dialog, class Close>
void whenDialogOpens(Close close)
{
    // The timer has to be armed before the click, because the click does not return until the
    // dialog has closed. The callback is captured by copy, since it runs after this function has
    // returned. Without an active modal widget of the given type the callback is not run.
    QTimer::singleShot(0, [close] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget()))
        {
            close(dialog);
        }
    });
}

TEST(QtPropertyBrowserUtils, ColourTextAndBrushImage)
{
    // The alpha stands apart from the three channels: an opaque red ends in (255), a translucent
    // one in (128).
    EXPECT_EQ(QtPropertyBrowserUtils::colorValueText(QColor(255, 0, 0)), "[255, 0, 0] (255)");
    EXPECT_EQ(QtPropertyBrowserUtils::colorValueText(QColor(255, 0, 0, 128)), "[255, 0, 0] (128)");

    const QImage translucent = QtPropertyBrowserUtils::brushValuePixmap(QBrush(QColor(0, 0, 255, 128))).toImage();
    ASSERT_EQ(translucent.size(), QSize(16, 16));
    // A translucent brush gives the 16 x 16 image two zones: a border that keeps alpha 128 and a
    // centre square from 4 to 11 with the same colour made opaque. The samples sit on both sides
    // of the edges, at 3 and 4 and at 11 and 12.
    EXPECT_EQ(qAlpha(translucent.pixel(0, 0)), 128);
    EXPECT_EQ(qAlpha(translucent.pixel(3, 3)), 128);
    EXPECT_EQ(translucent.pixel(4, 4), QColor(0, 0, 255).rgba());
    EXPECT_EQ(translucent.pixel(11, 11), QColor(0, 0, 255).rgba());
    EXPECT_EQ(qAlpha(translucent.pixel(12, 12)), 128);

    QFont font("Sans");
    font.setPointSize(9);
    EXPECT_EQ(QtPropertyBrowserUtils::fontValueText(font), QStringLiteral("[%1, 9]").arg(font.family()));
}

TEST(QtCursorDatabase, ValuesFollowTheTableNotTheShapeNumbers)
{
    const QtCursorDatabase database;
    EXPECT_EQ(database.cursorShapeNames().size(), 19);
    // Rows whose table value differs from Qt's enum number, so a plain cast between the two would
    // fail here. Qt::SizeFDiagCursor, for example, is 8 in Qt but 7 in the table, and
    // Qt::OpenHandCursor is 17 in Qt but 15 here.
    const std::vector<std::tuple<int, Qt::CursorShape, const char*>> rows = {
        {7, Qt::SizeFDiagCursor, "Size Backslash"},
        {8, Qt::SizeBDiagCursor, "Size Slash"},
        {15, Qt::OpenHandCursor, "Open Hand"},
        {18, Qt::BusyCursor, "Busy"}};
    for (const auto& [value, shape, name] : rows)
    {
        // Adds the shape's name to a failure message, since the rows share the same three checks.
        SCOPED_TRACE(name);
        EXPECT_EQ(database.cursorToValue(QCursor(shape)), value);
        EXPECT_EQ(database.valueToCursor(value).shape(), shape);
        EXPECT_EQ(database.cursorShapeNames().at(value), name);
    }
    EXPECT_TRUE(database.cursorShapeIcons().value(10).isNull()) << "Blank has no icon";
    // A shape outside the table gives -1, an empty name and a null icon instead of a neighbouring
    // entry.
    EXPECT_EQ(database.cursorToValue(QCursor(Qt::DragCopyCursor)), -1);
    EXPECT_TRUE(database.cursorToShapeName(QCursor(Qt::DragCopyCursor)).isEmpty());
    EXPECT_TRUE(database.cursorToShapeIcon(QCursor(Qt::DragCopyCursor)).isNull());
    // The 19 names take the values 0 to 18, so 19 is the first one out of range and falls back to
    // the arrow. It is also Qt's own number for DragCopyCursor, which a cast would have returned.
    EXPECT_EQ(database.valueToCursor(19).shape(), Qt::ArrowCursor);
}

TEST(QtBoolEdit, FollowsItsStateAndTogglesOnAClickBesideTheBox)
{
    QtBoolEdit edit;
    edit.resize(200, 30);
    edit.show();
    auto* box = edit.findChild<QCheckBox*>();
    ASSERT_NE(box, nullptr);
    // Read after show(), which activates the layout; before that the geometry would not be
    // settled.
    EXPECT_EQ(box->geometry().left(), 4);

    QSignalSpy toggled(&edit, &QtBoolEdit::toggled);
    edit.setChecked(true);
    EXPECT_EQ(box->text(), "True");
    edit.setChecked(false);
    EXPECT_EQ(box->text(), "False");
    EXPECT_EQ(toggled.count(), 2);

    // The call returns the previous blocking state, like QObject::blockSignals: false on this
    // first call, true on the one that lifts the block. The state still changes to checked in
    // between, but the count stays at 2.
    const bool wasBlocked = edit.blockCheckBoxSignals(true);
    edit.setChecked(true);
    EXPECT_FALSE(wasBlocked);
    EXPECT_TRUE(edit.blockCheckBoxSignals(false));
    EXPECT_EQ(toggled.count(), 2);

    // x = 190 lies near the right end of the 200 pixel wide editor, away from the box at the left.
    // The editor was left checked under the block, so the click unchecks it and the third emission
    // carries false.
    QTest::mouseClick(&edit, Qt::LeftButton, Qt::NoModifier, QPoint(190, 15));
    EXPECT_FALSE(edit.isChecked());
    ASSERT_EQ(toggled.count(), 3);
    EXPECT_FALSE(toggled.at(2).at(0).toBool());
}

TEST(QtKeySequenceEdit, RecordsUpToFourKeysWithTheirModifiers)
{
    QtKeySequenceEdit edit;
    QSignalSpy changed(&edit, &QtKeySequenceEdit::keySequenceChanged);
    // Reads the argument of the latest emission, so it may be called once at least one signal has
    // been recorded.
    const auto last = [&] { return changed.last().at(0).value<QKeySequence>(); };

    QTest::keyClick(&edit, Qt::Key_Control, Qt::ControlModifier);
    EXPECT_EQ(changed.count(), 0) << "a modifier alone records nothing";
    QTest::keyClick(&edit, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(last(), QKeySequence(Qt::CTRL | Qt::Key_S));

    // Shift that types a punctuation mark is part of the key
    edit.setKeySequence(QKeySequence());
    QTest::keyClick(&edit, '!', Qt::ShiftModifier);
    EXPECT_EQ(last(), QKeySequence(Qt::Key_Exclam));
    // With a letter Shift stays a modifier. The key is appended to the one before, which gives a
    // sequence of two: the exclamation mark, then Shift+A.
    QTest::keyClick(&edit, Qt::Key_A, Qt::ShiftModifier);
    EXPECT_EQ(last(), QKeySequence(Qt::Key_Exclam, Qt::SHIFT | Qt::Key_A));

    // B and C take the third and fourth places, which fills a QKeySequence.
    QTest::keyClick(&edit, Qt::Key_B);
    QTest::keyClick(&edit, Qt::Key_C);
    EXPECT_EQ(last().count(), 4);
    QTest::keyClick(&edit, Qt::Key_D);
    EXPECT_EQ(last(), QKeySequence(Qt::Key_D)) << "a fifth key starts a new sequence";
    EXPECT_EQ(edit.findChild<QLineEdit*>()->text(), QKeySequence(Qt::Key_D).toString(QKeySequence::NativeText));

    // Setting the sequence that is already held leaves the count as it was.
    const int before = changed.count();
    edit.setKeySequence(QKeySequence(Qt::Key_D));
    EXPECT_EQ(changed.count(), before);
}

TEST(QtKeySequenceEdit, ApplicationShortcutsDoNotFireWhileItHasTheFocus)
{
    QWidget window;
    auto* other = new QPushButton(&window);
    auto* edit = new QtKeySequenceEdit(&window);
    auto* action = new QAction(&window);
    action->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    window.addAction(action);
    window.show();
    window.activateWindow();
    // The action has the default window context, so its shortcut can fire only in an active
    // window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QSignalSpy triggered(action, &QAction::triggered);
    QSignalSpy changed(edit, &QtKeySequenceEdit::keySequenceChanged);

    other->setFocus();
    // The control case: it proves that the shortcut works in this window. Otherwise the unchanged
    // count further down would say nothing about the editor.
    QTest::keyClick(other, Qt::Key_Q, Qt::ControlModifier);
    ASSERT_EQ(triggered.count(), 1) << "the shortcut fires elsewhere";

    edit->setFocus();
    // Qt first offers a key to the focus widget as a ShortcutOverride event, and a widget that
    // accepts it receives an ordinary key press in place of the shortcut. The trigger count
    // therefore stays at 1 while the editor records Ctrl+Q.
    QTest::keyClick(edit, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(triggered.count(), 1);
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QKeySequence>(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

TEST(QtCharEdit, TakesOnePrintableCharacterOnce)
{
    // A key press that the editor ignored would be passed on to its parent and show up in its
    // list.
    KeyWitness parent;
    auto* edit = new QtCharEdit(&parent);
    QSignalSpy changed(edit, &QtCharEdit::valueChanged);

    // Shift has no text, and Return and Escape yield control characters, so none of the three
    // offers a printable character to take.
    QTest::keyClick(edit, Qt::Key_Shift, Qt::ShiftModifier);
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::keyClick(edit, Qt::Key_Escape);
    EXPECT_EQ(changed.count(), 0);

    QTest::keyClick(edit, 'q');
    // Typing the character already held is no change, hence one signal for two key presses.
    QTest::keyClick(edit, 'q');
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(edit->value(), QChar('q'));
    EXPECT_EQ(edit->findChild<QLineEdit*>()->text(), "q");

    // Built by hand so that the text holds two characters. The editor takes exactly one, so it
    // keeps 'q' and emits nothing.
    QKeyEvent composed(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QStringLiteral("ab"));
    QCoreApplication::sendEvent(edit, &composed);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(edit->value(), QChar('q'));
    EXPECT_TRUE(parent.keys.isEmpty()) << "no key press travels to the parent";

    // A null character stands for no value: the text is emptied, and the setter leaves the signal
    // count at 1.
    edit->setValue(QChar());
    EXPECT_TRUE(edit->findChild<QLineEdit*>()->text().isEmpty());
    EXPECT_EQ(changed.count(), 1);
}

// What openClearMenu() saw in the menu before triggering anything. If no menu opened, the text
// stays empty, which fails the comparison with the expected label.
struct ClearMenu
{
    QString firstText;
    bool firstEnabled = false;
    // Starts true and is and-ed over the menu's actions, so one action with a shortcut, or with a
    // tab that sets shortcut text apart from its label, turns it false for good.
    bool standardActionsPlain = true;
};

//! Opens the context menu of the editor's line edit and, from its event loop, reads the menu
//! and triggers its first action when asked to.
ClearMenu openClearMenu(QWidget* edit, bool trigger)
{
    ClearMenu seen;
    // Writes to a local of the enclosing function by reference, so it has to run before that
    // function returns. It does, because the menu's event loop runs inside the sendEvent() call
    // below.
    QTimer::singleShot(0, [&seen, trigger] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (menu == nullptr)
        {
            return;
        }
        const QList<QAction*> actions = menu->actions();
        seen.firstText = actions.value(0)->text();
        seen.firstEnabled = actions.value(0)->isEnabled();
        for (const QAction* action : actions)
        {
            seen.standardActionsPlain &= action->shortcut().isEmpty() && !action->text().contains('\t');
        }
        if (trigger)
        {
            // Asked for whether or not the action is enabled, so with an empty editor the test
            // also shows that the request causes no signal.
            actions.value(0)->trigger();
        }
        // Ends the menu's event loop, which lets sendEvent() return.
        menu->close();
    });
    auto* lineEdit = edit->findChild<QLineEdit*>();
    // Sent straight to the inner line edit, with the same point in local and in global
    // coordinates.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), lineEdit->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(lineEdit, &event);
    return seen;
}

TEST(QtKeyCaptureEdits, TheContextMenuClearsOnlyASetValue)
{
    QtCharEdit charEdit;
    QtKeySequenceEdit keyEdit;
    charEdit.show();
    keyEdit.show();
    QSignalSpy charChanged(&charEdit, &QtCharEdit::valueChanged);
    QSignalSpy keyChanged(&keyEdit, &QtKeySequenceEdit::keySequenceChanged);

    ClearMenu empty = openClearMenu(&charEdit, true);
    EXPECT_EQ(empty.firstText, "Clear Char");
    EXPECT_FALSE(empty.firstEnabled);
    EXPECT_TRUE(empty.standardActionsPlain);
    empty = openClearMenu(&keyEdit, true);
    EXPECT_EQ(empty.firstText, "Clear Shortcut");
    EXPECT_FALSE(empty.firstEnabled);
    EXPECT_EQ(charChanged.count() + keyChanged.count(), 0);

    charEdit.setValue(QChar('x'));
    keyEdit.setKeySequence(QKeySequence(Qt::Key_F2));
    // The enabled state is read before the action is triggered, so it describes the value set just
    // above. The setters emit nothing, which is why the single signal found for each editor comes
    // from the clearing.
    EXPECT_TRUE(openClearMenu(&charEdit, true).firstEnabled);
    EXPECT_TRUE(openClearMenu(&keyEdit, true).firstEnabled);
    ASSERT_EQ(charChanged.count(), 1);
    EXPECT_TRUE(charChanged.at(0).at(0).value<QChar>().isNull());
    ASSERT_EQ(keyChanged.count(), 1);
    EXPECT_TRUE(keyChanged.at(0).at(0).value<QKeySequence>().isEmpty());
    EXPECT_TRUE(charEdit.findChild<QLineEdit*>()->text().isEmpty());
}

TEST(QtButtonEditWidgets, EscapeAndReturnNeverReachTheButton)
{
    KeyWitness parent;
    auto* colour = new QtColorEditWidget(&parent);
    auto* font = new QtFontEditWidget(&parent);
    // The casts give both pointers one type, without which the braced list could not be deduced.
    for (QWidget* edit : {static_cast<QWidget*>(colour), static_cast<QWidget*>(font)})
    {
        auto* button = edit->findChild<QToolButton*>();
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->text(), "...");
        parent.keys.clear();

        // a pressed button would let go of Escape
        button->setDown(true);
        QSignalSpy released(button, &QToolButton::released);
        for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter})
        {
            QTest::keyClick(button, key);
        }
        // A button that had received Escape would be up again and have emitted released(). Staying
        // down shows that the key was taken from it beforehand.
        EXPECT_TRUE(button->isDown());
        EXPECT_EQ(released.count(), 0);
        // The three presses pass through the editor to its parent in the order they were sent, so
        // a surrounding dialog or view can still act on them.
        EXPECT_EQ(parent.keys, QList<int>({Qt::Key_Escape, Qt::Key_Return, Qt::Key_Enter}));
        button->setDown(false);
    }
}

TEST(QtColorEditWidget, EmitsOnlyForAnAcceptedNewColour)
{
    QtColorEditWidget edit;
    edit.setValue(QColor(10, 20, 30));
    QSignalSpy changed(&edit, &QtColorEditWidget::valueChanged);
    EXPECT_EQ(changed.count(), 0) << "setValue emits nothing";
    auto* button = edit.findChild<QToolButton*>();

    // A colour chosen in the dialog counts for nothing once the dialog is rejected.
    whenDialogOpens<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(200, 0, 0));
        dialog->reject();
    });
    button->click();
    EXPECT_EQ(changed.count(), 0);

    whenDialogOpens<QColorDialog>([](QColorDialog* dialog) { dialog->accept(); });
    button->click();
    EXPECT_EQ(changed.count(), 0) << "the same colour accepted";

    // The new colour differs in its alpha too; finding 100 in the signal shows that the dialog's
    // alpha channel is carried through.
    whenDialogOpens<QColorDialog>([](QColorDialog* dialog) {
        dialog->setCurrentColor(QColor(200, 0, 0, 100));
        dialog->accept();
    });
    button->click();
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).value<QColor>(), QColor(200, 0, 0, 100));
    const QList<QLabel*> labels = edit.findChildren<QLabel*>();
    // Searches the labels by text, so the test does not depend on their number or order.
    EXPECT_TRUE(std::any_of(labels.begin(), labels.end(),
                            [](const QLabel* label) { return label->text() == "[200, 0, 0] (100)"; }));
}
} // namespace
