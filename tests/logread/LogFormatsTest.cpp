// Every format liblog's formatter prints, with every modifier that changes the prefix, read back
// into the same events; the raw format, which cannot be attributed; and the two standard-error
// forms of the host (liblog's and the framework logger's), taken from the real loggers' output.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "LibraryLogText.h"
#include "RecordingLogger.h"

namespace zyrcam::test {
namespace {

const std::vector<std::string> kFormats = {"brief", "process", "tag",       "thread",
                                           "time",  "threadtime", "long"};
// The empty list is the bare format. With 7 formats, 16 modifier lists and 5 id pairs, the first
// test makes 560 scans.
const std::vector<std::vector<std::string>> kModifiers = {
        {},       {"year"},      {"usec"}, {"nsec"},      {"UTC"},   {"epoch"},
        {"monotonic"}, {"uid"}, {"printable"}, {"color"}, {"year", "nsec", "UTC", "uid", "printable", "color"},
        {"epoch", "usec", "uid"}, {"zone"}, {"descriptive"}, {"monotonic", "nsec", "uid", "color"},
        {"year", "zone", "usec", "printable"}};

// Process and thread ids as 64-bit kernels hand them out: 1 to 7 digits, up to 4194304.
const std::pair<std::int32_t, std::int32_t> kIds[] = {{4321, 4333}, {1, 7}, {28410, 30000}, {4194304, 1}, {999999, 4194304}};

TEST(LogFormats, EveryFormatAndModifierReadsBackToTheSameEvents) {
  for (const auto& [pid, tid] : kIds) {
    // Only the ids differ between rounds; messages and times come from the one cached capture.
    const std::vector<LogEntry> entries = everyMessageKind(pid, tid);
    ASSERT_EQ(entries.size(), 16u) << "the capture holds every message once";
    for (const std::string& format : kFormats) {
        for (const std::vector<std::string>& modifiers : kModifiers) {
            std::vector<std::string> words{format};
            // The layout comes first and its modifiers after it, in the order formatEntries
            // applies them.
            words.insert(words.end(), modifiers.begin(), modifiers.end());
            std::string name;
            for (const std::string& word : words) name += word + " ";
            SCOPED_TRACE("logcat -v " + name + "ids " + std::to_string(pid) + "/" + std::to_string(tid));
            const std::string text = formatEntries(entries, words);
            const ScanResult result = scanText(text);
            EXPECT_EQ(result.lines(), everyMessageKindEvents()) << text;
            EXPECT_EQ(result.report.libraryLines, entries.size());
            // front() on an empty vector is undefined, so this combination is reported as failed
            // and the loop goes on to the next one.
            if (result.events.empty()) {
                ADD_FAILURE() << "no events";
                continue;
            }
            const logread::CorrectionEvent& first = result.events.front();
            // The layouts differ in what they print: "tag" has no ids, "brief", "process" and
            // "time" have the process id only, and "thread", "threadtime" and "long" have both
            // ids. A missing id must stay unset rather than become 0.
            const bool hasPid = format != "tag";
            EXPECT_EQ(first.pid.has_value(), hasPid);
            if (hasPid) {
                EXPECT_EQ(*first.pid, pid);
            }
            const bool hasTid = format == "thread" || format == "threadtime" || format == "long";
            EXPECT_EQ(first.tid.has_value(), hasTid);
            if (hasTid) {
                EXPECT_EQ(*first.tid, tid);
            }
            const bool hasTime = format == "time" || format == "threadtime" || format == "long";
            EXPECT_EQ(first.time.empty(), !hasTime) << first.time;
        }
    }
  }
}

TEST(LogFormats, TimeIsKeptAsPrintedWithItsModifiers) {
    const std::vector<LogEntry> entries = everyMessageKind(1, 2);
    // Each `time` is only a beginning. The ".0" holds while the first entry's stamp is under 100
    // ms, so the shared capture must be made before a hundred other entries have been stamped.
    const struct {
        std::vector<std::string> words;
        const char* time;
    } cases[] = {
            {{"threadtime"}, "11-14 22:13:20.0"},
            {{"threadtime", "year", "UTC"}, "2023-11-14 22:13:20.0"},
            {{"time", "epoch"}, "17000000"},
            {{"long", "nsec"}, "11-14 22:13:20.0"},
    };
    // The formatter prints local time unless told UTC, and 22:13:20 is the UTC hour of the base
    // time. The setting stays for the rest of the process.
    setenv("TZ", "UTC", 1);
    for (const auto& c : cases) {
        const ScanResult result = scanText(formatEntries(entries, c.words));
        ASSERT_FALSE(result.events.empty());
        // rfind with position 0 can match only at the start, so this checks a prefix.
        EXPECT_EQ(result.events.front().time.rfind(c.time, 0), 0u) << result.events.front().time;
    }
}

TEST(LogFormats, RawLinesAreCountedButNotAttributed) {
    const std::vector<LogEntry> entries = everyMessageKind(1, 2);
    const ScanResult result = scanText(formatEntries(entries, {"raw"}));
    EXPECT_TRUE(result.events.empty());
    // The raw format prints the message alone, without tag or ids, so nothing ties a line to the
    // library. Each entry still counts as one line.
    EXPECT_EQ(result.report.unattributedLines, entries.size());
}

// Standard error of this process while alive, into a string.
class StderrCapture {
public:
    StderrCapture() : mPath(temporaryPath("stderr-" + std::to_string(counter++) + ".txt")) {
        // Text still in the buffer belongs to the old standard error and must leave before the
        // descriptor is switched.
        std::fflush(stderr);
        mSaved = dup(STDERR_FILENO);
        std::FILE* file = std::fopen(mPath.c_str(), "w");
        // Replacing the descriptor itself also catches writers that do not go through `stderr`.
        // The file stays open through descriptor 2 after the fclose below.
        dup2(fileno(file), STDERR_FILENO);
        std::fclose(file);
    }
    // Call it once for each capture: it closes the saved descriptor, and the class has no
    // destructor that would put standard error back.
    std::string finish() {
        std::fflush(stderr);
        dup2(mSaved, STDERR_FILENO);
        close(mSaved);
        std::ifstream file(mPath, std::ios::binary);
        std::ostringstream text;
        text << file.rdbuf();
        return text.str();
    }

private:
    static inline int counter = 0;
    std::string mPath;
    int mSaved;
};

TEST(LogFormats, HostStandardErrorOfLiblogAndTheFrameworkLogger) {
    using namespace NSCam::Feature::CropUtils;
    // Android log, plain and detailed framework logger: each message three times, on the real
    // standard-error loggers of liblog and of the framework logger stand-in.
    ScopedLoggerState settings(0x43, 5, 0x01001000);
    ScopedLoggerState logger(ULogger::defaultLogger());
    StderrCapture capture;
    // The right edge is 1900 + 100 = 2000, 80 past 1920, so x becomes 1820. The bottom is 1050 +
    // 50 = 1100, 20 past 1080, so y becomes 1030.
    NSCam::MRect outside{1900, 1050, 100, 50};
    refineOutOfBound(0, 0, NSCam::MSize{1920, 1080}, outside);
    NSCam::MRect large{0, 0, 4000, 3000};
    refineCropFromSensorMaxSize(1, 2, NSCam::MSize{1920, 1080}, large);
    // Standard error is put back before the first check runs.
    const std::string text = capture.finish();

    const ScanResult result = scanText(text);
    // liblog's standard-error logger writes no debug lines by default: its fit has no result.
    std::vector<std::string> expected = {
            "out-of-bound - {1900,1050-100x50} -> {1820,1030-100x50} moved",
            "out-of-bound - {1900,1050-100x50} -> {1820,1030-100x50} moved",
            "out-of-bound - {1900,1050-100x50} -> {1820,1030-100x50} moved",
            "fit-max 1/2 {0,0-4000x3000} -> ? scaled",
            "fit-max 1/2 {0,0-4000x3000} -> {240,0-1440x1080} scaled",
            "fit-max 1/2 {0,0-4000x3000} -> {240,0-1440x1080} scaled"};
    std::vector<std::string> got = result.lines();
    // Sorting both lists leaves the order in which the loggers wrote out of the test, while the
    // number of equal rows still counts.
    std::sort(got.begin(), got.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(got, expected) << text;
    // Counted in lines, not events: liblog writes 3 because its debug line is missing, and the two
    // framework forms write 4 each, 8 together. at() throws if a format was not seen at all.
    EXPECT_EQ(result.report.formats.at("liblog-stderr"), 3u);
    EXPECT_EQ(result.report.formats.at("framework-logger"), 8u);
}

}  // namespace
}  // namespace zyrcam::test
