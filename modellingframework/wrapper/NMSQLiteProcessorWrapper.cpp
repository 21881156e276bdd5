#include "NMSQLiteProcessorWrapper.h"

#include <utility>

#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMProcess.txx"
#include "NMSQLiteProcessorWrapper_Internal.h"

NMSQLiteProcessorWrapper::NMSQLiteProcessorWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMSQLiteProcessorWrapper"));
    mInputComponentType = otb::ImageIOBase::INT;
    mParameterHandling = NM_USE_UP;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("SQLStatement"), QStringLiteral("SQLStatement"));
}

NMSQLiteProcessorWrapper::~NMSQLiteProcessorWrapper() = default;

void NMSQLiteProcessorWrapper::setSQLStatement(QStringList statements)
{
    mSQLStatement = std::move(statements);
    emit nmChanged();
}

void NMSQLiteProcessorWrapper::instantiateObject()
{
    instantiateTyped<NMSQLiteProcessorWrapper_Internal>(QStringLiteral("SQLProcessor"));
}

void NMSQLiteProcessorWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                           const QString& name)
{
    setTypedInput<NMSQLiteProcessorWrapper_Internal>(idx, input, name, QStringLiteral("SQLProcessor"));
}

QSharedPointer<NMItkDataObjectWrapper> NMSQLiteProcessorWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMSQLiteProcessorWrapper_Internal>(idx);
}

void NMSQLiteProcessorWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    setTypedRAT<NMSQLiteProcessorWrapper_Internal>(idx, input);
}

QSharedPointer<NMItkDataObjectWrapper> NMSQLiteProcessorWrapper::getRAT(unsigned int idx)
{
    return getTypedRAT<NMSQLiteProcessorWrapper_Internal>(idx);
}

void NMSQLiteProcessorWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMSQLiteProcessorWrapper_Internal>(this, step, repo);
}

bool NMSQLiteProcessorWrapper::stepStatement(std::string& sql)
{
    const QVariant value = getParameter(QStringLiteral("SQLStatement"));
    if (!value.isValid())
    {
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:SQLStatement=\"%1\"").arg(value.toString()));
    sql = value.toString().toStdString();
    return true;
}

std::vector<std::string> NMSQLiteProcessorWrapper::stepInputNames(unsigned int step)
{
    std::vector<std::string> names;
    const unsigned short pos = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step),
                                                         static_cast<unsigned short>(mInputComponents.size()));
    if (pos >= mInputComponents.size())
    {
        return names;
    }
    const QStringList& specs = mInputComponents.at(pos);
    for (int i = 0; i < specs.size(); ++i)
    {
        NMModelComponent* comp = nullptr;
        if (mController != nullptr)
        {
            comp = mController->getComponent(mController->getComponentNameFromInputSpec(specs.at(i)));
        }
        const QString name = comp != nullptr && !comp->getUserID().isEmpty() ? comp->getUserID()
                                                                              : QStringLiteral("L%1").arg(i);
        names.push_back(name.toStdString());
    }
    return names;
}

NM_EXPORT_WRAPPER_FACTORY(NMSQLiteProcessorWrapperFactory)
