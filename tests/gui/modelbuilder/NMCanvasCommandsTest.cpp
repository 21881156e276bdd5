// The canvas's commands on models built by the tests: grouping, ungrouping and time levels,
// deleting, the item context menu, copy, cut and paste, fonts and colours, search and
// focus-follow.
#include <algorithm>
#include <optional>

#include <QAction>
#include <QBuffer>
#include <QColorDialog>
#include <QFontDialog>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QInputDialog>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTimeLine>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMDataComponent.h"
#include "NMDialogTestSupport.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"

using nmdesktoptest::NMScriptedDialogs;

// Drives the canvas widget through its command slots and checks the result on both sides, the
// model held by the controller and the items in the scene. A test builds items with make(),
// label() and group(), sets up a selection with select() or a click with rightClick(), calls the
// slot and then compares hosts, parents, names, links and log lines. Dialogs never wait for a
// user: SetUp() routes them to answer(), which notes their text in asked and replies from the
// answer fields. Those fields must therefore be set before the command runs, and entries left in
// asked carry over to later checks in the same test.
class NMCanvasCommandsTest : public nmcanvastest::NMPluginCanvasTest
{
protected:
    void SetUp() override
    {
        NMPluginCanvasTest::SetUp();
        // The handler calls back into this fixture, so a test changes a reply by assigning an
        // answer field and needs no handler of its own.
        dialogs.onExec = [this](QDialog* dialog) { return answer(dialog); };
    }

