/*
 * Builds a bounded, printable copy of any bytes, one piece at a time. writeShownText takes each
 * piece from pieceAt, which relies on wellFormedUtf8Length to tell sequences to copy from bytes to
 * escape. A piece is written whole or not at all, so neither an escape nor a UTF-8 sequence is
 * split by a cut. shownText wraps this with a string large enough that only the character limit
 * cuts. No state is kept between calls.
 */
#include <zyrcam/platform/ShownText.h>

#include <cstring>

namespace zyrcam::platform {

namespace {

constexpr char kCut[] = "...";
constexpr std::size_t kCutLength = sizeof kCut - 1;

// One character of the shown text: the bytes to write for text[i...], and how many it consumes.
struct Piece {
    // The largest piece is 8 bytes, a C1 control written as two escapes.
    char bytes[16];
    std::size_t size;
    // At least 1, which keeps the caller's loop moving. It can differ from `size`: a newline
    // consumes 1 byte and writes 2.
    std::size_t consumed;
};

void appendEscapedByte(Piece& piece, unsigned char value) {
    static constexpr char kHex[] = "0123456789abcdef";
    piece.bytes[piece.size++] = '\\';
    piece.bytes[piece.size++] = 'x';
    piece.bytes[piece.size++] = kHex[value >> 4];
    piece.bytes[piece.size++] = kHex[value & 0xF];
}

Piece pieceAt(std::string_view text, std::size_t i) {
    Piece piece{};
    const auto lead = static_cast<unsigned char>(text[i]);
    const char* named = lead == '\n' ? "\\n" : lead == '\r' ? "\\r" : lead == '\t' ? "\\t" : nullptr;
    if (named != nullptr) {
        piece.size = 2;
        std::memcpy(piece.bytes, named, 2);
        piece.consumed = 1;
    } else if (lead < 0x20 || lead == 0x7F) {
        appendEscapedByte(piece, lead);
        piece.consumed = 1;
    } else if (lead < 0x80) {
        piece.bytes[piece.size++] = static_cast<char>(lead);
        piece.consumed = 1;
    } else if (const std::size_t length = wellFormedUtf8Length(text, i); length == 0) {
        appendEscapedByte(piece, lead);
        // Only the lead byte is consumed, so the next byte is judged afresh: a cut-off E2 82
        // becomes two escapes.
        piece.consumed = 1;
    } else if (lead == 0xC2 && static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
        // U+0080..U+009F, the C1 controls, which terminals act on.
        appendEscapedByte(piece, lead);
        // The length test above has already shown that text[i + 1] exists. C2 85 becomes \xc2\x85
        // and counts as one character.
        appendEscapedByte(piece, static_cast<unsigned char>(text[i + 1]));
        piece.consumed = 2;
    } else {
        std::memcpy(piece.bytes, text.data() + i, length);
        piece.size = length;
        piece.consumed = length;
    }
    return piece;
}

}  // namespace

std::size_t wellFormedUtf8Length(std::string_view text, std::size_t i) noexcept {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(i);
    if (lead < 0x80) return 1;
    std::size_t length = 0;
    unsigned char secondMin = 0x80;
    unsigned char secondMax = 0xBF;
    // C0 and C1 are left out because they could only start overlong forms.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0) secondMin = 0xA0;  // overlong
        if (lead == 0xED) secondMax = 0x9F;  // surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0) secondMin = 0x90;  // overlong
        if (lead == 0xF4) secondMax = 0x8F;  // beyond U+10FFFF
    } else {
        return 0;
    }
    // This must precede the reads below, which would otherwise run past the end. Subtracting
    // cannot wrap, as `i` is below the size.
    if (text.size() - i < length) return 0;
    // Only the second byte has a narrowed range: E0 80 80 fails here because 80 is below A0.
    if (byte(i + 1) < secondMin || byte(i + 1) > secondMax) return 0;
    for (std::size_t k = 2; k < length; ++k) {
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
    }
    return length;
}

std::size_t writeShownText(std::string_view text, std::size_t maxCharacters, char* out,
                           std::size_t outSize) noexcept {
    // Without this, outSize - 1 would wrap, and there is no room even for the NUL.
    if (outSize == 0) return 0;
    const std::size_t capacity = outSize - 1;
    std::size_t used = 0;
    std::size_t characters = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        const Piece piece = pieceAt(text, i);
        const bool last = i + piece.consumed == text.size();
        // A piece with text after it is accepted only if the dots would still fit behind it. With
        // a capacity of 5, "abcdef" takes a and b, then c would need 2 + 4 bytes, so the result is
        // "ab...".
        const std::size_t room = last ? piece.size : piece.size + kCutLength;
        // The limit is tested only while text remains, so a text of exactly `maxCharacters`
        // characters gets no dots.
        if (characters == maxCharacters || used + room > capacity) {
            // Fewer than three dots are written only when the capacity itself is below three.
            const std::size_t dots = capacity - used < kCutLength ? capacity - used : kCutLength;
            std::memcpy(out + used, kCut, dots);
            used += dots;
            break;
        }
        std::memcpy(out + used, piece.bytes, piece.size);
        used += piece.size;
        ++characters;
        i += piece.consumed;
    }
    out[used] = '\0';
    return used;
}

std::string shownText(std::string_view text, std::size_t maxCharacters) {
    // An escape is at most 8 bytes a character, and a character of text at most 4.
    std::string shown(maxCharacters * 8 + kCutLength + 1, '\0');
    // Trims the string from its worst-case size to the length written.
    shown.resize(writeShownText(text, maxCharacters, shown.data(), shown.size()));
    return shown;
}

}  // namespace zyrcam::platform
