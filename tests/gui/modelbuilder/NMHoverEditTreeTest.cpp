/*
 * Checks the tree that displays and edits nested string lists: how a value becomes items, how menu
 * actions and drops change it, and which element is selected afterwards. The tests load a value
 * with setTreeModel, select an element by its index path, act on it and read the whole value back
 * with getTreeModel. Drops and drag moves are events built by hand and passed straight to the
 * handlers, with positions computed from the visible items. As such events have no real drag
 * behind them, a derived tree supplies the source object.
 */
#include <QAction>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include "NMHoverEditTree.h"

namespace
{
using NestedList = QList<QStringList>;
using NestedList3 = QList<QList<QStringList>>;

/*! A tree whose drags come from a source named like the parameter window's tree: a drop
 *  event built by the test has no drag behind it. */
class NMDraggingTree : public NMHoverEditTree
{
public:
    // The source is named as in the parameter window, which lets the tree take a hand-built drop
    // for one of its own.
    NMDraggingTree() { mSource.setObjectName(QStringLiteral("treeWidget")); }
    // When false, the base class looks for the source itself, and for an event built by the test
    // there is no drag to find.
    bool internal = true;

protected:
    const QObject* dragSource(const QDropEvent* event) const override
    {
        return internal ? &mSource : NMHoverEditTree::dragSource(event);
    }

private:
    QObject mSource;
};

// Gives the labels of the outermost items in display order, so a test can compare them with one
// list.
QStringList topTexts(const QTreeWidget& tree)
{
    QStringList texts;
    for (int i = 0; i < tree.topLevelItemCount(); ++i)
    {
        texts << tree.topLevelItem(i)->text(0);
    }
    return texts;
}
} // namespace

class NMHoverEditTreeTest : public ::testing::Test
{
protected:
    // Drop positions come from the geometry of the items, so the tree must be laid out on screen.
    // The height of 500 also leaves free space below the few items for drops that hit none.
    void SetUp() override
    {
        tree.resize(300, 500);
        tree.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&tree));
    }

    // Sets the selection through the tree's own slot-like call and not through a mouse click. Menu
    // actions and drops then work on this element.
    void select(const QList<int>& path)
    {
        QTreeWidgetItem* item = tree.itemFromIndices(path);
        ASSERT_NE(item, nullptr);
        tree.updateCurIndices(item, 0);
    }
    // Opening the menu brings the texts and enabled states of the actions up to date for the
    // current selection. It is hidden at once, and the actions can still be triggered, so call
    // this after select and before reading or triggering an action.
    void openMenu()
    {
        tree.callContextMenu(tree.mapToGlobal(QPoint(5, 5)));
        tree.mContextMenu->hide();
    }
    QAction* insParam() const { return tree.mInsParamAction; }
    QAction* insList() const { return tree.mInsListAction; }
    QAction* addList() const { return tree.mAddListAction; }
    QAction* del() const { return tree.mDelAction; }
    int level() const { return tree.mMaxLevel; }

    /*! Drops the selected element at \a item: on its upper part or on its lower edge. */
    void drop(QTreeWidgetItem* item, bool lowerEdge, Qt::KeyboardModifiers mods, const QString& format)
    {
        // Items under a collapsed parent have no visible rectangle, so without expanding, the
        // position would not lie on the target.
        tree.expandAll();
        const QRect rect = tree.visualItemRect(item);
        // The bottom row of pixels means behind the item; one pixel below its top edge means on or
        // before it.
        const QPoint pos(rect.center().x(), lowerEdge ? rect.bottom() : rect.top() + 1);
        dropAt(pos, mods, format);
    }
    void dropAt(const QPoint& pos, Qt::KeyboardModifiers mods, const QString& format)
    {
        // The content "x" is a dummy that describes no element, so what is dropped has to come
        // from the tree's current selection and not from the data.
        QMimeData data;
        data.setData(format, QByteArray("x"));
        QDropEvent event(pos, Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, mods);
        tree.dropEvent(&event);
    }
    // Hovers over the middle of the item and reports whether a drop there would be accepted. The
    // dragged element is the one selected beforehand.
    bool moveAccepted(QTreeWidgetItem* over)
    {
        tree.expandAll();
        QMimeData data;
        data.setData(QStringLiteral("application/x-qabstractitemmodeldatalist"), QByteArray("x"));
        QDragMoveEvent event(tree.visualItemRect(over).center(), Qt::CopyAction | Qt::MoveAction, &data,
                             Qt::LeftButton, Qt::NoModifier);
        tree.dragMoveEvent(&event);
        return event.isAccepted();
    }
    // Meant for values of level 2. For a value of another type the conversion yields an empty
    // list, so level 3 tests convert for themselves.
    NestedList model2() const { return tree.getTreeModel().value<NestedList>(); }

    NMDraggingTree tree;
    const QString kInternal = QStringLiteral("application/x-qabstractitemmodeldatalist");
};

