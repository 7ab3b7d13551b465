// The framework logger's global state for one scope: its three settings (sMode, sDetailsLevel,
// sNormalDetailsMask) and its installed instance (sULogger), saved when the scope begins and put
// back when it ends, whatever was changed in between.
//
// For the code around the library that changes what the library logs: the tests, the fuzzers, the
// benchmarks and croputil. The library itself only reads these words.
#ifndef ZYRCAM_LOGSTATE_SCOPED_LOGGER_STATE_H
#define ZYRCAM_LOGSTATE_SCOPED_LOGGER_STATE_H

#include <zyrcam/ulog/ULogger.h>

#include <cstdint>

namespace zyrcam::logstate {

using NSCam::Utils::ULog::ULogger;

// The logger's three settings, as one value.
struct LoggerSettings {
    std::uint32_t mode = 0;
    std::uint32_t detailsLevel = 0;
    std::uint32_t detailsMask = 0;

    static LoggerSettings current();
    void apply() const;

    bool operator==(const LoggerSettings& other) const {
        return mode == other.mode && detailsLevel == other.detailsLevel &&
               detailsMask == other.detailsMask;
    }
    bool operator!=(const LoggerSettings& other) const { return !(*this == other); }
};

// Every mode bit, level and mask bit off: no site of the library passes its gate.
inline constexpr LoggerSettings kEveryGateClosed{0, 0, 0};

// Saves the settings and the installed logger; the constructors that take them then apply them.
// The destructor restores both. Guards nest: each one restores what it found.
class ScopedLoggerState {
public:
    ScopedLoggerState();
    explicit ScopedLoggerState(const LoggerSettings& settings);
    ScopedLoggerState(std::uint32_t mode, std::uint32_t detailsLevel,
                      std::uint32_t detailsMask = 0);
    explicit ScopedLoggerState(ULogger& logger);
    ScopedLoggerState(ULogger& logger, const LoggerSettings& settings);
    ~ScopedLoggerState();
    ScopedLoggerState(const ScopedLoggerState&) = delete;
    ScopedLoggerState& operator=(const ScopedLoggerState&) = delete;

    // What the scope found, and restores.
    const LoggerSettings& savedSettings() const { return mSettings; }
    ULogger& savedLogger() const { return *mLogger; }

private:
    LoggerSettings mSettings;
    ULogger* mLogger;
};

}  // namespace zyrcam::logstate

#endif  // ZYRCAM_LOGSTATE_SCOPED_LOGGER_STATE_H
