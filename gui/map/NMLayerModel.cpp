/*
 * Shows a stack of map layers as a tree of three levels: the layers, their legend rows, and the
 * settings below a legend's first row. mLayers runs from the bottom layer to the top one while the
 * tree lists the top one first, so the two conversion methods stand between tree rows and stack
 * positions. No tree nodes are stored: index() packs tree row and level into the index id, and
 * layerOf(), parent() and the data methods unpack it. Edits arrive through setData() and go on to
 * the layer, whose dataSetChanged signal comes back to the views as dataChanged. Whenever mLayers
 * is reordered, renumber() has to bring the layers' own positions back in line.
 */
#include "NMLayerModel.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSize>
#include <QTreeView>

#include "NMLayer.h"

namespace
{
// what an index shows: its layer row, one of the layer's legend rows, or a legend setting
enum Level
{
    // The level is the remainder of the index id by 100, so these values must stay below 100.
    LayerLevel = 0,
    LegendLevel = 1,
    SettingLevel = 2
};

// These share one switch with Qt's own roles, so they start at Qt::UserRole and must stay
// distinct. The colour ramp role is only written, through setData(); the legend type role is only
// read, and only on legend rows.
const int kLegendTypeRole = Qt::UserRole;
const int kUpperRole = Qt::UserRole + 1;
const int kLowerRole = Qt::UserRole + 2;
const int kNodataRole = Qt::UserRole + 3;
const int kColourRampRole = Qt::UserRole + 4;
const int kLayerRole = Qt::UserRole + 100;
// the tree shows the settings up to the lower bound; the nodata value is answered all the same
const int kSettingRows = 6;

// An id is (tree row + 1) * 100 + level: 302 is a setting of the layer at tree row 2, since 302 %
// 100 = 2 and 302 / 100 - 1 = 2.
int levelOf(const QModelIndex& index)
{
    return static_cast<int>(index.internalId() % 100);
}

// Drops the level and leaves the id of the layer's own row: 302 gives 300.
quintptr layerIdOf(const QModelIndex& index)
{
    return (index.internalId() / 100) * 100;
}

// A precision of -1 falls back to six significant digits, so 1234567 becomes 1.23457e+06. The
// display role of the settings returns the unrounded double instead.
QString numberText(double value)
{
    return NMLayerModel::tr("%1").arg(value, 0, 'g', -1);
}
} // namespace

// The base class gets no parent, so the given parent does not delete the model. It is kept only
// for its palette, which settingRowData() reads when it is a QTreeView.
NMLayerModel::NMLayerModel(QObject* parent) : QAbstractItemModel(nullptr), mParent(parent)
{
}

NMLayerModel::~NMLayerModel()
{
    // the topmost layer goes first
    while (!mLayers.isEmpty())
    {
        mLayers.removeLast();
    }
}

// Puts the layer on top of the stack and takes ownership: it becomes a child of the model and is
// held by a new shared pointer. It must therefore not be held by another shared pointer or piled
// twice. Returns 1, or 0 for null.
int NMLayerModel::pileItemLayer(NMLayer* layer)
{
    if (layer == nullptr)
    {
        return 0;
    }
    layer->setParent(this);
    QSharedPointer<NMLayer> held(layer);
    // The size before the append is the index the layer is about to get.
    layer->setLayerPos(mLayers.size());
    connect(layer, &NMLayer::dataSetChanged, this, &NMLayerModel::layerDataSetChanged);
    emit layoutAboutToBeChanged();
    mLayers.append(held);
    emit layoutChanged();
    return 1;
}

NMLayer* NMLayerModel::getItemLayer(int stackIndex) const
{
    return stackIndex < 0 || stackIndex >= mLayers.size() ? nullptr : mLayers.at(stackIndex).data();
}

// Searches from the bottom of the stack, so of several layers with the same name the lowest one
// answers.
NMLayer* NMLayerModel::getItemLayer(const QString& name) const
{
    for (const QSharedPointer<NMLayer>& layer : mLayers)
    {
        if (layer->objectName() == name)
        {
            return layer.data();
        }
    }
    return nullptr;
}

// Relies on the position stored in the layer, which is right only while renumber() has followed
// the last reordering.
QModelIndex NMLayerModel::getItemLayerModelIndex(const QString& name) const
{
    NMLayer* layer = getItemLayer(name);
    if (layer == nullptr)
    {
        return QModelIndex();
    }
    return index(toTreeModelRow(layer->getLayerPos()), 0, QModelIndex());
}

