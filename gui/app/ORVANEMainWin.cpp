/*
 * Builds the main window and links its parts: the map widget, the model builder, the side panels
 * and the log. The constructor creates helper objects for tables, user tools, tree analysis and
 * map readout, then connects menu and tool bar actions to slots, many of which live in the
 * window's other source files. The first show() emits windowLoaded, which restores the settings
 * and then fills the component palette. View slots keep menu entries, tool buttons and widgets in
 * step and record the active view for the cursor. Teardown has a fixed order: user runs end first,
 * and the model builder goes before the Python interpreter.
 */
#include "ORVANEMainWin.h"

#include <cstdlib>
#include <ctime>

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QProgressBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTime>
#include <QVBoxLayout>
#include <QWriteLocker>

#include "gdal_priv.h"

#include "vtkCommand.h"
#include "vtkEventQtSlotConnect.h"
#include "vtkGenericOpenGLRenderWindow.h"
#include "vtkOrientationMarkerWidget.h"
#include "vtkRenderWindowInteractor.h"
#include "vtkRenderer.h"

#include "ModelComponentList.h"
#include "NMAbstractAction.h"
#include "NMComponentEditor.h"
#include "NMGlobalHelper.h"
#include "NMLayer.h"
#include "NMListWidget.h"
#include "NMLogWidget.h"
#include "NMModelController.h"
#include "NMModelViewWidget.h"
#include "NMDragTexts.h"
#include "NMMapReadout.h"
#include "NMMapRenderers.h"
#include "NMProcCompList.h"
#include "NMProcessFactory.h"
#include "NMTableConnections.h"
#include "NMTreeAnalysis.h"
#include "NMUserTools.h"
#include "NMQVTKOpenGLWidget.h"
#include "NMVtkInteractorStyleImage.h"
#include "NMWidgetListView.h"
#include "PythonBMI.h"
#include "otbSQLiteTable.h"
#include "ui_ORVANEMainWin.h"

