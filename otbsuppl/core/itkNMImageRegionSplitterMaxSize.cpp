/*
 * Lays a grid of equal blocks over a region and turns a piece number into the index and size of
 * one block. Counting and splitting both take their limit from MaxPieceSize and their grid from
 * ComputeSplits, and nothing is stored between calls. A piece number therefore fits the count only
 * if both calls get the same region, the same request and an unchanged MaxSize.
 */
#include "itkNMImageRegionSplitterMaxSize.h"

#include <cmath>

namespace itk
{

NMImageRegionSplitterMaxSize::NMImageRegionSplitterMaxSize()
    : m_MaxSize(8388608)
{
}

double NMImageRegionSplitterMaxSize::MaxPieceSize(unsigned int requestedNumber,
                                                  const SizeValueType regionSize[],
                                                  const char* location) const
{
    // The comparison below is strict, so a row exactly as long as the limit passes and gives
    // pieces of one row each.
    const double maxPieceSize = requestedNumber != 0 ? requestedNumber : m_MaxSize;
    // a piece always holds whole rows
    if (static_cast<double>(regionSize[0]) > maxPieceSize)
    {
        throw ExceptionObject(__FILE__, __LINE__, "Invalid maximum region size too small!", location);
    }
    return maxPieceSize;
}

// Works with a budget, the number of rows, then slices, that still fit into one piece. For 100 x
// 50 x 4 pixels and a limit of 1000 the budget is 10, so dimension 1 is cut into blocks of 10 (5
// pieces), the budget falls to 0.2, dimension 2 gets slices of one, and the result is 20 pieces.
unsigned int NMImageRegionSplitterMaxSize::ComputeSplits(unsigned int dim, double maxPieceSize,
                                                         const SizeValueType regionSize[],
                                                         std::vector<unsigned int>& splits) const
{
    if (splits.size() != dim)
    {
        return 0;
    }

    splits[0] = static_cast<unsigned int>(regionSize[0]);
    double budget = maxPieceSize / static_cast<double>(regionSize[0]);
    if (dim == 1)
    {
        return 1;
    }

    unsigned int numPieces = 1;
    for (unsigned int d = 1; d < dim; ++d)
    {
        const double size = static_cast<double>(regionSize[d]);
        if (budget > 1 && budget >= size)
        {
            splits[d] = static_cast<unsigned int>(regionSize[d]);
        }
        else if (budget > 1)
        {
            // Rounding down keeps a piece within the limit, and rounding the count up makes room
            // for a shorter last block: size 45 in blocks of 10 gives 5 pieces.
            splits[d] = static_cast<unsigned int>(budget);
            numPieces *= static_cast<unsigned int>(std::ceil(size / splits[d]));
        }
        else
        {
            splits[d] = 1;
            numPieces *= static_cast<unsigned int>(regionSize[d]);
        }
        // once a dimension is cut, every later dimension comes in slices of one
        budget /= size;
    }
    return numPieces;
}

unsigned int NMImageRegionSplitterMaxSize::GetNumberOfSplitsInternal(unsigned int dim,
                                                                     const IndexValueType[],
                                                                     const SizeValueType regionSize[],
                                                                     unsigned int requestedNumber) const
{
    const double maxPieceSize = MaxPieceSize(requestedNumber, regionSize, "GetNumberOfSplitsInternal");
    std::vector<unsigned int> splits(dim, 1);
    return ComputeSplits(dim, maxPieceSize, regionSize, splits);
}

// numberOfPieces is read as the piece size limit, as in GetNumberOfSplitsInternal, and not as a
// count. regionIndex and regionSize come in as the whole region and go out as piece i.
unsigned int NMImageRegionSplitterMaxSize::GetSplitInternal(unsigned int dim, unsigned int i,
                                                            unsigned int numberOfPieces,
                                                            IndexValueType regionIndex[],
                                                            SizeValueType regionSize[]) const
{
    const double maxPieceSize = MaxPieceSize(numberOfPieces, regionSize, "GetSplitInternal");
    std::vector<unsigned int> splits(dim, 1);
    // The grid must be computed before the loop below, which overwrites regionSize.
    const unsigned int numPieces = ComputeSplits(dim, maxPieceSize, regionSize, splits);
    if (i >= numPieces)
    {
        throw ExceptionObject(__FILE__, __LINE__,
                              "The split region index is too high for the configured region size!",
                              "GetSplitInternal");
    }

    // the piece number runs fastest along dimension 1, then 2, ...
    double carry = i;
    for (unsigned int d = 1; d < dim; ++d)
    {
        if (regionSize[d] <= splits[d])
        {
            // An uncut dimension keeps its full extent and uses up no part of the piece number.
            continue;
        }
        const unsigned int numAlongDim =
            static_cast<unsigned int>(std::ceil(static_cast<double>(regionSize[d]) / splits[d]));
        // The cast drops the fraction left by the division below. In the 100 x 50 x 4 example
        // piece 7 has pos 7 % 5 = 2, so it starts 20 rows in; carry becomes 1.4, and dimension 2
        // gets pos 1.
        const unsigned int pos = static_cast<unsigned int>(carry) % numAlongDim;
        const SizeValueType offset = static_cast<SizeValueType>(splits[d]) * pos;
        regionIndex[d] += static_cast<IndexValueType>(offset);
        // The last block takes what is left, which may be less than a full block.
        regionSize[d] = pos == numAlongDim - 1 ? regionSize[d] - offset : splits[d];
        carry /= numAlongDim;
    }
    return numPieces;
}

} // namespace itk
