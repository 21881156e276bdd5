#include "NMModelLayoutFile.h"

#include <iostream>

#include <QDomDocument>
#include <QFileInfo>
#include <QFont>
#include <QGraphicsProxyWidget>
#include <QGraphicsTextItem>
#include <QHash>
#include <QMessageBox>
#include <QPair>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMGlobalHelper.h"
#include "NMIterableComponent.h"
#include "NMModelComponentIterator.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelSerialiser.h"
#include "NMParameterTable.h"
#include "NMProcess.h"
#include "NMProcessComponentItem.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTableView.h"

namespace
{
const QString kLayoutIdentifier = QStringLiteral("ORVANE Model Visualisation File");
const QString kTextLabelEntry = QStringLiteral("TextLabel");

void skipLabel(QDataStream& ovg)
{
    QString text;
    QFont font;
    QColor colour;
    QPointF pos;
    ovg >> text >> font >> colour >> pos;
}

/*! Reads past the member entries of a group record; stops at the first read error, so a
 *  damaged count never drives the loop. */
void skipMembers(QDataStream& ovg, qint32 count)
{
    for (qint32 i = 0; i < count && ovg.status() == QDataStream::Ok; ++i)
    {
        QString name;
        ovg >> name;
        if (name == kTextLabelEntry)
        {
            skipLabel(ovg);
        }
    }
}

struct GroupRecord
{
    QString title;
    QPointF pos;
    QColor colour;
    bool collapsed = false;
    qint32 count = 0;
};

/*! The fields of a group record before its members; groups of files before 0.95 are never
 *  collapsed. */
GroupRecord readGroupRecord(QDataStream& ovg, double version)
{
    GroupRecord rec;
    ovg >> rec.title >> rec.pos >> rec.colour;
    if (version >= 0.95)
    {
        ovg >> rec.collapsed;
    }
    ovg >> rec.count;
    return rec;
}
} // namespace

/*! What one read keeps between its passes. */
struct NMModelLayoutFile::Reading
{
    QIODevice* device = nullptr;
    double version = 0;
    QMap<QString, QString> nameRegister;
    // the new names in the order the records named them
    QStringList importedNames;
    QList<QGraphicsTextItem*> freeLabels;
    QList<QGraphicsItem*> created;
    // the names are new to the scene: its items of those names are the ones made here
    QHash<QString, QGraphicsItem*> made;
    QList<QPair<NMAggregateComponentItem*, QPointF>> collapsed;

    QString lastName() const { return importedNames.isEmpty() ? QString() : importedNames.last(); }
};

NMModelLayoutFile::NMModelLayoutFile(Canvas canvas, QString context)
    : mCanvas(std::move(canvas)), mContext(std::move(context))
{
}

QString NMModelLayoutFile::itemName(const QGraphicsItem* item)
{
    if (item == nullptr)
    {
        return QString();
    }
    switch (item->type())
    {
    case NMProcessComponentItem::Type:
        return static_cast<const NMProcessComponentItem*>(item)->getTitle();
    case NMAggregateComponentItem::Type:
        return static_cast<const NMAggregateComponentItem*>(item)->getTitle();
    case QGraphicsProxyWidget::Type:
        return static_cast<const QGraphicsProxyWidget*>(item)->objectName();
    default:
        return QString();
    }
}

// ------------------------------------------------------------------ records

void NMModelLayoutFile::writeHeader(QDataStream& ovg)
{
    ovg << kLayoutIdentifier << NMGlobalHelper::getORVANEVersion();
    ovg.setVersion(13);
}

double NMModelLayoutFile::readHeader(QDataStream& ovg)
{
    ovg.setVersion(13);
    QString identifier;
    ovg >> identifier;
    if (ovg.status() == QDataStream::Ok && identifier == kLayoutIdentifier)
    {
        double version = 0;
        ovg >> version;
        return version;
    }
    ovg.device()->seek(0);
    ovg.resetStatus();
    return 0.91;
}

void NMModelLayoutFile::writeProcessRecord(QDataStream& ovg, const QString& name, const QPointF& pos, bool isDataBuffer)
{
    ovg << qint32(NMProcessComponentItem::Type) << name << pos << isDataBuffer;
}

