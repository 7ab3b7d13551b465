// A request that cannot be met really ends the process, on every architecture the suite runs on.
//
// The child is made with a raw clone system call rather than fork(): it runs none of glibc's fork
// machinery, which under qemu-user with a loader and libc from different glibc builds never
// returns in the child. The child runs only async-signal-safe code besides the call under test.
#include <croputils/CropUtils.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <string>

namespace {

using NSCam::MRect;
using NSCam::MSize;
using NSCam::Feature::CropUtils::refineCropFromP1MinSize;

struct ChildOutcome {
    int status = 0;           // as waitpid reports it
    std::string errorOutput;  // everything the child wrote to standard error
};

// Runs `body` in a child process with its standard error on a pipe and no core file; a child
// whose body returns exits with status 0.
template <typename Body>
ChildOutcome runInChild(Body body) {
    ChildOutcome outcome;
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        ADD_FAILURE() << "pipe failed, errno " << errno;
        return outcome;
    }
    std::fflush(nullptr);  // nothing buffered may be written twice
    const long pid = syscall(SYS_clone, SIGCHLD, 0, 0, 0, 0);
    if (pid == 0) {
        close(pipeFds[0]);
        dup2(pipeFds[1], STDERR_FILENO);
        close(pipeFds[1]);
        const rlimit noCoreFile{0, 0};
        setrlimit(RLIMIT_CORE, &noCoreFile);
        body();
        _exit(0);
    }
    close(pipeFds[1]);
    if (pid < 0) {
        close(pipeFds[0]);
        ADD_FAILURE() << "clone failed, errno " << errno;
        return outcome;
    }
    char chunk[4096];
    ssize_t n;
    while ((n = read(pipeFds[0], chunk, sizeof(chunk))) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) outcome.errorOutput.append(chunk, static_cast<std::size_t>(n));
    }
    close(pipeFds[0]);
    while (waitpid(static_cast<pid_t>(pid), &outcome.status, 0) < 0 && errno == EINTR) {
    }
    return outcome;
}

TEST(ProcessEndTest, BinNumZeroAbortsWithTheAssertionMessage) {
    const ChildOutcome outcome = runInChild([] {
        MRect crop{0, 0, 640, 480};
        refineCropFromP1MinSize(0, 0, MSize{4000, 3000}, 0, MSize{640, 480}, crop,
                                "ProcessEndTest");
    });
    ASSERT_TRUE(WIFSIGNALED(outcome.status)) << "the child was not ended by a signal; wait status "
                                             << outcome.status << ", standard error:\n"
                                             << outcome.errorOutput;
    EXPECT_EQ(WTERMSIG(outcome.status), SIGABRT);
    EXPECT_NE(outcome.errorOutput.find(
                      "[refineCropFromP1MinSize] [ProcessEndTest]binNum >= 1 is needed: 0"),
              std::string::npos)
            << outcome.errorOutput;
}

// The helper itself: a body that returns gives a normal exit, so the test above cannot pass by
// a child that ends for another reason.
TEST(ProcessEndTest, ChildThatReturnsExitsNormally) {
    const ChildOutcome outcome = runInChild([] {
        MRect crop{0, 0, 640, 480};
        refineCropFromP1MinSize(0, 0, MSize{4000, 3000}, 1, MSize{640, 480}, crop,
                                "ProcessEndTest");
    });
    ASSERT_TRUE(WIFEXITED(outcome.status)) << outcome.errorOutput;
    EXPECT_EQ(WEXITSTATUS(outcome.status), 0);
}

}  // namespace
