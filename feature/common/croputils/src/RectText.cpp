// The text forms of rectangles, toString and toStringWPrecision: the fast path of RectText.h in the
// classic locale, and otherwise a fixed-notation stream in the process's global locale.
#include "RectText.h"

#include <croputils/CropUtils.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ios>
#include <locale>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>

namespace NSCam {
namespace Feature {
namespace CropUtils {

namespace {

// The stream's text differs from the fast form's only under a global locale other than the
// classic one (another decimal point, digit grouping, a replaced num_put). The global locale is
// read afresh at every call, through the public copy, which stays correct when another thread calls
// std::locale::global; the classic locale is a constant object, looked up once.
bool globalLocaleIsClassic() {
    static const std::locale& classic = std::locale::classic();
    return std::locale() == classic;
}

// A float widened to double has at most 149 fraction digits (those of 2^-149); every digit past
// them is 0. The stream's float insertion takes a stack buffer as long as the precision, which
// overflows the stack for precisions of some millions, so past 149 the zeros are appended here.
constexpr std::int32_t kExactFloatFractionDigits = 149;

template <typename Field>
void insertField(std::ostringstream& stream, Field value, std::int32_t precision) {
    if constexpr (std::is_same_v<Field, float>) {
        if (precision > kExactFloatFractionDigits && std::isfinite(value)) {
            stream.precision(kExactFloatFractionDigits);
            stream << value;
            stream.precision(static_cast<std::streamsize>(precision));
            static constexpr char kZeros[] =
                    "0000000000000000000000000000000000000000000000000000000000000000";
            for (std::int32_t left = precision - kExactFloatFractionDigits; left > 0;) {
                const std::int32_t n = std::min<std::int32_t>(left, sizeof(kZeros) - 1);
                stream.write(kZeros, n);
                left -= n;
            }
            return;
        }
    }
    stream << value;
}

template <typename T>
std::string formatThroughStream(const T& rect, std::int32_t precision) {
    std::ostringstream stream;
    // A stream takes an exception of its buffer (std::bad_alloc when the text cannot grow) for a
    // failed write and would return the text cut there; with badbit among its exceptions it
    // rethrows it instead, as every other string the text forms build does.
    stream.exceptions(std::ios_base::badbit);
    stream.setf(std::ios_base::fixed, std::ios_base::floatfield);
    stream.precision(static_cast<std::streamsize>(precision));
    stream << '{';
    insertField(stream, rect.x, precision);
    stream << ',';
    insertField(stream, rect.y, precision);
    stream << '-';
    insertField(stream, rect.w, precision);
    stream << 'x';
    insertField(stream, rect.h, precision);
    stream << '}';
    return stream.str();
}

// The exact float writer with its precision known to the compiler: the powers of ten and the digit
// loops fold into constants, which a precision read at run time would keep from happening.
template <int kPrecision>
std::string formatExact(const MRectF& rect) {
    return recttext::format(rect, kPrecision);
}

template <int... kPrecisions>
constexpr auto exactFormatters(std::integer_sequence<int, kPrecisions...>) {
    return std::array<std::string (*)(const MRectF&), sizeof...(kPrecisions)>{
            formatExact<kPrecisions>...};
}

constexpr auto kExactFormatters =
        exactFormatters(std::make_integer_sequence<int, recttext::kMaxExactPrecision + 1>());

}  // namespace

template <typename T>
std::string toString(const T& rect) {
    return recttext::format(rect, 6);
}

template <typename T>
std::string toStringWPrecision(const T& rect, std::int32_t precision) {
    // A fixed-notation stream treats a negative precision as six digits; integers ignore it.
    const std::int32_t digits = precision < 0 ? 6 : precision;
    const bool bufferFits = !std::is_same_v<T, MRectF> || digits <= recttext::kMaxFastPrecision;
    if (bufferFits && globalLocaleIsClassic()) {
        if constexpr (std::is_same_v<T, MRectF>) {
            if (digits <= recttext::kMaxExactPrecision) return kExactFormatters[digits](rect);
        }
        return recttext::format(rect, digits);
    }
    return formatThroughStream(rect, precision);
}

template CROPUTILS_EXPORT std::string toString<MRect>(const MRect&);
template CROPUTILS_EXPORT std::string toString<MRectF>(const MRectF&);
template CROPUTILS_EXPORT std::string toStringWPrecision<MRect>(const MRect&, std::int32_t);
template CROPUTILS_EXPORT std::string toStringWPrecision<MRectF>(const MRectF&, std::int32_t);

}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam
