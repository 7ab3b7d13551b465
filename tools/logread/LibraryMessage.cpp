/*
 * Turns the text of one log line into a LibraryMessage, or into nothing when it does not open with
 * a known operation in brackets. matchLibraryMessage takes off the bracketed name and the site
 * suffix, then hands the body to the matcher for that operation. The matchers read through a
 * Cursor, which moves forward with each literal or value and remembers whether the text ran out
 * too early. False from a matcher means a foreign text; a text that stops once its form is known
 * still matches, keeps what was read and is marked cut.
 */
#include "LibraryMessage.h"

#include <charconv>
#include <cmath>
#include <limits>

#include "Operation.h"

namespace zyrcam::logread {

namespace {

// An empty prefix fits every text. literal() relies on this: with nothing left, the empty rest
// counts as the start of what was expected, and the text is marked ended.
bool startsWith(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && text.compare(0, prefix.size(), prefix) == 0;
}

// Walks a message along its format. Running out of text inside the format marks the message cut;
// a value that reaches the very end of a cut text may itself be cut, and is not kept.
class Cursor {
public:
    explicit Cursor(std::string_view text) : mText(text) {}

    bool ended() const { return mEnded; }
    bool atEnd() const { return mAt == mText.size(); }
    std::string_view rest() const { return mText.substr(mAt); }

    // A rest that is only the beginning of the expected text, such as " sens" for " sensorMode:",
    // is a cut. Any other mismatch leaves the position alone, so the caller can try another text.
    bool literal(std::string_view expected) {
        const std::string_view left = rest();
        if (startsWith(left, expected)) {
            mAt += expected.size();
            return true;
        }
        if (left.size() < expected.size() && startsWith(expected, left)) {
            mEnded = true;
            mAt = mText.size();
        }
        return false;
    }

    // A decimal int32; `last` when nothing of the format follows it.
    std::optional<std::int32_t> integer(bool last = false) {
        const std::string_view left = rest();
        std::int32_t value = 0;
        const auto [end, error] = std::from_chars(left.data(), left.data() + left.size(), value);
        // On an error, a number outside int32 included, the cursor stays where it was. An empty
        // rest or a lone minus sign is a number cut before its first digit.
        if (error != std::errc()) {
            if (left.empty() || left == "-") markEnded();
            return std::nullopt;
        }
        mAt += static_cast<std::size_t>(end - left.data());
        // Digits that touch the end may lack their tail: "sensorId:12" could have been 123. Only
        // the format's last value may end there.
        if (atEnd() && !last) {
            mEnded = true;
            return std::nullopt;
        }
        return value;
    }

    // A number as "%f" prints it (nan and inf included).
    std::optional<double> decimal(bool last = false) {
        const std::string_view left = rest();
        std::size_t n = 0;
        while (n < left.size() && left[n] != ' ') ++n;
        if (n == 0) {
            if (left.empty()) markEnded();
            return std::nullopt;
        }
        std::string_view word = left.substr(0, n);
        double value = 0;
        const bool negative = word.front() == '-';
        const std::string_view magnitude = negative ? word.substr(1) : word;
        if (magnitude == "nan") {
            value = std::numeric_limits<double>::quiet_NaN();
        } else if (magnitude == "inf") {
            value = std::numeric_limits<double>::infinity();
        } else {
            const auto [end, error] =
                    std::from_chars(word.data(), word.data() + word.size(), value);
            // The whole word must be a number, so "1.5x" is refused and the cursor does not move.
            if (error != std::errc() || end != word.data() + word.size()) return std::nullopt;
        }
        // from_chars reads the sign of ordinary numbers itself; these two words were compared
        // without theirs, so it is applied here.
        if (negative && (magnitude == "nan" || magnitude == "inf")) value = -value;
        mAt += n;
        if (atEnd() && !last) {
            mEnded = true;
            return std::nullopt;
        }
        return value;
    }

    std::optional<croputil::TextCrop> rect() {
        std::size_t length = 0;
        std::optional<croputil::TextCrop> parsed = croputil::readLoggedCrop(rest(), length);
        if (!parsed) {
            // An unclosed rectangle at the end of the text was cut.
            if (rest().find('}') == std::string_view::npos && startsWith(rest(), "{")) markEnded();
            if (rest().empty()) markEnded();
            return std::nullopt;
        }
        mAt += length;
        return parsed;
    }

