/*
 * Computes distance, buffer or cost distance maps from image files that are named per step,
 * without taking data from the pipeline. The filter is made for the input pixel type, the step's
 * parameters are linked to it, and update() then lets the typed class read, compute and write the
 * images before the step position moves on. stepSettings() and stepFileName() are private helpers
 * for that typed class, which is a friend; they turn property values into plain numbers, flags and
 * names.
 */
#include "NMCostDistanceBufferImageWrapper.h"

#include <tuple>
#include <utility>

#include "NMCostDistanceBufferImageWrapper_Internal.h"
#include "NMProcess.txx"

NMCostDistanceBufferImageWrapper::NMCostDistanceBufferImageWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMCostDistanceBufferImageWrapper"));
    mInputComponentType = otb::ImageIOBase::INT;
    // The output type stays FLOAT whatever the input type is, because the typed class instantiates
    // its filter with a float output image.
    mOutputComponentType = otb::ImageIOBase::FLOAT;
    mInputNumBands = mOutputNumBands = 1;
    mInputNumDimensions = mOutputNumDimensions = 2;
    mParameterHandling = NM_USE_UP;
    mParamPos = 0;

    // The entries set by the base class are dropped first, so that just the properties named here
    // remain. The output pixel type is left out, as it cannot be chosen.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    for (const char* name : {"InputImageFileName", "CostImageFileName", "OutputImageFileName", "ObjectValueList",
                             "MaxDistance", "UseImageSpacing", "CreateBuffer", "BufferZoneIndicator"})
    {
        mUserProperties.insert(QLatin1String(name), QLatin1String(name));
    }
}

NMCostDistanceBufferImageWrapper::~NMCostDistanceBufferImageWrapper() = default;

