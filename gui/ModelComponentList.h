#ifndef MODELCOMPONENTLIST_H
#define MODELCOMPONENTLIST_H

#include <QList>
#include <QString>
#include <QTreeView>

class QStandardItemModel;
class NMLayer;

/*! \brief The legend tree of the map layers: one row per layer, the topmost first; it keeps the
 *  layer stack and gives each layer's renderer its own layer of the map's render window, the
 *  first added lowest and the scale bar above all.
 */
class ModelComponentList : public QTreeView
{
    Q_OBJECT
public:
    explicit ModelComponentList(QWidget* parent = nullptr);
    ~ModelComponentList() override;

    /*! Puts \a layer on top of the stack and into the map; null is ignored. */
    void addLayer(NMLayer* layer);
    /*! Takes the layer of that object name out of the map and deletes it; false when there is
     *  none. */
    bool removeLayer(const QString& layerName);

    int getLayerCount() const { return mLayers.size(); }
    /*! The layer at stack index \a idx (0 = first added, drawn lowest); null outside the range. */
    NMLayer* getLayer(int idx) const { return mLayers.value(idx, nullptr); }
    /*! The layer selected in the tree, or null. */
    NMLayer* getSelectedLayer() const;

private:
    /*! Renderer layer k + 1 for stack index k; the scale bar's renderer above them all. */
    void restack();

    QList<NMLayer*> mLayers;
    QStandardItemModel* mLegendModel;

    Q_DISABLE_COPY(ModelComponentList)
};

#endif
