/*
 * Declares the state and interface that map layers share, from rendering to selection, table and
 * legend. Small getters and setters work directly on the protected fields, while virtual methods
 * mark where a concrete layer plugs in its own data, table and legend. Changes are announced by
 * signals, which the layer tree and the main window listen to. The class is abstract: getDataSet()
 * and updateSelectionColor() must be supplied by a subclass.
 */
#ifndef NMLAYER_H
#define NMLAYER_H

#include <limits>
#include <vector>

#include <QColor>
#include <QIcon>
#include <QImage>
#include <QItemSelection>
#include <QObject>
#include <QStringList>
#include <QVariant>

#include "vtkSmartPointer.h"

// The names are enough here because the class only holds pointers to these types; code that calls
// through them includes their headers itself.
class QAbstractItemModel;
class vtkAbstractMapper;
class vtkDataSet;
class vtkProp3D;
class vtkRenderer;
class vtkRenderWindow;
class NMFastTrackSelectionModel;
class NMLogger;
class NMSqlTableView;
class NMTableView;

/*! \brief The base of every map layer: one renderer stacked into the map's render window, the
 *  data set it shows with its mapper and actor, the attribute table model with its table window,
 *  the selection model that the map and the table window share, and the legend state.
 *
 *  Concrete layers provide the data set and the selection's rendering.
 */
class NMLayer : public QObject
{
    Q_OBJECT
    Q_PROPERTY(NMLayer::NMLayerType LayerType READ getLayerType)
    Q_PROPERTY(NMLayer::NMLegendType LegendType READ getLegendType WRITE setLegendType NOTIFY LegendTypeChanged)
    Q_PROPERTY(NMLayer::NMLegendClassType LegendClassType READ getLegendClassType WRITE setLegendClassType NOTIFY
                   LegendClassTypeChanged)
    Q_PROPERTY(NMLayer::NMColourRamp ColourRamp READ getColourRamp WRITE setColourRamp NOTIFY ColourRampChanged)
    Q_PROPERTY(QString LegendDescrField READ getLegendDescrField WRITE setLegendDescrField NOTIFY
                   LegendDescrFieldChanged)
    Q_PROPERTY(bool IsSelected READ getIsSelected WRITE setIsSelected)

public:
    // A layer starts as NM_UNKNOWN_LAYER and counts as neither vector nor image until its type is
    // set.
    enum NMLayerType
    {
        NM_VECTOR_LAYER = 0,
        NM_IMAGE_LAYER = 1,
        NM_UNKNOWN_LAYER = 2
    };
    // Q_ENUM registers the value names with Qt's meta object, so they can be turned into text and
    // back at run time.
    Q_ENUM(NMLayerType)

    enum NMLayerSelectionType
    {
        NM_SEL_NEW = 0,
        NM_SEL_ADD = 1,
        NM_SEL_REMOVE = 2,
        NM_SEL_CLEAR = 3
    };
    Q_ENUM(NMLayerSelectionType)

    enum NMLegendType
    {
        NM_LEGEND_SINGLESYMBOL = 0,
        NM_LEGEND_RAMP = 1,
        NM_LEGEND_INDEXED = 2,
        NM_LEGEND_CLRTAB = 3,
        NM_LEGEND_RGB = 4
    };
    Q_ENUM(NMLegendType)

    enum NMLegendClassType
    {
        NM_CLASS_UNIQUE = 0,
        NM_CLASS_EQINT = 1,
        NM_CLASS_JENKS = 2,
        NM_CLASS_MANUAL = 3,
        NM_CLASS_SDEV = 4
    };
    Q_ENUM(NMLegendClassType)

