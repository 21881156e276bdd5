#ifndef NMLAYER_H
#define NMLAYER_H

#include <QColor>
#include <QHash>
#include <QIcon>
#include <QImage>
#include <QItemSelection>
#include <QObject>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <array>
#include <limits>
#include <map>
#include <memory>
#include <vector>

#include "vtkSmartPointer.h"

class QAbstractItemModel;
class QPixmap;
class vtkAbstractMapper;
class vtkColorTransferFunction;
class vtkDataArray;
class vtkDataSet;
class vtkLookupTable;
class vtkPolyData;
class vtkPolyDataMapper;
class vtkProp3D;
class vtkRenderer;
class vtkRenderWindow;
class vtkTable;
class NMFastTrackSelectionModel;
class NMLayerLegend;
class NMLogger;
class NMSqlTableView;
class NMTableView;

/*! Orders legend keys: integer texts by their number and before every other key, the others
 *  locale-aware as text; so 2 precedes 10, and 1.5 is ordered as text among the non-integers. */
struct CompNumStrings
{
    bool operator()(const QString& a, const QString& b) const;
};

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
    Q_PROPERTY(QString LegendValueField READ getLegendValueField WRITE setLegendValueField NOTIFY
                   LegendValueFieldChanged)
    Q_PROPERTY(QString LegendDescrField READ getLegendDescrField WRITE setLegendDescrField NOTIFY
                   LegendDescrFieldChanged)
    Q_PROPERTY(double Lower READ getLower WRITE setLower NOTIFY LowerChanged)
    Q_PROPERTY(double Upper READ getUpper WRITE setUpper NOTIFY UpperChanged)
    Q_PROPERTY(double Nodata READ getNodata WRITE setNodata NOTIFY NodataChanged)
    Q_PROPERTY(bool IsSelected READ getIsSelected WRITE setIsSelected)

public:
    enum NMLayerType
    {
        NM_VECTOR_LAYER = 0,
        NM_IMAGE_LAYER = 1,
        NM_UNKNOWN_LAYER = 2
    };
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
        NM_RAMP_MANUAL,
        NM_RAMP_CURRENT
    };
    Q_ENUM(NMColourRamp)

    /*! A layer drawn into \a renWin with \a renderer, or with a new renderer of its own. */
    NMLayer(vtkRenderWindow* renWin, vtkRenderer* renderer = nullptr, QObject* parent = nullptr);
    ~NMLayer() override;

    virtual vtkDataSet* getDataSet() = 0;
    virtual void setDataSet(vtkDataSet* dataset);
    virtual bool setFileName(const QString& fileName);
    QString getFileName() const { return mFileName; }
    void setLogger(NMLogger* logger) { mLogger = logger; }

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

    const double* getBBox() const { return mBBox; }
    virtual void getBBox(double* bbox) const;
    virtual void setBBox(double* bbox);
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
    NMTableView* getTableView();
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
    void setIsInvertClrRamp(bool invert) { mInvertClrRamp = invert; }
    bool getIsLogClrRamp() const { return mLogClrRamp; }
    void setIsLogClrRamp(bool log) { mLogClrRamp = log; }
    bool useIdxMap() const { return mUseIdxMap; }
    QString getLegendTypeStr(NMLegendType type) const { return mLegendTypeStr.value(type); }
    QString getLegendClassTypeStr(NMLegendClassType type) const { return mLegendClassTypeStr.value(type); }
    QString getColourRampStr(NMColourRamp ramp) const { return mColourRampStr.value(ramp); }
    QStringList getLegendTypeStrings() const { return mLegendTypeStr; }
    QStringList getLegendClassTypeStrings() const { return mLegendClassTypeStr; }
    QStringList getColourRampStrings() const { return mColourRampStr; }
    QString getLegendValueField() const { return mLegendValueField; }
    virtual void setLegendValueField(QString field);
    double getLower() const { return mLower; }
    virtual void setLower(double lower);
    double getUpper() const { return mUpper; }
    virtual void setUpper(double upper);
    double getNodata() const { return mNodata; }
    virtual void setNodata(double nodata);
    QString getLegendIndexField() const { return mLegendIndexField; }
    const double* getStatistics() const { return mStats; }
    long long getNumClasses() const { return mNumClasses; }
    bool getHasClrTab() const { return mHasClrTab; }
    vtkLookupTable* getLookupTable() const;
    vtkColorTransferFunction* getColourFunction() const;
    QColor getLowerMarginColour() const { return mClrLowerMar; }
    QColor getUpperMarginColour() const { return mClrUpperMar; }
    QString getLegendFileName() const { return mLegendFileName; }

    // legend choice, mapping and statistics
    /*! Chooses legend type, value field and bounds from the data, then maps. */
    virtual void initiateLegend();
    /*! Minimum, maximum, mean, median, standard deviation, count and sum of the value field;
     *  -9999 where a value is not available. */
    std::vector<double> getValueFieldStatistics();
    /*! Whether the table has red, green, blue and alpha (or opacity) columns. */
    bool hasColourTable();
    /*! The ramp named \a name (case matters); NM_RAMP_GREY for any other text. */
    NMColourRamp getColourRampFromStr(const QString& name) const;
    /*! The ramps a user can pick. */
    QList<NMLayer::NMColourRamp> getColourRampEnums() const;
    /*! Writes the colour of \a value into \a rgba; false without a lookup table. */
    bool getValueColour(double value, double*& rgba);

    // legend rows, icons, ramp pictures and legend files
    int getLegendItemCount() const { return static_cast<int>(mNumLegendRows); }
    QString getLegendName(int legendRow);
    bool getLegendColour(int legendRow, double* rgba);
    void setLegendColour(int legendRow, double* rgba);
    QIcon getLegendIcon(int legendRow);
    QPixmap getColourRampPix(int width, int height, bool bTopDown, NMColourRamp clrRamp);
    QIcon getColourRampIcon();
    double getLegendItemLowerValue(int legendRow) const;
    double getLegendItemUpperValue(int legendRow) const;
    bool getLegendItemRange(int legendRow, double* range) const;
    virtual void resetLegendInfo();
    /*! Writes the unique-values legend as a legend file. */
    void saveLegend(const QString& filename);
    /*! Colours a unique-values legend from a legend file. */
    virtual void loadLegend(const QString& filename);

    // what image and vector layers know of their data; the legend code asks through these
    /*! The statistics of the pixels in view (image layers). */
    virtual std::vector<double> getWindowStatistics() { return {}; }
    /*! The nodata value of the pixel type (image layers). */
    virtual double getDefaultNodata();
    virtual unsigned int getNumBands() { return 1; }
    virtual unsigned int getTotalNumBands() { return 1; }
    virtual std::vector<int> getBandMap() { return {}; }
    virtual void setBandMap(std::vector<int> map) { Q_UNUSED(map) }
    virtual void setScalarBand(const int& band) { Q_UNUSED(band) }
    /*! True for images of float or double pixels, which are always coloured by pixel value. */
    virtual bool hasRealPixels() { return false; }
    /*! The outline colour drawn around the legend swatches of vector layers. */
    virtual QColor getContourColour() { return QColor(0, 0, 0, 255); }

    // what the layer list's commands ask of every layer
    /*! Sets the selection colour and redraws the selection in it. */
    void applySelectionColor(const QColor& clr);

