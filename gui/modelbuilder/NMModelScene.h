#ifndef NMMODELSCENE_H
#define NMMODELSCENE_H

#include <QDataStream>
#include <QGraphicsScene>
#include <QList>
#include <QPointF>
#include <QString>

class QGraphicsLineItem;
class QGraphicsTextItem;
class QGraphicsProxyWidget;
class QGraphicsRectItem;
class QGraphicsSceneMouseEvent;
class QGraphicsSceneDragDropEvent;
class QUrl;
class NMAggregateComponentItem;
class NMComponentLinkItem;
class NMProcessComponentItem;
class NMLogger;
class NMModelComponent;
class NMModelController;
class NMSqlTableView;

/*! \brief The scene of the model builder canvas: it reads mouse and keys by the interaction mode
 *  of the canvas tools (idle, pan, link, select, zoom in and out), keeps the items' movability
 *  and selectability in line with the mode, draws the link line and the rubber band, creates
 *  link items and edits text labels, and tells the canvas what the user did through signals.
 */
class NMModelScene : public QGraphicsScene
{
    Q_OBJECT

public:
    enum InteractionMode
    {
        NMS_IDLE = 0,
        NMS_MOVE = 1,
        NMS_LINK = 2,
        NMS_SELECT = 3,
        NMS_ZOOM_IN = 4,
        NMS_ZOOM_OUT = 5,
        NMS_UNDEFINED = 6
    };

    explicit NMModelScene(QObject* parent = nullptr);

    void setLogger(NMLogger* logger) { mLogger = logger; }
    /*! The canvas's controller, which drops ask whether a model runs; not owned. */
    void setModelController(NMModelController* ctrl) { mController = ctrl; }
    qreal getLinkZLevel() const { return mLinkZLevel; }
    InteractionMode getInteractionMode() const { return mMode; }

    /*! Gives a new item the selectability and movability of the current mode. */
    void updateComponentItemFlags(QGraphicsItem* item);
    /*! The topmost table proxy named, or process or group item titled, \a name; or null. */
    QGraphicsItem* getComponentItem(const QString& name) const;
    /*! The topmost table proxy whose window frame contains \a pos, or null. */
    QGraphicsProxyWidget* getWidgetAt(const QPointF& pos) const;
    /*! The link at \a pos, else the topmost link that touches the square of the hit tolerance
     *  around it, else null. */
    NMComponentLinkItem* getLinkItem(QPointF pos) const;

    /*! Registers a parameter table component on \a tv's table in \a host (the root without one)
     *  and shows \a tv at the last drag position, in \a ai's group or on the top level; a null
     *  view adds nothing. */
    void addParameterTable(NMSqlTableView* tv, NMAggregateComponentItem* ai, NMModelComponent* host);
    /*! Embeds \a tv in a window frame with a title bar, named \a name, with the item flags of the
     *  mode; double-clicks on tables reach it. */
    QGraphicsProxyWidget* embedTableView(NMSqlTableView* tv, const QString& name);
    /*! Embeds, in the frame of a table view, a note that the table of parameter table \a name
     *  cannot be opened: the component keeps an item, so that it is saved with the model. */
    QGraphicsProxyWidget* embedMissingTable(const QString& name, const QString& note);

