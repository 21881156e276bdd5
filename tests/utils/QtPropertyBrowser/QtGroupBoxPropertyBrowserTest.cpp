/*
 * Reads the grid that the group box browser builds and checks which widget sits in which cell as
 * properties are added, nested, modified and removed. A plain property takes one row, with its
 * name in column 0 and an editor or value label in column 1, and a spacer sits below the last row.
 * A property with children becomes a group box across both columns with a grid of its own. Turning
 * a group back into a plain row is finished from the event loop, so tests look once before and
 * once after letting it run.
 */
#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "QtGroupBoxPropertyBrowser.h"
#include "QtGroupPropertyManager.h"
#include "QtPropertyTestSupport.h"

namespace
{
// A place in a grid. getItemPosition() leaves its outputs alone for an invalid index, so the
// defaults -1, -1 and 0 survive when an item is not in the layout.
struct GridCell
{
    int row = -1;
    int column = -1;
    int columnSpan = 0;
};

GridCell cellOf(QGridLayout* layout, int index)
{
    GridCell cell;
    int rowSpan = 0;
    layout->getItemPosition(index, &cell.row, &cell.column, &rowSpan, &cell.columnSpan);
    return cell;
}

// For a widget outside the layout indexOf() gives -1, and the result keeps its default values.
GridCell cellOf(QGridLayout* layout, QWidget* widget) { return cellOf(layout, layout->indexOf(widget)); }

// Returns the row of the first spacer, or -1 without one. As rows count from 0 and the spacer
// comes last, the result equals the number of property rows: three properties put it in row 3.
int spacerRow(QGridLayout* layout)
{
    for (int i = 0; i < layout->count(); ++i)
    {
        if (layout->itemAt(i)->spacerItem() != nullptr)
        {
            return cellOf(layout, i).row;
        }
    }
    return -1;
}

//! The widget in a grid cell, or null.
QWidget* widgetAt(QGridLayout* layout, int row, int column)
{
    // An item that spans several cells is found at each of them, so a group box over two columns
    // is returned for column 0 and for column 1. A spacer has no widget and gives null.
    QLayoutItem* item = layout->itemAtPosition(row, column);
    return item != nullptr ? item->widget() : nullptr;
}

// The text is empty both for a cell without a widget and for one that holds something other than a
// label, such as a group box.
QString labelText(QGridLayout* layout, int row)
{
    auto* label = qobject_cast<QLabel*>(widgetAt(layout, row, 0));
    return label != nullptr ? label->text() : QString();
}

class QtGroupBoxBrowser : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Set before a property is added, so integer properties get spin boxes. The group manager
        // is given no factory, and its properties show a value label instead.
        browser.setFactoryForManager(&ints, &factory);
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        mainLayout = qobject_cast<QGridLayout*>(browser.layout());
        ASSERT_NE(mainLayout, nullptr);
    }

    // Finds an editor by its object name, which has to equal the property's name; integer
    // properties within one test therefore need distinct names. Editors already destroyed are
    // skipped through their null QPointer.
    QSpinBox* editorOf(const QtProperty* property) const
    {
        for (const QPointer<QSpinBox>& editor : factory.editors)
        {
            if (!editor.isNull() && editor->objectName() == property->propertyName())
            {
                return editor.data();
            }
        }
        return nullptr;
    }

    // Members are destroyed in reverse order: the browser goes first, then the factory, then the
    // managers they work with.
    QtIntPropertyManager ints;
    QtGroupPropertyManager groups;
    SpinBoxTestFactory factory;
    QtGroupBoxPropertyBrowser browser;
    // Owned by the browser and fetched in SetUp(), once the browser exists.
    QGridLayout* mainLayout = nullptr;
};

