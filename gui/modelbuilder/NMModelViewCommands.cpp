// The canvas's commands that change the model's structure (grouping, ungrouping, time levels,
// deleting) and the styling of its items. Each changes the model and the scene in one step, so
// that the scene's group hierarchy always mirrors the model's aggregate hierarchy.

#include "NMModelViewWidget.h"

#include <algorithm>

#include <QAction>
#include <QBuffer>
#include <QDomDocument>
#include <QGraphicsProxyWidget>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMenu>
#include <QTextStream>
#include <QTimeLine>

#include "NMAggregateComponentItem.h"
#include "NMComponentLinkItem.h"
#include "NMDataComponent.h"
#include "NMEditModelComponentDialog.h"
#include "NMGlobalHelper.h"
#include "NMLogger.h"
#include "NMModelComponentFactory.h"
#include "NMModelComponentIterator.h"
#include "NMModelController.h"
#include "NMModelScene.h"
#include "NMModelSerialiser.h"
#include "NMProcess.h"
#include "NMProcessComponentItem.h"
#include "NMSequentialIterComponent.h"
#include "NMSqlTableView.h"
#include "NMTableObjects.h"
#include "ORVANEMainWin.h"

namespace
{
// Decides which graphics items are moved when a group is made or dissolved: processes, groups,
// labels and embedded widgets. A link item falls to the default and gives false, so neither
// command reparents it.
bool isGroupMemberKind(const QGraphicsItem* item)
{
    switch (item->type())
    {
    case NMProcessComponentItem::Type:
    case NMAggregateComponentItem::Type:
    case QGraphicsTextItem::Type:
    case QGraphicsProxyWidget::Type:
        return true;
    default:
        return false;
    }
}

/*! A font keeps its size when asked for one of 0 or less. */
void setPointSizeKept(QFont& font, int size)
{
    // For example, a 12 pt font with a step of -1 becomes 11 pt, while an 8 pt font with a step of
    // -10 would come to -2 and stays at 8.
    if (size > 0)
    {
        font.setPointSize(size);
    }
}

// Gives the group an item sits in, or null when the item has no parent or a parent of another
// kind. The type check comes first because it is what makes the static cast valid.
NMAggregateComponentItem* parentGroup(const QGraphicsItem* item)
{
    QGraphicsItem* parent = item->parentItem();
    return parent != nullptr && parent->type() == NMAggregateComponentItem::Type
               ? static_cast<NMAggregateComponentItem*>(parent)
               : nullptr;
}
} // namespace

// ------------------------------------------------------------------ grouping and time levels

int NMModelViewWidget::shareLevel(const QList<QGraphicsItem*>& list) const
{
    // Finds out whether the components behind the listed items have one host. The result is 0 when
    // that host is the root component, 1 when it is another one, and -1 when the hosts differ or
    // no item has a component. The context menu bases grouping, ungrouping and the time level
    // entries on it.
    NMIterableComponent* host = nullptr;
    bool found = false;
    for (QGraphicsItem* item : list)
    {
        NMModelComponent* comp = componentFromItem(item);
        if (comp == nullptr)
        {
            continue;
        }
        // The flag tells "no component seen yet" apart from a host that is itself null, so the
        // first component sets the host instead of being compared with the initial null.
        if (found && comp->getHostComponent() != host)
        {
            return -1;
        }
        host = comp->getHostComponent();
        found = true;
    }
    if (!found)
    {
        return -1;
    }
    return host == mRootComponent ? 0 : 1;
}

// Appends the names of the components below comp to subs, depth first, each parent ahead of its
// own members. The name of comp itself is not added by this call, and a comp that is null or not
// iterable leaves the list unchanged.
void NMModelViewWidget::getSubComps(NMModelComponent* comp, QStringList& subs)
{
    auto* aggr = qobject_cast<NMIterableComponent*>(comp);
    if (aggr == nullptr)
    {
        return;
    }
    NMModelComponentIterator it = aggr->getComponentIterator();
    for (; !it.isAtEnd(); ++it)
    {
        NMModelComponent* sub = *it;
        // The list doubles as the record of what has been visited: a name already in it is neither
        // added again nor descended into, including names the caller put there beforehand.
        if (subs.contains(sub->objectName()))
        {
            continue;
        }
        subs << sub->objectName();
        auto* subAggr = qobject_cast<NMIterableComponent*>(sub);
        // An iterable component that has a process is listed but not entered; the recursion
        // continues just through those without one.
        if (subAggr != nullptr && subAggr->getProcess() == nullptr)
        {
            getSubComps(subAggr, subs);
        }
    }
}

// Wraps the selected items in a new group component of type compType. The checks come first, so a
// running model, an empty selection, mixed hosts or an unsuitable type ends the call before
// anything has changed. After that the model is rearranged, and then the scene is built to match
// it.
void NMModelViewWidget::createAggregateComponent(const QString& compType)
{
    const QList<QGraphicsItem*> selection = mModelScene->selectedItems();
    if (selection.isEmpty() || modelIsRunning())
    {
        return;
    }

    // every component must come from one host; the group is made there
    QList<NMModelComponent*> comps;
    NMIterableComponent* host = nullptr;
    for (QGraphicsItem* item : selection)
    {
        NMModelComponent* comp = componentFromItem(item);
        if (comp == nullptr)
        {
            continue;
        }
        // The first component found fixes the host and the later ones are compared with it. An
        // item without a component, which the loop skips, has no say in this but can still join
        // the group's item further down.
        if (comps.isEmpty())
        {
            host = comp->getHostComponent();
        }
        else if (comp->getHostComponent() != host)
        {
            return;
        }
        comps << comp;
    }
    // Host is still null when the selection contains no component, for instance labels alone. The
    // new group then goes under the root.
    if (host == nullptr)
    {
        host = mRootComponent;
    }

    NMModelComponent* made = NMModelComponentFactory::instance().createModelComponent(compType);
    auto* aggr = qobject_cast<NMIterableComponent*>(made);
    // The cast gives null both when the factory returned nothing and when it made a component that
    // cannot hold others. Deleting a null pointer does nothing, so one branch covers the two
    // cases.
    if (aggr == nullptr)
    {
        delete made;
        return;
    }
    // All members leave their old host before the group takes them in, so that no component is
    // listed under two hosts. The group itself is registered with the controller after it has been
    // filled.
    for (NMModelComponent* comp : qAsConst(comps))
    {
        host->removeModelComponent(comp->objectName());
    }
    aggr->setObjectName(QStringLiteral("AggrComp"));
    aggr->setTimeLevel(host->getTimeLevel());
    for (NMModelComponent* comp : qAsConst(comps))
    {
        aggr->addModelComponent(comp);
        refreshEditor(comp);
    }
    // From here on the name returned by the controller is used, not the "AggrComp" asked for. The
    // item must carry exactly this name as its title, because the delete commands use the title to
    // look up the component and its item.
    const QString title = mModelController->addComponent(aggr, host);
    refreshEditor(host);

    // A null host item stands for the root level, where the group is added to the scene directly
    // instead of to another group.
    auto* hostItem = host == mRootComponent ? nullptr : mModelScene->getComponentItem(host->objectName());
    auto* group = new NMAggregateComponentItem(nullptr);
    group->setTitle(title);
    group->updateTimeLevel(aggr->getTimeLevel());
    group->updateDescription(aggr->getDescription());
    // A sequential group starts out showing 1 iteration; any other type shows 0.
    group->updateNumIterations(qobject_cast<NMSequentialIterComponent*>(aggr) != nullptr ? 1 : 0);
    connectAggregateItem(aggr, group);

    // the group joins its host first, so that its members keep their scene positions in it
    if (hostItem == nullptr)
    {
        mModelScene->addItem(group);
    }
    else
    {
        static_cast<NMAggregateComponentItem*>(hostItem)->addToGroup(group);
    }
    // This goes over the whole selection and not just the collected components, so that selected
    // labels move into the group too.
    for (QGraphicsItem* item : selection)
    {
        if (isGroupMemberKind(item))
        {
            group->addToGroup(item);
        }
    }
    // With this off, mouse events reach the members themselves instead of being taken by the
    // group, so a process inside it can still be clicked.
    group->setHandlesChildEvents(false);
    mModelScene->updateComponentItemFlags(group);
    // The centre is measured in scene coordinates, but an item inside a host group is placed in
    // that group's coordinates. With an unscaled host at (100, 50), a scene centre of (130, 90)
    // becomes (30, 40).
    const QPointF centre = group->sceneBoundingRect().center();
    group->relocate(hostItem == nullptr ? centre : hostItem->mapFromScene(centre));

    connect(aggr, &NMModelComponent::NMModelComponentChanged, this, &NMModelViewWidget::slotComponentChanged);
    mModelScene->invalidate();
    emit signalModelChanged(title);
}

// Moves members one level up, out of their group and into that group's own host. It works on the
// selection or, if nothing is selected, on the members of the group that was last clicked. A group
// left without components is removed at the end.
void NMModelViewWidget::ungroupComponents()
{
    if (modelIsRunning())
    {
        return;
    }
    QList<QGraphicsItem*> items = mModelScene->selectedItems();
    if (items.isEmpty() && mLastItem != nullptr && mLastItem->type() == NMAggregateComponentItem::Type)
    {
        auto* last = static_cast<NMAggregateComponentItem*>(mLastItem);
        // a collapsed group's members are off the scene: it is left as it is
        if (last->isCollapsed())
        {
            return;
        }
        for (QGraphicsItem* child : last->getModelChildren())
        {
            if (isGroupMemberKind(child))
            {
                items << child;
            }
        }
    }
    if (items.isEmpty())
    {
        return;
    }
    // The first item settles both ends of the move: its component's host is the group to leave,
    // and the host of that group is the receiver. Without a receiver there is no level to move up
    // to, and the command ends with nothing changed.
    NMModelComponent* first = componentFromItem(items.first());
    NMIterableComponent* group = first != nullptr ? first->getHostComponent() : nullptr;
    NMIterableComponent* receiver = group != nullptr ? group->getHostComponent() : nullptr;
    if (receiver == nullptr)
    {
        return;
    }

    for (QGraphicsItem* item : qAsConst(items))
    {
        NMAggregateComponentItem* from = parentGroup(item);
        if (from == nullptr)
        {
            continue;
        }
        // The outer group is null when the group being left lies directly on the scene. In that
        // case no other group takes the item in after its removal.
        NMAggregateComponentItem* to = parentGroup(from);
        from->removeFromGroup(item);
        if (to != nullptr)
        {
            to->addToGroup(item);
        }
        NMModelComponent* comp = componentFromItem(item);
        // Items without a component change their place in the scene only. For a component, the
        // model is changed in the same pass, so the item's parent and the component's host move
        // together.
        if (comp != nullptr && comp->getHostComponent() == group)
        {
            group->removeModelComponent(comp->objectName());
            receiver->addModelComponent(comp);
            // A member never ends up on a lower time level than its new host, and a higher level
            // of its own is kept. With a receiver on level 2, a member on level 1 is raised to 2
            // while one on level 3 stays at 3.
            comp->setTimeLevel(qMax(comp->getTimeLevel(), receiver->getTimeLevel()));
            refreshEditor(comp);
        }
    }
    // The name is copied because the next call may destroy the group. Asking the controller for
    // that name afterwards shows whether the group survived without touching the old pointer.
    const QString groupName = group->objectName();
    deleteEmptyComponent(group);
    if (NMModelComponent* stays = mModelController->getComponent(groupName))
    {
        refreshEditor(stays);
    }
    refreshEditor(receiver);
    mModelScene->invalidate();
    emit signalModelChanged(QString());
}

void NMModelViewWidget::collapseLastItem(bool collapse)
{
    // The command applies to the item the context menu was last opened on, not to the selection.
    // On anything but a group it does nothing.
    if (mLastItem == nullptr || mLastItem->type() != NMAggregateComponentItem::Type)
    {
        return;
    }
    auto* group = static_cast<NMAggregateComponentItem*>(mLastItem);
    group->collapse(collapse);
    emit signalModelChanged(group->getTitle());
}

void NMModelViewWidget::setGroupTimeLevel()
{
    const QList<QGraphicsItem*> selection = mModelScene->selectedItems();
    if (modelIsRunning() || selection.isEmpty())
    {
        return;
    }
    NMModelComponent* first = componentFromItem(selection.first());
    if (first == nullptr)
    {
        return;
    }
    // The level of the first component's host is both the dialog's starting value and its lower
    // bound. If that host is on level 2, the dialog opens at 2 and does not go below it. Without a
    // host the bound is 0.
    const int minLevel = first->getHostComponent() != nullptr ? first->getHostComponent()->getTimeLevel() : 0;
    bool ok = false;
    const int level = NMGlobalHelper::getInt(this, tr("Set Time Level"), tr("Time Level"), minLevel, minLevel,
                                             2147483647, 1, &ok);
    if (!ok)
    {
        return;
    }
    // The chosen level is given to all selected components alike, so differences between them are
    // lost. addDeltaTimeLevel is the command that keeps them.
    for (QGraphicsItem* item : selection)
    {
        if (NMModelComponent* comp = componentFromItem(item))
        {
            comp->setTimeLevel(static_cast<short>(level));
        }
    }
}

