/*
 * Draws and edits rows by their level, their row number and the layer's legend type, so the row
 * numbers tested in createEditor and setModelData have to agree with each other and with the
 * model. The click position must be stored through setLastMousePos before the view asks for an
 * editor, because createEditor picks the bound of a ramp row from it. createEditor both makes and
 * fills the line edit or combo box, updateEditorGeometry places it, and setModelData writes the
 * result back. Some edits go straight to the NMLayer, which is then told to update; the colour
 * ramp and the level 2 bounds go through the model's setData.
 */
#include "NMComponentListItemDelegate.h"

#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLineEdit>
#include <QPainter>
#include <QStyle>

#include "NMLayer.h"

namespace
{
// The role numbers are a contract with the model, which must answer data() under the same ones.
// Qt::UserRole is 256, so kUpperRole is 257 and kLowerRole is 258; the level 2 rows 4 and 5 reach
// these two as row + 253.
const int kLegendTypeRole = Qt::UserRole;
const int kUpperRole = Qt::UserRole + 1;
const int kLowerRole = Qt::UserRole + 2;
const int kColourRampRole = Qt::UserRole + 4;
const int kLayerRole = Qt::UserRole + 100;
const QString kPixelValues = QStringLiteral("Pixel Values");
const QString kRgb = QStringLiteral("RGB");
const QString kBand = QStringLiteral("Band #");
const QString kUpperEdit = QStringLiteral("le_upper_value");
const QString kLowerEdit = QStringLiteral("le_lower_value");

// The level sits in the last two decimal digits of the internal id: an id of 302 gives 302 % 100 =
// 2.
int levelOf(const QModelIndex& index)
{
    return static_cast<int>(index.internalId() % 100);
}

// The layer travels as a void pointer, so the cast holds only if the model stored an NMLayer*
// under this role. An index without that data gives nullptr, which callers test for before they
// use the layer.
NMLayer* layerOf(const QModelIndex& index)
{
    return static_cast<NMLayer*>(index.data(kLayerRole).value<void*>());
}

// The legend type has to be checked too, as row 2 of a layer with an RGB legend is a band row and
// not the ramp.
bool isRampRow(const QModelIndex& index)
{
    return levelOf(index) == 1 && index.row() == 2 &&
           index.data(kLegendTypeRole).toString() == QStringLiteral("NM_LEGEND_RAMP");
}

QString bandText(int band)
{
    return NMComponentListItemDelegate::tr("Band #%1").arg(band);
}

/*! A combo box of \a choices whose current item is the first one matching \a current. */
QComboBox* choiceBox(QWidget* parent, const QStringList& choices, const QString& current, Qt::CaseSensitivity cs)
{
    auto* box = new QComboBox(parent);
    box->addItems(choices);
    // Index 0 is also the fallback: a current text that is not among the choices shows the first
    // entry.
    int idx = 0;
    for (int i = 0; i < choices.size(); ++i)
    {
        if (choices.at(i).compare(current, cs) == 0)
        {
            idx = i;
            break;
        }
    }
    box->setCurrentIndex(idx);
    return box;
}

// Bands count from 1 while list positions count from 0, so position i stands for band i + 1. With
// four bands, "Band #4" is at position 3.
QStringList bandChoices(NMLayer* layer)
{
    QStringList bands;
    for (unsigned int b = 1; b <= layer->getTotalNumBands(); ++b)
    {
        bands << bandText(static_cast<int>(b));
    }
    return bands;
}
} // namespace

NMComponentListItemDelegate::NMComponentListItemDelegate(QObject* parent) : QStyledItemDelegate(parent), mLastMousePos(0, 0)
{
}

void NMComponentListItemDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                        const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return;
    }
    // The copy is filled with the index's text, font and icon first, because the subElementRect
    // calls below lay the cell out from these values.
    QStyleOptionViewItem opt = option;
    initStyleOption(&opt, index);
    opt.decorationSize = index.data(Qt::SizeHintRole).toSize();
    QStyle* appStyle = QApplication::style();

    if (levelOf(index) == 2)
    {
        const QRect text = appStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, nullptr);
        const int w = text.width();
        // Both halves are h wide and the right one starts at the rounded middle. A width of 201
        // gives h = 100 and a right half starting 101 pixels in, so the halves don't overlap.
        const int h = w / 2;
        const QRect left(text.left(), text.top(), h, text.height());
        const QRect right(static_cast<int>(text.left() + w * 0.5 + 0.5), text.top(), h, text.height());
        // The value comes from column 1 of the same row, but it is drawn inside the rect of the
        // index being painted.
        const QModelIndex value = index.sibling(index.row(), 1);
        painter->save();
        auto draw = [&](const QModelIndex& idx, const QRect& rect) {
            painter->setFont(idx.data(Qt::FontRole).value<QFont>());
            const QVariant clr = idx.data(Qt::ForegroundRole);
            // The pen carries over between the two calls, so a value without a colour of its own
            // is drawn in the colour of the name before it.
            if (clr.isValid())
            {
                painter->setPen(clr.value<QColor>());
            }
            painter->drawText(rect, static_cast<int>(opt.displayAlignment), idx.data(Qt::DisplayRole).toString());
        };
        draw(index, left);
        draw(value, right);
        painter->restore();
        return;
    }

    if (isRampRow(index))
    {
        painter->save();
        const QRect deco = appStyle->subElementRect(QStyle::SE_ItemViewItemDecoration, &opt, nullptr);
        // The pixmap is asked for a little lower than its cell. QRect::bottom() is top + height -
        // 1, so a cell 60 high gives 59 - 3 = 56, and drawing it at top + 2 leaves two pixels free
        // above and below.
        const QPixmap ramp = index.data(Qt::DecorationRole)
                                 .value<QIcon>()
                                 .pixmap(16, deco.bottom() - deco.top() - 3, QIcon::Normal, QIcon::Off);
        painter->drawPixmap(deco.left(), deco.top() + 2, ramp);
        const QRect text = appStyle->subElementRect(QStyle::SE_ItemViewItemText, &opt, nullptr);
        const QFont font = index.data(Qt::FontRole).value<QFont>();
        painter->setFont(font);
        const int lh = QFontMetrics(font).height();
        // drawText with a point places the baseline there, so the upper bound is moved down by one
        // line height to stay inside the cell, while the lower bound stands on the bottom edge.
        painter->drawText(text.left(), text.top() + lh, index.data(kUpperRole).toString());
        painter->drawText(text.left(), text.bottom(), index.data(kLowerRole).toString());
        painter->restore();
        return;
    }

    // Ordinary rows are left to the style of the view itself; the application style steps in when
    // the option carries no widget.
    QStyle* style = opt.widget != nullptr ? opt.widget->style() : appStyle;
    style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
}

QSize NMComponentListItemDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (!index.isValid())
    {
        return QSize(-1, -1);
    }
    // The ramp row takes its height from the model, since the default hint knows nothing of the
    // two bounds painted beside the ramp.
    if (isRampRow(index) && layerOf(index) != nullptr)
    {
        return index.data(Qt::SizeHintRole).toSize();
    }
    return QStyledItemDelegate::sizeHint(option, index);
}

