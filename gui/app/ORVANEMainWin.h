#ifndef ORVANEMAINWIN_H
#define ORVANEMAINWIN_H

#include <memory>

#include <QHash>
#include <QIcon>
#include <QList>
#include <QMainWindow>
#include <QMultiHash>
#include <QMap>
#include <QMultiMap>
#include <QPair>
#include <QReadWriteLock>
#include <QSharedPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "itkSmartPointer.h"
#include "vtkSmartPointer.h"

#include "NMLogger.h"
#include "NMTableObjects.h"

class QAbstractItemModel;
class QAction;
class QLabel;
class QListWidgetItem;
class QMenu;
class QMimeData;
class QMouseEvent;
class QProgressBar;
class QSqlTableModel;
class QtProperty;
class QtTreePropertyBrowser;
class GDALDataset;
class OGRLayer;
class vtkCell;
class vtkEventQtSlotConnect;
class vtkImageData;
class vtkObject;
class vtkOrientationMarkerWidget;
class vtkPolyData;
class vtkRenderWindow;
class vtkRenderer;
class ModelComponentList;
class NMAbstractAction;
class NMComponentEditor;
class NMImageLayer;
class NMItkDataObjectWrapper;
class NMLayer;
class NMListWidget;
class NMLogWidget;
class NMMapReadout;
class NMModelAction;
class NMModelComponent;
class NMModelController;
class NMSqlTableModel;
class NMSqlTableView;
class NMTableConnections;
class NMTableObjects;
class NMTreeAnalysis;
class NMUserTools;
class NMToolBar;
class NMVectorLayer;
class Ui_ORVANEMainWin;

namespace otb
{
class SQLiteTable;
}

/*! \brief The desktop program's one main window: the model builder and map views, the docks
 *  with their panel stacks, menus, tool bar and notifications; it keeps the desktop settings,
 *  the user settings map, the table database connections, the table objects and the user tools,
 *  and is the object through which the desktop parts reach each other (NMGlobalHelper).
 */
class ORVANEMainWin : public QMainWindow
{
    Q_OBJECT

public:
    enum TableViewType
    {
        NM_TABVIEW_SCENE = 0,
        NM_TABVIEW_STANDALONE = 1
    };

    using TableObject = NMTableObjects::TableObject;

    explicit ORVANEMainWin(QWidget* parent = nullptr);
    ~ORVANEMainWin() override;

    /*! Shows the window; the first call also emits windowLoaded(). Hides QWidget::show(). */
    void show();

    NMLogWidget* getLogWidget() const;
    vtkRenderWindow* getRenderWindow() const;
    vtkRenderer* getBkgRenderer() const;
    vtkRenderer* getScaleRenderer() const;
    NMComponentEditor* getCompEditor() const { return mTreeCompEditor; }
    /*! The window has no dark colour scheme of its own. */
    bool isInDarkMode() const { return false; }

    // session database and table connections
    QString getSessionDbFileName() const { return mSessionDbFileName; }
    /*! The name of an open connection to \a dbFileName in the requested mode, or empty. */
    QString getDbConnection(const QString& dbFileName, bool bReadWrite, const QString& conSuffix);
    bool removeDbConnection(const QString& dbFileName, const QString& conname);

    // table objects
    NMSqlTableView* openCreateTable(TableViewType tvType, bool bOpen);
    QString selectSqliteTable(const QString& dbFileName);
    NMSqlTableView* importTable(const QString& fileName, TableViewType tvType, bool bOpen,
                                const QString& tableName = QString());
    NMSqlTableView* createTableView(const QString& dbFileName, const QString& tableName, const QString& viewName);
    NMSqlTableView* createTableView(itk::SmartPointer<otb::SQLiteTable> sqlTab);
    const QMap<QString, TableObject>& getTableList() const { return mTableList; }
    QMultiMap<QString, QString> getTableDbNamesList() const { return mTableDbNames; }
    /*! The table objects, which a model builder canvas is handed when it is made. */
    const NMTableObjects* tableObjects() const { return mTableObjects.get(); }

    // user tools
    QString getUserModelPath(const QString& model) const;
    const NMAbstractAction* getUserTool(const QString& name) const;
    QStringList getUserToolsList() const;
    QMenu* createPopupMenu() override;

public slots:
    // views, state and notifications
    void showMapView(bool vis);
    void showModelView(bool vis);
    void mapViewMode();
    void modelViewMode();
    void showComponentsView(bool vis);
    void showComponentsInfoView(bool vis);
    void showNotificationsView(bool vis);
    void swapWindowLayout(QAction* act);
    void modelViewActivated(QObject* obj);
    void forwardModelConfigChanged();
    void showBusyStart();
    void showBusyEnd();
    void appendHtmlMsg(const QString& msg);
    void appendLogMsg(const QString& msg);

    // settings
    void readSettings();
    void configureSettings();
    void settingsFeeder(QtProperty* prop, const QStringList& values);
    void updateSettings(QtProperty* prop, const QVariant& value);
    void updateSettings(const QString& name, const QVariant& value);
    void aboutORVANE();

