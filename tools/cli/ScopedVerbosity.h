// -v for one run: the framework logger's details level raised to its highest and its whole
// details mask opened, so that whatever the library gates on them gets through, and liblog's
// floor lowered to debug. The settings are restored when the scope ends.
#ifndef ZYRCAM_TOOLS_SCOPED_VERBOSITY_H
#define ZYRCAM_TOOLS_SCOPED_VERBOSITY_H

#include <cstdint>

namespace zyrcam::croputil {

class ScopedVerbosity {
public:
    // Changes nothing unless `verbose`.
    explicit ScopedVerbosity(bool verbose);
    ~ScopedVerbosity();
    ScopedVerbosity(const ScopedVerbosity&) = delete;
    ScopedVerbosity& operator=(const ScopedVerbosity&) = delete;

private:
    bool mActive;
    std::uint32_t mLevel;
    std::uint32_t mMask;
    int mPriority;
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_SCOPED_VERBOSITY_H
