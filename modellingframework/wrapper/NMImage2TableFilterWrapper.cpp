/*
 * Connects the untyped process interface to the image-to-table filter for one pixel type and
 * dimension count. The overrides hand their calls to typed templates with
 * NMImage2TableFilterWrapper_Internal as the argument, and linkParameters() also passes this
 * object along. The step helpers at the end turn a property's value for the current step into
 * text, names or integers; they return false on failure and write their result argument only on
 * success.
 */
#include "NMImage2TableFilterWrapper.h"

#include "NMImage2TableFilterWrapper_Internal.h"
#include "NMProcess.txx"

NMImage2TableFilterWrapper::NMImage2TableFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMImage2TableFilterWrapper"));
    mInputNumBands = mOutputNumBands = 1;
    mParameterHandling = NM_USE_UP;

    // The list is emptied first, so it holds just the properties inserted below. The two with a
    // differing text come first; the loop enters the others under their own name.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumDimensions"));
    for (const char* name : {"TableFileName", "TableName", "ImageVarName", "UpdateMode", "NcImageContainer",
                             "NcGroupName", "StartIndex", "Size", "DimVarNames", "AuxVarNames"})
    {
        mUserProperties.insert(QLatin1String(name), QLatin1String(name));
    }
}

NMImage2TableFilterWrapper::~NMImage2TableFilterWrapper() = default;

void NMImage2TableFilterWrapper::instantiateObject()
{
    instantiateTyped<NMImage2TableFilterWrapper_Internal>();
}

void NMImage2TableFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                             const QString& name)
{
    setTypedInput<NMImage2TableFilterWrapper_Internal>(idx, input, name, QStringLiteral("Image2Table"));
}

QSharedPointer<NMItkDataObjectWrapper> NMImage2TableFilterWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMImage2TableFilterWrapper_Internal>(idx);
}

void NMImage2TableFilterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    setTypedRAT<NMImage2TableFilterWrapper_Internal>(idx, input);
}

QSharedPointer<NMItkDataObjectWrapper> NMImage2TableFilterWrapper::getRAT(unsigned int idx)
{
    return getTypedRAT<NMImage2TableFilterWrapper_Internal>(idx);
}

void NMImage2TableFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMImage2TableFilterWrapper_Internal>(this, step, repo);
}

// A value that did not evaluate leaves text as the caller passed it, whereas an empty but valid
// value overwrites it and returns true.
bool NMImage2TableFilterWrapper::stepText(const char* property, std::string& text)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    text = value.toString().toStdString();
    return true;
}

bool NMImage2TableFilterWrapper::stepNames(const char* property, std::vector<std::string>& names)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList list = value.toStringList();
    // Cleared only after the validity check, so a failed property keeps the caller's names. A
    // valid empty list gives true and no names.
    names.clear();
    for (const QString& name : list)
    {
        names.push_back(name.toStdString());
    }
    return true;
}

// False has two meanings, told apart by refusal: untouched when the property did not evaluate,
// filled when a text is no integer. The caller therefore has to pass it in empty.
bool NMImage2TableFilterWrapper::stepIntegers(const char* property, std::vector<int>& values, QString& refusal)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    std::vector<int> numbers;
    for (const QString& text : value.toStringList())
    {
        bool ok = false;
        // For {"4", "x"} toInt() yields 4 and then 0 with ok false. That 0 reaches only numbers,
        // which is dropped on return. A number too large for an int fails the same way.
        numbers.push_back(text.toInt(&ok));
        if (!ok)
        {
            refusal = invalidValueText(QLatin1String(property));
            return false;
        }
    }
    values = std::move(numbers);
    return true;
}
