// The controller's table queries: the attribute table a component provides and its columns.

#include "NMModelController.h"

#include "otbAttributeTable.h"

#include "NMDataComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMProcess.h"

itk::SmartPointer<otb::AttributeTable> NMModelController::getComponentTable(const NMModelComponent* comp)
{
    // the components hand out their data through non-const calls; the query changes nothing else
    auto* buffer = qobject_cast<NMDataComponent*>(const_cast<NMModelComponent*>(comp));
    if (buffer != nullptr)
    {
        QSharedPointer<NMItkDataObjectWrapper> data = buffer->getOutput(0u);
        if (data.isNull())
        {
            executeModel(buffer->objectName());
            data = buffer->getOutput(0u);
        }
        return data.isNull() ? nullptr : data->getOTBTab();
    }

    const auto* aggr = qobject_cast<const NMIterableComponent*>(comp);
    NMProcess* proc = aggr != nullptr ? aggr->getProcess() : nullptr;
    try
    {
        return proc != nullptr ? proc->getQueryTable(*this) : nullptr;
    }
    catch (const NMMfwException& e)
    {
        log(NMLogger::NM_LOG_ERROR, QStringLiteral("Model Controller: ") + QString::fromStdString(e.what()));
    }
    return nullptr;
}

QStringList NMModelController::getDataComponentProperties(const NMModelComponent* comp, DataComponentPropertyType type)
{
    QStringList props;
    if (comp == nullptr)
    {
        log(NMLogger::NM_LOG_DEBUG, QStringLiteral("Failed fetching data component properties for NULL object!"));
        return props;
    }
    if (type != NM_DATAPROP_COLUMNS)
    {
        log(NMLogger::NM_LOG_DEBUG,
            QStringLiteral("NMModelController::getDataComponentProperties() - unsupported property type!"));
        return props;
    }

    if (otb::AttributeTable::Pointer tab = getComponentTable(comp))
    {
        for (int col = 0; col < tab->GetNumCols(); ++col)
        {
            props << QString::fromStdString(tab->GetColumnName(col));
        }
    }
    return props;
}

QStringList NMModelController::getDataComponentProperties(const QString& compName, DataComponentPropertyType type)
{
    return getDataComponentProperties(getComponent(compName), type);
}