void NMModelViewWidget::addDeltaTimeLevel()
{
    const QList<QGraphicsItem*> selection = mModelScene->selectedItems();
    if (modelIsRunning() || selection.isEmpty())
    {
        return;
    }
    bool ok = false;
    const int delta = NMGlobalHelper::getInt(this, tr("Increase/Decrease Time Level"), tr("Change time level by (+/-)"),
                                             1, -2147483647, 2147483647, 1, &ok);
    if (!ok)
    {
        return;
    }
    // The step is added to each component's own level, which keeps their distances: levels 1 and 3
    // with a step of 2 become 3 and 5.
    for (QGraphicsItem* item : selection)
    {
        if (NMModelComponent* comp = componentFromItem(item))
        {
            // the sum is bounded before it becomes a level, so a large step cannot wrap around
            const int target = qBound(-32768, comp->getTimeLevel() + delta, 32767);
            comp->setTimeLevel(static_cast<short>(target));
        }
    }
}

// ------------------------------------------------------------------ deleting

void NMModelViewWidget::discardItem(QGraphicsItem* item)
{
    // mLastItem outlives the menu call that set it and is read by later commands, so it must be
    // cleared before the item it points to is destroyed.
    if (item == mLastItem)
    {
        mLastItem = nullptr;
    }
    // Members taken out of a collapsed group belong to no scene, hence the check. An item that is
    // on a scene is taken off it before it is deleted.
    if (item->scene() != nullptr)
    {
        item->scene()->removeItem(item);
    }
    delete item;
}

// Deletes the selected items or, without a selection, the item last clicked. Targets are sorted by
// kind before anything is removed. Components are remembered by name instead of by pointer, since
// deleting one group can also destroy others that were selected.
void NMModelViewWidget::deleteItem(bool bConfirm)
{
    if (modelIsRunning())
    {
        logError(QStringLiteral("%1: You cannot delete model components while a model is running!").arg(ctx));
        return;
    }
    QList<NMComponentLinkItem*> links;
    QList<QGraphicsTextItem*> labels;
    QList<QGraphicsProxyWidget*> widgets;
    QStringList names;

    const QList<QGraphicsItem*> selection = mModelScene->selectedItems();
    const bool fromLastItem = selection.isEmpty();
    const QList<QGraphicsItem*> candidates =
        fromLastItem ? (mLastItem != nullptr ? QList<QGraphicsItem*>{mLastItem} : QList<QGraphicsItem*>()) : selection;
    for (QGraphicsItem* item : candidates)
    {
        switch (item->type())
        {
        case NMComponentLinkItem::Type:
            // A link is deleted by itself only when it was clicked with nothing selected. In a
            // selection it is passed over, and it goes when a process at one of its ends is
            // deleted.
            if (fromLastItem)
            {
                links << static_cast<NMComponentLinkItem*>(item);
            }
            break;
        case NMProcessComponentItem::Type:
        case NMAggregateComponentItem::Type:
            names << getComponentItemTitle(item);
            break;
        case QGraphicsTextItem::Type:
            // A label inside a group is left alone when it is part of a selection. It can be
            // deleted by clicking it with nothing selected, or together with its group.
            if (fromLastItem || item->parentItem() == nullptr)
            {
                labels << static_cast<QGraphicsTextItem*>(item);
            }
            break;
        case QGraphicsProxyWidget::Type:
            widgets << static_cast<QGraphicsProxyWidget*>(item);
            break;
        default:
            break;
        }
    }

    if (bConfirm)
    {
        // The count covers all four lists. Three processes and one free label ask about "4 model
        // components", while a single clicked link asks about "1 model link".
        const int n = links.size() + labels.size() + widgets.size() + names.size();
        QString noun;
        if (n == 0)
        {
            noun = QStringLiteral("components");
        }
        else if (!links.isEmpty())
        {
            noun = n == 1 ? QStringLiteral("link") : QStringLiteral("links");
        }
        else
        {
            noun = n == 1 ? QStringLiteral("component") : QStringLiteral("components");
        }
        if (NMGlobalHelper::question(this, tr("Delete Model Components"),
                                     tr("Do you really want to delete %1 model %2?").arg(n).arg(noun),
                                     QMessageBox::Yes | QMessageBox::No)
            == QMessageBox::No)
        {
            return;
        }
    }

    for (NMComponentLinkItem* link : qAsConst(links))
    {
        deleteLinkComponentItem(link);
    }
    for (QGraphicsTextItem* label : qAsConst(labels))
    {
        discardItem(label);
    }
    // Widgets go before the named components. A selected group may contain one of these widgets
    // and would delete it with its other members, which would leave a dangling pointer in this
    // list.
    for (QGraphicsProxyWidget* widget : qAsConst(widgets))
    {
        deleteProxyWidget(widget);
    }
    for (const QString& name : qAsConst(names))
    {
        // a member of a group deleted earlier in this loop is gone already
        QGraphicsItem* item = mModelScene->getComponentItem(name);
        NMModelComponent* comp = mModelController->getComponent(name);
        if (item == nullptr || comp == nullptr)
        {
            continue;
        }
        // This must happen while the component still exists, because the calls below destroy it.
        removeObjFromOpenEditsList(comp);
        if (item->type() == NMAggregateComponentItem::Type)
        {
            deleteAggregateComponentItem(static_cast<NMAggregateComponentItem*>(item));
        }
        else if (item->type() == NMProcessComponentItem::Type)
        {
            deleteProcessComponentItem(static_cast<NMProcessComponentItem*>(item));
        }
    }
    mModelScene->invalidate();
    emit signalModelChanged(QString());
}

// Takes a source out of the model inputs of target and reports whether target is of a kind that
// has inputs to change. The result is false for a null target, for a group without a process and
// for other component types; the callers then leave the editor alone.
bool NMModelViewWidget::removeInputOf(NMModelComponent* target, const QString& source)
{
    if (auto* aggr = qobject_cast<NMIterableComponent*>(target))
    {
        if (aggr->getProcess() == nullptr)
        {
            return false;
        }
        aggr->getProcess()->removeInputComponent(source);
        return true;
    }
    if (auto* data = qobject_cast<NMDataComponent*>(target))
    {
        // For a data component the source name plays no part: its whole input list is replaced by
        // an empty one.
        data->setInputs(QList<QStringList>());
        return true;
    }
    return false;
}

// Removes a link from the model first and from the scene second. If an end is missing or the
// target has no inputs to change, the link item stays on the canvas.
void NMModelViewWidget::deleteLinkComponentItem(NMComponentLinkItem* linkItem)
{
    if (linkItem == mLastItem)
    {
        mLastItem = nullptr;
    }
    if (linkItem->sourceItem() == nullptr || linkItem->targetItem() == nullptr)
    {
        return;
    }
    NMModelComponent* target = mModelController->getComponent(linkItem->targetItem()->getTitle());
    if (target == nullptr || !removeInputOf(target, linkItem->sourceItem()->getTitle()))
    {
        return;
    }
    refreshEditor(target);
    // Both end items keep the link in their lists, so each must let go of it before it is
    // destroyed.
    linkItem->targetItem()->removeLink(linkItem);
    linkItem->sourceItem()->removeLink(linkItem);
    discardItem(linkItem);
}

