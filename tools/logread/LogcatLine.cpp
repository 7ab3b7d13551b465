/*
 * Recognises which logcat-style format a line of text has and splits it into time, ids, priority,
 * tag and message. parseLogcatLine tries the parsers from the most distinctive opening to the
 * least, and a line that none accepts becomes raw with its whole text as the message. A parser
 * refuses a line by returning nullopt, which lets the next one try, so each must be strict about
 * its own shape. parseLogcatLineAs holds a line to a format known beforehand, which
 * logcatCommandFormat can read from a logcat command line. timeSortKey turns a printed time into
 * text that sorts by time.
 */
#include "LogcatLine.h"

#include <cctype>
#include <charconv>
#include <vector>

namespace zyrcam::logread {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isPriority(char c) { return std::string_view("VDIWEFAS").find(c) != std::string_view::npos; }

std::string_view trimRight(std::string_view text) {
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

std::string_view skipSpaces(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    return text;
}

// The whole text must be one number that fits 64 bits: "12a", an empty text and an overflowing
// value all give nullopt. A leading minus is accepted, a leading plus is not.
std::optional<std::int64_t> number(std::string_view text) {
    std::int64_t value = 0;
    if (text.empty()) return std::nullopt;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

bool allDigits(std::string_view text, std::size_t count) {
    if (text.size() != count) return false;
    for (char c : text) {
        if (!isDigit(c)) return false;
    }
    return true;
}

// Words separated by blanks, with their positions in the text.
std::vector<std::string_view> words(std::string_view text) {
    // The words are views into the text, not copies; parseLongHeader relies on this when it works
    // out a position from a word's address.
    std::vector<std::string_view> result;
    std::size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i > start) result.push_back(text.substr(start, i - start));
    }
    return result;
}

// "MM-DD" or "YYYY-MM-DD".
bool isDate(std::string_view w) {
    // Only the shape is checked, not the range, so "99-99" passes. The long form checks its year
    // and hands the remaining five characters back to this branch.
    if (w.size() == 5)
        return allDigits(w.substr(0, 2), 2) && w[2] == '-' && allDigits(w.substr(3), 2);
    if (w.size() == 10) {
        return allDigits(w.substr(0, 4), 4) && w[4] == '-' && isDate(w.substr(5));
    }
    return false;
}

// "HH:MM:SS" with an optional fraction.
bool isClock(std::string_view w) {
    if (w.size() < 8) return false;
    if (!(allDigits(w.substr(0, 2), 2) && w[2] == ':' && allDigits(w.substr(3, 2), 2) &&
          w[5] == ':' && allDigits(w.substr(6, 2), 2))) {
        return false;
    }
    if (w.size() == 8) return true;
    // A dot must have at least one digit after it: "03:04:05." is no clock.
    return w[8] == '.' && w.size() > 9 && allDigits(w.substr(9), w.size() - 9);
}

// Seconds, as epoch and monotonic print them: "1700000000.123".
bool isSeconds(std::string_view w) {
    const std::size_t dot = w.find('.');
    // Digits are needed on both sides of the dot, so a plain integer such as a pid is not taken
    // for a time.
    if (dot == std::string_view::npos || dot == 0 || dot + 1 >= w.size()) return false;
    return allDigits(w.substr(0, dot), dot) && allDigits(w.substr(dot + 1), w.size() - dot - 1);
}

bool isZone(std::string_view w) {
    return w.size() == 5 && (w[0] == '+' || w[0] == '-') && allDigits(w.substr(1), 4);
}

// The time at the start of `text`: its length in `text` (leading blanks included), or 0.
std::size_t timeLength(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size() && text[i] == ' ') ++i;
    auto wordAt = [&](std::size_t from) {
        std::size_t end = from;
        while (end < text.size() && text[end] != ' ') ++end;
        return text.substr(from, end - from);
    };
    std::string_view first = wordAt(i);
    std::size_t end;
    if (isSeconds(first)) {
        end = i + first.size();
    } else if (isDate(first) && i + first.size() < text.size()) {
        // Exactly one blank may stand between date and clock; with two, the word here is empty and
        // the text has no time.
        const std::string_view clock = wordAt(i + first.size() + 1);
        if (!isClock(clock)) return 0;
        end = i + first.size() + 1 + clock.size();
    } else {
        return 0;
    }
    // A zone counts as part of the time only with its sign and four digits, so a pid after the
    // clock stays outside. "01-02 03:04:05.678 +0100" gives 5 + 1 + 12 = 18, then 6 more for the
    // blank and the zone: 24.
    if (end + 1 < text.size() && text[end] == ' ') {
        const std::string_view zone = wordAt(end + 1);
        if (isZone(zone)) end += 1 + zone.size();
    }
    return end;
}

