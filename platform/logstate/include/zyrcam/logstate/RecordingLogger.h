// A framework logger that records every call it gets, for the code that checks or shows what the
// library logged (the tests, croputil's run records). Thread-safe.
#ifndef ZYRCAM_LOGSTATE_RECORDING_LOGGER_H
#define ZYRCAM_LOGSTATE_RECORDING_LOGGER_H

#include <zyrcam/ulog/ULogger.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace zyrcam::logstate {

using NSCam::Utils::ULog::ULogger;

struct LoggerCall {
    enum class Kind { WriteLog, NotifyFatal };
    Kind kind = Kind::WriteLog;
    std::uint32_t moduleId = 0;
    std::string tag;
    std::int32_t level = 0;
    std::string text;  // up to the NUL, at most 1024 bytes
    std::int32_t length = 0;
    std::int32_t reason = 0;  // notifyFatal's argument
    // What the recorder's line count read when the call came (0 without one): where the call falls
    // among the lines another capture records, such as the Android log's.
    std::size_t linesBefore = 0;

    bool isWrite() const { return kind == Kind::WriteLog; }
};

class RecordingLogger : public ULogger {
public:
    // The framework logger's text is NUL-terminated within this many bytes.
    static constexpr std::size_t kTextBytes = 1024;

    RecordingLogger() = default;
    // Reads `lineCount` at every call and keeps it in the call's linesBefore.
    explicit RecordingLogger(std::function<std::size_t()> lineCount)
        : mLineCount(std::move(lineCount)) {}

    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t length) override;
    void notifyFatal(std::int32_t reason) override;

    std::vector<LoggerCall> calls() const;
    std::vector<std::string> texts() const;  // texts of the writeLog calls, in order
    void clear();
    std::vector<LoggerCall> take();  // the calls so far, leaving none

private:
    void record(LoggerCall call);

    std::function<std::size_t()> mLineCount;
    mutable std::mutex mMutex;
    std::vector<LoggerCall> mCalls;
};

}  // namespace zyrcam::logstate

#endif  // ZYRCAM_LOGSTATE_RECORDING_LOGGER_H
