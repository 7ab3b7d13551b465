// What every fuzz target shares: the logger's settings taken from the input, sinks that discard
// what the library logs, a throwing route for the assertion of the requests that end the process,
// and checks.
//
// Input layout of every target: one byte choosing MRect (even) or MRectF (odd), then the logger's
// three settings (sMode, sDetailsLevel, sNormalDetailsMask, four bytes each), then the operation's
// own arguments.
#ifndef ZYRCAM_FUZZ_FUZZ_SUPPORT_H
#define ZYRCAM_FUZZ_FUZZ_SUPPORT_H

#include <unistd.h>
#include <zyrcam/logstate/AssertionRoute.h>
#include <zyrcam/logstate/ScopedLoggerState.h>
#include <zyrcam/types/Geometry.h>
#include <zyrcam/ulog/ULogger.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <type_traits>

#include "FuzzInput.h"

namespace zyrcam::fuzz {

using NSCam::Utils::ULog::ULogger;

// Installs the null sinks and the assertion router; call once, from LLVMFuzzerInitialize.
void installFuzzEnvironment();

// Where violated properties are reported: a copy of standard error taken at installation, which
// stays open when libFuzzer's -close_fd_mask=2 discards descriptor 2.
int reportDescriptor();

using logstate::kEveryGateClosed;
using logstate::LoggerSettings;

inline LoggerSettings readLoggerSettings(FuzzInput& in) {
    const std::uint32_t mode = in.uint32(), level = in.uint32(), mask = in.uint32();
    return LoggerSettings{mode, level, mask};
}

// Thrown by the assertion's route in place of ending the process.
struct FatalRequest {
    std::string message;
};

[[noreturn]] inline void throwFatalRequest(const char* message, void* /*context*/) {
    throw FatalRequest{message};
}

// Runs `call`; returns the assertion message when it asked to end the process.
template <typename Call>
std::optional<std::string> endsProcess(Call&& call) {
    const logstate::ScopedAssertionRoute route({throwFatalRequest, nullptr});
    try {
        call();
    } catch (const FatalRequest& request) {
        return request.message;
    }
    return std::nullopt;
}

[[noreturn]] inline void fail(const char* what) {
    dprintf(reportDescriptor(), "fuzz property violated: %s\n", what);
    std::abort();
}

inline void check(bool holds, const char* what) {
    if (!holds) fail(what);
}

inline std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

inline bool sameBits(float a, float b) { return bitsOf(a) == bitsOf(b); }
inline bool sameBits(std::int32_t a, std::int32_t b) { return a == b; }

inline bool bitIdentical(const NSCam::MRect& a, const NSCam::MRect& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}
inline bool bitIdentical(const NSCam::MRectF& a, const NSCam::MRectF& b) {
    return std::memcmp(&a, &b, sizeof(a)) == 0;
}

// Sizes up to 2^24 are exact as floats. Beyond it the corrections' float steps round a frame's own
// width or height, so a fitted crop may come out a few pixels larger than a frame of that size.
inline constexpr std::int32_t kExactFloatSize = 1 << 24;

inline bool realFrame(const NSCam::MSize& frame) {
    return frame.w > 0 && frame.h > 0 && frame.w <= kExactFloatSize && frame.h <= kExactFloatSize;
}

template <typename T>
constexpr bool kIsFloatRect = std::is_same_v<T, NSCam::MRectF>;

template <typename T>
bool anyNaN(const T& r) {
    if constexpr (kIsFloatRect<T>) {
        return std::isnan(r.x) || std::isnan(r.y) || std::isnan(r.w) || std::isnan(r.h);
    } else {
        return false;
    }
}

// Runs an operation under the input's logger settings and again with every gate closed: the
// crop and the outcome must not depend on whether anything was logged.
template <typename T, typename Operation>
std::optional<std::string> runWithBothGates(const LoggerSettings& settings, T& crop,
                                            Operation&& operation) {
    T quiet = crop;
    kEveryGateClosed.apply();
    const std::optional<std::string> quietEnd = endsProcess([&] { operation(quiet); });
    settings.apply();
    const std::optional<std::string> end = endsProcess([&] { operation(crop); });
    kEveryGateClosed.apply();
    check(bitIdentical(crop, quiet), "the result depends on the log gates");
    check(end == quietEnd, "ending the process depends on the log gates");
    return end;
}

}  // namespace zyrcam::fuzz

#endif  // ZYRCAM_FUZZ_FUZZ_SUPPORT_H
