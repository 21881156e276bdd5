// The canvas feeds the main window's property sheet with the component last clicked, and opens
// one edit window per double-clicked component.
#include <QApplication>
#include <QGraphicsSceneMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "QtAbstractPropertyBrowser.h"
#include "QtProperty.h"

#include "NMCanvasTestSupport.h"
#include "NMComponentEditor.h"
#include "NMEditModelComponentDialog.h"
#include "NMModelScene.h"
#include "NMModelViewWidget.h"
#include "NMModelWindowTestSupport.h"
#include "NMTestComponents.h"

namespace
{
/*! A left press and release, or a double click, at \a pos as the view hands them to the scene. */
void sceneMouse(NMModelScene* scene, const QPointF& pos, bool doubleClick = false)
{
    // The double click is sent alone, without the press and release that precede it on a real
    // desktop. Tests can thus tell what the double click does from what a click does.
    const QList<QEvent::Type> types =
        doubleClick ? QList<QEvent::Type>{QEvent::GraphicsSceneMouseDoubleClick}
                    : QList<QEvent::Type>{QEvent::GraphicsSceneMousePress, QEvent::GraphicsSceneMouseRelease};
    for (QEvent::Type type : types)
    {
        QGraphicsSceneMouseEvent event(type);
        event.setScenePos(pos);
        event.setButton(Qt::LeftButton);
        // button() names the button that caused the event, buttons() those held down after it, so
        // nothing is held any more on release.
        event.setButtons(type == QEvent::GraphicsSceneMouseRelease ? Qt::NoButton : Qt::LeftButton);
        QApplication::sendEvent(scene, &event);
    }
}

// Searches the whole application, because edit windows are top level widgets. A window scheduled
// for deletion is still found until its deferred delete event is delivered.
QList<NMEditModelComponentDialog*> editWindows()
{
    QList<NMEditModelComponentDialog*> windows;
    for (QWidget* w : QApplication::topLevelWidgets())
    {
        if (auto* dlg = qobject_cast<NMEditModelComponentDialog*>(w))
        {
            windows << dlg;
        }
    }
    return windows;
}
} // namespace

/*! The main window's canvas with the components A and B below "root", each with its item. */
class NMComponentEditorFeedTest : public NMModelWindowTest
{
protected:
    void SetUp() override
    {
        NMModelWindowTest::SetUp();
        canvas = win->findChild<NMModelViewWidget*>();
        ASSERT_NE(canvas, nullptr);
        scene = canvas->getScene();
        scene->idleModeOn();
        // Both components are registered before their items are added below, since a click on an
        // item is resolved to the component of the same name.
        inModel([&] {
            controller->addComponent(new NMTestComponent(QStringLiteral("A")), root());
            controller->addComponent(new NMTestAggregate(QStringLiteral("B")), root());
        });
        itemA = nmcanvastest::addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
        // Placed 400 units away from A, so that the centre of one item doesn't hit the other.
        itemB = nmcanvastest::addProcessItem(scene, QStringLiteral("B"), QPointF(400, 0));
        sheet = win->getCompEditor();
        ASSERT_NE(sheet, nullptr);
    }

    void TearDown() override
    {
        // The edit windows are destroyed before the base class takes down the window and model
        // they refer to. Left open, they would also be counted by editWindows() in the next test.
        qDeleteAll(editWindows());
        NMModelWindowTest::TearDown();
    }

    QPointF centre(QGraphicsItem* item) const { return item->sceneBoundingRect().center(); }
    void remove(const QString& name)
    {
        inModel([&] { controller->removeComponent(name); });
        // the removal reaches the canvas queued from the model's thread
        QCoreApplication::processEvents();
    }

    NMModelViewWidget* canvas = nullptr;
    NMModelScene* scene = nullptr;
    NMProcessComponentItem* itemA = nullptr;
    NMProcessComponentItem* itemB = nullptr;
    NMComponentEditor* sheet = nullptr;
};