TEST_F(QtGroupBoxBrowser, RowsGatherAboveTheSpacerAndCloseUpWhenOneLeaves)
{
    EXPECT_EQ(spacerRow(mainLayout), 0);
    QtProperty* first = groups.addProperty("first");
    QtProperty* middle = groups.addProperty("middle");
    QtProperty* last = groups.addProperty("last");
    browser.addProperty(first);
    EXPECT_EQ(spacerRow(mainLayout), 1);
    browser.addProperty(middle);
    browser.addProperty(last);
    EXPECT_EQ(spacerRow(mainLayout), 3);
    EXPECT_EQ(labelText(mainLayout, 2), "last");

    // "last" moves up from row 2 to row 1 and the spacer from row 3 to row 2, so no gap is left
    // behind.
    browser.removeProperty(middle);
    EXPECT_EQ(labelText(mainLayout, 0), "first");
    EXPECT_EQ(labelText(mainLayout, 1), "last");
    EXPECT_EQ(spacerRow(mainLayout), 2);

    // Removal from the browser did not delete the property, so it can be inserted again. The
    // second argument names the property it follows, which pushes "last" back to row 2.
    browser.insertProperty(middle, first);
    EXPECT_EQ(labelText(mainLayout, 1), "middle");
    EXPECT_EQ(labelText(mainLayout, 2), "last");
    EXPECT_EQ(spacerRow(mainLayout), 3);
}

