#include "LogCapture.h"

#include <android/log.h>

#include <utility>

namespace zyrcam::croputil {

namespace {

// The Android log's lines since the capture began or since the last take.
std::vector<LogLine> gAndroidLines;

void recordAndroidLine(const struct __android_logger_data* data, const char* message) {
    gAndroidLines.push_back(LogLine{LogLine::Output::AndroidLog, data->priority,
                                    message != nullptr ? message : ""});
}

// Each call notes how many Android lines came before it, which puts the two outputs back in order.
logstate::RecordingLogger gRecordingLogger([] { return gAndroidLines.size(); });

}  // namespace

LogCapture::LogCapture()
    : mLoggerState(gRecordingLogger),
      mPreviousMinimumPriority(__android_log_set_minimum_priority(ANDROID_LOG_VERBOSE)) {
    gAndroidLines.clear();
    gRecordingLogger.clear();
    __android_log_set_logger(recordAndroidLine);
}

LogCapture::~LogCapture() {
    __android_log_set_logger(__android_log_stderr_logger);
    __android_log_set_minimum_priority(mPreviousMinimumPriority);
    gAndroidLines.clear();
    gRecordingLogger.clear();
}

std::vector<LogLine> LogCapture::take() {
    std::vector<LogLine> android = std::exchange(gAndroidLines, {});
    std::vector<LogLine> lines;
    std::size_t next = 0;
    for (logstate::LoggerCall& call : gRecordingLogger.take()) {
        if (!call.isWrite()) continue;
        for (; next < call.linesBefore && next < android.size(); ++next) {
            lines.push_back(std::move(android[next]));
        }
        lines.push_back(LogLine{LogLine::Output::Logger, call.level, std::move(call.text)});
    }
    for (; next < android.size(); ++next) lines.push_back(std::move(android[next]));
    return lines;
}

}  // namespace zyrcam::croputil
