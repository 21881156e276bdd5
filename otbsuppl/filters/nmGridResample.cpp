/*
 * Relates the pixel grids of an output and an input image through physical space, and turns a
 * method name into a function kind and radii. InputRequest goes from an output region to the input
 * pixels to ask for, while ReachableOutputRegion goes back from the buffered input to the output
 * pixels it can serve. Both work on image geometry alone and read no pixel values. No state is
 * kept between calls, and the filter passed to some functions serves only to warn or raise.
 */
#include "nmGridResample.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "itkContinuousIndex.h"
#include "nmFilterMessages.h"

namespace otb
{

namespace nmgridresample
{

namespace
{

/** The continuous index of \a input at the centre of the pixel \a index of \a output. */
template <unsigned int VDim>
itk::ContinuousIndex<double, VDim> InputIndexOf(const itk::ImageBase<VDim>& output, const itk::Index<VDim>& index,
                                                const itk::ImageBase<VDim>& input)
{
    // Going through the physical point takes in the origin, spacing and direction of both images.
    // The second transform's inside-or-outside result is not used: callers also need indexes that
    // lie beyond the input and clamp or subtract them themselves.
    itk::Point<double, VDim> point;
    output.TransformIndexToPhysicalPoint(index, point);
    itk::ContinuousIndex<double, VDim> inputIndex;
    input.TransformPhysicalPointToContinuousIndex(point, inputIndex);
    return inputIndex;
}

} // namespace

unsigned int NeighbourhoodRadius(const itk::Object& filter, double outSpacing, double inSpacing,
                                 const std::string& method)
{
    // Mean and Median summarise the input pixels under an output pixel: a box about as wide
    // as the output pixel, centred on the nearest input pixel.
    unsigned int radius = 0;
    if (outSpacing > inSpacing)
    {
        // Adding 0.5 before the cast rounds to the nearest whole radius. Spacings of 3 over 1 give
        // 1.5 / 1.5 + 0.5 = 1.5, so radius 1 and a box 3 pixels wide; 1.2 over 1 gives 0.9, so
        // radius 0 and the nearest pixel alone.
        radius = static_cast<unsigned int>((outSpacing * 0.5) / (inSpacing + inSpacing * 0.5) + 0.5);
    }
    else if (method == "Mean" || method == "Median")
    {
        NMWarnFromFilter(filter, "You should use an interpolation method if the output pixel size is smaller than then "
                                 "the input pixel size!");
    }
    return radius;
}

FunctionKind FunctionOfMethod(const itk::Object& filter, const std::string& method, unsigned int& splineOrder)
{
    std::string name = method;
    // The lambda takes an unsigned char because tolower is undefined for negative values, which a
    // plain char may hold for non-ASCII letters.
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (name == "linear")
    {
        return FunctionKind::Linear;
    }
    // The length test comes first, so that reading name[7] stays in range and a longer name such
    // as "bspline10" is refused. "BSpline3" gives order 3; the other methods leave splineOrder as
    // the caller set it.
    if (name.size() == 8 && name.compare(0, 7, "bspline") == 0 && name[7] >= '0' && name[7] <= '5')
    {
        splineOrder = static_cast<unsigned int>(name[7] - '0');
        return FunctionKind::BSpline;
    }
    if (name == "mean")
    {
        return FunctionKind::Mean;
    }
    if (name == "median")
    {
        return FunctionKind::Median;
    }
    if (name == "nearestneighbour")
    {
        return FunctionKind::NearestNeighbour;
    }
    // a misspelt method would resample by nearest neighbour, unasked
    NMRaiseFilterError(filter, "Unknown interpolation method '" + method
                                   + "'! It is one of: NearestNeighbour, Linear, BSpline0 to BSpline5, Mean, "
                                     "Median (in any case).");
}

itk::IndexValueType PaddingRadius(const std::string& method, itk::IndexValueType neighbourhoodRadius)
{
    // the functions' reach beyond the pixels the output's corners fall on
    itk::IndexValueType radius = 2;
    if (method == "NearestNeighbour" || method == "Linear" || method == "Mean" || method == "Median")
    {
        radius = 1;
    }
    // The larger reach wins: "Mean" with a neighbourhood radius of 3 pads by 3, and with 0 still
    // by 1.
    return std::max(radius, neighbourhoodRadius);
}

template <unsigned int VDim>
itk::ImageRegion<VDim> InputRequest(const itk::ImageBase<VDim>& output, const itk::ImageRegion<VDim>& outRegion,
                                    const itk::ImageBase<VDim>& input, itk::IndexValueType radius)
{
    itk::Index<VDim> first = outRegion.GetIndex();
    // The last index is inclusive, hence the minus one below. A dimension of size 0 keeps the
    // first index, as subtracting from it would step back before the region.
    itk::Index<VDim> last = first;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        if (outRegion.GetSize(d) > 0)
        {
            last[d] += static_cast<itk::IndexValueType>(outRegion.GetSize(d)) - 1;
        }
    }
    const itk::ContinuousIndex<double, VDim> firstIndex = InputIndexOf(output, first, input);
    const itk::ContinuousIndex<double, VDim> lastIndex = InputIndexOf(output, last, input);