public slots:
    virtual void setVisible(bool visible);
    virtual void setSelectable(bool selectable);
    virtual void selectionChanged(const QItemSelection& newSel, const QItemSelection& oldSel);
    virtual void tableDataChanged(const QModelIndex& tl, const QModelIndex& br);
    virtual void tableColumnsInserted(const QModelIndex& parent, int startsection, int endsection);
    virtual void tableColumnsRemoved(const QModelIndex& parent, int startsection, int endsection);
    virtual void selectedLayerChanged(const NMLayer* layer);
    virtual void writeDataSet();
    virtual void selectCell(long long cellID, NMLayer::NMLayerSelectionType seltype);
    void forwardLastClickedRowSignal(long long cellID);
    virtual void updateLegend();
    virtual void updateMapping();
    virtual void mapExtentChanged() {}
    virtual void updateLayerSelection(QList<long long> lstCellId, QList<long long> lstNMId,
                                      NMLayer::NMLayerSelectionType seltype);
    void setIsIn3DMode(bool in3d) { mIsIn3DMode = in3d; }

signals:
    void nmChanged();
    void IsSelectedChanged(bool);
    void visibilityChanged(const NMLayer* layer);
    void selectabilityChanged(bool bselectable);
    void legendChanged(const NMLayer* layer);
    void dataSetChanged(const NMLayer* layer);
    // specified interface: declared for listeners; no layer emits it
    void attributeTableChanged(vtkTable* table);
    void layerSelectionChanged(const NMLayer* layer);
    void layerProcessingStart();
    void layerProcessingEnd();
    void layerLoaded();
    void notifyLastClickedRow(NMLayer* layer, long long cellID);
    void LegendTypeChanged();
    void LegendClassTypeChanged();
    void ColourRampChanged();
    void LegendDescrFieldChanged();
    void LegendValueFieldChanged();
    void LowerChanged();
    void UpperChanged();
    void NodataChanged();