    enum NMColourRamp
    {
        NM_RAMP_RAINBOW = 0,
        NM_RAMP_GREY,
        NM_RAMP_RED,
        NM_RAMP_BLUE,
        NM_RAMP_GREEN,
        NM_RAMP_RED2BLUE,
        NM_RAMP_BLUE2RED,
        NM_RAMP_ALTITUDE,
        NM_RAMP_BLUE2RED_DIV,
        NM_RAMP_GREEN2RED_DIV,
        // Has no built-in colours: nmlegend::colourRamp() takes them from a list with one colour
        // per node.
        NM_RAMP_MANUAL,
        NM_RAMP_CURRENT
    };
    Q_ENUM(NMColourRamp)

    /*! A layer drawn into \a renWin with \a renderer, or with a new renderer of its own. */
    NMLayer(vtkRenderWindow* renWin, vtkRenderer* renderer = nullptr, QObject* parent = nullptr);
    ~NMLayer() override;

    // Pure virtual, as only a concrete layer knows what kind of data set it shows.
    virtual vtkDataSet* getDataSet() = 0;
    virtual void setDataSet(vtkDataSet* dataset);
    virtual bool setFileName(const QString& fileName);
    QString getFileName() const { return mFileName; }
    // Kept as a plain pointer that starts out null, so a layer may have no logger.
    void setLogger(NMLogger* logger) { mLogger = logger; }

    // Not null after construction, since the constructor makes a renderer when it is given none.
    // The layer keeps its reference, so callers must not delete it.
    vtkRenderer* getRenderer() const;
    vtkProp3D* getActor() const;
    vtkAbstractMapper* getMapper() const;

    NMLayerType getLayerType() const { return mLayerType; }
    void setLayerType(NMLayerType type) { mLayerType = type; }
    bool isVectorLayer() const { return mLayerType == NM_VECTOR_LAYER; }
    bool isImageLayer() const { return mLayerType == NM_IMAGE_LAYER; }

    bool isVisible() const { return mIsVisible; }
    bool isSelectable() const { return mIsSelectable; }
    bool getIsSelected() const { return mIsSelected; }
    void setIsSelected(bool sel);
    bool isIn3DMode() const { return mIsIn3DMode; }
    bool isInteractive() const;
    bool hasChanged() const { return mHasChanged; }

    /*! The stacking position: the renderer's VTK layer minus one. */
    int getLayerPos() const;
    /*! Moves the renderer to VTK layer \a pos + 1; the old position, or -1 for a negative one. */
    int setLayerPos(int pos);
    double getLayerOpacity() const;
    void setLayerOpacity(const double& opacity);

    // Points into the layer itself: the values change with the layer's box and the pointer ends
    // with the layer.
    const double* getBBox() const { return mBBox; }
    virtual void getBBox(double* bbox) const;
    virtual void setBBox(double* bbox);
    // Read this together with hasSelBox(); the array holds its placeholder values from the start,
    // even when nothing is selected.
    const double* getSelectionBBox() const { return mSelBBox; }
    bool hasSelBox() const { return mHasSelBox; }
    /*! The area of the bounding box, computed once per data set; -1 without one. */
    virtual double getArea();

    QIcon getLayerIcon() const;
    QImage getLayerIconAsImage() const;
    QColor getSelectionColor() const { return mClrSelection; }
    void setSelectionColor(const QColor& clr) { mClrSelection = clr; }

    // attribute table
    virtual QAbstractItemModel* getTable();
    virtual long long getNumTableRecords();
    virtual void showAttributeTable();
    NMSqlTableView* getSqlTableView();
    QString getSqlTableConnectionName() const { return mQSqlConnectionName; }
    QItemSelection getSelection() const;
    void setSelection(const QItemSelection& sel);

    // column helpers over the table model
    QString getColumnName(int col) const;
    int getColumnIndex(const QString& name) const;
    QVariant::Type getColumnType(int col) const;
    QStringList getNumericColumns(bool onlyints) const;
    QStringList getStringColumns() const;

