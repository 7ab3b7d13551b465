#include "ArgumentParsing.h"

#include <array>
#include <cctype>
#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "UsageError.h"

namespace zyrcam::croputil {

namespace {

constexpr const char* kIntCropForm =
        "X,Y,W,H (four integers, e.g. 0,0,4000,3000) or the text form {x,y-wxh} "
        "(e.g. {-10,20-100x50})";
constexpr const char* kFloatCropForm =
        "X,Y,W,H (four numbers, e.g. 0.5,0,1920.25,1080) or the text form {x,y-wxh} "
        "(e.g. {0.500000,0.000000-1920.250000x1080.000000})";

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Length of the number at the start of `text`: a sign, then either a word (nan, inf) or digits
// with an optional fraction and exponent. Stops before any separator, 'x' included.
std::size_t numberLength(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    if (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) && text[i] != 'x') {
        while (i < text.size() && std::isalpha(static_cast<unsigned char>(text[i])) &&
               text[i] != 'x') {
            ++i;
        }
        return i;
    }
    while (i < text.size() && isDigit(text[i])) ++i;
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
    }
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
        }
    }
    return i;
}

// The four number texts of a crop in either form, or nothing when the form does not match.
std::optional<std::array<std::string_view, 4>> splitCrop(std::string_view text) {
    std::array<std::string_view, 4> fields;
    if (!text.empty() && text.front() == '{') {
        if (text.back() != '}') return std::nullopt;
        std::string_view rest = text.substr(1, text.size() - 2);
        constexpr std::array<char, 3> kSeparators{',', '-', 'x'};
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t n = numberLength(rest);
            if (n == 0) return std::nullopt;
            fields[k] = rest.substr(0, n);
            rest.remove_prefix(n);
            if (k < 3) {
                if (rest.empty() || rest.front() != kSeparators[k]) return std::nullopt;
                rest.remove_prefix(1);
            }
        }
        if (!rest.empty()) return std::nullopt;
        return fields;
    }
    std::size_t start = 0;
    for (std::size_t k = 0; k < 4; ++k) {
        const std::size_t comma = text.find(',', start);
        const bool last = k == 3;
        if (last != (comma == std::string_view::npos)) return std::nullopt;
        fields[k] = text.substr(start, last ? std::string_view::npos : comma - start);
        if (fields[k].empty() || numberLength(fields[k]) != fields[k].size()) return std::nullopt;
        start = comma + 1;
    }
    return fields;
}

std::optional<std::int32_t> toInt32(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || (text.front() != '-' && !isDigit(text.front()))) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> toFloat(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool isIntegerText(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

}  // namespace

std::int32_t parseInt32(const std::string& option, const std::string& value) {
    if (const auto parsed = toInt32(value)) return *parsed;
    throw UsageError::badValue(option, value, "a decimal integer from -2147483648 to 2147483647");
}

std::int32_t parseInt32Or(const std::string& option, const std::string& value,
                          std::int32_t whenEmpty) {
    return value.empty() ? whenEmpty : parseInt32(option, value);
}

float parseFloat(const std::string& option, const std::string& value) {
    if (const auto parsed = toFloat(value)) return *parsed;
    throw UsageError::badValue(option, value, "a number such as 0.1, 1e-3, nan or inf");
}

NSCam::MSize parseSize(const std::string& option, const std::string& value, bool positive) {
    const char* expected = positive ? "WxH with two positive integers, e.g. 1920x1080"
                                    : "WxH with two integers, e.g. 640x480";
    const std::size_t cross = value.find_first_of("xX");
    if (cross == std::string::npos) throw UsageError::badValue(option, value, expected);
    const auto w = toInt32(std::string_view(value).substr(0, cross));
    const auto h = toInt32(std::string_view(value).substr(cross + 1));
    if (!w || !h || (positive && (*w <= 0 || *h <= 0))) {
        throw UsageError::badValue(option, value, expected);
    }
    return NSCam::MSize{*w, *h};
}

NSCam::MRect parseIntCrop(const std::string& option, const std::string& value) {
    const auto fields = splitCrop(value);
    if (!fields) throw UsageError::badValue(option, value, kIntCropForm);
    std::array<std::int32_t, 4> numbers{};
    for (std::size_t k = 0; k < 4; ++k) {
        if (!isIntegerText((*fields)[k])) {
            throw UsageError::badValue(
                    option, value,
                    std::string(kIntCropForm) + "; add --float for a crop with fractions");
        }
        const auto parsed = toInt32((*fields)[k]);
        if (!parsed) {
            throw UsageError::badValue(
                    option, value,
                    std::string(kIntCropForm) + " with each value from -2147483648 to 2147483647");
        }
        numbers[k] = *parsed;
    }
    return NSCam::MRect{numbers[0], numbers[1], numbers[2], numbers[3]};
}

NSCam::MRectF parseFloatCrop(const std::string& option, const std::string& value) {
    const auto fields = splitCrop(value);
    if (!fields) throw UsageError::badValue(option, value, kFloatCropForm);
    std::array<float, 4> numbers{};
    for (std::size_t k = 0; k < 4; ++k) {
        const auto parsed = toFloat((*fields)[k]);
        if (!parsed) {
            throw UsageError::badValue(
                    option, value,
                    std::string(kFloatCropForm) + " with each value within the float range");
        }
        numbers[k] = *parsed;
    }
    return NSCam::MRectF{numbers[0], numbers[1], numbers[2], numbers[3]};
}

bool hasCropShape(std::string_view text) { return splitCrop(text).has_value(); }

}  // namespace zyrcam::croputil
