#include "LogCapture.h"

#include <android/log.h>

#include <cstring>
#include <utility>

namespace zyrcam::croputil {

namespace {

using NSCam::Utils::ULog::ULogger;

// The framework logger hands over at most 1024 bytes, NUL-terminated within them.
constexpr std::size_t kLoggerTextBytes = 1024;

std::vector<LogLine> gLines;

void recordAndroidLine(const struct __android_logger_data* data, const char* message) {
    gLines.push_back(LogLine{LogLine::Output::AndroidLog, data->priority,
                             message != nullptr ? message : ""});
}

class RecordingLogger final : public ULogger {
public:
    void writeLog(std::uint32_t, const char*, std::int32_t level, const char* text,
                  std::int32_t) override {
        const std::size_t n = text != nullptr ? strnlen(text, kLoggerTextBytes) : 0;
        gLines.push_back(LogLine{LogLine::Output::Logger, level, std::string(text, n)});
    }
};

RecordingLogger gRecordingLogger;

}  // namespace

LogCapture::LogCapture()
    : mPreviousLogger(ULogger::sULogger),
      mPreviousMinimumPriority(__android_log_set_minimum_priority(ANDROID_LOG_VERBOSE)) {
    gLines.clear();
    __android_log_set_logger(recordAndroidLine);
    ULogger::sULogger = &gRecordingLogger;
}

LogCapture::~LogCapture() {
    ULogger::sULogger = mPreviousLogger;
    __android_log_set_logger(__android_log_stderr_logger);
    __android_log_set_minimum_priority(mPreviousMinimumPriority);
    gLines.clear();
}

std::vector<LogLine> LogCapture::take() { return std::exchange(gLines, {}); }

}  // namespace zyrcam::croputil