std::string_view trimmedTime(std::string_view text, std::size_t length) {
    return skipSpaces(text.substr(0, length));
}

// "( pid)", "( uid: pid)", "( pid: tid)" or "( uid: pid: tid)" at the start of `text`: the
// fields, and the length taken.
struct Ids {
    std::vector<std::string_view> fields;
    std::size_t length = 0;
};

std::optional<Ids> parenthesisedIds(std::string_view text) {
    if (text.empty() || text.front() != '(') return std::nullopt;
    const std::size_t close = text.find(')');
    // The limit on the closing parenthesis keeps a long parenthesised piece of ordinary text from
    // being read as ids.
    if (close == std::string_view::npos || close > 40) return std::nullopt;
    Ids ids;
    std::string_view inside = text.substr(1, close - 1);
    while (!inside.empty()) {
        const std::size_t colon = inside.find(':');
        std::string_view field = skipSpaces(inside.substr(0, colon));
        // Blanks are allowed before a field, as padding, but not within or after it.
        if (field.empty() || field.find(' ') != std::string_view::npos) return std::nullopt;
        ids.fields.push_back(field);
        if (colon == std::string_view::npos) break;
        inside.remove_prefix(colon + 1);
    }
    // With two fields the first may be a uid or a pid, which cannot be told here. It is therefore
    // left unchecked, and the caller decides what it means; a uid may also be a name rather than a
    // number.
    if (ids.fields.empty() || ids.fields.size() > 3) return std::nullopt;
    // Every field but a leading uid is a number.
    for (std::size_t i = ids.fields.size() == 1 ? 0 : 1; i < ids.fields.size(); ++i) {
        if (!number(ids.fields[i])) return std::nullopt;
    }
    ids.length = close + 1;
    return ids;
}

// "P/tag( pid): message", "P/tag( uid: pid): message" or "P/tag: message".
std::optional<LogcatLine> parseSlashForm(std::string_view text, LogFormat withPid,
                                         LogFormat withoutPid) {
    // The caller chooses the two formats, because the same shape is brief or tag at the start of a
    // line and time after a time.
    if (text.size() < 3 || !isPriority(text[0]) || text[1] != '/') return std::nullopt;
    LogcatLine line;
    line.priority = text[0];
    line.hasTag = true;
    const std::string_view rest = text.substr(2);
    const std::size_t colon = rest.find(": ");
    const std::size_t open = rest.find('(');
    // The parenthesis must come before the first ": ", or it belongs to the message. A colon
    // inside "( uid: pid)" comes after it and does no harm.
    if (open != std::string_view::npos && (colon == std::string_view::npos || open < colon)) {
        const std::optional<Ids> ids = parenthesisedIds(rest.substr(open));
        // In "cam( 123): hi" the parenthesis is at 3 and takes 6 characters, so ": " is expected
        // at 9 and the message starts at 11. If the ids do not fit, the parenthesis is left in the
        // tag and the line is read as one without a pid.
        if (ids && ids->fields.size() <= 2 && rest.compare(open + ids->length, 2, ": ") == 0) {
            line.format = withPid;
            line.tag = trimRight(rest.substr(0, open));
            line.pid = number(ids->fields.back());
            if (ids->fields.size() == 2) line.uid = ids->fields[0];
            line.message = rest.substr(open + ids->length + 2);
            return line;
        }
    }
    if (colon == std::string_view::npos) {
        // An empty message leaves "tag:" at the end of the line.
        if (rest.empty() || rest.back() != ':') return std::nullopt;
        line.format = withoutPid;
        line.tag = trimRight(rest.substr(0, rest.size() - 1));
        return line;
    }
    line.format = withoutPid;
    line.tag = trimRight(rest.substr(0, colon));
    line.message = rest.substr(colon + 2);
    return line;
}

