// A framework logger that records every call, and RAII guards that install it and set the logger's
// settings for one test.
#ifndef ZYRCAM_TESTS_RECORDING_LOGGER_H
#define ZYRCAM_TESTS_RECORDING_LOGGER_H

#include <zyrcam/ulog/ULogger.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace zyrcam::test {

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
    // Lines the Android log capture held when the call came (0 without a capture): the order of
    // the logger's calls and liblog's lines.
    std::size_t androidLinesBefore = 0;

    bool isWrite() const { return kind == Kind::WriteLog; }
};

class AndroidLogCapture;

// Records writeLog and notifyFatal; thread-safe. Each call then sets errno to EIO, as a logger
// writing to a file may, so that a caller relying on errno across a log call shows.
class RecordingLogger : public ULogger {
public:
    RecordingLogger() = default;
    // Notes in every call how many lines `android` held at the time.
    explicit RecordingLogger(const AndroidLogCapture& android) : mAndroid(&android) {}

    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t length) override;
    void notifyFatal(std::int32_t reason) override;

    std::vector<LoggerCall> calls() const;
    std::vector<std::string> texts() const;  // texts of the writeLog calls, in order
    void clear();

private:
    void record(LoggerCall call);

    const AndroidLogCapture* mAndroid = nullptr;
    mutable std::mutex mMutex;
    std::vector<LoggerCall> mCalls;
};

// Sets the logger's three settings for the guard's lifetime and restores them afterwards.
class ScopedLoggerSettings {
public:
    ScopedLoggerSettings(std::uint32_t mode, std::uint32_t detailsLevel,
                         std::uint32_t detailsMask = 0);
    ~ScopedLoggerSettings();
    ScopedLoggerSettings(const ScopedLoggerSettings&) = delete;
    ScopedLoggerSettings& operator=(const ScopedLoggerSettings&) = delete;

private:
    std::uint32_t mMode, mLevel, mMask;
};

// Points ULogger::sULogger at `logger` for the guard's lifetime.
class ScopedLoggerInstance {
public:
    explicit ScopedLoggerInstance(ULogger& logger);
    ~ScopedLoggerInstance();
    ScopedLoggerInstance(const ScopedLoggerInstance&) = delete;
    ScopedLoggerInstance& operator=(const ScopedLoggerInstance&) = delete;

private:
    ULogger* mPrevious;
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_RECORDING_LOGGER_H
