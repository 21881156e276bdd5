#ifndef otbFlowAccumulationFilter_txx
#define otbFlowAccumulationFilter_txx

#include "otbFlowAccumulationFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <sstream>
#include <utility>

#include "itkMath.h"
#include "itkNMLogEvent.h"
#include "nmValueConversion.h"

namespace otb
{

namespace flowacc
{
// neighbours 0 to 7 clockwise from the upper left: row and column offsets
constexpr int dRow[8] = {-1, -1, -1, 0, 1, 1, 1, 0};
constexpr int dCol[8] = {-1, 0, 1, 1, 1, 0, -1, -1};
} // namespace flowacc

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::SetInputName(unsigned int idx, const std::string& name)
{
    if (m_InputNames.size() <= idx)
    {
        m_InputNames.resize(idx + 1);
    }
    m_InputNames[idx] = name;
    this->Modified();
}

template <class TInputImage, class TOutputImage>
long long FlowAccumulationFilter<TInputImage, TOutputImage>::getNeighbourIndex(int n, long long idx) const
{
    if (n < 0 || n > 7)
    {
        return 0;
    }
    return idx + flowacc::dRow[n] * m_NumCols + flowacc::dCol[n];
}

template <class TInputImage, class TOutputImage>
double FlowAccumulationFilter<TInputImage, TOutputImage>::getNeighbourDistance(int n) const
{
    if (n < 0 || n > 7)
    {
        return 0;
    }
    return n % 2 == 0 ? m_ddist : (n == 1 || n == 5 ? m_ydist : m_xdist);
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::inputs(const InputImageType*& dem,
                                                              const InputImageType*& weight) const
{
    // roles by name, else the elevation is input 0 and the weight the first other input
    const unsigned int numInputs = this->GetNumberOfIndexedInputs();
    int demPos = -1;
    int weightPos = -1;
    for (unsigned int i = 0; i < numInputs && i < m_InputNames.size(); ++i)
    {
        if (m_InputNames[i].find("dem") != std::string::npos)
        {
            demPos = static_cast<int>(i);
        }
        if (m_InputNames[i].find("weight") != std::string::npos)
        {
            weightPos = static_cast<int>(i);
        }
    }
    if (demPos < 0)
    {
        demPos = 0;
    }
    if (weightPos < 0 && numInputs > 1)
    {
        weightPos = demPos == 0 ? 1 : 0;
    }
    dem = dynamic_cast<const InputImageType*>(this->GetInput(static_cast<unsigned int>(demPos)));
    weight = weightPos >= 0 && weightPos != demPos
                 ? dynamic_cast<const InputImageType*>(this->GetInput(static_cast<unsigned int>(weightPos)))
                 : nullptr;
}

template <class TInputImage, class TOutputImage>
bool FlowAccumulationFilter<TInputImage, TOutputImage>::takeInputNoData()
{
    const InputImageType* dem = nullptr;
    const InputImageType* weight = nullptr;
    inputs(dem, weight);
    m_DEMNoData = dem != nullptr ? NMPixelNoData<InputPixelType>(dem->GetMetaDataDictionary())
                                 : NMPixelNoData<InputPixelType>();
    m_WeightNoData = weight != nullptr ? NMPixelNoData<InputPixelType>(weight->GetMetaDataDictionary())
                                       : NMPixelNoData<InputPixelType>();
    m_OutputNodata = m_nodata;
    if (!m_NodataSet && (m_DEMNoData.any() || m_WeightNoData.any()))
    {
        m_OutputNodata = m_DEMNoData.any() ? m_DEMNoData.value() : m_WeightNoData.value();
    }
    return m_DEMNoData.any() || m_WeightNoData.any();
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::GenerateOutputInformation()
{
    Superclass::GenerateOutputInformation();
    // the output takes the first input's metadata; its nodata value is the one its cells hold
    if (OutputImageType* out = this->GetOutput())
    {
        NMWriteNoData(out->GetMetaDataDictionary(), takeInputNoData()
                                                        ? NMUniformNoData(static_cast<double>(m_OutputNodata), 1)
                                                        : NMNoData());
    }
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::GenerateData()
{
    auto log = [this](const std::string& msg) {
        this->InvokeEvent(itk::NMLogEvent(msg, itk::NMLogEvent::NM_LOG_DEBUG));
    };
    log("Enter FlowAcc::GenerateData\n");
    // another name would route nothing and leave every cell at its start value, unasked
    if (m_FlowAccAlgorithm != "Dinf" && m_FlowAccAlgorithm != "MFD" && m_FlowAccAlgorithm != "MFDw")
    {
        const std::string msg =
            "Unknown flow accumulation algorithm '" + m_FlowAccAlgorithm + "'! The algorithms are MFD, Dinf and MFDw.";
        this->InvokeEvent(itk::NMLogEvent(msg, itk::NMLogEvent::NM_LOG_ERROR));
        itkExceptionMacro(<< msg);
    }

    const InputImageType* dem = nullptr;
    const InputImageType* weight = nullptr;
    inputs(dem, weight);
    if (dem == nullptr)
    {
        itkExceptionMacro(<< "No valid input DEM specified!");
    }
    const bool taggedNodata = takeInputNoData();

    OutputImageType* output = this->GetOutput();
    output->SetBufferedRegion(output->GetRequestedRegion());
    output->Allocate();
    output->FillBuffer(static_cast<OutputPixelType>(m_bFlowLength ? 0 : 1));

    const auto spacing = dem->GetSpacing();
    const double xs = std::abs(spacing[0]);
    const double ys = ImageDimension > 1 ? std::abs(spacing[ImageDimension > 1 ? 1 : 0]) : xs;
    m_xdist = xs;
    m_ydist = ys;
    m_ddist = std::sqrt(xs * xs + ys * ys);
    m_FacetAngleX = std::atan2(ys, xs);
    m_FacetAngleY = std::atan2(xs, ys);

    const auto size = dem->GetRequestedRegion().GetSize();
    const long long numcols = static_cast<long long>(size[0]);
    const long long numrows = ImageDimension > 1 ? static_cast<long long>(size[ImageDimension > 1 ? 1 : 0]) : 1;
    const long long n = numcols * numrows;
    m_numpixel = static_cast<long long>(2.0 * n + n * std::log10(std::max<double>(1.0, static_cast<double>(n))));
    m_NumCols = numcols;
    m_NumRows = numrows;

    std::ostringstream msg;
    msg << " cellsize is: " << spacing[0] << ", " << (ImageDimension > 1 ? spacing[ImageDimension > 1 ? 1 : 0] : xs)
        << "\n";
    msg << "  m_xdist: " << m_xdist << ", m_ydist: " << m_ydist << "\n";
    msg << "  numcols: " << numcols << ", numrows: " << numrows << ", numpix: " << n << "\n";
    log(msg.str());

    Grid g;
    g.dem = dem->GetBufferPointer();
    g.weight = weight != nullptr ? weight->GetBufferPointer() : nullptr;
    g.out = output->GetBufferPointer();
    g.cols = numcols;
    g.rows = numrows;

    std::vector<HeightList> list(static_cast<std::size_t>(n));
    long long counter = 1;
    for (long long row = 0; row < numrows; ++row)
    {
        for (long long col = 0; col < numcols; ++col)
        {
            const long long idx = row * numcols + col;
            list[static_cast<std::size_t>(idx)] = HeightList{g.dem[idx], idx};
        }
        counter += numcols;
    }
    this->UpdateProgress(static_cast<float>(counter) / static_cast<float>(std::max<long long>(1, m_numpixel)));

    log("sorting ...");
    if (n > 1)
    {
        sortHeightList(list, 0, n - 1, m_bFlowLength && m_bFlowLengthUp, counter);
    }
    this->UpdateProgress(2.0f / 3.0f);
    m_numpixel = 3 * n;
    counter = 2 * n;
    log("flowacc ...");

    if (m_FlowAccAlgorithm == "Dinf")
    {
        route(list, g, 'D', counter);
    }
    else if (m_FlowAccAlgorithm == "MFD")
    {
        route(list, g, 'Q', counter);
    }
    else
    {
        m_FlowExponent = std::max(1, m_FlowExponent);
        route(list, g, 'H', counter);
    }
    if (taggedNodata)
    {
        // the routing passed nothing through these cells; what they hold is no flow of theirs
        for (long long idx = 0; idx < n; ++idx)
        {
            if (isNodata(g, idx))
            {
                g.out[idx] = m_OutputNodata;
            }
        }
    }

    msg.str("");
    msg << "pixelcounter: " << counter;
    log(msg.str());
    msg.str("");
    msg << "m_numpixel" << m_numpixel;
    log(msg.str());
    msg.str("");
    msg << "pix ratio" << static_cast<float>(counter) / static_cast<float>(std::max<long long>(1, m_numpixel));
    log(msg.str());
    this->UpdateProgress(1.0f);
    log("Leave FlowAcc::GenerateData\n");
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::sortHeightList(std::vector<HeightList>& list,
                                                                      long long left, long long right,
                                                                      bool ascending, long long& counter)
{
    // Hoare partitions around the middle entry; the order in which the two parts are sorted does
    // not change the result, so the smaller part recurses and the larger one loops, which keeps
    // the stack shallow
    while (left < right)
    {
        const InputPixelType p = list[static_cast<std::size_t>((left + right) / 2)].z;
        long long i = left;
        long long j = right;
        do
        {
            if (ascending)
            {
                while (list[static_cast<std::size_t>(i)].z < p)
                {
                    ++i;
                }
                while (list[static_cast<std::size_t>(j)].z > p)
                {
                    --j;
                }
            }
            else
            {
                while (list[static_cast<std::size_t>(i)].z > p)
                {
                    ++i;
                }
                while (list[static_cast<std::size_t>(j)].z < p)
                {
                    --j;
                }
            }
            if (i <= j)
            {
                std::swap(list[static_cast<std::size_t>(i)], list[static_cast<std::size_t>(j)]);
                ++i;
                --j;
                ++counter;
            }
        } while (i <= j);

        if (j - left < right - i)
        {
            if (left < j)
            {
                sortHeightList(list, left, j, ascending, counter);
            }
            left = i;
        }
        else
        {
            if (i < right)
            {
                sortHeightList(list, i, right, ascending, counter);
            }
            right = j;
        }
    }
}

template <class TInputImage, class TOutputImage>
double FlowAccumulationFilter<TInputImage, TOutputImage>::weightAt(const Grid& g, long long idx) const
{
    return g.weight != nullptr ? static_cast<double>(g.weight[idx]) : 1.0;
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::addTo(const Grid& g, long long n, double amount) const
{
    // the amount is taken as the pixel type first, so whole-number images truncate each transfer
    const OutputPixelType part = NMRealToPixel<OutputPixelType>(amount);
    g.out[n] = NMRealToPixel<OutputPixelType>(static_cast<double>(g.out[n]) + static_cast<double>(part));
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::lengthTo(const Grid& g, int nb, long long idx, double z,
                                                                double value) const
{
    const long long n = getNeighbourIndex(nb, idx);
    if (isNodata(g, n))
    {
        return;
    }
    const double h = static_cast<double>(g.dem[n]);
    const bool counts = m_bFlowLengthUp ? h - z > 0 : z - h > 0;
    if (!counts)
    {
        return;
    }
    const double candidate = weightAt(g, n) * getNeighbourDistance(nb) + value;
    if (candidate > static_cast<double>(g.out[n]))
    {
        g.out[n] = NMRealToPixel<OutputPixelType>(candidate);
    }
}

template <class TInputImage, class TOutputImage>
double FlowAccumulationFilter<TInputImage, TOutputImage>::mfdShares(const Grid& g, long long idx, double z,
                                                                   bool weighted, double share[8]) const
{
    const double xs = m_xdist;
    const double yd = m_ydist;
    const double p = static_cast<double>(m_FlowExponent);
    // the weighted shares are taken relative to the steepest gradient, which keeps them between
    // 0 and 1 for any exponent: their ratios are those of the gradients' powers, which
    // overflow or vanish for large exponents
    const auto distance = [&](int i) { return i == 3 || i == 7 ? xs : (i == 1 || i == 5 ? yd : m_ddist); };
    double steepest = 0;
    if (weighted)
    {
        for (int i = 0; i < 8; ++i)
        {
            const long long nb = getNeighbourIndex(i, idx);
            const double d = z - static_cast<double>(g.dem[nb]);
            if (!isNodata(g, nb) && d > 0)
            {
                steepest = std::max(steepest, d / distance(i));
            }
        }
    }
    double sum = 0;
    for (int i = 0; i < 8; ++i)
    {
        share[i] = 0;
        const long long nb = getNeighbourIndex(i, idx);
        const double d = z - static_cast<double>(g.dem[nb]);
        if (isNodata(g, nb) || !(d > 0))
        {
            continue;
        }
        const bool horizontal = i == 3 || i == 7;
        const bool vertical = i == 1 || i == 5;
        if (weighted)
        {
            double s = std::pow(d / distance(i) / steepest, p);
            s = std::isfinite(s) ? s : 0.0;
            share[i] = s;
        }
        else if (horizontal)
        {
            share[i] = d / xs * 0.5 * xs;
        }
        else if (vertical)
        {
            share[i] = d / yd * 0.5 * yd;
        }
        else
        {
            share[i] = d / (1.4142135623730951 * yd) * 0.354 * yd;
        }
        sum += share[i];
    }
    return sum;
}

template <class TInputImage, class TOutputImage>
bool FlowAccumulationFilter<TInputImage, TOutputImage>::dinfReceivers(const Grid& g, long long idx, double z,
                                                                     int recv[2], double share[2]) const
{
    // neighbours read upper left, up, upper right, left, right, lower left, down, lower right;
    // the first nodata one takes the nodata value and ends the cell's routing
    static constexpr int readOrder[8] = {0, 1, 2, 7, 3, 6, 5, 4};
    double h[8];
    for (int k : readOrder)
    {
        const long long n = getNeighbourIndex(k, idx);
        if (isNodata(g, n))
        {
            g.out[n] = m_OutputNodata;
            return false;
        }
        h[k] = static_cast<double>(g.dem[n]);
    }

    // facets: direct neighbour e1, diagonal e2, base angle and sign
    static constexpr int e1[8] = {3, 1, 1, 7, 7, 5, 5, 3};
    static constexpr int e2[8] = {2, 2, 0, 0, 6, 6, 4, 4};
    double slope[8];
    double angle[8];
    double angleMax[8];
    for (int k = 0; k < 8; ++k)
    {
        // the facet's own cell sizes: along its direct neighbour and across to the diagonal
        const bool alongX = e1[k] == 3 || e1[k] == 7;
        const double d1 = alongX ? m_xdist : m_ydist;
        const double d2 = alongX ? m_ydist : m_xdist;
        const double s1 = (z - h[e1[k]]) / d1;
        const double s2 = (h[e1[k]] - h[e2[k]]) / d2;
        angleMax[k] = alongX ? m_FacetAngleX : m_FacetAngleY;
        // the angle atan2(s2, s1), clamped to the facet; its sign and whether it passes a right
        // angle follow from the signs alone (s2 is never -0), so only an angle inside the first
        // quadrant needs atan2
        bool clamp = false;
        if (s2 < 0)
        {
            angle[k] = 0;
            slope[k] = s1;
            continue;
        }
        if (s1 > 0 || std::isnan(s1) || std::isnan(s2))
        {
            angle[k] = std::atan2(s2, s1);
            clamp = angle[k] > angleMax[k];
        }
        else
        {
            angle[k] = 0;
            clamp = s2 > 0 || s1 < 0;
        }
        if (clamp)
        {
            angle[k] = angleMax[k];
            slope[k] = (z - h[e2[k]]) / m_ddist;
        }
        else
        {
            slope[k] = std::sqrt(s1 * s1 + s2 * s2);
        }
    }
    // steepest descent, or ascent for the downstream length; from slope 0 at facet 0, so a pit
    // or a flat keeps facet 0
    const bool ascent = m_bFlowLength && m_bFlowLengthUp;
    int best = 0;
    double extreme = 0;
    for (int k = 0; k < 8; ++k)
    {
        if (ascent ? slope[k] < extreme : slope[k] > extreme)
        {
            extreme = slope[k];
            best = k;
        }
    }
    const double bestR = angle[best];
    const double bestMax = angleMax[best];
    recv[0] = e1[best];
    recv[1] = e2[best];
    if (itk::Math::FloatAlmostEqual(bestR, 0.0))
    {
        share[0] = 1;
        share[1] = 0;
    }
    else if (itk::Math::FloatAlmostEqual(bestR, bestMax))
    {
        share[0] = 0;
        share[1] = 1;
    }
    else
    {
        // shares by the angle within the facet, summing to 1 whatever the cell's shape
        share[0] = std::max(0.0, (bestMax - bestR) / bestMax);
        share[1] = std::max(0.0, bestR / bestMax);
    }
    return true;
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::route(const std::vector<HeightList>& list, const Grid& g,
                                                             char method, long long& counter)
{
    const long long n = static_cast<long long>(list.size());
    const long long block = std::max<long long>(1, g.cols);
    for (long long pos = 0; pos < n; ++pos)
    {
        if (pos % block == 0 && pos > 0)
        {
            this->UpdateProgress(static_cast<float>(counter) / static_cast<float>(std::max<long long>(1, m_numpixel)));
            // mended: no abort flag is polled — a stop ends the run here, else it would be lost for the whole run
            if (this->GetAbortGenerateData())
            {
                itk::ProcessAborted e(__FILE__, __LINE__);
                e.SetDescription("Process aborted.");
                e.SetLocation(ITK_LOCATION);
                throw e;
            }
        }
        const HeightList& cell = list[static_cast<std::size_t>(pos)];
        if (isNodata(g, cell.idx))
        {
            counter += method == 'D' ? 1 : 0;
            continue;
        }
        const long long col = cell.idx % g.cols;
        const long long row = cell.idx / g.cols;
        ++counter;
        if (col == 0 || col >= g.cols - 1 || row == 0 || row >= g.rows - 1)
        {
            continue;
        }
        const double z = static_cast<double>(cell.z);
        const double value = static_cast<double>(g.out[cell.idx]);
        if (method == 'D')
        {
            int recv[2];
            double share[2];
            if (!dinfReceivers(g, cell.idx, z, recv, share))
            {
                --counter;
                continue;
            }
            for (int r = 0; r < 2; ++r)
            {
                if (share[r] <= 0)
                {
                    continue;
                }
                if (m_bFlowLength)
                {
                    lengthTo(g, recv[r], cell.idx, z, value);
                }
                else
                {
                    const long long nb = getNeighbourIndex(recv[r], cell.idx);
                    addTo(g, nb, value * share[r] * weightAt(g, nb));
                }
            }
            continue;
        }
        if (m_bFlowLength)
        {
            for (int i = 0; i < 8; ++i)
            {
                lengthTo(g, i, cell.idx, z, value);
            }
            continue;
        }
        double share[8];
        const double sum = mfdShares(g, cell.idx, z, method == 'H', share);
        if (!(sum > 0))
        {
            continue;
        }
        for (int i = 0; i < 8; ++i)
        {
            if (share[i] > 0)
            {
                const long long nb = getNeighbourIndex(i, cell.idx);
                addTo(g, nb, share[i] / sum * value * weightAt(g, nb));
            }
        }
    }
}

template <class TInputImage, class TOutputImage>
void FlowAccumulationFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "FlowAccAlgorithm: " << m_FlowAccAlgorithm << std::endl;
    os << indent << "FlowExponent: " << m_FlowExponent << std::endl;
    os << indent << "FlowLength: " << m_bFlowLength << ", upstream: " << m_bFlowLengthUp << std::endl;
}

} // namespace otb

#endif
