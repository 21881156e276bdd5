#ifndef otbUniqueCombinationFilter_h
#define otbUniqueCombinationFilter_h

#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "nmUniqueCombination.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Numbers the combinations of categories that occur at the same pixel across two or
 *  more co-registered categorical images with attribute tables, and leaves the results in
 *  files: an image of combination identifiers ("UvId", 0 where an input holds its nodata
 *  value) with the normalised unique value table as its raster attribute table, which gives
 *  the category of every input for every identifier.
 *
 * The inputs are combined in passes in ascending order of their tables' row counts; a pass
 * takes as many as the output pixel type can code exactly, codes them (CombineTwoFilter),
 * joins its combination table with the result of the earlier passes in SQL and turns the codes
 * into identifiers (RATValExtractor); from the second pass on the previous pass's identifiers
 * are the first input. Every run works in a private folder of its own, made in the workspace
 * (or the system's temporary folder), where its tables and intermediate images stay.
 *
 * The driver is no pipeline filter: its images are not pipeline inputs, all work happens in
 * Update(), and its own output image gets no pixels (pulling it from downstream fails).
 * Progress, messages (itk::NMLogEvent) and failures are reported on the driver.
 *
 * The image reader, the streaming writer and the attribute value extractor are used through
 * their headers only: the libraries that instantiate the driver instantiate them too, once per
 * output pixel type, and with them the driver's steps on identifiers (uniquecombination::
 * OutputSteps, which others declare extern). The run itself (checks, order, passes, files, SQL, log lines) does not
 * depend on the pixel types and is compiled once (nmUniqueCombination); the template adds the
 * pipelines of a pass.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT UniqueCombinationFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef UniqueCombinationFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(UniqueCombinationFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType OutputPixelType;

    /** Stores \a image at \a idx, or appends it when the list is shorter; not a pipeline input. */
    void SetInput(unsigned int idx, const InputImageType* image) override;
    void SetInput(const InputImageType* image) override { SetInput(0, image); }
    /** The attribute table of input \a idx; the list grows with empty entries up to it. */
    void setRAT(unsigned int idx, AttributeTable::Pointer table);
    /** The driver's table object, which never gets a database: the results are files. */
    AttributeTable::Pointer getRAT(unsigned int idx);

    /** The nodata value of each input; inputs beyond the list take its last value. */
    void SetInputNodata(const std::vector<long long>& values) { m_InputNodata = values; }
    std::vector<long long> GetInputNodata() const { return m_InputNodata; }
    /** The column name of each input in the tables; the others are named "L" + their
     *  position in the processing order, from 1. */
    void SetImageNames(std::vector<std::string> names) { m_ImageNames = std::move(names); }
    std::vector<std::string> GetImageNames() const { return m_ImageNames; }
    /** The result image; without a name the last pass's normalised image is the result. */
    void SetOutputImageFileName(const std::string& name) { m_OutputImageFileName = name; }
    std::string GetOutputImageFileName() const { return m_OutputImageFileName; }

    virtual std::string GetWorkspace() const { return m_Workspace; }
    /** The folder in which each run makes its private folder; empty means the system's
     *  temporary folder. */
    virtual void SetWorkspace(std::string folder);

    /** The private folder of the last run, with a trailing "/"; empty before. */
    std::string GetRunFolder() const { return m_RunFolder; }

    /** Runs the whole analysis with start, end and abort events; failures are logged and raised. */
    void Update() override;
    void ResetPipeline() override {}

    UniqueCombinationFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    UniqueCombinationFilter();
    ~UniqueCombinationFilter() override = default;

    void PrintSelf(std::ostream&, itk::Indent) const override {}
    void GenerateData() override;
    void AllocateOutputs() override {}

    // specified: the driver's ordering and pass bound; a run reaches them in nmUniqueCombination
    /** Orders the inputs by ascending row count of their tables (ties by input index). */
    void determineProcOrder();
    /** The last processing position of a pass that starts at \a idx, with \a acc the number of
     *  codes the pass's first input already spans; multiplies \a acc by the row counts taken. */
    unsigned int nextUpperIterationIdx(unsigned int idx, unsigned long long& acc);
    static std::string getRandomString(int length);

private:
    /** The members that the type-independent run works on. */
    uniquecombination::DriverState State();

    std::string m_Workspace;
    std::string m_OutputImageFileName;
    std::vector<AttributeTable::Pointer> m_vInRAT;
    SQLiteTable::Pointer m_UVTable;
    std::vector<typename InputImageType::ConstPointer> m_InputImages;
    std::vector<long long> m_InputNodata;
    std::vector<std::string> m_ImageNames;
    std::vector<int> m_ProcOrder;
    std::string m_RunFolder;
};

} // namespace otb

#endif
