// Parameter tables on the model canvas of a main window: tables created from the palette, table
// files dropped onto the canvas, their views embedded in the scene, deleted, saved in a model
// file pair and loaded again; and user models dropped from the main window's list.
#include <memory>

#include <QDir>
#include <QFile>
#include <QGraphicsProxyWidget>
#include <QInputDialog>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QSettings>
#include <QSignalSpy>
#include <QSqlTableModel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMDataComponent.h"
#include "NMDialogTestSupport.h"
#include "NMParameterTable.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTableView.h"
#include "ORVANEMainWin.h"
#include "otbSQLiteTable.h"

using nmcanvastest::addGroup;
using nmcanvastest::addProcessItem;

namespace
{
// Scene position of the buffer item that makeGroup() places. The first test also drops a table
// here, so the drop hits a process item that is itself a member of a group.
const QPointF kGroupMember(-300, -200);
}

// Runs each test against a real main window whose modal dialogs are answered by a script instead
// of a user. Tests set the answers first, then send a drop to the scene, then compare three views
// of the result: the component in the controller, the proxy item in the scene and the entry in the
// window's table list. The raw pointers canvas, scene and ctrl belong to the current window and
// are renewed by openWindow().
class NMCanvasParameterTableTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        // The handler reads answer and tableChoice when a dialog runs, not when it is installed,
        // so a test can change them between two drops. It is installed before openWindow(), so a
        // dialog raised during construction of the window would be answered as well.
        dialogs.onExec = [this](QDialog* dialog) {
            if (auto* box = qobject_cast<QMessageBox*>(dialog))
            {
                questions << box->windowTitle() + QStringLiteral(": ") + box->text();
                // A message box reports the pressed button as its result, so the button value is
                // returned here and not Accepted or Rejected.
                return int(answer);
            }
            if (auto* choice = qobject_cast<QInputDialog*>(dialog))
            {
                offered << choice->comboBoxItems();
                // The text is set before the dialog counts as accepted, because the caller reads
                // the choice from it afterwards. An empty tableChoice stands for a user who
                // cancels.
                choice->setTextValue(tableChoice);
                return tableChoice.isEmpty() ? int(QDialog::Rejected) : int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        openWindow();
    }

    void TearDown() override
    {
        // The window goes first, so that settings it might write while closing are cleared too and
        // can't influence the next test.
        win.reset();
        QSettings(QStringLiteral("ORVANE"), QStringLiteral("GUI")).clear();
    }

    /** A main window whose canvas logs into logLines. */
    void openWindow()
    {
        // one main window at a time, as in the program
        win.reset();
        logLines.clear();
        win = std::make_unique<ORVANEMainWin>();
        canvas = win->findChild<NMModelViewWidget*>(QStringLiteral("modelViewWidget"));
        // A failed assertion leaves only this function, not the test that called it, so nothing
        // that relies on the canvas may be placed ahead of this check.
        ASSERT_NE(canvas, nullptr);
        scene = canvas->getScene();
        ctrl = canvas->getModelController();
        auto* logger = new NMLogger(canvas);
        canvas->setLogger(logger);
        // The lambda has no context object, so the connection lasts as long as the logger. It
        // captures the fixture, which outlives the window because TearDown() resets win before the
        // fixture is destroyed.
        QObject::connect(logger, &NMLogger::sendLogMsg, [this](const QString& line) { logLines << line; });
    }

    QString path(const QString& name) const { return folder.filePath(name); }

    void dropText(const QString& text, const QPointF& pos) { nmcanvastest::dropText(scene, text, pos); }
    // Sends the file as a URL, the way a file manager does, whereas palette and list entries
    // arrive as plain text through dropText().
    void dropFile(const QString& fileName, const QPointF& pos)
    {
        auto* mime = new QMimeData();
        mime->setUrls({QUrl::fromLocalFile(fileName)});
        nmcanvastest::sendDrop(scene, mime, pos);
    }

    /** A delimited text file of three rows. */
    QString writeCsv(const QString& name) const
    {
        QFile file(path(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("id,landuse,cost\n1,forest,1.5\n2,crop,2.5\n3,urban,9.0\n");
        return file.fileName();
    }

    /** A group "Group" at time level 2 in the root, holding the data buffer "DataBuffer". */
    NMAggregateComponentItem* makeGroup()
    {
        NMModelComponent* root = ctrl->getComponent(QStringLiteral("root"));
        auto* groupComp = new NMSequentialIterComponent();
        groupComp->setObjectName(QStringLiteral("Group"));
        groupComp->setTimeLevel(2);
        // Comparing the returned name makes sure the component was registered under exactly this
        // name, which the later lookups and the scene items depend on.
        EXPECT_EQ(ctrl->addComponent(groupComp, root), QStringLiteral("Group"));
        auto* buffer = new NMDataComponent();
        buffer->setObjectName(QStringLiteral("DataBuffer"));
        EXPECT_EQ(ctrl->addComponent(buffer, groupComp), QStringLiteral("DataBuffer"));
        NMProcessComponentItem* member = addProcessItem(scene, QStringLiteral("DataBuffer"), kGroupMember);
        member->setIsDataBufferItem(true);
        return addGroup(scene, QStringLiteral("Group"), {member});
    }

    // Gives null both for an unknown name and for an item of another kind. The type() check is
    // what makes the static_cast valid; qobject_cast isn't available on a QGraphicsItem pointer,
    // which is no QObject.
    QGraphicsProxyWidget* proxyOf(const QString& name) const
    {
        QGraphicsItem* item = scene->getComponentItem(name);
        return item != nullptr && item->type() == QGraphicsProxyWidget::Type ? static_cast<QGraphicsProxyWidget*>(item)
                                                                             : nullptr;
    }
    // Accepts null, so that it can be chained directly onto proxyOf() and a missing item shows up
    // as a missing view.
    static NMSqlTableView* viewOf(QGraphicsProxyWidget* proxy)
    {
        return proxy != nullptr ? qobject_cast<NMSqlTableView*>(proxy->widget()) : nullptr;
    }
    NMParameterTable* tableOf(const QString& name) const
    {
        return qobject_cast<NMParameterTable*>(ctrl->getComponent(name));
    }
    // Looks for a part of a line, so tests needn't know what the logger puts around the message.
    bool logged(const QString& text) const
    {
        return std::any_of(logLines.cbegin(), logLines.cend(), [&](const QString& l) { return l.contains(text); });
    }

    // Declared before win and therefore destroyed after it, so the table files still exist while a
    // window is being taken down.
    QTemporaryDir folder;
    nmdesktoptest::NMScriptedDialogs dialogs;
    QMessageBox::StandardButton answer = QMessageBox::Yes;
    QString tableChoice;
    QStringList questions;
    // One entry per table choice dialog, so its size also tells how many times the user was asked.
    QList<QStringList> offered;
    std::unique_ptr<ORVANEMainWin> win;
    NMModelViewWidget* canvas = nullptr;
    NMModelScene* scene = nullptr;
    NMModelController* ctrl = nullptr;
    QStringList logLines;
};

TEST_F(NMCanvasParameterTableTest, ANewTableGoesToTheHostOfTheDropPointAndItsViewOntoTheCanvas)
{
    ctrl->getComponent(QStringLiteral("root"))->setTimeLevel(1);
    NMAggregateComponentItem* group = makeGroup();
    ASSERT_EQ(ctrl->getComponent(QStringLiteral("DataBuffer"))->getHostComponent()->objectName(), QStringLiteral("Group"));
    // Four units inside the top left corner of the bounding rectangle lies on the group's own
    // frame and not on its member. The next assertion confirms this, because a drop that hit the
    // member would test a different case.
    const QPointF groupFrame = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    ASSERT_EQ(scene->itemAt(groupFrame, canvas->findChild<QGraphicsView*>()->transform()), group);

    struct Case
    {
        const char* where;
        QPointF at;
        const char* name;
        const char* host;
        short level;
        QGraphicsItem* parent;
    };
    // The order matters: tables stay in the model from one case to the next, so the names run
    // ParameterTable, ParameterTable1, ParameterTable2. The second case is the subtle one, since
    // there the component's host and the proxy's parent item differ.
    const std::vector<Case> cases{
        {"background", QPointF(400, 300), "ParameterTable", "root", 1, nullptr},
        // the component joins the buffer's group, its view stays on the top level
        {"process item in a group", kGroupMember, "ParameterTable1", "Group", 2, nullptr},
        {"group frame", groupFrame, "ParameterTable2", "Group", 2, group},
    };
    int n = 0;
    for (const Case& c : cases)
    {
        // Must be set before the drop, as the file dialog runs within it. With n counting up from
        // 0, the files are p1.ovd, p2.ovd and p3.ovd, and the tables are expected to be called p1,
        // p2 and p3 after the base name.
        dialogs.fileAnswer = path(QStringLiteral("p%1.ovd").arg(++n));
        dropText(QStringLiteral("_NMProcCompList_:ParameterTable"), c.at);
        ASSERT_FALSE(dialogs.fileRequests.isEmpty()) << c.where;
        EXPECT_TRUE(dialogs.fileRequests.last().save) << c.where;
        EXPECT_EQ(dialogs.fileRequests.last().caption, QStringLiteral("Create Parameter Table")) << c.where;

        NMParameterTable* table = tableOf(QLatin1String(c.name));
        ASSERT_NE(table, nullptr) << c.where;
        EXPECT_EQ(table->getHostComponent()->objectName(), QLatin1String(c.host)) << c.where;
        EXPECT_EQ(table->getTimeLevel(), c.level) << c.where;
        EXPECT_EQ(table->getFileName(), dialogs.fileAnswer) << c.where;
        EXPECT_EQ(table->getTableName(), QStringLiteral("p%1").arg(n)) << c.where;
        EXPECT_EQ(table->getUserID(), table->getTableName()) << c.where;
        EXPECT_EQ(table->getDescription(), table->getTableName()) << c.where;

        QGraphicsProxyWidget* proxy = proxyOf(QLatin1String(c.name));
        ASSERT_NE(proxy, nullptr) << c.where;
        ASSERT_NE(viewOf(proxy), nullptr) << c.where;
        EXPECT_EQ(proxy->parentItem(), c.parent) << c.where;
        // Compared in scene coordinates, because the position of a proxy inside a group is
        // relative to that group and would not equal the drop point.
        EXPECT_EQ(proxy->scenePos(), c.at) << c.where;
        // CustomizeWindowHint switches off the default window decorations, so these flags leave a
        // title bar to drag the view by, but no close button.
        EXPECT_EQ(proxy->windowFlags(), Qt::Window | Qt::WindowTitleHint | Qt::CustomizeWindowHint) << c.where;
        // the main window holds the table's view, which is not listed among its table objects
        EXPECT_EQ(win->getTableList().value(table->getTableName()).second.data(), viewOf(proxy)) << c.where;
    }

    // a cancelled file dialog adds nothing
    const int components = ctrl->getRepository().size();
    // Components and items are counted separately, since a half finished creation could leave one
    // without the other.
    const int items = scene->items().size();
    dialogs.fileAnswer.clear();
    dropText(QStringLiteral("_NMProcCompList_:ParameterTable"), QPointF(800, 300));
    EXPECT_EQ(ctrl->getRepository().size(), components);
    EXPECT_EQ(scene->items().size(), items);
}

TEST_F(NMCanvasParameterTableTest, DroppedTableFilesAreAddedAfterAskingWithTheChosenTableOfADatabase)
{
    NMAggregateComponentItem* group = makeGroup();
    const QPointF groupFrame = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    // The upper case suffix checks that the file type is recognised regardless of case.
    const QString upper = writeCsv(QStringLiteral("costs.CSV"));

    // No changes nothing
    answer = QMessageBox::No;
    dropFile(upper, groupFrame);
    ASSERT_EQ(questions.size(), 1);
    EXPECT_EQ(questions.last(),
              QStringLiteral("Add table to model?: Do you really want to add this table to the model?"));
    EXPECT_EQ(tableOf(QStringLiteral("ParameterTable")), nullptr);
    // The window's list must be empty as well: a table imported before the question was asked
    // would show up here even though the canvas has none.
    EXPECT_TRUE(win->getTableList().isEmpty());

    // a delimited text file onto a group: the table and its view join the group
    answer = QMessageBox::Yes;
    dropFile(upper, groupFrame);
    NMParameterTable* costs = tableOf(QStringLiteral("ParameterTable"));
    ASSERT_NE(costs, nullptr);
    EXPECT_EQ(costs->getHostComponent()->objectName(), QStringLiteral("Group"));
    EXPECT_EQ(costs->getTableName(), QStringLiteral("costs"));
    // A text file isn't used in place. It is imported into a database next to it that takes its
    // base name, so costs.CSV becomes costs.ovd.
    EXPECT_EQ(costs->getFileName(), path(QStringLiteral("costs.ovd")));
    QGraphicsProxyWidget* proxy = proxyOf(QStringLiteral("ParameterTable"));
    ASSERT_NE(viewOf(proxy), nullptr);
    EXPECT_EQ(proxy->parentItem(), group);
    EXPECT_EQ(proxy->scenePos(), groupFrame);
    EXPECT_EQ(viewOf(proxy)->getModel()->rowCount(), 3);

    // a database made by ogr2ogr: the user picks one of its tables; a cancelled pick adds nothing
    const QString db = path(QStringLiteral("zones.sqlite"));
    // Needs ogr2ogr on the search path. QProcess::execute() gives a negative value when the
    // program can't be started and its exit code otherwise, so 0 covers both. The rest of the test
    // depends on this file.
    ASSERT_EQ(QProcess::execute(QStringLiteral("ogr2ogr"), {"-f", "SQLite", db, writeCsv(QStringLiteral("zones.csv"))}),
              0);
    const int components = ctrl->getRepository().size();
    // The question is still answered with Yes from above, but tableChoice is empty, so the handler
    // rejects the choice of a table.
    dropFile(db, QPointF(500, 400));
    ASSERT_EQ(offered.size(), 1);
    // Tests for membership only, as a database written by ogr2ogr can contain metadata tables
    // besides the imported one.
    EXPECT_TRUE(offered.last().contains(QStringLiteral("zones"))) << offered.last().join(' ').toStdString();
    EXPECT_EQ(ctrl->getRepository().size(), components);

    tableChoice = QStringLiteral("zones");
    dropFile(db, QPointF(500, 400));
    NMParameterTable* zones = tableOf(QStringLiteral("ParameterTable1"));
    ASSERT_NE(zones, nullptr);
    EXPECT_EQ(zones->getHostComponent()->objectName(), QStringLiteral("root"));
    EXPECT_EQ(zones->getTableName(), QStringLiteral("zones"));
    // Unlike the text file, a database is opened where it lies, so the table keeps the name of the
    // dropped file.
    EXPECT_EQ(zones->getFileName(), db);
    ASSERT_NE(viewOf(proxyOf(QStringLiteral("ParameterTable1"))), nullptr);
    EXPECT_EQ(proxyOf(QStringLiteral("ParameterTable1"))->parentItem(), nullptr);
    EXPECT_EQ(viewOf(proxyOf(QStringLiteral("ParameterTable1")))->getModel()->rowCount(), 3);

    // the same table twice: the main window refuses it, nothing is added
    dropFile(db, QPointF(700, 400));
    // ParameterTable2 would be the next free name, so its absence shows that no component was left
    // behind by the refused table.
    EXPECT_EQ(tableOf(QStringLiteral("ParameterTable2")), nullptr);
}

TEST_F(NMCanvasParameterTableTest, ADeletedTableTakesItsComponentAndTableObject)
{
    dialogs.fileAnswer = path(QStringLiteral("params.ovd"));
    dropText(QStringLiteral("_NMProcCompList_:ParameterTable"), QPointF(100, 100));
    // QPointer turns null when its object is destroyed, which lets the test observe the deletion
    // without touching freed memory.
    QPointer<QGraphicsProxyWidget> proxy = proxyOf(QStringLiteral("ParameterTable"));
    ASSERT_FALSE(proxy.isNull());
    QPointer<NMSqlTableView> view = viewOf(proxy);
    ASSERT_TRUE(win->getTableList().contains(QStringLiteral("params")));

    canvas->deleteProxyWidget(proxy);
    // No events are processed after deleteProxyWidget(), so this requires the proxy to be
    // destroyed within the call. The view embedded in it goes along.
    EXPECT_TRUE(proxy.isNull());
    EXPECT_TRUE(view.isNull());
    EXPECT_FALSE(ctrl->contains(QStringLiteral("ParameterTable")));
    EXPECT_FALSE(win->getTableList().contains(QStringLiteral("params")));
}

TEST_F(NMCanvasParameterTableTest, ATableInACollapsedGroupGoesWithItsTableObjectOrTheCanvas)
{
    NMAggregateComponentItem* group = makeGroup();
    const QPointF groupFrame = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    dropFile(writeCsv(QStringLiteral("costs.csv")), groupFrame);
    QPointer<QGraphicsProxyWidget> proxy = proxyOf(QStringLiteral("ParameterTable"));
    ASSERT_FALSE(proxy.isNull());
    group->collapse(true);
    // Collapsing hides the members but keeps them in the group's list, so the group holds a
    // pointer to the proxy that has to be dropped when the proxy dies.
    ASSERT_TRUE(group->getModelChildren().contains(proxy.data()));

    // the main window closes the table while it is hidden: the group forgets it
    win->deleteTableObject(QStringLiteral("costs"));
    EXPECT_TRUE(proxy.isNull());
    // The group had two members, the buffer item and the proxy. Only the buffer item is left.
    EXPECT_EQ(group->getModelChildren().size(), 1);

    // a table hidden when the program closes
    dropFile(path(QStringLiteral("costs.csv")), groupFrame);
    // The group is still collapsed from the first part, so it is expanded and collapsed again to
    // hide the new proxy together with the buffer item.
    group->collapse(false);
    group->collapse(true);
    // The second table is found as ParameterTable1: the first name isn't given out again, although
    // its view is gone.
    QPointer<NMSqlTableView> view = viewOf(proxyOf(QStringLiteral("ParameterTable1")));
    ASSERT_FALSE(view.isNull());
    win.reset();
    EXPECT_TRUE(view.isNull());
}

TEST_F(NMCanvasParameterTableTest, ACanvasThatGoesLeavesTheTableObjectsItShowed)
{
    QPointer<NMSqlTableView> view;
    {
        // a canvas is handed the window's table objects, as the window does with its own
        NMModelViewWidget other;
        other.setTableObjects(win->tableObjects());
        view = win->importTable(writeCsv(QStringLiteral("costs.csv")), ORVANEMainWin::NM_TABVIEW_SCENE, true, QString());
        ASSERT_FALSE(view.isNull());
        // The two null arguments mean the table is added without a group or host item, as with a
        // drop on the background.
        other.getScene()->addParameterTable(view, nullptr, nullptr);
        QGraphicsItem* proxy = other.getScene()->getComponentItem(QStringLiteral("ParameterTable"));
        ASSERT_NE(proxy, nullptr);
        // Collapsing puts the proxy into the hardest state for clean up, hidden inside a group,
        // just before the end of the block destroys the canvas.
        addGroup(other.getScene(), QStringLiteral("Group"), {proxy})->collapse(true);
    }
    // A proxy widget normally deletes the widget it embeds. Here the view belongs to the main
    // window's list, so the canvas has to let go of it first.
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(win->getTableList().value(QStringLiteral("costs")).second.data(), view.data());
    // A view released from its proxy has no scene to live in, and must not pop up as a window of
    // its own.
    EXPECT_FALSE(view->isVisible());
}

TEST_F(NMCanvasParameterTableTest, SavedTablesLoadWithTheirViewsWhereTheyWere)
{
    NMAggregateComponentItem* group = makeGroup();
    // a group dragged by the user, with its members
    group->moveBy(37, 23);
    const QPointF groupFrame = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    // Positions are kept by value, because the group and its items die with the old window when
    // openWindow() is called below.
    const QPointF buffer = scene->getComponentItem(QStringLiteral("DataBuffer"))->scenePos();
    dialogs.fileAnswer = path(QStringLiteral("params.ovd"));
    dropText(QStringLiteral("_NMProcCompList_:ParameterTable"), QPointF(400, 300));
    dropFile(writeCsv(QStringLiteral("costs.csv")), groupFrame);
    ASSERT_NE(proxyOf(QStringLiteral("ParameterTable1")), nullptr);
    // Position relative to the group, which must survive the move of the whole model, unlike the
    // scene position.
    const QPointF inGroup = proxyOf(QStringLiteral("ParameterTable1"))->pos();
    ASSERT_TRUE(canvas->exportItems(scene->items(), path("tables.ovm"), false));

    // a new session of the program; the loaded model is moved as a whole
    openWindow();
    canvas->loadBenchItems(path("tables.ovm"));
    EXPECT_FALSE(logged(QStringLiteral("Failed importing ParameterTable"))) << logLines.join('\n').toStdString();
    ASSERT_NE(scene->getComponentItem(QStringLiteral("DataBuffer")), nullptr);
    // The offset is measured on the buffer item and then expected of both tables. If the buffer
    // came back 10 to the right and 5 down, the table saved at (400, 300) would have to be at
    // (410, 305).
    const QPointF shift = scene->getComponentItem(QStringLiteral("DataBuffer"))->scenePos() - buffer;
    struct Case
    {
        const char* name;
        const char* table;
        const char* host;
        QString file;
        QPointF scenePos;
        bool inGroup;
    };
    for (const Case& c : {Case{"ParameterTable", "params", "root", path("params.ovd"), QPointF(400, 300), false},
                          Case{"ParameterTable1", "costs", "Group", path("costs.ovd"), groupFrame, true}})
    {
        NMParameterTable* table = tableOf(QLatin1String(c.name));
        ASSERT_NE(table, nullptr) << c.name;
        EXPECT_EQ(table->getTableName(), QLatin1String(c.table)) << c.name;
        EXPECT_EQ(table->getFileName(), c.file) << c.name;
        EXPECT_EQ(table->getHostComponent()->objectName(), QLatin1String(c.host)) << c.name;
        QGraphicsProxyWidget* proxy = proxyOf(QLatin1String(c.name));
        ASSERT_NE(viewOf(proxy), nullptr) << c.name;
        EXPECT_EQ(viewOf(proxy)->windowTitle(), QLatin1String(c.table)) << c.name;
        EXPECT_EQ(proxy->scenePos(), c.scenePos + shift) << c.name;
        QGraphicsItem* parent = proxy->parentItem();
        // The condition is false for a missing parent, for a parent that is no group and for a
        // group with another title, so one comparison covers the tables inside and outside the
        // group.
        EXPECT_EQ(parent != nullptr && parent->type() == NMAggregateComponentItem::Type
                      && static_cast<NMAggregateComponentItem*>(parent)->getTitle() == QLatin1String("Group"),
                  c.inGroup)
            << c.name;
        if (c.inGroup)
        {
            EXPECT_EQ(proxy->pos(), inGroup);
        }
    }
    EXPECT_EQ(viewOf(proxyOf(QStringLiteral("ParameterTable1")))->getModel()->rowCount(), 3);

    // loaded once more into the same session: the tables are open already, so their components go
    canvas->loadBenchItems(path("tables.ovm"));
    // The slash after the name matters: without it, this text would also be found in the message
    // about ParameterTable1.
    EXPECT_TRUE(logged(QStringLiteral("NMModelViewWidget: Failed importing ParameterTable 'ParameterTable/")));
    EXPECT_TRUE(logged(QStringLiteral("NMModelViewWidget: Failed importing ParameterTable 'ParameterTable1/")));
    // Counts by type and not by name, since a leftover component from the second load could have
    // been registered under any new name. Two means that just those of the first load remain.
    int tables = 0;
    for (NMModelComponent* comp : ctrl->getRepository())
    {
        tables += qobject_cast<NMParameterTable*>(comp) != nullptr ? 1 : 0;
    }
    EXPECT_EQ(tables, 2);
    EXPECT_NE(viewOf(proxyOf(QStringLiteral("ParameterTable"))), nullptr);
}

TEST_F(NMCanvasParameterTableTest, AUserModelTheMainWindowDoesNotListIsNotLoaded)
{
    // The spy has to exist before the drop. The log line checked at the end proves that the drop
    // was handled, so a count of 0 can't come from a drop that went unnoticed.
    QSignalSpy models(scene, &NMModelScene::signalModelFileDropped);
    dropText(QStringLiteral("_UserModelList_:landuse"), QPointF(0, 0));
    EXPECT_EQ(models.count(), 0);
    EXPECT_TRUE(logged(QStringLiteral("NMModelScene: Unknown user model 'landuse'!")));
}