void NMModelLayoutFile::writeGroupRecord(QDataStream& ovg, const QString& name, const QPointF& pos,
                                         const QColor& colour, const QStringList& members)
{
    ovg << qint32(NMAggregateComponentItem::Type) << name << pos << colour << false << qint32(members.size());
    for (const QString& member : members)
    {
        ovg << member;
    }
}

void NMModelLayoutFile::writeTableRecord(QDataStream& ovg, const QString& name, const QPointF& pos)
{
    ovg << qint32(QGraphicsProxyWidget::Type) << name << pos;
}

QString NMModelLayoutFile::writeModelFilePair(const QString& base, const QByteArray& model, const QByteArray& layout)
{
    const QString ovg = base + QStringLiteral(".ovg");
    const QString ovm = base + QStringLiteral(".ovm");
    // a rename would replace a file that its owner made read-only
    const auto locked = [](const QString& name) {
        const QFileInfo info(name);
        return info.exists() && !info.isWritable();
    };
    QSaveFile layoutFile(ovg);
    if (locked(ovg) || !layoutFile.open(QIODevice::WriteOnly))
    {
        return QStringLiteral(": unable to open/create file '%1'!").arg(ovg);
    }
    QSaveFile modelFile(ovm);
    if (locked(ovm) || !modelFile.open(QIODevice::WriteOnly | QIODevice::Text))
    {
        return QStringLiteral(": unable to create file '%1'!").arg(ovm);
    }
    if (layoutFile.write(layout) != layout.size() || !layoutFile.flush())
    {
        return QStringLiteral(": unable to write file '%1'!").arg(ovg);
    }
    if (modelFile.write(model) != model.size() || !modelFile.flush())
    {
        return QStringLiteral(": unable to write file '%1'!").arg(ovm);
    }
    if (!modelFile.commit())
    {
        return QStringLiteral(": unable to write file '%1'!").arg(ovm);
    }
    // the renames cannot be made one: a layout that fails here leaves the new model beside the
    // old layout, whose items the reader takes only as far as their names are known
    if (!layoutFile.commit())
    {
        return QStringLiteral(": unable to write file '%1'!").arg(ovg);
    }
    return QString();
}

// ------------------------------------------------------------------ writing

