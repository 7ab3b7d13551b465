#include "ScopedVerbosity.h"

#include <android/log.h>
#include <zyrcam/ulog/ULogger.h>

#include <limits>

namespace zyrcam::croputil {

using NSCam::Utils::ULog::ULogger;

ScopedVerbosity::ScopedVerbosity(bool verbose)
    : mActive(verbose),
      mLevel(ULogger::sDetailsLevel),
      mMask(ULogger::sNormalDetailsMask),
      mPriority(ANDROID_LOG_DEFAULT) {
    if (!mActive) return;
    ULogger::sDetailsLevel = std::numeric_limits<std::uint32_t>::max();
    ULogger::sNormalDetailsMask = std::numeric_limits<std::uint32_t>::max();
    mPriority = __android_log_set_minimum_priority(ANDROID_LOG_DEBUG);
}

ScopedVerbosity::~ScopedVerbosity() {
    if (!mActive) return;
    ULogger::sDetailsLevel = mLevel;
    ULogger::sNormalDetailsMask = mMask;
    __android_log_set_minimum_priority(mPriority);
}

}  // namespace zyrcam::croputil
