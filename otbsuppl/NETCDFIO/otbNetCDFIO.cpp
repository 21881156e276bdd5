/*
 * Reads and writes images held as netCDF variables, addressed by a spec such as
 * "file.nc:/group/variable". The spec is split into container file, groups and variable; size,
 * placement and overview levels come from the dimensions and coordinate variables, and pixel
 * regions are then moved in or out. File handles live within one call, so what carries over is
 * member state: the group path, sizes, orientation flags and the chosen level and slice. Image
 * axes run x, y, z while netCDF lists the slowest dimension first, so image axis a is dimension n
 * - 1 - a. Read() needs a successful ReadImageInformation() before it; the first Write() creates
 * the layout and later calls add regions to it.
 */
#include "otbNetCDFIO.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include <hdf5.h>
#include <netcdf>

#include "nmNoData.h"
#include "nmlog.h"
#include "otbAttributeTable.h"
#include "otbNetCDFValueType.h"

namespace otb
{

namespace
{

using netCDF::NcDim;
using netCDF::NcFile;
using netCDF::NcGroup;
using netCDF::NcType;
using netCDF::NcVar;

const std::string kNcExt = ".nc";
// Overview levels of a variable "b1" are looked up in the child group "OVERVIEWS_b1" under the
// names "b1_ovv_1", "b1_ovv_2" and so on. The write path finds this tag in a variable name to
// recognise a level.
const std::string kOvvTag = "_ovv_";
const std::string kOvvGroupPrefix = "OVERVIEWS_";

// A file that could not be closed (a full disk, a file size limit) leaves HDF5's own state
// broken, and HDF5's exit handler would then crash the program after a run that failed as it
// should. Every file is closed where it is used, so the handler has nothing to do; the request
// is made before HDF5 starts, which is when HDF5 reads it.
const bool kWithoutHDF5ExitHandler = H5dont_atexit() >= 0;

bool endsWithNc(const std::string& s)
{
    // The size test comes first because s.size() - kNcExt.size() is unsigned and would wrap for a
    // shorter string. The comparison is case-sensitive.
    return s.size() >= kNcExt.size() && s.compare(s.size() - kNcExt.size(), kNcExt.size(), kNcExt) == 0;
}

/** The library's reason, without the binding's source file and line. */
std::string ncReason(const netCDF::exceptions::NcException& e)
{
    const std::string what = e.what();
    // When the marker is missing, find() yields npos and substr() returns the whole text.
    return what.substr(0, what.find("\nfile:"));
}

/** The reason of a failed write: the system's cause (a full disk, a file size limit) when the
 *  library met one since errno was last cleared, before the library's text. */
std::string ncWriteReason(const netCDF::exceptions::NcException& e)
{
    // errno is copied before anything else runs, since the string building below may change it.
    // Callers set errno to 0 before their first library call, otherwise an older failure could be
    // reported as the cause.
    const int cause = errno;
    const bool bSystem = cause == ENOSPC || cause == EFBIG || cause == EDQUOT;
    return bSystem ? std::string(std::strerror(cause)) + ": " + ncReason(e) : ncReason(e);
}

double coordinateAt(const NcVar& var, size_t index)
{
    double value = 0.0;
    // The library converts the stored type to double, so integer and float coordinate variables
    // work alike.
    var.getVar(std::vector<size_t>{index}, &value);
    return value;
}

/** Finds a group by its full path in an open file; a null group when there is none. */
NcGroup groupByPath(const NcFile& file, const std::string& path)
{
    if (path.empty() || path == "/")
    {
        // The id of an open file is also the id of its root group.
        return NcGroup(file.getId());
    }
    int gid = 0;
    if (nc_inq_grp_full_ncid(file.getId(), path.c_str(), &gid) != NC_NOERR)
    {
        return NcGroup();
    }
    return NcGroup(gid);
}

/** Reverses the order of the \a count[axis] blocks along one axis of a dense buffer. */
void reverseAxis(char* buffer, const std::vector<size_t>& count, size_t axis, size_t elemSize)
{
    // Axis 0 varies fastest, so the axes below the reversed one form a contiguous block of inner
    // bytes. For count {4, 3}, axis 1 and 2-byte elements, inner is 8, n is 3 and outer is 1: rows
    // 0 and 2 swap and row 1 stays in place.
    size_t inner = elemSize;
    for (size_t a = 0; a < axis; ++a)
    {
        inner *= count[a];
    }
    size_t outer = 1;
    for (size_t a = axis + 1; a < count.size(); ++a)
    {
        outer *= count[a];
    }
    // n must be at least 1, because n - 1 below is unsigned. Read() calls this only for counts
    // above 1.
    const size_t n = count[axis];
    std::vector<char> tmp(inner);
    for (size_t o = 0; o < outer; ++o)
    {
        char* base = buffer + o * n * inner;
        for (size_t i = 0, j = n - 1; i < j; ++i, --j)
        {
            std::memcpy(tmp.data(), base + i * inner, inner);
            std::memcpy(base + i * inner, base + j * inner, inner);
            std::memcpy(base + j * inner, tmp.data(), inner);
        }
    }
}

/** Chunks of whole rows (at least 16 KiB), one row high in every other dimension, so that
 *  any strip of rows covers its chunks completely and no chunk is recompressed by the next
 *  strip (the file is closed between strips, which empties the chunk cache). */
std::vector<size_t> rowChunks(const std::vector<NcDim>& dims, size_t elemSize)
{
    // dims comes in netCDF order, so the last entry is x and the one before it y; a z dimension
    // keeps a chunk length of 1.
    std::vector<size_t> chunks(dims.size(), 1);
    // An unlimited dimension can still have length 0, which is no valid chunk length, hence the
    // lower bound of 1 here and for the rows.
    const size_t width = std::max<size_t>(1, dims.back().getSize());
    chunks.back() = std::min<size_t>(width, 1u << 20);
    if (dims.size() > 1)
    {
        // A row of 1000 four-byte values gives 16384 / 4000 = 4 rows per chunk. A row of 5000 such
        // values gives 0, which is raised to 1. The next line caps the result at the image height.
        const size_t rows = std::max<size_t>(1, 16384 / (chunks.back() * elemSize));
        chunks[dims.size() - 2] = std::min(rows, std::max<size_t>(1, dims[dims.size() - 2].getSize()));
    }
    return chunks;
}

std::string dimensionName(bool overview, int level, unsigned int axis)
{
    if (overview)
    {
        // Each level has its own dimension names, because its sizes differ from those of the other
        // levels: level 2 uses "ovv2d1" for x and "ovv2d2" for y.
        return "ovv" + std::to_string(level) + "d" + std::to_string(axis + 1);
    }
    static const char* const xyz[] = {"x", "y", "z"};
    return axis < 3 ? xyz[axis] : "d" + std::to_string(axis + 1);
}

} // namespace

// An index of -1 means that no slice is picked and that the full resolution is used. The dimension
// count, pixel type and component type are starting values; reading replaces the dimension count
// and component type with those of the variable.
NetCDFIO::NetCDFIO()
    : m_bCanRead(false),
      m_bCanWrite(false),
      m_ImageUpdateMode(false),
      m_UseForcedLPR(false),
      m_bWasWriteCalled(false),
      m_bImageInfoNeedsToBeWritten(false),
      m_ncType(NcType::nc_FLOAT),
      m_CompressionLevel(5),
      m_RGBMode(false),
      m_ZSliceIdx(-1),
      m_NbOverviews(0),
      m_OverviewIdx(-1),
      m_bImageSpecParsed(false),
      m_ImgInfoHasBeenRead(false)
{
    this->SetNumberOfDimensions(2);
    m_PixelType = SCALAR;
    m_ComponentType = FLOAT;
    this->AddSupportedReadExtension("");
    this->AddSupportedWriteExtension("");
}

NetCDFIO::~NetCDFIO() = default;

void NetCDFIO::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
}