// Deletes a process item with its links and its component. Links go first because they refer to
// the items at their ends, and the component goes after its item. The host is then checked, as
// this may have been its last member.
void NMModelViewWidget::deleteProcessComponentItem(NMProcessComponentItem* procItem)
{
    if (procItem == mLastItem)
    {
        mLastItem = nullptr;
    }
    const QString title = procItem->getTitle();
    for (NMComponentLinkItem* link : procItem->getOutputLinks())
    {
        link->targetItem()->removeLink(link);
        procItem->removeLink(link);
        // The target is looked up before the link is discarded, because the link is what leads to
        // the target's title.
        NMModelComponent* target = mModelController->getComponent(link->targetItem()->getTitle());
        discardItem(link);
        // the components it fed would otherwise ask for a missing input on their next run
        if (target != nullptr && removeInputOf(target, title))
        {
            refreshEditor(target);
        }
    }
    // Incoming links need no change to the model: the inputs they show are held by the component
    // that is about to be deleted.
    for (NMComponentLinkItem* link : procItem->getInputLinks())
    {
        link->sourceItem()->removeLink(link);
        procItem->removeLink(link);
        discardItem(link);
    }

    NMModelComponent* comp = mModelController->getComponent(title);
    if (comp == nullptr)
    {
        logError(QStringLiteral("%1: something has gone utterly wrong! The component which is supposed"
                                " to be deleted, is not controlled by this controller!")
                     .arg(ctx));
        return;
    }
    // The host has to be read now, since the component is gone after removeComponent. The
    // emptiness check comes last, when the host's count no longer includes this component.
    NMIterableComponent* host = comp->getHostComponent();
    discardItem(procItem);
    mModelController->removeComponent(title);
    deleteEmptyComponent(host);
}

// Deletes a group from the inside out: members first, nested groups by recursion, then the group's
// own item and component. Finally its host is checked, which may have become empty as well.
void NMModelViewWidget::deleteAggregateComponentItem(NMAggregateComponentItem* aggrItem)
{
    if (aggrItem == mLastItem)
    {
        mLastItem = nullptr;
    }
    const QString title = aggrItem->getTitle();
    // The host is fetched at the start because the component can no longer be asked once it has
    // been removed. It stays null if the controller does not know the title, and
    // deleteEmptyComponent accepts that.
    NMModelComponent* comp = mModelController->getComponent(title);
    NMIterableComponent* host = comp != nullptr ? comp->getHostComponent() : nullptr;
    // the group empties as its members go; it is deleted here once, not by its last member
    mGroupsBeingDeleted.insert(title);

    // the members of a collapsed group are off the scene and owned by the group until now
    const QList<QGraphicsItem*> children =
        aggrItem->isCollapsed() ? aggrItem->takeHiddenItems() : aggrItem->getModelChildren();
    for (QGraphicsItem* child : children)
    {
        switch (child->type())
        {
        case NMProcessComponentItem::Type:
            removeObjFromOpenEditsList(componentFromItem(child));
            deleteProcessComponentItem(static_cast<NMProcessComponentItem*>(child));
            break;
        case NMAggregateComponentItem::Type:
            removeObjFromOpenEditsList(componentFromItem(child));
            deleteAggregateComponentItem(static_cast<NMAggregateComponentItem*>(child));
            break;
        case QGraphicsTextItem::Type:
            discardItem(child);
            break;
        case QGraphicsProxyWidget::Type:
            deleteProxyWidget(static_cast<QGraphicsProxyWidget*>(child));
            break;
        default:
            break;
        }
    }
    // Take group B inside group A, with A being deleted. When B is finished it calls
    // deleteEmptyComponent on A, which returns at once because A is still in this set. A is then
    // removed here, in the lines that follow.
    mGroupsBeingDeleted.remove(title);
    discardItem(aggrItem);
    mModelController->removeComponent(title);
    deleteEmptyComponent(host);
}

// Removes a group's item and component if it has no members left. It does nothing for null or a
// component that is not iterable, so callers can pass a host unchecked. The root is kept even when
// empty, and so is a group whose deletion is already under way.
void NMModelViewWidget::deleteEmptyComponent(NMModelComponent* comp)
{
    auto* aggr = qobject_cast<NMIterableComponent*>(comp);
    if (aggr == nullptr || aggr->countComponents() != 0 || aggr->objectName() == QLatin1String("root")
        || mGroupsBeingDeleted.contains(aggr->objectName()))
    {
        return;
    }
    // The name is kept in a copy because it is needed for both lookups, first for the scene item
    // and then for the component.
    const QString name = aggr->objectName();
    if (QGraphicsItem* item = mModelScene->getComponentItem(name))
    {
        discardItem(item);
    }
    mModelController->removeComponent(name);
}

void NMModelViewWidget::releaseTableView(QGraphicsProxyWidget* pw)
{
    QWidget* view = pw->widget();
    if (view == nullptr)
    {
        return;
    }
    // A proxy widget owns the widget embedded in it and would delete it on its own destruction.
    // Detaching the view first leaves its fate to the check below: a view held by the table
    // objects lives on, any other is deleted.
    pw->setWidget(nullptr);
    // out of the canvas it would show as a window of its own
    view->hide();
    if (mTableObjects == nullptr || !mTableObjects->holdsView(view))
    {
        delete view;
    }
}

void NMModelViewWidget::deleteProxyWidget(QGraphicsProxyWidget* pw)
{
    if (pw == mLastItem)
    {
        mLastItem = nullptr;
    }
    // The proxy carries two names: its window title is the name of the table, its object name that
    // of the component. The title is read now because the proxy no longer exists when the main
    // window is told.
    const QString tableName = pw->windowTitle();
    // a table that could not be opened has no table object
    const bool hasTableObject = qobject_cast<NMSqlTableView*>(pw->widget()) != nullptr;
    // A failure here is logged but does not stop the deletion; the view and the proxy are removed
    // from the canvas all the same.
    if (!mModelController->removeComponent(pw->objectName()))
    {
        logError(QStringLiteral("%1: Failed to delete '%2'!").arg(ctx, tableName));
    }
    // The view has to be released before the proxy is discarded, otherwise it would be destroyed
    // along with the proxy even if the table objects still hold it.
    releaseTableView(pw);
    discardItem(pw);
    // specified: the main window forgets the table object of the deleted table
    ORVANEMainWin* mainWin = NMGlobalHelper::getMainWindow();
    if (hasTableObject && mainWin != nullptr)
    {
        mainWin->deleteTableObject(tableName);
    }
}

// ------------------------------------------------------------------ fonts and colours

void NMModelViewWidget::changeFont()
{
    // Only a label that was last clicked can get a new font here; the selection is not looked at.
    if (mLastItem == nullptr || mLastItem->type() != QGraphicsTextItem::Type)
    {
        return;
    }
    auto* label = static_cast<QGraphicsTextItem*>(mLastItem);
    label->setFont(NMGlobalHelper::getFont(label->font(), this, QStringLiteral("Select Label Font")));
}

void NMModelViewWidget::changeColour()
{
    // a cancelled dialog gives an invalid colour, which leaves the colour as it was
    if (mLastItem != nullptr && mLastItem->type() == QGraphicsTextItem::Type)
    {
        auto* label = static_cast<QGraphicsTextItem*>(mLastItem);
        const QColor colour =
            NMGlobalHelper::getColour(label->defaultTextColor(), this, QStringLiteral("Select Label Colour"));
        if (colour.isValid())
        {
            label->setDefaultTextColor(colour);
        }
        return;
    }
    // Only the group dialog offers an alpha channel, so a group can be made translucent while
    // labels and the background are chosen without that option.
    if (mLastItem != nullptr && mLastItem->type() == NMAggregateComponentItem::Type)
    {
        auto* group = static_cast<NMAggregateComponentItem*>(mLastItem);
        const QColor colour = NMGlobalHelper::getColour(group->getColor(), this, QStringLiteral("Select Component Colour"),
                                                        QColorDialog::ShowAlphaChannel);
        if (colour.isValid())
        {
            group->setColor(colour);
            group->update();
        }
        return;
    }
    // This is reached when the last click hit neither a label nor a group, so a click on a process
    // or a link also leads to the background colour.
    const QColor colour = NMGlobalHelper::getColour(mModelScene->backgroundBrush().color(), this,
                                                    QStringLiteral("Select Background Colour"));
    if (colour.isValid())
    {
        mModelScene->setBackgroundBrush(QBrush(colour, Qt::SolidPattern));
    }
}

// Changes font sizes by a relative step. It applies to the selection, else to the item last
// clicked, else to everything on the scene. With bOnlyLabels set, just the text labels change,
// including those within groups.
void NMModelViewWidget::scaleFonts(bool bOnlyLabels)
{
    QList<QGraphicsItem*> items = mModelScene->selectedItems();
    if (items.isEmpty())
    {
        items = mLastItem != nullptr ? QList<QGraphicsItem*>{mLastItem} : mModelScene->items();
    }
    // scaling a group reaches its members
    QList<QGraphicsItem*> outermost;
    // Items with an ancestor in the same list are dropped, or they would be scaled twice. If a
    // group and a process in it are both selected and the step is 2, the process would otherwise
    // grow by 4 points.
    for (QGraphicsItem* item : qAsConst(items))
    {
        const bool nested =
            std::any_of(items.cbegin(), items.cend(), [item](QGraphicsItem* other) { return other->isAncestorOf(item); });
        if (!nested)
        {
            outermost << item;
        }
    }
    // A list that is not empty has at least one outermost item, so this happens only on an empty
    // scene with no last item.
    if (outermost.isEmpty())
    {
        logInfo(QStringLiteral("Scale Fonts: No items selected!"));
        return;
    }
    bool ok = false;
    const int delta = NMGlobalHelper::getInt(this, QStringLiteral("Scale Fonts"),
                                             QStringLiteral("Adjust relative font size (+/- pt):"), -1, -10, 10, 1, &ok);
    if (!ok)
    {
        return;
    }
    for (QGraphicsItem* item : qAsConst(outermost))
    {
        scaleItemFonts(item, delta, bOnlyLabels);
    }
}

// Applies the step to one item and, for a group, to its children by recursion. A label passed in
// directly is scaled in either mode; the flag matters for processes, for a group's own font and
// for the choice of children.
void NMModelViewWidget::scaleItemFonts(QGraphicsItem* item, int delta, bool bOnlyLabels)
{
    if (item == nullptr)
    {
        return;
    }
    switch (item->type())
    {
    case QGraphicsTextItem::Type:
    {
        auto* label = static_cast<QGraphicsTextItem*>(item);
        QFont font = label->font();
        setPointSizeKept(font, font.pointSize() + delta);
        label->setFont(font);
        break;
    }
    case NMProcessComponentItem::Type:
        if (!bOnlyLabels)
        {
            auto* procItem = static_cast<NMProcessComponentItem*>(item);
            // A step that would bring the size to 0 or below is ignored: 8 pt with -10 stays at 8
            // pt, while 8 pt with -7 becomes 1 pt.
            if (procItem->getFontPtSize() + delta > 0)
            {
                procItem->setFontPtSize(procItem->getFontPtSize() + delta);
            }
        }
        break;
    case NMAggregateComponentItem::Type:
    {
        auto* group = static_cast<NMAggregateComponentItem*>(item);
        if (!bOnlyLabels)
        {
            QFont font = group->getFont();
            setPointSizeKept(font, font.pointSize() + delta);
            group->setFont(font);
        }
        for (QGraphicsItem* child : group->childItems())
        {
            // The two modes visit different children. Component mode takes everything but labels.
            // Label mode takes labels and nested groups, the latter just to reach the labels
            // further in. Kinds without a font case, such as links, end in the default branch.
            const bool isLabel = child->type() == QGraphicsTextItem::Type;
            if (!bOnlyLabels && !isLabel)
            {
                scaleItemFonts(child, delta, false);
            }
            else if (bOnlyLabels && (isLabel || child->type() == NMAggregateComponentItem::Type))
            {
                scaleItemFonts(child, delta, true);
            }
        }
        group->update();
        break;
    }
    default:
        break;
    }
}

// ------------------------------------------------------------------ context menu

bool NMModelViewWidget::modelIsRunning() const
{
    return mModelController->isModelRunning();
}

// Builds the menu once and stores its actions in mActionMap, so that updateItemContextMenu can
// later adjust their text and state. The entries appear in the order of the calls below.
void NMModelViewWidget::initItemContextMenu()
{
    mItemContextMenu = new QMenu(this);
    // The key must be spelled exactly as in updateItemContextMenu, which uses the action it finds
    // without checking for null. An entry with shown set to false gets its action and connection
    // but no place in the menu.
    const auto addEntry = [this](const QString& key, const QString& text, bool enabled, auto slot, bool shown = true) {
        auto* action = new QAction(text, mItemContextMenu);
        action->setEnabled(enabled);
        connect(action, &QAction::triggered, this, slot);
        mActionMap.insert(key, action);
        if (shown)
        {
            mItemContextMenu->addAction(action);
        }
    };
    const auto entry = [&addEntry](const char* key, bool enabled, auto slot) {
        addEntry(QLatin1String(key), QLatin1String(key), enabled, slot);
    };
    // Only the visible text is translated. The key stays in its source form, so the lookup works
    // in any language.
    const auto translated = [this, &addEntry](const char* key, bool enabled, auto slot) {
        addEntry(QLatin1String(key), tr(key), enabled, slot);
    };

    entry("Increase/Decrease Time Level ...", false, &NMModelViewWidget::addDeltaTimeLevel);
    entry("Set Time Level ...", false, &NMModelViewWidget::setGroupTimeLevel);
    entry("Create Sequential Group", false, &NMModelViewWidget::createSequentialIterComponent);
    entry("Ungroup Components", false, &NMModelViewWidget::ungroupComponents);
    mItemContextMenu->addSeparator();
    // This entry is put together by hand because its slot belongs to the scene, whereas addEntry
    // connects to this widget.
    auto* clear = new QAction(tr("Clear Selection"), mItemContextMenu);
    connect(clear, &QAction::triggered, mModelScene, &NMModelScene::unselectItems);
    mActionMap.insert(QStringLiteral("Clear Selection"), clear);
    mItemContextMenu->addAction(clear);
    translated("Unfold", true, &NMModelViewWidget::unfoldAggrItem);
    translated("Collapse", true, &NMModelViewWidget::collapseAggrItem);
    mItemContextMenu->addSeparator();
    translated("Copy", true, &NMModelViewWidget::copy);
    translated("Cut", true, &NMModelViewWidget::cut);
    translated("Paste", true, &NMModelViewWidget::paste);
    translated("Save As ...", false, &NMModelViewWidget::saveBenchItems);
    translated("Load ...", true, &NMModelViewWidget::callLoadItems);
    // The overload without arguments has to be picked explicitly. Connected to deleteItem(bool),
    // the checked flag sent by triggered would arrive as bConfirm.
    translated("Delete", true, QOverload<>::of(&NMModelViewWidget::deleteItem));
    mItemContextMenu->addSeparator();
    translated("Scale Component Fonts ...", true, &NMModelViewWidget::scaleComponentFonts);
    translated("Scale Labels ...", true, &NMModelViewWidget::scaleTextLabels);
    translated("Change Font ...", true, &NMModelViewWidget::changeFont);
    translated("Change Colour ...", true, &NMModelViewWidget::changeColour);
    mItemContextMenu->addSeparator();
    translated("Reset", false, &NMModelViewWidget::resetModel);
    translated("Execute", false, &NMModelViewWidget::executeModel);
    // reachable through its slot only
    addEntry(QStringLiteral("Create Conditional Group"), QStringLiteral("Create Conditional Group"), false,
             &NMModelViewWidget::createConditionalIterComponent, false);
}

// Fits the menu to the clicked item, the selection and the running state. It also records the item
// and the position, which the commands behind the entries read later, so it has to run before the
// menu is opened.
void NMModelViewWidget::updateItemContextMenu(const QPointF& scenePos, QGraphicsItem* item)
{
    const bool running = modelIsRunning();
    mLastItem = item;
    mLastScenePos = scenePos;
    const QList<QGraphicsItem*> selection = mModelScene->selectedItems();
    const int nSel = selection.size();
    // Type 0 stands for a click on empty canvas. The flags derived from kind also guard the static
    // casts below, which are reached just for an item of the matching type.
    const int kind = item != nullptr ? item->type() : 0;
    const bool isProc = kind == NMProcessComponentItem::Type;
    const bool isGroup = kind == NMAggregateComponentItem::Type;
    const bool isLink = kind == NMComponentLinkItem::Type;
    const bool isLabel = kind == QGraphicsTextItem::Type;
    const bool isWidget = kind == QGraphicsProxyWidget::Type;
    const bool isNone = item == nullptr;
    const bool isDataBuffer = isProc && static_cast<NMProcessComponentItem*>(item)->getIsDataBufferItem();
    const bool isCollapsed = isGroup && static_cast<NMAggregateComponentItem*>(item)->isCollapsed();

    QString subject;
    if (nSel > 0)
    {
        // The subject is the text put in place of %1 in the entries. With three items selected it
        // reads "3 Components", which turns the delete entry into "Delete 3 Components".
        subject = isLink ? QStringLiteral("Link") : QStringLiteral("%1 Components").arg(nSel);
    }
    else if (isProc || isGroup)
    {
        // A component with a user ID is shown by both names: user ID "dem" and object name
        // "Reader2" give "dem (Reader2)". Without a user ID the item's title is used.
        NMModelComponent* comp = componentFromItem(item);
        subject = comp != nullptr && !comp->getUserID().isEmpty()
                      ? QStringLiteral("%1 (%2)").arg(comp->getUserID(), comp->objectName())
                      : getComponentItemTitle(item);
    }
    else if (isWidget)
    {
        subject = static_cast<QGraphicsProxyWidget*>(item)->windowTitle();
    }
    else if (isLink)
    {
        subject = QStringLiteral("Link");
    }
    else if (isLabel)
    {
        subject = QStringLiteral("Label");
    }
    else
    {
        subject = QStringLiteral("root");
    }

    // Sets the state of one action and picks its text to go with it. The subject is filled in only
    // where the text has a %1, because QString::arg warns when there is no place marker to
    // replace.
    const auto set = [this, &subject](const char* key, bool enabled, const QString& on, const QString& off) {
        QAction* action = mActionMap.value(QLatin1String(key));
        action->setEnabled(enabled);
        const QString& text = enabled ? on : off;
        action->setText(text.contains(QLatin1String("%1")) ? text.arg(subject) : text);
    };
    const auto fixed = [&set](const char* key, bool enabled) {
        set(key, enabled, QLatin1String(key), QLatin1String(key));
    };

    // The value -1 stands for "no common host" and also for an empty selection. The conditions
    // below therefore check nSel together with it.
    const int share = nSel > 0 ? shareLevel(selection) : -1;
    set("Clear Selection", nSel >= 1, QStringLiteral("Clear Selection"), QStringLiteral("Clear Selection"));
    // A clicked table can be updated only while nothing is selected; with a selection, the click
    // must be on a process, a group or the empty canvas.
    const bool canExecute =
        !running && (nSel == 0 ? (isProc || isGroup || isWidget || isNone) : (isProc || isGroup || isNone));
    set("Execute", canExecute,
        nSel == 0 && (isDataBuffer || isWidget) ? QStringLiteral("Update %1") : QStringLiteral("Execute %1"),
        QStringLiteral("Execute"));
    set("Reset", !running && (isProc || isGroup || isNone), QStringLiteral("Reset %1"), QStringLiteral("Reset"));

    // Grouping works under any common host, but ungrouping and time levels need one other than the
    // root. Two processes directly under the root have a share level of 0, so they can be grouped
    // but neither ungrouped nor given a level. A clicked group can be ungrouped without a
    // selection.
    const bool canGroup = !running && nSel >= 1 && share >= 0;
    const bool canUngroup = !running && ((nSel == 0 && isGroup) || (nSel >= 1 && share == 1));
    const bool canTime = !running && nSel >= 1 && share == 1;
    fixed("Create Sequential Group", canGroup);
    fixed("Ungroup Components", canUngroup);
    fixed("Set Time Level ...", canTime);
    fixed("Increase/Decrease Time Level ...", canTime);
    if (!canGroup && !canUngroup && !canTime)
    {
        mActionMap.value(QStringLiteral("Create Conditional Group"))->setEnabled(false);
    }

    const bool canDelete = !running && (nSel >= 1 || item != nullptr);
    set("Delete", canDelete, QStringLiteral("Delete %1"), QStringLiteral("Delete"));
    set("Copy", canDelete && !isLink, QStringLiteral("Copy %1"), QStringLiteral("Copy"));
    set("Cut", canDelete && !isLink, QStringLiteral("Cut %1"), QStringLiteral("Cut"));
    // Both buffers must exist, since paste reads the components from one and their items from the
    // other. Whether a model is running is checked in paste itself.
    fixed("Paste", mCopyBufferDoc != nullptr && mCopyBufferVis != nullptr);
    set("Save As ...", isProc || isGroup || isLabel, QStringLiteral("Save %1 As ..."), QStringLiteral("Save As ..."));
    set("Load ...", !running && nSel == 0 && (isGroup || isNone), QStringLiteral("Load Into %1 ..."),
        QStringLiteral("Load ..."));
    set("Collapse", !running && nSel == 0 && isGroup && !isCollapsed, QStringLiteral("Collapse %1"),
        isGroup && isCollapsed ? QStringLiteral("Collapse %1") : QStringLiteral("Collapse"));
    set("Unfold", !running && nSel == 0 && isCollapsed, QStringLiteral("Unfold %1"),
        isGroup && !isCollapsed ? QStringLiteral("Unfold %1") : QStringLiteral("Unfold"));
    set("Change Font ...", nSel == 0 && isLabel, QStringLiteral("Change %1's Font ..."),
        QStringLiteral("Change Font ..."));
    set("Change Colour ...", true,
        nSel == 0 && (isGroup || isLabel) ? QStringLiteral("Change %1's Colour ...")
                                          : QStringLiteral("Change Background Colour ..."),
        QString());
}

