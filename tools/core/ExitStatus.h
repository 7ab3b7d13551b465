// The exit statuses of croputil.
#ifndef ZYRCAM_TOOLS_EXIT_STATUS_H
#define ZYRCAM_TOOLS_EXIT_STATUS_H

namespace zyrcam::croputil {

inline constexpr int kExitOk = 0;
// The sensor-geometry check found problems (warnings alone do not count).
inline constexpr int kExitCheckFailed = 1;
// Bad input; nothing is written on standard output then.
inline constexpr int kExitUsage = 2;
// The library ended the request through its assertion.
inline constexpr int kExitAsserted = 3;
// The tool could not run the request: no child process, or the child died otherwise.
inline constexpr int kExitToolFailed = 4;

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_EXIT_STATUS_H
