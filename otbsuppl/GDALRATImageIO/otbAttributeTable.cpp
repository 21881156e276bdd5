/*
 * Holds what the table implementations share: the column catalogue in m_vNames and m_vTypes, which
 * run in parallel by column index, and the cell value with its own text buffer. Lookups by name
 * end in ColumnExists, whose -1 marks a missing column. The print methods walk the catalogue and
 * fetch cells through the virtual getters, so they work for each kind of storage.
 */
#include "otbAttributeTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>

namespace otb
{

AttributeTable::_ColumnValue::_ColumnValue(const ColumnValue& other)
    : type(other.type), ival(other.ival), slen(0)
{
    // slen must still be 0 here: the union already carries the other value's pointer, and setText
    // ends in releaseText, which would otherwise delete the other value's buffer.
    if (other.slen > 0)
    {
        setText(other.tval, std::strlen(other.tval), other.slen);
    }
}

AttributeTable::_ColumnValue::_ColumnValue(ColumnValue&& other) noexcept
    : type(other.type), ival(other.ival), slen(other.slen)
{
    // The source gives up the buffer; with slen at 0 its destructor leaves the text alone, so the
    // buffer has one owner.
    other.slen = 0;
    other.ival = 0;
}

AttributeTable::_ColumnValue& AttributeTable::_ColumnValue::operator=(const ColumnValue& other)
{
    if (this != &other)
    {
        if (other.slen > 0)
        {
            setText(other.tval, std::strlen(other.tval), other.slen);
        }
        else
        {
            // An own text is freed before the union is overwritten, or its pointer would be lost.
            // Copying ival carries the bits of a double as well.
            releaseText();
            ival = other.ival;
        }
        type = other.type;
    }
    return *this;
}

AttributeTable::_ColumnValue& AttributeTable::_ColumnValue::operator=(ColumnValue&& other) noexcept
{
    if (this != &other)
    {
        releaseText();
        type = other.type;
        ival = other.ival;
        slen = other.slen;
        other.slen = 0;
        other.ival = 0;
    }
    return *this;
}

AttributeTable::_ColumnValue::~_ColumnValue()
{
    releaseText();
}

// The buffer may be larger than the text, and slen records its size, not the text's length. The
// type is left to the caller.
void AttributeTable::_ColumnValue::setText(const char* text, std::size_t len, std::size_t size)
{
    // copy first: text may point into the buffer being replaced
    char* buf = new char[size];
    std::memcpy(buf, text, len);
    buf[len] = '\0';
    releaseText();
    tval = buf;
    slen = size;
}

void AttributeTable::_ColumnValue::releaseText()
{
    // slen alone tells whether the union holds a pointer, so a number passes through here
    // unchanged.
    if (slen > 0)
    {
        delete[] tval;
        slen = 0;
        ival = 0;
    }
}

// The integer nodata value is one above the smallest 64-bit number, that is -9223372036854775807.
AttributeTable::AttributeTable()
    : m_ATType(ATTABLE_TYPE_RAM),
      m_iNumRows(0),
      m_sNodata("NULL"),
      m_iNodata(std::numeric_limits<long long>::min() + 1),
      m_dNodata(std::numeric_limits<double>::lowest()),
      m_iBand(1)
{
}

int AttributeTable::GetNumCols() const
{
    return static_cast<int>(m_vNames.size());
}

// Names are compared exactly, letter case included, and the first match wins.
int AttributeTable::ColumnExists(const std::string& sColName) const
{
    for (std::size_t c = 0; c < m_vNames.size(); ++c)
    {
        if (m_vNames[c] == sColName)
        {
            return static_cast<int>(c);
        }
    }
    return -1;
}

std::string AttributeTable::GetColumnName(int idx) const
{
    if (idx < 0 || idx >= GetNumCols())
    {
        return "";
    }
    return m_vNames[idx];
}

AttributeTable::TableColumnType AttributeTable::GetColumnType(int idx) const
{
    if (idx < 0 || idx >= GetNumCols())
    {
        return ATTYPE_UNKNOWN;
    }
    return m_vTypes[idx];
}

void AttributeTable::SetBandNumber(int iBand)
{
    if (iBand > 0)
    {
        m_iBand = iBand;
    }
}

// Does nothing in the base; an implementation that can rename columns has to override it.
void AttributeTable::SetColumnName(int, const std::string&)
{
}

bool AttributeTable::SetRowIdColName(const std::string& name)
{
    m_idColName = name;
    return true;
}

// Answers the column's index when both the name and the row, counted from 0, exist, else -1.
int AttributeTable::valid(const std::string& sColName, int idx) const
{
    const int col = ColumnExists(sColName);
    if (col < 0 || idx < 0 || idx >= m_iNumRows)
    {
        return -1;
    }
    return col;
}

std::string AttributeTable::typestr(TableColumnType type) const
{
    switch (type)
    {
    case ATTYPE_STRING:
        return "string";
    case ATTYPE_INT:
        return "integer";
    case ATTYPE_DOUBLE:
        return "double";
    default:
        return "unknown";
    }
}

void AttributeTable::NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    this->InvokeEvent(itk::NMLogEvent(msg, type));
}