// Errors are also kept in m_LastError, because ReadImageInformation() reports a failure by event
// alone and Read() later puts this text in its exception. Warnings leave the stored error
// untouched.
void NetCDFIO::logMessage(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    if (type == itk::NMLogEvent::NM_LOG_ERROR)
    {
        m_LastError = msg;
    }
    this->InvokeEvent(itk::NMLogEvent(msg, type));
}

// Returns the file part of a spec, or an empty string when there is none. The last colon counts as
// separator only if ".nc" stands right before it: "d/f.nc:/g/v" gives "d/f.nc", while in
// "C:/d/f.nc" the colon belongs to the drive and the whole name is returned.
std::string NetCDFIO::GetContainerName(const std::string& name)
{
    const size_t colon = name.rfind(':');
    if (colon != std::string::npos && endsWithNc(name.substr(0, colon)))
    {
        return name.substr(0, colon);
    }
    return endsWithNc(name) ? name : std::string();
}

bool NetCDFIO::IsNetCDFImageSpec(const std::string& name)
{
    return !GetContainerName(name).empty();
}

// Setting the same name again keeps the information already read and the chosen slice and level.
// The spec is parsed again only for a new name or while the image is neither known to be readable
// nor writable.
void NetCDFIO::SetFileName(const char* filename)
{
    const std::string name = filename ? filename : "";
    const bool bNewName = name != m_FileName;
    if (bNewName || !(m_bCanRead || m_bCanWrite))
    {
        // Parsing must come before m_FileName is assigned: parseImageSpec() returns early for a
        // spec equal to m_FileName and would keep the parts of the previous image.
        this->parseImageSpec(name);
        m_FileName = name;
    }
    if (bNewName)
    {
        // another image: nothing read or written for the previous one applies
        m_ImgInfoHasBeenRead = false;
        m_bWasWriteCalled = false;
        m_ZSliceIdx = -1;
        m_OverviewIdx = -1;
        m_NbOverviews = 0;
        m_OvvSize.clear();
        m_OvvVarNames.clear();
        m_OvvReversed.clear();
    }
}

// Splits a spec into m_FileContainerName, m_GroupNames and m_NcVarName. A name without a netCDF
// container returns false, whereas an empty one throws.
bool NetCDFIO::parseImageSpec(std::string imagespec)
{
    if (m_bImageSpecParsed && imagespec == m_FileName)
    {
        return true;
    }
    if (imagespec.empty())
    {
        itkExceptionMacro(<< "empty imagespec!");
    }

    // The old parts are dropped before the container test, so a rejected spec does not leave those
    // of the previous image behind. m_ImageGroupPath is filled in later, once a file has been
    // opened.
    m_GroupNames.clear();
    m_ImageGroupPath.clear();
    m_NcVarName.clear();
    m_FileContainerName.clear();
    m_bImageSpecParsed = false;

    const std::string container = GetContainerName(imagespec);
    if (container.empty())
    {
        return false;
    }
    m_FileContainerName = container;
    if (container.size() < imagespec.size())
    {
        // The + 1 skips the colon. For "f.nc:/a/b/v" the path is "/a/b/v"; cutting up to the first
        // slash leaves "a/b/v", the loop collects the groups "a" and "b", and the rest, "v", is
        // the variable. "f.nc:v" has no slash and names a variable in the root group.
        std::string path = imagespec.substr(container.size() + 1);
        const size_t first = path.find('/');
        if (first != std::string::npos)
        {
            path = path.substr(first + 1);
            size_t pos = 0;
            size_t next = 0;
            while ((next = path.find('/', pos)) != std::string::npos)
            {
                m_GroupNames.push_back(path.substr(pos, next - pos));
                pos = next + 1;
            }
            path = path.substr(pos);
        }
        m_NcVarName = path;
    }
    else
    {
        // A bare file name stands for a variable named like the file: "dir/img.nc" addresses the
        // variable "img" in the root group.
        const size_t slash = imagespec.rfind('/');
        const std::string base = slash == std::string::npos ? imagespec : imagespec.substr(slash + 1);
        m_NcVarName = base.substr(0, base.size() - kNcExt.size());
    }

    m_bImageSpecParsed = true;
    return true;
}

