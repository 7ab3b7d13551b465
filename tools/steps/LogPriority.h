// The priorities of the lines the library writes, as the tools name them.
#ifndef ZYRCAM_TOOLS_LOG_PRIORITY_H
#define ZYRCAM_TOOLS_LOG_PRIORITY_H

#include <cstdint>

namespace zyrcam::croputil {

// The Android priority (android/log.h) of a line the library gave the framework logger at `level`:
// 1 (errors, and the messages of requests that end the process) error, 2 warn, 5 debug; 0 for any
// other level, which the library does not use.
std::int32_t priorityOfLoggerLevel(std::int32_t level);

// "verbose", "debug", "info", "warn", "error", "fatal" for priorities 2 to 7; "unknown" otherwise.
const char* priorityName(std::int32_t priority);

// "V", "D", "I", "W", "E", "F" for priorities 2 to 7, as logcat writes them; "?" otherwise.
const char* priorityLetter(std::int32_t priority);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_LOG_PRIORITY_H
