// Exact fixed notation of a float with up to 12 fraction digits, as printf's "%.*f" writes the
// float widened to double, in integer arithmetic only.
//
// A finite float is m * 2^e with an integer m below 2^24. With e >= 0 it is the integer m << e.
// With e = -k < 0 its integer part is m >> k and its fraction f / 2^k, f = m mod 2^k < 2^24; the
// fraction digits are f * 10^p / 2^k rounded to an integer, and f * 10^p stays below
// 2^24 * 10^12 < 2^64. The remainder of that division decides the rounding: above half goes up,
// exactly half (a tie) goes to the even neighbour, as printf rounds the exact binary value.
#ifndef ZYRCAM_CROPUTILS_EXACT_FIXED_FLOAT_H
#define ZYRCAM_CROPUTILS_EXACT_FIXED_FLOAT_H

#include <cstdint>
#include <cstring>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace recttext {

inline constexpr int kMaxExactPrecision = 12;

// Sign, the 19 digits of an integer part below 2^63, the point and the fraction digits.
inline constexpr unsigned kMaxExactFieldChars = 1 + 19 + 1 + kMaxExactPrecision;

inline constexpr std::uint64_t kPowersOf10[kMaxExactPrecision + 1] = {
        1u,          10u,          100u,          1000u,          10000u,
        100000u,     1000000u,     10000000u,     100000000u,     1000000000u,
        10000000000u, 100000000000u, 1000000000000u};

inline constexpr char kExactDigitPairs[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";

[[gnu::always_inline]] inline unsigned decimalDigits64(std::uint64_t value) {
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

// Writes exactly `digits` decimal digits of `value` (which has no more) backwards from `end`,
// leading zeros included.
[[gnu::always_inline]] inline void writeDigitsBackwards(char* end, std::uint64_t value,
                                                        unsigned digits) {
    char* p = end;
    while (digits >= 2) {
        const unsigned pair = static_cast<unsigned>(value % 100) * 2;
        value /= 100;
        *--p = kExactDigitPairs[pair + 1];
        *--p = kExactDigitPairs[pair];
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

    const unsigned integerDigits = decimalDigits64(integer);
    out += integerDigits;
    writeDigitsBackwards(out, integer, integerDigits);
    if (precision > 0) {
        *out++ = '.';
        out += precision;
        writeDigitsBackwards(out, fraction, static_cast<unsigned>(precision));
    }
    return out;
}

}  // namespace recttext
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_EXACT_FIXED_FLOAT_H
