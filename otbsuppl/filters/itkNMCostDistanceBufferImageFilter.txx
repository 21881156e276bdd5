#ifndef itkNMCostDistanceBufferImageFilter_txx
#define itkNMCostDistanceBufferImageFilter_txx

#include "itkNMCostDistanceBufferImageFilter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

#include "nmRadixHeap.h"

namespace itk
{

namespace costdist
{
// neighbour tables (dx, dy): diagonal, vertical, horizontal, per pass and sweep direction
constexpr int odr[3][2] = {{-1, -1}, {0, -1}, {-1, 0}};
constexpr int odl[3][2] = {{1, -1}, {0, -1}, {1, 0}};
constexpr int our[3][2] = {{-1, 1}, {0, 1}, {-1, 0}};
constexpr int oul[3][2] = {{1, 1}, {0, 1}, {1, 0}};
// an offset entry that knows no offset
constexpr double unset = -9;
} // namespace costdist

template <class TInputImage, class TOutputImage>
NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::NMCostDistanceBufferImageFilter()
    : m_MaxDistance(std::numeric_limits<float>::max())
{
    this->SetNumberOfRequiredInputs(1);
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::SetMaxDistance(double distance)
{
    const float value = static_cast<float>(distance);
    if (value != m_MaxDistance)
    {
        m_MaxDistance = value;
        this->Modified();
    }
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::resetExecCounter()
{
    m_NumExec = 1;
    m_UpwardCounter = 1;
    m_RowCounter = 1;
    m_Round = 1;
    m_Changed = false;
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::NextRound()
{
    m_NumExec = 1;
    m_UpwardCounter = 1;
    ++m_Round;
    m_Changed = false;
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::EnlargeOutputRequestedRegion(DataObject* output)
{
    Superclass::EnlargeOutputRequestedRegion(output);
    output->SetRequestedRegionToLargestPossibleRegion();
}

template <class TInputImage, class TOutputImage>
template <class TImage>
auto NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::RowStart(TImage* image,
                                                                          const typename TImage::RegionType& region,
                                                                          long long& stride)
{
    stride = static_cast<long long>(image->GetBufferedRegion().GetSize(0));
    return image->GetBufferPointer() + image->ComputeOffset(region.GetIndex());
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::GenerateData()
{
    OutputImageType* out = this->GetOutput();
    out->SetBufferedRegion(out->GetRequestedRegion());
    // rows an abort leaves unprocessed hold the value of unreached cells
    out->Allocate();
    out->FillBuffer(UnreachedValue);
    const InputImageType* cost =
        this->GetNumberOfIndexedInputs() > 1 ? dynamic_cast<const InputImageType*>(this->GetInput(1)) : nullptr;
    // the pipeline's update is always a first execution over the whole image
    resetExecCounter();
    // specified: an abort stops quietly, the output holding the rows processed so far
    ProcessStrip(this->GetInput(), cost, out);
}

template <class TInputImage, class TOutputImage>
bool NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::ProcessStrip(const InputImageType* input,
                                                                             const InputImageType* cost,
                                                                             OutputImageType* out)
{
    const typename OutputImageType::RegionType region = out->GetBufferedRegion();
    Rows r;
    r.in = RowStart(input, region, r.inStride);
    r.cost = cost != nullptr ? RowStart(cost, region, r.costStride) : nullptr;
    long long outStride = 0;
    r.out = RowStart(out, region, outStride);
    r.ncols = static_cast<long long>(region.GetSize(0));
    r.nrows = static_cast<long long>(region.GetSize(1));
    if (m_UseImageSpacing)
    {
        r.sx = out->GetSpacing()[0];
        r.sy = out->GetSpacing()[1];
    }
    m_MaxRows = 2.0 * static_cast<double>(out->GetLargestPossibleRegion().GetSize(1));
    if (r.ncols == 0 || r.nrows == 0)
    {
        return true;
    }
    return Execute(r);
}

template <class TInputImage, class TOutputImage>
bool NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::IsSource(InputPixelType value) const
{
    if (m_Categories.empty())
    {
        return value > InputPixelType(0);
    }
    const double v = static_cast<double>(value);
    return std::find(m_Categories.begin(), m_Categories.end(), v) != m_Categories.end();
}

template <class TInputImage, class TOutputImage>
bool NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::RowDone(int rows)
{
    this->UpdateProgress(static_cast<float>(std::min(1.0, static_cast<double>(m_RowCounter) / m_MaxRows)));
    if (this->GetAbortGenerateData())
    {
        return false;
    }
    m_RowCounter += rows;
    return true;
}

template <class TInputImage, class TOutputImage>
bool NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::Execute(Rows& r)
{
    if (r.cost != nullptr)
    {
        return ExecuteCost(r);
    }
    const bool biDir = !m_ProcessDownward && !m_ProcessUpward;
    const long long width = r.ncols + 2;
    if (m_NumExec == 1)
    {
        m_colDist.assign(static_cast<std::size_t>(2 * width), costdist::unset);
        m_rowDist.assign(static_cast<std::size_t>(2 * width), costdist::unset);
    }
    if (m_ProcessDownward || biDir)
    {
        // row 0 of a later strip is the last row of the one before, and final
        const long long start = biDir || m_NumExec == 1 ? 0 : 1;
        for (long long row = start; row < r.nrows; ++row)
        {
            Sweep(r, row, 1, costdist::odr, true, true);
            Sweep(r, row, 1, costdist::odl, false, false);
            std::copy(m_colDist.begin() + width, m_colDist.end(), m_colDist.begin());
            std::copy(m_rowDist.begin() + width, m_rowDist.end(), m_rowDist.begin());
            if (!RowDone(1))
            {
                return false;
            }
        }
    }
    if (m_ProcessUpward || biDir)
    {
        long long start = r.nrows - 2;
        if (biDir || m_UpwardCounter == 1)
        {
            std::fill(m_colDist.begin() + width, m_colDist.end(), costdist::unset);
            std::fill(m_rowDist.begin() + width, m_rowDist.end(), costdist::unset);
            std::fill(m_colDist.begin() + 1, m_colDist.begin() + width - 1, double(UnreachedValue));
            std::fill(m_rowDist.begin() + 1, m_rowDist.begin() + width - 1, double(UnreachedValue));
            start = r.nrows - 1;
        }
        for (long long row = start; row >= 0; --row)
        {
            Sweep(r, row, 0, costdist::our, true, false);
            Sweep(r, row, 0, costdist::oul, false, false);
            std::copy(m_colDist.begin(), m_colDist.begin() + width, m_colDist.begin() + width);
            std::copy(m_rowDist.begin(), m_rowDist.begin() + width, m_rowDist.begin() + width);
            std::fill(m_colDist.begin() + 1, m_colDist.begin() + width - 1, double(UnreachedValue));
            std::fill(m_rowDist.begin() + 1, m_rowDist.begin() + width - 1, double(UnreachedValue));
            if (!RowDone(1))
            {
                return false;
            }
        }
        ++m_UpwardCounter;
    }
    ++m_NumExec;
    return true;
}

template <class TInputImage, class TOutputImage>
bool NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::ExecuteCost(Rows& r)
{
    const bool biDir = !m_ProcessDownward && !m_ProcessUpward;
    const float maxDist = UnreachedValue;
    const long long ncols = r.ncols;
    const long long nrows = r.nrows;
    if ((ncols + 2) * (nrows + 2) > static_cast<long long>(std::numeric_limits<std::uint32_t>::max()))
    {
        itkExceptionMacro(<< "A region of " << ncols * nrows << " cells is too large for one cost distance run!");
    }

    // the first pass down starts every cell; row 0 of a later strip is the last row of the one
    // before, and holds its values
    if ((m_ProcessDownward || biDir) && m_Round == 1)
    {
        for (long long row = biDir || m_NumExec == 1 ? 0 : 1; row < nrows; ++row)
        {
            for (long long col = 0; col < ncols; ++col)
            {
                r.out[row * ncols + col] = IsSource(r.in[row * r.inStride + col]) ? OutputPixelType(0) : maxDist;
            }
        }
    }
    // the row this strip shares with the strip before it in the pass: lowering one of its
    // values calls for another pass
    long long shared = -1;
    if (m_ProcessDownward && m_NumExec > 1)
    {
        shared = 0;
    }
    else if (!m_ProcessDownward && m_ProcessUpward && m_UpwardCounter > 1)
    {
        shared = nrows - 1;
    }

    // The region's cells with a frame of cells that cannot be entered, each holding the cost of
    // entering it (-1 where it cannot be entered: a negative or NaN cost) and its least cost so
    // far side by side, so that a cell's neighbours lie in three runs of memory. Costs are kept
    // in single precision where that holds the pixel type's values exactly (8 bytes a cell),
    // else in double precision (16 bytes), within the 40 bytes a cell of the memory budget.
    typedef typename std::conditional<std::is_same<InputPixelType, float>::value || sizeof(InputPixelType) <= 2,
                                      float, double>::type CostType;
    struct Cell
    {
        CostType cost;
        float least;
    };
    const long long width = ncols + 2;
    std::vector<Cell> cells(static_cast<std::size_t>(width * (nrows + 2)), Cell{CostType(-1), maxDist});
    for (long long row = 0; row < nrows; ++row)
    {
        Cell* to = &cells[static_cast<std::size_t>((row + 1) * width + 1)];
        const InputPixelType* cost = r.cost + row * r.costStride;
        const OutputPixelType* least = r.out + row * ncols;
        for (long long col = 0; col < ncols; ++col)
        {
            const CostType c = static_cast<CostType>(cost[col]);
            to[col] = Cell{c >= 0 ? c : CostType(-1), least[col]};
        }
    }
    // the cells of the row this strip shares with the one before it in the pass
    const long long sharedFirst = shared >= 0 ? (shared + 1) * width + 1 : -1;
    const long long sharedEnd = shared >= 0 ? sharedFirst + ncols : -1;

    // the eight neighbours' offsets, and the factor of the step's cost: the step's length, the
    // diagonal's for diagonal steps, the column or row spacing for straight ones (1 and sqrt(2)
    // without the spacing)
    // mended: straight steps are not multiplied by the spacing — they are (|sx|, |sy|), else costs mix units
    const double sx = std::abs(r.sx);
    const double sy = std::abs(r.sy);
    const double diagonal = std::sqrt(sx * sx + sy * sy);
    const long long offset[8] = {-width - 1, -width, -width + 1, -1, 1, width - 1, width, width + 1};
    const double factor[8] = {diagonal, sy, diagonal, sx, sx, diagonal, sy, diagonal};
    // the least cost of a cell entered at cost \a step from a cell of least cost \a from
    auto through = [](float from, double step) { return static_cast<float>(static_cast<double>(from) + step); };

    // Dijkstra's method from every cell that can lower a neighbour: the result is the least cost
    // over all paths whatever order the cells are taken in, each sum rounded to a float as it is
    // stored. A cell's key is its (non-negative) cost's bits, which order as the costs do.
    auto key = [](float least) {
        std::uint32_t bits = 0;
        std::memcpy(&bits, &least, sizeof(bits));
        return bits;
    };
    NMRadixHeap queue;
    for (long long row = 0; row < nrows; ++row)
    {
        for (long long at = (row + 1) * width + 1, end = at + ncols; at < end; ++at)
        {
            const float from = cells[static_cast<std::size_t>(at)].least;
            if (!(from < maxDist))
            {
                continue;
            }
            for (int k = 0; k < 8; ++k)
            {
                const Cell& n = cells[static_cast<std::size_t>(at + offset[k])];
                if (n.cost >= 0 && through(from, static_cast<double>(n.cost) * factor[k]) < n.least)
                {
                    queue.push(key(from), static_cast<std::uint32_t>(at));
                    break;
                }
            }
        }
    }

    long long untilRow = ncols;
    while (!queue.empty())
    {
        const NMRadixHeap::Entry top = queue.pop();
        const long long at = static_cast<long long>(top.value);
        const float from = cells[static_cast<std::size_t>(at)].least;
        if (key(from) != top.key)
        {
            continue; // lowered again since
        }
        for (int k = 0; k < 8; ++k)
        {
            const long long n = at + offset[k];
            Cell& to = cells[static_cast<std::size_t>(n)];
            if (!(to.cost >= 0))
            {
                continue;
            }
            const float candidate = through(from, static_cast<double>(to.cost) * factor[k]);
            if (candidate < to.least)
            {
                to.least = candidate;
                queue.push(key(candidate), static_cast<std::uint32_t>(n));
                m_Changed = m_Changed || (n >= sharedFirst && n < sharedEnd);
            }
        }
        // progress by the row's worth of cells settled, as many rows as the sweeps would take
        if (--untilRow == 0)
        {
            untilRow = ncols;
            if (!RowDone(biDir ? 2 : 1))
            {
                break;
            }
        }
    }
    // the costs found so far, also when an abort stopped the search
    for (long long row = 0; row < nrows; ++row)
    {
        const Cell* from = &cells[static_cast<std::size_t>((row + 1) * width + 1)];
        OutputPixelType* least = r.out + row * ncols;
        for (long long col = 0; col < ncols; ++col)
        {
            least[col] = from[col].least;
        }
    }
    if (!queue.empty())
    {
        return false;
    }
    if (m_ProcessUpward || biDir)
    {
        ++m_UpwardCounter;
    }
    ++m_NumExec;
    return true;
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::Sweep(Rows& r, long long row, int bufrow,
                                                                      const int table[3][2], bool leftRight,
                                                                      bool init)
{
    const float maxDist = UnreachedValue;
    const double userDist = m_MaxDistance > 0 ? static_cast<double>(m_MaxDistance) : static_cast<double>(maxDist);
    const double userDist2 = userDist * userDist;
    const float indicator = static_cast<float>(m_BufferZoneIndicator);
    const long long width = r.ncols + 2;
    double* colDist = m_colDist.data();
    double* rowDist = m_rowDist.data();

    for (long long step = 0; step < r.ncols; ++step)
    {
        const long long col = leftRight ? step : r.ncols - 1 - step;
        OutputPixelType& cell = r.out[row * r.ncols + col];
        const long long e = bufrow * width + col + 1;
        // sources are known by their input value, so no output value makes a cell a source
        const bool source = IsSource(r.in[row * r.inStride + col]);
        if (init)
        {
            cell = source ? OutputPixelType(0) : maxDist;
        }
        if (source)
        {
            colDist[e] = 0;
            rowDist[e] = 0;
            continue;
        }

        // Euclidean: the shortest offset a neighbour hands on, squared, in double precision
        double best = std::numeric_limits<double>::infinity();
        double bx = 0;
        double by = 0;
        for (int k = 0; k < 3; ++k)
        {
            const long long n = (bufrow + table[k][1]) * width + col + table[k][0] + 1;
            const double x0 = colDist[n];
            if (x0 == costdist::unset || x0 >= maxDist)
            {
                continue;
            }
            const double x = x0 + (k == 1 ? 0.0 : r.sx);
            const double y = rowDist[n] + (k == 2 ? 0.0 : r.sy);
            const double candidate = x * x + y * y;
            if (candidate < best)
            {
                best = candidate;
                bx = x;
                by = y;
            }
        }
        if (best == std::numeric_limits<double>::infinity())
        {
            continue;
        }
        bool store = false;
        if (best <= userDist2)
        {
            if (m_CreateBuffer)
            {
                cell = indicator;
                store = true;
            }
            else if (best < static_cast<double>(cell) * static_cast<double>(cell))
            {
                cell = static_cast<OutputPixelType>(std::sqrt(best));
                store = true;
            }
        }
        else if (cell > static_cast<float>(userDist) && !(m_CreateBuffer && cell == indicator))
        {
            // beyond the limit: unreached, but the offset travels on for the cells behind
            cell = maxDist;
            store = true;
        }
        if (store)
        {
            colDist[e] = bx;
            rowDist[e] = by;
        }
    }
}

template <class TInputImage, class TOutputImage>
void NMCostDistanceBufferImageFilter<TInputImage, TOutputImage>::PrintSelf(std::ostream& os, Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Cost-Distance/Buffer-Map " << std::endl;
    os << indent << "Use Image Spacing : " << m_UseImageSpacing << std::endl;
    os << indent << "Maximum Distance  : " << m_MaxDistance << std::endl;
    os << indent << "Input source categories (objects): ";
    for (double c : m_Categories)
    {
        os << c << ", ";
    }
    os << std::endl;
}

} // namespace itk

#endif
