// Allocation failure injected at every allocation of every public operation, on both rectangle
// types and with every log output open: each allocation in turn fails alone, and from it on every
// later one fails. A correction, a transform, a conversion or a key name never lets an exception
// out; an impossible request still ends through the assertion, with its message; and whenever the
// call completes, its crop and its result are those of the call without the fault. The text forms,
// whose result is a heap string, may only give std::bad_alloc.
//
// The sensor geometry's first use is swept the same way, each point in a child process of its
// own (the table is loaded once a process): the load completes, or every request answers false
// and the failure is reported once; nothing escapes and nothing aborts.
#include <croputils/CropUtils.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zyrcam/hwutils/HwTransHelper.h>
#include <zyrcam/hwutils/SensorGeometry.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <new>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

#include "AllocationCounter.h"
#include "FatalCapture.h"
#include "ForkAvailability.h"
#include "LogRecorder.h"
#include "OperationCatalogue.h"
#include "RectMatch.h"

namespace {

using NSCam::MRect;
using NSCam::MRectF;
using NSCam::MSize;
namespace CropUtils = NSCam::Feature::CropUtils;
using zyrcam::test::AllocationFault;
using zyrcam::test::AllocationFaultScope;
using zyrcam::test::captureFatal;
using zyrcam::test::kDebugBits;
using zyrcam::test::kEveryLevel;
using zyrcam::test::kEveryOutput;
using zyrcam::test::LogRecorder;
using zyrcam::test::OperationCase;
using zyrcam::test::OperationKind;
using zyrcam::test::Returned;

constexpr std::size_t kNoFault = std::numeric_limits<std::size_t>::max();

template <typename T>
struct Operation {
    std::string name;
    T crop;
    std::function<Returned(T&)> call;
    bool returnsHeapText = false;
};

template <typename T>
std::vector<Operation<T>> operationsOf() {
    std::vector<Operation<T>> operations;
    for (const OperationCase<T>& c : zyrcam::test::everyOperation<T>()) {
        operations.push_back({c.name, c.crop, c.call, c.kind == OperationKind::TextForm});
    }
    return operations;
}

template <typename T>
struct Outcome {
    T crop;
    std::string returned;  // described
    std::optional<std::string> assertion;
    std::optional<std::string> escaped;  // what() of an exception that left the call
    bool badAlloc = false;
    std::size_t attempts = 0;
};

template <typename T>
Outcome<T> run(const Operation<T>& op, std::size_t nth, AllocationFault fault) {
    const LogRecorder log(kEveryOutput, kEveryLevel, kDebugBits);
    Outcome<T> outcome{op.crop, {}, std::nullopt, std::nullopt};
    Returned returned;
    try {
        outcome.assertion = captureFatal([&] {
            const AllocationFaultScope faults(nth, fault);
            try {
                returned = op.call(outcome.crop);
            } catch (...) {
                outcome.attempts = faults.attempts();
                throw;
            }
            outcome.attempts = faults.attempts();
        });
    } catch (const std::bad_alloc& error) {
        outcome.badAlloc = true;
        outcome.escaped = error.what();
    } catch (const std::exception& error) {
        outcome.escaped = error.what();
    } catch (...) {
        outcome.escaped = "an exception of unknown type";
    }
    outcome.returned = zyrcam::test::describe(returned);
    return outcome;
}

template <typename T>
void sweepEveryOperation() {
    for (const Operation<T>& op : operationsOf<T>()) {
        SCOPED_TRACE(op.name);
        const Outcome<T> healthy = run(op, kNoFault, AllocationFault::Nth);
        ASSERT_FALSE(healthy.escaped) << *healthy.escaped;
        for (const AllocationFault fault : {AllocationFault::Nth, AllocationFault::FromNthOn}) {
            for (std::size_t nth = 1; nth <= healthy.attempts; ++nth) {
                SCOPED_TRACE((fault == AllocationFault::Nth ? "allocation " : "from allocation ") +
                             std::to_string(nth) + " of " + std::to_string(healthy.attempts));
                const Outcome<T> failing = run(op, nth, fault);
                if (failing.escaped) {
                    EXPECT_TRUE(op.returnsHeapText && failing.badAlloc)
                            << "escaped: " << *failing.escaped;
                    continue;
                }
                EXPECT_EQ(failing.assertion, healthy.assertion);
                if (!healthy.assertion) {
                    EXPECT_RECT_EQ(failing.crop, healthy.crop);
                    EXPECT_EQ(failing.returned, healthy.returned);
                }
            }
        }
    }
}

TEST(FaultInjection, IntegerOperationsNeverThrowAndKeepTheirResults) {
    sweepEveryOperation<MRect>();
}

TEST(FaultInjection, FloatOperationsNeverThrowAndKeepTheirResults) {
    sweepEveryOperation<MRectF>();
}

// ---- The sensor geometry's first use ---------------------------------------------------------

constexpr const char* kGeometry = R"({"sensors": [
  {"id": 0, "activeArray": [4000, 3000],
   "modes": [{"mode": 0, "tgSize": [4000, 3000], "activeCrop": [0, 0, 4000, 3000]},
             {"mode": 2, "tgSize": [1920, 1080], "activeCrop": [80, 420, 3840, 2160],
              "fromActive": [0.5, -40, 0.5, -210]}]},
  {"id": 5, "activeArray": [3264, 2448],
   "modes": [{"mode": 3, "tgSize": [1000, 700], "activeCrop": [7, 11, 3000, 2100]}]}]})";
const MRect kActiveCrop{100, 100, 400, 300};
const MRect kTgCrop{10, -160, 200, 150};  // through mode 2's fromActive
constexpr const char* kUnloadedReport = "out of memory while loading the sensor geometry";

