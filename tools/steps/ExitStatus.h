// The exit statuses of croputil, and what each means as --help lists them: one row a status.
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
// The library reported an error and left the crop unchanged (a transform without a matrix).
inline constexpr int kExitLibraryError = 5;
// croputil log: an input was read only in part (cut short, or failing part-way); the rows before
// the cut are reported.
inline constexpr int kExitInputCut = 6;

struct ExitStatusMeaning {
    int status;
    const char* meaning;
};

inline constexpr ExitStatusMeaning kExitStatusMeanings[] = {
        {kExitOk, "done"},
        {kExitCheckFailed, "the sensor-geometry check or the log's recheck found problems"},
        {kExitUsage, "bad input, named on standard error; nothing on standard output"},
        {kExitAsserted, "the library ended the request through its assertion"},
        {kExitToolFailed, "the tool could not run the request"},
        {kExitLibraryError,
         "the library reported an error and left the crop unchanged (no matrix for the mode)"},
        {kExitInputCut,
         "log: an input was read only in part (cut short or failing part-way); the rows before "
         "the cut are reported"},
};

}  // namespace zyrcam::croputil

#endif  // ZYRCAM_TOOLS_EXIT_STATUS_H
