#ifndef nmRegionRows_h
#define nmRegionRows_h

#include <cstddef>

namespace otb
{

/** Calls \a row(start, length) for every row of \a region along its first axis, in image order
 *  (first axis fastest), while it returns true: the rows of a region as the filters that run
 *  over runs of pixels along a row walk them. */
template <class TRegion, class TRow>
void ForEachRow(const TRegion& region, TRow&& row)
{
    const std::size_t length = region.GetSize(0);
    const std::size_t rows = length == 0 ? 0 : region.GetNumberOfPixels() / length;
    for (std::size_t r = 0; r < rows; ++r)
    {
        typename TRegion::IndexType start = region.GetIndex();
        std::size_t rest = r;
        for (unsigned int d = 1; d < TRegion::ImageDimension; ++d)
        {
            start[d] += static_cast<typename TRegion::IndexValueType>(rest % region.GetSize(d));
            rest /= region.GetSize(d);
        }
        if (!row(start, length))
        {
            return;
        }
    }
}

} // namespace otb

#endif
