// Writing to standard error from a library, which must neither end nor stall the process that
// loaded it whatever descriptor 2 is.
#ifndef ZYRCAM_PLATFORM_STDERR_WRITE_H
#define ZYRCAM_PLATFORM_STDERR_WRITE_H

#include <cstddef>

namespace zyrcam::platform {

// Writes `size` bytes to descriptor 2 in one write, or nothing. Never raises SIGPIPE (a closed
// reader is a failed write) and never waits for a reader: on a pipe, FIFO or socket that cannot
// take the bytes at once nothing is written. Files and terminals are written as usual. Returns
// whether the bytes were written; errno is left as it was. Allocates nothing.
bool writeToStderrWithoutWaiting(const char* data, std::size_t size) noexcept;

}  // namespace zyrcam::platform

#endif  // ZYRCAM_PLATFORM_STDERR_WRITE_H