// A nullptr result means that the row can't be edited, and the view then opens nothing.
QWidget* NMComponentListItemDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                                   const QModelIndex& index) const
{
    NMLayer* layer = layerOf(index);
    if (layer == nullptr)
    {
        return nullptr;
    }
    const bool image = layer->isImageLayer();
    // An image with floating point pixels is not offered table columns in rows 0 and 1, even if it
    // has a table.
    const bool forcePixelMapping = image && layer->hasRealPixels();
    const NMLayer::NMLegendType type = layer->getLegendType();

    if (levelOf(index) == 1)
    {
        if (isRampRow(index))
        {
            // The edit is made before the hit test because the style call takes it as its widget;
            // a click that hits neither bound must therefore delete it again, or it would stay
            // behind as a child of the viewport.
            auto* edit = new QLineEdit(parent);
            const int sw = index.data(Qt::SizeHintRole).toSize().width();
            const QRect t = QApplication::style()->subElementRect(QStyle::SE_ItemViewItemText, &option, edit);
            const QRect& r = option.rect;
            // Only the top and bottom thirds react. With a row and text rect 60 high starting at y
            // = 100, third is 20, upper covers 100 to 119 and lower 139 to 158, so a click at y =
            // 130 opens no editor.
            const int third = static_cast<int>(t.height() / 3.0);
            const QRect upper(t.left() + sw + 5, r.top(), r.width() - sw - 10, third);
            const QRect lower(t.left() + sw + 5, r.bottom() - third, r.width() - sw - 10, third);
            if (upper.contains(mLastMousePos))
            {
                edit->setObjectName(kUpperEdit);
                edit->setText(index.data(kUpperRole).toString());
                edit->setGeometry(upper);
                return edit;
            }
            if (lower.contains(mLastMousePos))
            {
                edit->setObjectName(kLowerEdit);
                edit->setText(index.data(kLowerRole).toString());
                edit->setGeometry(lower);
                return edit;
            }
            delete edit;
            return nullptr;
        }
        if (type == NMLayer::NM_LEGEND_RGB && index.row() >= 1)
        {
            return choiceBox(parent, bandChoices(layer), layer->getLegendName(index.row()), Qt::CaseSensitive);
        }
        return nullptr;
    }
    if (levelOf(index) != 2)
    {
        return nullptr;
    }

    const int row = index.row();
    const bool tableLegend = type == NMLayer::NM_LEGEND_RAMP || type == NMLayer::NM_LEGEND_INDEXED ||
                             type == NMLayer::NM_LEGEND_CLRTAB;
    if ((row == 0 || row == 1) && layer->getTable() != nullptr && !forcePixelMapping && tableLegend)
    {
        QStringList choices;
        QString current = layer->getLegendValueField();
        if (row == 1)
        {
            // Row 1, the description field, can be chosen only for a colour table legend.
            if (type != NMLayer::NM_LEGEND_CLRTAB)
            {
                return nullptr;
            }
            if (image)
            {
                choices << kPixelValues;
            }
            choices << layer->getStringColumns() << layer->getNumericColumns(false);
            current = layer->getLegendDescrField();
        }
        else if (type == NMLayer::NM_LEGEND_INDEXED && layer->getLegendClassType() == NMLayer::NM_CLASS_UNIQUE)
        {
            // Unique classes can be formed from text as well, so string columns are offered here,
            // whereas the ramp and the other class types get numeric columns only.
            choices << layer->getStringColumns() << layer->getNumericColumns(true);
        }
        else if (type == NMLayer::NM_LEGEND_CLRTAB)
        {
            return nullptr;
        }
        else
        {
            if (image)
            {
                choices << kPixelValues;
            }
            choices << layer->getNumericColumns(false);
        }
        return choiceBox(parent, choices, current, Qt::CaseInsensitive);
    }
    if (row == 0)
    {
        if (image && (type == NMLayer::NM_LEGEND_RGB || layer->getLegendValueField().startsWith(kBand)))
        {
            // With "RGB" at position 0, band b sits at position b, and setModelData relies on this
            // when it uses the current index as the band number.
            return choiceBox(parent, QStringList(tr("RGB")) << bandChoices(layer), layer->getLegendValueField(),
                             Qt::CaseSensitive);
        }
        return nullptr;
    }
    if (row == 3)
    {
        if (type != NMLayer::NM_LEGEND_RAMP)
        {
            return nullptr;
        }
        auto* box = new QComboBox(parent);
        box->setIconSize(QSize(60, 14));
        // The last ramp name is left out of the choice. Names and enums are paired by position, so
        // both lists must keep the same order; the loop stops at the end of the shorter one.
        const QStringList names = layer->getColourRampStrings().mid(0, layer->getColourRampStrings().size() - 1);
        const QList<NMLayer::NMColourRamp> ramps = layer->getColourRampEnums();
        const QString current = layer->getColourRampStr(layer->getColourRamp());
        int currentIdx = 0;
        for (int i = 0; i < names.size() && i < ramps.size(); ++i)
        {
            box->addItem(QIcon(layer->getColourRampPix(60, 14, false, ramps.at(i))), names.at(i));
            if (currentIdx == 0 && names.at(i).compare(current, Qt::CaseInsensitive) == 0)
            {
                currentIdx = i;
            }
        }
        box->setCurrentIndex(currentIdx);
        return box;
    }
    if (row == 4 || row == 5)
    {
        // Bounds can be edited for a ramp and for indexed classes, but not for unique values,
        // which have no range to limit.
        const bool classes = type == NMLayer::NM_LEGEND_INDEXED && layer->getLegendClassType() != NMLayer::NM_CLASS_UNIQUE;
        if (type != NMLayer::NM_LEGEND_RAMP && !classes)
        {
            return nullptr;
        }
        auto* edit = new QLineEdit(parent);
        // Row 4 reads role 4 + 253 = 257, the upper bound, and row 5 reads 258, the lower one.
        // setModelData writes back with the same sum.
        edit->setText(index.data(row + 253).toString());
        return edit;
    }
    return nullptr;
}

// The empty override matters: the base class would put the index's edit data into the editor, also
// when the model reports a change while it is open, and replace what createEditor chose.
void NMComponentListItemDelegate::setEditorData(QWidget* /*editor*/, const QModelIndex& /*index*/) const
{
    // the editors are filled when they are made
}

