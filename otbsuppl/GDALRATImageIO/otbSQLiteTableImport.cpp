// Tables of an SQLite table database from elsewhere: flat files imported through SpatiaLite's
// virtual tables, in-memory copies, attached databases and joins.

#include "otbSQLiteTable.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <sqlite3.h>

#include "otbImportDatabaseName.h"
#include "otbSQLiteText.h"

namespace otb
{

using namespace sqltext;

namespace
{
// SpatiaLite's reader of delimited text writes past its buffers on input beyond these; with them
// its statement text stays well inside the 64 KiB it builds it in.
constexpr std::size_t kMaxTextColumns = 1999;
constexpr std::size_t kMaxTextColumnName = 4000;
constexpr std::size_t kMaxTextHeader = 32768;

/** True when the unquoted field \a f is digits and points ending in a sign ("-", "12+"): the
 *  reader takes such a field for a number with a trailing sign and overruns the copy it makes. */
bool isTrailingSignNumber(const std::string& f)
{
    if (f.empty() || (f.back() != '-' && f.back() != '+'))
    {
        return false;
    }
    return std::all_of(f.begin(), f.end() - 1, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

/** Checks the comma-separated, double-quoted text \a fileName against what SpatiaLite's reader can
 *  take; \a why says what it cannot. */
bool checkDelimitedText(const std::string& fileName, std::string& why)
{
    std::ifstream in(fileName, std::ios::binary);
    if (!in)
    {
        why = "Cannot open '" + fileName + "': " + std::strerror(errno) + "!";
        return false;
    }
    std::size_t line = 1;
    std::size_t column = 1;
    std::size_t headerBytes = 0;
    std::string field;
    bool quoted = false;
    bool inQuotes = false;
    const auto refuse = [&](const std::string& what) {
        why = "Cannot import '" + fileName + "': " + what + "!";
        return false;
    };
    // a field ends at a separator, a line end or the end of the file
    const auto endField = [&]() {
        if (line == 1 && field.size() > kMaxTextColumnName)
        {
            return refuse("the name of column " + std::to_string(column) + " is longer than " +
                          std::to_string(kMaxTextColumnName) + " bytes");
        }
        if (line > 1 && !quoted && isTrailingSignNumber(field))
        {
            return refuse("line " + std::to_string(line) + ", column " + std::to_string(column) + " holds '" +
                          field + "', a number with its sign at the end");
        }
        field.clear();
        quoted = false;
        return true;
    };
    char c = 0;
    while (in.get(c))
    {
        if (line == 1 && c != '\n' && c != '\r' && ++headerBytes > kMaxTextHeader)
        {
            return refuse("its header line is longer than " + std::to_string(kMaxTextHeader) + " bytes");
        }
        if (inQuotes)
        {
            // a doubled quote stands for one, any other closes the field's quotes
            if (c == '"' && in.peek() != '"')
            {
                inQuotes = false;
                continue;
            }
            if (c == '"')
            {
                in.get(c);
            }
            field += c;
            continue;
        }
        if (c == '"' && field.empty())
        {
            quoted = true;
            inQuotes = true;
            continue;
        }
        if (c == ',' || c == '\n')
        {
            if (!endField())
            {
                return false;
            }
            if (c == ',')
            {
                if (++column > kMaxTextColumns && line == 1)
                {
                    return refuse("it has more than " + std::to_string(kMaxTextColumns) + " columns");
                }
                continue;
            }
            ++line;
            column = 1;
            continue;
        }
        if (c != '\r')
        {
            field += c;
        }
    }
    return endField();
}
} // namespace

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

std::string ImportDatabaseName(const std::string& fileName)
{
    const std::vector<std::string> info = SQLiteTable::GetFilenameInfo(fileName);
    if (info.empty())
    {
        return {};
    }
    return fileName.substr(0, fileName.size() - info[1].size() - info[2].size()) + info[1] + ".ovd";
}

int SQLiteTable::deleteOldOVD(const std::string& vt, const std::string& ovd)
{
    struct stat src;
    struct stat db;
    if (stat(vt.c_str(), &src) != 0)
    {
        // specified text
        m_lastLogMsg = "SQLiteTable::deleteOldOVD() - ERROR: The provided virtual table '" + vt +
                       "' is not accessible!";
        return 1;
    }
    if (stat(ovd.c_str(), &db) != 0)
    {
        return 1;
    }
    return db.st_mtime < src.st_mtime ? 1 : 0;
}

namespace
{
/** \a text as an argument of spatialite's virtual table modules, which take the text between
 *  the outer quotes as it stands (a doubled quote stays doubled): in single quotes, or in
 *  double quotes when it holds a single quote; false when it holds both. */
bool moduleArgument(const std::string& text, std::string& argument)
{
    const bool single = text.find('\'') != std::string::npos;
    if (single && text.find('"') != std::string::npos)
    {
        return false;
    }
    const char quote = single ? '"' : '\'';
    argument = quote + text + quote;
    return true;
}
} // namespace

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

    // no import database is made for a source that is not there
    struct stat source;
    if (stat(fileName.c_str(), &source) != 0)
    {
        m_lastLogMsg = "Cannot open '" + fileName + "': " + std::strerror(errno) + "!";
        return false;
    }

    std::string argument;
    if (!moduleArgument(ext == ".shp" || ext == ".shx" ? folder + base : fileName, argument))
    {
        m_lastLogMsg = "Cannot import '" + fileName + "': its name holds both ' and \"!";
        return false;
    }
    std::string module;
    if (ext == ".csv" || ext == ".txt")
    {
        if (!checkDelimitedText(fileName, m_lastLogMsg))
        {
            return false;
        }
        module = "VirtualText(" + argument + ", " + quoteLiteral(encoding) +
                 ", 1, POINT, DOUBLEQUOTE, ',')";
    }
    else if (ext == ".shp" || ext == ".shx")
    {
        module = "VirtualShape(" + argument + ", " + quoteLiteral(encoding) + ", " +
                 std::to_string(srid) + ")";
    }
    else if (ext == ".dbf")
    {
        module = "VirtualDbf(" + argument + ", " + quoteLiteral(encoding) + ")";
    }
    else if (ext == ".xls")
    {
        module = "VirtualXL(" + argument + ", 0, 1)";
    }
    else
    {
        m_lastLogMsg = "File format not supported!";
        return false;
    }

    m_tableName = base;
    const std::string vt = "vt_" + base;
    m_dbFileName = ImportDatabaseName(fileName);
    // the import database may hold other tables (an image's attribute tables among them), so
    // a newer source replaces only its own table (dropped below), and never the file
    struct stat db;
    const bool dbExisted = stat(m_dbFileName.c_str(), &db) == 0;
    const bool outdated = dbExisted && deleteOldOVD(fileName, m_dbFileName) == 1;
    const std::string dbFileName = m_dbFileName;
    // a failed first import leaves no empty database behind
    const auto removeNewDb = [&]() {
        if (!dbExisted)
        {
            CloseTable(false);
            unlink(dbFileName.c_str());
        }
    };
    if (!openConnection())
    {
        removeNewDb();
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
    if (!ok)
    {
        // specified text for the outdated import that cannot be replaced
        m_lastLogMsg = "SQLiteTable::deleteOldOVD() - ERROR: Failed deleting old '" + m_dbFileName + "'!";
    }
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
        removeNewDb();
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
        // specified: the temporary join table remains until the connection closes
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
    // specified: extension loading is not switched on here; a caller enables it on the connection
    char* errmsg = nullptr;
    const int rc = sqlite3_load_extension(m_db, lib.c_str(), entry.empty() ? nullptr : entry.c_str(), &errmsg);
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
