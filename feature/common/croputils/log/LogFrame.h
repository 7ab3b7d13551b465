// The log and assertion frame: every message of the crop utilities passes through here.
//
// A site names its kind (logWarn, logDebug, logError, failFatal, see LogSites.h) and passes a printf
// format that begins with "[%s]" plus the arguments after the operation name; the frame supplies the
// operation name, the site's line and source path. Per message, in this order:
//   1. the gate (details level / mask); a closed gate evaluates no argument;
//   2. the Android log, when sMode has 0x1 (not for failFatal);
//   3. the framework logger in plain form, when sMode has 0x2 or 0x8: one heap buffer of 1024 bytes;
//   4. the framework logger in detailed form, when sMode has 0x40: a zeroed local buffer holding
//      "<basename>:<line> <function>() " followed by the message;
//   5. failFatal only: __android_log_assert, which ends the process.
// The logger's settings are read afresh at each step; the frame keeps no state and takes no lock.
//
// Leaving the assertion. On a device step 5 ends the process. The code around the library that
// must outlive a refused request (the tests, the fuzzers, the Python module, croputil's child)
// installs one aborter that hands the message to a per-thread route instead
// (platform/logstate, AssertionRoute.h); the route leaves __android_log_assert by throwing (the
// tests, the fuzzers), by siglongjmp (the Python module) or by _exit (croputil's child). The
// library is then left in the middle of a call, which is sound only while the fatal path keeps
// this contract:
//   - at the assertion, emitFatal holds no heap memory, lock or object with a destructor: the plain
//     form's buffer is freed when writePlain returns, the detailed form's is on the stack;
//   - the site's arguments live across the assertion (to the end of the site's statement), so each
//     one is a plain value or lives in a trivially destructible object, such as the crop's
//     BoundedText: a jump skips destructors, and would leak what they free;
//   - the library takes no lock and keeps no state that a half-finished call would leave wrong;
//     the crop holds whatever the call had stored before the site;
//   - no frame between the site and the aborter is noexcept, and the library is built with
//     exceptions, so that an exception thrown by a route unwinds back to the caller.
#ifndef ZYRCAM_CROPUTILS_LOG_FRAME_H
#define ZYRCAM_CROPUTILS_LOG_FRAME_H

#include <android/log.h>
#include <zyrcam/ulog/ULogger.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

