#include "FuzzSupport.h"

#include <android/log.h>
#include <unistd.h>

namespace zyrcam::fuzz {

namespace {

constexpr std::size_t kLoggerTextBytes = 1024;

// Takes every message and keeps none, after checking the promise the frame makes about it.
class NullSinkLogger final : public ULogger {
public:
    void writeLog(std::uint32_t /*moduleId*/, const char* tag, std::int32_t /*level*/,
                  const char* text, std::int32_t /*length*/) override {
        check(tag != nullptr && text != nullptr, "the logger got a null tag or text");
        check(strnlen(text, kLoggerTextBytes) < kLoggerTextBytes,
              "the logger's text is not terminated within 1024 bytes");
    }
    void notifyFatal(std::int32_t /*reason*/) override {}
};

NullSinkLogger gNullSink;

void discardAndroidLine(const struct __android_logger_data* /*data*/, const char* /*message*/) {}

int gReportFd = STDERR_FILENO;

}  // namespace

int reportDescriptor() { return gReportFd; }

void installFuzzEnvironment() {
    // Kept before libFuzzer's -close_fd_mask=2 silences descriptor 2, where liblog writes every
    // assertion message, so that a violated property is still reported.
    const int copy = dup(STDERR_FILENO);
    if (copy >= 0) gReportFd = copy;
    ULogger::sULogger = &gNullSink;
    kEveryGateClosed.apply();
    __android_log_set_logger(discardAndroidLine);
    __android_log_set_minimum_priority(ANDROID_LOG_VERBOSE);
    logstate::installAssertionRouter();
}

}  // namespace zyrcam::fuzz
