// Silences the library's log output while alive: the log reader's recheck calls the library,
// whose lines must not mix with the report.
#ifndef ZYRCAM_LOGREAD_SILENCED_LIBRARY_LOG_H
#define ZYRCAM_LOGREAD_SILENCED_LIBRARY_LOG_H

#include <zyrcam/logstate/ScopedLoggerState.h>

namespace zyrcam::logread {

// Not to be nested or used from several threads at once.
class SilencedLibraryLog {
public:
    SilencedLibraryLog();
    ~SilencedLibraryLog();
    SilencedLibraryLog(const SilencedLibraryLog&) = delete;
    SilencedLibraryLog& operator=(const SilencedLibraryLog&) = delete;

private:
    logstate::ScopedLoggerState mState;
};

}  // namespace zyrcam::logread

#endif  // ZYRCAM_LOGREAD_SILENCED_LIBRARY_LOG_H
