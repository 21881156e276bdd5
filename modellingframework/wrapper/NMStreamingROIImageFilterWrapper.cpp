/*
 * Cuts a region out of a scalar image by handing the work to a filter made for the pixel type and
 * dimension count. The setters keep one text list per step; when a step is linked, the typed code
 * receives this process and can ask stepValues for that step's numbers. Before instantiateObject
 * has made the filter, getOutput gives null.
 */
#include "NMStreamingROIImageFilterWrapper.h"

#include <utility>

#include "NMProcess.txx"
#include "NMStreamingROIImageFilterWrapper_Internal.h"
#include "nmParameterNumbers.h"

NMStreamingROIImageFilterWrapper::NMStreamingROIImageFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMStreamingROIImageFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    // One band on both sides, since the filter takes scalar images.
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

// specified: each setter stores the value and announces it, also when it is unchanged
void NMStreamingROIImageFilterWrapper::setROIIndex(QList<QStringList> index)
{
    mROIIndex = std::move(index);
    emit nmChanged();
}

void NMStreamingROIImageFilterWrapper::setROISize(QList<QStringList> size)
{
    mROISize = std::move(size);
    emit nmChanged();
}

void NMStreamingROIImageFilterWrapper::setROIOrigin(QList<QStringList> origin)
{
    mROIOrigin = std::move(origin);
    emit nmChanged();
}

void NMStreamingROIImageFilterWrapper::setROILength(QList<QStringList> length)
{
    mROILength = std::move(length);
    emit nmChanged();
}

void NMStreamingROIImageFilterWrapper::instantiateObject()
{
    instantiateTyped<NMStreamingROIImageFilterWrapper_Internal>();
}

void NMStreamingROIImageFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    setTypedInput<NMStreamingROIImageFilterWrapper_Internal>(idx, input, name, QStringLiteral("ExtractImageRegion"),
                                                             QStringLiteral("single-band"));
}

QSharedPointer<NMItkDataObjectWrapper> NMStreamingROIImageFilterWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMStreamingROIImageFilterWrapper_Internal>(idx);
}

void NMStreamingROIImageFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMStreamingROIImageFilterWrapper_Internal>(this, step, repo);
}

template <class T>
bool NMStreamingROIImageFilterWrapper::stepValues(const char* property, bool nonNegative, std::vector<T>& values,
                                                  QString& refusal)
{
    const QVariant value = getParameter(QLatin1String(property));
    // Here refusal stays untouched, so a caller that passed it in empty can tell a failed
    // expression from a refused list.
    if (!value.isValid())
    {
        return false;
    }
    const QStringList texts = value.toStringList();
    // The list needs one number per dimension: with two dimensions "10", "20" gives the values 10
    // and 20, while a list of three texts is refused.
    if (!NMParameterNumbers(texts, mInputNumDimensions, nonNegative, values))
    {
        refusal = invalidValueText(QLatin1String(property));
        return false;
    }
    // Recorded after the check, so refused values leave no entry; "10", "20" for ROIIndex becomes
    // nm:ROIIndex="10 20". Both texts go into one arg call, so a percent sign in a value is not
    // taken for a placeholder.
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), texts.join(QLatin1Char(' '))));
    return true;
}

// The template's body is visible in this unit alone, so the typed units link against these two
// instances; a further number type needs its own line here.
template bool NMStreamingROIImageFilterWrapper::stepValues(const char*, bool, std::vector<long>&, QString&);
template bool NMStreamingROIImageFilterWrapper::stepValues(const char*, bool, std::vector<double>&, QString&);
