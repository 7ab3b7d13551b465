/*
 * Turns each logger callback into a LoggerCall that owns its strings and appends it under one
 * mutex; readers get copies, which stay valid while other threads go on logging.
 */
#include "zyrcam/logstate/RecordingLogger.h"

#include <cstring>
#include <utility>

namespace zyrcam::logstate {

void RecordingLogger::writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level,
                               const char* text, std::int32_t length) {
    LoggerCall call;
    call.moduleId = moduleId;
    call.tag = tag != nullptr ? tag : "";
    call.level = level;
    // A cut message of 1500 bytes may have only 1023 present: text then holds 1023 and length
    // keeps 1500.
    if (text != nullptr) call.text.assign(text, strnlen(text, kTextBytes));
    call.length = length;
    record(std::move(call));
}

void RecordingLogger::notifyFatal(std::int32_t reason) {
    LoggerCall call;
    call.kind = LoggerCall::Kind::NotifyFatal;
    call.reason = reason;
    record(std::move(call));
}

void RecordingLogger::record(LoggerCall call) {
    // Called before the lock is taken, so the callback may itself read this recorder; calls racing
    // on two threads can therefore be stored out of linesBefore order.
    if (mLineCount) call.linesBefore = mLineCount();
    std::lock_guard<std::mutex> lock(mMutex);
    mCalls.push_back(std::move(call));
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

std::vector<LoggerCall> RecordingLogger::take() {
    std::lock_guard<std::mutex> lock(mMutex);
    // Copying and emptying under one lock loses nothing; calls() followed by clear() could drop a
    // call that arrives in between.
    return std::exchange(mCalls, {});
}

}  // namespace zyrcam::logstate
