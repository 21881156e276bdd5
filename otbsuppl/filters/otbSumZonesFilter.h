#ifndef otbSumZonesFilter_h
#define otbSumZonesFilter_h

#include <string>
#include <vector>

#include "itkImageToImageFilter.h"
#include "nmZoneSummary.h"
#include "otbAttributeTable.h"
#include "otbSQLiteTable.h"

namespace otb
{

/** \brief Summarises a value image over the zones of a zone image: for every zone key the
 *  count, minimum, maximum, mean, population standard deviation, sum and index box of its
 *  value pixels, one row per zone in a zone table (an SQLite table in an "ovd" file).
 *
 * TInputImage is the value image (input 1, optional: without it the zone keys themselves are
 * summarised), TOutputImage the zone image (input 0), which the output passes through: it
 * carries the zone image's information from SetZoneImage on, and its pixels piece by piece. Inputs may also be given by name: a name containing "zone" makes the zone image,
 * otherwise one containing "value" the value image.
 *
 * The filter streams: it sums over the pieces that are requested downstream, each thread into
 * a store of its own, merges the stores into the run's store after every piece, and writes the
 * table, in one transaction, after the piece that completes the zone image (it counts the
 * pixels visited). Memory grows with the number of zones, not with the image. A run whose
 * pieces never cover the whole zone image writes no rows; the piece at the image's first pixel
 * starts a new run, and so does the next piece after a written table. Rows of an existing table whose keys the run lacks stay. Failures
 * are exceptions; an aborted run writes nothing.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT SumZonesFilter : public itk::ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef SumZonesFilter Self;
    typedef itk::ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(SumZonesFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType ZonePixelType;
    typedef typename OutputImageType::RegionType OutputImageRegionType;

    typedef nmzonesummary::ZoneKeyType ZoneKeyType;
    /** Running statistics of one zone, the same for every pair of pixel types. */
    typedef nmzonesummary::ZoneStats ZoneStats;
    typedef nmzonesummary::ZoneMapType ZoneMapType;

    /** Input 0; the output carries its image information from here on. */
    void SetZoneImage(const OutputImageType* image);
    /** Input 1. */
    void SetValueImage(const InputImageType* image);

    /** The zone image is read by another consumer of the same pipeline as well: the output then
     *  takes a copy of its pixels, and the zone image keeps its own (off by default: the output
     *  takes over the buffer of a zone image made for just the piece). */
    itkSetMacro(ZoneImageShared, bool);
    itkGetConstMacro(ZoneImageShared, bool);

    itkSetMacro(NodataValue, InputPixelType);
    itkGetConstMacro(NodataValue, InputPixelType);
    /** Leaves value pixels equal to the nodata value out of the statistics (the default). */
    itkSetMacro(IgnoreNodataValue, bool);
    itkGetConstMacro(IgnoreNodataValue, bool);
    itkBooleanMacro(IgnoreNodataValue);
    /** Also writes filler rows ("zone_id" -1, zeros) for the keys from 0 up to the largest
     *  key that have no pixels, so that every such key has a row; a run that would need more
     *  filler rows than the zone image has pixels is refused. */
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
     *  object and a new run; holders of the old table keep it as it is. */
    void ResetPipeline() override;

    SumZonesFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    SumZonesFilter();
    ~SumZonesFilter() override = default;

    void PrintSelf(std::ostream&, itk::Indent) const override {}

    void GenerateInputRequestedRegion() override;
    /** Nothing: BeforeThreadedGenerateData makes the output's piece once the zone image is
     *  bound (MakeOutput). */
    void AllocateOutputs() override {}
    void BeforeThreadedGenerateData() override;
    void ThreadedGenerateData(const OutputImageRegionType& outputRegionForThread, itk::ThreadIdType threadId) override;
    void AfterThreadedGenerateData() override;

private:
    static const std::string ctx;

    /** Takes the zone and value images from the named inputs that say which they are. */
    void BindNamedInputs();
    /** The run's work apart from the pixel types, on this filter's members. */
    nmzonesummary::Run CurrentRun();
    /** The output's piece: the zone image itself, grafted, when a pipeline made it for just this
     *  piece and no other consumer reads it; otherwise a buffer of its own, which takes the zone image's pixels (a zone image
     *  held in memory may hold more than the piece, and grafted it would answer later pieces
     *  without running the filter). */
    void MakeOutput();
    /** A zone image whose buffer the output took gives it up, as a filter working in place
     *  releases its input: neither its source's next run nor a consumer of the output that
     *  works in place then writes into pixels the other holds. */
    void ReleaseInputs() override;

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
    /** The zone table has been prepared for the current run. */
    bool mStreamingProc;
    InputPixelType m_NodataValue;
    std::vector<ZoneMapType> mThreadValueStore;
    ZoneMapType mGlobalValueStore;
    std::vector<long long> mThreadPixCount;
    /** The pixels that the run's pieces visited so far, and those of the whole zone image. */
    long long mTotalPixCount;
    long long mLPRPixCount;
    std::string m_Workspace;
    bool m_ZoneImageShared;
    /** The output of the current piece holds the zone image's buffer (MakeOutput). */
    bool mZonePassedThrough;
};

} // namespace otb

#endif
