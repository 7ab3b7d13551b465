// The "{x,y-wxh}" text forms, fast path: the form written into a stack buffer and copied once into
// the returned std::string, so a text form allocates nothing when it fits the string's inline
// buffer and once otherwise. RectText.cpp holds the operations, the global-locale test and the
// stream fallback that this path leaves to it.
//
// Integers are written here, two digits at a time, all inline. Floats with up to 12 fraction digits
// and magnitudes below 2^63 are written here too, exactly, in integer arithmetic (see
// writeExactFixed); the others (more digits, NaN, infinities, larger magnitudes) go through
// std::to_chars in fixed notation. Both give exactly what printf's "%.*f" gives for the float
// widened to double: the exact binary value, ties rounded to even.
//
// BoundedText holds the toString form in a buffer of its own for the log sites, which must not
// allocate: a message argument built there cannot fail.
#ifndef ZYRCAM_CROPUTILS_RECT_TEXT_H
#define ZYRCAM_CROPUTILS_RECT_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <system_error>
#include <type_traits>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace recttext {

// Precisions up to this use the stack buffer; larger ones are rare enough to go through a stream.
inline constexpr int kMaxFastPrecision = 64;

// Precisions up to this are written by writeExactFixed.
inline constexpr int kMaxExactPrecision = 12;

// Fraction digits of toString.
inline constexpr int kToStringPrecision = 6;

// Longest int32 field: a sign and 10 digits.
inline constexpr std::size_t kMaxIntFieldChars = 11;
// Longest float field: a sign, the 39 integer digits of FLT_MAX, a point and the fraction digits.
constexpr std::size_t maxFloatFieldChars(int precision) {
    return 41 + static_cast<std::size_t>(precision);
}
inline constexpr std::size_t kMaxFloatFieldChars = maxFloatFieldChars(kMaxFastPrecision);

// Room for the four fields and the five separators, for precisions up to `kMaxPrecision`.
template <typename Rect, int kMaxPrecision = kMaxFastPrecision>
inline constexpr std::size_t kBufferSize =
        4 * (std::is_same_v<Rect, MRectF> ? maxFloatFieldChars(kMaxPrecision) : kMaxIntFieldChars) +
        5;

inline constexpr char kDigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

// The number of decimal digits of `value` (1 for 0), for the 32-bit magnitudes of the integer
// fields and the 64-bit integer and fraction parts of the exact float writer alike.
template <typename Unsigned>
[[gnu::always_inline]] inline unsigned decimalDigits(Unsigned value) {
    static_assert(std::is_unsigned_v<Unsigned>);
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

inline constexpr std::uint64_t kPowersOf10[kMaxExactPrecision + 1] = {
        1u,          10u,          100u,          1000u,          10000u,
        100000u,     1000000u,     10000000u,     100000000u,     1000000000u,
        10000000000u, 100000000000u, 1000000000000u};

// Writes exactly `digits` decimal digits of `value` (which has no more) backwards from `end`,
// leading zeros included.
[[gnu::always_inline]] inline void writeDigitsBackwards(char* end, std::uint64_t value,
                                                        unsigned digits) {
    char* p = end;
    while (digits >= 2) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = kDigitPairs[pair + 1];
        *--p = kDigitPairs[pair];
        digits -= 2;
    }
    if (digits == 1) *--p = static_cast<char>('0' + value);
}

// Finite floats below 2^63 in magnitude; the others (NaN, infinities, larger magnitudes) are left
// to the caller.
[[gnu::always_inline]] inline bool isExactFixedCandidate(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return ((bits >> 23) & 0xFFu) < 127u + 63u;
}