    /** Records every dialog and answers it: questions with questionAnswer, integer inputs with
     *  intAnswer (cancelled when unset), colours with colourAnswer (cancelled when invalid). */
    int answer(QDialog* dialog)
    {
        // The dialog's class picks the branch. A kind that matches none of the four casts is
        // rejected without being recorded, so a test that expects an empty list in asked would not
        // notice such a dialog.
        if (auto* box = qobject_cast<QMessageBox*>(dialog))
        {
            asked << box->windowTitle() + QLatin1Char('|') + box->text();
            return int(questionAnswer);
        }
        if (auto* input = qobject_cast<QInputDialog*>(dialog))
        {
            // The text is put together before the answer is set, so it holds the value the dialog
            // opened with and not the reply. With a host level of 2 it reads "Set Time Level|Time
            // Level|2|2..2147483647", whatever intAnswer is.
            asked << QStringLiteral("%1|%2|%3|%4..%5")
                         .arg(input->windowTitle(), input->labelText())
                         .arg(input->intValue())
                         .arg(input->intMinimum())
                         .arg(input->intMaximum());
            if (!intAnswer.has_value())
            {
                return int(QDialog::Rejected);
            }
            // The input dialog confines the value to its own range, so an answer outside
            // minimum..maximum reaches the command as the nearest limit. Tests of clamping inside
            // the command need answers that the dialog accepts.
            input->setIntValue(*intAnswer);
            return int(QDialog::Accepted);
        }
        if (auto* colours = qobject_cast<QColorDialog*>(dialog))
        {
            asked << colours->windowTitle();
            // The colour is set even when it is invalid; the return value decides between
            // accepting and cancelling, which lets one field serve both cases.
            colours->setCurrentColor(colourAnswer);
            return colourAnswer.isValid() ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }
        if (auto* fonts = qobject_cast<QFontDialog*>(dialog))
        {
            asked << fonts->windowTitle();
            fonts->setCurrentFont(fontAnswer);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    }

    // The item arrives through dropComponent(), so the model component and its scene item come
    // into being together. The position is in scene coordinates, and tests space their items out
    // so that clicks and bounding rectangles do not meet a neighbour.
    NMProcessComponentItem* make(const QString& kind, const QPointF& pos)
    {
        return nmcanvastest::dropComponent(scene, kind, pos).data();
    }
    NMModelComponent* comp(const QString& name) const { return ctrl->getComponent(name); }
    NMModelComponent* comp(QGraphicsItem* item) const { return widget->componentFromItem(item); }
    // Both the component and its host are dereferenced, so this suits items whose component still
    // exists and has a host. It cannot be asked about a component after its deletion; those checks
    // go through ctrl->contains() with a name saved earlier.
    QString hostOf(QGraphicsItem* item) const { return comp(item)->getHostComponent()->objectName(); }

    // Replaces the selection instead of adding to it, so select({}) simply clears it. It does not
    // touch the item remembered from the last right click, which commands may also act on.
    void select(const QList<QGraphicsItem*>& items)
    {
        scene->clearSelection();
        for (QGraphicsItem* item : items)
        {
            // Qt ignores setSelected(true) on an item without this flag, so the flag has to come
            // first. It stays set after the item is deselected, which matters to a test that
            // compares flags before and after a command.
            item->setFlag(QGraphicsItem::ItemIsSelectable, true);
            item->setSelected(true);
        }
    }
    // Without a position the click goes to the centre of the item. QPointF(0, 0) counts as null,
    // so an explicit click at the scene's origin is not possible when an item is given. Without an
    // item the position is used as it is, which by default is the origin.
    void rightClick(QGraphicsItem* item, const QPointF& pos = QPointF())
    {
        nmcanvastest::rightClick(widget.get(), item,
                                 item != nullptr && pos.isNull() ? item->sceneBoundingRect().center() : pos);
    }
    // Entries are looked up by a fixed key, while their visible text changes with the click: the
    // key "Execute" can show "Update landuse". An unknown key gives a null pointer.
    QAction* entry(const QString& key) const { return widget->mActionMap.value(key); }
    bool inMenu(const QString& key) const { return widget->mItemContextMenu->actions().contains(entry(key)); }
    QGraphicsItem* lastItem() const { return widget->mLastItem; }
    // Sets the scene position that paste() uses as its target, in place of a real click there.
    void setLastPos(const QPointF& pos) { widget->mLastScenePos = pos; }
    QPointF lastPos() const { return widget->mLastScenePos; }
    QTimeLine::State panning() const { return widget->mTimeLine->state(); }

    /** Groups the items as the menu's "Create Sequential Group" does; the new group's item. */
    NMAggregateComponentItem* group(const QList<QGraphicsItem*>& items)
    {
        select(items);
        // The command returns no name, so the names before and after are compared and the one that
        // is new belongs to the group. If grouping is refused nothing is new and the result is
        // null, so callers that go on to use the group assert it first or rely on a selection
        // known to be valid.
        const QStringList before = ctrl->getRepository().keys();
        widget->createSequentialIterComponent();
        // Leaves no selection behind, so the next command acts on what the test selects or clicks
        // itself and not on the members just grouped.
        scene->clearSelection();
        for (const QString& name : ctrl->getRepository().keys())
        {
            if (!before.contains(name))
            {
                return static_cast<NMAggregateComponentItem*>(scene->getComponentItem(name));
            }
        }
        return nullptr;
    }

    // The scene takes ownership in addItem(). The label has no model component, which makes it the
    // item for checking commands that must treat scene-only items differently.
    QGraphicsTextItem* label(const QString& text, const QPointF& pos)
    {
        auto* l = new QGraphicsTextItem(text);
        l->setPos(pos);
        scene->addItem(l);
        return l;
    }

    /** The controller, in its own thread, learns of user IDs through queued signals. */
    bool userIdsArrive(const QString& id, int count) const
    {
        // Waiting this way keeps the event loop running, so the queued signals can be delivered.
        // The count must match exactly within two seconds; a failed wait returns false and does
        // not end the test by itself.
        return QTest::qWaitFor([&] { return ctrl->getComponents(id).size() == count; }, 2000);
    }

    bool logged(const QString& text) const
    {
        // Matches a part of a line, so prefixes added by the logger do not matter. Lines gathered
        // earlier in the test count too, unless logLines is cleared first.
        return std::any_of(logLines.cbegin(), logLines.cend(), [&text](const QString& l) { return l.contains(text); });
    }

    /** The components below "root" by name, and the items of the scene by kind and title. */
    QStringList modelNames() const
    {
        QStringList names = ctrl->getRepository().keys();
        names.removeOne(QStringLiteral("root"));
        return names;
    }
    QStringList itemTitles() const
    {
        QStringList titles;
        for (QGraphicsItem* item : widget->allComponentItems())
        {
            // Items without a title are left out, and the sorted result makes comparisons
            // independent of the scene's stacking order.
            const QString title = widget->getComponentItemTitle(item);
            if (!title.isEmpty())
            {
                titles << title;
            }
        }
        titles.sort();
        return titles;
    }
    int linkCount() const
    {
        return int(std::count_if(scene->items().cbegin(), scene->items().cend(),
                                 [](QGraphicsItem* i) { return i->type() == NMComponentLinkItem::Type; }));
    }

    NMScriptedDialogs dialogs;
    // Tests take entries off this list as they check them, so a later isEmpty() shows that no
    // further recorded dialog has opened in between.
    QStringList asked;
    QMessageBox::StandardButton questionAnswer = QMessageBox::Yes;
    std::optional<int> intAnswer;
    // Default-constructed, so invalid: until a test assigns a colour, a colour dialog is
    // cancelled.
    QColor colourAnswer;
    QFont fontAnswer;
};

// ---------------------------------------------------------------------------------------------
// grouping and time levels

TEST_F(NMCanvasCommandsTest, GroupingKeepsTheSceneHierarchyInStepWithTheModel)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {400, 0});
    // Taken before grouping, because the new parent changes the item's local coordinates. Only the
    // scene position can show that the member did not move.
    const QPointF aAt = a->scenePos();

    NMAggregateComponentItem* outer = group({a, b});
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(hostOf(a), outer->getTitle());
    EXPECT_EQ(hostOf(outer), QStringLiteral("root"));
    EXPECT_EQ(a->parentItem(), outer);
    EXPECT_EQ(a->scenePos(), aAt) << "members stay where they were";
    EXPECT_EQ(outer->getTitle(), QStringLiteral("AggrComp"));

    // components of two hosts are not grouped
    const QStringList before = modelNames();
    // Here a lives in the outer group and c in the root. group() returns null for this, and the
    // unchanged list of names shows that no empty group was left over from the attempt.
    group({a, c});
    EXPECT_EQ(modelNames(), before);
    EXPECT_EQ(a->parentItem(), outer);
    EXPECT_EQ(c->parentItem(), nullptr);

    // a group made inside a group is its child and takes its time level
    comp(outer)->setTimeLevel(3);
    NMAggregateComponentItem* inner = group({b});
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(hostOf(inner), outer->getTitle());
    EXPECT_EQ(inner->parentItem(), outer);
    EXPECT_EQ(comp(inner)->getTimeLevel(), 3);
    EXPECT_EQ(hostOf(b), inner->getTitle());

    // labels alone make an empty group below the root
    QGraphicsTextItem* note = label(QStringLiteral("note"), {0, 400});
    NMAggregateComponentItem* labels = group({note});
    ASSERT_NE(labels, nullptr);
    EXPECT_EQ(hostOf(labels), QStringLiteral("root"));
    // The label hangs on the group's item in the scene but is no component, so the model's count
    // stays 0 while the parent item changes.
    EXPECT_EQ(static_cast<NMIterableComponent*>(comp(labels))->countComponents(), 0);
    EXPECT_EQ(note->parentItem(), labels);
}

TEST_F(NMCanvasCommandsTest, UngroupingDissolvesTheClickedGroupButNotACollapsedOne)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {0, 300});
    NMAggregateComponentItem* outer = group({a, b, c});
    // The members already share the outer group as their host, so the new group is made inside it.
    // Ungrouping this one later has to hand its members to the outer group and not to the root.
    NMAggregateComponentItem* inner = group({a, b});
    const QString innerName = inner->getTitle();

    // a collapsed group's members are off the scene: it is left as it is
    inner->collapse(true);
    // With the selection empty, the clicked group is the only subject the command can find.
    scene->clearSelection();
    rightClick(inner);
    widget->ungroupComponents();
    EXPECT_TRUE(ctrl->contains(innerName));
    EXPECT_EQ(hostOf(a), innerName);
    inner->collapse(false);

    const QPointF bAt = b->scenePos();
    comp(outer)->setTimeLevel(2);
    // The two members show both sides of the rule when they move to a host at level 2: a at 5 is
    // above it and keeps 5, whereas b ends at 2.
    comp(a)->setTimeLevel(5);
    rightClick(inner);
    widget->ungroupComponents();
    EXPECT_EQ(comp(a)->getTimeLevel(), 5) << "a member above its new host's level keeps it";
    EXPECT_EQ(comp(b)->getTimeLevel(), 2);
    EXPECT_FALSE(ctrl->contains(innerName));
    EXPECT_EQ(scene->getComponentItem(innerName), nullptr);
    EXPECT_EQ(hostOf(a), outer->getTitle());
    EXPECT_EQ(hostOf(b), outer->getTitle());
    EXPECT_EQ(a->parentItem(), outer);
    EXPECT_EQ(b->scenePos(), bAt);

    // members of the root stay where they are
    rightClick(nullptr);
    select({outer});
    widget->ungroupComponents();
    EXPECT_TRUE(ctrl->contains(outer->getTitle()));
    EXPECT_EQ(outer->parentItem(), nullptr);
}

