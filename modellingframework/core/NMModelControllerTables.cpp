// The controller's table queries: the attribute table a component provides and its columns.

#include "NMModelController.h"

#include "otbAttributeTable.h"

#include "NMDataComponent.h"
#include "NMItkDataObjectWrapper.h"
#include "NMIterableComponent.h"
#include "NMMfwException.h"
#include "NMProcess.h"

namespace
{
/*! Sets the mode of a table query for one scope and restores the outer one after it, also
 *  when an exception leaves the scope. */
class NMQueryModeScope
{
public:
    NMQueryModeScope(bool& mode, bool value) : mMode(mode), mOuter(mode) { mMode = value; }
    ~NMQueryModeScope() { mMode = mOuter; }
    NMQueryModeScope(const NMQueryModeScope&) = delete;
    NMQueryModeScope& operator=(const NMQueryModeScope&) = delete;

private:
    bool& mMode;
    const bool mOuter;
};
} // namespace

itk::SmartPointer<otb::AttributeTable> NMModelController::getComponentTable(const NMModelComponent* comp, bool bRunForTable)
{
    // the components hand out their data through non-const calls; the query changes nothing else
    auto* buffer = qobject_cast<NMDataComponent*>(const_cast<NMModelComponent*>(comp));
    if (buffer != nullptr)
    {
        QSharedPointer<NMItkDataObjectWrapper> data = buffer->getOutput(0u);
        if (data.isNull() && bRunForTable)
        {
            executeModel(buffer->objectName());
            data = buffer->getOutput(0u);
        }
        return data.isNull() ? nullptr : data->getOTBTab();
    }

    const auto* aggr = qobject_cast<const NMIterableComponent*>(comp);
    NMProcess* proc = aggr != nullptr ? aggr->getProcess() : nullptr;
    // the process reads the mode of this query through isTableQueryRunAllowed()
    const NMQueryModeScope mode(mbTableQueryRunAllowed, bRunForTable);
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

QStringList NMModelController::getDataComponentProperties(const NMModelComponent* comp, DataComponentPropertyType type,
                                                          bool bRunForTable)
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

    if (otb::AttributeTable::Pointer tab = getComponentTable(comp, bRunForTable))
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
