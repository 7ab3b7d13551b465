// Recognises one line of a log as the Android log tools print it, and takes it apart: the
// prefix that the format puts before the message (time, process and thread, priority, tag) and
// the message.
//
// Formats: every "logcat -v" format (brief, process, tag, thread, raw, time, threadtime, long),
// with the modifiers that change the prefix (year, usec, nsec, UTC or a zone, epoch, monotonic,
// uid, printable, color); the host form that liblog writes to standard error
// ("tag P MM-DD HH:MM:SS pid tid message"); and the lines of the framework logger's standard-error
// logger ("[ulog 0x0100100d tag L2] message", the message possibly behind the detailed prefix
// "File.cpp:123 operation() ").
#ifndef ZYRCAM_LOGREAD_LOGCAT_LINE_H
#define ZYRCAM_LOGREAD_LOGCAT_LINE_H

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zyrcam::logread {

enum class LogFormat {
    Brief,
    Process,
    Tag,
    Thread,
    Time,
    ThreadTime,
    Long,        // the header line "[ time pid: tid P/tag ]"; the message follows on its own lines
    HostStderr,  // liblog's standard-error logger
    Framework,   // the framework logger's standard-error logger
    Raw,         // no prefix at all
};

const char* formatName(LogFormat format);

struct LogcatLine {
    LogFormat format = LogFormat::Raw;
    std::string_view time;  // as printed (date, time, zone), or empty
    std::optional<std::int64_t> pid, tid;
    std::string_view uid;
    char priority = 0;     // V D I W E F A, 0 when the format has none
    int loggerLevel = -1;  // the framework logger's level
    bool hasTag = false;   // thread and raw have none
    std::string_view tag;  // without the padding logcat adds
    std::string_view message;
    // The framework logger's detailed prefix, when present.
    std::string_view sourceFile;
    int sourceLine = 0;
};

// The line without its colour escapes ("\x1b[...m"); `storage` holds the text when there were
// any, otherwise the line itself is returned.
std::string_view withoutColour(std::string_view line, std::string& storage);

// Takes the line apart. Never fails: a line with no prefix that is known is Raw.
LogcatLine parseLogcatLine(std::string_view line);

// Takes the line apart as a line of `format` (modifiers as in parseLogcatLine); nothing when it is
// not one. Every line is one of the raw format.
std::optional<LogcatLine> parseLogcatLineAs(std::string_view line, LogFormat format);

// The format a logcat command line prints ("logcat -v threadtime -v printable -v uid -d *:v":
// threadtime; logcat's default when no format is named); nothing when it is no logcat command.
std::optional<LogFormat> logcatCommandFormat(std::string_view command);

// A comparable form of a logcat time ("[YYYY-]MM-DD HH:MM:SS[.frac]" or seconds), so that the
// first and last times of several inputs can be found; empty when the text is no time.
std::string timeSortKey(std::string_view time);

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_LOGCAT_LINE_H
