// The framework logger stand-in's default instance when standard error is a pipe nobody reads or
// nobody holds: it must neither end its process nor make a correction wait. Each case runs in a
// child process, which reports through its exit status.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zyrcam/ulog/ULogger.h>

#include <cstring>
#include <string>

#include "ForkAvailability.h"

namespace {

using NSCam::Utils::ULog::ULogger;

constexpr int kChildFailed = 3;

void logLine(const char* text) {
    ULogger::defaultLogger().writeLog(0x1234, "tag", 2, text, static_cast<int>(std::strlen(text)));
}

// Standard error a pipe whose reader is gone: the write fails, and SIGPIPE is neither delivered
// nor left pending, nor is the thread's signal mask changed.
int brokenPipe() {
    int p[2];
    if (pipe(p) != 0) return kChildFailed;
    close(p[0]);
    dup2(p[1], STDERR_FILENO);
    sigset_t before;
    sigset_t after;
    pthread_sigmask(SIG_SETMASK, nullptr, &before);
    logLine("first");
    logLine("second");
    pthread_sigmask(SIG_SETMASK, nullptr, &after);
    sigset_t pending;
    sigpending(&pending);
    if (sigismember(&pending, SIGPIPE) || sigismember(&after, SIGPIPE) != sigismember(&before, SIGPIPE)) {
        return kChildFailed;
    }
    return 0;
}

// Standard error a full pipe nobody reads: each line is dropped at once (an alarm ends a child
// that waits), and once there is room the count of dropped lines comes ahead of the next line.
int fullPipe() {
    int p[2];
    if (pipe(p) != 0) return kChildFailed;
    const int flags = fcntl(p[1], F_GETFL);
    fcntl(p[1], F_SETFL, flags | O_NONBLOCK);
    const char fill[4096] = {};
    while (write(p[1], fill, sizeof fill) > 0) {
    }
    while (write(p[1], fill, 1) > 0) {
    }
    fcntl(p[1], F_SETFL, flags);  // the caller's descriptor stays a blocking one
    dup2(p[1], STDERR_FILENO);
    alarm(10);
    for (int i = 0; i < 3; ++i) logLine("dropped");
    alarm(0);
    fcntl(p[0], F_SETFL, fcntl(p[0], F_GETFL) | O_NONBLOCK);
    char drained[4096];
    while (read(p[0], drained, sizeof drained) > 0) {
    }
    logLine("after");
    char text[512] = {};
    const ssize_t n = read(p[0], text, sizeof text - 1);
    const std::string expected =
            "libzyrcam_ulog: 3 earlier line(s) dropped: standard error could not take them at "
            "once\n[ulog 0x00001234 tag L2] after\n";
    return n > 0 && std::string(text, static_cast<std::size_t>(n)) == expected ? 0 : kChildFailed;
}

TEST(UlogDefaultLogger, NeverEndsNorWaitsOnItsStandardError) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    struct Row {
        const char* name;
        int (*run)();
    };
    const Row rows[] = {{"broken pipe", brokenPipe}, {"full pipe", fullPipe}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) _exit(row.run());
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        if (WIFSIGNALED(status)) {
            ADD_FAILURE() << "ended by signal " << WTERMSIG(status) << " ("
                          << strsignal(WTERMSIG(status)) << ")";
        } else {
            EXPECT_EQ(WEXITSTATUS(status), 0) << "the child's checks failed";
        }
    }
}

}  // namespace
