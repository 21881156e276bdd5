#include "NMEngineModelRun.h"

#include <atomic>
#include <exception>
#include <string>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMetaProperty>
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
#include "nmlog.h"

namespace
{
const char* const ctx = "ORVANE_engine";

QString yamlText(const YAML::Node& node)
{
    // never a null QString: an empty scalar is a valid, empty value
    QString text = QString::fromStdString(node.as<std::string>());
    return text.isNull() ? QStringLiteral("") : text;
}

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

/*! The texts of a sequence of scalars; \a ok turns false for any other node, so that a single
 *  value given for a list is refused rather than read as an empty list. */
QStringList yamlStringList(const YAML::Node& node, bool& ok)
{
    QStringList list;
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        ok = node[i].IsScalar();
        if (ok)
        {
            list << yamlText(node[i]);
        }
    }
    return list;
}

QList<QStringList> yamlStringListList(const YAML::Node& node, bool& ok)
{
    QList<QStringList> list;
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        list << yamlStringList(node[i], ok);
    }
    return list;
}

QList<QList<QStringList>> yamlStringListListList(const YAML::Node& node, bool& ok)
{
    QList<QList<QStringList>> list;
    ok = ok && isYamlSequence(node);
    for (std::size_t i = 0; ok && i < node.size(); ++i)
    {
        list << yamlStringListList(node[i], ok);
    }
    return list;
}

/*! The list \a read gives, or an invalid value when it finds a node that is no list. */
template <class TRead>
QVariant listValue(TRead read)
{
    bool ok = true;
    const auto list = read(ok);
    return ok ? QVariant::fromValue(list) : QVariant();
}

bool isListType(const QByteArray& type)
{
    return type == "QStringList" || type == "QList<QStringList>" || type == "QList<QList<QStringList> >";
}

/*! The declared type of \a obj's property \a name, or an empty text. */
QByteArray propertyType(const QObject* obj, const QString& name)
{
    const QMetaObject* meta = obj->metaObject();
    const int idx = meta->indexOfProperty(name.toUtf8().constData());
    return idx < 0 ? QByteArray() : QByteArray(meta->property(idx).typeName());
}

/*! Makes \a workspace SQLite's folder for temporary files; SQLite keeps the pointer, so the
 *  text lives for the rest of the process. */
void setSqliteTempDirectory(const QString& workspace)
{
    static std::string folder;
    folder = QFile::encodeName(workspace).toStdString();
    sqlite3_temp_directory = const_cast<char*>(folder.c_str());
}

/*! Configuration messages bypass the logger: no time stamp, no level filter. */
void configMessage(const QString& msg, int& nErrors)
{
    ++nErrors;
    NMLoggingProvider::This()->writeLogMsg(msg);
}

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
} // namespace

bool isLogFileAllowed(const QString& logFile, const QStringList& runFiles)
{
    const QString log = QFileInfo(logFile).canonicalFilePath();
    for (const QString& file : runFiles)
    {
        if (!log.isEmpty() && QFileInfo(file).canonicalFilePath() == log)
        {
            NMErr(ctx, << "The log file '" << logFile.toStdString() << "' is the file '" << file.toStdString()
                       << "' of the run; it is not overwritten!");
            return false;
        }
    }
    return true;
}

bool isYamlSequence(const YAML::Node& node)
{
    return node.IsDefined() && node.IsSequence();
}

QVariant parseYamlSetting(const YAML::const_iterator& nit, const QObject* obj)
{
    const YAML::Node value = nit->second;
    if (obj == nullptr)
    {
        if (isYamlSequence(value))
        {
            bool ok = true;
            const QStringList list = yamlStringList(value, ok);
            return ok ? QVariant(list.join(QLatin1Char(' '))) : QVariant();
        }
        return yamlText(value);
    }

    const QByteArray type = propertyType(obj, QString::fromStdString(nit->first.as<std::string>()));
    if (type == "QString")
    {
        return yamlText(value);
    }
    if (type == "QStringList")
    {
        return listValue([&](bool& ok) { return yamlStringList(value, ok); });
    }
    if (type == "QList<QStringList>")
    {
        return listValue([&](bool& ok) { return yamlStringListList(value, ok); });
    }
    if (type == "QList<QList<QStringList> >")
    {
        return listValue([&](bool& ok) { return yamlStringListListList(value, ok); });
    }
    // the other types take a single value, written as the model file writes it
    if (type.isEmpty() || !value.IsScalar())
    {
        return QVariant();
    }
    if (type == "bool")
    {
        bool flag = false;
        return YAML::convert<bool>::decode(value, flag) ? QVariant(flag) : QVariant();
    }
    if (type == "NMItkDataObjectWrapper::NMComponentType")
    {
        const NMItkDataObjectWrapper::NMComponentType pixel =
            NMItkDataObjectWrapper::getComponentTypeFromString(yamlText(value));
        return pixel == NMItkDataObjectWrapper::NM_UNKNOWN ? QVariant() : QVariant::fromValue(pixel);
    }
    return NMModelSerialiser::numberFromText(QString::fromLatin1(type), yamlText(value));
}