// the form's pointers start null: the helpers look at them while the form is being built
ORVANEMainWin::ORVANEMainWin(QWidget* parent) : QMainWindow(parent, Qt::WindowFlags()), ui(new Ui_ORVANEMainWin())
{
    // the icons live in this static library: the linker keeps them only when they are named
    Q_INIT_RESOURCE(orvanegui);

    // the framework registers its own types when it is loaded
    qRegisterMetaType<NMLayer::NMLegendType>("NMLayer::NMLegendType");
    // Qt can queue these types across threads, and carry them in string-based connections, once
    // they are registered under the spelling that the signatures use.
    qRegisterMetaType<NMLayer::NMLayerType>("NMLayer::NMLayerType");
    qRegisterMetaType<NMLayer::NMLegendClassType>("NMLayer::NMLegendClassType");
    qRegisterMetaType<NMLayer::NMColourRamp>("NMLayer::NMColourRamp");
    qRegisterMetaType<NMModelController*>("NMModelController*");
    qRegisterMetaType<NMAbstractAction::NMOutputMap>("NMAbstractAction::NMOutputMap");

    // Start values, in place before readSettings can run, since that slot waits for windowLoaded.
    mSettings.insert(QStringLiteral("Workspace"), QDir::homePath());
    mSettings.insert(QStringLiteral("UserModels"), QDir::homePath());
    mSettings.insert(QStringLiteral("ORVANEPath"), QCoreApplication::applicationDirPath());

    // reading and writing images leaves no metadata files beside them
    GDALAllRegister();
    GetGDALDriverManager()->AutoLoadDrivers();
    CPLSetConfigOption("GDAL_PAM_ENABLED", "NO");

    // The seed counts whole seconds, so two starts within the same second draw the same std::rand
    // sequence.
    std::srand(static_cast<unsigned int>(std::time(nullptr)));

    // As a child of the window the logger is deleted by the base class, after the helpers held in
    // the window's smart pointers, which can therefore still log while they are destroyed.
    mLogger = new NMLogger(this);
    mLogger->setHtmlMode(true);
    // The function captures the window itself, so a helper that keeps it must not call it once the
    // window is gone.
    const auto log = [this](NMLogger::LogEventType type, const QString& msg) { logMsg(type, msg); };
    mTableConnections =
        std::make_unique<NMTableConnections>(mSessionDbFileName, mSessionDbConName, mQSqlDbConnectionNameMap, log);

    // the model builder looks the window up while the form is being built
    NMGlobalHelper::registerMainWindow(this);
    // This call creates the widgets behind the ui pointers; code that touches them has to come
    // after it.
    ui->setupUi(this);

    mORVANEIcon = QIcon(QStringLiteral(":orvane-icon.png"));
    setWindowIcon(mORVANEIcon);

    connect(mLogger, SIGNAL(sendLogMsg(QString)), this, SLOT(appendHtmlMsg(QString)));

    // The order of the addWidgetItem calls gives the panels their numbers: layer attributes are 0
    // and component properties 1. The constructor, applyViewMode and showComponentsInfoView
    // address them by number, so a panel inserted earlier would shift what they show and hide.
    auto* layerInfoTable = new QTableWidget(ui->infoWidgetList);
    layerInfoTable->setObjectName(QStringLiteral("layerInfoTable"));
    layerInfoTable->setAlternatingRowColors(true);
    ui->infoWidgetList->addWidgetItem(layerInfoTable, QStringLiteral("Layer Attributes"));
    mTreeCompEditor = new NMComponentEditor(ui->infoWidgetList, NMComponentEditor::NM_COMPEDITOR_TREE);
    mTreeCompEditor->setObjectName(QStringLiteral("treeCompEditor"));
    ui->infoWidgetList->addWidgetItem(mTreeCompEditor, QStringLiteral("Component Properties"));
    ui->componentInfoDock->setMinimumWidth(200);
    ui->componentInfoDock->show();

    // The same numbering holds in this stack: map layers 0, table objects 1, the palette 2 and
    // user models 3. applyViewMode switches 0 and 1 by number.
    mLayerList = new ModelComponentList(ui->compWidgetList);
    mLayerList->setObjectName(QStringLiteral("modelCompList"));
    ui->compWidgetList->addWidgetItem(mLayerList, QStringLiteral("Map Layers"));
    mTableListWidget = new NMListWidget(ui->compWidgetList);
    mTableListWidget->setLogger(mLogger);
    mTableListWidget->setDragSourceName(QStringLiteral("StandaloneTableList"));
    mTableListWidget->setObjectName(QStringLiteral("tableListWidget"));
    ui->compWidgetList->addWidgetItem(mTableListWidget, QStringLiteral("Table Objects"));
    // Takes the table connections by dereferencing their pointer, so those must have been created
    // before this step.
    mTableObjects = std::make_unique<NMTableObjects>(this, mTableList, mTableDbNames, mTableListWidget,
                                                     *mTableConnections, mLogger, log);
    auto* procCompList = new NMProcCompList(ui->compWidgetList);
    // populateProcCompList finds the palette by this object name. If the two texts differ, it
    // returns early and the palette stays empty without a message.
    procCompList->setObjectName(QStringLiteral("processComponents"));
    ui->compWidgetList->addWidgetItem(procCompList, QStringLiteral("Model Components"));
    ui->componentsWidget->setMinimumWidth(170);
    mUserModelListWidget = new NMListWidget(ui->compWidgetList);
    mUserModelListWidget->setLogger(mLogger);
    mUserModelListWidget->setDragSourceName(QStringLiteral("UserModelList"));
    mUserModelListWidget->setObjectName(QStringLiteral("userModelListWidget"));
    ui->compWidgetList->addWidgetItem(mUserModelListWidget, QStringLiteral("User Models"));
    mUserTools = std::make_unique<NMUserTools>(
        this, mUserActions, [this](bool writable) { writable ? openTablesReadWrite() : openTablesReadOnly(); }, log);
    // The lambda asks for the selected view at the time of an analysis, not now, so a later change
    // of selection is seen.
    mTreeAnalysis =
        std::make_unique<NMTreeAnalysis>(this, mLayerList, [this] { return mTableObjects->selectedView(); });
    mMapReadout = std::make_unique<NMMapReadout>(this);

    // Sixteen pixels scaled by the screen's pixel ratio and cut to a whole number: a ratio of 1.5
    // gives 24, and 1.3 gives 20 rather than 20.8.
    const int iconSide = static_cast<int>(16 * devicePixelRatioF());
    const QList<QPair<NMListWidget*, QString>> lists = {{mTableListWidget, QStringLiteral("tableListView")},
                                                        {mUserModelListWidget, QStringLiteral("userModelListView")}};
    for (const auto& list : lists)
    {
        list.first->setSelectionMode(QAbstractItemView::SingleSelection);
        list.first->setIconSize(QSize(iconSide, iconSide));
        list.first->setDragEnabled(false);
        list.first->setAcceptDrops(true);
        // The lists accept drops but start no drag through Qt's own item view mechanism.
        list.first->setDragDropMode(QAbstractItemView::DropOnly);
        list.first->viewport()->setAcceptDrops(true);
        list.first->viewport()->setObjectName(list.second);
        // Mouse events of an item view arrive at its viewport, not at the list itself, so the
        // filter has to sit there. The window's eventFilter compares against this same viewport to
        // recognise a press on the table list.
        list.first->viewport()->installEventFilter(this);
    }

    ui->logDock->hide();

    m_coordLabel = new QLabel(this);
    mPixelValLabel = new QLabel(this);
    m_StateMsg = new QLabel(this);
    mProgressBar = new QProgressBar(this);
    mProgressBar->setMaximumHeight(15);
    mProgressBar->hide();
    statusBar()->addWidget(m_coordLabel, 0);
    statusBar()->addWidget(mPixelValLabel, 0);
    mBusyProcCounter = 0;
    statusBar()->addWidget(m_StateMsg, 0);
    // The permanent widget sits at the right end, where temporary status messages don't cover it,
    // and its stretch of 1 gives it the free width once showBusyStart shows it.
    statusBar()->addPermanentWidget(mProgressBar, 1);

    // The signatures are texts matched at run time: a misspelt one compiles, prints a warning and
    // leaves its menu entry without effect. The text also picks the overload, so loadImageLayer()
    // means the one without a file name. Entries with a checked state use toggled(bool) rather
    // than triggered(), so that setChecked from code reaches the slot just as a click does.
    const struct
    {
        QAction* action;
        const char* signal;
        const char* slot;
    } menuConnections[] = {
        {ui->actionLoad_VTK_PolyData, SIGNAL(triggered()), SLOT(loadVTKPolyData())},
        {ui->actionSaveAsVTKPolyData, SIGNAL(triggered()), SLOT(saveAsVtkPolyData())},
        {ui->actionSaveAsVectorLayerOGR, SIGNAL(triggered()), SLOT(saveAsVectorLayerOGR())},
        {ui->actionSave_As_Image_File, SIGNAL(triggered()), SLOT(saveImageFile())},
        {ui->actionSave_Visible_Extent_Overview_As, SIGNAL(triggered()), SLOT(saveImageFile())},
        {ui->actionLoad_Layer, SIGNAL(triggered()), SLOT(loadImageLayer())},
        {ui->actionLoad_Vector_Layer, SIGNAL(triggered()), SLOT(loadVectorLayer())},
        {ui->actionImport_3D_Point_Set, SIGNAL(triggered()), SLOT(import3DPointSet())},
        {ui->actionImportTableObject, SIGNAL(triggered()), SLOT(importTableObject())},
        {ui->actionImage_Polydata, SIGNAL(triggered()), SLOT(convertImageToPolyData())},
        {ui->actionRemoveAllObjects, SIGNAL(triggered()), SLOT(removeAllObjects())},
        {ui->actionDUDI, SIGNAL(triggered()), SLOT(doDUDI())},
        {ui->actionTreeFindLoops, SIGNAL(triggered()), SLOT(treeFindLoops())},
        {ui->actionTreeBottomUp, SIGNAL(triggered()), SLOT(treeSelBottomUp())},
        {ui->actionTreeTopDown, SIGNAL(triggered()), SLOT(treeSelTopDown())},
        {ui->actionFullExtent, SIGNAL(triggered()), SLOT(zoomFullExtent())},
        {ui->actionToggle3DSimpleMode, SIGNAL(triggered()), SLOT(toggle3DSimpleMode())},
        {ui->actionToggle3DStereoMode, SIGNAL(triggered()), SLOT(toggle3DStereoMode())},
        {ui->actionShowScaleBar, SIGNAL(toggled(bool)), SLOT(showScaleBar(bool))},
        {ui->actionShowCoordinateAxes, SIGNAL(toggled(bool)), SLOT(showCoordinateAxes(bool))},
        {ui->actionBackground_Colour, SIGNAL(triggered()), SLOT(setMapBackgroundColour())},
        {ui->actionSaveAsImage, SIGNAL(triggered()), SLOT(saveMapAsImage())},
        {ui->actionMap_View_Mode, SIGNAL(triggered()), SLOT(mapViewMode())},
        {ui->actionModel_View_Mode, SIGNAL(triggered()), SLOT(modelViewMode())},
        {ui->actionShow_Map_View, SIGNAL(toggled(bool)), SLOT(showMapView(bool))},
        {ui->actionShow_Model_View, SIGNAL(toggled(bool)), SLOT(showModelView(bool))},
        {ui->actionComponents_View, SIGNAL(toggled(bool)), SLOT(showComponentsView(bool))},
        {ui->actionShow_Components_Info, SIGNAL(toggled(bool)), SLOT(showComponentsInfoView(bool))},
        {ui->actionShow_Notifications, SIGNAL(toggled(bool)), SLOT(showNotificationsView(bool))},
        {ui->actionShowTable, SIGNAL(triggered()), SLOT(showTable())},
        {ui->actionConfigure_Settings, SIGNAL(triggered()), SLOT(configureSettings())},
        {ui->actionAdd_Toolbar, SIGNAL(triggered()), SLOT(addUserToolBar())},
        {ui->actionORVANE, SIGNAL(triggered()), SLOT(aboutORVANE())},
    };
    for (const auto& c : menuConnections)
    {
        connect(c.action, c.signal, this, c.slot);
    }

    // closing a dock by its title bar unchecks its View entry
    connect(ui->componentsWidget, SIGNAL(visibilityChanged(bool)), ui->actionComponents_View, SLOT(setChecked(bool)));
    connect(ui->componentInfoDock, SIGNAL(visibilityChanged(bool)), ui->actionShow_Components_Info,
            SLOT(setChecked(bool)));
    connect(ui->logDock, SIGNAL(visibilityChanged(bool)), ui->actionShow_Notifications, SLOT(setChecked(bool)));

    // the settings are restored before the palette is filled
    connect(this, SIGNAL(windowLoaded()), this, SLOT(readSettings()));
    // Slots of one signal run in the order in which they were connected, so this line has to stay
    // below the one for readSettings.
    connect(this, SIGNAL(windowLoaded()), this, SLOT(populateProcCompList()));

    // The tool bar comes first because showMapView and showModelView look up its buttons, and the
    // setChecked calls further down can already trigger those slots.
    buildMainToolBar();
    buildMapView();
    buildCentralLayout();

    connect(ui->modelViewWidget, SIGNAL(modelViewActivated(QObject*)), this, SLOT(modelViewActivated(QObject*)));
    // A link clicked in the log is passed on as a URL to the model builder, which zooms to the
    // component.
    connect(ui->logEdit, SIGNAL(anchorClicked(QUrl)), ui->modelViewWidget, SLOT(zoomToComponent(QUrl)));
    ui->modelViewWidget->setLogger(mLogger);
    // The model builder gets a plain pointer while the window keeps ownership. The destructor
    // deletes the model builder in its body, before the table objects are destroyed with the other
    // members.
    ui->modelViewWidget->setTableObjects(mTableObjects.get());
    ui->componentInfoDock->show();
    ui->actionShow_Components_Info->setChecked(true);
    // Component properties start closed, leaving the layer attributes as the open panel.
    ui->infoWidgetList->setWidgetItemVisible(1, false);
    ui->componentsWidget->show();
    ui->actionComponents_View->setChecked(true);
    ui->actionShow_Map_View->setChecked(true);
    ui->actionShow_Model_View->setChecked(true);
    ui->modelViewWidget->updateToolContextBox();
}