void NMComponentListItemDelegate::setModelData(QWidget* editor, QAbstractItemModel* model,
                                               const QModelIndex& index) const
{
    NMLayer* layer = layerOf(index);
    if (layer == nullptr || editor == nullptr)
    {
        return;
    }
    auto* edit = qobject_cast<QLineEdit*>(editor);
    auto* box = qobject_cast<QComboBox*>(editor);

    if (levelOf(index) == 1)
    {
        if (isRampRow(index) && edit != nullptr)
        {
            bool ok = false;
            const double value = edit->text().toDouble(&ok);
            if (!ok)
            {
                return;
            }
            // The object name given in createEditor is the only thing that tells the two bounds
            // apart here.
            if (edit->objectName() == kUpperEdit)
            {
                layer->setUpper(value);
            }
            else if (edit->objectName() == kLowerEdit)
            {
                layer->setLower(value);
            }
            layer->updateMapping();
        }
        else if (layer->getLegendType() == NMLayer::NM_LEGEND_RGB && layer->isImageLayer() && box != nullptr &&
                 index.row() >= 1 && index.row() <= 3)
        {
            std::vector<int> map = layer->getBandMap();
            // A shorter map is filled up with band 1 so that three entries exist before one is
            // replaced. Row 2 with the fourth entry chosen sets map[1] = 3 + 1 = 4.
            map.resize(3, 1);
            map[static_cast<size_t>(index.row() - 1)] = box->currentIndex() + 1;
            layer->setBandMap(map);
            layer->updateMapping();
        }
        return;
    }
    if (levelOf(index) != 2)
    {
        return;
    }

    switch (index.row())
    {
    case 0:
    {
        if (box == nullptr)
        {
            return;
        }
        const QString text = box->currentText();
        // Closing the box without a new choice ends here, which spares the layer a needless new
        // mapping.
        if (text.compare(layer->getLegendValueField(), Qt::CaseInsensitive) == 0)
        {
            return;
        }
        // The description follows the value field except for unique classes, which keep their own.
        // This has to come before the RGB case, which replaces it with "Band Number".
        if (layer->getLegendClassType() != NMLayer::NM_CLASS_UNIQUE)
        {
            layer->setLegendDescrField(text);
        }
        if (text == kRgb && layer->isImageLayer())
        {
            layer->setLegendType(NMLayer::NM_LEGEND_RGB);
            layer->setLegendDescrField(QStringLiteral("Band Number"));
            const std::vector<int> map = layer->getBandMap();
            layer->setBandMap(map.empty() ? std::vector<int>{1, 2, 3} : map);
        }
        else if (text.startsWith(kBand) && layer->isImageLayer())
        {
            layer->setLegendType(NMLayer::NM_LEGEND_RAMP);
            const int i = box->currentIndex();
            // The index counts as a band number only within 1 to the number of bands; otherwise
            // band 1 is taken.
            layer->setScalarBand(i >= 1 && i <= static_cast<int>(layer->getTotalNumBands()) ? i : 1);
            layer->setBandMap({i, i, i});
        }
        // The type, bands and fields are all set before the mapping is rebuilt from them, and the
        // legend is refreshed last.
        layer->setLegendValueField(text);
        layer->updateMapping();
        layer->updateLegend();
        break;
    }
    case 1:
        if (box != nullptr && box->currentText().compare(layer->getLegendDescrField(), Qt::CaseInsensitive) != 0)
        {
            // A new description changes no colours, so the legend is updated without a new
            // mapping.
            layer->setLegendDescrField(box->currentText());
            layer->updateLegend();
        }
        break;
    case 3:
        if (box != nullptr)
        {
            model->setData(index, box->currentText(), kColourRampRole);
        }
        break;
    case 4:
    case 5:
        // An emptied line edit is ignored, so the bound keeps its former value.
        if (edit != nullptr && !edit->text().isEmpty())
        {
            model->setData(index, edit->text(), index.row() + 253);
        }
        break;
    default:
        break;
    }
}

void NMComponentListItemDelegate::updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& option,
                                                       const QModelIndex& index) const
{
    QRect rect = option.rect;
    if (levelOf(index) == 1)
    {
        NMLayer* layer = layerOf(index);
        if (layer != nullptr && layer->getLegendType() == NMLayer::NM_LEGEND_RGB)
        {
            const int sw = index.data(Qt::SizeHintRole).toSize().width();
            rect.setLeft(option.rect.left() + sw + 5);
            rect.setRight(option.rect.right() - sw);
        }
        else
        {
            // A ramp row keeps the rect createEditor gave its line edit; the full option rect
            // would cover the ramp and the other bound.
            rect = editor->geometry();
        }
    }
    rect.setTop(rect.top() - 2);
    rect.setBottom(rect.bottom() + 2);
    editor->setGeometry(rect);
}
