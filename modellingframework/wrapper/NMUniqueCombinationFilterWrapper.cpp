#include "NMUniqueCombinationFilterWrapper.h"

#include <utility>

#include "otbAttributeTable.h"

#include "NMUniqueCombinationFilterWrapper_Internal.h"
#include "NMTypedProcessSupport.h"
#include "nmPixelTypes.h"
#include "nmSetIfChanged.h"

NMUniqueCombinationFilterWrapper::NMUniqueCombinationFilterWrapper(QObject* parent) : NMProcess(parent)
{
    setObjectName(QStringLiteral("NMUniqueCombinationFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("OutputImageFileName"), QStringLiteral("OutputImageFileName"));
    mUserProperties.insert(QStringLiteral("InputNodata"), QStringLiteral("NodataValue"));
}

NMUniqueCombinationFilterWrapper::~NMUniqueCombinationFilterWrapper() = default;

void NMUniqueCombinationFilterWrapper::setOutputImageFileName(QStringList names)
{
    if (NMSetIfChanged(mOutputImageFileName, std::move(names)))
    {
        emit nmChanged();
    }
}

void NMUniqueCombinationFilterWrapper::setInputNodata(QList<QStringList> nodata)
{
    if (NMSetIfChanged(mInputNodata, std::move(nodata)))
    {
        emit nmChanged();
    }
}

template <class TFunc>
bool NMUniqueCombinationFilterWrapper::dispatch(TFunc&& func)
{
    return NMDispatchPixelTypePair<NMUniqueCombinationFilterWrapper_Internal>(
        mInputComponentType, mOutputComponentType, mOutputNumDimensions, std::forward<TFunc>(func));
}

void NMUniqueCombinationFilterWrapper::instantiateObject()
{
    if (mbIsInitialised)
    {
        return;
    }
    mOtbProcess = nullptr;
    if (!dispatch([&](auto typed) { decltype(typed)::Type::createInstance(mOtbProcess, mInputNumBands); }))
    {
        throwError(NMMfwException::NMProcess_UninitialisedProcessObject,
                   QStringLiteral("UniqueCombination has no driver for %1 input pixels, %2 output pixels and %3 "
                                  "dimension(s)!")
                       .arg(NMComponentTypeText(mInputComponentType), NMComponentTypeText(mOutputComponentType))
                       .arg(mOutputNumDimensions));
    }
    mbIsInitialised = true;
}

void NMUniqueCombinationFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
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
        throwError(NMMfwException::NMProcess_InvalidInput,
                   QStringLiteral("Input %1 ('%2') is no %3-dimensional image of %4 pixels, which UniqueCombination "
                                  "takes!")
                       .arg(idx)
                       .arg(name)
                       .arg(mOutputNumDimensions)
                       .arg(NMComponentTypeText(mInputComponentType)));
    }
}

void NMUniqueCombinationFilterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    if (!mbIsInitialised)
    {
        return;
    }
    otb::AttributeTable::Pointer table = input.isNull() ? nullptr : input->getOTBTab();
    dispatch([&](auto typed) { decltype(typed)::Type::setRAT(mOtbProcess, mInputNumBands, idx, table); });
}

QSharedPointer<NMItkDataObjectWrapper> NMUniqueCombinationFilterWrapper::getOutput(unsigned int idx)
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

QSharedPointer<NMItkDataObjectWrapper> NMUniqueCombinationFilterWrapper::getRAT(unsigned int idx)
{
    if (!mbIsInitialised || mOtbProcess.IsNull())
    {
        return QSharedPointer<NMItkDataObjectWrapper>();
    }
    otb::AttributeTable::Pointer table;
    dispatch([&](auto typed) { table = decltype(typed)::Type::getRAT(mOtbProcess, mInputNumBands, idx); });
    return NMWrapOutput(nullptr, table, mOutputComponentType, mOutputNumDimensions, mOutputNumBands);
}

void NMUniqueCombinationFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    if (!mbIsInitialised)
    {
        return;
    }
    dispatch([&](auto typed) {
        decltype(typed)::Type::internalLinkParameters(mOtbProcess, mInputNumBands, this, step, repo);
    });
}

bool NMUniqueCombinationFilterWrapper::stepOutputImageFileName(QString& name)
{
    const QVariant value = getParameter(QStringLiteral("OutputImageFileName"));
    if (!value.isValid())
    {
        return false;
    }
    name = value.toString();
    addRunTimeParaProvN(QStringLiteral("nm:OutputImageFileName=\"%1\"").arg(name));
    return true;
}

bool NMUniqueCombinationFilterWrapper::stepInputNodata(std::vector<long long>& nodata)
{
    const QVariant value = getParameter(QStringLiteral("InputNodata"));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList texts = value.toStringList();
    for (int pos = 0; pos < texts.size(); ++pos)
    {
        bool ok = false;
        const long long v = texts.at(pos).toLongLong(&ok, 10);
        if (!ok)
        {
            throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("Invalid value for 'InputNodata'!"));
        }
        nodata.push_back(v);
        addRunTimeParaProvN(QStringLiteral("nm:InputNodata-%1=\"%2\"").arg(pos).arg(v));
    }
    return true;
}

std::vector<std::string> NMUniqueCombinationFilterWrapper::stepImageNames(unsigned int step)
{
    const QStringList names = getInputUserIDs(step);
    std::vector<std::string> result;
    for (int i = 0; i < names.size(); ++i)
    {
        addRunTimeParaProvN(QStringLiteral("nm:InputUserID-%1=\"%2\"").arg(i).arg(names.at(i)));
        result.push_back(names.at(i).toStdString());
    }
    return result;
}

NM_EXPORT_WRAPPER_FACTORY(NMUniqueCombinationFilterWrapperFactory)