protected:
    /*! RGBA in 0 ... 1 of one legend file category. */
    using LegendFileColour = std::array<double, 4>;
    /*! Reads a legend file into the colour of each category text and the default colour (its first
        data row), opaque where the file has no alpha, for a unique-value legend by index with a
        table and a lookup table; false, and nothing read, for any other legend, and false when a
        required column is missing. */
    bool readLegendFile(const QString& filename, QHash<QString, LegendFileColour>& colours,
                        LegendFileColour& defaultColour) const;
    /*! Records the legend file just applied and tells the views. */
    void legendFileApplied(const QString& filename);
    /*! Builds the table model; concrete layers that have a table override it. */
    virtual int updateAttributeTable() { return 0; }
    /*! Makes the table window; concrete layers that have a table override it. */
    virtual void createTableView() {}
    virtual void updateSelectionData() {}
    virtual void updateSelectionColor() = 0;
    /*! Takes the actor out of the renderer and the renderer out of the map. */
    virtual void removeFromMap();
    void connectTableSel();
    void disconnectTableSel();
    void logError(const QString& msg) const;

    virtual void mapSingleSymbol();
    virtual void mapUniqueValues();
    virtual void mapColourTable();
    virtual void mapValueClasses() {}
    virtual void mapValueRamp();
    virtual void mapRGBImage() {}
    vtkSmartPointer<vtkColorTransferFunction> getColorTransferFunc(const NMColourRamp& ramp,
                                                                   const QList<double>& userNodes,
                                                                   const QList<QColor>& userColours,
                                                                   bool invertRamp);

    vtkSmartPointer<vtkRenderWindow> mRenderWindow;
    vtkSmartPointer<vtkRenderer> mRenderer;
    vtkSmartPointer<vtkDataSet> mDataSet;
    vtkSmartPointer<vtkAbstractMapper> mMapper;
    vtkSmartPointer<vtkProp3D> mActor;
    vtkSmartPointer<vtkPolyData> mCellSelection;
    vtkSmartPointer<vtkPolyDataMapper> mSelectionMapper;
    vtkSmartPointer<vtkProp3D> mSelectionActor;
    void* mSpatialiteCache = nullptr;

    NMTableView* mTableView = nullptr;
    NMSqlTableView* mSqlTableView = nullptr;
    QString mQSqlConnectionName;
    NMFastTrackSelectionModel* mSelectionModel = nullptr;
    QAbstractItemModel* mTableModel = nullptr;
    NMLogger* mLogger = nullptr;

    std::map<QString, QVector<int>, CompNumStrings> mMapValueIndices;
    vtkSmartPointer<vtkTable> mLegendInfo;
    bool mHasClrTab = false;
    int mClrTabIdx[4] = {-1, -1, -1, -1};
    long long mNumClasses = 0;
    long long mNumLegendRows = 0;
    long long mNumSelRows = 0;

    bool mUseIdxMap = false;
    bool mHasSelBox = false;
    bool mInvertClrRamp = false;
    bool mLogClrRamp = false;

    double mStats[7] = {-9999, -9999, -9999, -9999, -9999, -9999, -9999};
    double mLower = std::numeric_limits<double>::lowest();
    double mUpper = std::numeric_limits<double>::max();
    double mNodata = std::numeric_limits<double>::lowest();
    QString mLegendFileName;
    NMLegendType mLegendFileLegendType = NM_LEGEND_SINGLESYMBOL;
    NMLegendClassType mLegendFileLegendClassType = NM_CLASS_UNIQUE;
    QString mLegendIndexField;
    QString mLegendValueField;
    QString mLegendDescrField;
    NMLayerType mLayerType = NM_UNKNOWN_LAYER;
    NMLegendType mLegendType = NM_LEGEND_SINGLESYMBOL;
    NMLegendClassType mLegendClassType = NM_CLASS_JENKS;
    NMColourRamp mColourRamp = NM_RAMP_BLUE2RED_DIV;
    vtkSmartPointer<vtkColorTransferFunction> mClrFunc;
    vtkSmartPointer<vtkLookupTable> mLookupTable;

    QColor mClrSelection = QColor(255, 0, 0, 255);
    QColor mClrLowerMar = QColor(0, 0, 0, 255);
    QColor mClrUpperMar = QColor(0, 255, 0, 255);
    QIcon mLayerIcon;
    QString mFileName;
    QStringList mLegendTypeStr;
    QStringList mLegendClassTypeStr;
    QStringList mColourRampStr;

    bool mIsVisible = false;
    bool mIsSelectable = true;
    bool mIsSelected = false;
    bool mIsIn3DMode = false;
    bool mHasChanged = false;

    double mBBox[6] = {0, 1, 0, 1, 0, 1};
    double mSelBBox[6] = {0, 1, 0, 1, 0, 1};
    double mTotalArea = -1;

private:
    class LegendSource;
    /*! The legend over this layer's legend settings and data. */
    std::unique_ptr<NMLayerLegend> makeLegend();
    /*! The cell array \a name of the data set, or null. */
    vtkDataArray* cellArray(const QString& name) const;
    /*! Per cell, whether it is a hole ring; empty for data without holes. */
    std::vector<bool> holeCells() const;

    std::unique_ptr<NMLayerLegend> mLegend;

    Q_DISABLE_COPY(NMLayer)
};

#endif
