#include "RecordingLogger.h"

#include <cerrno>
#include <cstring>

#include "AllocationCounter.h"
#include "AndroidLogCapture.h"

namespace zyrcam::test {

void RecordingLogger::writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level,
                               const char* text, std::int32_t length) {
    // Recording is the test's work, which may allocate where the library's allocations fail.
    const AllocationFailureScope allocationsAllowed(false);
    LoggerCall call;
    call.moduleId = moduleId;
    call.tag = tag != nullptr ? tag : "";
    call.level = level;
    call.text.assign(text, strnlen(text, 1024));
    call.length = length;
    record(std::move(call));
}

void RecordingLogger::notifyFatal(std::int32_t reason) {
    const AllocationFailureScope allocationsAllowed(false);
    LoggerCall call;
    call.kind = LoggerCall::Kind::NotifyFatal;
    call.reason = reason;
    record(std::move(call));
}

void RecordingLogger::record(LoggerCall call) {
    if (mAndroid != nullptr) call.androidLinesBefore = mAndroid->lines().size();
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mCalls.push_back(std::move(call));
    }
    errno = EIO;
}

std::vector<LoggerCall> RecordingLogger::calls() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mCalls;
}

std::vector<std::string> RecordingLogger::texts() const {
    std::vector<std::string> result;
    for (const LoggerCall& call : calls()) {
        if (call.isWrite()) result.push_back(call.text);
    }
    return result;
}

void RecordingLogger::clear() {
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.clear();
}

ScopedLoggerSettings::ScopedLoggerSettings(std::uint32_t mode, std::uint32_t detailsLevel,
                                           std::uint32_t detailsMask)
    : mMode(ULogger::sMode),
      mLevel(ULogger::sDetailsLevel),
      mMask(ULogger::sNormalDetailsMask) {
    ULogger::sMode = mode;
    ULogger::sDetailsLevel = detailsLevel;
    ULogger::sNormalDetailsMask = detailsMask;
}

ScopedLoggerSettings::~ScopedLoggerSettings() {
    ULogger::sMode = mMode;
    ULogger::sDetailsLevel = mLevel;
    ULogger::sNormalDetailsMask = mMask;
}

ScopedLoggerInstance::ScopedLoggerInstance(ULogger& logger) : mPrevious(ULogger::sULogger) {
    ULogger::sULogger = &logger;
}

ScopedLoggerInstance::~ScopedLoggerInstance() { ULogger::sULogger = mPrevious; }

}  // namespace zyrcam::test
