/*
 * Runs the unique combination driver as a process whose calls go through the pixel-pair templates
 * of NMProcess.txx to the typed operations in NMUniqueCombinationFilterWrapper_Internal. The step
 * methods at the end turn the properties into one step's values and record them in the provenance.
 * They share mStepOutputImageFileName with update(), so stepOutputImageFileName() has to run for a
 * step before that step's update().
 */
#include "NMUniqueCombinationFilterWrapper.h"

#include <utility>

#include "otbAttributeTable.h"

#include "NMProcess.txx"
#include "NMStepFiles.h"
#include "NMUniqueCombinationFilterWrapper_Internal.h"

NMUniqueCombinationFilterWrapper::NMUniqueCombinationFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMUniqueCombinationFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;

    // The keys are the property names, which getParameter() is asked for below; the values may
    // differ, as NodataValue does for InputNodata.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("InputPixelType"));
    mUserProperties.insert(QStringLiteral("NMOutputComponentType"), QStringLiteral("OutputPixelType"));
    mUserProperties.insert(QStringLiteral("OutputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("OutputImageFileName"), QStringLiteral("OutputImageFileName"));
    mUserProperties.insert(QStringLiteral("InputNodata"), QStringLiteral("NodataValue"));
}

NMUniqueCombinationFilterWrapper::~NMUniqueCombinationFilterWrapper() = default;

// specified: each setter stores the value and announces it, also when it is unchanged
void NMUniqueCombinationFilterWrapper::setOutputImageFileName(QStringList names)
{
    mOutputImageFileName = std::move(names);
    emit nmChanged();
}

void NMUniqueCombinationFilterWrapper::setInputNodata(QList<QStringList> nodata)
{
    mInputNodata = std::move(nodata);
    emit nmChanged();
}

void NMUniqueCombinationFilterWrapper::instantiateObject()
{
    instantiatePixelPair<NMUniqueCombinationFilterWrapper_Internal>();
}

void NMUniqueCombinationFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                   const QString& name)
{
    setPixelPairInput<NMUniqueCombinationFilterWrapper_Internal>(idx, input, name, QStringLiteral("UniqueCombination"));
}

void NMUniqueCombinationFilterWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    setPixelPairTable<NMUniqueCombinationFilterWrapper_Internal>(idx, input);
}

QSharedPointer<NMItkDataObjectWrapper> NMUniqueCombinationFilterWrapper::getOutput(unsigned int idx)
{
    return getPixelPairOutputWithTable<NMUniqueCombinationFilterWrapper_Internal>(idx);
}

QSharedPointer<NMItkDataObjectWrapper> NMUniqueCombinationFilterWrapper::getRAT(unsigned int idx)
{
    return getPixelPairTable<NMUniqueCombinationFilterWrapper_Internal>(idx);
}

void NMUniqueCombinationFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    // Passing this lets the typed operations, a friend of this class, call the private step
    // methods.
    linkPixelPairParameters<NMUniqueCombinationFilterWrapper_Internal>(this, step, repo);
}

bool NMUniqueCombinationFilterWrapper::stepOutputImageFileName(QString& name)
{
    // Cleared first, so that a step without a name, or with a refused one, doesn't leave the
    // previous step's file name to update().
    mStepOutputImageFileName.clear();
    const QVariant value = getParameter(QStringLiteral("OutputImageFileName"));
    if (!value.isValid())
    {
        return false;
    }
    name = value.toString();
    NMRefuseOutputOverInput(this, name);
    addRunTimeParaProvN(QStringLiteral("nm:OutputImageFileName=\"%1\"").arg(name));
    mStepOutputImageFileName = name;
    return true;
}

void NMUniqueCombinationFilterWrapper::update()
{
    // The guard is made before the run; an exception from the base's update() skips keep(), and
    // the image the failed run made is then not left behind.
    NMCreatedFiles created({mStepOutputImageFileName});
    NMProcess::update();
    created.keep();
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
        // Base 10 takes "010" as ten and refuses "0x10", "1.5" and numbers beyond the range of
        // long long.
        const long long v = texts.at(pos).toLongLong(&ok, 10);
        if (!ok)
        {
            // This relies on refuseValue() not returning: a failed conversion gives 0, which would
            // otherwise be added as a nodata value.
            refuseValue(QStringLiteral("InputNodata"));
        }
        // Values are appended in list order: "0" and "-9999" add 0 and -9999 and are recorded as
        // InputNodata-0 and InputNodata-1.
        nodata.push_back(v);
        addRunTimeParaProvN(QStringLiteral("nm:InputNodata-%1=\"%2\"").arg(pos).arg(v));
    }
    return true;
}

std::vector<std::string> NMUniqueCombinationFilterWrapper::stepImageNames(unsigned int step)
{
    // The order of the IDs is kept, since name i has to belong to input i.
    const QStringList names = getInputUserIDs(step);
    std::vector<std::string> result;
    for (int i = 0; i < names.size(); ++i)
    {
        addRunTimeParaProvN(QStringLiteral("nm:InputUserID-%1=\"%2\"").arg(i).arg(names.at(i)));
        result.push_back(names.at(i).toStdString());
    }
    return result;
}
