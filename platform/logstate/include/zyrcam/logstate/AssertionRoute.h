// Outliving the library's assertion, for a process that must survive a refused request: the tests
// and the fuzzers (which check what a refused request did), the Python module (which turns it into
// an exception) and croputil's child process (which reports it and exits on its own terms).
//
// The library refuses an impossible request through __android_log_assert, which writes the message
// and calls liblog's aborter, which ends the process. installAssertionRouter() replaces that
// aborter, once per process, with one that hands the message to the route the current thread has
// set, or, on a thread without one, ends the process as liblog's default aborter does. A route is
// a function that does not return to the aborter: it throws, jumps (siglongjmp) or exits. What
// makes leaving the library that way sound is written where the library's fatal path is
// (feature/common/croputils/log/LogFrame.h, "Leaving the assertion").
//
// Why one aborter, installed once and never replaced or restored: liblog calls the aborter while
// holding its aborter lock for reading, and releases it only when the aborter returns. Each route
// that throws or jumps out leaves one more read hold. Readers never wait for readers, so logging
// and later assertions, on any thread, go on working; only a later __android_log_set_aborter
// would wait forever. Routes are therefore per thread and set freely; the aborter never changes.
#ifndef ZYRCAM_LOGSTATE_ASSERTION_ROUTE_H
#define ZYRCAM_LOGSTATE_ASSERTION_ROUTE_H

namespace zyrcam::logstate {

// Gets the assertion's message (as liblog formatted it; never null) and `context`. Must not
// return; one that does ends the process as the default aborter would.
using AssertionHandler = void (*)(const char* message, void* context);

struct AssertionRoute {
    AssertionHandler handler = nullptr;  // null: end the process
    void* context = nullptr;
};

// Installs the routing aborter (once per process; later calls, on any thread, do nothing).
void installAssertionRouter();

// This thread's route; a thread starts with none.
AssertionRoute currentAssertionRoute();

// Sets this thread's route and returns the one it replaces. Does not install the router.
AssertionRoute routeAssertions(AssertionRoute route);

// Installs the router, and routes this thread's assertions to `route` for the guard's lifetime.
class ScopedAssertionRoute {
public:
    explicit ScopedAssertionRoute(AssertionRoute route);
    ~ScopedAssertionRoute();
    ScopedAssertionRoute(const ScopedAssertionRoute&) = delete;
    ScopedAssertionRoute& operator=(const ScopedAssertionRoute&) = delete;

private:
    AssertionRoute mPrevious;
};

}  // namespace zyrcam::logstate

#endif  // ZYRCAM_LOGSTATE_ASSERTION_ROUTE_H
