/*
 * Backs an attribute table with one table of an SQLite database. File and row-id names are set
 * while it is closed; then either openConnection, SetTableName and PopulateTableAdmin take up an
 * existing table, or CreateTable opens the file and makes one. m_vNames, m_vTypes and the three
 * lists of prepared statements share the column index and must change together. The statements
 * find rows through m_idColName, so it must be settled before they are prepared. SQLite's reasons
 * for failures are collected in m_lastLogMsg.
 */
#include "otbSQLiteTable.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <unistd.h>

#include <sqlite3.h>
// SpatiaLite's headers need SQLite's before them
#include <spatialite.h>

#include "otbSQLiteRebuild.h"
#include "otbSQLiteText.h"

namespace otb
{

using namespace sqltext;

namespace
{

// Guards the generator below, which all tables of the process share; a static inside a function is
// initialized once, even when threads race for the first call.
std::mutex& randomMutex()
{
    static std::mutex m;
    return m;
}

std::mt19937& randomGenerator()
{
    static std::mt19937 gen(std::random_device{}());
    return gen;
}

} // namespace

// ====================================================================== life cycle

SQLiteTable::SQLiteTable()
    : m_bUseSharedCache(true),
      m_bOpenReadOnly(false),
      m_bLoadSpatialite(true),
      m_bPersistentRowIdColName(false),
      m_db(nullptr),
      m_iStmtBulkGetNumParam(0),
      m_CurPrepStmt(nullptr),
      m_SpatialiteCache(nullptr),
      m_bNumRowsStale(false)
{
    m_ATType = ATTABLE_TYPE_SQLITE;
}

SQLiteTable::~SQLiteTable()
{
    // Closes the connection but leaves the table in the database.
    CloseTable(false);
}

bool SQLiteTable::SetDbFileName(const std::string& dbFileName)
{
    // The names cannot change under an open connection; call CloseTable first.
    if (m_db != nullptr)
    {
        return false;
    }
    m_dbFileName = dbFileName;
    return true;
}

bool SQLiteTable::SetRowIDColName(const std::string& name)
{
    if (m_db != nullptr)
    {
        return false;
    }
    m_idColName = name;
    return true;
}

bool SQLiteTable::openConnection()
{
    int flags = m_bOpenReadOnly ? SQLITE_OPEN_READONLY : (SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    if (m_bUseSharedCache)
    {
        flags |= SQLITE_OPEN_SHAREDCACHE;
    }
    int rc = sqlite3_open_v2(sqliteName(m_dbFileName, flags).c_str(), &m_db, flags, nullptr);
    if (rc != SQLITE_OK)
    {
        // SQLite usually hands out a connection even when opening fails, and the error text comes
        // from it, so the text is taken before the close.
        m_lastLogMsg = errorText(rc, m_db);
        m_dbFileName.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    // Makes SQLite wait for another program's lock for up to this time before it reports
    // SQLITE_BUSY.
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    rc = sqlite3_exec(m_db, "PRAGMA cache_size = 70000;", nullptr, nullptr, nullptr);
    // A refused cache size affects speed only, so opening goes on.
    if (sqliteError(rc, nullptr))
    {
        m_lastLogMsg = "Failed to adjust cache size!";
    }

    if (m_bLoadSpatialite)
    {
        m_SpatialiteCache = spatialite_alloc_connection();
        if (m_SpatialiteCache == nullptr)
        {
            m_lastLogMsg = "Failed allocating spatialite connection!";
            return false;
        }
        spatialite_init_ex(m_db, m_SpatialiteCache, 0);
    }
    return true;
}

void SQLiteTable::disconnectDB()
{
    if (m_db == nullptr)
    {
        return;
    }
    // close_v2 defers the close until statements that callers still hold are finalized
    sqlite3_close_v2(m_db);
    // Freed only after the close, because the functions SpatiaLite registered on the connection
    // work with this cache.
    if (m_SpatialiteCache != nullptr)
    {
        spatialite_cleanup_ex(m_SpatialiteCache);
    }
    m_db = nullptr;
    m_SpatialiteCache = nullptr;
}

void SQLiteTable::StatementFinalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

void SQLiteTable::resetTableAdmin()
{
    // Without a connection nothing is reset, so a row-id name set on a closed table survives
    // another CloseTable.
    if (m_db == nullptr)
    {
        return;
    }
    // The statements are finalized before the connection is closed; any left over would keep it
    // alive after sqlite3_close_v2.
    for (Statement* s : {&m_StmtBegin, &m_StmtEnd, &m_StmtRollback, &m_StmtBulkSet, &m_StmtBulkGet, &m_StmtColIter,
                         &m_StmtRowCount})
    {
        s->reset();
    }
    for (auto* list : {&m_vStmtUpdate, &m_vStmtSelect, &m_vStmtGetRowidx})
    {
        list->clear();
    }
    m_vNames.clear();
    m_vTypes.clear();
    m_vIndexNames.clear();
    m_vTypesBulkSet.clear();
    m_vTypesBulkGet.clear();
    m_iStmtBulkGetNumParam = 0;
    m_iNumRows = 0;
    m_bNumRowsStale = false;
    // One above the smallest 64-bit integer, that is -9223372036854775807.
    m_iNodata = std::numeric_limits<long long>::min() + 1;
    m_dNodata = std::numeric_limits<double>::lowest();
    m_sNodata = "NULL";
    m_iBand = 1;
    // A different shared-cache setting lasts only until this reset, which PopulateTableAdmin runs
    // as well.
    m_bUseSharedCache = true;
    m_CurPrepStmt = "";
    // The table and file names are kept, so DeleteDatabase still knows its file after closing.
    m_idColName.clear();
}

void SQLiteTable::CloseTable(bool drop)
{
    // The drop needs the connection and the table name, so it comes before the rest.
    if (drop)
    {
        DropTable("");
    }
    resetTableAdmin();
    disconnectDB();
}

bool SQLiteTable::DeleteDatabase()
{
    CloseTable(true);
    // True only when the file itself was deleted; the result of the drop is not passed on.
    return !m_dbFileName.empty() && std::remove(m_dbFileName.c_str()) == 0;
}

// ====================================================================== error reporting

bool SQLiteTable::sqliteError(const int& rc, sqlite3_stmt* stmt)
{
    // Any code but SQLITE_OK counts as an error, including SQLITE_ROW and SQLITE_DONE, so results
    // of sqlite3_step go through sqliteStepCheck instead.
    if (rc == SQLITE_OK)
    {
        return false;
    }
    m_lastLogMsg = errorText(rc, m_db);
    if (stmt != nullptr)
    {
        sqlite3_clear_bindings(stmt);
        sqlite3_reset(stmt);
    }
    return true;
}

bool SQLiteTable::sqliteStepCheck(const int& rc)
{
    if (rc == SQLITE_ROW || rc == SQLITE_DONE)
    {
        return true;
    }
    sqliteError(rc, nullptr);
    // A lock met during a step gives up the running transaction. The rollback statement is null
    // after resetTableAdmin, hence the test.
    if (rc == SQLITE_BUSY && m_StmtRollback != nullptr)
    {
        sqlite3_step(m_StmtRollback.get());
        sqlite3_reset(m_StmtRollback.get());
    }
    return false;
}

// Gives null without a connection or for SQL that does not compile, with SQLite's reason in
// m_lastLogMsg in the second case; callers test for it.
SQLiteTable::Statement SQLiteTable::prepare(const std::string& sql)
{
    if (m_db == nullptr)
    {
        return nullptr;
    }
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    Statement owned(stmt);
    if (sqliteError(rc, nullptr))
    {
        owned.reset();
    }
    return owned;
}

bool SQLiteTable::SqlExec(const std::string& sqlstr)
{
    if (m_db == nullptr)
    {
        return false;
    }
    char* errmsg = nullptr;
    const int rc = sqlite3_exec(m_db, sqlstr.c_str(), nullptr, nullptr, &errmsg);
    if (rc != SQLITE_OK)
    {
        // The text belongs to SQLite, so it is copied before it is freed.
        m_lastLogMsg = errmsg != nullptr ? errmsg : sqlite3_errstr(rc);
        sqlite3_free(errmsg);
        NMLog("SQLite3 ERROR: " + m_lastLogMsg, itk::NMLogEvent::NM_LOG_WARN);
        return false;
    }
    return true;
}

// ====================================================================== transactions

bool SQLiteTable::BeginTransaction()
{
    if (m_db == nullptr)
    {
        m_lastLogMsg = "No database connection!";
        return false;
    }
    // Autocommit is on exactly while no transaction is open.
    if (sqlite3_get_autocommit(m_db))
    {
        const int rc = sqlite3_exec(m_db, "BEGIN TRANSACTION;", nullptr, nullptr, nullptr);
        if (sqliteError(rc, nullptr))
        {
            m_lastLogMsg = "Failed starting transaction!";
            return false;
        }
        m_lastLogMsg = "Started new transaction!";
        return true;
    }
    m_lastLogMsg = "Transaction already in progress - bail out!";
    // Joining a running transaction counts as success, but nothing counts the levels: the first
    // EndTransaction commits the work of every caller.
    return true;
}

bool SQLiteTable::EndTransaction()
{
    if (m_db == nullptr)
    {
        // stored text, kept as it is although misspelt
        m_lastLogMsg = "No datbase connection!";
        return false;
    }
    if (sqlite3_get_autocommit(m_db))
    {
        m_lastLogMsg = "Nothing to commit - no active transaction!";
        return false;
    }
    const int rc = sqlite3_exec(m_db, "END TRANSACTION;", nullptr, nullptr, nullptr);
    if (sqliteError(rc, nullptr))
    {
        // sqliteError has just stored SQLite's reason, which is kept behind the prefix.
        m_lastLogMsg = "Commit failed! " + m_lastLogMsg;
        return false;
    }
    m_lastLogMsg = "Ended current transaction!";
    return true;
}

// ====================================================================== tables

bool SQLiteTable::FindTable(const std::string& tableName)
{
    // Looks only at tables of the main database, not at views, and compares names with regard to
    // case: "Soil" does not find "soil".
    Statement stmt = prepare("SELECT count(*) FROM main.sqlite_master WHERE type = 'table' AND name = ?1;");
    if (stmt == nullptr)
    {
        return false;
    }
    bool found = false;
    if (!sqliteError(sqlite3_bind_text(stmt.get(), 1, tableName.c_str(), -1, SQLITE_TRANSIENT), nullptr))
    {
        const int rc = sqlite3_step(stmt.get());
        found = rc == SQLITE_ROW && sqlite3_column_int64(stmt.get(), 0) != 0;
        // A failed search also returns false, but leaves its cause in m_lastLogMsg. Callers clear
        // that message first to tell a locked database from a missing table.
        sqliteStepCheck(rc);
    }
    return found;
}

bool SQLiteTable::SetTableName(const std::string& tableName)
{
    m_lastLogMsg.clear();
    const bool found = FindTable(tableName);
    if (found)
    {
        m_tableName = tableName;
    }
    // a database that could not be searched (a lock held by another program) keeps its cause
    else if (m_lastLogMsg.empty())
    {
        m_lastLogMsg = "Couldn't find table '" + tableName + "' in the database!";
    }
    return found;
}

std::vector<std::string> SQLiteTable::GetTableList()
{
    std::vector<std::string> list;
    // Filters by type only, so tables that SQLite or SpatiaLite keep for themselves are listed
    // too.
    Statement stmt = prepare("SELECT name FROM sqlite_master WHERE type = 'table';");
    if (stmt == nullptr)
    {
        return list;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        list.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
    }
    sqliteStepCheck(rc);
    return list;
}

bool SQLiteTable::PopulateTableAdmin()
{
    m_lastLogMsg.clear();
    if (!FindTable(m_tableName))
    {
        // a database that could not be read (a lock held by another program) keeps its cause
        if (m_lastLogMsg.empty())
        {
            m_lastLogMsg = "Couldn't find table '" + m_tableName + "' in the database!";
        }
        return false;
    }

    const std::string tableName = m_tableName;
    // Saved because the reset clears it. It is restored only when marked persistent; otherwise the
    // steps below choose the column from the structure.
    const std::string idColName = m_idColName;
    resetTableAdmin();
    m_tableName = tableName;
    if (m_bPersistentRowIdColName)
    {
        m_idColName = idColName;
    }

    Statement stmt = prepare("SELECT name, type, pk FROM pragma_table_info(?1, 'main');");
    if (stmt == nullptr ||
        sqliteError(sqlite3_bind_text(stmt.get(), 1, m_tableName.c_str(), -1, SQLITE_TRANSIENT), stmt.get()))
    {
        m_dbFileName.clear();
        return false;
    }

    bool hasRowidx = false;
    std::string firstIntCol;
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        const char* name = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0));
        const char* type = reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 1));
        const int pk = sqlite3_column_int(stmt.get(), 2);
        const std::string colName = name != nullptr ? name : "";
        if (colName == "rowidx")
        {
            hasRowidx = true;
        }
        // A persistent name wins over the primary key. Of a key with several columns, the first in
        // column order is taken.
        if (pk != 0 && m_idColName.empty())
        {
            m_idColName = colName;
        }
        const TableColumnType ctype = mapDeclaredType(type != nullptr ? type : "");
        if (ctype == ATTYPE_INT && firstIntCol.empty())
        {
            firstIntCol = colName;
        }
        m_vNames.push_back(colName);
        m_vTypes.push_back(ctype);
    }
    sqliteStepCheck(rc);
    // Ends the read of the structure before an index is created below.
    stmt.reset();

    // Without a key the choice is rowidx, then the first integer column, then SQLite's rowid.
    // Columns name TEXT, code INTEGER, ph REAL give code.
    if (m_idColName.empty())
    {
        if (hasRowidx)
        {
            // The index spares a full scan for each cell access. It is not unique, so repeated
            // values do not make it fail. CreateIndex checks the name against m_vNames, which is
            // why this follows the loop.
            CreateIndex({"rowidx"}, false, "", "main");
            m_idColName = "rowidx";
        }
        else if (!firstIntCol.empty())
        {
            CreateIndex({firstIntCol}, false, "", "main");
            m_idColName = firstIntCol;
        }
        else
        {
            m_idColName = "rowid";
        }
    }

    if (m_vNames.empty())
    {
        m_lastLogMsg = "Failed fetching column info or unsupported table structure!";
        m_dbFileName.clear();
        return false;
    }

    for (const std::string& name : m_vNames)
    {
        createPreparedColumnStatements(name);
    }

    // count of a column skips NULL, so ids 1, 2 and NULL count as 2 rows.
    stmt = prepare("SELECT count(" + quoteId(m_idColName) + ") FROM " + quoteId(m_tableName) + ";");
    if (stmt == nullptr)
    {
        m_lastLogMsg = "Failed fetching number of records!";
        NMLog(m_lastLogMsg, itk::NMLogEvent::NM_LOG_WARN);
        m_dbFileName.clear();
        return false;
    }
    rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW)
    {
        m_iNumRows = sqlite3_column_int64(stmt.get(), 0);
    }
    sqliteStepCheck(rc);
    return true;
}

