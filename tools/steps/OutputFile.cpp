/*
 * Owns one file descriptor from open to close. The first write error is kept, turns later writes
 * into no-ops and is reported by close, so a caller learns only there whether the output is
 * complete. The destructor closes a file left open but reports nothing.
 */
#include "OutputFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>

namespace zyrcam::croputil {

OutputFile::~OutputFile() {
    if (mFd >= 0) ::close(mFd);
}

bool OutputFile::open(const std::string& path, std::string& reason) {
    if (path.empty()) {
        reason = "expected a file name";
        return false;
    }
    // O_NONBLOCK: a FIFO without a reader fails with ENXIO instead of waiting for one.
    mFd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC, 0666);
    if (mFd < 0) {
        const int error = errno;
        if (error == ENOMEM) throw std::bad_alloc();
        reason = error == ENXIO ? "a FIFO that no one reads (writing it would wait for a reader)"
                                : std::strerror(error);
        return false;
    }
    // From here on an empty reason means success, so the caller must pass it in empty.
    struct stat info {};
    if (::fstat(mFd, &info) != 0) {
        reason = std::strerror(errno);
    } else if (S_ISREG(info.st_mode)) {
        // Emptied only once it is known to be a regular file.
        if (::ftruncate(mFd, 0) != 0) reason = std::strerror(errno);
    } else if (!S_ISCHR(info.st_mode) && !S_ISFIFO(info.st_mode) && !S_ISSOCK(info.st_mode)) {
        reason = "not a regular file, a device or a pipe";
    }
    if (reason.empty()) {
        // Non-blocking mode was for the open alone; left on, a write to a full pipe would fail
        // with EAGAIN instead of waiting.
        const int flags = ::fcntl(mFd, F_GETFL);
        if (flags < 0 || ::fcntl(mFd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            reason = std::strerror(errno);
    }
    if (!reason.empty()) {
        ::close(mFd);
        mFd = -1;
        return false;
    }
    return true;
}

void OutputFile::write(std::string_view text) {
    while (mFd >= 0 && mError == 0 && !text.empty()) {
        // A write may take only part of the text, and the loop sends the rest. EINTR matches no
        // branch below, so the same bytes are tried again.
        const ssize_t n = ::write(mFd, text.data(), text.size());
        if (n > 0) {
            text.remove_prefix(static_cast<std::size_t>(n));
        } else if (n < 0 && errno != EINTR) {
            mError = errno;
        } else if (n == 0) {
            mError = EIO;
        }
    }
}

bool OutputFile::close(std::string& reason) {
    if (mFd < 0) {
        reason = "the file is not open";
        return false;
    }
    const int closed = ::close(mFd);
    // Cleared whatever the result, so the destructor does not close the descriptor a second time.
    mFd = -1;
    // An earlier write error takes precedence over one from the close.
    if (mError == 0 && closed != 0 && errno != EINTR) mError = errno;
    if (mError == 0) return true;
    reason = std::strerror(mError);
    return false;
}

}  // namespace zyrcam::croputil
