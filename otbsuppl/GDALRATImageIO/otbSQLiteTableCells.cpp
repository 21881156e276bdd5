// The cells of an SQLite table: single values by row id or by a where clause, and the column
// iterator.

#include "otbSQLiteTable.h"

#include <string>
#include <vector>

#include <sqlite3.h>

#include "otbSQLiteText.h"

namespace otb
{

using namespace sqltext;

// Reads and writes single cells and walks through one column. The cell getters and setters pass
// values through ColumnValue, whose type picks the SQLite function: makeValue wraps an argument,
// bindValue hands it to a statement and readValue takes a result back. Access by row id reuses
// statements kept per column, while access by where clause compiles one for a single use. Getters
// fall back to the nodata members when no value is found. The column iterator lives in
// m_StmtColIter, so a Prepare call must come before the Next calls, and a new one ends the earlier
// iteration.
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

// Binds params to consecutive positions from first on: with first = 2, three values go to ?2, ?3
// and ?4. Each value's own type is used. After a failure the earlier ones stay bound, so the
// caller must not step the statement.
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

// Copies a result column of the current row into value. Text held from an earlier read is released
// before a number takes its place. Types other than integer and double, the unknown type included,
// are read as text.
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
        // The length is asked for after sqlite3_column_text, since that call may convert the value
        // and change its byte count.
        const std::size_t len = text != nullptr ? static_cast<std::size_t>(sqlite3_column_bytes(stmt, col)) : 0;
        // SQL NULL becomes an empty text here; callers that want the nodata value must test for
        // NULL beforehand, as stepAndRead does.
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
    // The pointer is good only as long as v lives. The SetValue methods pass their own by-value
    // argument, which lasts until the statement has been stepped. The cast only fits the member's
    // type; binding does not write to the characters.
    cv.tval = const_cast<char*>(v.c_str());
    return cv;
}

} // namespace

// value.type is an input: it selects the conversion and must be set before the call. On false,
// value is untouched, which lets getters preload it with nodata. The caller resets the statement.
bool SQLiteTable::stepAndRead(sqlite3_stmt* stmt, ColumnValue& value)
{
    const int rc = sqlite3_step(stmt);
    // A NULL number counts as found and reads as 0, not as the numeric nodata value.
    sqliteStepCheck(rc);
    // a NULL text reads as the text nodata value; numbers take SQLite's conversion of NULL
    if (rc != SQLITE_ROW || (value.type == ATTYPE_STRING && sqlite3_column_type(stmt, 0) == SQLITE_NULL))
    {
        return false;
    }
    readValue(stmt, 0, value.type, value);
    return true;
}

// Runs the column's kept update statement, with the value as ?1 and the row id as ?2. The -1 that
// stands for an unknown column name ends in the range check, so the SetValue methods by name need
// no test of their own. Nothing is returned, so a caller cannot tell from the call whether a row
// changed.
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
        // A kept statement must be left clean on this path too: a text bound before the row id
        // failed would otherwise remain as a pointer to characters about to go away.
        sqlite3_clear_bindings(stmt);
        sqlite3_reset(stmt);
        return;
    }
    sqliteStepCheck(sqlite3_step(stmt));
    // SQLite refuses to bind to a stepped statement until it is reset, so without this the next
    // write to the column would fail.
    sqlite3_clear_bindings(stmt);
    sqlite3_reset(stmt);
}

// Counterpart of setCellById for reading, with the row id as ?1. Returns false, with value
// unchanged, for a bad column, a missing row, an error or a NULL text.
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
    // The value has been copied out by now; the reset ends the read and frees the statement for
    // the next id.
    sqlite3_clear_bindings(stmt);
    sqlite3_reset(stmt);
    return found;
}

// The overloads by column name take idx as the row id itself and do not compare it with the row
// count; an id that is not in the table changes nothing.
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
    // DoBulkSet only marks the row count as stale after appending, so it is brought up to date
    // before row is compared with it. With 10 rows, 0 to 9 pass and others are ignored silently.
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
    // The result can be ignored because a failed read leaves the preloaded nodata value in place.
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
    // The text is copied into the returned string before v goes out of scope.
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

// Sets one column in all rows that match. The clause comes without the WHERE keyword. The new
// value occupies ?1, so whereParams start at ?2; a bare ? in the clause gets the right number by
// itself, since SQLite counts on from the highest number used.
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

// Reads the first matching row only. Here the clause's parameters start at ?1, so a clause that
// numbers them explicitly cannot be shared with setCellWhere, while one with bare ? marks can. A
// row id column may be read although setCellWhere does not accept it.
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

// Finds the id of a row by the content of one column. value must point to the type that belongs to
// the column: long long, double or std::string, not a character array. m_iNodata is returned when
// nothing matches and on errors alike.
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
        // The id must be taken before the reset below, which discards the current row.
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
    // Prepares lookups by row id, for the Next overloads that take a row; they bind it to ?1.
    m_StmtColIter = prepare("SELECT " + quoteId(colname) + " FROM main." + quoteId(m_tableName) + " WHERE " +
                            quoteId(m_idColName) + " = ?1;");
    return m_StmtColIter != nullptr;
}

// Prepares a walk over a column, for the Next overloads that take ok. whereClause is appended
// unchanged and must contain its own WHERE; empty means all rows. Text parameters are bound
// without a copy, so their characters must stay valid for as long as the iterator is stepped.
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
        // A partly bound selection is dropped, so that later Next calls give nodata and not the
        // rows of a different selection.
        m_StmtColIter.reset();
    }
    return m_StmtColIter != nullptr;
}

// Moves to the next row and leaves it current, so the caller can read column 0. ok is set to false
// at the end, on an error or without a statement, but never to true, so the caller has to set it
// before the loop.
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
    // The previous lookup left its row current, and SQLite takes no new binding until the
    // statement is reset. The row found now stays current in the same way, until the next call.
    sqlite3_reset(m_StmtColIter.get());
    if (sqliteError(sqlite3_bind_int64(m_StmtColIter.get(), 1, row), nullptr))
    {
        return false;
    }
    const int rc = sqlite3_step(m_StmtColIter.get());
    sqliteStepCheck(rc);
    return rc == SQLITE_ROW;
}

// The pointer belongs to the statement or to m_sNodata and must not be freed; text from a row is
// valid only until the iterator is stepped, reset or prepared again. A NULL gives the nodata text
// but leaves ok alone, so it does not end a loop.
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
    // A NULL in the column reads as 0 here, whereas nodata is returned only when there is no row;
    // the integer version does the same.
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
    // A row that does not exist gives nodata, with no flag to tell it from a stored value that
    // equals it.
    return stepIterator(row) ? sqlite3_column_int64(m_StmtColIter.get(), 0) : m_iNodata;
}

} // namespace otb
