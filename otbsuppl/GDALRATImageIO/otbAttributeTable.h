#ifndef otbAttributeTable_h
#define otbAttributeTable_h

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "itkDataObject.h"
#include "itkIndent.h"
#include "itkNMLogEvent.h"

namespace otb
{

/** \brief The table type of the whole system: typed columns addressed by name or index and
 *  rows addressed by a 64-bit row id.
 *
 * The base keeps the column catalogue, the row count, the fixed nodata values and the band
 * and image a table belongs to; every access to cells is left to the implementations
 * (RAMTable in memory, SQLiteTable in a database).
 */
class AttributeTable : public itk::DataObject
{
public:
    typedef AttributeTable Self;
    typedef itk::DataObject Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkTypeMacro(AttributeTable, DataObject);

    typedef enum
    {
        ATTABLE_TYPE_RAM = 0,
        ATTABLE_TYPE_SQLITE
    } TableType;

    typedef enum
    {
        ATTYPE_STRING = 0,
        ATTYPE_INT,
        ATTYPE_DOUBLE,
        ATTYPE_UNKNOWN
    } TableColumnType;

    /** One typed cell value; it owns its text buffer (slen > 0), and copies never share one.
     *  Specified name: the struct is _ColumnValue, also named ColumnValue. */
    typedef struct _ColumnValue
    {
        _ColumnValue() : type(ATTYPE_UNKNOWN), ival(0), slen(0) {}
        _ColumnValue(const _ColumnValue& other);
        _ColumnValue(_ColumnValue&& other) noexcept;
        _ColumnValue& operator=(const _ColumnValue& other);
        _ColumnValue& operator=(_ColumnValue&& other) noexcept;
        ~_ColumnValue();

        /** Replaces the value by a copy of \a len bytes of \a text in a buffer of \a size
         *  (at least len + 1) bytes. */
        void setText(const char* text, std::size_t len, std::size_t size);
        /** Releases an owned text buffer; the value holds no text afterwards. */
        void releaseText();

        TableColumnType type;
        union
        {
            long long ival;
            double dval;
            char* tval;
        };
        std::size_t slen;
    } ColumnValue;

    TableType GetTableType() const { return m_ATType; }
    int GetNumCols() const;
    int ColumnExists(const std::string& sColName) const;
    std::string GetColumnName(int idx) const;
    TableColumnType GetColumnType(int idx) const;

    double GetDblNodata() const { return m_dNodata; }
    long long GetIntNodata() const { return m_iNodata; }
    std::string GetStrNodata() const { return m_sNodata; }
    std::string GetPrimaryKey() const { return m_idColName; }

    /** Whether a table of an image of \a pixels pixels may hold \a fillerRows rows that stand
     *  for keys without a record, so that its records sit at the row numbers of their keys:
     *  at most one per pixel, since a key such as 2000000000 would otherwise make a table, and
     *  a run writing it, that never ends. */
    static bool FillerRowsWithinBound(unsigned long long fillerRows, unsigned long long pixels)
    {
        return fillerRows <= pixels;
    }

    void SetBandNumber(int iBand);
    int GetBandNumber() const { return m_iBand; }
    void SetImgFileName(const std::string& imgFileName) { m_sImgName = imgFileName; }
    std::string GetImgFileName() const { return m_sImgName; }

    void Print(std::ostream& os, itk::Indent indent, int nrows);
    void PrintStructure(std::ostream& os, itk::Indent indent);

    virtual long long GetNumRows() { return m_iNumRows; }
    virtual long long GetRowIdx(const std::string& column, void* value) = 0;
    virtual bool AddColumn(const std::string& sColName, TableColumnType eType) = 0;

    virtual void SetValue(const std::string& sColName, long long idx, double value) = 0;
    virtual void SetValue(const std::string& sColName, long long idx, long long value) = 0;
    virtual void SetValue(const std::string& sColName, long long idx, std::string value) = 0;
    virtual double GetDblValue(const std::string& sColName, long long idx) = 0;
    virtual long long GetIntValue(const std::string& sColName, long long idx) = 0;
    virtual std::string GetStrValue(const std::string& sColName, long long idx) = 0;

    virtual void SetValue(int col, long long row, double value) = 0;
    virtual void SetValue(int col, long long row, long long value) = 0;
    virtual void SetValue(int col, long long row, std::string value) = 0;
    virtual void SetColumnName(int col, const std::string& name);
    virtual double GetDblValue(int col, long long row) = 0;
    virtual long long GetIntValue(int col, long long row) = 0;
    virtual std::string GetStrValue(int col, long long row) = 0;

    virtual long long GetMinPKValue() = 0;
    virtual long long GetMaxPKValue() = 0;
    virtual bool RemoveColumn(int col) = 0;
    virtual bool RemoveColumn(const std::string& name) = 0;
    virtual bool SetRowIdColName(const std::string& name);

protected:
    AttributeTable();
    ~AttributeTable() override = default;

    int valid(const std::string& sColName, int idx) const;
    std::string typestr(TableColumnType type) const;
    /** Sends \a msg as an NMLogEvent of \a type through this object's observers. */
    void NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type);

    std::vector<std::string> m_vNames;
    std::vector<TableColumnType> m_vTypes;
    TableType m_ATType;
    long long m_iNumRows;
    std::string m_sNodata;
    long long m_iNodata;
    double m_dNodata;
    int m_iBand;
    std::string m_sImgName;
    std::string m_idColName;

private:
    AttributeTable(const Self&) = delete;
    void operator=(const Self&) = delete;
};

} // namespace otb

#endif
