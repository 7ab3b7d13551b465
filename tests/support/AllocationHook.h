// The one decision the replaced global operator new and delete of the test builds
// (ReplacedOperatorNew.inc) leave to the executable: whether an allocation attempt fails. Two
// policies define it: AllocationCounter.cpp (per-thread counts and the failure scopes of the
// GoogleTest suites and the benchmark) and tests/tools/EnvAllocationFault.cpp (a process-wide fault
// planned by the environment, for croputil_fault_injected). Each includes ReplacedOperatorNew.inc
// after its definition; an executable links exactly one of them.
#ifndef ZYRCAM_TESTS_ALLOCATION_HOOK_H
#define ZYRCAM_TESTS_ALLOCATION_HOOK_H

#include <cstdint>

namespace zyrcam::test {

// Called once for every attempt through operator new, before any memory is taken: true makes the
// attempt fail (the throwing forms throw std::bad_alloc, the nothrow forms return null). Must not
// allocate through operator new.
bool allocationAttemptFails() noexcept;

// A planned fault on attempts numbered from 1: only the nth fails, or (onward) the nth and every
// later one.
constexpr bool plannedAttemptFails(std::uint64_t attempt, std::uint64_t nth, bool onward) {
    return onward ? attempt >= nth : attempt == nth;
}

}  // namespace zyrcam::test

#endif  // ZYRCAM_TESTS_ALLOCATION_HOOK_H
