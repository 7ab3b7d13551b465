// A crop as a log line prints it, in either of the library's text forms: "{x,y-wxh}" with
// integers, or with every field in "%f" form ("{0.500000,0.000000-1920.250000x1080.000000}").
#ifndef ZYRCAM_LOGREAD_LOGGED_RECT_H
#define ZYRCAM_LOGREAD_LOGGED_RECT_H

#include <optional>
#include <string>
#include <string_view>

namespace zyrcam::logread {

struct LoggedRect {
    double x = 0, y = 0, w = 0, h = 0;
    bool isFloat = false;
    std::string text;  // exactly as printed
};

// The rectangle at the start of `text`, and in `length` how many characters it took; nothing
// when the text does not begin with a complete rectangle.
std::optional<LoggedRect> parseLoggedRect(std::string_view text, std::size_t& length);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOGGED_RECT_H
