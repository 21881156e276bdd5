#include "DUZizizFilterWrapper.h"

#include <utility>

#include <QFile>

#include "DUZizizFilterWrapper_Internal.h"
#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMProcess.txx"

namespace
{
QString quoted(const QString& prefix, const QString& value)
{
    return QStringLiteral("%1\"%2\"").arg(prefix, value);
}
} // namespace

DUZizizFilterWrapper::DUZizizFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("DUZizizFilterWrapper"));
    mParameterHandling = NM_USE_UP;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("OvsFileName"), QStringLiteral("OvsFileName"));
    mUserProperties.insert(QStringLiteral("TimeOut"), QStringLiteral("TimeOut"));
    mUserProperties.insert(QStringLiteral("ScenarioName"), QStringLiteral("ScenarioName"));
    mUserProperties.insert(QStringLiteral("GenerateReports"), QStringLiteral("GenerateReports"));
}

DUZizizFilterWrapper::~DUZizizFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void DUZizizFilterWrapper::setOvsFileName(QStringList fileNames)
{
    mOvsFileName = std::move(fileNames);
    emit nmChanged();
}

void DUZizizFilterWrapper::setTimeOut(QStringList timeOut)
{
    mTimeOut = std::move(timeOut);
    emit nmChanged();
}

void DUZizizFilterWrapper::setScenarioName(QStringList names)
{
    mScenarioName = std::move(names);
    emit nmChanged();
}

void DUZizizFilterWrapper::setGenerateReports(bool generate)
{
    mGenerateReports = generate;
    emit nmChanged();
}

void DUZizizFilterWrapper::instantiateObject()
{
    instantiateTyped<DUZizizFilterWrapper_Internal>();
}

void DUZizizFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                       const QString& /*name*/)
{
    if (!mbIsInitialised)
    {
        return;
    }
    itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
    dispatchTyped<DUZizizFilterWrapper_Internal>(
        [&](auto typed) { decltype(typed)::Type::setNthInput(mOtbProcess, idx, object); });
}

void DUZizizFilterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> tab)
{
    setTypedRAT<DUZizizFilterWrapper_Internal>(idx, tab);
}

QSharedPointer<NMItkDataObjectWrapper> DUZizizFilterWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<DUZizizFilterWrapper_Internal>(idx);
}

QSharedPointer<NMItkDataObjectWrapper> DUZizizFilterWrapper::getRAT(unsigned int idx)
{
    return getTypedRAT<DUZizizFilterWrapper_Internal>(idx);
}

void DUZizizFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<DUZizizFilterWrapper_Internal>(this, step, repo);
}

DUZizizFilterWrapper::StepSettings DUZizizFilterWrapper::stepSettings(unsigned int step)
{
    StepSettings s;
    NMModelController* controller = getModelController();

    if (controller != nullptr)
    {
        const QVariant workspace = controller->getSetting(QStringLiteral("Workspace"));
        if (workspace.isValid())
        {
            if (!workspace.toString().isEmpty())
            {
                s.workspace = workspace.toString().toStdString();
            }
            addRunTimeParaProvN(quoted(QStringLiteral("nm:Workspace="), workspace.toString()));
        }
    }

    if (parent() != nullptr)
    {
        const QString name = parent()->objectName();
        if (!name.isEmpty())
        {
            s.compName = name.toStdString();
        }
        addRunTimeParaProvN(quoted(QStringLiteral("nm:ComponentName="), name));
    }

    const QVariant ovsFileName = getParameter(QStringLiteral("OvsFileName"));
    if (ovsFileName.isValid())
    {
        QFile file(ovsFileName.toString());
        if (ovsFileName.toString().isEmpty() || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        {
            // both spellings are what users have seen for years and may search their logs for
            s.logRefusal = QStringLiteral("Invlid value for 'OvsFileName'!");
            s.refusal = QStringLiteral("Ivalid value for 'OvsFileName'!");
            return s;
        }
        const QString text = QString::fromLocal8Bit(file.readAll());
        file.close();
        // the text is expanded here once; the filter and the engine take it as it comes
        s.ovsSettings = (controller != nullptr ? controller->processStringParameter(this, text) : text).toStdString();
        addRunTimeParaProvN(quoted(QStringLiteral("nm:OvsFileName="), ovsFileName.toString()));
    }

    const QVariant timeOut = getParameter(QStringLiteral("TimeOut"));
    if (timeOut.isValid())
    {
        bool ok = false;
        const int seconds = timeOut.toInt(&ok);
        if (!ok)
        {
            s.refusal = s.logRefusal = invalidValueText(QStringLiteral("TimeOut"));
            return s;
        }
        s.timeOut = seconds;
        addRunTimeParaProvN(quoted(QStringLiteral("nm:TimeOut="), QString::number(seconds)));
    }

    // getParameter has evaluated the name's expressions already: it is not expanded again
    const QVariant scenario = getParameter(QStringLiteral("ScenarioName"));
    if (scenario.isValid())
    {
        s.scenarioName = scenario.toString().toStdString();
        addRunTimeParaProvN(quoted(QStringLiteral("nm:ScenarioName="), scenario.toString()));
    }

    s.generateReports = mGenerateReports;
    addRunTimeParaProvN(
        quoted(QStringLiteral("nm:GenerateReports="), mGenerateReports ? QStringLiteral("true") : QStringLiteral("false")));

    s.imageNames = imageNames(step);
    return s;
}

std::vector<std::string> DUZizizFilterWrapper::imageNames(unsigned int step) const
{
    std::vector<std::string> names;
    const int lists = mInputComponents.size();
    const int index = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step), static_cast<unsigned short>(lists));
    if (index >= lists)
    {
        return names;
    }
    NMModelController* controller = getModelController();
    const QStringList& specs = mInputComponents.at(index);
    for (int i = 0; i < specs.size(); ++i)
    {
        NMModelComponent* comp =
            controller != nullptr ? controller->getComponent(controller->getComponentNameFromInputSpec(specs.at(i)))
                                  : nullptr;
        names.push_back(comp != nullptr && !comp->getUserID().isEmpty() ? comp->getUserID().toStdString()
                                                                        : QStringLiteral("L%1").arg(i).toStdString());
    }
    return names;
}