// Creates the actions, files some of them for later lookup, adds them to the bar and connects them
// last. The object names serve as keys: toolBarAction, updateCursor and the map of miscellaneous
// actions depend on them, so a renamed action must be renamed there too.
void ORVANEMainWin::buildMainToolBar()
{
    QToolBar* bar = ui->mainToolBar;
    bar->setWindowTitle(tr("Main ORVANE Tools"));
    bar->setObjectName(QStringLiteral("MainTools"));

    // The bar becomes the parent, which lets findChild reach the action by name and deletes it
    // together with the bar. Actions that nothing here looks up pass an empty name, and an empty
    // icon path leaves the action with its text alone.
    auto makeAction = [bar](const QString& name, const QString& text, const QString& icon, bool checkable) {
        auto* action = new QAction(bar);
        action->setObjectName(name);
        action->setText(text);
        if (!icon.isEmpty())
        {
            action->setIcon(QIcon(icon));
        }
        action->setCheckable(checkable);
        return action;
    };
    QAction* zoomInAct = makeAction(QStringLiteral("zoomInAction"), tr("Zoom In"), QStringLiteral(":zoom-in-icon.png"), true);
    QAction* zoomOutAct =
        makeAction(QStringLiteral("zoomOutAction"), tr("Zoom Out"), QStringLiteral(":zoom-out-icon.png"), true);
    QAction* zoomContentAct =
        makeAction(QString(), tr("Zoom To Content"), QStringLiteral(":zoom-fit-best-icon.png"), false);
    QAction* panAct = makeAction(QStringLiteral("panAction"), tr("Pan Map/Model"), QStringLiteral(":move-icon.png"), true);
    QAction* selAct =
        makeAction(QStringLiteral("selAction"), tr("Select Features/Components"), QStringLiteral(":select.png"), true);
    QAction* clearAct = makeAction(QStringLiteral("clearAction"), tr("Clear Selection"), QStringLiteral(":clear.png"), false);
    QAction* linkAct =
        makeAction(QStringLiteral("linkAction"), tr("Link Components"), QStringLiteral(":link-icon.png"), true);
    QAction* resetAct = makeAction(QString(), tr("Reset Model"), QStringLiteral(":model-reset-icon.png"), false);
    QAction* stopAct = makeAction(QString(), tr("Stop Model Execution"), QStringLiteral(":model-stop-icon.png"), false);
    QAction* execAct =
        makeAction(QStringLiteral("ModelPlayButton"), tr("Execute Model"), QStringLiteral(":model-execute-icon.png"), false);
    QAction* followAct = makeAction(QStringLiteral("FocusFollowAction"), tr("Follow Exec"), QString(), true);
    QAction* mapAct = makeAction(QStringLiteral("actMapBtn"), tr("Map View"), QStringLiteral(":view-map.png"), true);
    // Set before the connections are made, so this check mark runs no slot; the same holds for the
    // model and layout buttons.
    mapAct->setChecked(true);
    QAction* modelAct = makeAction(QStringLiteral("actModelBtn"), tr("Model View"), QStringLiteral(":model-icon.png"), true);
    modelAct->setChecked(true);
    QAction* horzAct = makeAction(QStringLiteral("actHorzLayout"), tr("Views: Left | Right"),
                                  QStringLiteral(":view-split-left-right.png"), true);
    horzAct->setChecked(true);
    QAction* vertAct = makeAction(QStringLiteral("actVertLayout"), tr("Views: Top | Bottom"),
                                  QStringLiteral(":view-split-top-bottom.png"), true);

    // updateCursor walks this list to find the tool that is on. Unlike the two layout actions,
    // these are put in no QActionGroup here, so all of them can be off at once.
    mExclusiveActions << zoomInAct << zoomOutAct << panAct << linkAct << selAct;
    for (QAction* action : {mapAct, modelAct, horzAct, vertAct})
    {
        mMiscActions.insert(action->objectName(), action);
    }
    // In an exclusive group, checking one layout unchecks the other, so one of them stays checked
    // from the start.
    auto* layoutGroup = new QActionGroup(bar);
    layoutGroup->setExclusive(true);
    layoutGroup->addAction(horzAct);
    layoutGroup->addAction(vertAct);
    // Matches the unchecked state of the follow button, whose toggled signal comes only with its
    // first change.
    ui->modelViewWidget->slotFollowFocus(false);

    bar->addAction(zoomInAct);
    bar->addAction(zoomOutAct);
    bar->addAction(zoomContentAct);
    bar->addAction(panAct);
    bar->addSeparator();
    bar->addAction(selAct);
    bar->addAction(clearAct);
    bar->addSeparator();
    bar->addAction(linkAct);
    bar->addAction(resetAct);
    bar->addAction(stopAct);
    bar->addAction(execAct);
    bar->addAction(followAct);
    bar->addSeparator();
    bar->addAction(mapAct);
    bar->addAction(modelAct);
    bar->addAction(horzAct);
    bar->addAction(vertAct);
    bar->installEventFilter(this);

    // in this order: the model builder hears pan, select and link before the window does
    NMModelViewWidget* modelView = ui->modelViewWidget;
    connect(zoomInAct, SIGNAL(toggled(bool)), this, SLOT(zoomIn(bool)));
    // Connecting a signal to a signal makes the model builder emit its own, so its listeners need
    // to know nothing of the tool bar.
    connect(zoomInAct, SIGNAL(toggled(bool)), modelView, SIGNAL(zoomInToolToggled(bool)));
    connect(zoomOutAct, SIGNAL(toggled(bool)), this, SLOT(zoomOut(bool)));
    connect(zoomOutAct, SIGNAL(toggled(bool)), modelView, SIGNAL(zoomOutToolToggled(bool)));
    connect(zoomContentAct, SIGNAL(triggered()), this, SLOT(zoomToContent()));
    connect(panAct, SIGNAL(toggled(bool)), modelView, SIGNAL(moveToolToggled(bool)));
    connect(panAct, SIGNAL(toggled(bool)), this, SLOT(pan(bool)));
    connect(selAct, SIGNAL(toggled(bool)), modelView, SIGNAL(selToolToggled(bool)));
    connect(selAct, SIGNAL(toggled(bool)), this, SLOT(toggleSelectTool(bool)));
    connect(clearAct, SIGNAL(triggered()), modelView, SIGNAL(unselectItems()));
    connect(clearAct, SIGNAL(triggered()), this, SLOT(clearSelection()));
    connect(linkAct, SIGNAL(toggled(bool)), modelView, SIGNAL(linkToolToggled(bool)));
    connect(linkAct, SIGNAL(toggled(bool)), this, SLOT(toggleLinkTool(bool)));
    connect(resetAct, SIGNAL(triggered()), modelView, SLOT(resetModel()));
    connect(stopAct, SIGNAL(triggered()), modelView, SIGNAL(requestModelAbortion()));
    connect(execAct, SIGNAL(triggered()), modelView, SLOT(executeModel()));
    connect(followAct, SIGNAL(toggled(bool)), modelView, SLOT(slotFollowFocus(bool)));
    connect(mapAct, SIGNAL(toggled(bool)), this, SLOT(showMapView(bool)));
    connect(modelAct, SIGNAL(toggled(bool)), this, SLOT(showModelView(bool)));
    // A group's triggered signal follows a user's choice, not a setChecked call, so restoring a
    // check mark from code does not turn the splitter.
    connect(layoutGroup, SIGNAL(triggered(QAction*)), this, SLOT(swapWindowLayout(QAction*)));
    connect(this, SIGNAL(noExclusiveToolSelected()), modelView, SIGNAL(idleMode()));
    connect(modelView, SIGNAL(modelConfigurationChanged()), this, SLOT(forwardModelConfigChanged()));
}

