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
// fields and the integer parts of the exact float writer (64-bit for whole numbers from 2^32) alike.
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

// Writes the two digits of `value` (below 100) at `out`.
[[gnu::always_inline]] inline void writeDigitPair(char* out, std::uint32_t value) {
    std::memcpy(out, &kDigitPairs[value * 2], 2);
}

// Writes exactly `digits` (at most 6) decimal digits of `value` (which has no more) backwards from
// `end`, leading zeros included, in 32-bit arithmetic. Six digits are split 2 + 4 and the four
// into 2 + 2, so no pair waits for more than two divisions by a constant.
[[gnu::always_inline]] inline void writeDigits32Backwards(char* end, std::uint32_t value,
                                                          unsigned digits) {
    if (digits == 6) {
        const std::uint32_t high = value / 10000;  // below 100
        const std::uint32_t low = value - high * 10000;
        const std::uint32_t middle = low / 100;
        writeDigitPair(end - 6, high);
        writeDigitPair(end - 4, middle);
        writeDigitPair(end - 2, low - middle * 100);
        return;
    }
    char* p = end;
    while (digits >= 2) {
        const std::uint32_t next = value / 100;
        p -= 2;
        writeDigitPair(p, value - next * 100);
        value = next;
        digits -= 2;
    }
    if (digits == 1) *--p = static_cast<char>('0' + value);
}

// Decimal of a 32-bit value, no leading zeros; returns the end.
[[gnu::always_inline]] inline char* writeUnsigned32(char* out, std::uint32_t value) {
    char* const end = out + decimalDigits(value);
    char* p = end;
    while (value >= 100) {
        const std::uint32_t next = value / 100;
        p -= 2;
        writeDigitPair(p, value - next * 100);
        value = next;
    }
    if (value >= 10) {
        writeDigitPair(p - 2, value);
    } else {
        p[-1] = static_cast<char>('0' + value);
    }
    return end;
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
//
// value = m * 2^e with m < 2^24. Whole numbers (e >= 0) print as the shifted integer and zeros.
// Otherwise the integer part m >> -e is below 2^24 and the binary fraction f = m mod 2^-e is below
// 2^24, so f * 10^precision < 2^24 * 10^12 < 2^64: its top bits (>> -e) are the fraction digits as
// one number, below 10^precision, and the bits shifted out decide the rounding. The digits are
// written from 32-bit halves of at most 6 digits each, so no 64-bit division remains but the one
// by the constant 10^6 that splits a fraction of more than 6 digits.
[[gnu::always_inline]] inline char* writeExactFixed(char* out, float value, int precision) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    if ((bits >> 31) != 0) *out++ = '-';
    const std::uint32_t biasedExponent = (bits >> 23) & 0xFFu;
    const std::uint32_t storedFraction = bits & 0x7FFFFFu;
    const std::uint32_t mantissa =
            biasedExponent == 0 ? storedFraction : (storedFraction | 0x800000u);
    // value = mantissa * 2^exponent; denormals share the smallest normal exponent.
    const int exponent = static_cast<int>(biasedExponent == 0 ? 1 : biasedExponent) - 150;

    if (exponent >= 0) {
        const std::uint64_t integer = std::uint64_t{mantissa} << exponent;  // below 2^63
        if (integer <= UINT32_MAX) {
            out = writeUnsigned32(out, static_cast<std::uint32_t>(integer));
        } else {
            const unsigned integerDigits = decimalDigits(integer);
            out += integerDigits;
            writeDigitsBackwards(out, integer, integerDigits);
        }
        if (precision > 0) {
            *out++ = '.';
            std::memset(out, '0', static_cast<std::size_t>(precision));
            out += precision;
        }
        return out;
    }

    const unsigned shift = static_cast<unsigned>(-exponent);  // 1 to 149
    std::uint32_t integer = 0;
    std::uint64_t fraction = 0;  // the fraction digits as one number, below 10^precision
    // Beyond 2^-64 the value times 10^12 stays below 2^-64 * 2^24 * 10^12 < 1/2: all zeros.
    if (shift <= 64) {
        const std::uint64_t scale = kPowersOf10[precision];
        // Shifts by shift - 1 (0 to 63) keep shift = 64 defined: half << 1 wraps to 0 there, and
        // the mask becomes all ones.
        const std::uint64_t half = std::uint64_t{1} << (shift - 1);
        const std::uint64_t mask = (half << 1) - 1;
        integer = static_cast<std::uint32_t>((std::uint64_t{mantissa} >> 1) >> (shift - 1));
        const std::uint64_t scaled = (mantissa & mask) * scale;
        fraction = (scaled >> 1) >> (shift - 1);
        const std::uint64_t remainder = scaled & mask;
        // Up when the remainder is above half, or exactly half and the last digit is odd (ties to
        // even): remainder + odd > half says both. remainder < 2^24 * 10^12, so the sum does not
        // wrap.
        const std::uint64_t lastDigitOdd = (precision == 0 ? integer : fraction) & 1u;
        if (remainder + lastDigitOdd > half) {
            if (++fraction == scale) {
                fraction = 0;
                ++integer;
            }
        }
    }

    out = writeUnsigned32(out, integer);
    if (precision > 0) {
        *out++ = '.';
        out += precision;
        if (precision > 6) {
            // fraction < 10^12: the six low digits and the rest, each below 10^6.
            const auto high = static_cast<std::uint32_t>(fraction / 1000000u);
            const auto low = static_cast<std::uint32_t>(fraction - std::uint64_t{high} * 1000000u);
            writeDigits32Backwards(out, low, 6);
            writeDigits32Backwards(out - 6, high, static_cast<unsigned>(precision - 6));
        } else {
            writeDigits32Backwards(out, static_cast<std::uint32_t>(fraction),
                                   static_cast<unsigned>(precision));
        }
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
