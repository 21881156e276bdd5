/*
 * Resamples an image through a typed filter chosen by input pixel type, output pixel type and
 * dimension count. The setters store texts for the steps, and the NMProcess helpers forward
 * creation, input, output and linking to the typed class. During linking that class gets this
 * object and calls back the private step methods, which fetch a step's value, check it, record it
 * in the provenance and return it as a plain type.
 */
#include "NMResampleImageFilterWrapper.h"

#include <utility>

#include "NMProcess.txx"
#include "NMResampleImageFilterWrapper_Internal.h"
#include "nmParameterNumbers.h"

NMResampleImageFilterWrapper::NMResampleImageFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMResampleImageFilterWrapper"));
    mInputNumBands = mOutputNumBands = 1;
    mOutputNumDimensions = 2;
    mParameterHandling = NM_USE_UP;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("InterpolationMethod"), QStringLiteral("InterpolationMethod"));
    mUserProperties.insert(QStringLiteral("DefaultPixelValue"), QStringLiteral("DefaultPixelValue"));
    mUserProperties.insert(QStringLiteral("OutputSpacing"), QStringLiteral("OutputSpacing"));
    mUserProperties.insert(QStringLiteral("OutputOrigin"), QStringLiteral("OutputOrigin"));
    // The key has to stay "Size", the name of the property and the one stepSize asks for; only the
    // name it maps to is "OutputSize".
    mUserProperties.insert(QStringLiteral("Size"), QStringLiteral("OutputSize"));
}

NMResampleImageFilterWrapper::~NMResampleImageFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMResampleImageFilterWrapper::setInterpolationMethod(QStringList method)
{
    mInterpolationMethod = std::move(method);
    emit nmChanged();
}

void NMResampleImageFilterWrapper::setDefaultPixelValue(QStringList value)
{
    mDefaultPixelValue = std::move(value);
    emit nmChanged();
}

void NMResampleImageFilterWrapper::setOutputSpacing(QList<QStringList> spacing)
{
    mOutputSpacing = std::move(spacing);
    emit nmChanged();
}

void NMResampleImageFilterWrapper::setOutputOrigin(QList<QStringList> origin)
{
    mOutputOrigin = std::move(origin);
    emit nmChanged();
}

void NMResampleImageFilterWrapper::setSize(QList<QStringList> size)
{
    mSize = std::move(size);
    emit nmChanged();
}

void NMResampleImageFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMResampleImageFilterWrapper_Internal>();
}

void NMResampleImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                               const QString& name)
{
    setPixelPairInput<NMResampleImageFilterWrapper_Internal>(idx, input, name, QStringLiteral("ResampleImage"));
}

QSharedPointer<NMItkDataObjectWrapper> NMResampleImageFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutput<NMResampleImageFilterWrapper_Internal>(idx);
}

void NMResampleImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMResampleImageFilterWrapper_Internal>(this, step, repo);
}

// Leaves method untouched when it returns false. The text is not checked against the known
// interpolation methods here.
bool NMResampleImageFilterWrapper::stepMethod(std::string& method)
{
    const QVariant value = getParameter(QStringLiteral("InterpolationMethod"));
    if (!value.isValid())
    {
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:InterpolationMethod=\"%1\"").arg(value.toString()));
    method = value.toString().toStdString();
    return true;
}

bool NMResampleImageFilterWrapper::stepDefaultPixelValue(double& pixelValue)
{
    const QVariant value = getParameter(QStringLiteral("DefaultPixelValue"));
    if (!value.isValid())
    {
        return false;
    }
    bool ok = false;
    pixelValue = value.toString().toDouble(&ok);
    if (!ok)
    {
        refuseValue(QStringLiteral("DefaultPixelValue"));
    }
    // The record is rounded to six significant digits, so 1234567 appears as 1.23457e+06, while
    // the caller gets the full value.
    addRunTimeParaProvN(QStringLiteral("nm:DefaultPixelValue=\"%1\"").arg(QString::number(pixelValue, 'g', 6)));
    return true;
}

// The template can be defined in this source file because its two users, stepCoordinates with
// double and stepSize with long, follow below.
template <class T>
bool NMResampleImageFilterWrapper::stepValues(const char* property, unsigned int numDims, bool nonNegative,
                                              std::vector<T>& values)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    const QStringList texts = value.toStringList();
    // numbers beyond the dimension count are ignored; a missing one would be taken from nowhere
    const std::size_t count = static_cast<std::size_t>(texts.size());
    // The list's own length is passed as the expected count, so surplus numbers do not count as an
    // error. With two dimensions, "10" alone is refused, "10 10 5" goes on, and an empty list
    // passes the length test.
    if ((count > 0 && count < numDims) || !NMParameterNumbers(texts, count, nonNegative, values))
    {
        refuseValue(QLatin1String(property));
    }
    // Covers both remaining cases: three numbers for two dimensions lose the last one, and an
    // empty list becomes two zeros.
    values.resize(numDims, T(0));
    // The record keeps the list as given, including numbers that were cut off.
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), texts.join(QLatin1Char(' '))));
    return true;
}

// Negative and fractional numbers are accepted, since an origin may lie below zero.
bool NMResampleImageFilterWrapper::stepCoordinates(const char* property, unsigned int numDims,
                                                   std::vector<double>& values)
{
    return stepValues(property, numDims, false, values);
}

// Only whole numbers from 0 up pass, so a size of 10.5 is refused although stepCoordinates would
// take it.
bool NMResampleImageFilterWrapper::stepSize(unsigned int numDims, std::vector<long>& size)
{
    return stepValues("Size", numDims, true, size);
}
