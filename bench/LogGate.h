// The two logger settings the benchmarks run under: warnings written to a logger that discards
// them (the whole formatting cost, none of a real sink's), or the warning gate closed.
#ifndef ZYRCAM_BENCH_LOG_GATE_H
#define ZYRCAM_BENCH_LOG_GATE_H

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
// no warning site passes (errors still go to the NullLogger).
class ScopedWarnGate {
public:
    explicit ScopedWarnGate(WarnGate gate)
        : mMode(ULogger::sMode), mLevel(ULogger::sDetailsLevel), mLogger(ULogger::sULogger) {
        ULogger::sULogger = &nullLogger();
        ULogger::sMode = ULogger::kModePlain;
        ULogger::sDetailsLevel = gate == WarnGate::Open ? 2 : 1;
    }
    ~ScopedWarnGate() {
        ULogger::sMode = mMode;
        ULogger::sDetailsLevel = mLevel;
        ULogger::sULogger = mLogger;
    }
    ScopedWarnGate(const ScopedWarnGate&) = delete;
    ScopedWarnGate& operator=(const ScopedWarnGate&) = delete;

private:
    using ULogger = NSCam::Utils::ULog::ULogger;
    static NullLogger& nullLogger() {
        static NullLogger logger;
        return logger;
    }
    std::uint32_t mMode;
    std::uint32_t mLevel;
    ULogger* mLogger;
};

}  // namespace zyrcam::bench

#endif  // ZYRCAM_BENCH_LOG_GATE_H