// What a child reports through its exit status.
enum FirstUse : int {
    kLoaded = 0,      // the fault was injected, and the load completed all the same
    kUnloaded = 1,    // every request answers false and the crop is untouched
    kNoFaultHit = 2,  // the load completed before the planned fault: the sweep is done
    kEscaped = 10,
    kInconsistent = 11,
};

// In the child: the first use under the fault, then every request of the file.
int firstUse(const std::string& path, std::size_t nth, AllocationFault fault) {
    setenv(NSCamHW::kSensorGeometryEnvVar, path.c_str(), 1);
    MRect crop = kActiveCrop;
    bool injected = false;
    try {
        const AllocationFaultScope faults(nth, fault);
        CropUtils::transformTgDomain(0, 2, crop);
        injected = faults.injected();
    } catch (...) {
        return kEscaped;
    }
    const struct {
        std::int32_t sensor;
        std::uint32_t mode;
    } requests[] = {{0, 0}, {0, 2}, {5, 3}};
    int answered = 0;
    for (const auto& request : requests) {
        const NSCamHW::HwTransHelper helper(request.sensor);
        NSCamHW::simplifiedMatrix matrix{};
        answered += helper.getMatrixFromActive(request.mode, matrix) ? 1 : 0;
        answered += helper.getMatrixToActive(request.mode, matrix) ? 1 : 0;
    }
    MRect again = kActiveCrop;
    CropUtils::transformTgDomain(0, 2, again);  // a second use reports nothing more
    if (answered == 6 && zyrcam::test::sameRect(crop, kTgCrop)) {
        return injected ? kLoaded : kNoFaultHit;
    }
    if (answered == 0 && zyrcam::test::sameRect(crop, kActiveCrop)) return kUnloaded;
    return kInconsistent;
}

struct ChildResult {
    int status;
    std::string stderrText;
};

// The child runs this executable afresh, so that the table is not loaded yet whatever this
// process has done, with the plan in kFirstUseVariable for FaultInjectionChild.FirstUse.
constexpr const char* kFirstUseVariable = "ZYRCAM_TEST_FIRST_USE_FAULT";

ChildResult runFirstUse(const std::string& path, std::size_t nth, AllocationFault fault) {
    int err[2];
    if (pipe(err) != 0) return {-1, "pipe failed"};
    const std::string plan = std::to_string(nth) + " " +
                             (fault == AllocationFault::Nth ? "nth" : "onward") + " " + path;
    const pid_t child = fork();
    if (child == 0) {
        close(err[0]);
        dup2(err[1], STDERR_FILENO);
        setenv(kFirstUseVariable, plan.c_str(), 1);
        const int devNull = open("/dev/null", O_WRONLY);
        dup2(devNull, STDOUT_FILENO);
        char self[] = "croputils_tests";
        char filter[] = "--gtest_filter=FaultInjectionChild.DISABLED_FirstUse";
        char disabled[] = "--gtest_also_run_disabled_tests";
        char* argv[] = {self, filter, disabled, nullptr};
        execv("/proc/self/exe", argv);
        _exit(127);
    }
    close(err[1]);
    std::string text;
    char buffer[4096];
    ssize_t n;
    while ((n = read(err[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    close(err[0]);
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFSIGNALED(status)) return {-WTERMSIG(status), text};
    return {WEXITSTATUS(status), text};
}

std::size_t occurrences(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        ++count;
    }
    return count;
}

// Only in a child that runFirstUse started (hence disabled): runs the first use under the plan it
// was given and ends with its verdict.
TEST(FaultInjectionChild, DISABLED_FirstUse) {
    const char* plan = std::getenv(kFirstUseVariable);
    if (plan == nullptr) GTEST_SKIP() << "runs only as a child of the first-use sweep";
    char mode[16] = {};
    char path[4096] = {};
    std::size_t nth = 0;
    if (std::sscanf(plan, "%zu %15s %4095s", &nth, mode, path) != 3) _exit(kInconsistent);
    _exit(firstUse(path, nth,
                   std::strcmp(mode, "nth") == 0 ? AllocationFault::Nth : AllocationFault::FromNthOn));
}

TEST(FaultInjection, SensorGeometryFirstUseLoadsOrAnswersFalseOnce) {
    ZYRCAM_SKIP_WITHOUT_FORK();
    char path[] = "/tmp/zyrcam-fault-geometry-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, kGeometry, std::strlen(kGeometry)),
              static_cast<ssize_t>(std::strlen(kGeometry)));
    close(fd);

    const ChildResult healthy = runFirstUse(path, kNoFault, AllocationFault::Nth);
    ASSERT_EQ(healthy.status, kNoFaultHit) << healthy.stderrText;
    int unloaded = 0;
    for (const AllocationFault fault : {AllocationFault::Nth, AllocationFault::FromNthOn}) {
        for (std::size_t nth = 1;; ++nth) {
            SCOPED_TRACE((fault == AllocationFault::Nth ? "allocation " : "from allocation ") +
                         std::to_string(nth));
            const ChildResult result = runFirstUse(path, nth, fault);
            if (result.status == kNoFaultHit) break;
            ASSERT_TRUE(result.status == kLoaded || result.status == kUnloaded)
                    << "status " << result.status << " (negative: the signal that ended it)\n"
                    << result.stderrText;
            if (result.status == kUnloaded) {
                ++unloaded;
                EXPECT_EQ(occurrences(result.stderrText, kUnloadedReport), 1u)
                        << result.stderrText;
            }
            ASSERT_LT(nth, 100000u) << "the sweep does not end";
        }
    }
    EXPECT_GT(unloaded, 0);  // failing from the first allocation on cannot load
    unlink(path);
}

}  // namespace