TEST_F(NMHoverEditTreeTest, ItemsMirrorEachShapeOfValue)
{
    struct Case
    {
        QVariant value;
        int level;
        QStringList tops;
        QList<int> selected;
        QString selectedText;
    };
    // The first step ends with an empty list, which still has to appear as an item, "List 1.2".
    const NestedList3 three = {{{"a", "b"}, {}}, {{"c"}}};
    // After loading, the selection follows the first child on each level down to a parameter. The
    // value {{{}, {"q"}}} selects nothing, because its first list is empty, although "q" exists in
    // the second.
    const Case cases[] = {
        {QStringList{"a", "b"}, 1, {"#1: a", "#2: b"}, {0}, "#1: a"},
        {QVariant::fromValue(NestedList{{"x", "y"}, {"z"}}), 2, {"#1", "#2"}, {0, 0}, "1.1: x"},
        {QVariant::fromValue(NestedList{}), 2, {}, {}, ""},
        {QVariant::fromValue(three), 3, {"#1", "#2"}, {0, 0, 0}, "1.1.1: a"},
        {QVariant::fromValue(NestedList3{{{}, {"q"}}}), 3, {"#1"}, {}, ""},
        {QString("single"), 0, {}, {}, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.tops.join(QLatin1Char(',')).toStdString() + " level " + std::to_string(c.level));
        // A new tree for each row, so the spies count the signals of one setTreeModel call alone.
        NMHoverEditTree fresh;
        QSignalSpy levels(&fresh, &NMHoverEditTree::maxTreeLevel);
        QSignalSpy clicks(&fresh, &QTreeWidget::itemClicked);
        fresh.setTreeModel(c.value);
        ASSERT_EQ(levels.count(), 1);
        EXPECT_EQ(levels.at(0).at(0).toInt(), c.level);
        EXPECT_EQ(topTexts(fresh), c.tops);
        EXPECT_EQ(fresh.getCurrentIndices(), c.selected);
        // Selecting the first parameter is reported as a click, exactly once; with nothing to
        // select there must be no click.
        EXPECT_EQ(clicks.count(), c.selected.isEmpty() ? 0 : 1);
        if (!c.selected.isEmpty())
        {
            EXPECT_EQ(fresh.currentItem()->text(0), c.selectedText);
        }
    }

    NMHoverEditTree fresh;
    fresh.setTreeModel(QVariant::fromValue(three));
    EXPECT_EQ(fresh.topLevelItem(0)->child(1)->text(0), QStringLiteral("List 1.2"));
    EXPECT_EQ(fresh.topLevelItem(1)->child(0)->child(0)->text(0), QStringLiteral("2.1.1: c"));
    EXPECT_EQ(fresh.headerItem()->text(0), QStringLiteral("#Iteration"));

    // an invalid value empties the tree and reports level 0
    QSignalSpy levels(&fresh, &NMHoverEditTree::maxTreeLevel);
    fresh.setTreeModel(QVariant());
    EXPECT_EQ(fresh.topLevelItemCount(), 0);
    EXPECT_TRUE(fresh.getCurrentIndices().isEmpty());
    ASSERT_FALSE(levels.isEmpty());
    EXPECT_EQ(levels.last().at(0).toInt(), 0);
}

TEST_F(NMHoverEditTreeTest, TextsShowSimplifiedWhileValueKeepsThem)
{
    // The line break and the runs of blanks are shortened in the label but must come back
    // untouched from getTreeModel.
    const QStringList value{"  line one\nline   two ", "a:b"};
    tree.setTreeModel(value);
    EXPECT_EQ(topTexts(tree), (QStringList{"#1: line one line two", "#2: a:b"}));
    EXPECT_EQ(tree.getTreeModel().toStringList(), value);
    EXPECT_EQ(NMHoverEditTree::extractString(tree.topLevelItem(1), 0), QStringLiteral("#2"));
    // The label "#2: a:b" is cut at its colons, so part 1 is "a" without the blank before it and
    // without the rest "b".
    EXPECT_EQ(NMHoverEditTree::extractString(tree.topLevelItem(1), 1), QStringLiteral("a"));
    EXPECT_EQ(NMHoverEditTree::extractString(nullptr, 1), QString());
}

