// Bulk transfer of an SQLite table: statements compiled once and stepped once per row.

#include "otbSQLiteTable.h"

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "itkMacro.h"
#include "otbSQLiteText.h"

namespace otb
{

using namespace sqltext;

// Moves table rows in bulk through two member statements, one for reading and one for writing,
// which a Prepare method compiles and a Do method steps once per call. Preparation also stores the
// types by position, and the Do methods rely on that list matching the statement, so a preparation
// that fails after the database check drops both together. Each new preparation replaces the
// previous one of its kind. The greedy fetches and TableDataFetch stand apart: they compile a
// statement of their own and run it to its end within one call.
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
            // A row id name is not among the table's columns and so has no entry in m_vTypes; it
            // is read as an integer.
            m_vTypesBulkGet.push_back(ATTYPE_INT);
        }
        else
        {
            // Dropping the statement as well keeps DoBulkGet from stepping an earlier query with a
            // type list that no longer fits it.
            m_StmtBulkGet.reset();
            m_vTypesBulkGet.clear();
            return false;
        }
    }

    std::string sql = "SELECT " + joinQuoted(colNames, "", ", ") + " FROM main." + quoteId(m_tableName);
    if (!whereClause.empty())
    {
        // The clause is appended as it stands, so it must bring its own WHERE keyword, unlike the
        // clauses given to setCellWhere and readCellWhere.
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

// Uses values in both directions: its last entries supply the query's parameters, and the row read
// is then written from its front. Returns true only when a row was read, so both the end of the
// result and an error give false.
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
        // The p parameters sit at the end of values. With 4 values and 2 parameters, k = 1 takes
        // values[2] and k = 2 takes values[3].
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
        // The shorter of the two lists sets the limit, so surplus result columns are dropped and
        // surplus values keep what they held.
        const int ncols = std::min(n, static_cast<int>(m_vTypesBulkGet.size()));
        for (int c = 0; c < ncols; ++c)
        {
            // A column of unknown type is skipped and its value stays as the caller passed it.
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
    // Without parameters the statement keeps its position, so repeated calls walk through the
    // result row by row. With parameters it is rewound each time, so each call is a fresh lookup
    // that gives the first matching row.
    if (p > 0)
    {
        sqlite3_clear_bindings(m_StmtBulkGet.get());
        sqlite3_reset(m_StmtBulkGet.get());
    }
    return rc == SQLITE_ROW;
}

// Last step of the write preparations. The caller has already filled m_vTypesBulkSet in parameter
// order; a statement that does not compile empties that list again.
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

// Appends to the type list without clearing it, so the caller clears it first and can then call
// this twice, for the set columns and the key columns, to get one list in parameter order.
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

// Builds an insert or an update by row id. For columns a and b the update sets a = ?1 and b = ?2
// and compares the id column with ?3. That last parameter has no entry in the type list; DoBulkSet
// and DoPtrBulkSet bind it from their row argument.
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
        // OR REPLACE deletes an existing row that conflicts on a unique or primary key, so columns
        // not listed here fall back to their defaults instead of keeping their old values.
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

// Builds an update whose rows are chosen by key columns instead of the row id. The key parameters
// follow the set parameters: with two set columns and one key column, the key is ?3. All key
// comparisons must hold together.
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
    // An empty whereColNames adds no WHERE, and the update then reaches every row of the table.
    for (std::size_t j = 0; j < whereColNames.size(); ++j)
    {
        sql += (j > 0 ? " AND " : " WHERE ") + quoteId(whereColNames[j]) + " = ?" +
               std::to_string(colNames.size() + j + 1);
    }
    return prepareBulkSetStatement(sql + ";");
}

