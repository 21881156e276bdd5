#ifndef NMABSTRACTACTION_H
#define NMABSTRACTACTION_H

#include <QAction>
#include <QEvent>
#include <QList>
#include <QMetaEnum>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

#include "NMLogger.h"
#include "otbSQLiteTable.h"

class QDialog;
class QMenu;
class QtProperty;

/*! \brief A user tool: a tool bar action that runs a stored user model. It reads its inputs,
 *  triggers and outputs from the tool table beside the model ("<model>Tool" in
 *  "<model>Tool.ovd"), keeps the input values as dynamic properties of the action, offers a
 *  drop-down menu and a settings dialog for the inputs, and writes edited values back into
 *  the tool table.
 */
class NMAbstractAction : public QAction
{
    Q_OBJECT

public:
    /*! What fills an input from outside the settings dialog. */
    enum NMActionTriggerType
    {
        NM_ACTION_TRIGGER_NIL = 0,
        NM_ACTION_TRIGGER_ID,
        NM_ACTION_TRIGGER_REGION,
        NM_ACTION_TRIGGER_POLY,
        NM_ACTION_TRIGGER_COLUMN,
        NM_ACTION_TRIGGER_FILENAME,
        NM_ACTION_TRIGGER_TABLENAME,
        NM_ACTION_TRIGGER_LAYER_BUFFER
    };
    Q_ENUM(NMActionTriggerType)

    /*! The kind of an input; a type text of the tool table that names none gives -1, which
     *  every user treats like NM_ACTION_INPUT_UNKNOWN (the fixed base type holds it). */
    enum NMActionInputType : int
    {
        NM_ACTION_INPUT_UNKNOWN = 0,
        NM_ACTION_INPUT_OPEN_FILENAME,
        NM_ACTION_INPUT_SAVE_FILENAME,
        NM_ACTION_INPUT_EXISTING_DIRECTORY,
        NM_ACTION_INPUT_TEXT,
        NM_ACTION_INPUT_NUMERIC,
        NM_ACTION_INPUT_ENUM,
        NM_ACTION_INPUT_BOOLEAN,
        NM_ACTION_INPUT_LAYER_SELECTION,
        NM_ACTION_INPUT_LAYER_SELBBOX
    };
    Q_ENUM(NMActionInputType)

    /*! How an output component is shown after a run. */
    enum NMActionOutputType
    {
        NM_ACTION_DISPLAY_BUFFER = 0,
        NM_ACTION_DISPLAY_FILENAME = 1
    };
    Q_ENUM(NMActionOutputType)

    using NMMapTriggerType = QMap<QString, NMActionTriggerType>;
    using NMMapTypeTrigger = QMap<NMActionTriggerType, QString>;
    using NMMapInputType = QMap<QString, NMActionInputType>;
    using NMOutputMap = QMap<QString, NMActionOutputType>;

    Q_PROPERTY(NMOutputMap Outputs READ getOutputs WRITE setOutputs)
    Q_PROPERTY(QString ModelName READ getModelName WRITE setModelName)

    ~NMAbstractAction() override;

    /*! True exactly for a key press that reaches the settings dialog itself, so that Return and
     *  Escape neither save nor close it. */
    bool eventFilter(QObject* obj, QEvent* event) override;

    /*! Looks \a text up among the enumerator names of \a E (exact case); -1 when it names none. */
    template <class E>
    static int enumValue(const QString& text)
    {
        return QMetaEnum::fromType<E>().keyToValue(text.toLatin1().constData());
    }

public slots:
    void setOutputs(NMOutputMap outputs) { mOutputs = outputs; }
    NMOutputMap getOutputs() const { return mOutputs; }
    void setLogger(NMLogger* logger) { mLogger = logger; }
    NMLogger* getLogger() const { return mLogger; }
    void setModelName(const QString& name) { mModelName = name; }
    QString getModelName() const { return mModelName; }
    void setModelPath(const QString& path) { mModelPath = path; }
    QString getModelPath() const { return mModelPath; }

    QString getTriggerKey(NMActionTriggerType type) const { return mMapTypeTrigger.value(type); }
    NMActionTriggerType getTriggerType(const QString& key) const
    {
        return mMapTriggerType.value(key, NM_ACTION_TRIGGER_NIL);
    }
    void setTrigger(const QString& key, NMActionTriggerType type);
    int getTriggerCount() const { return mMapTypeTrigger.size(); }
    NMActionInputType getInputType(const QString& key) const
    {
        return mMapInputType.value(key, NM_ACTION_INPUT_UNKNOWN);
    }

    /*! The tool table, opened for this one operation; null when it cannot be opened. */
    otb::SQLiteTable::Pointer getToolTable(bool bReadOnly = true);
    void updateActionParameter(const QString& key, QVariant value, NMActionInputType type);

    void callConfigDlg();
    void updatePropSettings(QtProperty* prop, QVariant valueVar);
    virtual void settingsFeeder(QtProperty* prop, const QStringList& valList);
    /*! Receives the changed program settings. */
    virtual void updateSettings(const QString& key, QVariant value) = 0;
    /*! Reads inputs, triggers and outputs again from the tool table. */
    virtual void reloadUserConfig();

signals:
    void updatedActionParameter(const QString& key, QVariant value);
    void signalRemoveUserTool(NMAbstractAction* act);

protected:
    explicit NMAbstractAction(QObject* parent = nullptr);
    NMAbstractAction(const QString& text, QObject* parent);
    NMAbstractAction(const QIcon& icon, const QString& text, QObject* parent);

    /*! Rebuilds the settings sheet when asked to by an edit. */
    bool event(QEvent* event) override;

    void initMenu();
    void createConfigDialog();
    /*! The choices of input \a param in \a list; returns the position of its current value
     *  among them, -1 when it is none of them or there are no choices. */
    int fetchEnumValues(const QString& param, QStringList& list);

    /*! The tool table for reading; null, with the reload warning logged, when it cannot be
     *  opened. */
    otb::SQLiteTable::Pointer openConfigTable();
    /*! Replaces inputs and outputs and adds the triggers by the rows of \a tab, in row-id
     *  order; with \a trimTypes the type texts lose leading and trailing blanks first. */
    void readToolTable(otb::SQLiteTable* tab, bool trimTypes);
    /*! The file or folder chooser that input \a prop asks for, starting in \a startDir; a
     *  chosen name becomes the input's value. */
    void chooseInputPath(QtProperty* prop, const QStringList& valList, const QString& startDir);
    void log(NMLogger::LogEventType type, const QString& msg) const;

    NMMapTriggerType mMapTriggerType;
    NMMapTypeTrigger mMapTypeTrigger;
    NMMapInputType mMapInputType;
    NMOutputMap mOutputs;

public:
    /*! The user model's name (the base name of its model file). */
    QString mModelName;
    /*! The folder that holds the model. */
    QString mModelPath;

protected:
    QMenu* mMenu;
    NMLogger* mLogger;
    QDialog* mDialog;

protected slots:
    virtual void requestRemoveTool();
    void populateSettingsBrowser();
    bool saveSettings();

private:
    /*! The managers and factories of the sheet on screen; they are released later, once the
     *  editor whose change started a rebuild has returned. */
    QList<QPointer<QObject>> mSheetObjects;
    static const QEvent::Type kRebuildSheetEvent;

    Q_DISABLE_COPY(NMAbstractAction)
};

#endif