void NMModelLayoutFile::write(const QList<QGraphicsItem*>& items, QIODevice& device, QDomDocument& doc, bool saveRoot)
{
    QStringList savecomps;
    QSet<QString> listed;
    const auto list = [&savecomps, &listed](const QString& name) {
        if (!listed.contains(name))
        {
            listed.insert(name);
            savecomps << name;
        }
    };
    // an aggregate goes with all its members, depth first
    const std::function<void(NMIterableComponent*)> listMembers = [&](NMIterableComponent* aggr) {
        for (NMModelComponentIterator it = aggr->getComponentIterator(); !it.isAtEnd(); ++it)
        {
            list((*it)->objectName());
            auto* sub = qobject_cast<NMIterableComponent*>(*it);
            if (sub != nullptr && sub->getProcess() == nullptr)
            {
                listMembers(sub);
            }
        }
    };
    if (saveRoot)
    {
        list(QStringLiteral("root"));
    }
    for (QGraphicsItem* item : items)
    {
        const QString name = itemName(item);
        NMModelComponent* comp = name.isEmpty() ? nullptr : mCanvas.controller->getComponent(name);
        if (comp == nullptr)
        {
            continue;
        }
        list(comp->objectName());
        auto* aggr = qobject_cast<NMIterableComponent*>(comp);
        if (aggr != nullptr && aggr->getProcess() == nullptr)
        {
            listMembers(aggr);
        }
    }

    // labels inside a saved group are written with the group
    const QSet<QGraphicsItem*> saved(items.cbegin(), items.cend());
    QList<QGraphicsTextItem*> freeLabels;
    for (QGraphicsItem* item : items)
    {
        if (item->type() == QGraphicsTextItem::Type
            && (item->parentItem() == nullptr || !saved.contains(item->parentItem())))
        {
            freeLabels << static_cast<QGraphicsTextItem*>(item);
        }
    }

    QDataStream ovg(&device);
    writeHeader(ovg);
    for (QGraphicsTextItem* label : qAsConst(freeLabels))
    {
        ovg << qint32(QGraphicsTextItem::Type) << *label;
    }

    QDomElement modelElem = doc.createElement(QStringLiteral("Model"));
    modelElem.setAttribute(QStringLiteral("description"), QStringLiteral("the one and only model element"));
    doc.appendChild(modelElem);

    // the topmost scene item of each name, found in one sweep instead of one per name
    QHash<QString, QGraphicsItem*> sceneItems;
    for (QGraphicsItem* item : mCanvas.scene->items(Qt::DescendingOrder))
    {
        const QString title = itemName(item);
        if (!title.isEmpty() && !sceneItems.contains(title))
        {
            sceneItems.insert(title, item);
        }
    }

    NMModelSerialiser serialiser;
    serialiser.setModelController(mCanvas.controller);
    serialiser.setLogger(mCanvas.logger);
    QList<NMComponentLinkItem*> writtenLinks;
    const QStringList names = savecomps;
    for (const QString& name : names)
    {
        if (name == QLatin1String("root"))
        {
            serialiser.serialiseComponent(mCanvas.root, doc);
            continue;
        }
        QGraphicsItem* item = sceneItems.value(name);
        if (item == nullptr)
        {
            continue;
        }
        writeItem(item, ovg, doc, writtenLinks, savecomps);
        if (item->type() == NMAggregateComponentItem::Type && static_cast<NMAggregateComponentItem*>(item)->isCollapsed())
        {
            // the members of a collapsed group are off the scene and follow it
            QList<QGraphicsItem*> offspring;
            static_cast<NMAggregateComponentItem*>(item)->getAllModelOffSprings(offspring);
            for (QGraphicsItem* member : qAsConst(offspring))
            {
                writeItem(member, ovg, doc, writtenLinks, savecomps);
            }
        }
    }
}

void NMModelLayoutFile::writeItem(QGraphicsItem* item, QDataStream& ovg, QDomDocument& doc,
                                  QList<NMComponentLinkItem*>& writtenLinks, const QStringList& savecomps)
{
    const int type = item->type();
    if (type != NMProcessComponentItem::Type && type != NMAggregateComponentItem::Type
        && type != QGraphicsProxyWidget::Type)
    {
        return;
    }
    const QString name = itemName(item);
    NMModelComponent* comp = mCanvas.controller->getComponent(name);
    if (comp == nullptr)
    {
        mCanvas.logError(QStringLiteral("%1: couldn't write '%2' - skip it!").arg(mContext, name));
        return;
    }
    NMModelSerialiser serialiser;
    serialiser.setModelController(mCanvas.controller);
    serialiser.setLogger(mCanvas.logger);
    serialiser.serialiseComponent(comp, doc);

    if (type == NMAggregateComponentItem::Type)
    {
        ovg << qint32(type) << *static_cast<NMAggregateComponentItem*>(item);
        return;
    }
    if (type == QGraphicsProxyWidget::Type)
    {
        writeTableRecord(ovg, name, item->parentItem() != nullptr ? item->pos() : item->scenePos());
        return;
    }
    auto* procItem = static_cast<NMProcessComponentItem*>(item);
    ovg << qint32(type) << *procItem;
    for (NMComponentLinkItem* link : procItem->getInputLinks() + procItem->getOutputLinks())
    {
        if (writtenLinks.contains(link))
        {
            continue;
        }
        writtenLinks << link;
        if (savecomps.contains(link->sourceItem()->getTitle()) && savecomps.contains(link->targetItem()->getTitle()))
        {
            ovg << qint32(NMComponentLinkItem::Type) << *link;
        }
    }
}

// ------------------------------------------------------------------ reading

