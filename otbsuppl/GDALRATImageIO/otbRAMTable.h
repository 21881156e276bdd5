#ifndef otbRAMTable_h
#define otbRAMTable_h

#include <string>
#include <vector>

#include "itkObjectFactory.h"
#include "otbAttributeTable.h"

namespace otb
{

/** \brief Column-wise attribute table in memory; the row id is the zero-based row index.
 *
 * Each column is one contiguous array of its type, so that readers can fill a whole column
 * through GetColumnPointer without per-cell calls.
 */
class RAMTable : public AttributeTable
{
public:
    typedef RAMTable Self;
    typedef AttributeTable Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(RAMTable, AttributeTable);

    long long GetRowIdx(const std::string& column, void* value) override;
    bool AddColumn(const std::string& sColName, TableColumnType eType) override;
    bool AddRow();
    bool AddRows(long long numRows);

    void SetValue(const std::string& sColName, long long idx, double value) override;
    void SetValue(const std::string& sColName, long long idx, long long value) override;
    void SetValue(const std::string& sColName, long long idx, std::string value) override;
    double GetDblValue(const std::string& sColName, long long idx) override;
    long long GetIntValue(const std::string& sColName, long long idx) override;
    std::string GetStrValue(const std::string& sColName, long long idx) override;

    void SetValue(int col, long long row, double value) override;
    void SetValue(int col, long long row, long long value) override;
    void SetValue(int col, long long row, std::string value) override;
    void SetColumnName(int col, const std::string& name) override;
    double GetDblValue(int col, long long row) override;
    long long GetIntValue(int col, long long row) override;
    std::string GetStrValue(int col, long long row) override;

    long long GetMinPKValue() override;
    long long GetMaxPKValue() override;
    bool RemoveColumn(int col) override;
    bool RemoveColumn(const std::string& name) override;

    /** First cell of column \a col (long long, double or std::string array); null for a
     *  column that does not exist or a table without rows. */
    void* GetColumnPointer(int col);

protected:
    RAMTable();
    ~RAMTable() override = default;

    bool cellExists(int col, long long row) const;
    long long toInt(double value) const;

    std::vector<int> m_vPosition;
    std::vector<std::vector<std::string>> m_mStringCols;
    std::vector<std::vector<long long>> m_mIntCols;
    std::vector<std::vector<double>> m_mDoubleCols;

private:
    RAMTable(const Self&) = delete;
    void operator=(const Self&) = delete;
};

} // namespace otb

#endif