// Both positions are stack indices counted from the bottom, not tree rows. The result is oldpos
// whether or not the layer moved, so it does not tell success.
int NMLayerModel::changeItemLayerPos(int oldpos, int newpos)
{
    const int n = rowCount(QModelIndex());
    if (oldpos == newpos || oldpos < 0 || newpos < 0 || oldpos >= n || newpos >= n)
    {
        return oldpos;
    }
    emit layoutAboutToBeChanged();
    mLayers.move(oldpos, newpos);
    emit layoutChanged();
    renumber();
    return oldpos;
}

void NMLayerModel::removeLayer(NMLayer* layer)
{
    int pos = -1;
    for (int i = 0; i < mLayers.size(); ++i)
    {
        if (mLayers.at(i).data() == layer)
        {
            pos = i;
            break;
        }
    }
    if (pos < 0)
    {
        return;
    }
    // A full reset makes views drop their indexes, because ids hold tree rows and these shift:
    // with the top one of three layers gone, the layer with id 200 gets id 100.
    beginResetModel();
    disconnect(layer, &NMLayer::dataSetChanged, this, &NMLayerModel::layerDataSetChanged);
    // the last reference: the layer is deleted here and leaves the map
    mLayers.removeAt(pos);
    renumber();
    endResetModel();
}

void NMLayerModel::renumber()
{
    for (int i = 0; i < mLayers.size(); ++i)
    {
        mLayers.at(i)->setLayerPos(i);
    }
}

// With three layers, stack index 2 is tree row 0 and stack index 0 is tree row 2. A position
// outside the stack also gives 0, which looks like a real row, so callers must check the position
// first.
int NMLayerModel::toTreeModelRow(int stackIndex) const
{
    const int n = mLayers.size();
    return n == 0 || stackIndex < 0 || stackIndex >= n ? 0 : n - stackIndex - 1;
}

// The inverse of toTreeModelRow(), but an unknown row gives -1, which getItemLayer() turns into
// null.
int NMLayerModel::toLayerStackIndex(int treeRow) const
{
    const int n = mLayers.size();
    return n == 0 || treeRow < 0 || treeRow >= n ? -1 : n - treeRow - 1;
}

void NMLayerModel::layerDataSetChanged(const NMLayer* layer)
{
    if (layer == nullptr)
    {
        return;
    }
    const QModelIndex idx = getItemLayerModelIndex(layer->objectName());
    emit dataChanged(idx, idx);
}

// A swatch filled with the row's colour, alpha included; a null icon without a layer or when the
// row has no colour.
QIcon NMLayerModel::createLegendIcon(NMLayer* layer, int legendRow)
{
    double rgba[4];
    if (layer == nullptr || !layer->getLegendColour(legendRow, rgba))
    {
        return QIcon();
    }
    QPixmap pix(32, 32);
    pix.fill(QColor::fromRgbF(rgba[0], rgba[1], rgba[2], rgba[3]));
    return QIcon(pix);
}

// Works for an index of any level, since legend rows and settings carry their layer's tree row in
// the id. Null for an invalid index or a row beyond the stack.
NMLayer* NMLayerModel::layerOf(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return nullptr;
    }
    return getItemLayer(toLayerStackIndex(static_cast<int>(index.internalId() / 100) - 1));
}

QModelIndex NMLayerModel::index(int row, int column, const QModelIndex& parent) const
{
    if (row < 0 || column < 0 || column > 1)
    {
        return QModelIndex();
    }
    if (!parent.isValid())
    {
        if (row >= mLayers.size() || column != 0)
        {
            return QModelIndex();
        }
        // The row is raised by one so that a layer's id is never 0: tree row 0 gets 100, its
        // legend rows 101 and their settings 102.
        return createIndex(row, 0, static_cast<quintptr>(row + 1) * 100);
    }
    switch (levelOf(parent))
    {
    case LayerLevel:
        // The row is not checked against the layer's legend rows, and the column becomes 0
        // whatever was asked for.
        return createIndex(row, 0, layerIdOf(parent) + LegendLevel);
    case LegendLevel:
        // Only the first legend row has settings. Column 1, which holds their values, and the
        // nodata row can be asked for here although columnCount() and rowCount() do not report
        // them.
        if (parent.row() != 0 || row > 7)
        {
            return QModelIndex();
        }
        return createIndex(row, column, layerIdOf(parent) + SettingLevel);
    default:
        return QModelIndex();
    }
}

// Must rebuild the same row, column and id that index() gave the parent, since Qt compares all of
// these. A setting needs no stored parent row because it can only lie below legend row 0.
QModelIndex NMLayerModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return QModelIndex();
    }
    const quintptr layerId = layerIdOf(index);
    switch (levelOf(index))
    {
    case LegendLevel:
        return createIndex(static_cast<int>(layerId / 100) - 1, 0, layerId);
    case SettingLevel:
        return createIndex(0, 0, layerId + LegendLevel);
    default:
        return QModelIndex();
    }
}

int NMLayerModel::rowCount(const QModelIndex& parent) const
{
    if (!parent.isValid())
    {
        return mLayers.size();
    }
    switch (levelOf(parent))
    {
    case LayerLevel:
    {
        NMLayer* layer = layerOf(parent);
        return layer == nullptr ? 0 : layer->getLegendItemCount();
    }
    case LegendLevel:
        return parent.row() == 0 ? kSettingRows : 0;
    default:
        return 0;
    }
}

int NMLayerModel::columnCount(const QModelIndex& /*parent*/) const
{
    return 1;
}

QVariant NMLayerModel::data(const QModelIndex& index, int role) const
{
    NMLayer* layer = layerOf(index);
    if (layer == nullptr)
    {
        return QVariant();
    }
    switch (levelOf(index))
    {
    case LayerLevel:
        return index.column() == 0 ? layerRowData(layer, role) : QVariant();
    case LegendLevel:
        return legendRowData(layer, index, role);
    case SettingLevel:
        return settingRowData(layer, index, role);
    default:
        return QVariant();
    }
}

QVariant NMLayerModel::layerRowData(NMLayer* layer, int role) const
{
    switch (role)
    {
    case Qt::DisplayRole:
        return layer->objectName();
    case Qt::DecorationRole:
        return layerRowIcon(layer);
    case Qt::FontRole:
    {
        QFont font;
        // A layer with changes shows its name in italics.
        font.setItalic(layer->hasChanged());
        return font;
    }
    case Qt::SizeHintRole:
        return QSize(32, 22);
    default:
        return QVariant();
    }
}

QVariant NMLayerModel::legendRowData(NMLayer* layer, const QModelIndex& index, int role) const
{
    const int row = index.row();
    switch (role)
    {
    case Qt::DisplayRole:
        return layer->getLegendName(row);
    case Qt::DecorationRole:
        // Row 0 is the legend's heading and has no icon.
        return row >= 1 ? QVariant(layer->getLegendIcon(row)) : QVariant();
    case Qt::ToolTipRole:
        return row == 0 ? QVariant(tr("Double click to show/edit legend metadata")) : QVariant();
    case Qt::FontRole:
    {
        QFont font;
        font.setPointSize(row == 0 ? 9 : 8);
        return font;
    }
    case Qt::SizeHintRole:
        if (row == 0)
        {
            return QSize(0, 20);
        }
        // Row 2 of a ramp legend is three times as high as an ordinary legend row.
        return row == 2 && layer->getLegendType() == NMLayer::NM_LEGEND_RAMP ? QSize(18, 60) : QSize(16, 20);
    case kLegendTypeRole:
        return layer->getLegendTypeStr(layer->getLegendType());
    case kUpperRole:
        return numberText(layer->getUpper());
    case kLowerRole:
        return numberText(layer->getLower());
    case kLayerRole:
        // The pointer travels as void*, so the receiver has to read a void* and cast it to
        // NMLayer*. It does not keep the layer alive.
        return QVariant::fromValue(static_cast<void*>(layer));
    default:
        return QVariant();
    }
}

