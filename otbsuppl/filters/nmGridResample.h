#ifndef nmGridResample_h
#define nmGridResample_h

#include <ostream>
#include <string>

#include "itkImageBase.h"
#include "itkIndent.h"
#include "itkObject.h"

namespace otb
{

/** The grid resampling apart from the pixel types: the function a method name selects, the
 *  neighbourhood and padding radii, and the grid geometry (the input a piece of the output needs,
 *  the output the buffered input reaches, the step along a line), the same for every pair of pixel
 *  types of a dimension. The grid resample filter (otbNMGridResampleImageFilter) uses it. */
namespace nmgridresample
{

/** The functions that method names select. */
enum class FunctionKind
{
    NearestNeighbour,
    Linear,
    BSpline,
    Mean,
    Median
};

/** The neighbourhood radius of Mean and Median for output pixels of \a outSpacing over input
 *  pixels of \a inSpacing along x; warns through \a filter that output pixels no larger than the
 *  input's want an interpolation when \a method is "Mean" or "Median". */
unsigned int NeighbourhoodRadius(const itk::Object& filter, double outSpacing, double inSpacing,
                                 const std::string& method);

/** The function that the (non-empty) \a method selects without regard to case, and for a
 *  B-spline its \a splineOrder; raises through \a filter for a name of no method. */
FunctionKind FunctionOfMethod(const itk::Object& filter, const std::string& method, unsigned int& splineOrder);

/** How far the function of \a method reaches beyond the input pixels that an output region's
 *  corners fall on, with \a neighbourhoodRadius the radius of a mean or median function held
 *  (0 without one). */
itk::IndexValueType PaddingRadius(const std::string& method, itk::IndexValueType neighbourhoodRadius);

/** The input region that the output region \a outRegion of \a output needs from \a input, padded
 *  by \a radius and clamped into the input. */
template <unsigned int VDim>
itk::ImageRegion<VDim> InputRequest(const itk::ImageBase<VDim>& output, const itk::ImageRegion<VDim>& outRegion,
                                    const itk::ImageBase<VDim>& input, itk::IndexValueType radius);

/** The output pixels of \a output whose centres lie on the buffered region of \a input. */
template <unsigned int VDim>
itk::ImageRegion<VDim> ReachableOutputRegion(const itk::ImageBase<VDim>& output, const itk::ImageBase<VDim>& input);

/** The change of the continuous input index from one output pixel to the next along x. */
template <unsigned int VDim>
itk::Vector<double, VDim> InputStepAlongX(const itk::ImageBase<VDim>& output, const itk::ImageBase<VDim>& input);

/** The lines of the filter's printout after the edge padding value. */
template <unsigned int VDim>
void PrintGrid(std::ostream& os, itk::Indent indent, const itk::Index<VDim>& startIndex, const itk::Size<VDim>& size,
               const itk::Point<double, VDim>& origin, const itk::Vector<double, VDim>& spacing,
               const itk::Object* interpolator, bool checkOutputBounds);

} // namespace nmgridresample

} // namespace otb

#endif
