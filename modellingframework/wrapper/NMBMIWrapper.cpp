#include "NMBMIWrapper.h"

#include <iostream>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QTime>

#include <yaml-cpp/yaml.h>

#include "NMBMIWrapper_Internal.h"
#include "NMModelController.h"
#include "NMProcess.txx"
#include "PythonBMI.h"
#include "nmFileSystemName.h"

namespace
{
/*! A value for a provenance attribute: its double quotes become single ones. */
QString provValue(QString text)
{
    return text.replace(QLatin1Char('"'), QLatin1Char('\''));
}

QString flagText(bool flag)
{
    return flag ? QStringLiteral("1") : QStringLiteral("0");
}
} // namespace

NMBMIWrapper::NMBMIWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMBMIWrapper"));
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("YamlConfigFileName"), QStringLiteral("YamlConfigFileName"));
}

NMBMIWrapper::~NMBMIWrapper() = default;

void NMBMIWrapper::setYamlConfigFileName(const QString& name)
{
    mYamlConfigFileName = name;
    emit nmChanged();
}

void NMBMIWrapper::instantiateObject()
{
    instantiatePixelPair<NMBMIWrapper_Internal>();
}

void NMBMIWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input, const QString& name)
{
    setPixelPairInput<NMBMIWrapper_Internal>(idx, input, name, QStringLiteral("BMIModel"));
}

QSharedPointer<NMItkDataObjectWrapper> NMBMIWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMBMIWrapper_Internal>(idx);
}

QSharedPointer<NMItkDataObjectWrapper> NMBMIWrapper::getOutput(const QString& name)
{
    if (name == QLatin1String("AuxTab"))
    {
        return wrapOutput(nullptr, mAuxTab.GetPointer());
    }
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* image = nullptr;
    dispatchPixelPair<NMBMIWrapper_Internal>(
        [&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, name); });
    return wrapOutput(image, nullptr);
}

void NMBMIWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMBMIWrapper_Internal>(this, step, repo);
}

void NMBMIWrapper::logMsg(NMLogger::LogEventType type, const QString& msg)
{
    if (mLogger != nullptr)
    {
        nmLogNow(mLogger, type, msg);
    }
}

void NMBMIWrapper::linkModel(unsigned int step)
{
    const QVariant configName = getParameter(QStringLiteral("YamlConfigFileName"));
    if (configName.isValid())
    {
        mParsedYamlConfigFileName = configName.toString();
        addRunTimeParaProvN(QStringLiteral("nm:YamlConfigFileName=\"%1\"").arg(provValue(mParsedYamlConfigFileName)));
    }

    // the model's input variables that the step's inputs feed, by position
    const QStringList inputNames = getInputUserIDs(step);
    mInputNames.clear();
    for (const QString& name : inputNames)
    {
        mInputNames.push_back(name.toStdString());
    }
    addRunTimeParaProvN(QStringLiteral("nm:InputNames=\"%1\"").arg(provValue(inputNames.join(QLatin1Char(' ')))));

    initialiseBMILibrary();
    if (!mPtrBMILib)
    {
        std::cerr << "ERROR - NMBMIWrapper::internalLinkParameters, l. " << __LINE__
                  << ": BMI library initialisation failed!" << std::endl;
        throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                   QStringLiteral("BMI library initialisation failed!"));
    }
    QStringList outputNames;
    for (const std::string& name : mPtrBMILib->GetOutputVarNames())
    {
        outputNames << QString::fromStdString(name);
    }
    addRunTimeParaProvN(QStringLiteral("nm:OutputNames=\"%1\"").arg(provValue(outputNames.join(QLatin1Char(' ')))));
}

