#ifndef nmTableHelpers_h
#define nmTableHelpers_h

#include <sqlite3.h>

#include "itkMacro.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** Rolls back the transaction \a table has open, if any, and closes the table. */
inline void NMRollBackAndClose(SQLiteTable* table)
{
    sqlite3* db = table->GetDbConnection();
    if (db != nullptr && !sqlite3_get_autocommit(db))
    {
        table->SqlExec("ROLLBACK TRANSACTION;");
    }
    table->CloseTable(false);
}

/** Ends an aborted run of a table-building filter: nothing of the run stays in \a table. */
[[noreturn]] inline void NMThrowTableRunAborted(SQLiteTable* table, const char* description)
{
    NMRollBackAndClose(table);
    itk::ProcessAborted e(__FILE__, __LINE__);
    e.SetDescription(description);
    throw e;
}

} // namespace otb

#endif
