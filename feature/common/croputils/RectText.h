// Text forms of rectangles: "{x,y-wxh}" written with std::to_chars into a stack buffer, so a text
// form costs one std::string and, for short texts, no heap allocation at all.
#ifndef ZYRCAM_CROPUTILS_RECT_TEXT_H
#define ZYRCAM_CROPUTILS_RECT_TEXT_H

#include <zyrcam/types/Geometry.h>

#include <charconv>
#include <cstdint>
#include <string>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace recttext {

// Longest field: a sign, 39 integer digits of FLT_MAX, a decimal point and the fraction digits.
inline constexpr int kMaxFieldChars = 41;
// Precisions up to this use the stack buffer; larger ones are rare enough to go through a stream.
inline constexpr int kMaxFastPrecision = 64;
inline constexpr std::size_t kBufferSize = 4 * (kMaxFieldChars + kMaxFastPrecision) + 5;

inline char* writeField(char* out, char* end, std::int32_t value, int /*precision*/) {
    return std::to_chars(out, end, value).ptr;
}

// Fixed notation of the float widened to double, exactly as printf's "%.*f" writes it.
inline char* writeField(char* out, char* end, float value, int precision) {
    return std::to_chars(out, end, static_cast<double>(value), std::chars_format::fixed, precision)
            .ptr;
}

// Writes "{x,y-wxh}" and returns it. `precision` applies to float fields only and must lie in
// [0, kMaxFastPrecision].
template <typename Rect>
std::string format(const Rect& rect, int precision) {
    char buffer[kBufferSize];
    char* const end = buffer + sizeof(buffer);
    char* p = buffer;
    *p++ = '{';
    p = writeField(p, end, rect.x, precision);
    *p++ = ',';
    p = writeField(p, end, rect.y, precision);
    *p++ = '-';
    p = writeField(p, end, rect.w, precision);
    *p++ = 'x';
    p = writeField(p, end, rect.h, precision);
    *p++ = '}';
    return std::string(buffer, static_cast<std::size_t>(p - buffer));
}

}  // namespace recttext
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_RECT_TEXT_H
