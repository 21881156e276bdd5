#ifndef MODELCOMPONENTLIST_H
#define MODELCOMPONENTLIST_H

#include <QString>
#include <QTreeView>

class NMComponentListItemDelegate;
class NMLayer;
class NMLayerModel;

/*! \brief The layer tree of the map: one row per layer, the topmost first, each with its legend
 *  below it. It keeps the layer stack (its model owns the layers) and gives each layer's renderer
 *  its own layer of the map's render window, the first added lowest and the scale bar above all.
 */
class ModelComponentList : public QTreeView
{
    Q_OBJECT
public:
    explicit ModelComponentList(QWidget* parent = nullptr);
    ~ModelComponentList() override;

    /*! Puts \a layer on top of the stack and into the map, and takes it over; null is ignored. */
    void addLayer(NMLayer* layer);
    /*! Takes the layer of that object name out of the map and deletes it; false when there is
     *  none. */
    bool removeLayer(const QString& layerName);

    int getLayerCount() const;
    /*! The layer at stack index \a idx (0 = first added, drawn lowest); null outside the range. */
    NMLayer* getLayer(int idx) const;
    /*! The layer of the row selected in the tree, or null. */
    NMLayer* getSelectedLayer() const;
    NMLayerModel* getLayerModel() const { return mLayerModel; }

protected:
    /*! The place of a double click picks the bound that a ramp row's editor changes. */
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private slots:
    /*! A legend may have changed its number of rows: the tree lays its rows out anew. */
    void legendChanged();

private:
    /*! Renderer layer k + 1 for stack index k; the scale bar's renderer above them all. */
    void restack();
    /*! Shows the legend of every layer. */
    void expandLayers();

    NMLayerModel* mLayerModel;
    NMComponentListItemDelegate* mDelegate;

    Q_DISABLE_COPY(ModelComponentList)
};

#endif