// Assembles the render window with its background and scale renderers, hands it to the map widget,
// and then attaches the interaction. The scale renderer is made from the background renderer and
// the window's DPI, so both must exist first.
void ORVANEMainWin::buildMapView()
{
    vtkSmartPointer<vtkGenericOpenGLRenderWindow> renWin = nmmaprenderers::makeRenderWindow();
    mBkgRenderer = nmmaprenderers::makeBackgroundRenderer();
    mScaleRenderer = nmmaprenderers::makeScaleRenderer(mBkgRenderer, renWin->GetDPI());
    renWin->AddRenderer(mBkgRenderer);
    renWin->AddRenderer(mScaleRenderer);
    ui->qvtkWidget->setRenderWindow(renWin);
    ui->qvtkWidget->setAcceptDrops(true);
    ui->qvtkWidget->installEventFilter(this);

    m_b3D = false;
    // The menu entry is connected to triggered(), so unchecking it here does not run
    // toggle3DStereoMode.
    ui->actionToggle3DStereoMode->setChecked(false);
    ui->actionToggle3DStereoMode->setEnabled(false);

    // Fetched after the render window is set, because the style, the orientation marker and the
    // event connections below all attach to this interactor.
    vtkRenderWindowInteractor* interactor = ui->qvtkWidget->interactor();
    vtkNew<NMVtkInteractorStyleImage> style;
    style->setDevicePixelRatio(devicePixelRatioF());
    // The interactor takes its own reference, so the style survives when the local vtkNew goes out
    // of scope.
    interactor->SetInteractorStyle(style);
    m_orientwidget = nmmaprenderers::makeOrientationMarker(interactor);

    // This object holds the links from VTK events to Qt slots and drops them when it is destroyed,
    // so it has to be a member and not a local variable.
    m_vtkConns = vtkSmartPointer<vtkEventQtSlotConnect>::New();
    m_vtkConns->Connect(interactor, vtkCommand::MouseMoveEvent, this, SLOT(updateCoords(vtkObject*)));
    m_vtkConns->Connect(interactor, vtkCommand::LeftButtonPressEvent, this, SLOT(pickObject(vtkObject*)));
    // The middle button shares the left button's slot.
    m_vtkConns->Connect(interactor, vtkCommand::MiddleButtonPressEvent, this, SLOT(pickObject(vtkObject*)));
}

