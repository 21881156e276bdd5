#include "NMSumZonesFilterWrapper.h"

#include <utility>

#include "otbAttributeTable.h"

#include "NMSumZonesFilterWrapper_Internal.h"
#include "NMTypedProcessSupport.h"
#include "nmPixelTypes.h"
#include "nmSetIfChanged.h"

NMSumZonesFilterWrapper::NMSumZonesFilterWrapper(QObject* parent) : NMProcess(parent)
{
    setObjectName(QStringLiteral("NMSumZonesFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputComponentType = otb::ImageIOBase::FLOAT;
    mOutputComponentType = otb::ImageIOBase::INT;
    mInputNumBands = mOutputNumBands = 1;
    mOutputNumDimensions = 2;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("ValueImagePixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("ZoneImagePixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("IgnoreNodataValue"), QStringLiteral("IgnoreNodataValue"));
    mUserProperties.insert(QStringLiteral("NodataValue"), QStringLiteral("NodataValue"));
    mUserProperties.insert(QStringLiteral("HaveMaxKeyRows"), QStringLiteral("HaveMaxKeyRows"));
    mUserProperties.insert(QStringLiteral("ZoneTableFileName"), QStringLiteral("ZoneTableFileName"));
}

NMSumZonesFilterWrapper::~NMSumZonesFilterWrapper() = default;

void NMSumZonesFilterWrapper::setIgnoreNodataValue(QStringList values)
{
    if (NMSetIfChanged(mIgnoreNodataValue, std::move(values)))
    {
        emit nmChanged();
    }
}

void NMSumZonesFilterWrapper::setNodataValue(QStringList values)
{
    if (NMSetIfChanged(mNodataValue, std::move(values)))
    {
        emit nmChanged();
    }
}

void NMSumZonesFilterWrapper::setHaveMaxKeyRows(QStringList values)
{
    if (NMSetIfChanged(mHaveMaxKeyRows, std::move(values)))
    {
        emit nmChanged();
    }
}

void NMSumZonesFilterWrapper::setZoneTableFileName(QStringList names)
{
    if (NMSetIfChanged(mZoneTableFileName, std::move(names)))
    {
        emit nmChanged();
    }
}

template <class TFunc>
bool NMSumZonesFilterWrapper::dispatch(TFunc&& func)
{
    return NMDispatchPixelTypePair<NMSumZonesFilterWrapper_Internal>(mInputComponentType, mOutputComponentType,
                                                                     mOutputNumDimensions, std::forward<TFunc>(func));
}

void NMSumZonesFilterWrapper::instantiateObject()
{
    if (mbIsInitialised)
    {
        return;
    }
    mOtbProcess = nullptr;
    if (!dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); }))
    {
        throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                   QStringLiteral("SummarizeZones has no filter for %1 value pixels, %2 zone pixels and %3 "
                                  "dimension(s)!")
                       .arg(NMComponentTypeText(mInputComponentType), NMComponentTypeText(mOutputComponentType))
                       .arg(mOutputNumDimensions));
    }
    mbIsInitialised = true;
}

void NMSumZonesFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                          const QString& name)
{
    if (!mbIsInitialised)
    {
        return;
    }
    // the name decides the role; inputs named neither take it from their position
    const QString lower = name.toLower();
    unsigned int role = idx;
    if (lower.contains(QLatin1String("zone")))
    {
        role = 0;
    }
    else if (lower.contains(QLatin1String("value")))
    {
        role = 1;
    }
    else if (idx > 1)
    {
        return;
    }
    itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
    bool connected = false;
    dispatch([&](auto typed) {
        connected = decltype(typed)::Type::setNthInput(mOtbProcess, mInputNumBands, role, object, lower);
    });
    if (!connected)
    {
        throwError(NMMfwException::NMProcess_InvalidInput,
                   QStringLiteral("Input %1 ('%2') is no %3-dimensional image of %4 pixels, which SummarizeZones "
                                  "takes as its %5 image!")
                       .arg(idx)
                       .arg(name)
                       .arg(mOutputNumDimensions)
                       .arg(NMComponentTypeText(role == 0 ? mOutputComponentType : mInputComponentType),
                            role == 0 ? QStringLiteral("zone") : QStringLiteral("value")));
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMSumZonesFilterWrapper::getOutput(unsigned int idx)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* image = nullptr;
    dispatch([&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, idx); });
    return NMWrapOutput(image, getRAT(idx)->getOTBTab(), mOutputComponentType, mOutputNumDimensions,
                        mOutputNumBands);
}

QSharedPointer<NMItkDataObjectWrapper> NMSumZonesFilterWrapper::getRAT(unsigned int idx)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    otb::AttributeTable::Pointer table;
    dispatch([&](auto typed) { table = decltype(typed)::Type::getRAT(mOtbProcess, mInputNumBands, idx); });
    return NMWrapOutput(nullptr, table, mOutputComponentType, mOutputNumDimensions, mOutputNumBands);
}

void NMSumZonesFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    if (!mbIsInitialised)
    {
        return;
    }
    dispatch([&](auto typed) {
        decltype(typed)::Type::internalLinkParameters(mOtbProcess, mInputNumBands, this, step, repo);
    });
}

bool NMSumZonesFilterWrapper::stepSwitch(const char* property, bool& on)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    bool ok = false;
    const int number = value.toInt(&ok);
    if (!ok)
    {
        throwError(NMMfwException::NMProcess_InvalidParameter,
                   QStringLiteral("Invalid value for '%1'!").arg(QLatin1String(property)));
    }
    on = number != 0;
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), on ? QStringLiteral("1")
                                                                                         : QStringLiteral("0")));
    return true;
}

bool NMSumZonesFilterWrapper::stepNodata(double& nodata)
{
    const QVariant value = getParameter(QStringLiteral("NodataValue"));
    if (!value.isValid())
    {
        return false;
    }
    bool ok = false;
    nodata = value.toDouble(&ok);
    if (!ok)
    {
        throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("Invalid value for 'NodataValue'!"));
    }
    addRunTimeParaProvN(QStringLiteral("nm:NodataValue=\"%1\"").arg(value.toString()));
    return true;
}

bool NMSumZonesFilterWrapper::stepTableFileName(QString& name)
{
    const QVariant value = getParameter(QStringLiteral("ZoneTableFileName"));
    if (!value.isValid())
    {
        return false;
    }
    name = value.toString();
    addRunTimeParaProvN(QStringLiteral("nm:ZoneTableFileName=\"%1\"").arg(name));
    return true;
}

NM_EXPORT_WRAPPER_FACTORY(NMSumZonesFilterWrapperFactory)
