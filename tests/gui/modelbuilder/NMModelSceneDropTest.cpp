// Drops onto the model canvas, sent as the window system sends them: component kinds from the
// palette, text labels, model files and input files of a process.
#include <QFile>
#include <QGraphicsSceneDragDropEvent>
#include <QGraphicsTextItem>
#include <QInputDialog>
#include <QMimeData>
#include <QPointer>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "NMCanvasTestSupport.h"
#include "NMDialogTestSupport.h"
#include "NMModelController.h"
#include "NMProcess.h"
#include "NMProcessFactory.h"
#include "NMSequentialIterComponent.h"

using nmcanvastest::addGroup;
using nmcanvastest::addProcessItem;

class NMModelSceneDropTest : public nmcanvastest::NMPluginCanvasTest
{
protected:
    void SetUp() override
    {
        NMPluginCanvasTest::SetUp();
        ASSERT_TRUE(folder.isValid());
        // a choice of file property takes the list of file names
        dialogs.onExec = [this](QDialog* dialog) {
            if (auto* choice = qobject_cast<QInputDialog*>(dialog))
            {
                choices << choice->comboBoxItems();
                choice->setTextValue(QStringLiteral("FileNames"));
            }
            return int(QDialog::Accepted);
        };
    }

    /** Drops \a mime at \a pos with \a action and \a mods; the scene owns nothing of it. */
    void drop(QMimeData* mime, const QPointF& pos, Qt::DropAction action = Qt::CopyAction,
              Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        nmcanvastest::sendDrop(scene, mime, pos, action, mods);
    }
    void dropText(const QString& text, const QPointF& pos) { nmcanvastest::dropText(scene, text, pos); }
    void dropFiles(const QStringList& names, const QPointF& pos, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QList<QUrl> urls;
        for (const QString& name : names)
        {
            urls << QUrl::fromLocalFile(folder.filePath(name));
        }
        auto* mime = new QMimeData();
        mime->setUrls(urls);
        drop(mime, pos, Qt::CopyAction, mods);
    }
    QString touch(const QString& name) const
    {
        QFile file(folder.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        return file.fileName();
    }

    NMProcessComponentItem* itemAt(const QPointF& pos) const
    {
        QGraphicsItem* item = scene->itemAt(pos, view->transform());
        return item != nullptr && item->type() == NMProcessComponentItem::Type
                   ? static_cast<NMProcessComponentItem*>(item)
                   : nullptr;
    }

    QTemporaryDir folder;
    nmdesktoptest::NMScriptedDialogs dialogs;
    QList<QStringList> choices;
};

TEST_F(NMModelSceneDropTest, DroppedKindsGetUniqueNamesAndAnUnknownKindNoItem)
{
    const QList<QPointF> points{{0, 0}, {250, 0}, {500, 0}};
    for (const QPointF& p : points)
    {
        dropText(QStringLiteral("_NMProcCompList_:DataBuffer"), p);
    }
    const QStringList names{"DataBuffer", "DataBuffer1", "DataBuffer2"};
    for (int i = 0; i < 3; ++i)
    {
        NMProcessComponentItem* item = itemAt(points.at(i));
        ASSERT_NE(item, nullptr) << i;
        EXPECT_EQ(item->getTitle(), names.at(i));
        EXPECT_EQ(item->getTypeID(), i);
        EXPECT_TRUE(ctrl->contains(names.at(i)));
    }
    ASSERT_TRUE(ctrl->removeComponent(QStringLiteral("DataBuffer1")));
    delete itemAt(points.at(1));
    dropText(QStringLiteral("_NMProcCompList_:DataBuffer"), QPointF(0, 300));
    ASSERT_NE(itemAt(QPointF(0, 300)), nullptr);
    EXPECT_EQ(itemAt(QPointF(0, 300))->getTitle(), QStringLiteral("DataBuffer1"));
    EXPECT_EQ(itemAt(QPointF(0, 300))->getTypeID(), 1);

    const int before = scene->items().size();
    dropText(QStringLiteral("_NMProcCompList_:NoSuchKind"), QPointF(0, 600));
    EXPECT_EQ(scene->items().size(), before);
    ASSERT_FALSE(logLines.isEmpty());
    EXPECT_TRUE(logLines.last().contains(QStringLiteral("NMModelViewWidget: Component creation failed! proc=0 | comp=0")));

    // texts of no known kind of drop change nothing
    for (const char* text : {"_ModelComponentList_:layer", "no prefix", "_Other_:DataBuffer"})
    {
        dropText(QLatin1String(text), QPointF(0, 900));
        EXPECT_EQ(scene->items().size(), before) << text;
    }
}

TEST_F(NMModelSceneDropTest, ATextLabelJoinsTheAggregateAtTheDropPoint)
{
    NMProcessComponentItem* member = addProcessItem(scene, QStringLiteral("Member"), QPointF(0, 0));
    NMAggregateComponentItem* group = addGroup(scene, QStringLiteral("Group"), {member});
    paint();
    const QPointF inGroup = group->sceneBoundingRect().topLeft() + QPointF(4, 4);
    ASSERT_EQ(scene->itemAt(inGroup, view->transform()), group);

    struct Case
    {
        const char* where;
        QPointF at;
        QGraphicsItem* parent;
    };
    for (const Case& c : {Case{"aggregate", inGroup, group}, Case{"background", QPointF(400, 400), nullptr}})
    {
        dropText(QStringLiteral("_NMProcCompList_:TextLabel"), c.at);
        QGraphicsTextItem* label = nullptr;
        for (QGraphicsItem* item : scene->items())
        {
            if (item->type() == QGraphicsTextItem::Type && item->scenePos() == c.at)
            {
                label = static_cast<QGraphicsTextItem*>(item);
            }
        }
        ASSERT_NE(label, nullptr) << c.where;
        EXPECT_EQ(label->parentItem(), c.parent) << c.where;
        EXPECT_EQ(label->toPlainText(), QStringLiteral("Text Label")) << c.where;
        EXPECT_TRUE(label->toHtml().contains(QStringLiteral("font-weight:600")) ||
                    label->toHtml().contains(QStringLiteral("font-weight:700")))
            << c.where;
        EXPECT_EQ(label->textInteractionFlags(), Qt::NoTextInteraction) << c.where;
    }
}

TEST_F(NMModelSceneDropTest, ModelFilesAreHandedOnAndOtherFilesSetAProcessFileProperty)
{
    dropText(QStringLiteral("_NMProcCompList_:ImageReader"), QPointF(0, 0));
    auto* host = qobject_cast<NMIterableComponent*>(ctrl->getComponent(QStringLiteral("ImageReader")));
    ASSERT_NE(host, nullptr);
    NMProcess* reader = host->getProcess();
    const QString yml = touch(QStringLiteral("a.yml"));
    touch(QStringLiteral("a.YML"));
    QSignalSpy models(scene, &NMModelScene::signalModelFileDropped);

    dropFiles({QStringLiteral("a.yml")}, QPointF(0, 0));
    ASSERT_EQ(models.count(), 1);
    EXPECT_EQ(models.at(0).at(0).toString(), yml);
    EXPECT_TRUE(reader->property("FileNames").toStringList().isEmpty());
    // a model file that does not exist is not handed on, and is no input file either
    dropFiles({QStringLiteral("gone.ovm")}, QPointF(0, 0));
    EXPECT_EQ(models.count(), 1);
    EXPECT_TRUE(reader->property("FileNames").toStringList().isEmpty());

    // the ending of a model file is compared case-sensitively
    dropFiles({QStringLiteral("a.YML")}, QPointF(0, 0));
    EXPECT_EQ(models.count(), 1);
    EXPECT_EQ(reader->property("FileNames").toStringList(), QStringList{folder.filePath(QStringLiteral("a.YML"))});

    const QStringList images{"1.tif", "2.tif", "3.tif"};
    QStringList paths;
    for (const QString& name : images)
    {
        paths << folder.filePath(name);
    }
    dropFiles(images, QPointF(0, 0));
    EXPECT_EQ(reader->property("FileNames").toStringList(), paths);
    dropFiles(images, QPointF(0, 0), Qt::ControlModifier);
    EXPECT_EQ(reader->property("FileNames").toStringList(), paths + paths);
    for (const QStringList& offered : qAsConst(choices))
    {
        EXPECT_TRUE(offered.contains(QStringLiteral("FileNames")));
    }

    // files dropped beside any process change nothing
    dropFiles(images, QPointF(600, 600));
    EXPECT_EQ(reader->property("FileNames").toStringList(), paths + paths);
}

TEST_F(NMModelSceneDropTest, AShiftDragOfTheSelectionDropsAsAMoveAndACtrlDragAsACopy)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    NMProcessComponentItem* b = addProcessItem(scene, QStringLiteral("B"), QPointF(250, 0));
    enter();
    qRegisterMetaType<QList<QGraphicsItem*>>();
    QSignalSpy moves(scene, &NMModelScene::signalItemMove);
    QSignalSpy copies(scene, &NMModelScene::signalItemCopy);

