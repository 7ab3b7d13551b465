// Reading the logger's settings from the environment.
#ifndef ZYRCAM_ULOG_ENV_SETTINGS_H
#define ZYRCAM_ULOG_ENV_SETTINGS_H

#include <cstdint>
#include <optional>

namespace NSCam {
namespace Utils {
namespace ULog {

// Parses a whole string as an unsigned 32-bit number, in decimal or with a 0x / 0X prefix in
// hexadecimal. Surrounding blanks, signs, empty strings and values above 0xFFFFFFFF are refused.
std::optional<std::uint32_t> parseSettingValue(const char* text);

// Sets ULogger::sMode, sDetailsLevel and sNormalDetailsMask from ZYRCAM_ULOG_MODE,
// ZYRCAM_ULOG_DETAILS_LEVEL and ZYRCAM_ULOG_DETAILS_MASK. A variable that is unset keeps the
// default; one that does not parse keeps the default and is reported on standard error.
void loadSettingsFromEnvironment();

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam

#endif  // ZYRCAM_ULOG_ENV_SETTINGS_H
