#ifndef otbNMJSKernelFilter_h
#define otbNMJSKernelFilter_h

#include <map>
#include <string>
#include <vector>

#include <QJSEngine>
#include <QJSValue>
#include <QSharedPointer>

#include "itkImageToImageFilter.h"
#include "itkNMConstShapedNeighborhoodIterator.h"
#include "itkZeroFluxNeumannBoundaryCondition.h"
#include "nmJSKernel.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Computes every output pixel by calling a JavaScript kernel function with the values
 *  of all input images in a moving window (or at the pixel), an info object (window size,
 *  centre, distances, coordinates) and the thread's store object made by an optional init
 *  function.
 *
 * Each thread has its own engine, made before the threads start, with a global per image (a
 * number, or an array over the window's positions) and one per attribute table the script
 * names (<image>Tab, an array per column from the lowest row id on). The engines get no
 * extensions and no Qt objects: scripts reach no file, network or process. An abort
 * interrupts every engine. After the last chunk of an update the numeric properties of the
 * store objects are summarised (minimum, maximum, mean, sum over the threads) in the aux
 * table, output 1, a new SQLite table in the workspace.
 */
template <class TInputImage, class TOutputImage>
class NMJSKernelFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMJSKernelFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMJSKernelFilter, ImageToImageFilter);

    itkStaticConstMacro(InputImageDimension, unsigned int, TInputImage::ImageDimension);
    itkStaticConstMacro(OutputImageDimension, unsigned int, TOutputImage::ImageDimension);

    typedef TInputImage InputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename InputImageType::SizeType InputSizeType;
    typedef typename InputImageType::RegionType InputRegionType;
    typedef TOutputImage OutputImageType;
    typedef typename OutputImageType::PixelType OutputPixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;
    typedef typename InputImageType::SpacingType SpacingType;
    typedef typename InputImageType::PointType OriginType;
    typedef itk::ZeroFluxNeumannBoundaryCondition<TInputImage, TInputImage> BoundaryConditionType;
    typedef itk::NMConstShapedNeighborhoodIterator<TInputImage, BoundaryConditionType> InputShapedIterator;
    typedef itk::ProcessObject::DataObjectPointerArraySizeType DataObjectPointerArraySizeType;

    /** The most row ids a table global may span. */
    static constexpr long long MaxTableRows = nmjskernel::kMaxTableRows;

    virtual void SetRadius(InputSizeType radius);
    /** One value per dimension. */
    void SetRadius(const int* radius);
    virtual const InputSizeType& GetRadius() const { return m_Radius; }

    virtual void SetKernelScript(const char* script);
    virtual void SetKernelScript(const std::string& script);
    virtual void SetWorkspacePath(const char* path);
    virtual void SetWorkspacePath(const std::string& path);
    virtual void SetInitScript(const char* script);
    virtual void SetInitScript(const std::string& script);
    /** "RECTANGULAR" (default) or "CIRCULAR"; any other text acts as rectangular. */
    virtual void SetKernelShape(const char* shape);
    virtual void SetKernelShape(const std::string& shape);
    /** Written where a result is outside the output pixel type's range. */
    virtual void SetNodata(OutputPixelType nodata);
    /** Names of all inputs by input index, set before the inputs. */
    void SetInputNames(const std::vector<std::string>& names);
    /** At most the number of threads the filter has already; 0 counts as 1. */
    void SetNumThreads(unsigned int n);

    /** Images of the input type take the next indexed input and the name of input \a num;
     *  anything else is ignored. */
    void SetNthInput(DataObjectPointerArraySizeType num, itk::DataObject* input) override;
    /** The table of input \a idx, named after its image with "Tab" appended, or after the
     *  input itself for a table-only input. */
    void setRAT(unsigned int idx, AttributeTable::Pointer table);

    /** The aux table of the last update. */
    AttributeTable::Pointer GetAuxOutput();

    itk::DataObject::Pointer MakeOutput(DataObjectPointerArraySizeType idx) override;

    /** Ends the current run: releases the engines and everything they hold; the parameters
     *  stay. */
    void Reset();

    /** Starts a new run at every update, whatever the previous one left behind. */
    void UpdateOutputInformation() override;
    /** Also interrupts the scripts that run in every engine. */
    void SetAbortGenerateData(bool abort) override;

    /*! The output's bands carry the Nodata value as their nodata value. */
    void GenerateOutputInformation() override;
    void GenerateInputRequestedRegion() override;

