/*
 * Builds the short strings that reports and trace notes are made of. Floats take the shortest form
 * that reads back exactly; doubles are printed with six decimals and then trimmed.
 */
#include "NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdio>

namespace zyrcam::croputil {

std::string floatText(float value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string decimalText(double value, bool withSign) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? (withSign ? "+inf" : "inf") : "-inf";
    // The largest double has 309 digits before the point; with sign, point, six decimals and the
    // terminator that makes 318 bytes.
    char buffer[400];
    std::snprintf(buffer, sizeof buffer, withSign ? "%+.6f" : "%.6f", value);
    std::string text(buffer);
    // The point is always printed and stops the trimming, so zeros of the whole part stay:
    // 100.000000 becomes "100." and then "100".
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    // Reached by tiny values too: -0.0000001 prints as -0.000000 and is trimmed to "-0".
    if (text == "-0" || text == "+0") text = withSign ? "+0" : "0";
    return text;
}

std::string sizeText(const NSCam::MSize& size) {
    return std::to_string(size.w) + "x" + std::to_string(size.h);
}

std::string matrixText(const NSCamHW::simplifiedMatrix& matrix) {
    return "scale " + floatText(matrix.scaleX) + "," + floatText(matrix.scaleY) + " offset " +
           floatText(matrix.offsetX) + "," + floatText(matrix.offsetY);
}

std::string joinedText(const std::vector<std::string>& items) {
    std::string text;
    for (std::size_t i = 0; i < items.size(); ++i) text += (i == 0 ? "" : ", ") + items[i];
    return text;
}

std::string singleQuoted(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

}  // namespace zyrcam::croputil
