/*
 * Reads a crop's text in two passes: the first cuts it into four number fields by shape alone, the
 * second derives the rectangle type from those fields and converts them. Shape and range are
 * reported apart, so a well-formed text with an oversized number is still a crop, only without the
 * value that does not fit. The log entry point cuts out the braced part, runs it through the same
 * reader and then insists on a type and a fitting value. The fields of a reading are views into
 * the caller's text, which must outlive it.
 */
#include "CropText.h"

#include <charconv>
#include <limits>
#include <string>
#include <system_error>

namespace zyrcam::croputil {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// from_chars accepts a leading minus but no plus, so "+5" would fail without this.
std::string_view withoutPlus(std::string_view text) {
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    return text;
}

// `lower` must already be in lower case, as only `text` is folded.
bool equalIgnoringCase(std::string_view text, std::string_view lower) {
    if (text.size() != lower.size()) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c =
                text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] - 'A' + 'a') : text[i];
        if (c != lower[i]) return false;
    }
    return true;
}

struct Field {
    std::size_t length = 0;  // 0: no number at the start of the text
    bool integer = false;
};

// The number at the start of `text`. Stops before any separator, 'x' included.
Field fieldAt(std::string_view text) {
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) ++i;
    // The words as from_chars reads them, in any case; the longest first.
    for (std::string_view word :
         {std::string_view("infinity"), std::string_view("inf"), std::string_view("nan")}) {
        // Near the end of the text substr returns fewer characters, and the size test then rejects
        // the word. Were "inf" tried first, "infinity" would leave "inity" behind and be refused.
        if (equalIgnoringCase(text.substr(i, word.size()), word)) {
            return Field{i + word.size(), false};
        }
    }
    const std::size_t digitsStart = i;
    while (i < text.size() && isDigit(text[i])) ++i;
    // Digits on both sides of the point are counted together, so ".5" and "5." pass while "." or a
    // lone sign has none and is no number.
    std::size_t digits = i - digitsStart;
    bool integer = true;
    if (i < text.size() && text[i] == '.') {
        integer = false;
        const std::size_t fractionStart = ++i;
        while (i < text.size() && isDigit(text[i])) ++i;
        digits += i - fractionStart;
    }
    if (digits == 0) return Field{};
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        // The exponent is taken only if a digit follows. In "1e" the field ends after the 1, and
        // the caller then refuses the leftover "e".
        std::size_t j = i + 1;
        if (j < text.size() && (text[j] == '-' || text[j] == '+')) ++j;
        if (j < text.size() && isDigit(text[j])) {
            while (j < text.size() && isDigit(text[j])) ++j;
            i = j;
            integer = false;
        }
    }
    return Field{i, integer};
}

// The four fields of either form, or false when the text has neither shape.
bool splitFields(std::string_view text, CropReading& reading) {
    if (!text.empty() && text.front() == '{') {
        // A lone "{" fails here too, so the text has at least two characters when 2 is subtracted
        // from its size.
        if (text.back() != '}') return false;
        std::string_view rest = text.substr(1, text.size() - 2);
        constexpr char kSeparators[] = {',', '-', 'x'};
        for (std::size_t k = 0; k < 4; ++k) {
            // A minus is taken as a sign only at the start of a field, or after an exponent's "e";
            // elsewhere it ends the field. "{0,-5-10x20}" therefore splits into 0, -5, 10 and 20.
            const Field field = fieldAt(rest);
            if (field.length == 0) return false;
            reading.fields[k] = rest.substr(0, field.length);
            rest.remove_prefix(field.length);
            if (k < 3) {
                if (rest.empty() || rest.front() != kSeparators[k]) return false;
                rest.remove_prefix(1);
            }
        }
        if (!rest.empty()) return false;
        reading.textForm = true;
    } else {
        std::size_t start = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const std::size_t comma = text.find(',', start);
            const bool last = k == 3;
            // Demands exactly three commas: "1,2,3" fails at the third field for want of one,
            // "1,2,3,4,5" at the fourth for having one too many.
            if (last != (comma == std::string_view::npos)) return false;
            const std::string_view text_k =
                    text.substr(start, last ? std::string_view::npos : comma - start);
            const Field field = fieldAt(text_k);
            if (field.length == 0 || field.length != text_k.size()) return false;
            reading.fields[k] = text_k;
            // After the last field comma is npos and this wraps to 0, but the loop ends before
            // start is used again.
            start = comma + 1;
        }
    }
    return true;
}

