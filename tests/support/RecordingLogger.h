// The tests' framework logger: the shared recording logger, whose recording may allocate where a
// test makes the library's allocations fail, and which leaves errno at EIO after every call, as a
// logger writing to a file may, so that a caller relying on errno across a log call shows.
#ifndef ZYRCAM_TESTS_RECORDING_LOGGER_H
#define ZYRCAM_TESTS_RECORDING_LOGGER_H

#include <zyrcam/logstate/RecordingLogger.h>
#include <zyrcam/logstate/ScopedLoggerState.h>

#include <cstdint>

namespace zyrcam::test {

using logstate::LoggerCall;
using logstate::ScopedLoggerState;
using NSCam::Utils::ULog::ULogger;

class AndroidLogCapture;

class RecordingLogger : public logstate::RecordingLogger {
public:
    RecordingLogger() = default;
    // Notes in every call how many lines `android` held at the time (LoggerCall::linesBefore).
    explicit RecordingLogger(const AndroidLogCapture& android);

    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t length) override;
    void notifyFatal(std::int32_t reason) override;
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_RECORDING_LOGGER_H