bool NMModelLayoutFile::read(QDataStream& ovg, QMap<QString, QString> nameRegister, const QPointF* moveTo)
{
    if (ovg.version() < 12)
    {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Unsupported File Version"),
                        QStringLiteral("This *.ovg file version is not supported by ORVANE version > 0.9.3!"),
                        QMessageBox::Ok, mCanvas.dialogParent);
        NMGlobalHelper::execDialog(&box);
        return false;
    }
    Reading r;
    r.device = ovg.device();
    r.nameRegister = std::move(nameRegister);
    r.version = readHeader(ovg);
    if (!readItems(ovg, r))
    {
        return false;
    }
    ovg.device()->seek(0);
    ovg.resetStatus();
    readHeader(ovg);
    if (!readGroupsAndLinks(ovg, r))
    {
        return false;
    }
    collapseGroups(r);
    mCanvas.scene->invalidate();
    if (moveTo != nullptr)
    {
        moveImported(r, *moveTo);
    }
    return true;
}

bool NMModelLayoutFile::readItems(QDataStream& ovg, Reading& r)
{
    while (!ovg.atEnd())
    {
        qint32 code = 0;
        ovg >> code;
        switch (code)
        {
        case QGraphicsTextItem::Type:
            readLabel(ovg, r);
            break;
        case QGraphicsProxyWidget::Type:
            readTable(ovg, r);
            break;
        case NMProcessComponentItem::Type:
            readProcessItem(ovg, r);
            break;
        case NMAggregateComponentItem::Type:
            readGroupItem(ovg, r);
            break;
        case NMComponentLinkItem::Type:
        {
            // links are made in the second pass, between the items of this one
            qint32 index = 0;
            QString name;
            ovg >> index >> name >> index >> name;
            if (r.version > 0.91)
            {
                bool dynamic = false;
                ovg >> dynamic;
            }
            break;
        }
        default:
        {
            QMessageBox box(QMessageBox::Warning, QStringLiteral("Unknown Graphics Item!"),
                            QStringLiteral("ORVANE detected an unknown graphics item in the ORVANE visualsation file "
                                           "(*.ovg)!\nLast successfully imported item '%1'. Check the imported model "
                                           "for errors!")
                                .arg(r.lastName()),
                            QMessageBox::Ok, mCanvas.dialogParent);
            NMGlobalHelper::execDialog(&box);
            ovg.device()->close();
            return false;
        }
        }
        if (ovg.status() != QDataStream::Ok)
        {
            refuse(r);
            return false;
        }
    }
    return true;
}

void NMModelLayoutFile::readLabel(QDataStream& ovg, Reading& r)
{
    auto* label = new QGraphicsTextItem();
    ovg >> *label;
    if (ovg.status() != QDataStream::Ok)
    {
        delete label;
        return;
    }
    label->installEventFilter(mCanvas.scene);
    label->setTextInteractionFlags(Qt::NoTextInteraction);
    label->setFlag(QGraphicsItem::ItemIsMovable, true);
    label->setOpenExternalLinks(true);
    mCanvas.scene->updateComponentItemFlags(label);
    mCanvas.scene->addItem(label);
    r.freeLabels << label;
    r.created << label;
}

void NMModelLayoutFile::readTable(QDataStream& ovg, Reading& r)
{
    QString name;
    QPointF pos;
    ovg >> name >> pos;
    if (ovg.status() != QDataStream::Ok)
    {
        return;
    }
    const QString newName = r.nameRegister.value(name);
    r.importedNames << newName;
    if (QGraphicsProxyWidget* proxy = mCanvas.embedTable(newName, pos))
    {
        r.created << proxy;
        r.made.insert(newName, proxy);
        // a table that could not be opened stays with a note in place of its view
        const auto* table = qobject_cast<NMParameterTable*>(mCanvas.controller->getComponent(newName));
        if (qobject_cast<NMSqlTableView*>(proxy->widget()) == nullptr && table != nullptr)
        {
            mCanvas.logError(QStringLiteral("%1: Failed importing ParameterTable '%2/%3'! The table '%4' of '%5' "
                                            "cannot be opened; the component stays in the model and is saved with it.")
                                 .arg(mContext, name, newName, table->getTableName(), table->getFileName()));
        }
        return;
    }
    // a component without its table is taken out again
    if (mCanvas.controller->contains(newName))
    {
        mCanvas.controller->removeComponent(newName);
    }
    r.nameRegister.remove(name);
    mCanvas.logError(QStringLiteral("%1: Failed importing ParameterTable '%2/%3'!\n").arg(mContext, name, newName));
}

