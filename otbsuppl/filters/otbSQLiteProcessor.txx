#ifndef otbSQLiteProcessor_txx
#define otbSQLiteProcessor_txx

#include "otbSQLiteProcessor.h"

#include <memory>

#include <sqlite3.h>

#include "itkNMLogEvent.h"

namespace otb
{

template <class TInputImage, class TOutputImage>
SQLiteProcessor<TInputImage, TOutputImage>::SQLiteProcessor()
{
    this->SetNumberOfRequiredInputs(1);

    // a one-pixel image without pixel memory lets the filter run with tables only
    typename InputImageType::Pointer placeholder = InputImageType::New();
    RegionType region;
    region.GetModifiableIndex().Fill(0);
    region.GetModifiableSize().Fill(1);
    placeholder->SetLargestPossibleRegion(region);
    placeholder->SetBufferedRegion(region);
    placeholder->SetRequestedRegion(region);
    this->SetInput(0, placeholder);
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::SetSQLStatement(std::string sql)
{
    if (sql != m_SQLStatement)
    {
        m_SQLStatement = std::move(sql);
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::setRAT(unsigned int idx, AttributeTable::Pointer table)
{
    auto* sqlTab = dynamic_cast<SQLiteTable*>(table.GetPointer());
    if (sqlTab == nullptr || table->GetTableType() != AttributeTable::ATTABLE_TYPE_SQLITE)
    {
        log("NULL-table or non-SQLite-table provided!", itk::NMLogEvent::NM_LOG_WARN);
        return;
    }
    m_vRAT.resize(idx + 1);
    m_vRAT[idx] = sqlTab;
}

template <class TInputImage, class TOutputImage>
AttributeTable::Pointer SQLiteProcessor<TInputImage, TOutputImage>::getRAT(unsigned int idx) const
{
    return idx < m_vRAT.size() ? AttributeTable::Pointer(m_vRAT[idx].GetPointer()) : AttributeTable::Pointer();
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::log(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    itk::NMLogEvent event(msg, type);
    this->InvokeEvent(event);
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::GenerateInputRequestedRegion()
{
    for (unsigned int i = 0; i < this->GetNumberOfIndexedInputs(); ++i)
    {
        auto* image = dynamic_cast<InputImageType*>(this->itk::ProcessObject::GetInput(i));
        if (image == nullptr)
        {
            continue;
        }
        RegionType onePixel = image->GetRequestedRegion();
        onePixel.GetModifiableSize().Fill(1);
        if (onePixel != image->GetRequestedRegion())
        {
            image->SetRequestedRegion(onePixel);
        }
    }
    // tables whose reader has not run yet are read now, so that the script finds them open
    for (SQLiteTable::Pointer& tab : m_vRAT)
    {
        if (tab.IsNotNull() && tab->GetDbConnection() == nullptr && tab->GetSource() != nullptr)
        {
            tab->GetSource()->UpdateOutputData(tab);
        }
    }
}

template <class TInputImage, class TOutputImage>
int SQLiteProcessor<TInputImage, TOutputImage>::denyRollbackControl(void* refusal, int action, const char* name,
                                                                     const char* value, const char*, const char*)
{
    std::string& why = *static_cast<std::string*>(refusal);
    if (action == SQLITE_TRANSACTION || action == SQLITE_SAVEPOINT)
    {
        if (why.empty())
        {
            why = "the script may not begin, end or release a transaction or savepoint (BEGIN, COMMIT, END, "
                  "ROLLBACK, SAVEPOINT, RELEASE): it is applied as a whole";
        }
        return SQLITE_DENY;
    }
    // reading them is harmless; set, they would let a failed script keep its changes
    if (action == SQLITE_PRAGMA && value != nullptr && name != nullptr &&
        (sqlite3_stricmp(name, "journal_mode") == 0 || sqlite3_stricmp(name, "writable_schema") == 0))
    {
        if (why.empty())
        {
            why = "the script may not set PRAGMA " + std::string(name) +
                  ": a rollback of the script rests on it, as the script is applied as a whole";
        }
        return SQLITE_DENY;
    }
    return SQLITE_OK;
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::SetAbortGenerateData(const bool abort)
{
    Superclass::SetAbortGenerateData(abort);
    std::lock_guard<std::mutex> lock(m_RunningDbMutex);
    if (abort && m_RunningDb != nullptr)
    {
        sqlite3_interrupt(m_RunningDb);
    }
}

template <class TInputImage, class TOutputImage>
bool SQLiteProcessor<TInputImage, TOutputImage>::runStatements(sqlite3* db, std::string& error) const
{
    const char* next = m_SQLStatement.c_str();
    while (*next != '\0')
    {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        if (sqlite3_prepare_v2(db, next, -1, &stmt, &tail) != SQLITE_OK)
        {
            error = sqlite3_errmsg(db);
            return false;
        }
        next = tail;
        // blanks or a comment after the last statement
        if (stmt == nullptr)
        {
            continue;
        }
        std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt*)> owned(stmt, &sqlite3_finalize);
        for (int i = 1; i <= sqlite3_bind_parameter_count(stmt); ++i)
        {
            const char* marker = sqlite3_bind_parameter_name(stmt, i);
            const auto value = marker != nullptr ? m_Parameters.find(marker + 1) : m_Parameters.end();
            if (value == m_Parameters.end())
            {
                error = "the script's parameter '" + std::string(marker != nullptr ? marker : "?") +
                        "' has no value in 'SQLParameters'";
                return false;
            }
            sqlite3_bind_text(stmt, i, value->second.c_str(), static_cast<int>(value->second.size()),
                              SQLITE_TRANSIENT);
        }
        int rc = SQLITE_ROW;
        while (rc == SQLITE_ROW)
        {
            rc = sqlite3_step(stmt);
        }
        if (rc != SQLITE_DONE)
        {
            error = sqlite3_errmsg(db);
            return false;
        }
    }
    return true;
}

template <class TInputImage, class TOutputImage>
bool SQLiteProcessor<TInputImage, TOutputImage>::runScript(SQLiteTable* mainTab, std::string& error)
{
    // a name no script of a model would choose for its own savepoints
    const std::string savepoint = "\"orvane_sql_processor_script\"";
    if (!mainTab->SqlExec("SAVEPOINT " + savepoint + ";"))
    {
        error = mainTab->getLastLogMsg();
        return false;
    }
    // a script that committed or released on its own would keep its changes when a later
    // statement fails
    sqlite3* db = mainTab->GetDbConnection();
    std::string refusal;
    sqlite3_set_authorizer(db, &Self::denyRollbackControl, &refusal);
    {
        std::lock_guard<std::mutex> lock(m_RunningDbMutex);
        m_RunningDb = db;
    }
    // an abort that came before the connection was known
    bool bDone = !this->GetAbortGenerateData() && runStatements(db, error);
    if (!bDone && this->GetAbortGenerateData())
    {
        error = "interrupted";
    }
    {
        std::lock_guard<std::mutex> lock(m_RunningDbMutex);
        m_RunningDb = nullptr;
    }
    sqlite3_set_authorizer(db, nullptr, nullptr);
    if (!bDone)
    {
        if (!refusal.empty())
        {
            error = refusal;
        }
        mainTab->SqlExec("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint + ";");
        return false;
    }
    if (!mainTab->SqlExec("RELEASE " + savepoint + ";"))
    {
        error = mainTab->getLastLogMsg();
        mainTab->SqlExec("ROLLBACK TO " + savepoint + "; RELEASE " + savepoint + ";");
        return false;
    }
    return true;
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::detachAll(SQLiteTable* mainTab, std::size_t attached)
{
    for (std::size_t i = 1; i < attached; ++i)
    {
        if (!mainTab->DetachDatabase(m_ImageNames[i]))
        {
            log("Failed detaching databases - " + mainTab->getLastLogMsg(), itk::NMLogEvent::NM_LOG_WARN);
        }
    }
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::reportProvenance()
{
    for (std::size_t i = 0; i < m_vRAT.size(); ++i)
    {
        const std::string entity = "db:" + m_vRAT[i]->GetTableName();
        itk::NMLogEvent entityEvent(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_ENTITY, {entity},
                                    {"nm:DbFileName=\"" + m_vRAT[i]->GetDbFileName() + "\"",
                                     "nm:TableName=\"" + m_vRAT[i]->GetTableName() + "\""});
        this->InvokeEvent(entityEvent);
        itk::NMLogEvent usage(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_USAGE, {entity}, {});
        this->InvokeEvent(usage);
        if (i == 0)
        {
            itk::NMLogEvent revision(itk::NMLogEvent::NM_LOG_PROVN, itk::NMLogEvent::NM_PROV_DERIVATION,
                                     {entity, entity}, {"prov:type='prov:Revision'"});
            this->InvokeEvent(revision);
        }
    }
}

template <class TInputImage, class TOutputImage>
void SQLiteProcessor<TInputImage, TOutputImage>::GenerateData()
{
    if (this->GetInput(0) != nullptr)
    {
        this->GraftOutput(const_cast<InputImageType*>(this->GetInput(0)));
    }
    this->UpdateProgress(0.05f);

    if (m_SQLStatement.empty())
    {
        itkExceptionMacro(<< "SQL statement is empy!");
    }
    if (m_vRAT.empty())
    {
        itkExceptionMacro(<< "No input table specified!");
    }
    // an empty slot, input 0's above all, would leave the script without its database
    for (std::size_t i = 0; i < m_vRAT.size(); ++i)
    {
        if (m_vRAT[i].IsNull())
        {
            itkExceptionMacro(<< "Input " << i << " provides no SQLite table!");
        }
    }
    if (m_ImageNames.size() < m_vRAT.size())
    {
        itkExceptionMacro(<< "Please provide a 'UserID' for each input layer/table");
    }

    SQLiteTable* mainTab = m_vRAT[0];
    std::size_t attached = 1;
    for (std::size_t i = 1; i < m_vRAT.size(); ++i, ++attached)
    {
        if (!mainTab->AttachDatabase(m_vRAT[i]->GetDbFileName(), m_ImageNames[i]))
        {
            const std::string msg = mainTab->getLastLogMsg();
            if (msg.find("already attached") == std::string::npos)
            {
                detachAll(mainTab, attached);
                itkExceptionMacro(<< "Failed attaching input databases - " << msg);
            }
            log("Database '" + m_vRAT[i]->GetDbFileName() + "' " + "is already attached.",
                itk::NMLogEvent::NM_LOG_INFO);
        }
    }
    this->UpdateProgress(0.2f);

    std::string error;
    const bool done = runScript(mainTab, error);
    detachAll(mainTab, attached);
    if (!done)
    {
        log("SQL processing failed - " + error, itk::NMLogEvent::NM_LOG_ERROR);
        itkExceptionMacro(<< "SQL processing failed - " << error);
    }
    this->UpdateProgress(0.8f);

    if (!mainTab->PopulateTableAdmin())
    {
        log("Failed repopulating the main table's admin structures! " + mainTab->getLastLogMsg(),
            itk::NMLogEvent::NM_LOG_WARN);
    }
    this->UpdateProgress(1.0f);
    reportProvenance();
}

} // namespace otb

#endif
