#ifndef NMNODATA_H
#define NMNODATA_H

#include <cmath>
#include <cstddef>
#include <limits>
#include <type_traits>
#include <vector>

#include "itkMetaDataDictionary.h"
#include "itkMetaDataObject.h"
#include "nmPixelTypes.h"
#include "otbMetaDataKey.h"

/** \brief The nodata value of each band of an image, as its metadata dictionary carries it from
 *  the reading IO through the filters to the writing IO.
 *
 * The dictionary keeps OTB's two keys, one entry per band: NoDataValueAvailable (bool) and
 * NoDataValue (double). A band without an entry has no nodata value.
 */
struct NMNoData
{
    std::vector<bool> flags;
    std::vector<double> values;

    bool has(std::size_t band) const { return band < flags.size() && band < values.size() && flags[band]; }
    double value(std::size_t band) const { return values[band]; }
    bool any() const
    {
        for (std::size_t b = 0; b < flags.size(); ++b)
        {
            if (has(b))
            {
                return true;
            }
        }
        return false;
    }
};

inline NMNoData NMReadNoData(const itk::MetaDataDictionary& dict)
{
    NMNoData nodata;
    itk::ExposeMetaData<std::vector<bool>>(dict, otb::MetaDataKey::NoDataValueAvailable, nodata.flags);
    itk::ExposeMetaData<std::vector<double>>(dict, otb::MetaDataKey::NoDataValue, nodata.values);
    return nodata;
}

/** Stores \a nodata in \a dict; an empty one removes both keys, so that no value of an earlier
 *  image stays behind. */
inline void NMWriteNoData(itk::MetaDataDictionary& dict, const NMNoData& nodata)
{
    if (nodata.flags.empty())
    {
        dict.Erase(otb::MetaDataKey::NoDataValueAvailable);
        dict.Erase(otb::MetaDataKey::NoDataValue);
        return;
    }
    itk::EncapsulateMetaData<std::vector<bool>>(dict, otb::MetaDataKey::NoDataValueAvailable, nodata.flags);
    itk::EncapsulateMetaData<std::vector<double>>(dict, otb::MetaDataKey::NoDataValue, nodata.values);
}

/** One nodata value for all \a bands bands. */
inline NMNoData NMUniformNoData(double value, std::size_t bands)
{
    NMNoData nodata;
    nodata.flags.assign(bands, true);
    nodata.values.assign(bands, value);
    return nodata;
}

/** Whether pixels of the IO component code hold \a value itself: an integer type a whole number
 *  within its range, a floating-point type any value of its range, infinities and NaN. */
inline bool NMPixelTypeHolds(otb::ImageIOBase::IOComponentType type, double value)
{
    bool holds = false;
    NMDispatchPixel(type, [&](auto pixel) {
        typedef typename decltype(pixel)::Type T;
        if (std::is_floating_point<T>::value)
        {
            holds = !std::isfinite(value) || std::abs(value) <= static_cast<double>(std::numeric_limits<T>::max());
            return;
        }
        // 2^digits is the first value above the range, exact also for the 64-bit types
        const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
        holds = value == std::trunc(value) && value >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
                value < upper;
    });
    return holds;
}

#endif