void NMModelViewWidget::callItemContextMenu(QGraphicsSceneMouseEvent* event, QGraphicsItem* item)
{
    // This comes before the menu is opened, because it sets the position used on the next line as
    // well as the state of the entries.
    updateItemContextMenu(event->scenePos(), item);
    const QPoint viewPos = mModelView->mapFromScene(mLastScenePos);
    // the menu grabs the input while it is open; the chosen entry's slot runs when it fires
    mItemContextMenu->popup(mModelView->viewport()->mapToGlobal(viewPos));
}

// ------------------------------------------------------------------ copy, cut and paste

void NMModelViewWidget::copy()
{
    bufferComponents(mCopyBufferDoc, mCopyBufferVis, false);
}

void NMModelViewWidget::cut()
{
    // deleteItem would refuse to work during a run as well, but by then the buffers would have
    // been overwritten with items that were never cut.
    if (modelIsRunning())
    {
        return;
    }
    bufferComponents(mCopyBufferDoc, mCopyBufferVis, true);
}

// Writes the chosen items into two buffers: ovgBuf gets the binary stream of the scene items,
// ovmBuf the XML of their components. The pointers are passed by reference, so the caller's
// members refer to the new buffers afterwards.
void NMModelViewWidget::bufferComponents(QBuffer*& ovmBuf, QBuffer*& ovgBuf, bool bRemove)
{
    QList<QGraphicsItem*> items = mModelScene->selectedItems();
    if (items.isEmpty())
    {
        // Without a selection, the item at the last menu position is taken, with embedded widgets
        // tried first. If nothing is there, an empty list is exported and still replaces the old
        // content.
        QGraphicsItem* at = mModelScene->getWidgetAt(mLastScenePos);
        if (at == nullptr)
        {
            at = mModelScene->itemAt(mLastScenePos, mModelScene->views().first()->transform());
        }
        if (at != nullptr)
        {
            items << at;
        }
    }

    // On the first copy the pointer is null, and deleting it does nothing. The new buffer is a
    // child of this widget, which deletes it at the end if no later copy has replaced it.
    delete ovgBuf;
    ovgBuf = new QBuffer(this);
    ovgBuf->open(QIODevice::WriteOnly);
    QDomDocument doc;
    exportModel(items, *ovgBuf, doc, false);
    ovgBuf->close();

    delete ovmBuf;
    ovmBuf = new QBuffer(this);
    ovmBuf->open(QIODevice::WriteOnly | QIODevice::Text);
    QTextStream xml(ovmBuf);
    doc.save(xml, 4);
    // The text stream has a buffer of its own. It must be flushed before the device is closed, or
    // the end of the XML could be missing.
    xml.flush();
    ovmBuf->close();

    if (bRemove)
    {
        // Removal waits until both buffers are complete, as the export needs the items and
        // components alive. The call asks no question and finds its targets itself, from the
        // selection or mLastItem.
        deleteItem(false);
    }
}

// Creates the components described in ovm and returns a map from their names in the document to
// the names they got in the model. importModel needs this map to tie the copied items to the new
// components.
QMap<QString, QString> NMModelViewWidget::createCopiedComponents(const QDomDocument& ovm, const QPointF& scenePos)
{
    QGraphicsItem* at = mModelScene->itemAt(scenePos, mModelView->transform());
    NMIterableComponent* host = nullptr;
    // The copies get a host only when the topmost item at the position is a group; in all other
    // cases host stays null.
    if (at != nullptr && at->type() == NMAggregateComponentItem::Type)
    {
        host = qobject_cast<NMIterableComponent*>(componentFromItem(at));
    }
    QMap<QString, QString> nameRegister;
    NMModelSerialiser serialiser;
    serialiser.setModelController(mModelController);
    serialiser.setLogger(mLogger);
    serialiser.parseModelDocument(nameRegister, ovm, host);
    return nameRegister;
}

void NMModelViewWidget::paste()
{
    if (mCopyBufferDoc == nullptr || mCopyBufferVis == nullptr || modelIsRunning())
    {
        return;
    }
    const QString corrupt = QStringLiteral("%1: copy paste error - copy buffer is empty or corrupt!").arg(ctx);
    if (!mCopyBufferDoc->open(QIODevice::ReadOnly | QIODevice::Text))
    {
        logError(corrupt);
        return;
    }
    QDomDocument doc;
    const bool parsed = doc.setContent(mCopyBufferDoc->data());
    // The buffer is closed before the result is checked, so that the error path does not leave it
    // open. Its content is kept, and the same copy can be pasted again.
    mCopyBufferDoc->close();
    if (!parsed)
    {
        logError(corrupt);
        return;
    }
    // The components have to exist before the items are read, because the import is given the
    // register of their new names.
    const QMap<QString, QString> nameRegister = createCopiedComponents(doc, mLastScenePos);

    if (!mCopyBufferVis->open(QIODevice::ReadOnly))
    {
        logError(corrupt);
        return;
    }
    QDataStream ovg(mCopyBufferVis);
    importModel(ovg, nameRegister, true);
    mCopyBufferVis->close();
}