TEST_F(NMCanvasCommandsTest, TimeLevelsStartAndStopAtTheHostsLevel)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMAggregateComponentItem* g = group({a, b});
    comp(g)->setTimeLevel(2);
    select({a, b});

    intAnswer = 6;
    widget->setGroupTimeLevel();
    // The lower limit of the dialog is the level of the host, here 2, so a direct entry cannot put
    // a member below its group.
    EXPECT_EQ(asked.takeFirst(), QStringLiteral("Set Time Level|Time Level|2|2..2147483647"));
    EXPECT_EQ(comp(a)->getTimeLevel(), 6);
    EXPECT_EQ(comp(b)->getTimeLevel(), 6);

    // Both members stand at 6, and 6 - 10 gives -4, which is below the host's 2, so they stop at
    // 2. The dialog offers the full range because the limit depends on the result and not on the
    // difference.
    intAnswer = -10;
    widget->addDeltaTimeLevel();
    EXPECT_EQ(asked.takeFirst(),
              QStringLiteral("Increase/Decrease Time Level|Change time level by (+/-)|1|-2147483647..2147483647"));
    EXPECT_EQ(comp(a)->getTimeLevel(), 2) << "stops at the host's level";

    // in the root a difference stops at 0; a huge one does not wrap around
    select({g});
    // Now the group itself is the subject. It starts at 2 and its host is the root, so the floor
    // is 0. The step of +1 afterwards confirms that 0 is the stored level and that counting goes
    // on from there.
    intAnswer = -100000;
    widget->addDeltaTimeLevel();
    EXPECT_EQ(comp(g)->getTimeLevel(), 0);
    intAnswer = 1;
    widget->addDeltaTimeLevel();
    EXPECT_EQ(comp(g)->getTimeLevel(), 1);

    // cancelled dialogs change nothing
    intAnswer.reset();
    widget->setGroupTimeLevel();
    widget->addDeltaTimeLevel();
    EXPECT_EQ(comp(g)->getTimeLevel(), 1);
}

TEST_F(NMCanvasCommandsTest, ShareLevelAndNestedNames)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {400, 0});
    // The result is the depth shared by the items: 0 for two in the root, 1 for two in a group
    // below it. Items with different hosts give -1, and so does an empty list, which therefore
    // must not be mistaken for the root.
    EXPECT_EQ(widget->shareLevel({a, c}), 0);
    NMAggregateComponentItem* g = group({a, b});
    EXPECT_EQ(widget->shareLevel({a, b}), 1);
    EXPECT_EQ(widget->shareLevel({a, c}), -1);
    EXPECT_EQ(widget->shareLevel({}), -1);
    NMAggregateComponentItem* inner = group({b});

    QStringList subs;
    NMModelViewWidget::getSubComps(comp(g), subs);
    // The walk goes depth first: a, then the inner group, then directly its member b. Order is
    // part of the check.
    EXPECT_EQ(subs, (QStringList{a->getTitle(), inner->getTitle(), b->getTitle()}));
    // The list is both input and output. With the inner group's name already in it, the walk
    // neither adds it again nor enters it, so b is missing and only a is appended.
    subs = QStringList{inner->getTitle()};
    NMModelViewWidget::getSubComps(comp(g), subs);
    EXPECT_EQ(subs, (QStringList{inner->getTitle(), a->getTitle()})) << "a known name is skipped with its content";
}

// ---------------------------------------------------------------------------------------------
// deleting

TEST_F(NMCanvasCommandsTest, TheDeleteQuestionCountsAndNamesWhatGoes)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {400, 0});
    NMComponentLinkItem* link = nmcanvastest::addLink(scene, a, b);

    struct Case
    {
        QList<QGraphicsItem*> selection;
        QGraphicsItem* clicked;
        QString text;
    };
    // Shows which subject the question counts: a clicked link has wording of its own, a clicked
    // component counts as one, and with a selection its size is used. With neither, the question
    // still appears and says 0.
    const QList<Case> cases{
        {{}, nullptr, "Do you really want to delete 0 model components?"},
        {{}, link, "Do you really want to delete 1 model link?"},
        {{}, c, "Do you really want to delete 1 model component?"},
        {{a, b}, nullptr, "Do you really want to delete 2 model components?"},
    };
    questionAnswer = QMessageBox::No;
    for (const Case& k : cases)
    {
        select(k.selection);
        rightClick(k.clicked);
        widget->deleteItem();
        ASSERT_FALSE(asked.isEmpty());
        // Each question is taken off the list as it is checked. The check for an empty list
        // further down depends on this.
        EXPECT_EQ(asked.takeLast(), QStringLiteral("Delete Model Components|") + k.text);
    }
    EXPECT_EQ(modelNames().size(), 3) << "No deletes nothing";
    EXPECT_EQ(linkCount(), 1);

    // Yes with nothing to delete deletes nothing; without confirmation nothing is asked
    questionAnswer = QMessageBox::Yes;
    scene->clearSelection();
    rightClick(nullptr);
    widget->deleteItem();
    EXPECT_EQ(asked.takeLast(), QStringLiteral("Delete Model Components|Do you really want to delete 0 model components?"));
    EXPECT_EQ(modelNames().size(), 3);
    rightClick(c);
    widget->deleteItem(false);
    // Passing false skips the question altogether, while the loss of one name and the cleared last
    // item show that the deletion itself ran in full.
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_EQ(modelNames().size(), 2);
    EXPECT_EQ(lastItem(), nullptr);
}

