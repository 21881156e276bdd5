#ifndef MODELCOMPONENTLIST_H
#define MODELCOMPONENTLIST_H

#include <QFutureWatcher>
#include <QMap>
#include <QModelIndex>
#include <QPair>
#include <QPoint>
#include <QString>
#include <QTreeView>

#include <string>
#include <vector>

class QAction;
class QMenu;
class QMimeData;
class NMComponentListItemDelegate;
class NMLayer;
class NMLayerModel;
class NMLogger;
class NMVectorLayer;

/*! \brief The layer tree of the map: one row per layer, the topmost first, each with its legend
 *  below it. It keeps the layer stack (its model owns the layers) and gives each layer's renderer
 *  its own layer of the map's render window, the first added lowest and the scale bar above all.
 *  At most one layer is the selected one, which the map's picking and saving commands act on;
 *  the context menus of the rows change the layers' symbology and display settings.
 */
class ModelComponentList : public QTreeView
{
    Q_OBJECT
public:
    explicit ModelComponentList(QWidget* parent = nullptr);
    ~ModelComponentList() override;

    /*! Puts \a layer on top of the stack and into the map, and takes it over; null or a layer
     *  without renderer is ignored. */
    void addLayer(NMLayer* layer);
    /*! Takes the layer of that object name out of the map and deletes it; false when there is
     *  none. */
    bool removeLayer(const QString& layerName);

    int getLayerCount() const;
    /*! The layer at stack index \a idx (0 = first added, drawn lowest); null outside the range. */
    NMLayer* getLayer(int idx) const;
    /*! The layer whose selected state is on, or null. */
    NMLayer* getSelectedLayer() const;
    NMLayerModel* getLayerModel() const { return mLayerModel; }
    /*! The union of all layers' extents: xmin, xmax, ymin, ymax, zmin, zmax. */
    const double* getMapBBox() const { return mFullMapExt; }
    /*! Moves the layer at stack position \a oldpos to \a newpos; returns \a oldpos. */
    int changeLayerPos(int oldpos, int newpos);

    /*! The statistics text of minimum, maximum, mean, median, standard deviation, sample size
     *  and sum; any other number of values gives the failure text. */
    static QString formatStats(const std::vector<double>& values);
    /*! The layer name and the file name of the variable \a choice (an entry of the variable
     *  chooser: path, blank, dimensions) of the multi-variable file \a fileName. */
    static QPair<QString, QString> multiDataSetLayer(const QString& fileName, const QString& choice);

signals:
    void selectedLayerChanged(const NMLayer* layer);

public slots:
    void zoomToLayer();
    void zoomToSelection();
    void updateMapWin(const NMLayer* layer);
    void updateLegend(const NMLayer* layer);
    void mapUniqueValues();
    void mapSingleSymbol();
    void saveLayerChanges();
    void mapColourTable();
    void mapColourRamp();
    void mapRGBImage();
    void showValueStats();
    void mapVectorContoursOnly();
    void editContourColour();
    void editContourWidth();
    void editContourStyle();
    void editLayerOpacity();
    void editSelectionColour();
    void saveLegend();
    void loadLegend();
    void showImageInfo();
    void exportColourRamp();
    void toggleClrRampInversion(bool on);
    void toggleClrRampScale(bool on);

private slots:
    void openAttributeTable();
    void removeCurrentLayer();

protected slots:
    void showWholeImgStats();
    void wholeImgStats();
    void showImageHistogram();
    void zoom(int mode);
    void stretchColourRampToVisMinMax();
    void importMultiDataSet(const QString& fileName);

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override;

private:
    void showWholeImgStats(const QString& layerName, const std::vector<double>& values);
    void removeLayer(NMLayer* layer);
    void unionMapBBox(const double* box);
    void recalcMapBBox();
    /*! The layer of the current index, or null. */
    NMLayer* getCurrentLayer() const;
    /*! \a layer as a polygon vector layer, which the outline commands act on; else null. */
    static NMVectorLayer* polygonLayer(NMLayer* layer);
    /*! The layer of any index of the tree, or null. */
    NMLayer* layerOfIndex(const QModelIndex& index) const;
    /*! With \a toggle, flips the selected state of the current layer, else selects it; every
     *  other layer is deselected. */
    void processSelection(bool toggle);
    /*! Shows, hides and names the layer menu's entries for the kind of \a layer. */
    void prepareLayerMenu(NMLayer* layer);
    void createMenus();
    void openDroppedFile(const QString& path);
    void displayComponent(const QString& name);
    /*! Source tag and name of a drag's text "<tag>:<name>"; both empty for any other form. */
    static QPair<QString, QString> parseDragText(const QMimeData* mime);
    void logMessage(int level, const QString& msg) const;
    /*! Repaints the map widget. */
    static void repaintMap();

    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

    double mFullMapExt[6];
    NMLogger* mLogger = nullptr;
    NMLayer* mLastLayer = nullptr;
    NMLayerModel* mLayerModel = nullptr;
    NMComponentListItemDelegate* mDelegate = nullptr;
    QPoint dragStartPosition;
    QMenu* mMenu = nullptr;
    QMenu* mContourMenu = nullptr;
    QMenu* mRampMenu = nullptr;
    QModelIndex mIndicatorIdx;
    static const std::string ctx;

    QAction* mActUniqueValues = nullptr;
    QAction* mActSingleSymbol = nullptr;
    QAction* mActClrTab = nullptr;
    QAction* mActClrRamp = nullptr;
    QAction* mActRGBImg = nullptr;
    QAction* mActVecContourOnly = nullptr;
    QAction* mActOpacity = nullptr;
    QAction* mActStretchClrRamp = nullptr;
    QAction* mActImageHistogram = nullptr;
    QAction* mActValueStats = nullptr;
    QAction* mActImageStats = nullptr;
    QAction* mActImageInfo = nullptr;
    QAction* mActExportColourRamp = nullptr;
    QAction* mActZoomSel = nullptr;
    bool mbWholeImgStats = false;
    QAction* mActRampInvert = nullptr;
    QAction* mActRampLogScale = nullptr;
    QMap<QFutureWatcher<std::vector<double> >*, QString> mStatsWatcherMap;

    // the main window passes on files dragged onto the map and the table object list
    friend class ORVANEMainWin;

    Q_DISABLE_COPY(ModelComponentList)
};

#endif