    /*! Every item that is not selected becomes (un)selectable; selected ones stay as they are. */
    void setProcCompSelectability(bool selectable);
    void setLinkCompSelectability(bool selectable);
    void setProcCompMoveability(bool moveable);

public slots:
    void toggleLinkToolButton(bool linkmode);
    void toggleSelToolButton(bool selmode);
    void toggleMoveToolButton(bool movemode);
    void toggleZoomInTool(bool zin);
    void toggleZoomOutTool(bool zout);
    void idleModeOn();
    void clearDragItems() { mDragItemList.clear(); }
    void unselectItems();
    /*! The view's drag mode and cursor and the application's override cursor of the mode. */
    void updateCursor();

signals:
    void linkItemCreated(NMComponentLinkItem* link);
    void processItemCreated(NMProcessComponentItem* item, const QString& kind, QPointF scenePos);
    void signalModelFileDropped(const QString& fileName, QPointF scenePos);
    void signalItemCopy(QList<QGraphicsItem*> copyList, QPointF sourcePos, QPointF targetPos);
    void signalItemMove(QList<QGraphicsItem*> moveList, QPointF sourcePos, QPointF targetPos);
    void rootComponentDblClicked();
    void procAggregateCompDblClicked(const QString& compName);
    void itemRightBtnClicked(QGraphicsSceneMouseEvent* event, QGraphicsItem* item);
    void widgetTitleBarRightClicked(QGraphicsSceneMouseEvent* event, QGraphicsItem* item);
    void itemDblClicked(QGraphicsSceneMouseEvent* event);
    void itemLeftClicked(const QString& itemName);
    void zoom(int delta);

protected:
    /*! Editing of the text labels that the scene watches: a click edits, a drag moves,
     *  Shift+click opens a web address. */
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* keyEvent) override;
    void keyReleaseEvent(QKeyEvent* keyEvent) override;
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void wheelEvent(QGraphicsSceneWheelEvent* event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent* event) override;
    void dropEvent(QGraphicsSceneDragDropEvent* event) override;

private:
    QGraphicsView* view() const;
    /*! The topmost item at \a pos as the view shows it. */
    QGraphicsItem* itemAtPoint(const QPointF& pos) const;
    /*! The mode and the flag sweeps of a tool; \a removeBand deletes the rubber band first. */
    void switchMode(bool on, InteractionMode mode, bool removeBand);
    void removeRubberBand();
    void reportCoordinates(const QPointF& scenePos, QGraphicsItem* item) const;
    void releaseLink();
    void releaseZoomOut();
    /*! Opens the text of a label as a web address after asking. */
    void openLabelLink(const QString& text);
    void logError(const QString& msg) const;
    /*! An information box and a log line when a model runs; true when one runs. */
    bool refuseDropWhileRunning() const;
    /*! A drag of the selection, or of \a item alone, that carries their number; false when it
     *  is refused and the move is not to be handled further. */
    bool startItemDrag(QGraphicsSceneMouseEvent* event, QGraphicsItem* item, bool isTable);
    void dropComponentKind(const QString& kind);
    /*! A user model that the main window lists, handed on as its model file. */
    void dropUserModel(const QString& name);
    /*! A table file, opened as a parameter table after asking; true when \a fileName is one. */
    bool dropTableFile(const QString& fileName, QGraphicsItem* atPos);
    /*! Dropped files: a model, layout or configuration, else input files of a process. */
    void dropFiles(const QList<QUrl>& urls, Qt::KeyboardModifiers mods);

    qreal mLinkZLevel = 10000;
    qreal mLinkHitTolerance = 15;
    bool mbIdleMove = false;
    bool mbIdleOpenHand = false;
    int mDragTextState = 0;
    QGraphicsLineItem* mLinkLine = nullptr;
    InteractionMode mMode = NMS_UNDEFINED;
    QGraphicsRectItem* mRubberBand = nullptr;
    QPointF mRubberBandOrigin;
    QList<QGraphicsItem*> mTempSelection;
    QList<QGraphicsItem*> mToggleSelection;
    QList<QGraphicsItem*> mDragItemList;
    QPointF mDragStartPos;
    QPointF mMousePos;
    NMLogger* mLogger = nullptr;
    NMModelController* mController = nullptr;

    Q_DISABLE_COPY(NMModelScene)
};

/*! A text label's layout record: plain text, font, default text colour and scene position. */
QDataStream& operator<<(QDataStream& data, const QGraphicsTextItem& label);
/*! Sets plain text, font, default text colour and position, in that order. */
QDataStream& operator>>(QDataStream& data, QGraphicsTextItem& label);

#endif
