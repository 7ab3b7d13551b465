// Text taken from a file or the environment, made fit to be echoed in a one-line report: control
// characters and bytes that are not UTF-8 are escaped, and long text is cut.
#ifndef ZYRCAM_PLATFORM_SHOWN_TEXT_H
#define ZYRCAM_PLATFORM_SHOWN_TEXT_H

#include <cstddef>
#include <string>
#include <string_view>

namespace zyrcam::platform {

// How many characters of a value a report echoes before it cuts it.
inline constexpr std::size_t kShownCharacters = 80;

// The length of the well-formed UTF-8 sequence that starts at text[at] (1 for an ASCII byte), or 0
// for a byte that starts none: a stray continuation byte, an overlong form (C0 80, E0 80 80), an
// encoded surrogate (ED A0 80), a code point beyond U+10FFFF, or a sequence the text cuts short.
// `at` must be below text.size().
std::size_t wellFormedUtf8Length(std::string_view text, std::size_t at) noexcept;

// Writes `text` into `out` (always NUL-terminated when `outSize` > 0): \n, \r, \t as themselves,
// every other control character (C0, DEL, C1) and every byte outside a well-formed UTF-8 sequence
// as \xHH. Past `maxCharacters` characters of `text` (an escape counts as one) the rest is left out
// and "..." ends the result; a result that does not fit `out` is cut the same way. Returns the
// length written. Allocates nothing.
std::size_t writeShownText(std::string_view text, std::size_t maxCharacters, char* out,
                           std::size_t outSize) noexcept;

// The same as a string (so it may throw std::bad_alloc).
std::string shownText(std::string_view text, std::size_t maxCharacters = kShownCharacters);

}  // namespace zyrcam::platform

#endif  // ZYRCAM_PLATFORM_SHOWN_TEXT_H