// Empty when the value overflows, as 2147483648 does, or when characters are left over, as in
// "1.5".
std::optional<std::int32_t> int32Of(std::string_view text) {
    text = withoutPlus(text);
    std::int32_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// from_chars reads "nan" and "inf" itself; a decimal beyond the float range (or a non-zero one
// below it) is out of range.
std::optional<float> floatOf(std::string_view text) {
    text = withoutPlus(text);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

// The field as a double: exact for every int32 and every "%f" text of a float.
double doubleOf(std::string_view text) {
    // The result of from_chars is not checked, so a failure would pass as 0; call this only on a
    // field that int32Of or floatOf has accepted.
    text = withoutPlus(text);
    double value = 0.0;
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

}  // namespace

CropReading readCropText(std::string_view text) {
    CropReading reading;
    // A failed split may already have stored some fields, so a fresh reading is returned.
    if (!splitFields(text, reading)) return CropReading{};
    std::size_t integerFields = 0;
    for (std::string_view field : reading.fields) integerFields += fieldAt(field).integer ? 1 : 0;
    if (integerFields == 4) reading.type = RectType::MRect;
    if (integerFields == 0) reading.type = RectType::MRectF;
    reading.status = CropReading::Status::Crop;
    if (reading.type == RectType::MRect) {
        std::array<std::int32_t, 4> values{};
        bool fits = true;
        for (std::size_t k = 0; k < 4 && fits; ++k) {
            const auto value = int32Of(reading.fields[k]);
            fits = value.has_value();
            if (fits) values[k] = *value;
        }
        // "{0,0-3000000000x1}" keeps the type MRect but gets no asMRect, so callers must test the
        // value as well as the type.
        if (fits) reading.asMRect = NSCam::MRect{values[0], values[1], values[2], values[3]};
    }
    // Tried for integers and mixes as well. Large integers are rounded here: 16777217 becomes
    // 16777216.
    std::array<float, 4> values{};
    bool fits = true;
    for (std::size_t k = 0; k < 4 && fits; ++k) {
        const auto value = floatOf(reading.fields[k]);
        fits = value.has_value();
        if (fits) values[k] = *value;
    }
    if (fits) reading.asMRectF = NSCam::MRectF{values[0], values[1], values[2], values[3]};
    return reading;
}

std::optional<TextCrop> readLoggedCrop(std::string_view text, std::size_t& length) {
    if (text.empty() || text.front() != '{') return std::nullopt;
    // The first closing brace ends the crop; whatever follows it on the log line is ignored.
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view form = text.substr(0, close + 1);
    const CropReading reading = readCropText(form);
    if (reading.status != CropReading::Status::Crop || !reading.type) return std::nullopt;
    // Only the value of the text's own type counts: an integer crop beyond int32 is refused even
    // though its float form exists.
    if (*reading.type == RectType::MRect ? !reading.asMRect : !reading.asMRectF)
        return std::nullopt;
    TextCrop crop;
    // Converted from the text again, not from the float rectangle, so "0.1" becomes the double
    // nearest 0.1 without a detour through float.
    crop.x = doubleOf(reading.fields[0]);
    crop.y = doubleOf(reading.fields[1]);
    crop.w = doubleOf(reading.fields[2]);
    crop.h = doubleOf(reading.fields[3]);
    crop.text = std::string(form);
    crop.type = *reading.type;
    // Set only on success: "{0,0-10x20} rest" gives 11, and on a refusal the caller's value is
    // left as it was.
    length = close + 1;
    return crop;
}

}  // namespace zyrcam::croputil
