/*
 * Passes both logger calls to the shared recorder with induced allocation failures lifted, then
 * overwrites errno.
 */
#include "RecordingLogger.h"

#include <cerrno>

#include "AllocationCounter.h"
#include "AndroidLogCapture.h"

namespace zyrcam::test {

RecordingLogger::RecordingLogger(const AndroidLogCapture& android)
    : logstate::RecordingLogger([&android] { return android.lines().size(); }) {}

void RecordingLogger::writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level,
                               const char* text, std::int32_t length) {
    {
        // Recording is the test's work, which may allocate where the library's allocations fail.
        const AllocationFailureScope allocationsAllowed(false);
        logstate::RecordingLogger::writeLog(moduleId, tag, level, text, length);
    }
    // Set after the scope has closed, so nothing the recording or the scope's destructor does can
    // replace the value the caller sees.
    errno = EIO;
}

void RecordingLogger::notifyFatal(std::int32_t reason) {
    {
        const AllocationFailureScope allocationsAllowed(false);
        logstate::RecordingLogger::notifyFatal(reason);
    }
    errno = EIO;
}

}  // namespace zyrcam::test