// Replaces the form's layout with a splitter that holds the map and the model builder side by
// side.
void ORVANEMainWin::buildCentralLayout()
{
    // A widget can have just one layout, so the old one must go before the new one is set.
    // Deleting a layout leaves the widgets it arranged alive, and the splitter then becomes their
    // parent.
    delete ui->centralWidget->layout();
    auto* layout = new QVBoxLayout(ui->centralWidget);
    auto* splitter = new QSplitter(Qt::Horizontal, ui->centralWidget);
    // swapWindowLayout finds the splitter by this name.
    splitter->setObjectName(QStringLiteral("MainSplitter"));
    splitter->setChildrenCollapsible(true);
    splitter->addWidget(ui->qvtkWidget);
    splitter->addWidget(ui->modelViewWidget);
    layout->addWidget(splitter);
    const int width = splitter->width();
    // Equal numbers count as proportions, which the splitter scales to its real space, so the
    // small width before the first layout does no harm. A width of 101 gives 50 and 50.
    splitter->setSizes({width / 2, width / 2});
}

// The order matters. User runs end while everything they may use still exists, the window is then
// withdrawn from the global helper, and the layers and tables are removed while their list widgets
// are alive. finishRuns is called here as well as in closeEvent, because a window can be destroyed
// without being closed.
ORVANEMainWin::~ORVANEMainWin()
{
    mUserTools->finishRuns();
    NMGlobalHelper::unregisterMainWindow(this);
    removeAllObjects();
    emit isAboutToClose();

    // the model builder's controller drops its components, and with them their Python objects,
    // before the interpreter goes
    delete ui->modelViewWidget;
    ui->modelViewWidget = nullptr;
    NMModelController::finalisePython();

    // Frees just the struct of pointers; the widgets are children of the window and go with the
    // base class. No slot that reads ui may run after this.
    delete ui;
}