    // Clamped into the input, so that an output region beyond one edge asks for the input's
    // edge pixels only (its pixels then all keep the padding value).
    const itk::ImageRegion<VDim>& largest = input.GetLargestPossibleRegion();
    itk::ImageRegion<VDim> request = largest;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        if (largest.GetSize(d) == 0)
        {
            // An empty dimension keeps its empty extent. Clamping it would put highest one below
            // lowest and still ask for one pixel.
            continue;
        }
        const itk::IndexValueType lowest = largest.GetIndex(d);
        const itk::IndexValueType highest = lowest + static_cast<itk::IndexValueType>(largest.GetSize(d)) - 1;
        // The smaller and larger of the two indexes are taken because an input axis may run
        // against the output's. Indexes 2.25 and 7.5 with radius 1 give 1 to 9; in an input of
        // pixels 0 to 8 the end is clamped to 8, which makes a size of 8.
        itk::IndexValueType start =
            static_cast<itk::IndexValueType>(std::floor(std::min(firstIndex[d], lastIndex[d]))) - radius;
        itk::IndexValueType end =
            static_cast<itk::IndexValueType>(std::ceil(std::max(firstIndex[d], lastIndex[d]))) + radius;
        start = std::min(std::max(start, lowest), highest);
        end = std::min(std::max(end, lowest), highest);
        request.SetIndex(d, start);
        request.SetSize(d, static_cast<itk::SizeValueType>(end - start + 1));
    }
    return request;
}

template <unsigned int VDim>
itk::ImageRegion<VDim> ReachableOutputRegion(const itk::ImageBase<VDim>& output, const itk::ImageBase<VDim>& input)
{
    // The output pixels whose centres lie on the buffered input, between its outer pixel
    // corners; a hair inside them, so that a centre on a corner never rounds to a pixel
    // beyond the buffer.
    const itk::ImageRegion<VDim>& buffered = input.GetBufferedRegion();
    const double inside = 1e-6;
    itk::ContinuousIndex<double, VDim> lowCorner;
    itk::ContinuousIndex<double, VDim> highCorner;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        // A pixel's centre has the whole index, so its outer corners lie half a pixel away: a
        // buffer of pixels 0 to 9 spans -0.5 to 9.5, less the hair at both ends.
        lowCorner[d] = buffered.GetIndex(d) - 0.5 + inside;
        highCorner[d] = buffered.GetIndex(d) + static_cast<double>(buffered.GetSize(d)) - 0.5 - inside;
    }
    itk::Point<double, VDim> lowPoint;
    itk::Point<double, VDim> highPoint;
    input.TransformContinuousIndexToPhysicalPoint(lowCorner, lowPoint);
    input.TransformContinuousIndexToPhysicalPoint(highCorner, highPoint);
    itk::ContinuousIndex<double, VDim> lowOut;
    itk::ContinuousIndex<double, VDim> highOut;
    output.TransformPhysicalPointToContinuousIndex(lowPoint, lowOut);
    output.TransformPhysicalPointToContinuousIndex(highPoint, highOut);
    itk::ImageRegion<VDim> reachable;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        // Rounding inwards keeps only whole output indexes inside the span. With a shared origin
        // and output pixels twice as wide, input -0.5 to 9.5 becomes -0.25 to 4.75, so pixels 0 to
        // 4. The result is not cropped to the output's own regions.
        const double start = std::ceil(std::min(lowOut[d], highOut[d]));
        const double end = std::floor(std::max(lowOut[d], highOut[d]));
        reachable.SetIndex(d, static_cast<itk::IndexValueType>(start));
        // When no centre falls in the span, end is below start and the size must be 0, since a
        // negative count would not fit the unsigned size. The buffer's size is tested too, because
        // the corners of an empty buffer still enclose a sliver that could hold a centre.
        reachable.SetSize(d, buffered.GetSize(d) > 0 && end >= start ? static_cast<itk::SizeValueType>(end - start + 1)
                                                                     : 0);
    }
    return reachable;
}