    struct Case
    {
        Qt::KeyboardModifier mod;
        Qt::DropAction proposed;
        QSignalSpy* spy;
    };
    for (const Case& c : {Case{Qt::ShiftModifier, Qt::MoveAction, &moves}, Case{Qt::ControlModifier, Qt::CopyAction, &copies}})
    {
        for (NMProcessComponentItem* item : {a, b})
        {
            item->setFlag(QGraphicsItem::ItemIsSelectable, true);
            item->setSelected(true);
        }
        // the move drop below has moved the items
        const QPointF start = a->scenePos() + QPointF(3, 3);
        press(start, c.mod);
        moveHeld(start, c.mod);
        ASSERT_FALSE(dialogs.drags.isEmpty());
        EXPECT_EQ(dialogs.drags.last().text, QStringLiteral("_NMModelScene_:2"));
        EXPECT_EQ(dialogs.drags.last().supported, Qt::CopyAction | Qt::MoveAction);
        EXPECT_EQ(dialogs.drags.last().defaultAction, c.proposed);
        // the window system's drop on the background
        auto* mime = new QMimeData();
        mime->setText(dialogs.drags.last().text);
        drop(mime, QPointF(0, 500), c.proposed);
        release(start, c.mod);
        ASSERT_EQ(c.spy->count(), 1);
        QList<QGraphicsItem*> dragged = c.spy->at(0).at(0).value<QList<QGraphicsItem*>>();
        EXPECT_EQ(dragged.size(), 2);
        EXPECT_TRUE(dragged.contains(a) && dragged.contains(b));
        EXPECT_EQ(c.spy->at(0).at(1).toPointF(), start);
        EXPECT_EQ(c.spy->at(0).at(2).toPointF(), QPointF(0, 500));
    }
    EXPECT_EQ(moves.count(), 1);
    EXPECT_EQ(copies.count(), 1);
}