void NMModelLayoutFile::readProcessItem(QDataStream& ovg, Reading& r)
{
    auto* item = new NMProcessComponentItem(nullptr, mCanvas.scene);
    ovg >> *item;
    const QString newName = r.nameRegister.value(item->getTitle());
    if (ovg.status() != QDataStream::Ok || newName.isEmpty())
    {
        delete item;
        return;
    }
    item->setTitle(newName);
    r.importedNames << newName;
    static const QRegularExpression trailingDigits(QStringLiteral("(\\d+$)"));
    const QRegularExpressionMatch digits = trailingDigits.match(newName);
    if (digits.hasMatch())
    {
        item->setTypeID(digits.captured(1).toInt());
    }
    NMModelComponent* comp = mCanvas.controller->getComponent(newName);
    if (item->getIsDataBufferItem())
    {
        if (comp == nullptr)
        {
            mCanvas.logError(QStringLiteral("%1: Ivalid data buffer component detected '%2'!").arg(mContext, newName));
            delete item;
            return;
        }
        QObject::connect(comp, &NMModelComponent::ComponentDescriptionChanged, item,
                         &NMProcessComponentItem::setDescription);
        QObject::connect(comp, &NMModelComponent::TimeLevelChanged, item, &NMProcessComponentItem::updateTimeLevel);
    }
    else
    {
        auto* host = qobject_cast<NMIterableComponent*>(comp);
        if (host == nullptr || host->getProcess() == nullptr)
        {
            mCanvas.logError(QStringLiteral("%1: Ivalid process component detected '%2'!").arg(mContext, newName));
            delete item;
            return;
        }
        mCanvas.connectProcess(host->getProcess(), item);
    }
    item->setDescription(comp->getDescription());
    item->setTimeLevel(comp->getTimeLevel());
    item->update();
    mCanvas.scene->update(item->sceneBoundingRect());
    mCanvas.scene->updateComponentItemFlags(item);
    mCanvas.scene->addItem(item);
    r.created << item;
    r.made.insert(newName, item);
}

void NMModelLayoutFile::readGroupItem(QDataStream& ovg, Reading& r)
{
    const GroupRecord rec = readGroupRecord(ovg, r.version);
    skipMembers(ovg, rec.count);
    if (ovg.status() != QDataStream::Ok)
    {
        return;
    }
    const QString newName = r.nameRegister.value(rec.title);
    if (newName.isEmpty())
    {
        mCanvas.logError(QStringLiteral("%1: Ivalid process component detected '%2'!").arg(mContext, rec.title));
        return;
    }
    auto* group = new NMAggregateComponentItem();
    group->setTitle(newName);
    group->setPos(rec.pos);
    group->relocate(rec.pos);
    group->setColor(rec.colour);
    r.importedNames << newName;
    if (rec.collapsed)
    {
        r.collapsed << qMakePair(group, rec.pos);
    }
    group->setHandlesChildEvents(false);
    mCanvas.scene->updateComponentItemFlags(group);
    mCanvas.scene->addItem(group);
    r.created << group;
    r.made.insert(newName, group);
}

bool NMModelLayoutFile::readGroupsAndLinks(QDataStream& ovg, Reading& r)
{
    while (!ovg.atEnd())
    {
        qint32 code = 0;
        ovg >> code;
        switch (code)
        {
        case QGraphicsTextItem::Type:
            skipLabel(ovg);
            break;
        case QGraphicsProxyWidget::Type:
        {
            QString name;
            QPointF pos;
            ovg >> name >> pos;
            break;
        }
        case NMProcessComponentItem::Type:
        {
            QString title;
            QPointF pos;
            bool isDataBuffer = false;
            ovg >> title >> pos >> isDataBuffer;
            break;
        }
        case NMAggregateComponentItem::Type:
            readGroupMembers(ovg, r);
            break;
        case NMComponentLinkItem::Type:
            readLink(ovg, r);
            break;
        default:
            break;
        }
        if (ovg.status() != QDataStream::Ok)
        {
            refuse(r);
            return false;
        }
    }
    return true;
}

