#include "otbSQLiteTable.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>
#include <spatialite.h>

#include "itkMacro.h"

namespace otb
{

namespace
{

// Long enough to ride out another connection's commit, short enough not to hang a model run.
const int kBusyTimeoutMs = 5000;

/** The text of an SQLite failure: "SQLite3 ERROR #<code>: <message>". */
std::string errorText(int rc, const char* msg)
{
    return "SQLite3 ERROR #" + std::to_string(rc) + ": " + (msg != nullptr ? msg : "");
}

/** The same with the message of connection \a db, or of the code alone without a connection. */
std::string errorText(int rc, sqlite3* db)
{
    return errorText(rc, db != nullptr ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
}

std::string quoteId(const std::string& name)
{
    std::string q = "\"";
    for (const char c : name)
    {
        q += c;
        if (c == '"')
        {
            q += '"';
        }
    }
    return q + "\"";
}

std::string quoteLiteral(const std::string& text)
{
    std::string q = "'";
    for (const char c : text)
    {
        q += c;
        if (c == '\'')
        {
            q += '\'';
        }
    }
    return q + "'";
}

std::string joinQuoted(const std::vector<std::string>& names, const std::string& prefix,
                       const std::string& sep)
{
    std::string s;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        if (i > 0)
        {
            s += sep;
        }
        s += prefix + quoteId(names[i]);
    }
    return s;
}

std::string toUpper(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::toupper(c); });
    return s;
}

std::string toLower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

bool isInMemoryName(const std::string& name)
{
    return name.find(":memory:") != std::string::npos || name.find("mode=memory") != std::string::npos;
}

/** Only the in-memory URIs that the system itself generates are opened as URIs; any other
 *  name, even one beginning with "file:", is a plain path whose text cannot change the VFS,
 *  locking or other open parameters. */
bool isSystemMemoryUri(const std::string& name)
{
    const std::size_t q = name.find('?');
    if (name.compare(0, 5, "file:") != 0 || q == std::string::npos)
    {
        return false;
    }
    bool memory = false;
    std::stringstream params(name.substr(q + 1));
    std::string p;
    while (std::getline(params, p, '&'))
    {
        if (p == "mode=memory")
        {
            memory = true;
        }
        else if (p != "cache=shared" && p != "cache=private")
        {
            return false;
        }
    }
    return memory;
}

/** The name to hand to SQLite for \a name, adding SQLITE_OPEN_URI to \a flags for the
 *  system's own in-memory URIs. SQLite may be built to read "file:" names as URIs whatever
 *  the flags say, so any other name of that form is passed as the relative path it also is. */
std::string sqliteName(const std::string& name, int& flags)
{
    if (isSystemMemoryUri(name))
    {
        flags |= SQLITE_OPEN_URI;
        return name;
    }
    return name.compare(0, 5, "file:") == 0 ? "./" + name : name;
}

AttributeTable::TableColumnType mapDeclaredType(const std::string& declType)
{
    const std::string t = toUpper(declType);
    if (t == "INTEGER" || t == "INT")
    {
        return AttributeTable::ATTYPE_INT;
    }
    if (t == "REAL" || t == "NUMERIC")
    {
        return AttributeTable::ATTYPE_DOUBLE;
    }
    return AttributeTable::ATTYPE_STRING;
}

const char* declaredType(AttributeTable::TableColumnType type)
{
    switch (type)
    {
    case AttributeTable::ATTYPE_INT:
        return "INTEGER";
    case AttributeTable::ATTYPE_DOUBLE:
        return "REAL";
    default:
        return "TEXT";
    }
}

/** Positions of the '?' parameters of an SQL text: those outside string literals, quoted
 *  identifiers and comments. */
std::vector<std::size_t> parameterMarks(const std::string& sql)
{
    std::vector<std::size_t> marks;
    for (std::size_t i = 0; i < sql.size(); ++i)
    {
        const char c = sql[i];
        if (c == '\'' || c == '"' || c == '`' || c == '[')
        {
            const char close = c == '[' ? ']' : c;
            for (++i; i < sql.size(); ++i)
            {
                if (sql[i] == close)
                {
                    // a doubled quote continues the literal
                    if (close != ']' && i + 1 < sql.size() && sql[i + 1] == close)
                    {
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        }
        else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-')
        {
            i = sql.find('\n', i);
            if (i == std::string::npos)
            {
                break;
            }
        }
        else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*')
        {
            i = sql.find("*/", i + 2);
            if (i == std::string::npos)
            {
                break;
            }
            ++i;
        }
        else if (c == '?')
        {
            marks.push_back(i);
        }
    }
    return marks;
}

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
    CloseTable(false);
}

bool SQLiteTable::SetDbFileName(const std::string& dbFileName)
{
    if (m_db != nullptr)
    {
        return false;
    }
    m_dbFileName = dbFileName;
    return true;
}

bool SQLiteTable::SetRowIdColName(const std::string& name)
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
        m_lastLogMsg = errorText(rc, m_db);
        m_dbFileName.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    rc = sqlite3_exec(m_db, "PRAGMA cache_size = 70000;", nullptr, nullptr, nullptr);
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
    if (m_db == nullptr)
    {
        return;
    }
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
    m_iNodata = std::numeric_limits<long long>::min() + 1;
    m_dNodata = std::numeric_limits<double>::lowest();
    m_sNodata = "NULL";
    m_iBand = 1;
    m_bUseSharedCache = true;
    m_CurPrepStmt = "";
    m_idColName.clear();
}

void SQLiteTable::CloseTable(bool drop)
{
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
    return !m_dbFileName.empty() && std::remove(m_dbFileName.c_str()) == 0;
}

// ====================================================================== error reporting

bool SQLiteTable::sqliteError(const int& rc, sqlite3_stmt* stmt)
{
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
    if (rc == SQLITE_BUSY && m_StmtRollback != nullptr)
    {
        sqlite3_step(m_StmtRollback.get());
        sqlite3_reset(m_StmtRollback.get());
    }
    return false;
}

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
    return true;
}

bool SQLiteTable::EndTransaction()
{
    if (m_db == nullptr)
    {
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
        m_lastLogMsg = "Commit failed!";
        return false;
    }
    m_lastLogMsg = "Ended current transaction!";
    return true;
}

// ====================================================================== tables

bool SQLiteTable::FindTable(const std::string& tableName)
{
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
        sqliteStepCheck(rc);
    }
    return found;
}

bool SQLiteTable::SetTableName(const std::string& tableName)
{
    const bool found = FindTable(tableName);
    if (found)
    {
        m_tableName = tableName;
    }
    return found;
}

std::vector<std::string> SQLiteTable::GetTableList()
{
    std::vector<std::string> list;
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
    if (!FindTable(m_tableName))
    {
        m_lastLogMsg = "Couldn't find table '" + m_tableName + "' in the database!";
        return false;
    }

    const std::string tableName = m_tableName;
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
    stmt.reset();

    if (m_idColName.empty())
    {
        if (hasRowidx)
        {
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

    m_vStmtUpdate.push_back(prepare("UPDATE " + table + " SET " + col + " = ?1 WHERE " + id + " = ?2;"));
    m_vStmtSelect.push_back(prepare("SELECT " + col + " FROM " + table + " WHERE " + id + " = ?1;"));
    m_vStmtGetRowidx.push_back(prepare("SELECT " + id + " FROM " + table + " WHERE " + col + " = ?1;"));
}

bool SQLiteTable::claimNewDbFile()
{
    // O_EXCL makes the file ours even when another table picks the same name at the same time
    for (int attempt = 0; attempt < 100; ++attempt)
    {
        const std::string name = GetRandomString(5) + ".ovd";
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd >= 0)
        {
            ::close(fd);
            m_dbFileName = name;
            return true;
        }
        if (errno != EEXIST)
        {
            m_lastLogMsg = "Failed creating a new database file '" + name + "': " + std::strerror(errno);
            return false;
        }
    }
    m_lastLogMsg = "Failed finding an unused database file name!";
    return false;
}

SQLiteTable::TableCreateStatus SQLiteTable::CreateTable(std::string filename, std::string tag)
{
    if (!filename.empty())
    {
        m_dbFileName = filename;
    }
    else if (!claimNewDbFile())
    {
        return ATCREATE_ERROR;
    }

    if (!openConnection())
    {
        return ATCREATE_ERROR;
    }

    if (!isInMemoryName(m_dbFileName))
    {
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
        band = static_cast<int>(std::strtol(tag.c_str(), nullptr, 10));
        m_tableName += "_" + tag;
    }

    TableCreateStatus status = ATCREATE_CREATED;
    if (FindTable(m_tableName))
    {
        PopulateTableAdmin();
        status = ATCREATE_READ;
    }
    else
    {
        if (m_idColName.empty())
        {
            m_idColName = "rowidx";
        }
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
            disconnectDB();
            return ATCREATE_ERROR;
        }
        m_vNames.push_back(m_idColName);
        m_vTypes.push_back(ATTYPE_INT);
        createPreparedColumnStatements(m_idColName);
    }

    // set after reading the structure, which resets the band number
    SetBandNumber(band);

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
        sql += " " + sColConstraint;
    }
    sql += ";";
    const int rc = sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr);
    if (sqliteError(rc, nullptr))
    {
        return false;
    }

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

    sqlite3_reset(m_StmtColIter.get());
    sqlite3_reset(m_StmtBulkGet.get());

    // A savepoint works inside and outside a caller's transaction and undoes only this removal.
    // Indexes over the column would make DROP COLUMN fail; they cannot outlive it anyway.
    std::vector<std::string> droppedIndexes;
    bool ok = SqlExec("SAVEPOINT nm_remove_column;");
    if (ok)
    {
        Statement stmt = prepare(
            "SELECT DISTINCT il.name FROM pragma_index_list(?1, 'main') AS il, "
            "pragma_index_info(il.name, 'main') AS ii WHERE il.origin = 'c' AND ii.name = ?2;");
        ok = stmt != nullptr;
        if (ok)
        {
            sqlite3_bind_text(stmt.get(), 1, m_tableName.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(stmt.get(), 2, name.c_str(), -1, SQLITE_TRANSIENT);
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
            {
                droppedIndexes.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt.get(), 0)));
            }
            ok = sqliteStepCheck(rc);
            stmt.reset();
        }
        for (std::size_t i = 0; ok && i < droppedIndexes.size(); ++i)
        {
            ok = SqlExec("DROP INDEX main." + quoteId(droppedIndexes[i]) + ";");
        }
        ok = ok && SqlExec("ALTER TABLE main." + quoteId(m_tableName) + " DROP COLUMN " + quoteId(name) + ";");
        if (ok)
        {
            ok = SqlExec("RELEASE nm_remove_column;");
        }
        else
        {
            const std::string msg = m_lastLogMsg;
            SqlExec("ROLLBACK TO nm_remove_column; RELEASE nm_remove_column;");
            m_lastLogMsg = msg;
        }
    }
    if (!ok)
    {
        return false;
    }

    for (const std::string& idx : droppedIndexes)
    {
        m_vIndexNames.erase(std::remove(m_vIndexNames.begin(), m_vIndexNames.end(), "main." + idx),
                            m_vIndexNames.end());
    }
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
        idxName += c + "_";
        if (db == "main" && ColumnExists(c) < 0)
        {
            return false;
        }
    }
    idxName += "idx";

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
    std::lock_guard<std::mutex> lock(randomMutex());
    std::mt19937& gen = randomGenerator();
    auto draw = [&gen]() { return static_cast<unsigned int>(gen()); };

    std::string s;
    s += (draw() % 2 == 1) ? static_cast<char>('a' + draw() % 26) : static_cast<char>('A' + draw() % 26);
    for (int i = 1; i < len; ++i)
    {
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

// ====================================================================== cell access

bool SQLiteTable::bindValue(sqlite3_stmt* stmt, int pos, const ColumnValue& value, TableColumnType type)
{
    int rc;
    switch (type)
    {
    case ATTYPE_INT:
        rc = sqlite3_bind_int64(stmt, pos, value.ival);
        break;
    case ATTYPE_DOUBLE:
        rc = sqlite3_bind_double(stmt, pos, value.dval);
        break;
    case ATTYPE_STRING:
        // bound without a copy: the caller's text outlives the step
        rc = sqlite3_bind_text(stmt, pos, value.tval != nullptr ? value.tval : "", -1, SQLITE_STATIC);
        break;
    default:
        m_lastLogMsg = "UNKNOWN data type!";
        return false;
    }
    return !sqliteError(rc, nullptr);
}

bool SQLiteTable::bindParams(sqlite3_stmt* stmt, int first, const std::vector<ColumnValue>& params)
{
    for (std::size_t i = 0; i < params.size(); ++i)
    {
        if (!bindValue(stmt, first + static_cast<int>(i), params[i], params[i].type))
        {
            return false;
        }
    }
    return true;
}

void SQLiteTable::readValue(sqlite3_stmt* stmt, int col, TableColumnType type, ColumnValue& value)
{
    switch (type)
    {
    case ATTYPE_INT:
        value.releaseText();
        value.type = ATTYPE_INT;
        value.ival = sqlite3_column_int64(stmt, col);
        break;
    case ATTYPE_DOUBLE:
        value.releaseText();
        value.type = ATTYPE_DOUBLE;
        value.dval = sqlite3_column_double(stmt, col);
        break;
    default:
    {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, col));
        const std::size_t len = text != nullptr ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)) : 0;
        value.setText(text != nullptr ? text : "", len, len < 1 ? 2 : len + 1);
        value.type = ATTYPE_STRING;
        break;
    }
    }
}

