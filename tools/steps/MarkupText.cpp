/*
 * Makes text fit for markup and for terminal lines. Markup is built in one pass that copies
 * multi-byte UTF-8 sequences whole and looks at single-byte characters one by one; terminal text
 * is left to the platform's shown-text rule.
 */
#include "MarkupText.h"

#include <zyrcam/platform/ShownText.h>

namespace zyrcam::croputil {

namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";  // U+FFFD

}  // namespace

std::string markupText(std::string_view text) {
    std::string out;
    // A first guess only: entities and U+FFFD are longer than the byte they replace, so the string
    // may still grow.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        const std::size_t length = platform::wellFormedUtf8Length(text, i);
        if (length == 0) {
            out += kReplacement;
            // Skipping a single byte lets decoding resume at the next one, so the bytes FF 3C give
            // U+FFFD followed by &lt;.
            ++i;
            continue;
        }
        if (length > 1) {
            out.append(text, i, length);
            i += length;
            continue;
        }
        const char c = text[i++];
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\t':
            case '\n':
            case '\r':
                out += c;
                break;
            default:
                if (static_cast<unsigned char>(c) < 0x20) {
                    out += kReplacement;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

std::string shownInFull(std::string_view text) {
    // An escape stands for one character, so a limit of one character a byte never cuts.
    return platform::shownText(text, text.size());
}

}  // namespace zyrcam::croputil