void NMModelLayoutFile::readGroupMembers(QDataStream& ovg, Reading& r)
{
    const GroupRecord rec = readGroupRecord(ovg, r.version);
    const QString newName = r.nameRegister.value(rec.title);
    QGraphicsItem* found = r.made.value(newName);
    auto* group = found != nullptr && found->type() == NMAggregateComponentItem::Type
                      ? static_cast<NMAggregateComponentItem*>(found)
                      : nullptr;
    auto* comp = qobject_cast<NMIterableComponent*>(mCanvas.controller->getComponent(newName));
    if (group == nullptr || comp == nullptr)
    {
        // an unregistered group was reported by the first pass
        if (!newName.isEmpty())
        {
            mCanvas.logError(QStringLiteral("AggregateComponent '%1' is not a registered model component! This "
                                            "shouldn't have happened! Make sure you don't mix ovm with other ovg files!")
                                 .arg(newName));
        }
        skipMembers(ovg, rec.count);
        return;
    }
    auto* seq = qobject_cast<NMSequentialIterComponent*>(comp);
    group->updateDescription(comp->getDescription());
    group->updateTimeLevel(comp->getTimeLevel());
    group->updateNumIterations(seq != nullptr ? seq->getNumIterations() : 0);
    group->slotProgress(comp->getIterationStep());
    for (qint32 i = 0; i < rec.count && ovg.status() == QDataStream::Ok; ++i)
    {
        QString name;
        ovg >> name;
        if (name == kTextLabelEntry)
        {
            auto* label = new QGraphicsTextItem();
            ovg >> *label;
            label->installEventFilter(mCanvas.scene);
            label->setTextInteractionFlags(Qt::TextEditorInteraction);
            label->setFlag(QGraphicsItem::ItemIsMovable, true);
            label->setOpenExternalLinks(true);
            group->addToGroup(label);
            r.created << label;
            continue;
        }
        const QString memberName = r.nameRegister.value(name);
        if (memberName.isEmpty())
        {
            // specified message: the line number is part of its text
            std::cerr << "WARNING - NMModelViewWidget::importModel, l. 3382: " << name.toStdString()
                      << " is not a registered model component - we skip it!" << std::endl;
            continue;
        }
        QGraphicsItem* member = r.made.value(memberName);
        if (member != nullptr && member != group)
        {
            // a table's position is stored relative to its group, the others' in the scene
            const QPointF stored = member->pos();
            group->addToGroup(member);
            if (member->type() == QGraphicsProxyWidget::Type)
            {
                member->setPos(stored);
            }
        }
    }
    // also a group without members shows what its component does
    mCanvas.connectGroup(comp, group);
}

void NMModelLayoutFile::readLink(QDataStream& ovg, Reading& r)
{
    qint32 outIndex = -1;
    qint32 inIndex = -1;
    QString source;
    QString target;
    bool dynamic = false;
    ovg >> outIndex >> source >> inIndex >> target;
    if (r.version > 0.91)
    {
        ovg >> dynamic;
    }
    if (ovg.status() != QDataStream::Ok)
    {
        return;
    }
    const QString newSource = r.nameRegister.value(source);
    const QString newTarget = r.nameRegister.value(target);
    QGraphicsItem* sourceItem = r.made.value(newSource);
    QGraphicsItem* targetItem = r.made.value(newTarget);
    if (sourceItem == nullptr || targetItem == nullptr || sourceItem->type() != NMProcessComponentItem::Type
        || targetItem->type() != NMProcessComponentItem::Type)
    {
        mCanvas.logError(QStringLiteral("%1: failed linking '%2' with '%3'!").arg(mContext, newSource, newTarget));
        return;
    }
    auto* from = static_cast<NMProcessComponentItem*>(sourceItem);
    auto* to = static_cast<NMProcessComponentItem*>(targetItem);
    auto* link = new NMComponentLinkItem(from, to, nullptr);
    link->setZValue(mCanvas.scene->getLinkZLevel());
    link->setIsDynamic(dynamic);
    from->addOutputLink(outIndex, link);
    to->addInputLink(inIndex, link);
    mCanvas.scene->addItem(link);
    r.created << link;
}

