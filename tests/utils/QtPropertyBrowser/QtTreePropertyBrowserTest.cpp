/*
 * Drives a tree property browser through its inner QTreeWidget and checks columns, keyboard and
 * mouse editing, enabled state, background colours and the current item. The fixture shows the
 * browser with an integer manager served by a test spin box factory, while group properties come
 * from a manager without a factory. Tests find rows by property name in the view and compare them
 * with the browser's own items. An editor that closes is deleted later, so tests call settle()
 * before they count the open ones.
 */
#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include "QtGroupPropertyManager.h"
#include "QtPropertyTestSupport.h"
#include "QtTreePropertyBrowser.h"

namespace
{
// runs the deferred deletions of closed editors
void settle()
{
    // No event loop is running around a test, so processEvents() does not carry out deleteLater()
    // requests and they are sent by hand. The last pass delivers what the deletions themselves
    // have posted.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

class QtTreeBrowser : public ::testing::Test
{
protected:
    // The factory is set before any property is added, so every row of the tests is editable from
    // the start. The window must be exposed because tests ask for row rectangles, click into the
    // viewport and grab its image.
    void SetUp() override
    {
        browser.setFactoryForManager(&ints, &factory);
        browser.resize(400, 300);
        browser.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&browser));
        view = browser.findChild<QTreeWidget*>();
        ASSERT_NE(view, nullptr);
    }