TEST_F(NMCanvasCommandsTest, DeletingGroupsTakesTheirContentAndEmptyHostsOnce)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {0, 300});
    NMAggregateComponentItem* outer = group({a, b, c});
    NMAggregateComponentItem* inner = group({a, b});
    // Names are saved now because the items are destroyed by the deletion and must not be asked
    // for their titles afterwards.
    const QString outerName = outer->getTitle();
    const QString innerName = inner->getTitle();

    // a group and one of its members: the group goes once, the member with it
    select({inner, a});
    widget->deleteItem(false);
    EXPECT_EQ(modelNames(), (QStringList{outerName, c->getTitle()}));
    EXPECT_EQ(itemTitles(), (QStringList{outerName, c->getTitle()}));
    EXPECT_FALSE(logged(QStringLiteral("utterly wrong")));

    // the last member takes its group, but not the group's host
    NMProcessComponentItem* d = make(QStringLiteral("DataBuffer"), {2000, 2000});
    NMAggregateComponentItem* lone = group({d});
    // Two groups around one component: d sits in lone, and lone sits in around. Deleting d empties
    // lone, which goes too; around is then empty as well but stays, so the clean-up climbs a
    // single level.
    NMAggregateComponentItem* around = group({lone});
    const QString aroundName = around->getTitle();
    const QString loneName = lone->getTitle();
    rightClick(d);
    scene->clearSelection();
    widget->deleteItem(false);
    EXPECT_FALSE(ctrl->contains(loneName));
    EXPECT_TRUE(ctrl->contains(aroundName));
    EXPECT_EQ(static_cast<NMIterableComponent*>(comp(aroundName))->countComponents(), 0);
    EXPECT_EQ(itemTitles(), (QStringList{outerName, aroundName, c->getTitle()}));
}

TEST_F(NMCanvasCommandsTest, ACollapsedGroupDeletesItsHiddenMembersFromTheModel)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {600, 0});
    nmcanvastest::addLink(scene, b, c);
    NMAggregateComponentItem* g = group({a, b});
    NMAggregateComponentItem* nested = group({a});
    Q_UNUSED(nested);
    g->collapse(true);
    // The hidden members have left the scene, so a deletion that walked the scene's items would
    // miss them. The assertion makes sure that the test really starts from this state.
    ASSERT_EQ(a->scene(), nullptr);

    rightClick(g);
    widget->deleteItem(false);
    EXPECT_EQ(modelNames(), QStringList{c->getTitle()});
    EXPECT_EQ(itemTitles(), QStringList{c->getTitle()});
    EXPECT_EQ(linkCount(), 0);
    // The link from b ended at c, which survives. Its list of incoming links must be emptied too,
    // or it would keep a pointer to a deleted link.
    EXPECT_TRUE(c->getInputLinks().isEmpty());
}

TEST_F(NMCanvasCommandsTest, DeletedLinksAndSourcesLeaveNoInputsBehind)
{
    NMProcessComponentItem* reader = make(QStringLiteral("ImageReader"), {0, 0});
    NMProcessComponentItem* writer = make(QStringLiteral("ImageWriter"), {300, 0});
    NMProcessComponentItem* buffer = make(QStringLiteral("DataBuffer"), {300, 300});
    NMProcessComponentItem* other = make(QStringLiteral("DataBuffer"), {0, 300});
    ASSERT_NE(reader, nullptr);
    ASSERT_NE(writer, nullptr);
    // Adding the link item only draws it; linkProcessComponents() then enters the source as an
    // input of the target in the model. Both steps are needed for the checks on inputs below.
    const auto draw = [this](NMProcessComponentItem* from, NMProcessComponentItem* to) {
        NMComponentLinkItem* l = nmcanvastest::addLink(scene, from, to);
        widget->linkProcessComponents(l);
        return l;
    };
    NMComponentLinkItem* toWriter = draw(reader, writer);
    draw(reader, buffer);
    NMComponentLinkItem* toBuffer = draw(other, buffer);
    auto* writerProc = static_cast<NMIterableComponent*>(comp(writer))->getProcess();
    // A process keeps a list of inputs for each step, hence the nested list: one step with one
    // input. The data component has two inputs in its first step, one from the reader and one from
    // the other buffer.
    ASSERT_EQ(writerProc->getInputComponents(), (QList<QStringList>{{reader->getTitle()}}));
    ASSERT_EQ(comp(buffer)->getInputs().value(0).size(), 2);

    // a link into a data component clears all its inputs
    rightClick(toBuffer);
    widget->deleteItem(false);
    // Three links were drawn and one is deleted, so two items remain. The line from the reader to
    // the buffer is still drawn although the buffer's inputs are now empty.
    EXPECT_TRUE(comp(buffer)->getInputs().value(0).isEmpty());
    EXPECT_EQ(linkCount(), 2);

    // a deleted source leaves its name in no target
    draw(reader, buffer);
    rightClick(reader);
    widget->deleteItem(false);
    EXPECT_TRUE(writerProc->getInputComponents().value(0).isEmpty());
    EXPECT_TRUE(comp(buffer)->getInputs().value(0).isEmpty());
    EXPECT_EQ(linkCount(), 0);
    EXPECT_TRUE(writer->getInputLinks().isEmpty());
    Q_UNUSED(toWriter);
}

TEST_F(NMCanvasCommandsTest, ATableWhoseComponentIsGoneLogsAndStillGoes)
{
    auto* view = new QWidget();
    QGraphicsProxyWidget* proxy = scene->addWidget(view);
    // The proxy carries a table's object name, but the model holds no component for it. The log
    // line uses the window title, so the title is what the expected text must contain.
    proxy->setObjectName(QStringLiteral("ParameterTable7"));
    proxy->setWindowTitle(QStringLiteral("landuse"));
    rightClick(proxy);
    widget->deleteItem(false);
    EXPECT_TRUE(logged(QStringLiteral("NMModelViewWidget: Failed to delete 'landuse'!")));
    // This compares pointers and does not dereference the proxy, so it holds whether or not the
    // item has been destroyed.
    EXPECT_FALSE(scene->items().contains(proxy));
    EXPECT_EQ(lastItem(), nullptr);
}