TEST_F(NMComponentEditorFeedTest, ALeftClickShowsTheItemsComponentAndTheBackgroundTheRoot)
{
    sceneMouse(scene, centre(itemA));
    EXPECT_EQ(sheet->getObject(), controller->getComponent(QStringLiteral("A")));
    sceneMouse(scene, centre(itemB));
    EXPECT_EQ(sheet->getObject(), controller->getComponent(QStringLiteral("B")));
    // Far away from both items, so the click lands on the empty background.
    sceneMouse(scene, QPointF(-3000, -3000));
    EXPECT_EQ(sheet->getObject(), root());
    // zooming to a component, as the search does, shows it too
    canvas->zoomToComponent(QStringLiteral("A"));
    EXPECT_EQ(sheet->getObject(), controller->getComponent(QStringLiteral("A")));

    // the sheet's edits make the model savable
    auto* save = canvas->findChild<QPushButton*>(QStringLiteral("saveModelButton"));
    ASSERT_NE(save, nullptr);
    // Confirms that clicking and zooming alone leave the model unchanged; otherwise the check
    // after the signal would prove nothing.
    ASSERT_FALSE(save->isEnabled());
    // Emitted on behalf of the sheet, so only its connection to the save button is tested and no
    // property is really edited.
    emit sheet->signalPropertyChanged();
    EXPECT_TRUE(save->isEnabled());
}

TEST_F(NMComponentEditorFeedTest, RemovingAnyComponentEmptiesTheSheet)
{
    sceneMouse(scene, centre(itemA));
    ASSERT_NE(sheet->getObject(), nullptr);
    // The sheet shows A while B is removed, and is emptied all the same.
    remove(QStringLiteral("B"));
    EXPECT_EQ(sheet->getObject(), nullptr);

    // a component that is still registered leaves the sheet alone; one that is gone hides it
    sceneMouse(scene, centre(itemA));
    canvas->removeObjFromOpenEditsList(controller->getComponent(QStringLiteral("A")));
    EXPECT_EQ(sheet->getObject(), controller->getComponent(QStringLiteral("A")));
    sheet->show();
    // Null stands for a component that no longer exists.
    canvas->removeObjFromOpenEditsList(nullptr);
    EXPECT_EQ(sheet->getObject(), nullptr);
    // isVisible() would also be false if the main window itself were not shown. isVisibleTo()
    // tells whether the sheet was hidden in its own right.
    EXPECT_FALSE(sheet->isVisibleTo(sheet->parentWidget()));
}

TEST_F(NMComponentEditorFeedTest, ADoubleClickOpensOneEditWindowPerComponent)
{
    sheet->show();
    sceneMouse(scene, centre(itemA), true);
    sceneMouse(scene, centre(itemA), true);
    ASSERT_EQ(editWindows().size(), 1);
    QPointer<NMEditModelComponentDialog> windowA = editWindows().first();
    EXPECT_EQ(windowA->windowTitle(), QStringLiteral("A"));
    EXPECT_TRUE(windowA->isVisible());

    sceneMouse(scene, centre(itemB), true);
    sceneMouse(scene, QPointF(-3000, -3000), true);
    ASSERT_EQ(editWindows().size(), 3);
    QStringList titles;
    for (NMEditModelComponentDialog* dlg : editWindows())
    {
        titles << dlg->windowTitle();
    }
    // topLevelWidgets() has no defined order, so the titles are sorted before the comparison.
    titles.sort();
    EXPECT_EQ(titles, (QStringList{"A", "B", "root"}));

    // a link drawn to B shows in B's window at once
    NMEditModelComponentDialog* windowOfB = nullptr;
    for (NMEditModelComponentDialog* dlg : editWindows())
    {
        windowOfB = dlg->windowTitle() == QLatin1String("B") ? dlg : windowOfB;
    }
    ASSERT_NE(windowOfB, nullptr);
    // No events are processed between this call and the check, so B's window has to be updated
    // within the call.
    canvas->linkProcessComponents(nmcanvastest::addLink(scene, itemA, itemB));
    bool shown = false;
    for (QtProperty* row : windowOfB->findChild<QtAbstractPropertyBrowser*>()->properties())
    {
        // Values are compared as the browser displays them: the single input A inside three pairs
        // of braces.
        shown = shown || (row->propertyName() == QLatin1String("Inputs") && row->valueText() == QLatin1String("{{{A}}}"));
    }
    EXPECT_TRUE(shown);

    // closing goes through the window's own close handling, which must return first
    windowA->findChild<QPushButton*>(QStringLiteral("btnClose"))->click();
    ASSERT_FALSE(windowA.isNull());
    // The deletion was only scheduled by the close handling. No event loop runs in the test, so
    // the deferred delete is delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowA.isNull());
    sceneMouse(scene, centre(itemA), true);
    // The root, B and a new window for A. Had the closed window stayed registered as open, the
    // double click would not have created another.
    EXPECT_EQ(editWindows().size(), 3);

    // a component that leaves the model takes its window along
    QPointer<NMEditModelComponentDialog> windowB;
    for (NMEditModelComponentDialog* dlg : editWindows())
    {
        if (dlg->windowTitle() == QLatin1String("B"))
        {
            windowB = dlg;
        }
    }
    ASSERT_FALSE(windowB.isNull());
    // Removing B delivers the queued notice to the canvas, which only schedules the window's
    // deletion; the next line carries it out.
    remove(QStringLiteral("B"));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(windowB.isNull());
    EXPECT_EQ(editWindows().size(), 2);
    EXPECT_TRUE(sheet->isVisibleTo(sheet->parentWidget()));
}

