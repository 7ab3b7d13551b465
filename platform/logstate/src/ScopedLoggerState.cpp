/*
 * Copies the logger's static words out and back with plain, unsynchronized assignments. The other
 * constructors all delegate, directly or through one another, to the default one, so the state is
 * saved before anything changes.
 */
#include "zyrcam/logstate/ScopedLoggerState.h"

namespace zyrcam::logstate {

LoggerSettings LoggerSettings::current() {
    return LoggerSettings{ULogger::sMode, ULogger::sDetailsLevel, ULogger::sNormalDetailsMask};
}

void LoggerSettings::apply() const {
    ULogger::sMode = mode;
    ULogger::sDetailsLevel = detailsLevel;
    ULogger::sNormalDetailsMask = detailsMask;
}

ScopedLoggerState::ScopedLoggerState()
    : mSettings(LoggerSettings::current()), mLogger(ULogger::sULogger) {}

ScopedLoggerState::ScopedLoggerState(const LoggerSettings& settings) : ScopedLoggerState() {
    settings.apply();
}

ScopedLoggerState::ScopedLoggerState(std::uint32_t mode, std::uint32_t detailsLevel,
                                     std::uint32_t detailsMask)
    : ScopedLoggerState(LoggerSettings{mode, detailsLevel, detailsMask}) {}

// The logger is borrowed: it must outlive this guard, since sULogger points at it until the
// destructor runs.
ScopedLoggerState::ScopedLoggerState(ULogger& logger) : ScopedLoggerState() {
    ULogger::sULogger = &logger;
}

ScopedLoggerState::ScopedLoggerState(ULogger& logger, const LoggerSettings& settings)
    : ScopedLoggerState(logger) {
    settings.apply();
}

// Overlapping guards must end in reverse order; otherwise the one ending last puts back a state
// that another had installed.
ScopedLoggerState::~ScopedLoggerState() {
    mSettings.apply();
    ULogger::sULogger = mLogger;
}

}  // namespace zyrcam::logstate
