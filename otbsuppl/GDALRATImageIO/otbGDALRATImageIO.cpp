/*
 * Reads and writes raster images through GDAL for the toolkit's pipeline, carrying projection,
 * nodata values and palettes in the metadata dictionary. The file's extension alone picks the
 * driver. ReadImageInformation fills the sizes, types and grid on which Read relies. For writing,
 * CanStreamWrite settles the path: with a driver that creates files, Write sets up the output once
 * and adds pieces, otherwise each call copies the whole buffer into a new file. Reading, writing
 * and overview building share the one handle m_Dataset, so each step takes care of what the step
 * before left open.
 */
#include "otbGDALRATImageIO.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <sstream>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "cpl_string.h"
#include "gdal_priv.h"
#include "ogr_spatialref.h"

#include "itkMetaDataObject.h"
#include "nmNoData.h"
#include "nmOverviewLevels.h"
#include "otbGDALRATImageIOScopes.h"
#include "otbGDALWriteWatch.h"
#include "otbGeometryMetadata.h"
#include "otbMetaDataKey.h"
#include "otbSystem.h"

namespace otb
{

namespace
{

// Turns the mark "NOT-FOUND" into a null driver, so callers make one test for both an unknown
// extension and a driver that this GDAL lacks. The driver belongs to GDAL's manager and must not
// be deleted.
GDALDriver* registeredDriver(const std::string& name)
{
    return name == "NOT-FOUND" ? nullptr : GetGDALDriverManager()->GetDriverByName(name.c_str());
}

/** Opens \a fileName with driver \a driverName only: a name that merely ends in a known
 *  extension ("MEM:::...,x.tif", "/vsicurl/...") must not reach another driver. */
GDALDataset* openWithDriver(const std::string& fileName, const std::string& driverName, bool update)
{
    // The error is raised by hand so that callers find a GDAL message to report, just as after an
    // open that GDAL itself refused.
    if (registeredDriver(driverName) == nullptr)
    {
        CPLError(CE_Failure, CPLE_OpenFailed, "No registered GDAL driver reads '%s'", fileName.c_str());
        return nullptr;
    }
    // GDAL expects the list of permitted drivers to end with a null pointer.
    const char* const allowed[] = {driverName.c_str(), nullptr};
    // With GDAL_OF_VERBOSE_ERROR a failed open posts an error; without it a null dataset could
    // come back with no text to show.
    const unsigned int flags = GDAL_OF_RASTER | GDAL_OF_VERBOSE_ERROR | (update ? GDAL_OF_UPDATE : GDAL_OF_READONLY);
    return GDALDataset::Open(fileName.c_str(), flags, allowed);
}

/** The side of the square blocks of the Imagine files written. */
constexpr int kImagineBlockSide = 64;

/** The smallest GDAL block cache under which overviews are built on all cores. */
constexpr GIntBig kThreadedOverviewCacheBytes = 64ll << 20;

/** The side of the square GeoTIFF tiles written: about 512 KiB per tile, a multiple of 16. */
int tileSide(int bytesPerPixel, int bands)
{
    // The budget of 524288 bytes is divided down to the pixels of one tile. One band of 8 bytes
    // leaves 65536 pixels and a side of 256. The lower limit of 1 band keeps the division from
    // meeting zero.
    const unsigned int n =
        524288u / static_cast<unsigned int>(bytesPerPixel) / static_cast<unsigned int>(std::max(bands, 1));
    // Adding 15 and clearing the low four bits rounds up to a multiple of 16: one band of single
    // bytes has the root 724, which becomes 739 and then 736. A tile may therefore be a little
    // larger than the budget.
    return (static_cast<int>(std::sqrt(static_cast<float>(n))) + 15) & ~15;
}

template <class T>
void storeMeta(itk::MetaDataDictionary& dict, const std::string& key, const T& value)
{
    itk::EncapsulateMetaData<T>(dict, key, value);
}

/** The band's nodata value; 64-bit bands keep theirs as integers. */
bool readBandNoData(GDALRasterBand* band, double& value)
{
    int has = FALSE;
    switch (band->GetRasterDataType())
    {
    case GDT_Int64:
        // Integers beyond 2^53 may be rounded by the conversion. The largest Int64 becomes 2^63,
        // which writeBandNoData turns back into the largest Int64.
        value = static_cast<double>(band->GetNoDataValueAsInt64(&has));
        break;
    case GDT_UInt64:
        value = static_cast<double>(band->GetNoDataValueAsUInt64(&has));
        break;
    default:
        value = band->GetNoDataValue(&has);
        break;
    }
    // GDAL returns some number even for a band without nodata, so value means something only when
    // this flag is set.
    return has != FALSE;
}

void writeBandNoData(GDALRasterBand* band, double value)
{
    // a double of 2^63 or 2^64 has no 64-bit integer; the band's limit stands for it
    switch (band->GetRasterDataType())
    {
    case GDT_Int64:
        // The literal is itself stored as 2^63, the nearest double. A value of exactly 2^63
        // therefore takes the limit and is not cast, which would be undefined behaviour.
        band->SetNoDataValueAsInt64(value >= 9223372036854775807.0 ? std::numeric_limits<std::int64_t>::max()
                                                                    : static_cast<std::int64_t>(value));
        break;
    case GDT_UInt64:
        band->SetNoDataValueAsUInt64(value >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                                                                      : static_cast<std::uint64_t>(value));
        break;
    default:
        band->SetNoDataValue(value);
        break;
    }
}

// The steps of ReadImageInformation that read the dataset alone

/** Whether the dataset or its first band marks its bytes as signed: GDAL 3.6 has no signed byte
 *  type, GeoTIFF and HFA mark such bands instead. */
bool marksSignedBytes(GDALDataset* ds, GDALRasterBand* band1)
{
    const char* dsType = ds->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    const char* bandType = band1->GetMetadataItem("PIXELTYPE", "IMAGE_STRUCTURE");
    // GDAL answers null for an absent item, so each pointer is tested before a string is made from
    // it.
    return (dsType != nullptr && std::string(dsType) == "SIGNEDBYTE")
           || (bandType != nullptr && std::string(bandType) == "SIGNEDBYTE");
}

/** Sets \a type to the IO's component type of GDAL's \a gdalType (bytes as \a signedBytes tells);
 *  leaves it alone for a GDAL type the IO has none of. */
void componentTypeOf(GDALDataType gdalType, bool signedBytes, ImageIOBase::IOComponentType& type)
{
    switch (gdalType)
    {
    case GDT_Byte:
        type = signedBytes ? ImageIOBase::CHAR : ImageIOBase::UCHAR;
        break;
    case GDT_UInt16:
        type = ImageIOBase::USHORT;
        break;
    case GDT_Int16:
        type = ImageIOBase::SHORT;
        break;
    case GDT_UInt32:
        type = ImageIOBase::UINT;
        break;
    case GDT_Int32:
        type = ImageIOBase::INT;
        break;
    case GDT_UInt64:
        type = ImageIOBase::ULONG;
        break;
    case GDT_Int64:
        type = ImageIOBase::LONG;
        break;
    case GDT_Float32:
        type = ImageIOBase::FLOAT;
        break;
    case GDT_Float64:
        type = ImageIOBase::DOUBLE;
        break;
    case GDT_CInt16:
        type = ImageIOBase::CSHORT;
        break;
    case GDT_CInt32:
        type = ImageIOBase::CINT;
        break;
    case GDT_CFloat32:
        type = ImageIOBase::CFLOAT;
        break;
    case GDT_CFloat64:
        type = ImageIOBase::CDOUBLE;
        break;
    default:
        break;
    }
}

/** The driver's names and the dataset's projection, in pretty WKT where GDAL can write it. */
void storeDriverAndProjection(itk::MetaDataDictionary& dict, GDALDataset* ds)
{
    GDALDriver* driver = ds->GetDriver();
    storeMeta<std::string>(dict, MetaDataKey::DriverShortNameKey, driver->GetDescription());
    const char* longName = driver->GetMetadataItem(GDAL_DMD_LONGNAME);
    storeMeta<std::string>(dict, MetaDataKey::DriverLongNameKey, longName != nullptr ? longName : "");

    const char* proj = ds->GetProjectionRef();
    // An empty projection stores no key at all; WriteGeoReferencing then finds an empty string and
    // sets no projection.
    if (proj != nullptr && *proj != '\0')
    {
        OGRSpatialReference srs;
        char* pretty = nullptr;
        if (srs.importFromWkt(proj) == OGRERR_NONE && srs.exportToPrettyWkt(&pretty) == OGRERR_NONE)
        {
            storeMeta<std::string>(dict, MetaDataKey::ProjectionRefKey, pretty);
        }
        else
        {
            // A text that GDAL cannot parse or reformat is stored as the dataset gives it, so it
            // is not lost.
            storeMeta<std::string>(dict, MetaDataKey::ProjectionRefKey, proj);
        }
        // The export allocates the text and leaves its release to the caller. When the import
        // failed the pointer is still null, which CPLFree accepts.
        CPLFree(pretty);
    }
}

/** The dataset's ground control points and their projection; none without a projection. */
void storeGCPs(itk::MetaDataDictionary& dict, GDALDataset* ds)
{
    if (ds->GetGCPCount() <= 0)
    {
        return;
    }
    const char* gcpProjText = ds->GetGCPProjection();
    const std::string gcpProj = gcpProjText != nullptr ? gcpProjText : "";
    storeMeta<std::string>(dict, MetaDataKey::GCPProjectionKey, gcpProj);
    // Without a projection the stored count is 0, so both the loop below and a later
    // WriteGeoReferencing pass over the points.
    const unsigned int gcpCount = gcpProj.empty() ? 0 : static_cast<unsigned int>(ds->GetGCPCount());
    storeMeta<unsigned int>(dict, MetaDataKey::GCPCountKey, gcpCount);
    const GDAL_GCP* gcps = ds->GetGCPs();
    for (unsigned int i = 0; i < gcpCount; ++i)
    {
        // The id and info pointers of a point may be null, and a string cannot be made from null,
        // hence the empty texts.
        const GDAL_GCP& g = gcps[i];
        const GCP gcp(g.pszId != nullptr ? g.pszId : "", g.pszInfo != nullptr ? g.pszInfo : "", g.dfGCPPixel,
                      g.dfGCPLine, g.dfGCPX, g.dfGCPY, g.dfGCPZ);
        storeMeta<GCP>(dict, std::string(MetaDataKey::GCPParametersKey) + std::to_string(i), gcp);
    }
}

/** The items of the dataset's default and SUBDATASETS metadata domains, numbered under their keys. */
void storeMetadataDomains(itk::MetaDataDictionary& dict, GDALDataset* ds)
{
    // GDAL's list ends with a null entry, and the list itself is null for a domain without items.
    // The numbers start at 0 and keep the keys apart; WriteGeoReferencing finds the items again by
    // the part before the number.
    const auto storeDomain = [&dict](char** items, const char* key) {
        for (int i = 0; items != nullptr && items[i] != nullptr; ++i)
        {
            storeMeta<std::string>(dict, std::string(key) + std::to_string(i), items[i]);
        }
    };
    storeDomain(ds->GetMetadata(""), MetaDataKey::MetadataKey);
    storeDomain(ds->GetMetadata("SUBDATASETS"), MetaDataKey::SubMetadataKey);
}

/** Stores the colour tables of the bands: with \a ratSupport every table whole, otherwise the last
 *  entry of each palette band's table. Returns whether a palette band was found (without
 *  \a ratSupport); with attribute tables the palette indices are read as they are. */
bool storeColourTables(itk::MetaDataDictionary& dict, GDALDataset* ds, bool ratSupport)
{
    bool palette = false;
    for (int b = 1; b <= ds->GetRasterCount(); ++b)
    {
        GDALRasterBand* band = ds->GetRasterBand(b);
        const GDALColorTable* ct = band->GetColorTable();
        // Without attribute table support, a colour table attached to a band that is not marked as
        // palette index is passed over.
        if (ct == nullptr || (!ratSupport && band->GetColorInterpretation() != GCI_PaletteIndex))
        {
            continue;
        }
        palette = !ratSupport;
        storeMeta<std::string>(dict, MetaDataKey::ColorTableNameKey,
                               GDALGetPaletteInterpretationName(ct->GetPaletteInterpretation()));
        const int count = ct->GetColorEntryCount();
        storeMeta<unsigned int>(dict, MetaDataKey::ColorEntryCountKey, static_cast<unsigned int>(count));
        std::vector<std::vector<double>> entries;
        for (int i = 0; i < count; ++i)
        {
            const GDALColorEntry* e = ct->GetColorEntry(i);
            entries.push_back({double(e->c1), double(e->c2), double(e->c3), double(e->c4)});
        }
        // The type stored under the key depends on ratSupport: a list of entries with it, one
        // entry of four numbers without it. Code that reads the key has to ask for the matching
        // type.
        if (ratSupport)
        {
            storeMeta<std::vector<std::vector<double>>>(dict, MetaDataKey::ColorEntryAsRGBKey, entries);
        }
        else if (!entries.empty())
        {
            storeMeta<std::vector<double>>(dict, MetaDataKey::ColorEntryAsRGBKey, entries.back());
        }
    }
    return palette;
}

/** The nodata values of \a bands (1-based) in their order; a band missing or without one is unset. */
NMNoData readNoData(GDALDataset* ds, const std::vector<int>& bands)
{
    NMNoData nodata;
    for (const int b : bands)
    {
        // A number outside the file, which a band map may contain, gives an unset entry instead of
        // being skipped, so position i of the result still belongs to the i-th band read.
        GDALRasterBand* band = b >= 1 && b <= ds->GetRasterCount() ? ds->GetRasterBand(b) : nullptr;
        double value = 0;
        const bool has = band != nullptr && readBandNoData(band, value);
        nodata.flags.push_back(has);
        nodata.values.push_back(has ? value : 0.0);
    }
    return nodata;
}

} // namespace

// Starts as a one-byte scalar image at full resolution, where the level -1 stands for no overview.
// m_FlagWriteImageInformation is true so that the first Write sets up its output. m_CanStreamWrite
// stays false until CanStreamWrite is asked, and until then Write takes the path that copies whole
// files.
GDALRATImageIO::GDALRATImageIO()
    : m_UpperLeftCorner{1.0, 0.0}
    , m_NbBands(0)
    , m_RGBMode(false)
    , m_NbOverviews(0)
    , m_OverviewIdx(-1)
    , m_LPRDimensions{0, 0}
    , m_LPRSpacing{1.0, -1.0}
    , m_CompressionLevel(7)
    , m_IsIndexed(false)
    , m_DatasetNumber(0)
    , m_RATSupport(false)
    , m_DbRATReadOnly(false)
    , m_RATType(AttributeTable::ATTABLE_TYPE_RAM)
    , m_ImageUpdateMode(false)
    , m_UseForcedLPR(false)
    , m_ImgInfoHasBeenRead(false)
    , m_GDALComponentType(GDT_Byte)
    , m_BytePerPixel(1)
    , m_CreatedNotWritten(false)
    , m_FlagWriteImageInformation(true)
    , m_CanStreamWrite(false)
    , m_IsComplex(false)
    , m_IsVectorImage(false)
{
    NMWatchGDALWrites();
    this->SetNumberOfDimensions(2);
    m_PixelType = SCALAR;
    m_ComponentType = UCHAR;
    m_UseCompression = true;
    m_Spacing[0] = 1.0;
    m_Spacing[1] = 1.0;
    // the toolkit's origin is the centre of the first pixel
    m_Origin[0] = 0.5;
    m_Origin[1] = 0.5;
}

// Closing may still write data of a streamed output, and nothing here reports a failure of it; a
// writer that has to know calls FinishWriting first.
GDALRATImageIO::~GDALRATImageIO()
{
    this->CloseDataset();
}

void GDALRATImageIO::PrintSelf(std::ostream& os, itk::Indent indent) const
{
    Superclass::PrintSelf(os, indent);
    os << indent << "Compression Level : " << m_CompressionLevel << "\n";
    os << indent << "IsComplex (otb side) : " << m_IsComplex << "\n";
    os << indent << "Byte per pixel : " << m_BytePerPixel << "\n";
}

void GDALRATImageIO::SetRATType(AttributeTable::TableType type)
{
    // The object is marked as modified only on a real change, since a new modification time makes
    // an ITK pipeline run again.
    if (m_RATType != type)
    {
        m_RATType = type;
        this->Modified();
    }
}

void GDALRATImageIO::NMLog(const std::string& msg, itk::NMLogEvent::LogEventType type)
{
    this->InvokeEvent(itk::NMLogEvent(msg, type));
}

void GDALRATImageIO::PrintNote(const std::string& msg)
{
    // specified output: kept on standard output
    std::cout << msg << std::endl;
    NMLog(msg, itk::NMLogEvent::NM_LOG_DEBUG);
}

void GDALRATImageIO::ThrowGDALError(const std::string& msg) const
{
    // a write the system refused (a full disk) names the system's cause before the library's text
    const std::string failure = NMTakeGDALWriteFailure(m_FileName);
    itkExceptionMacro(<< msg << " " << (failure.empty() ? std::string() : failure + ": ") << gdalMessage());
}

// Unlike ThrowGDALError this throws only when a failed write is on record for the file, so it can
// follow a GDAL call that reported no error.
void GDALRATImageIO::ThrowOnFailedWrite(const std::string& msg) const
{
    const std::string failure = NMTakeGDALWriteFailure(m_FileName);
    if (!failure.empty())
    {
        itkExceptionMacro(<< msg << " " << failure);
    }
}

// Datasets are released through GDALClose. The smart pointers call this, so resetting one closes
// its file and writes what the driver still holds.
void GDALRATImageIO::DatasetCloser::operator()(GDALDataset* ds) const
{
    GDALClose(GDALDataset::ToHandle(ds));
}

void GDALRATImageIO::CloseDataset()
{
    m_Dataset.reset();
}

// Closes the file and judges the result twice: first by GDAL's error state, then by the write
// failures recorded under the file's name. The dataset is gone afterwards even when this throws.
// In update mode Write ends with this call after each piece.
void GDALRATImageIO::FinishWriting()
{
    NMGDALErrorScope errors;
    // drivers store what they still hold (block index, header, table) when the file closes
    CloseDataset();
    // The deleter passes on no result of the close, so GDAL's last error is the sign that it
    // failed.
    if (CPLGetLastErrorType() == CE_Failure)
    {
        ThrowGDALError("Failed closing '" + m_FileName + "':");
    }
    ThrowOnFailedWrite("Failed writing '" + m_FileName + "':");
}

bool GDALRATImageIO::GDALPixelTypeIsComplex() const
{
    return GDALDataTypeIsComplex(m_GDALComponentType) != 0;
}

// specified: the class's context name
const std::string GDALRATImageIO::ctx = "GDALRATImageIO";

const std::map<std::string, std::string>& GDALRATImageIO::DriversByExtension()
{
    // specified: the extension table
    static const std::map<std::string, std::string> drivers = {
        {"tif", "GTiff"}, {"tiff", "GTiff"}, {"hdr", "ENVI"},  {"img", "HFA"},    {"ntf", "NITF"},
        {"png", "PNG"},   {"jpg", "JPEG"},   {"jpeg", "JPEG"}, {"pix", "PCIDSK"}, {"lbl", "ISIS2"},
        {"kea", "KEA"}};
    return drivers;
}

// Only the last extension of the bare file name counts, in upper or lower case: "scene.v2.TIF"
// gives GTiff, while "/data.v2/scene" gives NOT-FOUND because the directory part is cut off first.
std::string GDALRATImageIO::FilenameToGdalDriverShortName(const std::string& fileName)
{
    const std::map<std::string, std::string>& drivers = DriversByExtension();
    const std::size_t sep = fileName.find_last_of("/\\");
    const std::string base = sep == std::string::npos ? fileName : fileName.substr(sep + 1);
    const std::size_t dot = base.find_last_of('.');
    if (dot == std::string::npos)
    {
        return "NOT-FOUND";
    }
    std::string ext = base.substr(dot + 1);
    // The parameter is an unsigned char because tolower is undefined for the negative values a
    // plain char may have in names outside ASCII.
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    const auto it = drivers.find(ext);
    return it == drivers.end() ? "NOT-FOUND" : it->second;
}

bool GDALRATImageIO::KeepsTablesInside(const std::string& driver)
{
    return driver == "HFA" || driver == "KEA";
}

// An extension missing from the table answers false here too, so false alone does not mean that
// tables are kept inside the file.
bool GDALRATImageIO::KeepsTablesOutside(const std::string& fileName)
{
    const std::string driver = FilenameToGdalDriverShortName(fileName);
    return driver != "NOT-FOUND" && !KeepsTablesInside(driver);
}

std::string GDALRATImageIO::GetGdalWriteImageFileName(const std::string& driverName,
                                                      const std::string& fileName) const
{
    // ENVI files are named by their data file; the header beside it carries ".hdr"
    return driverName == "ENVI" ? System::GetRootName(fileName) : fileName;
}

GDALRATImageIO::DatasetPointer GDALRATImageIO::OpenDataset(bool update) const
{
    const std::string driver = FilenameToGdalDriverShortName(m_FileName);
    return DatasetPointer(openWithDriver(GetGdalWriteImageFileName(driver, m_FileName), driver, update));
}

// True means that an open was tried, not that it worked, so callers still test m_Dataset for null.
// A dataset that is already open is kept as it is, even when update is asked for and it was opened
// for reading.
bool GDALRATImageIO::EnsureDataset(bool update)
{
    if (m_Dataset != nullptr)
    {
        return false;
    }
    m_Dataset = OpenDataset(update);
    return true;
}

bool GDALRATImageIO::CanReadFile(const char* fileName)
{
    if (fileName == nullptr)
    {
        return false;
    }
    const std::string driver = FilenameToGdalDriverShortName(fileName);
    if (registeredDriver(driver) == nullptr)
    {
        return false;
    }
    NMGDALErrorScope quiet;
    // specified: opened and closed here, then again by ReadImageInformation and by Read
    return DatasetPointer(openWithDriver(GetGdalWriteImageFileName(driver, fileName), driver, false)) != nullptr;
}

// Maps a pixel position to ground coordinates by the affine geotransform. With {1000, 30, 0, 5000,
// 0, -30} the position (10, 20) gives 1300 and 4400. Without an open dataset the outputs stay
// untouched; without a geotransform they receive the pixel position itself. Both cases answer
// false.
bool GDALRATImageIO::GDALInfoReportCorner(const char*, double x, double y, double& geoX, double& geoY) const
{
    if (m_Dataset == nullptr)
    {
        return false;
    }
    double gt[6];
    if (m_Dataset->GetGeoTransform(gt) != CE_None)
    {
        geoX = x;
        geoY = y;
        return false;
    }
    geoX = gt[0] + gt[1] * x + gt[2] * y;
    geoY = gt[3] + gt[4] * x + gt[5] * y;
    return true;
}

// Takes the levels of band 1 as those of the image. m_OvvSize gets one entry for each counted
// level, which lets other methods check an index against m_NbOverviews alone. Without a dataset or
// a band the count is 0.
void GDALRATImageIO::ReadOverviewSizes()
{
    m_OvvSize.clear();
    m_NbOverviews = 0;
    GDALRasterBand* band = m_Dataset != nullptr ? m_Dataset->GetRasterBand(1) : nullptr;
    if (band == nullptr)
    {
        return;
    }
    m_NbOverviews = band->GetOverviewCount();
    for (int i = 0; i < m_NbOverviews; ++i)
    {
        GDALRasterBand* ovv = band->GetOverview(i);
        m_OvvSize.push_back({static_cast<unsigned int>(ovv->GetXSize()), static_cast<unsigned int>(ovv->GetYSize())});
    }
}

// Divides the full-resolution extent by the size of the level: 1000 columns of 30 on a level of
// 500 columns give 60, and 800 rows of -30 on 400 rows give -60, so the sign of the row spacing is
// kept. The index must name an existing level; it is not checked here.
void GDALRATImageIO::LevelSpacing(int idx, double& sx, double& sy) const
{
    // the level covers the same extent as the full-resolution grid
    const double ulx = m_UpperLeftCorner[0];
    const double uly = m_UpperLeftCorner[1];
    sx = ((m_LPRDimensions[0] * m_LPRSpacing[0] + ulx) - ulx) / m_OvvSize[idx][0];
    sy = -((uly - (m_LPRDimensions[1] * m_LPRSpacing[1] + uly)) / m_OvvSize[idx][1]);
}

// Does its work once: m_ImgInfoHasBeenRead is set on the last line, so later calls return at once,
// while an attempt that threw is repeated by the next call. The order of steps matters. The band
// count and the pixel type must stand before BandsToRead is asked, and the palette expansion comes
// last because it multiplies m_NbBands.
void GDALRATImageIO::ReadImageInformation()
{
    if (m_ImgInfoHasBeenRead)
    {
        return;
    }

    NMGDALErrorScope errors;
    EnsureDataset(false);
    // specified: a dataset opened here is closed again on return, so Read opens the file anew
    NMDatasetCloser closer(this, true);
    if (m_Dataset == nullptr)
    {
        ThrowGDALError("Failed opening '" + m_FileName + "':");
    }
    GDALDataset* ds = m_Dataset.get();
    if (ds->GetRasterCount() < 1)
    {
        itkExceptionMacro(<< "'" << m_FileName << "' holds no raster band!");
    }

    // The full-resolution size is kept apart from m_Dimensions, which a selected level replaces
    // below. LevelSpacing and updateOverviewInfo need it again later.
    m_LPRDimensions[0] = ds->GetRasterXSize();
    m_LPRDimensions[1] = ds->GetRasterYSize();
    this->SetNumberOfDimensions(2);
    m_Dimensions[0] = m_LPRDimensions[0];
    m_Dimensions[1] = m_LPRDimensions[1];
    m_NbBands = ds->GetRasterCount();
    this->SetNumberOfComponents(m_NbBands);

    ReadOverviewSizes();
    // A level chosen earlier that this file does not have is passed over, and the image keeps its
    // full-resolution size.
    const bool levelSelected = m_OverviewIdx >= 0 && m_OverviewIdx < m_NbOverviews;
    if (levelSelected)
    {
        m_Dimensions[0] = m_OvvSize[m_OverviewIdx][0];
        m_Dimensions[1] = m_OvvSize[m_OverviewIdx][1];
    }

    m_FileType = Binary;

    GDALRasterBand* band1 = ds->GetRasterBand(1);
    // Band 1 decides the component type of the whole image; GDAL converts bands of another type
    // when Read asks for this one.
    m_GDALComponentType = band1->GetRasterDataType();
    const bool signedBytes = m_GDALComponentType == GDT_Byte && marksSignedBytes(ds, band1);
    if (signedBytes)
    {
        PrintNote("Got a hidden SIGNEDBYTE!");
    }
    componentTypeOf(m_GDALComponentType, signedBytes, m_ComponentType);
    // Despite its name this is the size of one component: a pixel of three UInt16 bands has 2
    // here, and Read multiplies by the number of bands.
    m_BytePerPixel = static_cast<int>(this->GetComponentSize());

    // The first case that fits wins: complex data, then a single band, then RGB mode, and the band
    // map only after these.
    if (GDALPixelTypeIsComplex())
    {
        if (!m_IsComplex && m_IsVectorImage)
        {
            // real and imaginary parts become separate components
            this->SetNumberOfComponents(2 * m_NbBands);
            m_PixelType = VECTOR;
        }
        else
        {
            m_PixelType = COMPLEX;
        }
    }
    else if (m_NbBands < 2)
    {
        this->SetNumberOfComponents(1);
        m_PixelType = SCALAR;
    }
    else if (m_RGBMode)
    {
        this->SetNumberOfComponents(3);
        m_PixelType = RGB;
    }
    else if (m_BandMap.empty() || m_BandMap.size() > static_cast<std::size_t>(m_NbBands))
    {
        m_PixelType = VECTOR;
    }
    else
    {
        // The map {3, 1} on a file of four bands gives two components; a map of one entry gives a
        // scalar image.
        this->SetNumberOfComponents(static_cast<unsigned int>(m_BandMap.size()));
        m_PixelType = m_BandMap.size() == 1 ? SCALAR : VECTOR;
    }

    itk::MetaDataDictionary& dict = this->GetMetaDataDictionary();
    // These values stand when the file has no geotransform: pixels of size 1 with rows running
    // downwards. m_Origin is then left as it was.
    m_Spacing[0] = m_LPRSpacing[0] = 1.0;
    m_Spacing[1] = m_LPRSpacing[1] = -1.0;

    storeDriverAndProjection(dict, ds);
    storeGCPs(dict, ds);

    double gt[6];
    if (ds->GetGeoTransform(gt) == CE_None)
    {
        storeMeta<MetaDataKey::VectorType>(dict, MetaDataKey::GeoTransformKey, MetaDataKey::VectorType(gt, gt + 6));
        m_UpperLeftCorner = {gt[0], gt[3]};
        m_Spacing[0] = m_LPRSpacing[0] = gt[1];
        m_Spacing[1] = m_LPRSpacing[1] = gt[5];
        // GDAL gives the outer corner of the first pixel, the toolkit wants its centre: corner
        // 1000 with spacing 30 gives 1015. WriteGeoReferencing takes the half pixel off again.
        m_Origin[0] = gt[0] + 0.5 * gt[1];
        m_Origin[1] = gt[3] + 0.5 * gt[5];
    }
    if (levelSelected)
    {
        LevelSpacing(m_OverviewIdx, m_Spacing[0], m_Spacing[1]);
    }

    storeMetadataDomains(dict, ds);

    const double cols = m_Dimensions[0];
    const double rows = m_Dimensions[1];
    const struct
    {
        const char* key;
        double x, y;
    } corners[] = {{MetaDataKey::UpperLeftCornerKey, 0, 0},
                   {MetaDataKey::UpperRightCornerKey, cols, 0},
                   {MetaDataKey::LowerLeftCornerKey, 0, rows},
                   {MetaDataKey::LowerRightCornerKey, cols, rows}};
    for (const auto& corner : corners)
    {
        double gx = 0;
        double gy = 0;
        // The answer needs no check, since without a geotransform the corner is stored in pixel
        // coordinates.
        GDALInfoReportCorner(corner.key, corner.x, corner.y, gx, gy);
        storeMeta<MetaDataKey::VectorType>(dict, corner.key, MetaDataKey::VectorType{gx, gy});
    }

    // with attribute tables the palette indices are read as they are
    const bool palette = storeColourTables(dict, ds, m_RATSupport);
    // With attribute table support palette is false, so an earlier m_IsIndexed is cleared. Without
    // support and without a palette band the flag keeps its value.
    if (m_RATSupport || palette)
    {
        m_IsIndexed = palette;
    }

    // palette colours have no nodata value; other bands keep theirs in the order they are read
    const NMNoData nodata = m_IsIndexed ? NMNoData() : readNoData(ds, BandsToRead());
    NMWriteNoData(dict, nodata.any() ? nodata : NMNoData());

    // A palette file of one band counts four components from here on. Read sees m_IsIndexed and
    // has ReadPalette fill them from band 1, so the changed count is not taken for bands of the
    // file.
    if (m_IsIndexed)
    {
        // palette indices are expanded to RGBA
        m_NbBands *= 4;
        this->SetNumberOfComponents(m_NbBands);
        m_PixelType = VECTOR;
    }

    m_ImgInfoHasBeenRead = true;
}

// Selects an overview level, or full resolution with -1; other numbers outside the known levels
// are ignored without notice. The levels become known when the image information is read, so
// before that only -1 is accepted.
void GDALRATImageIO::SetOverviewIdx(int idx)
{
    if (idx < -1 || idx >= m_NbOverviews)
    {
        return;
    }
    m_OverviewIdx = idx;
    updateOverviewInfo();
}

// Gives columns and then rows of a level, or an empty vector for an unknown level, so the result
// has to be tested before it is indexed.
std::vector<unsigned int> GDALRATImageIO::GetOverviewSize(int idx) const
{
    if (idx < 0 || idx >= m_NbOverviews)
    {
        return std::vector<unsigned int>();
    }
    return m_OvvSize[idx];
}

// Brings m_Dimensions and m_Spacing in line with m_OverviewIdx. If nothing has been read yet,
// ReadImageInformation does this along with the rest; otherwise the sizes kept from that reading
// are enough and the file is not opened.
void GDALRATImageIO::updateOverviewInfo()
{
    if (!m_ImgInfoHasBeenRead)
    {
        this->ReadImageInformation();
        return;
    }
    if (m_OverviewIdx < 0)
    {
        m_Dimensions[0] = m_LPRDimensions[0];
        m_Dimensions[1] = m_LPRDimensions[1];
        m_Spacing[0] = m_LPRSpacing[0];
        m_Spacing[1] = m_LPRSpacing[1];
        return;
    }
    m_Dimensions[0] = m_OvvSize[m_OverviewIdx][0];
    m_Dimensions[1] = m_OvvSize[m_OverviewIdx][1];
    LevelSpacing(m_OverviewIdx, m_Spacing[0], m_Spacing[1]);
}

// Reads a window of the band as columns by lines indices and writes the colour of each one as four
// components. The buffer must have room for columns times lines pixels of GetNumberOfComponents()
// components.
void GDALRATImageIO::ReadPalette(GDALRasterBand* band, int columns, int lines, int xoff, int yoff, int xsize,
                                 int ysize, void* buffer)
{
    // One factor is widened before the multiplication: 50000 by 50000 pixels are 2500000000, more
    // than an int of 32 bits holds.
    const std::size_t pixels = static_cast<std::size_t>(columns) * lines;
    std::vector<GInt32> indices(pixels);
    if (band->RasterIO(GF_Read, xoff, yoff, xsize, ysize, indices.data(), columns, lines, GDT_Int32, 0, 0,
                       nullptr) != CE_None)
    {
        ThrowGDALError("Failed reading the palette indices of '" + m_FileName + "':");
    }

    // colours are written in the component type, whatever width the index has
    const GDALColorTable* ct = band->GetColorTable();
    const std::size_t pixelBytes = static_cast<std::size_t>(this->GetNumberOfComponents()) * m_BytePerPixel;
    unsigned char* out = static_cast<unsigned char*>(buffer);
    for (std::size_t p = 0; p < pixels; ++p, out += pixelBytes)
    {
        // An index beyond the end of the table has no entry, and its pixel becomes 0, 0, 0, 0.
        const GDALColorEntry* e = ct->GetColorEntry(indices[p]);
        GInt32 rgba[4] = {0, 0, 0, 0};
        if (e != nullptr)
        {
            rgba[0] = e->c1;
            rgba[1] = e->c2;
            rgba[2] = e->c3;
            rgba[3] = e->c4;
        }
        // Converts the four Int32 values to the component type and places them m_BytePerPixel
        // apart. For a UInt16 band that makes 2 bytes each and 8 bytes for a pixel of four
        // components.
        GDALCopyWords(rgba, GDT_Int32, sizeof(GInt32), out, m_GDALComponentType, m_BytePerPixel, 4);
    }
}

// Gives the 1-based bands in the order in which they fill the components of a pixel. Read and the
// nodata step of ReadImageInformation both use this list, so component i and nodata value i belong
// to the same band.
std::vector<int> GDALRATImageIO::BandsToRead() const
{
    std::vector<int> bands;
    const int nb = m_NbBands;
    if (m_PixelType == RGB)
    {
        // RGB needs three bands, and a file with fewer repeats its last one: two bands give 1, 2,
        // 2. Entries of the band map then replace the front of the list, so the map {2, 1} turns
        // this into 2, 1, 2.
        bands = {std::min(nb, 1), std::min(nb, 2), std::min(nb, 3)};
        for (std::size_t i = 0; i < m_BandMap.size() && i < 3; ++i)
        {
            bands[i] = m_BandMap[i];
        }
    }
    else if (!m_BandMap.empty())
    {
        bands = m_BandMap;
    }
    else
    {
        for (int b = 1; b <= nb; ++b)
        {
            bands.push_back(b);
        }
    }
    return bands;
}

// Fills the buffer with m_IORegion, counted in the grid of the selected level.
// ReadImageInformation must have run before, since the component type, the band count, the
// spacings and the palette flag come from it. A null buffer is ignored.
void GDALRATImageIO::Read(void* buffer)
{
    if (buffer == nullptr)
    {
        return;
    }

    const int columns = static_cast<int>(m_IORegion.GetSize()[0]);
    const int lines = static_cast<int>(m_IORegion.GetSize()[1]);
    const int firstColumn = static_cast<int>(m_IORegion.GetIndex()[0]);
    const int firstLine = static_cast<int>(m_IORegion.GetIndex()[1]);

    const bool atLevel = m_OverviewIdx >= 0 && m_OverviewIdx < m_NbOverviews;
    NMGDALErrorScope errors;
    // At full resolution GDAL reads the lines of an uncompressed GeoTIFF straight into the buffer
    // instead of through its block cache, which closing the dataset empties after every piece:
    // each piece would otherwise map fresh cache memory and copy every pixel twice. A setting of
    // the user's is kept; compressed files and other formats read as before.
    CPLConfigOptionSetter directLines("GTIFF_DIRECT_IO", atLevel ? nullptr : "YES", true);
    // specified: every read opens the file for itself (a streamed update reads once per piece)
    EnsureDataset(false);
    // closed on every path: a failed read must not leave a handle for the next one
    NMDatasetCloser closer(this, true);
    if (m_Dataset == nullptr)
    {
        ThrowGDALError("Failed opening '" + m_FileName + "':");
    }

    // At full resolution the window in the file and the buffer have the same size, so pixels are
    // taken one to one.
    int wx = firstColumn;
    int wy = firstLine;
    int wcols = columns;
    int wlines = lines;
    if (atLevel)
    {
        // the region lies in the level's grid; GDAL decimates the full-resolution window
        const double ULx = m_UpperLeftCorner[0];
        const double ULy = m_UpperLeftCorner[1];
        const double ulx = ULx + firstColumn * m_Spacing[0];
        const double lrx = ulx + columns * m_Spacing[0];
        const double uly = ULy + firstLine * m_Spacing[1];
        const double lry = uly + lines * m_Spacing[1];
        // With a spacing of 30 at full resolution and 60 on the level, 50 level columns from
        // column 100 on begin 6000 from the corner. That makes wx 200 and wcols 100, and GDAL
        // reduces these 100 columns to the 50 of the buffer.
        wx = static_cast<int>((ulx - ULx) / m_LPRSpacing[0]);
        wcols = static_cast<int>((lrx - ulx) / m_LPRSpacing[0]);
        // With a negative row spacing the upper coordinate is the larger one, so the differences
        // run from top to bottom and are divided by the absolute spacing to come out positive.
        wy = static_cast<int>((ULy - uly) / std::abs(m_LPRSpacing[1]));
        wlines = static_cast<int>((uly - lry) / std::abs(m_LPRSpacing[1]));
    }

    // The general read below would deliver the indices themselves, so palette images leave the
    // method here with their colours.
    if (m_IsIndexed)
    {
        ReadPalette(m_Dataset->GetRasterBand(1), columns, lines, wx, wy, wcols, wlines, buffer);
        return;
    }

    std::vector<int> bands = BandsToRead();
    // The components of a pixel lie side by side: three bands of UInt16 are 2 bytes apart, a pixel
    // takes 6 bytes, and a line of 100 columns takes 600.
    const GSpacing bandSpace = m_BytePerPixel;
    GSpacing pixelSpace = static_cast<GSpacing>(bands.size()) * m_BytePerPixel;
    if (!GDALPixelTypeIsComplex() && m_IsComplex && m_IsVectorImage && m_NbBands > 1)
    {
        // two real bands fill the real and imaginary slots of one complex value
        pixelSpace = 2 * m_BytePerPixel;
    }
    const GSpacing lineSpace = pixelSpace * columns;

    if (m_Dataset->RasterIO(GF_Read, wx, wy, wcols, wlines, buffer, columns, lines, m_GDALComponentType,
                            static_cast<int>(bands.size()), bands.data(), pixelSpace, lineSpace, bandSpace,
                            nullptr) != CE_None)
    {
        std::ostringstream msg;
        msg << "Failed reading " << columns << " x " << lines << " pixels at (" << firstColumn << ", " << firstLine
            << ") of '" << m_FileName << "':";
        ThrowGDALError(msg.str());
    }
}

// ---------------------------------------------------------------- writing

namespace
{
// A driver that has only CreateCopy counts as writing too; Write then hands it the image in one go
// instead of in pieces.
bool driverWrites(GDALDriver* driver)
{
    return driver != nullptr && (driver->GetMetadataItem(GDAL_DCAP_CREATE) != nullptr ||
                                 driver->GetMetadataItem(GDAL_DCAP_CREATECOPY) != nullptr);
}
} // namespace

// Takes over the file name even when the answer is no. The reason for a refusal stays in
// m_WriteRefusal, which is empty after an accepted name.
bool GDALRATImageIO::CanWriteFile(const char* fileName)
{
    this->SetFileName(fileName);
    m_WriteRefusal.clear();
    const std::string driverName = FilenameToGdalDriverShortName(m_FileName);
    GDALDriver* driver = registeredDriver(driverName);
    if (driverWrites(driver))
    {
        return true;
    }

    if (driverName == "NOT-FOUND")
    {
        std::string known;
        for (const auto& entry : DriversByExtension())
        {
            // Only extensions whose driver is installed and can write are listed, so the text fits
            // the GDAL in use.
            if (driverWrites(registeredDriver(entry.second)))
            {
                known += (known.empty() ? "" : ", ") + entry.first;
            }
        }
        m_WriteRefusal = "its extension names no GDAL format that is written here (" + known +
                         "; NetCDF: nc)";
    }
    else if (driver == nullptr)
    {
        m_WriteRefusal = "the GDAL driver " + driverName + " that its extension names is not installed";
    }
    else
    {
        m_WriteRefusal = "the GDAL driver " + driverName + " reads such files but does not write them";
    }
    return false;
}

// Has to be called after the file name is set and before the first Write, because Write,
// SetUpOutput and GetWriteBlockRows choose their path by the answer kept in m_CanStreamWrite.
bool GDALRATImageIO::CanStreamWrite()
{
    GDALDriver* driver = registeredDriver(FilenameToGdalDriverShortName(m_FileName));
    m_CanStreamWrite = driver != nullptr && driver->GetMetadataItem(GDAL_DCAP_CREATE) != nullptr;
    return m_CanStreamWrite;
}

void GDALRATImageIO::WriteImageInformation()
{
    // GDAL's rasters have rows and columns only; further layers would be dropped in silence
    for (unsigned int d = 2; d < m_NumberOfDimensions; ++d)
    {
        // A further dimension of size 1 loses nothing and passes: 200 x 100 x 1 is written, 200 x
        // 100 x 5 throws.
        if (m_Dimensions[d] > 1)
        {
            itkExceptionMacro(<< "GDAL Writing failed : '" << m_FileName << "' would keep only the first of "
                              << m_Dimensions[d] << " layers of the " << m_NumberOfDimensions
                              << "-dimensional image, as GDAL's formats hold two dimensions; write it to a NetCDF "
                                 "file (.nc) instead.");
        }
    }
}

// Gives the height of the blocks of the file to be created, where 0 means that no height is
// preferred. SetUpOutput uses the same constant and the same tileSide, and the two places must
// change together; otherwise pieces cut to this height would end inside a block, which would then
// be written more than once.
unsigned int GDALRATImageIO::GetWriteBlockRows() const
{
    // update mode writes into the blocks the file has; GeoTIFF and Imagine files are made with
    // square blocks of our choice
    const std::string driver =
        m_ImageUpdateMode || !m_CanStreamWrite ? std::string() : FilenameToGdalDriverShortName(m_FileName);
    if (driver == "HFA")
    {
        return kImagineBlockSide;
    }
    if (driver != "GTiff")
    {
        return 0;
    }
    return static_cast<unsigned int>(
        tileSide(static_cast<int>(this->GetComponentSize()), static_cast<int>(this->GetNumberOfComponents())));
}

// The size of this region becomes the size of the file that SetUpOutput makes, and Write measures
// its pieces by it.
void GDALRATImageIO::SetForcedLPR(const itk::ImageIORegion& region)
{
    m_ForcedLPR = region;
    m_UseForcedLPR = true;
}

// Replaces the open dataset by the existing file opened for writing, and takes the file's size
// into m_Dimensions so that pieces are measured by the file and not by the image in memory. Throws
// when the file does not open or has too few bands.
void GDALRATImageIO::OpenForUpdate()
{
    CloseDataset();
    // every earlier write of the file was checked when it closed
    NMTakeGDALWriteFailure(m_FileName);
    m_Dataset = OpenDataset(true);
    if (m_Dataset == nullptr)
    {
        ThrowGDALError("Failed opening '" + m_FileName + "' for update:");
    }
    // the buffer keeps the caller's layout; GDAL converts into the file's band type
    int needed = m_NbBands;
    // The file must reach up to the highest band of the map: {2, 5} writes two bands but needs
    // five. A map with more entries than the image has components is not used, as in BandsToWrite.
    if (!m_BandMap.empty() && m_BandMap.size() <= static_cast<std::size_t>(m_NbBands))
    {
        needed = *std::max_element(m_BandMap.begin(), m_BandMap.end());
    }
    if (m_Dataset->GetRasterCount() < needed)
    {
        // The count is copied first because the dataset is already closed when the message is put
        // together.
        const int count = m_Dataset->GetRasterCount();
        CloseDataset();
        itkExceptionMacro(<< "'" << m_FileName << "' has " << count << " band(s), too few to write " << needed
                          << " into!");
    }
    m_Dimensions[0] = m_Dataset->GetRasterXSize();
    m_Dimensions[1] = m_Dataset->GetRasterYSize();
}

// Marks one band for each slot of m_vecRAT, starting at band 1; slots beyond the last band are
// passed over. Called for Imagine files only.
void GDALRATImageIO::SetThematic(GDALDataset* ds) const
{
    const int bands = std::min(static_cast<int>(m_vecRAT.size()), ds->GetRasterCount());
    for (int b = 1; b <= bands; ++b)
    {
        ds->GetRasterBand(b)->SetMetadataItem("LAYER_TYPE", "thematic");
        ds->GetRasterBand(b)->SetMetadataItem("STATISTICS_HISTOBINFUNCTION", "direct");
    }
}

// Needs m_Dataset open, be it a new file or the memory view. ExposeMetaData leaves its target
// alone when a key is absent, so a missing projection stays an empty string and is not set.
void GDALRATImageIO::WriteGeoReferencing()
{
    const itk::MetaDataDictionary& dict = this->GetMetaDataDictionary();
    std::string projection;
    itk::ExposeMetaData<std::string>(dict, MetaDataKey::ProjectionRefKey, projection);

    const bool identity = std::abs(m_Origin[0]) <= 1e-10 && std::abs(m_Origin[1]) <= 1e-10 &&
                          std::abs(m_Spacing[0] - 1) <= 1e-10 && std::abs(m_Spacing[1] - 1) <= 1e-10;
    if (!projection.empty() || identity)
    {
        unsigned int gcpCount = 0;
        itk::ExposeMetaData<unsigned int>(dict, MetaDataKey::GCPCountKey, gcpCount);
        if (gcpCount > 0)
        {
            // GDAL copies the GCPs; the strings only have to outlive SetGCPs
            std::vector<GCP> gcps(gcpCount);
            std::vector<GDAL_GCP> gdalGcps(gcpCount);
            for (unsigned int i = 0; i < gcpCount; ++i)
            {
                itk::ExposeMetaData<GCP>(dict, std::string(MetaDataKey::GCPParametersKey) + std::to_string(i), gcps[i]);
                GDAL_GCP& g = gdalGcps[i];
                g.pszId = const_cast<char*>(gcps[i].m_Id.c_str());
                g.pszInfo = const_cast<char*>(gcps[i].m_Info.c_str());
                g.dfGCPPixel = gcps[i].m_GCPCol;
                g.dfGCPLine = gcps[i].m_GCPRow;
                g.dfGCPX = gcps[i].m_GCPX;
                g.dfGCPY = gcps[i].m_GCPY;
                g.dfGCPZ = gcps[i].m_GCPZ;
            }
            std::string gcpProjection;
            itk::ExposeMetaData<std::string>(dict, MetaDataKey::GCPProjectionKey, gcpProjection);
            m_Dataset->SetGCPs(static_cast<int>(gcpCount), gdalGcps.data(), gcpProjection.c_str());
        }
        if (!projection.empty())
        {
            m_Dataset->SetProjection(projection.c_str());
        }
    }

    // Taking off half a pixel turns the centre of the first pixel into its outer corner: origin
    // 1015 with spacing 30 gives 1000. The two zeros describe a grid without rotation.
    double gt[6] = {m_Origin[0] - 0.5 * m_Spacing[0], m_Spacing[0], 0.0, m_Origin[1] - 0.5 * m_Spacing[1], 0.0,
                    m_Spacing[1]};
    m_Dataset->SetGeoTransform(gt);

    const std::string mdPrefix = MetaDataKey::MetadataKey;
    for (const std::string& key : dict.GetKeys())
    {
        // The metadata keys carry a number after the prefix, so they are picked out by comparing
        // their beginning only.
        if (key.compare(0, mdPrefix.size(), mdPrefix) != 0)
        {
            continue;
        }
        std::string item;
        itk::ExposeMetaData<std::string>(dict, key, item);
        // The split is made at the first equals sign, so "a=b=c" gives the name "a" and the value
        // "b=c". An item without one serves as both name and value.
        const std::size_t eq = item.find('=');
        const std::string name = item.substr(0, eq);
        const std::string value = eq == std::string::npos ? item : item.substr(eq + 1);
        m_Dataset->SetMetadataItem(name.c_str(), value.c_str());
    }
}

// Gives the 1-based target band of each component in turn: with {3, 1} the first component goes to
// band 3 and the second to band 1. A map with more entries than components is ignored, and each
// component goes to the band of its own number.
std::vector<int> GDALRATImageIO::BandsToWrite() const
{
    if (!m_BandMap.empty() && m_BandMap.size() <= static_cast<std::size_t>(m_NbBands))
    {
        return m_BandMap;
    }
    std::vector<int> bands;
    for (int b = 1; b <= m_NbBands; ++b)
    {
        bands.push_back(b);
    }
    return bands;
}

void GDALRATImageIO::WriteNoData()
{
    // the image's components go to the written bands in order, and so do their nodata values
    const NMNoData nodata = NMReadNoData(this->GetMetaDataDictionary());
    const std::vector<int> bands = BandsToWrite();
    for (std::size_t i = 0; i < bands.size(); ++i)
    {
        GDALRasterBand* band = m_Dataset->GetRasterBand(bands[i]);
        // A component without a nodata value leaves the setting of its band alone.
        if (band != nullptr && nodata.has(i))
        {
            writeBandNoData(band, nodata.value(i));
        }
    }
}

// Fills m_Dataset for the coming Write in one of three ways: the existing file in update mode, a
// new file from a driver that has Create, or a view of the caller's buffer when the driver can
// only copy. The component type, its size and the band count are settled first, because the
// creation options and the layout of the view are computed from them.
void GDALRATImageIO::SetUpOutput(const void* buffer)
{
    m_NbBands = static_cast<int>(this->GetNumberOfComponents());
    if (m_Dimensions[0] == 0 && m_Dimensions[1] == 0)
    {
        itkExceptionMacro(<< "Dimensions are not defined.");
    }

    if (m_PixelType == COMPLEX)
    {
        switch (m_ComponentType)
        {
        case CSHORT:
            m_GDALComponentType = GDT_CInt16;
            break;
        case CINT:
            m_GDALComponentType = GDT_CInt32;
            break;
        case CFLOAT:
            m_GDALComponentType = GDT_CFloat32;
            break;
        case CDOUBLE:
            m_GDALComponentType = GDT_CFloat64;
            break;
        // A complex pixel whose component type is a real one has no GDAL type here and is refused
        // before a file is touched.
        default:
            itkExceptionMacro(<< "This complex type is not defined :" << this->GetPixelTypeAsString(m_PixelType));
        }
    }
    else
    {
        switch (m_ComponentType)
        {
        // Signed and unsigned bytes share one GDAL type; the PIXELTYPE option further down tells
        // them apart in the file.
        case CHAR:
        case UCHAR:
            m_GDALComponentType = GDT_Byte;
            break;
        case USHORT:
            m_GDALComponentType = GDT_UInt16;
            break;
        case SHORT:
            m_GDALComponentType = GDT_Int16;
            break;
        case INT:
            m_GDALComponentType = GDT_Int32;
            break;
        case UINT:
            m_GDALComponentType = GDT_UInt32;
            break;
        case LONG:
            m_GDALComponentType = GDT_Int64;
            break;
        case ULONG:
            m_GDALComponentType = GDT_UInt64;
            break;
        case FLOAT:
            m_GDALComponentType = GDT_Float32;
            break;
        case DOUBLE:
            m_GDALComponentType = GDT_Float64;
            break;
        default:
            m_GDALComponentType = GDT_Byte;
            break;
        }
    }
    m_BytePerPixel = GDALGetDataTypeSizeBytes(m_GDALComponentType);
    m_FileType = Binary;

    const std::string driverName = FilenameToGdalDriverShortName(m_FileName);
    if (driverName == "NOT-FOUND")
    {
        itkExceptionMacro(<< "GDAL Writing failed : the image file name '" << m_FileName
                          << "' is not recognized by GDAL.");
    }
    GDALDriver* driver = registeredDriver(driverName);
    const std::string gdalName = GetGdalWriteImageFileName(driverName, m_FileName);
    // a new file: what failed in an earlier file of the name does not concern it
    NMTakeGDALWriteFailure(m_FileName);
    // Only the size of a forced region matters here; its index plays no part in the file's
    // dimensions.
    const int columns = static_cast<int>(m_UseForcedLPR ? m_ForcedLPR.GetSize()[0] : m_Dimensions[0]);
    const int rows = static_cast<int>(m_UseForcedLPR ? m_ForcedLPR.GetSize()[1] : m_Dimensions[1]);

    bool created = false;
    if (m_CanStreamWrite)
    {
        VSIStatBufL stat;
        // Update mode for a file that does not exist yet goes on below and creates it like any new
        // file.
        if (m_ImageUpdateMode && VSIStatL(gdalName.c_str(), &stat) == 0)
        {
            // update mode writes into the existing file and keeps its geo-referencing
            OpenForUpdate();
            // Tells Write that the file has just been opened, so that it is not closed and opened
            // again for this first piece.
            m_CreatedNotWritten = true;
            return;
        }
        CPLStringList options;
        if (driverName == "GTiff")
        {
            const int block = tileSide(m_BytePerPixel, m_NbBands);
            options.SetNameValue("TILED", "YES");
            options.SetNameValue("BLOCKXSIZE", std::to_string(block).c_str());
            options.SetNameValue("BLOCKYSIZE", std::to_string(block).c_str());
            if (m_UseCompression)
            {
                // the tiles of a piece are compressed on all cores
                options.SetNameValue("COMPRESS", "LZW");
                options.SetNameValue("NUM_THREADS", "ALL_CPUS");
            }
        }
        else if (driverName == "HFA")
        {
            options.SetNameValue("COMPRESSED", "TRUE");
            options.SetNameValue("IGNOREUTM", "TRUE");
            options.SetNameValue("BLOCKSIZE", std::to_string(kImagineBlockSide).c_str());
        }
        else if (driverName == "KEA")
        {
            options.SetNameValue("DEFLATE", std::to_string(m_CompressionLevel).c_str());
        }
        if (m_ComponentType == CHAR && driver != nullptr)
        {
            // keeps negative values negative when the file is read again
            const char* list = driver->GetMetadataItem(GDAL_DMD_CREATIONOPTIONLIST);
            // The option is passed only to a driver that lists it, since GDAL warns about creation
            // options a driver does not know.
            if (list != nullptr && std::string(list).find("SIGNEDBYTE") != std::string::npos)
            {
                options.SetNameValue("PIXELTYPE", "SIGNEDBYTE");
            }
        }
        if (driver != nullptr)
        {
            m_Dataset.reset(
                driver->Create(gdalName.c_str(), columns, rows, m_NbBands, m_GDALComponentType, options.List()));
            m_CreatedNotWritten = true;
            created = m_Dataset != nullptr;
        }
    }
    else
    {
        // the view must stay inside the caller's buffer, which holds the image's own grid
        if (m_UseForcedLPR && (static_cast<unsigned long>(columns) > m_Dimensions[0] ||
                               static_cast<unsigned long>(rows) > m_Dimensions[1]))
        {
            itkExceptionMacro(<< "GDAL Writing failed : the forced region of " << columns << " x " << rows
                              << " pixels exceeds the image of " << m_Dimensions[0] << " x " << m_Dimensions[1]
                              << " pixels; " << driverName << " files are written in one piece.");
        }
        // Describes the buffer to GDAL's MEM driver, so no pixel is copied. The line offset spans
        // the rows of the whole image: with 1000 columns, a forced region of 400 and three bands
        // of one byte, PIXELS is 400 but LINEOFFSET is 3000, which steps over the rest of each
        // row.
        std::ostringstream name;
        name << "MEM:::DATAPOINTER=" << reinterpret_cast<std::uintptr_t>(buffer) << ",PIXELS=" << columns
             << ",LINES=" << rows << ",BANDS=" << m_NbBands
             << ",DATATYPE=" << GDALGetDataTypeName(m_GDALComponentType)
             << ",PIXELOFFSET=" << m_BytePerPixel * m_NbBands
             << ",LINEOFFSET=" << static_cast<unsigned long>(m_BytePerPixel) * m_NbBands * m_Dimensions[0]
             << ",BANDOFFSET=" << m_BytePerPixel;
        m_Dataset.reset(openWithDriver(name.str(), "MEM", false));
    }

    if (m_Dataset == nullptr)
    {
        ThrowGDALError("GDAL Writing failed : Impossible to create the image file name '" + m_FileName + "'.");
    }
    // The marks go on a file made by Create; when the dataset is only the view, CreateCopy puts
    // them on the finished copy.
    if (created && driverName == "HFA")
    {
        SetThematic(m_Dataset.get());
    }
    // Both steps need the dataset made above. Set on the view, the values reach the file when the
    // driver's CreateCopy takes them over.
    WriteGeoReferencing();
    WriteNoData();
}

// Has the driver write a complete new file from the view in m_Dataset. The copy comes back open,
// and the caller must close it before the file is complete. Null means that there was no driver or
// no view, or that the driver failed.
GDALRATImageIO::DatasetPointer GDALRATImageIO::CreateCopy()
{
    const std::string driverName = FilenameToGdalDriverShortName(m_FileName);
    GDALDriver* driver = registeredDriver(driverName);
    if (driver == nullptr || m_Dataset == nullptr)
    {
        return nullptr;
    }
    CPLStringList options;
    if (driverName == "JPEG")
    {
        options.SetNameValue("QUALITY", "95");
    }
    else if (driverName == "HFA")
    {
        options.SetNameValue("COMPRESSED", "YES");
        options.SetNameValue("IGNOREUTM", "YES");
    }
    else if (driverName == "KEA")
    {
        options.SetNameValue("DEFLATE", std::to_string(m_CompressionLevel).c_str());
    }
    else if (driverName == "GTiff")
    {
        options.SetNameValue("COMPRESS", "LZW");
    }
    // FALSE asks for a copy that is not strict: the driver may drop or approximate what its format
    // cannot hold instead of failing.
    DatasetPointer copy(driver->CreateCopy(GetGdalWriteImageFileName(driverName, m_FileName).c_str(), m_Dataset.get(),
                                           FALSE, options.List(), nullptr, nullptr));
    if (copy != nullptr && driverName == "HFA")
    {
        SetThematic(copy.get());
    }
    return copy;
}

// With a streaming driver the first call sets up the file and later calls add their m_IORegion to
// the dataset left open. In update mode each call closes the file at its end and the next one
// opens it again. With a driver that only copies, each call writes the whole file anew, so the
// buffer must hold the full image. A null buffer is ignored.
void GDALRATImageIO::Write(const void* buffer)
{
    if (buffer == nullptr)
    {
        return;
    }
    NMGDALErrorScope errors;

    // files of drivers without Create are copied whole from a view of each buffer
    if (!m_CanStreamWrite || (m_FlagWriteImageInformation && m_Dataset == nullptr))
    {
        SetUpOutput(buffer);
        // Cleared so that a later piece does not create the file a second time and lose the pieces
        // already written.
        m_FlagWriteImageInformation = false;
    }

    if (!m_CanStreamWrite)
    {
        DatasetPointer copy = CreateCopy();
        PrintNote("raw DS::copy");
        // the view points into the caller's buffer and must not outlive this call
        CloseDataset();
        if (copy == nullptr)
        {
            ThrowGDALError("GDAL Writing failed : could not copy the image into '" + m_FileName + "':");
        }
        // Closing the copy writes what the driver still holds, so the error state is conclusive
        // only after this line.
        copy.reset();
        PrintNote("raw DS::close");
        if (CPLGetLastErrorType() == CE_Failure)
        {
            ThrowGDALError("GDAL Writing failed : could not copy the image into '" + m_FileName + "':");
        }
        ThrowOnFailedWrite("GDAL Writing failed : could not copy the image into '" + m_FileName + "':");
        return;
    }

    // In update mode FinishWriting closed the file after the piece before, so it is opened again
    // here. Right after SetUpOutput the flag m_CreatedNotWritten prevents this for the first
    // piece.
    if ((m_ImageUpdateMode && !m_CreatedNotWritten) || m_Dataset == nullptr)
    {
        OpenForUpdate();
    }

    const int columns = static_cast<int>(m_IORegion.GetSize()[0]);
    const int lines = static_cast<int>(m_IORegion.GetSize()[1]);
    int xoff = static_cast<int>(m_IORegion.GetIndex()[0]);
    int yoff = static_cast<int>(m_IORegion.GetIndex()[1]);
    if (m_UseForcedLPR)
    {
        for (unsigned int d = 0; d < m_NumberOfDimensions && d < m_ForcedLPR.GetImageDimension(); ++d)
        {
            // The test below then compares the piece with the size of the file that the forced
            // region gave, and not with the image in memory.
            m_Dimensions[d] = m_ForcedLPR.GetSize()[d];
        }
    }
    // a full-size region goes to the origin, unless it is written into an existing file
    if (static_cast<unsigned long>(lines) == m_Dimensions[1] && static_cast<unsigned long>(columns) == m_Dimensions[0] &&
        !m_ImageUpdateMode)
    {
        // A piece that covers a whole file of 400 x 300 may still carry the index (100, 50) of the
        // region it was cut from; written at that offset it would reach beyond the file.
        xoff = 0;
        yoff = 0;
    }

    std::vector<int> bands = BandsToWrite();
    // The step counts all components of the buffer, even when the band map names fewer. With four
    // components of one byte and the map {2, 1} it is 4 bytes, and the last two components are
    // stepped over.
    const GSpacing pixelSpace = static_cast<GSpacing>(m_BytePerPixel) * m_NbBands;
    // RasterIO takes one pointer type for both directions; with GF_Write the buffer is only read,
    // so the cast does not break the caller's const.
    if (m_Dataset->RasterIO(GF_Write, xoff, yoff, columns, lines, const_cast<void*>(buffer), columns, lines,
                            m_GDALComponentType, static_cast<int>(bands.size()), bands.data(), pixelSpace,
                            pixelSpace * columns, m_BytePerPixel, nullptr) != CE_None)
    {
        std::ostringstream msg;
        msg << "Failed writing " << columns << " x " << lines << " pixels at (" << xoff << ", " << yoff << ") into '"
            << m_FileName << "':";
        ThrowGDALError(msg.str());
    }
    // The dataset now holds a piece, so in update mode the next call has to open the file afresh.
    m_CreatedNotWritten = false;

    if (m_ImageUpdateMode)
    {
        // Slot i belongs to band i + 1, and empty slots are skipped. The tables are written before
        // FinishWriting, which closes the dataset.
        for (std::size_t i = 0; i < m_vecRAT.size(); ++i)
        {
            if (m_vecRAT[i].IsNotNull())
            {
                WriteRAT(m_vecRAT[i], static_cast<unsigned int>(i + 1));
            }
        }
        FinishWriting();
    }
    else
    {
        // the pixels reach the file here; a full disk shows only as an error of this call, and
        // an error left from an earlier call of the thread must not count as this one's
        CPLErrorReset();
        m_Dataset->FlushCache();
        const std::string what = "Failed writing " + std::to_string(columns) + " x " + std::to_string(lines) +
                                 " pixels into '" + m_FileName + "':";
        // The dataset stays open here for the next piece; an error of the final close is reported
        // by FinishWriting.
        if (CPLGetLastErrorType() == CE_Failure)
        {
            ThrowGDALError(what);
        }
        ThrowOnFailedWrite(what);
    }
}

// Builds the levels on a handle of its own in update mode. Afterwards the file is open for reading
// if the image information had been read before, and closed otherwise. Failures to store data
// throw, while other failures of the building step are logged as warnings. The method name "NONE"
// leaves the file untouched.
void GDALRATImageIO::BuildOverviews(const std::string& resampling)
{
    if (resampling == "NONE")
    {
        return;
    }
    NMGDALErrorScope errors;
    // the levels are computed, and their blocks compressed, on all cores unless the user has
    // chosen otherwise; the GeoTIFF driver takes its compression threads when the file opens.
    // Under a small block cache (the user's, or one a caller holds small to stream) one core:
    // every core reads its own chunk of compressed tiles back (tens of MB on wide images), and
    // with too few cached blocks GDAL's decoding threads can wait on each other for good
    CPLConfigOptionSetter allCores("GDAL_NUM_THREADS", GDALGetCacheMax64() < kThreadedOverviewCacheBytes ? "1" : "ALL_CPUS",
                                   true);
    // Closing first brings the data still held by the open dataset into the file before it is
    // opened again.
    CloseDataset();
    m_Dataset = OpenDataset(true);
    if (m_Dataset == nullptr)
    {
        NMLog("Failed opening dataset for overview generation! " + gdalMessage(), itk::NMLogEvent::NM_LOG_WARN);
        // The read-only handle is restored only for an IO whose image information has been read,
        // as at the end of the method.
        if (m_ImgInfoHasBeenRead)
        {
            m_Dataset = OpenDataset(false);
        }
        return;
    }
    if (m_Dataset->GetRasterCount() == 0)
    {
        CloseDataset();
        return;
    }

    // For 1500 x 1100 pixels the factors are 2 and 4, since 1100 / 8 falls below 256. With a side
    // under 512 the list is empty.
    std::vector<int> factors = nmOverviewFactors(m_Dataset->GetRasterXSize(), m_Dataset->GetRasterYSize());
    const std::string what = "Failed building overviews with '" + resampling + "' for '" + m_FileName + "':";
    if (m_Dataset->BuildOverviews(resampling.c_str(), static_cast<int>(factors.size()), factors.data(), 0, nullptr,
                                  GDALDummyProgress, nullptr, nullptr) != CE_None)
    {
        // levels that could not be stored leave the file without them, or without its pixels
        if (CPLGetLastErrorNo() == CPLE_FileIO)
        {
            CloseDataset();
            ThrowGDALError(what);
        }
        NMLog(what + " " + gdalMessage(), itk::NMLogEvent::NM_LOG_WARN);
    }
    // Errors of the building step have been dealt with by now. The reset makes the check after the
    // close see only what the close itself reports.
    CPLErrorReset();
    CloseDataset();
    if (CPLGetLastErrorType() == CE_Failure)
    {
        ThrowGDALError(what);
    }
    ThrowOnFailedWrite(what);
    if (m_ImgInfoHasBeenRead)
    {
        m_Dataset = OpenDataset(false);
        // Counts the new levels, so that SetOverviewIdx accepts them from here on. If the file did
        // not open again, the count becomes 0.
        ReadOverviewSizes();
    }
}

} // namespace otb
