// The "{x,y-wxh}" text forms, fast path: the form written into a stack buffer and copied once into
// the returned std::string, so a text form allocates nothing when it fits the string's inline
// buffer and once otherwise. RectText.cpp holds the operations, the global-locale test and the
// stream fallback that this path leaves to it.
//
// Integers are written here, two digits at a time, all inline; floats go through std::to_chars in
// fixed notation, which gives exactly what printf's "%.*f" gives for the float widened to double
// (both are exact; ties of the exact binary value round to even).
#ifndef ZYRCAM_CROPUTILS_RECT_TEXT_H
#define ZYRCAM_CROPUTILS_RECT_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <type_traits>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace recttext {

// Precisions up to this use the stack buffer; larger ones are rare enough to go through a stream.
inline constexpr int kMaxFastPrecision = 64;

// Longest int32 field: a sign and 10 digits.
inline constexpr std::size_t kMaxIntFieldChars = 11;
// Longest float field: a sign, the 39 integer digits of FLT_MAX, a point and the fraction digits.
inline constexpr std::size_t kMaxFloatFieldChars = 41 + kMaxFastPrecision;

template <typename Rect>
inline constexpr std::size_t kBufferSize =
        4 * (std::is_same_v<Rect, MRectF> ? kMaxFloatFieldChars : kMaxIntFieldChars) + 5;

inline constexpr char kDigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

[[gnu::always_inline]] inline unsigned decimalDigits(std::uint32_t value) {
    unsigned digits = 1;
    for (;;) {
        if (value < 10) return digits;
        if (value < 100) return digits + 1;
        if (value < 1000) return digits + 2;
        if (value < 10000) return digits + 3;
        value /= 10000;
        digits += 4;
    }
}

// Decimal, a leading '-' for negative values (INT32_MIN included), no leading zeros.
[[gnu::always_inline]] inline char* writeField(char* out, std::int32_t value, int /*precision*/) {
    auto magnitude = static_cast<std::uint32_t>(value);
    if (value < 0) {
        *out++ = '-';
        magnitude = 0u - magnitude;
    }
    char* const end = out + decimalDigits(magnitude);
    char* p = end;
    while (magnitude >= 100) {
        const unsigned pair = (magnitude % 100) * 2;
        magnitude /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
    }
    if (magnitude >= 10) {
        *--p = kDigitPairs[magnitude * 2 + 1];
        *--p = kDigitPairs[magnitude * 2];
    } else {
        *--p = static_cast<char>('0' + magnitude);
    }
    return end;
}

// Fixed notation of the float widened to double, as printf's "%.*f" writes it; "inf", "nan" with
// their sign. `precision` lies in [0, kMaxFastPrecision], so the field always fits.
[[gnu::always_inline]] inline char* writeField(char* out, float value, int precision) {
    const std::to_chars_result result =
            std::to_chars(out, out + kMaxFloatFieldChars, static_cast<double>(value),
                          std::chars_format::fixed, precision);
    // Bounding the field and keeping `out` on the failure that cannot happen lets the compiler see
    // that the separators stay inside the buffer.
    return result.ec == std::errc() ? result.ptr : out;
}

// Writes "{x,y-wxh}" and returns it. `precision` applies to float fields only and must lie in
// [0, kMaxFastPrecision].
template <typename Rect>
[[gnu::always_inline]] inline std::string format(const Rect& rect, int precision) {
    char buffer[kBufferSize<Rect>];
    char* p = buffer;
    *p++ = '{';
    p = writeField(p, rect.x, precision);
    *p++ = ',';
    p = writeField(p, rect.y, precision);
    *p++ = '-';
    p = writeField(p, rect.w, precision);
    *p++ = 'x';
    p = writeField(p, rect.h, precision);
    *p++ = '}';
    return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace recttext
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_RECT_TEXT_H