// Gives the full path of an open group. The path is stored rather than the id, because a group id
// is valid only while its file is open and the methods here reopen the file.
std::string NetCDFIO::GetGroupPath(int groupId)
{
    size_t length = 0;
    netCDF::ncCheck(nc_inq_grpname_len(groupId, &length), __FILE__, __LINE__);
    // The reported length excludes the terminating null character, which the second call also
    // writes.
    std::vector<char> path(length + 1, '\0');
    netCDF::ncCheck(nc_inq_grpname_full(groupId, &length, path.data()), __FILE__, __LINE__);
    return std::string(path.data(), length);
}

// Opens the container, walks down the groups and checks that the variable exists. On the way it
// sets m_ImageGroupPath, which imageGroup() needs, and m_ncType. Library exceptions are logged and
// turned into false.
bool NetCDFIO::CanReadFile(const char* filename)
{
    const std::string spec = filename ? filename : "";
    if (!this->parseImageSpec(spec))
    {
        m_bCanRead = false;
        return false;
    }

    try
    {
        NcFile file(m_FileContainerName, NcFile::read);
        NcGroup group(file.getId());
        for (size_t g = 0; g < m_GroupNames.size(); ++g)
        {
            // only the first group may sit anywhere in the file; the library's order puts
            // direct children first
            group = group.getGroup(m_GroupNames[g], g == 0 ? NcGroup::AllChildrenGrps : NcGroup::ChildrenGrps);
            if (group.isNull())
            {
                logMessage("ERROR reading image '" + spec + "': Invalid group '" + m_GroupNames[g] + "'!",
                           itk::NMLogEvent::NM_LOG_ERROR);
                m_bCanRead = false;
                return false;
            }
        }
        // The resolved path is kept because the first group may have been found deeper in the file
        // than the spec says.
        m_ImageGroupPath = GetGroupPath(group.getId());
        m_bCanRead = true;

        if (!m_NcVarName.empty())
        {
            const NcVar var = group.getVar(m_NcVarName);
            if (var.isNull())
            {
                logMessage("Failed reading image '" + spec + "': Invalid variable '" + m_NcVarName + "'!",
                           itk::NMLogEvent::NM_LOG_ERROR);
                m_bCanRead = false;
                return false;
            }
            m_ncType = var.getType().getTypeClass();
        }
        else
        {
            // This branch is reached when the spec names no variable, for instance because it ends
            // in a slash; the variable count only decides which message is logged.
            if (group.getVarCount() > 0)
            {
                logMessage("Sorry, we're not reading any multi-band images at this stage ..., but it'll come!",
                           itk::NMLogEvent::NM_LOG_ERROR);
            }
            else
            {
                logMessage("Failed reading image! Couldn't find any variable in this group!",
                           itk::NMLogEvent::NM_LOG_ERROR);
            }
            m_bCanRead = false;
            return false;
        }
    }
    catch (netCDF::exceptions::NcException& e)
    {
        logMessage("ERROR reading file '" + spec + "': " + ncReason(e), itk::NMLogEvent::NM_LOG_ERROR);
        m_bCanRead = false;
        return false;
    }
    return m_bCanRead;
}

// Depends on m_ImageGroupPath, set by CanReadFile() or when the layout is written. An empty path
// resolves to the root group.
NcGroup NetCDFIO::imageGroup(const NcFile& file) const
{
    return groupByPath(file, m_ImageGroupPath);
}

// Tells for each image axis whether the file stores it against the reported direction, so that
// Read() must mirror it. The fallback serves axes without a coordinate variable or with fewer than
// two entries; overview levels thereby inherit the orientation of the full image.
std::vector<bool> NetCDFIO::storedReversed(const NcGroup& group, const NcVar& var,
                                           const std::vector<bool>& fallback) const
{
    const std::vector<NcDim> dims = var.getDims();
    const size_t n = dims.size();
    std::vector<bool> reversed(n, false);
    for (size_t a = 0; a < n; ++a)
    {
        const NcDim& dim = dims[n - 1 - a];
        const NcVar coord = group.getVar(dim.getName());
        if (coord.isNull() || dim.getSize() < 2)
        {
            reversed[a] = a < fallback.size() && fallback[a];
            continue;
        }
        // The first two coordinates settle the direction. For y, stored values 0, 10 rise and the
        // axis is reversed, while 500, 490 fall and it is not; for x and z it is the other way
        // round. Equal values count as not reversed.
        const double c0 = coordinateAt(coord, 0);
        const double c1 = coordinateAt(coord, 1);
        // the reported geometry runs towards smaller y and larger x, z, ...
        reversed[a] = a == 1 ? c1 > c0 : c1 < c0;
    }
    return reversed;
}

