// Framework logger (libzyrcam_ulog.so), host build.
//
// The settings are plain static words that the framework owns: the crop utilities read them at
// every log site and never write them. This host build reads them once at load from the
// environment (ZYRCAM_ULOG_MODE, ZYRCAM_ULOG_DETAILS_LEVEL, ZYRCAM_ULOG_DETAILS_MASK; decimal or
// 0x-hex), and sULogger starts out pointing at a logger that writes each message to standard error.
#ifndef ZYRCAM_ULOG_ULOGGER_H
#define ZYRCAM_ULOG_ULOGGER_H

#include <cstdint>

#define ZYRCAM_ULOG_EXPORT __attribute__((visibility("default")))

namespace NSCam {
namespace Utils {
namespace ULog {

class ZYRCAM_ULOG_EXPORT ULogger {
public:
    // Output selection bits of sMode.
    static constexpr std::uint32_t kModeAndroidLog = 0x1;
    static constexpr std::uint32_t kModePlain = 0x2;
    static constexpr std::uint32_t kModePlainAlt = 0x8;
    static constexpr std::uint32_t kModeDetailed = 0x40;

    // Defaults used when the environment sets nothing (or something that does not parse).
    static constexpr std::uint32_t kDefaultMode = kModeAndroidLog;
    static constexpr std::uint32_t kDefaultDetailsLevel = 2;
    static constexpr std::uint32_t kDefaultDetailsMask = 0;

    static std::uint32_t sMode;
    static std::uint32_t sDetailsLevel;
    static std::uint32_t sNormalDetailsMask;

    // Never null: starts out at the built-in standard-error logger (see defaultLogger()).
    static ULogger* sULogger;

    // The built-in instance; it lives as long as the process.
    static ULogger& defaultLogger();

    constexpr ULogger() = default;
    ULogger(const ULogger&) = delete;
    ULogger& operator=(const ULogger&) = delete;
    virtual ~ULogger();

    // Receives one formatted message. `text` is valid only during the call and is NUL-terminated
    // within its first 1024 bytes; `length` is what formatting the message returned, which for a
    // cut message exceeds the text present, so implementations must not trust it as a bound.
    virtual void writeLog(std::uint32_t moduleId, const char* tag, std::int32_t level,
                          const char* text, std::int32_t length);

    // Told that the message just written is fatal and the process is about to end.
    virtual void notifyFatal(std::int32_t reason);
};

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam

#endif  // ZYRCAM_ULOG_ULOGGER_H
