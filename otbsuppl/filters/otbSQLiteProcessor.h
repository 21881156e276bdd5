#ifndef otbSQLiteProcessor_h
#define otbSQLiteProcessor_h

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Runs one SQL script on the connection of its first SQLite table (the main table),
 *  with the databases of its further tables attached under their inputs' names, and passes
 *  its first image input through unchanged.
 *
 * The script is applied in full or not at all: it runs inside a savepoint that is rolled back
 * when any of its statements fails, and the failure ends the update with "SQL processing
 * failed - " and SQLite's message. The script may therefore neither control transactions nor
 * switch what a rollback rests on (the journal mode, the writable schema). An abort interrupts
 * a running statement. Schema names reach SQL only quoted and database file names
 * only as bound parameters (SQLiteTable::AttachDatabase, DetachDatabase). After the script the
 * main table re-reads its structure, and every table is reported as used, the main table as a
 * revision of itself. Only one pixel of any image input is ever requested.
 */
template <class TInputImage, class TOutputImage = TInputImage>
class ITK_EXPORT SQLiteProcessor : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef SQLiteProcessor Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(SQLiteProcessor, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef typename InputImageType::RegionType RegionType;

    /** Marks the filter modified only for a new text. */
    virtual void SetSQLStatement(std::string sql);
    std::string GetSQLStatement() const { return m_SQLStatement; }
    /** Entry i (from 1) is the schema name of table i's database; entry 0 is not used. */
    void SetImageNames(std::vector<std::string> names) { m_ImageNames = std::move(names); }
    /** The values of the script's named parameters (":name", "@name" or "$name" in the script),
     *  bound as text: a value never becomes SQL code. */
    void SetSQLParameters(std::map<std::string, std::string> parameters) { m_Parameters = std::move(parameters); }

    /** Keeps an SQLite table as table \a idx (the list then ends at \a idx); anything else is
     *  refused with a warning event. */
    void setRAT(unsigned int idx, AttributeTable::Pointer table);
    AttributeTable::Pointer getRAT(unsigned int idx) const;

    /** An abort, from any thread, also interrupts the script's running statement. */
    void SetAbortGenerateData(bool abort) override;

    SQLiteProcessor(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    SQLiteProcessor();
    ~SQLiteProcessor() override = default;

    // image inputs are only carried along and need not share a grid
    void VerifyInputInformation() override {}
    void GenerateInputRequestedRegion() override;
    void GenerateData() override;

private:
    void log(const std::string& msg, itk::NMLogEvent::LogEventType type);
    /** Runs the script inside a savepoint; false, with everything rolled back, on failure. */
    bool runScript(SQLiteTable* mainTab, std::string& error);
    /** Runs the script's statements one after the other, with their parameters bound. */
    bool runStatements(sqlite3* db, std::string& error) const;
    /** SQLite's authorizer while the script runs: denies statements that begin, end or release a
     *  transaction or savepoint, or that set the journal mode or the writable schema, and
     *  records in \a refusal (a std::string) why the first of them was denied. */
    static int denyRollbackControl(void* refusal, int action, const char* name, const char* value, const char*,
                                   const char*);
    void detachAll(SQLiteTable* mainTab, std::size_t attached);
    void reportProvenance();

    std::vector<std::string> m_ImageNames;
    std::string m_SQLStatement;
    std::map<std::string, std::string> m_Parameters;
    std::vector<SQLiteTable::Pointer> m_vRAT;
    /** The connection the script runs on while it runs, for an abort to interrupt. */
    sqlite3* m_RunningDb = nullptr;
    std::mutex m_RunningDbMutex;
};

} // namespace otb

#endif
