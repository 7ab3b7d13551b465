// Counts heap allocations made by the current thread. The replaced global operator new lives in
// AllocationCounter.cpp, which every test executable and the benchmark link into themselves: a
// replacement operator new only takes effect in the executable.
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
};

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_ALLOCATION_COUNTER_H