// "P( pid) message  (tag)" (process) or "P( pid: tid) message" (thread), with an optional uid.
std::optional<LogcatLine> parseParenthesisForm(std::string_view text) {
    if (text.size() < 4 || !isPriority(text[0]) || text[1] != '(') return std::nullopt;
    const std::optional<Ids> ids = parenthesisedIds(text.substr(1));
    if (!ids) return std::nullopt;
    const std::size_t after = 1 + ids->length;
    if (after < text.size() && text[after] != ' ') return std::nullopt;
    LogcatLine line;
    line.priority = text[0];
    std::string_view message = after < text.size() ? text.substr(after + 1) : std::string_view();
    // The last "  (" is taken, since the message itself may hold parentheses. For "hello  (cam)"
    // it is at 5, and the tag is 12 - 5 - 4 = 3 characters long.
    const std::size_t tagOpen = message.rfind("  (");
    const bool tagAtEnd =
            !message.empty() && message.back() == ')' && tagOpen != std::string_view::npos;
    const std::size_t count = ids->fields.size();
    // Two ids mean different things in the two formats: with a tag at the end they are uid and
    // pid, without one pid and tid. Three ids are always the thread format, whatever the message
    // ends with.
    if (tagAtEnd && count <= 2) {
        line.format = LogFormat::Process;
        line.hasTag = true;
        line.tag = trimRight(message.substr(tagOpen + 3, message.size() - tagOpen - 4));
        line.message = message.substr(0, tagOpen);
        line.pid = number(ids->fields.back());
        if (count == 2) line.uid = ids->fields[0];
        return line;
    }
    // A single id without a tag at the end fits neither format.
    if (count < 2) return std::nullopt;
    line.format = LogFormat::Thread;
    line.pid = number(ids->fields[count - 2]);
    line.tid = number(ids->fields[count - 1]);
    if (count == 3) line.uid = ids->fields[0];
    line.message = message;
    return line;
}