// QWidget::show is not virtual, so a call through a QWidget pointer bypasses this method, and
// windowLoaded is not emitted.
void ORVANEMainWin::show()
{
    QMainWindow::show();
    if (mbFirstTimeLoaded)
    {
        // Cleared before the signal, so a slot that calls show() again cannot start the loading a
        // second time.
        mbFirstTimeLoaded = false;
        emit windowLoaded();
    }
}

void ORVANEMainWin::logMsg(NMLogger::LogEventType type, const QString& msg)
{
    nmLogNow(mLogger, type, msg, true);
}

// Returns null when no action has that name, which is why callers test the result before using it.
QAction* ORVANEMainWin::toolBarAction(const QString& name) const
{
    return ui->mainToolBar->findChild<QAction*>(name);
}

NMLogWidget* ORVANEMainWin::getLogWidget() const
{
    return ui->logEdit;
}

vtkRenderWindow* ORVANEMainWin::getRenderWindow() const
{
    return ui->qvtkWidget->renderWindow();
}

vtkRenderer* ORVANEMainWin::getBkgRenderer() const
{
    return mBkgRenderer;
}

vtkRenderer* ORVANEMainWin::getScaleRenderer() const
{
    return mScaleRenderer;
}

void ORVANEMainWin::populateProcCompList()
{
    auto* palette = ui->compWidgetList->findChild<QListWidget*>(QStringLiteral("processComponents"));
    if (palette == nullptr)
    {
        return;
    }
    // Emptying the list first lets this slot run again without doubling the names.
    palette->clear();
    palette->addItems({QStringLiteral("DataBuffer"), QStringLiteral("DataBufferReference"),
                       QStringLiteral("ParameterTable"), QStringLiteral("TextLabel")});
    palette->addItems(NMProcessFactory::instance().getRegisteredComponents());
    // Sorting comes last, so the four fixed kinds are mixed alphabetically with those from the
    // process factory.
    palette->sortItems(Qt::AscendingOrder);
}

