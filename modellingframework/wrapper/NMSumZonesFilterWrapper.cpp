/*
 * Summarises a value image over zones with a filter chosen by two pixel types: the process's input
 * type is that of the values, its output type that of the zones. Linking a step passes the
 * settings to the filter and then notes which inputs other components read as well. setNthInput
 * uses these notes to pick the role of the zone image, so a step has to be linked before its
 * inputs are connected. The step helpers read, check and record one setting apiece.
 */
#include "NMSumZonesFilterWrapper.h"

#include <utility>

#include <QSet>

#include "otbAttributeTable.h"

#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMProcess.txx"
#include "NMStepFiles.h"
#include "NMSumZonesFilterWrapper_Internal.h"

NMSumZonesFilterWrapper::NMSumZonesFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMSumZonesFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    // Defaults until the properties are set: float values and int zones. The output type describes
    // the zone image because that image is also output 0.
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

// specified: each setter stores the value and announces it, also when it is unchanged
void NMSumZonesFilterWrapper::setIgnoreNodataValue(QStringList values)
{
    mIgnoreNodataValue = std::move(values);
    emit nmChanged();
}

void NMSumZonesFilterWrapper::setNodataValue(QStringList values)
{
    mNodataValue = std::move(values);
    emit nmChanged();
}

void NMSumZonesFilterWrapper::setHaveMaxKeyRows(QStringList values)
{
    mHaveMaxKeyRows = std::move(values);
    emit nmChanged();
}

void NMSumZonesFilterWrapper::setZoneTableFileName(QStringList names)
{
    mZoneTableFileName = std::move(names);
    emit nmChanged();
}

void NMSumZonesFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMSumZonesFilterWrapper_Internal>();
}

void NMSumZonesFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                          const QString& name)
{
    // the name decides the role; inputs named neither take it from their position
    const QString lower = name.toLower();
    unsigned int role = idx;
    // Tested before "value", so a name holding both words, such as "ZoneValues", means the zone
    // image.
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
        // An unnamed third input is skipped without an error, whereas input 2 named "value2" has
        // already become the value image above.
        return;
    }
    if (role == 0)
    {
        // the filter hands a zone image over to its output only when nothing else reads it
        role = mStepInputsReadElsewhere.value(static_cast<int>(idx), false) ? 2 : 0;
        // Roles 0 and 2 both mean the zone image, hence the check against the output type. An
        // input without a note, as when there is no controller, counts as not shared and gets role
        // 0.
        setPixelPairInput<NMSumZonesFilterWrapper_Internal>(idx, role, mOutputComponentType, input, name,
                                                            QStringLiteral("the zone input of SummarizeZones"));
    }
    else
    {
        setPixelPairInput<NMSumZonesFilterWrapper_Internal>(idx, role, mInputComponentType, input, name,
                                                            QStringLiteral("the value input of SummarizeZones"));
    }
}

QSharedPointer<NMItkDataObjectWrapper> NMSumZonesFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutputWithTable<NMSumZonesFilterWrapper_Internal>(idx);
}

QSharedPointer<NMItkDataObjectWrapper> NMSumZonesFilterWrapper::getRAT(unsigned int idx)
{
    return getPixelPairTable<NMSumZonesFilterWrapper_Internal>(idx);
}

void NMSumZonesFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkPixelPairParameters<NMSumZonesFilterWrapper_Internal>(this, step, repo);
    findInputsReadElsewhere(step, repo);
}

void NMSumZonesFilterWrapper::findInputsReadElsewhere(unsigned int step, const Repository& repo)
{
    // Cleared before the early return, so that notes of an earlier step cannot decide the roles of
    // this one.
    mStepInputsReadElsewhere.clear();
    const NMModelController* controller = getModelController();
    if (controller == nullptr || mInputComponents.isEmpty())
    {
        return;
    }
    const int listPos = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step),
                                                  static_cast<unsigned short>(mInputComponents.size()));
    // the components that others read, in any of their steps: a component read in a step that
    // this run does not reach only costs the hand-over
    QSet<QString> readElsewhere;
    for (NMModelComponent* comp : repo)
    {
        // The component that holds this process is left out, as its own inputs would otherwise
        // look shared. The cast makes the pointer comparable with parent(), which is a QObject.
        if (comp == nullptr || static_cast<QObject*>(comp) == parent())
        {
            continue;
        }
        for (const QStringList& stepInputs : comp->getInputs())
        {
            for (const QString& spec : stepInputs)
            {
                // Reduced to the component name, so two specs that differ in other parts but name
                // one component still match.
                readElsewhere.insert(controller->getComponentNameFromInputSpec(spec));
            }
        }
    }
    // Notes follow the order of the specs, because setNthInput looks them up by input index: for
    // inputs A and B, with B read elsewhere, they are false, true. A position outside the lists
    // gives an empty list and thus no notes.
    for (const QString& spec : mInputComponents.value(listPos))
    {
        mStepInputsReadElsewhere << readElsewhere.contains(controller->getComponentNameFromInputSpec(spec));
    }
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
    // The code below relies on refuseValue not returning: toInt gives 0 on failure, which would
    // pass for a switch that is off.
    if (!ok)
    {
        refuseValue(QLatin1String(property));
    }
    on = number != 0;
    // The provenance holds the meaning and not the text, so a value of "2" is recorded as "1".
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
    // A failed conversion writes 0 to nodata, so the value counts only after the check. A text
    // such as "1e3" gives 1000 but is recorded as "1e3".
    nodata = value.toDouble(&ok);
    if (!ok)
    {
        refuseValue(QStringLiteral("NodataValue"));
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
    // Comes before the recording, so that a refused name leaves no provenance entry.
    NMRefuseOutputOverInput(this, name);
    addRunTimeParaProvN(QStringLiteral("nm:ZoneTableFileName=\"%1\"").arg(name));
    return true;
}