// Duplicates dragged items without touching the copy buffers: it exports them to a local buffer,
// creates the components, reads the items back and moves the copies from source to target. The
// dragged originals stay in place.
void NMModelViewWidget::copyComponents(QList<QGraphicsItem*> copyList, QPointF source, QPointF target)
{
    QBuffer buffer;
    buffer.open(QIODevice::ReadWrite);
    QDomDocument doc;
    exportModel(copyList, buffer, doc, false);
    const QMap<QString, QString> nameRegister = createCopiedComponents(doc, target);
    // Writing has left the position at the end of the buffer, so it must go back to the start
    // before the items can be read.
    buffer.seek(0);
    QDataStream ovg(&buffer);
    importModel(ovg, nameRegister, false);

    QList<QGraphicsItem*> copies;
    for (QGraphicsItem* dragged : qAsConst(copyList))
    {
        QGraphicsItem* made = nullptr;
        if (dragged->type() == NMProcessComponentItem::Type || dragged->type() == NMAggregateComponentItem::Type)
        {
            // The register leads from the title of the original to the name of its copy, and that
            // name finds the new item on the scene.
            made = mModelScene->getComponentItem(nameRegister.value(getComponentItemTitle(dragged)));
        }
        else if (dragged->type() == QGraphicsTextItem::Type)
        {
            // the label read last lies on top of the one it was copied from
            made = mModelScene->itemAt(dragged->scenePos(), mModelView->transform());
        }
        // The lookup by position can return the dragged label itself. It is skipped, as it would
        // otherwise be moved in place of a copy.
        if (made == nullptr || made == dragged)
        {
            continue;
        }
        if (dragged->isSelected())
        {
            // The selection passes from the original to its copy. The copy must be made selectable
            // first, because setSelected has no effect on an item without that flag.
            made->setFlag(QGraphicsItem::ItemIsSelectable, true);
            made->setSelected(true);
            dragged->setSelected(false);
            dragged->setFlag(QGraphicsItem::ItemIsSelectable, false);
        }
        copies << made;
    }
    moveComponents(copies, source, target);
}

// ------------------------------------------------------------------ search and focus-follow

void NMModelViewWidget::searchModelComponent()
{
    // The search text comes from the line edit whose signal called this slot. Called directly,
    // there is no sender and nothing happens.
    auto* edit = qobject_cast<QLineEdit*>(sender());
    if (edit == nullptr)
    {
        return;
    }
    const QString term = edit->text();
    // The search goes from narrow to wide: an exact component name wins and ends it, then user IDs
    // are tried, and property values are searched only if no user ID matches.
    if (mModelController->contains(term))
    {
        zoomToComponent(term);
        return;
    }

    const QList<NMModelComponent*> byUserId = mModelController->getComponents(term);
    QStringList hits;
    if (!term.isEmpty() && byUserId.isEmpty())
    {
        const NMModelController::Repository& repo = mModelController->getRepository();
        for (auto it = repo.cbegin(); it != repo.cend(); ++it)
        {
            for (const QString& prop : NMGlobalHelper::searchPropertyValues(it.value(), term))
            {
                hits << QStringLiteral("%1:%2").arg(it.key(), prop);
            }
            // A sequential component's process has properties of its own. Hits in them are listed
            // under the component's name, since that is the name that can be searched for and
            // zoomed to.
            auto* seq = qobject_cast<NMSequentialIterComponent*>(it.value());
            if (seq != nullptr && seq->getProcess() != nullptr)
            {
                for (const QString& prop : NMGlobalHelper::searchPropertyValues(seq->getProcess(), term))
                {
                    hits << QStringLiteral("%1:%2").arg(it.key(), prop);
                }
            }
        }
    }
    else if (!(term.isEmpty() && byUserId.size() == 1) && !byUserId.isEmpty())
    {
        // Several components may share a user ID. The view can go to just one, so the first is
        // shown and the warning names them all.
        if (byUserId.size() > 1)
        {
            QStringList names;
            for (NMModelComponent* comp : byUserId)
            {
                names << comp->objectName();
            }
            logWarning(QStringLiteral("Model Controller: components matching userID='%1': %2")
                           .arg(term, names.join(QLatin1Char(' '))));
        }
        zoomToComponent(byUserId.first()->objectName());
    }

    if (!hits.isEmpty())
    {
        logInfo(QStringLiteral("Found '%1' in these components and properties: %2")
                    .arg(term, hits.join(QLatin1Char(' '))));
    }
    else if (!term.isEmpty())
    {
        logInfo(QStringLiteral("'%1' neither references a model component nor a model parameter!").arg(term));
    }
    else
    {
        logInfo(QStringLiteral("No model component found!"));
    }
}

// Moves the view to the component that sent the signal, provided following is switched on. It
// works out the old and new centre and then starts the time line.
void NMModelViewWidget::focusExecComp()
{
    auto* comp = qobject_cast<NMIterableComponent*>(sender());
    if (comp == nullptr || !mbFollowFocus)
    {
        return;
    }
    QGraphicsItem* item = mModelScene->getComponentItem(comp->objectName());
    if (item == nullptr)
    {
        return;
    }
    if (item->type() == NMProcessComponentItem::Type)
    {
        // For a process, the area of interest is its whole pipeline: the rectangle grows to take
        // in each upstream component that has an item on the scene.
        QRectF pipeline = item->sceneBoundingRect();
        QStringList upstream;
        comp->getUpstreamPipelineComponents(upstream);
        for (const QString& name : qAsConst(upstream))
        {
            if (QGraphicsItem* up = mModelScene->getComponentItem(name))
            {
                pipeline = pipeline.united(up->sceneBoundingRect());
            }
        }
        const QRect shownAt = mModelView->mapFromScene(pipeline).boundingRect();
        const QRect port = mModelView->viewport()->rect();
        // The view stays put if the pipeline is entirely visible. The comparisons are strict, so a
        // pipeline that just touches an edge of the viewport counts as not visible.
        if (shownAt.left() > port.left() && shownAt.top() > port.top() && shownAt.right() < port.right()
            && shownAt.bottom() < port.bottom())
        {
            return;
        }
        mNewCentre = pipeline.center();
    }
    else if (item->type() == NMAggregateComponentItem::Type)
    {
        // A group is centred whether or not it is already in view; the visibility test applies to
        // processes only.
        mNewCentre = item->sceneBoundingRect().center();
    }
    else
    {
        return;
    }
    mOldCentre = mModelView->mapToScene(mModelView->viewport()->rect().center());
    // Components can signal in quick succession, and QTimeLine::start warns if the time line is
    // already running. During a run, only the two centres are updated.
    if (mTimeLine->state() != QTimeLine::Running)
    {
        mTimeLine->start();
    }
}
