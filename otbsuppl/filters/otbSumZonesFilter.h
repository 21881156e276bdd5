#ifndef otbSumZonesFilter_h
#define otbSumZonesFilter_h

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "nmWholeImageFilter.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Summarises a value image over the zones of a zone image: for every zone key the
 *  count, minimum, maximum, mean, population standard deviation, sum and index box of its
 *  value pixels, one row per zone in a zone table (an SQLite table in an "ovd" file).
 *
 * TInputImage is the value image (input 1, optional: without it the zone keys themselves are
 * summarised), TOutputImage the zone image (input 0), which the output passes through by
 * grafting. Inputs may also be given by name: a name containing "zone" makes the zone image,
 * otherwise one containing "value" the value image.
 *
 * The table needs every pixel, so the filter asks for the whole of both images, whatever
 * region is requested downstream. Each thread sums into a store of its own, and the stores
 * are merged once after the threads; every update is a new run that replaces the rows of an
 * existing table in one transaction. Failures are exceptions; an aborted run writes nothing.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT SumZonesFilter : public NMWholeImageFilter<TInputImage, TOutputImage>
{
public:
    typedef SumZonesFilter Self;
    typedef NMWholeImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(SumZonesFilter, NMWholeImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType ZonePixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;

    typedef long long ZoneKeyType;

    /** Running statistics of one zone. The variance is kept as Welford's sum of squared
     *  deviations, which stays accurate for values far from zero and never turns negative. */
    struct ZoneStats
    {
        double min = std::numeric_limits<double>::max();
        double max = std::numeric_limits<double>::lowest();
        double sum = 0;
        long long count = 0;
        double mean = 0;
        double m2 = 0;
        long long minX = std::numeric_limits<long long>::max();
        long long minY = std::numeric_limits<long long>::max();
        long long maxX = std::numeric_limits<long long>::lowest();
        long long maxY = std::numeric_limits<long long>::lowest();

        void Add(double v, long long x, long long y);
        void Merge(const ZoneStats& other);
    };
    typedef std::map<ZoneKeyType, ZoneStats> ZoneMapType;

    /** Input 0; the output carries its image information from here on. */
    void SetZoneImage(const OutputImageType* image);
    /** Input 1. */
    void SetValueImage(const InputImageType* image);

    itkSetMacro(NodataValue, InputPixelType);
    itkGetConstMacro(NodataValue, InputPixelType);
    /** Leaves value pixels equal to the nodata value out of the statistics (the default). */
    itkSetMacro(IgnoreNodataValue, bool);
    itkGetConstMacro(IgnoreNodataValue, bool);
    itkBooleanMacro(IgnoreNodataValue);
    /** Also writes filler rows ("zone_id" -1, zeros) for the keys from 0 up to the largest
     *  key that have no pixels, so that every such key has a row. */
    itkSetMacro(HaveMaxKeyRows, bool);
    itkGetConstMacro(HaveMaxKeyRows, bool);
    itkBooleanMacro(HaveMaxKeyRows);

    /** The zone table's database file; an empty name makes the filter claim a new file with a
     *  generated name in the workspace (or the current folder) and drop its table on
     *  ResetPipeline. After a run the name is that of the file used. */
    void SetZoneTableFileName(const std::string& name);
    std::string GetZoneTableFileName() const { return m_ZoneTableFileName; }
    /** The folder for a generated zone table file. */
    void SetWorkspace(const std::string& folder);
    std::string GetWorkspace() const { return m_Workspace; }

    /** The zone table; every run until ResetPipeline writes into this object, so holders of it,
     *  such as the next component of a model, see each run's rows. \a idx is not used. */
    AttributeTable::Pointer getRAT(unsigned int idx);

    /** Drops a generated table that a failed run left open and starts over with a new table
     *  object; holders of the old one keep it as it is. */
    void ResetPipeline() override;

    SumZonesFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    SumZonesFilter();
    ~SumZonesFilter() override = default;

    void PrintSelf(std::ostream&, itk::Indent) const override {}

    /** The output is the zone image itself, grafted after the run: nothing to allocate. */
    void AllocateOutputs() override {}
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

private:
    static const std::string ctx;

    /** Takes the zone and value images from the named inputs that say which they are. */
    void BindNamedInputs();
    /** Creates or opens the zone table and adds the columns it lacks. */
    void PrepareZoneTable();
    /** Replaces the table's rows by those of the merged store, in one transaction. */
    void WriteZoneTable(const ZoneMapType& store);
    /** Rolls the table back and raises \a msg with the table's last message. */
    [[noreturn]] void FailTableWrite(const std::string& msg);

    template <bool VWithValues>
    void SumRegion(const OutputImageRegionType& region, itk::ThreadIdType threadId);

    SQLiteTable::Pointer mZoneTable;
    typename OutputImageType::ConstPointer mZoneImage;
    typename InputImageType::ConstPointer mValueImage;
    ZoneKeyType m_NextZoneId;
    bool m_HaveMaxKeyRows;
    bool m_IgnoreNodataValue;
    std::string m_ZoneTableFileName;
    bool m_dropTmpDBs;
    InputPixelType m_NodataValue;
    std::vector<ZoneMapType> mThreadValueStore;
    std::string m_Workspace;
};

} // namespace otb

#endif
