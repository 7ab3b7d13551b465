/*
 * Keeps one route per thread in a thread-local, which a single process-wide aborter looks up when
 * an assertion fires.
 */
#include "zyrcam/logstate/AssertionRoute.h"

#include <android/log.h>

#include <mutex>

namespace zyrcam::logstate {

namespace {

thread_local AssertionRoute tRoute;

[[noreturn]] void routingAborter(const char* message) {
    const AssertionRoute route = tRoute;
    // Handlers are promised a message that is never null, so null becomes an empty string here;
    // the default aborter below still gets the original pointer.
    if (route.handler != nullptr) route.handler(message != nullptr ? message : "", route.context);
    __android_log_default_aborter(message);
    __builtin_trap();  // the default aborter does not return
}

}  // namespace

void installAssertionRouter() {
    static std::once_flag installed;
    std::call_once(installed, [] { __android_log_set_aborter(routingAborter); });
}

AssertionRoute currentAssertionRoute() { return tRoute; }

AssertionRoute routeAssertions(AssertionRoute route) {
    const AssertionRoute previous = tRoute;
    tRoute = route;
    return previous;
}

ScopedAssertionRoute::ScopedAssertionRoute(AssertionRoute route) {
    installAssertionRouter();
    // Keeping the replaced route lets guards nest, provided they end in reverse order on the
    // thread that made them.
    mPrevious = routeAssertions(route);
}

ScopedAssertionRoute::~ScopedAssertionRoute() { routeAssertions(mPrevious); }

}  // namespace zyrcam::logstate