// ---------------------------------------------------------------------------------------------
// context menu

TEST_F(NMCanvasCommandsTest, TheContextMenuEntriesFollowTheClickAndTheSelection)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {400, 0});
    NMProcessComponentItem* d = make(QStringLiteral("DataBuffer"), {0, 400});
    NMProcessComponentItem* e = make(QStringLiteral("DataBuffer"), {400, 400});
    NMComponentLinkItem* link = nmcanvastest::addLink(scene, a, b);
    NMAggregateComponentItem* left = group({d});
    NMAggregateComponentItem* right = group({e});
    NMAggregateComponentItem* folded = group({c});
    // Three kinds of groups are needed at once: left and right are open and hold one member each,
    // while this one is collapsed so that "Unfold" is available.
    folded->collapse(true);
    comp(b)->setUserID(QStringLiteral("growth"));
    const QString aName = a->getTitle();

    // an entry's text, with "-" for a disabled one
    const QStringList keys{"Execute", "Reset", "Delete", "Copy", "Cut", "Save As ...", "Load ...",
                           "Create Sequential Group", "Ungroup Components", "Set Time Level ...",
                           "Collapse", "Unfold", "Change Font ...", "Change Colour ..."};
    const auto state = [&] {
        QStringList s;
        for (const QString& key : keys)
        {
            QAction* action = entry(key);
            s << (action->isEnabled() ? QString() : QStringLiteral("-")) + action->text();
        }
        return s;
    };
    struct Case
    {
        const char* name;
        QList<QGraphicsItem*> selection;
        QGraphicsItem* clicked;
        QStringList expected;
    };
    const QString aRow = aName;
    // The rows are best read as differences. Load needs the root or a group as its target; Save
    // needs a clicked component; grouping needs a selection with one common host; setting a time
    // level needs a selection inside a group. A data buffer is updated, while other components are
    // executed, and a user ID is put in front of the name, as in "growth (name)".
    const QList<Case> cases{
        {"background", {}, nullptr,
         {"Execute root", "Reset root", "-Delete", "-Copy", "-Cut", "-Save As ...", "Load Into root ...",
          "-Create Sequential Group", "-Ungroup Components", "-Set Time Level ...", "-Collapse", "-Unfold",
          "-Change Font ...", "Change Background Colour ..."}},
        {"data buffer", {}, a,
         {"Update " + aRow, "Reset " + aRow, "Delete " + aRow, "Copy " + aRow, "Cut " + aRow,
          "Save " + aRow + " As ...", "-Load ...", "-Create Sequential Group", "-Ungroup Components",
          "-Set Time Level ...", "-Collapse", "-Unfold", "-Change Font ...", "Change Background Colour ..."}},
        {"user ID", {}, b,
         {"Update growth (" + b->getTitle() + ")", "Reset growth (" + b->getTitle() + ")",
          "Delete growth (" + b->getTitle() + ")", "Copy growth (" + b->getTitle() + ")",
          "Cut growth (" + b->getTitle() + ")", "Save growth (" + b->getTitle() + ") As ...", "-Load ...",
          "-Create Sequential Group", "-Ungroup Components", "-Set Time Level ...", "-Collapse", "-Unfold",
          "-Change Font ...", "Change Background Colour ..."}},
        {"link", {}, link,
         {"-Execute", "-Reset", "Delete Link", "-Copy", "-Cut", "-Save As ...", "-Load ...",
          "-Create Sequential Group", "-Ungroup Components", "-Set Time Level ...", "-Collapse", "-Unfold",
          "-Change Font ...", "Change Background Colour ..."}},
        {"three selected, one clicked", {a, b, left}, a,
         {"Execute 3 Components", "Reset 3 Components", "Delete 3 Components", "Copy 3 Components",
          "Cut 3 Components", "Save 3 Components As ...", "-Load ...", "Create Sequential Group",
          "-Ungroup Components", "-Set Time Level ...", "-Collapse", "-Unfold", "-Change Font ...",
          "Change Background Colour ..."}},
        {"three selected, background", {a, b, left}, nullptr,
         {"Execute 3 Components", "Reset 3 Components", "Delete 3 Components", "Copy 3 Components",
          "Cut 3 Components", "-Save As ...", "-Load ...", "Create Sequential Group", "-Ungroup Components",
          "-Set Time Level ...", "-Collapse", "-Unfold", "-Change Font ...", "Change Background Colour ..."}},
        {"across groups", {d, e}, nullptr,
         {"Execute 2 Components", "Reset 2 Components", "Delete 2 Components", "Copy 2 Components",
          "Cut 2 Components", "-Save As ...", "-Load ...", "-Create Sequential Group", "-Ungroup Components",
          "-Set Time Level ...", "-Collapse", "-Unfold", "-Change Font ...", "Change Background Colour ..."}},
        {"inside one group", {d}, nullptr,
         {"Execute 1 Components", "Reset 1 Components", "Delete 1 Components", "Copy 1 Components",
          "Cut 1 Components", "-Save As ...", "-Load ...", "Create Sequential Group", "Ungroup Components",
          "Set Time Level ...", "-Collapse", "-Unfold", "-Change Font ...", "Change Background Colour ..."}},
        {"collapsed group", {}, folded,
         {"Execute " + folded->getTitle(), "Reset " + folded->getTitle(), "Delete " + folded->getTitle(),
          "Copy " + folded->getTitle(), "Cut " + folded->getTitle(), "Save " + folded->getTitle() + " As ...",
          "Load Into " + folded->getTitle() + " ...", "-Create Sequential Group", "Ungroup Components",
          "-Set Time Level ...", "-Collapse " + folded->getTitle(), "Unfold " + folded->getTitle(),
          "-Change Font ...", "Change " + folded->getTitle() + "'s Colour ..."}},
        {"open group", {}, right,
         {"Execute " + right->getTitle(), "Reset " + right->getTitle(), "Delete " + right->getTitle(),
          "Copy " + right->getTitle(), "Cut " + right->getTitle(), "Save " + right->getTitle() + " As ...",
          "Load Into " + right->getTitle() + " ...", "-Create Sequential Group", "Ungroup Components",
          "-Set Time Level ...", "Collapse " + right->getTitle(), "-Unfold " + right->getTitle(),
          "-Change Font ...", "Change " + right->getTitle() + "'s Colour ..."}},
    };
    for (const Case& k : cases)
    {
        // The selection comes first because the entries are worked out at the moment of the right
        // click. Reversed, the menu would reflect the selection of the previous case.
        select(k.selection);
        rightClick(k.clicked);
        EXPECT_EQ(state(), k.expected) << k.name;
    }

    QGraphicsTextItem* note = label(QStringLiteral("note"), {800, 800});
    scene->clearSelection();
    rightClick(note);
    EXPECT_EQ(entry("Change Font ...")->text(), QStringLiteral("Change Label's Font ..."));
    EXPECT_TRUE(entry("Change Font ...")->isEnabled());
    EXPECT_EQ(entry("Save As ...")->text(), QStringLiteral("Save Label As ..."));
    EXPECT_EQ(entry("Clear Selection")->isEnabled(), false);
    // Nothing has been copied so far. After the copy the click is repeated, since the entry's
    // state is refreshed only when the menu is prepared again.
    EXPECT_FALSE(entry("Paste")->isEnabled());
    widget->copy();
    rightClick(nullptr);
    EXPECT_TRUE(entry("Paste")->isEnabled());

    // an embedded table is updated and not reset
    QGraphicsProxyWidget* proxy = scene->addWidget(new QWidget());
    proxy->setWindowTitle(QStringLiteral("landuse"));
    rightClick(proxy);
    EXPECT_EQ(entry("Execute")->text(), QStringLiteral("Update landuse"));
    EXPECT_FALSE(entry("Reset")->isEnabled());

    // the hidden conditional group entry is never in the menu
    EXPECT_FALSE(inMenu(QStringLiteral("Create Conditional Group")));
    // An entry that does not exist at all would also count as not in the menu, so this positive
    // check shows that the lookup can succeed.
    EXPECT_TRUE(inMenu(QStringLiteral("Load ...")));
}

