/*
 * Reads a sensor-geometry file into a string, turning each failure to open, check or read it into
 * one sentence for the caller. The descriptor is opened first and its type and size are checked
 * through it, before the first byte is read. The size limit is applied again while reading, and
 * FileDescriptor closes the file on each way out.
 */
#include "GeometryFileText.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace NSCamHW {

namespace {

const char* fileKind(mode_t mode) {
    if (S_ISDIR(mode)) return "a directory";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISSOCK(mode)) return "a socket";
    return "not a regular file";
}

std::string tooLarge() {
    return "the file holds more than " + std::to_string(kMaxSensorGeometryFileBytes) +
           " bytes (16 MiB), the most a sensor-geometry file may hold";
}

// Closes the descriptor however the read ends, errno kept.
class FileDescriptor {
public:
    // Takes a failed open's negative result too; the destructor then has nothing to close.
    explicit FileDescriptor(int fd) : mFd(fd) {}
    ~FileDescriptor() {
        if (mFd >= 0) {
            // close() may overwrite errno, so the value from before it is put back.
            const int saved = errno;
            close(mFd);
            errno = saved;
        }
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return mFd; }

private:
    int mFd;
};

}  // namespace

bool readSensorGeometryFileText(const std::string& path, std::string& text, std::string& problem) {
    // O_NONBLOCK: opening a FIFO with no writer would otherwise wait for one.
    const FileDescriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) {
        problem = std::string("cannot open the file: ") + std::strerror(errno);
        return false;
    }
    struct stat status {};
    // Asks about the open descriptor rather than the path, so the file checked is the one read
    // even if the path is replaced meanwhile.
    if (fstat(file.get(), &status) != 0) {
        problem = std::string("cannot read the file: ") + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(status.st_mode)) {
        problem = std::string("is ") + fileKind(status.st_mode) +
                  ", not a regular file: expected a sensor-geometry JSON file";
        return false;
    }
    if (status.st_size < 0 ||
        static_cast<unsigned long long>(status.st_size) > kMaxSensorGeometryFileBytes) {
        problem = tooLarge();
        return false;
    }
    // From here on a failure can leave part of the file in text, so its content counts only when
    // the result is true.
    text.clear();
    text.reserve(static_cast<std::size_t>(status.st_size));
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(file.get(), buffer, sizeof buffer);
        // A signal that interrupts read() before any data arrives is no failure; the read is
        // repeated.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            problem = std::string("cannot read the file: ") + std::strerror(errno);
            return false;
        }
        if (n == 0) return true;
        // The file may have grown since fstat.
        if (text.size() + static_cast<std::size_t>(n) > kMaxSensorGeometryFileBytes) {
            // Tested before appending, so text never grows past the limit: exactly 16777216 bytes
            // pass, one more is refused.
            problem = tooLarge();
            return false;
        }
        text.append(buffer, static_cast<std::size_t>(n));
    }
}

}  // namespace NSCamHW