TEST_F(NMHoverEditTreeTest, ItemHelpersWalkIndexPaths)
{
    tree.setTreeModel(QVariant::fromValue(NestedList3{{{"a"}, {"b", "c"}}}));
    QTreeWidgetItem* c = tree.topLevelItem(0)->child(1)->child(1);
    EXPECT_EQ(tree.itemIndices(c), (QList<int>{0, 1, 1}));
    EXPECT_EQ(tree.itemFromIndices({0, 1, 1}), c);
    EXPECT_EQ(NMHoverEditTree::itemLevel(c), 2);
    EXPECT_EQ(NMHoverEditTree::itemLevel(nullptr), 0);
    // Four ways to miss: no index at all, a step beyond the last, a negative index, and index 2 in
    // a list of two.
    for (const QList<int>& bad : {QList<int>{}, QList<int>{1}, QList<int>{0, -1}, QList<int>{0, 1, 2}})
    {
        EXPECT_EQ(tree.itemFromIndices(bad), nullptr);
    }
}

TEST_F(NMHoverEditTreeTest, MenuEntriesFollowSelection)
{
    struct Case
    {
        QVariant value;
        QList<int> path;
        QString insParam;
        bool insParamOn;
        QString addList;
        bool addListOn;
        bool insListOn;
        QString del;
    };
    const QVariant two = QVariant::fromValue(NestedList{{"a", "b"}, {"c"}});
    const QVariant three = QVariant::fromValue(NestedList3{{{"a"}}, {{"b"}}});
    // The third and fourth rows show the effect of level 3. A step holds lists, so it takes a list
    // but no parameter; one level deeper "List 1.1" takes a parameter but no list.
    const Case cases[] = {
        {two, {0, 1}, "Insert parameter here", true, "Add list", false, false, "Delete parameter 1.2"},
        {two, {0}, "Add parameter to #1", true, "Add list", false, true, "Delete list #1"},
        {three, {0}, "Add parameter to #1", false, "Add list to #1", true, true, "Delete list #1"},
        {three, {0, 0}, "Add parameter to List 1.1", true, "Add list to #1", false, true, "Delete list List 1.1"},
        {QStringList{"a", "b"}, {1}, "Insert parameter here", true, "", true, true, "Delete parameter #2"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.del.toStdString());
        tree.setTreeModel(c.value);
        select(c.path);
        openMenu();
        EXPECT_EQ(insParam()->text(), c.insParam);
        EXPECT_EQ(insParam()->isEnabled(), c.insParamOn);
        // In a plain string list there are no lists to add or insert, so the list columns of the
        // last row are not compared.
        if (level() > 1)
        {
            EXPECT_EQ(addList()->isEnabled(), c.addListOn);
            EXPECT_EQ(insList()->isEnabled(), c.insListOn);
            // The text is compared just for an enabled entry; in the other rows the column has no
            // effect.
            if (c.addListOn)
            {
                EXPECT_EQ(addList()->text(), c.addList);
            }
        }
        EXPECT_TRUE(del()->isEnabled());
        EXPECT_EQ(del()->text(), c.del);
    }

    // nothing selected: no deletion
    tree.setTreeModel(QVariant::fromValue(NestedList{}));
    openMenu();
    EXPECT_FALSE(del()->isEnabled());
    EXPECT_EQ(del()->text(), QStringLiteral("Delete"));
    EXPECT_EQ(addList()->text(), QStringLiteral("Add list"));
    EXPECT_TRUE(addList()->isEnabled());
    EXPECT_FALSE(insList()->isEnabled());
}

