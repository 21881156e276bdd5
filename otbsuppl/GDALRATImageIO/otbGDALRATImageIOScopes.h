#ifndef otbGDALRATImageIOScopes_h
#define otbGDALRATImageIOScopes_h

#include <string>

#include "cpl_conv.h"
#include "cpl_error.h"
#include "otbGDALRATImageIO.h"

namespace otb
{

// What every operation of the GDAL image IO opens and closes around its GDAL calls, shared by its
// pixel and its attribute table sources.

/** Collects GDAL's messages for our exceptions and warnings instead of printing them. */
class NMGDALErrorScope
{
public:
    NMGDALErrorScope() : mPusher(CPLQuietErrorHandler) { CPLErrorReset(); }

private:
    CPLErrorHandlerPusher mPusher;
};

inline std::string gdalMessage()
{
    const char* msg = CPLGetLastErrorMsg();
    return (msg != nullptr && *msg != '\0') ? std::string(msg) : std::string("GDAL gave no reason");
}

/** Reads uncompressed GeoTIFF files on this thread straight into the caller's buffer while the
 *  scope lasts, instead of through GDAL's block cache: the read of a large region would otherwise
 *  copy every strip twice, the first time into cache blocks of memory never touched before. A
 *  choice of the user's (the option GTIFF_DIRECT_IO set) is kept. */
class NMGDALDirectReadScope
{
public:
    NMGDALDirectReadScope() : mbSet(CPLGetConfigOption("GTIFF_DIRECT_IO", nullptr) == nullptr)
    {
        if (mbSet)
        {
            CPLSetThreadLocalConfigOption("GTIFF_DIRECT_IO", "YES");
        }
    }
    ~NMGDALDirectReadScope()
    {
        if (mbSet)
        {
            CPLSetThreadLocalConfigOption("GTIFF_DIRECT_IO", nullptr);
        }
    }
    NMGDALDirectReadScope(const NMGDALDirectReadScope&) = delete;
    NMGDALDirectReadScope& operator=(const NMGDALDirectReadScope&) = delete;

private:
    bool mbSet;
};

/** Closes the IO's dataset on leaving the scope when the operation opened it itself. */
class NMDatasetCloser
{
public:
    NMDatasetCloser(GDALRATImageIO* io, bool active) : mIO(io), mbActive(active) {}
    ~NMDatasetCloser()
    {
        if (mbActive)
        {
            mIO->CloseDataset();
        }
    }
    NMDatasetCloser(const NMDatasetCloser&) = delete;
    NMDatasetCloser& operator=(const NMDatasetCloser&) = delete;

private:
    GDALRATImageIO* mIO;
    bool mbActive;
};

} // namespace otb

#endif
