// A framework logger that records every call, and RAII guards that install it and set the logger's
// settings for one test.
#ifndef ZYRCAM_TESTS_RECORDING_LOGGER_H
#define ZYRCAM_TESTS_RECORDING_LOGGER_H

#include <zyrcam/ulog/ULogger.h>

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

    bool isWrite() const { return kind == Kind::WriteLog; }
};

// Records writeLog and notifyFatal; thread-safe.
class RecordingLogger : public ULogger {
public:
    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t length) override;
    void notifyFatal(std::int32_t reason) override;

    std::vector<LoggerCall> calls() const;
    std::vector<std::string> texts() const;  // texts of the writeLog calls, in order
    void clear();

private:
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