// Like the first PrepareBulkSet, but a column may take an SQL expression with any number of
// parameters instead of one plain value. The type list therefore follows the parameters, not the
// columns: a plain column a and a column b set to "? + ?" take ?1, ?2 and ?3, and an update's row
// id becomes ?4.
bool SQLiteTable::PrepareAutoBulkSet(const std::vector<std::string>& colNames,
                                     const std::vector<std::string>& autoValue,
                                     const std::vector<std::vector<TableColumnType>>& autoTypes,
                                     const bool& bInsert)
{
    if (m_db == nullptr)
    {
        return false;
    }
    // Dropped before the loop, so that neither the early return nor the exception below leaves an
    // old statement ready to run.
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
            // A column without an entry in autoTypes counts as having no types, which suits only
            // an expression without parameters.
            const std::vector<TableColumnType> types =
                j < autoTypes.size() ? autoTypes[j] : std::vector<TableColumnType>();
            const std::vector<std::size_t> marks = parameterMarks(expr);
            if (marks.size() != types.size())
            {
                m_vTypesBulkSet.clear();
                m_lastLogMsg = "Number of provided types doesn't match the number of expression values for column '" +
                               colNames[j] + "'";
                // This throws, unlike the other failures here, which return false; the type list
                // and the message must be set before it.
                itkExceptionMacro(<< m_lastLogMsg);
            }
            std::string numbered;
            std::size_t from = 0;
            for (const std::size_t m : marks)
            {
                // Copies the text up to and including the mark and puts the running number after
                // it. With k at 1, "max(?, ?)" becomes "max(?1" and then ", ?2"; the closing
                // bracket follows from the rest of the text.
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

// Shared end of the write methods. Resetting allows the next row to be bound, and clearing drops
// the pointers to the caller's text, which was bound without a copy. The outcome is taken first
// and returned after both.
bool SQLiteTable::stepBulkSet()
{
    const bool ok = sqliteStepCheck(sqlite3_step(m_StmtBulkSet.get()));
    sqlite3_clear_bindings(m_StmtBulkSet.get());
    sqlite3_reset(m_StmtBulkSet.get());
    return ok;
}

// Writes one row, with values in parameter order. A negative row stands for an append, after which
// the stored row count is marked stale; otherwise row is the id that an update looks for.
bool SQLiteTable::DoBulkSet(std::vector<ColumnValue>& values, const long long& row)
{
    if (m_db == nullptr || m_StmtBulkSet == nullptr || values.size() != m_vTypesBulkSet.size())
    {
        return false;
    }
    const int n = static_cast<int>(values.size());
    for (int i = 0; i < n; ++i)
    {
        // The type comes from the preparation, not from the value, so the caller must have filled
        // the member of ColumnValue that belongs to the column's type.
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
        // Only an update by row id has a parameter beyond the values. An insert, or an update
        // whose keys are part of values, has none, and row is then ignored.
        sqlite3_bind_int64(m_StmtBulkSet.get(), n + 1, row);
    }
    return stepBulkSet();
}

// Writes through a statement prepared with key columns. Only the combined size is checked, so the
// split between values and keyValues must follow the order of preparation.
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

// Writes one row straight from column buffers, without ColumnValue. chunkrow is the position
// inside the buffers, while row is the id in the table. colpos[i] is an index into the vector of
// the parameter's own type: with types INT and DOUBLE and colpos {1, 0}, ?1 comes from intVals[1]
// and ?2 from dblVals[0]. An index outside that vector makes at() throw.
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
            // A null pointer is bound as SQL NULL here, whereas bindValue turns it into an empty
            // text.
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

// Reads whole columns into maps keyed by row id. The first name in columns must be the id column;
// the others are paired with the maps of valstore in ascending key order, whatever the keys are.
// With columns id, a, b and keys 3 and 7, a fills map 3 and b fills map 7. The caller creates the
// maps beforehand, and columns without one are dropped.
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
        // With the id column alone there is nothing to store, but the rows are still stepped so
        // that an error is reported.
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
        // A text column gives the row id in place of a number.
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
        // SQL NULL is stored as the text nodata value, so an id that was read always has an entry.
        return text != nullptr ? std::string(reinterpret_cast<const char*>(text)) : nodata;
    });
}

// Runs a caller's query and appends its rows to restab, which is not emptied first. coltypes
// decides how many columns are read and how each is converted. After an error midway, the rows
// already read stay in restab although the result is false.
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

} // namespace otb