TEST_F(NMHoverEditTreeTest, MenuActionsChangeValueAndSelection)
{
    // an empty list of lists: "Add list" adds a first step and selects it
    tree.setTreeModel(QVariant::fromValue(NestedList{}));
    openMenu();
    addList()->trigger();
    EXPECT_EQ(model2(), NestedList{QStringList{}});
    EXPECT_EQ(tree.getCurrentIndices(), QList<int>{0});
    EXPECT_EQ(topTexts(tree), QStringList{"#1"});

    // with a list selected a parameter goes to its end, with a parameter before it
    tree.setTreeModel(QVariant::fromValue(NestedList{{"a", "b"}, {"c"}}));
    // Selecting the whole step makes the new parameter go behind "b"; with {1, 0} selected further
    // down, it goes in front of "c".
    select({0});
    openMenu();
    insParam()->trigger();
    EXPECT_EQ(model2(), (NestedList{{"a", "b", ""}, {"c"}}));
    EXPECT_EQ(tree.getCurrentIndices(), (QList<int>{0, 2}));
    select({1, 0});
    openMenu();
    insParam()->trigger();
    EXPECT_EQ(model2(), (NestedList{{"a", "b", ""}, {"", "c"}}));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("2.1: "));

    // deleting parameter 1.2 selects step 1; deleting a step selects the first parameter
    select({0, 1});
    openMenu();
    del()->trigger();
    EXPECT_EQ(model2(), (NestedList{{"a", ""}, {"", "c"}}));
    EXPECT_EQ(tree.getCurrentIndices(), QList<int>{0});
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("#1"));
    // There is no select call here: the deletion before has left step 1 selected, so this one
    // removes the whole step and the former second step moves up.
    openMenu();
    del()->trigger();
    EXPECT_EQ(model2(), (NestedList{{"", "c"}}));
    EXPECT_EQ(tree.getCurrentIndices(), (QList<int>{0, 0}));

    // level 3: "Add list to #1" appends a list to step 1, "Insert list here" a step before it
    tree.setTreeModel(QVariant::fromValue(NestedList3{{{"a"}}}));
    select({0});
    openMenu();
    addList()->trigger();
    EXPECT_EQ(tree.getTreeModel().value<NestedList3>(), (NestedList3{{{"a"}, {}}}));
    // Step 1 is selected again so that the new step is inserted before it; the old step moves from
    // index 0 to 1, and the new empty one takes the selection.
    select({0});
    openMenu();
    insList()->trigger();
    EXPECT_EQ(tree.getTreeModel().value<NestedList3>(), (NestedList3{{}, {{"a"}, {}}}));
    EXPECT_EQ(tree.getCurrentIndices(), QList<int>{0});
}

TEST_F(NMHoverEditTreeTest, ChangeStructureIgnoresPathsThatAddressNothing)
{
    const NestedList value{{"a"}, {"b"}};
    tree.setTreeModel(QVariant::fromValue(value));
    // In turn: a step that does not exist, a position well past the end of a list of one, a path
    // deeper than the value, and an empty path. Inserting and removing must both leave the value
    // alone.
    for (const QList<int>& bad : {QList<int>{5, 0}, QList<int>{0, 3}, QList<int>{0, 0, 0}, QList<int>{}})
    {
        tree.changeStructure(bad, 1, QVariant());
        tree.changeStructure(bad, 0, QVariant());
    }
    EXPECT_EQ(model2(), value);
    // an element of another kind is replaced by an empty one of the list's kind
    tree.changeStructure({1}, 1, QStringLiteral("text"));
    EXPECT_EQ(model2(), (NestedList{{"a"}, {}, {"b"}}));
}

// ------------------------------------------------------------------ drag and drop

TEST_F(NMHoverEditTreeTest, MovesWithinStepGoBeforeOrAfterTarget)
{
    struct Case
    {
        bool lowerEdge;
        QStringList step1;
        QList<int> selected;
    };
    // "p3" is dropped on "p1". On the upper part it takes index 0; on the lower edge it lands
    // behind "p1" at index 1.
    const Case cases[] = {{false, {"p3", "p1", "p2"}, {0, 0}}, {true, {"p1", "p3", "p2"}, {0, 1}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.lowerEdge ? "lower edge" : "upper part");
        tree.setTreeModel(QVariant::fromValue(NestedList{{"p1", "p2", "p3"}, {"q"}}));
        select({0, 2});
        drop(tree.itemFromIndices({0, 0}), c.lowerEdge, Qt::ShiftModifier, kInternal);
        EXPECT_EQ(model2(), (NestedList{c.step1, {"q"}}));
        EXPECT_EQ(tree.getCurrentIndices(), c.selected);
        // The label reads like "1.1: p3"; the part after the first blank is the parameter itself.
        EXPECT_EQ(tree.currentItem()->text(0).section(QLatin1Char(' '), 1), QStringLiteral("p3"));
    }

    // moving down: the dropped element stays selected after the old place is removed
    tree.setTreeModel(QVariant::fromValue(NestedList{{"p1", "p2", "p3", "p4"}}));
    // Inserting behind "p2" gives p1, p2, p1, p3, p4 with the copy at index 2. Removing the
    // original at index 0 shifts the copy to index 1, and the selection has to follow it.
    select({0, 0});
    drop(tree.itemFromIndices({0, 1}), true, Qt::ShiftModifier, kInternal);
    EXPECT_EQ(model2(), (NestedList{{"p2", "p1", "p3", "p4"}}));
    EXPECT_EQ(tree.currentItem()->text(0), QStringLiteral("1.2: p1"));
}