    // With the position at the end, a later literal() fails while ended() stays true, so a matcher
    // can go on after a cut and ask once.
    void markEnded() {
        mEnded = true;
        mAt = mText.size();
    }

private:
    std::string_view mText;
    std::size_t mAt = 0;
    bool mEnded = false;
};

// Takes " (operation){#line:path}" off the end of `text`.
std::optional<SiteSuffix> takeSiteSuffix(std::string_view& text, std::string_view operation) {
    if (text.empty() || text.back() != '}') return std::nullopt;
    const std::string opening = " (" + std::string(operation) + "){#";
    // Searched from the end, so the same words earlier in the message do not count. A message that
    // merely ends in a crop's "}" has no such opening and stays whole.
    const std::size_t at = text.rfind(opening);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view inside = text.substr(at + opening.size());
    inside.remove_suffix(1);
    const std::size_t colon = inside.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    int line = 0;
    const auto [end, error] = std::from_chars(inside.data(), inside.data() + colon, line);
    if (error != std::errc() || end != inside.data() + colon) return std::nullopt;
    SiteSuffix site{std::string(operation), line, std::string(inside.substr(colon + 1))};
    // Shortened only after the whole suffix was read; the earlier returns leave the caller's text
    // unchanged.
    text = text.substr(0, at);
    return site;
}

// The end of the message: the text ends, or what is left is the start of a cut site suffix.
bool finish(Cursor& cursor, LibraryMessage& message) {
    if (cursor.atEnd()) return true;
    const std::string opening = " (" + message.operation + "){#";
    const std::string_view left = cursor.rest();
    // A complete suffix was taken off before the cursor was made, so one found here is taken as
    // cut: the full opening without its end, or a part of it such as " (refineOut".
    if (startsWith(left, opening) || (left.size() < opening.size() && startsWith(opening, left))) {
        message.cut = true;
        return true;
    }
    return false;
}

// Both texts begin alike, so the kind is set only once a whole literal has matched. After that a
// cut rectangle still matches, with the crop left empty.
bool matchOutOfBound(Cursor& c, LibraryMessage& m) {
    if (c.literal("out of Bound, please check crop region ")) {
        m.kind = MessageKind::OutOfBoundCheck;
    } else if (c.literal("out of Bound, after refine crop region ")) {
        m.kind = MessageKind::OutOfBoundAfter;
    } else {
        return false;
    }
    m.crop = c.rect();
    return c.ended() || (m.crop && finish(c, m));
}

// False means a foreign text or a cut one; callers ask ended() to tell them apart.
bool matchSensorAndMode(Cursor& c, LibraryMessage& m) {
    if (!c.literal("sensorId:")) return false;
    m.sensorId = c.integer();
    if (!m.sensorId || !c.literal(" sensorMode:")) return false;
    m.sensorMode = c.integer();
    return m.sensorMode.has_value();
}

// The "WxH" that ends a message, into m.size, then the message's end. A text that stops inside the
// size (a cut line) still matches; anything else there does not.
bool finishWithSize(Cursor& c, LibraryMessage& m) {
    const std::optional<std::int32_t> w = c.integer();
    if (!w || !c.literal("x")) return c.ended();
    const std::optional<std::int32_t> h = c.integer(true);
    if (!h) return c.ended();
    // Set only when both numbers were read: "4000x" leaves m.size empty.
    m.size = NSCam::MSize{*w, *h};
    return finish(c, m);
}

// Both texts open with sensor and mode, then differ in spacing: two spaces before "crop", one
// before "max". The warning kind is set first, so a message cut in the shared part carries it.
bool matchFitMax(Cursor& c, LibraryMessage& m) {
    m.kind = MessageKind::FitMaxWarning;
    if (!matchSensorAndMode(c, m)) return c.ended();
    if (c.literal("  crop > maxSize crop: ")) {
        m.crop = c.rect();
        if (!m.crop || !c.literal(" maxSize:")) return c.ended();
        return finishWithSize(c, m);
    }
    if (c.ended()) return true;
    if (c.literal(" max size correctedTgCrop:")) {
        m.kind = MessageKind::FitMaxResult;
        m.crop = c.rect();
        if (!m.crop) return c.ended();
        // The format has a space after the rectangle, so a text that stops right behind the
        // rectangle counts as cut.
        if (!c.literal(" ")) return c.ended();
        return finish(c, m);
    }
    if (c.ended()) {
        // Cut before the two texts part: which one it was is unknown.
        m.kind = MessageKind::FitMaxWarning;
        return true;
    }
    return false;
}

bool matchAspect(Cursor& c, LibraryMessage& m) {
    if (c.literal("refer img size contains zero, not refine for aspect ratio")) {
        m.kind = MessageKind::AspectZeroReference;
        return finish(c, m);
    }
    // The body is a mere beginning of the sentence above, or empty.
    if (c.ended()) {
        m.kind = MessageKind::AspectZeroReference;
        return true;
    }
    m.kind = MessageKind::AspectMismatch;
    // From here each failed step returns ended(): true for a cut text, which keeps the values read
    // so far, false for a foreign one.
    if (!c.literal("sensorId:")) return c.ended();
    m.sensorId = c.integer();
    if (!m.sensorId || !c.literal(" tolerance:")) return c.ended();
    m.tolerance = c.decimal();
    if (!m.tolerance || !c.literal(" : aspect ratio mismatch-> ")) return c.ended();
    m.cropRatio = c.decimal();
    if (!m.cropRatio || !c.literal(" != ")) return c.ended();
    m.referenceRatio = c.decimal(true);
    if (!m.referenceRatio) return c.ended();
    return finish(c, m);
}

// "[caller]binNum >= 1 is needed: N", "[caller] MinSize cannot use 0" or
// "[caller] out of Bound, please check crop region {...}"; the caller name may hold anything, so
// the fixed text is looked for from the end.
bool matchP1Fatal(std::string_view text, LibraryMessage& m) {
    constexpr std::string_view kBin = "]binNum >= 1 is needed: ";
    constexpr std::string_view kZero = "] MinSize cannot use 0";
    constexpr std::string_view kBound = "] out of Bound, please check crop region ";
    const std::string_view body = text.substr(1);  // after "["
    // The last occurrence counts: "a]binNum >= 1 is needed: 2]binNum >= 1 is needed: 0" gives bin
    // number 0, and the text before that last match is the caller name.
    if (const std::size_t at = body.rfind(kBin); at != std::string_view::npos) {
        // This cursor is local and its state does not reach matchLibraryMessage, so a cut is
        // written to m.cut directly.
        Cursor c(body.substr(at + kBin.size()));
        m.kind = MessageKind::P1BinFatal;
        m.callerName = std::string(body.substr(0, at));
        m.binNum = c.integer(true);
        if (!m.binNum) {
            m.cut = true;
            return true;
        }
        return finish(c, m);
    }
    // No value follows this text, so it is compared with the end of the body.
    if (body.size() >= kZero.size() &&
        body.compare(body.size() - kZero.size(), kZero.size(), kZero) == 0) {
        m.kind = MessageKind::P1ZeroFatal;
        m.callerName = std::string(body.substr(0, body.size() - kZero.size()));
        return true;
    }
    if (const std::size_t at = body.rfind(kBound); at != std::string_view::npos) {
        m.kind = MessageKind::P1BoundFatal;
        m.callerName = std::string(body.substr(0, at));
        Cursor c(body.substr(at + kBound.size()));
        m.crop = c.rect();
        if (!m.crop) {
            m.cut = true;
            return true;
        }
        return finish(c, m) || c.ended();
    }
    // Cut inside the caller name, or inside the fixed text that follows it.
    m.kind = MessageKind::P1Fatal;
    m.cut = true;
    return true;
}

bool matchP1(std::string_view text, Cursor& c, LibraryMessage& m) {
    // The first character decides: a fatal request opens with its caller in brackets, the warning
    // with "sensorId:". The fatal path searches the body itself and leaves c untouched.
    if (startsWith(text, "[")) return matchP1Fatal(text, m);
    m.kind = MessageKind::P1MinWarning;
    if (!matchSensorAndMode(c, m)) return c.ended();
    if (!c.literal(", crop ")) return c.ended();
    m.crop = c.rect();
    if (!m.crop || !c.literal(" < minSize:")) return c.ended();
    return finishWithSize(c, m);
}

}  // namespace

// The names are kept in croputil. One added there is accepted here too and takes the last branch
// of matchLibraryMessage until it gets its own.
bool isLibraryOperation(std::string_view name) {
    return croputil::operationOfLogName(name).has_value();
}

std::optional<LibraryMessage> matchLibraryMessage(std::string_view text) {
    if (text.size() < 3 || text.front() != '[') return std::nullopt;
    // In "[refineOutOfBound] out of" close is 17, the name is the 16 characters from 1, and the
    // body starts at 19. A line cut right after "]" yields nothing.
    const std::size_t close = text.find("] ");
    if (close == std::string_view::npos) return std::nullopt;
    const std::string_view operation = text.substr(1, close - 1);
    if (!isLibraryOperation(operation)) return std::nullopt;

    LibraryMessage message;
    // Set before matching, because finish() builds the suffix opening from it.
    message.operation = std::string(operation);
    std::string_view body = text.substr(close + 2);
    // Must come before the cursor is made: the cursor keeps its own view, whose end has to be the
    // end of the message, not of the suffix.
    message.site = takeSiteSuffix(body, operation);
    Cursor cursor(body);
    bool matched = false;
    if (operation == "refineOutOfBound") {
        matched = matchOutOfBound(cursor, message);
    } else if (operation == "refineCropFromSensorMaxSize") {
        matched = matchFitMax(cursor, message);
    } else if (operation == "refineCropFromAspectRatio") {
        matched = matchAspect(cursor, message);
    } else if (operation == "refineCropFromP1MinSize") {
        matched = matchP1(body, cursor, message);
    } else {
        message.kind = MessageKind::MatrixFailed;
        matched = cursor.literal("get matrix failed") ? finish(cursor, message) : cursor.ended();
    }
    // finish() and matchP1Fatal set cut themselves; this adds the cuts the cursor noticed.
    if (cursor.ended()) message.cut = true;
    if (!matched) {
        // A fresh message, so that values, kind and site gathered before the mismatch are not
        // passed on.
        LibraryMessage unknown;
        unknown.operation = message.operation;
        unknown.kind = MessageKind::Unrecognised;
        return unknown;
    }
    return message;
}

}  // namespace zyrcam::logread