void NMModelLayoutFile::collapseGroups(const Reading& r)
{
    // inner groups collapse before the groups around them
    QList<QPair<NMAggregateComponentItem*, QPointF>> ordered;
    for (const auto& entry : r.collapsed)
    {
        int inside = 0;
        for (const auto& done : qAsConst(ordered))
        {
            QList<NMAggregateComponentItem*> ancestors;
            done.first->getAncestors(ancestors);
            inside += ancestors.contains(entry.first) ? 1 : 0;
        }
        ordered.insert(inside, entry);
    }
    for (const auto& entry : qAsConst(ordered))
    {
        NMAggregateComponentItem* group = entry.first;
        group->collapse(true);
        group->setPos(group->parentItem() != nullptr ? group->parentItem()->mapFromScene(entry.second) : entry.second);
    }
}

void NMModelLayoutFile::moveImported(const Reading& r, const QPointF& target)
{
    QList<QGraphicsItem*> moved;
    QSet<QGraphicsItem*> movedSet;
    // the members of collapsed groups are off the scene and stay with their groups
    for (const QString& name : r.importedNames)
    {
        QGraphicsItem* item = r.made.value(name);
        if (item != nullptr && item->scene() == mCanvas.scene && !movedSet.contains(item))
        {
            moved << item;
            movedSet.insert(item);
        }
    }
    for (QGraphicsTextItem* label : r.freeLabels)
    {
        moved << label;
    }
    QRectF area;
    for (QGraphicsItem* item : qAsConst(moved))
    {
        area = area.united(item->sceneBoundingRect());
    }
    const QPointF delta = target - area.center();
    // the imported components went into the host the serialiser was given: their items join
    // that host's group, the free labels with them
    NMAggregateComponentItem* hostGroup = nullptr;
    for (QGraphicsItem* item : qAsConst(moved))
    {
        NMModelComponent* comp =
            item->parentItem() == nullptr ? mCanvas.controller->getComponent(itemName(item)) : nullptr;
        NMIterableComponent* host = comp != nullptr ? comp->getHostComponent() : nullptr;
        if (host != nullptr && host != mCanvas.root)
        {
            QGraphicsItem* hostItem = mCanvas.scene->getComponentItem(host->objectName());
            if (hostItem != nullptr && hostItem->type() == NMAggregateComponentItem::Type)
            {
                hostGroup = static_cast<NMAggregateComponentItem*>(hostItem);
            }
            break;
        }
    }
    for (QGraphicsItem* item : qAsConst(moved))
    {
        if (item->parentItem() != nullptr)
        {
            continue;
        }
        item->moveBy(delta.x(), delta.y());
        if (hostGroup != nullptr)
        {
            hostGroup->addToGroup(item);
        }
    }
    mCanvas.scene->invalidate();
}

void NMModelLayoutFile::refuse(Reading& r)
{
    mCanvas.logError(QStringLiteral("%1: The layout stream is damaged after '%2' - the model is not imported!")
                         .arg(mContext, r.lastName()));
    for (QGraphicsItem* item : qAsConst(r.created))
    {
        if (item->type() == NMComponentLinkItem::Type)
        {
            mCanvas.dropLink(static_cast<NMComponentLinkItem*>(item));
        }
        else if (item->type() == NMAggregateComponentItem::Type)
        {
            auto* group = static_cast<NMAggregateComponentItem*>(item);
            for (QGraphicsItem* child : group->childItems())
            {
                group->removeFromGroup(child);
            }
        }
    }
    for (QGraphicsItem* item : qAsConst(r.created))
    {
        if (item->type() == QGraphicsProxyWidget::Type)
        {
            // the table objects opened for the import go with it
            mCanvas.dropTable(static_cast<QGraphicsProxyWidget*>(item));
        }
        else if (item->type() != NMComponentLinkItem::Type)
        {
            delete item;
        }
    }
    for (const QString& name : r.nameRegister)
    {
        if (name != QLatin1String("root") && mCanvas.controller->contains(name))
        {
            mCanvas.controller->removeComponent(name);
        }
    }
    r.device->close();
}