    // Searches all levels for an exact match in column 0. It gives null for no match and also for
    // several, so the property names within one test must be unique.
    QTreeWidgetItem* row(const QString& name) const
    {
        const QList<QTreeWidgetItem*> found = view->findItems(name, Qt::MatchExactly | Qt::MatchRecursive, 0);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Viewport coordinates, 10 pixels into column 1 and at half the height of the row. The section
    // position ignores scrolling, so the view must not be scrolled sideways.
    QPoint valueCell(const QString& name) const
    {
        const QRect rect = view->visualItemRect(row(name));
        return QPoint(view->header()->sectionPosition(1) + 10, rect.center().y());
    }

    // The factory keeps guarded pointers to the editors it made, and these turn null on deletion.
    // An editor that has closed but awaits its deferred deletion still counts as open until
    // settle() has run.
    QList<QSpinBox*> openEditors() const
    {
        QList<QSpinBox*> open;
        for (const QPointer<QSpinBox>& editor : factory.editors)
        {
            if (!editor.isNull())
            {
                open << editor.data();
            }
        }
        return open;
    }

    bool enabled(const QString& name) const { return row(name)->flags() & Qt::ItemIsEnabled; }

    // Members are destroyed in reverse order, so the browser goes first, while the managers and
    // the factory it refers to still exist.
    QtIntPropertyManager ints;
    QtGroupPropertyManager groups;
    SpinBoxTestFactory factory;
    QtTreePropertyBrowser browser;
    QTreeWidget* view = nullptr;
};

TEST_F(QtTreeBrowser, ShowsNameAndValueColumnsAndSpansRowsWithoutValue)
{
    EXPECT_EQ(view->headerItem()->text(0), "Property");
    EXPECT_EQ(view->headerItem()->text(1), "Value");

    QtProperty* group = groups.addProperty("group");
    QtProperty* number = ints.addProperty("number");
    group->addSubProperty(number);
    browser.addProperty(group);

    EXPECT_TRUE(row("group")->isFirstColumnSpanned());
    EXPECT_FALSE(row("number")->isFirstColumnSpanned());
    EXPECT_EQ(row("number")->text(1), "0");
    // the value text stands in for a missing tool tip
    EXPECT_EQ(row("number")->toolTip(1), "0");
    // An explicit tip takes precedence from here on: the value changes to 7, but the tool tip does
    // not follow it.
    number->setToolTip("tip");
    ints.setValue(number, 7);
    EXPECT_EQ(row("number")->text(1), "7");
    EXPECT_EQ(row("number")->toolTip(1), "tip");
}

TEST_F(QtTreeBrowser, AMarkedRowWithoutValueTogglesOnItsExpandIcon)
{
    QtProperty* group = groups.addProperty("group");
    group->addSubProperty(ints.addProperty("number"));
    browser.addProperty(group);
    EXPECT_TRUE(row("group")->icon(0).isNull());

    // Without root decoration the tree draws no branch arrow for a top-level row, so the mark in
    // column 0 takes over that role.
    browser.setRootIsDecorated(false);
    browser.setPropertiesWithoutValueMarked(true);
    EXPECT_FALSE(row("group")->icon(0).isNull());
    EXPECT_TRUE(row("group")->isExpanded());

    QSignalSpy collapsed(&browser, &QtTreePropertyBrowser::collapsed);
    // Five pixels from the left edge falls on the icon, as a top-level row has no indentation
    // here. The press alone must toggle the row, without a release.
    const QPoint icon(5, view->visualItemRect(row("group")).center().y());
    QTest::mousePress(view->viewport(), Qt::LeftButton, Qt::NoModifier, icon);
    EXPECT_FALSE(row("group")->isExpanded());
    ASSERT_EQ(collapsed.count(), 1);
    EXPECT_EQ(collapsed.at(0).at(0).value<QtBrowserItem*>(), browser.topLevelItem(group));
}

TEST_F(QtTreeBrowser, SpaceReturnAndEnterOpenTheEditorAndReturnClosesIt)
{
    browser.addProperty(ints.addProperty("number"));
    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
    {
        SCOPED_TRACE(key);
        // Starts in the name column on purpose: the key must move the current cell to the value
        // column and open the editor there.
        view->setCurrentItem(row("number"), 0);
        QTest::keyClick(view, key);
        settle();
        ASSERT_EQ(openEditors().size(), 1);
        EXPECT_EQ(view->currentColumn(), 1);
        EXPECT_EQ(openEditors().first()->parentWidget(), view->viewport());

        // Return goes to the spin box itself here, whereas the next test sends it to the view
        // while an editor is open.
        QTest::keyClick(openEditors().first(), Qt::Key_Return);
        settle();
        EXPECT_TRUE(openEditors().isEmpty());
    }
}

TEST_F(QtTreeBrowser, ReturnInTheViewClosesTheOpenEditor)
{
    QtProperty* number = ints.addProperty("number");
    browser.addProperty(number);
    browser.editItem(browser.topLevelItem(number));
    settle();
    ASSERT_EQ(openEditors().size(), 1);
    QTest::keyClick(view, Qt::Key_Return);
    settle();
    EXPECT_TRUE(openEditors().isEmpty());
}

TEST_F(QtTreeBrowser, AClickInTheValueColumnOpensTheEditor)
{
    browser.addProperty(ints.addProperty("first"));
    browser.addProperty(ints.addProperty("second"));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, valueCell("second"));
    settle();
    ASSERT_EQ(openEditors().size(), 1);
    EXPECT_EQ(view->currentItem(), row("second"));
}

TEST_F(QtTreeBrowser, DisablingARowClosesEditorsBelowAndEnablingRestoresOnlyEnabledRows)
{
    QtProperty* outer = groups.addProperty("outer");
    QtProperty* first = ints.addProperty("first");
    QtProperty* own = ints.addProperty("own");
    QtProperty* inner = groups.addProperty("inner");
    QtProperty* deep = ints.addProperty("deep");
    outer->addSubProperty(first);
    outer->addSubProperty(own);
    outer->addSubProperty(inner);
    inner->addSubProperty(deep);
    browser.addProperty(outer);

    // The editor sits two levels below "outer", so disabling "outer" has to reach through "inner"
    // to close it.
    browser.editItem(browser.items(deep).first());
    settle();
    ASSERT_EQ(openEditors().size(), 1);

    // "own" is disabled by itself before its parent, which sets it apart from "first": when
    // "outer" comes back, "first" must be enabled again and "own" must not.
    own->setEnabled(false);
    outer->setEnabled(false);
    settle();
    EXPECT_TRUE(openEditors().isEmpty());
    for (const char* name : {"outer", "first", "own", "inner", "deep"})
    {
        EXPECT_FALSE(enabled(name)) << name;
    }

    // an enabled child under a disabled parent stays disabled
    deep->setEnabled(false);
    deep->setEnabled(true);
    EXPECT_FALSE(enabled("deep"));
    // rows that arrive under a disabled parent follow their own property when it comes back
    QtProperty* late = ints.addProperty("late");
    late->setEnabled(false);
    outer->addSubProperty(late);
    outer->addSubProperty(ints.addProperty("lateOn"));
    EXPECT_FALSE(enabled("lateOn"));

    outer->setEnabled(true);
    for (const char* name : {"outer", "first", "inner", "deep", "lateOn"})
    {
        EXPECT_TRUE(enabled(name)) << name;
    }
    EXPECT_FALSE(enabled("own"));
    EXPECT_FALSE(enabled("late"));
    own->setEnabled(true);
    EXPECT_TRUE(enabled("own"));
}

