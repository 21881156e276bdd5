#ifndef NMPIXELCONVERSION_H
#define NMPIXELCONVERSION_H

#include <cmath>
#include <limits>
#include <type_traits>

/** The plain conversion of one pixel value to another pixel type, as the type
 * conversion filters make it: no scaling and no rounding, floating point values
 * truncated toward zero, integers that do not fit a narrower integer type keep
 * their low-order bits (300 becomes 44 as unsigned char, -1 becomes 255).
 *
 *  C++ leaves a floating point value outside an integer type's range undefined
 * (on x86 it comes out as the type's lowest value, whatever its sign), so such
 * a value is clamped to the type's range, and a value that is not a number
 * gives 0. */
template <class TOut, class TIn>
inline TOut NMConvertPixel(TIn value)
{
    if constexpr (std::is_floating_point<TIn>::value && std::is_integral<TOut>::value)
    {
        if (std::isnan(value))
        {
            return TOut(0);
        }
        // compared in long double, whose 64-bit mantissa holds every bound of the
        // 64-bit types
        const long double v = value;
        if (v <= static_cast<long double>(std::numeric_limits<TOut>::lowest()))
        {
            return std::numeric_limits<TOut>::lowest();
        }
        if (v >= static_cast<long double>(std::numeric_limits<TOut>::max()))
        {
            return std::numeric_limits<TOut>::max();
        }
        return static_cast<TOut>(value);
    }
    else
    {
        return static_cast<TOut>(value);
    }
}

/** NMConvertPixel as the functor of a per-pixel image filter. */
template <class TIn, class TOut>
struct NMPlainConversion
{
    TOut operator()(const TIn& value) const { return NMConvertPixel<TOut>(value); }
    bool operator==(const NMPlainConversion&) const { return true; }
    bool operator!=(const NMPlainConversion&) const { return false; }
};

#endif