// Stores the list and emits nmChanged even when the value is the same, as the other setters here
// do. File names are not checked at this point.
void NMCostDistanceBufferImageWrapper::setInputImageFileName(QStringList names)
{
    mInputImageFileName = std::move(names);
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setCostImageFileName(QStringList names)
{
    mCostImageFileName = std::move(names);
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setOutputImageFileName(QStringList names)
{
    mOutputImageFileName = std::move(names);
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setObjectValueList(QList<QStringList> values)
{
    mObjectValueList = std::move(values);
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setMaxDistance(QStringList distances)
{
    mMaxDistance = std::move(distances);
    emit nmChanged();
}

// A single switch for all steps, unlike the list properties, which can hold a value per step.
void NMCostDistanceBufferImageWrapper::setUseImageSpacing(bool use)
{
    mUseImageSpacing = use;
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setCreateBuffer(bool create)
{
    mCreateBuffer = create;
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::setBufferZoneIndicator(QStringList indicators)
{
    mBufferZoneIndicator = std::move(indicators);
    emit nmChanged();
}

void NMCostDistanceBufferImageWrapper::instantiateObject()
{
    instantiateTyped<NMCostDistanceBufferImageWrapper_Internal>();
}

void NMCostDistanceBufferImageWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    setTypedInput<NMCostDistanceBufferImageWrapper_Internal>(idx, input, name, QStringLiteral("CostDistanceBuffer"));
}

QSharedPointer<NMItkDataObjectWrapper> NMCostDistanceBufferImageWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMCostDistanceBufferImageWrapper_Internal>(idx);
}

void NMCostDistanceBufferImageWrapper::linkInputs(unsigned int /*step*/, const Repository& /*repo*/)
{
}

void NMCostDistanceBufferImageWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMCostDistanceBufferImageWrapper_Internal>(this, step, repo);
}

void NMCostDistanceBufferImageWrapper::update()
{
    if (mOtbProcess.IsNull())
    {
        // mended: does nothing, without an error, when not initialised — the base's update logs that there is no filter, as a step that writes no output would otherwise end as a success
        NMProcess::update();
        return;
    }
    // The position is kept from before the run, so that a step advances it by exactly one,
    // whatever execute() does to mParamPos. If execute() throws, neither the time stamp nor the
    // position is set here.
    const unsigned int pos = mParamPos;
    // The argument is just a tag: its Type is the typed class for the current pixel type and
    // dimension count, whose static execute() does the work.
    dispatchTyped<NMCostDistanceBufferImageWrapper_Internal>(
        [&](auto typed) { decltype(typed)::Type::execute(mOtbProcess, this); });
    mMTime = QDateTime::currentDateTimeUtc();
    mParamPos = pos + 1;
}

// A missing value and an empty name both come back as an empty string, so a caller cannot tell
// them apart.
QString NMCostDistanceBufferImageWrapper::stepFileName(const char* property)
{
    const QVariant value = getParameter(QLatin1String(property));
    return value.isValid() ? value.toString() : QString();
}

// Each value travels with a have flag, which tells a value that was not given from a real 0 or
// false. Object values are strict and fail the step when one is no number; a distance or indicator
// that does not parse counts as not given.
NMCostDistanceBufferImageWrapper::StepSettings NMCostDistanceBufferImageWrapper::stepSettings()
{
    StepSettings s;
    const QVariant objects = getParameter(QStringLiteral("ObjectValueList"));
    if (objects.isValid())
    {
        const QStringList values = objects.toStringList();
        for (const QString& v : values)
        {
            bool ok = false;
            s.categories.push_back(v.toDouble(&ok));
            if (!ok)
            {
                throwError(NMMfwException::NMProcess_InvalidParameter, QStringLiteral("Invalid ObjectValue!"));
            }
        }
        // Set for an empty list too, so categories may be empty although the flag is true. For the
        // values 3 and 7, categories holds 3.0 and 7.0 and the provenance gets "3 7".
        s.haveCategories = true;
        addRunTimeParaProvN(QStringLiteral("nm:ObjectValueList=\"%1\"").arg(values.join(QLatin1Char(' '))));
    }

    const QVariant distance = getParameter(QStringLiteral("MaxDistance"));
    QString shown;
    if (distance.isValid() && !distance.toString().isEmpty())
    {
        // The flag comes from the parse itself: "250.5" gives true and 250.5, while "abc" gives
        // false and leaves the recorded text empty.
        s.maxDistance = distance.toString().toDouble(&s.haveMaxDistance);
        shown = s.haveMaxDistance ? QStringLiteral("%1").arg(s.maxDistance) : QString();
    }
    addRunTimeParaProvN(QStringLiteral("nm:MaxDistance=\"%1\"").arg(shown));

    const QVariant indicator = getParameter(QStringLiteral("BufferZoneIndicator"));
    shown.clear();
    if (indicator.isValid() && !indicator.toString().isEmpty())
    {
        // Whole numbers only: "2" is taken, but "2.5" does not parse and leaves haveIndicator
        // false.
        s.indicator = indicator.toString().toInt(&s.haveIndicator);
        shown = s.haveIndicator ? QString::number(s.indicator) : QString();
    }
    addRunTimeParaProvN(QStringLiteral("nm:BufferZoneIndicator=\"%1\"").arg(shown));

    // The tuples carry pointers into s, so writing through have and on changes the result although
    // the tuples themselves are copies.
    for (auto [name, have, on] : {std::make_tuple("UseImageSpacing", &s.haveSpacing, &s.useSpacing),
                                  std::make_tuple("CreateBuffer", &s.haveBuffer, &s.createBuffer)})
    {
        // A switch without a value keeps its flag false and leaves no provenance entry, whereas
        // the distance and the indicator are recorded even when empty.
        const QVariant value = getParameter(QLatin1String(name));
        if (value.isValid() && !value.toString().isEmpty())
        {
            *have = true;
            *on = value.toBool();
            addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(name), *on ? QStringLiteral("1")
                                                                                           : QStringLiteral("0")));
        }
    }
    return s;
}
