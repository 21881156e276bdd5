#ifndef NMCOMPONENTEDITOR_H
#define NMCOMPONENTEDITOR_H

#include <string>

#include <QList>
#include <QPointer>
#include <QStringList>
#include <QVariant>
#include <QWidget>

class QMetaProperty;
class QTimer;
class QtAbstractPropertyBrowser;
class QtProperty;
class QtVariantEditorFactory;
class QtVariantPropertyManager;
class NMHoverEdit;
class NMLogger;
class NMModelComponent;
class NMModelController;
class NMProcess;

/*! \brief The property sheet of one model component: one row per Qt property of the component
 *  and, for an aggregate that runs a process, per shown property of that process, with an
 *  editor chosen by the property's type; every edit is written back at once and announced.
 *
 *  It keeps the shown component, its process, and one property manager and editor factory
 *  per row. Change notifications of the shown objects rebuild the rows once per pass of the
 *  event loop; while the component's model runs the rows are read-only.
 */
class NMComponentEditor : public QWidget
{
    Q_OBJECT
public:
    enum NMCompEditorMode
    {
        NM_COMPEDITOR_GRPBOX = 0,
        NM_COMPEDITOR_TREE = 1
    };
    Q_ENUM(NMCompEditorMode)

    explicit NMComponentEditor(QWidget* parent = nullptr, NMCompEditorMode mode = NM_COMPEDITOR_TREE);
    ~NMComponentEditor() override;

    /*! Shows a model component, or empties the sheet for none; another object of the shown
     *  object's name only rebuilds the rows. */
    void setObject(QObject* obj);
    QObject* getObject() const { return mObj; }

    /*! The nested list that list-text tokens describe: QStringList, QList<QStringList> or
     *  QList<QList<QStringList> > by the deepest brace level (at most 3); null without any "{". */
    static QVariant nestedListFromStringList(const QStringList& strList);

signals:
    void signalPropertyChanged();

public slots:
    /*! Rebuilds the rows from the shown object. */
    void update();
    /*! Removes all rows. */
    void clear();
    /*! Refreshes the preview of parameter expressions after the model configuration changed. */
    void signalModelConfigChanged();

private slots:
    void applySettings(QtProperty* prop, const QVariant& value);
    /*! Opens the parameter edit window on the row of \a prop. */
    void callFeeder(QtProperty* prop, const QStringList& value);
    /*! Asks for one rebuild in the next pass of the event loop; ignored while writing. */
    void scheduleUpdate();

private:
    void readComponentProperties(QObject* obj, NMModelComponent* shownComp, NMProcess* shownProc);
    void createPropertyEdit(const QMetaProperty& property, QObject* obj);
    /*! The read-only row "Subcomponents" of an aggregate without process. */
    void addSubcomponentsRow(NMModelComponent* aggregate);
    /*! Makes a manager, its row and its factory, and registers them; null for a type without
     *  a row, in which case nothing is kept. */
    QtProperty* addRow(int type, const QString& label);
    void setComponentProperty(const QtProperty* prop, QObject* obj);
    /*! Drops the notifications of the shown component, its process and their model. */
    void releaseObject();
    bool isModelRunning() const;
    void logError(const QString& msg) const;

    NMLogger* mLogger = nullptr;
    QPointer<QObject> mObj;
    QPointer<NMModelComponent> comp;
    QPointer<NMProcess> proc;
    QPointer<NMModelController> mController;
    NMCompEditorMode mEditorMode;
    QtAbstractPropertyBrowser* mPropBrowser = nullptr;
    QString mCompName;
    NMHoverEdit* mHoverEdit = nullptr;
    QList<QtVariantPropertyManager*> mManagers;
    QList<QtVariantEditorFactory*> mFactories;
    QTimer* mRebuildTimer = nullptr;
    bool mUpdating = false;
    /*! Whether the shown component's model runs, as its start and stop signals told. */
    bool mbModelRunning = false;

    static const std::string ctx;

    friend class NMComponentEditorTest;

    Q_DISABLE_COPY(NMComponentEditor)
};

#endif
