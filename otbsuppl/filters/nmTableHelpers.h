#ifndef nmTableHelpers_h
#define nmTableHelpers_h

#include <cerrno>
#include <cstring>
#include <string>

#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

#include "itkMacro.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \a name as a quoted SQL identifier: in double quotes, inner double quotes doubled, so that
 *  table and column names taken from files and models cannot change a statement. */
inline std::string NMQuoteIdentifier(const std::string& name)
{
    std::string quoted = "\"";
    for (const char c : name)
    {
        quoted += c;
        if (c == '"')
        {
            quoted += '"';
        }
    }
    return quoted + "\"";
}

/** Claims a new table database file \a folder + "/" + five random characters + ".ovd" for
 *  the caller: the file is created empty and exclusively, so that no other table, run or user
 *  gets the same one, and SQLite takes the empty file as an empty database. False with
 *  \a error when the folder refuses the file. */
inline bool NMClaimTableFile(const std::string& folder, std::string& fileName, std::string& error)
{
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = folder + "/" + SQLiteTable::GetRandomString(5) + ".ovd";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            fileName = name;
            return true;
        }
        if (errno != EEXIST)
        {
            error = "Failed creating the table file '" + name + "': " + std::strerror(errno);
            return false;
        }
    }
    error = "Failed finding an unused table file name in '" + folder + "'!";
    return false;
}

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