// The button and the menu entry are both connected to this slot, yet it doesn't loop, because
// setChecked emits toggled only on a change. Unchecking the menu entry hides the map and unchecks
// the button; that calls the slot once more with false, and the second pass finds nothing left to
// change.
void ORVANEMainWin::showMapView(bool vis)
{
    ui->qvtkWidget->setVisible(vis);
    if (!vis)
    {
        // A hidden map cannot stay the active view, so the model builder takes over. Showing the
        // map again leaves the active view as it is.
        mActiveWidget = ui->modelViewWidget;
    }
    if (QAction* button = toolBarAction(QStringLiteral("actMapBtn")))
    {
        button->setChecked(vis);
    }
    ui->actionShow_Map_View->setChecked(vis);
}

// Mirrors showMapView: hiding the model builder makes the map the active widget, which is the
// condition under which updateCursor sets a tool cursor.
void ORVANEMainWin::showModelView(bool vis)
{
    ui->modelViewWidget->setVisible(vis);
    if (!vis)
    {
        mActiveWidget = ui->qvtkWidget;
    }
    if (QAction* button = toolBarAction(QStringLiteral("actModelBtn")))
    {
        button->setChecked(vis);
    }
    ui->actionShow_Model_View->setChecked(vis);
}

void ORVANEMainWin::mapViewMode()
{
    applyViewMode(true);
}

void ORVANEMainWin::modelViewMode()
{
    applyViewMode(false);
}

// Shows one view and hides the other, and the hiding call makes the remaining view the active one.
// In map mode, showModelView(false) sets the map widget.
void ORVANEMainWin::applyViewMode(bool mapMode)
{
    ui->actionShow_Map_View->setChecked(mapMode);
    // Called directly as well, because setChecked stays silent when the entry already has the
    // wanted state.
    showMapView(mapMode);
    ui->actionShow_Model_View->setChecked(!mapMode);
    showModelView(!mapMode);
    ui->infoDock->show();
    ui->actionShow_Components_Info->setChecked(true);
    ui->componentsWidget->show();
    ui->actionComponents_View->setChecked(true);
    // the map shows layers and their records, the model builder tables and components; the
    // palette and the user models keep their state
    ui->compWidgetList->setWidgetItemVisible(0, mapMode);
    ui->compWidgetList->setWidgetItemVisible(1, !mapMode);
    ui->infoWidgetList->setWidgetItemVisible(0, mapMode);
    ui->infoWidgetList->setWidgetItemVisible(1, !mapMode);
}

void ORVANEMainWin::showComponentsView(bool vis)
{
    ui->componentsWidget->setVisible(vis);
}

void ORVANEMainWin::showNotificationsView(bool vis)
{
    ui->logDock->setVisible(vis);
}

void ORVANEMainWin::showComponentsInfoView(bool vis)
{
    ui->infoDock->setVisible(vis);
    ui->componentInfoDock->setVisible(vis);
    if (ui->infoWidgetList->getWidgetItemCount() > 0)
    {
        // opening and closing the first panel makes the stack lay its panels out again; the
        // panel's own state counts, the window may still be hidden
        const bool open = ui->infoWidgetList->getWidgetItem(0)->isVisibleTo(ui->infoWidgetList);
        ui->infoWidgetList->setWidgetItemVisible(0, true);
        ui->infoWidgetList->setWidgetItemVisible(0, false);
        // A panel that was closed goes through open, closed, closed; one that was open through
        // open, closed, open. Either way it ends as it was found.
        ui->infoWidgetList->setWidgetItemVisible(0, open);
    }
}

void ORVANEMainWin::swapWindowLayout(QAction* act)
{
    auto* splitter = ui->centralWidget->findChild<QSplitter*>(QStringLiteral("MainSplitter"));
    // An unchecked action is ignored, so the splitter turns just for the layout that is now
    // chosen.
    if (splitter == nullptr || act == nullptr || !act->isChecked())
    {
        return;
    }
    if (act->text() == QLatin1String("Views: Left | Right"))
    {
        splitter->setOrientation(Qt::Horizontal);
    }
    else if (act->text() == QLatin1String("Views: Top | Bottom"))
    {
        splitter->setOrientation(Qt::Vertical);
    }
}

// Records the model builder as the active view, so that updateCursor leaves the cursor alone, and
// makes the select tool available.
void ORVANEMainWin::modelViewActivated(QObject* /*obj*/)
{
    mActiveWidget = ui->modelViewWidget;
    if (QAction* select = toolBarAction(QStringLiteral("selAction")))
    {
        select->setEnabled(true);
    }
}

void ORVANEMainWin::forwardModelConfigChanged()
{
    mTreeCompEditor->signalModelConfigChanged();
}