void SQLiteTable::createPreparedColumnStatements(const std::string& colname)
{
    const std::string table = "main." + quoteId(m_tableName);
    const std::string col = quoteId(colname);
    const std::string id = quoteId(m_idColName);

    // Appended even when preparation fails and gives null, so that the lists stay in step with
    // m_vNames. For column ph and row id rowidx the update reads, quoting aside, UPDATE main.soil
    // SET ph = ?1 WHERE rowidx = ?2.
    m_vStmtUpdate.push_back(prepare("UPDATE " + table + " SET " + col + " = ?1 WHERE " + id + " = ?2;"));
    m_vStmtSelect.push_back(prepare("SELECT " + col + " FROM " + table + " WHERE " + id + " = ?1;"));
    // The reverse lookup, from a cell value to the row id.
    m_vStmtGetRowidx.push_back(prepare("SELECT " + id + " FROM " + table + " WHERE " + col + " = ?1;"));
}

bool SQLiteTable::ClaimNewDbFile(const std::string& folder, std::string& fileName, std::string& error)
{
    // O_EXCL makes the file ours even when another table picks the same name at the same time
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        // Folder "/tmp" and the random text "aB3_9" give "/tmp/aB3_9.ovd". The file is left empty,
        // which SQLite opens as a new database.
        const std::string name = (folder.empty() ? "" : folder + "/") + GetRandomString(5) + ".ovd";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            fileName = name;
            return true;
        }
        // Only a name already in use is worth another try; a missing folder or lacking permission
        // would fail the same way again.
        if (errno != EEXIST)
        {
            error = "Failed creating a new database file '" + name + "': " + std::strerror(errno);
            return false;
        }
    }
    error = "Failed finding an unused database file name!";
    return false;
}

