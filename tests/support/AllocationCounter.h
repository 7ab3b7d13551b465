// Counts heap allocations made by the current thread. The replaced global operator new is built
// into AllocationCounter.cpp (ReplacedOperatorNew.inc), which every test executable and the
// benchmark link into themselves: a replacement operator new only takes effect in the executable.
#ifndef ZYRCAM_TESTS_ALLOCATION_COUNTER_H
#define ZYRCAM_TESTS_ALLOCATION_COUNTER_H

#include <cstddef>

namespace zyrcam::test {

// Allocations made by this thread since the scope began.
class AllocationScope {
public:
    AllocationScope();
    std::size_t count() const;

private:
    std::size_t mStart;
};

std::size_t threadAllocationCount();

// While alive, every allocation of this thread through operator new fails: the throwing forms throw
// std::bad_alloc, the nothrow forms return null. Attempts are counted as allocations still.
// `failing` false lets allocations through again for the scope's lifetime, which is how the test
// observers (recording loggers, the fatal capture) keep working inside a failing scope. Scopes nest.
class AllocationFailureScope {
public:
    explicit AllocationFailureScope(bool failing = true);
    ~AllocationFailureScope();
    AllocationFailureScope(const AllocationFailureScope&) = delete;
    AllocationFailureScope& operator=(const AllocationFailureScope&) = delete;

private:
    bool mPrevious;
    bool mPreviousPlanned;
};

enum class AllocationFault {
    Nth,       // only the nth attempt fails
    FromNthOn, // the nth and every later attempt fail
};

// While alive, the allocations of this thread through operator new fail as planned, attempts
// numbered from 1 from the scope's start: the throwing forms throw std::bad_alloc, the nothrow
// forms return null. An AllocationFailureScope(false) inside holds the plan (its attempts are not
// counted), so the test observers keep working. Deterministic: the same call fails the same way.
// Does not nest.
class AllocationFaultScope {
public:
    AllocationFaultScope(std::size_t nth, AllocationFault fault);
    ~AllocationFaultScope();
    AllocationFaultScope(const AllocationFaultScope&) = delete;
    AllocationFaultScope& operator=(const AllocationFaultScope&) = delete;

    bool injected() const;         // whether an attempt has failed yet
    std::size_t attempts() const;  // attempts counted so far
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_ALLOCATION_COUNTER_H