// ---------------------------------------------------------------------------------------------
// copy, cut and paste

TEST_F(NMCanvasCommandsTest, PastedCopiesAreIndependentWithFreshNamesAndTheirInnerLinks)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    NMProcessComponentItem* outside = make(QStringLiteral("DataBuffer"), {-300, 0});
    const auto draw = [this](NMProcessComponentItem* from, NMProcessComponentItem* to) {
        widget->linkProcessComponents(nmcanvastest::addLink(scene, from, to));
    };
    draw(a, b);
    // This link crosses the edge of the selection, as its source is not copied. It must be missing
    // from the copies, while the link from a to b is repeated in each.
    draw(outside, a);
    comp(a)->setUserID(QStringLiteral("stock"));
    // Waits until the controller knows the ID, so that the later count of 3, one original and two
    // copies, starts from a settled state.
    ASSERT_TRUE(userIdsArrive(QStringLiteral("stock"), 1));
    select({a, b});
    widget->copy();
    ASSERT_EQ(linkCount(), 2);

    setLastPos(QPointF(0, 1000));
    scene->clearSelection();
    widget->paste();
    setLastPos(QPointF(0, 2000));
    widget->paste();
    // Three originals and two pastes of two components make 7. The links go from 2 to 4, one more
    // with each paste.
    ASSERT_EQ(modelNames().size(), 7);
    EXPECT_EQ(itemTitles().size(), 7);
    // each copy brings one link, the one between its own ends
    EXPECT_EQ(linkCount(), 4);
    EXPECT_TRUE(userIdsArrive(QStringLiteral("stock"), 3)) << "user IDs travel";

    // Removing the three known names leaves the four pasted ones, whatever names the paste has
    // given them.
    QStringList copies = modelNames();
    for (const QString& n : {a->getTitle(), b->getTitle(), outside->getTitle()})
    {
        copies.removeOne(n);
    }
    ASSERT_EQ(copies.size(), 4);
    for (const QString& name : qAsConst(copies))
    {
        auto* item = static_cast<NMProcessComponentItem*>(scene->getComponentItem(name));
        ASSERT_NE(item, nullptr) << name.toStdString();
        for (NMComponentLinkItem* l : item->getInputLinks())
        {
            EXPECT_TRUE(copies.contains(l->sourceItem()->getTitle())) << "a link to the outside stayed behind";
        }
    }
    // the copies are independent of the original and of each other
    comp(a)->setDescription(QStringLiteral("changed"));
    for (const QString& name : qAsConst(copies))
    {
        EXPECT_NE(comp(name)->getDescription(), QStringLiteral("changed"));
    }
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(NMCanvasCommandsTest, CutAsksNothingAndAPasteOntoAGroupLandsInIt)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* g0 = make(QStringLiteral("DataBuffer"), {0, 600});
    NMAggregateComponentItem* g = group({g0});
    const QString aName = a->getTitle();
    rightClick(a);
    scene->clearSelection();
    widget->cut();
    EXPECT_TRUE(asked.isEmpty());
    EXPECT_FALSE(ctrl->contains(aName));

    // the paste lands on the group's frame, where no member lies
    const QRectF frame = g->sceneBoundingRect();
    // The target lies 25 units below the frame's top edge, in the middle of its width. The
    // assertion that follows checks that the group itself is on top there; a member in that place
    // would make this a different test.
    setLastPos(QPointF(frame.center().x(), frame.top() + 25));
    ASSERT_EQ(scene->itemAt(lastPos(), view->transform()), g);
    widget->paste();
    const QStringList inGroup = [&] {
        QStringList names;
        NMModelViewWidget::getSubComps(comp(g), names);
        return names;
    }();
    // One original member and the pasted one. The same number of child items shows that the paste
    // joined the group in the scene as well as in the model.
    EXPECT_EQ(inGroup.size(), 2);
    EXPECT_EQ(g->childItems().size(), 2);
}

