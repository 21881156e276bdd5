/*
 * Produces the image of random values by driving a typed source that instantiateObject makes for
 * the output pixel type and dimension count. The setters only store lists of texts. For a step,
 * linkParameters fetches the values by name, turns them into numbers and passes them through
 * setVecParam and setParam, which pick the typed class that matches the source. Nothing reaches
 * the source before it is made, so instantiateObject has to come first.
 */
#include "NMRandomImageSourceWrapper.h"

#include <cmath>
#include <utility>

#include "NMMfwException.h"
#include "NMProcess.txx"
#include "NMRandomImageSourceWrapper_Internal.h"
#include "nmParameterNumbers.h"

NMRandomImageSourceWrapper::NMRandomImageSourceWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMRandomImageSourceWrapper"));
    mInputComponentType = mOutputComponentType = otb::ImageIOBase::FLOAT;
    mInputNumBands = mOutputNumBands = 1;
    // With two output dimensions as the start value, size, spacing and origin each need exactly
    // two numbers until the count is changed.
    mInputNumDimensions = mOutputNumDimensions = 2;
    mParameterHandling = NM_USE_UP;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("ImageSize"), QStringLiteral("Size"));
    mUserProperties.insert(QStringLiteral("ImageSpacing"), QStringLiteral("Spacing"));
    mUserProperties.insert(QStringLiteral("ImageOrigin"), QStringLiteral("Origin"));
    mUserProperties.insert(QStringLiteral("MaxValue"), QStringLiteral("MaxValue"));
    mUserProperties.insert(QStringLiteral("MinValue"), QStringLiteral("MinValue"));
}

NMRandomImageSourceWrapper::~NMRandomImageSourceWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMRandomImageSourceWrapper::setImageSize(QList<QStringList> size)
{
    mImageSize = std::move(size);
    emit nmChanged();
}

void NMRandomImageSourceWrapper::setImageSpacing(QList<QStringList> spacing)
{
    mImageSpacing = std::move(spacing);
    emit nmChanged();
}

void NMRandomImageSourceWrapper::setImageOrigin(QList<QStringList> origin)
{
    mImageOrigin = std::move(origin);
    emit nmChanged();
}

void NMRandomImageSourceWrapper::setMaxValue(QStringList max)
{
    mMaxValue = std::move(max);
    emit nmChanged();
}

void NMRandomImageSourceWrapper::setMinValue(QStringList min)
{
    mMinValue = std::move(min);
    emit nmChanged();
}

void NMRandomImageSourceWrapper::instantiateObject()
{
    instantiateTyped<NMRandomImageSourceWrapper_Internal>();
}

QSharedPointer<NMItkDataObjectWrapper> NMRandomImageSourceWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMRandomImageSourceWrapper_Internal>(idx);
}

bool NMRandomImageSourceWrapper::setVecParam(const QString& name, const std::vector<double>& values)
{
    // A false from here becomes an exception in linkVecParam. With two dimensions, a list of three
    // values is refused and not cut.
    if (!mbIsInitialised || values.size() != mOutputNumDimensions)
    {
        return false;
    }
    if (name == QLatin1String("ImageSize"))
    {
        // a pixel count beyond 2^63 would wrap round in the buffer's size
        double pixels = 1;
        // Both tests are needed. Two sizes of 2^32 each pass alone, but their product of 2^64 is
        // refused; after a size of 0 the product stays 0, so only the test on the single size
        // catches a following 2^63.
        for (const double size : values)
        {
            pixels *= size;
            if (size < 0 || size >= 0x1p63 || pixels >= 0x1p63)
            {
                return false;
            }
        }
    }
    else if (name != QLatin1String("ImageSpacing") && name != QLatin1String("ImageOrigin"))
    {
        return false;
    }
    // The lambda uses only the type of its argument: its Type is the operations class for the
    // pixel type and dimension count in force.
    return dispatchTyped<NMRandomImageSourceWrapper_Internal>(
        [&](auto typed) { decltype(typed)::Type::setVecParam(mOtbProcess, name, values); });
}

void NMRandomImageSourceWrapper::setParam(const QString& name, double value)
{
    if (mbIsInitialised)
    {
        dispatchTyped<NMRandomImageSourceWrapper_Internal>(
            [&](auto typed) { decltype(typed)::Type::setParam(mOtbProcess, name, value); });
    }
}

void NMRandomImageSourceWrapper::throwInvalid(const char* name) const
{
    NMMfwException e(NMMfwException::NMProcess_InvalidParameter);
    e.setSource(objectName().toStdString());
    // specified: this source's refusal carries no "!"
    e.setDescription(QStringLiteral("Invalid value for '%1'").arg(QLatin1String(name)).toStdString());
    throw e;
}

void NMRandomImageSourceWrapper::linkVecParam(const char* name)
{
    const QVariant value = getParameter(QLatin1String(name));
    if (!value.isValid())
    {
        return;
    }
    const QStringList texts = value.toStringList();
    std::vector<double> numbers;
    // The false lets negative numbers through here, because an origin may be negative; a negative
    // size is refused by setVecParam instead. An empty list skips setVecParam, so the source keeps
    // what it has.
    if (!NMParameterNumbers(texts, mOutputNumDimensions, false, numbers)
        || (!numbers.empty() && !setVecParam(QLatin1String(name), numbers)))
    {
        throwInvalid(name);
    }
    if (!numbers.empty())
    {
        // Recorded only once the source has taken the values, for example nm:ImageSize="100 50".
        addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(name), texts.join(QLatin1Char(' '))));
    }
}

void NMRandomImageSourceWrapper::linkParam(const char* name)
{
    const QVariant value = getParameter(QLatin1String(name));
    if (!value.isValid())
    {
        return;
    }
    // an empty list gives an empty text, which is no number; infinities are clamped to the type
    bool ok = false;
    const double number = value.toString().toDouble(&ok);
    // The text "nan" converts with ok set to true, so it needs its own test.
    if (!ok || std::isnan(number))
    {
        throwInvalid(name);
    }
    setParam(QLatin1String(name), number);
    // The record holds the text as given, not the value left after clamping: 300 for an unsigned
    // 8-bit type is recorded as 300 and applied as 255.
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(name), value.toString()));
}

void NMRandomImageSourceWrapper::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    if (!mbIsInitialised)
    {
        return;
    }
    // The values are applied one by one, so a refused ImageOrigin throws when size and spacing are
    // already set on the source.
    for (const char* name : {"ImageSize", "ImageSpacing", "ImageOrigin"})
    {
        linkVecParam(name);
    }
    for (const char* name : {"MaxValue", "MinValue"})
    {
        linkParam(name);
    }
}
