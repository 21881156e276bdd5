#ifndef otbFlowAccumulationFilter_h
#define otbFlowAccumulationFilter_h

#include <string>
#include <vector>

#include "nmNoData.h"
#include "nmWholeImageFilter.h"

namespace otb
{

/** \brief Flow accumulation (cells draining through each cell, optionally weighted) or the
 *  longest flow path reaching a cell from upslope or leaving it downslope, over the whole of an
 *  elevation model.
 *
 * Cells are sorted by height (a quicksort whose tie order is fixed) and visited once in that
 * order; each interior cell that is not nodata hands its value on by one of three methods:
 * "Dinf" (D-infinity: the steepest of eight triangular facets, split between its two
 * neighbours by the facet's own angle), "MFD" (every lower neighbour by slope times contour
 * length) and "MFDw" (by the slope to the power FlowExponent). Border cells receive but never
 * pass on. The elevation and the weight image take their roles by the names of their inputs
 * ("dem" and "weight" in them); otherwise input 0 is the elevation and the first other input
 * the weight. Distances use the absolute cell sizes. In 3-D images only the first slice is
 * routed. An abort request ends the routing with ITK's abort exception.
 *
 * Cells whose elevation is the nodata value neither pass nor receive flow. Where the elevation
 * or the weight image carries a nodata value of its own, its cells are nodata too, every nodata
 * cell is written as the nodata value (Setnodata's, else the input's), and the output carries
 * that value as its nodata value.
 */
template <class TInputImage, class TOutputImage>
class ITK_EXPORT FlowAccumulationFilter : public NMWholeImageFilter<TInputImage, TOutputImage>
{
public:
    typedef FlowAccumulationFilter Self;
    typedef NMWholeImageFilter<TInputImage, TOutputImage> Superclass;
    typedef itk::SmartPointer<Self> Pointer;
    typedef itk::SmartPointer<const Self> ConstPointer;

    itkNewMacro(Self);
    itkTypeMacro(FlowAccumulationFilter, NMWholeImageFilter);

    typedef TInputImage InputImageType;
    typedef TOutputImage OutputImageType;
    typedef typename InputImageType::PixelType InputPixelType;
    typedef typename OutputImageType::PixelType OutputPixelType;
    itkStaticConstMacro(ImageDimension, unsigned int, TInputImage::ImageDimension);

    /** "Dinf", "MFD" or "MFDw"; any other name fails the update. */
    itkSetStringMacro(FlowAccAlgorithm);
    itkGetStringMacro(FlowAccAlgorithm);
    /** The elevation that marks cells without data. */
    void Setnodata(InputPixelType nodata)
    {
        m_NodataSet = true;
        if (nodata != m_nodata)
        {
            m_nodata = nodata;
            this->Modified();
        }
    }
    itkGetConstMacro(nodata, InputPixelType);
    /** The exponent of "MFDw" (default 4; values below 1 count as 1). */
    itkSetMacro(FlowExponent, int);
    itkGetConstMacro(FlowExponent, int);
    /** A flow length instead of the accumulation (default off). */
    void SetFlowLength(bool on) { m_bFlowLength = on; }
    bool GetFlowLength() const { return m_bFlowLength; }
    /** With a flow length: the length downslope, passed to higher cells (default off). */
    void SetFlowLengthUpstream(bool on) { m_bFlowLengthUp = on; }
    bool GetFlowLengthUpstream() const { return m_bFlowLengthUp; }

    /** The name of input \a idx, which gives its role. */
    void SetInputName(unsigned int idx, const std::string& name);

    FlowAccumulationFilter(const Self&) = delete;
    void operator=(const Self&) = delete;

protected:
    FlowAccumulationFilter() = default;
    ~FlowAccumulationFilter() override = default;

    void GenerateOutputInformation() override;
    void GenerateData() override;
    void PrintSelf(std::ostream& os, itk::Indent indent) const override;

    /** One cell of the height list. */
    struct HeightList
    {
        InputPixelType z;
        long long idx;
    };

    /** The run's buffers and sizes. */
    struct Grid
    {
        const InputPixelType* dem = nullptr;
        const InputPixelType* weight = nullptr;
        OutputPixelType* out = nullptr;
        long long cols = 0;
        long long rows = 0;
    };

    long long getNeighbourIndex(int n, long long idx) const;
    double getNeighbourDistance(int n) const;

    double m_xdist = 1;
    double m_ydist = 1;
    double m_ddist = 1;
    long long m_numpixel = 0;
    int m_FlowExponent = 4;
    bool m_bFlowLength = false;
    bool m_bFlowLengthUp = false;
    long long m_NumCols = 0;
    long long m_NumRows = 0;
    InputPixelType m_nodata = InputPixelType(0);
    std::string m_FlowAccAlgorithm;

private:
    /** The elevation and the weight input (null for none), by their names or positions. */
    void inputs(const InputImageType*& dem, const InputImageType*& weight) const;
    /** Takes the nodata values of the elevation and the weight image and the value written for
     *  nodata cells; false when neither has one. */
    bool takeInputNoData();
    /** Whether the cell at \a idx is nodata. */
    bool isNodata(const Grid& g, long long idx) const
    {
        return g.dem[idx] == m_nodata || m_DEMNoData.is(g.dem[idx]) ||
               (g.weight != nullptr && m_WeightNoData.is(g.weight[idx]));
    }
    /** Quicksort of list positions \a left to \a right, descending or ascending. */
    void sortHeightList(std::vector<HeightList>& list, long long left, long long right, bool ascending,
                        long long& counter);
    /** Routes the sorted list by \a method ('D' Dinf, 'Q' MFD, 'H' MFDw). */
    void route(const std::vector<HeightList>& list, const Grid& g, char method, long long& counter);
    /** Dinf: the one or two receivers of the cell and their shares; false when a neighbour
     *  is nodata (its output then takes the nodata value). */
    bool dinfReceivers(const Grid& g, long long idx, double z, int recv[2], double share[2]) const;
    /** MFD and MFDw: the share of each neighbour (0 for none) and their sum. */
    double mfdShares(const Grid& g, long long idx, double z, bool weighted, double share[8]) const;
    /** Adds \a amount (taken as the pixel type first) to the output at \a n. */
    void addTo(const Grid& g, long long n, double amount) const;
    /** The flow length rule at neighbour \a nb of the cell. */
    void lengthTo(const Grid& g, int nb, long long idx, double z, double value) const;
    double weightAt(const Grid& g, long long idx) const;

    std::vector<std::string> m_InputNames;
    bool m_NodataSet = false;
    NMPixelNoData<InputPixelType> m_DEMNoData;
    NMPixelNoData<InputPixelType> m_WeightNoData;
    OutputPixelType m_OutputNodata{};
    // the angles of the facets along x and along y, between their direct and diagonal neighbour
    double m_FacetAngleX = 0;
    double m_FacetAngleY = 0;
};

} // namespace otb

#ifndef ITK_MANUAL_INSTANTIATION
#include "otbFlowAccumulationFilter.txx"
#endif

#endif
