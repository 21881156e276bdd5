#include "NMModelLayeredLayout.h"

#include <algorithm>
#include <functional>

#include <QSizeF>

namespace
{
// a component item with its title below it, and the gaps between items and around a group's
// members (the group draws its title bar above them)
const QSizeF kItemCell(160, 150);
const qreal kGap = 40;
const qreal kGroupMargin = 40;
const qreal kGroupTitle = 40;
} // namespace

QHash<QString, QPointF> nmLayeredPositions(const QList<NMLayoutNode>& nodes, const QPointF& origin)
{
    QHash<QString, const NMLayoutNode*> byName;
    for (const NMLayoutNode& node : nodes)
    {
        byName.insert(node.name, &node);
    }
    QHash<QString, QStringList> members;
    QStringList top;
    for (const NMLayoutNode& node : nodes)
    {
        const NMLayoutNode* host = byName.value(node.host);
        if (host != nullptr && host->isGroup)
        {
            members[node.host] << node.name;
        }
        else
        {
            top << node.name;
        }
    }

    // the member of a level that holds a node, or nothing when the node lies outside that level
    const auto memberHolding = [&byName](QString name, const QStringList& level) {
        while (!name.isEmpty() && !level.contains(name))
        {
            const NMLayoutNode* node = byName.value(name);
            name = node != nullptr ? node->host : QString();
        }
        return name;
    };
    // what a node reads, its members' reads included
    const std::function<QStringList(const QString&)> readsOf = [&](const QString& name) {
        QStringList reads = byName.value(name)->sources;
        for (const QString& member : members.value(name))
        {
            reads << readsOf(member);
        }
        return reads;
    };

    QHash<QString, QSizeF> sizes;
    QHash<QString, QPointF> offsets; // from the top left corner of the level
    // lays out a level (its members' offsets) and returns the size it takes
    const std::function<QSizeF(const QStringList&)> layOut = [&](const QStringList& level) {
        QHash<QString, int> layers;
        int lastLayer = 0;
        for (int k = 0; k < level.size(); ++k)
        {
            int layer = 0;
            for (const QString& source : readsOf(level.at(k)))
            {
                const QString held = memberHolding(source, level);
                const int at = level.indexOf(held);
                if (at >= 0 && at < k)
                {
                    layer = std::max(layer, layers.value(held) + 1);
                }
            }
            layers.insert(level.at(k), layer);
            lastLayer = std::max(lastLayer, layer);
        }
        for (const QString& name : level)
        {
            if (byName.value(name)->isGroup)
            {
                const QSizeF inner = layOut(members.value(name));
                sizes.insert(name, QSizeF(inner.width() + 2 * kGroupMargin, inner.height() + kGroupTitle + kGroupMargin));
            }
            else
            {
                sizes.insert(name, kItemCell);
            }
        }
        qreal x = 0;
        qreal height = 0;
        for (int layer = 0; layer <= lastLayer; ++layer)
        {
            qreal y = 0;
            qreal width = 0;
            for (const QString& name : level)
            {
                if (layers.value(name) != layer)
                {
                    continue;
                }
                offsets.insert(name, QPointF(x, y));
                y += sizes.value(name).height() + kGap;
                width = std::max(width, sizes.value(name).width());
            }
            height = std::max(height, y - kGap);
            x += width > 0 ? width + kGap : 0;
        }
        return QSizeF(std::max<qreal>(0, x - kGap), std::max<qreal>(0, height));
    };
    layOut(top);

    QHash<QString, QPointF> positions;
    const std::function<void(const QStringList&, const QPointF&)> place = [&](const QStringList& level,
                                                                                const QPointF& corner) {
        for (const QString& name : level)
        {
            const QPointF at = corner + offsets.value(name);
            if (byName.value(name)->isGroup)
            {
                positions.insert(name, at);
                place(members.value(name), at + QPointF(kGroupMargin, kGroupTitle));
            }
            else
            {
                positions.insert(name, at + QPointF(kItemCell.width() / 2, kItemCell.height() / 2));
            }
        }
    };
    place(top, origin);
    return positions;
}
