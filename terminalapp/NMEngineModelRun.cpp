#include "NMEngineModelRun.h"

#include <atomic>
#include <exception>
#include <memory>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QStringList>

#include <gdal.h>
#include <sqlite3.h>

#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMLogger.h"
#include "NMLoggingProvider.h"
#include "NMModelController.h"
#include "NMModelSerialiser.h"
#include "NMProcess.h"
#include "NMSequentialIterComponent.h"
#include "NMTerminationWatch.h"
#include "nmFileSystemName.h"
#include "nmlog.h"

namespace
{
const char* const ctx = "ORVANE_engine";

/*! The text of an EngineConfig scalar; a key present with an empty or non-scalar value is an
 *  error of the whole file. */
QString engineConfigText(const YAML::Node& config, const char* key)
{
    const YAML::Node node = config[key];
    if (!node.IsDefined())
    {
        return QString();
    }
    if (!node.IsScalar() || node.Scalar().empty())
    {
        throw YAML::TypedBadConversion<std::string>(node.Mark());
    }
    return yamlText(node);
}

/*! Makes \a workspace SQLite's folder for temporary files; SQLite keeps the pointer, so the
 *  text lives for the rest of the process. */
void setSqliteTempDirectory(const QString& workspace)
{
    static std::string folder;
    folder = nmFileSystemName(workspace);
    sqlite3_temp_directory = const_cast<char*>(folder.c_str());
}

/*! Configuration messages bypass the logger: no time stamp, no level filter. */
void configMessage(const QString& msg, int& nErrors)
{
    ++nErrors;
    NMLoggingProvider::This()->writeLogMsg(msg);
}

/*! The engine reports only what went wrong, straight to the log file. */
class NMEngineConfigReport : public NMYamlConfigReport
{
public:
    explicit NMEngineConfigReport(int& nErrors) : mErrors(nErrors) {}

    void settingApplied(const QString& /*key*/, const QString& /*text*/) override {}
    void componentNotFound(const QString& name) override
    {
        configMessage(QStringLiteral("ERROR - Model Configuration: Couldn't find component '%1'!").arg(name), mErrors);
    }
    void invalidValue(const QString& fullName, const QStringList& properties) override
    {
        // specified: the text of the error itself
        configMessage(QStringLiteral("ERROR - Found invalid value for '%1'!").arg(fullName), mErrors);
        if (!properties.isEmpty())
        {
            // the same error, told how to mend it
            NMLoggingProvider::This()->writeLogMsg(
                QStringLiteral("ERROR - '%1' is no property of '%2'; its properties are: %3")
                    .arg(fullName.section(QLatin1Char(':'), 1), fullName.section(QLatin1Char(':'), 0, 0),
                         properties.join(QStringLiteral(", "))));
        }
    }
    void listExpected(const QString& fullName, const QString& text) override
    {
        configMessage(QStringLiteral("ERROR - '%1' takes a list, not the single value '%2'!").arg(fullName, text),
                      mErrors);
    }
    void propertyWritten(const QString& fullName, const QVariant& /*value*/, bool bWritten) override
    {
        if (!bWritten)
        {
            configMessage(QStringLiteral("ERROR - Failed setting '%1'!").arg(fullName), mErrors);
        }
    }

private:
    int& mErrors;
};

bool hasExtension(const QString& fileName, const QStringList& extensions)
{
    const int dot = fileName.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
    {
        return false;
    }
    const QString ext = fileName.mid(dot + 1);
    for (const QString& e : extensions)
    {
        if (ext.compare(e, Qt::CaseInsensitive) == 0)
        {
            return true;
        }
    }
    return false;
}

/*! Where the symbolic link \a link leads at last, followed link by link; empty for a chain of
 *  links without end. */
QString linkDestination(const QString& link)
{
    QFileInfo info(link);
    // the system gives up after as many links
    for (int hop = 0; hop < 40 && info.isSymLink(); ++hop)
    {
        info.setFile(info.symLinkTarget());
    }
    return info.isSymLink() ? QString() : info.absoluteFilePath();
}

/*! What a YAML run file asks of the engine. */
struct NMRunFile
{
    bool hasEngineConfig = false;
    QString modelFile;
    QString workspace;
    QString logFile;
    bool logProvenance = false;
    YAML::Node modelConfig;
};

/*! Reads the run file \a fileName; throws for a file that is no YAML or holds bad values. */
NMRunFile readRunFile(const QString& fileName)
{
    NMRunFile run;
    const YAML::Node runFile = YAML::LoadFile(nmFileSystemName(fileName));
    const YAML::Node engineConfig = runFile["EngineConfig"];
    if (!engineConfig.IsDefined())
    {
        return run;
    }
    run.hasEngineConfig = true;
    run.modelFile = engineConfigText(engineConfig, "modelfile");
    run.workspace = engineConfigText(engineConfig, "workspace");
    run.logFile = engineConfigText(engineConfig, "logfile");
    if (engineConfig["logprovenance"].IsDefined())
    {
        run.logProvenance = engineConfig["logprovenance"].as<bool>();
    }
    // assigning a missing key's node would throw, so only a present map is taken
    const YAML::Node config = runFile["ModelConfig"];
    if (config.IsDefined())
    {
        run.modelConfig = config;
    }
    return run;
}

/*! Counts the error lines the logger forms while it lives. The logger forms lines only at or
 *  above its level; its error lines decide the outcome of a run. */
class NMErrorLineCount
{
public:
    NMErrorLineCount(NMLogger* logger, QObject* context)
    {
        static const QRegularExpression errorLine(QStringLiteral("^\\S* ERROR: "));
        mWatch = QObject::connect(
            logger, &NMLogger::sendLogMsg, context,
            [this](const QString& line) {
                if (errorLine.match(line).hasMatch())
                {
                    ++mCount;
                }
            },
            Qt::DirectConnection);
    }
    ~NMErrorLineCount() { QObject::disconnect(mWatch); }
    NMErrorLineCount(const NMErrorLineCount&) = delete;
    NMErrorLineCount& operator=(const NMErrorLineCount&) = delete;