bool NMBMIWrapper::parseYamlConfig()
{
    const QFileInfo file(mParsedYamlConfigFileName);
    if (mParsedYamlConfigFileName.isEmpty() || !file.isFile() || !file.isReadable())
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("Failed reading BMI model configuration from '%1'!").arg(mYamlConfigFileName));
        return false;
    }
    try
    {
        const YAML::Node root = YAML::LoadFile(nmFileSystemName(mParsedYamlConfigFileName));
        if (!root.IsMap() || !root["OrvaneBMIConfig"])
        {
            logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("OrvaneBMIConfig not found in yaml!"));
            return false;
        }
        const YAML::Node config = root["OrvaneBMIConfig"];
        std::string type;
        if (config.IsMap())
        {
            const auto text = [&](const char* key, QString& member) {
                member.clear();
                if (config[key])
                {
                    member = QString::fromStdString(config[key].as<std::string>());
                }
                logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 = %2").arg(QLatin1String(key), member));
            };
            const auto flag = [&](const char* key, bool& member) {
                if (config[key])
                {
                    member = config[key].as<bool>();
                }
                logMsg(NMLogger::NM_LOG_DEBUG, QStringLiteral("%1 = %2").arg(QLatin1String(key), flagText(member)));
            };
            QString typeText;
            text("type", typeText);
            type = typeText.toStdString();
            text("class_name", mBMIClassName);
            text("library_name", mComponentName);
            text("path", mComponentPath);

            mComponentPathList.clear();
            for (const QString& folder : mComponentPath.split(QLatin1Char(':'), Qt::SkipEmptyParts))
            {
                const QFileInfo info(folder);
                if (!info.isDir() || !info.isReadable())
                {
                    logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("path: '%1' is not a readable path!").arg(folder));
                    return false;
                }
                mComponentPathList << folder;
            }
            flag("issink", mIsSink);
            flag("streamable", mbIsStreamable);
            flag("threadable", mbIsThreadable);
        }
        // specified: any other type than "bmi-python" is a native model, which cannot run here either
        mBMIComponentType = type == "bmi-python" ? NM_BMI_COMPONENT_TYPE_PYTHON : NM_BMI_COMPONENT_TYPE_NATIVE;
        if (!type.empty() && mBMIComponentType == NM_BMI_COMPONENT_TYPE_NATIVE)
        {
            warnFallback(QStringLiteral("type"), QString::fromStdString(type), {QStringLiteral("bmi-python")},
                         QStringLiteral("a native model"));
        }
        return true;
    }
    catch (const YAML::Exception& e)
    {
        logMsg(NMLogger::NM_LOG_ERROR, QString::fromStdString(e.what()));
    }
    return false;
}

void NMBMIWrapper::initialiseBMILibrary()
{
    // no model of an earlier step is driven in place of one that did not initialise
    mPtrBMILib.reset();
    if (!parseYamlConfig())
    {
        return;
    }
    NMModelController* ctrl = getModelController();
    if (mBMIComponentType == NM_BMI_COMPONENT_TYPE_PYTHON && parent() != nullptr && ctrl != nullptr)
    {
        ctrl->registerPythonRequest(parent()->objectName());
    }
    if (mBMIComponentType != NM_BMI_COMPONENT_TYPE_PYTHON)
    {
        logMsg(NMLogger::NM_LOG_INFO, QStringLiteral("Oopsi - can't handle native libs yet :-("));
        return;
    }

    std::vector<std::string> folders;
    for (const QString& folder : mComponentPathList)
    {
        folders.push_back(QFileInfo(folder).absoluteFilePath().toStdString());
    }
    const QString module = QFileInfo(mComponentName).fileName().section(QLatin1Char('.'), 0, 0);
    auto bridge = std::make_shared<bmi::PythonBMI>(module.toStdString(), folders, mBMIClassName.toStdString(),
                                                   hostName().toStdString(), ctrl);
    if (mLogger != nullptr)
    {
        bridge->setWrapLog(this, &NMBMIWrapper::bmilog);
    }
    bridge->Initialize(mParsedYamlConfigFileName.toStdString());
    if (!bridge->isInitialised())
    {
        logMsg(NMLogger::NM_LOG_ERROR, QStringLiteral("Failed initialising '%1'!").arg(mComponentName));
        return;
    }
    try
    {
        logMsg(NMLogger::NM_LOG_INFO,
               QStringLiteral("Successfully initialised '%1'!").arg(QString::fromStdString(bridge->GetComponentName())));
    }
    catch (const std::exception& e)
    {
        logMsg(NMLogger::NM_LOG_ERROR,
               QStringLiteral("Failed initialisation of '%1': %2").arg(mComponentName, QString::fromUtf8(e.what())));
        return;
    }
    mPtrBMILib = bridge;
}

void NMBMIWrapper::bmilog(int level, const char* msg)
{
    if (mLogger == nullptr)
    {
        std::cerr << hostName().toStdString() << " - BMI ERROR: " << msg << std::endl;
        return;
    }
    static const NMLogger::LogEventType levels[] = {NMLogger::NM_LOG_DEBUG, NMLogger::NM_LOG_DEBUG,
                                                    NMLogger::NM_LOG_INFO,  NMLogger::NM_LOG_WARN,
                                                    NMLogger::NM_LOG_ERROR, NMLogger::NM_LOG_ERROR};
    if (level >= 0 && level <= 5)
    {
        nmLogNow(mLogger, levels[level], QString::fromUtf8(msg));
    }
}

void NMBMIWrapper::abortExecution()
{
    NMProcess::abortExecution();
    // only a model that runs: a KeyboardInterrupt left pending would meet the next Python call
    std::lock_guard<std::mutex> lock(mRunningMutex);
    if (mRunningFilter.IsNotNull())
    {
        orvane_python::interruptMainThread();
    }
}
