/*
 * Turns the text of command line options into integers, floats, sizes and crops. The two
 * converters in the unnamed namespace report failure as an empty optional, and the parsers after
 * them turn that into a UsageError with the expected form. Sizes are split here and use the same
 * integer converter, while crops are read by readCropText and the crop parsers decide which
 * readings to accept.
 */
#include "ArgumentParsing.h"

#include <charconv>
#include <optional>
#include <string_view>
#include <system_error>

#include "CropText.h"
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

std::optional<std::int32_t> toInt32(std::string_view text) {
    // from_chars takes a minus sign but no plus, so a leading '+' is dropped first: "+12" reads as
    // 12.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || (text.front() != '-' && !isDigit(text.front()))) return std::nullopt;
    std::int32_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars succeeds on a valid prefix, so the end is checked too: "12x" stops at 'x' and is
    // refused. "2147483648" fails through ec instead.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> toFloat(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty() || text.front() == '+') return std::nullopt;
    float value = 0.0f;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // A number beyond the float range, such as "1e39", sets ec and is refused rather than becoming
    // infinity; the word "inf" still parses.
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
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
    // The first 'x' splits the text, so in "10x20x30" the height is "20x30", which toInt32
    // refuses. In "640x" the height is empty and is refused as well.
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
    const CropReading reading = readCropText(value);
    if (reading.status != CropReading::Status::Crop) {
        throw UsageError::badValue(option, value, kIntCropForm);
    }
    // Tested before the range, so that a crop with fractions gets the hint about --float and not
    // the int32 message.
    if (reading.type != RectType::MRect) {
        throw UsageError::badValue(
                option, value,
                std::string(kIntCropForm) + "; add --float for a crop with fractions");
    }
    if (!reading.asMRect) {
        throw UsageError::badValue(
                option, value,
                std::string(kIntCropForm) + " with each value from -2147483648 to 2147483647");
    }
    return *reading.asMRect;
}

NSCam::MRectF parseFloatCrop(const std::string& option, const std::string& value) {
    const CropReading reading = readCropText(value);
    if (reading.status != CropReading::Status::Crop) {
        throw UsageError::badValue(option, value, kFloatCropForm);
    }
    // The type is not tested here, so whole numbers pass too when they have a float reading.
    if (!reading.asMRectF) {
        throw UsageError::badValue(
                option, value,
                std::string(kFloatCropForm) + " with each value within the float range");
    }
    return *reading.asMRectF;
}

bool hasCropShape(std::string_view text) {
    // True does not promise that parseIntCrop succeeds: "{2147483648,0-1x1}" has the shape but no
    // int32 reading.
    return readCropText(text).status == CropReading::Status::Crop;
}

}  // namespace zyrcam::croputil
