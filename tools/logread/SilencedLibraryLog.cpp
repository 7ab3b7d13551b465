#include "SilencedLibraryLog.h"

#include <zyrcam/ulog/ULogger.h>

namespace zyrcam::logread {

using NSCam::Utils::ULog::ULogger;

// No output and no level: no site passes its gate. The mask stays as it was.
SilencedLibraryLog::SilencedLibraryLog()
    : mState(logstate::LoggerSettings{0, 0, ULogger::sNormalDetailsMask}) {}

SilencedLibraryLog::~SilencedLibraryLog() = default;

}  // namespace zyrcam::logread
