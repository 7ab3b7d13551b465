// The test suites' and the benchmark's allocation policy for the replaced operator new
// (ReplacedOperatorNew.inc, included at the end): every attempt counted per thread, and failed
// inside an AllocationFailureScope or as an AllocationFaultScope plans.
#include "AllocationCounter.h"

#include "AllocationHook.h"

namespace {

// Per thread, so that threads running side by side share no counter.
thread_local std::size_t tAllocations = 0;
thread_local bool tFailAllocations = false;
// The planned fault of an AllocationFaultScope: attempts are numbered from 1 within the scope.
thread_local bool tFaultPlanned = false;
thread_local bool tFaultOnward = false;
thread_local std::size_t tFaultAt = 0;
thread_local std::size_t tFaultAttempts = 0;
thread_local bool tFaultInjected = false;

bool plannedFaultFails() {
    if (!tFaultPlanned) return false;
    ++tFaultAttempts;
    const bool fails = zyrcam::test::plannedAttemptFails(tFaultAttempts, tFaultAt, tFaultOnward);
    tFaultInjected = tFaultInjected || fails;
    return fails;
}

}  // namespace

namespace zyrcam::test {

bool allocationAttemptFails() noexcept {
    ++tAllocations;
    return tFailAllocations || plannedFaultFails();
}

std::size_t threadAllocationCount() { return tAllocations; }

AllocationScope::AllocationScope() : mStart(tAllocations) {}

std::size_t AllocationScope::count() const { return tAllocations - mStart; }

AllocationFailureScope::AllocationFailureScope(bool failing)
    : mPrevious(tFailAllocations), mPreviousPlanned(tFaultPlanned) {
    tFailAllocations = failing;
    // Letting allocations through holds a planned fault too, without counting the attempts.
    if (!failing) tFaultPlanned = false;
}

AllocationFailureScope::~AllocationFailureScope() {
    tFailAllocations = mPrevious;
    tFaultPlanned = mPreviousPlanned;
}

AllocationFaultScope::AllocationFaultScope(std::size_t nth, AllocationFault fault) {
    tFaultPlanned = true;
    tFaultOnward = fault == AllocationFault::FromNthOn;
    tFaultAt = nth;
    tFaultAttempts = 0;
    tFaultInjected = false;
}

AllocationFaultScope::~AllocationFaultScope() { tFaultPlanned = false; }

bool AllocationFaultScope::injected() const { return tFaultInjected; }

std::size_t AllocationFaultScope::attempts() const { return tFaultAttempts; }

}  // namespace zyrcam::test

#include "ReplacedOperatorNew.inc"
