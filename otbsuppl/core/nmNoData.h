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

/** Whether a pixel of type \a T holds \a value itself: an integer type a whole number within
 *  its range, a floating-point type any value of its range, infinities and NaN. */
template <class T>
bool NMPixelHolds(double value)
{
    if (std::is_floating_point<T>::value)
    {
        return !std::isfinite(value) || std::abs(value) <= static_cast<double>(std::numeric_limits<T>::max());
    }
    // 2^digits is the first value above the range, exact also for the 64-bit types
    const double upper = std::ldexp(1.0, std::numeric_limits<T>::digits);
    return value == std::trunc(value) && value >= static_cast<double>(std::numeric_limits<T>::lowest()) &&
           value < upper;
}

/** Whether pixels of the IO component code hold \a value itself (NMPixelHolds). */
inline bool NMPixelTypeHolds(otb::ImageIOBase::IOComponentType type, double value)
{
    bool holds = false;
    NMDispatchPixel(type, [&](auto pixel) { holds = NMPixelHolds<typename decltype(pixel)::Type>(value); });
    return holds;
}

/** The nodata value of an image's first band as its pixels of type \a TPixel hold it. An image
 *  without one, or with a value that the pixel type cannot hold, has no nodata pixels; a NaN
 *  value marks the NaN pixels. */
template <class TPixel>
class NMPixelNoData
{
public:
    NMPixelNoData() = default;
    explicit NMPixelNoData(const itk::MetaDataDictionary& dict)
    {
        const NMNoData nodata = NMReadNoData(dict);
        if (nodata.has(0) && NMPixelHolds<TPixel>(nodata.value(0)))
        {
            mValue = static_cast<TPixel>(nodata.value(0));
            mbAny = true;
            mbNaN = std::isnan(nodata.value(0));
        }
    }

    /** Whether any pixel can be nodata. */
    bool any() const { return mbAny; }
    /** Whether \a pixel is the nodata value. */
    bool is(TPixel pixel) const
    {
        if (!mbAny)
        {
            return false;
        }
        if constexpr (std::is_floating_point<TPixel>::value)
        {
            if (mbNaN)
            {
                return std::isnan(pixel);
            }
        }
        return pixel == mValue;
    }
    TPixel value() const { return mValue; }

private:
    TPixel mValue = TPixel(0);
    bool mbAny = false;
    bool mbNaN = false;
};

#endif