// Fills size, spacing, origin, orientation and overview lists from the file. Failures are logged,
// not thrown: m_ImgInfoHasBeenRead then stays false, a later call tries again, and Read() refuses
// to work.
void NetCDFIO::ReadImageInformation()
{
    if (m_ImgInfoHasBeenRead)
    {
        return;
    }
    m_LastError.clear();
    // This call must come before the file is used below, since it parses the spec if needed and
    // resolves the group path.
    if (!this->CanReadFile(m_FileName.c_str()))
    {
        return;
    }

    try
    {
        NcFile file(m_FileContainerName, NcFile::read);
        const NcGroup group = imageGroup(file);
        const NcVar var = group.getVar(m_NcVarName);
        if (var.isNull())
        {
            logMessage("Sorry, not dealing in possible multi-valued data at this stage!",
                       itk::NMLogEvent::NM_LOG_ERROR);
            return;
        }

        // only netCDF-4 files store an endianness; classic files hand out native values
        int endianness = NC_ENDIAN_NATIVE;
        const int status = nc_inq_var_endian(group.getId(), var.getId(), &endianness);
        if (status != NC_ENOTNC4)
        {
            netCDF::ncCheck(status, __FILE__, __LINE__);
        }
        m_ByteOrder = endianness == NC_ENDIAN_BIG ? BigEndian : LittleEndian;

        const std::vector<NcDim> dims = var.getDims();
        const unsigned int n = static_cast<unsigned int>(dims.size());
        // images have at most three axes: a fourth would be read as its first slice alone
        if (n > 3)
        {
            logMessage("Failed reading image '" + m_FileName + "': the variable '" + m_NcVarName + "' has " +
                           std::to_string(n) + " dimensions, and images have at most 3!",
                       itk::NMLogEvent::NM_LOG_ERROR);
            return;
        }
        // These lists are filled with push_back below, so leftovers of an earlier attempt would
        // shift the entries away from their axis number.
        m_UpperLeftCorner.clear();
        m_LPRDimensions.clear();
        m_DimensionNames.clear();
        m_CoordMinMax.clear();
        m_LPRSpacing.clear();
        this->SetNumberOfDimensions(n);
        this->SetNumberOfComponents(1);

        for (unsigned int a = 0; a < n; ++a)
        {
            const NcDim& dim = dims[n - 1 - a];
            const size_t size = dim.getSize();
            std::vector<double> direction(n, 0.0);
            direction[a] = 1.0;
            this->SetDirection(a, direction);
            this->SetDimensions(a, static_cast<unsigned int>(size));
            m_LPRDimensions.push_back(static_cast<unsigned int>(size));
            m_DimensionNames.push_back(dim.getName());

            double spacing = 1.0;
            // Without a coordinate variable, pixel indices serve as coordinates: an axis of 10
            // pixels runs from 0 to 9 with spacing 1.
            std::vector<double> minMax = {0.0, size > 0 ? static_cast<double>(size - 1) : 0.0};
            const NcVar coord = group.getVar(dim.getName());
            if (!coord.isNull() && size > 0)
            {
                // The axis is taken as evenly spaced and running one way, so the first, second and
                // last values describe it. Coordinates 500, 490, ..., 410 give a spacing of 10 and
                // a range of {410, 500}; the stored direction goes into m_Reversed instead.
                const double c0 = coordinateAt(coord, 0);
                const double cN = coordinateAt(coord, size - 1);
                // a single coordinate (one time step, one level) places the axis but has no spacing
                if (size > 1)
                {
                    spacing = std::abs(coordinateAt(coord, 1) - c0);
                }
                minMax = {std::min(c0, cN), std::max(c0, cN)};
            }
            this->SetSpacing(a, spacing);
            m_LPRSpacing.push_back(spacing);
            m_CoordMinMax.push_back(minMax);
        }
        m_Reversed = storedReversed(group, var, std::vector<bool>());

        m_OvvSize.clear();
        m_OvvVarNames.clear();
        m_OvvReversed.clear();
        const NcGroup ovvGroup = group.getGroup(kOvvGroupPrefix + m_NcVarName);
        if (!ovvGroup.isNull())
        {
            const int nvars = ovvGroup.getVarCount();
            // The count covers all variables of the group, coordinate variables included, so some
            // numbers may have no level and are skipped. The index into the m_Ovv lists is
            // therefore the position among the levels found: with levels 1 and 3 present, index 1
            // is level 3.
            for (int k = 1; k <= nvars; ++k)
            {
                const std::string ovvName = m_NcVarName + kOvvTag + std::to_string(k);
                const NcVar ovv = ovvGroup.getVar(ovvName);
                if (ovv.isNull())
                {
                    continue;
                }
                const std::vector<NcDim> ovvDims = ovv.getDims();
                std::vector<unsigned int> sizes;
                // Going backwards turns netCDF order into image order, so sizes[0] is the width.
                for (auto d = ovvDims.rbegin(); d != ovvDims.rend(); ++d)
                {
                    sizes.push_back(static_cast<unsigned int>(d->getSize()));
                }
                m_OvvSize.push_back(sizes);
                m_OvvVarNames.push_back(ovvName);
                m_OvvReversed.push_back(storedReversed(ovvGroup, ovv, m_Reversed));
            }
        }
        m_NbOverviews = static_cast<int>(m_OvvSize.size());

        this->SetComponentType(getOTBComponentType(var.getType().getTypeClass()));
        m_FileType = Binary;
    }
    catch (netCDF::exceptions::NcException& e)
    {
        logMessage("Whoopsie - something went wrong: " + ncReason(e), itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }

    m_RGBMode = false;
    m_LPROrigin.clear();
    // Up to here spacings are positive. The y axis now gets a negative spacing and starts at its
    // largest coordinate, the others start at their smallest.
    for (unsigned int a = 0; a < m_NumberOfDimensions; ++a)
    {
        double origin = m_CoordMinMax[a][0];
        if (a == 1)
        {
            m_LPRSpacing[a] = -m_LPRSpacing[a];
            this->SetSpacing(a, m_LPRSpacing[a]);
            origin = m_CoordMinMax[a][1];
        }
        this->SetOrigin(a, origin);
        m_LPROrigin.push_back(origin);
        // Coordinates mark pixel centres, so the outer corner lies half a pixel before the first
        // one. With origin 500 and spacing -10 in y it is 500 + 5 = 505.
        m_UpperLeftCorner.push_back(origin - 0.5 * m_LPRSpacing[a]);
    }
    m_ImgInfoHasBeenRead = true;
}

// An index outside the third axis, or an image without one, is ignored and the previous choice
// stays. The dimensions must be known first, so the information has to be read before a slice is
// chosen.
void NetCDFIO::SetZSliceIdx(int slindex)
{
    if (m_NumberOfDimensions == 3 && slindex >= 0 && slindex < static_cast<int>(this->GetDimensions(2)))
    {
        m_ZSliceIdx = slindex;
    }
}

// -1 selects the full resolution. m_NbOverviews is 0 until the information has been read, so no
// level can be chosen before that; out-of-range indices are ignored.
void NetCDFIO::SetOverviewIdx(int idx)
{
    if (idx >= -1 && idx < m_NbOverviews)
    {
        m_OverviewIdx = idx;
        this->updateOverviewInfo();
    }
}

// Sizes come in image order, width first; an unknown level gives an empty list.
std::vector<unsigned int> NetCDFIO::GetOverviewSize(int ovv) const
{
    if (ovv >= 0 && ovv < m_NbOverviews)
    {
        return m_OvvSize[ovv];
    }
    return {};
}

// Sets the size, spacing and origin reported for the chosen level, or restores those of the full
// image. Only x and y are changed; a third axis keeps its full-resolution values.
void NetCDFIO::updateOverviewInfo()
{
    if (!m_ImgInfoHasBeenRead)
    {
        // Reading the information already leaves the full-resolution geometry in place, so nothing
        // remains to be adjusted.
        this->ReadImageInformation();
        return;
    }
    const unsigned int nxy = std::min(2u, m_NumberOfDimensions);
    for (unsigned int a = 0; a < nxy; ++a)
    {
        if (m_OverviewIdx < 0 || m_OverviewIdx >= m_NbOverviews)
        {
            this->SetDimensions(a, m_LPRDimensions[a]);
            this->SetSpacing(a, m_LPRSpacing[a]);
            this->SetOrigin(a, m_LPROrigin[a]);
        }
        else
        {
            // the level covers the full extent; its first pixel centre is half a level cell
            // inside the outer corner
            const unsigned int size = m_OvvSize[m_OverviewIdx][a];
            // The spacing comes from the real sizes, not from an assumed factor of two: 1000
            // pixels of 10 at a level size of 500 give 20, but 1001 pixels at 501 give about
            // 19.98. With the first full pixel at x = 0 the corner is -5, so the first of the 500
            // level pixels lies at -5 + 10 = 5. The sign of the y spacing carries through.
            const double spacing = m_LPRDimensions[a] * m_LPRSpacing[a] / size;
            this->SetDimensions(a, size);
            this->SetSpacing(a, spacing);
            this->SetOrigin(a, m_UpperLeftCorner[a] + 0.5 * spacing);
        }
    }
}

// Reads m_IORegion, given in pixels of the chosen level, into a buffer that must hold the region's
// pixels in m_ComponentType. The region is checked, converted to netCDF order and stored
// direction, read, and then mirrored in memory where the file runs the other way. Failures throw
// after the buffer has been zeroed.
void NetCDFIO::Read(void* buffer)
{
    const unsigned int n = m_NumberOfDimensions;
    const unsigned int regionDim = m_IORegion.GetImageDimension();
    const bool bOverview = m_OverviewIdx >= 0 && m_OverviewIdx < m_NbOverviews;

    std::vector<size_t> start(n, 0);
    std::vector<size_t> count(n, 1);
    size_t numPixels = 1;
    for (unsigned int a = 0; a < n; ++a)
    {
        // Axes of the image that the region does not have stay at start 0 and count 1, so a 2D
        // region on a cube reads its first slice unless a slice is set below.
        if (a < regionDim)
        {
            start[a] = m_IORegion.GetIndex(a);
            count[a] = m_IORegion.GetSize(a);
        }
    }
    const std::vector<unsigned int>& sizes = bOverview ? m_OvvSize[m_OverviewIdx] : m_LPRDimensions;
    if (n == 3 && m_ZSliceIdx >= 0)
    {
        // A chosen slice overrides the region's third axis. A level with fewer slices than the
        // full image delivers its last one for indices beyond its end.
        start[2] = bOverview ? std::min<size_t>(m_ZSliceIdx, sizes[2] - 1) : m_ZSliceIdx;
        count[2] = 1;
    }
    for (unsigned int a = 0; a < n; ++a)
    {
        // The product must be complete before fail is first called, because fail clears that many
        // pixels.
        numPixels *= count[a];
    }

    const auto fail = [&](const std::string& msg) {
        // a failed read must not hand out whatever the buffer held before
        std::memset(buffer, 0, numPixels * this->GetComponentSize());
        itkExceptionMacro(<< msg);
    };

    // This test must precede the loop below, which indexes orientation flags that exist only once
    // the information has been read. fail throws, so execution does not continue past it.
    if (!m_ImgInfoHasBeenRead)
    {
        fail("Failed reading image '" + m_FileName + "': its information could not be read! " + m_LastError);
    }
    const std::vector<bool>& reversed = bOverview ? m_OvvReversed[m_OverviewIdx] : m_Reversed;
    std::vector<size_t> ncStart(n);
    std::vector<size_t> ncCount(n);
    for (unsigned int a = 0; a < n; ++a)
    {
        if (a >= sizes.size() || start[a] + count[a] > sizes[a])
        {
            fail("Failed reading image '" + m_FileName + "': the requested region exceeds the " +
                 (a < m_DimensionNames.size() ? m_DimensionNames[a] : std::to_string(a)) + "-axis!");
        }
        // On a reversed axis the region is counted from the other end. With 100 rows, start 10 and
        // count 20, reading begins at 100 - 10 - 20 = 70 and covers rows 70 to 89; mirrored
        // afterwards, stored row 89 comes first, which is image row 10.
        ncStart[n - 1 - a] = reversed[a] ? sizes[a] - start[a] - count[a] : start[a];
        ncCount[n - 1 - a] = count[a];
    }

    try
    {
        NcFile file(m_FileContainerName, NcFile::read);
        NcGroup group = imageGroup(file);
        std::string varName = m_NcVarName;
        if (bOverview)
        {
            // A null group is handed on unchanged, so that the check below reports it with the
            // names involved.
            group = group.isNull() ? group : group.getGroup(kOvvGroupPrefix + m_NcVarName);
            varName = m_OvvVarNames[m_OverviewIdx];
        }
        const NcVar var = group.isNull() ? NcVar() : group.getVar(varName);
        if (var.isNull())
        {
            fail("Failed accessing the variable '" + varName + "' in group '" +
                 (group.isNull() ? std::string() : group.getName()) + "' of file '" + m_FileContainerName + "'!");
        }
        // The helper calls the lambda with a tag for the C++ type that matches m_ComponentType,
        // which picks the right getVar() overload. The component type was derived from the
        // variable, so the buffer's element type follows the file.
        const bool bTyped = internal::withNetCDFValueType(m_ComponentType, [&](auto tag) {
            typedef typename decltype(tag)::Type T;
            var.getVar(ncStart, ncCount, static_cast<T*>(buffer));
        });
        if (!bTyped)
        {
            fail("Failed reading image '" + m_FileName + "': unsupported pixel type!");
        }
    }
    catch (netCDF::exceptions::NcException& e)
    {
        fail("Failed reading image '" + m_FileName + "': " + ncReason(e));
    }

    // The data arrives with x varying fastest, which is the layout reverseAxis() expects together
    // with count in image order. Axes of one pixel need no mirroring.
    for (unsigned int a = 0; a < n; ++a)
    {
        if (reversed[a] && count[a] > 1)
        {
            reverseAxis(static_cast<char*>(buffer), count, a, this->GetComponentSize());
        }
    }
}

// Counterpart of getNetCDFComponentType() for ten numeric types. Text, string and user-defined
// types fall to the default and are marked as unknown.
NetCDFIO::IOComponentType NetCDFIO::getOTBComponentType(NcType::ncType nctype)
{
    switch (nctype)
    {
    case NcType::nc_BYTE: return CHAR;
    case NcType::nc_SHORT: return SHORT;
    case NcType::nc_INT: return INT;
    case NcType::nc_FLOAT: return FLOAT;
    case NcType::nc_DOUBLE: return DOUBLE;
    case NcType::nc_UBYTE: return UCHAR;
    case NcType::nc_USHORT: return USHORT;
    case NcType::nc_UINT: return UINT;
    case NcType::nc_INT64: return LONG;
    case NcType::nc_UINT64: return ULONG;
    default: return UNKNOWNCOMPONENTTYPE;
    }
}

// FLOAT has no case of its own: it shares the default with the component types not listed here, so
// the layout for those is created as float.
NcType::ncType NetCDFIO::getNetCDFComponentType(IOComponentType otbtype)
{
    switch (otbtype)
    {
    case UCHAR: return NcType::nc_UBYTE;
    case CHAR: return NcType::nc_BYTE;
    case USHORT: return NcType::nc_USHORT;
    case SHORT: return NcType::nc_SHORT;
    case UINT: return NcType::nc_UINT;
    case INT: return NcType::nc_INT;
    case ULONG: return NcType::nc_UINT64;
    case LONG: return NcType::nc_INT64;
    case DOUBLE: return NcType::nc_DOUBLE;
    default: return NcType::nc_FLOAT;
    }
}

// Bands count from 1, smaller numbers are ignored. The list grows on demand: a table for band 3 in
// an empty list makes room for three entries and fills the last.
void NetCDFIO::setRasterAttributeTable(AttributeTable* rat, int band)
{
    if (band < 1)
    {
        return;
    }
    if (m_vecRAT.size() < static_cast<size_t>(band))
    {
        m_vecRAT.resize(band);
    }
    m_vecRAT[band - 1] = rat;
}

itk::SmartPointer<AttributeTable> NetCDFIO::getRasterAttributeTable(int)
{
    return nullptr;
}

// Gives the size of the whole image when the regions written cover just part of it. It replaces
// m_Dimensions when the dimensions are created, so it must be set before the first Write().
void NetCDFIO::SetForcedLPR(const itk::ImageIORegion& forcedLPR)
{
    m_ForcedLPR = forcedLPR;
    m_UseForcedLPR = true;
}

// Tries to open the container for writing and, if that fails, to create it. A successful check can
// therefore leave a new, empty file behind.
bool NetCDFIO::CanWriteFile(const char* filename)
{
    if (!this->parseImageSpec(filename ? filename : ""))
    {
        m_bCanWrite = false;
        return false;
    }
    // each file is closed inside its try: the library's destructor hides a failed close
    try
    {
        NcFile file(m_FileContainerName, NcFile::write);
        file.close();
        m_bCanWrite = true;
    }
    catch (netCDF::exceptions::NcException&)
    {
        try
        {
            // newFile refuses to replace an existing file, so one that cannot be opened is left as
            // it is and the check returns false. The netCDF-4 format is needed for the groups and
            // for more than one unlimited dimension.
            NcFile file(m_FileContainerName, NcFile::newFile, NcFile::nc4);
            file.close();
            m_bCanWrite = true;
        }
        catch (netCDF::exceptions::NcException&)
        {
            m_bCanWrite = false;
        }
    }
    return m_bCanWrite;
}

// Takes effect only while m_bImageInfoNeedsToBeWritten is set, which Write() does around its first
// call.
void NetCDFIO::WriteImageInformation()
{
    this->InternalWriteImageInformation();
}

// Creates the groups, dimensions, coordinate variables and the image variable that the pixel
// regions go into. Dimensions and coordinates already in the group are shared if they fit this
// image; if they do not, an error is logged and the variable is not created.
void NetCDFIO::InternalWriteImageInformation()
{
    if (!m_bCanWrite || !m_bImageInfoNeedsToBeWritten)
    {
        return;
    }
    const unsigned int n = m_NumberOfDimensions;
    if (m_Origin.size() < n || m_Spacing.size() < n)
    {
        logMessage("Failed accessing Origin and Spacing information for the image to be written!",
                   itk::NMLogEvent::NM_LOG_ERROR);
        return;
    }

    errno = 0;
    try
    {
        NcFile file(m_FileContainerName, NcFile::write);
        NcGroup group(file.getId());
        for (const std::string& name : m_GroupNames)
        {
            // the library throws where it cannot open a file or add a group
            const NcGroup child = group.getGroup(name);
            group = child.isNull() ? group.addGroup(name) : child;
        }
        m_ImageGroupPath = GetGroupPath(group.getId());

        const NcType type(getNetCDFComponentType(m_ComponentType));
        if (!group.getVar(m_NcVarName).isNull())
        {
            // an existing image only grows along its unlimited dimensions, region by region
            file.close();
            return;
        }

        bool bOverview = false;
        int level = 0;
        // "b1_ovv_2" gives the level text "2" and thus dimensions named "ovv2d1" and "ovv2d2".
        // Text without a leading number, or a number too large for int, makes stoi() throw a
        // logic_error, and the image is then laid out like any other.
        const size_t tag = m_NcVarName.find(kOvvTag);
        if (tag != std::string::npos)
        {
            const std::string levelText = m_NcVarName.substr(tag + kOvvTag.size());
            try
            {
                level = std::stoi(levelText);
                bOverview = true;
            }
            catch (std::logic_error& e)
            {
                NMWarn("nmNetCDFIO", << e.what() << "! " << "Failed converting '" << levelText
                                     << "' to overview level! Carry on as if this was  a normal image!");
            }
        }

        std::vector<NcDim> dims;
        // Counting down yields the dimensions in netCDF order: z, y, x.
        for (int a = static_cast<int>(n) - 1; a >= 0; --a)
        {
            const size_t size = m_UseForcedLPR ? m_ForcedLPR.GetSize(a) : m_Dimensions[a];
            const std::string dimName = dimensionName(bOverview, level, a);

            // an image that starts further along an axis (a slab of a cube) grows that dimension
            // as its regions are written
            const long start = m_UseForcedLPR ? m_ForcedLPR.GetIndex(a) : m_IORegion.GetIndex(a);
            NcDim dim = group.getDim(dimName);
            if (dim.isNull())
            {
                // Axes of at most one pixel become unlimited too, so that a single time step or
                // level can be followed by others later. Other axes starting at 0 get a fixed
                // size.
                dim = size <= 1 || start > 0 ? group.addDim(dimName) : group.addDim(dimName, size);
            }
            else if (!dim.isUnlimited() && dim.getSize() != size)
            {
                logMessage(m_NcVarName + ": " + dimName + "-axis size incompatible with existing " + dimName +
                               "-axis!",
                           itk::NMLogEvent::NM_LOG_ERROR);
                return;
            }
            dims.push_back(dim);

            NcVar coord = group.getVar(dimName);
            if (coord.isNull())
            {
                coord = group.addVar(dimName, netCDF::ncDouble, dim);
                coord.setCompression(true, true, m_CompressionLevel);
                std::vector<double> values(size);
                for (size_t i = 0; i < size; ++i)
                {
                    // Values are pixel centres counted from the origin: origin 500 and spacing -10
                    // give 500, 490, 480. Storing falling y values is what lets storedReversed()
                    // find the rows in reported order when the image is read back.
                    values[i] = m_Origin[a] + i * m_Spacing[a];
                }
                if (size > 0)
                {
                    coord.putVar(std::vector<size_t>{0}, std::vector<size_t>{size}, values.data());
                }
            }
            else
            {
                // shared coordinates must describe this image too, or it would be placed
                // where the first image lies
                const size_t common = std::min(size, dim.getSize());
                // The comparison stops at the shorter length, because an unlimited dimension may
                // be shorter or longer than this image. A spacing of 10 allows a deviation of
                // 0.00001, enough for rounding.
                std::vector<double> values(common);
                if (common > 0)
                {
                    coord.getVar(std::vector<size_t>{0}, std::vector<size_t>{common}, values.data());
                }
                const double tolerance = 1e-6 * std::abs(m_Spacing[a]);
                for (size_t i = 0; i < common; ++i)
                {
                    if (std::abs(values[i] - (m_Origin[a] + i * m_Spacing[a])) > tolerance)
                    {
                        logMessage(m_NcVarName + ": " + dimName + "-axis coordinates differ from existing " +
                                       dimName + "-axis!",
                                   itk::NMLogEvent::NM_LOG_ERROR);
                        return;
                    }
                }
                logMessage(m_NcVarName + " is re-using dimension variable '" + dimName + "'!",
                           itk::NMLogEvent::NM_LOG_WARN);
            }
        }

        const NcVar var = group.addVar(m_NcVarName, type, dims);
        std::vector<size_t> chunks = rowChunks(dims, type.getSize());
        // Chunking, compression and fill value have to be set between defining the variable and
        // writing its first data; the library does not accept them later.
        var.setChunking(NcVar::nc_CHUNKED, chunks);
        var.setCompression(true, true, m_CompressionLevel);
        setFillValue(var);
        file.close();
    }
    catch (netCDF::exceptions::NcException& e)
    {
        // the library could not store the layout (a full disk, a damaged file): nothing of the
        // image could be written, which must not pass for a written image
        itkExceptionMacro(<< "Failed writing the information of image '" << m_FileName << "': " << ncWriteReason(e));
    }
}

void NetCDFIO::setFillValue(const NcVar& var)
{
    // CF readers take _FillValue for nodata: it is the image's nodata value, and without one
    // the library's default fill of the type, which no attribute needs to name
    const NMNoData nodata = NMReadNoData(this->GetMetaDataDictionary());
    // Index 0 is the first band; an image variable holds a single component, so one fill value is
    // enough.
    if (!nodata.has(0))
    {
        return;
    }
    // Checked before the cast below, because converting a value outside the range of the target
    // type would not give the nodata value back.
    if (!NMPixelTypeHolds(m_ComponentType, nodata.value(0)))
    {
        logMessage(m_NcVarName + ": the nodata value " + std::to_string(nodata.value(0)) +
                       " does not fit the pixel type; the default fill value is used!",
                   itk::NMLogEvent::NM_LOG_WARN);
        return;
    }
    internal::withNetCDFValueType(m_ComponentType, [&](auto tag) {
        typedef typename decltype(tag)::Type T;
        // The fill value is passed as an untyped pointer, so its type must match the variable's.
        // Both are derived from m_ComponentType.
        const T fill = static_cast<T>(nodata.value(0));
        var.setFill(true, static_cast<const void*>(&fill));
    });
}

// Writing pixels past the end of an unlimited dimension lengthens it, but its coordinate variable
// would show fill values for the new entries. This appends the missing coordinates, continuing
// from the last stored one with the image's spacing.
void NetCDFIO::growUnlimitedDimensions(const NcGroup& group, const NcVar& var)
{
    const std::vector<NcDim> dims = var.getDims();
    const size_t n = dims.size();
    for (size_t b = 0; b < n; ++b)
    {
        const size_t a = n - 1 - b;
        if (!dims[b].isUnlimited() || a >= m_IORegion.GetImageDimension() || a >= m_Spacing.size())
        {
            continue;
        }
        const size_t end = m_IORegion.GetIndex(a) + m_IORegion.GetSize(a);
        const size_t length = dims[b].getSize();
        const NcVar coord = group.getVar(dims[b].getName());
        // Nothing is added when the region ends within the present length, when there is no last
        // coordinate to continue from, or when the dimension has no coordinate variable.
        if (end <= length || length == 0 || coord.isNull())
        {
            continue;
        }
        const double last = coordinateAt(coord, length - 1);
        // The values start at the old length, not at the region, so skipped positions get
        // coordinates too. With length 3 and a region of 2 at index 3, end is 5 and entries 3 and
        // 4 become last + spacing and last + 2 * spacing.
        std::vector<double> values(end - length);
        for (size_t i = 0; i < values.size(); ++i)
        {
            values[i] = last + (i + 1) * m_Spacing[a];
        }
        coord.putVar(std::vector<size_t>{length}, std::vector<size_t>{values.size()}, values.data());
    }
}

// Writes m_IORegion from the buffer; an image may be written in several calls, one region each.
// The first call also prepares the file and its layout.
void NetCDFIO::Write(const void* buffer)
{
    if (!m_bWasWriteCalled)
    {
        // The result is not tested here: it is kept in m_bCanWrite, which the layout step and the
        // check below both consult.
        this->CanWriteFile(m_FileName.c_str());
        m_bImageInfoNeedsToBeWritten = true;
        this->InternalWriteImageInformation();
        // Set after the layout step, so that a layout that failed with an exception is tried again
        // by the next call.
        m_bWasWriteCalled = true;
        m_bImageInfoNeedsToBeWritten = false;
    }
    if (!m_bCanWrite)
    {
        // the library opens the file neither for writing nor as a new one (a full disk left it
        // unreadable, say): the region would be lost without a word
        itkExceptionMacro(<< "Failed writing image '" << m_FileName << "': the file '" << m_FileContainerName
                          << "' cannot be opened for writing!");
    }

    errno = 0;
    try
    {
        NcFile file(m_FileContainerName, NcFile::write);
        const NcGroup group = imageGroup(file);
        if (group.isNull())
        {
            logMessage("Failed accessing group '" + m_ImageGroupPath + "' in file '" + m_FileContainerName + "'!",
                       itk::NMLogEvent::NM_LOG_ERROR);
            return;
        }

        const unsigned int n = m_NumberOfDimensions;
        std::vector<size_t> start(n);
        std::vector<size_t> count(n);
        for (unsigned int a = 0; a < n; ++a)
        {
            // Regions are written without mirroring: rows go to the file in buffer order, and the
            // coordinate variables record which way they run.
            start[n - 1 - a] = m_IORegion.GetIndex(a);
            count[n - 1 - a] = m_IORegion.GetSize(a);
        }

        const NcVar var = group.getVar(m_NcVarName);
        if (var.isNull())
        {
            logMessage("Failed accessing the variable '" + m_NcVarName + "'!", itk::NMLogEvent::NM_LOG_ERROR);
            return;
        }
        // Must run before the pixels are written. Afterwards the dimension would already have its
        // new length, and the coordinates would be taken for complete.
        growUnlimitedDimensions(group, var);
        const bool bTyped = internal::withNetCDFValueType(m_ComponentType, [&](auto tag) {
            typedef typename decltype(tag)::Type T;
            var.putVar(start, count, static_cast<const T*>(buffer));
        });
        if (!bTyped)
        {
            logMessage("Failed writing image '" + m_FileName + "': unsupported pixel type!",
                       itk::NMLogEvent::NM_LOG_ERROR);
            return;
        }
        file.sync();
        // Closing inside the try turns data that could not be flushed into an exception here, with
        // errno still available for the message.
        file.close();
    }
    catch (netCDF::exceptions::NcException& e)
    {
        itkExceptionMacro(<< "Failed writing image '" << m_FileName << "': " << ncWriteReason(e));
    }
}

} // namespace otb
