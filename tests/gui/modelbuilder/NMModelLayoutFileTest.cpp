// The layout file class alone, on a scene and a controller without a canvas widget: a layout
// written by hand is read into items, groups, links and labels, and what it writes reads back
// the same.
#include <memory>

#include <QBuffer>
#include <QDataStream>
#include <QDomDocument>
#include <QFont>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>

#include <gtest/gtest.h>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMDataComponent.h"
#include "NMModelController.h"
#include "NMModelLayoutFile.h"
#include "NMModelScene.h"
#include "NMProcessComponentItem.h"
#include "NMSequentialIterComponent.h"

namespace
{
/** A model of two data buffers, the second in the group "AggrComp1", on a scene of its own. */
struct NMLayoutCanvas
{
    // A parent must be known to the controller before its child is added, so root comes first,
    // then the group, then the buffers. This fills the model only; the items on the scene come
    // from a later read().
    NMLayoutCanvas()
    {
        auto* root = new NMSequentialIterComponent();
        root->setObjectName(QStringLiteral("root"));
        ctrl.addComponent(root);
        auto* group = new NMSequentialIterComponent();
        group->setObjectName(QStringLiteral("AggrComp1"));
        group->setDescription(QStringLiteral("three steps"));
        group->setNumIterations(3);
        ctrl.addComponent(group, root);
        // The casts give both pairs the same type, which the braced list needs in order to be
        // deduced. DataBuffer1 goes directly under root and DataBuffer2 under AggrComp1.
        for (const auto& member : {std::make_pair("DataBuffer1", static_cast<NMModelComponent*>(root)),
                                   std::make_pair("DataBuffer2", static_cast<NMModelComponent*>(group))})
        {
            auto* buffer = new NMDataComponent();
            buffer->setObjectName(QLatin1String(member.first));
            ctrl.addComponent(buffer, member.second);
        }
        scene.setModelController(&ctrl);
    }

    // Builds a new layout file object on each call. Its callbacks capture this, so the result must
    // not outlive the fixture, while errors and connectedGroups keep growing across calls.
    NMModelLayoutFile file()
    {
        NMModelLayoutFile::Canvas canvas;
        canvas.scene = &scene;
        canvas.controller = &ctrl;
        canvas.root = qobject_cast<NMIterableComponent*>(ctrl.getComponent(QStringLiteral("root")));
        canvas.logError = [this](const QString& msg) { errors << msg; };
        canvas.connectProcess = [](NMProcess*, NMProcessComponentItem*) {};
        // Recording the name instead of wiring signals lets a test compare the whole list, so a
        // group that is connected twice or not at all shows up.
        canvas.connectGroup = [this](NMIterableComponent* comp, NMAggregateComponentItem*) {
            connectedGroups << comp->objectName();
        };
        canvas.embedTable = [](const QString&, const QPointF&) { return nullptr; };
        canvas.dropTable = [](QGraphicsProxyWidget*) {};
        canvas.dropLink = [](NMComponentLinkItem*) {};
        return NMModelLayoutFile(canvas, QStringLiteral("Canvas"));
    }

    bool read(const QByteArray& bytes)
    {
        // QBuffer accepts setData() only while closed, hence the order before open().
        QBuffer device;
        device.setData(bytes);
        device.open(QIODevice::ReadOnly);
        QDataStream ovg(&device);
        QMap<QString, QString> names;
        for (const char* name : {"DataBuffer1", "DataBuffer2", "AggrComp1"})
        {
            // Each name maps to itself, because the components in the controller carry the same
            // names as the records in the stream.
            names.insert(QLatin1String(name), QLatin1String(name));
        }
        return file().read(ovg, names, nullptr);
    }

    /** Each item as "kind name @x,y in group", each link as "source>target", sorted. */
    QStringList shown() const
    {
        // The text form makes two scenes comparable with a plain list equality. It holds titles,
        // scene positions, parent groups and group colours; a label's font is not part of it.
        QStringList all;
        for (QGraphicsItem* item : scene.items())
        {
            const QString group = item->parentItem() != nullptr
                                      ? NMModelLayoutFile::itemName(item->parentItem())
                                      : QStringLiteral("-");
            // scenePos() is independent of the parent, so DataBuffer2 shows as @320,10, just as in
            // its record, although it sits inside a group at 300,0.
            const QString at = QStringLiteral("@%1,%2 in %3").arg(item->scenePos().x()).arg(item->scenePos().y()).arg(group);
            switch (item->type())
            {
            case NMProcessComponentItem::Type:
            {
                auto* proc = static_cast<NMProcessComponentItem*>(item);
                all << QStringLiteral("%1 %2 %3").arg(proc->getIsDataBufferItem() ? "buffer" : "process", proc->getTitle(), at);
                break;
            }
            case NMAggregateComponentItem::Type:
            {
                auto* aggr = static_cast<NMAggregateComponentItem*>(item);
                all << QStringLiteral("group %1 %2 %3").arg(aggr->getTitle(), aggr->getColor().name(), at);
                break;
            }
            case NMComponentLinkItem::Type:
            {
                auto* link = static_cast<NMComponentLinkItem*>(item);
                all << QStringLiteral("link %1>%2").arg(link->sourceItem()->getTitle(), link->targetItem()->getTitle());
                break;
            }
            case QGraphicsTextItem::Type:
                all << QStringLiteral("label %1 %2").arg(static_cast<QGraphicsTextItem*>(item)->toPlainText(), at);
                break;
            default:
                break;
            }
        }
        // scene.items() follows the stacking order, which a reader may change without altering the
        // layout, so sorting takes it out of the comparison.
        all.sort();
        return all;
    }