// Every start needs a matching showBusyEnd, as both the counter and Qt's stack of override cursors
// grow by one here. These are widget calls, so they belong in the GUI thread.
void ORVANEMainWin::showBusyStart()
{
    m_StateMsg->setText(QStringLiteral("processing ..."));
    mProgressBar->reset();
    // A range from 0 to 0 makes the bar show activity without a percentage.
    mProgressBar->setRange(0, 0);
    mProgressBar->show();
    ++mBusyProcCounter;
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

void ORVANEMainWin::showBusyEnd()
{
    // an end without a start would wrap the counter and keep the indicator for good
    if (mBusyProcCounter == 0)
    {
        return;
    }
    --mBusyProcCounter;
    // With two overlapping processes the first end takes the counter from 2 to 1 and the bar
    // stays; the second reaches 0 and hides it.
    if (mBusyProcCounter == 0)
    {
        m_StateMsg->setText(QString());
        mProgressBar->hide();
    }
    // Removes one cursor from the stack, so the wait cursor remains while another process is still
    // counted.
    QApplication::restoreOverrideCursor();
}

// Receives the logger's messages, which are HTML as the constructor sets that mode. The text goes
// in at the text cursor, and the view then scrolls there.
void ORVANEMainWin::appendHtmlMsg(const QString& msg)
{
    ui->logEdit->insertHtml(msg);
    ui->logEdit->ensureCursorVisible();
}

// For text that is not HTML: characters such as < appear as they are instead of being read as
// tags.
void ORVANEMainWin::appendLogMsg(const QString& msg)
{
    ui->logEdit->insertPlainText(msg);
    ui->logEdit->ensureCursorVisible();
}

void ORVANEMainWin::updateCursor()
{
    // The tool cursors belong to the map, so nothing changes while the model builder is active.
    if (mActiveWidget != ui->qvtkWidget)
    {
        return;
    }
    // The const view keeps the loop from detaching, and so copying, the shared Qt container.
    for (QAction* action : qAsConst(mExclusiveActions))
    {
        if (!action->isChecked())
        {
            continue;
        }
        const QString name = action->objectName();
        if (name == QLatin1String("zoomInAction") || name == QLatin1String("zoomOutAction"))
        {
            QApplication::setOverrideCursor(Qt::CrossCursor);
        }
        else if (name == QLatin1String("panAction"))
        {
            QApplication::setOverrideCursor(Qt::OpenHandCursor);
        }
    }
}

// Returns the name of the dragged component, or a null string when the data does not come from the
// model scene or the controller has no such component. The text must hold two non-empty parts
// around a colon: the scene's prefix, a colon and Reader1 give Reader1, while a further :x makes
// three parts and is refused.
QString ORVANEMainWin::checkMimeDataForModelComponent(const QMimeData* mime)
{
    if (mime == nullptr || !mime->hasFormat(QStringLiteral("text/plain")))
    {
        return QString();
    }
    const QStringList parts = mime->text().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    if (parts.size() != 2 || !parts.at(0).startsWith(NMDragTexts::ModelScene))
    {
        return QString();
    }
    NMModelController* controller = NMGlobalHelper::getModelController();
    // The name is checked against the live model, so a drag text that names no existing component
    // is not passed on.
    if (controller == nullptr || !controller->contains(parts.at(1)))
    {
        return QString();
    }
    logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("on the hook: %1:%2").arg(parts.at(0), parts.at(1)));
    return parts.at(1);
}

void ORVANEMainWin::mousePressEvent(QMouseEvent* event)
{
    // buttons() reports all buttons held down, so a left press while the right one is held counts
    // too.
    if ((event->buttons() & Qt::RightButton) && !mLastToolBar.isNull())
    {
        mLastToolBar = QString();
    }
}

// Remembers which docks are open. When the window hides, its docks report
// visibilityChanged(false), which unchecks their View entries, and the slots of those entries then
// hide the docks explicitly. Without the saved flags they could stay closed at the next show.
void ORVANEMainWin::hideEvent(QHideEvent* event)
{
    mbComponentInfoDockVisble = ui->componentInfoDock->isVisible();
    mbComponentsWidgetVisible = ui->componentsWidget->isVisible();
    mbLogDockVisible = ui->logDock->isVisible();
    QMainWindow::hideEvent(event);
}

// Puts the docks back as hideEvent found them; their visibilityChanged signals then bring the View
// entries into line.
void ORVANEMainWin::showEvent(QShowEvent* event)
{
    ui->componentInfoDock->setVisible(mbComponentInfoDockVisble);
    ui->componentsWidget->setVisible(mbComponentsWidgetVisible);
    ui->logDock->setVisible(mbLogDockVisible);
    QMainWindow::showEvent(event);
}

void ORVANEMainWin::closeEvent(QCloseEvent* event)
{
    // User runs end before the settings are written and before the Python registry is released
    // below.
    mUserTools->finishRuns();
    writeSettings();
    QMainWindow::closeEvent(event);
    // the Python models' modules and instances go while the interpreter still runs; a later run
    // initialises its model again
    orvane_python::releaseRegistry();
}
