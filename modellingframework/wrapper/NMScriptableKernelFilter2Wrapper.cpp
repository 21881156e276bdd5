#include "NMScriptableKernelFilter2Wrapper.h"

#include <utility>

#include <QThread>

#include "otbAttributeTable.h"

#include "NMEnumeratedValue.h"
#include "NMProcess.txx"
#include "NMScriptableKernelFilter2Wrapper_Internal.h"
#include "nmNoData.h"
#include "nmSetIfChanged.h"

NMScriptableKernelFilter2Wrapper::NMScriptableKernelFilter2Wrapper(QObject* parent) : NMProcess(parent)
{
    setObjectName(QStringLiteral("NMScriptableKernelFilter2Wrapper"));
    mParameterHandling = NM_USE_UP;
    mKernelShapeType = tr("RECTANGULAR");
    mKernelShapeEnum = QStringList{QStringLiteral("RECTANGULAR"), QStringLiteral("CIRCULAR")};
    const int ideal = QThread::idealThreadCount();
    mNumThreads = ideal < 0 ? 1u : static_cast<unsigned int>(ideal);

    mAuxDataIdx = 1;
    mInputNumBands = mOutputNumBands = 1;
    mOutputNumDimensions = 2;
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::FLOAT;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("Radius"), QStringLiteral("KernelRadius"));
    mUserProperties.insert(QStringLiteral("KernelShapeType"), QStringLiteral("KernelShape"));
    mUserProperties.insert(QStringLiteral("InitScript"), QStringLiteral("InitScript"));
    mUserProperties.insert(QStringLiteral("KernelScript"), QStringLiteral("KernelScript"));
    mUserProperties.insert(QStringLiteral("Nodata"), QStringLiteral("NodataValue"));
    mUserProperties.insert(QStringLiteral("NumThreads"), QStringLiteral("NumThreads"));
}

NMScriptableKernelFilter2Wrapper::~NMScriptableKernelFilter2Wrapper() = default;

void NMScriptableKernelFilter2Wrapper::setRadius(QList<QStringList> radius)
{
    if (NMSetIfChanged(mRadius, std::move(radius)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setKernelScript(QStringList script)
{
    if (NMSetIfChanged(mKernelScript, std::move(script)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setInitScript(QStringList script)
{
    if (NMSetIfChanged(mInitScript, std::move(script)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setKernelShapeType(QString shape)
{
    if (NMSetIfChanged(mKernelShapeType, std::move(shape)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setOutputVarName(QStringList name)
{
    if (NMSetIfChanged(mOutputVarName, std::move(name)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setNodata(QStringList nodata)
{
    if (NMSetIfChanged(mNodata, std::move(nodata)))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::setNumThreads(unsigned int numThreads)
{
    if (NMSetIfChanged(mNumThreads, numThreads))
    {
        emit nmChanged();
    }
}

void NMScriptableKernelFilter2Wrapper::instantiateObject()
{
    instantiatePixelPair<NMScriptableKernelFilter2Wrapper_Internal>(QStringLiteral("MapKernelScript2"));
}

void NMScriptableKernelFilter2Wrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    // the filter would drop it, and the script would then miss the name without a hint
    setPixelPairInput<NMScriptableKernelFilter2Wrapper_Internal>(idx, input, name, QStringLiteral("the kernel script"));
}

QSharedPointer<NMItkDataObjectWrapper> NMScriptableKernelFilter2Wrapper::getOutput(unsigned int idx)
{
    if (static_cast<int>(idx) == mAuxDataIdx)
    {
        return wrapOutput(nullptr, mAuxTab);
    }
    return getPixelPairOutput<NMScriptableKernelFilter2Wrapper_Internal>(idx);
}

void NMScriptableKernelFilter2Wrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    setPixelPairTable<NMScriptableKernelFilter2Wrapper_Internal>(idx, input);
}

void NMScriptableKernelFilter2Wrapper::linkParameters(unsigned int step, const Repository& repo)
{
    const QVariant shape = getParameter(QStringLiteral("KernelShapeType"));
    if (shape.isValid())
    {
        NMCheckEnumerated(parent() != nullptr ? parent()->objectName() : objectName(), QStringLiteral("KernelShapeType"),
                          shape.toString(), mKernelShapeEnum);
    }
    linkPixelPairParameters<NMScriptableKernelFilter2Wrapper_Internal>(this, step, repo);
}

bool NMScriptableKernelFilter2Wrapper::stepRadius(unsigned int numDims, std::vector<int>& radius)
{
    const QVariant value = getParameter(QStringLiteral("Radius"));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList elements = value.toStringList();
    radius.assign(numDims, 0);
    for (int i = 0; i < elements.size(); ++i)
    {
        bool ok = false;
        const int r = elements.at(i).toInt(&ok, 10);
        // a negative radius would wrap round to a window of astronomic size
        if (!ok || r < 0)
        {
            throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("Invalid value for 'Radius'!"));
        }
        if (static_cast<unsigned int>(i) < numDims)
        {
            radius[static_cast<std::size_t>(i)] = r;
        }
    }
    // no radius means no neighbourhood; a partial one is a mistake, not a shape
    if (!elements.isEmpty() && static_cast<unsigned int>(elements.size()) < numDims)
    {
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   QStringLiteral("Invalid value for 'Radius'! It needs %1 values, one per dimension, but has %2.")
                       .arg(numDims)
                       .arg(elements.size()));
    }
    addRunTimeParaProvN(QStringLiteral("nm:Radius=\"%1\"").arg(elements.join(QLatin1Char(' '))));
    return true;
}

bool NMScriptableKernelFilter2Wrapper::stepText(const char* property, bool simplify, bool skipEmpty,
                                                std::string& text)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    const QString stepValue = simplify ? value.toString().simplified() : value.toString();
    if (skipEmpty && stepValue.isEmpty())
    {
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), stepValue));
    text = stepValue.toStdString();
    return true;
}

bool NMScriptableKernelFilter2Wrapper::stepNodata(double& nodata)
{
    const QVariant value = getParameter(QStringLiteral("Nodata"));
    if (!value.isValid())
    {
        return false;
    }
    const QString text = value.toString().trimmed();
    if (text.isEmpty())
    {
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   QStringLiteral("Missing value for 'Nodata'! The kernel script needs the value it writes where a "
                                  "result does not fit the output pixel type."));
    }
    bool ok = false;
    nodata = text.toDouble(&ok);
    if (!ok)
    {
        throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("Invalid value for 'Nodata'!"));
    }
    // a value the type cannot hold would be written as another one, which then means nodata
    if (!NMPixelTypeHolds(mOutputComponentType, nodata))
    {
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   QStringLiteral("Invalid value for 'Nodata'! The output pixel type %1 cannot hold %2.")
                       .arg(NMItkDataObjectWrapper::getComponentTypeString(getOutputNMComponentType()), text));
    }
    addRunTimeParaProvN(QStringLiteral("nm:Nodata=\"%1\"").arg(value.toString()));
    return true;
}

std::vector<std::string> NMScriptableKernelFilter2Wrapper::stepInputNames(unsigned int step)
{
    const QStringList names = getInputUserIDs(step);
    addRunTimeParaProvN(QStringLiteral("nm:InputNames=\"%1\"").arg(names.join(QLatin1Char(' '))));

    std::vector<std::string> result;
    for (const QString& name : names)
    {
        result.push_back(name.toStdString());
    }
    return result;
}

NM_EXPORT_WRAPPER_FACTORY(NMScriptableKernelFilter2WrapperFactory)
