/*
 * Runs SQL scripts on the tables of the inputs through a typed filter chosen by input pixel type
 * and dimension count. Images and tables go to the filter by way of the NMProcess helpers. When a
 * step is linked, the typed class receives this object and can ask it for the script, the values
 * of the script's parameters and the schema names of the inputs. The first two are also written to
 * the provenance.
 */
#include "NMSQLiteProcessorWrapper.h"

#include <utility>

#include "NMModelComponent.h"
#include "NMModelController.h"
#include "NMProcess.txx"
#include "NMSQLiteProcessorWrapper_Internal.h"

NMSQLiteProcessorWrapper::NMSQLiteProcessorWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMSQLiteProcessorWrapper"));
    mInputComponentType = otb::ImageIOBase::INT;
    mParameterHandling = NM_USE_UP;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("InputNumDimensions"), QStringLiteral("NumDimensions"));
    mUserProperties.insert(QStringLiteral("SQLStatement"), QStringLiteral("SQLStatement"));
    mUserProperties.insert(QStringLiteral("SQLParameters"), QStringLiteral("SQLParameters"));
}

NMSQLiteProcessorWrapper::~NMSQLiteProcessorWrapper() = default;

void NMSQLiteProcessorWrapper::setSQLStatement(QStringList statements)
{
    mSQLStatement = std::move(statements);
    emit nmChanged();
}

void NMSQLiteProcessorWrapper::setSQLParameters(QList<QStringList> parameters)
{
    mSQLParameters = std::move(parameters);
    emit nmChanged();
}

void NMSQLiteProcessorWrapper::instantiateObject()
{
    instantiateTyped<NMSQLiteProcessorWrapper_Internal>();
}

void NMSQLiteProcessorWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                           const QString& name)
{
    setTypedInput<NMSQLiteProcessorWrapper_Internal>(idx, input, name, QStringLiteral("SQLProcessor"));
}

QSharedPointer<NMItkDataObjectWrapper> NMSQLiteProcessorWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMSQLiteProcessorWrapper_Internal>(idx);
}

void NMSQLiteProcessorWrapper::setRAT(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input)
{
    setTypedRAT<NMSQLiteProcessorWrapper_Internal>(idx, input);
}

QSharedPointer<NMItkDataObjectWrapper> NMSQLiteProcessorWrapper::getRAT(unsigned int idx)
{
    return getTypedRAT<NMSQLiteProcessorWrapper_Internal>(idx);
}

void NMSQLiteProcessorWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMSQLiteProcessorWrapper_Internal>(this, step, repo);
}

// Leaves sql untouched when it returns false, and records nothing in that case.
bool NMSQLiteProcessorWrapper::stepStatement(std::string& sql)
{
    const QVariant value = getParameter(QStringLiteral("SQLStatement"));
    if (!value.isValid())
    {
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:SQLStatement=\"%1\"").arg(value.toString()));
    sql = value.toString().toStdString();
    return true;
}

std::map<std::string, std::string> NMSQLiteProcessorWrapper::stepParameters()
{
    std::map<std::string, std::string> parameters;
    // Without this return, at() below would be asked for an entry of an empty list.
    if (mSQLParameters.isEmpty())
    {
        return parameters;
    }
    // the name is split off before the value is evaluated, and the value is not split at all:
    // whatever text it has, it is bound as one value
    const QStringList& entries = mSQLParameters.at(mapHostIndexToPolicyIndex(
        static_cast<unsigned short>(mStepIndex), static_cast<unsigned short>(mSQLParameters.size())));
    QStringList shown;
    for (const QString& entry : entries)
    {
        // Only the first "=" splits the entry, so "cond=a=b" gives the name "cond" and the value
        // "a=b". The name is trimmed, the value is not.
        const int eq = entry.indexOf(QLatin1Char('='));
        const QString name = eq > 0 ? entry.left(eq).trimmed() : QString();
        // Catches an entry without "=" (eq is -1), one that starts with it (eq is 0) and one with
        // only blanks before it.
        if (name.isEmpty())
        {
            throwError(NMMfwException::NMProcess_InvalidParameter,
                       QStringLiteral("'SQLParameters' takes entries 'name=value', not '%1'!").arg(entry));
        }
        bool ok = false;
        const QString value = evaluateParameter(QStringLiteral("SQLParameters"), entry.mid(eq + 1), ok);
        // the failed evaluation is kept and fails the step once it is linked
        if (!ok)
        {
            // Parameters already collected are dropped too, so the caller never sees a partial
            // set, and no provenance is written.
            return {};
        }
        // A name given twice keeps its last value: "a=1" and "a=2" leave 2 in the map, while the
        // record lists both entries.
        parameters[name.toStdString()] = value.toStdString();
        shown << name + QLatin1Char('=') + value;
    }
    addRunTimeParaProvN(QStringLiteral("nm:SQLParameters=\"%1\"").arg(shown.join(QLatin1Char(' '))));
    return parameters;
}

// Returns one name per input of the step, in the order of the inputs, so that position i in the
// result belongs to input i.
std::vector<std::string> NMSQLiteProcessorWrapper::stepInputNames(unsigned int step)
{
    std::vector<std::string> names;
    const unsigned short pos = mapHostIndexToPolicyIndex(static_cast<unsigned short>(step),
                                                         static_cast<unsigned short>(mInputComponents.size()));
    // With no input components at all, every position is out of range and the result is empty.
    if (pos >= mInputComponents.size())
    {
        return names;
    }
    const QStringList& specs = mInputComponents.at(pos);
    for (int i = 0; i < specs.size(); ++i)
    {
        NMModelComponent* comp = nullptr;
        // Without a controller no component can be looked up, and all inputs get their fallback
        // names.
        if (mController != nullptr)
        {
            comp = mController->getComponent(mController->getComponentNameFromInputSpec(specs.at(i)));
        }
        // The fallback number is the input's position and not a count of unnamed inputs: if only
        // the second input lacks a UserID, it is called "L1".
        const QString name = comp != nullptr && !comp->getUserID().isEmpty() ? comp->getUserID()
                                                                              : QStringLiteral("L%1").arg(i);
        names.push_back(name.toStdString());
    }
    return names;
}