QVariant NMLayerModel::settingRowData(NMLayer* layer, const QModelIndex& index, int role) const
{
    const int row = index.row();
    switch (role)
    {
    case Qt::DisplayRole:
        if (index.column() == 0)
        {
            static const QStringList labels = {"Value Field", "Descr Field", "Legend Type", "Colour Ramp",
                                               "Upper",       "Lower",       "Nodata"};
            // value() gives an empty text for a row beyond the labels, where at() would fail.
            return labels.value(row);
        }
        switch (row)
        {
        case 0:
            return layer->getLegendValueField();
        case 1:
            return layer->getLegendDescrField();
        case 2:
            return layer->getLegendTypeStr(layer->getLegendType());
        case 3:
            return layer->getColourRampStr(layer->getColourRamp());
        case 4:
            return layer->getUpper();
        case 5:
            return layer->getLower();
        case 6:
            return layer->getNodata();
        default:
            return QVariant();
        }
    case Qt::FontRole:
    {
        QFont font;
        font.setPointSize(7);
        font.setItalic(index.column() == 0);
        return font;
    }
    case Qt::ForegroundRole:
        // Without a tree view as parent the invalid value leaves the text colour to the view.
        if (auto* view = qobject_cast<QTreeView*>(mParent))
        {
            return view->palette().color(QPalette::Current,
                                         index.column() == 0 ? QPalette::Link : QPalette::WindowText);
        }
        return QVariant();
    case Qt::SizeHintRole:
        return QSize(32, 16);
    case kUpperRole:
        return numberText(layer->getUpper());
    case kLowerRole:
        return numberText(layer->getLower());
    case kNodataRole:
        return numberText(layer->getNodata());
    case kLayerRole:
        return QVariant::fromValue(static_cast<void*>(layer));
    default:
        return QVariant();
    }
}

QIcon NMLayerModel::layerRowIcon(NMLayer* layer) const
{
    QImage image(32, 16, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it is cleared to transparent before the two icons are
    // painted side by side.
    image.fill(0);
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawPixmap(QRect(0, 0, 16, 16), layer->getLayerIcon().pixmap(16, 16, QIcon::Normal, QIcon::Off));
    painter.drawPixmap(QRect(17, 0, 16, 16), QPixmap(layer->isSelectable() ? QStringLiteral(":edit-select_enabled.png")
                                                                          : QStringLiteral(":edit-select.png")));
    painter.end();
    return QIcon(QPixmap::fromImage(image));
}

Qt::ItemFlags NMLayerModel::flags(const QModelIndex& index) const
{
    // the root only takes drops: an item model's root is never an item of its own
    if (!index.isValid())
    {
        return Qt::ItemIsDropEnabled;
    }
    if (levelOf(index) == LayerLevel)
    {
        // Layer rows are checkable, yet layerRowData() answers no check state, so a standard view
        // draws no check box. The check state role serves setData() as a switch instead.
        return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsDragEnabled | Qt::ItemIsDropEnabled |
               Qt::ItemIsUserCheckable | Qt::ItemIsEnabled;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled;
}

// For a layer row the value names what to toggle, "VIS" or "SEL", not the new state, so sending
// the same text twice restores the first state. For a setting the role alone decides what is
// changed; the row of the index plays no part.
bool NMLayerModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    NMLayer* layer = layerOf(index);
    if (!index.isValid())
    {
        return false;
    }
    if (layer != nullptr && levelOf(index) == LayerLevel && role == Qt::CheckStateRole)
    {
        if (value.toString() == QStringLiteral("VIS"))
        {
            layer->setVisible(!layer->isVisible());
        }
        else if (value.toString() == QStringLiteral("SEL"))
        {
            layer->setSelectable(!layer->isSelectable());
        }
    }
    else if (layer != nullptr && levelOf(index) == SettingLevel)
    {
        if (role == kUpperRole || role == kLowerRole || role == kNodataRole)
        {
            bool ok = false;
            const double v = value.toDouble(&ok);
            // Text that is no number leaves the layer and its mapping untouched.
            if (ok)
            {
                if (role == kUpperRole)
                {
                    layer->setUpper(v);
                }
                else if (role == kLowerRole)
                {
                    layer->setLower(v);
                }
                else
                {
                    layer->setNodata(v);
                }
                // The mapping is renewed only after the new bound or nodata value is in place, so
                // that it is built from that value.
                layer->updateMapping();
            }
        }
        else if (role == kColourRampRole)
        {
            layer->setColourRamp(layer->getColourRampFromStr(value.toString()));
            layer->updateMapping();
        }
    }
    emit dataChanged(index, index);
    return true;
}