bool configureModel(const YAML::Node& modelConfig, NMModelController* mController, int& nErrors)
{
    for (YAML::const_iterator it = modelConfig.begin(); it != modelConfig.end(); ++it)
    {
        if (!it->second.IsDefined() || it->second.IsNull())
        {
            continue;
        }

        const QString entryName = QString::fromStdString(it->first.as<std::string>());
        if (entryName == QLatin1String("Settings"))
        {
            for (YAML::const_iterator sit = it->second.begin(); sit != it->second.end(); ++sit)
            {
                mController->updateSettings(QString::fromStdString(sit->first.as<std::string>()),
                                            parseYamlSetting(sit, nullptr));
            }
            continue;
        }

        NMModelComponent* comp = mController->getComponent(entryName);
        if (comp == nullptr)
        {
            configMessage(QStringLiteral("ERROR - Model Configuration: Couldn't find component '%1'!").arg(entryName),
                          nErrors);
            return true;
        }

        NMIterableComponent* aggregate = qobject_cast<NMIterableComponent*>(comp);
        for (YAML::const_iterator pit = it->second.begin(); pit != it->second.end(); ++pit)
        {
            const QString propName = QString::fromStdString(pit->first.as<std::string>());
            QObject* target = comp;
            if (!mController->getPropertyList(comp).contains(propName) && aggregate != nullptr
                && aggregate->getProcess() != nullptr
                && mController->getPropertyList(aggregate->getProcess()).contains(propName))
            {
                target = aggregate->getProcess();
            }

            const QVariant value = parseYamlSetting(pit, target);
            const QString fullName = entryName + QLatin1Char(':') + propName;
            const QByteArray type = propertyType(target, propName);
            const bool bDeclared = !type.isEmpty();
            if (isListType(type) && pit->second.IsScalar())
            {
                configMessage(QStringLiteral("ERROR - '%1' takes a list, not the single value '%2'!")
                                  .arg(fullName, yamlText(pit->second)),
                              nErrors);
                continue;
            }
            if (!value.isValid() || value.isNull())
            {
                configMessage(QStringLiteral("ERROR - Found invalid value for '%1'!").arg(fullName), nErrors);
                // a declared property keeps its value rather than being reset to its type's default
                if (bDeclared)
                {
                    continue;
                }
            }

            if (!target->setProperty(propName.toUtf8().constData(), value))
            {
                configMessage(QStringLiteral("ERROR - Failed setting '%1'!").arg(fullName), nErrors);
            }
        }
    }
    return false;
}