// After the time: "[uid] pid tid P tag: message".
std::optional<LogcatLine> parseThreadTimeRest(std::string_view rest) {
    std::size_t i = 0;
    std::vector<std::string_view> fields;
    while (fields.size() < 4) {
        while (i < rest.size() && rest[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < rest.size() && rest[i] != ' ') ++i;
        if (i == start) return std::nullopt;
        fields.push_back(rest.substr(start, i - start));
        if (fields.back().size() == 1 && isPriority(fields.back()[0]) && fields.size() >= 3) break;
    }
    const std::string_view priority = fields.back();
    if (priority.size() != 1 || !isPriority(priority[0])) return std::nullopt;
    LogcatLine line;
    line.format = LogFormat::ThreadTime;
    line.priority = priority[0];
    const std::size_t n = fields.size();
    // Counted from the back, so that an optional uid in front does not shift pid and tid.
    line.pid = number(fields[n - 3]);
    line.tid = number(fields[n - 2]);
    if (!line.pid || !line.tid) return std::nullopt;
    if (n == 4) line.uid = fields[0];
    // Only one blank is skipped after the priority; further blanks belong to the tag or what
    // follows.
    std::string_view tagged = i < rest.size() ? rest.substr(i + 1) : std::string_view();
    const std::size_t colon = tagged.find(": ");
    line.hasTag = true;
    if (colon == std::string_view::npos) {
        // Without ": " the line is accepted only when it ends in a colon, which is a tag with an
        // empty message.
        if (tagged.empty() || tagged.back() != ':') return std::nullopt;
        line.tag = trimRight(tagged.substr(0, tagged.size() - 1));
        return line;
    }
    line.tag = trimRight(tagged.substr(0, colon));
    line.message = tagged.substr(colon + 2);
    return line;
}

// "[ time [uid:] pid:tid P/tag ]". liblog pads each id to five columns, so that ids of up to four
// digits leave a blank after their colon ("  123: 4567") and longer ones do not ("28410:30000").
std::optional<LogcatLine> parseLongHeader(std::string_view text) {
    std::string_view trimmed = trimRight(text);
    if (trimmed.size() < 6 || trimmed.compare(0, 2, "[ ") != 0 ||
        trimmed.compare(trimmed.size() - 2, 2, " ]") != 0) {
        return std::nullopt;
    }
    const std::string_view inside = trimmed.substr(2, trimmed.size() - 4);
    const std::size_t timeEnd = timeLength(inside);
    if (timeEnd == 0) return std::nullopt;
    const std::vector<std::string_view> fields = words(inside.substr(timeEnd));
    std::size_t k = 0;
    // The first word that looks like "P/" ends the ids. One to three words may come before it, as
    // padding can split "123: 4567" in two while "28410:30000" stays one.
    while (k < fields.size() &&
           !(fields[k].size() >= 2 && isPriority(fields[k][0]) && fields[k][1] == '/')) {
        ++k;
    }
    if (k == 0 || k == fields.size() || k > 3) return std::nullopt;
    // The ids between the time and "P/tag", blanks dropped, split at the colons.
    std::vector<std::string_view> ids;
    for (std::size_t i = 0; i < k; ++i) {
        std::string_view word = fields[i];
        while (!word.empty()) {
            const std::size_t colon = word.find(':');
            // A colon at the start of a word would give an empty id, so it adds nothing.
            // "28410:30000" gives two ids; "123:" gives one and leaves the word empty, which ends
            // the loop.
            if (colon != 0) ids.push_back(word.substr(0, colon));
            if (colon == std::string_view::npos) break;
            word.remove_prefix(colon + 1);
        }
        if (fields[i].back() != ':' && i + 1 < k) return std::nullopt;  // "a b": not ids
    }
    if (ids.size() < 2 || ids.size() > 3) return std::nullopt;
    LogcatLine line;
    line.format = LogFormat::Long;
    line.time = trimmedTime(inside, timeEnd);
    line.pid = number(ids[ids.size() - 2]);
    line.tid = number(ids[ids.size() - 1]);
    if (!line.pid || !line.tid) return std::nullopt;
    if (ids.size() == 3) line.uid = ids[0];
    line.priority = fields[k][0];
    line.hasTag = true;
    // The tag may contain blanks, so it is taken from the header itself and not from the split
    // words. The 2 steps over the priority and the slash.
    const std::size_t tagStart = static_cast<std::size_t>(fields[k].data() - inside.data()) + 2;
    line.tag = trimRight(inside.substr(tagStart));
    return line;
}

// "[ulog 0x0100100d tag L2] message", and the detailed prefix "File.cpp:123 operation() ".
std::optional<LogcatLine> parseFramework(std::string_view text) {
    // The text is known not to be empty from here on, which the later call of back() needs.
    if (text.compare(0, 6, "[ulog ") != 0) return std::nullopt;
    const std::size_t close = text.find("] ");
    const std::size_t end =
            close != std::string_view::npos
                    ? close
                    : (text.back() == ']' ? text.size() - 1 : std::string_view::npos);
    // The header ends at the first "] ", or at a final "]" when there is no message.
    if (end == std::string_view::npos) return std::nullopt;
    const std::string_view header = text.substr(6, end - 6);
    const std::size_t firstBlank = header.find(' ');
    const std::size_t lastBlank = header.rfind(' ');
    // The tag lies between the first and the last blank and may hold blanks itself, so at least
    // two blanks are needed. "0x0100100d tag L2" gives the tag "tag" and level 2.
    if (firstBlank == std::string_view::npos || lastBlank <= firstBlank) return std::nullopt;
    const std::string_view level = header.substr(lastBlank + 1);
    if (level.size() < 2 || level[0] != 'L') return std::nullopt;
    const std::optional<std::int64_t> levelValue = number(level.substr(1));
    if (!levelValue) return std::nullopt;
    LogcatLine line;
    line.format = LogFormat::Framework;
    line.loggerLevel = static_cast<int>(*levelValue);
    line.hasTag = true;
    line.tag = header.substr(firstBlank + 1, lastBlank - firstBlank - 1);
    line.message = close != std::string_view::npos ? text.substr(close + 2) : std::string_view();
    // The detailed prefix: a file name, a colon, a line number, a blank, an operation name, "() ".
    const std::string_view m = line.message;
    const std::size_t blank = m.find(' ');
    if (blank != std::string_view::npos) {
        const std::string_view location = m.substr(0, blank);
        const std::size_t colon = location.rfind(':');
        const std::size_t parens = m.find("() ", blank + 1);
        const std::size_t nextBlank = m.find(' ', blank + 1);
        // The blank after "() " must be the first one after the location, which means the
        // operation name holds no blank. In "Crop.cpp:123 map() done" the location ends at 12, "()
        // " starts at 16 and the next blank is at 18, so the message starts at 19. Ordinary text
        // with a colon in its first word fails here and stays whole.
        if (colon != std::string_view::npos && colon > 0 && parens != std::string_view::npos &&
            nextBlank == parens + 2) {
            const std::optional<std::int64_t> lineNumber = number(location.substr(colon + 1));
            if (lineNumber) {
                line.sourceFile = location.substr(0, colon);
                line.sourceLine = static_cast<int>(*lineNumber);
                line.message = m.substr(parens + 3);
            }
        }
    }
    return line;
}

// "tag P MM-DD HH:MM:SS pid tid message".
std::optional<LogcatLine> parseHostStderr(std::string_view text) {
    std::size_t i = 0;
    std::string_view fields[6];
    for (std::string_view& field : fields) {
        while (i < text.size() && text[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ') ++i;
        if (i == start) return std::nullopt;
        field = text.substr(start, i - start);
    }
    // Priority, date and clock must stand at fixed places, as nothing else tells this form from
    // plain text. The tag can hold no blank here, or the later fields would shift.
    if (fields[1].size() != 1 || !isPriority(fields[1][0]) || !isDate(fields[2]) ||
        !isClock(fields[3])) {
        return std::nullopt;
    }
    LogcatLine line;
    line.format = LogFormat::HostStderr;
    line.hasTag = true;
    line.tag = fields[0];
    line.priority = fields[1][0];
    // One stretch from the start of the date to the end of the clock, including the blanks between
    // them.
    line.time = text.substr(
            static_cast<std::size_t>(fields[2].data() - text.data()),
            static_cast<std::size_t>(fields[3].data() + fields[3].size() - fields[2].data()));
    line.pid = number(fields[4]);
    line.tid = number(fields[5]);
    if (!line.pid || !line.tid) return std::nullopt;
    line.message = i < text.size() ? text.substr(i + 1) : std::string_view();
    return line;
}

}  // namespace

// These names also serve logcatCommandFormat, which compares them with the format given to logcat.
// Changing one changes which command lines are understood.
const char* formatName(LogFormat format) {
    switch (format) {
        case LogFormat::Brief:
            return "brief";
        case LogFormat::Process:
            return "process";
        case LogFormat::Tag:
            return "tag";
        case LogFormat::Thread:
            return "thread";
        case LogFormat::Time:
            return "time";
        case LogFormat::ThreadTime:
            return "threadtime";
        case LogFormat::Long:
            return "long";
        case LogFormat::HostStderr:
            return "liblog-stderr";
        case LogFormat::Framework:
            return "framework-logger";
        case LogFormat::Raw:
            return "raw";
    }
    return "raw";
}

// Returns the line itself when it holds no escape, otherwise a view of storage. The result is then
// good only until storage changes or goes away, and the line passed in must not itself lie in
// storage, which is cleared first.
std::string_view withoutColour(std::string_view line, std::string& storage) {
    if (line.find('\x1b') == std::string_view::npos) return line;
    storage.clear();
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\x1b' && i + 1 < line.size() && line[i + 1] == '[') {
            std::size_t j = i + 2;
            while (j < line.size() && (isDigit(line[j]) || line[j] == ';')) ++j;
            // Only sequences that end in 'm', such as an escape followed by "[1;31m", are dropped.
            // Others are copied as they are, beginning with their escape character.
            if (j < line.size() && line[j] == 'm') {
                i = j;
                continue;
            }
        }
        storage.push_back(line[i]);
    }
    return storage;
}

LogcatLine parseLogcatLine(std::string_view text) {
    // A failed attempt here or at the long header is not final: the line goes on to the later
    // forms and may end as raw.
    if (text.compare(0, 6, "[ulog ") == 0) {
        if (auto line = parseFramework(text)) return *line;
    }
    if (text.compare(0, 2, "[ ") == 0) {
        if (auto line = parseLongHeader(text)) return *line;
    }
    if (const std::size_t length = timeLength(text); length > 0) {
        const std::string_view rest = text.substr(length);
        std::optional<LogcatLine> line;
        const std::string_view body = skipSpaces(rest);
        if (body.size() > 2 && body[1] == '/') {
            // Both formats are passed as time, so the missing pid is what shows that no ids were
            // found. Such a line is dropped and tried as threadtime.
            line = parseSlashForm(body, LogFormat::Time, LogFormat::Time);
            if (line && line->format == LogFormat::Time && !line->pid) line.reset();
        }
        if (!line) line = parseThreadTimeRest(rest);
        if (line) {
            // The parsers above saw only the text after the time, so the time is filled in here.
            line->time = trimmedTime(text, length);
            return *line;
        }
    }
    if (text.size() > 2 && isPriority(text[0])) {
        if (text[1] == '/') {
            if (auto line = parseSlashForm(text, LogFormat::Brief, LogFormat::Tag)) return *line;
        } else if (text[1] == '(') {
            if (auto line = parseParenthesisForm(text)) return *line;
        }
    }
    // Tried last, because its first word can be nearly anything.
    if (auto line = parseHostStderr(text)) return *line;
    LogcatLine raw;
    raw.format = LogFormat::Raw;
    raw.message = text;
    return raw;
}

std::optional<LogcatLine> parseLogcatLineAs(std::string_view text, LogFormat format) {
    // No detection for raw: a message that happens to look like another format must stay whole.
    if (format == LogFormat::Raw) {
        LogcatLine raw;
        raw.message = text;
        return raw;
    }
    LogcatLine line = parseLogcatLine(text);
    // A line that reads as another format is refused, not forced into the expected one.
    if (line.format != format) return std::nullopt;
    return line;
}

std::optional<LogFormat> logcatCommandFormat(std::string_view command) {
    const std::vector<std::string_view> fields = words(command);
    if (fields.empty()) return std::nullopt;
    const std::string_view program = fields[0];
    // The program must be "logcat" or a path ending in "/logcat"; "mylogcat" is not accepted.
    if (program != "logcat" &&
        (program.size() < 7 || program.substr(program.size() - 7) != "/logcat")) {
        return std::nullopt;
    }
    static constexpr LogFormat kFormats[] = {
            LogFormat::Brief, LogFormat::Process, LogFormat::Tag,        LogFormat::Thread,
            LogFormat::Raw,   LogFormat::Time,    LogFormat::ThreadTime, LogFormat::Long};
    // The format logcat prints when the command names none.
    LogFormat format = LogFormat::ThreadTime;
    for (std::size_t i = 1; i < fields.size(); ++i) {
        std::string_view value;
        const std::string_view field = fields[i];
        // Takes the next word as the value and steps over it. A "-v" at the end of the command
        // leaves the value empty, which matches no format.
        if ((field == "-v" || field == "--format") && i + 1 < fields.size()) {
            value = fields[++i];
        } else if (field.compare(0, 9, "--format=") == 0) {
            value = field.substr(9);
        } else if (field.size() > 2 && field.compare(0, 2, "-v") == 0) {
            value = field.substr(2);
        }
        // Modifiers (printable, uid, year, ...) leave the format as it is; the last format wins.
        for (const LogFormat candidate : kFormats) {
            if (value == formatName(candidate)) format = candidate;
        }
    }
    return format;
}

std::string timeSortKey(std::string_view time) {
    const std::vector<std::string_view> fields = words(time);
    // An empty key means that the time cannot be ordered against others.
    if (fields.empty()) return {};
    if (fields.size() == 1 && isSeconds(fields[0])) {
        // Seconds: right-aligned integer part, then the fraction.
        const std::size_t dot = fields[0].find('.');
        std::string key = "s";
        // Zeros bring the integer part to 20 characters, so that comparing text compares numbers:
        // "1700000000.123" gets 10 zeros and "12.5" gets 18. Without them "9.0" would sort after
        // "10.0".
        key.append(dot < 20 ? 20 - dot : 0, '0');
        key.append(fields[0]);
        return key;
    }
    if (fields.size() >= 2 && isDate(fields[0]) && isClock(fields[1])) {
        std::string key = "t";
        // A date without a year gets "0000", so it sorts before dates that have one.
        key += fields[0].size() == 5 ? std::string("0000-") + std::string(fields[0])
                                     : std::string(fields[0]);
        key += ' ';
        key += fields[1].substr(0, 8);
        std::string fraction(fields[1].size() > 9 ? fields[1].substr(9) : std::string_view());
        // Pads or cuts the fraction to nine digits, so keys have equal length whatever the
        // precision: "01-02 03:04:05.678" becomes "t0000-01-02 03:04:05.678000000". A zone after
        // the clock does not enter the key.
        fraction.resize(9, '0');
        key += '.' + fraction;
        return key;
    }
    return {};
}

}  // namespace zyrcam::logread
