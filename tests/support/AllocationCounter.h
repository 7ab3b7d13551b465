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

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_ALLOCATION_COUNTER_H
