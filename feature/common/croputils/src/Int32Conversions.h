// Float-to-int32 conversions with results defined for every input.
//
// A plain static_cast from float to int is undefined for NaN and for values outside the int32
// range, and the hardware answers differ (x86-64 gives INT32_MIN, arm64 saturates and maps NaN to
// 0). These helpers give the same answer everywhere: NaN -> 0, values beyond the range -> the
// nearest end of it. Note that INT32_MAX is not a float: it rounds up to 2^31, so the upper limit
// is compared as 2147483648.0f.
#ifndef ZYRCAM_CROPUTILS_INT32_CONVERSIONS_H
#define ZYRCAM_CROPUTILS_INT32_CONVERSIONS_H

#include <cmath>
#include <cstdint>
#include <limits>

namespace NSCam {
namespace Feature {
namespace CropUtils {

inline constexpr float kInt32UpperBound = 2147483648.0f;   // 2^31, first float past INT32_MAX
inline constexpr float kInt32LowerBound = -2147483648.0f;  // -2^31, exactly INT32_MIN

// Drops the fraction toward zero (-0.5 -> 0, 2.9 -> 2).
inline std::int32_t truncToInt32(float value) {
    if (value != value) return 0;
    if (value >= kInt32UpperBound) return std::numeric_limits<std::int32_t>::max();
    if (value <= kInt32LowerBound) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

// Rounds to the nearest integer, halves away from zero (2.5 -> 3, -2.5 -> -3, 0.49999997 -> 0).
inline std::int32_t roundHalfAwayToInt32(float value) {
    // roundf is exact for every float, so the truncation that follows only drops a zero fraction.
    return truncToInt32(std::round(value));
}

// Narrows a 64-bit intermediate (an edge sum, a difference of two int32) to the int32 range.
inline std::int32_t saturateToInt32(std::int64_t value) {
    if (value > std::numeric_limits<std::int32_t>::max()) {
        return std::numeric_limits<std::int32_t>::max();
    }
    if (value < std::numeric_limits<std::int32_t>::min()) {
        return std::numeric_limits<std::int32_t>::min();
    }
    return static_cast<std::int32_t>(value);
}

// Two's-complement product that wraps instead of overflowing.
inline std::int32_t wrappingMultiply(std::int32_t a, std::int32_t b) {
    const std::uint32_t product = static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b);
    return static_cast<std::int32_t>(product);  // modular since C++20, and on every target we build
}

}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_INT32_CONVERSIONS_H