TEST_F(NMModelSceneDropTest, ADragOfOneItemThatLeavesTheCanvasNamesItAndMovesNothingWhenItComesBack)
{
    NMProcessComponentItem* a = addProcessItem(scene, QStringLiteral("A"), QPointF(0, 0));
    enter();
    qRegisterMetaType<QList<QGraphicsItem*>>();
    QSignalSpy moves(scene, &NMModelScene::signalItemMove);
    press(QPointF(3, 3), Qt::ShiftModifier);
    moveHeld(QPointF(3, 3), Qt::ShiftModifier);
    ASSERT_EQ(dialogs.drags.size(), 1);

    QMimeData mime;
    mime.setText(dialogs.drags.last().text);
    QGraphicsSceneDragDropEvent leave(QEvent::GraphicsSceneDragLeave);
    leave.setScenePos(QPointF(900, 0));
    leave.setMimeData(&mime);
    QApplication::sendEvent(scene, &leave);
    EXPECT_EQ(mime.text(), QStringLiteral("_NMModelScene_:A"));

    auto* back = new QMimeData();
    back->setText(mime.text());
    drop(back, QPointF(0, 500), Qt::MoveAction);
    ASSERT_EQ(moves.count(), 1);
    EXPECT_TRUE(moves.at(0).at(0).value<QList<QGraphicsItem*>>().isEmpty());
    EXPECT_EQ(a->scenePos(), QPointF(0, 0));
    release(QPointF(3, 3), Qt::ShiftModifier);
}