SQLiteTable::TableCreateStatus SQLiteTable::CreateTable(std::string filename, std::string tag)
{
    if (!filename.empty())
    {
        m_dbFileName = filename;
    }
    else if (!ClaimNewDbFile("", m_dbFileName, m_lastLogMsg))
    {
        return ATCREATE_ERROR;
    }

    if (!openConnection())
    {
        return ATCREATE_ERROR;
    }

    if (!isInMemoryName(m_dbFileName))
    {
        // "/data/soil.v2.db" gives the table name "soil.v2": the folder and the last extension go.
        // A leading dot is no extension, so ".soil" stays whole. This replaces a name set earlier,
        // while a database in memory keeps its name.
        const std::size_t sep = m_dbFileName.find_last_of('/');
        std::string base = sep == std::string::npos ? m_dbFileName : m_dbFileName.substr(sep + 1);
        const std::size_t dot = base.find_last_of('.');
        if (dot != std::string::npos && dot > 0)
        {
            base = base.substr(0, dot);
        }
        m_tableName = base;
    }
    else if (m_tableName.empty())
    {
        m_tableName = GetRandomString(5);
    }

    int band = 0;
    if (!tag.empty())
    {
        // Tag "2" turns table soil into soil_2 and gives band 2; a tag that does not start with a
        // number gives band 0.
        band = static_cast<int>(std::strtol(tag.c_str(), nullptr, 10));
        m_tableName += "_" + tag;
    }

    TableCreateStatus status = ATCREATE_CREATED;
    m_lastLogMsg.clear();
    if (FindTable(m_tableName))
    {
        // An existing table is taken over with its rows, not replaced.
        PopulateTableAdmin();
        status = ATCREATE_READ;
    }
    else if (!m_lastLogMsg.empty())
    {
        // the database could not be searched (a lock another program holds): creating the
        // table would fail for the same cause, which the caller finds in the last message
        m_dbFileName.clear();
        disconnectDB();
        return ATCREATE_ERROR;
    }
    else
    {
        if (m_idColName.empty())
        {
            m_idColName = "rowidx";
        }
        // INTEGER PRIMARY KEY makes the column an alias of SQLite's row id, so finding a row by it
        // needs no extra index.
        const std::string sql = "begin transaction; CREATE TABLE main." + quoteId(m_tableName) + " (" +
                                quoteId(m_idColName) + " INTEGER PRIMARY KEY); commit;";
        char* errmsg = nullptr;
        const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, &errmsg);
        if (rc != SQLITE_OK)
        {
            NMLog(errorText(rc, errmsg), itk::NMLogEvent::NM_LOG_WARN);
            NMLog("Failed creating the table!", itk::NMLogEvent::NM_LOG_WARN);
            sqlite3_free(errmsg);
            m_dbFileName.clear();
            // Closing the connection also discards a transaction that the failed script left open.
            disconnectDB();
            return ATCREATE_ERROR;
        }
        // The new table has just this one column, so its entries are added directly instead of
        // being read back.
        m_vNames.push_back(m_idColName);
        m_vTypes.push_back(ATTYPE_INT);
        createPreparedColumnStatements(m_idColName);
    }

    // set after reading the structure, which resets the band number
    SetBandNumber(band);

    // Prepared at the end, because PopulateTableAdmin finalizes these statements and may choose
    // another row-id column.
    m_StmtRowCount = prepare("SELECT count(" + quoteId(m_idColName) + ") FROM " + quoteId(m_tableName) + ";");
    m_StmtBegin = prepare("BEGIN TRANSACTION;");
    m_StmtEnd = prepare("END TRANSACTION;");
    m_StmtRollback = prepare("ROLLBACK TRANSACTION;");
    return status;
}

