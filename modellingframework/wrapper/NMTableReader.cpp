#include "NMTableReader.h"

#include "nmFileSystemName.h"
#include "otbNMTableReader.h"

#include "NMMfwException.h"
#include "NMModelController.h"

NMTableReader::NMTableReader(QObject* parent) : NMProcess(nullptr)
{
    setParent(parent);
    setObjectName(QStringLiteral("NMTableReader"));
    mParameterHandling = NM_USE_UP;
    mInputComponentType = otb::ImageIOBase::INT;
    mInputNumBands = 1;
    mOutputNumBands = 1;
    mInputNumDimensions = 2;
    mOutputNumDimensions = 2;

    mUserProperties.clear();
    mUserProperties.insert(QStringLiteral("FileName"), QStringLiteral("FileName"));
    mUserProperties.insert(QStringLiteral("TableName"), QStringLiteral("TableName"));
    mUserProperties.insert(QStringLiteral("CreateTable"), QStringLiteral("CreateTable"));
}

// specified: each setter stores the value and announces it, also when it is unchanged
void NMTableReader::setCreateTable(bool create)
{
    mCreateTable = create;
    emit nmChanged();
}

void NMTableReader::setFileName(const QStringList& fileName)
{
    mFileName = fileName;
    emit nmChanged();
}

void NMTableReader::setTableName(const QStringList& tableName)
{
    mTableName = tableName;
    emit nmChanged();
}

void NMTableReader::setNthInput(unsigned int /*idx*/, QSharedPointer<NMItkDataObjectWrapper> /*input*/,
                                const QString& /*name*/)
{
}

void NMTableReader::instantiateObject()
{
    mOtbProcess = otb::NMTableReader::New().GetPointer();
    mbIsInitialised = true;
}

void NMTableReader::linkParameters(unsigned int /*step*/, const Repository& /*repo*/)
{
    auto* reader = static_cast<otb::NMTableReader*>(mOtbProcess.GetPointer());
    reader->SetCreateTable(mCreateTable);
    addRunTimeParaProvN(QStringLiteral("nm:CreateTable=\"%1\"").arg(mCreateTable ? QLatin1String("true") : QLatin1String("false")));

    // A value that failed to evaluate fails the step (the process base throws with the
    // evaluator's text); the filter is not left reading the previous step's table.
    const QVariant fileName = getParameter(QStringLiteral("FileName"));
    if (!fileName.isValid())
    {
        return;
    }
    reader->SetFileName(nmFileSystemName(fileName.toString()));
    addRunTimeParaProvN(QStringLiteral("nm:FileName=\"%1\"").arg(fileName.toString()));

    const QVariant tableName = getParameter(QStringLiteral("TableName"));
    if (!tableName.isValid())
    {
        return;
    }
    reader->SetTableName(tableName.toString().toStdString());
    addRunTimeParaProvN(QStringLiteral("nm:TableName=\"%1\"").arg(tableName.toString()));
}

QSharedPointer<NMItkDataObjectWrapper> NMTableReader::getOutput(unsigned int idx)
{
    if (!mbIsInitialised)
    {
        const QString parentName = parent() != nullptr ? parent()->objectName() : QString();
        NMMfwException e(NMMfwException::NMProcess_UninitialisedProcessObject);
        e.setSource(parentName.toStdString());
        e.setDescription(QStringLiteral("%1: NMTableReader::getOutput(%2) failed - Object not initialised!")
                             .arg(parentName)
                             .arg(idx)
                             .toStdString());
        throw e;
    }
    auto wrapper = QSharedPointer<NMItkDataObjectWrapper>::create(nullptr);
    wrapper->setOTBTab(static_cast<otb::AttributeTable*>(
        static_cast<otb::NMTableReader*>(mOtbProcess.GetPointer())->GetOutput(0)));
    return wrapper;
}

itk::SmartPointer<otb::AttributeTable> NMTableReader::getQueryTable(NMModelController& controller)
{
    if (controller.isTableQueryRunAllowed())
    {
        controller.executeModel(hostName());
    }
    else if (!mbIsInitialised || getModifiedTime().toMSecsSinceEpoch() <= 0)
    {
        // not read since the last reset: there is no table yet
        return nullptr;
    }
    // a run that failed or was refused leaves the reader without output; it throws then
    const QSharedPointer<NMItkDataObjectWrapper> data = getOutput(0u);
    return data.isNull() ? nullptr : data->getOTBTab();
}
