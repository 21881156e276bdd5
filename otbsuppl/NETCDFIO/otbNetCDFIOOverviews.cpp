// The overview levels of a NetCDF image: their sizes, and their building through the typed
// pyramid helpers.
#include "otbNetCDFIO.h"

#include "nmPixelTypes.h"
#include "otbPyramidHelper.h"

namespace otb
{

namespace
{

/** The levels of an image of \a size (per ITK axis): each the full size divided by a power of
 *  two, an axis stopping at its last size of at least 256 pixels (x and y) or 2 (other axes);
 *  x and y of at most 256 pixels take no part. */
std::vector<std::vector<unsigned int>> overviewSizes(const std::vector<unsigned int>& size)
{
    const std::size_t n = size.size();
    std::vector<bool> finished(n);
    for (std::size_t a = 0; a < n; ++a)
    {
        finished[a] = a <= 1 && size[a] <= 256;
    }
    std::vector<unsigned int> current = size;
    std::vector<std::vector<unsigned int>> levels;
    for (unsigned int k = 1; k < 32; ++k)
    {
        const unsigned int divisor = 1u << k;
        bool allFinished = true;
        for (std::size_t a = 0; a < n; ++a)
        {
            if (!finished[a])
            {
                const unsigned int c = size[a] / divisor;
                finished[a] = a <= 1 ? c < 256 : c <= 1;
                if (!finished[a])
                {
                    current[a] = c;
                }
            }
            allFinished = allFinished && finished[a];
        }
        if (allFinished)
        {
            break;
        }
        levels.push_back(current);
    }
    return levels;
}

/** The grid resample method of an overview resampling type. */
std::string resampleMethod(const std::string& resampling)
{
    if (resampling == "AVERAGE")
    {
        return "Mean";
    }
    if (resampling == "MODE")
    {
        return "Median";
    }
    return "NearestNeighbour";
}

} // namespace

void NetCDFIO::BuildOverviews(const std::string& method)
{
    if (!m_bImageSpecParsed)
    {
        return;
    }
    // an IO that has just written reads back what it wrote
    this->ReadImageInformation();
    if (!m_ImgInfoHasBeenRead)
    {
        return;
    }

    m_OvvSize = overviewSizes(m_LPRDimensions);
    m_OverviewContainerName = m_FileContainerName;
    const std::string groupPath = m_ImageGroupPath == "/" ? std::string() : m_ImageGroupPath;
    NMDispatchPixelType<PyramidHelper>(getOTBComponentType(m_ncType), m_NumberOfDimensions, [&](auto typed) {
        decltype(typed)::Type::GeneratePyramids(this, m_OvvSize, resampleMethod(method), m_NcVarName, m_FileName,
                                                groupPath);
    });
    m_NbOverviews = static_cast<int>(m_OvvSize.size());

    // the levels' variables as the file now holds them, for reading them through this IO
    m_ImgInfoHasBeenRead = false;
    this->ReadImageInformation();
}

} // namespace otb
