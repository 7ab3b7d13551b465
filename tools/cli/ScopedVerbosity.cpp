/*
 * Opens both logging paths for the scope's lifetime, keeping the earlier settings to put back.
 */
#include "ScopedVerbosity.h"

#include <android/log.h>

#include <limits>

namespace zyrcam::croputil {

using NSCam::Utils::ULog::ULogger;

ScopedVerbosity::ScopedVerbosity(bool verbose) : mPriority(ANDROID_LOG_DEFAULT) {
    if (!verbose) return;
    constexpr std::uint32_t kEverything = std::numeric_limits<std::uint32_t>::max();
    mLoggerState.emplace(ULogger::sMode, kEverything, kEverything);
    mPriority = __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
}

ScopedVerbosity::~ScopedVerbosity() {
    // An empty mLoggerState means nothing was changed, so liblog's priority must be left alone.
    if (!mLoggerState) return;
    __android_log_set_minimum_priority(mPriority);
}

}  // namespace zyrcam::croputil
