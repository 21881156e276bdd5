#ifndef NMMODELVIEWWIDGET_H
#define NMMODELVIEWWIDGET_H

#include <QDataStream>
#include <QGraphicsSceneMouseEvent>
#include <QList>
#include <QMap>
#include <QPointF>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QWidget>

#include <yaml-cpp/yaml.h>

class QAction;
class QBuffer;
class QComboBox;
class QDomDocument;
class QGraphicsItem;
class QGraphicsProxyWidget;
class QGraphicsView;
class QIODevice;
class QLineEdit;
class QMenu;
class QPushButton;
class QThread;
class QTimeLine;
class QTimer;
class QUrl;
class QVBoxLayout;
class NMIterableComponent;
class NMLogger;
class NMModelComponent;
class NMModelController;
class NMModelLayoutFile;
class NMModelScene;
class NMAggregateComponentItem;
class NMComponentLinkItem;
class NMComponentEditor;
class NMEditModelComponentDialog;
class NMProcess;
class NMProcessComponentItem;
class NMTableObjects;

/*! \brief The model builder canvas: the scene and view of the desktop's one model, whose
 *  controller with the root aggregate "root" runs in a thread of its own; the header bar with
 *  the model file, configuration and search fields; the execution, reset and abort requests,
 *  zooming, the auto-save timer in its own thread and the pan animation.
 */
class NMModelViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NMModelViewWidget(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    /*! Aborts a running model, waits for it at most 10 s and ends both threads. */
    ~NMModelViewWidget() override;

    NMModelScene* getScene() const { return mModelScene; }
    /*! The logger for the canvas's own messages, also the scene's; not owned. */
    void setLogger(NMLogger* logger);
    /*! The main window's table objects, which keep the table views they hold when their
     *  embedding goes; without them every embedded view goes with it. Not owned. */
    void setTableObjects(const NMTableObjects* tableObjects) { mTableObjects = tableObjects; }
    void addWidget(QWidget* w);
    void addItem(QGraphicsItem* item);

    /*! The component an item stands for: by the title of a process or group item, by the
     *  object name of a table proxy; null for any other item. */
    NMModelComponent* componentFromItem(QGraphicsItem* item) const;
    QString getComponentItemTitle(QGraphicsItem* item) const;

    /*! Shows a process's run on its item and keeps the item's description, time level and
     *  links in step with the process and its host. */
    void connectProcessItem(NMProcess* proc, NMProcessComponentItem* procItem);
    /*! The input specifications missing from at least one step list, once for every list
     *  that holds them. */
    static QStringList dynamicInputs(const QList<QStringList>& inputs);

    /*! Writes the layout stream of \a items to \a device, open for writing, and appends the
     *  elements of their components, with \a bSaveRoot also the root's, to \a doc. */
    void exportModel(QList<QGraphicsItem*> items, QIODevice& device, QDomDocument& doc, bool bSaveRoot);
    /*! The layout records and model elements of one item; a link goes out once, after the first
     *  of its items, and only when both its ends are in \a savecomps. */
    void exportComponent(QGraphicsItem* item, QDataStream& ovg, QDomDocument& doc,
                         QList<NMComponentLinkItem*>& writtenLinks, QStringList& savecomps);
    /*! Rebuilds the canvas items of a layout stream whose components are registered under the
     *  names of \a nameRegister; with \a move they are centred on the last clicked point. The
     *  device must seek back to its start. */
    void importModel(QDataStream& ovg, QMap<QString, QString> nameRegister, bool move);
    /*! Gives the components registered under \a nameRegister that have no item (a model file
     *  without its layout file, or one that holds more than its layout) items of a layered
     *  layout, linked as their inputs say; with \a move they are centred on the last clicked
     *  point, else placed below the canvas's items. */
    void layOutComponentsWithoutItems(const QMap<QString, QString>& nameRegister, bool move);
    /*! Links the item \a target to the items of the components its \a inputs name, a link
     *  dynamic when some step lacks its input, and drops its links to others. */
    void linkItemInputs(NMProcessComponentItem* target, const QList<QStringList>& inputs);

    /*! -1 when the components of \a list are none or lie in different hosts, 0 when they
     *  share the root, 1 when they share another aggregate. */
    int shareLevel(const QList<QGraphicsItem*>& list) const;
    /*! Appends the names of the components nested in \a comp, depth first; a name already in
     *  \a subs is skipped with its content. */
    static void getSubComps(NMModelComponent* comp, QStringList& subs);
    /*! Scales the fonts of \a item by \a delta points: with \a bOnlyLabels the text labels,
     *  also those in nested groups, else the process and group items and top-level labels. */
    static void scaleItemFonts(QGraphicsItem* item, int delta, bool bOnlyLabels);

public slots:
    NMModelController* getModelController() const { return mModelController; }

    /*! Runs "root" for the tool bar's "Execute Model", otherwise the last clicked item's
     *  component; never while a model runs. */
    void executeModel();
    /*! Resets "root", or for the item context menu's entry the last clicked item's component,
     *  and clears the running state of their items; never while a model runs. */
    void resetModel();
    void reportIsModelControllerBusy(bool busy) { mbControllerIsBusy = busy; }
    void slotFollowFocus(bool follow) { mbFollowFocus = follow; }
    void slotComponentChanged();
    void slotModelChanged(const QString& itemName);
    /*! Refills the tool context box: "None", "YAML File" while a dropped file is the source,
     *  "Model's YAML" and the user tools; the current entry is applied again. */
    void updateToolContextBox();
    /*! Takes the model settings from nothing, the YAML file beside the model, or the user tool
     *  named \a tool, whose later changes are followed until the next choice. */
    void updateToolContext(const QString& tool);

    /*! Writes the model file pair named after \a filename; true when both files were written
     *  whole. Each goes through a temporary file, and none replaces its old file unless both
     *  were written. */
    bool exportItems(QList<QGraphicsItem*> items, QString filename, bool bSaveRoot);
    void saveCurrentModel();
    void saveCurrentModelAs();
    /*! Saves the selection, or the clicked item alone, or the whole model with its root. */
    void saveBenchItems();
    /*! Loads a model file pair into the clicked group or the root; asks for it when \a fileName
     *  is empty. */
    void loadBenchItems(QString fileName);
    void callLoadItems() { loadBenchItems(QString()); }
    void processModelFileDrop(QString fileName, QPointF scenePos);
    void callAutoSaveModel();
    /*! Writes the scene to its auto-save pair: the GUI thread makes the bytes and the names, a
     *  task of the global thread pool writes the files. */
    void autoSaveCurrentModel();

    /*! Makes the component of a new item under a unique name of its kind and registers it in
     *  the aggregate at \a scenePos; an unknown kind leaves the item out of the scene. */
    void createProcessComponent(NMProcessComponentItem* procItem, const QString& procName, QPointF scenePos);
    /*! Records a drawn link as an input of its target's first step. */
    void linkProcessComponents(NMComponentLinkItem* link);
    /*! Makes the input links of the sending process's item follow its new input lists. */
    void processProcInputChanged(QList<QStringList> inputs);
    /*! The links leaving the sending aggregate's process become dynamic while any of its
     *  iteration expressions is set. */
    void processNumIterExprChanges();
    /*! Places dragged items at \a target with the offsets they had from \a source and moves
     *  their components into the aggregate dropped onto, or into "root". */
    void moveComponents(const QList<QGraphicsItem*>& moveList, const QPointF& source, const QPointF& target);

    /*! Puts the selected components, which must share one host, into a new aggregate of
     *  class \a compType inside that host; with no component selected the group is made in
     *  the root. */
    void createAggregateComponent(const QString& compType);
    void createSequentialIterComponent() { createAggregateComponent(QStringLiteral("NMSequentialIterComponent")); }
    void createConditionalIterComponent() { createAggregateComponent(QStringLiteral("NMConditionalIterComponent")); }
    /*! Moves the selection, or the members of the right-clicked group, into the host of their
     *  group and deletes the group once it is empty. */
    void ungroupComponents();
    void collapseAggrItem() { collapseLastItem(true); }
    void unfoldAggrItem() { collapseLastItem(false); }
    /*! Asks for one time level, not below the host's, for every selected component. */
    void setGroupTimeLevel();
    /*! Asks for a difference added to the time level of every selected component. */
    void addDeltaTimeLevel();

    /*! Deletes the selection, or the right-clicked item; with \a bConfirm after asking. */
    void deleteItem(bool bConfirm);
    void deleteItem() { deleteItem(true); }
    /*! Removes the input the link stands for from its target component, then the link. */
    void deleteLinkComponentItem(NMComponentLinkItem* linkItem);
    /*! Deletes the item's links, its component and, once empty, the component's host. */
    void deleteProcessComponentItem(NMProcessComponentItem* procItem);
    /*! Deletes everything inside the group, its aggregate and, once empty, the host. */
    void deleteAggregateComponentItem(NMAggregateComponentItem* aggrItem);
    /*! Deletes an aggregate other than "root" that holds no components, with its item. */
    void deleteEmptyComponent(NMModelComponent* comp);
    /*! Deletes an embedded parameter table's component and the table object it shows. */
    void deleteProxyWidget(QGraphicsProxyWidget* pw);

    /*! Sets the context menu's entries for the clicked \a item (null on the background) and
     *  runs the menu at the click. */
    void callItemContextMenu(QGraphicsSceneMouseEvent* event, QGraphicsItem* item);

    void copy();
    void cut();
    /*! Writes the selection, or the item at the last click, as a model into two new buffers
     *  that replace \a ovmBuf and \a ovgBuf; with \a bRemove the items are deleted then. */
    void bufferComponents(QBuffer*& ovmBuf, QBuffer*& ovgBuf, bool bRemove = false);
    /*! Creates the copied components anew, under free names, at the last clicked point and
     *  in the group clicked on, else in the root. */
    void paste();
    /*! Copies dragged items with Ctrl held: the copies go from \a source to \a target and
     *  take over the originals' selection. */
    void copyComponents(QList<QGraphicsItem*> copyList, QPointF source, QPointF target);

    /*! Finds the search field's term as a component's name or user ID, or in property values. */
    void searchModelComponent();
    /*! With focus-follow on, pans the view to the pipeline of the aggregate that started. */
    void focusExecComp();

    /*! The right-clicked label's font. */
    void changeFont();
    /*! The colour of the right-clicked label or group, else of the background. */
    void changeColour();
    void scaleComponentFonts() { scaleFonts(false); }
    void scaleTextLabels() { scaleFonts(true); }
    /*! Asks for a step in points and scales the selection, the right-clicked item or all. */
    void scaleFonts(bool bOnlyLabels);

    void zoom(int delta);
    void zoomIn() { zoom(1); }
    void zoomOut() { zoom(-1); }
    void zoomToContent();
    /*! Shows the component's item with at least 600 x 600 scene units around it. */
    void zoomToComponent(const QString& name);
    /*! "#<name>" zooms to that component; any other address is ignored. */
    void zoomToComponent(const QUrl& url);
    /*! Centres the view \a chgval percent of the way from the old to the new centre. */
    void translateModelView(qreal chgval);

    /*! Shows the component of that name in the main window's property sheet, or empties the
     *  sheet when no component has that name. */
    void updateTreeEditor(const QString& name);
    /*! Forgets the edit window of a component that goes away, and empties and hides the main
     *  window's sheet once \a obj names no registered component. */
    void removeObjFromOpenEditsList(QObject* obj);
    /*! Opens the edit window of the named component, or raises the one already open. */
    void callEditComponentDialog(const QString& name);
    void editRootComponent();

signals:
    void linkToolToggled(bool);
    void selToolToggled(bool);
    void moveToolToggled(bool);
    void zoomInToolToggled(bool);
    void zoomOutToolToggled(bool);
    void requestModelExecution(const QString& compName);
    void requestModelReset(const QString& compName);
    void requestModelAbortion();
    void widgetIsExiting();
    void modelViewActivated(QObject* obj);
    void modelConfigurationChanged();
    void unselectItems();
    void idleMode();
    void signalModelChanged(const QString& itemName);
    void signalSaveTimerStart();
    void signalSaveTimerStop();

protected slots:
    /*! Applies the ModelConfig section of \a yamlFile and sets "ConfigPath" to its folder;
     *  errors are logged, and what was applied before them stays. */
    void loadYAMLSettings(const QString& yamlFile);
    /*! Applies one ModelConfig mapping with a log line for every setting and property;
     *  YAML errors propagate. */
    void configureModel(const YAML::Node& modelConfig);

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;

private:
    void buildHeaderBar(QVBoxLayout* layout);
    void startTimerThread();
    /*! An information box that refuses a request while a model runs; true when one runs. */
    bool refuseWhileRunning(const QString& title, const QString& text);
    /*! Every process and group item of the canvas, also those hidden in collapsed groups. */
    QList<QGraphicsItem*> allComponentItems() const;
    static void markStopped(QGraphicsItem* item);
    void logError(const QString& msg) const;
    void logWarning(const QString& msg) const;
    void logInfo(const QString& msg) const;
    /*! Takes a link out of both items' lists and off the scene; deleted by the event loop. */
    void dropLink(NMComponentLinkItem* link);
    /*! Shows an aggregate's description, time level, iterations and run on its group item. */
    void connectAggregateItem(NMIterableComponent* comp, NMAggregateComponentItem* group);
    void collapseLastItem(bool collapse);
    void initItemContextMenu();
    /*! Records the click and sets every entry's state and text for it. */
    void updateItemContextMenu(const QPointF& scenePos, QGraphicsItem* item);
    /*! Makes the components of the model document in \a ovm below the aggregate of the group
     *  at \a scenePos, else below the root; the name register is returned. */
    QMap<QString, QString> createCopiedComponents(const QDomDocument& ovm, const QPointF& scenePos);
    /*! True while a model runs: the structure of a running model does not change. */
    bool modelIsRunning() const;
    /*! Removes \a source from the inputs of \a target's process, or clears all inputs of a
     *  data component; true when the target was one of those. */
    bool removeInputOf(NMModelComponent* target, const QString& source);
    /*! Refreshes the open edit window of \a comp. */
    void refreshEditor(NMModelComponent* comp);
    /*! Takes \a item off the scene, or out of its collapsed group, and deletes it. */
    void discardItem(QGraphicsItem* item);
    /*! Takes the table view out of \a pw before the proxy goes: the main window's table object
     *  owns the view, and a view that no table object holds is deleted here. */
    void releaseTableView(QGraphicsProxyWidget* pw);
    /*! Opens the table of the parameter table \a name through the main window and embeds its
     *  view at \a pos, or a note of what cannot be opened when its file is not found; null
     *  when there is no such table, or its file is there but gives no view. */
    QGraphicsProxyWidget* importTableView(const QString& name, const QPointF& pos);
    /*! The layout file reader and writer on this canvas. */
    NMModelLayoutFile layoutFile();
    /*! True, with an error logged, while a model runs: the run thread reads the settings and
     *  properties that a model configuration writes. */
    bool refuseConfigWhileRunning() const;

    /*! Closes the edit windows of components that left the model. */
    void closeRemovedComponentEditors();

    /*! Whether the files of the pair of \a base other than \a chosen may be replaced: true when
     *  none exists or the user agrees. */
    bool confirmPairOverwrite(const QString& chosen, const QString& base);

    qreal mScaleFactor = 1.075;
    bool mbControllerIsBusy = false;
    bool mbFollowFocus = false;
    QGraphicsView* mModelView = nullptr;
    NMModelScene* mModelScene = nullptr;
    QThread* mModelRunThread = nullptr;
    QGraphicsItem* mLastItem = nullptr;
    QPointF mLastScenePos;
    NMModelController* mModelController = nullptr;
    NMIterableComponent* mRootComponent = nullptr;
    QMap<QString, QAction*> mActionMap;
    QMenu* mItemContextMenu = nullptr;
    QBuffer* mCopyBufferDoc = nullptr;
    QBuffer* mCopyBufferVis = nullptr;
    /*! The groups whose content is being deleted. */
    QSet<QString> mGroupsBeingDeleted;
    NMLogger* mLogger = nullptr;
    const NMTableObjects* mTableObjects = nullptr;
    QComboBox* mToolContext = nullptr;
    QLineEdit* mModelPathEdit = nullptr;
    QLineEdit* mConfigPathEdit = nullptr;
    /*! The user tool's controller whose settings the canvas follows; null when it follows
     *  none, also once the tool is gone. */
    QPointer<NMModelController> mToolContextController;
    /*! The tool context entry last applied. */
    QString mAppliedToolContext = QStringLiteral("None");
    QPushButton* mSaveModelBtn = nullptr;
    QString mAutoSaveName;
    QThread* mTimerThread = nullptr;
    QTimer* mTimer = nullptr;
    QTimeLine* mTimeLine = nullptr;
    QPointF mNewCentre;
    QPointF mOldCentre;
    /*! The component last sent to the controller to run, named when it does not stop. */
    QString mRunRequest;
    /*! The main window's property sheet, taken on the first component shown; not owned. */
    QPointer<NMComponentEditor> mTreeCompEditor;
    /*! At most one edit window per component; the windows have no parent. */
    QMap<NMModelComponent*, NMEditModelComponentDialog*> mOpenEditors;

    static const char* const ctx;

    // the tests read and set the members the canvas is built on: the last click and the context
    // menu's entries, the configuration read alone, the followed tool's controller and the pan
    friend class NMModelViewWidgetTest;
    friend class NMModelConfigTest;
    friend class NMCanvasCommandsTest;
    friend class NMCanvasRunTest;

    Q_DISABLE_COPY(NMModelViewWidget)
};

#endif
