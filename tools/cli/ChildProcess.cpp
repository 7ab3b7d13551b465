#include "ChildProcess.h"

#include <android/log.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zyrcam/logstate/AssertionRoute.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>

namespace zyrcam::croputil {

namespace {

// Exit statuses of the child; the tool's own statuses are decided by the parent.
constexpr int kChildAsserted = 86;
constexpr int kChildThrew = 87;

const std::function<std::string(const std::string&)>* gOnAssertion = nullptr;
int gPayloadFd = -1;

void writeAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        done += static_cast<std::size_t>(n);
    }
}

std::string readAll(std::FILE* file) {
    std::string text;
    std::rewind(file);
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, file)) > 0) text.append(buffer, n);
    return text;
}

// The child's route for the assertion.
[[noreturn]] void reportAssertion(const char* message, void* /*context*/) {
    // The message first, ended by a NUL (a C string holds none), then the payload.
    const std::string text = message;
    writeAll(gPayloadFd, text + '\0' + (*gOnAssertion)(text));
    _exit(kChildAsserted);
}

// Lets the Android log through to standard error as usual, except the assertion's fatal line.
void logAllButFatal(const struct __android_logger_data* data, const char* message) {
    if (data->priority < ANDROID_LOG_FATAL) __android_log_stderr_logger(data, message);
}

// The assertion writes its message and a newline straight to standard error before it logs it.
void dropAssertionEcho(std::string& childStderr, const std::string& message) {
    const std::string echo = message + "\n";
    const std::size_t at = childStderr.find(echo);
    if (at != std::string::npos) childStderr.erase(at, echo.size());
}

struct TempFile {
    std::FILE* file = std::tmpfile();
    ~TempFile() {
        if (file != nullptr) std::fclose(file);
    }
};

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& work,
                        const std::function<std::string(const std::string&)>& onAssertion) {
    ChildOutcome outcome;
    TempFile payloadFile;
    TempFile stderrFile;
    if (payloadFile.file == nullptr || stderrFile.file == nullptr) {
        outcome.failure = std::string("cannot create a temporary file: ") + std::strerror(errno);
        return outcome;
    }
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        outcome.failure = std::string("cannot start a child process: ") + std::strerror(errno);
        return outcome;
    }
    if (pid == 0) {
        const rlimit noCore{0, 0};
        setrlimit(RLIMIT_CORE, &noCore);
        dup2(fileno(stderrFile.file), STDERR_FILENO);
        gPayloadFd = fileno(payloadFile.file);
        gOnAssertion = &onAssertion;
        __android_log_set_logger(logAllButFatal);
        // The router may be in place already (a test that caught assertions in-process forked
        // this child), and must then not be installed again: see AssertionRoute.h.
        logstate::installAssertionRouter();
        logstate::routeAssertions({reportAssertion, nullptr});
        try {
            writeAll(gPayloadFd, work());
        } catch (const std::bad_alloc&) {
            constexpr char kOutOfMemory[] = "croputil: out of memory\n";
            if (write(STDERR_FILENO, kOutOfMemory, sizeof kOutOfMemory - 1) < 0) _exit(kChildThrew);
            _exit(kChildThrew);
        } catch (const std::exception& error) {
            writeAll(STDERR_FILENO, std::string("croputil: ") + error.what() + "\n");
            _exit(kChildThrew);
        }
        _exit(0);
    }

    int status = 0;
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.failure = std::string("lost the child process: ") + std::strerror(errno);
            return outcome;
        }
    }
    outcome.payload = readAll(payloadFile.file);
    outcome.childStderr = readAll(stderrFile.file);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        outcome.end = ChildOutcome::End::Completed;
    } else if (WIFEXITED(status) && WEXITSTATUS(status) == kChildAsserted) {
        outcome.end = ChildOutcome::End::Asserted;
        const std::size_t end = outcome.payload.find('\0');
        outcome.assertionMessage = outcome.payload.substr(0, end);
        outcome.payload.erase(0, end == std::string::npos ? end : end + 1);
        dropAssertionEcho(outcome.childStderr, outcome.assertionMessage);
    } else if (WIFSIGNALED(status)) {
        outcome.failure = std::string("the child process was killed by signal ") +
                          std::to_string(WTERMSIG(status)) + " (" + strsignal(WTERMSIG(status)) +
                          ")";
    } else {
        outcome.failure =
                "the child process exited with status " + std::to_string(WEXITSTATUS(status));
    }
    return outcome;
}

}  // namespace zyrcam::croputil
