#include "NMStreamingROIImageFilterWrapper.h"

#include <utility>

#include "NMStreamingROIImageFilterWrapper_Internal.h"
#include "nmParameterNumbers.h"
#include "nmPixelTypes.h"
#include "nmSetIfChanged.h"

NMStreamingROIImageFilterWrapper::NMStreamingROIImageFilterWrapper(QObject* parent) : NMProcess(parent)
{
    setObjectName(QStringLiteral("NMStreamingROIImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("ROIIndex"), QStringLiteral("ROIIndex"));
    mUserProperties.insert(QStringLiteral("ROISize"), QStringLiteral("ROISize"));
    mUserProperties.insert(QStringLiteral("ROIOrigin"), QStringLiteral("ROIOrigin"));
    mUserProperties.insert(QStringLiteral("ROILength"), QStringLiteral("ROILength"));
}

NMStreamingROIImageFilterWrapper::~NMStreamingROIImageFilterWrapper() = default;

void NMStreamingROIImageFilterWrapper::setROIIndex(QList<QStringList> index)
{
    if (NMSetIfChanged(mROIIndex, std::move(index)))
    {
        emit nmChanged();
    }
}

void NMStreamingROIImageFilterWrapper::setROISize(QList<QStringList> size)
{
    if (NMSetIfChanged(mROISize, std::move(size)))
    {
        emit nmChanged();
    }
}

void NMStreamingROIImageFilterWrapper::setROIOrigin(QList<QStringList> origin)
{
    if (NMSetIfChanged(mROIOrigin, std::move(origin)))
    {
        emit nmChanged();
    }
}

void NMStreamingROIImageFilterWrapper::setROILength(QList<QStringList> length)
{
    if (NMSetIfChanged(mROILength, std::move(length)))
    {
        emit nmChanged();
    }
}

template <class TFunc>
bool NMStreamingROIImageFilterWrapper::dispatch(TFunc&& func)
{
    return NMDispatchPixelType<NMStreamingROIImageFilterWrapper_Internal>(mInputComponentType, mInputNumDimensions,
                                                                          std::forward<TFunc>(func));
}

void NMStreamingROIImageFilterWrapper::throwError(NMMfwException::ExceptionType type, const QString& source,
                                                  const QString& description) const
{
    NMMfwException e(type);
    e.setSource(source.toStdString());
    e.setDescription(description.toStdString());
    throw e;
}

void NMStreamingROIImageFilterWrapper::instantiateObject()
{
    if (mbIsInitialised)
    {
        return;
    }
    // a step without a filter would only log at its update and hand on no image
    mOtbProcess = nullptr;
    if (!dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); }))
    {
        throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                   parent() != nullptr ? parent()->objectName() : objectName(),
                   QStringLiteral("ExtractImageRegion has no filter for %1 pixels and %2 dimension(s)!")
                       .arg(NMItkDataObjectWrapper::getComponentTypeString(getInputNMComponentType()))
                       .arg(mInputNumDimensions));
    }
    mbIsInitialised = true;
}

void NMStreamingROIImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    if (!mbIsInitialised)
    {
        return;
    }
    itk::DataObject* object = input.isNull() ? nullptr : input->getDataObject();
    bool connected = false;
    dispatch([&](auto typed) {
        connected = decltype(typed)::Type::setNthInput(mOtbProcess, mInputNumBands, idx, object, name);
    });
    if (!connected)
    {
        // the filter would run without input and fail with the toolkit's less telling message
        throwError(NMMfwException::NMProcess_InvalidInput, parent() != nullptr ? parent()->objectName() : objectName(),
                   QStringLiteral("Input %1 ('%2') is no %3-dimensional single-band image of %4 pixels, which "
                                  "ExtractImageRegion takes!")
                       .arg(idx)
                       .arg(name)
                       .arg(mInputNumDimensions)
                       .arg(NMItkDataObjectWrapper::getComponentTypeString(getInputNMComponentType())));
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMStreamingROIImageFilterWrapper::getOutput(unsigned int idx)
{
    if (!mbIsInitialised)
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    itk::DataObject* image = nullptr;
    dispatch([&](auto typed) { image = decltype(typed)::Type::getOutput(mOtbProcess, mInputNumBands, idx); });
    return QSharedPointer<NMItkDataObjectWrapper>::create(nullptr, image, mInputComponentType, mInputNumDimensions,
                                                          mInputNumBands);
}

void NMStreamingROIImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    if (!mbIsInitialised)
    {
        return;
    }
    dispatch([&](auto typed) {
        decltype(typed)::Type::internalLinkParameters(mOtbProcess, mInputNumBands, this, step, repo);
    });
}

template <class T>
bool NMStreamingROIImageFilterWrapper::stepValues(const char* property, bool nonNegative, std::vector<T>& values,
                                                  QString& refusal)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList texts = value.toStringList();
    if (!NMParameterNumbers(texts, mInputNumDimensions, nonNegative, values))
    {
        refusal = QStringLiteral("Invalid value for '%1'!").arg(QLatin1String(property));
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), texts.join(QLatin1Char(' '))));
    return true;
}

template bool NMStreamingROIImageFilterWrapper::stepValues(const char*, bool, std::vector<long>&, QString&);
template bool NMStreamingROIImageFilterWrapper::stepValues(const char*, bool, std::vector<double>&, QString&);

NM_EXPORT_WRAPPER_FACTORY(NMStreamingROIImageFilterWrapperFactory)