TEST_F(QtTreeBrowser, ABackgroundColourPassesDownAndAlternateRowsAreLighter)
{
    QtProperty* top = ints.addProperty("top");
    QtProperty* odd = ints.addProperty("odd");
    QtProperty* even = ints.addProperty("even");
    top->addSubProperty(odd);
    top->addSubProperty(even);
    browser.addProperty(top);
    const QColor colour(200, 100, 50);
    QtBrowserItem* topItem = browser.topLevelItem(top);
    browser.setBackgroundColor(topItem, colour);
    EXPECT_EQ(browser.calculatedBackgroundColor(browser.items(even).first()), colour);
    // backgroundColor() gives the colour set on the item itself, which is none here, while
    // calculatedBackgroundColor() also looks at the ancestors.
    EXPECT_FALSE(browser.backgroundColor(browser.items(even).first()).isValid());

    const QImage image = view->viewport()->grab().toImage();
    // Samples 20 pixels left of the right edge of the value column: valueCell() starts 10 pixels
    // in, and section size minus 30 is added. That keeps clear of the short value text at the
    // left.
    const auto pixel = [&](const char* name) {
        const QPoint cell = valueCell(name) + QPoint(view->header()->sectionSize(1) - 30, 0);
        return QColor(image.pixel(cell));
    };
    // Rows are counted from 0 in display order: "top" is 0, "odd" is 1 and "even" is 2. Row 1 is
    // drawn 12 percent lighter and the others in the plain colour.
    EXPECT_EQ(pixel("top"), colour);
    EXPECT_EQ(pixel("odd"), colour.lighter(112));
    EXPECT_EQ(pixel("even"), colour);

    // An invalid colour removes the setting, so the children have nothing left to inherit.
    browser.setBackgroundColor(topItem, QColor());
    EXPECT_FALSE(browser.calculatedBackgroundColor(browser.items(even).first()).isValid());
}

TEST_F(QtTreeBrowser, RemovingTheCurrentRowLeavesNoCurrentItem)
{
    QtProperty* keep = ints.addProperty("keep");
    QtProperty* gone = ints.addProperty("gone");
    browser.addProperty(keep);
    browser.addProperty(gone);
    browser.setCurrentItem(browser.topLevelItem(gone));
    EXPECT_EQ(view->currentItem(), row("gone"));

    // Qt's item views normally move the current index to a neighbour when the current row is
    // removed. Here the browser must announce null exactly once, and neither it nor the view may
    // end up on "keep".
    QSignalSpy spy(&browser, &QtAbstractPropertyBrowser::currentItemChanged);
    browser.removeProperty(gone);
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(0).value<QtBrowserItem*>(), nullptr);
    EXPECT_EQ(browser.currentItem(), nullptr);
    EXPECT_EQ(view->currentItem(), nullptr);

    // and the view's current row leads the browser's
    view->setCurrentItem(row("keep"));
    EXPECT_EQ(browser.currentItem(), browser.topLevelItem(keep));
}
} // namespace
