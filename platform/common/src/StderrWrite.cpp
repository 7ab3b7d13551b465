#include <zyrcam/platform/StderrWrite.h>

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace zyrcam::platform {

namespace {

// One write with SIGPIPE blocked for this thread; the SIGPIPE a closed reader raises is taken
// back before the mask is restored, unless one was pending already.
bool writeOnceWithoutSigpipe(int fd, const char* data, std::size_t size) {
    sigset_t pipeOnly;
    sigemptyset(&pipeOnly);
    sigaddset(&pipeOnly, SIGPIPE);
    sigset_t previous;
    if (pthread_sigmask(SIG_BLOCK, &pipeOnly, &previous) != 0) return false;
    sigset_t pending;
    sigemptyset(&pending);
    const bool wasPending = sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
    ssize_t written;
    do {
        written = write(fd, data, size);
    } while (written < 0 && errno == EINTR);
    if (written < 0 && errno == EPIPE && !wasPending) {
        const struct timespec noWait {0, 0};
        while (sigtimedwait(&pipeOnly, nullptr, &noWait) < 0 && errno == EINTR) {
        }
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written == static_cast<ssize_t>(size);
}

// Files and terminals: the whole text, in as many writes as it takes.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        ssize_t written;
        do {
            written = write(fd, data, size);
        } while (written < 0 && errno == EINTR);
        if (written <= 0) return false;
        data += written;
        size -= static_cast<std::size_t>(written);
    }
    return true;
}

// A write through descriptor 2 itself would wait whenever the pipe is full, and setting
// O_NONBLOCK on it would change it for every process sharing it. Opening the pipe afresh through
// /proc gives a description of this write's own to make non-blocking; it is closed at once, so
// that it never keeps the pipe open after descriptor 2 has moved on.
bool writeToPipe(const struct stat& pipe, const char* data, std::size_t size) {
    const int own = open("/proc/self/fd/2", O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own >= 0) {
        struct stat opened {};
        const bool samePipe = fstat(own, &opened) == 0 && opened.st_dev == pipe.st_dev &&
                              opened.st_ino == pipe.st_ino;
        const bool written = samePipe && writeOnceWithoutSigpipe(own, data, size);
        close(own);
        return written;
    }
    // Without /proc: write only when the pipe has room now. A write of up to PIPE_BUF bytes that
    // finds room goes through whole without waiting, unless another writer fills the pipe first.
    struct pollfd ready {STDERR_FILENO, POLLOUT, 0};
    if (poll(&ready, 1, 0) != 1 || (ready.revents & POLLOUT) == 0) return false;
    return writeOnceWithoutSigpipe(STDERR_FILENO, data, size);
}

}  // namespace

bool writeToStderrWithoutWaiting(const char* data, std::size_t size) noexcept {
    const int savedErrno = errno;
    bool written = false;
    struct stat target {};
    if (fstat(STDERR_FILENO, &target) == 0) {
        if (S_ISSOCK(target.st_mode)) {
            ssize_t sent;
            do {
                sent = send(STDERR_FILENO, data, size, MSG_DONTWAIT | MSG_NOSIGNAL);
            } while (sent < 0 && errno == EINTR);
            written = sent == static_cast<ssize_t>(size);
        } else if (S_ISFIFO(target.st_mode)) {
            written = writeToPipe(target, data, size);
        } else {
            // Writing to a file or terminal can fail but does not raise SIGPIPE.
            written = writeAll(STDERR_FILENO, data, size);
        }
    }
    errno = savedErrno;
    return written;
}

}  // namespace zyrcam::platform