namespace NSCam {
namespace Feature {
namespace CropUtils {
namespace logframe {

using ::NSCam::Utils::ULog::ULogger;

inline constexpr const char* kLogTag = "zyrcam-croputils";
inline constexpr std::uint32_t kCropUtilsModuleId = 0x0100100D;
inline constexpr std::uint32_t kDebugModuleBits = 0x01001000;
inline constexpr std::size_t kLogBufferSize = 1024;

inline constexpr std::uint32_t kPlainModeBits = ULogger::kModePlain | ULogger::kModePlainAlt;
inline constexpr std::uint32_t kAnyOutputBits =
        ULogger::kModeAndroidLog | kPlainModeBits | ULogger::kModeDetailed;

// The kinds of site. A site names its kind by the bare enumerator.
enum class LogKind { Warn, Debug, Error, Fatal };

// What a kind of site is to the logger and to the Android log.
struct LogKindTraits {
    LogKind kind;
    std::int32_t level;         // framework logger level of its messages
    bool gatedByLevel;          // open only from details level `level` up
    std::uint32_t detailsMask;  // bits that sNormalDetailsMask must hold (0: none)
    bool needsAnOutput;         // closed while sMode selects no output at all
    int androidPriority;        // of its Android log line (failFatal asserts instead)
};

// One row a kind, in the order of LogKind.
// clang-format off
inline constexpr LogKindTraits kLogKinds[] = {
    // kind           level  gatedByLevel  detailsMask       needsAnOutput  androidPriority
    {LogKind::Warn,   2,     true,         0,                true,          ANDROID_LOG_WARN},
    {LogKind::Debug,  5,     true,         kDebugModuleBits, true,          ANDROID_LOG_DEBUG},
    {LogKind::Error,  1,     false,        0,                true,          ANDROID_LOG_ERROR},
    {LogKind::Fatal,  1,     false,        0,                false,         ANDROID_LOG_ERROR},
};
// clang-format on

constexpr bool rowsFollowTheKinds() {
    for (std::size_t i = 0; i < sizeof(kLogKinds) / sizeof(kLogKinds[0]); ++i) {
        if (static_cast<std::size_t>(kLogKinds[i].kind) != i) return false;
    }
    return sizeof(kLogKinds) / sizeof(kLogKinds[0]) == static_cast<std::size_t>(LogKind::Fatal) + 1;
}
static_assert(rowsFollowTheKinds(), "kLogKinds holds one row a LogKind, in their order");

constexpr const LogKindTraits& traitsOf(LogKind kind) { return kLogKinds[static_cast<int>(kind)]; }

// What a site knows of itself.
struct LogSite {
    const char* function;  // bare operation name, as __func__ gives it
    int line;
    const char* file;  // source path as the build records it
};

// Step 1. Costs a load and a comparison when the gate is closed. The output test lets a site whose
// gate is open but whose outputs are all off skip building its arguments too.
template <LogKind kKind>
inline bool isSiteOpen() {
    constexpr LogKindTraits kTraits = traitsOf(kKind);
    if constexpr (kTraits.gatedByLevel) {
        if (ULogger::sDetailsLevel < static_cast<std::uint32_t>(kTraits.level)) return false;
    }
    if constexpr (kTraits.detailsMask != 0) {
        if ((ULogger::sNormalDetailsMask & kTraits.detailsMask) != kTraits.detailsMask) {
            return false;
        }
    }
    if constexpr (kTraits.needsAnOutput) {
        return (ULogger::sMode & kAnyOutputBits) != 0;
    } else {
        return true;
    }
}

// The part of the source path after its last '/', or the whole path.
const char* baseName(const char* path);

// Hands a finished buffer to the framework logger.
inline void deliver(LogKind kind, const char* text, int length) {
    ULogger::sULogger->writeLog(kCropUtilsModuleId, kLogTag, traitsOf(kind).level, text, length);
}

// Step 3. `args` starts with the operation name.
template <typename... Args>
void writePlain(LogKind kind, const char* format, const Args&... args) {
    // One buffer per message, left uncleared; the formatter terminates what it writes.
    std::unique_ptr<char[]> buffer(new (std::nothrow) char[kLogBufferSize]);
    if (buffer == nullptr) return;
    const int length = std::snprintf(buffer.get(), kLogBufferSize, format, args...);
    if (length < 0) return;
    buffer[kLogBufferSize - 1] = '\0';
    deliver(kind, buffer.get(), length);
}

// Step 4. The length handed over counts the message, not the prefix before it.
template <typename... Args>
void writeDetailed(LogKind kind, const LogSite& site, const char* format, const Args&... args) {
    char buffer[kLogBufferSize] = {};
    // The prefix is made of our own file's base name, a line number and an operation name, which
    // always fit far inside the buffer.
    const int prefixLength = std::snprintf(buffer, kLogBufferSize, "%s:%d %s() ",
                                           baseName(site.file), site.line, site.function);
    const int length = std::snprintf(buffer + prefixLength, kLogBufferSize - prefixLength, format,
                                     args...);
    if (length < 0) return;
    buffer[kLogBufferSize - 1] = '\0';
    deliver(kind, buffer, length);
}

// Steps 2 to 4 for the kinds that return. `formatWithSuffix` is `format` followed by
// " (%s){#%d:%s}"; the error kind writes it to the Android log with the site behind the arguments.
template <LogKind kKind, typename... Args>
void emit(const LogSite& site, const char* format, const char* formatWithSuffix,
          const Args&... args) {
    static_assert(kKind != LogKind::Fatal, "failFatal goes through emitFatal");
    const int savedErrno = errno;
    if ((ULogger::sMode & ULogger::kModeAndroidLog) != 0) {
        if constexpr (kKind == LogKind::Error) {
            __android_log_print(traitsOf(kKind).androidPriority, kLogTag, formatWithSuffix, args...,
                                site.function, site.line, site.file);
        } else {
            (void)formatWithSuffix;
            __android_log_print(traitsOf(kKind).androidPriority, kLogTag, format, args...);
        }
    }
    if ((ULogger::sMode & kPlainModeBits) != 0) writePlain(kKind, format, args...);
    if ((ULogger::sMode & ULogger::kModeDetailed) != 0) writeDetailed(kKind, site, format, args...);
    errno = savedErrno;
}

// Steps 3 to 5 of failFatal: the logger outputs, notifyFatal after the plain one only, then the
// assertion with the site suffix.
template <typename... Args>
[[noreturn]] void emitFatal(const LogSite& site, const char* format, const char* formatWithSuffix,
                            const Args&... args) {
    if ((ULogger::sMode & kPlainModeBits) != 0) {
        writePlain(LogKind::Fatal, format, args...);
        ULogger::sULogger->notifyFatal(1);
    }
    if ((ULogger::sMode & ULogger::kModeDetailed) != 0) {
        writeDetailed(LogKind::Fatal, site, format, args...);
    }
    __android_log_assert(nullptr, kLogTag, formatWithSuffix, args..., site.function, site.line,
                         site.file);
}

// Never called: lets the compiler check a site's format against its arguments.
[[gnu::format(printf, 1, 2)]] inline void checkFormat(const char*, ...) {}

}  // namespace logframe
}  // namespace CropUtils
}  // namespace Feature
}  // namespace NSCam

#endif  // ZYRCAM_CROPUTILS_LOG_FRAME_H
