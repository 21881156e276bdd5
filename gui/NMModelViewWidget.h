#ifndef NMMODELVIEWWIDGET_H
#define NMMODELVIEWWIDGET_H

#include <QString>
#include <QWidget>

class QGraphicsScene;
class QGraphicsView;
class QThread;
class QUrl;
class NMIterableComponent;
class NMLogger;
class NMModelController;

/*! \brief The model builder view as the main window drives it: the desktop's model controller
 *  with its root aggregate "root", run in a thread of its own, the tool and execution signals,
 *  and an empty scene; the canvas items, modes and commands build on it.
 */
class NMModelViewWidget : public QWidget
{
    Q_OBJECT

public:
    explicit NMModelViewWidget(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());
    ~NMModelViewWidget() override;

    /*! The logger for the view's own messages; not owned. */
    void setLogger(NMLogger* logger) { mLogger = logger; }

public slots:
    NMModelController* getModelController() const { return mModelController; }

    /*! Asks the controller to run "root". */
    void executeModel();
    void resetModel();
    void reportIsModelControllerBusy(bool busy) { mbControllerIsBusy = busy; }
    void slotFollowFocus(bool follow) { mbFollowFocus = follow; }
    void zoomToContent();
    void zoomToComponent(const QUrl& url);
    void updateToolContextBox();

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

protected:
    bool eventFilter(QObject* obj, QEvent* event) override;

private:
    bool mbControllerIsBusy = false;
    bool mbFollowFocus = false;
    QGraphicsView* mModelView = nullptr;
    QGraphicsScene* mModelScene = nullptr;
    QThread* mModelRunThread = nullptr;
    NMModelController* mModelController = nullptr;
    NMIterableComponent* mRootComponent = nullptr;
    NMLogger* mLogger = nullptr;

    static const char* const ctx;

    Q_DISABLE_COPY(NMModelViewWidget)
};

#endif
