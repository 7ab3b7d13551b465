/*
 * Calls the crop library with the Android log captured, prints the captured entries through
 * liblog's formatter, and reads that text back into correction events. Entries pass from
 * captureEntries through formatEntries to scanText, which writes them to a temporary file for
 * scanFile. The expected events are a fixed list in the order of the calls in
 * capturedMessageKinds, so the two must change together. Captures share one millisecond counter,
 * and temporary files share one folder for the run.
 */
#include "LibraryLogText.h"

#include <croputils/CropUtils.h>
#include <log/logprint.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "AndroidLogCapture.h"
#include "EventTable.h"
#include "FatalCapture.h"
#include "RecordingLogger.h"

namespace zyrcam::test {

namespace {

constexpr std::uint32_t kDebugBits = 0x01001000;
constexpr std::int64_t kBaseSeconds = 1700000000;  // 2023-11-14 22:13:20 UTC

// Shared by all captures and not reset, so stamps keep rising from one capture to the next. No
// lock guards it.
std::int64_t gNextMillisecond = 0;

// Made on first use, removed with everything in it when the test program ends.
class TemporaryFolder {
public:
    TemporaryFolder() {
        // mkdtemp replaces the six X in place, so it needs this writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "logread-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
        mPath = pattern;
    }
    ~TemporaryFolder() {
        // With an error code, a failed removal is ignored instead of thrown; an exception leaving
        // a destructor would end the program.
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }
    // A copy would remove the folder while the other object still names it.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::string& path() const { return mPath; }

private:
    std::string mPath;
};

const std::string& temporaryFolder() {
    // Static destructors run at a normal exit only. The children of runInChild leave through
    // _exit, so they do not delete the parent's folder.
    static const TemporaryFolder folder;
    return folder.path();
}

}  // namespace

std::vector<LogEntry> captureEntries(const std::function<void()>& calls, std::int32_t pid,
                                     std::int32_t tid) {
    ScopedLoggerState settings(ULogger::kModeAndroidLog, 5, kDebugBits);
    AndroidLogCapture capture;
    calls();
    std::vector<LogEntry> entries;
    for (const AndroidLogLine& line : capture.lines()) {
        LogEntry entry;
        entry.priority = line.priority;
        entry.tag = line.tag;
        entry.message = line.message;
        entry.pid = pid;
        entry.tid = tid;
        entry.uid = 1047;
        const std::int64_t ms = gNextMillisecond++;
        entry.seconds = kBaseSeconds + ms / 1000;
        // The digits below the millisecond are not zero, so usec and nsec print more than zeros.
        // Counter value 1500 gives kBaseSeconds + 1 and 500456789 nanoseconds.
        entry.nanoseconds = static_cast<long>(ms % 1000) * 1000000 + 456789;
        entries.push_back(entry);
    }
    return entries;
}

std::string formatEntries(const std::vector<LogEntry>& entries,
                          const std::vector<std::string>& formatWords) {
    AndroidLogFormat* format = android_log_format_new();
    for (const std::string& word : formatWords) {
        const AndroidLogPrintFormat value = android_log_formatFromString(word.c_str());
        if (value == FORMAT_OFF) throw std::invalid_argument("not a logcat format: " + word);
        // Modifiers such as "year" set flags beside the layout, so the words add up on one format
        // object; a second layout word would replace the first.
        android_log_setPrintFormat(format, value);
    }
    std::string text;
    for (const LogEntry& e : entries) {
        AndroidLogEntry entry{};
        entry.tv_sec = static_cast<time_t>(e.seconds);
        entry.tv_nsec = e.nanoseconds;
        entry.priority = static_cast<android_LogPriority>(e.priority);
        entry.uid = e.uid;
        entry.pid = e.pid;
        entry.tid = e.tid;
        // The tag and message are borrowed from `e`, which stays alive through the formatting call
        // below.
        entry.tag = e.tag.c_str();
        entry.tagLen = e.tag.size();
        entry.message = e.message.c_str();
        entry.messageLen = e.message.size();
        char buffer[512];
        std::size_t length = 0;
        // A line that does not fit the 512 bytes comes back in memory from malloc instead of in
        // `buffer`. Comparing the two pointers tells whether it must be freed.
        char* line = android_log_formatLogLine(format, buffer, sizeof buffer, &entry, &length);
        if (line == nullptr) throw std::runtime_error("android_log_formatLogLine failed");
        text.append(line, length);
        if (line != buffer) std::free(line);
    }
    android_log_format_free(format);
    return text;
}

// Captured once: every caught assertion leaves liblog's aborter lock held (see AssertionRoute.h),
// which ThreadSanitizer counts, so the same entries are stamped anew instead.
const std::vector<LogEntry>& capturedMessageKinds() {
    using namespace NSCam::Feature::CropUtils;
    using NSCam::MRect;
    using NSCam::MRectF;
    using NSCam::MSize;
    static const std::vector<LogEntry> entries = captureEntries(
            [] {
                MRect outside{-10, 20, 100, 50};
                refineOutOfBound(0, 0, MSize{1920, 1080}, outside);
                MRectF outsideF{-0.5f, 10.25f, 100.5f, 20};
                refineOutOfBound(0, 0, MSize{1920, 1080}, outsideF);
                MRect large{0, 0, 4000, 3000};
                refineCropFromSensorMaxSize(1, 2, MSize{1920, 1080}, large);
                // These floats have no exact binary form: 2000.7f is read back as 2000.699951 and
                // 1000.2f as 1000.200012 in the expected row.
                MRectF largeF{3.5f, 2.5f, 2000.7f, 1000.2f};
                refineCropFromSensorMaxSize(1, 3, MSize{1920, 1080}, largeF);
                MRect square{0, 0, 1000, 1000};
                refineCropFromAspectRatio(3, MSize{16, 9}, square, 0.1f);
                // Passed to four requests whose expected rows show "-" for the crop, so whatever
                // one call leaves in it does not affect the comparison.
                MRect any{0, 0, 10, 10};
                refineCropFromAspectRatio(3, MSize{0, 3}, any, 0.1f);
                MRect small{5, 5, 100, 100};
                refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 2, MSize{640, 480}, small, "cam");
                MRect tooBig{0, 0, 10, 10};
                captureFatal([&] {
                    // The sensor is 638 wide and the minimum 640, so the expected crop starts at
                    // -1, which is (638 - 640) / 2.
                    refineCropFromP1MinSize(0, 1, MSize{638, 480}, 1, MSize{640, 480}, tooBig, "cam");
                });
                captureFatal([&] {
                    refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 0, MSize{640, 480}, any, "cam");
                });
                captureFatal([&] {
                    refineCropFromP1MinSize(0, 1, MSize{4000, 3000}, 1, MSize{640, 0}, any, "cam");
                });
                transformTgDomain(0, 99, any);
            },
            0, 0);
    return entries;
}

std::vector<LogEntry> everyMessageKind(std::int32_t pid, std::int32_t tid) {
    // A copy, so the cached entries keep their ids of 0. The times are not stamped again: two
    // calls return equal stamps.
    std::vector<LogEntry> entries = capturedMessageKinds();
    for (LogEntry& entry : entries) {
        entry.pid = pid;
        entry.tid = tid;
    }
    return entries;
}

std::vector<std::string> everyMessageKindEvents() {
    // One row for each call in capturedMessageKinds, in the same order. The eleven calls log
    // sixteen entries, as some write more than one line. In the int fit, 3000 to 1080 is a factor
    // of 0.36, so 4000 becomes 1440, and 240 is (1920 - 1440) / 2.
    return {
            "out-of-bound - {-10,20-100x50} -> {0,20-100x50} moved",
            "out-of-bound - {-0.500000,10.250000-100.500000x20.000000} -> "
            "{0.000000,10.250000-100.500000x20.000000} moved",
            "fit-max 1/2 {0,0-4000x3000} -> {240,0-1440x1080} scaled",
            "fit-max 1/3 {3.500000,2.500000-2000.699951x1000.200012} -> "
            "{0.000000,60.000000-1920.000000x960.000000} scaled",
            "aspect 3/- - reshaped",
            "aspect - - refused",
            "p1-min 0/1 {5,5-100x100} -> ? enlarged",
            "p1-min 0/1 {0,0-10x10} -> {-1,0-640x480} fatal",
            "p1-min - - fatal",
            "p1-min - - fatal",
            "transform - - error",
    };
}

std::string eventLine(const logread::CorrectionEvent& event) {
    return std::string(logread::operationName(event.operation)) + " " +
           logread::sensorModeColumn(event) + " " + logread::cropColumn(event) + " " +
           event.changeKind;
}

std::vector<std::string> ScanResult::lines() const {
    std::vector<std::string> result;
    for (const logread::CorrectionEvent& event : events) result.push_back(eventLine(event));
    return result;
}

// Builds the path without creating the file. A repeated name gives the same path, so callers that
// need separate files add a counter.
std::string temporaryPath(const std::string& name) { return temporaryFolder() + "/" + name; }

void writeFile(const std::string& path, const std::string& bytes) {
    // Binary mode and truncation leave exactly `bytes` in the file, which matters for gzip and zip
    // data.
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file << bytes;
    if (!file) throw std::runtime_error("cannot write " + path);
}

ScanResult scanFile(const std::string& path, const logread::ScanOptions& options) {
    ScanResult result;
    // Events arrive through the callback while the scan runs and are moved into the result; the
    // report is the call's return value.
    result.report = logread::scanInput(path, options, [&](logread::CorrectionEvent&& event) {
        result.events.push_back(std::move(event));
    });
    return result;
}

ScanResult scanText(const std::string& text, const logread::ScanOptions& options) {
    // A new number for each call keeps earlier captures from being overwritten during the run.
    static int counter = 0;
    const std::string path = temporaryPath("capture-" + std::to_string(counter++) + ".txt");
    writeFile(path, text);
    return scanFile(path, options);
}

}  // namespace zyrcam::test