TEST_F(NMCanvasCommandsTest, ACtrlDragCopyTakesOverTheSelection)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {200, 0});
    select({a});
    // Only a was passed to select(), so b still has the flags it was created with. They are noted
    // here to detect any change that the copy makes to an unselected original.
    const bool bSelectable = b->flags() & QGraphicsItem::ItemIsSelectable;
    // The two points give the distance of the drag, here 500 downwards, which the copy of a must
    // show relative to its original. Both items are copied, but only the copy of the selected one
    // ends up selected.
    widget->copyComponents({a, b}, QPointF(0, 0), QPointF(0, 500));
    ASSERT_EQ(modelNames().size(), 4);
    QList<QGraphicsItem*> selected = scene->selectedItems();
    ASSERT_EQ(selected.size(), 1);
    EXPECT_NE(selected.first(), a);
    EXPECT_FALSE(a->isSelected());
    EXPECT_FALSE(a->flags() & QGraphicsItem::ItemIsSelectable);
    EXPECT_EQ(bool(b->flags() & QGraphicsItem::ItemIsSelectable), bSelectable)
        << "an unselected original keeps its state";
    EXPECT_NEAR(selected.first()->scenePos().y() - a->scenePos().y(), 500, 1);
}

// ---------------------------------------------------------------------------------------------
// fonts and colours

TEST_F(NMCanvasCommandsTest, FontScalingReachesWhatItShould)
{
    NMProcessComponentItem* p = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* q = make(QStringLiteral("DataBuffer"), {200, 0});
    QGraphicsTextItem* top = label(QStringLiteral("top"), {0, 300});
    QGraphicsTextItem* inner = label(QStringLiteral("inner"), {200, 100});
    NMAggregateComponentItem* g = group({q, inner});
    // Copied from the label's own font so that just the size differs. The known size of 5 makes
    // the sums below exact.
    QFont five = top->font();
    five.setPointSize(5);
    top->setFont(five);
    const int innerPt = inner->font().pointSize();
    const int pPt = p->getFontPtSize();
    const int qPt = q->getFontPtSize();
    const int gPt = g->getFontPtSize();

    select({top, p, g});
    intAnswer = 2;
    // Reaches text labels only, including the one inside the selected group: top goes from 5 to 7
    // and inner grows by 2, while the components keep their sizes.
    widget->scaleTextLabels();
    EXPECT_EQ(asked.takeFirst(), QStringLiteral("Scale Fonts|Adjust relative font size (+/- pt):|-1|-10..10"));
    EXPECT_EQ(top->font().pointSize(), 7);
    EXPECT_EQ(inner->font().pointSize(), innerPt + 2);
    EXPECT_EQ(p->getFontPtSize(), pPt);
    EXPECT_EQ(g->getFontPtSize(), gPt);

    select({g});
    intAnswer = 3;
    // The counterpart for components: the group and its member q grow by 3, and the label inside
    // stays at the size from the previous step.
    widget->scaleComponentFonts();
    EXPECT_EQ(g->getFontPtSize(), gPt + 3);
    EXPECT_EQ(q->getFontPtSize(), qPt + 3);
    EXPECT_EQ(inner->font().pointSize(), innerPt + 2) << "labels inside a group keep their size";

    // a size that would drop to 0 or below stays
    select({top});
    // Back to 5, since 5 - 10 gives -5, which is not a usable point size. The label is left at 5
    // and is not clamped to some smallest size.
    top->setFont(five);
    intAnswer = -10;
    widget->scaleComponentFonts();
    EXPECT_EQ(top->font().pointSize(), 5);

    // nothing selected and nothing clicked: every item
    scene->clearSelection();
    rightClick(nullptr);
    intAnswer = 1;
    widget->scaleComponentFonts();
    // The process item was skipped by both earlier scalings that changed sizes, so its size is
    // still the first one plus this single step.
    EXPECT_EQ(p->getFontPtSize(), pPt + 1);
}