TEST_F(NMComponentEditorFeedTest, ADeletedComponentLeavesTheSheetAndItsWindowUnbound)
{
    sceneMouse(scene, centre(itemA), true);
    ASSERT_EQ(editWindows().size(), 1);
    QPointer<NMEditModelComponentDialog> windowA = editWindows().first();
    sceneMouse(scene, centre(itemA));
    ASSERT_EQ(sheet->getObject(), controller->getComponent(QStringLiteral("A")));

    scene->clearSelection();
    // Qt ignores setSelected() on an item that isn't selectable, so the flag comes first. Clearing
    // the selection before that leaves A as the one selected item.
    itemA->setFlag(QGraphicsItem::ItemIsSelectable, true);
    itemA->setSelected(true);
    canvas->deleteItem(false);
    // The order counts: the first call delivers the removal queued from the model's thread, the
    // second destroys the windows that were scheduled for deletion in response.
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    EXPECT_FALSE(controller->contains(QStringLiteral("A")));
    EXPECT_EQ(scene->getComponentItem(QStringLiteral("A")), nullptr);
    EXPECT_EQ(sheet->getObject(), nullptr);
    EXPECT_TRUE(windowA.isNull());
    // the sheet shows no row that an edit could write through
    EXPECT_TRUE(sheet->findChild<QtAbstractPropertyBrowser*>()->properties().isEmpty());
}

/*! The same canvas without a main window. */
class NMComponentEditorFeedAloneTest : public nmcanvastest::NMCanvasTest
{
};

TEST_F(NMComponentEditorFeedAloneTest, WithoutMainWindowEachClickLogsTheErrorLine)
{
    recordLog();
    NMModelController* ctrl = widget->getModelController();
    // The controller lives in another thread, so the component is added there. The call blocks
    // until that is done, which makes capturing by reference valid and the component available for
    // the item added next.
    QMetaObject::invokeMethod(
        ctrl, [&] { ctrl->addComponent(new NMTestComponent(QStringLiteral("A")), ctrl->getComponent(QStringLiteral("root"))); },
        Qt::BlockingQueuedConnection);
    NMProcessComponentItem* item = nmcanvastest::addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    scene->idleModeOn();
    const QString line = QStringLiteral("NMModelViewWidget: Couldn't get hold of main application window!");
    sceneMouse(scene, item->sceneBoundingRect().center());
    sceneMouse(scene, item->sceneBoundingRect().center());
    // Two clicks give two lines, so the message is repeated and not suppressed after the first
    // time.
    EXPECT_EQ(logLines.filter(line).size(), 2) << logLines.join(QLatin1Char('\n')).toStdString();

    logLines.clear();
    widget->callEditComponentDialog(QStringLiteral("Nowhere"));
    widget->callEditComponentDialog(QStringLiteral("ParameterTable1"));
    // Neither name is registered, yet two calls log one line: the name starting with
    // ParameterTable is passed over silently, and only Nowhere is reported.
    ASSERT_EQ(logLines.size(), 1);
    EXPECT_TRUE(logLines.first().contains(QStringLiteral("NMModelViewWidget: component 'Nowhere' couldn't be found!")));
    EXPECT_TRUE(editWindows().isEmpty());
}