template <unsigned int VDim>
itk::Vector<double, VDim> InputStepAlongX(const itk::ImageBase<VDim>& output, const itk::ImageBase<VDim>& input)
{
    // The mapping between the grids is linear, so the step measured at the first pixel holds along
    // every line. The next pixel may lie outside a one-pixel-wide output, which does no harm as
    // only its position is computed.
    itk::Index<VDim> origin = output.GetLargestPossibleRegion().GetIndex();
    itk::Index<VDim> next = origin;
    ++next[0];
    const itk::ContinuousIndex<double, VDim> originIndex = InputIndexOf(output, origin, input);
    const itk::ContinuousIndex<double, VDim> nextIndex = InputIndexOf(output, next, input);
    itk::Vector<double, VDim> step;
    for (unsigned int d = 0; d < VDim; ++d)
    {
        // Every component is kept, because a line of the output may run obliquely through the
        // input. With aligned axes, an output spacing of 30 over 10 gives 3 along x and 0
        // elsewhere.
        step[d] = nextIndex[d] - originIndex[d];
    }
    return step;
}

template <unsigned int VDim>
void PrintGrid(std::ostream& os, itk::Indent indent, const itk::Index<VDim>& startIndex, const itk::Size<VDim>& size,
               const itk::Point<double, VDim>& origin, const itk::Vector<double, VDim>& spacing,
               const itk::Object* interpolator, bool checkOutputBounds)
{
    os << indent << "OutputStartIndex: " << startIndex << std::endl;
    os << indent << "OutputSize: " << size << std::endl;
    os << indent << "OutputOrigin: " << origin << std::endl;
    os << indent << "OutputSpacing: " << spacing << std::endl;
    // Prints the pointer's address, not the object, so a null interpolator can be printed as well.
    os << indent << "Interpolator: " << interpolator << std::endl;
    os << indent << "CheckOutputBounds: " << (checkOutputBounds ? "On" : "Off") << std::endl;
}

// the filter's images have one, two or three dimensions
#define NM_GRID_RESAMPLE_GEOMETRY(D)                                                                                   \
    template itk::ImageRegion<D> InputRequest<D>(const itk::ImageBase<D>&, const itk::ImageRegion<D>&,                 \
                                                 const itk::ImageBase<D>&, itk::IndexValueType);                       \
    template itk::ImageRegion<D> ReachableOutputRegion<D>(const itk::ImageBase<D>&, const itk::ImageBase<D>&);         \
    template itk::Vector<double, D> InputStepAlongX<D>(const itk::ImageBase<D>&, const itk::ImageBase<D>&);            \
    template void PrintGrid<D>(std::ostream&, itk::Indent, const itk::Index<D>&, const itk::Size<D>&,                  \
                               const itk::Point<double, D>&, const itk::Vector<double, D>&, const itk::Object*, bool);
// The templates are defined in this source file, so only the dimensions instantiated here can be
// linked from elsewhere. A new template function declared in the header needs its line in the
// macro as well.
NM_GRID_RESAMPLE_GEOMETRY(1)
NM_GRID_RESAMPLE_GEOMETRY(2)
NM_GRID_RESAMPLE_GEOMETRY(3)
#undef NM_GRID_RESAMPLE_GEOMETRY

} // namespace nmgridresample

} // namespace otb
