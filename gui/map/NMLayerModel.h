#ifndef NMLAYERMODEL_H
#define NMLAYERMODEL_H

#include <QAbstractItemModel>
#include <QIcon>
#include <QList>
#include <QSharedPointer>

class NMLayer;

/*! \brief The model of the map's layer tree and the only owner of the map layers.
 *
 *  It keeps the layer stack in drawing order (index 0 is drawn first, at the bottom) and shows
 *  it upside down, the topmost layer as the first row. Below each layer row are its legend rows;
 *  below the first legend row, the legend's settings (value field, description field, legend
 *  type, colour ramp, upper and lower bound). Each index carries (tree row of its layer + 1) *
 *  100 + level as its id, level 0 for layer rows, 1 for legend rows and 2 for setting rows.
 *  Removing a layer from the model, or deleting the model, deletes the layer.
 */
class NMLayerModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit NMLayerModel(QObject* parent = nullptr);
    ~NMLayerModel() override;

    /*! Puts \a layer on top of the stack and takes it over; 0 for a null layer, else 1. */
    int pileItemLayer(NMLayer* layer);
    int getItemLayerCount() const { return mLayers.size(); }
    /*! The layer at stack index \a stackIndex, or null. */
    NMLayer* getItemLayer(int stackIndex) const;
    /*! The lowest layer of that object name, or null. */
    NMLayer* getItemLayer(const QString& name) const;
    QModelIndex getItemLayerModelIndex(const QString& name) const;
    /*! Moves the layer at stack index \a oldpos to \a newpos; returns \a oldpos. */
    int changeItemLayerPos(int oldpos, int newpos);
    /*! Takes \a layer out of the stack and deletes it; a layer not in the model is ignored. */
    void removeLayer(NMLayer* layer);
    int toTreeModelRow(int stackIndex) const;
    int toLayerStackIndex(int treeRow) const;
    /*! A 32 x 32 swatch of the legend row's colour; null when the row has none. */
    QIcon createLegendIcon(NMLayer* layer, int legendRow);

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

public slots:
    void layerDataSetChanged(const NMLayer* layer);

private:
    /*! The layer of any index of the tree, or null. */
    NMLayer* layerOf(const QModelIndex& index) const;
    QVariant layerRowData(NMLayer* layer, int role) const;
    QVariant legendRowData(NMLayer* layer, const QModelIndex& index, int role) const;
    QVariant settingRowData(NMLayer* layer, const QModelIndex& index, int role) const;
    QIcon layerRowIcon(NMLayer* layer) const;
    void renumber();

    QList<QSharedPointer<NMLayer> > mLayers;
    QObject* mParent;

    Q_DISABLE_COPY(NMLayerModel)
};

#endif