    // legend state
    NMLegendType getLegendType() const { return mLegendType; }
    void setLegendType(NMLegendType type);
    NMLegendClassType getLegendClassType() const { return mLegendClassType; }
    void setLegendClassType(NMLegendClassType type);
    NMColourRamp getColourRamp() const { return mColourRamp; }
    void setColourRamp(NMColourRamp ramp);
    QString getLegendDescrField() const { return mLegendDescrField; }
    void setLegendDescrField(const QString& field);
    bool getIsInvertClrRamp() const { return mInvertClrRamp; }
    // Sets the flag alone and emits nothing, so the caller has to see to the redrawing of the
    // legend. The same holds for setIsLogClrRamp().
    void setIsInvertClrRamp(bool invert) { mInvertClrRamp = invert; }
    bool getIsLogClrRamp() const { return mLogClrRamp; }
    void setIsLogClrRamp(bool log) { mLogClrRamp = log; }
    bool useIdxMap() const { return mUseIdxMap; }
    // QStringList::value() gives an empty string for an index outside the list, so a type without
    // a text does not crash the lookup.
    QString getLegendTypeStr(NMLegendType type) const { return mLegendTypeStr.value(type); }
    QString getLegendClassTypeStr(NMLegendClassType type) const { return mLegendClassTypeStr.value(type); }
    QString getColourRampStr(NMColourRamp ramp) const { return mColourRampStr.value(ramp); }
    QStringList getLegendTypeStrings() const { return mLegendTypeStr; }
    QStringList getLegendClassTypeStrings() const { return mLegendClassTypeStr; }
    QStringList getColourRampStrings() const { return mColourRampStr; }

public slots:
    virtual void setVisible(bool visible);
    virtual void setSelectable(bool selectable);
    virtual void selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel);
    virtual void tableDataChanged(const QModelIndex& tl, const QModelIndex& br);
    virtual void tableColumnsInserted(const QModelIndex& parent, int startsection, int endsection);
    virtual void tableColumnsRemoved(const QModelIndex& parent, int startsection, int endsection);
    virtual void selectedLayerChanged(const NMLayer* layer);
    virtual void writeDataSet();
    // The type carries its class name because Qt's text-based connections compare signatures
    // literally.
    virtual void selectCell(long long cellID, NMLayer::NMLayerSelectionType seltype);
    void forwardLastClickedRowSignal(long long cellID);
    virtual void updateLegend();
    // ModelComponentList connects this slot to the main window by its text signature, so a renamed
    // slot or changed parameter fails at run time and not when compiling.
    void setIsIn3DMode(bool in3d) { mIsIn3DMode = in3d; }

signals:
    void nmChanged();
    void IsSelectedChanged(bool);
    void visibilityChanged(const NMLayer* layer);
    void selectabilityChanged(bool bselectable);
    // The layer tree lays out its rows anew on this signal, so a change in the number of legend
    // rows has to emit it or the tree shows stale rows.
    void legendChanged(const NMLayer* layer);
    void dataSetChanged(const NMLayer* layer);
    void layerSelectionChanged(const NMLayer* layer);
    void layerProcessingStart();
    void layerProcessingEnd();
    void layerLoaded();
    // Also connected by text signature in ModelComponentList, with "long long" as the second type;
    // both sides must change together.
    void notifyLastClickedRow(NMLayer* layer, long long cellID);
    void LegendTypeChanged();
    void LegendClassTypeChanged();
    void ColourRampChanged();
    void LegendDescrFieldChanged();

