/*
 * Loads three environment variables into the logger's static words through a strict parser, so a
 * setting is either replaced whole or left untouched. A refused value is reported by a direct
 * write to standard error, not through the logger.
 */
#include "EnvSettings.h"

#include <zyrcam/platform/ShownText.h>
#include <zyrcam/platform/StderrWrite.h>
#include <zyrcam/ulog/ULogger.h>

#include <cstdio>
#include <cstdlib>

namespace NSCam {
namespace Utils {
namespace ULog {

namespace {

int digitValue(char c, unsigned base) {
    int v = -1;
    if (c >= '0' && c <= '9') v = c - '0';
    else if (c >= 'a' && c <= 'f') v = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F') v = c - 'A' + 10;
    // The base decides whether a letter counts: 'a' gives 10, which is accepted in base 16 and
    // refused in base 10.
    return v >= 0 && static_cast<unsigned>(v) < base ? v : -1;
}

void loadOne(const char* name, std::uint32_t& setting) {
    const char* value = std::getenv(name);
    if (value == nullptr) return;
    if (auto parsed = parseSettingValue(value)) {
        setting = *parsed;
        return;
    }
    // The value is echoed escaped and cut, so that the report stays one readable line.
    char shown[zyrcam::platform::kShownCharacters * 8 + 4];
    zyrcam::platform::writeShownText(value, zyrcam::platform::kShownCharacters, shown,
                                     sizeof shown);
    char line[1024];
    const int n = std::snprintf(
            line, sizeof line,
            "libzyrcam_ulog: %s='%s' is not a valid value: expected an unsigned 32-bit number in "
            "decimal (e.g. 2) or 0x-prefixed hexadecimal (e.g. 0x41); keeping the default %#x\n",
            name, shown, setting);
    // snprintf returns the uncut length, so it cannot serve as the write size: a report of 1100
    // bytes leaves 1023 in the buffer, and those are written. A negative result means formatting
    // failed and nothing is sent.
    if (n > 0) {
        zyrcam::platform::writeToStderrWithoutWaiting(
                line, static_cast<std::size_t>(n) < sizeof line ? static_cast<std::size_t>(n)
                                                                : sizeof line - 1);
    }
}

}  // namespace

std::optional<std::uint32_t> parseSettingValue(const char* text) {
    if (text == nullptr) return std::nullopt;
    unsigned base = 10;
    // text[1] is read only after a '0', so never past the NUL. A leading zero alone does not mean
    // octal: "010" is 10. A bare "0x" leaves nothing to parse and is refused below.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text += 2;
    }
    if (*text == '\0') return std::nullopt;
    std::uint64_t value = 0;
    for (; *text != '\0'; ++text) {
        const int d = digitValue(*text, base);
        if (d < 0) return std::nullopt;
        value = value * base + static_cast<unsigned>(d);
        // Checked after each digit, so the 64-bit value cannot wrap: it is at most 0xFFFFFFFF
        // before the next multiplication. "4294967296" fails at its last digit, where 429496729 *
        // 10 + 6 passes the limit by one.
        if (value > 0xFFFFFFFFu) return std::nullopt;
    }
    return static_cast<std::uint32_t>(value);
}

void loadSettingsFromEnvironment() {
    loadOne("ZYRCAM_ULOG_MODE", ULogger::sMode);
    loadOne("ZYRCAM_ULOG_DETAILS_LEVEL", ULogger::sDetailsLevel);
    loadOne("ZYRCAM_ULOG_DETAILS_MASK", ULogger::sNormalDetailsMask);
}

}  // namespace ULog
}  // namespace Utils
}  // namespace NSCam
