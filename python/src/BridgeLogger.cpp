/*
 * Routes each logger call by asking CallLog::active() anew, so one shared bridge serves all
 * threads without a lock: the active log is per thread, and the fallback logger is fixed at
 * construction.
 */
#include "BridgeLogger.h"

#include <zyrcam/ulog/ULogger.h>

#include <cstdlib>
#include <mutex>

#include "CallLog.h"

namespace zyrcam::python {

namespace {

using NSCam::Utils::ULog::ULogger;

class BridgeLogger final : public ULogger {
public:
    explicit BridgeLogger(ULogger* previous) : mPrevious(previous) {}

    void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level, const char* text,
                  std::int32_t length) override {
        if (CallLog* log = CallLog::active()) {
            log->add(level, text);
        } else {
            mPrevious->writeLog(moduleId, tag, level, text, length);
        }
    }

    void notifyFatal(std::int32_t reason) override {
        // Marks the line stored last, so it must follow that line's writeLog on the same thread,
        // under the same CallLog.
        if (CallLog* log = CallLog::active()) {
            log->markLastFatal();
        } else {
            mPrevious->notifyFatal(reason);
        }
    }

private:
    ULogger* mPrevious;
};

}  // namespace

void installBridgeLogger() {
    static std::once_flag installed;
    std::call_once(installed, [] {
        // Never destroyed: library calls on other threads may still log while the interpreter
        // shuts down.
        static BridgeLogger* const bridge = new BridgeLogger(ULogger::sULogger);
        // The bridge took the old sULogger before this assignment; in the reverse order it would
        // forward to itself without end.
        ULogger::sULogger = bridge;
        // A variable that is set but empty or unparsable still counts as set, and sMode stays.
        if (std::getenv("ZYRCAM_ULOG_MODE") == nullptr) ULogger::sMode = ULogger::kModePlain;
    });
}

}  // namespace zyrcam::python
