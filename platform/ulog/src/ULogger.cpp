#include <zyrcam/ulog/ULogger.h>

#include <zyrcam/platform/StderrWrite.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "EnvSettings.h"

namespace NSCam {
namespace Utils {
namespace ULog {

std::uint32_t ULogger::sMode = ULogger::kDefaultMode;
std::uint32_t ULogger::sDetailsLevel = ULogger::kDefaultDetailsLevel;
std::uint32_t ULogger::sNormalDetailsMask = ULogger::kDefaultDetailsMask;

namespace {

constexpr std::size_t kMaxTextBytes = 1024;

// Lines that standard error could not take at once since the last line it took.
std::atomic<std::uint64_t> gDroppedLines{0};

// Writes each message to standard error as one line. A correction must never wait for whoever
// reads standard error, nor be ended by a reader that went away: a line that cannot be written at
// once is dropped and counted, as Android's log socket drops lines when logd is busy, and the
// count goes out ahead of the next line that gets through.
class StderrLogger final : public ULogger {
public:
    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t /*length*/) override {
        // The length may be the uncut length of a cut message: bound the text by its NUL within
        // the buffer instead.
        const std::size_t n = text != nullptr ? strnlen(text, kMaxTextBytes) : 0;
        char line[kMaxTextBytes + 512];
        const std::uint64_t dropped = gDroppedLines.exchange(0, std::memory_order_relaxed);
        std::size_t used = 0;
        if (dropped != 0) {
            used = formatted(line, 0, std::snprintf(line, sizeof line,
                                                    "libzyrcam_ulog: %llu earlier line(s) dropped: "
                                                    "standard error could not take them at once\n",
                                                    static_cast<unsigned long long>(dropped)));
        }
        used = formatted(line, used,
                         std::snprintf(line + used, sizeof line - used, "[ulog %#010x %s L%d] %.*s\n",
                                       moduleId, tag != nullptr ? tag : "", level,
                                       static_cast<int>(n), text != nullptr ? text : ""));
        if (!zyrcam::platform::writeToStderrWithoutWaiting(line, used)) {
            gDroppedLines.fetch_add(dropped + 1, std::memory_order_relaxed);
        }
    }

private:
    // The buffer's length after snprintf returned `result` writing at `used`: a line longer than
    // the buffer is cut, and still ends in a newline.
    static std::size_t formatted(char (&line)[kMaxTextBytes + 512], std::size_t used, int result) {
        if (result < 0) return used;
        const std::size_t room = sizeof line - used;
        if (static_cast<std::size_t>(result) < room) return used + static_cast<std::size_t>(result);
        line[sizeof line - 2] = '\n';
        return sizeof line - 1;
    }
};

// Storage that is never destroyed, so sULogger stays valid during exit handlers and in threads
// that outlive main().
union DefaultLoggerStorage {
    constexpr DefaultLoggerStorage() : logger() {}
    ~DefaultLoggerStorage() {}
    StderrLogger logger;
};
DefaultLoggerStorage gDefaultLogger;

// Reads the environment once, when the library is loaded.
const bool gSettingsLoaded = [] {
    loadSettingsFromEnvironment();
    return true;
}();

}  // namespace

ULogger* ULogger::sULogger = &gDefaultLogger.logger;

ULogger& ULogger::defaultLogger() { return gDefaultLogger.logger; }

ULogger::~ULogger() = default;

void ULogger::writeLog(std::uint32_t, const char*, std::int32_t, const char*, std::int32_t) {}

void ULogger::notifyFatal(std::int32_t) {}

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam
