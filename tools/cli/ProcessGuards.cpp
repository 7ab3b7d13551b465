/*
 * Guards the process before, during and after the run: it fills closed standard descriptors,
 * replaces the abort of std::terminate with a fixed exit status, and checks that standard output
 * was really written. Its messages go straight to descriptor 2 through write, without stream
 * buffers. The descriptors have to be filled before any file is opened, and the output check
 * belongs after the last output.
 */
#include "ProcessGuards.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <new>
#include <typeinfo>

#include "ExitStatus.h"

namespace zyrcam::croputil {

namespace {

void writeToStderr(const char* text) {
    std::size_t size = std::strlen(text);
    // A partial write continues where it stopped: if 25 of 40 bytes are taken, 15 remain.
    while (size > 0) {
        const ssize_t n = write(STDERR_FILENO, text, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        size -= static_cast<std::size_t>(n);
    }
}

[[noreturn]] void endOnTerminate() {
    bool outOfMemory = false;
    // Null when std::terminate was called with no exception in flight. Rethrowing reveals the
    // type, and the catch-all lets control reach _exit for other types.
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            outOfMemory = true;
        } catch (...) {
        }
    }
    if (outOfMemory) {
        reportOutOfMemory();
    } else {
        writeToStderr("croputil: internal error: the run ended without finishing\n");
    }
    // Skips static destructors and the flushing of stdio, so output still buffered is dropped.
    _exit(kExitToolFailed);
}

}  // namespace

void openClosedStandardDescriptors() {
    const int modes[] = {O_RDONLY, O_RDONLY, O_WRONLY};
    for (int fd = 0; fd <= 2; ++fd) {
        if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
        // open gives the lowest free descriptor: this one, as the lower ones are open.
        const int opened = open("/dev/null", modes[fd]);
        // Differs from `fd` only if a lower descriptor could not be filled; the new one is then
        // moved up to its place.
        if (opened >= 0 && opened != fd) {
            dup2(opened, fd);
            close(opened);
        }
    }
}

void endWithStatusFourOnTerminate() { std::set_terminate(endOnTerminate); }

void reportOutOfMemory() { writeToStderr("croputil: out of memory\n"); }

int finishStandardOutput(int status) {
    // Cleared so that a failure from before these flushes is not explained by a stale errno; the
    // message then falls back to "the write failed".
    errno = 0;
    // Goes before fflush, since a std::cout synchronised with stdio passes its text on to stdout.
    std::cout.flush();
    const bool streamFailed = !std::cout;
    const int flushResult = std::fflush(stdout);
    const int error = errno;
    if (!streamFailed && flushResult == 0 && !std::ferror(stdout)) return status;
    char line[256];
    std::snprintf(line, sizeof line, "croputil: cannot write standard output: %s\n",
                  error != 0 ? std::strerror(error) : "the write failed");
    writeToStderr(line);
    return kExitToolFailed;
}

}  // namespace zyrcam::croputil