TEST_F(QtGroupBoxBrowser, TheFirstSubPropertyMakesAGroupHeadedByTheEditor)
{
    QtProperty* parent = ints.addProperty("parent");
    browser.addProperty(parent);
    QSpinBox* parentEditor = editorOf(parent);
    ASSERT_NE(parentEditor, nullptr);
    EXPECT_EQ(cellOf(mainLayout, parentEditor).column, 1);

    QtProperty* child = ints.addProperty("child");
    // Adding a child to a property already on show is enough; the browser rebuilds the row without
    // a further call.
    parent->addSubProperty(child);

    auto* group = qobject_cast<QGroupBox*>(widgetAt(mainLayout, 0, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->title(), "parent");
    EXPECT_EQ(cellOf(mainLayout, group).columnSpan, 2);
    EXPECT_EQ(widgetAt(mainLayout, 0, 1), group) << "the group spans both columns";

    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    ASSERT_NE(grid, nullptr);
    // The editor found before the grouping is moved, not replaced. It heads the inner grid in row
    // 0 across both columns, the separator takes row 1, and the children start in row 2.
    const GridCell header = cellOf(grid, parentEditor);
    EXPECT_EQ(header.row, 0);
    EXPECT_EQ(header.columnSpan, 2);
    auto* line = qobject_cast<QFrame*>(widgetAt(grid, 1, 0));
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(line->frameShape(), QFrame::HLine);
    EXPECT_EQ(line->frameShadow(), QFrame::Sunken);
    EXPECT_EQ(labelText(grid, 2), "child");
    EXPECT_EQ(widgetAt(grid, 2, 1), editorOf(child));
}

TEST_F(QtGroupBoxBrowser, AGroupWithoutEditorStartsWithItsChildren)
{
    QtProperty* parent = groups.addProperty("parent");
    QtProperty* child = groups.addProperty("child");
    browser.addProperty(parent);
    ASSERT_NE(qobject_cast<QLabel*>(widgetAt(mainLayout, 0, 1)), nullptr) << "a value label in place of an editor";
    parent->addSubProperty(child);

    auto* group = qobject_cast<QGroupBox*>(widgetAt(mainLayout, 0, 0));
    ASSERT_NE(group, nullptr);
    auto* grid = qobject_cast<QGridLayout*>(group->layout());
    // With no editor there is neither a header nor a separator, so the first child sits in row 0
    // instead of row 2.
    EXPECT_EQ(labelText(grid, 0), "child");
    // QLabel derives from QFrame, so the labels are visited as well; it is the frame shape that
    // tells a separator from them.
    for (const QFrame* frame : group->findChildren<QFrame*>())
    {
        EXPECT_NE(frame->frameShape(), QFrame::HLine) << "no separator line without an editor";
    }
}

TEST_F(QtGroupBoxBrowser, LosingTheLastSubPropertyGivesBackThePlainRowAfterTheEventLoop)
{
    QtProperty* before = groups.addProperty("before");
    QtProperty* parent = ints.addProperty("parent");
    QtProperty* child = ints.addProperty("child");
    browser.addProperty(before);
    browser.addProperty(parent);
    parent->addSubProperty(child);
    QSpinBox* parentEditor = editorOf(parent);
    ASSERT_NE(parentEditor, nullptr);

    // The group box goes at once, but its row is kept: the cell is empty while the spacer stays in
    // row 2, below both properties.
    parent->removeSubProperty(child);
    EXPECT_TRUE(browser.findChildren<QGroupBox*>().isEmpty());
    EXPECT_EQ(widgetAt(mainLayout, 1, 0), nullptr) << "the row stays empty until the update";
    EXPECT_EQ(spacerRow(mainLayout), 2);

    // A zero wait still processes pending events, including the queued update that fills the row.
    QTest::qWait(0);
    EXPECT_EQ(labelText(mainLayout, 1), "parent");
    // The same editor comes back instead of a new one, and it has to be shown again after leaving
    // the group box.
    EXPECT_EQ(widgetAt(mainLayout, 1, 1), parentEditor);
    EXPECT_TRUE(parentEditor->isVisible());

    // grouping again before the update runs keeps the editor on show as well
    parent->addSubProperty(child);
    // The removal queues an update, and the child returns before it has run. The late update must
    // leave the new group alone, with the editor still in its header row.
    parent->removeSubProperty(child);
    parent->addSubProperty(child);
    QTest::qWait(0);
    auto* group = qobject_cast<QGroupBox*>(widgetAt(mainLayout, 1, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(cellOf(qobject_cast<QGridLayout*>(group->layout()), parentEditor).row, 0);
    EXPECT_TRUE(parentEditor->isVisible());
}

TEST_F(QtGroupBoxBrowser, AModifiedNameIsUnderlinedButNeverItsValue)
{
    // One property with an editor and one with a value label, so the value column is checked in
    // both forms.
    QtProperty* number = ints.addProperty("number");
    QtProperty* caption = groups.addProperty("caption");
    browser.addProperty(number);
    browser.addProperty(caption);
    number->setModified(true);
    caption->setModified(true);

    auto* nameLabel = qobject_cast<QLabel*>(widgetAt(mainLayout, 0, 0));
    ASSERT_NE(nameLabel, nullptr);
    EXPECT_TRUE(nameLabel->font().underline());
    EXPECT_FALSE(widgetAt(mainLayout, 0, 1)->font().underline());
    EXPECT_FALSE(widgetAt(mainLayout, 1, 1)->font().underline());

    // The modified state was set while "caption" was a plain row, and it has to carry over to the
    // title of the group box that replaces the label.
    caption->addSubProperty(groups.addProperty("inside"));
    auto* group = qobject_cast<QGroupBox*>(widgetAt(mainLayout, 1, 0));
    ASSERT_NE(group, nullptr);
    EXPECT_TRUE(group->font().underline());
}

TEST_F(QtGroupBoxBrowser, ReturnTakesTheFocusFromAnEditorThatStillGetsTheKey)
{
    QtProperty* number = ints.addProperty("number");
    browser.addProperty(number);
    QSpinBox* editor = editorOf(number);
    ASSERT_NE(editor, nullptr);
    browser.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&browser));
    // a widget added to the layout of a shown browser is shown from the event loop
    QCoreApplication::processEvents();
    editor->setFocus();
    ASSERT_TRUE(editor->hasFocus());

    QSignalSpy finished(editor, &QAbstractSpinBox::editingFinished);
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_FALSE(editor->hasFocus());
    // A spin box emits editingFinished on Return and also on losing the focus, so more than one
    // signal is acceptable. At least one shows that the key reached the editor.
    EXPECT_GE(finished.count(), 1);
}

TEST_F(QtGroupBoxBrowser, NoRemovedItemStaysCurrent)
{
    QtProperty* number = ints.addProperty("number");
    browser.addProperty(number);
    // Makes the item current just before it goes, so that a pointer kept by the browser would be
    // left dangling.
    browser.setCurrentItem(browser.topLevelItem(number));
    browser.removeProperty(number);
    EXPECT_EQ(browser.currentItem(), nullptr);
}
} // namespace
