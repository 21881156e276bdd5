#ifndef otbCombineTwoFilter_h
#define otbCombineTwoFilter_h

#include <algorithm>
#include <string>
#include <vector>

#include "nmCombinationCoding.h"
#include "nmValueConversion.h"
#include "itkImageToImageFilter.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Codes the tuple of values that n co-registered categorical images hold at each pixel
 *  as one number, and lists every tuple that occurs in a combination table.
 *
 * The value of input i is a row of its attribute table, whose row count is the input's domain
 * size d_i. The code is mixed radix with input 0 as the lowest digit, c = v_0 + v_1 d_0 +
 * v_2 d_0 d_1 + ..., and the output pixel holds c + 1, or 0 where an input holds its nodata
 * value (a pixel whose value, truncated to a whole number, equals it). The combination table
 * (an SQLite table, tag "1") has one row per code that occurs, keyed by c + 1, with the
 * identifier "UvId" numbering the tuples 1, 2, ... in the order the threads meet them, and the
 * tuple's values; row 0 holds the nodata values.
 *
 * The filter streams: it codes the pieces that are requested downstream, gathers the codes
 * that each thread meets, merges them after every piece, and writes the table after the piece
 * that completes the image (it counts the pixels coded), so that memory grows with the number
 * of combinations, not with the image. A run replaces the rows of an existing table; the piece
 * at the image's first pixel starts a new run, and so does the next piece after a written
 * table. Input 0 may instead be an image of the output pixel type (SetCombinedInput), the
 * identifiers of combinations coded before. Failures are exceptions; an aborted run writes no
 * rows.
 *
 * What does not depend on the pixel types (set-up, bookkeeping, merge, table) is compiled once
 * (nmCombinationCoding); the template keeps the pixel loop.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT CombineTwoFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef CombineTwoFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(CombineTwoFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType OutputPixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;

    typedef combination::ComboIndexType ComboIndexType;
    typedef combination::ComboTrackerType ComboTrackerType;
    typedef combination::ComboMapType ComboMapType;

    /** Input 0 as an image of the output pixel type. */
    void SetCombinedInput(const OutputImageType* image);

    /** The attribute table of input \a idx, whose row count becomes the input's domain size;
     *  the entries above \a idx are dropped, so tables are set in ascending order. */
    void setRAT(unsigned int idx, AttributeTable::Pointer table);
    /** The combination table of the last run, still open; \a idx is not used. */
    AttributeTable::Pointer getRAT(unsigned int idx);

    /** The nodata value of each input, by input index; an input without one has none. */
    void SetInputNodata(const std::vector<long long>& values);
    /** The column name of each input, by input index; the others are named "L" + index. */
    void SetImageNames(std::vector<std::string> names);

    virtual std::string GetWorkspace() const { return m_Workspace; }
    /** The folder in which the filter claims a table file when the caller names none. */
    virtual void SetWorkspace(std::string folder);
    virtual std::string GetOutputTableFileName() const { return m_OutputTableFileName; }
    /** The database file of the combination table; ResetPipeline drops the table again when
     *  the filter made it in a named file. */
    void SetOutputTableFileName(const std::string& name);

    /** The largest stored code the filter makes: the output type holds every whole number up
     *  to it, and it stays below 2^63 - 1. */
    static constexpr unsigned long long GetLargestCode()
    {
        return std::min<unsigned long long>(9223372036854775806ull, NMLargestWholeValue<OutputPixelType>());
    }

    /** The number of distinct combinations of the last run plus one (the nodata row). */
    ComboIndexType GetNumUniqueCombinations() const { return m_NumUniqueCombinations; }

    void ResetPipeline() override;

    CombineTwoFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    CombineTwoFilter();
    ~CombineTwoFilter() override = default;

    void PrintSelf(std::ostream&, itk::Indent) const override {}

    void GenerateInputRequestedRegion() override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& region, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

private:
    /** The members that the type-independent code works on. */
    combination::CodingState State();

    std::string m_Workspace;
    std::string m_OutputTableFileName;
    SQLiteTable::Pointer m_ComboTable;
    bool m_dropTmpDBs;
    /** The current run made the table, rather than found it in the file. */
    bool m_CreatedTable;
    /** The set-up of the current run is done (its first piece ran). */
    bool m_StreamingProc;
    std::vector<long long> m_InputNodata;
    std::vector<ComboIndexType> m_vHyperSpaceDomains;
    std::vector<ComboIndexType> m_vHyperStrides;
    std::vector<std::string> m_vColnames;
    std::vector<std::string> m_ImgNames;
    ComboMapType m_ComboMap;
    std::vector<ComboTrackerType> m_vThreadComboTracker;
    std::vector<combination::DomainViolation> m_vThreadViolation;
    ComboIndexType m_NumUniqueCombinations;
    /** The pixels that the run's pieces coded so far, nodata included, and per thread in the
     *  current piece. */
    ComboIndexType m_TotalPixCount;
    std::vector<ComboIndexType> m_vThreadPixCount;
    std::vector<AttributeTable::Pointer> m_vRAT;
    /** The inputs of the current run; input 0 is one of the two. */
    std::vector<const InputImageType*> m_Inputs;
    const OutputImageType* m_CombinedInput;
};

} // namespace otb

#endif