bool SQLiteTable::DropTable(const std::string& tablename)
{
    const std::string name = tablename.empty() ? m_tableName : tablename;
    if (m_db == nullptr || name.empty())
    {
        NMLog("Didn't drop anything - no database connection!", itk::NMLogEvent::NM_LOG_WARN);
        return false;
    }
    // an unfinished read on the table would lock it against the drop
    sqlite3_reset(m_StmtColIter.get());
    sqlite3_reset(m_StmtBulkGet.get());
    char* errmsg = nullptr;
    const int rc =
        sqlite3_exec(m_db, ("DROP TABLE main." + quoteId(name) + ";").c_str(), nullptr, nullptr, &errmsg);
    if (rc != SQLITE_OK)
    {
        NMLog(std::string("ERROR - DropTable: ") + (errmsg != nullptr ? errmsg : sqlite3_errstr(rc)),
              itk::NMLogEvent::NM_LOG_WARN);
        sqlite3_free(errmsg);
        return false;
    }
    return true;
}

// ====================================================================== rows and columns

void SQLiteTable::refreshNumRows()
{
    // A count of 0 is queried each time, since it can also mean that nothing was counted yet; a
    // positive count is reused until it is marked stale.
    if (m_db == nullptr || (m_iNumRows > 0 && !m_bNumRowsStale))
    {
        return;
    }
    if (m_StmtRowCount == nullptr)
    {
        if (m_tableName.empty() || m_idColName.empty())
        {
            return;
        }
        m_StmtRowCount =
            prepare("SELECT count(" + quoteId(m_idColName) + ") FROM " + quoteId(m_tableName) + ";");
        if (m_StmtRowCount == nullptr)
        {
            return;
        }
    }
    const int rc = sqlite3_step(m_StmtRowCount.get());
    if (rc == SQLITE_ROW)
    {
        m_iNumRows = sqlite3_column_int64(m_StmtRowCount.get(), 0);
        m_bNumRowsStale = false;
    }
    sqliteStepCheck(rc);
    // Ends the read, which would otherwise hold its lock, and readies the statement for the next
    // count.
    sqlite3_reset(m_StmtRowCount.get());
}

long long SQLiteTable::GetNumRows()
{
    if (m_db == nullptr)
    {
        return 0;
    }
    refreshNumRows();
    return m_iNumRows;
}

// Gives the nodata value without a connection or on an error. For an empty table SQL returns one
// row holding NULL, which reads as 0.
long long SQLiteTable::GetMinMaxPKValue(bool bmax)
{
    long long value = m_iNodata;
    if (m_db == nullptr)
    {
        return value;
    }
    Statement stmt = prepare(std::string("SELECT ") + (bmax ? "max(" : "min(") + quoteId(m_idColName) +
                                 ") FROM " + quoteId(m_tableName) + ";");
    if (stmt == nullptr)
    {
        return value;
    }
    const int rc = sqlite3_step(stmt.get());
    if (rc == SQLITE_ROW)
    {
        value = sqlite3_column_int64(stmt.get(), 0);
    }
    sqliteStepCheck(rc);
    return value;
}

long long SQLiteTable::GetMaxPKValue()
{
    return GetMinMaxPKValue(true);
}

long long SQLiteTable::GetMinPKValue()
{
    return GetMinMaxPKValue(false);
}

bool SQLiteTable::AddColumn(const std::string& sColName, TableColumnType eType)
{
    return AddConstrainedColumn(sColName, eType, "");
}

