/*
 * Drives an SQLiteTable, held as output 0, from the reader's settings. A setter that really
 * changes a value marks the reader modified, which makes the pipeline run GenerateData again. That
 * method closes the previous run's table and then takes one of four ways: open a named table,
 * import the file when no table name is set, create a table when the file is missing and creation
 * is allowed, or log an error. Provenance is sent last, because the names in it are read from the
 * finished table.
 */
#include "otbNMTableReader.h"

#include <cstdio>

#include <sys/stat.h>

#include "itkMacro.h"

namespace otb
{

NMTableReader::NMTableReader() : m_CreateTable(false)
{
    // The output exists from construction on, so a consumer can connect to it before the first
    // run; GenerateData fills this same object instead of replacing it.
    this->SetNumberOfRequiredOutputs(1);
    this->SetNthOutput(0, this->MakeOutput(0));
}

itk::DataObject::Pointer NMTableReader::MakeOutput(DataObjectPointerArraySizeType)
{
    return SQLiteTable::New().GetPointer();
}

itk::DataObject* NMTableReader::GetOutput(unsigned int)
{
    return this->itk::ProcessObject::GetOutput(0);
}

void NMTableReader::SetFileName(std::string fileName)
{
    // Setting an equal value leaves the modification time alone, so it does not cause another run.
    if (fileName != m_FileName)
    {
        m_FileName = fileName;
        this->Modified();
    }
}

void NMTableReader::SetTableName(std::string tableName)
{
    if (tableName != m_TableName)
    {
        m_TableName = tableName;
        this->Modified();
    }
}

void NMTableReader::SetRowIdColname(std::string name)
{
    if (name != m_RowIdColname)
    {
        m_RowIdColname = name;
        this->Modified();
    }
}

void NMTableReader::SetCreateTable(bool create)
{
    if (create != m_CreateTable)
    {
        m_CreateTable = create;
        this->Modified();
    }
}

void NMTableReader::logError(const std::string& msg)
{
    // Sends an event and returns normally, so GenerateData ends without an exception; a caller
    // learns of the failure only by observing the event.
    this->InvokeEvent(itk::NMLogEvent(msg, itk::NMLogEvent::NM_LOG_ERROR));
}

void NMTableReader::logProvenance(itk::NMLogEvent::LogProvNType type, const std::string& arg,
                                  const std::vector<std::string>& attrs)
{
    this->InvokeEvent(itk::NMLogEvent(itk::NMLogEvent::NM_LOG_PROVN, type, {arg}, attrs));
}

void NMTableReader::logTableEntity(SQLiteTable* tab)
{
    logProvenance(itk::NMLogEvent::NM_PROV_ENTITY, "db:" + tab->GetTableName(),
                  {"db:DbFileName=\"" + tab->GetDbFileName() + "\"", "db:TableName=\"" + tab->GetTableName() + "\""});
}

void NMTableReader::GenerateData()
{
    if (m_FileName.empty())
    {
        itkExceptionMacro(<< "No filename specified!");
    }

    bool exists = false;
    std::string missing;
    struct stat st;
    if (stat(m_FileName.c_str(), &st) != 0)
    {
        // specified: the system's text on standard error, as perror gives it, and the
        // does-not-exist message for every failed query
        std::perror(m_FileName.c_str());
        missing = "File '" + m_FileName + "' does not exist!";
    }
    else if (!S_ISREG(st.st_mode))
    {
        missing = "'" + m_FileName + "' is not a file!";
    }
    else
    {
        exists = true;
    }

    // the table is reused by every run; a new file or row-id column is only taken while it
    // has no connection, so the previous run's table is closed first
    SQLiteTable* tab = static_cast<SQLiteTable*>(this->GetOutput(0));
    tab->CloseTable(false);

    if (exists)
    {
        // Must follow CloseTable, which clears the table's row-id name when it was open. The flag
        // makes PopulateTableAdmin keep the name through its own reset; without it the column is
        // picked from the table's structure.
        tab->SetRowIdColNameIsPersistent(!m_RowIdColname.empty());
        if (!m_RowIdColname.empty())
        {
            tab->SetRowIDColName(m_RowIdColname);
        }
        if (!m_TableName.empty())
        {
            tab->SetDbFileName(m_FileName);
            if (!tab->openConnection())
            {
                logError("Couldn't establish connection  to '" + m_FileName + "'!");
                return;
            }
            // Both calls need the open connection. PopulateTableAdmin runs only after SetTableName
            // has found and stored the name.
            if (!tab->SetTableName(m_TableName) || !tab->PopulateTableAdmin())
            {
                // specified text, followed by the table's cause (a lock, a table not found)
                logError("Failed reading table data! Double check FileName and TableName! " + tab->getLastLogMsg());
                return;
            }
        }
        else if (!tab->CreateFromVirtual(m_FileName, "UTF-8", -1))
        {
            logError("Failed reading table '" + m_FileName + "'! Double check FileName!");
            return;
        }
        logTableEntity(tab);
        logProvenance(itk::NMLogEvent::NM_PROV_USAGE, "db:" + tab->GetTableName(), {});
    }
    else if (m_CreateTable)
    {
        // The table is named after the file, so "/d/soil.db" gives table "soil". ATCREATE_READ,
        // for a table found there already, counts as success.
        if (tab->CreateTable(m_FileName, "") == SQLiteTable::ATCREATE_ERROR)
        {
            logError("Failed creating table '" + m_FileName + "'!");
            return;
        }
        // provenance names the table that was made, not the (possibly empty) setting
        logProvenance(itk::NMLogEvent::NM_PROV_GENERATION, "db:" + tab->GetTableName(), {});
        logTableEntity(tab);
    }
    else
    {
        logError(missing);
    }
}

} // namespace otb