protected:
    /*! Builds the table model; concrete layers that have a table override it. */
    virtual int updateAttributeTable() { return 0; }
    /*! Makes the table window; concrete layers that have a table override it. */
    virtual void createTableView() {}
    virtual void updateSelectionColor() = 0;
    /*! Takes the actor out of the renderer and the renderer out of the map. */
    virtual void removeFromMap();
    void connectTableSel();
    void disconnectTableSel();
    void logError(const QString& msg) const;

    // These smart pointers hold counted references, so the VTK objects live at least as long as
    // the layer refers to them.
    vtkSmartPointer<vtkRenderWindow> mRenderWindow;
    vtkSmartPointer<vtkRenderer> mRenderer;
    vtkSmartPointer<vtkDataSet> mDataSet;
    vtkSmartPointer<vtkAbstractMapper> mMapper;
    vtkSmartPointer<vtkProp3D> mActor;

    // The plain pointers of this group start null, and a layer without a table may leave them so;
    // check before use.
    NMSqlTableView* mSqlTableView = nullptr;
    QString mQSqlConnectionName;
    NMFastTrackSelectionModel* mSelectionModel = nullptr;
    QAbstractItemModel* mTableModel = nullptr;
    NMLogger* mLogger = nullptr;

    bool mUseIdxMap = false;
    bool mHasSelBox = false;
    bool mInvertClrRamp = false;
    bool mLogClrRamp = false;

    QString mLegendDescrField;
    NMLayerType mLayerType = NM_UNKNOWN_LAYER;
    NMLegendType mLegendType = NM_LEGEND_SINGLESYMBOL;
    NMLegendClassType mLegendClassType = NM_CLASS_JENKS;
    NMColourRamp mColourRamp = NM_RAMP_BLUE2RED_DIV;

    // Opaque red until setSelectionColor() changes it.
    QColor mClrSelection = QColor(255, 0, 0, 255);
    QIcon mLayerIcon;
    QString mFileName;
    QStringList mLegendTypeStr;
    QStringList mLegendClassTypeStr;
    QStringList mColourRampStr;

    bool mIsVisible = false;
    // A new layer can be selected from at once, although it starts out neither visible nor
    // selected.
    bool mIsSelectable = true;
    bool mIsSelected = false;
    bool mIsIn3DMode = false;
    bool mHasChanged = false;

    // VTK's order of bounds: xmin, xmax, ymin, ymax, zmin, zmax. The start value is a unit cube,
    // not an empty box, so it cannot serve as a sign that no data is loaded.
    double mBBox[6] = {0, 1, 0, 1, 0, 1};
    double mSelBBox[6] = {0, 1, 0, 1, 0, 1};
    // An area cannot be negative, so -1 stands apart from every real result of getArea().
    double mTotalArea = -1;

    // ---- legend machinery used by the image layer (declarations only, until it is merged)
public:
    // The virtual methods from here on have harmless defaults, so a layer without this legend
    // machinery need not override them.
    virtual void initiateLegend() {}
    virtual void updateMapping() {}
    double getNodata() const { return mNodata; }
    QString getLegendValueField() const { return mLegendValueField; }
    virtual void setLegendValueField(QString field) { mLegendValueField = field; }
    // The base has no statistics and returns an empty vector, so callers must check the size
    // before they index it.
    virtual std::vector<double> getWindowStatistics() { return {}; }
    // In the base this is simply the current nodata value; a subclass can return one that suits
    // its data type.
    virtual double getDefaultNodata() { return mNodata; }
    // The base reports one band but an empty band map, so the two must not be taken to have equal
    // lengths.
    virtual unsigned int getNumBands() { return 1; }
    virtual unsigned int getTotalNumBands() { return 1; }
    virtual std::vector<int> getBandMap() { return {}; }
    virtual void setBandMap(std::vector<int> map) { Q_UNUSED(map) }
    virtual void setScalarBand(const int& band) { Q_UNUSED(band) }

protected:
    virtual void mapRGBImage() {}

    // The most negative finite double, not the smallest positive one that min() would give.
    double mNodata = std::numeric_limits<double>::lowest();
    QString mLegendValueField;
    NMTableView* mTableView = nullptr;
    long long mNumSelRows = 0;
    // Together with mUpper this spans all finite doubles, so no finite value lies outside until
    // real limits are set.
    double mLower = std::numeric_limits<double>::lowest();
    double mUpper = std::numeric_limits<double>::max();
    // ---- end of the legend machinery's declarations

private:
    Q_DISABLE_COPY(NMLayer)
};

#endif
