// toString, toStringWPrecision and getCropFeatureKeyName on any bit patterns: the texts parse back
// to the fields.
#include <croputils/CropUtils.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "FuzzSupport.h"

using namespace NSCam::Feature::CropUtils;
using namespace zyrcam::fuzz;
using NSCam::MRect;
using NSCam::MRectF;

namespace {

// Precisions beyond this are folded into [0, kMaxPrecision]: the text grows with the precision
// (four fields of that many digits), and fixed-notation floats have no new digits past 149.
constexpr std::int32_t kMaxPrecision = 400;

// Reads "{x,y-wxh}" into four field texts; false when the text has another shape.
bool splitFields(std::string_view text, std::string_view (&fields)[4]) {
    // The size test comes first because front() and back() need a character and size() - 2 would
    // wrap below 2. The text "{}" passes here and fails at the first separator.
    if (text.size() < 2 || text.front() != '{' || text.back() != '}') return false;
    text = text.substr(1, text.size() - 2);
    const char separators[3] = {',', '-', 'x'};
    for (int i = 0; i < 3; ++i) {
        // A field may begin with a minus sign, so the separator is looked for after its first
        // character.
        const std::size_t at = text.find(separators[i], 1);
        // "{-1,2--3x4}" gives "-1", "2", "-3" and "4": in "2--3x4" the first minus separates and
        // the second stays with the width.
        if (at == std::string_view::npos) return false;
        fields[i] = text.substr(0, at);
        text = text.substr(at + 1);
    }
    // The height is whatever remains, so stray characters in it pass here and fail in the field
    // checks, which want the whole field consumed.
    fields[3] = text;
    return true;
}

void checkIntField(std::string_view text, std::int32_t expected) {
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    check(error == std::errc() && end == text.data() + text.size() && value == expected,
          "an MRect field does not parse back");
}

void checkFloatField(std::string_view text, float expected, std::int32_t precision) {
    // Parsing as double keeps the parse from adding float rounding to the difference measured
    // below.
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    check(error == std::errc() && end == text.data() + text.size(), "an MRectF field is no number");
    // NaN leaves before the sign test, so its sign is not compared.
    if (std::isnan(expected)) return check(std::isnan(value), "NaN does not parse back");
    // signbit also tells -0.0 from 0.0, so a small negative that rounds to zero must still be
    // written with its minus.
    check(std::signbit(value) == std::signbit(expected), "the sign of a field is lost");
    // Infinity has to leave here because its text has no decimal point for the digit count.
    if (std::isinf(expected)) return check(value == static_cast<double>(expected), "inf lost");
    const std::size_t point = text.find('.');
    if (precision == 0) {
        check(point == std::string_view::npos, "precision 0 writes a decimal point");
    } else {
        check(point != std::string_view::npos &&
                      text.size() - point - 1 == static_cast<std::size_t>(precision),
              "not `precision` fraction digits");
    }
    const double exact = expected;
    // The terms are half a unit of the last written digit, the rounding of the parsed double, and
    // the smallest positive double. At precision 6 the first is 0.0000005; at 400 the power
    // underflows to zero and the other two remain.
    const double tolerance =
            0.5 * std::pow(10.0, -precision) + std::fabs(exact) * 0x1p-52 + 0x1p-1074;
    check(std::fabs(value - exact) <= tolerance, "an MRectF field does not parse back");
}

template <typename T>
void checkText(const std::string& text, const T& rect, std::int32_t precision) {
    std::string_view fields[4];
    check(splitFields(text, fields), "the text is not {x,y-wxh}");
    const decltype(rect.x) values[4] = {rect.x, rect.y, rect.w, rect.h};
    for (int i = 0; i < 4; ++i) {
        if constexpr (kIsFloatRect<T>) {
            checkFloatField(fields[i], values[i], precision);
        } else {
            checkIntField(fields[i], values[i]);
        }
    }
}

template <typename T>
void fuzzTextForms(const T& rect, std::int32_t precision) {
    const std::string text = toString(rect);
    checkText(text, rect, 6);
    check(toStringWPrecision(rect, -1) == text, "precision -1 differs from toString");
    // 400 stays as it is, 401 becomes 0 and 1000 becomes 198. Negative values pass unfolded, since
    // they are a case of their own: six digits, as with toString.
    if (precision > kMaxPrecision) precision %= kMaxPrecision + 1;
    const std::string withPrecision = toStringWPrecision(rect, precision);
    if constexpr (kIsFloatRect<T>) {
        checkText(withPrecision, rect, precision < 0 ? 6 : precision);
    } else {
        check(withPrecision == text, "an MRect text depends on the precision");
    }
}

void fuzzKeyName(std::int32_t key) {
    const char* name = getCropFeatureKeyName(static_cast<CropFeatureKey>(key));
    check(name != nullptr, "a key name is null");
    const std::string_view view(name);
    check(view.size() > 2 && view.front() == '[' && view.back() == ']', "a key name unbracketed");
    // Keys 0 to 9 must each have a name of their own, so a key added to the enumeration needs this
    // range changed too.
    check((view == "[Unknown]") == (key < 0 || key > 9), "[Unknown] for the wrong keys");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    installFuzzEnvironment();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzInput in(data, size);
    const bool useFloat = (in.byte() & 1) != 0;
    readLoggerSettings(in).apply();  // the text forms log nothing either way
    if (useFloat) {
        // The rectangle is read in its own statement because the evaluation order of call
        // arguments is unspecified, and the input bytes must be consumed in a fixed order.
        const MRectF rect = in.rect<MRectF>();
        fuzzTextForms(rect, in.int32());
    } else {
        const MRect rect = in.rect<MRect>();
        fuzzTextForms(rect, in.int32());
    }
    fuzzKeyName(in.int32());
    // The fuzzer runs many inputs in one process, so the settings applied above are replaced
    // before the next one.
    kEveryGateClosed.apply();
    return 0;
}
