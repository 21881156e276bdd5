#ifndef NMMODELCONTROLLER_H
#define NMMODELCONTROLLER_H

#include <atomic>
#include <mutex>
#include <string>

#include <QDateTime>
#include <QFile>
#include <QMap>
#include <QMultiMap>
#include <QObject>
#include <QSharedPointer>
#include <QStringList>
#include <QVariant>

#include "itkSmartPointer.h"

#include "NMLogger.h"
#include "NMObject.h"

namespace otb
{
class AttributeTable;
}

class NMIterableComponent;
class NMItkDataObjectWrapper;
class NMModelComponent;

/*! \brief Owns one model: the registry of its components by unique name, the run of one
 *  component with abort and execution stack, the model settings, the start of the embedded
 *  Python interpreter and the provenance record of a run.
 *
 *  The controller and its components live in the controller's thread; abortModel() and the
 *  execution stack may be used from another thread while a run goes on.
 */
class NMModelController : public QObject, public NMObject
{
    Q_OBJECT

public:
    using Repository = QMap<QString, NMModelComponent*>;

    enum DataComponentPropertyType
    {
        NM_DATAPROP_COLUMNS = 0
    };

    explicit NMModelController(QObject* parent = nullptr);
    ~NMModelController() override;

    /*! Replaces the logger; deletes the one held before only when the controller made it. */
    void setLogger(NMLogger* logger) override;

    /*! Registers \a comp under a unique name derived from its object name and returns the
     *  name, or "failed". */
    QString addComponent(NMModelComponent* comp, NMModelComponent* host = nullptr);
    /*! Removes and deletes a component and, for an aggregate, its whole sub-tree. */
    bool removeComponent(const QString& name);

    NMModelComponent* getComponent(const QString& name) const { return mComponentMap.value(name, nullptr); }
    bool contains(const QString& name) const { return mComponentMap.contains(name); }
    const Repository& getRepository() const { return mComponentMap; }
    QList<NMModelComponent*> getComponents(const QString& userId) const;
    QStringList getUserIDs() const { return mUserIdMap.keys(); }

    NMIterableComponent* identifyRootComponent();
    QString getComponentNameFromInputSpec(const QString& spec) const;
    QSharedPointer<NMItkDataObjectWrapper> getOutputFromSource(const QString& spec);
    QStringList getPropertyList(const QObject* obj) const;

    /*! Replaces every parameter expression "$[...]$" of \a str, innermost first, on behalf
     *  of \a obj (a process, an aggregate or another component); on failure the result is
     *  the error text, which begins with "ERROR". With \a bRunForTable false no component is
     *  run for a table (see getComponentTable()). */
    QString processStringParameter(const QObject* obj, const QString& str, bool bRunForTable = true);
    /*! The innermost expressions of \a str, left to right, duplicates kept. */
    static QStringList getNextParamExpr(const QString& str);
    /*! Splits \a args at \a sep where it lies outside double quotes; quoted arguments lose
     *  their quotes, nothing is trimmed. */
    static QStringList parseQuotedArguments(const QString& args, QChar sep = QLatin1Char(','));
    /*! The value of the numeric formula \a expr as text (stored in \a value, 0 on failure),
     *  or the parser's error report, which begins with "ERROR:". */
    QString evalMuParserExpression(const QObject* obj, const QString& expr, double& value) const;
    /*! Runs the built-in function \a funcName of the "func" pseudo component; failures are
     *  texts beginning with "ERROR:". */
    QString evalFunc(const QString& funcName, const QStringList& args, NMIterableComponent* host);

    /*! The attribute table that \a comp provides: a data buffer's (run first when it holds
     *  nothing), an image reader's band 1 table or a table reader's output; else null. With
     *  \a bRunForTable false nothing is run: only a table that exists already is given (the
     *  buffer's present output, the reader's attribute table, a table reader's earlier output). */
    itk::SmartPointer<otb::AttributeTable> getComponentTable(const NMModelComponent* comp, bool bRunForTable = true);
    /*! The column names of the table of \a comp, in column order; \a bRunForTable as for
     *  getComponentTable(). */
    QStringList getDataComponentProperties(const NMModelComponent* comp, DataComponentPropertyType type,
                                           bool bRunForTable = true);
    /*! Whether the table query under way may run the component for its table; a process whose
     *  table exists only after a run asks it in NMProcess::getQueryTable(). */
    bool isTableQueryRunAllowed() const { return mbTableQueryRunAllowed; }
    QStringList getDataComponentProperties(const QString& compName, DataComponentPropertyType type);

    /*! The run duration as "min:sec", seconds with three significant digits. */
    static QString formatRunDuration(qint64 msec);

    /*! The file the program around the model writes its log to, empty for none; no process of
     *  the model may read or write it (NMRefuseLogFile). */
    void setLogFileName(const QString& fileName) { mLogFileName = fileName; }
    const QString& getLogFileName() const { return mLogFileName; }

    // keeps QObject's own deleteLater() visible beside the overload below
    using QObject::deleteLater;

public slots:
    /*! Removes the components now, or after the run while a model runs. */
    void deleteLater(QStringList names);
    void setUserId(const QString& oldId, const QString& newId);

    void executeModel(const QString& compName);
    void resetComponent(const QString& compName);
    void abortModel();
    bool isModelRunning() const { return mbModelIsRunning; }
    bool isModelAbortionRequested() const { return mbAbortionRequested; }
    QDateTime getModelStartTime() const { return mModelStarted; }

    void reportExecutionStarted(const QString& name);
    void reportExecutionStopped(const QString& name);

    void updateSettings(const QString& key, QVariant value);
    QVariant getSetting(const QString& key) const { return mSettings.value(key); }
    QStringList getModelSettingsList() const;
    void clearModelSettings();
    /*! Starts the embedded Python interpreter once, adding no folder to its module search path;
     *  the calling thread gives up the interpreter lock afterwards, so that every caller takes it
     *  for its calls. */
    void registerPythonRequest(const QString& compName);
    /*! Ends the interpreter when the calling thread started it, with the lock taken back; true
     *  when it ended. An interpreter that another thread started stays. */
    static bool finalisePython();

    void setLogProvOn() { mbLogProv = true; }
    void setLogProvOff() { mbLogProv = false; }
    bool isLogProvOn() const { return mbLogProv; }
    void startProv(const QString& fileName, const QString& compName);
    void endProv();
    void writeProv(const QString& provLog);
    QStringList getProvNAttributes(const QObject* obj) const;

signals:
    void signalIsControllerBusy(bool);
    void signalExecutionStopped(const QString&);
    void signalModelStarted();
    void signalModelStopped();
    void componentRemoved(const QString&);
    void settingsUpdated(const QString&, const QVariant&);

private:
    void log(NMLogger::LogEventType type, const QString& msg) const;
    QString uniqueComponentName(const QString& objectName) const;
    void doResetComponent(const QString& compName);
    QString provFileNameFor(const QString& title) const;
    static bool isReservedSetting(const QString& key);
    /*! Evaluates one innermost expression into \a result, its replacement or error text. */
    bool evalParamExpression(const QObject* obj, const QString& expr, QString& result);

    Repository mComponentMap;
    QString mLogFileName;
    QMultiMap<QString, QString> mUserIdMap;
    QStringList mExecutionStack;
    mutable std::mutex mExecutionStackMutex;
    NMIterableComponent* mRootComponent = nullptr;
    std::atomic<bool> mbModelIsRunning{false};
    std::atomic<bool> mbAbortionRequested{false};
    bool mbTableQueryRunAllowed = true;
    /*! Whether the expression evaluation under way may run a component for its table. */
    bool mbExprRunForTable = true;
    QDateTime mModelStarted;
    QDateTime mModelStopped;
    QStringList mToBeDeleted;
    QMap<QString, QVariant> mSettings;
    bool mbOwnsLogger = true;

    bool mbLogProv = false;
    QFile mProvFile;
    QString mProvFileName;
    QMap<QString, QMap<QString, int>> mMapProvIdConRev;

    static const std::string ctx;
};

#endif
