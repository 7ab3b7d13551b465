#include "FatalCapture.h"

#include <zyrcam/logstate/AssertionRoute.h>

#include "AllocationCounter.h"

namespace zyrcam::test {

namespace {

// The route of this thread's assertions inside captureFatal. The copy of the message is the
// test's, not the library's: it may allocate even where the test makes the library's allocations
// fail. Outside captureFatal (death tests, the children of process-end tests) the assertion ends
// the process.
[[noreturn]] void throwFatalAbort(const char* message, void* /*context*/) {
    const AllocationFailureScope allocationsAllowed(false);
    throw FatalAbort{message};
}

}  // namespace

std::optional<std::string> captureFatal(const std::function<void()>& call) {
    const logstate::ScopedAssertionRoute route({throwFatalAbort, nullptr});
    try {
        call();
    } catch (const FatalAbort& abort) {
        return abort.message;
    }
    return std::nullopt;
}

}  // namespace zyrcam::test
