#include "FatalCapture.h"

#include <android/log.h>

#include <mutex>

#include "AllocationCounter.h"

namespace zyrcam::test {

namespace {

// liblog calls the aborter under a read lock that an exception thrown through it never releases,
// so after the first caught assertion __android_log_set_aborter would wait forever. The aborter is
// therefore installed once and never replaced: it throws while this thread is inside
// captureFatal, and ends the process as the default one does everywhere else (death tests, the
// children of process-end tests).
thread_local int tCaptureDepth = 0;

void routingAborter(const char* message) {
    if (tCaptureDepth > 0) {
        // The copy of the message is the test's, not the library's: it may allocate even where
        // the test makes the library's allocations fail.
        const AllocationFailureScope allocationsAllowed(false);
        throw FatalAbort{message != nullptr ? message : ""};
    }
    __android_log_default_aborter(message);
}

struct CaptureScope {
    CaptureScope() {
        static std::once_flag installed;
        std::call_once(installed, [] { __android_log_set_aborter(routingAborter); });
        ++tCaptureDepth;
    }
    ~CaptureScope() { --tCaptureDepth; }
};

}  // namespace

std::optional<std::string> captureFatal(const std::function<void()>& call) {
    CaptureScope scope;
    try {
        call();
    } catch (const FatalAbort& abort) {
        return abort.message;
    }
    return std::nullopt;
}

}  // namespace zyrcam::test
