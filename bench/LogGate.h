// The two logger settings the benchmarks run under: warnings written to a logger that discards
// them (the whole formatting cost, none of a real sink's), or the warning gate closed.
#ifndef ZYRCAM_BENCH_LOG_GATE_H
#define ZYRCAM_BENCH_LOG_GATE_H

#include <zyrcam/logstate/ScopedLoggerState.h>
#include <zyrcam/ulog/ULogger.h>

#include <cstdint>

namespace zyrcam::bench {

class NullLogger final : public NSCam::Utils::ULog::ULogger {
public:
    void writeLog(std::uint32_t, const char*, std::int32_t, const char*, std::int32_t) override {}
    void notifyFatal(std::int32_t) override {}
};

enum class WarnGate { Open, Closed };

inline const char* gateName(WarnGate gate) { return gate == WarnGate::Open ? "open" : "closed"; }

// Installs the settings for one benchmark and restores the previous ones afterwards. Open: details
// level 2 and the plain logger output (sMode 0x2) into a NullLogger. Closed: details level 1, so
// no warning site passes (errors still go to the NullLogger). The mask is left as it was.
class ScopedWarnGate {
public:
    explicit ScopedWarnGate(WarnGate gate) : mState(nullLogger(), settingsFor(gate)) {}

private:
    using ULogger = NSCam::Utils::ULog::ULogger;
    static NullLogger& nullLogger() {
        static NullLogger logger;
        return logger;
    }
    static logstate::LoggerSettings settingsFor(WarnGate gate) {
        return logstate::LoggerSettings{ULogger::kModePlain, gate == WarnGate::Open ? 2u : 1u,
                                        ULogger::sNormalDetailsMask};
    }
    logstate::ScopedLoggerState mState;
};

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_LOG_GATE_H
