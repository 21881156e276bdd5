#ifndef otbGDALBlockCacheLimit_h
#define otbGDALBlockCacheLimit_h

#include "gdal.h"

namespace otb
{

/** Holds GDAL's block cache to at most \a bytes while the scope lasts and gives it back its
 *  size on leaving. The cache is GDAL's default share of the machine's memory unless the user
 *  sets another: a run that reads and writes its own files block by block would otherwise keep
 *  every block of them, a whole image, in memory. A smaller cache set by the user is kept. */
class NMGDALBlockCacheLimit
{
public:
    explicit NMGDALBlockCacheLimit(GIntBig bytes) : mPrevious(GDALGetCacheMax64())
    {
        if (bytes < mPrevious)
        {
            GDALSetCacheMax64(bytes);
        }
    }
    ~NMGDALBlockCacheLimit() { GDALSetCacheMax64(mPrevious); }

    NMGDALBlockCacheLimit(const NMGDALBlockCacheLimit&) = delete;
    NMGDALBlockCacheLimit& operator=(const NMGDALBlockCacheLimit&) = delete;

private:
    GIntBig mPrevious;
};

} // namespace otb

#endif