bool doModel(const QString& userFile, QString& workspace, const QString& enginePath, bool bLogProv)
{
    const bool bYaml = hasExtension(userFile, {QStringLiteral("yaml"), QStringLiteral("yml")});
    QString modelFile = bYaml ? QString() : userFile;
    QString yamlModelFile;
    QString yamlWorkspace;
    QString yamlLogFile;
    bool bYamlLogProv = false;
    YAML::Node modelConfig;

    if (bYaml)
    {
        try
        {
            const YAML::Node runFile = YAML::LoadFile(userFile.toStdString());
            const YAML::Node engineConfig = runFile["EngineConfig"];
            if (!engineConfig.IsDefined())
            {
                NMErr(ctx, << "No 'EngineConfig' found in YAML file!");
                return false;
            }
            yamlModelFile = engineConfigText(engineConfig, "modelfile");
            yamlWorkspace = engineConfigText(engineConfig, "workspace");
            yamlLogFile = engineConfigText(engineConfig, "logfile");
            if (engineConfig["logprovenance"].IsDefined())
            {
                bYamlLogProv = engineConfig["logprovenance"].as<bool>();
            }
            // assigning a missing key's node would throw, so only a present map is taken
            const YAML::Node config = runFile["ModelConfig"];
            if (config.IsDefined())
            {
                modelConfig = config;
            }
        }
        catch (const std::exception& e)
        {
            NMErr(ctx, << "ERROR: " << e.what());
            return false;
        }
    }

    NMLoggingProvider* provider = NMLoggingProvider::This();
    NMLogger* logger = provider->getLogger();

    NMModelController* controller = new NMModelController();
    controller->setLogger(logger);

    // the logger forms lines only at or above its level; its error lines decide the outcome
    static const QRegularExpression errorLine(QStringLiteral("^\\S* ERROR: "));
    std::atomic<int> nLoggedErrors{0};
    const QMetaObject::Connection errorWatch = QObject::connect(
        logger, &NMLogger::sendLogMsg, controller,
        [&nLoggedErrors](const QString& line)
        {
            if (errorLine.match(line).hasMatch())
            {
                ++nLoggedErrors;
            }
        },
        Qt::DirectConnection);

    controller->updateSettings(QStringLiteral("ORVANEPath"), enginePath);
    controller->updateSettings(QStringLiteral("TimeFormat"), QStringLiteral("yyyy-MM-ddThh:mm:ss.zzz"));

    if (bYaml)
    {
        controller->updateSettings(QStringLiteral("ConfigPath"), QFileInfo(userFile).canonicalPath());
        if (workspace.isEmpty())
        {
            workspace = controller->processStringParameter(nullptr, yamlWorkspace);
        }
    }

    {
        QSettings settings(QStringLiteral("ORVANE"), QStringLiteral("GUI"));
        settings.setIniCodec("UTF-8");
        settings.beginGroup(QStringLiteral("Directories"));
        if (workspace.isEmpty() && settings.contains(QStringLiteral("Workspace")))
        {
            workspace = settings.value(QStringLiteral("Workspace")).toString();
        }
        // files that go into the workspace must never land in the file-system root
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

    // the workspace is known by now, so that a run file may name its model and log file in it;
    // otherwise a log file named after the workspace would land in the file-system root
    if (bYaml)
    {
        modelFile = controller->processStringParameter(nullptr, yamlModelFile);
        if (!provider->isLogFileOpen() && !yamlLogFile.isEmpty())
        {
            const QString logFile = controller->processStringParameter(nullptr, yamlLogFile);
            if (!isLogFileAllowed(logFile, {userFile, modelFile}))
            {
                QObject::disconnect(errorWatch);
                delete controller;
                return false;
            }
            provider->setLogFileName(logFile);
            logger->setLogLevel(NMLogger::NM_LOG_INFO);
            provider->writeStartLine();
        }
    }

    if (!hasExtension(modelFile, {QStringLiteral("ovm")}))
    {
        NMErr(ctx, << "Invalid model specified!");
        QObject::disconnect(errorWatch);
        delete controller;
        return false;
    }

    logger->setHtmlMode(false);
    provider->connectLogger();

    NMModelSerialiser reader;
    reader.setModelController(controller);
    reader.setLogger(logger);

    NMSequentialIterComponent* root = new NMSequentialIterComponent();
    root->setObjectName(QStringLiteral("root"));
    root->setDescription(QStringLiteral("Top level model component managed by the ModelController"));
    controller->addComponent(root);

    reader.parseComponent(modelFile, nullptr, controller);
    // a model that did not read as written is not run: parts of it would be missing, or run with
    // values it never asked for
    if (nLoggedErrors > 0)
    {
        provider->writeLogMsg(QStringLiteral("ERROR - The model does not run, as its model file has errors!"));
        QObject::disconnect(errorWatch);
        delete controller;
        return false;
    }

    int nConfigErrors = 0;
    if (bYaml && modelConfig.IsDefined())
    {
        try
        {
            configureModel(modelConfig, controller, nConfigErrors);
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
        QObject::disconnect(errorWatch);
        delete controller;
        return false;
    }

    GDALAllRegister();
    setSqliteTempDirectory(workspace);

    if (bYamlLogProv || bLogProv)
    {
        controller->setLogProvOn();
    }

    // a run that starts no process did nothing the model asked for
    std::atomic<int> nStarted{0};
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

    controller->executeModel(QStringLiteral("root"));
    // a run that failed has said why already
    if (nStarted == 0 && nLoggedErrors == 0)
    {
        NMErr(ctx, << "The model '" << modelFile.toStdString() << "' executed no process!");
    }

    GDALDestroyDriverManager();
    QObject::disconnect(errorWatch);
    delete controller;

    return nLoggedErrors == 0 && nConfigErrors == 0 && nStarted > 0;
}
