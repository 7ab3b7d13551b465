// runInChild (tools/cli/ChildProcess.h) for the WebAssembly build, which has no processes: the call
// runs in place, with standard error collected in a temporary file as a child's would be, and the
// library's assertion leaves through the assertion route by throwing (the route's contract allows
// throwing out of the library: feature/common/croputils/log/LogFrame.h). What the caller gets is
// what the child process gives it: the same payload, assertion message and standard error.
#include <android/log.h>
#include <fcntl.h>
#include <unistd.h>
#include <zyrcam/logstate/AssertionRoute.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "ChildProcess.h"

namespace zyrcam::croputil {

namespace {

// Thrown by the route through the library's frames; caught below, never seen by anyone else.
struct AssertionLeft {
    std::string message;
};

[[noreturn]] void leaveAssertion(const char* message, void* /*context*/) {
    throw AssertionLeft{message};
}

void logAllButFatal(const struct __android_logger_data* data, const char* message) {
    if (data->priority < ANDROID_LOG_FATAL) __android_log_stderr_logger(data, message);
}

void dropAssertionEcho(std::string& collected, const std::string& message) {
    const std::string echo = message + "\n";
    const std::size_t at = collected.find(echo);
    if (at != std::string::npos) collected.erase(at, echo.size());
}

std::string readAll(std::FILE* file) {
    std::string text;
    std::fflush(file);
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// Standard error into a temporary file for the scope's life.
class StderrCollector {
public:
    // A named temporary file (tmpfile() finds no folder under Node's host file system).
    StderrCollector() : mFile(nullptr) {
        // Named by a count: mkstemp's random names repeat in a page whose clock is frozen.
        static unsigned sCount = 0;
        int fd = -1;
        for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
            const std::string name = "/tmp/croputil-stderr-" + std::to_string(getpid()) + "-" +
                                     std::to_string(sCount++);
            fd = open(name.c_str(), O_RDWR | O_CREAT | O_EXCL, 0600);
            if (fd >= 0) unlink(name.c_str());
        }
        if (fd < 0) return;
        mFile = fdopen(fd, "w+");
        if (mFile == nullptr) {
            close(fd);
            return;
        }
        std::fflush(stderr);
        // Under Node's host file system (croputil.js) standard error cannot be duplicated: there
        // it is written through as it comes, and nothing is collected.
        mSaved = dup(STDERR_FILENO);
        if (mSaved >= 0 && dup2(fileno(mFile), STDERR_FILENO) < 0) {
            close(mSaved);
            mSaved = -1;
        }
        mCollecting = mSaved >= 0;
    }
    ~StderrCollector() {
        restore();
        if (mFile != nullptr) std::fclose(mFile);
    }
    StderrCollector(const StderrCollector&) = delete;
    StderrCollector& operator=(const StderrCollector&) = delete;

    bool ok() const { return mFile != nullptr; }

    std::string take() {
        restore();
        return mFile != nullptr && mCollecting ? readAll(mFile) : std::string();
    }

private:
    void restore() {
        if (mSaved >= 0) {
            std::fflush(stderr);
            dup2(mSaved, STDERR_FILENO);
            close(mSaved);
            mSaved = -1;
        }
    }

    std::FILE* mFile;
    int mSaved = -1;
    bool mCollecting = false;
};

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& work,
                        const std::function<std::string(const std::string&)>& onAssertion) {
    ChildOutcome outcome;
    StderrCollector collected;
    if (!collected.ok()) {
        outcome.failure = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return outcome;
    }
    __android_log_set_logger(logAllButFatal);
    logstate::installAssertionRouter();
    const logstate::AssertionRoute previous = logstate::routeAssertions({leaveAssertion, nullptr});
    try {
        outcome.payload = work();
        outcome.end = ChildOutcome::End::Completed;
    } catch (const AssertionLeft& left) {
        outcome.end = ChildOutcome::End::Asserted;
        outcome.assertionMessage = left.message;
        try {
            outcome.payload = onAssertion(left.message);
        } catch (const std::exception& error) {
            outcome.end = ChildOutcome::End::Failed;
            outcome.failure = std::string("croputil: ") + error.what();
        }
    } catch (const std::bad_alloc&) {
        std::fputs("croputil: out of memory\n", stderr);
        outcome.failure = "the child process exited with status 87";
    } catch (const std::exception& error) {
        std::fprintf(stderr, "croputil: %s\n", error.what());
        outcome.failure = "the child process exited with status 87";
    }
    logstate::routeAssertions(previous);
    __android_log_set_logger(nullptr);
    outcome.childStderr = collected.take();
    if (outcome.end == ChildOutcome::End::Asserted) {
        dropAssertionEcho(outcome.childStderr, outcome.assertionMessage);
    }
    return outcome;
}

}  // namespace zyrcam::croputil
