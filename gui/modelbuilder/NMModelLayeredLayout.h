#ifndef NMMODELLAYEREDLAYOUT_H
#define NMMODELLAYEREDLAYOUT_H

#include <QHash>
#include <QList>
#include <QPointF>
#include <QString>
#include <QStringList>

/*! A component to be placed on the canvas: its name, the aggregate holding it, whether it is
 *  an aggregate shown as a group, and the names of the components it reads. */
struct NMLayoutNode
{
    QString name;
    QString host;
    bool isGroup = false;
    QStringList sources;
};

/*! Places components that come without a layout: the members of each aggregate go left to
 *  right in layers of the links between them (a member one layer right of the rightmost earlier
 *  member it reads, directly or through its own members), a layer's members top to bottom in
 *  execution order; an aggregate is a box around its laid out members. \a nodes are given in
 *  execution order; those whose host is no group among them form the top level, from \a origin.
 *  Returns the scene position of each node: the centre of a component's item, the top left
 *  corner of a group. */
QHash<QString, QPointF> nmLayeredPositions(const QList<NMLayoutNode>& nodes, const QPointF& origin);

#endif