bool SQLiteTable::AddConstrainedColumn(const std::string& sColName, TableColumnType eType,
                                       const std::string& sColConstraint)
{
    // A table without a connection first gets a new database file with a random name. This comes
    // before the duplicate check, because it brings in the row-id column.
    if (m_db == nullptr && CreateTable("", "") == ATCREATE_ERROR)
    {
        return false;
    }
    if ((eType != ATTYPE_STRING && eType != ATTYPE_INT && eType != ATTYPE_DOUBLE) ||
        ColumnExists(sColName) >= 0)
    {
        return false;
    }

    std::string sql = "ALTER TABLE main." + quoteId(m_tableName) + " ADD " + quoteId(sColName) + " " +
                      declaredType(eType);
    if (!sColConstraint.empty())
    {
        // The constraint goes into the SQL as written, so the caller must pass valid text. For NOT
        // NULL, SQLite also asks for a default that is not NULL.
        sql += " " + sColConstraint;
    }
    sql += ";";
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (sqliteError(rc, nullptr))
    {
        return false;
    }

    // The lists grow only after SQLite has accepted the column.
    m_vNames.push_back(sColName);
    m_vTypes.push_back(eType);
    createPreparedColumnStatements(sColName);
    return true;
}

bool SQLiteTable::RemoveColumn(int col)
{
    if (col < 0 || col >= GetNumCols())
    {
        return false;
    }
    return this->RemoveColumn(m_vNames[col]);
}

