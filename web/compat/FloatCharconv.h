// Floating-point std::from_chars and std::to_chars (shortest form) for the WebAssembly build, whose
// C++ library (Emscripten 3.1.6's libc++) has only the integer ones. Force-included in that build
// only (web/CMakeLists.txt); every other build uses its library's own. They follow the standard's
// rules for what the project calls:
// - from_chars, general format: an optional '-', then "inf", "infinity", "nan", "nan(chars)" in any
//   case, or decimal digits with an optional point and exponent; no '+', no blanks, no hex. The
//   value is the correctly rounded one (musl's strtod); a value beyond the range, or a non-zero one
//   that rounds to zero, is result_out_of_range and leaves `value` as it was.
// - to_chars in fixed notation at a precision: printf's "%.*f" (exact in musl).
// - to_chars without a format: the shortest digits that read back to the same value, in fixed or
//   scientific notation, whichever is shorter (fixed on a tie); "inf", "-inf", "nan", "-nan".
#ifndef ZYRCAM_WEB_FLOAT_CHARCONV_H
#define ZYRCAM_WEB_FLOAT_CHARCONV_H

#ifdef __cplusplus
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>

namespace zyrcam::wasmcharconv {

inline bool isDigit(char c) { return c >= '0' && c <= '9'; }
inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

inline bool startsWithWord(const char* first, const char* last, const char* word) {
    const std::size_t n = std::strlen(word);
    if (static_cast<std::size_t>(last - first) < n) return false;
    for (std::size_t i = 0; i < n; ++i) {
        if (lower(first[i]) != word[i]) return false;
    }
    return true;
}

template <typename T>
std::from_chars_result fromChars(const char* first, const char* last, T& value) {
    const char* p = first;
    const bool negative = p < last && *p == '-';
    if (negative) ++p;
    if (startsWithWord(p, last, "inf")) {
        p += startsWithWord(p, last, "infinity") ? 8 : 3;
        value = negative ? -HUGE_VALF : HUGE_VALF;
        return {p, std::errc()};
    }
    if (startsWithWord(p, last, "nan")) {
        p += 3;
        if (p < last && *p == '(') {
            const char* q = p + 1;
            while (q < last && (isDigit(*q) || (lower(*q) >= 'a' && lower(*q) <= 'z') || *q == '_'))
                ++q;
            if (q < last && *q == ')') p = q + 1;
        }
        value = negative ? -static_cast<T>(NAN) : static_cast<T>(NAN);
        return {p, std::errc()};
    }
    const char* digits = p;
    bool nonZero = false;
    bool any = false;
    while (p < last && isDigit(*p)) nonZero |= *p++ != '0', any = true;
    if (p < last && *p == '.') {
        ++p;
        while (p < last && isDigit(*p)) nonZero |= *p++ != '0', any = true;
    }
    if (!any) return {first, std::errc::invalid_argument};
    if (p < last && lower(*p) == 'e') {
        const char* e = p + 1;
        if (e < last && (*e == '+' || *e == '-')) ++e;
        if (e < last && isDigit(*e)) {
            while (e < last && isDigit(*e)) ++e;
            p = e;
        }
    }
    const std::string text(first, p);
    (void)digits;
    const double parsed = std::strtod(text.c_str(), nullptr);
    const T rounded = static_cast<T>(sizeof(T) == sizeof(float) ? std::strtof(text.c_str(), nullptr)
                                                                : parsed);
    if (std::isinf(rounded) || (rounded == 0 && nonZero))
        return {p, std::errc::result_out_of_range};
    value = rounded;
    return {p, std::errc()};
}

template <typename T>
std::to_chars_result toCharsShortest(char* first, char* last, T value) {
    std::string text;
    if (std::isnan(value)) {
        text = std::signbit(value) ? "-nan" : "nan";
    } else if (std::isinf(value)) {
        text = value < 0 ? "-inf" : "inf";
    } else if (value == 0) {
        text = std::signbit(value) ? "-0" : "0";
    } else {
        // The shortest digits that read back: d.ddde±X from printf, fewest digits first.
        char scientific[64];
        const int maxDigits = sizeof(T) == sizeof(float) ? 9 : 17;
        for (int digits = 1; digits <= maxDigits; ++digits) {
            std::snprintf(scientific, sizeof scientific, "%.*e", digits - 1,
                          static_cast<double>(value));
            const T back =
                    static_cast<T>(sizeof(T) == sizeof(float) ? std::strtof(scientific, nullptr)
                                                              : std::strtod(scientific, nullptr));
            if (back == value) break;
        }
        std::string s(scientific);
        const bool negative = s[0] == '-';
        if (negative) s.erase(0, 1);
        const std::size_t e = s.find('e');
        std::string mantissa = s.substr(0, e);
        const int exponent = std::atoi(s.c_str() + e + 1);
        std::string digitsOnly;
        for (const char c : mantissa) {
            if (c != '.') digitsOnly += c;
        }
        // Scientific as to_chars writes it: exponent of at least two digits.
        std::string sci = digitsOnly.substr(0, 1);
        if (digitsOnly.size() > 1) sci += "." + digitsOnly.substr(1);
        char exp[16];
        std::snprintf(exp, sizeof exp, "e%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        sci += exp;
        std::string fixed;
        const int n = static_cast<int>(digitsOnly.size());
        if (exponent >= n - 1) {
            fixed = digitsOnly + std::string(static_cast<std::size_t>(exponent - (n - 1)), '0');
        } else if (exponent >= 0) {
            fixed = digitsOnly.substr(0, static_cast<std::size_t>(exponent + 1)) + "." +
                    digitsOnly.substr(static_cast<std::size_t>(exponent + 1));
        } else {
            fixed = "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digitsOnly;
        }
        text = (negative ? "-" : "") + (fixed.size() <= sci.size() ? fixed : sci);
    }
    if (static_cast<std::size_t>(last - first) < text.size()) {
        return {last, std::errc::value_too_large};
    }
    std::memcpy(first, text.data(), text.size());
    return {first + text.size(), std::errc()};
}

}  // namespace zyrcam::wasmcharconv

namespace std {
inline from_chars_result from_chars(const char* first, const char* last, float& value,
                                    chars_format = chars_format::general) {
    return zyrcam::wasmcharconv::fromChars(first, last, value);
}
inline from_chars_result from_chars(const char* first, const char* last, double& value,
                                    chars_format = chars_format::general) {
    return zyrcam::wasmcharconv::fromChars(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, float value) {
    return zyrcam::wasmcharconv::toCharsShortest(first, last, value);
}
inline to_chars_result to_chars(char* first, char* last, double value) {
    return zyrcam::wasmcharconv::toCharsShortest(first, last, value);
}
// Fixed notation at a precision: musl's printf writes the exact decimal expansion, rounded to
// nearest with ties to even, as to_chars does.
inline to_chars_result to_chars(char* first, char* last, double value, chars_format format,
                                int precision) {
    if (format != chars_format::fixed) return {last, errc::invalid_argument};
    char field[400];
    const int length = snprintf(field, sizeof field, "%.*f", precision, value);
    if (length < 0 || static_cast<size_t>(length) >= sizeof field ||
        static_cast<size_t>(last - first) < static_cast<size_t>(length)) {
        return {last, errc::value_too_large};
    }
    memcpy(first, field, static_cast<size_t>(length));
    return {first + length, errc()};
}
}  // namespace std
#endif  // __cplusplus

#endif  // ZYRCAM_WEB_FLOAT_CHARCONV_H
