// -v for one run: the framework logger's details level raised to its highest and its whole
// details mask opened, so that whatever the library gates on them gets through, and liblog's
// floor lowered to debug. The settings are restored when the scope ends.
#ifndef ZYRCAM_TOOLS_SCOPED_VERBOSITY_H
#define ZYRCAM_TOOLS_SCOPED_VERBOSITY_H

#include <zyrcam/logstate/ScopedLoggerState.h>

#include <optional>

namespace zyrcam::croputil {

class ScopedVerbosity {
public:
    // Changes nothing unless `verbose`.
    explicit ScopedVerbosity(bool verbose);
    ~ScopedVerbosity();
    ScopedVerbosity(const ScopedVerbosity&) = delete;
    ScopedVerbosity& operator=(const ScopedVerbosity&) = delete;

private:
    std::optional<logstate::ScopedLoggerState> mLoggerState;  // only when verbose
    int mPriority;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SCOPED_VERBOSITY_H
