// Records the lines the library writes while a capture is alive, from both outputs: the Android
// log (through liblog's logger hook, at every priority) and the framework logger (through the
// recording logger put in place of ULogger::sULogger; the previous one comes back afterwards).
// Recorded lines are not written anywhere else. One capture at a time.
#ifndef ZYRCAM_TOOLS_LOG_CAPTURE_H
#define ZYRCAM_TOOLS_LOG_CAPTURE_H

#include <zyrcam/logstate/RecordingLogger.h>
#include <zyrcam/logstate/ScopedLoggerState.h>

#include <vector>

#include "RunRecord.h"

namespace zyrcam::croputil {

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // The lines recorded since the capture began or since the last take, in order.
    std::vector<LogLine> take();

private:
    logstate::ScopedLoggerState mLoggerState;
    int mPreviousMinimumPriority;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_LOG_CAPTURE_H
