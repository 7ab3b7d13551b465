#include "LoggedRect.h"

#include <charconv>
#include <cstdlib>
#include <limits>

namespace zyrcam::logread {

namespace {

// One field, the whole of `field`: an integer, or a "%f" number (nan, -nan, inf, -inf included).
bool parseNumber(std::string_view field, double& value, bool& isFloat) {
    if (field.empty()) return false;
    bool negative = false;
    std::string_view magnitude = field;
    if (magnitude.front() == '-') {
        negative = true;
        magnitude.remove_prefix(1);
    }
    if (magnitude == "nan") {
        value = negative ? -std::numeric_limits<double>::quiet_NaN()
                         : std::numeric_limits<double>::quiet_NaN();
        isFloat = true;
        return true;
    }
    if (magnitude == "inf") {
        value = negative ? -std::numeric_limits<double>::infinity()
                         : std::numeric_limits<double>::infinity();
        isFloat = true;
        return true;
    }
    if (magnitude.empty()) return false;
    std::size_t dot = std::string_view::npos;
    for (std::size_t i = 0; i < magnitude.size(); ++i) {
        const char c = magnitude[i];
        if (c == '.' && dot == std::string_view::npos && i > 0) {
            dot = i;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }
    if (dot == magnitude.size() - 1) return false;
    const auto [ptr, error] = std::from_chars(field.data(), field.data() + field.size(), value);
    if (error != std::errc() || ptr != field.data() + field.size()) return false;
    if (dot != std::string_view::npos) isFloat = true;
    return true;
}

// The field from `at` up to the next `stop`; `at` moves past the stop.
bool parseField(std::string_view text, std::size_t& at, char stop, double& value, bool& isFloat) {
    const std::size_t end = text.find(stop, at);
    if (end == std::string_view::npos) return false;
    if (!parseNumber(text.substr(at, end - at), value, isFloat)) return false;
    at = end + 1;
    return true;
}

}  // namespace

std::optional<LoggedRect> parseLoggedRect(std::string_view text, std::size_t& length) {
    if (text.empty() || text.front() != '{') return std::nullopt;
    const std::size_t close = text.find('}');
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view inside = text.substr(0, close + 1);
    LoggedRect rect;
    bool floats[4] = {false, false, false, false};
    std::size_t at = 1;
    // The minus sign between y and w separates; a negative y is "-" after the comma, so y ends at
    // the first "-" that follows at least one character of y.
    if (!parseField(inside, at, ',', rect.x, floats[0])) return std::nullopt;
    const std::size_t dash = inside.find('-', at + 1);
    if (dash == std::string_view::npos) return std::nullopt;
    if (!parseNumber(inside.substr(at, dash - at), rect.y, floats[1])) return std::nullopt;
    at = dash + 1;
    if (!parseField(inside, at, 'x', rect.w, floats[2])) return std::nullopt;
    if (!parseField(inside, at, '}', rect.h, floats[3])) return std::nullopt;
    // Both forms are uniform: every field has six decimals, or none has.
    if (!(floats[0] == floats[1] && floats[1] == floats[2] && floats[2] == floats[3])) {
        return std::nullopt;
    }
    rect.isFloat = floats[0];
    rect.text = std::string(inside);
    length = close + 1;
    return rect;
}

}  // namespace zyrcam::logread
