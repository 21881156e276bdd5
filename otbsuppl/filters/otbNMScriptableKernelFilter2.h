#ifndef otbNMScriptableKernelFilter2_h
#define otbNMScriptableKernelFilter2_h

#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "itkProgressReporter.h"
#include "itkNMConstShapedNeighborhoodIterator.h"
#include "itkZeroFluxNeumannBoundaryCondition.h"
#include "nmKernelScriptRun.h"
#include "nmStatementBlock.h"

namespace otb
{

class AttributeTable;
class MultiParser;

/** \brief Computes every output pixel by running a kernel script over moving neighbourhoods (or
 *  the centre pixels) of its input images, their attribute tables and the pixel's coordinates.
 *
 * Script variables persist per thread from pixel to pixel and from chunk to chunk of one update;
 * their minimum, maximum, mean and sum over the values each working thread held at the end of
 * each chunk are kept in the aux table (output 1, an SQLite table in the workspace), which is
 * complete after every chunk. What the script callbacks read lives in class-wide registries
 * keyed by the filter's address (the script constant addr); the callbacks reach the calling
 * filter's entries through the calling thread's binding and check every name and index.
 *
 * What does not touch the typed images (script set-up, table cache, aux table, bookkeeping)
 * is its nmkernelscript::KernelScriptRun, compiled once for every pixel type.
 */
template <class TInputImage, class TOutputImage>
class NMScriptableKernelFilter2 : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMScriptableKernelFilter2 Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMScriptableKernelFilter2, ImageToImageFilter);

    itkStaticConstMacro(ImageDimension, unsigned int, TInputImage::ImageDimension);

    typedef TInputImage InputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename InputImageType::SizeType InputSizeType;
    typedef typename InputImageType::RegionType InputRegionType;
    typedef typename InputImageType::SpacingType SpacingType;
    typedef typename InputImageType::PointType PointType;
    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::PixelType OutputPixelType;
    typedef typename OutputImageType::RegionType OutputRegionType;

    typedef itk::ZeroFluxNeumannBoundaryCondition<InputImageType, InputImageType> BoundaryConditionType;
    typedef itk::NMConstShapedNeighborhoodIterator<InputImageType, BoundaryConditionType> NeighborhoodIteratorType;
    typedef itk::SmartPointer<MultiParser> ParserPointer;
    typedef itk::SmartPointer<AttributeTable> TablePointer;
    typedef itk::ProcessObject::DataObjectPointerArraySizeType DataObjectPointerArraySizeType;

    typedef nmkernelscript::TableColumns TableColumns;

    void SetRadius(InputSizeType radius);
    /** One value per dimension. */
    void SetRadius(const int* radius);
    InputSizeType GetRadius() const { return m_Radius; }

    void SetKernelScript(const char* script);
    void SetKernelScript(const std::string& script);
    void SetInitScript(const char* script);
    void SetInitScript(const std::string& script);
    /** "RECTANGULAR" (default) or "CIRCULAR"; any other text acts as rectangular. */
    void SetKernelShape(const char* shape);
    void SetKernelShape(const std::string& shape);
    /** The script variable written to the output pixel, "out" by default. */
    void SetOutputVarName(const char* name);
    void SetOutputVarName(const std::string& name);
    /** The existing folder in which each update creates its aux table database. */
    void SetWorkspacePath(const char* path);
    void SetWorkspacePath(const std::string& path);
    /** Converted to the output pixel type; written where a result is outside its range. */
    void SetNodata(const double& nodata);
    /** At most the number of threads the filter has already; 0 counts as 1. */
    void SetNumThreads(unsigned int n);

    /** Names of all inputs by input index, set before the inputs. */
    void SetInputNames(const std::vector<std::string>& names);
    /** Images of the input type take the next indexed input and the name of input \a idx;
     *  anything else is ignored. */
    void SetNthInput(DataObjectPointerArraySizeType idx, itk::DataObject* input) override;
    /** The table of input \a idx, named after its image with "_t" appended, or after the
     *  input itself for a table-only input. */
    void setRAT(unsigned int idx, TablePointer table);

    /** The aux table of the last update. */
    TablePointer GetAuxOutput();

    /** Ends the current run: drops parsers, variables and this filter's registry entries. */
    void Reset();

    itk::DataObject::Pointer MakeOutput(DataObjectPointerArraySizeType idx) override;
    /** A blank table for "AuxTab" and indexed output 1, so that a table handed on and
     *  disconnected from the pipeline is replaced by a table, not by an image. */
    itk::DataObject::Pointer MakeOutput(const itk::ProcessObject::DataObjectIdentifierType& name) override;

    /** Starts a new run at every update, whatever the previous one left behind. */
    void UpdateOutputInformation() override;

protected:
    NMScriptableKernelFilter2();
    ~NMScriptableKernelFilter2() override;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
    /** The toolkit's check, whose refusal gets a line naming the inputs by their names with
     *  their origins, sizes and spacings. */
    void VerifyInputInformation() override;
    /** The output's nodata value is the filter's: the value written where a result does not
     *  fit, whatever nodata the inputs carried. */
    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputRegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

    void CacheInputData();
    void ParseScript(bool bInit, std::vector<std::vector<ParserPointer>>& initParsers,
                     std::vector<std::vector<double*>>& initSlots, std::vector<int>& initBlockLen);
    void RunInitScript();

    /** The script's callbacks; \a binding is the calling thread's, handed over by the parser. */
    static double kwinVal(void* binding, const char* imageName, double kernelIndex, double threadId, double filterKey);
    static double tabVal(void* binding, const char* tableName, double columnIndex, double rowIndex, double filterKey);
    static double neigDist(void* binding, double kernelIndex, double filterKey);

