// A recorder that installs a RecordingLogger and captures the Android log, with given logger
// settings, for one scope; the logger's state before it comes back when it ends.
#ifndef ZYRCAM_TESTS_LOG_RECORDER_H
#define ZYRCAM_TESTS_LOG_RECORDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "AndroidLogCapture.h"
#include "RecordingLogger.h"

namespace zyrcam::test {

// Both debug module bits, so that logDebug writes once the details level is 5 or more.
inline constexpr std::uint32_t kDebugBits = 0x01001000;

class LogRecorder {
public:
    LogRecorder(std::uint32_t mode, std::uint32_t detailsLevel,
                std::uint32_t detailsMask = kDebugBits)
        : mState(logger, logstate::LoggerSettings{mode, detailsLevel, detailsMask}) {}

    // Texts and levels of the writeLog calls, in order.
    std::vector<std::string> texts() const { return logger.texts(); }
    std::vector<std::int32_t> levels() const {
        std::vector<std::int32_t> result;
        for (const LoggerCall& call : logger.calls()) {
            if (call.isWrite()) result.push_back(call.level);
        }
        return result;
    }
    std::vector<std::string> androidMessages() const { return android.messages(); }
    std::vector<int> androidPriorities() const {
        std::vector<int> result;
        for (const AndroidLogLine& line : android.lines()) result.push_back(line.priority);
        return result;
    }
    bool silent() const { return logger.calls().empty() && android.lines().empty(); }

    RecordingLogger logger;
    AndroidLogCapture android;

private:
    ScopedLoggerState mState;
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_LOG_RECORDER_H