    // session database
    void createNewSessionDb();

    // table objects
    void importTableObject();
    void showTable();
    void tableObjectVisibility(QListWidgetItem* item);
    void tableObjectViewClosed();
    void removeTableObject(QListWidgetItem* item, const QPoint& globalPos);
    void deleteTableObject(const QString& name);
    void removeAllObjects();

    // map view interaction
    void pickObject(vtkObject* obj);
    void updateCoords(vtkObject* obj);
    void updateLayerInfo(NMLayer* layer, long long cellId);
    void checkRemoveLayerInfo(NMLayer* layer);
    void clearSelection();
    void zoomIn(bool toggled);
    void zoomOut(bool toggled);
    void pan(bool toggled);
    void toggleSelectTool(bool toggled);
    void toggleLinkTool(bool toggled);
    void updateExclusiveActions(const QString& checkedAction, bool toggled);
    void zoomFullExtent();
    void zoomToContent();
    void zoomToCoords(double* box);
    void checkInteractiveLayer();
    void toggle3DSimpleMode();
    void toggle3DStereoMode();
    void showScaleBar(bool toggled);
    void showCoordinateAxes(bool toggled);
    void setMapBackgroundColour();
    void saveMapAsImage();
    void setImageLayerZSliceIdx(int delta);
    void updateCoordLabel(const QString& text);

    // analysis
    void doDUDI();
    void treeFindLoops();
    void treeSelTopDown();
    void treeSelBottomUp();

    // vector data
    void loadVectorLayer();
    void loadVTKPolyData();
    void import3DPointSet();
    void convertImageToPolyData();
    void image2PolyData(vtkImageData* img, QList<int>& unitIds);
    void saveAsVtkPolyData();
    void saveAsVectorLayerOGR();

    // image layers
    void loadImageLayer();
    void loadImageLayer(const QString& fileName);
    void connectImageLayerProcSignals(NMLayer* layer);
    void addLayerToCompList();
    void addLayerToCompList(NMLayer* layer);
    void saveImageFile();

    // user tool bars and tools
    void addUserToolBar();
    void createUserToolBar(const QString& tbname, const QByteArray& ba = QByteArray());
    void updateLastToolBar();
    void removeUserToolBar();
    void scanUserModels();
    void loadUserModelTool(const QString& modelPath, const QString& userModel, const QString& toolBarName);
    void addUserModelToolToToolBar();
    void removeUserTool(NMAbstractAction* act);
    void executeUserModel();
    void selectUserTool(bool toggled);
    void displayUserModelOutput();
    void updateUserModelTriggerParameters(NMAbstractAction* uact);

protected slots:
    void populateProcCompList();
    void updateCursor();
    void processUserPickAction(long long cellId, bool bSelection);

signals:
    void signalIsIn3DMode(bool);
    void noExclusiveToolSelected();
    void isAboutToClose();
    void windowLoaded();
    void settingsUpdated(const QString& name, QVariant value);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    void writeSettings();
    void populateSettingsBrowser();
    /*! The name of the model component that a drag from the model builder carries, or empty. */
    QString checkMimeDataForModelComponent(const QMimeData* mime);

    void openTablesReadWrite();
    void openTablesReadOnly();
    void saveAsImageFile(bool onlyVisImg);
    void addModelToUserModelList(const QString& modelName);

    bool ptInPoly2D(double* pt, vtkCell* cell);
    /*! The record named by the value of the pixel under \a world; false when the click picks
     *  nothing (a click off the raster also clears the layer's selection). */
    bool pickPixelValue(NMImageLayer* layer, double* world, long long& cellId);
    /*! The last polygon of a polygon layer holding \a world; false when none holds it. */
    bool pickPolygon(NMLayer* layer, double* world, long long& cellId);
    /*! Checks or unchecks the exclusive map tool \a actionName; a checked tool with \a mode >= 0
     *  sets the map interactor's mode. */
    void setMapTool(const QString& actionName, bool toggled, int mode);
    void treeAnalysis(const int& mode);
    void treeAdmin(QAbstractItemModel*& model, int& parIdx, int& childIdx, QObject*& obj, int& type);
    QList<int> processTree(QAbstractItemModel*& model, int& parIdx, int& childIdx, long long startId,
                           long long stopId, int mode);
    bool checkTree(const long long& rootId, const long long& stopId, QList<long long>& idHistory,
                   const QMultiHash<long long, long long>& treeMap);
    void quicksort(QList<int>& list, int left, int right, bool asc);
    vtkSmartPointer<vtkPolyData> OgrToVtkPolyData(GDALDataset* ds);
    vtkSmartPointer<vtkPolyData> wkbPointToPolyData(OGRLayer& layer);
    vtkSmartPointer<vtkPolyData> wkbLineStringToPolyData(OGRLayer& layer);
    vtkSmartPointer<vtkPolyData> wkbPolygonToPolyData(OGRLayer& layer);
    void vtkPolygonPolydataToOGR(GDALDataset* ds, NMVectorLayer* layer);

private:
    /*! One line of the desktop log with the current time of day. */
    void logMsg(NMLogger::LogEventType type, const QString& msg);
    /*! Reopens the connection of \a model under its own name in the mode (NMTableConnections). */
    bool switchModelConnection(QSqlTableModel* model, bool bReadWrite);
    /*! The map view mode (\a mapMode) or the model view mode. */
    void applyViewMode(bool mapMode);
    void buildMainToolBar();
    void buildMapView();
    void buildCentralLayout();
    /*! Alt+wheel (z slices) and the stereo keys over the map; true when \a event was consumed. */
    bool mapViewKeyOrWheel(QEvent* event);
    /*! Entering and leaving the map, and the pan tool's cursors while pressing on it. */
    void mapViewPointer(QEvent* event);
    /*! The main tool bar's action of that object name, or null. */
    QAction* toolBarAction(const QString& name) const;
    /*! The user tool bar of that object name, or null. */
    NMToolBar* findUserToolBar(const QString& name) const;
    /*! Drags of canvas components onto the user model list; true when \a event was one. */
    bool userModelListEvent(QObject* obj, QEvent* event);
    /*! Shows the image a tool model holds in \a comp as the map layer \a name. */
    void showUserModelImage(const QString& name, NMModelComponent* comp,
                            const QSharedPointer<NMItkDataObjectWrapper>& image);
    /*! Shows \a pd on the map as the vector layer \a name (from \a fileName, when read from one);
     *  an import without cells logs why and adds nothing. */
    void addVectorLayer(vtkPolyData* pd, const QString& name, const QString& fileName = QString(),
                        bool singleSymbol = false);

    bool m_b3D = false;
    bool mbFirstTimeLoaded = true;
    Ui_ORVANEMainWin* ui;
    QLabel* m_coordLabel = nullptr;
    QLabel* mPixelValLabel = nullptr;
    QIcon mORVANEIcon;
    QString mLastToolBar;
    QMap<QString, QVariant> mSettings;
    QMap<QString, QAction*> mMiscActions;
    QList<QAction*> mExclusiveActions;
    bool mbUpdatingExclusiveActions = false;
    unsigned int mBusyProcCounter = 0;
    QProgressBar* mProgressBar = nullptr;
    NMComponentEditor* mTreeCompEditor = nullptr;
    ModelComponentList* mLayerList = nullptr;
    QLabel* m_StateMsg = nullptr;
    NMLayer* mLastInfoLayer = nullptr;
    vtkSmartPointer<vtkRenderer> mBkgRenderer;
    vtkSmartPointer<vtkRenderer> mScaleRenderer;
    vtkSmartPointer<vtkEventQtSlotConnect> m_vtkConns;
    vtkSmartPointer<vtkOrientationMarkerWidget> m_orientwidget;
    QString mSessionDbFileName;
    QString mSessionDbConName;
    QMap<QString, TableObject> mTableList;
    QMultiMap<QString, QString> mTableDbNames;
    QMultiMap<QString, QString> mQSqlDbConnectionNameMap;
    QMap<QString, NMAbstractAction*> mUserActions;
    QtTreePropertyBrowser* mSettingsBrowser = nullptr;
    bool mbComponentInfoDockVisble = true;
    bool mbComponentsWidgetVisible = true;
    bool mbLogDockVisible = false;
    NMListWidget* mTableListWidget = nullptr;
    NMListWidget* mUserModelListWidget = nullptr;
    QMap<QString, QString> mUserModelPath;
    QStringList mUserModels;
    QMap<QString, QString> mMapUserToolsModelPath;
    NMLogger* mLogger = nullptr;
    QObject* mActiveWidget = nullptr;
    /*! Guards mSettings, which the model builder's auto-save reads from a worker thread. */
    mutable QReadWriteLock mSettingsLock;

    // the services the window owns and calls
    std::unique_ptr<NMTableConnections> mTableConnections;
    std::unique_ptr<NMTableObjects> mTableObjects;
    std::unique_ptr<NMTreeAnalysis> mTreeAnalysis;
    std::unique_ptr<NMUserTools> mUserTools;
    std::unique_ptr<NMMapReadout> mMapReadout;

    friend class NMGlobalHelper;
    // the tests read the window's own members that only the whole window shows: the settings
    // map, the exclusive tools, the active view, the busy label and bar, the axes marker, the
    // logger, the settings browser and the table and connection registries
    friend class NMMainWinTest;
    // the canvas's tool context tests register tools without tool tables in the window's registry
    friend class NMModelConfigTest;
    // the user tool tests read the last tool bar, the exclusive tools, the tool registry, the
    // connection registry and the runs in flight
    friend class NMUserToolsTest;
    // the analysis tests close what the connection registry still holds between cases
    friend class NMMainWinAnalysisTest;
    // the pixel read-out tests read the status bar's pixel label and the connection registry,
    // and save the picked layer as an image
    friend class NMPixelReadoutTest;

    Q_DISABLE_COPY(ORVANEMainWin)
};

#endif
