#include "NMFlowAccumulationFilterWrapper.h"

#include <utility>

#include "NMEnumeratedValue.h"
#include "NMFlowAccumulationFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMFlowAccumulationFilterWrapper::NMFlowAccumulationFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMFlowAccumulationFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputComponentType = otb::ImageIOBase::FLOAT;
    mInputNumBands = mOutputNumBands = 1;
    mInputNumDimensions = mOutputNumDimensions = 2;

    mNodata << QStringLiteral("0");
    mAlgorithmType = tr("MFD");
    mAlgorithmEnum << QStringLiteral("MFD") << QStringLiteral("Dinf") << QStringLiteral("MFDw");
    mFlowExponent << QStringLiteral("4");
    mFlowLengthType = QStringLiteral("NO_FLOWLENGTH");
    mFlowLengthEnum << QStringLiteral("NO_FLOWLENGTH") << QStringLiteral("DOWNSTREAM") << QStringLiteral("UPSTREAM");

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("AlgorithmType"), QStringLiteral("Algorithm"));
    mUserProperties.insert(QStringLiteral("FlowExponent"), QStringLiteral("FlowExponent"));
    mUserProperties.insert(QStringLiteral("FlowLengthType"), QStringLiteral("FlowLength"));
    mUserProperties.insert(QStringLiteral("Nodata"), QStringLiteral("Nodata"));
}

NMFlowAccumulationFilterWrapper::~NMFlowAccumulationFilterWrapper() = default;

void NMFlowAccumulationFilterWrapper::setNodata(QStringList nodata)
{
    mNodata = std::move(nodata);
    emit nmChanged();
}

void NMFlowAccumulationFilterWrapper::setAlgorithmType(QString type)
{
    mAlgorithmType = std::move(type);
    emit nmChanged();
}

void NMFlowAccumulationFilterWrapper::setFlowExponent(QStringList exponent)
{
    mFlowExponent = std::move(exponent);
    emit nmChanged();
}

void NMFlowAccumulationFilterWrapper::setFlowLengthType(QString type)
{
    mFlowLengthType = std::move(type);
    emit nmChanged();
}

void NMFlowAccumulationFilterWrapper::instantiateObject()
{
    instantiateTyped<NMFlowAccumulationFilterWrapper_Internal>();
}

void NMFlowAccumulationFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                  const QString& name)
{
    setTypedInput<NMFlowAccumulationFilterWrapper_Internal>(idx, input, name, QStringLiteral("RAMFlowAcc"));
    if (!name.isEmpty())
    {
        // the filter finds the roles of named inputs in lower case
        dispatchTyped<NMFlowAccumulationFilterWrapper_Internal>([&](auto typed) {
            decltype(typed)::Type::setInputName(mOtbProcess, idx, name.toLower().toStdString());
        });
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMFlowAccumulationFilterWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMFlowAccumulationFilterWrapper_Internal>(idx);
}

void NMFlowAccumulationFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMFlowAccumulationFilterWrapper_Internal>(this, step, repo);
}

bool NMFlowAccumulationFilterWrapper::stepName(const char* property, const QStringList& allowed, std::string& text)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    const QString simplified = value.toString().simplified();
    // an unknown algorithm would route nothing and an unknown flow length give the accumulation
    NMCheckEnumerated(hostName(), QLatin1String(property), simplified, allowed);
    text = simplified.toStdString();
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), simplified));
    return true;
}

bool NMFlowAccumulationFilterWrapper::stepNumber(const char* property, bool integer, double& value)
{
    const QVariant given = getParameter(QLatin1String(property));
    if (!given.isValid())
    {
        return false;
    }
    bool ok = false;
    value = integer ? given.toString().toInt(&ok) : given.toString().toDouble(&ok);
    if (!ok)
    {
        refuseValue(QLatin1String(property));
    }
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property)).arg(value));
    return true;
}
