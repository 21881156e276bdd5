#ifndef itkNMCostDistanceBufferImageFilter_h
#define itkNMCostDistanceBufferImageFilter_h

#include <vector>

#include "itkImageToImageFilter.h"

namespace itk
{

/** \brief The distance from every cell to the nearest source cell (Euclidean, in cells or map
 *  units), a buffer zone within a maximum distance, or, with a cost image (input 1), the least
 *  accumulated cost of reaching a source.
 *
 * Sources are the cells whose value equals one of the categories, or, without categories, is
 * greater than 0. Euclidean distances do not search: the filter works row by row in a downward
 * and an upward pass, sweeping each row from left to right and back, hands on the offset to the
 * nearest source found so far from cell to cell, and keeps only two rows of offsets. The cost
 * mode gives the least accumulated cost over the eight neighbours (each step charges the cost
 * of the cell entered times the step's length: 1 or sqrt(2) in cells, the column or row spacing
 * or the diagonal's length in map units; negative or NaN costs cannot be entered), each sum
 * rounded to a float as it is stored, by Dijkstra's method over the cells of the region. Cells
 * no source reaches hold 4.1e10.
 *
 * The offset rows and the counters persist from one execution to the next, so that the owner can
 * run an image of any height through ProcessStrip strip by strip: downward strips from the top,
 * each starting with the last row of the one before, then upward strips from the bottom, each
 * ending with the first row of the one before. In cost mode passes alternate (NextRound()
 * between them) until one leaves GetChanged() false: it lowered no value of a row two of its
 * strips share, so the costs hold over the whole image; the first downward pass starts the
 * cells. A pipeline update runs over the whole image at once.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT NMCostDistanceBufferImageFilter : public ImageToImageFilter<TInputImage, TOutputImage>
{
public:
    typedef NMCostDistanceBufferImageFilter Self;
    typedef ImageToImageFilter<TInputImage, TOutputImage> Superclass;
    typedef SmartPointer<Self> Pointer;
    typedef SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(NMCostDistanceBufferImageFilter, ImageToImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType OutputPixelType;

    /** The value of cells no source reaches. */
    static constexpr float UnreachedValue = 4.1e10f;

    /** Distances in map units (the output's spacing) instead of cells (default off). */
    itkSetMacro(UseImageSpacing, bool);
    itkGetConstMacro(UseImageSpacing, bool);
    itkBooleanMacro(UseImageSpacing);
    itkSetMacro(ProcessDownward, bool);
    itkBooleanMacro(ProcessDownward);
    itkSetMacro(ProcessUpward, bool);
    itkBooleanMacro(ProcessUpward);
    /** The maximum distance; 0 or below means none. */
    void SetMaxDistance(double distance);
    double GetMaxDistance() const { return m_MaxDistance; }
    /** The value of buffer-zone cells. */
    itkSetMacro(BufferZoneIndicator, int);
    itkGetConstMacro(BufferZoneIndicator, int);
    /** Buffer-zone values instead of distances (default off). */
    itkSetMacro(CreateBuffer, bool);
    itkBooleanMacro(CreateBuffer);

    /** The values that mark sources; none makes every cell above 0 a source. */
    void SetCategories(const std::vector<double>& categories) { m_Categories = categories; }

    /** Rewinds the counters: the next execution is a first one. */
    void resetExecCounter();
    /** Starts another pass of strips over the values written so far. */
    void NextRound();
    /** Whether the pass in cost mode lowered a value of the row a strip shares with the strip
     *  before it, since the last reset or pass. */
    bool GetChanged() const { return m_Changed; }

    OutputImageType* GetDistanceMap() { return this->GetOutput(); }

    /** One execution over the rows of a strip: \a out holds the strip's current values (it is
     *  initialised in the first round's downward pass); \a input and \a cost (or null) are
     *  the strip of the source and the cost image, all three with the strip's region buffered.
     *  False when an abort request stopped it. */
    bool ProcessStrip(const InputImageType* input, const InputImageType* cost, OutputImageType* out);

    NMCostDistanceBufferImageFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    NMCostDistanceBufferImageFilter();
    ~NMCostDistanceBufferImageFilter() override = default;

    /** The whole image, whatever region is asked for. */
    void EnlargeOutputRequestedRegion(DataObject* output) override;
    void GenerateData() override;
    void PrintSelf(std::ostream& os, Indent indent) const override;

private:
    /** The buffers of one execution, row by row over its region. */
    struct Rows
    {
        const InputPixelType* in = nullptr;
        const InputPixelType* cost = nullptr;
        OutputPixelType* out = nullptr;
        long long inStride = 0;
        long long costStride = 0;
        long long ncols = 0;
        long long nrows = 0;
        double sx = 1;
        double sy = 1;
    };

    /** The row pointer of \a image's buffer at the first row and column of \a region. */
    template <class TImage>
    static auto RowStart(TImage* image, const typename TImage::RegionType& region, long long& stride);

    bool Execute(Rows& r);
    /** The least costs over the region from the values it holds. */
    bool ExecuteCost(Rows& r);
    void Sweep(Rows& r, long long row, int bufrow, const int table[3][2], bool leftRight, bool init);
    bool IsSource(InputPixelType value) const;
    /** Progress and the abort test after a row's worth of work (\a rows rows); false when
     *  aborted. */
    bool RowDone(int rows);

    std::vector<double> m_Categories;
    float m_MaxDistance;
    std::vector<double> m_colDist;
    std::vector<double> m_rowDist;
    int m_NumExec = 1;
    int m_UpwardCounter = 1;
    long long m_RowCounter = 1;
    int m_Round = 1;
    bool m_Changed = false;
    bool m_CreateBuffer = false;
    bool m_UseImageSpacing = false;
    bool m_ProcessDownward = false;
    bool m_ProcessUpward = false;
    int m_BufferZoneIndicator = 0;
    double m_MaxRows = 1;
};

} // namespace itk

#ifndef ITK_MANUAL_INSTANTIATION
#include "itkNMCostDistanceBufferImageFilter.txx"
#endif

#endif