TEST_F(NMCanvasCommandsTest, AnEmptyCanvasLogsThatNothingIsSelected)
{
    intAnswer = 1;
    widget->scaleComponentFonts();
    EXPECT_TRUE(logged(QStringLiteral("Scale Fonts: No items selected!")));
    // An answer is ready, so a dialog would have been recorded and accepted. The empty list shows
    // that the command stops before asking.
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(NMCanvasCommandsTest, ColoursAndFontsChangeTheirSubjectAndACancelKeepsThem)
{
    NMProcessComponentItem* p = make(QStringLiteral("DataBuffer"), {0, 0});
    NMAggregateComponentItem* g = group({p});
    QGraphicsTextItem* note = label(QStringLiteral("note"), {500, 0});
    const QColor groupColour = g->getColor();

    struct Case
    {
        QGraphicsItem* clicked;
        QString title;
    };
    colourAnswer = QColor(10, 20, 30);
    for (const Case& k : QList<Case>{{note, "Select Label Colour"},
                                     {g, "Select Component Colour"},
                                     {p, "Select Background Colour"},
                                     {nullptr, "Select Background Colour"}})
    {
        rightClick(k.clicked);
        widget->changeColour();
        EXPECT_EQ(asked.takeFirst(), k.title);
    }
    EXPECT_EQ(note->defaultTextColor(), QColor(10, 20, 30));
    EXPECT_EQ(g->getColor(), QColor(10, 20, 30));
    EXPECT_EQ(scene->backgroundBrush().color(), QColor(10, 20, 30));
    EXPECT_EQ(scene->backgroundBrush().style(), Qt::SolidPattern);
    // Guards against a group that had the chosen colour from the start, in which case the check
    // above would prove nothing.
    EXPECT_NE(groupColour, g->getColor());

    // An invalid colour makes answer() reject the dialog. The three subjects must keep the colour
    // they were given before.
    colourAnswer = QColor();
    for (QGraphicsItem* clicked : QList<QGraphicsItem*>{note, g, nullptr})
    {
        rightClick(clicked);
        widget->changeColour();
    }
    EXPECT_EQ(note->defaultTextColor(), QColor(10, 20, 30));
    EXPECT_EQ(g->getColor(), QColor(10, 20, 30));
    EXPECT_EQ(scene->backgroundBrush().color(), QColor(10, 20, 30));

    // The cancelled dialogs were recorded as well and not taken off. Without clearing them,
    // takeFirst() would return a colour title.
    asked.clear();
    fontAnswer = QFont(QStringLiteral("Serif"), 17);
    rightClick(note);
    widget->changeFont();
    EXPECT_EQ(asked.takeFirst(), QStringLiteral("Select Label Font"));
    EXPECT_EQ(note->font().pointSize(), 17);
    rightClick(p);
    widget->changeFont();
    EXPECT_TRUE(asked.isEmpty()) << "only a label has a font to choose";
}

// ---------------------------------------------------------------------------------------------
// search and focus-follow

TEST_F(NMCanvasCommandsTest, TheSearchFindsNamesUserIdsAndPropertyValues)
{
    NMProcessComponentItem* a = make(QStringLiteral("DataBuffer"), {0, 0});
    // The items lie 3000 units apart, so whether one of them is in view tells which one the search
    // went to.
    NMProcessComponentItem* b = make(QStringLiteral("DataBuffer"), {3000, 0});
    NMProcessComponentItem* c = make(QStringLiteral("DataBuffer"), {6000, 0});
    NMProcessComponentItem* reader = make(QStringLiteral("ImageReader"), {-3000, 0});
    ASSERT_NE(reader, nullptr);
    auto* field = widget->findChild<QLineEdit*>(QStringLiteral("searchModelEdit"));
    ASSERT_NE(field, nullptr);
    const auto search = [&](const QString& term) {
        // Each search starts with an empty log, so a line found afterwards comes from this search.
        logLines.clear();
        field->setText(term);
        // Stands in for pressing Enter, as setText() alone does not emit this signal.
        emit field->returnPressed();
    };

    const auto searchLines = [this] {
        return logged(QStringLiteral("Found '")) || logged(QStringLiteral("neither references"))
               || logged(QStringLiteral("No model component found!"));
    };
    search(c->getTitle());
    // An exact component name leads straight to the item: the view moves there, and none of the
    // messages of the wider search appears.
    EXPECT_FALSE(searchLines());
    EXPECT_TRUE(shown().contains(c->sceneBoundingRect()));

    for (NMProcessComponentItem* item : {a, b, c})
    {
        comp(item)->setUserID(QStringLiteral("cell"));
    }
    ASSERT_TRUE(userIdsArrive(QStringLiteral("cell"), 3));
    search(QStringLiteral("cell"));
    // The expected text is built in the controller's own order, because the view goes to the first
    // of the matches and the log lists them in that sequence. The message that nothing is
    // referenced is expected as well, even though user IDs match.
    const QStringList names = [&] {
        QStringList n;
        for (NMModelComponent* m : ctrl->getComponents(QStringLiteral("cell")))
        {
            n << m->objectName();
        }
        return n;
    }();
    ASSERT_EQ(names.size(), 3);
    EXPECT_TRUE(logged(QStringLiteral("Model Controller: components matching userID='cell': ") + names.join(' ')));
    EXPECT_TRUE(logged(QStringLiteral("'cell' neither references a model component nor a model parameter!")));
    EXPECT_TRUE(shown().contains(scene->getComponentItem(names.first())->sceneBoundingRect()));

    // a word in the component's and in its process's values: one line with both hits
    NMModelComponent* host = comp(reader);
    host->setDescription(QStringLiteral("Soil moisture"));
    auto* proc = static_cast<NMIterableComponent*>(host)->getProcess();
    // The word is in capitals and inside a path, the description has it as a second word in lower
    // case. Both are found, so the search ignores case and accepts a part of a value, also within
    // a list of strings.
    proc->setProperty("FileNames", QStringList{QStringLiteral("/data/MOISTURE.tif")});
    search(QStringLiteral("moisture"));
    int found = 0;
    for (const QString& line : qAsConst(logLines))
    {
        if (line.contains(QStringLiteral("Found 'moisture' in these components and properties: ")))
        {
            ++found;
            EXPECT_TRUE(line.contains(reader->getTitle() + QStringLiteral(":Description ") + reader->getTitle()
                                      + QStringLiteral(":FileNames")))
                << line.toStdString();
        }
    }
    // The two hits must share one line; a line for each hit would give 2.
    EXPECT_EQ(found, 1);

    search(QStringLiteral("nowhere"));
    EXPECT_TRUE(logged(QStringLiteral("'nowhere' neither references a model component nor a model parameter!")));
}

TEST_F(NMCanvasCommandsTest, FocusFollowPansOnlyToPipelinesNotWhollyInView)
{
    NMProcessComponentItem* near = make(QStringLiteral("DataBuffer"), {0, 0});
    NMProcessComponentItem* edge = make(QStringLiteral("DataBuffer"), {390, 0});
    auto* nearHost = new NMSequentialIterComponent();
    nearHost->setObjectName(near->getTitle());
    QObject::connect(nearHost, &NMIterableComponent::signalExecutionStarted, widget.get(),
                     &NMModelViewWidget::focusExecComp);
    Q_UNUSED(edge);
    // Emits the signal directly, so the widget reacts as at the start of a run without any process
    // being executed.
    const auto start = [](NMIterableComponent* sender) { emit sender->signalExecutionStarted(); };

    const QPointF before = shown().center();
    widget->slotFollowFocus(true);
    start(nearHost);
    EXPECT_NE(panning(), QTimeLine::Running) << "a pipeline in view stays";

    auto* edgeHost = new NMSequentialIterComponent();
    edgeHost->setObjectName(edge->getTitle());
    QObject::connect(edgeHost, &NMIterableComponent::signalExecutionStarted, widget.get(),
                     &NMModelViewWidget::focusExecComp);
    // The same sender is used with the option off and then on, so the option alone explains why
    // the view moves the second time.
    widget->slotFollowFocus(false);
    start(edgeHost);
    EXPECT_NE(panning(), QTimeLine::Running) << "switched off, nothing moves";

    widget->slotFollowFocus(true);
    start(edgeHost);
    EXPECT_EQ(panning(), QTimeLine::Running);
    // The move is animated, so the final position can be compared only after the time line has
    // stopped. The wait also keeps the event loop running, which the time line needs to advance.
    ASSERT_TRUE(QTest::qWaitFor([this] { return panning() != QTimeLine::Running; }, 2500));
    EXPECT_NEAR(shown().center().x(), edge->sceneBoundingRect().center().x(), 2);
    EXPECT_NE(shown().center(), before);
    delete nearHost;
    delete edgeHost;
}
