#ifndef otbPyramidHelper_h
#define otbPyramidHelper_h

#include <string>
#include <vector>

#include "otbImageIOBase.h"

namespace otb
{

/** \brief Writes the overview levels of a NetCDF image variable of pixel type TPixel and
 *  dimension VDim, each level resampled from the one before.
 *
 * Level k is the variable "<var>_ovv_<k>" in the group "OVERVIEWS_<var>" beside the image,
 * written through the image reader, the grid resample filter and the streaming writer that
 * this library builds for itself. The grids are computed in the reader's geometry (positive
 * spacing, the axis's sense in the direction), so that each level covers the image's extent
 * the right way up.
 */
template <class TPixel, unsigned int VDim>
class PyramidHelper
{
public:
    /** Builds the levels of \a ovvSize (per level, its size per ITK axis) from the image
     *  \a inImgSpec with the grid resample \a method; nothing unless \a imgIO is a NetCDF IO,
     *  whose overview container names the file. \a imgVarGrpName is the group path of the
     *  image's group ("/g1/g2", empty for the root group). */
    static void GeneratePyramids(ImageIOBase* imgIO, const std::vector<std::vector<unsigned int>>& ovvSize,
                                 const std::string& method, const std::string& imgVarName,
                                 const std::string& inImgSpec, const std::string& imgVarGrpName);
};

} // namespace otb

#endif