    // Declared before the scene, so it is destroyed after it; the scene is given a pointer to this
    // controller.
    NMModelController ctrl;
    NMModelScene scene;
    QStringList errors;
    QStringList connectedGroups;
};

/** The layout of NMLayoutCanvas's model as a modeller's earlier program wrote it, field by field. */
QByteArray handWrittenLayout()
{
    QByteArray bytes;
    QDataStream ovg(&bytes, QIODevice::WriteOnly);
    // The header goes out before the version is set. The byte form of a QFont depends on the
    // stream version, so the version has to be fixed before the first label record.
    ovg << QStringLiteral("ORVANE Model Visualisation File") << 0.966;
    ovg.setVersion(13);
    QFont font;
    font.setPointSize(11);
    ovg << qint32(8) << QStringLiteral("floods") << font << QColor(Qt::darkBlue) << QPointF(-100, -80);
    ovg << qint32(65546) << QStringLiteral("DataBuffer1") << QPointF(0, 0) << true;
    // The number of members precedes their names. DataBuffer2 is named here before its own record
    // follows, so the reader has to cope with a member it has not met yet. The colour 200, 100, 50
    // is what shown() prints as #c86432.
    ovg << qint32(65556) << QStringLiteral("AggrComp1") << QPointF(300, 0) << QColor(200, 100, 50) << false << qint32(1)
        << QStringLiteral("DataBuffer2");
    ovg << qint32(65546) << QStringLiteral("DataBuffer2") << QPointF(320, 10) << true;
    // The link comes last, after the records of both its ends.
    ovg << qint32(65566) << qint32(-1) << QStringLiteral("DataBuffer1") << qint32(-1) << QStringLiteral("DataBuffer2")
        << false;
    return bytes;
}

TEST(NMModelLayoutFileTest, AHandWrittenLayoutGivesItsItemsGroupsLinksAndLabels)
{
    NMLayoutCanvas canvas;
    ASSERT_TRUE(canvas.read(handWrittenLayout()));
    // The expected entries stand in sorted order, as shown() returns them.
    EXPECT_EQ(canvas.shown(), (QStringList{"buffer DataBuffer1 @0,0 in -", "buffer DataBuffer2 @320,10 in AggrComp1",
                                           "group AggrComp1 #c86432 @300,0 in -", "label floods @-100,-80 in -",
                                           "link DataBuffer1>DataBuffer2"}));
    EXPECT_EQ(canvas.errors, QStringList());
    // the group follows its aggregate, and shows it at once
    EXPECT_EQ(canvas.connectedGroups, QStringList{"AggrComp1"});
}

TEST(NMModelLayoutFileTest, WhatItWritesReadsBackTheSame)
{
    NMLayoutCanvas first;
    ASSERT_TRUE(first.read(handWrittenLayout()));
    QBuffer device;
    device.open(QIODevice::WriteOnly);
    QDomDocument doc;
    first.file().write(first.scene.items(), device, doc, false);
    device.close();
    // every component with an item goes into the model document
    QStringList elements;
    // Only children of the document element are visited. The component root has no item on the
    // scene, so its name is not expected, and neither the link nor the label adds an entry.
    for (QDomElement e = doc.documentElement().firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
    {
        elements << e.attribute(QStringLiteral("name"));
    }
    elements.sort();
    EXPECT_EQ(elements, (QStringList{"AggrComp1", "DataBuffer1", "DataBuffer2"}));

    // A fresh model and scene, so whatever appears here can only come from the written bytes.
    NMLayoutCanvas second;
    ASSERT_TRUE(second.read(device.data()));
    EXPECT_EQ(second.shown(), first.shown());
    EXPECT_EQ(second.errors, QStringList());
}

TEST(NMModelLayoutFileTest, ADamagedStreamLeavesNothingBehind)
{
    NMLayoutCanvas canvas;
    // The final bool takes one byte, so cutting six also removes five of the 22 bytes of UTF-16
    // text in the link's target name. The records before the link stay whole.
    QByteArray bytes = handWrittenLayout();
    // the link record loses its last fields
    bytes.chop(6);
    EXPECT_FALSE(canvas.read(bytes));
    // The label, both buffers and the group precede the cut, so an empty list shows that a failed
    // read keeps none of them.
    EXPECT_EQ(canvas.shown(), QStringList());
    // Asserted, not just expected, because first() must not be called on an empty list.
    ASSERT_EQ(canvas.errors.size(), 1);
    // "Canvas" is the name passed in file(), and DataBuffer2 is the last record complete before
    // the cut.
    EXPECT_EQ(canvas.errors.first(),
              QStringLiteral("Canvas: The layout stream is damaged after 'DataBuffer2' - the model is not imported!"));
}
} // namespace
