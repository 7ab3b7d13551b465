// Turns the library's process-ending assertion into a return, for one call on this thread.
//
// The module installs the assertion router once, at import (zyrcam/logstate/AssertionRoute.h,
// which says why it is never replaced). While this thread runs a body through runTrapped, its
// assertions are routed to the trap: the route copies the message and jumps back into runTrapped
// with siglongjmp. On any other thread, or outside runTrapped, the assertion ends the process as
// liblog's default aborter does.
//
// What the jump leaves behind:
//   - the frames jumped over are the library's, liblog's and the router's; what makes skipping them
//     sound is the fatal path's contract (LogFrame.h, "Leaving the assertion"). The body itself
//     must not own anything with a destructor: it is skipped too;
//   - liblog's aborter lock keeps one more read hold a jump (see AssertionRoute.h);
//   - the route is not a signal handler, so the signal mask is not saved or restored.
#ifndef ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H
#define ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H

#include <setjmp.h>
#include <zyrcam/logstate/AssertionRoute.h>

#include <cstddef>
#include <string>

namespace zyrcam::python {

struct FatalTrap {
    // liblog cuts the assertion text to its 1024-byte log buffer.
    static constexpr std::size_t kMessageBytes = 1024;

    sigjmp_buf jump;
    char message[kMessageBytes];
    logstate::AssertionRoute previous;
};

// The route to `trap`: copies the message into it and jumps to its sigsetjmp.
logstate::AssertionRoute routeTo(FatalTrap& trap);

// Runs `body()`; returns true when it returned, false when the library's assertion fired inside it,
// with the assertion message in `message`. `body` must not own objects with destructors.
template <typename Body>
bool runTrapped(Body&& body, std::string& message) {
    FatalTrap trap;
    trap.previous = logstate::currentAssertionRoute();
    if (sigsetjmp(trap.jump, 0) != 0) {
        logstate::routeAssertions(trap.previous);
        message.assign(trap.message);
        return false;
    }
    logstate::routeAssertions(routeTo(trap));
    body();
    logstate::routeAssertions(trap.previous);
    return true;
}

}  // namespace zyrcam::python

#endif  // ZYRCAM_PYTHON_FATAL_REQUEST_TRAP_H
