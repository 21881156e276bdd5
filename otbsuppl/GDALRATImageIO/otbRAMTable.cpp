/*
 * Stores cells by type: one list of column arrays each for strings, integers and doubles.
 * m_vNames, m_vTypes and m_vPosition run in parallel, and m_vPosition gives a column's place
 * within the list of its type, so each access goes from column index to type and position and then
 * to the row. Every column holds m_iNumRows cells. Access by name looks up the index and hands
 * over to the overload by index, which checks the bounds and converts between the caller's type
 * and the column's.
 */
#include "otbRAMTable.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <exception>
#include <string>

namespace otb
{

namespace
{

// Keeps six significant digits: 0.1 gives "0.1", but 1234567.0 gives "1.23457e+06". A double that
// passes through a string cell can therefore lose precision.
std::string formatDouble(double value)
{
    char buf[64];
    std::snprintf(buf, sizeof(buf), "%g", value);
    return buf;
}

} // namespace

RAMTable::RAMTable()
{
    m_ATType = ATTABLE_TYPE_RAM;
}

// Also catches unknown names: ColumnExists gives a negative index for them, so the overloads by
// name need no check of their own.
bool RAMTable::cellExists(int col, long long row) const
{
    return col >= 0 && col < GetNumCols() && row >= 0 && row < m_iNumRows;
}

// Cuts toward zero, so 2.9 gives 2 and -2.9 gives -2. Both limits are powers of two that a double
// holds exactly; the largest 64-bit integer is not, which is why the upper test is against 2^63
// with >=.
long long RAMTable::toInt(double value) const
{
    // truncation of NaN or of a value beyond the 64-bit range is undefined; such cells read
    // as the integer nodata value
    if (std::isnan(value) || value <= -9223372036854775808.0 || value >= 9223372036854775808.0)
    {
        return m_iNodata;
    }
    return static_cast<long long>(value);
}

bool RAMTable::AddColumn(const std::string& sColName, TableColumnType eType)
{
    // Refused types and duplicate names leave the table untouched.
    if ((eType != ATTYPE_STRING && eType != ATTYPE_INT && eType != ATTYPE_DOUBLE) ||
        ColumnExists(sColName) >= 0)
    {
        return false;
    }

    int pos = 0;
    try
    {
        // reserve the catalogue entries first so that appending them below cannot fail
        m_vNames.reserve(m_vNames.size() + 1);
        m_vTypes.reserve(m_vTypes.size() + 1);
        m_vPosition.reserve(m_vPosition.size() + 1);
        const std::size_t n = static_cast<std::size_t>(m_iNumRows);
        switch (eType)
        {
        case ATTYPE_STRING:
            // Existing rows get the nodata value, so the new column is as long as the others. Its
            // position counts only columns of the same type: after two string columns the next one
            // gets position 2, whatever lies between them.
            m_mStringCols.emplace_back(n, m_sNodata);
            pos = static_cast<int>(m_mStringCols.size()) - 1;
            break;
        case ATTYPE_INT:
            m_mIntCols.emplace_back(n, m_iNodata);
            pos = static_cast<int>(m_mIntCols.size()) - 1;
            break;
        default:
            m_mDoubleCols.emplace_back(n, m_dNodata);
            pos = static_cast<int>(m_mDoubleCols.size()) - 1;
            break;
        }
    }
    catch (const std::exception& e)
    {
        NMLog(std::string("RAMTable") + ": Failed adding column: " + e.what(), itk::NMLogEvent::NM_LOG_ERROR);
        return false;
    }

    // The three catalogue lists grow only once the cells exist, so a failed allocation leaves no
    // entry without data.
    m_vPosition.push_back(pos);
    m_vNames.push_back(sColName);
    m_vTypes.push_back(eType);
    return true;
}

bool RAMTable::AddRow()
{
    return AddRows(1);
}

// Appends nodata rows, or cuts rows off the end for a negative count: 5 rows and -2 leave 3, and
// -9 leaves 0. Resizing may move the arrays, so pointers from GetColumnPointer must be fetched
// again afterwards.
bool RAMTable::AddRows(long long numRows)
{
    // Columns have to come first; without one, no rows are counted.
    if (GetNumCols() == 0)
    {
        return false;
    }
    // a negative count beyond the row count empties the table
    const long long newRows = std::max(0LL, m_iNumRows + numRows);
    const std::size_t n = static_cast<std::size_t>(newRows);
    for (auto& c : m_mStringCols)
    {
        c.resize(n, m_sNodata);
    }
    for (auto& c : m_mIntCols)
    {
        c.resize(n, m_iNodata);
    }
    for (auto& c : m_mDoubleCols)
    {
        c.resize(n, m_dNodata);
    }
    m_iNumRows = newRows;
    return true;
}

bool RAMTable::RemoveColumn(int col)
{
    if (col < 0 || col >= GetNumCols())
    {
        return false;
    }
    const TableColumnType type = m_vTypes[col];
    const int pos = m_vPosition[col];
    switch (type)
    {
    case ATTYPE_STRING:
        m_mStringCols.erase(m_mStringCols.begin() + pos);
        break;
    case ATTYPE_INT:
        m_mIntCols.erase(m_mIntCols.begin() + pos);
        break;
    default:
        m_mDoubleCols.erase(m_mDoubleCols.begin() + pos);
        break;
    }
    // Erasing from a type's list shifts its later columns down by one. With int, double, int at
    // positions 0, 0, 1, removing the first column turns the last one's 1 into 0 and leaves the
    // double column at 0. The catalogue entries are erased afterwards, because this loop still
    // uses the old indexes.
    for (int c = col + 1; c < GetNumCols(); ++c)
    {
        if (m_vTypes[c] == type)
        {
            --m_vPosition[c];
        }
    }
    m_vNames.erase(m_vNames.begin() + col);
    m_vTypes.erase(m_vTypes.begin() + col);
    m_vPosition.erase(m_vPosition.begin() + col);
    return true;
}

bool RAMTable::RemoveColumn(const std::string& name)
{
    const int col = ColumnExists(name);
    if (col < 0)
    {
        // An unknown name is a failure here, whereas SQLiteTable::RemoveColumn reports success for
        // it.
        return false;
    }
    return this->RemoveColumn(col);
}

void RAMTable::SetColumnName(int col, const std::string& name)
{
    if (col >= 0 && col < GetNumCols() && !name.empty())
    {
        m_vNames[col] = name;
    }
}

// Searches from row 0 and returns the first match, or -1. The pointer must refer to the column's
// own type, long long, double or std::string, because it is cast without a check.
long long RAMTable::GetRowIdx(const std::string& column, void* value)
{
    const int col = ColumnExists(column);
    if (col < 0 || value == nullptr)
    {
        return -1;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
    {
        const long long v = *static_cast<long long*>(value);
        const auto& data = m_mIntCols[pos];
        for (std::size_t r = 0; r < data.size(); ++r)
        {
            if (data[r] == v)
            {
                return static_cast<long long>(r);
            }
        }
        break;
    }
    case ATTYPE_DOUBLE:
    {
        const double v = *static_cast<double*>(value);
        const auto& data = m_mDoubleCols[pos];
        for (std::size_t r = 0; r < data.size(); ++r)
        {
            // Exact comparison: a value that differs in the last bit is not found, and NaN matches
            // no cell.
            if (data[r] == v)
            {
                return static_cast<long long>(r);
            }
        }
        break;
    }
    default:
    {
        const std::string& v = *static_cast<std::string*>(value);
        const auto& data = m_mStringCols[pos];
        for (std::size_t r = 0; r < data.size(); ++r)
        {
            if (data[r] == v)
            {
                return static_cast<long long>(r);
            }
        }
        break;
    }
    }
    return -1;
}

void RAMTable::SetValue(const std::string& sColName, long long idx, double value)
{
    SetValue(ColumnExists(sColName), idx, value);
}

void RAMTable::SetValue(const std::string& sColName, long long idx, long long value)
{
    SetValue(ColumnExists(sColName), idx, value);
}

void RAMTable::SetValue(const std::string& sColName, long long idx, std::string value)
{
    SetValue(ColumnExists(sColName), idx, std::move(value));
}

double RAMTable::GetDblValue(const std::string& sColName, long long idx)
{
    return GetDblValue(ColumnExists(sColName), idx);
}

long long RAMTable::GetIntValue(const std::string& sColName, long long idx)
{
    return GetIntValue(ColumnExists(sColName), idx);
}

std::string RAMTable::GetStrValue(const std::string& sColName, long long idx)
{
    return GetStrValue(ColumnExists(sColName), idx);
}

// The column's type decides what is stored, not the argument's. A cell outside the table is
// ignored without a message.
void RAMTable::SetValue(int col, long long row, double value)
{
    if (!cellExists(col, row))
    {
        return;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        m_mIntCols[pos][row] = toInt(value);
        break;
    case ATTYPE_DOUBLE:
        m_mDoubleCols[pos][row] = value;
        break;
    default:
        m_mStringCols[pos][row] = formatDouble(value);
        break;
    }
}

void RAMTable::SetValue(int col, long long row, long long value)
{
    if (!cellExists(col, row))
    {
        return;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        m_mIntCols[pos][row] = value;
        break;
    case ATTYPE_DOUBLE:
        // Integers beyond 2^53 in magnitude may be rounded here.
        m_mDoubleCols[pos][row] = static_cast<double>(value);
        break;
    default:
        m_mStringCols[pos][row] = std::to_string(value);
        break;
    }
}

void RAMTable::SetValue(int col, long long row, std::string value)
{
    if (!cellExists(col, row))
    {
        return;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        // Reads the leading number only: "12abc" gives 12, text without a number gives 0, and a
        // number too large is clamped to the 64-bit limit.
        m_mIntCols[pos][row] = std::strtoll(value.c_str(), nullptr, 10);
        break;
    case ATTYPE_DOUBLE:
        m_mDoubleCols[pos][row] = std::strtod(value.c_str(), nullptr);
        break;
    default:
        m_mStringCols[pos][row] = std::move(value);
        break;
    }
}

// A missing cell gives the same nodata value as a cell that was never set, so a caller cannot tell
// the two apart.
double RAMTable::GetDblValue(int col, long long row)
{
    if (!cellExists(col, row))
    {
        return m_dNodata;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        return static_cast<double>(m_mIntCols[pos][row]);
    case ATTYPE_DOUBLE:
        return m_mDoubleCols[pos][row];
    default:
        return std::strtod(m_mStringCols[pos][row].c_str(), nullptr);
    }
}

long long RAMTable::GetIntValue(int col, long long row)
{
    if (!cellExists(col, row))
    {
        return m_iNodata;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        return m_mIntCols[pos][row];
    case ATTYPE_DOUBLE:
        return toInt(m_mDoubleCols[pos][row]);
    default:
        // Parsing stops at the decimal point, so "12.7" gives 12.
        return std::strtoll(m_mStringCols[pos][row].c_str(), nullptr, 10);
    }
}

std::string RAMTable::GetStrValue(int col, long long row)
{
    if (!cellExists(col, row))
    {
        return m_sNodata;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        return std::to_string(m_mIntCols[pos][row]);
    case ATTYPE_DOUBLE:
        return formatDouble(m_mDoubleCols[pos][row]);
    default:
        return m_mStringCols[pos][row];
    }
}

long long RAMTable::GetMinPKValue()
{
    return 0;
}

long long RAMTable::GetMaxPKValue()
{
    // Gives -1 for an empty table while the minimum stays 0, so a loop from minimum to maximum
    // runs zero times.
    return GetNumRows() - 1;
}

// The array stays owned by the table and holds m_iNumRows cells. The pointer is good until the row
// count changes or the column is removed.
void* RAMTable::GetColumnPointer(int col)
{
    if (col < 0 || col >= GetNumCols() || m_iNumRows == 0)
    {
        return nullptr;
    }
    const int pos = m_vPosition[col];
    switch (m_vTypes[col])
    {
    case ATTYPE_INT:
        return m_mIntCols[pos].data();
    case ATTYPE_DOUBLE:
        return m_mDoubleCols[pos].data();
    default:
        return m_mStringCols[pos].data();
    }
}

} // namespace otb