private:
    NMScriptableKernelFilter2(const Self&) = delete;
    void operator=(const Self&) = delete;

    void SetStringMember(std::string& member, const char* value);
    void ResetRunState();
    void PrepareRun();
    void SetUpKernel();
    void SetCoordinates(itk::ThreadIdType threadId, const typename OutputImageType::IndexType& index);
    [[noreturn]] void ThrowScriptError(const std::string& msg);

    typedef typename OutputImageType::IndexType IndexType;
    typedef typename NeighborhoodIteratorType::OffsetType OffsetType;

    /** What a worker thread's pass over its region reads and writes. */
    struct PixelRun
    {
        PixelRun(itk::ThreadIdType t, const nmkernelscript::StatementList& s, const bool& abort,
                 itk::ProgressReporter& reporter, OutputImageType* out)
            : threadId(t), script(s), abortRequested(abort), progress(reporter), output(out), windowStart()
        {
        }

        itk::ThreadIdType threadId;
        const nmkernelscript::StatementList script;
        /** The filter's abort flag itself, read by the loops at every round without a call. */
        const bool& abortRequested;
        itk::ProgressReporter& progress;
        OutputImageType* output;
        /** Kernel mode: the thread's windows with their images, in the binding's order, and the
         *  offsets of the active positions. */
        std::vector<std::pair<NeighborhoodIteratorType*, const InputImageType*>> windows;
        std::vector<OffsetType> activeOffsets;
        /** Centre-pixel mode: the images in name order, their value slots and a run's values. */
        std::vector<const InputImageType*> images;
        std::vector<std::string> imageNames;
        std::vector<double*> imageSlots;
        std::vector<std::vector<double>> imageValues;
        nmkernelscript::RunInputs inputs;
        /** The first pixel of the run the windows are read for. */
        IndexType windowStart;
    };

    /** An abort request, or another thread's failure. */
    bool StopRequested() const
    {
        return this->GetAbortGenerateData() || m_Run.m_bStopThreads.load(std::memory_order_relaxed);
    }
    /** Runs the statements over \a region row by row, a run of pixels at a time. */
    void RunRegion(PixelRun& run, const OutputRegionType& region);
    /** The \a n pixels from \a index along the first axis, one by one. */
    void RunPixels(const PixelRun& run, IndexType index, std::size_t n);
    /** The same at once through \a block; false when the pixels are to run one by one. */
    bool RunBlock(PixelRun& run, nmkernelscript::StatementBlock& block, const IndexType& index, std::size_t n);
    /** A run's values of window \a image at active position \a position. */
    void GatherWindow(const PixelRun& run, std::size_t image, std::size_t position, double* out) const;

    long long m_NumPixels;
    long long m_PixelCounter;
    int m_NumNeighbourPixel;
    InputSizeType m_Radius;
    std::vector<unsigned long> m_ActiveKernelIndices;
    double m_CentrePixelIndex;
    double m_ActiveNeighborhoodSize;
    std::string m_InitScript;
    std::string m_KernelScript;
    std::string m_KernelShape;
    std::string m_OutputVarName;
    std::string m_WorkspacePath;
    TablePointer m_AuxTable;
    std::vector<TablePointer> m_vRAT;
    std::vector<std::string> m_RATNames;
    std::vector<std::string> m_IMGNames;
    std::vector<std::string> m_DataNames;
    OutputPixelType m_Nodata;
    SpacingType m_Spacing;
    PointType m_Origin;
    double m_This;
    std::vector<double> m_thid;
    std::vector<double> m_minVal;
    std::vector<double> m_maxVal;
    std::vector<double> m_sumVal;
    std::vector<std::vector<ParserPointer>> m_vecParsers;
    std::map<const MultiParser*, std::string> m_mapParserName;
    std::map<std::string, const InputImageType*> m_mapNameImg;
    std::vector<int> m_vecBlockLen;
    std::vector<std::map<std::string, double>> m_mapNameAuxValue;

    /** This filter's windows in the registry, found under the lock when a run starts. */
    std::vector<std::map<std::string, NeighborhoodIteratorType, std::less<>>>* m_pImgIterators;
    /** The run apart from the pixel types, over the members above. */
    nmkernelscript::KernelScriptRun m_Run;

    // Shared by all filters of this type; an entry is added and removed only by the filter of
    // its key, outside its threaded pass, and always under the exclusive lock.
    static std::map<double, nmkernelscript::TableCache> m_mapNameTable;
    static std::map<double, std::vector<std::map<std::string, double>>> m_mapNameImgValue;
    static std::map<double, std::vector<std::map<std::string, NeighborhoodIteratorType, std::less<>>>> m_mapNameImgNeigValues;
    static std::map<double, std::vector<double>> m_mapNeighbourDistance;
    static std::shared_mutex m_RegistryMutex;
};

} // namespace otb

#endif