    int count() const { return mCount; }

private:
    std::atomic<int> mCount{0};
    QMetaObject::Connection mWatch;
};

/*! Takes the desktop's directory settings: its workspace unless \a workspace names one (else the
 *  current folder, so that files of the workspace never land in the file-system root) and its
 *  user models. */
void takeDirectorySettings(NMModelController* controller, QString& workspace)
{
    QSettings settings(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
    settings.setIniCodec("UTF-8");
    settings.beginGroup(QStringLiteral("Directories"));
    if (workspace.isEmpty() && settings.contains(QStringLiteral("Workspace")))
    {
        workspace = settings.value(QStringLiteral("Workspace")).toString();
    }
    if (workspace.isEmpty())
    {
        workspace = QDir::currentPath();
    }
    controller->updateSettings(QStringLiteral("Workspace"), workspace);
    setSqliteTempDirectory(workspace);
    if (settings.contains(QStringLiteral("UserModels")))
    {
        controller->updateSettings(QStringLiteral("UserModels"), settings.value(QStringLiteral("UserModels")));
    }
    settings.endGroup();
}

/*! Adds the model's root, the component the model file's top level components are read into. */
void addRootComponent(NMModelController* controller)
{
    NMSequentialIterComponent* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the ModelController"));
    controller->addComponent(root);
}

/*! Counts in \a nStarted the processes of the model that start executing. */
void countStartedProcesses(NMModelController* controller, std::atomic<int>& nStarted)
{
    for (NMModelComponent* comp : controller->getRepository())
    {
        auto* aggregate = qobject_cast<NMIterableComponent*>(comp);
        if (aggregate != nullptr && aggregate->getProcess() != nullptr)
        {
            QObject::connect(
                aggregate->getProcess(), &NMProcess::signalExecutionStarted, controller, [&nStarted]() { ++nStarted; },
                Qt::DirectConnection);
        }
    }
}
} // namespace

bool isLogFileAllowed(const QString& logFile, const QStringList& runFiles)
{
    // writing through a link that leads out of the log's folder writes a file nobody named
    const QFileInfo info(logFile);
    if (info.isSymLink())
    {
        const QString destination = linkDestination(logFile);
        const QString folder = QFileInfo(info.absolutePath()).canonicalFilePath();
        if (destination.isEmpty() || QFileInfo(QFileInfo(destination).absolutePath()).canonicalFilePath() != folder)
        {
            NMErr(ctx, << "The log file '" << logFile.toStdString() << "' is a symbolic link that leads out of its "
                       << "folder (to '" << destination.toStdString() << "'); it is not written!");
            return false;
        }
    }
    const QString log = info.canonicalFilePath();
    for (const QString& file : runFiles)
    {
        if (!log.isEmpty() && QFileInfo(file).canonicalFilePath() == log)
        {
            NMErr(ctx, << "The log file '" << logFile.toStdString() << "' is the file '" << file.toStdString()
                       << "' of the run; it is not overwritten!");
            return false;
        }
    }
    // opening the log empties the file: only an earlier log may be replaced
    if (!NMLoggingProvider::mayHoldLog(logFile))
    {
        NMErr(ctx, << "The log file '" << logFile.toStdString()
                   << "' exists and is no log file of the engine; it is not overwritten!");
        return false;
    }
    return true;
}

bool configureModel(const YAML::Node& modelConfig, NMModelController* mController, int& nErrors)
{
    NMEngineConfigReport report(nErrors);
    return applyYamlModelConfig(modelConfig, mController, report);
}

bool doModel(const QString& userFile, QString& workspace, const QString& enginePath, bool bLogProv)
{
    const bool bYaml = hasExtension(userFile, {QStringLiteral("yaml"), QStringLiteral("yml")});
    QString modelFile = bYaml ? QString() : userFile;
    NMRunFile run;
    if (bYaml)
    {
        try
        {
            run = readRunFile(userFile);
        }
        catch (const std::exception& e)
        {
            NMErr(ctx, << "ERROR: " << e.what());
            return false;
        }
        if (!run.hasEngineConfig)
        {
            NMErr(ctx, << "No 'EngineConfig' found in YAML file!");
            return false;
        }
    }

    NMLoggingProvider* provider = NMLoggingProvider::This();
    NMLogger* logger = provider->getLogger();

    const std::unique_ptr<NMModelController> owner(new NMModelController());
    NMModelController* controller = owner.get();
    controller->setLogger(logger);
    // no process of the model may read or write the log file
    controller->setLogFileName(provider->getLogFileName());
    // ends before the controller is deleted
    NMErrorLineCount loggedErrors(logger, controller);

    controller->updateSettings(QStringLiteral("ORVANEPath"), enginePath);
    controller->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));

    if (bYaml)
    {
        controller->updateSettings(QStringLiteral("ConfigPath"), QFileInfo(userFile).canonicalPath());
        if (workspace.isEmpty())
        {
            workspace = controller->processStringParameter(nullptr, run.workspace);
        }
    }
    takeDirectorySettings(controller, workspace);

    // the workspace is known by now, so that a run file may name its model and log file in it;
    // otherwise a log file named after the workspace would land in the file-system root
    if (bYaml)
    {
        modelFile = controller->processStringParameter(nullptr, run.modelFile);
        if (!provider->isLogFileOpen() && !run.logFile.isEmpty())
        {
            const QString logFile = controller->processStringParameter(nullptr, run.logFile);
            if (!isLogFileAllowed(logFile, {userFile, modelFile}))
            {
                return false;
            }
            provider->setLogFileName(logFile);
            controller->setLogFileName(provider->getLogFileName());
            logger->setLogLevel(NMLogger::NM_LOG_INFO);
            provider->writeStartLine();
        }
    }

    if (!hasExtension(modelFile, {QStringLiteral("ovm")}))
    {
        NMErr(ctx, << "Invalid model specified!");
        return false;
    }

    logger->setHtmlMode(false);
    provider->connectLogger();

    NMModelSerialiser reader;
    reader.setModelController(controller);
    reader.setLogger(logger);
    addRootComponent(controller);
    reader.parseComponent(modelFile, nullptr, controller);
    // a model that did not read as written is not run: parts of it would be missing, or run with
    // values it never asked for
    if (loggedErrors.count() > 0)
    {
        provider->writeLogMsg(QStringLiteral("ERROR - The model does not run, as its model file has errors!"));
        return false;
    }

    int nConfigErrors = 0;
    if (bYaml && run.modelConfig.IsDefined())
    {
        try
        {
            configureModel(run.modelConfig, controller, nConfigErrors);
        }
        catch (const std::exception& e)
        {
            ++nConfigErrors;
            NMErr(ctx, << e.what());
        }
    }

    // a run with half of its configuration would write other outputs than the requested ones
    if (nConfigErrors > 0)
    {
        provider->writeLogMsg(QStringLiteral("ERROR - Model Configuration: The model does not run, as its "
                                             "configuration has errors!"));
        return false;
    }

    GDALAllRegister();
    setSqliteTempDirectory(workspace);

    if (run.logProvenance || bLogProv)
    {
        controller->setLogProvOn();
    }

    // a run that starts no process did nothing the model asked for
    std::atomic<int> nStarted{0};
    countStartedProcesses(controller, nStarted);
    {
        const NMTerminationWatch::RunScope scope(controller);
        // a termination before the scope began would find no run to abort
        if (!NMTerminationWatch::wasTerminated())
        {
            controller->executeModel(QStringLiteral("root"));
        }
    }
    // a run that failed has said why already
    if (nStarted == 0 && loggedErrors.count() == 0)
    {
        NMErr(ctx, << "The model '" << modelFile.toStdString() << "' executed no process!");
    }

    GDALDestroyDriverManager();
    return loggedErrors.count() == 0 && nConfigErrors == 0 && nStarted > 0;
}