protected:
    NMJSKernelFilter();
    ~NMJSKernelFilter() override;

    void PrintSelf(std::ostream& os, itk::Indent indent) const override;
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

    void analyseKernelScript();
    void CacheInputData(QSharedPointer<QJSEngine> engine, int threadId);
    QJSValue RunInitScript(QSharedPointer<QJSEngine> engine);

private:
    NMJSKernelFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

    void SetStringMember(std::string& member, const char* value);
    void SetUpKernel();
    void PrepareRun();
    void ResetRunState();
    /** Makes engine \a t's pixel runner over its pixel buffer with \a maker, which the engine
     *  evaluated before any script: the images in the order of m_mapNameImg. */
    void MakePixelRunner(QJSEngine& engine, std::size_t t, const QJSValue& maker);
    /** Writes into the head of the pixel \a buffer where the next group of pixels begins, at
     *  \a first in \a region, which the runner counts the group's coordinates along. */
    void StartGroup(double* buffer, const typename OutputImageType::IndexType& first,
                    const OutputImageRegionType& region) const;
    void WriteResult(double result, itk::ThreadIdType threadId, OutputPixelType& pixel);

    long long m_NumPixels;
    long long m_PixelCounter;
    std::vector<long long> m_vthPixelCounter;
    int m_NumNeighbourPixel;
    InputSizeType m_Radius;
    std::vector<unsigned long> m_ActiveKernelIndices;
    int m_CentrePixelIndex;
    int m_ActiveNeighborhoodSize;
    std::string m_InitScript;
    std::string m_KernelScript;
    std::string m_KernelShape;
    std::string m_WorkspacePath;
    SQLiteTable::Pointer m_AuxTable;
    std::vector<AttributeTable::Pointer> m_vRAT;
    std::vector<std::string> m_RATNames;
    std::vector<std::string> m_IMGNames;
    std::vector<std::string> m_DataNames;
    OutputPixelType m_Nodata;
    SpacingType m_Spacing;
    OriginType m_Origin;
    std::vector<double> m_minVal;
    std::vector<double> m_maxVal;
    std::vector<double> m_sumVal;
    std::map<std::string, int> m_mapStatNameIdx;
    std::vector<QSharedPointer<QJSEngine>> m_vJSEngine;
    std::vector<QJSValue> m_vScript;
    std::vector<QJSValue> m_vKernelStore;
    std::vector<QJSValue> m_vKernelInfo;
    std::vector<std::map<std::string, QJSValue>> m_mapNameImgKernel;
    std::vector<std::map<std::string, InputShapedIterator>> m_mapNameImgNeigValues;
    std::vector<std::map<std::string, double>> m_mapNameImgValue;
    std::map<std::string, const InputImageType*> m_mapNameImg;
    std::map<std::string, std::vector<std::string>> m_mapTableColumns;
    /** Per table name and column index: the cached values by row id. */
    std::map<std::string, std::map<int, std::map<long long, long long>>> m_intstore;
    std::map<std::string, std::map<int, std::map<long long, double>>> m_doublestore;
    std::map<std::string, std::map<int, std::map<long long, std::string>>> m_stringstore;
    std::vector<long long> m_NumOverflows;
    std::vector<long long> m_NumUnderflows;
    std::vector<double> m_vNeighbourDistance;
    /** What the run does apart from the pixel types, on the members above; declared last, so
     *  that it ends first. */
    nmjskernel::Run m_Run;
};

} // namespace otb

#endif