TEST_F(NMHoverEditTreeTest, MovesAcrossStepsJoinTheParentsEnd)
{
    const NestedList value{{"a", "b"}, {"c", "d"}};
    struct Case
    {
        QList<int> target;
        bool lowerEdge;
        NestedList result;
    };
    // "c" is dragged each time. On "#1" it joins the end of the first step; at the lower edge of
    // "#1" it ends up last in the second step. At the lower edge of "#2", the last step, the value
    // stays as it was.
    const Case cases[] = {
        {{0}, false, {{"a", "b", "c"}, {"d"}}},
        {{0}, true, {{"a", "b"}, {"d", "c"}}},
        {{1}, true, value},
    };
    for (const Case& c : cases)
    {
        tree.setTreeModel(QVariant::fromValue(value));
        select({1, 0});
        drop(tree.itemFromIndices(c.target), c.lowerEdge, Qt::ShiftModifier, kInternal);
        EXPECT_EQ(model2(), c.result);
    }

    // a step dragged below the items becomes the last step
    tree.setTreeModel(QVariant::fromValue(NestedList{{"a"}, {"b"}, {"c"}}));
    select({0});
    // Five pixels above the bottom of the viewport there is no item, so the drop has no target and
    // the step goes to the end.
    dropAt(QPoint(20, tree.viewport()->height() - 5), Qt::ShiftModifier, kInternal);
    EXPECT_EQ(model2(), (NestedList{{"b"}, {"c"}, {"a"}}));
    EXPECT_EQ(tree.getCurrentIndices(), QList<int>{2});
}

TEST_F(NMHoverEditTreeTest, PlainDragCopiesAndForeignDropsChangeNothing)
{
    const NestedList value{{"a", "b"}, {"c"}};
    tree.setTreeModel(QVariant::fromValue(value));
    select({0, 0});
    // Without a modifier the element is copied: "a" appears before "c" and also stays in the first
    // step. The moves in the other tests hold Shift.
    drop(tree.itemFromIndices({1, 0}), false, Qt::NoModifier, kInternal);
    EXPECT_EQ(model2(), (NestedList{{"a", "b"}, {"a", "c"}}));

    // From now on no source is found, so even the tree's own data format must be refused; the
    // format alone does not make a drop internal.
    tree.internal = false;
    for (const QString& format : {QStringLiteral("text/plain"), QStringLiteral("text/uri-list"), kInternal})
    {
        tree.setTreeModel(QVariant::fromValue(value));
        select({0, 0});
        drop(tree.itemFromIndices({1, 0}), false, Qt::ShiftModifier, format);
        EXPECT_EQ(model2(), value) << format.toStdString();
    }
}

TEST_F(NMHoverEditTreeTest, DragOverChecksLevelAndText)
{
    tree.setTreeModel(QVariant::fromValue(NestedList{{"a", "b"}, {"c"}}));
    // A dragged parameter may hover over another parameter or over a step, but not over itself.
    select({0, 0});
    EXPECT_TRUE(moveAccepted(tree.itemFromIndices({1, 0})));
    EXPECT_TRUE(moveAccepted(tree.itemFromIndices({1})));
    EXPECT_FALSE(moveAccepted(tree.itemFromIndices({0, 0})));
    // A dragged step is refused over a parameter, which lies one level deeper, and accepted over
    // another step.
    select({0});
    EXPECT_FALSE(moveAccepted(tree.itemFromIndices({1, 0})));
    EXPECT_TRUE(moveAccepted(tree.itemFromIndices({1})));
}
