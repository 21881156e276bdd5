#ifndef nmValueConversion_h
#define nmValueConversion_h

#include <cmath>
#include <limits>
#include <type_traits>

namespace otb
{

/** The whole number of a pixel value as a table key or category: integer values keep their
 *  value (unsigned 64-bit values from 2^63 up wrap to negative numbers), floating values are
 *  truncated toward zero and saturate at the 64-bit range. False, leaving \a key, for NaN,
 *  which names no key. */
template <class TValue>
inline bool NMValueToKey(TValue value, long long& key)
{
    if constexpr (std::is_floating_point<TValue>::value)
    {
        if (std::isnan(value))
        {
            return false;
        }
        // 2^63 is exact in every floating type; C++ leaves conversions beyond the range undefined
        constexpr TValue limit = static_cast<TValue>(9223372036854775808.0);
        if (value >= limit)
        {
            key = std::numeric_limits<long long>::max();
        }
        else if (value < -limit)
        {
            key = std::numeric_limits<long long>::min();
        }
        else
        {
            key = static_cast<long long>(value);
        }
        return true;
    }
    else
    {
        key = static_cast<long long>(value);
        return true;
    }
}

/** A real table value as a pixel: floating types take the nearest value; integer types the
 *  value truncated toward zero, saturated at the type's range, NaN giving 0. */
template <class TPixel>
inline TPixel NMRealToPixel(double value)
{
    if constexpr (std::is_floating_point<TPixel>::value)
    {
        return static_cast<TPixel>(value);
    }
    else
    {
        if (std::isnan(value))
        {
            return TPixel(0);
        }
        const double t = std::trunc(value);
        // the type's maximum rounds up to a power of two in double, which itself no longer fits
        if (t >= static_cast<double>(std::numeric_limits<TPixel>::max()))
        {
            return std::numeric_limits<TPixel>::max();
        }
        if (t <= static_cast<double>(std::numeric_limits<TPixel>::lowest()))
        {
            return std::numeric_limits<TPixel>::lowest();
        }
        return static_cast<TPixel>(t);
    }
}

/** An integer table value as a pixel: integer types keep its low-order bits (two's complement
 *  wrap), floating types take the nearest value. */
template <class TPixel>
inline TPixel NMIntegerToPixel(long long value)
{
    return static_cast<TPixel>(value);
}

/** The largest whole number up to which a pixel type holds every whole number exactly: the
 *  type's maximum for integer types, 2^24 for float and 2^53 for double. */
template <class TPixel>
constexpr unsigned long long NMLargestWholeValue()
{
    if constexpr (std::is_floating_point<TPixel>::value)
    {
        return 1ull << std::numeric_limits<TPixel>::digits;
    }
    else
    {
        return static_cast<unsigned long long>(std::numeric_limits<TPixel>::max());
    }
}

} // namespace otb

#endif
