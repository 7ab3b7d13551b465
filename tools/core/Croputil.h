// The croputil command line: parses the arguments, runs the request and writes the outputs.
//
// Exit statuses: 0 done; 1 the sensor-geometry check found problems; 2 bad input (nothing is
// written on standard output then); 3 the library ended the request through its assertion; 4 the
// tool could not run the request (no child process, the child died otherwise).
#ifndef ZYRCAM_TOOLS_CROPUTIL_H
#define ZYRCAM_TOOLS_CROPUTIL_H

#include <ostream>
#include <string>
#include <vector>

namespace zyrcam::croputil {

inline constexpr int kExitOk = 0;
inline constexpr int kExitCheckFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitAsserted = 3;
inline constexpr int kExitToolFailed = 4;

// `args` without the program name.
int runCroputil(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_CROPUTIL_H
