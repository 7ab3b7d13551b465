// Log text made the way a device makes it: the library's calls run with the Android log captured
// (every entry, priority, tag and message as liblog received them), and the entries are printed
// by liblog's own formatter, the one logcat uses, in any "logcat -v" format.
#ifndef ZYRCAM_TESTS_LOGREAD_LIBRARY_LOG_TEXT_H
#define ZYRCAM_TESTS_LOGREAD_LIBRARY_LOG_TEXT_H

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "CorrectionEvent.h"
#include "LogScan.h"

namespace zyrcam::test {

struct LogEntry {
    int priority = 0;
    std::string tag;
    std::string message;
    std::int32_t pid = 0, tid = 0, uid = 0;
    std::int64_t seconds = 0;
    long nanoseconds = 0;
};

// Runs `calls` with the library's warnings and debug lines open and the Android log captured;
// assertions are caught. Each entry is stamped with `pid`, `tid` and a time 1 ms after the last.
std::vector<LogEntry> captureEntries(const std::function<void()>& calls, std::int32_t pid,
                                     std::int32_t tid);

// The entries printed by liblog with the format and modifiers named (as "logcat -v" takes them,
// e.g. {"threadtime", "year", "usec"}), one after the other.
std::string formatEntries(const std::vector<LogEntry>& entries,
                          const std::vector<std::string>& formatWords);

// Every message kind of the library, int and float forms, fatal requests included.
std::vector<LogEntry> everyMessageKind(std::int32_t pid, std::int32_t tid);
// What reading everyMessageKind back must give, one line per event (see eventLine).
std::vector<std::string> everyMessageKindEvents();

// "operation sensor/mode before -> after kind", the facts a row of the table shows.
std::string eventLine(const logread::CorrectionEvent& event);

struct ScanResult {
    logread::InputReport report;
    std::vector<logread::CorrectionEvent> events;
    std::vector<std::string> lines() const;  // eventLine of each event
};

// Writes `text` to a temporary file and scans it.
ScanResult scanText(const std::string& text, const logread::ScanOptions& options = {});
ScanResult scanFile(const std::string& path, const logread::ScanOptions& options = {});

// A file in a fresh temporary folder, removed with the folder at the end of the test program.
std::string temporaryPath(const std::string& name);
void writeFile(const std::string& path, const std::string& bytes);

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_LOGREAD_LIBRARY_LOG_TEXT_H
