// croputil as a process among others: its standard descriptors closed, full or broken, hostile
// arguments, and allocation failure at every allocation. Its exit status never lies: 0 with the
// result, 2 naming the bad input, 3 with the assertion report, 4 with the reason, or the
// conventional SIGPIPE end; never an abort.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "ForkAvailability.h"

namespace {

enum class Stdout {
    Captured,
    DevFull,
    Closed,
    ClosedPipe,                // the reader gone, SIGPIPE at its default
    ClosedPipeSigpipeIgnored,  // the reader gone, SIGPIPE ignored
};

struct Launch {
    Launch(std::vector<std::string> arguments, Stdout kind = Stdout::Captured,
           bool stderrClosed = false, std::string fault = "")
        : args(std::move(arguments)), stdoutKind(kind), closeStderr(stderrClosed),
          failAllocation(std::move(fault)) {}
    std::vector<std::string> args;
    Stdout stdoutKind;
    bool closeStderr;
    std::string failAllocation;  // ZYRCAM_TEST_FAIL_ALLOCATION, for the fault-injected build
};

struct Ended {
    int status = -1;  // the exit status, or -1 when a signal ended it
    int signal = 0;
    std::string out;
    std::string err;
};

std::string readAll(int fd) {
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(fd, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(n));
    close(fd);
    return text;
}

Ended launch(const char* binary, const Launch& l) {
    int out[2], err[2];
    if (pipe(out) != 0 || pipe(err) != 0) return {};
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        close(err[0]);
        switch (l.stdoutKind) {
            case Stdout::Captured: dup2(out[1], STDOUT_FILENO); break;
            case Stdout::DevFull: dup2(open("/dev/full", O_WRONLY), STDOUT_FILENO); break;
            case Stdout::Closed: close(STDOUT_FILENO); break;
            case Stdout::ClosedPipe:
            case Stdout::ClosedPipeSigpipeIgnored: {
                int broken[2];
                if (pipe(broken) != 0) _exit(120);
                close(broken[0]);
                dup2(broken[1], STDOUT_FILENO);
                signal(SIGPIPE, l.stdoutKind == Stdout::ClosedPipe ? SIG_DFL : SIG_IGN);
                break;
            }
        }
        if (l.closeStderr) {
            close(STDERR_FILENO);
        } else {
            dup2(err[1], STDERR_FILENO);
        }
        if (!l.failAllocation.empty()) setenv("ZYRCAM_TEST_FAIL_ALLOCATION", l.failAllocation.c_str(), 1);
        std::vector<char*> argv{const_cast<char*>(binary)};
        for (const std::string& arg : l.args) argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        execv(binary, argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    Ended ended;
    ended.out = readAll(out[0]);
    ended.err = readAll(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) {
        ended.signal = WTERMSIG(status);
    } else {
        ended.status = WEXITSTATUS(status);
    }
    return ended;
}

constexpr int kOutOfMemoryStatus = 4;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

const std::vector<std::string> kRefine{"refine", "--crop", "0,0,4000,3000", "--max", "1920x1080",
                                       "--min", "640x480", "--bin", "1"};
const std::vector<std::string> kImpossible{"refine", "--crop", "0,0,4000,3000", "--max",
                                           "1920x1080", "--min", "640x480", "--bin", "0"};

const std::vector<std::string> kTransform{"transform", "--crop", "0,0,4000,3000", "--sensor", "0",
                                          "--mode", "1"};
const std::vector<std::string> kTransformOther{"transform-other", "--crop", "0,0,2000,1500",
                                               "--sensor", "0", "--from", "1", "--to", "2"};

// croputil with the allocation that `fault` names failing (ZYRCAM_TEST_FAIL_ALLOCATION): the run
// ends by no signal, and either as out of memory, said so, or as `healthy`, the run without it.
void expectOutOfMemoryOrHealthy(const std::vector<std::string>& args, const std::string& fault,
                                const Ended& healthy) {
    SCOPED_TRACE("ZYRCAM_TEST_FAIL_ALLOCATION=" + fault);
    const Ended failing = launch(CROPUTIL_FAULT_INJECTED_PATH, {args, Stdout::Captured, false, fault});
    ASSERT_EQ(failing.signal, 0) << failing.err;
    if (failing.status == kOutOfMemoryStatus) {
        EXPECT_TRUE(contains(failing.err, "out of memory")) << failing.err;
    } else {
        ASSERT_EQ(failing.status, healthy.status) << failing.err;
        EXPECT_EQ(failing.out, healthy.out);
    }
}

std::vector<std::string> with(std::vector<std::string> args, const std::vector<std::string>& more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

TEST(CroputilProcess, StatusesSayWhatHappened) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    struct Row {
        const char* name;
        Launch launch;
        int status;  // -1: ended by `signal`
        int signal;
        std::string out;  // a part of standard output ("" for empty)
        std::string err;  // a part of standard error
    };
    const Row rows[] = {
            // No file the tool opens may become its standard error.
            {"standard error closed", {kRefine, Stdout::Captured, true}, 0, 0,
             "{240,0-1440x1080}\n", ""},
            {"--caller not UTF-8", {with(kImpossible, {"--caller", "\xff\xfe"})}, 2, 0, "",
             "--caller '\\xff\\xfe': expected UTF-8 text"},
            // Checked before the library runs, so the assertion cannot take the report with it.
            {"--svg in a missing directory", {with(kImpossible, {"--svg", "/nonexistent/x.svg"})},
             2, 0, "", "--svg '/nonexistent/x.svg': cannot write the file: No such file or directory"},
            // The picture is written after the run: the result is out, the status tells the loss.
            {"--svg on a full device", {with(kRefine, {"--svg", "/dev/full"})}, 4, 0,
             "{240,0-1440x1080}\n",
             "--svg '/dev/full': cannot write the file: No space left on device"},
            {"standard output full", {{"key-name", "2"}, Stdout::DevFull}, 4, 0, "",
             "cannot write standard output: No space left on device"},
            {"standard output closed", {{"sensors"}, Stdout::Closed}, 4, 0, "",
             "cannot write standard output: Bad file descriptor"},
            {"standard output a closed pipe, SIGPIPE ignored",
             {{"sensors"}, Stdout::ClosedPipeSigpipeIgnored}, 4, 0, "",
             "cannot write standard output: Broken pipe"},
            {"standard output a closed pipe", {{"sensors"}, Stdout::ClosedPipe}, -1, SIGPIPE, "",
             ""},
            // Values a form ignores are refused, not left unchecked.
            {"--min with the short form",
             {{"refine", "--short", "--crop", "0,0,40,30", "--max", "1920x1080", "--min", "0x0"}},
             2, 0, "", "--min excludes --short"},
            {"--bin with the short form",
             {{"refine", "--short", "--crop", "0,0,40,30", "--max", "1920x1080", "--bin", "zz"}},
             2, 0, "", "--bin excludes --short"},
            {"an unknown option before the subcommand", {{"--bogus"}}, 2, 0, "",
             "unknown option '--bogus'"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const Ended ended = launch(CROPUTIL_PATH, row.launch);
        EXPECT_EQ(ended.status, row.status) << ended.err;
        EXPECT_EQ(ended.signal, row.signal) << ended.err;
        if (row.out.empty()) {
            EXPECT_EQ(ended.out, "");
        } else {
            EXPECT_TRUE(contains(ended.out, row.out)) << ended.out;
        }
        EXPECT_TRUE(contains(ended.err, row.err)) << ended.err;
    }
}

// The allocations of a run fail in turn, from each on and (every third, for the request that ends
// through the assertion, which crosses the child process) each alone: the run ends as it does
// without the fault, or with status 4 and "out of memory"; never through a signal. Strides keep
// the sweep near a minute under the sanitizers; the planned fault is deterministic, so a point
// that fails fails every time.
TEST(CroputilProcess, AllocationFailureEndsWithStatusFourOrTheNormalResult) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    const struct {
        std::vector<std::string> args;
        const char* plan;
        unsigned long stride;
    } commands[] = {{kImpossible, "+", 1},
                    {kImpossible, "", 3},
                    {kRefine, "+", 2},
                    // The sensor geometry is loaded at the first matrix request: a failure there
                    // is out of memory, not a missing matrix (status 5).
                    {kTransform, "+", 5},
                    {kTransform, "", 2},
                    {kTransformOther, "", 3}};
    for (const auto& command : commands) {
        std::string words;
        for (const std::string& arg : command.args) words += " " + arg;
        SCOPED_TRACE("croputil" + words + ", fault " + command.plan);
        const Ended healthy =
                launch(CROPUTIL_FAULT_INJECTED_PATH, {command.args, Stdout::Captured, false, "count"});
        ASSERT_EQ(healthy.signal, 0);
        const std::size_t at = healthy.err.rfind("allocations: ");
        ASSERT_NE(at, std::string::npos) << healthy.err;
        const unsigned long total = std::stoul(healthy.err.substr(at + 13));
        // A child process goes on counting from the parent's count at the fork: a margin past the
        // parent's last allocation reaches the child's.
        for (unsigned long nth = 1; nth <= total + 64; nth += command.stride) {
            ASSERT_NO_FATAL_FAILURE(expectOutOfMemoryOrHealthy(
                    command.args, std::to_string(nth) + command.plan, healthy));
        }
    }
}

// croputil log over two inputs with a page: the workers, the spools and the page on the path. An
// allocation that fails in a worker or while the page is made ends the run as above too.
TEST(CroputilProcess, LogAllocationFailureEndsWithStatusFourOrTheNormalResult) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    const std::vector<std::string> args{"log", "--html", "/dev/null", ZYRCAM_TEST_LOG_CAPTURE,
                                        ZYRCAM_TEST_LOG_CAPTURE};
    const Ended healthy = launch(CROPUTIL_FAULT_INJECTED_PATH, {args, Stdout::Captured, false, "count"});
    ASSERT_EQ(healthy.status, 0) << healthy.err;
    const std::size_t at = healthy.err.rfind("allocations: ");
    ASSERT_NE(at, std::string::npos) << healthy.err;
    const unsigned long total = std::stoul(healthy.err.substr(at + 13));
    for (const auto& [plan, stride] : {std::pair<const char*, unsigned long>{"+", 3}, {"", 7}}) {
        for (unsigned long nth = 1; nth <= total; nth += stride) {
            ASSERT_NO_FATAL_FAILURE(
                    expectOutOfMemoryOrHealthy(args, std::to_string(nth) + plan, healthy));
        }
    }
}

}  // namespace
