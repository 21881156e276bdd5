#ifndef nmKernelWindow_h
#define nmKernelWindow_h

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "itkMacro.h"
#include "itkNeighborhood.h"
#include "itkProcessObject.h"
#include "itkSize.h"
#include "nmKernelScript.h"

namespace otb
{

/** The moving window of the kernel filters (the kernel script and the JavaScript kernel): the
 *  inputs' sizes and requested regions, the window's positions and distances, and the range
 *  check of a result. */
namespace nmkernelwindow
{

/** The first indexed input that is a TImage; throws the kernel script error "Input images
 *  don't have the same size!" when another one differs from it in size. */
template <class TImage>
const TImage* FirstOfSameSize(itk::ProcessObject* filter)
{
    const TImage* first = nullptr;
    for (const itk::DataObject::Pointer& input : filter->GetIndexedInputs())
    {
        const TImage* image = dynamic_cast<const TImage*>(input.GetPointer());
        if (image == nullptr)
        {
            continue;
        }
        if (first == nullptr)
        {
            first = image;
        }
        else if (image->GetLargestPossibleRegion().GetSize() != first->GetLargestPossibleRegion().GetSize())
        {
            throw nmkernelscript::MakeError("Input images don't have the same size!");
        }
    }
    return first;
}

/** \a image's spacing, negated along an axis whose direction is flipped: the reader gives
 *  north-up images positive spacing and a flipped second axis. */
template <class TImage>
typename TImage::SpacingType SignedSpacing(const TImage* image)
{
    typename TImage::SpacingType spacing = image->GetSpacing();
    for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
    {
        spacing[d] *= image->GetDirection()[d][d] < 0 ? -1.0 : 1.0;
    }
    return spacing;
}

/** A window's radius along each of its axes, in any dimension: what the window's texts and
 *  checks read of it, so that they are compiled once for every dimension. */
struct WindowRadius
{
    template <unsigned int VDimension>
    WindowRadius(const itk::Size<VDimension>& size) : radius(size.GetSize()), dimension(VDimension)
    {
    }

    const itk::SizeValueType* radius;
    unsigned int dimension;
};

/** "Kernel window of 3 x 3 pixels (9 positions)": how failures name a window. */
std::string WindowText(const WindowRadius& radius);

/** The number of window positions, 0 for a window of the centre alone; empty \a error unless
 *  the window has more positions than an int counts (ITK's neighbourhoods count them in
 *  unsigned int). */
int WindowPositions(const WindowRadius& radius, std::string& error);

/** "<window> needs more memory than the process may have, for <n> threads and <m> image(s)!" */
std::string WindowMemoryText(const WindowRadius& radius, std::size_t threads, std::size_t images);

/** The memory of a window's iterator per position: its pixel pointer, its offset and its entry
 *  in the active list. */
template <class TSize>
constexpr std::uint64_t IteratorBytesPerPosition()
{
    return 2 * sizeof(void*) + TSize::Dimension * sizeof(long);
}

/** Throws WindowMemoryText's kernel script error before anything is allocated when one window
 *  of \a positions per thread and image, \a bytesPerPosition each, needs more than the process
 *  may still take. */
void CheckWindowMemory(const WindowRadius& radius, int positions, std::size_t threads, std::size_t images,
                       std::uint64_t bytesPerPosition);

/** Grows every image input's requested region by \a radius, cropped to its largest region;
 *  a region outside it throws ITK's InvalidRequestedRegionError. */
template <class TImage>
void PadRequestedRegions(itk::ProcessObject* filter, const typename TImage::SizeType& radius)
{
    for (const itk::DataObject::Pointer& input : filter->GetIndexedInputs())
    {
        TImage* image = dynamic_cast<TImage*>(input.GetPointer());
        if (image == nullptr)
        {
            continue;
        }
        typename TImage::RegionType region = image->GetRequestedRegion();
        region.PadByRadius(radius);
        if (region.Crop(image->GetLargestPossibleRegion()))
        {
            image->SetRequestedRegion(region);
            continue;
        }
        image->SetRequestedRegion(region);
        itk::InvalidRequestedRegionError e(__FILE__, __LINE__);
        e.SetLocation("unknown");
        e.SetDescription("Requested region is (at least partially) outside the largest possible region.");
        e.SetDataObject(image);
        throw e;
    }
}

/** The window positions of \a radius that take part, ascending, and their distances from the
 *  centre in physical units: all of them, or for a circular window those within the first
 *  axis's radius (its length, whatever the axis's direction). */
template <class TImage>
void ActiveWindow(const typename TImage::SizeType& radius, const typename TImage::SpacingType& spacing,
                  bool circular, std::vector<unsigned long>& indices, std::vector<double>& distances)
{
    itk::Neighborhood<typename TImage::PixelType, TImage::ImageDimension> window;
    window.SetRadius(radius);
    const double reach = static_cast<double>(radius[0]) * std::fabs(spacing[0]);
    for (unsigned long p = 0; p < window.Size(); ++p)
    {
        const auto offset = window.GetOffset(p);
        double sq = 0;
        for (unsigned int d = 0; d < TImage::ImageDimension; ++d)
        {
            const double c = static_cast<double>(offset[d]) * spacing[d];
            sq += c * c;
        }
        const double dist = std::sqrt(sq);
        if (!circular || dist <= reach)
        {
            indices.push_back(p);
            distances.push_back(dist);
        }
    }
}

/** \a v as a TOut pixel, or \a nodata, counted, when \a v lies outside TOut's range; NaN
 *  gives \a nodata to integer pixels. */
template <class TOut>
TOut RangeChecked(double v, TOut nodata, long long& overflows, long long& underflows)
{
    typedef std::numeric_limits<TOut> Limits;
    const double highest = static_cast<double>(Limits::max());
    // the largest 64-bit integers round up to the next power of two as doubles
    const bool bAbove = Limits::is_integer && Limits::digits > std::numeric_limits<double>::digits ? v >= highest
                                                                                                 : v > highest;
    if (v < static_cast<double>(Limits::lowest()))
    {
        ++underflows;
        return nodata;
    }
    if (bAbove)
    {
        ++overflows;
        return nodata;
    }
    if (Limits::is_integer && std::isnan(v))
    {
        return nodata;
    }
    return static_cast<TOut>(v);
}

} // namespace nmkernelwindow

} // namespace otb

#endif
