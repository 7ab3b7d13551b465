#include <zyrcam/ulog/ULogger.h>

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

// Writes each message to standard error as one line.
class StderrLogger final : public ULogger {
public:
    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t /*length*/) override {
        // The length may be the uncut length of a cut message: bound the text by its NUL within
        // the buffer instead.
        const std::size_t n = text != nullptr ? strnlen(text, kMaxTextBytes) : 0;
        std::fprintf(stderr, "[ulog %#010x %s L%d] %.*s\n", moduleId, tag != nullptr ? tag : "",
                     level, static_cast<int>(n), text != nullptr ? text : "");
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