// Writes `value`, a candidate of isExactFixedCandidate, with `precision` fraction digits (0 to
// kMaxExactPrecision; none and no point for 0). The sign is written whenever the sign bit is set,
// as printf does for -0.0 and for negative values that round to zero.
[[gnu::always_inline]] inline char* writeExactFixed(char* out, float value, int precision) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if ((bits >> 31) != 0) *out++ = '-';
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint64_t storedFraction = bits & 0x7FFFFFu;
    const std::uint64_t mantissa =
            biasedExponent == 0 ? storedFraction : (storedFraction | 0x800000u);
    // value = mantissa * 2^exponent; denormals share the smallest normal exponent.
    const int exponent = static_cast<int>(biasedExponent == 0 ? 1 : biasedExponent) - 150;
    const std::uint64_t scale = kPowersOf10[precision];

    std::uint64_t integer = 0;
    std::uint64_t fraction = 0;  // the fraction digits as one number, below `scale`
    if (exponent >= 0) {
        integer = mantissa << exponent;  // below 2^63: the caller tested the magnitude
    } else {
        const unsigned shift = static_cast<unsigned>(-exponent);
        // Beyond 2^-64 the value times 10^12 stays below 2^-64 * 2^24 * 10^12 < 1/2: all zeros.
        if (shift <= 64) {
            std::uint64_t scaled;
            std::uint64_t remainder;
            std::uint64_t half;
            if (shift < 64) {
                integer = mantissa >> shift;
                const std::uint64_t mask = (std::uint64_t{1} << shift) - 1;
                scaled = (mantissa & mask) * scale;
                fraction = scaled >> shift;
                remainder = scaled & mask;
                half = std::uint64_t{1} << (shift - 1);
            } else {
                scaled = mantissa * scale;
                remainder = scaled;
                half = std::uint64_t{1} << 63;
            }
            const std::uint64_t lastDigit = precision == 0 ? integer : fraction;
            if (remainder > half || (remainder == half && (lastDigit & 1u) != 0)) {
                if (++fraction == scale) {
                    fraction = 0;
                    ++integer;
                }
            }
        }
    }

    const unsigned integerDigits = decimalDigits(integer);
    out += integerDigits;
    writeDigitsBackwards(out, integer, integerDigits);
    if (precision > 0) {
        *out++ = '.';
        out += precision;
        writeDigitsBackwards(out, fraction, static_cast<unsigned>(precision));
    }
    return out;
}

// Fixed notation of the float widened to double, as printf's "%.*f" writes it; "inf", "nan" with
// their sign. `precision` lies in [0, kMaxFastPrecision], so the field always fits.
[[gnu::always_inline]] inline char* writeField(char* out, float value, int precision) {
    if (precision <= kMaxExactPrecision && isExactFixedCandidate(value)) {
        return writeExactFixed(out, value, precision);
    }
    const std::to_chars_result result =
            std::to_chars(out, out + kMaxFloatFieldChars, static_cast<double>(value),
                          std::chars_format::fixed, precision);
    // Bounding the field and keeping `out` on the failure that cannot happen lets the compiler see
    // that the separators stay inside the buffer.
    return result.ec == std::errc() ? result.ptr : out;
}

// Writes "{x,y-wxh}" at `out`, which has room for kBufferSize<Rect> characters, and returns the
// end. `precision` applies to float fields only and must lie in [0, kMaxFastPrecision].
template <typename Rect>
[[gnu::always_inline]] inline char* writeRect(char* out, const Rect& rect, int precision) {
    char* p = out;
    *p++ = '{';
    p = writeField(p, rect.x, precision);
    *p++ = ',';
    p = writeField(p, rect.y, precision);
    *p++ = '-';
    p = writeField(p, rect.w, precision);
    *p++ = 'x';
    p = writeField(p, rect.h, precision);
    *p++ = '}';
    return p;
}

// Writes "{x,y-wxh}" and returns it.
template <typename Rect>
[[gnu::always_inline]] inline std::string format(const Rect& rect, int precision) {
    char buffer[kBufferSize<Rect>];
    char* const end = writeRect(buffer, rect, precision);
    return std::string(buffer, static_cast<std::size_t>(end - buffer));
}

// The toString form in a buffer of its own, NUL-terminated: what a log site passes for "%s".
template <typename Rect>
class BoundedText {
public:
    explicit BoundedText(const Rect& rect) {
        *writeRect(mText, rect, kToStringPrecision) = '\0';
    }
    const char* c_str() const { return mText; }

private:
    char mText[kBufferSize<Rect, kToStringPrecision> + 1];
};

}  // namespace recttext
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_RECT_TEXT_H
