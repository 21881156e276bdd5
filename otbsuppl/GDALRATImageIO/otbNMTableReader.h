#ifndef otbNMTableReader_h
#define otbNMTableReader_h

#include <string>

#include "itkProcessObject.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Process object that turns a file name into an open SQLite table: it opens a table
 *  of a table database, imports a flat file into a database beside it, or creates a new one.
 *
 * Failures and provenance are sent as itk::NMLogEvent on the reader; only a missing file
 * name is thrown.
 */
class NMTableReader : public itk::ProcessObject
{
public:
    typedef NMTableReader Self;
    typedef itk::ProcessObject Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMTableReader, itk::ProcessObject);

    virtual std::string GetFileName() const { return m_FileName; }
    virtual void SetFileName(std::string fileName);
    virtual std::string GetTableName() const { return m_TableName; }
    virtual void SetTableName(std::string tableName);
    virtual std::string GetRowIdColname() const { return m_RowIdColname; }
    virtual void SetRowIdColname(std::string name);
    virtual bool GetCreateTable() const { return m_CreateTable; }
    virtual void SetCreateTable(bool create);

    /** The output table, whatever \a idx is. */
    itk::DataObject* GetOutput(unsigned int idx = 0);

    using Superclass::MakeOutput;
    itk::DataObject::Pointer MakeOutput(DataObjectPointerArraySizeType idx) override;

protected:
    NMTableReader();
    ~NMTableReader() override = default;

    void GenerateData() override;

    bool m_CreateTable;
    std::string m_FileName;
    std::string m_TableName;
    std::string m_RowIdColname;

private:
    NMTableReader(const Self&) = delete;
    void operator=(const Self&) = delete;

    void logError(const std::string& msg);
    void logProvenance(itk::NMLogEvent::LogProvNType type, const std::string& arg,
                       const std::vector<std::string>& attrs);
    void logTableEntity(SQLiteTable* tab);
};

} // namespace otb

#endif
