/*
 * Derives terrain attributes from an elevation model with a filter made for the input's pixel type
 * and dimension count. Names for attribute, algorithm and unit are stored unchecked by the setters
 * and compared with the allowed lists only when a step's parameters are read. The private step
 * helpers serve the typed class, a friend: they fetch the step's value, check it, record it in the
 * provenance and hand it over in standard C++ types.
 */
#include "NMDEMSlopeAspectFilterWrapper.h"

#include <utility>

#include "NMDEMSlopeAspectFilterWrapper_Internal.h"
#include "NMEnumeratedValue.h"
#include "NMProcess.txx"

NMDEMSlopeAspectFilterWrapper::NMDEMSlopeAspectFilterWrapper(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMDEMSlopeAspectFilterWrapper"));
    mParameterHandling = NM_USE_UP;
    mInputNumBands = mOutputNumBands = 1;
    mInputNumDimensions = mOutputNumDimensions = 2;

    mTerrainAttributeEnum << QStringLiteral("Slope") << QStringLiteral("LS") << QStringLiteral("Wetness")
                          << QStringLiteral("SedTransport");
    mTerrainAlgorithmEnum << QStringLiteral("Horn") << QStringLiteral("Zevenbergen");
    // Aspect is chosen here, as a unit, and not in the list of attributes.
    mAttributeUnitEnum << QStringLiteral("Dim.less") << QStringLiteral("Degree") << QStringLiteral("Percent")
                       << QStringLiteral("Aspect");
    mTerrainAttributeType = tr("Slope");
    mTerrainAlgorithmType = tr("Zevenbergen");
    mAttributeUnitType = tr("Degree");

    // Only the input pixel type is offered, because the output has the same type. The keys must
    // match the Qt property names; the values may differ, as with Nodata and NodataValue.
    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("NMInputComponentType"), QStringLiteral("PixelType"));
    mUserProperties.insert(QStringLiteral("TerrainAttributeType"), QStringLiteral("Attribute"));
    mUserProperties.insert(QStringLiteral("AttributeUnitType"), QStringLiteral("Unit"));
    mUserProperties.insert(QStringLiteral("TerrainAlgorithmType"), QStringLiteral("Algorithm"));
    mUserProperties.insert(QStringLiteral("Nodata"), QStringLiteral("NodataValue"));
}

NMDEMSlopeAspectFilterWrapper::~NMDEMSlopeAspectFilterWrapper() = default;

void NMDEMSlopeAspectFilterWrapper::setTerrainAttributeType(QString type)
{
    mTerrainAttributeType = std::move(type);
    emit nmChanged();
}

void NMDEMSlopeAspectFilterWrapper::setTerrainAlgorithmType(QString type)
{
    mTerrainAlgorithmType = std::move(type);
    emit nmChanged();
}

void NMDEMSlopeAspectFilterWrapper::setAttributeUnitType(QString type)
{
    mAttributeUnitType = std::move(type);
    emit nmChanged();
}

void NMDEMSlopeAspectFilterWrapper::setNodata(QStringList nodata)
{
    mNodata = std::move(nodata);
    emit nmChanged();
}

void NMDEMSlopeAspectFilterWrapper::instantiateObject()
{
    instantiateTyped<NMDEMSlopeAspectFilterWrapper_Internal>();
}

void NMDEMSlopeAspectFilterWrapper::setNthInput(unsigned int idx, QSharedPointer<NMItkDataObjectWrapper> input,
                                                const QString& name)
{
    setTypedInput<NMDEMSlopeAspectFilterWrapper_Internal>(idx, input, name, QStringLiteral("TerrainAttributes"));
}

QSharedPointer<NMItkDataObjectWrapper> NMDEMSlopeAspectFilterWrapper::getOutput(unsigned int idx)
{
    return getTypedOutput<NMDEMSlopeAspectFilterWrapper_Internal>(idx);
}

void NMDEMSlopeAspectFilterWrapper::linkParameters(unsigned int step, const Repository& repo)
{
    linkTypedParameters<NMDEMSlopeAspectFilterWrapper_Internal>(this, step, repo);
}

// On false, text is left untouched, so the caller's earlier content remains. The check comes
// before the assignment and the record, so a refused name reaches neither the filter nor the
// provenance. For example, "Horn" for TerrainAlgorithmType is recorded as
// nm:TerrainAlgorithmType="Horn".
bool NMDEMSlopeAspectFilterWrapper::stepName(const char* property, const QStringList& allowed, std::string& text)
{
    const QVariant value = getParameter(QLatin1String(property));
    if (!value.isValid())
    {
        return false;
    }
    // the filter would take an unknown algorithm as Zevenbergen and an unknown unit as the
    // dimensionless gradient
    NMCheckEnumerated(hostName(), QLatin1String(property), value.toString(), allowed);
    text = value.toString().toStdString();
    addRunTimeParaProvN(QStringLiteral("nm:%1=\"%2\"").arg(QLatin1String(property), value.toString()));
    return true;
}

// There are two ways to get false: refusal stays as it was when there is no value, and is filled
// when the value is no number. A caller has to look at refusal to tell them apart, and may use
// nodata only after true.
bool NMDEMSlopeAspectFilterWrapper::stepNodata(double& nodata, QString& refusal)
{
    const QVariant value = getParameter(QStringLiteral("Nodata"));
    if (!value.isValid())
    {
        return false;
    }
    bool ok = false;
    // A failed parse writes 0 into nodata, which must not be mistaken for a given value; "-9999"
    // gives -9999 and true.
    nodata = value.toString().toDouble(&ok);
    if (!ok)
    {
        refusal = invalidValueText(QStringLiteral("Nodata"));
        return false;
    }
    addRunTimeParaProvN(QStringLiteral("nm:Nodata=\"%1\"").arg(nodata));
    return true;
}

// Entry i of the result belongs to input i, which matters because the names decide the roles of
// the inputs. The provenance gets positions instead of the names: for "dem" and "flowacc" the
// result holds these two, while "L0 L1" is recorded. Without inputs the result is empty and an
// empty entry is still recorded.
std::vector<std::string> NMDEMSlopeAspectFilterWrapper::stepInputNames(unsigned int step)
{
    std::vector<std::string> names;
    QStringList labels;
    const QStringList ids = getInputUserIDs(step);
    for (int i = 0; i < ids.size(); ++i)
    {
        names.push_back(ids.at(i).toStdString());
        labels << QStringLiteral("L%1").arg(i);
    }
    addRunTimeParaProvN(QStringLiteral("nm:InputUserIDs=\"%1\"").arg(labels.join(QLatin1Char(' '))));
    return names;
}