namespace
{

AttributeTable::ColumnValue makeValue(double v)
{
    AttributeTable::ColumnValue cv;
    cv.type = AttributeTable::ATTYPE_DOUBLE;
    cv.dval = v;
    return cv;
}

AttributeTable::ColumnValue makeValue(long long v)
{
    AttributeTable::ColumnValue cv;
    cv.type = AttributeTable::ATTYPE_INT;
    cv.ival = v;
    return cv;
}

/** A text value that borrows the caller's characters (it owns no buffer). */
AttributeTable::ColumnValue makeValue(const std::string& v)
{
    AttributeTable::ColumnValue cv;
    cv.type = AttributeTable::ATTYPE_STRING;
    cv.tval = const_cast<char*>(v.c_str());
    return cv;
}

} // namespace

bool SQLiteTable::stepAndRead(sqlite3_stmt* stmt, ColumnValue& value)
{
    const int rc = sqlite3_step(stmt);
    sqliteStepCheck(rc);
    // a NULL text reads as the text nodata value; numbers take SQLite's conversion of NULL
    if (rc != SQLITE_ROW || (value.type == ATTYPE_STRING && sqlite3_column_type(stmt, 0) == SQLITE_NULL))
    {
        return false;
    }
    readValue(stmt, 0, value.type, value);
    return true;
}

void SQLiteTable::setCellById(int col, long long row, const ColumnValue& value)
{
    if (col < 0 || col >= GetNumCols() || m_db == nullptr)
    {
        return;
    }
    sqlite3_stmt* stmt = m_vStmtUpdate.at(col).get();
    if (stmt == nullptr)
    {
        m_lastLogMsg = "No update statement for column '" + m_vNames[col] + "'!";
        return;
    }
    if (!bindValue(stmt, 1, value, value.type) || sqliteError(sqlite3_bind_int64(stmt, 2, row), nullptr))
    {
        sqlite3_clear_bindings(stmt);
        sqlite3_reset(stmt);
        return;
    }
    sqliteStepCheck(sqlite3_step(stmt));
    sqlite3_clear_bindings(stmt);
    sqlite3_reset(stmt);
}

bool SQLiteTable::readCellById(int col, long long row, ColumnValue& value)
{
    if (col < 0 || col >= GetNumCols() || m_db == nullptr)
    {
        return false;
    }
    sqlite3_stmt* stmt = m_vStmtSelect.at(col).get();
    if (stmt == nullptr)
    {
        m_lastLogMsg = "No read statement for column '" + m_vNames[col] + "'!";
        return false;
    }
    if (sqliteError(sqlite3_bind_int64(stmt, 1, row), stmt))
    {
        return false;
    }
    const bool found = stepAndRead(stmt, value);
    sqlite3_clear_bindings(stmt);
    sqlite3_reset(stmt);
    return found;
}

void SQLiteTable::SetValue(const std::string& sColName, long long idx, double value)
{
    setCellById(ColumnExists(sColName), idx, makeValue(value));
}

void SQLiteTable::SetValue(const std::string& sColName, long long idx, long long value)
{
    setCellById(ColumnExists(sColName), idx, makeValue(value));
}

void SQLiteTable::SetValue(const std::string& sColName, long long idx, std::string value)
{
    setCellById(ColumnExists(sColName), idx, makeValue(value));
}

void SQLiteTable::SetValue(int col, long long row, double value)
{
    refreshNumRows();
    if (row >= 0 && row < m_iNumRows)
    {
        setCellById(col, row, makeValue(value));
    }
}

void SQLiteTable::SetValue(int col, long long row, long long value)
{
    refreshNumRows();
    if (row >= 0 && row < m_iNumRows)
    {
        setCellById(col, row, makeValue(value));
    }
}

void SQLiteTable::SetValue(int col, long long row, std::string value)
{
    refreshNumRows();
    if (row >= 0 && row < m_iNumRows)
    {
        setCellById(col, row, makeValue(value));
    }
}

double SQLiteTable::GetDblValue(int col, long long row)
{
    ColumnValue v = makeValue(m_dNodata);
    readCellById(col, row, v);
    return v.dval;
}

long long SQLiteTable::GetIntValue(int col, long long row)
{
    ColumnValue v = makeValue(m_iNodata);
    readCellById(col, row, v);
    return v.ival;
}

std::string SQLiteTable::GetStrValue(int col, long long row)
{
    ColumnValue v;
    v.type = ATTYPE_STRING;
    return readCellById(col, row, v) ? std::string(v.tval) : m_sNodata;
}

double SQLiteTable::GetDblValue(const std::string& sColName, long long idx)
{
    return GetDblValue(ColumnExists(sColName), idx);
}

long long SQLiteTable::GetIntValue(const std::string& sColName, long long idx)
{
    return GetIntValue(ColumnExists(sColName), idx);
}

std::string SQLiteTable::GetStrValue(const std::string& sColName, long long idx)
{
    return GetStrValue(ColumnExists(sColName), idx);
}

void SQLiteTable::setCellWhere(const std::string& sColName, const std::string& whereClause,
                               const ColumnValue& value, const std::vector<ColumnValue>& whereParams)
{
    if (m_db == nullptr || ColumnExists(sColName) < 0)
    {
        return;
    }
    Statement stmt = prepare("UPDATE main." + quoteId(m_tableName) + " SET " + quoteId(sColName) +
                                 " = ?1 WHERE " + whereClause + ";");
    if (stmt == nullptr)
    {
        return;
    }
    if (bindValue(stmt.get(), 1, value, value.type) && bindParams(stmt.get(), 2, whereParams))
    {
        sqliteStepCheck(sqlite3_step(stmt.get()));
    }
}

bool SQLiteTable::readCellWhere(const std::string& sColName, const std::string& whereClause, ColumnValue& value,
                                const std::vector<ColumnValue>& whereParams)
{
    if (m_db == nullptr || (ColumnExists(sColName) < 0 && !isRowidColumn(sColName)))
    {
        return false;
    }
    Statement stmt = prepare("SELECT " + quoteId(sColName) + " FROM main." + quoteId(m_tableName) +
                                 " WHERE " + whereClause + ";");
    if (stmt == nullptr)
    {
        return false;
    }
    const bool found = bindParams(stmt.get(), 1, whereParams) && stepAndRead(stmt.get(), value);
    return found;
}

void SQLiteTable::SetValue(const std::string& sColName, const std::string& whereClause, double value,
                           const std::vector<ColumnValue>& whereParams)
{
    setCellWhere(sColName, whereClause, makeValue(value), whereParams);
}

void SQLiteTable::SetValue(const std::string& sColName, const std::string& whereClause, long long value,
                           const std::vector<ColumnValue>& whereParams)
{
    setCellWhere(sColName, whereClause, makeValue(value), whereParams);
}

void SQLiteTable::SetValue(const std::string& sColName, const std::string& whereClause, std::string value,
                           const std::vector<ColumnValue>& whereParams)
{
    setCellWhere(sColName, whereClause, makeValue(value), whereParams);
}

double SQLiteTable::GetDblValue(const std::string& sColName, const std::string& whereClause,
                                const std::vector<ColumnValue>& whereParams)
{
    ColumnValue v = makeValue(m_dNodata);
    return readCellWhere(sColName, whereClause, v, whereParams) ? v.dval : m_dNodata;
}

long long SQLiteTable::GetIntValue(const std::string& sColName, const std::string& whereClause,
                                   const std::vector<ColumnValue>& whereParams)
{
    ColumnValue v = makeValue(m_iNodata);
    return readCellWhere(sColName, whereClause, v, whereParams) ? v.ival : m_iNodata;
}

std::string SQLiteTable::GetStrValue(const std::string& sColName, const std::string& whereClause,
                                     const std::vector<ColumnValue>& whereParams)
{
    ColumnValue v;
    v.type = ATTYPE_STRING;
    return readCellWhere(sColName, whereClause, v, whereParams) ? std::string(v.tval) : m_sNodata;
}

long long SQLiteTable::GetRowIdx(const std::string& column, void* value)
{
    const int col = ColumnExists(column);
    if (m_db == nullptr || col < 0 || value == nullptr)
    {
        return m_iNodata;
    }
    sqlite3_stmt* stmt = m_vStmtGetRowidx.at(col).get();
    if (stmt == nullptr)
    {
        return m_iNodata;
    }
    int rc;
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        rc = sqlite3_bind_int64(stmt, 1, *static_cast<long long*>(value));
        break;
    case ATTYPE_DOUBLE:
        rc = sqlite3_bind_double(stmt, 1, *static_cast<double*>(value));
        break;
    case ATTYPE_STRING:
        rc = sqlite3_bind_text(stmt, 1, static_cast<std::string*>(value)->c_str(), -1, SQLITE_STATIC);
        break;
    default:
        return m_iNodata;
    }
    if (sqliteError(rc, stmt))
    {
        return m_iNodata;
    }
    long long id = m_iNodata;
    rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
    {
        id = sqlite3_column_int64(stmt, 0);
    }
    sqliteStepCheck(rc);
    sqlite3_clear_bindings(stmt);
    sqlite3_reset(stmt);
    return id;
}

// ---------------------------------------------------------------------- column iterator

bool SQLiteTable::PrepareColumnByIndex(const std::string& colname)
{
    m_StmtColIter.reset();
    if (m_db == nullptr)
    {
        return false;
    }
    m_StmtColIter = prepare("SELECT " + quoteId(colname) + " FROM main." + quoteId(m_tableName) + " WHERE " +
                            quoteId(m_idColName) + " = ?1;");
    return m_StmtColIter != nullptr;
}

bool SQLiteTable::PrepareColumnIterator(const std::string& colname, const std::string& whereClause,
                                        const std::vector<ColumnValue>& whereParams)
{
    m_StmtColIter.reset();
    if (m_db == nullptr)
    {
        return false;
    }
    m_StmtColIter = prepare("SELECT " + quoteId(colname) + " FROM main." + quoteId(m_tableName) + whereClause);
    if (m_StmtColIter != nullptr && !bindParams(m_StmtColIter.get(), 1, whereParams))
    {
        m_StmtColIter.reset();
    }
    return m_StmtColIter != nullptr;
}

bool SQLiteTable::stepIterator(bool& ok)
{
    if (m_StmtColIter != nullptr)
    {
        const int rc = sqlite3_step(m_StmtColIter.get());
        if (rc == SQLITE_ROW)
        {
            return true;
        }
        sqliteStepCheck(rc);
        // the bindings stay, so the next call starts the same selection again
        sqlite3_reset(m_StmtColIter.get());
    }
    ok = false;
    return false;
}

bool SQLiteTable::stepIterator(const long long& row)
{
    if (m_StmtColIter == nullptr)
    {
        return false;
    }
    sqlite3_reset(m_StmtColIter.get());
    if (sqliteError(sqlite3_bind_int64(m_StmtColIter.get(), 1, row), nullptr))
    {
        return false;
    }
    const int rc = sqlite3_step(m_StmtColIter.get());
    sqliteStepCheck(rc);
    return rc == SQLITE_ROW;
}

const char* SQLiteTable::NextTextValue(bool& ok)
{
    if (stepIterator(ok))
    {
        const unsigned char* text = sqlite3_column_text(m_StmtColIter.get(), 0);
        return text != nullptr ? reinterpret_cast<const char*>(text) : m_sNodata.c_str();
    }
    return m_sNodata.c_str();
}

const char* SQLiteTable::NextTextValue(const long long& row)
{
    if (stepIterator(row))
    {
        const unsigned char* text = sqlite3_column_text(m_StmtColIter.get(), 0);
        return text != nullptr ? reinterpret_cast<const char*>(text) : m_sNodata.c_str();
    }
    return m_sNodata.c_str();
}

double SQLiteTable::NextDoubleValue(bool& ok)
{
    return stepIterator(ok) ? sqlite3_column_double(m_StmtColIter.get(), 0) : m_dNodata;
}

double SQLiteTable::NextDoubleValue(const long long& row)
{
    return stepIterator(row) ? sqlite3_column_double(m_StmtColIter.get(), 0) : m_dNodata;
}

long long SQLiteTable::NextIntValue(bool& ok)
{
    return stepIterator(ok) ? sqlite3_column_int64(m_StmtColIter.get(), 0) : m_iNodata;
}

long long SQLiteTable::NextIntValue(const long long& row)
{
    return stepIterator(row) ? sqlite3_column_int64(m_StmtColIter.get(), 0) : m_iNodata;
}

// ====================================================================== bulk transfer

bool SQLiteTable::PrepareBulkGet(const std::vector<std::string>& colNames, const std::string& whereClause)
{
    if (m_db == nullptr)
    {
        return false;
    }
    m_vTypesBulkGet.clear();
    for (const std::string& name : colNames)
    {
        const int col = ColumnExists(name);
        if (col >= 0)
        {
            m_vTypesBulkGet.push_back(m_vTypes[col]);
        }
        else if (isRowidColumn(name))
        {
            m_vTypesBulkGet.push_back(ATTYPE_INT);
        }
        else
        {
            m_StmtBulkGet.reset();
            m_vTypesBulkGet.clear();
            return false;
        }
    }

    std::string sql = "SELECT " + joinQuoted(colNames, "", ", ") + " FROM main." + quoteId(m_tableName);
    if (!whereClause.empty())
    {
        sql += " " + whereClause;
    }
    m_StmtBulkGet.reset();
    m_StmtBulkGet = prepare(sql + ";");
    if (m_StmtBulkGet == nullptr)
    {
        m_vTypesBulkGet.clear();
        return false;
    }
    // SQLite's own count: a '?' inside a literal is no parameter
    m_iStmtBulkGetNumParam = sqlite3_bind_parameter_count(m_StmtBulkGet.get());
    return true;
}

bool SQLiteTable::DoBulkGet(std::vector<ColumnValue>& values)
{
    if (m_db == nullptr || m_StmtBulkGet == nullptr)
    {
        return false;
    }
    const int n = static_cast<int>(values.size());
    const int p = m_iStmtBulkGetNumParam;
    if (p > n)
    {
        m_lastLogMsg = "Too few values for the parameters of the bulk read!";
        return false;
    }
    for (int k = 1; k <= p; ++k)
    {
        const ColumnValue& v = values[n - p + k - 1];
        if (!bindValue(m_StmtBulkGet.get(), k, v, v.type))
        {
            sqlite3_clear_bindings(m_StmtBulkGet.get());
            sqlite3_reset(m_StmtBulkGet.get());
            return false;
        }
    }

    const int rc = sqlite3_step(m_StmtBulkGet.get());
    if (rc == SQLITE_ROW)
    {
        const int ncols = std::min(n, static_cast<int>(m_vTypesBulkGet.size()));
        for (int c = 0; c < ncols; ++c)
        {
            if (m_vTypesBulkGet[c] != ATTYPE_UNKNOWN)
            {
                readValue(m_StmtBulkGet.get(), c, m_vTypesBulkGet[c], values[c]);
            }
        }
    }
    else
    {
        sqliteStepCheck(rc);
    }
    if (p > 0)
    {
        sqlite3_clear_bindings(m_StmtBulkGet.get());
        sqlite3_reset(m_StmtBulkGet.get());
    }
    return rc == SQLITE_ROW;
}

bool SQLiteTable::prepareBulkSetStatement(const std::string& sql)
{
    m_StmtBulkSet.reset();
    m_StmtBulkSet = prepare(sql);
    if (m_StmtBulkSet == nullptr)
    {
        m_vTypesBulkSet.clear();
        return false;
    }
    return true;
}

bool SQLiteTable::appendBulkSetTypes(const std::vector<std::string>& colNames)
{
    for (const std::string& name : colNames)
    {
        const int col = ColumnExists(name);
        if (col < 0)
        {
            // no later write may run on the statement of an earlier preparation
            m_StmtBulkSet.reset();
            m_vTypesBulkSet.clear();
            return false;
        }
        m_vTypesBulkSet.push_back(m_vTypes[col]);
    }
    return true;
}

bool SQLiteTable::PrepareBulkSet(const std::vector<std::string>& colNames, const bool& bInsert)
{
    if (m_db == nullptr)
    {
        return false;
    }
    m_vTypesBulkSet.clear();
    if (!appendBulkSetTypes(colNames))
    {
        return false;
    }

    const std::string table = "main." + quoteId(m_tableName);
    std::string sql;
    if (bInsert)
    {
        std::string params;
        for (std::size_t i = 0; i < colNames.size(); ++i)
        {
            params += (i > 0 ? ", ?" : "?") + std::to_string(i + 1);
        }
        sql = "INSERT OR REPLACE INTO " + table + " (" + joinQuoted(colNames, "", ", ") + ") VALUES (" + params +
              ");";
    }
    else
    {
        sql = "UPDATE " + table + " SET ";
        for (std::size_t i = 0; i < colNames.size(); ++i)
        {
            sql += (i > 0 ? ", " : "") + quoteId(colNames[i]) + " = ?" + std::to_string(i + 1);
        }
        sql += " WHERE " + quoteId(m_idColName) + " = ?" + std::to_string(colNames.size() + 1) + ";";
    }
    return prepareBulkSetStatement(sql);
}

bool SQLiteTable::PrepareBulkSet(const std::vector<std::string>& colNames,
                                 const std::vector<std::string>& whereColNames)
{
    if (m_db == nullptr)
    {
        return false;
    }
    m_vTypesBulkSet.clear();
    if (!appendBulkSetTypes(colNames) || !appendBulkSetTypes(whereColNames))
    {
        return false;
    }

    std::string sql = "UPDATE main." + quoteId(m_tableName) + " SET ";
    for (std::size_t i = 0; i < colNames.size(); ++i)
    {
        sql += (i > 0 ? ", " : "") + quoteId(colNames[i]) + " = ?" + std::to_string(i + 1);
    }
    for (std::size_t j = 0; j < whereColNames.size(); ++j)
    {
        sql += (j > 0 ? " AND " : " WHERE ") + quoteId(whereColNames[j]) + " = ?" +
               std::to_string(colNames.size() + j + 1);
    }
    return prepareBulkSetStatement(sql + ";");
}

bool SQLiteTable::PrepareAutoBulkSet(const std::vector<std::string>& colNames,
                                     const std::vector<std::string>& autoValue,
                                     const std::vector<std::vector<TableColumnType>>& autoTypes,
                                     const bool& bInsert)
{
    if (m_db == nullptr)
    {
        return false;
    }
    m_StmtBulkSet.reset();
    m_vTypesBulkSet.clear();

    std::vector<std::string> contributions;
    int k = 1;
    for (std::size_t j = 0; j < colNames.size(); ++j)
    {
        const int col = ColumnExists(colNames[j]);
        if (col < 0)
        {
            m_vTypesBulkSet.clear();
            return false;
        }
        if (j < autoValue.size() && !autoValue[j].empty())
        {
            const std::string& expr = autoValue[j];
            const std::vector<TableColumnType> types =
                j < autoTypes.size() ? autoTypes[j] : std::vector<TableColumnType>();
            const std::vector<std::size_t> marks = parameterMarks(expr);
            if (marks.size() != types.size())
            {
                m_vTypesBulkSet.clear();
                m_lastLogMsg = "Number of provided types doesn't match the number of expression values for column '" +
                               colNames[j] + "'";
                itkExceptionMacro(<< m_lastLogMsg);
            }
            std::string numbered;
            std::size_t from = 0;
            for (const std::size_t m : marks)
            {
                numbered += expr.substr(from, m + 1 - from) + std::to_string(k++);
                from = m + 1;
            }
            contributions.push_back(numbered + expr.substr(from));
            m_vTypesBulkSet.insert(m_vTypesBulkSet.end(), types.begin(), types.end());
        }
        else
        {
            contributions.push_back("?" + std::to_string(k++));
            m_vTypesBulkSet.push_back(m_vTypes[col]);
        }
    }

    const std::string table = "main." + quoteId(m_tableName);
    std::string sql;
    if (bInsert)
    {
        sql = "INSERT OR REPLACE INTO " + table + " (" + joinQuoted(colNames, "", ", ") + ") VALUES (";
        for (std::size_t j = 0; j < contributions.size(); ++j)
        {
            sql += (j > 0 ? ", " : "") + contributions[j];
        }
        sql += ");";
    }
    else
    {
        sql = "UPDATE " + table + " SET ";
        for (std::size_t j = 0; j < contributions.size(); ++j)
        {
            sql += (j > 0 ? ", " : "") + quoteId(colNames[j]) + " = " + contributions[j];
        }
        sql += " WHERE " + quoteId(m_idColName) + " = ?" + std::to_string(k) + ";";
    }
    return prepareBulkSetStatement(sql);
}

bool SQLiteTable::stepBulkSet()
{
    const bool ok = sqliteStepCheck(sqlite3_step(m_StmtBulkSet.get()));
    sqlite3_clear_bindings(m_StmtBulkSet.get());
    sqlite3_reset(m_StmtBulkSet.get());
    return ok;
}

bool SQLiteTable::DoBulkSet(std::vector<ColumnValue>& values, const long long& row)
{
    if (m_db == nullptr || m_StmtBulkSet == nullptr || values.size() != m_vTypesBulkSet.size())
    {
        return false;
    }
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i)
    {
        if (!bindValue(m_StmtBulkSet.get(), i + 1, values[i], m_vTypesBulkSet[i]))
        {
            sqlite3_clear_bindings(m_StmtBulkSet.get());
            return false;
        }
    }
    if (row < 0)
    {
        m_bNumRowsStale = true;
    }
    else if (sqlite3_bind_parameter_count(m_StmtBulkSet.get()) > n)
    {
        sqlite3_bind_int64(m_StmtBulkSet.get(), n + 1, row);
    }
    return stepBulkSet();
}

bool SQLiteTable::DoBulkSet(std::vector<ColumnValue>& values, std::vector<ColumnValue>& keyValues)
{
    if (m_db == nullptr || m_StmtBulkSet == nullptr ||
        values.size() + keyValues.size() != m_vTypesBulkSet.size())
    {
        return false;
    }
    const std::size_t n = values.size();
    for (std::size_t i = 0; i < m_vTypesBulkSet.size(); ++i)
    {
        const ColumnValue& v = i < n ? values[i] : keyValues[i - n];
        if (!bindValue(m_StmtBulkSet.get(), static_cast<int>(i) + 1, v, m_vTypesBulkSet[i]))
        {
            sqlite3_clear_bindings(m_StmtBulkSet.get());
            return false;
        }
    }
    return stepBulkSet();
}

bool SQLiteTable::DoPtrBulkSet(std::vector<int*>& intVals, std::vector<double*>& dblVals,
                               std::vector<char**>& chrVals, std::vector<int>& colpos, const int& chunkrow,
                               const long long& row)
{
    if (m_db == nullptr || m_StmtBulkSet == nullptr || colpos.size() != m_vTypesBulkSet.size())
    {
        return false;
    }
    const int n = static_cast<int>(colpos.size());
    for (int i = 0; i < n; ++i)
    {
        const int j = colpos[i];
        int rc;
        switch (m_vTypesBulkSet[i])
        {
        case ATTYPE_INT:
            rc = sqlite3_bind_int(m_StmtBulkSet.get(), i + 1, intVals.at(j)[chunkrow]);
            break;
        case ATTYPE_DOUBLE:
            rc = sqlite3_bind_double(m_StmtBulkSet.get(), i + 1, dblVals.at(j)[chunkrow]);
            break;
        case ATTYPE_STRING:
            rc = sqlite3_bind_text(m_StmtBulkSet.get(), i + 1, chrVals.at(j)[chunkrow], -1, SQLITE_STATIC);
            break;
        default:
            m_lastLogMsg = "UNKNOWN data type!";
            sqlite3_clear_bindings(m_StmtBulkSet.get());
            return false;
        }
        if (sqliteError(rc, nullptr))
        {
            sqlite3_clear_bindings(m_StmtBulkSet.get());
            return false;
        }
    }
    if (row < 0)
    {
        m_bNumRowsStale = true;
    }
    else
    {
        sqlite3_bind_int64(m_StmtBulkSet.get(), n + 1, row);
    }
    return stepBulkSet();
}

template <class TValue, class TRead>
bool SQLiteTable::greedyFetch(const std::vector<std::string>& columns,
                              std::map<int, std::map<long long, TValue>>& valstore, TRead read)
{
    if (m_db == nullptr || columns.empty())
    {
        return false;
    }
    std::vector<bool> isText;
    for (const std::string& c : columns)
    {
        const int idx = ColumnExists(c);
        isText.push_back(idx >= 0 && m_vTypes[idx] == ATTYPE_STRING);
    }
    Statement stmt = prepare("SELECT " + joinQuoted(columns, "", ", ") + " FROM main." + quoteId(m_tableName) + ";");
    if (stmt == nullptr)
    {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        const long long id = sqlite3_column_int64(stmt.get(), 0);
        if (columns.size() < 2)
        {
            continue;
        }
        auto entry = valstore.begin();
        for (std::size_t c = 1; c < columns.size() && entry != valstore.end(); ++c, ++entry)
        {
            // the first value stored for an id stays
            entry->second.emplace(id, read(stmt.get(), static_cast<int>(c), id, isText[c]));
        }
    }
    const bool ok = sqliteStepCheck(rc);
    return ok;
}

bool SQLiteTable::GreedyNumericFetch(const std::vector<std::string>& columns,
                                     std::map<int, std::map<long long, double>>& valstore)
{
    return greedyFetch(columns, valstore, [](sqlite3_stmt* stmt, int c, long long id, bool text) {
        return text ? static_cast<double>(id) : sqlite3_column_double(stmt, c);
    });
}

bool SQLiteTable::GreedyNumericFetch(const std::vector<std::string>& columns,
                                     std::map<int, std::map<long long, long long>>& valstore)
{
    return greedyFetch(columns, valstore, [](sqlite3_stmt* stmt, int c, long long id, bool text) {
        return text ? id : static_cast<long long>(sqlite3_column_int64(stmt, c));
    });
}

bool SQLiteTable::GreedyStringFetch(const std::vector<std::string>& columns,
                                    std::map<int, std::map<long long, std::string>>& valstore)
{
    const std::string nodata = m_sNodata;
    return greedyFetch(columns, valstore, [&nodata](sqlite3_stmt* stmt, int c, long long, bool) {
        const unsigned char* text = sqlite3_column_text(stmt, c);
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : nodata;
    });
}

bool SQLiteTable::TableDataFetch(std::vector<std::vector<ColumnValue>>& restab,
                                 const std::vector<TableColumnType>& coltypes, const std::string& query)
{
    if (m_db == nullptr)
    {
        m_lastLogMsg = "No active database connection!";
        return false;
    }
    if (query.empty())
    {
        m_lastLogMsg = "No valid SQL query provided!";
        return false;
    }
    Statement stmt = prepare(query);
    if (stmt == nullptr)
    {
        return false;
    }
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW)
    {
        std::vector<ColumnValue> row(coltypes.size());
        for (std::size_t c = 0; c < coltypes.size(); ++c)
        {
            readValue(stmt.get(), static_cast<int>(c), coltypes[c], row[c]);
        }
        restab.push_back(std::move(row));
    }
    const bool ok = sqliteStepCheck(rc);
    return ok;
}

// ====================================================================== import, copy, attach, join

std::vector<std::string> SQLiteTable::GetFilenameInfo(const std::string& fileName)
{
    if (fileName.empty() || isInMemoryName(fileName))
    {
        return {};
    }
    const std::size_t slash = fileName.find_last_of('/');
    const std::size_t bslash = fileName.find_last_of('\\');
    std::size_t sep = std::string::npos;
    if (slash != std::string::npos || bslash != std::string::npos)
    {
        sep = slash == std::string::npos ? bslash : (bslash == std::string::npos ? slash : std::max(slash, bslash));
    }
    const std::size_t start = sep == std::string::npos ? 0 : sep + 1;
    const std::size_t dot = fileName.find_last_of('.');
    // a final component without '.' has no extension, whatever dots the folders hold
    const std::size_t end = (dot != std::string::npos && dot >= start) ? dot : fileName.size();

    return {sep == std::string::npos ? "" : fileName.substr(0, sep), fileName.substr(start, end - start),
            toLower(fileName.substr(end))};
}

bool SQLiteTable::isImportOutdated(const std::string& vt, const std::string& ovd)
{
    struct stat src;
    struct stat db;
    if (stat(vt.c_str(), &src) != 0)
    {
        m_lastLogMsg = "SQLiteTable::isImportOutdated() - ERROR: The provided virtual table '" + vt +
                       "' is not accessible!";
        return false;
    }
    return stat(ovd.c_str(), &db) == 0 && db.st_mtime < src.st_mtime;
}

bool SQLiteTable::CreateFromVirtual(const std::string& fileName, const std::string& encoding, const int& srid)
{
    const std::vector<std::string> info = GetFilenameInfo(fileName);
    if (info.empty())
    {
        return false;
    }
    const std::string& base = info[1];
    const std::string& ext = info[2];
    const std::size_t sep = fileName.size() - base.size() - ext.size();
    const std::string folder = fileName.substr(0, sep);

    std::string module;
    if (ext == ".csv" || ext == ".txt")
    {
        module = "VirtualText(" + quoteLiteral(fileName) + ", " + quoteLiteral(encoding) +
                 ", 1, POINT, DOUBLEQUOTE, ',')";
    }
    else if (ext == ".shp" || ext == ".shx")
    {
        module = "VirtualShape(" + quoteLiteral(folder + base) + ", " + quoteLiteral(encoding) + ", " +
                 std::to_string(srid) + ")";
    }
    else if (ext == ".dbf")
    {
        module = "VirtualDbf(" + quoteLiteral(fileName) + ", " + quoteLiteral(encoding) + ")";
    }
    else if (ext == ".xls")
    {
        module = "VirtualXL(" + quoteLiteral(fileName) + ", 0, 1)";
    }
    else
    {
        m_lastLogMsg = "File format not supported!";
        return false;
    }

    m_tableName = base;
    const std::string vt = "vt_" + base;
    m_dbFileName = folder + base + ".ovd";
    // the import database may hold other tables (an image's attribute tables among them), so
    // a newer source replaces only its own table, and never the file
    const bool outdated = isImportOutdated(fileName, m_dbFileName);
    if (!openConnection())
    {
        return false;
    }
    const bool exists = FindTable(base);
    if (exists && !outdated)
    {
        PopulateTableAdmin();
        return true;
    }

    // one savepoint: a failed re-import keeps the table imported before
    if (!SqlExec("SAVEPOINT nm_import;"))
    {
        return false;
    }
    bool ok = !exists || DropTable(base);
    if (ok && !SqlExec("CREATE VIRTUAL TABLE main." + quoteId(vt) + " USING " + module + ";"))
    {
        m_lastLogMsg = "Creating virtual table from " + base + ext + " failed!";
        ok = false;
    }
    if (ok)
    {
        Statement count = prepare("SELECT count(*) FROM main." + quoteId(vt) + ";");
        if (count == nullptr)
        {
            m_lastLogMsg = "Failed querying the number of records in the VT!";
            ok = false;
        }
    }
    // SpatiaLite answers a source it cannot read with an empty table holding only its own
    // row-number and geometry columns; that is a failed import, not an empty table
    if (ok)
    {
        Statement cols = prepare("SELECT count(*) FROM pragma_table_info(?1, 'main') WHERE lower(name) NOT IN "
                                 "('rowno', 'pkuid', 'geometry');");
        ok = cols != nullptr && sqlite3_bind_text(cols.get(), 1, vt.c_str(), -1, SQLITE_TRANSIENT) == SQLITE_OK &&
             sqlite3_step(cols.get()) == SQLITE_ROW && sqlite3_column_int64(cols.get(), 0) > 0;
        if (!ok)
        {
            m_lastLogMsg = "Creating virtual table from " + base + ext + " failed!";
        }
    }
    ok = ok && SqlExec("CREATE TABLE main." + quoteId(base) + " AS SELECT * FROM main." + quoteId(vt) +
                       "; DROP TABLE main." + quoteId(vt) + ";");
    if (!ok)
    {
        const std::string msg = m_lastLogMsg;
        SqlExec("ROLLBACK TO nm_import; RELEASE nm_import;");
        m_lastLogMsg = msg;
        return false;
    }
    return SqlExec("RELEASE nm_import;") && PopulateTableAdmin();
}

bool SQLiteTable::openAsInMemDb(const std::string& dbName, const std::string& tablename)
{
    if (m_db != nullptr)
    {
        CloseTable(false);
    }
    const std::string source = dbName.empty() ? m_dbFileName : dbName;
    if (source.empty())
    {
        m_lastLogMsg = "The provided filename is empty!";
        return false;
    }
    const std::string wanted = tablename.empty() ? m_tableName : tablename;

    sqlite3* srcHandle = nullptr;
    int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_PRIVATECACHE;
    int rc = sqlite3_open_v2(sqliteName(source, flags).c_str(), &srcHandle, flags, nullptr);
    // the source connection closes on every path
    std::unique_ptr<sqlite3, int (*)(sqlite3*)> srcDb(srcHandle, &sqlite3_close);
    if (rc != SQLITE_OK)
    {
        m_lastLogMsg = errorText(rc, srcDb.get());
        return false;
    }
    sqlite3_busy_timeout(srcDb.get(), kBusyTimeoutMs);

    rc = sqlite3_open_v2(":memory:", &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK)
    {
        m_lastLogMsg = errorText(rc, m_db);
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }
    sqlite3_busy_timeout(m_db, kBusyTimeoutMs);

    sqlite3_backup* backup = sqlite3_backup_init(m_db, "main", srcDb.get(), "main");
    rc = 0;
    if (backup != nullptr)
    {
        rc = sqlite3_backup_step(backup, -1);
        sqlite3_backup_finish(backup);
    }
    srcDb.reset();
    if (rc != SQLITE_DONE)
    {
        m_lastLogMsg = errorText(rc, m_db);
        m_dbFileName.clear();
        sqlite3_close(m_db);
        m_db = nullptr;
        return false;
    }

    if (!wanted.empty())
    {
        m_tableName = wanted;
    }
    else
    {
        const std::size_t sep = source.find_last_of("/\\");
        std::string base = sep == std::string::npos ? source : source.substr(sep + 1);
        const std::size_t dot = base.find_last_of('.');
        if (dot != std::string::npos)
        {
            base = base.substr(0, dot);
        }
        const std::vector<std::string> tables = GetTableList();
        m_tableName = tables.empty() ? "" : tables.front();
        for (const std::string& name : tables)
        {
            if (name.compare(0, base.size(), base) == 0)
            {
                m_tableName = name;
                break;
            }
        }
    }
    m_dbFileName = ":memory:";
    PopulateTableAdmin();
    return true;
}

bool SQLiteTable::AttachDatabase(const std::string& fileName, const std::string& dbName)
{
    Statement stmt = prepare("ATTACH DATABASE ?1 AS " + quoteId(dbName) + ";");
    if (stmt == nullptr)
    {
        return false;
    }
    int flags = 0;
    const std::string name = sqliteName(fileName, flags);
    bool ok = !sqliteError(sqlite3_bind_text(stmt.get(), 1, name.c_str(), -1, SQLITE_TRANSIENT), nullptr) &&
              sqliteStepCheck(sqlite3_step(stmt.get()));
    if (!ok)
    {
        NMLog("SQLite3 ERROR: " + m_lastLogMsg, itk::NMLogEvent::NM_LOG_WARN);
    }
    return ok;
}

bool SQLiteTable::DetachDatabase(const std::string& dbName)
{
    return SqlExec("DETACH DATABASE " + quoteId(dbName) + ";");
}

bool SQLiteTable::JoinAttributes(const std::string& targetTable, const std::string& targetJoinField,
                                 const std::string& sourceDbFileName, const std::string& sourceTable,
                                 const std::string& sourceJoinField, std::vector<std::string> sourceFields)
{
    if (m_db == nullptr)
    {
        return false;
    }
    std::string schema = "main";
    bool attached = false;
    if (!FindTable(sourceTable))
    {
        schema = GetRandomString(3);
        if (!AttachDatabase(sourceDbFileName, schema))
        {
            NMLog("Couldn't attach source database!", itk::NMLogEvent::NM_LOG_WARN);
            return false;
        }
        attached = true;
    }

    if (!CreateIndex({sourceJoinField}, false, sourceTable, schema))
    {
        NMLog("indexing '" + sourceTable + "." + sourceJoinField + "' failed!", itk::NMLogEvent::NM_LOG_WARN);
    }
    if (!CreateIndex({targetJoinField}, false, targetTable, "main"))
    {
        NMLog("indexing '" + targetTable + "." + targetJoinField + "' failed!", itk::NMLogEvent::NM_LOG_WARN);
    }

    const std::string joinTable = GetRandomString(5);
    const std::string jt = "temp." + quoteId(joinTable);
    std::vector<std::string> finalFields = m_vNames;
    for (const std::string& f : sourceFields)
    {
        if (f != sourceJoinField)
        {
            finalFields.push_back(f);
        }
    }
    const std::string src = quoteId(schema) + "." + quoteId(sourceTable);
    std::vector<std::string> srcFields = sourceFields;
    if (std::find(sourceFields.begin(), sourceFields.end(), sourceJoinField) == sourceFields.end())
    {
        srcFields.push_back(sourceJoinField);
    }
    const std::string target = "main." + quoteId(targetTable);

    bool ok = SqlExec("CREATE TEMP TABLE " + quoteId(joinTable) + " AS SELECT * FROM " + target +
                      " LEFT OUTER JOIN (SELECT " + joinQuoted(srcFields, src + ".", ", ") + " FROM " + src +
                      ") AS s ON " + target + "." + quoteId(targetJoinField) + " = s." +
                      quoteId(sourceJoinField) + ";");
    if (!ok)
    {
        NMLog("something went wrong!", itk::NMLogEvent::NM_LOG_WARN);
    }
    else
    {
        // the target is replaced in one savepoint, so a failed creation keeps the old table
        sqlite3_reset(m_StmtColIter.get());
        sqlite3_reset(m_StmtBulkGet.get());
        ok = SqlExec("SAVEPOINT nm_join; DROP TABLE " + target + "; CREATE TABLE " + target + " AS SELECT " +
                     joinQuoted(finalFields, jt + ".", ", ") + " FROM " + jt + "; RELEASE nm_join;");
        if (!ok)
        {
            const std::string msg = m_lastLogMsg;
            SqlExec("ROLLBACK TO nm_join; RELEASE nm_join;");
            m_lastLogMsg = msg;
        }
        SqlExec("DROP TABLE " + jt + ";");
        if (ok && targetTable == m_tableName)
        {
            PopulateTableAdmin();
        }
    }
    if (attached)
    {
        DetachDatabase(schema);
    }
    return ok;
}

bool SQLiteTable::loadExtension(const std::string& lib, const std::string& entry)
{
    if (m_db == nullptr)
    {
        return false;
    }
    // C-API loading only, and only for this call: SQL text never gets load_extension()
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 1, nullptr);
    char* errmsg = nullptr;
    const int rc = sqlite3_load_extension(m_db, lib.c_str(), entry.empty() ? nullptr : entry.c_str(), &errmsg);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    if (rc != SQLITE_OK)
    {
        m_lastLogMsg = errmsg != nullptr ? errmsg : sqlite3_errstr(rc);
        sqlite3_free(errmsg);
        NMLog("SQLiteTable: " + m_lastLogMsg, itk::NMLogEvent::NM_LOG_ERROR);
        return false;
    }
    return true;
}

} // namespace otb
