/*
 * Runs croputil in forked children with a time limit, or in-process, and builds the compressed
 * data, streams and descriptor shortages its tests need. runInChild carries a body's two outputs
 * and its exit status back through pipes. runLogOnStream adds a second child that feeds the input
 * while runInChild runs the reader. Both depend on each process closing the pipe ends it does not
 * use, since a reader sees the end of data only when no write end is left open.
 */
#include "LogInputsSupport.h"

#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstring>
#include <sstream>

#include "Croputil.h"
#include "LibraryLogText.h"

namespace zyrcam::test {

namespace {

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        // One write may take only part of the text, so the loop goes on from there. An error ends
        // it without a report.
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string readAll(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    return text;
}

}  // namespace

std::string ChildResult::describe() const {
    std::ostringstream text;
    if (signal != 0) {
        text << "killed by signal " << signal << (signal == SIGALRM ? " (it hung)" : "");
    } else {
        text << "exit status " << status;
    }
    text << "; stderr: " << err;
    return text.str();
}

ChildResult runInChild(const std::function<int(std::ostream& out, std::ostream& err)>& body,
                       unsigned seconds) {
    int outPipe[2], errPipe[2];
    ChildResult result;
    // The default result has status -1 and signal 0, which matches neither a normal exit nor a
    // killed child.
    if (::pipe(outPipe) != 0 || ::pipe(errPipe) != 0) return result;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(outPipe[0]);
        ::close(errPipe[0]);
        ::alarm(seconds);
        // Output stays in memory until `body` returns, so a child killed by the alarm delivers
        // none of it.
        std::ostringstream out, err;
        const int status = body(out, err);
        // Sent whole and closed before the error text, in the order the parent reads. In the
        // opposite order, a text larger than the pipe's buffer would leave both processes waiting.
        writeAll(outPipe[1], out.str());
        ::close(outPipe[1]);
        writeAll(errPipe[1], err.str());
        ::close(errPipe[1]);
        ::_exit(status);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    result.out = readAll(outPipe[0]);
    result.err = readAll(errPipe[0]);
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // Only the low eight bits of the body's return value survive: 99 comes back as 99, 256 as 0.
    if (WIFEXITED(status)) result.status = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
    return result;
}

void limitOpenFiles(int free) {
    int highest = 2;
    if (DIR* folder = ::opendir("/proc/self/fd")) {
        // The listing's own descriptor is closed again below, so it must not count as in use.
        const int own = ::dirfd(folder);
        while (const dirent* entry = ::readdir(folder)) {
            // "." and ".." become 0 here and cannot raise the highest.
            const int fd = std::atoi(entry->d_name);
            if (fd != own && fd > highest) highest = fd;
        }
        ::closedir(folder);
    }
    // Descriptors are handed out lowest first: fill every gap below the highest one.
    for (int fd = 0; fd < highest; ++fd) {
        // With every lower number taken, open returns exactly `fd`.
        if (::fcntl(fd, F_GETFD) < 0) ::open("/dev/null", O_RDONLY);
    }
    // The limit is one past the largest number allowed. With 5 the highest and `free` 1 it is 7,
    // so only 6 can still be opened.
    const rlim_t limit = static_cast<rlim_t>(highest + 1 + free);
    // The hard limit drops too, and an unprivileged process cannot raise it again, so call this in
    // a child.
    const rlimit value{limit, limit};
    ::setrlimit(RLIMIT_NOFILE, &value);
}

ChildResult runLogOnStream(const std::string& bytes, bool fifo,
                           const std::vector<std::string>& options) {
    std::string path;
    int pipeFds[2] = {-1, -1};
    if (fifo) {
        static int counter = 0;
        path = temporaryPath("stream-" + std::to_string(counter++) + ".fifo");
        if (::mkfifo(path.c_str(), 0600) != 0) return {};
    } else {
        if (::pipe(pipeFds) != 0) return {};
        // N is this process's read end; the reader inherits it under the same number when
        // runInChild forks.
        path = "/dev/fd/" + std::to_string(pipeFds[0]);
    }
    const pid_t writer = ::fork();
    if (writer == 0) {
        ::alarm(20);
        // The writer comes after the reader has started, as a capture piped in later would.
        ::usleep(100 * 1000);
        // Opening a FIFO for writing waits until a reader has opened it.
        const int fd = fifo ? ::open(path.c_str(), O_WRONLY) : pipeFds[1];
        if (fifo) {
            // Gone before the reader is done with its first bytes: what it read must be all.
            writeAll(fd, bytes);
        } else {
            ::close(pipeFds[0]);
            writeAll(fd, bytes);
        }
        ::_exit(0);
    }
    // Otherwise the reader would inherit this write end and never see the end of its input.
    if (!fifo) ::close(pipeFds[1]);
    std::vector<std::string> args{"log"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(path);
    ChildResult result = runInChild([&](std::ostream& out, std::ostream& err) {
        return croputil::runCroputil(args, out, err);
    });
    // Kept open until now because the reader's child had to inherit it.
    if (!fifo) ::close(pipeFds[0]);
    ::kill(writer, SIGKILL);
    ::waitpid(writer, nullptr, 0);
    return result;
}

std::string deflatedOf(const std::string& text, int windowBits) {
    z_stream stream{};
    EXPECT_EQ(deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, windowBits, 8,
                           Z_DEFAULT_STRATEGY),
              Z_OK);
    // deflateBound gives room for the whole result, so one deflate call with Z_FINISH reaches
    // Z_STREAM_END.
    std::string out(deflateBound(&stream, text.size()) + 64, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
    // Cuts the unused room, leaving only the bytes deflate wrote.
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

std::string gzipOf(const std::string& text) { return deflatedOf(text, 16 + MAX_WBITS); }

int croputilLog(const std::vector<std::string>& args, std::string& out, std::string& err) {
    std::ostringstream o, e;
    std::vector<std::string> command{"log"};
    command.insert(command.end(), args.begin(), args.end());
    const int status = croputil::runCroputil(command, o, e);
    // Replaces what the caller's strings held; nothing is appended.
    out = o.str();
    err = e.str();
    return status;
}

}  // namespace zyrcam::test