void AttributeTable::Print(std::ostream& os, itk::Indent indent, int nrows)
{
    itk::Indent indent2 = indent.GetNextIndent();
    const itk::Indent indent3 = indent2.GetNextIndent();

    os << indent << "\n";
    os << indent << "OTB raster attribute table print-out\n";
    os << indent << "File: " << m_sImgName << "\n";
    os << indent << "Band: " << m_iBand << "\n";
    os << indent << "Columns: " << GetNumCols() << "\n";
    os << indent << "Rows: " << m_iNumRows << "\n";
    os << "\n";
    os << indent << "Columns:\n";
    for (int c = 0; c < GetNumCols(); ++c)
    {
        os << indent2 << c << ": " << m_vNames[c] << " (" << typestr(m_vTypes[c]) << ")\n";
    }
    os << indent << "Rows:\n";

    // At most nrows rows are printed: 10 asked of a table with 3 gives 3, and a negative number
    // gives none.
    const long long n = std::min(static_cast<long long>(nrows), m_iNumRows);
    char buf[256];
    for (long long r = 0; r < n; ++r)
    {
        os << indent2 << "#" << r << " - ROW\n";
        for (int c = 0; c < GetNumCols(); ++c)
        {
            os << indent3 << m_vNames[c] << ": ";
            switch (m_vTypes[c])
            {
            case ATTYPE_INT:
                std::snprintf(buf, sizeof(buf), "%lld", GetIntValue(c, r));
                os << buf;
                break;
            case ATTYPE_DOUBLE:
                std::snprintf(buf, sizeof(buf), "%g", GetDblValue(c, r));
                os << buf;
                break;
            case ATTYPE_STRING:
                // texts are printed whole rather than cut at the buffer size
                os << GetStrValue(c, r);
                break;
            default:
                os << m_sNodata;
                break;
            }
            os << "\n";
        }
    }
}

void AttributeTable::PrintStructure(std::ostream& os, itk::Indent indent)
{
    itk::Indent indent2 = indent.GetNextIndent();
    const itk::Indent indent3 = indent2.GetNextIndent();

    os << indent << "Raster Attribute Table, band #" << m_iBand << " ('" << m_sImgName << "')\n";
    os << indent2 << "#columns: " << GetNumCols() << ", #rows: " << GetNumRows() << "\n";
    os << indent2 << "ColumnIndex: ColumnName (ColumnType):\n";
    for (int c = 0; c < GetNumCols(); ++c)
    {
        os << indent3 << c << ": " << m_vNames[c] << " (" << typestr(m_vTypes[c]) << ")\n";
    }
}

} // namespace otb
