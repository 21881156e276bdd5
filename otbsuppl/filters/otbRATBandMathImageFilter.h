#ifndef otbRATBandMathImageFilter_h
#define otbRATBandMathImageFilter_h

#include <atomic>
#include <map>
#include <string>
#include <vector>

#include "itkArray.h"
#include "itkInPlaceImageFilter.h"
#include "itkNMLogEvent.h"
#include "otbAttributeTable.h"
#include "otbMultiParser.h"

namespace otb
{

/** \brief Computes one output image per sub-expression of a muParser expression from a set of
 *  single-band images of equal size, their attribute tables and the pixel coordinates.
 *
 * The expression names each input's pixel value after the input ("b1", "b2", ... or the name
 * given with SetNthInputName), the columns of its table as <input>__<column> (the row whose row
 * id is the pixel value), the index as idxX, idxY and the coordinates as idxPhyX, idxPhyY (the
 * origin plus the index times the spacing, negated along a flipped axis, so that north-up
 * images count northings downwards). Every text of a text column in use is a constant with its
 * row id. Results outside the pixel type's range are clamped, counted per thread and reported
 * once after the run as a warning.
 *
 * One parser per thread is built before the threads start; SQLite tables are read through one
 * read-only connection per thread, or from a column cache read once when the table is attached.
 */
template <class TImage>
class RATBandMathImageFilter : public itk::InPlaceImageFilter<TImage>
{
public:
    typedef RATBandMathImageFilter Self;
    typedef itk::InPlaceImageFilter<TImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(RATBandMathImageFilter, InPlaceImageFilter);

    typedef TImage ImageType;
    typedef TImage InputImageType;
    typedef typename ImageType::PixelType PixelType;
    typedef typename ImageType::RegionType RegionType;
    typedef typename ImageType::SpacingType SpacingType;
    typedef typename ImageType::PointType PointType;
    typedef MultiParser::Pointer ParserPointer;

    /** Sets input \a idx and removes every input above it: inputs come in ascending order. */
    void SetNthInput(unsigned int idx, const ImageType* image);
    ImageType* GetNthInput(unsigned int idx);
    /** The name that replaces input \a idx's default name ("b" + (idx + 1)) at the next run. */
    void SetNthInputName(unsigned int idx, const std::string& name);
    /** The name in use: the default before a run, afterwards the one the run used. */
    std::string GetNthInputName(unsigned int idx) const;

    /** Attaches input \a idx's table and names the columns the expression may use; names the
     *  table lacks are skipped. Opens an SQLite table, connects every further thread to it and,
     *  with the column cache on, reads the columns into memory. */
    void SetNthAttributeTable(unsigned int idx, AttributeTable::Pointer table, std::vector<std::string> columnNames);

    void SetExpression(const std::string& expression);
    const std::string& GetExpression() const { return m_Expression; }
    /** The number of outputs, one per sub-expression; values below 2 are ignored and outputs
     *  are never removed. */
    void SetNbExpr(int n);
    virtual int GetNbExpr() const { return m_NbExpr; }

    void SetOutputNames(std::vector<std::string> names) { m_OutputNames = std::move(names); }
    /** The output of that name, or null. */
    ImageType* GetOutputByName(const std::string& name);

    /** Set before the tables: the cache is read when a table is attached. */
    itkSetMacro(UseTableColumnCache, bool);
    itkGetConstMacro(UseTableColumnCache, bool);
    itkBooleanMacro(UseTableColumnCache);

    long long GetUnderflowCount() const { return m_UnderflowCount; }
    long long GetOverflowCount() const { return m_OverflowCount; }

    /** Empties the column cache besides the base's reset. */
    void ResetPipeline() override;

protected:
    RATBandMathImageFilter();
    ~RATBandMathImageFilter() override = default;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
    /** The number of inputs the names refer to and their sizes, checked before the pipeline
     *  asks the inputs for their regions; their origins and spacings may differ. */
    void VerifyInputInformation() override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const RegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

    void CacheTableColumns(int idx);

private:
    RATBandMathImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

    [[noreturn]] void Fail(const std::string& msg) const;
    void PadTableLists(unsigned int upTo);
    /** Thread \a t's table for \a table: the table itself for thread 0 and in-memory tables,
     *  otherwise a new read-only connection to the same SQLite table. */
    AttributeTable::Pointer ThreadTable(const AttributeTable::Pointer& table, unsigned int t) const;
    /** Gives every thread above those connected so far its table connections. */
    void ConnectThreads(unsigned int numThreads);
    void DefineTextConstants(MultiParser* parser, unsigned int input, int column) const;

    struct ColumnSource;
    struct PixelRun;
    /** Binds \a run to its thread's variables and tables. */
    void BindRun(PixelRun& run);
    /** Walks \a region row by row along the first axis. */
    void RunRegion(PixelRun& run, const RegionType& region);
    /** The pixels from \a p on of the row the pointers are at, one by one by the parser, until
     *  \a length or until the expression runs over runs of pixels; the next pixel to run. The row
     *  starts at index \a x0 along the first axis and \a y along the second. */
    std::size_t RunPixels(PixelRun& run, std::size_t p, std::size_t length, double x0, double y);
    /** The \a count pixels from \a p on at once through the run's compiled expression; false when
     *  they are to run one by one, the expression then staying with its parser. */
    bool RunBlock(PixelRun& run, std::size_t p, std::size_t count, double x0, double y);
    /** Input \a j's value of \a source for the pixel value \a v. */
    double ColumnValue(const PixelRun& run, std::size_t j, const ColumnSource& source, PixelType v) const;
    /** \a value as a pixel, the range violations counted for thread \a threadId. */
    PixelType PixelOf(itk::ThreadIdType threadId, double value);
    void SendLog(const std::string& msg, itk::NMLogEvent::LogEventType type);

    std::string m_Expression;
    const std::string m_ConcatChar;
    std::vector<ParserPointer> m_VParser;
    std::vector<std::vector<double>> m_AImage;
    std::vector<std::string> m_VVarName;
    std::vector<std::string> m_UserNames;
    std::vector<std::string> m_OutputNames;
    unsigned int m_NbVar;
    int m_NbExpr;
    SpacingType m_Spacing;
    PointType m_Origin;
    bool m_UseTableColumnCache;
    std::vector<std::map<int, std::map<long long, double>>> m_TableColumnCache;
    long long m_UnderflowCount;
    long long m_OverflowCount;
    itk::Array<long long> m_ThreadUnderflow;
    itk::Array<long long> m_ThreadOverflow;
    std::vector<std::vector<AttributeTable::Pointer>> m_VRAT;
    std::vector<std::vector<int>> m_VTabAttr;
    std::vector<std::vector<AttributeTable::TableColumnType>> m_VAttrTypes;
    std::vector<std::vector<std::vector<double>>> m_VAttrValues;

    /** The number of results each thread's parser gave, and each thread's first failure,
     *  reported after the threaded pass in the pipeline's thread. */
    std::vector<int> m_ThreadNbExpr;
    std::vector<std::string> m_ThreadErrors;
    std::atomic<bool> m_bStopThreads;
};

} // namespace otb

#endif