bool SQLiteTable::RemoveColumn(const std::string& name)
{
    const int col = ColumnExists(name);
    if (col < 0)
    {
        // A column that is not there needs no removal, so this counts as success.
        return true;
    }
    if (m_db == nullptr)
    {
        return false;
    }
    if (name == m_idColName)
    {
        // every cell statement addresses rows through this column
        m_lastLogMsg = "Cannot remove the row-id column '" + name + "'!";
        return false;
    }

    // An unfinished read would lock the table against the change.
    sqlite3_reset(m_StmtColIter.get());
    sqlite3_reset(m_StmtBulkGet.get());

    std::vector<std::string> droppedIndexes;
    std::string failedStep;
    std::string error;
    if (!RemoveSQLiteColumn(m_db, m_tableName, name, failedStep, error, &droppedIndexes))
    {
        m_lastLogMsg = "Could not remove column '" + name + "': " + failedStep + error;
        return false;
    }

    for (const std::string& idx : droppedIndexes)
    {
        // CreateIndex stores names with the database in front, so "main." is added for the
        // comparison. Erasing every match also covers a name stored twice.
        m_vIndexNames.erase(std::remove(m_vIndexNames.begin(), m_vIndexNames.end(), "main." + idx),
                            m_vIndexNames.end());
    }
    // The same position goes from each parallel list. Statements of the other columns stay usable,
    // because SQLite recompiles them after a change of the table.
    for (auto* list : {&m_vStmtUpdate, &m_vStmtSelect, &m_vStmtGetRowidx})
    {
        list->erase(list->begin() + col);
    }
    m_vNames.erase(m_vNames.begin() + col);
    m_vTypes.erase(m_vTypes.begin() + col);
    return true;
}

bool SQLiteTable::CreateIndex(const std::vector<std::string>& colNames, bool unique, const std::string& table,
                              const std::string& db)
{
    if (m_db == nullptr || colNames.empty())
    {
        return false;
    }
    const std::string tab = table.empty() ? m_tableName : table;
    std::string idxName;
    for (const std::string& c : colNames)
    {
        // Columns a and b give the index name "a_b_idx".
        idxName += c + "_";
        // m_vNames describes the main database only, so names for an attached one are left for
        // SQLite to check.
        if (db == "main" && ColumnExists(c) < 0)
        {
            return false;
        }
    }
    idxName += "idx";

    // An index of that name that exists already is kept, and the call still succeeds.
    const std::string sql = std::string(unique ? "CREATE UNIQUE" : "CREATE") + " INDEX IF NOT EXISTS " +
                            quoteId(db) + "." + quoteId(idxName) + " ON " + quoteId(tab) + " (" +
                            joinQuoted(colNames, "", ", ") + ");";
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (sqliteError(rc, nullptr))
    {
        return false;
    }
    m_vIndexNames.push_back(db + "." + idxName);
    return true;
}

bool SQLiteTable::isRowidColumn(const std::string& sColName) const
{
    return toLower(sColName) == "rowid";
}

std::string SQLiteTable::GetRandomString(int len)
{
    if (len < 1)
    {
        return "";
    }
    // Held for the whole text, since each draw changes the shared generator.
    std::lock_guard<std::mutex> lock(randomMutex());
    std::mt19937& gen = randomGenerator();
    auto draw = [&gen]() { return static_cast<unsigned int>(gen()); };

    std::string s;
    // Starts with a letter, so the text also serves as a plain table name; a length below 1 gives
    // an empty text.
    s += (draw() % 2 == 1) ? static_cast<char>('a' + draw() % 26) : static_cast<char>('A' + draw() % 26);
    for (int i = 1; i < len; ++i)
    {
        // Each test draws anew, so the chances multiply: an underscore has 5 in 35, a capital 6/7
        // * 1/5 = 6 in 35, a small letter 8 in 35 and a digit the remaining 16 in 35.
        if (draw() % 7 == 0)
        {
            s += '_';
        }
        else if (draw() % 5 == 0)
        {
            s += static_cast<char>('A' + draw() % 26);
        }
        else if (draw() % 3 == 0)
        {
            s += static_cast<char>('a' + draw() % 26);
        }
        else
        {
            s += static_cast<char>('0' + draw() % 10);
        }
    }
    return s;
}

} // namespace otb
